/*
 * Checks the global helpers: region colour blocks and their file form, number and text conversion,
 * colours, integer rectangles, floating-point control and the job state word. The file tests share
 * FileReading, FileError and BinFile, so a fixture resets them around each test. FileReading
 * decides whether the same ReadWrite call loads or stores, and it has to be set before the file is
 * processed. Where a call is expected to raise a message box, its answer is queued first and the
 * boxes shown are compared afterwards.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "platform/files/RtlFile.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Appends the low bytes of value, least significant first, so 0x123456 written in 4 bytes becomes
// 56 34 12 00.
void Le(Bytes& to, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    to.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Zeros(Bytes& to, size_t n) {
  to.insert(to.end(), n, 0);
}

// The region colour block as the format lays it out: spares, count, spares, then per colour
// the colour and its spares.
Bytes RegionColorFile(int16_t count, const std::vector<uint32_t>& colours) {
  // The part before the colours is 400 + 2 + 80 = 482 bytes, and each colour takes 4 + 8 + 24 =
  // 36. A count that disagrees with the colours passed in is written as it stands, which lets a
  // test build a damaged file.
  Bytes b;
  Zeros(b, 50 * 2 + 50 * 6);
  Le(b, static_cast<uint16_t>(count), 2);
  Zeros(b, 10 * 2 + 10 * 6);
  for (uint32_t c : colours) {
    Le(b, c, 4);
    Zeros(b, 4 * 2 + 4 * 6);
  }
  return b;
}

class RegionColorFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/regions.XXXXXX";
    // mkdtemp replaces the X's in the array it is given, so the template must be a writable local
    // array and not a string literal.
    dir = mkdtemp(tmpl);
    FileReading = true;
    FileError = 0;
  }
  // Also runs when an ASSERT has left the test early with the file open or a block allocated, so
  // everything is put back here and not at the end of each test.
  void TearDown() override {
    SetDebugOn(false);
    BinFile.Discard();
    FileReading = true;
    FileError = 0;
    platform::IOResult();
    DisposeRegionColor(block);
    fs::remove_all(dir);
  }
  std::string Write(const Bytes& bytes) {
    std::string path = dir + "/REGIONS.PLT";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before the caller opens the path. Each call overwrites the previous file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir;
  RegionColorBlock* block = nullptr;
};

} // namespace

TEST_F(RegionColorFileTest, ReadsAndWritesBackTheSameBytes) {
  Bytes fixture = RegionColorFile(3, {0x0000FF, 0x123456, 0xFFFFFF});
  ASSERT_EQ(482u + 36 * 3, fixture.size());
  std::string path = Write(fixture);
  block = NewRegionColor(7); // a block already there is replaced
  ASSERT_TRUE(ResetFileChecked(path, false));
  ReadWriteRegionColors(block);
  // The position after reading must equal the file's size, 482 + 3 * 36 = 590, which shows that
  // the spares were consumed as well as the colours.
  EXPECT_EQ(static_cast<int32_t>(fixture.size()), GlobalFilePos());
  CloseBinFile();
  ASSERT_NE(nullptr, block);
  ASSERT_EQ(3, block->count);
  // The size is 6 bytes plus 4 per colour: 6 + 3 * 4 = 18.
  EXPECT_EQ(18, block->blockSize);
  EXPECT_EQ(0x0000FFu, block->colors[0]);
  EXPECT_EQ(0x123456u, block->colors[1]);
  EXPECT_EQ(0xFFFFFFu, block->colors[2]);

  // From here the same routine stores the block just loaded. Comparing whole files also covers the
  // spares, which must come out as zeros.
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(path, false));
  ReadWriteRegionColors(block);
  CloseBinFile();
  EXPECT_EQ(0, FileError);
  EXPECT_EQ(fixture, Read(path));

  // No block: a count of 0 and no colours.
  DisposeRegionColor(block);
  ASSERT_TRUE(RewriteFileChecked(path, false));
  ReadWriteRegionColors(block);
  CloseBinFile();
  EXPECT_EQ(RegionColorFile(0, {}), Read(path));
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

TEST_F(RegionColorFileTest, SurplusColoursAreReadPast) {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 1001; ++i)
    colours.push_back(0x010000 + i);
  Bytes fixture = RegionColorFile(1001, colours);
  // Only 1000 colours are kept, but the 1001st still has 36 bytes in the file. Were they not read,
  // the marker would be taken from the surplus colour and every later field would be misplaced.
  Le(fixture, 0xCAFEBABE, 4); // the next field of the file
  std::string path = Write(fixture);
  uitest::AnswerMessage("2 in NewRegionColor 1001", platform::mrOk);
  ASSERT_TRUE(ResetFileChecked(path, false));
  ReadWriteRegionColors(block);
  uint32_t marker = 0;
  ReadWriteLongInt(marker);
  CloseBinFile();
  EXPECT_EQ(0, FileError);
  EXPECT_EQ(0xCAFEBABEu, marker);
  ASSERT_NE(nullptr, block);
  ASSERT_EQ(1000, block->count);
  EXPECT_EQ(0x010000u, block->colors[0]);
  // The last colour kept is the 1000th, 0x010000 + 999; the one after it is read and dropped.
  EXPECT_EQ(0x010000u + 999, block->colors[999]);
  EXPECT_EQ(std::vector<std::string>{"2 in NewRegionColor 1001"}, uitest::ShownMessages());
}

// A damaged count asks for far more colours than the file holds: past its end nothing more
// is read, and with the diagnostics on no box is raised for each field not read.
TEST_F(RegionColorFileTest, AFileEndingInTheColoursIsReadNoFurther) {
  Bytes fixture = RegionColorFile(32767, {0x0000FF, 0x00FF00});
  std::string path = Write(fixture);
  SetDebugOn(true);
  // Two boxes are expected in all: one for the count being cut to 1000, and one for the first
  // failed read, however many fields follow it.
  uitest::AnswerMessage("2 in NewRegionColor 32767", platform::mrOk);
  uitest::AnswerMessage("Error", platform::mrOk);
  ASSERT_TRUE(ResetFileChecked(path, false));
  ReadWriteRegionColors(block);
  EXPECT_NE(0, FileError);
  ASSERT_NE(nullptr, block);
  ASSERT_EQ(1000, block->count);
  EXPECT_EQ(0x0000FFu, block->colors[0]);
  EXPECT_EQ(0x00FF00u, block->colors[1]);
  // Entries the file did not reach keep the default colour the block was created with, so a partly
  // read block holds no undefined values.
  EXPECT_EQ(RegionDefaultColor, block->colors[2]);
  EXPECT_EQ(RegionDefaultColor, block->colors[999]);
  EXPECT_EQ(2u, uitest::ShownMessages().size());

  // A file error before the block: no block, and nothing more shown.
  ReadWriteRegionColors(block);
  EXPECT_EQ(nullptr, block);
  EXPECT_EQ(2u, uitest::ShownMessages().size());
}

TEST_F(RegionColorFileTest, NoColoursForACountOfZeroOrLess) {
  // Zero is an ordinary empty list and raises no box, while -1, stored as FF FF, raises one. Both
  // must drop the block that was there and leave the file at the marker straight after the 482
  // bytes.
  for (int16_t count : {0, -1}) {
    Bytes fixture = RegionColorFile(count, {});
    Le(fixture, 0x11223344, 4);
    std::string path = Write(fixture);
    uitest::ResetModalDriver();
    if (count < 0) uitest::AnswerMessage("1 in NewRegionColor -1", platform::mrOk);
    block = NewRegionColor(2);
    ASSERT_TRUE(ResetFileChecked(path, false));
    ReadWriteRegionColors(block);
    uint32_t marker = 0;
    ReadWriteLongInt(marker);
    CloseBinFile();
    EXPECT_EQ(nullptr, block) << count;
    EXPECT_EQ(0x11223344u, marker) << count;
  }
}

TEST(Globals, NewRegionColorLimits) {
  uitest::AnswerMessage("2 in NewRegionColor 1001", platform::mrOk);
  RegionColorBlock* big = NewRegionColor(1001);
  ASSERT_NE(nullptr, big);
  EXPECT_EQ(1000, big->count);
  // 6 + 1000 * 4 = 4006, the size for the capped count and not for the 1001 asked for.
  EXPECT_EQ(4006, big->blockSize);
  for (int i = 0; i < big->count; ++i)
    ASSERT_EQ(0x008000u, big->colors[i]);
  DisposeRegionColor(big);
  EXPECT_EQ(nullptr, big);

  uitest::AnswerMessage("1 in NewRegionColor -1", platform::mrOk);
  EXPECT_EQ(nullptr, NewRegionColor(-1));
  EXPECT_EQ(nullptr, NewRegionColor(0));
  EXPECT_EQ((std::vector<std::string>{"2 in NewRegionColor 1001", "1 in NewRegionColor -1"}),
            uitest::ShownMessages());

  RegionColorBlock* five = NewRegionColor(5);
  EXPECT_EQ(26, five->blockSize);
  EXPECT_EQ(0x008000u, five->colors[4]);
  DisposeRegionColor(five);
}

TEST(Globals, RealToStrDecimals) {
  struct Case {
    int decimals;
    double x;
    const char* want;
  };
  // With 0 decimals a number is rounded to a whole one, except that 0.05, 0.005 and 0.0005 keep
  // their digits; 0.1 and 0.0001 do not. Halves go away from zero, and -0.4 gives "0" without a
  // sign. 1.005 gives "1.00" because the nearest double lies just below it, while 0.125 is exact
  // and gives "0.13". A negative decimals value acts as 0.
  const Case cases[] = {
      {0, 0.05, "0.05"},
      {0, 0.0005, "0.0005"},
      {0, 0.00005, "0"},
      {2, 1234.5, "1234.50"},
      {0, 0.005, "0.005"},
      {3, 0.05, "0.050"},
      {5, 0.0005, "0.00050"},
      {0, -0.05, "-0.05"},
      {0, 0.1, "0"},
      {1, 0.1, "0.1"},
      {0, 0.0001, "0"},
      {0, -0.4, "0"},
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {2, 0.125, "0.13"},
      {2, 1.005, "1.00"},
      {1, 9.96, "10.0"},
      {6, 1.0 / 3, "0.333333"},
      {0, 1e20, "100000000000000000000"},
      {-2, 7.6, "8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, RealToStr(c.decimals, c.x)) << c.decimals << " " << c.x;
}

TEST(Globals, StrToRealReadsPlainNumbersOnly) {
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  // Leading blanks and a single sign are accepted; a trailing blank, a comma, hex, names such as
  // inf, and overflow are refused. In the last row the 100th character, an x, has no effect: the
  // value is that of the 99 digits before it.
  const std::vector<Case> cases = {
      {"1.5", true, 1.5},  {"  2", true, 2},
      {"+3", true, 3},     {"-0.25", true, -0.25},
      {"1e3", true, 1000}, {".5", true, 0.5},
      {"7.", true, 7},     {"1,5", false, 0},
      {"1.5 ", false, 0},  {"", false, 0},
      {"   ", false, 0},   {"abc", false, 0},
      {"inf", false, 0},   {"nan", false, 0},
      {"--1", false, 0},   {"+-1", false, 0},
      {"-", false, 0},     {"1e400", false, 0},
      {"0x10", false, 0},  {std::string(99, '1') + "x", true, std::stod(std::string(99, '1'))},
  };
  for (const Case& c : cases) {
    // The -42 shows that a refused text leaves the caller's variable untouched.
    double v = -42;
    EXPECT_EQ(c.ok, StrToReal(c.text, v)) << '"' << c.text << '"';
    EXPECT_EQ(c.ok ? c.value : -42, v) << '"' << c.text << '"';
  }
}

TEST(Globals, NumbersDoNotFollowTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the string it returned, so the name is copied before the
  // locale is changed.
  std::string saved = old ? old : "C";
  // Takes the first of these decimal-comma locales that is installed; with none of them, the
  // checks run under the locale already set.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, name)) break;
  double v = 0;
  EXPECT_TRUE(StrToReal("1.25", v));
  EXPECT_EQ(1.25, v);
  EXPECT_FALSE(StrToReal("1,25", v));
  EXPECT_EQ("1.25", RealToStr(2, 1.25));
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Globals, Colours) {
  struct Case {
    uint32_t colour;
    bool flag;
    uint32_t want;
  };
  // With the flag set, these rows give plain black or white, turning between 0x808080 and
  // 0x818080. Without it they fit a rule applied byte by byte: 7F gives FF, 80 and B1 give 00, and
  // B2 gives its complement, FF - B2 = 4D.
  const Case contrast[] = {
      {0x808080, true, 0xFFFFFF},  {0x818080, true, 0x000000},  {0x000000, true, 0xFFFFFF},
      {0x000000, false, 0xFFFFFF}, {0x808080, false, 0x000000}, {0x7F7F7F, false, 0xFFFFFF},
      {0x0000B2, false, 0xFFFF4D}, {0x00B1FF, false, 0xFF0000},
  };
  for (const Case& c : contrast)
    EXPECT_EQ(c.want, ContrastColor(c.colour, c.flag)) << std::hex << c.colour;
  // For an amount of 20, the rows fit adding 40 to a byte up to 0x80 and taking 20 from a higher
  // one: 0x81 gives 0x6D and 0xFF gives 0xEB. With the flag set the bytes are averaged first: 255
  // / 3 = 85, and 85 + 40 = 0x7D. The top byte of the colour is dropped.
  const Case shade[] = {
      {0x000000, false, 0x282828}, {0x808080, false, 0xA8A8A8},   {0x8100FF, false, 0x6D28EB},
      {0x0000FF, true, 0x7D7D7D},  {0xFF0000FF, false, 0x2828EB},
  };
  for (const Case& c : shade)
    EXPECT_EQ(c.want, ShadeColor(c.colour, c.flag, 20)) << std::hex << c.colour;
  EXPECT_EQ(0x5A5A5Au, ShadeColor(0x000000, false, 45)); // no limiting
}

TEST(Globals, LineFeeds) {
  EXPECT_EQ("A\r\nB", AddLineFeeds("A\rB"));
  EXPECT_EQ("A\r\n\r\n", AddLineFeeds("A\r\r"));
  std::string crs(200, '\r');
  std::string added = AddLineFeeds(crs);
  // The 200 returns would grow to 400 characters, but results stop at 255. Returns sit at even
  // indexes, so the cut at 254 leaves one without its line feed.
  EXPECT_EQ(255u, added.size());
  EXPECT_EQ('\r', added[254]);
  EXPECT_EQ("A\rB", StripLineFeeds("A\r\nB"));
  std::string longText;
  for (int i = 0; i < 200; ++i)
    longText += "x\r\n";
  // Here 600 characters shrink to 400 before the cut. A result of 255 shows that the limit applies
  // to the output: cutting the input at 255 would leave only 170.
  std::string stripped = StripLineFeeds(longText);
  EXPECT_EQ(255u, stripped.size());
  EXPECT_EQ(std::string::npos, stripped.find('\n'));
  EXPECT_EQ(crs.substr(0, 100), StripLineFeeds(AddLineFeeds(crs.substr(0, 100))));
}

TEST(Globals, IntegerRectangles) {
  // All four edges belong to the rectangle, so a point on an edge is inside and rectangles that
  // merely touch overlap.
  IntRect r{10, 20, 30, 40};
  EXPECT_TRUE(PointInRect({10, 40}, r));
  EXPECT_TRUE(PointInRect({30, 20}, r));
  EXPECT_FALSE(PointInRect({31, 20}, r));
  EXPECT_FALSE(PointInRect({10, 19}, r));
  EXPECT_TRUE(RectsOverlap(r, {30, 40, 50, 50})); // touching corners
  EXPECT_FALSE(RectsOverlap(r, {31, 0, 50, 50}));
  EXPECT_FALSE(RectsOverlap(r, {0, 41, 50, 50}));
  EXPECT_TRUE(RectEquals(r, {10, 20, 30, 40}));
  EXPECT_FALSE(RectEquals(r, {10, 20, 30, 41}));

  IntRect b{25, 0, 100, 20};
  // The result replaces the second argument.
  EXPECT_TRUE(IntersectRectWith(r, b)); // a single row is not empty
  EXPECT_TRUE(RectEquals(b, {25, 20, 30, 20}));
  IntRect apart{40, 0, 50, 5};
  EXPECT_FALSE(IntersectRectWith(r, apart));

  // EmptyRect adds nothing to a union: the result is exactly the other rectangle, not one
  // stretched to some origin.
  IntRect u = EmptyRect;
  UnionRectWith(r, u);
  EXPECT_TRUE(RectEquals(u, r));
  UnionRectWith({-5, 25, 0, 60}, u);
  EXPECT_TRUE(RectEquals(u, {-5, 20, 30, 60}));

  IntRect q;
  RectOfPoints({7, -1}, {2, 5}, q);
  EXPECT_TRUE(RectEquals(q, {2, -1, 7, 5}));
  ExtendRectToPoint({-3, 9}, q);
  EXPECT_TRUE(RectEquals(q, {-3, -1, 7, 9}));
  // {-3, -1, 7, 9} moved by (3, 1) is {0, 0, 10, 10}, and drawing each side in by 2 gives {2, 2,
  // 8, 8}.
  MoveRect(q, 3, 1);
  ShrinkRect(q, 2);
  EXPECT_TRUE(RectEquals(q, {2, 2, 8, 8}));
  EXPECT_EQ(4, PointCoord({4, 9}, 1));
  EXPECT_EQ(9, PointCoord({4, 9}, 2));
  EXPECT_EQ(9, PointCoord({4, 9}, 0));
}

TEST(Globals, FloatingPointExceptionsStopNothing) {
  // Unmasks the traps first, so that the divisions below would end the process with a signal if
  // SetFloatingPointControl did not mask them again.
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  SetFloatingPointControl();
  EXPECT_EQ(0, fegetexcept());
  // volatile keeps the compiler from working out the division at build time, when no trap could
  // occur.
  volatile double zero = 0;
  double inf = 1.0 / zero;
  EXPECT_TRUE(std::isinf(inf));
  EXPECT_GT(inf, 0);
  EXPECT_TRUE(std::isnan(zero / zero));
  // On x86, long double is computed by the x87 unit, which has a control word apart from the SSE
  // one, so it needs its own check.
  volatile long double lzero = 0;
  EXPECT_TRUE(std::isinf(1.0L / lzero));
  EXPECT_EQ(FE_TONEAREST, fegetround());
}

TEST(Globals, StartUpStateAndSmallHelpers) {
  EXPECT_EQ("4:1153", GetVersionString());
  EXPECT_EQ("22nd May 2018", GetVersionDate());
  // Zeroed so that the value checked below can only come from InitGlobals.
  DegreeFactor = 0;
  InitGlobals();
  EXPECT_DOUBLE_EQ(std::acos(-1.0) / 180, DegreeFactor);
  EXPECT_EQ(0, JobStateWord());

  CalcLightDirection(30, 60);
  EXPECT_FLOAT_EQ(0.5f, LightDirection[0]);
  EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(3.0) / 2), LightDirection[1]);
  EXPECT_FLOAT_EQ(0.5f, LightDirection[2]);

  EXPECT_EQ(5, SetFirstError(5));
  // The return value is the code passed in, even when the word keeps an earlier one; callers must
  // read JobStateWord to learn which code was stored.
  EXPECT_EQ(7, SetFirstError(7));
  EXPECT_EQ(5, JobStateWord());
  SetJobStateWord(0);
  EXPECT_FALSE(AlwaysFalse());

  DocStatus status{1, 1, 1, 9};
  ClearDocStatus(status);
  EXPECT_EQ(0, status.importing + status.modified + status.untitled + status.reserved);

  const char text[] = "region";
  // sizeof counts the terminating zero, so the copy can be compared as a string.
  void* copy = CopyToNewPtr(text, sizeof text);
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ(text, static_cast<char*>(copy));
  FreeBlock(copy);
  EXPECT_EQ(nullptr, copy);
  EXPECT_EQ(nullptr, CopyToNewPtr(text, 0));
  EXPECT_EQ(nullptr, CopyToNewPtr(nullptr, 4));
  char overlap[] = "abcdef";
  // Source comes first, then destination. The ranges overlap, and a plain forward byte copy would
  // give "ababab".
  MoveBytes(overlap, overlap + 2, 4);
  EXPECT_STREQ("ababcd", overlap);
}

TEST(GlobalsDeathTest, OutOfRamSaysSoAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so neither the hook nor the exit touches the other
  // tests. The hook prints the box's text to stderr because that is the stream the pattern is
  // matched against.
  EXPECT_EXIT(
      {
        platform::SetModalHook([](platform::Form& form) {
          fprintf(stderr, "shown: %s\n", form.MessageText().c_str());
          return platform::mrOk;
        });
        OutOfRam();
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "shown: Sorry - Out of RAM Memory");
}

// The plot thread, the communication thread and the main thread all set the job state word
// while a job runs: the first code set stays, whichever thread set it, and no thread ever
// sees the word change once it was set.
TEST(JobState, TheFirstCodeStaysAcrossThreads) {
  for (int round = 0; round < 20; ++round) {
    SetJobStateWord(0);
    std::atomic<bool> go{false};
    // Sized before the threads start, so each thread appends to its own vector without a lock; the
    // vectors are read only after the joins.
    std::vector<std::vector<uint16_t>> seen(6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
      threads.emplace_back([&, t] {
        // Threads wait here until all have been created, so that their first calls compete for the
        // word.
        while (!go)
          std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
          SetFirstError(t + 1);
          // Read after the thread's own SetFirstError, so a code is already in place and even the
          // first reading must match the one finally kept.
          seen[t].push_back(JobStateWord());
        }
      });
    go = true;
    for (auto& th : threads)
      th.join();
    const uint16_t kept = JobStateWord();
    EXPECT_GE(kept, 1);
    EXPECT_LE(kept, 6);
    for (const auto& s : seen)
      for (uint16_t v : s)
        ASSERT_EQ(kept, v);
  }
  SetJobStateWord(0);
}
