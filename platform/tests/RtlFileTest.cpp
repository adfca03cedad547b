#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/RtlFile.h"

using platform::IOResult;
using platform::RtlFile;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class RtlFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rtlfile.XXXXXX";
    dir = mkdtemp(tmpl);
    IOResult();
  }
  void TearDown() override {
    IOResult();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // Everything in the folder, so a test can see that no temporary file was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir;
};

// Another open file of this or any other program, holding an flock().
struct Holder {
  Holder(const std::string& path, int how) : fd(open(path.c_str(), O_RDONLY)) {
    EXPECT_EQ(0, flock(fd, how));
  }
  ~Holder() { close(fd); }
  int fd;
};

} // namespace

TEST_F(RtlFileTest, OpenFailuresGiveTheSystemsCodes) {
  Spit(Path("A.PLT"), "abc");
  Spit(Path("RO.PLT"), "abc");
  chmod(Path("RO.PLT").c_str(), 0444);
  fs::create_directory(Path("SUB"));
  struct Case {
    std::string path;
    RtlFile::Kind kind;
    RtlFile::Access access;
    int code;
  } cases[] = {
      {Path("MISSING.PLT"), RtlFile::Kind::Binary, RtlFile::Access::ReadWrite, 2},
      {Path("NOFOLDER/A.PLT"), RtlFile::Kind::Binary, RtlFile::Access::ReadWrite, 3},
      {Path("A.PLT/B.PLT"), RtlFile::Kind::Text, RtlFile::Access::ReadOnly, 3},
      {Path("SUB"), RtlFile::Kind::Binary, RtlFile::Access::ReadWrite, 5},
      {Path("SUB"), RtlFile::Kind::Binary, RtlFile::Access::ReadOnly, 5},
      // The read-only attribute stops writing even where permissions would not.
      {Path("RO.PLT"), RtlFile::Kind::Binary, RtlFile::Access::ReadWrite, 5},
      {Path("RO.PLT"), RtlFile::Kind::Binary, RtlFile::Access::ReadOnly, 0},
      {Path("RO.PLT"), RtlFile::Kind::Text, RtlFile::Access::ReadWrite, 0},
      {Path("A.PLT"), RtlFile::Kind::Binary, RtlFile::Access::ReadWrite, 0},
  };
  for (const auto& c : cases) {
    RtlFile f(c.kind);
    f.Assign(c.path);
    f.Reset(c.access);
    EXPECT_EQ(c.code, IOResult()) << c.path;
    EXPECT_EQ(c.code == 0, f.IsOpen()) << c.path;
  }
  RtlFile f(RtlFile::Kind::Binary);
  f.Assign(Path("NOFOLDER/NEW.PLT"));
  f.Rewrite();
  EXPECT_EQ(3, IOResult());
  f.Assign(Path("RO.PLT"));
  f.Rewrite();
  EXPECT_EQ(5, IOResult());
  EXPECT_EQ("abc", Slurp(Path("RO.PLT")));
  f.Close();
  EXPECT_EQ(103, IOResult());
  EXPECT_EQ(0, IOResult()) << "taking the result clears it";
}

TEST_F(RtlFileTest, ReadOnlyAttributeCanBeCleared) {
  Spit(Path("RO.QVR"), "x");
  chmod(Path("RO.QVR").c_str(), 0444);
  EXPECT_EQ(0, platform::ClearReadOnlyAttribute(Path("RO.QVR")));
  RtlFile f(RtlFile::Kind::Binary);
  f.Assign(Path("RO.QVR"));
  f.Reset();
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ(2, platform::ClearReadOnlyAttribute(Path("GONE.QVR")));
}

TEST_F(RtlFileTest, ConflictingLocksAreSharingViolations) {
  Spit(Path("A.PLT"), "abc");
  struct Case {
    int held;
    RtlFile::Kind kind;
    RtlFile::Access access;
    int code;
  } cases[] = {
      {LOCK_EX, RtlFile::Kind::Binary, RtlFile::Access::ReadOnly, 32},
      {LOCK_EX, RtlFile::Kind::Text, RtlFile::Access::ReadOnly, 32},
      {LOCK_SH, RtlFile::Kind::Binary, RtlFile::Access::ReadWrite, 32},
      {LOCK_SH, RtlFile::Kind::Binary, RtlFile::Access::ReadOnly, 0},
      {LOCK_SH, RtlFile::Kind::Text, RtlFile::Access::ReadOnly, 0},
  };
  for (const auto& c : cases) {
    Holder other(Path("A.PLT"), c.held);
    RtlFile f(c.kind);
    f.Assign(Path("A.PLT"));
    f.Reset(c.access);
    EXPECT_EQ(c.code, IOResult()) << c.held << " " << static_cast<int>(c.access);
  }
  {
    Holder reader(Path("A.PLT"), LOCK_SH);
    RtlFile f(RtlFile::Kind::Binary);
    f.Assign(Path("A.PLT"));
    f.Rewrite();
    EXPECT_EQ(32, IOResult());
  }
  // An open file locks out the others until it is closed.
  RtlFile first(RtlFile::Kind::Binary), second(RtlFile::Kind::Binary);
  first.Assign(Path("A.PLT"));
  first.Reset();
  second.Assign(Path("A.PLT"));
  second.Reset(RtlFile::Access::ReadOnly);
  EXPECT_EQ(32, IOResult());
  first.Close();
  second.Reset(RtlFile::Access::ReadOnly);
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ(std::vector<std::string>{"A.PLT"}, Names());
}

TEST_F(RtlFileTest, SaveReplacesTheOldFileOnlyWhenClosed) {
  Spit(Path("A.SPN"), "old contents");
  chmod(Path("A.SPN").c_str(), 0640);
  RtlFile f(RtlFile::Kind::Binary);
  f.Assign(Path("A.SPN"));
  f.Rewrite();
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ(3u, f.BlockWrite("new", 3));
  EXPECT_EQ(3, f.FileSize()) << "sizes are those of the new contents";
  EXPECT_EQ("old contents", Slurp(Path("A.SPN")));
  f.Close();
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ("new", Slurp(Path("A.SPN")));
  EXPECT_EQ(fs::perms(0640), fs::status(Path("A.SPN")).permissions());
  EXPECT_EQ(std::vector<std::string>{"A.SPN"}, Names());

  // Given up before closing (a command abandoned half way): the old file stays.
  f.Rewrite();
  f.BlockWrite("partial", 7);
  f.Discard();
  EXPECT_EQ("new", Slurp(Path("A.SPN")));
  f.Rewrite();
  f.BlockWrite("partial", 7);
  f.Assign(Path("B.SPN"));
  EXPECT_EQ("new", Slurp(Path("A.SPN")));
  EXPECT_EQ(std::vector<std::string>{"A.SPN"}, Names());

  // A new file, and a link whose file is replaced while the link stays.
  f.Rewrite();
  f.BlockWrite("b", 1);
  f.Close();
  fs::create_symlink(Path("B.SPN"), Path("LINK.SPN"));
  f.Assign(Path("LINK.SPN"));
  f.Rewrite();
  f.BlockWrite("via link", 8);
  f.Close();
  EXPECT_EQ(0, IOResult());
  EXPECT_TRUE(fs::is_symlink(Path("LINK.SPN")));
  EXPECT_EQ("via link", Slurp(Path("B.SPN")));
}

TEST_F(RtlFileTest, FailedSaveLeavesTheOldFileAsItWas) {
  const std::string old(3000, 'o');
  Spit(Path("A.PLT"), old);
  RtlFile f(RtlFile::Kind::Binary);
  f.Assign(Path("A.PLT"));
  f.Rewrite();
  ASSERT_EQ(0, IOResult());
  const std::string big(10000, 'n');
  // A file size limit makes the write fail with EFBIG part way. Nothing may be printed while
  // it is in force, since the test's own output may be a file too.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limited);
  size_t written = f.BlockWrite(big.data(), big.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(4096u, written);
  EXPECT_EQ(101, IOResult());
  EXPECT_TRUE(f.WriteFailed());
  f.Close();
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ(old, Slurp(Path("A.PLT")));
  EXPECT_EQ(std::vector<std::string>{"A.PLT"}, Names());
}

// A program (a child here, with the signal's default action) writing past a file-size limit
// is not killed: its write fails as a full disk, and the old file stays.
TEST_F(RtlFileTest, FileSizeLimitFailsTheSaveInsteadOfKillingTheProgram) {
  const std::string old(100, 'o');
  Spit(Path("A.PLT"), old);
  const std::string target = Path("A.PLT");
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    platform::IgnoreFileSizeSignal();
    rlimit limited{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limited);
    RtlFile f(RtlFile::Kind::Binary);
    f.Assign(target);
    f.Rewrite();
    const std::string big(10000, 'n');
    f.BlockWrite(big.data(), big.size());
    int code = IOResult();
    f.Close();
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(101, WEXITSTATUS(status));
  EXPECT_EQ(old, Slurp(target));
  EXPECT_EQ(std::vector<std::string>{"A.PLT"}, Names());
}

TEST_F(RtlFileTest, DevicesAreWrittenDirectly) {
  RtlFile f(RtlFile::Kind::Text);
  f.Assign("/dev/full");
  f.Rewrite();
  ASSERT_EQ(0, IOResult());
  f.WriteLine("PU0,0;");
  EXPECT_EQ(101, IOResult());
  f.Close();
  f.Assign("/dev/null");
  f.Rewrite();
  f.WriteLine("PU0,0;");
  f.Close();
  EXPECT_EQ(0, IOResult());
}

TEST_F(RtlFileTest, BinaryTransfersPositionsAndReadPastEnd) {
  Spit(Path("A.PLT"), "0123456789");
  RtlFile f(RtlFile::Kind::Binary);
  f.Assign(Path("A.PLT"));
  f.Reset();
  char buf[8] = {};
  EXPECT_EQ(3u, f.BlockRead(buf, 3));
  EXPECT_EQ(3, f.FilePos()) << "bytes read ahead do not move the position";
  // A write after a read goes where the read stopped.
  EXPECT_EQ(2u, f.BlockWrite("ab", 2));
  EXPECT_EQ(5, f.FilePos());
  f.Seek(8);
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(2u, f.BlockRead(buf, 4)) << "a short read transfers what there is";
  EXPECT_EQ(100, IOResult());
  EXPECT_TRUE(f.Eof());
  f.Seek(-1);
  EXPECT_EQ(156, IOResult());
  EXPECT_EQ(10, f.FileSize());
  f.Close();
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ("012ab56789", Slurp(Path("A.PLT")));

  // Opened read-only after the user's consent: writing is refused, the file is untouched.
  f.Reset(RtlFile::Access::ReadOnly);
  EXPECT_EQ(0u, f.BlockWrite("zz", 2));
  EXPECT_EQ(5, IOResult());
  f.Close();
  EXPECT_EQ("012ab56789", Slurp(Path("A.PLT")));

  // Larger blocks than the read-ahead, straddling it.
  std::string big(20000, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7);
  Spit(Path("BIG.PLT"), big);
  f.Assign(Path("BIG.PLT"));
  f.Reset();
  std::string got(big.size(), '\0');
  f.BlockRead(got.data(), 5);
  f.BlockRead(got.data() + 5, 12000);
  f.BlockRead(got.data() + 12005, 7995);
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ(big, got);
  f.Close();
}

// The rest of a file from where it stands, for sizes either side of a whole number of
// blocks, appended to what the text held; the short last block is the usual read past end.
TEST_F(RtlFileTest, ReadRestTakesTheRestOfTheFile) {
  for (size_t size : {size_t{0}, size_t{10}, size_t{65536}, size_t{65536 * 2 + 3}}) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
      body[i] = static_cast<char>(i * 13);
    Spit(Path("R.TXT"), body);
    RtlFile f(RtlFile::Kind::Binary);
    f.Assign(Path("R.TXT"));
    f.Reset(RtlFile::Access::ReadOnly);
    char head[2];
    size_t skipped = f.BlockRead(head, std::min<size_t>(2, size));
    IOResult();
    std::string text = "x";
    f.ReadRest(text);
    EXPECT_EQ(100, IOResult()) << size;
    EXPECT_EQ("x" + body.substr(skipped), text) << size;
    f.Close();
    IOResult();
  }
  RtlFile closed(RtlFile::Kind::Binary);
  std::string text;
  closed.ReadRest(text);
  EXPECT_EQ(103, IOResult()) << "a file that is not open";
  EXPECT_EQ("", text);
}

TEST_F(RtlFileTest, TextLinesCharsAndEnd) {
  RtlFile f(RtlFile::Kind::Text);
  f.Assign(Path("A.TXT"));
  f.Rewrite();
  f.WriteLine("one");
  f.Write("two\rthree\nfour long line\r\n\r\nx");
  f.Close();
  EXPECT_EQ(0, IOResult());
  EXPECT_EQ("one\r\ntwo\rthree\nfour long line\r\n\r\nx", Slurp(Path("A.TXT")));

  f.Reset();
  std::string line;
  std::vector<std::string> lines;
  while (!f.Eof()) {
    f.ReadLine(line, 4);
    lines.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"one", "two", "thre", "four", "", "x"}), lines);
  EXPECT_EQ(26, f.ReadChar()) << "reading at the end gives Ctrl-Z";
  EXPECT_EQ(0, IOResult());
  f.Write("no");
  EXPECT_EQ(105, IOResult());

  f.Reset();
  EXPECT_EQ('o', f.ReadChar());
  EXPECT_EQ('n', f.ReadChar());
  f.Close();
  f.Rewrite();
  f.ReadChar();
  EXPECT_EQ(104, IOResult());
  f.Close();
}

// A save's small writes wait in the file's buffer: positions and sizes count them, a seek
// back writes over them, a read sees them, and their order survives every flush; a file
// written in place has each write on it when the write returns.
TEST_F(RtlFileTest, HeldWritesOfASaveKeepTheirPlaceAndOrder) {
  RtlFile f(RtlFile::Kind::Binary);
  f.Assign(Path("A.PTC"));
  f.Rewrite();
  ASSERT_EQ(0, IOResult());
  EXPECT_EQ(10u, f.BlockWrite("0123456789", 10));
  EXPECT_TRUE(f.HoldsWrites());
  EXPECT_EQ(10, f.FilePos());
  f.Seek(2);
  EXPECT_EQ(2u, f.BlockWrite("ab", 2));
  EXPECT_EQ(4, f.FilePos());
  char got[5] = {};
  // The read starts where the held write ends, not where the file stood before it.
  EXPECT_EQ(4u, f.BlockRead(got, 4));
  EXPECT_EQ("4567", std::string(got, 4));
  f.Seek(0);
  EXPECT_EQ(4u, f.BlockRead(got, 4));
  EXPECT_EQ("01ab", std::string(got, 4));
  EXPECT_EQ(10, f.FileSize());
  EXPECT_EQ(0, IOResult());

  // Many small writes across several buffers, with blocks larger than a buffer among them.
  f.Seek(10);
  std::string expected = "01ab456789";
  for (int i = 0; i < 3000; ++i) {
    std::string field = std::to_string(i) + ";";
    if (i % 700 == 0) field += std::string(5000 + i, static_cast<char>('a' + i % 26));
    EXPECT_EQ(field.size(), f.BlockWrite(field.data(), field.size()));
    expected += field;
  }
  EXPECT_EQ(static_cast<int64_t>(expected.size()), f.FilePos());
  f.Close();
  EXPECT_EQ(0, IOResult());
  EXPECT_TRUE(expected == Slurp(Path("A.PTC"))) << "every byte in its place";

  f.Reset();
  f.Seek(3);
  f.BlockWrite("Z", 1);
  EXPECT_FALSE(f.HoldsWrites());
  EXPECT_EQ("01aZ", Slurp(Path("A.PTC")).substr(0, 4)) << "written in place at once";
  f.Close();
  EXPECT_EQ(0, IOResult());

  // A text save's lines go through as they are written: its writers learn of a failed
  // line from the line.
  RtlFile t(RtlFile::Kind::Text);
  t.Assign(Path("A.TXT"));
  t.Rewrite();
  t.WriteLine("PU0,0;");
  EXPECT_FALSE(t.HoldsWrites());
  t.Close();
  EXPECT_EQ(0, IOResult());
}

// A full disk or a file-size limit met only when the held bytes go out fails the save just
// as a write that met it at once: the code is the same, the write or the step that found it
// reports it, and the old file stays with no temporary file beside it.
TEST_F(RtlFileTest, AFailureFoundWhenHeldWritesGoOutFailsTheSave) {
  const std::string old(50, 'o');
  struct Case {
    const char* name;
    rlim_t limit;
    int writes;                                 // of 100 bytes each
    std::function<void(RtlFile&)> findsFailure; // nothing: the write that flushes finds it
  };
  const Case cases[] = {
      {"at close", 64, 3, [](RtlFile& f) { f.Close(); }},
      {"at a seek", 64, 3, [](RtlFile& f) { f.Seek(0); }},
      {"at a size query", 64, 3, [](RtlFile& f) { f.FileSize(); }},
      {"at a read", 64, 3,
       [](RtlFile& f) {
         char c;
         f.BlockRead(&c, 1);
       }},
      {"at a later write", 4096, 90, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(Path("A.PLT"), old);
    RtlFile f(RtlFile::Kind::Binary);
    f.Assign(Path("A.PLT"));
    f.Rewrite();
    ASSERT_EQ(0, IOResult());
    const std::string field(100, 'n');
    std::vector<size_t> written;
    int code = 0;
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = c.limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    for (int i = 0; i < c.writes; ++i) {
      written.push_back(f.BlockWrite(field.data(), field.size()));
      if (!code) code = IOResult();
    }
    const int beforeStep = code;
    if (c.findsFailure) c.findsFailure(f);
    if (!code) code = IOResult();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(101, code);
    if (c.findsFailure) {
      EXPECT_EQ(0, beforeStep) << "the writes were held";
    } else {
      // The 41st write sends the first 40 out within the limit; the 81st finds that the
      // next 40 cannot all go, and none of its own bytes reached the file.
      EXPECT_EQ(0, std::count(written.begin(), written.begin() + 80, 0u));
      EXPECT_EQ(0u, written[80]) << "the write whose flush failed transferred nothing";
    }
    EXPECT_TRUE(f.WriteFailed() || !f.IsOpen());
    f.Close();
    IOResult();
    EXPECT_EQ(old, Slurp(Path("A.PLT")));
    EXPECT_EQ(std::vector<std::string>{"A.PLT"}, Names());
  }
}
