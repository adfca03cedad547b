/*
 * Checks the reader and the writer of the design file against bytes laid down independently, so
 * that a mistake made alike in both would still show. Files are built field by field in memory,
 * put on disk and read into the global design record, its status and the stored views, which are
 * then compared with the values that went in. Other cases run the writer and compare its bytes, or
 * read them back. Since the results land in globals, every test depends on the fixture putting
 * these back to defaults first. Refused files and failed saves are checked for the message given
 * and for what stays unchanged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Messages.h"
#include "dorava/DoravaFile.h"
#include "dorava/DoravaModel.h"
#include "platform/testing/SourceTree.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/DesignFileIO.h"
#include "testing/FileSizeLimit.h"
#include "testing/FixtureBytes.h"

using sailtest::MessageLog;
using testsupport::Bytes;

namespace {

// The values of a hand-made design, all inside the dialogs' ranges.
struct PgdValues {
  // The negative angle checks that the 16-bit words come back signed, and 567 does not fit in one
  // byte.
  int angles[3] = {12, -34, 567};
  double highApex = 1500.25, lowApex = 1100.5, legAngle = 131.5, height = 0.45;
  // Pole 2 has a positive y, pole 3 lies on the x axis and pole 4 has a negative y. The reader
  // refuses a design that breaks this, so changed values must keep it.
  Point2D pole2{410, 620.5}, pole3{980, 0}, pole4{395, -640};
  double highPoleHeight = 250, commonHollow = 0.03;
  // No value occurs twice within a column, so a reader that mixes up two poles fails the
  // comparison. Hollows are fractions: 0.02 is 2 %.
  PoleRec poles[4] = {
      {0, 1010, 0.02, 120}, {310, 1020, 0.04, 130}, {5, 1030, 0.06, 140}, {290, 1040, 0.08, 150}};
  double diagonal = 990;
};

// A .PGD file written field by field from the format's offset table.
struct PgdWriter : testsupport::FieldWriter<PgdWriter> {
  // Takes 8 bytes with an owner of 0. Any other owner adds a filler word, which shifts everything
  // behind the header by 2 bytes.
  PgdWriter& header(int version, int sections, int kind, int owner = 0) {
    u16(version).u8(sections).u8(0).u8(kind).u8(0).u16(owner);
    if (owner != 0) u16(0xBEEF);
    return *this;
  }
  // Takes 136 bytes for version 1 and 274 for version 2, so that with the header the body ends at
  // 144 or 282. Any version other than 2 gets the short form, which is how the version 3 file of
  // these tests is made.
  PgdWriter& body(const PgdValues& d, int version) {
    zeros(16);
    // The angles are written as 16-bit words; every real after them takes 6 bytes.
    for (int a : d.angles)
      u16(a);
    real(d.highApex).real(d.lowApex).real(d.legAngle).real(d.height);
    point(d.pole2.x, d.pole2.y).point(d.pole3.x, d.pole3.y).point(d.pole4.x, d.pole4.y);
    real(d.highPoleHeight).real(d.commonHollow);
    if (version == 2) {
      // The four links do not stand beside the other values of their poles: they follow the
      // diagonal and 36 filler bytes, hence the second loop.
      for (const PoleRec& p : d.poles)
        real(p.TopHeight).real(p.SideLength).real(p.SideHollow);
      real(d.diagonal).zeros(36);
      for (const PoleRec& p : d.poles)
        real(p.Link);
    }
    return zeros(42);
  }
  // Five views: the light of the view and one stored view, the others empty.
  PgdWriter& views() {
    zeros(600 + 200).u16(5).real(30).real(-150);
    u16(1).u16(2).u16(3).real(10).real(20).zeros(18);
    // A slot whose scroll words are 10000 reads back as EmptyViewSlot. Each slot takes 36 bytes,
    // filled or empty.
    for (int i = 1; i < 5; ++i)
      u16(10000).u16(10000).u16(10000).zeros(12 + 18);
    return *this;
  }
  // Writes what follows the body when the section count is 3. The comment is there twice, before
  // the views and at the very end, and the two can be given different texts to show which one the
  // reader keeps.
  PgdWriter& sections(const std::string& first, const std::string& last) {
    str256(first).views().zeros(512);
    return str256(last);
  }
};

// Both copies of the comment are the same and the owner is 0. The record keeps one comment and the
// writer puts out a zero owner, so only such a file can come back byte for byte.
Bytes DesignFile(const PgdValues& d = {}, int kind = DoravaHypar) {
  PgdWriter w;
  w.header(2, 3, kind).body(d, 2).sections("roof A", "roof A");
  return w.b;
}

class DoravaFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dorava = DoravaRecord{};
    // A marker that is not in the files built here: finding it after a read shows that the comment
    // was left alone.
    Dorava.comment = "before";
    DesignViews = StoredViewSet{};
    SetDebugOn(false);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Goes through a real file on disk and returns the reader's own verdict, so a refused file is
  // false here and not a test failure.
  bool Read(const Bytes& bytes) {
    testsupport::WriteFileBytes(path_, bytes);
    return designfileio::ReadWith(path_, ReadDorava);
  }
  Bytes Written() {
    // An ASSERT cannot be used in a function that returns a value, so a failed write is noted and
    // the bytes found are still returned.
    EXPECT_TRUE(designfileio::WriteWith(path_, WriteDorava));
    return testsupport::ReadFileBytes(path_);
  }

  // The process number keeps test programs running at the same time from overwriting each other's
  // file.
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("dorava-file-" + std::to_string(::getpid()) + ".PGD"))
                          .string();
};

// The tolerances follow the size of the values, because a 6-byte real holds fewer digits than a
// double: 1e-8 for lengths around 1000, 1e-12 for fractions such as 0.45.
void ExpectDesign(const PgdValues& d, const DoravaRecord& r) {
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(d.angles[i], r.viewAngles[i]);
  EXPECT_NEAR(d.highApex, r.HighApex, 1e-8);
  EXPECT_NEAR(d.lowApex, r.LowApex, 1e-8);
  EXPECT_NEAR(d.legAngle, r.LegAngle, 1e-9);
  EXPECT_NEAR(d.height, r.Height, 1e-12);
  EXPECT_NEAR(d.pole2.x, r.Pole2.x, 1e-8);
  EXPECT_NEAR(d.pole2.y, r.Pole2.y, 1e-8);
  EXPECT_NEAR(d.pole3.x, r.Pole3.x, 1e-8);
  EXPECT_EQ(0, r.Pole3.y);
  EXPECT_NEAR(d.pole4.x, r.Pole4.x, 1e-8);
  EXPECT_NEAR(d.pole4.y, r.Pole4.y, 1e-8);
  EXPECT_NEAR(d.highPoleHeight, r.HighPoleHeight, 1e-9);
  EXPECT_NEAR(d.commonHollow, r.CommonHollow, 1e-12);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(d.poles[i].TopHeight, r.poles[i].TopHeight, 1e-9);
    EXPECT_NEAR(d.poles[i].SideLength, r.poles[i].SideLength, 1e-8);
    EXPECT_NEAR(d.poles[i].SideHollow, r.poles[i].SideHollow, 1e-12);
    EXPECT_NEAR(d.poles[i].Link, r.poles[i].Link, 1e-9);
  }
  EXPECT_NEAR(d.diagonal, r.Diagonal, 1e-8);
}

// Tests the test's own writer, so that a wrong offset in it is not taken for a fault of the
// reader. The steps add up as 8 + 274 + 256 + 994 + 512 + 256 = 2300 bytes.
TEST_F(DoravaFileTest, FixtureFollowsTheOffsetTable) {
  PgdWriter w;
  w.header(2, 3, DoravaHypar);
  EXPECT_EQ(8, w.pos());
  w.body({}, 2);
  EXPECT_EQ(282, w.pos());
  w.str256("c");
  EXPECT_EQ(538, w.pos());
  w.views();
  EXPECT_EQ(1532, w.pos());
  w.zeros(512).str256("c");
  EXPECT_EQ(DoravaFileSize, w.pos());
}

TEST_F(DoravaFileTest, HandBuiltFileReadsIntoTheRecordAndIsWrittenBackTheSame) {
  const PgdValues d;
  const Bytes file = DesignFile(d);
  MessageLog log;
  ASSERT_TRUE(Read(file));
  EXPECT_TRUE(log.texts().empty());
  EXPECT_EQ(DoravaHypar, Dorava.ShapeKind);
  ExpectDesign(d, Dorava);
  EXPECT_EQ("roof A", Dorava.comment);
  EXPECT_EQ(30, DesignViews.lightElevation);
  EXPECT_EQ(-150, DesignViews.lightAzimuth);
  EXPECT_EQ(3, DesignViews.views[0].scroll[2]);
  EXPECT_EQ(20, DesignViews.views[0].lightAzimuth);
  EXPECT_EQ(EmptyViewSlot, DesignViews.views[4].scroll[0]);

  const Bytes again = Written();
  EXPECT_EQ(static_cast<size_t>(DoravaFileSize), again.size());
  EXPECT_EQ(file, again);
}

TEST_F(DoravaFileTest, WrittenDesignReadsBackTheSame) {
  DoravaRecord r;
  r.ShapeKind = DoravaGore;
  r.viewAngles[0] = -900;
  r.HighApex = 2345.678901234;
  r.LowApex = 1234.5678;
  r.LegAngle = 101.25;
  // A third has no exact binary form, so this value is rounded on its way through the file.
  r.Height = 1 / 3.0;
  r.Pole2 = {123.456, 789.012};
  r.poles[2] = {17.5, 1111.1, 0.125, 77};
  r.Diagonal = 1500.0625;
  // 255 characters are the longest comment that the 256-byte field is tried with.
  r.comment = std::string(255, 'x');
  Dorava = r;
  const Bytes file = Written();
  EXPECT_EQ(static_cast<size_t>(DoravaFileSize), file.size());
  // Without this reset the record would still hold the values just written, and a read that did
  // nothing would pass.
  Dorava = DoravaRecord{};
  ASSERT_TRUE(Read(file));
  EXPECT_EQ(DoravaGore, Dorava.ShapeKind);
  EXPECT_EQ(-900, Dorava.viewAngles[0]);
  EXPECT_NEAR(r.HighApex, Dorava.HighApex, 1e-8);
  EXPECT_NEAR(r.LowApex, Dorava.LowApex, 1e-8);
  EXPECT_NEAR(r.Height, Dorava.Height, 1e-12);
  EXPECT_NEAR(r.Pole2.y, Dorava.Pole2.y, 1e-8);
  EXPECT_NEAR(r.poles[2].SideHollow, Dorava.poles[2].SideHollow, 1e-12);
  EXPECT_NEAR(r.poles[2].Link, Dorava.poles[2].Link, 1e-9);
  EXPECT_NEAR(r.Diagonal, Dorava.Diagonal, 1e-8);
  EXPECT_EQ(r.comment, Dorava.comment);
}

TEST_F(DoravaFileTest, VersionOneFileDerivesItsPoleRecords) {
  PgdValues d;
  // The poles form a rhombus with the origin as its first corner. Each side is the root of 300² +
  // 400², which is 500, and the diagonal from the origin to pole 3 is 600.
  d.pole2 = {300, 400};
  d.pole3 = {600, 0};
  d.pole4 = {300, -400};
  d.highPoleHeight = 0;
  d.commonHollow = 0.05;
  PgdWriter w;
  w.header(1, 3, DoravaHypar).body(d, 1);
  EXPECT_EQ(144, w.pos());
  w.sections("old", "old");
  ASSERT_TRUE(Read(w.b));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(500, Dorava.poles[i].SideLength, 1e-9);
    EXPECT_EQ(0, Dorava.poles[i].TopHeight);
    EXPECT_EQ(0, Dorava.poles[i].Link);
    EXPECT_NEAR(0.05, Dorava.poles[i].SideHollow, 1e-12);
  }
  EXPECT_NEAR(600, Dorava.Diagonal, 1e-9);
  EXPECT_EQ("old", Dorava.comment);

  // Poles 2 and 4 stand at the one pole height of the file, and it lengthens the sides.
  PgdValues tall = d;
  tall.highPoleHeight = 300;
  PgdWriter t;
  t.header(1, 0, DoravaHypar).body(tall, 1);
  ASSERT_TRUE(Read(t.b));
  EXPECT_NEAR(300, Dorava.poles[1].TopHeight, 1e-9);
  EXPECT_NEAR(0, Dorava.poles[2].TopHeight, 1e-9);
  // The side now also climbs 300 from pole 1 to pole 2: the root of 500² + 300² is 583.095.
  EXPECT_NEAR(583.095189485, Dorava.poles[0].SideLength, 1e-8);
}

TEST_F(DoravaFileTest, SectionCountNamesWhatFollowsTheBody) {
  const PgdValues d;
  // Count 0: the header and the body alone; the comment and the views stay.
  PgdWriter none;
  none.header(2, 0, DoravaHypar).body(d, 2);
  // Stands in for the azimuth of the user's views. It must outlast the reads with counts 0 and 1,
  // and only the file with count 3 replaces it, by -150.
  DesignViews.lightAzimuth = 45;
  ASSERT_TRUE(Read(none.b));
  ExpectDesign(d, Dorava);
  EXPECT_EQ("before", Dorava.comment);
  EXPECT_EQ(45, DesignViews.lightAzimuth);

  // Count 1: the comment right after the body.
  PgdWriter one;
  one.header(2, 1, DoravaHypar).body(d, 2).str256("one");
  ASSERT_TRUE(Read(one.b));
  EXPECT_EQ("one", Dorava.comment);
  EXPECT_EQ(45, DesignViews.lightAzimuth);

  // Count 3: the comment's second copy is the one that stays.
  PgdWriter three;
  three.header(2, 3, DoravaHypar).body(d, 2).sections("first", "second");
  ASSERT_TRUE(Read(three.b));
  EXPECT_EQ("second", Dorava.comment);
  EXPECT_EQ(-150, DesignViews.lightAzimuth);
}

TEST_F(DoravaFileTest, OwnerWordIsFollowedByOneMoreWordAndIsWrittenAsZero) {
  const PgdValues d;
  PgdWriter w;
  w.header(2, 3, DoravaHypar, 0x0102).body(d, 2).sections("roof A", "roof A");
  // The file is longer by the one extra word. Writing the design again drops it, so the result
  // equals the file built without an owner.
  ASSERT_EQ(DoravaFileSize + 2, w.pos());
  ASSERT_TRUE(Read(w.b));
  ExpectDesign(d, Dorava);
  EXPECT_EQ(0x0102, DoravaStatus.reserved);
  EXPECT_EQ("roof A", Dorava.comment);
  EXPECT_EQ(DesignFile(d), Written());
}

TEST_F(DoravaFileTest, UnknownVersionIsRefusedUnlessTheDiagnosticsAreOn) {
  PgdValues d;
  PgdWriter w;
  w.header(3, 3, DoravaGore).body(d, 3).sections("three", "three");
  {
    // The inner block ends this log before the second read starts its own, so each read's messages
    // are checked apart.
    MessageLog log;
    EXPECT_FALSE(Read(w.b));
    EXPECT_TRUE(log.Saw("incorrect version"));
    EXPECT_EQ(1, log.texts().size());
  }
  EXPECT_EQ("before", Dorava.comment);
  EXPECT_EQ(DoravaGore, Dorava.ShapeKind);
  EXPECT_EQ(1200, Dorava.HighApex);

  // With them on, the common fields are read and the pole records are not in the file.
  SetDebugOn(true);
  MessageLog log;
  ASSERT_TRUE(Read(w.b));
  EXPECT_TRUE(log.Saw("incorrect version"));
  EXPECT_NEAR(d.highApex, Dorava.HighApex, 1e-8);
  EXPECT_EQ(1000, Dorava.poles[1].SideLength);
  EXPECT_EQ(100, Dorava.poles[1].Link);
  EXPECT_EQ("three", Dorava.comment);
}

// Whatever is wrong with a file, nothing of it reaches the design: not even the fields read
// before the fault.
TEST_F(DoravaFileTest, DamagedOrOutOfRangeFileLeavesTheDesignAsItWas) {
  const Bytes whole = DesignFile();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // The cuts fall in the header (1 and 5), in the body (60), one byte before its end (281), in the
  // views (1000) and one byte before the end of the file (2299).
  for (size_t cut : {size_t{1}, size_t{5}, size_t{60}, size_t{281}, size_t{1000}, size_t{2299}})
    cases.push_back({"cut", Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))});
  // Starts each case from the valid design and changes only what the case is about, so that a
  // refusal can be put down to that change.
  auto with = [](const char* name, auto change, int kind = DoravaHypar) {
    PgdValues d;
    change(d);
    return Case{name, DesignFile(d, kind)};
  };
  cases.push_back(with("leg angle 180", [](PgdValues& d) { d.legAngle = 180; }));
  cases.push_back(with("leg angle 90", [](PgdValues& d) { d.legAngle = 90; }));
  cases.push_back(with("low above high", [](PgdValues& d) { d.lowApex = d.highApex + 1; }));
  cases.push_back(with("height 0", [](PgdValues& d) { d.height = 0; }));
  // The low apex goes to 0 as well; otherwise the file would already be refused for a low apex
  // above the high one.
  cases.push_back(with("high apex 0", [](PgdValues& d) { d.highApex = d.lowApex = 0; }));
  cases.push_back(with("pole 3 off the axis", [](PgdValues& d) { d.pole3.y = 5; }));
  cases.push_back(with("pole 2 on the axis", [](PgdValues& d) { d.pole2.y = 0; }));
  cases.push_back(with("pole 4 on the y side", [](PgdValues& d) { d.pole4.y = 10; }));
  cases.push_back(with("diagonal 0", [](PgdValues& d) { d.diagonal = 0; }));
  cases.push_back(with("side 0", [](PgdValues& d) { d.poles[2].SideLength = 0; }));
  cases.push_back(with("negative link", [](PgdValues& d) { d.poles[1].Link = -1; }));
  cases.push_back(with("hollow above 100 %", [](PgdValues& d) { d.poles[3].SideHollow = 1.5; }));
  cases.push_back(with("negative height", [](PgdValues& d) { d.poles[0].TopHeight = -10; }));
  cases.push_back(with(
      "shape kind 2", [](PgdValues&) {}, 2));
  // A version-1 file's pole 3 at the origin makes a diagonal of 0.
  {
    PgdValues d;
    d.pole3 = {0, 0};
    PgdWriter w;
    w.header(1, 0, DoravaHypar).body(d, 1);
    cases.push_back({"version 1 diagonal 0", w.b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
    // SetUp runs once per test and not once per case, so the globals are put back here. The
    // defaults differ from the fixture's values (1200 against 1500.25 for the high apex), which
    // makes any field that slips through visible.
    Dorava = DoravaRecord{};
    Dorava.comment = "before";
    DoravaStatus.reserved = 7;
    DesignViews = StoredViewSet{};
    MessageLog log;
    EXPECT_FALSE(Read(c.bytes));
    // A short file is reported by the file layer first; the reader's own word comes last.
    ASSERT_FALSE(log.texts().empty());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the text.
    EXPECT_EQ(0u, log.texts().back().rfind("Unable to read Dorava: the file \"", 0));
    EXPECT_NE(std::string::npos, log.texts().back().find("\" is damaged."));
    EXPECT_EQ(DoravaGore, Dorava.ShapeKind);
    EXPECT_EQ(0, Dorava.viewAngles[0]);
    EXPECT_EQ(1200, Dorava.HighApex);
    EXPECT_EQ(1000, Dorava.poles[0].SideLength);
    EXPECT_EQ("before", Dorava.comment);
    EXPECT_EQ(7, DoravaStatus.reserved);
    EXPECT_EQ(0, DesignViews.lightAzimuth);
  }
}

// The accepted side of the limits refused above: equal apexes, a hollow of exactly 100 % and a
// link of 0 are all read. A leg angle of 189 passes although 180 is refused.
TEST_F(DoravaFileTest, ValuesAtTheDialogLimitsAreRead) {
  PgdValues d;
  d.height = 0.01;
  d.highApex = d.lowApex = 100000;
  d.legAngle = 189;
  d.pole2.y = 1;
  d.pole4.y = -1;
  d.poles[0].SideHollow = 1;
  d.poles[1].Link = 0;
  MessageLog log;
  ASSERT_TRUE(Read(DesignFile(d)));
  EXPECT_NEAR(0.01, Dorava.Height, 1e-12);
  EXPECT_EQ(189, Dorava.LegAngle);
}

TEST_F(DoravaFileTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  testsupport::WriteFileBytes(path_, Bytes(10, 0x55));
  // Starts as true, so that the false expected below can only come from the writer.
  bool written = true;
  {
    MessageLog log;
    ASSERT_TRUE(RewriteFileChecked(path_, false));
    // The limit of 1000 bytes is below the 2300 of a whole file, so the save cannot finish.
    testsupport::WithFileSizeLimit(1000, [&] { written = WriteDorava(); });
    CloseBinFile();
    // The error code is global and would otherwise carry over into later file work.
    FileError = 0;
    EXPECT_TRUE(log.Saw("Unable to save Dorava"));
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Bytes(10, 0x55), testsupport::ReadFileBytes(path_));
}

// The fuzz target's seeds are files the reader takes whole, so that the fuzzing starts from
// inputs that reach the end of a read.
TEST_F(DoravaFileTest, TheSeedsOfTheFuzzTargetRead) {
  const struct {
    const char* seed;
    uint8_t kind;
    const char* comment;
  } seeds[] = {{"hypar.PGD", DoravaHypar, "hypar"},
               {"gore.PGD", DoravaGore, "gore"},
               {"version1.PGD", DoravaHypar, "old"},
               {"sections0.PGD", DoravaHypar, "before"},
               {"owner.PGD", DoravaHypar, "owned"}};
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.seed);
    // Set again for each seed, since the file without sections brings no comment and would
    // otherwise show the one read before it.
    Dorava.comment = "before";
    const Bytes file = testsupport::ReadFileBytes(
        platform::testing::SourcePath(std::string("dorava/fuzz/DoravaFileFuzz/") + s.seed));
    ASSERT_FALSE(file.empty());
    MessageLog log;
    EXPECT_TRUE(Read(file));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(s.kind, Dorava.ShapeKind);
    EXPECT_EQ(s.comment, Dorava.comment);
  }
}

} // namespace
