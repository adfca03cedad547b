/*
 * Tests the tent file's reader and writer against bytes laid down without them. A chained field
 * writer builds a file from plain values: header, body, then the comment and view sections. The
 * fixture stores such bytes at a scratch path, reads them into the global tent and the shared view
 * set, and can return what the program's writer makes of those. Since the input does not come from
 * that writer, a mistake made alike in reading and writing still shows.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "platform/testing/SourceTree.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"
#include "tent/TentFile.h"
#include "tent/TentModel.h"
#include "testing/DesignFileIO.h"
#include "testing/FileSizeLimit.h"
#include "testing/FixtureBytes.h"

using sailtest::MessageLog;
using testsupport::Bytes;

namespace {

// A hand-made tent, inside the Dimensions dialog's ranges.
struct TntValues {
  // All the values differ from one another, so two fields swapped by the reader cannot go
  // unnoticed.
  int angles[3] = {-45, 300, 7};
  Point2D topLeft{150.5, 1210}, topRight{990, 1180.25}, botRight{1205, -40};
  double poleHeight = 620.125, highAngle = 0.35, lowAngle = 0.6, control = 0.8, radius = 75;
};

// A .TNT file written field by field from the format's offset table.
struct TntWriter : testsupport::FieldWriter<TntWriter> {
  // Six bytes when the owner is 0: version, section count, a zero byte and the owner word. Any
  // other owner is followed by one more word, filled here with an arbitrary value, which makes
  // eight.
  TntWriter& header(int version, int sections, int owner = 0) {
    u16(version).u8(sections).u8(0).u16(owner);
    if (owner != 0) u16(0xBEEF);
    return *this;
  }
  // The body takes 174 bytes: 18 zeros, three angles of 2 bytes, eleven reals of 6 bytes and 84
  // zeros. With the header it ends at 180.
  TntWriter& body(const TntValues& d) {
    zeros(18);
    for (int a : d.angles)
      u16(a);
    point(d.topLeft.x, d.topLeft.y).point(d.topRight.x, d.topRight.y);
    point(d.botRight.x, d.botRight.y);
    real(d.poleHeight).real(d.highAngle).real(d.lowAngle).real(d.control).real(d.radius);
    return zeros(84);
  }
  // This section takes 994 bytes: 800 zeros, 14 bytes that include the light, and five view slots
  // of 36 bytes each. The first four slots carry the mark of an empty slot; the fifth has scroll
  // positions 4, 5 and 6.
  TntWriter& views() {
    zeros(600 + 200).u16(5).real(20).real(-120);
    for (int i = 0; i < 4; ++i)
      u16(10000).u16(10000).u16(10000).zeros(12 + 18);
    return u16(4).u16(5).u16(6).real(1).real(2).zeros(18);
  }
  // The comment is stored twice, before the views and at the very end. Giving the two different
  // texts shows which one the reader keeps.
  TntWriter& sections(const std::string& first, const std::string& last) {
    str256(first).views().zeros(512);
    return str256(last);
  }
};

Bytes TentFile(const TntValues& d = {}) {
  TntWriter w;
  w.header(1, 3).body(d).sections("bay", "bay");
  return w.b;
}

class TentFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tent = TentRecord{};
    // A marker: a read that brings no comment, or that fails, must leave this text in place.
    Tent.comment = "before";
    DesignViews = StoredViewSet{};
  }
  void TearDown() override { std::filesystem::remove(path_); }

  bool Read(const Bytes& bytes) {
    testsupport::WriteFileBytes(path_, bytes);
    return designfileio::ReadWith(path_, ReadTentFile);
  }
  Bytes Written() {
    EXPECT_TRUE(designfileio::WriteWith(path_, WriteTentFile));
    return testsupport::ReadFileBytes(path_);
  }

  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("tent-file-" + std::to_string(::getpid()) + ".TNT"))
                          .string();
};

void ExpectTent(const TntValues& d, const TentRecord& t) {
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(d.angles[i], t.viewAngles[i]);
  // The 6-byte reals have a relative precision, not a fixed one, so the coordinates above 1000 get
  // a wider tolerance than the smaller values.
  EXPECT_NEAR(d.topLeft.x, t.TopLeft.x, 1e-9);
  EXPECT_NEAR(d.topLeft.y, t.TopLeft.y, 1e-8);
  EXPECT_NEAR(d.topRight.x, t.TopRight.x, 1e-9);
  EXPECT_NEAR(d.topRight.y, t.TopRight.y, 1e-8);
  EXPECT_NEAR(d.botRight.x, t.BotRight.x, 1e-8);
  EXPECT_NEAR(d.botRight.y, t.BotRight.y, 1e-9);
  EXPECT_NEAR(d.poleHeight, t.PoleHeight, 1e-9);
  EXPECT_NEAR(d.highAngle, t.HighAngle, 1e-12);
  EXPECT_NEAR(d.lowAngle, t.LowAngle, 1e-12);
  EXPECT_NEAR(d.control, t.Control, 1e-12);
  EXPECT_NEAR(d.radius, t.Radius, 1e-9);
}

// Checks the test's own builder, not the program. If a section had the wrong length here, failures
// in the tests below would point at the reader by mistake.
TEST_F(TentFileTest, FixtureFollowsTheOffsetTable) {
  TntWriter w;
  w.header(1, 3);
  EXPECT_EQ(6, w.pos());
  w.body({});
  EXPECT_EQ(180, w.pos());
  w.str256("c");
  EXPECT_EQ(436, w.pos());
  w.views();
  EXPECT_EQ(1430, w.pos());
  w.zeros(512).str256("c");
  EXPECT_EQ(TentFileSize, w.pos());
}

TEST_F(TentFileTest, HandBuiltFileReadsIntoTheRecordAndIsWrittenBackTheSame) {
  const TntValues d;
  const Bytes file = TentFile(d);
  MessageLog log;
  ASSERT_TRUE(Read(file));
  EXPECT_TRUE(log.texts().empty());
  ExpectTent(d, Tent);
  EXPECT_EQ("bay", Tent.comment);
  EXPECT_EQ(-120, DesignViews.lightAzimuth);
  EXPECT_EQ(EmptyViewSlot, DesignViews.views[0].scroll[0]);
  EXPECT_EQ(6, DesignViews.views[4].scroll[2]);
  const Bytes again = Written();
  EXPECT_EQ(static_cast<size_t>(TentFileSize), again.size());
  // The bytes can match because the input has the same comment in both places and an owner of 0,
  // which is also what the writer puts out.
  EXPECT_EQ(file, again);
}

TEST_F(TentFileTest, WrittenTentReadsBackTheSame) {
  TentRecord t;
  t.viewAngles[1] = 1799;
  t.TopLeft = {-333.333333, 987.654321};
  t.PoleHeight = 1234.5678;
  t.HighAngle = 0.123456789;
  t.LowAngle = 0;
  t.Control = 1.4;
  t.Radius = 12.5;
  t.comment = "front bay";
  Tent = t;
  const Bytes file = Written();
  EXPECT_EQ(static_cast<size_t>(TentFileSize), file.size());
  // Wiped so that the values below have to come from the file, not from the assignment above.
  Tent = TentRecord{};
  ASSERT_TRUE(Read(file));
  EXPECT_EQ(1799, Tent.viewAngles[1]);
  EXPECT_NEAR(t.TopLeft.x, Tent.TopLeft.x, 1e-8);
  EXPECT_NEAR(t.TopLeft.y, Tent.TopLeft.y, 1e-8);
  EXPECT_NEAR(t.PoleHeight, Tent.PoleHeight, 1e-8);
  EXPECT_NEAR(t.HighAngle, Tent.HighAngle, 1e-12);
  EXPECT_EQ(0, Tent.LowAngle);
  EXPECT_NEAR(1.4, Tent.Control, 1e-12);
  EXPECT_NEAR(12.5, Tent.Radius, 1e-12);
  EXPECT_EQ("front bay", Tent.comment);
}

TEST_F(TentFileTest, SectionCountNamesWhatFollowsTheBody) {
  const TntValues d;
  // The light of 45 and the comment "before" stand for what a file without those sections must not
  // touch. The three reads run on the same tent, so their order matters.
  DesignViews.lightAzimuth = 45;
  TntWriter none;
  none.header(1, 0).body(d);
  ASSERT_TRUE(Read(none.b));
  ExpectTent(d, Tent);
  EXPECT_EQ("before", Tent.comment);
  EXPECT_EQ(45, DesignViews.lightAzimuth);

  TntWriter one;
  one.header(1, 1).body(d).str256("one");
  ASSERT_TRUE(Read(one.b));
  EXPECT_EQ("one", Tent.comment);
  EXPECT_EQ(45, DesignViews.lightAzimuth);

  TntWriter three;
  three.header(1, 3).body(d).sections("first", "second");
  ASSERT_TRUE(Read(three.b));
  // Of the two stored comments the later one wins.
  EXPECT_EQ("second", Tent.comment);
  EXPECT_EQ(-120, DesignViews.lightAzimuth);
}

TEST_F(TentFileTest, OwnerWordIsFollowedByOneMoreWordAndIsWrittenAsZero) {
  const TntValues d;
  TntWriter w;
  w.header(1, 3, 0x0304).body(d).sections("bay", "bay");
  // The extra word after the owner makes the file two bytes longer than the standard size and
  // shifts everything behind it.
  ASSERT_EQ(TentFileSize + 2, w.pos());
  ASSERT_TRUE(Read(w.b));
  ExpectTent(d, Tent);
  EXPECT_EQ(0x0304, TentStatus.reserved);
  // The owner is kept in the status but not written, so the output is two bytes shorter than what
  // was read.
  EXPECT_EQ(TentFile(d), Written());
}

TEST_F(TentFileTest, VersionZeroReadsAsOneAndTwoIsRefused) {
  const TntValues d;
  TntWriter zero;
  zero.header(0, 3).body(d).sections("zero", "zero");
  ASSERT_TRUE(Read(zero.b));
  ExpectTent(d, Tent);
  EXPECT_EQ("zero", Tent.comment);

  // Back to the defaults, so that 200 and the empty comment below show that nothing of the refused
  // file came through.
  Tent = TentRecord{};
  TntWriter two;
  two.header(2, 3).body(d).sections("two", "two");
  MessageLog log;
  EXPECT_FALSE(Read(two.b));
  // Exactly one message: a wrong version is not also reported as a damaged file.
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ("Sorry - incorrect version, can not be read", log.texts()[0]);
  EXPECT_EQ(200, Tent.TopLeft.x);
  EXPECT_EQ("", Tent.comment);
}

// Nothing of a damaged file or of one whose values the tent cannot be built from reaches the
// tent: not even the fields read before the fault.
TEST_F(TentFileTest, DamagedOrOutOfRangeFileLeavesTheTentAsItWas) {
  const Bytes whole = TentFile();
  struct Case {
    std::string name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // The cuts fall inside the version word (1), later in the header (4), in the body (40), on its
  // last byte (179 of 180), in the views (700) and one byte short of the whole file (2197 of
  // 2198).
  for (size_t cut : {size_t{1}, size_t{4}, size_t{40}, size_t{179}, size_t{700}, size_t{2197}})
    cases.push_back({"cut " + std::to_string(cut),
                     Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))});
  // Changes one thing in an otherwise good file of full length, so the refusal can have no other
  // cause.
  auto with = [](const char* name, void (*change)(TntValues&)) {
    TntValues d;
    change(d);
    return Case{name, TentFile(d)};
  };
  cases.push_back(with("high angle 0", [](TntValues& d) { d.highAngle = 0; }));
  cases.push_back(with("top left at the pole", [](TntValues& d) { d.topLeft = {0, 0}; }));
  cases.push_back(with("top right at the pole", [](TntValues& d) { d.topRight = {0, 0}; }));
  cases.push_back(with("bottom right at the pole", [](TntValues& d) { d.botRight = {0, 0}; }));
  cases.push_back(with("control 2", [](TntValues& d) { d.control = 2; }));
  cases.push_back(with("corner far out", [](TntValues& d) { d.topRight.y = -200000; }));
  cases.push_back(with("negative radius", [](TntValues& d) { d.radius = -5; }));
  cases.push_back(with("low angle 2", [](TntValues& d) { d.lowAngle = 2; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tent = TentRecord{};
    Tent.comment = "before";
    // The owner word comes in the header, ahead of everything that is damaged in most cases, so a
    // 7 that survives shows that it too is held back until the whole file has passed.
    TentStatus.reserved = 7;
    DesignViews = StoredViewSet{};
    MessageLog log;
    EXPECT_FALSE(Read(c.bytes));
    // A short file is reported by the file layer first; the reader's own word comes last.
    ASSERT_FALSE(log.texts().empty());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with these words.
    EXPECT_EQ(0u, log.texts().back().rfind("Unable to read tent: the file \"", 0));
    EXPECT_NE(std::string::npos, log.texts().back().find("\" is damaged."));
    EXPECT_EQ(0, Tent.viewAngles[0]);
    EXPECT_EQ(200, Tent.TopLeft.x);
    EXPECT_EQ(0.5, Tent.HighAngle);
    EXPECT_EQ("before", Tent.comment);
    EXPECT_EQ(7, TentStatus.reserved);
    EXPECT_EQ(0, DesignViews.lightAzimuth);
  }
}

TEST_F(TentFileTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  testsupport::WriteFileBytes(path_, Bytes(10, 0x55));
  bool written = true;
  {
    MessageLog log;
    // The file is opened and closed by hand so that the size limit covers the write alone. The
    // file error is cleared afterwards because it is a global that later tests would see.
    ASSERT_TRUE(RewriteFileChecked(path_, false));
    testsupport::WithFileSizeLimit(1000, [&] { written = WriteTentFile(); });
    CloseBinFile();
    FileError = 0;
    EXPECT_TRUE(log.Saw("Unable to save tent"));
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Bytes(10, 0x55), testsupport::ReadFileBytes(path_));
}

// The fuzz target's seeds are files the reader takes whole, so that the fuzzing starts from
// inputs that reach the end of a read.
TEST_F(TentFileTest, TheSeedsOfTheFuzzTargetRead) {
  const struct {
    const char* seed;
    const char* comment;
  } seeds[] = {{"default.TNT", "default"},
               {"ring.TNT", "ring"},
               {"version0.TNT", "zero"},
               {"sections1.TNT", "one"},
               {"owner.TNT", "owned"}};
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.seed);
    const Bytes file = testsupport::ReadFileBytes(
        platform::testing::SourcePath(std::string("tent/fuzz/TentFileFuzz/") + s.seed));
    ASSERT_FALSE(file.empty());
    MessageLog log;
    // Read copies the seed's bytes to the scratch path first, so the seed file itself is not
    // opened for the read or removed afterwards.
    EXPECT_TRUE(Read(file));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(s.comment, Tent.comment);
  }
}

} // namespace
