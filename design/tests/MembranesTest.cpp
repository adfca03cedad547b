/*
 * Checks the path from a fibre layout to marks on sail panels: spacing paths between lines,
 * placing line ends, sampling the curves, filing the layout, laying marks and passing them on to
 * the nest. The tests work on shared globals, chiefly Membranes, MembraneDocStatus, Sail and the
 * panel list, so the fixtures put back what they change there. A layout is made first, then
 * SetMembraneEnds gives its lines their end segments, and only then can LayMembraneMarks cut the
 * sampled paths at the panels. Where possible the expected values come from a separate source: a
 * file typed field by field, hand-worked fractions, or paths cut one at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "design/fibre/Membranes.h"
#include "design/tests/FibreTestUtil.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/PanelLines.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/NestOutlines.h"
#include "platform/testing/ModalDriver.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "testing/FixtureBytes.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

Bytes ReadBytes(const fs::path& path) {
  return testsupport::ReadFileBytes(path.string());
}
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  testsupport::WriteFileBytes(path.string(), bytes);
}

// The ".MEM" file typed from the format's tables.
struct MemFile : testsupport::FieldWriter<MemFile> {
  // The header takes 104 bytes without an owner: 6 for the leading fields, 48 zeros, 2 for the
  // count and 48 more zeros. A non-zero owner adds one more word straight after it, which shifts
  // everything behind by two bytes.
  MemFile& Header(int count, int owner = 0) {
    u16(1).u8(0).u8(0).u16(owner);
    if (owner != 0) u16(0x7777); // read and ignored
    return zeros(48).u16(count).zeros(48);
  }
  // subCount is one less than the number of lines that must follow, as the lines are numbered 0 to
  // subCount. A membrane of subCount 2 is therefore followed by three Line calls.
  MemFile& Membrane(const std::string& name, int subCount, int kind, int nodeCount) {
    return zeros(48).str256(name).u8(1).u8(1).u16(subCount).u16(kind).u16(nodeCount);
  }
  // A line of the starting values on the triangle sail below: tack (0, 0), clew (1000, 0),
  // top of the leech (1000, 1000).
  MemFile& Line(int kind, double startT, double endT, double v = 0, int e1 = 10) {
    // A line takes 184 bytes: 48 zeros, 4 for e1 and the two flags, two 6-byte reals, and ten
    // points of two reals each (120).
    zeros(48).u16(e1).u8(1).u8(1).real(1.0).real(0);
    // The segment the line starts on. For kind 0 it runs from the tack to the top of the leech;
    // for the other kinds both its ends are the tack, which makes the start a fixed point.
    point(0, 0).point(kind == 0 ? 1000 : 0, kind == 0 ? 1000 : 0);
    // The segment the line ends on. Only kind 1 gives it length, from the clew up the leech;
    // otherwise the end is fixed at the clew.
    point(1000, 0).point(1000, kind == 1 ? 1000 : 0);
    point(0, startT).point(0, endT);
    // Four nodes are written whatever nodeCount the membrane states. The first and last sit at 0
    // and 1 along the line, and v moves only the two between them sideways.
    return point(0, 0).point(1 / 3.0, v).point(2 / 3.0, v).point(1, 0);
  }
  // These closing bytes are part of the format: a file that lacks just the last of them is
  // refused.
  MemFile& Tail() { return zeros(48); }
};

// The layout NewMembraneLayout(false) and SetMembraneEnds should give on the triangle sail, with
// every membrane shown. Its size is 104 for the header, 3 x (312 + 3 x 184) for the membranes and
// 48 for the tail, 2744 bytes in all.
Bytes StartingFile() {
  return MemFile{}
      .Header(3)
      .Membrane("leech", 2, 0, 4)
      .Line(0, 1.0, 0)
      .Line(0, 0.6, 0)
      .Line(0, 0, 0)
      .Membrane("luff", 2, 1, 4)
      .Line(1, 0, 1.0)
      .Line(1, 0, 0.6)
      .Line(1, 0, 0)
      .Membrane("foot", 2, 2, 4)
      .Line(2, 0, 0, 0.2)
      .Line(2, 0, 0)
      .Line(2, 0, 0, -0.2)
      .Tail()
      .b;
}

using fibretest::TriangleSail;

// Gives each test a fresh starting layout on a flat triangle sail with a foot of 1000, so that
// fractions and offsets turn into round coordinates. The foot is set before the layout is made and
// its ends are placed.
class Fibre : public ::testing::Test {
protected:
  Fibre() : bound(plane) {}
  void SetUp() override {
    uitest::ResetModalDriver();
    foot_ = Sail.dims[0];
    Sail.dims[0] = 1000;
    folder_ =
        fs::absolute(uitest::TestOutputDir()) /
        ("fibre-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an earlier run of the same test must not be there to be read in place of newly
    // written ones.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    FibreLayoutPath.set((folder_ / "LAYOUT.MEM").string());
    NewMembraneLayout(false);
    SetMembraneEnds(Membranes);
  }
  void TearDown() override {
    Sail.dims[0] = foot_;
    Membranes = MembraneLayout{};
    MembraneDocStatus = DocStatus{};
    // A message box that was expected but never came up leaves its answer in the queue, so this
    // catches missing questions. A test that queues more answers than it needs has to reset the
    // driver itself.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // Must stay declared before bound: members are constructed in the order of declaration, and
  // bound's constructor is given plane.
  TriangleSail plane;
  sailtest::BoundModel bound;
  double foot_ = 0;
  fs::path folder_;
};

void ExpectPoint(const Point2D& expected, const Point2D& p, double tolerance = 1e-9) {
  EXPECT_NEAR(expected.x, p.x, tolerance);
  EXPECT_NEAR(expected.y, p.y, tolerance);
}

// ---- Paths and lines

TEST_F(Fibre, PathFractionsSpreadTheGapsLinearly) {
  struct Case {
    int32_t e1;
    uint8_t direction;
    double e2;
    std::vector<double> fractions;
  };
  // e1 paths leave e1 + 1 gaps, whose widths run evenly from 1 to e2. For 4 paths and e2 = 3 the
  // widths add up to 10, so the fractions are 1/10, 2.5/10, 4.5/10 and 7/10. Direction 0 starts
  // from the widest gap: 3/10, 5.5/10 and so on. One path with e2 = 30 has gaps 1 and 30, hence
  // 1/31.
  const Case cases[] = {
      {4, 1, 3, {0.1, 0.25, 0.45, 0.7}}, // gaps 1, 1.5, 2, 2.5, 3
      {4, 0, 3, {0.3, 0.55, 0.75, 0.9}}, // the same gaps the other way round
      {3, 1, 1, {0.25, 0.5, 0.75}},      // equal gaps
      {3, 0, 1, {0.25, 0.5, 0.75}},      {1, 1, 30, {1 / 31.0}}, {0, 1, 3, {}}, // no path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.e1) + " " + std::to_string(c.direction));
    const std::vector<double> f = PathFractions(c.e1, c.direction, c.e2);
    ASSERT_EQ(c.fractions.size(), f.size());
    for (size_t i = 0; i < f.size(); ++i)
      EXPECT_NEAR(c.fractions[i], f[i], 1e-12) << i;
  }
}

TEST_F(Fibre, LineEndsFollowTheirSegmentsAndAFixedPointMovesUp) {
  MembraneRec& leech = Membranes.membranes[0];
  MembraneRec& luff = Membranes.membranes[1];
  struct Case {
    const char* name;
    MembraneLine line;
    Point2D start, end;
  };
  MembraneLine halfway = leech.lines[0];
  halfway.startT = 0.5;
  MembraneLine offset = leech.lines[1];
  // The start lies at 0.6 of the way from (0, 0) to (1000, 1000), which is (600, 600). An offset
  // of 0.1 foot lengths adds 100 to x only, giving (700, 600); the end moves from 1000 to 950 in
  // the same way.
  offset.startOffset = 0.1;
  offset.endOffset = -0.05;
  MembraneLine fixed = luff.lines[2];
  // A segment whose two ends coincide has no direction to follow, so t counts foot lengths
  // straight up from the point. It may be negative: the foot line's endT of -0.1 below ends 100
  // under the clew.
  fixed.startT = 1;
  fixed.endT = 0.25; // the luff's end runs up the leech
  MembraneLine foot = Membranes.membranes[2].lines[1];
  foot.startT = 0.2;
  foot.endT = -0.1;
  const Case cases[] = {
      {"leech line 0", leech.lines[0], {1000, 1000}, {1000, 0}},
      {"halfway up the tack to leech-top segment", halfway, {500, 500}, {1000, 0}},
      {"offsets in foot lengths", offset, {700, 600}, {950, 0}},
      {"fixed start up one foot length", fixed, {0, 1000}, {1000, 250}},
      {"fixed foot ends", foot, {0, 200}, {1000, -100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point2D start, end;
    MembraneLineEnds(c.line, start, end);
    ExpectPoint(c.start, start);
    ExpectPoint(c.end, end);
  }
}

TEST_F(Fibre, ThreeNodesMakeTheQuadraticThroughBothEnds) {
  // The copy still carries the nodes of a four-node line, with nodes[2] at 2/3. Sampled as three
  // nodes it must nevertheless finish at the clew, so the curve's last point comes from the line's
  // end and not from nodes[2].
  MembraneLine line = Membranes.membranes[2].lines[1]; // tack to clew
  line.nodes[1] = {0.5, 0.4};                          // pulled 400 up at mid-chord
  for (int32_t samples : {20, 60}) {
    std::vector<Point2D> points;
    SampleMembraneLine(line, 3, samples, points);
    ASSERT_EQ(static_cast<size_t>(samples), points.size());
    EXPECT_EQ(0, points.front().x);
    EXPECT_EQ(0, points.front().y);
    EXPECT_EQ(1000, points.back().x);
    EXPECT_EQ(0, points.back().y);
    // Sample r (1 .. samples - 2) is the curve at t = r / samples: x = 1000 t, and the
    // quadratic with its middle control point at (500, 400) has y = 800 t (1 - t).
    for (int32_t r = 1; r <= samples - 2; ++r) {
      // Dividing by samples rather than samples - 1 makes the last step twice as long. With 20
      // samples, index 18 is at t = 0.9 and index 19 is the end point itself. At index 10, t is
      // 0.5 and y is 200, half the height of the control point.
      const double t = static_cast<double>(r) / samples;
      ExpectPoint({1000 * t, 800 * t * (1 - t)}, points[r], 1e-9);
    }
  }
}

// ---- The file

TEST_F(Fibre, TheStartingLayoutIsWrittenAsTheFormatSaysAndReadBack) {
  EXPECT_EQ(1, Membranes.membranes[0].shown);
  EXPECT_EQ(0, Membranes.membranes[1].shown);
  EXPECT_EQ(0, Membranes.membranes[2].shown);
  for (MembraneRec& m : Membranes.membranes)
    m.shown = 1; // the fixture writes every membrane shown
  const fs::path path = folder_ / "START.MEM";
  ASSERT_TRUE(SaveMembraneFile(path.string()));
  const Bytes written = ReadBytes(path);
  EXPECT_EQ(2744u, written.size());
  EXPECT_EQ(StartingFile(), written);
  EXPECT_EQ(0, MembraneDocStatus.modified);

  // Read back (with an owner word and its follower) and written again, byte for byte.
  Bytes owned = StartingFile();
  // Offset 4 is the low byte of the owner word, and the follower goes in right behind that word at
  // offset 6. The file saved after reading must equal StartingFile() again, so the owner is not
  // kept.
  owned[4] = 9;
  owned.insert(owned.begin() + 6, {0x77, 0x77});
  WriteBytes(path, owned);
  // Emptied first, so that the values checked after opening can only have come from the file.
  Membranes = MembraneLayout{};
  ASSERT_TRUE(OpenMembraneFile(path.string()));
  ASSERT_EQ(3, Membranes.count);
  EXPECT_EQ("luff", Membranes.membranes[1].name);
  EXPECT_NEAR(0.6, Membranes.membranes[1].lines[1].endT, 1e-9); // as a 6-byte real holds it
  EXPECT_NEAR(-0.2, Membranes.membranes[2].lines[2].nodes[2].y, 1e-9);
  ASSERT_TRUE(SaveMembraneFile(path.string()));
  EXPECT_EQ(StartingFile(), ReadBytes(path));
}

TEST_F(Fibre, FilesBeyondTheLimitsOrCutShortAreRefusedAndChangeNothing) {
  const Bytes good = StartingFile();
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  auto one = [](int subCount, int nodeCount, int e1 = 10) {
    MemFile f;
    f.Header(1).Membrane("m", subCount, 0, nodeCount);
    // The clamp bounds the lines written when the count is out of range. 0xFFFE, which reads as -2
    // in a signed 16-bit word, still gets 11 lines, so the refusal is due to the count and not to
    // a short file.
    for (int k = 0; k <= std::clamp(subCount, 0, 10); ++k)
      f.Line(0, 0, 0, 0, e1);
    return f.Tail().b;
  };
  // Counts that are too high get a message of their own, while negative or too small ones get the
  // general one. 0xFFFF stands for -1, since the words are read as signed 16-bit numbers.
  std::vector<Case> cases = {
      {"11 membranes", MemFile{}.Header(11).b, "Sorry - too many membranes"},
      {"count -1", MemFile{}.Header(0xFFFF).b, "Unable to read Membrane"},
      {"11 sub-membranes", one(11, 4), "Sorry - too many sub-membranes"},
      {"no sub-membrane", one(0, 4), "Unable to read Membrane"},
      {"negative sub-membranes", one(0xFFFE, 4), "Unable to read Membrane"},
      {"11 nodes", one(2, 11), "Sorry - too many control points"},
      {"2 nodes", one(2, 2), "Unable to read Membrane"},
      {"e1 901", one(2, 4, 901), "Unable to read Membrane"},
      {"e1 -1", one(2, 4, 0xFFFF), "Unable to read Membrane"},
      {"empty", {}, "Unable to read Membrane"},
  };
  // The cuts fall at different depths: after one byte, one byte short of the 104-byte header,
  // inside the first membrane's name, at the start of the second membrane, and one byte before the
  // end.
  for (size_t cut : {size_t{1}, size_t{103}, size_t{300}, size_t{1000}, good.size() - 1})
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)),
                     "Unable to read Membrane"});
  Membranes.membranes[1].name = "kept";
  const MembraneLayout before = Membranes;
  const std::string keptPath = FibreLayoutPath.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
    uitest::ResetModalDriver();
    const fs::path path = folder_ / "BAD.MEM";
    WriteBytes(path, c.bytes);
    for (int i = 0; i < 2; ++i) // a short file also gets the file layer's report
      uitest::AnswerMessage("", platform::mrCancel);
    EXPECT_FALSE(OpenMembraneFile(path.string()));
    const std::vector<std::string> shown = uitest::ShownMessages();
    ASSERT_FALSE(shown.empty());
    // Only the last message is compared, because a report from the file layer may come before it.
    EXPECT_EQ(c.message, shown.back());
    // Discards an answer this case had no use for; otherwise it would wait for the next message or
    // fail the check in TearDown.
    uitest::ResetModalDriver();
    ASSERT_EQ(before.count, Membranes.count);
    EXPECT_EQ("kept", Membranes.membranes[1].name);
    EXPECT_EQ(before.membranes[0].subCount, Membranes.membranes[0].subCount);
    EXPECT_EQ(before.membranes[0].nodeCount, Membranes.membranes[0].nodeCount);
    EXPECT_EQ(keptPath, FibreLayoutPath.get());
    EXPECT_EQ(1, MembraneDocStatus.modified);
  }
}

TEST_F(Fibre, TheSaveQuestionNamesTheFileAndSavesOnYes) {
  MembraneDocStatus.modified = 0;
  EXPECT_TRUE(AskSaveMembranes());
  EXPECT_TRUE(uitest::Shown().empty());

  MembraneDocStatus.modified = 1;
  uitest::AnswerMessage("save membrane : untitled", platform::mrCancel);
  // False tells the caller to stop. Cancel gives it, and so does Yes when the save dialog that
  // follows is cancelled; No returns true but leaves the layout modified.
  EXPECT_FALSE(AskSaveMembranes());
  uitest::AnswerMessage("save membrane : untitled", platform::mrNo);
  EXPECT_TRUE(AskSaveMembranes());
  EXPECT_EQ(1, MembraneDocStatus.modified);
  uitest::AnswerMessage("save membrane : untitled", platform::mrYes);
  uitest::AnswerCancel(); // the save dialog
  EXPECT_FALSE(AskSaveMembranes());

  const fs::path path = folder_ / "SAILS.MEM";
  FibreLayoutPath.set(path.string());
  // With a file name already known, Yes saves straight to FibreLayoutPath. No answer is queued for
  // a save dialog, so one must not appear.
  MembraneDocStatus.untitled = 0;
  uitest::AnswerMessage("save membrane : SAILS.MEM", platform::mrYes);
  EXPECT_TRUE(AskSaveMembranes());
  EXPECT_EQ(0, MembraneDocStatus.modified);
  EXPECT_EQ(2744u, ReadBytes(path).size());
}

// ---- Marks

struct Marks {
  int starts = 0, continues = 0, others = 0;
};
// Marks that are neither kind of fibre mark go into others, which lets a test see that a panel's
// own marks survive the laying of fibres.
Marks CountMarks(Panel3D* p) {
  Marks m;
  for (PanelMark* k = p->marks; k; k = k->next)
    (k->kind == FibreMarkStart      ? m.starts
     : k->kind == FibreMarkContinue ? m.continues
                                    : m.others)++;
  return m;
}

double DistanceToPolyline(const Point2D& p, const std::vector<Point2D>& line) {
  double best = 1e300;
  for (size_t i = 1; i < line.size(); ++i) {
    const Point2D a = line[i - 1], b = line[i];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the segment, and the clamp keeps it
    // between the ends. For the segment (0, 0) to (10, 0), the point (13, 4) gives t = 1.3, cut to
    // 1, and a distance of 5. A segment without length uses its first point, which avoids dividing
    // by zero.
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

TEST_F(Fibre, PathsAreLaidOnThePanelsTheyCrossOnceOnly) {
  // Five cross-cut strips over the whole sail, each with a mark of its own to keep.
  std::vector<Panel3D*> panels;
  for (int k = 0; k < 5; ++k) {
    panels.push_back(layouttest::StripPanel({6, 6, k * 0.2, (k + 1) * 0.2},
                                            layouttest::Group(KindCrossCut, 0, k + 1)));
    panels.back()->developed = 1;
    AddPanelMark(panels.back(), 10, {}, 0, 0, 0, 0, 0, 0, 0, {});
  }
  Membranes.membranes[0].lines[1].e1 = 3;
  Membranes.membranes[0].lines[2].e1 = 2;
  Membranes.membranes[1].enabled = 0;
  Membranes.membranes[2].subCount = 1;
  Membranes.membranes[2].lines[1].e1 = 0; // its two lines only
  std::vector<std::vector<Point2D>> paths;
  LayMembraneMarks(Membranes, [&](const std::vector<Point2D>& p) { paths.push_back(p); });
  // Leech: line 0, 3 paths, line 1, 2 paths, line 2 (8); foot: its two lines.
  ASSERT_EQ(10u, paths.size());
  EXPECT_EQ(10, CountMembranePaths(Membranes));
  for (const auto& p : paths)
    EXPECT_EQ(static_cast<size_t>(MembraneMarkSamples), p.size());

  std::vector<Marks> once;
  for (Panel3D* p : panels) {
    once.push_back(CountMarks(p));
    EXPECT_GT(once.back().starts, 0);
    EXPECT_EQ(1, once.back().others);
    const double yMin = BottomPt(p, 1).surface.point.y, yMax = TopPt(p, 1).surface.point.y;
    for (PanelMark* m = p->marks; m; m = m->next) {
      if (m->kind != FibreMarkStart && m->kind != FibreMarkContinue) continue;
      EXPECT_GE(m->point.y, yMin - 1e-6);
      EXPECT_LE(m->point.y, yMax + 1e-6);
      double nearest = 1e300;
      // Comparing flat points with the paths directly works only while the developed strips share
      // the coordinates of the flat sail plan. On panels where they differ, the nest tests below
      // do the checking.
      for (const auto& path : paths)
        nearest = std::min(nearest, DistanceToPolyline(m->flat, path));
      EXPECT_LT(nearest, 0.1);
    }
  }
  // Laying a second time has to replace the earlier fibre marks rather than add to them, and must
  // leave the panel's own mark alone.
  LayMembraneMarks(Membranes);
  for (size_t i = 0; i < panels.size(); ++i) {
    const Marks again = CountMarks(panels[i]);
    EXPECT_EQ(once[i].starts, again.starts) << i;
    EXPECT_EQ(once[i].continues, again.continues) << i;
    EXPECT_EQ(1, again.others);
  }
}

// On the real default jib's cross-cut panels the fibre marks reach the nest inside the panel
// they were laid on: a mark's flat point is where it lies on the developed panel, not in the
// sail plan. A path's end on a seam lies on the row's chord, the outline on its round, hence
// half a millimetre.
// The fibre layout a test lays, and the document state that laying it gives, are put back.
class FibreMarksIntoTheNest : public ::testing::Test {
protected:
  void TearDown() override {
    Membranes = MembraneLayout{};
    MembraneDocStatus = DocStatus{};
  }
};

TEST_F(FibreMarksIntoTheNest, TheMarksLandInsideTheirPanels) {
  sailtest::MessageLog log; // a path through a panel's corner leaves a one-point mark
  // The order matters: the panels must exist before paths can be cut at them, and the nest list is
  // made last so that it takes up the marks already laid.
  layouttest::CrossCutJib();
  NewMembraneLayout(false);
  SetMembraneEnds(Membranes);
  LayMembraneMarks(Membranes);
  MakeNestList(false, false, 1);
  int marks = 0;
  for (const Panel2D* n = NestList; n; n = n->next) {
    const std::vector<Point2D> outline = layouttest::OutlinePolygon(n);
    for (const Curve* c = n->firstCurve; c; c = c->next) {
      const std::vector<Point2D> points = layouttest::GlobalPoints(c);
      if (c->isOutline == 1 || points.size() < 2) continue; // one-point marks are kept empty
      ++marks;
      for (const Point2D& q : points)
        EXPECT_TRUE(layouttest::InsideOrOn(outline, q, 0.5)) << q.x << "," << q.y;
    }
  }
  EXPECT_GT(marks, 0);
}

// The default jib's paths pass through corners of its cross-cut panels: each is cut there as
// at any other point, so every piece laid on a panel runs from one point to another.
TEST_F(FibreMarksIntoTheNest, APathThroughAPanelCornerLeavesNoOnePointMark) {
  sailtest::MessageLog log;
  layouttest::CrossCutJib();
  NewMembraneLayout(false);
  SetMembraneEnds(Membranes);
  LayMembraneMarks(Membranes);
  int pieces = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (const PanelMark* m = p->marks; m; m = m->next) {
      if (m->kind != FibreMarkStart) continue;
      ++pieces;
      // A piece is a start mark and the continue marks directly after it. Distances are taken from
      // the start, so a start with no continue mark, or with all of them at the same spot, leaves
      // longest at 0 and fails.
      double longest = 0;
      for (const PanelMark* c = m->next; c && c->kind == FibreMarkContinue; c = c->next)
        longest = std::max(longest, Distance3D(m->point, c->point));
      EXPECT_GT(longest, 1e-6) << "panel " << p->number;
    }
  EXPECT_GT(pieces, 0);
  MakeNestList(false, false, 1);
  EXPECT_FALSE(log.Saw("1 in insert fibremark"));
  Membranes = MembraneLayout{};
}

// A run of paths shares the panels' edges and their developed triangles; its marks are, to
// the bit and in order, those of each path cut on its own and developed point by point.
TEST_F(FibreMarksIntoTheNest, ARunLaysTheMarksOfEachPathCutOnItsOwn) {
  sailtest::MessageLog log;
  layouttest::CrossCutJib();
  struct Case {
    bool multiple;
    int32_t paths, nodes;
    double bulge;
  };
  for (const Case& c : {Case{false, 10, 4, 0}, Case{true, 10, 4, 0}, Case{true, 37, 7, 0.15},
                        Case{true, 60, 3, -0.3}}) {
    SCOPED_TRACE(std::to_string(c.paths) + " paths, " + std::to_string(c.nodes) + " nodes");
    // The panels are built once for all cases, so each case also relies on LayMembraneMarks
    // clearing the fibre marks of the case before.
    NewMembraneLayout(c.multiple);
    for (int32_t i = 0; i < Membranes.count; ++i) {
      MembraneRec& m = Membranes.membranes[i];
      m.nodeCount = c.nodes;
      for (int32_t k = 0; k <= m.subCount; ++k) {
        m.lines[k].e1 = c.paths;
        for (int32_t n = 1; n < c.nodes - 1; ++n)
          m.lines[k].nodes[n] = {double(n) / (c.nodes - 1), c.bulge * ((n + k) % 3 - 1)};
      }
    }
    SetMembraneEnds(Membranes);
    std::vector<std::vector<Point2D>> paths;
    LayMembraneMarks(Membranes, [&](const std::vector<Point2D>& p) { paths.push_back(p); });

    PanelLineOptions options;
    options.withInside = true;
    options.checkTriangles = false;
    std::map<const Panel3D*, std::vector<PanelMark>> alone;
    size_t total = 0;
    for (const std::vector<Point2D>& path : paths) {
      PanelLine line;
      // Each path gets a PanelLine of its own, so nothing is carried over from one path to the
      // next and the result can serve as the reference for the shared run.
      CalcPanelLine(path.data(), static_cast<int>(path.size()), FlatProjection{}, options, line);
      for (int n = 1; n <= line.count(); ++n) {
        const PanelLineItem& item = line.item(n);
        // An item without a panel breaks the run: the next item that has one counts as a start,
        // even on the same panel as before.
        if (!item.panel) continue;
        const bool starts = n == 1 || line.item(n - 1).panel != item.panel;
        // A piece that only touches its panel at one point (a corner) is no mark.
        int end = n;
        bool onePoint = true;
        // Looks ahead over the whole run on this panel, going on after a distant point is found so
        // that end is the run's last item. If items 4 and 5 share a panel and a point, end becomes
        // 5, both are skipped and the loop goes on at 6. A run of one item is skipped as well.
        while (starts && end < line.count() && line.item(end + 1).panel == item.panel)
          if (Distance3D(line.item(++end).point, item.point) >= 1e-6) onePoint = false;
        if (starts && onePoint) {
          n = end;
          continue;
        }
        PanelMark m;
        m.kind = starts ? FibreMarkStart : FibreMarkContinue;
        m.point = item.point;
        m.flat = DevelopedPanelPoint(item.panel, item.point);
        alone[item.panel].push_back(m);
        ++total;
      }
    }
    // Guards against a comparison that passes because hardly any marks were laid.
    ASSERT_GT(total, 100u);
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      // For a panel no path crosses, the lookup creates an empty list, so any fibre mark found on
      // it fails the test.
      const std::vector<PanelMark>& expected = alone[p];
      size_t i = 0;
      for (const PanelMark* m = p->marks; m; m = m->next) {
        if (m->kind != FibreMarkStart && m->kind != FibreMarkContinue) continue;
        // Has to stop the test, since the next line would otherwise read past the end of the list.
        ASSERT_LT(i, expected.size()) << "panel " << p->number;
        const PanelMark& e = expected[i++];
        EXPECT_EQ(e.kind, m->kind) << "panel " << p->number << " mark " << i;
        // Comparing bytes is stricter than comparing doubles: it even tells 0.0 from -0.0.
        EXPECT_EQ(0, std::memcmp(&e.point, &m->point, sizeof e.point))
            << "panel " << p->number << " mark " << i;
        EXPECT_EQ(0, std::memcmp(&e.flat, &m->flat, sizeof e.flat))
            << "panel " << p->number << " mark " << i;
        EXPECT_EQ(LuffColour.get(), m->colour);
      }
      // The loop above only notices marks that are wrong or too many; this one catches marks
      // missing at the end.
      EXPECT_EQ(expected.size(), i) << "panel " << p->number;
    }
  }
}

} // namespace
