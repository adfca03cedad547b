/*
 * Checks reading and writing of .SPN files byte by byte. Build lays out a file by hand from a
 * SpinFixture, independently of the program's writer; ReadBytes passes such bytes through
 * ReadSpin, Written returns what WriteSpin makes of the current spinnaker, and ExpectFixture
 * compares the record with the fixture. The tests cover the offsets, round trips, optional
 * sections, damaged files, failed saves and spinnakers the fit cannot scale. Spinnaker,
 * DesignViews, SpinState and FileError are global, so the fixture starts each test with a fitted
 * spinnaker and the helpers clear FileError.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Comments.h"
#include "core/Filing.h"
#include "platform/testing/SourceTree.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/SpinTestUtil.h"
#include "testing/DesignFileIO.h"
#include "testing/FileSizeLimit.h"
#include "testing/FixtureBytes.h"

using sailtest::MessageLog;
using testsupport::Bytes;

namespace {

// A double as the file's 6-byte real gives it back.
double R48(double x) {
  // Six bytes hold fewer digits than a double, so a value such as 0.58 comes back slightly
  // changed. Passing the expected number through the same conversion allows the exact comparisons
  // below.
  uint8_t r[6];
  DoubleToReal48(x, r);
  return Real48ToDouble(r);
}

// The values of a .SPN file as its offset table lists them.
struct SpinFixture {
  uint16_t version = 1;
  uint8_t sections = 3;
  uint16_t owner = 0;
  uint8_t girthMode = 0, useLowerGirth = 1, chordSectors = 0;
  // Luff, MidGirth, HeadLuff, FootRotate, HeadEntry, FootGirth, FootEntry
  double dims[7] = {8200, 5400, 0.58, -3.5, 112, 4700, 146};
  // Head, mid and foot, each as R2, R3, L1, L2. The reader refuses L1 + L2 above 1; these add up
  // to 0.75, 0.75 and 0.8.
  ChordShape shapes[3] = {{0.3, 0.25, 0.4, 0.35}, {0.6, 0.45, 0.35, 0.4}, {0.9, 0.5, 0.3, 0.5}};
  double headControl = 0.48, footControl = 0.62;
  std::vector<Point2D> centre = {{0, 0.3}, {0.4, 0.22}, {0.75, 0.1}, {1, 0}};
  std::vector<Point2D> round = {{0, 0}, {1, 0.015}};
  double centreSlope = 0.125;
  int16_t viewRotation[3] = {12, -40, 300};
  // The head has to lie above the mid section (y over 0) and the foot centre below it (y under 0),
  // otherwise the reader refuses the file.
  Point3D head{0, 4321.5, 0}, mid{0, 0, 2987.25}, foot{0, -3702.75, 2210.5};
  double graphViews[6] = {0.1, 1.5, 2, -0.2, 0.75, 1};
  double headRotate = 7.5, lowerGirth = 5900;
  double girthLuff = 0.45, girthLeech = 0.7;
  std::string comment = "made by hand";
  double light[2] = {35, -60};
};

// Passes its own type to FieldWriter so that spline can be chained after the base class's calls.
struct SpinBytes : testsupport::FieldWriter<SpinBytes> {
  SpinBytes& spline(const std::vector<Point2D>& points, double slope) {
    // A curve takes 24 bytes (count 2, zeros 4 and 12, slope 6) and then 12 for each point, so
    // three points need 60 bytes and two need 48.
    u16(static_cast<int>(points.size())).zeros(4).zeros(12).real(slope);
    for (const Point2D& p : points)
      point(p.x, p.y);
    return *this;
  }
};

Bytes Build(const SpinFixture& f) {
  SpinBytes w;
  w.u16(f.version).u8(f.sections).u8(0).u16(f.owner);
  // The extra word exists just when the owner is not zero, and it moves what follows by two bytes.
  if (f.owner != 0) w.u16(0xBEEF);
  w.zeros(12).u16(0).u8(0).u8(f.girthMode).u8(f.useLowerGirth).u8(f.chordSectors);
  for (double d : f.dims)
    w.real(d);
  for (const ChordShape& s : f.shapes)
    w.real(s.R2).real(s.R3).real(s.L1).real(s.L2);
  // With no owner this is offset 138: 24 bytes of head, 7 dimensions of 6 bytes and 12 shape
  // values of 6 bytes. The first curve then starts at 150.
  w.real(f.headControl).real(f.footControl);
  w.spline(f.centre, f.centreSlope).spline(f.round, 0);
  for (int16_t r : f.viewRotation)
    w.u16(static_cast<uint16_t>(r));
  for (const Point3D& p : {f.head, f.mid, f.foot})
    w.real(p.x).real(p.y).real(p.z);
  for (double g : f.graphViews)
    w.real(g);
  w.real(f.headRotate).real(f.lowerGirth).zeros(48).real(f.girthLuff).real(f.girthLeech);
  if (f.sections >= 1) w.str256(f.comment);
  if (f.sections >= 2) {
    // Stored views: 100 spare reals, 100 spare integers, the count, the current light, and
    // per view its three scroll positions (the third view empty), its light and 9 spares.
    w.zeros(600).zeros(200).u16(5).real(f.light[0]).real(f.light[1]);
    for (int v = 0; v < 5; ++v) {
      // Makes the positions tell their place: view 3, position 1 holds 31.
      for (int k = 0; k < 3; ++k)
        w.u16(v == 2 ? 10000 : 10 * v + k);
      w.real(v * 5.0).real(-v * 2.0).zeros(18);
    }
  }
  if (f.sections >= 3) w.zeros(512).str256(f.comment);
  return w.b;
}

class SpinFile : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/spinfileXXXXXX";
    // mkdtemp replaces the X's in the array itself, which is why the pattern is a writable array
    // and not a string constant.
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
    spintest::NewFittedSpinnaker();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  bool Write(const std::string& path) const {
    if (!RewriteFileChecked(path, false)) return false;
    bool ok = WriteSpin();
    CloseBinFile();
    // FileError is read after the close, so a failure that shows up while closing counts too. It
    // is then cleared, since it is global and would carry over into the next file operation.
    bool whole = ok && FileError == 0;
    FileError = 0;
    return whole;
  }
  Bytes Written() const {
    EXPECT_TRUE(Write(Path("OUT.SPN")));
    return testsupport::ReadFileBytes(Path("OUT.SPN"));
  }
  // Goes through a real file, as opening a document does. The result is ReadSpin's own, and
  // FileError is cleared because a refused file is an expected outcome here.
  bool ReadBytes(const Bytes& b) const {
    testsupport::WriteFileBytes(Path("IN.SPN"), b);
    if (!ResetFileChecked(Path("IN.SPN"), false)) return false;
    bool ok = ReadSpin();
    CloseBinFile();
    FileError = 0;
    return ok;
  }

  std::string dir;
};

double RealAt(const Bytes& b, size_t at) {
  return Real48ToDouble(&b[at]);
}
// The low byte comes first in the file.
int Word(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

TEST_F(SpinFile, TheDefaultSpinnakerLiesAtTheOffsetsOfTheTable) {
  Spinnaker.comment = "kite";
  Spinnaker.viewRotation[1] = -7;
  DesignViews.views[0].scroll[0] = 11;
  Bytes b = Written();
  ASSERT_EQ(2444u, b.size());
  const SpinnakerRecord& r = Spinnaker;
  // Where the second curve and the rest of the body start: 150 + 24 + 3 * 12 = 210, and 210 + 24 +
  // 2 * 12 = 258. Both hold for a lower centre line of three points and no owner word.
  const int S = 210, E = 258;
  EXPECT_EQ(1, Word(b, 0));
  EXPECT_EQ(3, b[2]);
  EXPECT_EQ(0, b[3]);
  EXPECT_EQ(0, Word(b, 4));
  for (int at = 6; at < 21; ++at)
    EXPECT_EQ(0, b[at]) << at;
  EXPECT_EQ(r.girthMode, b[21]);
  EXPECT_EQ(r.UseLowerGirth, b[22]);
  EXPECT_EQ(r.ChordSectors, b[23]);
  const struct {
    int at;
    double value;
  } reals[] = {
      {24, r.Luff},
      {30, r.MidGirth},
      {36, r.HeadLuff},
      {42, r.FootRotate},
      {48, r.HeadEntry},
      {54, r.FootGirth},
      {60, r.FootEntry},
      {66, r.headShape.R2},
      {84, r.headShape.L2},
      {90, r.midShape.R2},
      {114, r.footShape.R2},
      {120, r.footShape.R3},
      {138, r.HeadControl},
      {144, r.FootControl},
      {150 + 18, r.LowerCentreShape.shelfSlope},
      {150 + 24 + 12, r.LowerCentreShape.points[1].x},
      {150 + 24 + 18, r.LowerCentreShape.points[1].y},
      {S + 24 + 12 + 6, r.FootRound.points[1].y},
      {E + 6 + 6, r.headPoint.y},
      {E + 24 + 12, r.midCentre.z},
      {E + 42 + 6, r.footCentre.y},
      {E + 42 + 12, r.footCentre.z},
      {E + 60 + 6, r.graphViews[0][1]},
      {E + 78 + 12, r.graphViews[1][2]},
      {E + 96, r.HeadRotate},
      {E + 102, r.LowerGirth},
      {E + 156, r.girthLuffPos},
      {E + 162, r.girthLeechPos},
  };
  // Compared exactly, since both sides have been through the same 6-byte form.
  for (const auto& f : reals)
    EXPECT_EQ(R48(f.value), RealAt(b, f.at)) << "offset " << f.at;
  EXPECT_EQ(3, Word(b, 150));
  EXPECT_EQ(2, Word(b, S));
  EXPECT_EQ(0, Word(b, E));
  // The -7 set above, as a 16-bit two's complement word.
  EXPECT_EQ(0xFFF9, Word(b, E + 2));
  for (int at = E + 108; at < E + 156; ++at)
    EXPECT_EQ(0, b[at]) << at;
  // The comment is stored twice, right after the body and at the very end, each time as a length
  // byte followed by the text.
  for (int at : {E + 168, E + 1930}) {
    EXPECT_EQ(4, b[at]);
    EXPECT_EQ("kite", std::string(b.begin() + at + 1, b.begin() + at + 5));
  }
  // The view section begins at E + 424, after the 168 bytes of the body and 256 of the comment.
  // Its count follows 800 spare bytes, and the first scroll position comes 14 bytes later, after
  // the count and the light.
  EXPECT_EQ(5, Word(b, E + 424 + 800));
  EXPECT_EQ(11, Word(b, E + 424 + 814));
  for (int at = E + 1418; at < E + 1930; ++at)
    EXPECT_EQ(0, b[at]) << at;

  // Two more points on the lower centre line move every later field by 24 bytes.
  KillSpline(Spinnaker.LowerCentreShape);
  NewSpline(5, 5, Spinnaker.LowerCentreShape, 0.2);
  Bytes longer = Written();
  ASSERT_EQ(2444u + 24, longer.size());
  EXPECT_EQ(5, Word(longer, 150));
  EXPECT_EQ(2, Word(longer, S + 24));
  EXPECT_EQ(R48(r.headPoint.y), RealAt(longer, E + 24 + 12));
  EXPECT_EQ(R48(r.LowerGirth), RealAt(longer, E + 24 + 102));
  EXPECT_EQ(4, longer[E + 24 + 168]);
  // The last 2018 bytes are the first comment (256), the views (994), the spare block (512) and
  // the second comment (256). They do not depend on the curve and must be identical, just moved.
  EXPECT_TRUE(std::equal(b.end() - 2018, b.end(), longer.end() - 2018));
}

// Checks the current spinnaker, views and owner against the fixture's values.
void ExpectFixture(const SpinFixture& f) {
  const SpinnakerRecord& r = Spinnaker;
  const double dims[7] = {r.Luff,      r.MidGirth,  r.HeadLuff, r.FootRotate,
                          r.HeadEntry, r.FootGirth, r.FootEntry};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(R48(f.dims[i]), dims[i]) << "dimension " << i;
  // Walks the four values of a shape by index through ChordValue, the same order for the fixture
  // and the record.
  const ChordShape shapes[3] = {r.headShape, r.midShape, r.footShape};
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < ChordShapeValues; ++i)
      EXPECT_EQ(R48(ChordValue(f.shapes[s], i)), ChordValue(shapes[s], i)) << s << " " << i;
  EXPECT_EQ(R48(f.headControl), r.HeadControl);
  EXPECT_EQ(R48(f.footControl), r.FootControl);
  EXPECT_EQ(f.girthMode, r.girthMode);
  EXPECT_EQ(f.useLowerGirth, r.UseLowerGirth);
  EXPECT_EQ(f.chordSectors, r.ChordSectors);
  ASSERT_EQ(static_cast<int>(f.centre.size()), r.LowerCentreShape.count);
  for (size_t i = 0; i < f.centre.size(); ++i) {
    EXPECT_EQ(R48(f.centre[i].x), r.LowerCentreShape.points[i].x);
    EXPECT_EQ(R48(f.centre[i].y), r.LowerCentreShape.points[i].y);
  }
  EXPECT_EQ(R48(f.centreSlope), r.LowerCentreShape.shelfSlope);
  ASSERT_EQ(static_cast<int>(f.round.size()), r.FootRound.count);
  EXPECT_EQ(R48(f.round[1].y), r.FootRound.points[1].y);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(f.viewRotation[i], r.viewRotation[i]);
  EXPECT_EQ(R48(f.head.y), r.headPoint.y);
  EXPECT_EQ(R48(f.mid.z), r.midCentre.z);
  EXPECT_EQ(R48(f.foot.y), r.footCentre.y);
  EXPECT_EQ(R48(f.foot.z), r.footCentre.z);
  // The six numbers are two rows of three: index 4 is graphViews[1][1].
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(R48(f.graphViews[i]), r.graphViews[i / 3][i % 3]) << "graph view " << i;
  EXPECT_EQ(R48(f.headRotate), r.HeadRotate);
  EXPECT_EQ(R48(f.lowerGirth), r.LowerGirth);
  EXPECT_EQ(R48(f.girthLuff), r.girthLuffPos);
  EXPECT_EQ(R48(f.girthLeech), r.girthLeechPos);
}

TEST_F(SpinFile, AHandBuiltFileReadsFieldByFieldAndWritesBackTheSameBytes) {
  SpinFixture f;
  const Bytes fixture = Build(f);
  // The fixture's lower centre line has four points, one more than the default spinnaker's, hence
  // 12 bytes more.
  ASSERT_EQ(2444u + 12, fixture.size());
  MessageLog log;
  ASSERT_TRUE(ReadBytes(fixture));
  EXPECT_TRUE(log.texts().empty());
  ExpectFixture(f);
  EXPECT_EQ(f.comment, Spinnaker.comment);
  EXPECT_EQ(0, SpinState.docStatus.reserved);
  EXPECT_EQ(R48(f.light[0]), DesignViews.lightElevation);
  EXPECT_EQ(31, DesignViews.views[3].scroll[1]);
  EXPECT_EQ(EmptyViewSlot, DesignViews.views[2].scroll[0]);
  EXPECT_EQ(R48(-8.0), DesignViews.views[4].lightAzimuth);
  // Equal bytes are possible because the fixture leaves the spare areas zero, has no owner and
  // carries the same comment in both places.
  EXPECT_EQ(fixture, Written());

  // Once fitted, the spinnaker read is one the model can draw and save again.
  PrepareSpinSplines();
  ScaleSpinnaker();
  EXPECT_FALSE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SpinFile, WriteThenReadGivesTheSameSpinnaker) {
  SpinFixture f; // other values than the defaults in every field
  ASSERT_TRUE(ReadBytes(Build(f)));
  Spinnaker.comment = "round trip";
  DesignViews.views[1].scroll[2] = 77;
  Bytes b = Written();
  // Replaces the spinnaker and the views by others, so that the values checked next can come from
  // the file alone.
  spintest::NewFittedSpinnaker();
  DesignViews = StoredViewSet{};
  ASSERT_TRUE(ReadBytes(b));
  ExpectFixture(f);
  EXPECT_EQ("round trip", Spinnaker.comment);
  EXPECT_EQ(77, DesignViews.views[1].scroll[2]);
  EXPECT_EQ(b, Written());

  // Version 0 is read as version 1.
  b[0] = 0;
  spintest::NewFittedSpinnaker();
  ASSERT_TRUE(ReadBytes(b));
  ExpectFixture(f);
}

TEST_F(SpinFile, AnOwnerWordBringsOneMoreWordAndIsWrittenBackAsZero) {
  SpinFixture f;
  f.owner = 0x1234;
  Bytes owned = Build(f);
  // 0xBEEF has its low byte first, so 0xEF stands right after the owner word at offset 4.
  ASSERT_EQ(0xEF, owned[6]); // the extra word
  ASSERT_TRUE(ReadBytes(owned));
  ExpectFixture(f);
  EXPECT_EQ(0x1234, SpinState.docStatus.reserved);
  f.owner = 0;
  // Written without an owner the extra word goes as well, and the file is two bytes shorter than
  // the one read.
  EXPECT_EQ(Build(f), Written());
}

TEST_F(SpinFile, TheSectionCountSaysWhatFollowsTheBody) {
  Spinnaker.comment = "before";
  DesignViews.views[0].scroll[0] = 4;
  const struct {
    uint8_t sections;
    std::string comment;
    // A section the file lacks leaves the current value alone: with one section the comment is
    // replaced but the scroll stays 4, with two it becomes the 0 that Build writes for view 0.
    int32_t scroll;
  } cases[] = {{0, "before", 4}, {1, "made by hand", 4}, {2, "made by hand", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.sections});
    SpinFixture f;
    f.sections = c.sections;
    Bytes b = Build(f);
    ASSERT_TRUE(ReadBytes(b));
    ExpectFixture(f);
    EXPECT_EQ(c.comment, Spinnaker.comment);
    EXPECT_EQ(c.scroll, DesignViews.views[0].scroll[0]);
    // Puts the markers back, so that the next case can again tell a value that was kept from one
    // that was read.
    Spinnaker.comment = "before";
    DesignViews.views[0].scroll[0] = 4;
  }
  // With three the last copy of the comment is the one that stays.
  SpinFixture f;
  Bytes b = Build(f);
  // The last 256 bytes are the second comment and the first of them is its length. Shortened to 3
  // it reads mad, while the first copy still holds the full text.
  b[b.size() - 256] = 3;
  ASSERT_TRUE(ReadBytes(b));
  EXPECT_EQ("mad", Spinnaker.comment);
}

TEST_F(SpinFile, AnotherVersionIsRefusedBeforeAnythingChanges) {
  const SpinnakerRecord before = Spinnaker;
  MessageLog log;
  for (int version : {2, 9, 0xFFFF}) {
    SpinFixture f;
    f.version = static_cast<uint16_t>(version);
    log.Clear();
    EXPECT_FALSE(ReadBytes(Build(f)));
    EXPECT_EQ(std::vector<std::string>{"Sorry - incorrect version, can not be read"}, log.texts());
    EXPECT_EQ(before.Luff, Spinnaker.Luff);
    // The same address, not just equal points: the curve must not have been released and made
    // again on the way to the refusal.
    EXPECT_EQ(before.LowerCentreShape.points, Spinnaker.LowerCentreShape.points);
    EXPECT_EQ(before.comment, Spinnaker.comment);
  }
}

TEST_F(SpinFile, AShortOrUnusableFileLeavesTheSpinnakerAlone) {
  const Bytes good = Build(SpinFixture{});
  // Sets known values, reads the bytes and expects a refusal that names the file in its last
  // message and leaves luff, comment and curve as they were. A partly read record must not reach
  // the current spinnaker.
  auto expectRefused = [&](const Bytes& b, const std::string& what) {
    Spinnaker.comment = "current";
    SpinState.docStatus.reserved = 0;
    // Kept as an address, so a curve that was replaced by an equal one would be noticed.
    const Point2D* curve = Spinnaker.LowerCentreShape.points;
    MessageLog log;
    EXPECT_FALSE(ReadBytes(b)) << what;
    ASSERT_FALSE(log.texts().empty()) << what;
    // In words, naming the file; no coded cause ("1 in ReadWriteSpline 103") before it.
    EXPECT_EQ("Unable to read sail: the file \"" + Path("IN.SPN") + "\" is damaged.",
              log.texts().back())
        << what;
    for (const std::string& t : log.texts())
      EXPECT_EQ(std::string::npos, t.find(" in ReadWrite")) << what << ": " << t;
    // 9000 is the default luff; the fixture's file holds 8200, so the two cannot be confused.
    EXPECT_EQ(9000, Spinnaker.Luff) << what;
    EXPECT_EQ("current", Spinnaker.comment) << what;
    EXPECT_EQ(curve, Spinnaker.LowerCentreShape.points) << what;
    EXPECT_EQ(3, Spinnaker.LowerCentreShape.count) << what;
  };
  // The cuts fall in different parts: an empty file, half the version word, the owner, a
  // dimension, just before the first curve, among its points, the section centres, the first
  // comment, the views, a missing last comment and a last byte short.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, size_t{40}, size_t{150}, size_t{190},
                     size_t{300}, size_t{500}, size_t{1000}, good.size() - 256, good.size() - 1})
    expectRefused(Bytes(good.begin(), good.begin() + cut), "cut at " + std::to_string(cut));

  // Values the model would divide by zero with, or the dialogs refuse.
  const struct {
    const char* what;
    // A plain function pointer is enough because the changes capture nothing.
    void (*change)(SpinFixture&);
  } faults[] = {
      {"L1 = 0", [](SpinFixture& f) { f.shapes[1].L1 = 0; }},
      {"R2 = 0", [](SpinFixture& f) { f.shapes[0].R2 = 0; }},
      {"R3 = 0", [](SpinFixture& f) { f.shapes[2].R3 = 0; }},
      {"L1 + L2 > 1", [](SpinFixture& f) { f.shapes[2].L2 = 0.8; }},
      {"HeadControl = 1", [](SpinFixture& f) { f.headControl = 1; }},
      {"FootControl = 0", [](SpinFixture& f) { f.footControl = 0; }},
      {"Luff = 0", [](SpinFixture& f) { f.dims[0] = 0; }},
      {"HeadLuff = 1", [](SpinFixture& f) { f.dims[2] = 1; }},
      {"HeadEntry = 200", [](SpinFixture& f) { f.dims[4] = 200; }},
      {"FootRotate = 60", [](SpinFixture& f) { f.dims[3] = 60; }},
      {"LowerGirth = 0 in use", [](SpinFixture& f) { f.lowerGirth = 0; }},
      {"head height 0", [](SpinFixture& f) { f.head.y = 0; }},
      {"lower height above", [](SpinFixture& f) { f.foot.y = 10; }},
      {"one centre point",
       [](SpinFixture& f) {
         f.centre = {{0, 0.25}};
       }},
      {"no foot round", [](SpinFixture& f) { f.round.clear(); }},
      {"centre ends short of 1", [](SpinFixture& f) { f.centre.back().x = 0.9; }},
      {"round x falls",
       [](SpinFixture& f) {
         f.round = {{0, 0}, {0.6, 0}, {0.5, 0}, {1, 0}};
       }},
      {"103 points",
       [](SpinFixture& f) {
         f.round.resize(103, Point2D{1, 0});
       }},
  };
  for (const auto& fault : faults) {
    // A fresh fixture for each fault, so that a refusal can come from that one change. For the sum
    // of lengths, L2 = 0.8 beside the foot's L1 of 0.3 makes 1.1.
    SpinFixture f;
    fault.change(f);
    expectRefused(Build(f), fault.what);
  }
  // Outside the dialogs' range only while unused: the lower girth without its option.
  SpinFixture unused;
  unused.useLowerGirth = 0;
  unused.lowerGirth = 0;
  EXPECT_TRUE(ReadBytes(Build(unused)));
}

TEST_F(SpinFile, AFailedSaveReportsAndKeepsTheOldFile) {
  ASSERT_TRUE(Write(Path("KEEP.SPN")));
  const Bytes old = testsupport::ReadFileBytes(Path("KEEP.SPN"));
  Spinnaker.comment = "changed";
  MessageLog log;
  bool opened = false, ok = true;
  // Room for the body but not for the sections after it.
  testsupport::WithFileSizeLimit(2000, [&] {
    opened = RewriteFileChecked(Path("KEEP.SPN"), false);
    ok = opened && WriteSpin();
    CloseBinFile();
  });
  FileError = 0;
  ASSERT_TRUE(opened);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Saw("Unable to save sail"));
  // Opening for rewriting alone must not cost the user the earlier file; it has to be there
  // unchanged after the failure.
  EXPECT_EQ(old, testsupport::ReadFileBytes(Path("KEEP.SPN")));

  log.Clear();
  const double girth = Spinnaker.MidGirth;
  // Far beyond the largest 6-byte real, so the conversion itself overflows. The overflow is
  // reported first and the failed save after it.
  Spinnaker.MidGirth = 1e300;
  EXPECT_FALSE(Write(Path("KEEP.SPN")));
  EXPECT_EQ((std::vector<std::string>{"Floating point overflow", "Unable to save sail"}),
            log.texts());
  EXPECT_EQ(old, testsupport::ReadFileBytes(Path("KEEP.SPN")));

  // Heights a failed fit left on the wrong side of the mid section: every field can be
  // written, but no open would take the file, so File > Save keeps none of it. A problem
  // report still holds the spinnaker as it is.
  Spinnaker.MidGirth = girth;
  for (const bool head : {true, false}) {
    SCOPED_TRACE(head ? "head height below" : "lower height above");
    const Point3D headPoint = Spinnaker.headPoint, footCentre = Spinnaker.footCentre;
    (head ? Spinnaker.headPoint.y : Spinnaker.footCentre.y) = head ? -12.5 : 1988.75;
    log.Clear();
    // SaveSpin refuses what could not be opened again, and the old file stays. Write further down
    // uses WriteSpin, which takes the same spinnaker without a message.
    EXPECT_FALSE(designfileio::WriteWith(Path("KEEP.SPN"), SaveSpin));
    EXPECT_EQ(std::vector<std::string>{"Unable to save sail: it does not fit its dimensions. "
                                       "Correct the dimensions and rescale it before saving."},
              log.texts());
    EXPECT_EQ(old, testsupport::ReadFileBytes(Path("KEEP.SPN")));
    log.Clear();
    EXPECT_TRUE(Write(Path("REPORT.SPN")));
    EXPECT_TRUE(log.texts().empty());
    // Both heights are put back, so that the second pass has just the lower height on the wrong
    // side.
    Spinnaker.headPoint = headPoint;
    Spinnaker.footCentre = footCentre;
  }
}

TEST_F(SpinFile, TheCommentWindowsFindTheCommentTheWriterPutsLast) {
  Spinnaker.comment = "first";
  Bytes b = Written();
  std::string text;
  int32_t offset = 0;
  ASSERT_TRUE(ReadFileComment(Path("OUT.SPN"), ".SPN", text, offset));
  EXPECT_EQ("first", text);
  // The last copy starts 256 bytes before the end, at 2188 of the 2444 bytes.
  EXPECT_EQ(static_cast<int32_t>(b.size()) - 256, offset);
  // Rewritten there, it is the comment the next read takes.
  ASSERT_TRUE(WriteFileComment(Path("OUT.SPN"), ".SPN", "second"));
  Bytes edited = testsupport::ReadFileBytes(Path("OUT.SPN"));
  // The first copy in the file still says first, so getting second shows that the comment editor
  // and the reader agree on the last one.
  ASSERT_TRUE(ReadBytes(edited));
  EXPECT_EQ("second", Spinnaker.comment);
}

TEST_F(SpinFile, TheFuzzSeedsReadAndFit) {
  MessageLog log;
  for (const char* seed : {"default.SPN", "owner.SPN", "version0.SPN"}) {
    SCOPED_TRACE(seed);
    Bytes b = testsupport::ReadFileBytes(
        platform::testing::SourcePath(std::string("spinnaker/fuzz/SpinFileFuzz/") + seed));
    // Stops here if the seed is missing, which would otherwise look like a refused file.
    ASSERT_FALSE(b.empty());
    EXPECT_TRUE(ReadBytes(b));
    PrepareSpinSplines();
    ScaleSpinnaker();
    EXPECT_FALSE(SpinState.rescaleNeeded);
    EXPECT_TRUE(log.texts().empty());
  }
}

// A file whose values each lie in their range but whose spinnaker the fit cannot scale (the
// fuzzer's finds) opens as the file holds it, after the fit's words, so that its dimensions
// can be corrected: saved, read and saved again it writes the same file. One whose fit
// leaves a value the writer cannot write is refused as damaged.
TEST_F(SpinFile, AFileThatOpensCanBeSavedAndOpenedAgain) {
  // A spinnaker the fit cannot scale, one it once scaled to centres the reader refuses, and
  // one whose saved centres the next open's fit could not scale.
  for (const char* name :
       {"unfittable.SPN", "unreadable-once-fitted.SPN", "unreadable-once-refitted.SPN"}) {
    SCOPED_TRACE(name);
    const Bytes file = testsupport::ReadFileBytes(
        platform::testing::SourcePath(std::string("spinnaker/tests/data/") + name));
    ASSERT_FALSE(file.empty());
    MessageLog log;
    ASSERT_TRUE(ReadBytes(file));
    ASSERT_FALSE(log.texts().empty());
    // Position 0 means the message starts with these words; the part of the spinnaker that follows
    // is left open.
    EXPECT_EQ(0u, log.texts().back().find("failed to scale the "));
    const Point3D head = Spinnaker.headPoint, foot = Spinnaker.footCentre;
    // The file as the program writes it after opening. Reading that and writing once more has to
    // give the same bytes, otherwise the spinnaker would drift with each save.
    const Bytes saved = Written();
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(ReadBytes(saved));
    EXPECT_EQ(head.y, Spinnaker.headPoint.y) << "kept as the file holds it";
    EXPECT_EQ(foot.y, Spinnaker.footCentre.y);
    EXPECT_EQ(saved, Written());
  }
  {
    // Heights so small that the fit's steps leave the 6-byte reals behind.
    SpinFixture f;
    // The signs are right and the values pass the range checks, so the refusal comes from the fit
    // and not from the heights as read.
    f.head.y = 0.001;
    f.foot.y = -0.001;
    Spinnaker.comment = "current";
    MessageLog log;
    EXPECT_FALSE(ReadBytes(Build(f)));
    ASSERT_FALSE(log.texts().empty());
    EXPECT_EQ("Unable to read sail: the file \"" + Path("IN.SPN") + "\" is damaged.",
              log.texts().back());
    // The failed fit comes late in the read, yet the current spinnaker must still be the earlier
    // one.
    EXPECT_EQ("current", Spinnaker.comment);
  }
  MessageLog log;
  // The ordinary case beside the difficult ones: a spinnaker that fits is read, scaled, saved and
  // opened again without a single message.
  ASSERT_TRUE(ReadBytes(Build(SpinFixture{})));
  PrepareSpinSplines();
  ScaleSpinnaker();
  const Bytes saved = Written();
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(ReadBytes(saved));
  EXPECT_TRUE(log.texts().empty());
}

} // namespace
