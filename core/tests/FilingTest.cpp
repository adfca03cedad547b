/*
 * Checks the layer that moves single fields between memory and files: the six-byte Real48
 * encoding, the binary field routines, the checked opening of files and the reading of text lines.
 * One routine serves both directions, with the global FileReading choosing which, so a test sets
 * it, opens with ResetFileChecked or RewriteFileChecked, transfers and closes. The first failed
 * binary field shows one message and leaves its code in FileError, after which later fields are
 * skipped and a save is abandoned with the old file intact. Text transfers raise InOutError
 * instead. Because the open files and these flags are global, the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/tests/CoreTestFiles.h"
#include "platform/Errors.h"
#include "platform/clock/Clock.h"
#include "platform/files/RtlFile.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

using coretest::Bytes;
using coretest::Slurp;
using coretest::Spit;

// Lets text cases be written as strings, with CR and LF passed on exactly as typed.
void Spit(const std::string& path, const std::string& text) {
  Spit(path, Bytes(text.begin(), text.end()));
}

Bytes R48(double x) {
  uint8_t b[6];
  DoubleToReal48(x, b);
  return Bytes(b, b + 6);
}

// Taking a list of byte groups lets a fixture be typed one field to a row.
void Append(Bytes& to, std::initializer_list<Bytes> parts) {
  for (const auto& p : parts)
    to.insert(to.end(), p.begin(), p.end());
}

// The text given may be just a part of the message: "Error 100" also answers the longer sentence
// about reading past the end. Where the full wording matters, a test compares ShownMessages as
// well.
void AnswerOk(const std::string& textPart) {
  uitest::AnswerMessage(textPart, platform::mrOk);
}

const std::string ReadOnlyQuestion = "This file has an attribute of \"read only\".  Any changes "
                                     "made to this file can not be saved.";

class FilingTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/filing.XXXXXX";
    dir = mkdtemp(tmpl);
    FileReading = true;
    FileError = 0;
    platform::IOResult();
  }
  // A test that stops at a failed ASSERT can leave a file open. Discarding both files and
  // resetting the flags keeps that from reaching the next test.
  void TearDown() override {
    BinFile.Discard();
    TxtFile.Discard();
    FileReading = true;
    FileError = 0;
    SetDebugOn(false);
    platform::IOResult();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // Counts the folder's entries, so a temporary file left beside the saved one shows up as a
  // second entry.
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }
  std::string dir;
};

} // namespace

// Byte 0 is the exponent plus 129, bytes 1 to 5 hold the fraction with its low byte first, and the
// top bit of byte 5 is the sign. So -2.5, which is -1.25 times 2, has exponent byte 0x82, and its
// fraction 0.25 gives 0x20, with the sign 0xA0. The last fraction bit of 1.0 is worth 2^-39: an
// excess of 2^-40 is half of that and rounds away from zero, while 2^-41 is dropped. Below 2^-128
// the result is zero.
TEST(Real48, WorkedValuesByteForByte) {
  struct Case {
    double x;
    Bytes bytes;
    double readBack;
  } cases[] = {
      {1.0, {0x81, 0, 0, 0, 0, 0}, 1.0},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}, -1.0},
      {0.5, {0x80, 0, 0, 0, 0, 0}, 0.5},
      {-2.5, {0x82, 0, 0, 0, 0, 0xA0}, -2.5},
      {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, 0.10000000000002274},
      {0.7, {0x80, 0x33, 0x33, 0x33, 0x33, 0x33}, (1 + 0x3333333333 / std::ldexp(1, 39)) / 2},
      {30000.0, {0x8F, 0, 0, 0, 0x60, 0x6A}, 30000.0},
      {1 + std::ldexp(1, -40), {0x81, 1, 0, 0, 0, 0}, 1 + std::ldexp(1, -39)},
      {-(1 + std::ldexp(1, -40)), {0x81, 1, 0, 0, 0, 0x80}, -(1 + std::ldexp(1, -39))},
      {1 + std::ldexp(1, -41), {0x81, 0, 0, 0, 0, 0}, 1.0},
      // The rounding carries out of the fraction into the exponent.
      {2 - std::ldexp(1, -41), {0x82, 0, 0, 0, 0, 0}, 2.0},
      {-(2 - std::ldexp(1, -41)), {0x82, 0, 0, 0, 0, 0x80}, -2.0},
      {0.0, {0, 0, 0, 0, 0, 0}, 0.0},
      {-0.0, {0, 0, 0, 0, 0, 0}, 0.0},
      {std::ldexp(1, -128), {1, 0, 0, 0, 0, 0}, std::ldexp(1, -128)},
      {std::ldexp(1, -129), {0, 0, 0, 0, 0, 0}, 0.0},
      {-std::ldexp(1.5, -140), {0, 0, 0, 0, 0, 0}, 0.0},
      {(2 - std::ldexp(1, -39)) * std::ldexp(1, 126),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       (2 - std::ldexp(1, -39)) * std::ldexp(1, 126)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bytes, R48(c.x)) << c.x;
    // Decoding starts from the table's bytes and not from the encoder's result, so errors in the
    // two directions cannot cancel out.
    double back = Real48ToDouble(c.bytes.data());
    EXPECT_EQ(c.readBack, back) << c.x;
    EXPECT_FALSE(std::signbit(back) && back == 0) << "no negative zero";
  }
  // An exponent byte of 0 means zero whatever follows it, even with the sign bit set.
  const uint8_t junkBehindZero[6] = {0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(0.0, Real48ToDouble(junkBehindZero));
  EXPECT_FALSE(std::signbit(Real48ToDouble(junkBehindZero)));
}

// The largest exponent byte, 0xFF, stands for 2^126, so 2^127 has no encoding. The range must be
// checked after rounding: the last value is still below 2^127 but would round up to it. Infinities
// and NaN are refused as well.
TEST(Real48, TooLargeIsRefused) {
  uint8_t b[6];
  for (double x : std::initializer_list<double>{std::ldexp(1, 127), -std::ldexp(1, 127), 1e300,
                                                HUGE_VAL, -HUGE_VAL, std::nan(""),
                                                // rounds up to 2^127
                                                (2 - std::ldexp(1, -41)) * std::ldexp(1, 126)})
    EXPECT_THROW(DoubleToReal48(x, b), platform::OverflowError) << x;
}

TEST(Real48, RandomValuesRoundTripWithin40Bits) {
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  // With a mantissa from 1 to 2, these exponents stay inside what the format can hold, between the
  // underflow to zero and the overflow tested above.
  std::uniform_int_distribution<int> exponent(-127, 126);
  uint8_t b[6];
  for (int i = 0; i < 20000; ++i) {
    double x = std::ldexp(mantissa(rng), exponent(rng)) * (i % 2 ? -1 : 1);
    DoubleToReal48(x, b);
    double back = Real48ToDouble(b);
    // Rounding moves a value by at most half of the last fraction bit, 2^-40 of its power of two.
    // As the mantissa is at least 1, that is also at most 2^-40 of the value itself.
    ASSERT_LE(std::fabs(back - x), std::fabs(x) * std::ldexp(1, -40)) << x;
    ASSERT_EQ(std::signbit(x), std::signbit(back));
  }
}

namespace {

// A small format built of every field primitive, in one routine for both directions.
struct Sample {
  uint8_t code = 0;
  // Held as a byte and not a bool, so that a stored 2 survives a read and a write; done below
  // takes the bool form of the same routine.
  uint8_t flag = 0;
  uint16_t word = 0;
  int16_t signedWord = 0;
  int32_t integer = 0;
  int32_t longInt = 0;
  uint32_t longWord = 0;
  double real = 0;
  Point2D point;
  Point2D points[2];
  std::string name;
  bool done = false;
};

// The order of these calls is the file layout, so moving one changes the format for reading and
// writing alike.
void ReadWriteSample(Sample& s) {
  ReadWriteByte(s.code);
  ReadWriteBoolean(s.flag);
  ReadWriteWord(s.word);
  ReadWriteWord(s.signedWord);
  ReadWriteInteger(s.integer);
  ReadWriteLongInt(s.longInt);
  ReadWriteLongInt(s.longWord);
  ReadWriteReal(s.real);
  ReadWritePoint(s.point);
  // Spare fields have no variable behind them: a read passes over their bytes and a write puts
  // zeros there.
  ReadWriteSpareIntegers(1);
  ReadWriteSpareReals(1);
  ReadWritePointArray(s.points, 2);
  ReadWriteString(s.name);
  ReadWriteBoolean(s.done);
}

// The same record typed from the encoding tables.
Bytes SampleFixture() {
  // A string takes 256 bytes whatever its length: one length byte and room for 255 characters.
  Bytes name(256, 0);
  name[0] = 3;
  name[1] = 'A';
  name[2] = 'B';
  name[3] = 'C';
  Bytes f;
  // The rows follow the calls in ReadWriteSample and add up to 323 bytes. Numbers are stored low
  // byte first, and ReadWriteInteger keeps just two bytes of its 32-bit variable: -300 is 0xFED4,
  // stored as D4 FE.
  Append(f, {{0xAB},
             {0x02}, // a flag byte is kept as stored
             {0x34, 0x12},
             {0xFE, 0xFF},
             {0xD4, 0xFE},
             {0x60, 0x79, 0xFE, 0xFF},
             {0xEF, 0xBE, 0xAD, 0xDE},
             {0x8F, 0, 0, 0, 0x60, 0x6A},
             {0x81, 0, 0, 0, 0, 0},
             {0x82, 0, 0, 0, 0, 0xA0},
             {0, 0},
             {0, 0, 0, 0, 0, 0},
             {0x80, 0, 0, 0, 0, 0},
             {0x80, 0x33, 0x33, 0x33, 0x33, 0x33},
             {0x81, 0, 0, 0, 0, 0x80},
             {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C},
             name,
             {0x01}});
  return f;
}

} // namespace

TEST_F(FilingTest, FormatReadsFieldByFieldAndWritesBackByteIdentical) {
  Bytes fixture = SampleFixture();
  // Bytes behind a string's text mean nothing: read past, written as zeros.
  Bytes dirty = fixture;
  // The name's 256 bytes and the final flag make 257, so the name starts at 323 - 257 = 66. The
  // loop below spares its length byte and three letters.
  const size_t nameAt = fixture.size() - 257;
  for (size_t i = nameAt + 4; i < nameAt + 256; ++i)
    dirty[i] = 0x5A;
  Spit(Path("SAMPLE.PLT"), dirty);

  Sample s;
  ASSERT_TRUE(ResetFileChecked(Path("SAMPLE.PLT"), false));
  ReadWriteSample(s);
  int32_t size = 0;
  // CurrentFileSize gives the size both as its result and through its argument. The position
  // matching it next shows that the routine consumed the file to its last byte.
  EXPECT_EQ(static_cast<int32_t>(fixture.size()), CurrentFileSize(size));
  EXPECT_EQ(size, GlobalFilePos());
  CloseBinFile();
  ASSERT_EQ(0, FileError);
  EXPECT_EQ(0xAB, s.code);
  EXPECT_EQ(2, s.flag);
  EXPECT_EQ(0x1234, s.word);
  EXPECT_EQ(-2, s.signedWord);
  EXPECT_EQ(-300, s.integer);
  EXPECT_EQ(-100000, s.longInt);
  EXPECT_EQ(0xDEADBEEFu, s.longWord);
  EXPECT_EQ(30000.0, s.real);
  EXPECT_EQ(1.0, s.point.x);
  EXPECT_EQ(-2.5, s.point.y);
  EXPECT_EQ(0.5, s.points[0].x);
  // 0.7 has no exact form in 40 bits, so it comes back slightly off; the neighbouring halves and
  // whole numbers are exact.
  EXPECT_NEAR(0.7, s.points[0].y, 1e-12);
  EXPECT_EQ(-1.0, s.points[1].x);
  EXPECT_EQ(0.10000000000002274, s.points[1].y);
  EXPECT_EQ("ABC", s.name);
  EXPECT_TRUE(s.done);

  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(Path("SAMPLE.PLT"), false));
  ReadWriteSample(s);
  CloseBinFile();
  EXPECT_EQ(0, FileError);
  // The result must equal the clean fixture and not the dirty file that was read, since the bytes
  // behind the name are written as zeros.
  EXPECT_EQ(fixture, Slurp(Path("SAMPLE.PLT")));
  EXPECT_TRUE(uitest::ShownMessages().empty());

  // Positions for a format's index: seek back and read a field again.
  FileReading = true;
  ASSERT_TRUE(ResetFileChecked(Path("SAMPLE.PLT"), false));
  // Offset 2 lies behind the code and the flag, one byte each, so the next field is the word.
  GlobalFileSeek(2);
  uint16_t word = 0;
  ReadWriteWord(word);
  EXPECT_EQ(0x1234, word);
  EXPECT_EQ(4, GlobalFilePos());
  CloseBinFile();
  EXPECT_THROW(GlobalFilePos(), platform::InOutError) << "no file open";
}

// A value that does not fit is reported but still stored, and the save goes on. 40000 is 0x9C40,
// which reads back as 40000 - 65536 = -25536. The limit for the message is -32767, so -32768 is
// reported too although its 16 bits hold it exactly.
TEST_F(FilingTest, IntegerKeepsTheLow16BitsAndSaysSo) {
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(Path("INT.PLT"), false));
  AnswerOk("1 in ReadWriteInteger 40000");
  AnswerOk("1 in ReadWriteInteger -32768");
  for (int32_t i : {40000, -32768, 32767, -32767})
    ReadWriteInteger(i);
  CloseBinFile();
  EXPECT_EQ(
      (std::vector<std::string>{"1 in ReadWriteInteger 40000", "1 in ReadWriteInteger -32768"}),
      uitest::ShownMessages());
  EXPECT_EQ((Bytes{0x40, 0x9C, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x80}), Slurp(Path("INT.PLT")));

  FileReading = true;
  ASSERT_TRUE(ResetFileChecked(Path("INT.PLT"), false));
  std::vector<int32_t> read(4, 0);
  for (auto& i : read)
    ReadWriteInteger(i);
  CloseBinFile();
  EXPECT_EQ((std::vector<int32_t>{-25536, -32768, 32767, -32767}), read);
}

TEST_F(FilingTest, FileEndingInsideAFieldIsReportedOnceAndTheRestSkipped) {
  // Two bytes for the word and then three of the six that a real needs, so the file ends inside
  // the second field.
  Spit(Path("SHORT.PLT"), Bytes{0x34, 0x12, 0x81, 0, 0});
  ASSERT_TRUE(ResetFileChecked(Path("SHORT.PLT"), false));
  // One answer is queued for five fields: the failed real reports itself, and the three after it
  // are skipped silently with their variables untouched.
  AnswerOk("Error 100");
  uint16_t word = 0;
  double real = 7;
  int32_t longInt = 5;
  std::string name = "kept";
  Point2D point{3, 4};
  ReadWriteWord(word);
  ReadWriteReal(real);
  ReadWriteLongInt(longInt);
  ReadWriteString(name);
  ReadWritePoint(point);
  EXPECT_EQ(100, FileError);
  EXPECT_EQ(std::vector<std::string>{"Error 100 : Disk read error : Attempt to read past the "
                                     "end of the file"},
            uitest::ShownMessages());
  EXPECT_EQ(0x1234, word);
  EXPECT_EQ(5, longInt);
  EXPECT_EQ("kept", name);

  // With diagnostics on, every skipped field says so.
  SetDebugOn(true);
  uitest::AnswerMessage("ReadWrite rwError");
  ReadWriteLongInt(longInt);
  EXPECT_EQ(2u, uitest::Shown().size());
  // A run of spare fields says so once.
  uitest::AnswerMessage("ReadWrite rwError");
  uitest::AnswerMessage("ReadWrite rwError");
  // Fifty spare fields in one call give one message, so the two calls add two: 1 + 1 + 2 = 4 shown
  // in all.
  ReadWriteSpareIntegers(50);
  ReadWriteSpareReals(50);
  EXPECT_EQ(4u, uitest::Shown().size());
  CloseBinFile();
  // Closing does not clear the error, so a caller can still see after the close that the transfer
  // failed.
  EXPECT_EQ(100, FileError);
}

TEST_F(FilingTest, FullDiskIsError101) {
  FileReading = false;
  // On Linux, writing to /dev/full fails as if the disk had no room left.
  ASSERT_TRUE(RewriteFileChecked("/dev/full", false));
  AnswerOk("Error 101 : Disk write error : Disk Full");
  int32_t l = 1;
  ReadWriteLongInt(l);
  // A second field after the first must add no second message, wherever the held bytes are finally
  // refused.
  ReadWriteLongInt(l);
  CloseBinFile();
  EXPECT_EQ(101, FileError);
  EXPECT_EQ(1u, uitest::Shown().size());
}

TEST_F(FilingTest, FailedSaveLeavesTheOldFileByteIdentical) {
  // Each byte differs from its neighbours, so an old file that was shifted or partly overwritten
  // would not compare equal.
  Bytes old(3000);
  for (size_t i = 0; i < old.size(); ++i)
    old[i] = static_cast<uint8_t>(i);
  Spit(Path("MAIN.SPN"), old);
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(Path("MAIN.SPN"), false));
  AnswerOk("Error 101 : Disk write error : Disk Full");
  // A file size limit makes a write fail with EFBIG part way through the save.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default the signal SIGXFSZ ends the process when a write passes the limit. Ignored, it lets
  // the write return an error that the program can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit is lowered, which lets the test raise it again without special rights.
  limited.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limited);
  std::string name(200, 'n');
  // 40 strings of 256 bytes are 10240 bytes, well past the limit of 4096.
  for (int i = 0; i < 40; ++i)
    ReadWriteString(name);
  // The limit is lifted before the close, so the close could write again. It must still give up
  // the save, because the error has already been recorded.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  CloseBinFile();
  EXPECT_EQ(101, FileError);
  EXPECT_EQ(1u, uitest::Shown().size());
  EXPECT_EQ(old, Slurp(Path("MAIN.SPN")));
  EXPECT_EQ(1u, FilesInFolder()) << "no temporary file left behind";
}

// One point too many sets FileError to PointCountError without writing, and the byte that follows
// is skipped. Closing then abandons the new file, so the old three bytes stay.
TEST_F(FilingTest, OversizedPointArrayIsRefusedAndNothingIsSaved) {
  Spit(Path("OLD.PLT"), Bytes{1, 2, 3});
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(Path("OLD.PLT"), false));
  std::vector<Point2D> points(MaxPointArray + 1, Point2D{1, 1});
  AnswerOk("1 in ReadWritePointArray");
  ReadWritePointArray(points.data(), static_cast<uint16_t>(points.size()));
  uint8_t after = 9;
  ReadWriteByte(after);
  CloseBinFile();
  EXPECT_EQ(PointCountError, FileError);
  EXPECT_EQ((Bytes{1, 2, 3}), Slurp(Path("OLD.PLT")));

  // The largest array is one block of 12 bytes a point.
  std::vector<Point2D> most(MaxPointArray, Point2D{0.5, -1});
  // Nothing here resets FileError by hand, so opening a file must clear the error of the previous
  // one; otherwise these points would be skipped.
  ASSERT_TRUE(RewriteFileChecked(Path("OLD.PLT"), false));
  ReadWritePointArray(most.data(), MaxPointArray);
  CloseBinFile();
  ASSERT_EQ(0, FileError);
  Bytes one;
  Append(one, {R48(0.5), R48(-1)});
  Bytes all;
  for (int i = 0; i < MaxPointArray; ++i)
    Append(all, {one});
  EXPECT_EQ(all, Slurp(Path("OLD.PLT")));
}

// The question comes as part of the opening. Cancel makes the open return false with no further
// message, while OK opens the file for reading as usual.
TEST_F(FilingTest, ReadOnlyFileAsksFirst) {
  Spit(Path("RO.PLT"), Bytes{0x34, 0x12});
  chmod(Path("RO.PLT").c_str(), 0444);

  uitest::AnswerMessage(ReadOnlyQuestion, platform::mrCancel);
  EXPECT_FALSE(ResetFileChecked(Path("RO.PLT"), false));
  EXPECT_EQ(std::vector<std::string>{ReadOnlyQuestion}, uitest::ShownMessages());

  // Forgets the first question and its answer, so the count of one at the end belongs to the
  // second attempt alone.
  uitest::ResetModalDriver();
  uitest::AnswerMessage(ReadOnlyQuestion, platform::mrOk);
  ASSERT_TRUE(ResetFileChecked(Path("RO.PLT"), false));
  uint16_t w = 0;
  ReadWriteWord(w);
  EXPECT_EQ(0x1234, w);
  EXPECT_EQ(0, FileError);
  CloseBinFile();
  EXPECT_EQ(1u, uitest::Shown().size());
}

TEST_F(FilingTest, SharingViolationIsRetriedOnceAfterAQuarterSecond) {
  Spit(Path("LOCKED.PLT"), Bytes{1});
  using Clock = std::chrono::steady_clock;
  {
    // flock locks belong to the open file and not to the process, so this separate descriptor
    // blocks the program's own open even within one process.
    int other = open(Path("LOCKED.PLT").c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(other, LOCK_EX));
    // The other holder lets go while the open waits, however slowly the machine runs.
    LineWaitHook saved = SetLineWaitHook([&other](int64_t) {
      // The hook may run more than once during the wait, so the descriptor is marked as closed to
      // keep it from being closed twice.
      if (other >= 0) close(other);
      other = -1;
    });
    auto start = Clock::now();
    bool opened = ResetFileChecked(Path("LOCKED.PLT"), false);
    auto waited = Clock::now() - start;
    // The hook refers to a local variable, so the previous one has to return before this block
    // ends.
    SetLineWaitHook(saved);
    EXPECT_EQ(-1, other);
    EXPECT_TRUE(opened);
    // Only a lower bound is checked, because a busy machine may take longer than the quarter
    // second.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_TRUE(uitest::Shown().empty());
    CloseBinFile();
  }
  int other = open(Path("LOCKED.PLT").c_str(), O_RDONLY);
  // Nobody releases this lock, so the retry fails too and error 32, the sharing violation, is
  // reported. A shared lock is enough to block the open.
  ASSERT_EQ(0, flock(other, LOCK_SH));
  AnswerOk("file error reset: 32 ");
  EXPECT_FALSE(ResetFileChecked(Path("LOCKED.PLT"), false));
  close(other);
  EXPECT_EQ(std::vector<std::string>{"file error reset: 32 " + Path("LOCKED.PLT")},
            uitest::ShownMessages());
}

// Code 2 is a missing file and code 3 a missing folder. The path follows each code, so the user
// sees which file was meant.
TEST_F(FilingTest, OpenFailuresAreReported) {
  AnswerOk("file error reset: 2 ");
  EXPECT_FALSE(ResetFileChecked(Path("NONE.PLT"), false));
  AnswerOk("file error rewrite : 3  ");
  EXPECT_FALSE(RewriteFileChecked(Path("NOFOLDER/NEW.PLT"), true));
  EXPECT_EQ((std::vector<std::string>{"file error reset: 2 " + Path("NONE.PLT"),
                                      "file error rewrite : 3  " + Path("NOFOLDER/NEW.PLT")}),
            uitest::ShownMessages());
}

// The folder is what stands up to and including the last slash. Without a slash it is empty, so
// folder plus file name gives back the path.
TEST(Filing, FolderOfFileKeepsTheCase) {
  struct Case {
    std::string path, folder;
  } cases[] = {
      {"/home/Loft/Sails/Main.SPN", "/home/Loft/Sails/"},
      {"/Main.SPN", "/"},
      {"Sails/", "Sails/"},
      {"Main.SPN", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.folder, FolderOfFile(c.path)) << c.path;
}

namespace {
std::string ReadLong() {
  static char buffer[LongLineLength];
  // If the call left the length unset, -1 would become a huge size and the string constructor
  // would throw, so the omission could not pass unnoticed.
  int length = -1;
  TxReadLongString(length, buffer);
  return std::string(buffer, static_cast<size_t>(length));
}
} // namespace

// Blanks before a line's text are dropped and those after it kept. A CR ends a line even when it
// is empty, but a lone LF at the start of a line is passed over. A line longer than 10000
// characters comes in pieces: 10005 give 10000 and then 5. The next piece is treated like a new
// line, so its leading blanks go too.
TEST_F(FilingTest, LongLinesOfText) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"   ABC\r\nDEF", {"ABC", "DEF"}},
      {"\r\n\r\n", {"", ""}},
      {"a\nb\n\nc  d \n", {"a", "b", "c  d "}}, // LF alone: empty lines vanish
      {std::string(10005, 'x') + "\r\n", {std::string(10000, 'x'), "xxxxx"}},
      {std::string(10000, 'y') + "  z", {std::string(10000, 'y'), "z"}},
  };
  for (const auto& c : cases) {
    Spit(Path("LINES.TXT"), c.text);
    ASSERT_TRUE(ResetFileChecked(Path("LINES.TXT"), true));
    std::vector<std::string> lines;
    // Reads just as many lines as expected; the further read after the loop must find no text and
    // leave the file at its end.
    for (size_t i = 0; i < c.lines.size(); ++i)
      lines.push_back(ReadLong());
    EXPECT_EQ(c.lines, lines) << c.text.substr(0, 20);
    // All that may be left is the LF of the last CR LF.
    EXPECT_EQ("", ReadLong());
    EXPECT_TRUE(GlobalTextEof());
    CloseTxtFile();
  }
}

// Lines that are empty or hold only blanks are skipped, and a length of 0 means that the file has
// no more text. A last line without a line end still counts.
TEST_F(FilingTest, NextNonBlankLine) {
  char buffer[LongLineLength];
  int length = -1;
  Spit(Path("BLANK.TXT"), "  \r\n\r\n   \n\n");
  ASSERT_TRUE(ResetFileChecked(Path("BLANK.TXT"), true));
  TxReadNextNonBlankLine(length, buffer);
  EXPECT_EQ(0, length);
  CloseTxtFile();

  Spit(Path("SOME.TXT"), "\r\n   \r\n  X Y\r\nlast");
  ASSERT_TRUE(ResetFileChecked(Path("SOME.TXT"), true));
  TxReadNextNonBlankLine(length, buffer);
  EXPECT_EQ("X Y", std::string(buffer, static_cast<size_t>(length)));
  TxReadNextNonBlankLine(length, buffer);
  EXPECT_EQ("last", std::string(buffer, static_cast<size_t>(length)));
  TxReadNextNonBlankLine(length, buffer);
  EXPECT_EQ(0, length);
  CloseTxtFile();
}

TEST_F(FilingTest, TextLinesAndCharacters) {
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(Path("OUT.TXT"), true));
  std::string first = "PU0,0;", second(300, 'L');
  // A string is written with CR LF behind it, while ReadWriteTextChar adds nothing, so the Z is
  // the last byte of the file.
  TxReadWriteString(first);
  TxReadWriteString(second);
  char c = 'Z';
  ReadWriteTextChar(c);
  CloseTxtFile();
  ASSERT_EQ(0, FileError);
  Bytes expected;
  Append(expected, {Bytes(first.begin(), first.end()),
                    {'\r', '\n'},
                    Bytes(second.begin(), second.end()),
                    {'\r', '\n', 'Z'}});
  EXPECT_EQ(expected, Slurp(Path("OUT.TXT")));

  FileReading = true;
  ASSERT_TRUE(ResetFileChecked(Path("OUT.TXT"), true));
  std::string line;
  TxReadWriteString(line);
  EXPECT_EQ(first, line);
  TxReadWriteString(line);
  // A string read holds at most 255 characters. The other 45 of the 300 and the line end must be
  // consumed as well, or the next character would be an L and not the Z.
  EXPECT_EQ(std::string(255, 'L'), line) << "the rest of a longer line is passed over";
  ReadWriteTextChar(c);
  EXPECT_EQ('Z', c);
  EXPECT_TRUE(GlobalTextEof());
  CloseTxtFile();

  // Text transfers have no pending error: a failure ends the command.
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked("/dev/full", true));
  try {
    // The error has to come from this call itself and not wait for the close, so text is not held
    // back as binary fields are.
    TxReadWriteString(first);
    ADD_FAILURE() << "no error";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(101, e.code);
  }
  CloseTxtFile();
  EXPECT_THROW(GlobalTextEof(), platform::InOutError) << "no file open";
}

// A save's fields wait in the file's buffer. A full disk met only when they go out (at the
// close, or where the format seeks or measures the file) is still a failed field write: the
// one message, the code in FileError, the rest of the format skipped with no abandoned
// command, and the old file left byte-identical with no temporary file beside it.
TEST_F(FilingTest, AFullDiskFoundWhenHeldFieldsGoOutIsAFailedFieldWrite) {
  const struct {
    const char* name;
    // An empty function tests as false, so the first case goes straight on to the next field and
    // the close.
    std::function<void()> step; // between the fields and the close; nothing: none
  } cases[] = {
      {"at the close", nullptr},
      {"at a seek back", [] { GlobalFileSeek(0); }},
      {"at a size query",
       [] {
         int32_t size = 0;
         CurrentFileSize(size);
       }},
  };
  const Bytes old(100, 0x6F);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::ResetModalDriver();
    Spit(Path("MAIN.PTC"), old);
    FileReading = false;
    FileError = 0;
    ASSERT_TRUE(RewriteFileChecked(Path("MAIN.PTC"), false));
    AnswerOk("Error 101 : Disk write error : Disk Full");
    int32_t after = 7;
    // The string alone takes 256 bytes, four times the limit, but being held in the buffer it
    // fails only once it is sent to the disk.
    testsupport::WithFileSizeLimit(64, [&] {
      std::string name = "held";
      ReadWriteString(name);
      EXPECT_EQ(0, FileError) << "the field waits in the buffer";
      EXPECT_NO_THROW({
        if (c.step) c.step();
      });
      // After a seek or size query that failed, this field is skipped. In the first case it joins
      // the held fields, and the close then meets the error.
      ReadWriteLongInt(after);
      // The close stays inside the limit because in the first case this is where the held bytes go
      // out.
      CloseBinFile();
    });
    EXPECT_EQ(101, FileError);
    EXPECT_EQ(1u, uitest::Shown().size());
    EXPECT_EQ(old, Slurp(Path("MAIN.PTC")));
    EXPECT_EQ(1u, FilesInFolder()) << "no temporary file left behind";
  }
}

// A count written ahead of its records and filled in after them, as the formats with an
// index do, lands where it belongs among the held fields.
TEST_F(FilingTest, ACountFilledInAfterItsRecordsLandsInPlace) {
  FileReading = false;
  ASSERT_TRUE(RewriteFileChecked(Path("INDEX.PLT"), false));
  uint16_t count = 0;
  ReadWriteWord(count);
  // The records take 4 * 3000 = 12000 bytes behind the two of the count, which puts the end at
  // 12002.
  for (int32_t i = 0; i < 3000; ++i)
    ReadWriteLongInt(i);
  const int32_t end = GlobalFilePos();
  EXPECT_EQ(2 + 4 * 3000, end);
  // Going back to the start replaces the provisional 0 with the real count; the two bytes written
  // must not disturb the records behind them.
  GlobalFileSeek(0);
  count = 3000;
  ReadWriteWord(count);
  // The count leaves the position at 2, so without this seek the last byte would overwrite the
  // first record.
  GlobalFileSeek(end);
  uint8_t last = 0xEE;
  ReadWriteByte(last);
  CloseBinFile();
  ASSERT_EQ(0, FileError);
  const Bytes file = Slurp(Path("INDEX.PLT"));
  // One byte more than the earlier end: the rewritten count added nothing to the length.
  ASSERT_EQ(size_t(end) + 1, file.size());
  EXPECT_EQ(3000, file[0] | file[1] << 8);
  // The last record is 2999, which fits in its two low bytes, so the upper two need no look.
  EXPECT_EQ(2999, file[end - 4] | file[end - 3] << 8);
  EXPECT_EQ(0xEE, file[end]);
}
