#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ControlPt.h"
#include "core/Filing.h"
#include "core/PrefDesign.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "sail/MouldShape.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::DefaultSailOfType;

namespace {

std::vector<std::vector<Point2D>> CurvePoints() {
  std::vector<std::vector<Point2D>> all;
  for (const SplineRec& c : Sail.curves)
    all.emplace_back(c.points, c.points + c.count);
  return all;
}

// tolerance: what the file's 6-byte reals keep (0: exactly).
void ExpectSameCurves(const std::vector<std::vector<Point2D>>& a,
                      const std::vector<std::vector<Point2D>>& b, double tolerance = 0) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].size(), b[k].size()) << "curve " << k;
    for (size_t i = 0; i < a[k].size(); ++i) {
      EXPECT_NEAR(a[k][i].x, b[k][i].x, tolerance) << "curve " << k << " point " << i;
      EXPECT_NEAR(a[k][i].y, b[k][i].y, tolerance) << "curve " << k << " point " << i;
    }
  }
}

// A point at x with value y, the array grown when full.
void AddPoint(SplineRec& c, double x, double y) {
  if (c.count >= c.capacity) ExtendSpline(c);
  int32_t at = 0;
  // Beside a point already there, a little further up.
  while (!InsertSplinePoint(c, true, true, at, false, x))
    ASSERT_LT(x += 0.03, 0.98);
  c.points[at - 1].y = y;
  FitSpline(c);
}

class MouldShape : public ::testing::Test {
protected:
  void SetUp() override {
    LastShapingCurve.set(4);
    MastBendChangesDepth.set(0);
    AdjustExtraDepth.set(0);
    DefaultSailOfType(SailTypeMain);
    RecalcSailShape();
  }
  void TearDown() override {
    if (ShapeEd.backup.held) CloseMouldShapeEditor(false);
    MastBendChangesDepth.set(0);
    AdjustExtraDepth.set(0);
  }
  void Open() { OpenMouldShapeEditor(&canvas, {0, 0, 779, 240}, {0, 241, 779, 258}); }
  // The screen point of point i of the edited curve.
  IntPoint PointOnScreen(int i) {
    IntPoint s;
    WorldToScreen(&ShapeEd.graph, EditedProfile->points[i - 1], s);
    return s;
  }

  platform::Canvas canvas{780, 300};
};

TEST_F(MouldShape, CodesOfferedBySailTypeAndPreferences) {
  struct Case {
    uint8_t type;
    int battens; // -1 keeps the default sail's
    uint8_t mastGirth, extraDepth, bspline;
    std::vector<int> offered, hidden;
  };
  const Case cases[] = {
      {SailTypeJib, 0, 1, 0, 0, {7, 8, 9, 11, 12, 14, 15, 16}, {10, 13, 17, 18, 19, 20, 21}},
      {SailTypeMain, 3, 0, 0, 0, {7, 9, 10, 11, 14}, {12, 13, 17, 18, 20}},
      {SailTypeMain, 0, 1, 1, 0, {12, 13, 18, 19}, {17, 20, 21}},
      {SailTypeGaff, 0, 0, 0, 1, {17, 18, 19, 20, 21}, {13}},
  };
  for (const Case& c : cases) {
    DefaultSailOfType(c.type);
    if (c.battens >= 0) Sail.battenCount = c.battens;
    for (int i = 1; i <= Sail.battenCount; ++i)
      Sail.battens[i].inUse = 1;
    MastBendChangesDepth.set(c.mastGirth);
    AdjustExtraDepth.set(c.extraDepth);
    Sail.bsplineChords = c.bspline;
    OfferedCodes o = OfferedShapeCodes();
    for (int code : c.offered)
      EXPECT_TRUE(o.code[code]) << "type " << int(c.type) << " code " << code;
    for (int code : c.hidden) {
      EXPECT_FALSE(o.code[code]) << "type " << int(c.type) << " code " << code;
      EXPECT_EQ(7, OfferedShapeCode(code));
    }
  }
  DefaultSailOfType(SailTypeJib);
  EXPECT_EQ("luff hollow", ShapeCodeHint(11));
  EXPECT_EQ(SlotForestaySag, ShapeCurveSlot(11));
  DefaultSailOfType(SailTypeMain);
  EXPECT_EQ("mast bend", ShapeCodeHint(11));
  EXPECT_EQ(SlotLuff, ShapeCurveSlot(13));
  EXPECT_EQ(7, OfferedShapeCode(22));
}

TEST_F(MouldShape, FirstUseOpensTheMastBendAndTheCodeIsStored) {
  Open();
  EXPECT_EQ(11, ShapeEd.code);
  EXPECT_EQ(&Sail.curves[SlotLuff], EditedProfile);
  SelectCurve(9);
  CloseMouldShapeEditor(false);
  EXPECT_EQ(2, LastShapingCurve.get());
}

TEST_F(MouldShape, EndValuesOfBendHollowAndRoundCurvesAreFixed) {
  struct Case {
    int code;
    bool first, last;
  };
  const Case cases[] = {{7, true, true},    {8, true, true},    {9, false, true},
                        {10, false, false}, {11, false, false}, {12, false, false},
                        {13, false, false}, {14, false, false}, {15, true, true},
                        {17, false, false}, {21, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.first, ShapeYEditable(c.code, 1, 5)) << c.code;
    EXPECT_TRUE(ShapeYEditable(c.code, 3, 5)) << c.code;
    EXPECT_EQ(c.last, ShapeYEditable(c.code, 5, 5)) << c.code;
  }
  // Neither a press nor a typed value moves a fixed end.
  Open();
  SelectCurve(14);
  double before = EditedProfile->points[0].y;
  SelectedPt = 1;
  EXPECT_FALSE(ShapeTypeY(5));
  EXPECT_FALSE(ShapeMouseDown(PointOnScreen(1)));
  EXPECT_EQ(before, EditedProfile->points[0].y);
}

TEST_F(MouldShape, DragUpdatesTheSurfaceAndTheSavedSailReadsBackEqual) {
  Open();
  SelectCurve(7);
  SplineRec& depth = Sail.curves[SlotDepth];
  AddPoint(depth, 0.5, 0.1);
  int k = 2;
  double v = depth.points[k - 1].x;
  Point3D before;
  GetSailSurfacePoint(before, 0.4, v);
  double oldDepth = depth.points[k - 1].y;

  IntPoint at = PointOnScreen(k);
  ASSERT_TRUE(ShapeMouseDown(at));
  for (int step = 1; step <= 5; ++step)
    ShapeMouseMove({at.x, at.y - 6 * step});
  ShapeMouseUp({at.x, at.y - 30});
  double newDepth = depth.points[k - 1].y;
  EXPECT_GT(newDepth, oldDepth + 0.01);
  EXPECT_EQ(v, depth.points[k - 1].x); // without move2D the height stays

  // The surface follows: the section at the dragged height is as deep as the curve says.
  SailSection s;
  GetSailSection(s, v);
  EXPECT_NEAR(newDepth * GetChordLength(v), s.depth, 1e-6);
  Point3D after;
  GetSailSurfacePoint(after, 0.4, v);
  EXPECT_GT(std::fabs(after.z - before.z), 1.0);

  EXPECT_TRUE(CloseMouldShapeEditor(true));
  EXPECT_TRUE(Sail.docStatus.modified);
  auto kept = CurvePoints();

  char pattern[] = "/tmp/mouldshapeXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string path = std::string(pattern) + "/SHAPED.MAN";
  ASSERT_TRUE(RewriteFileChecked(path, false));
  ASSERT_TRUE(WriteSail());
  CloseBinFile();
  DefaultSailOfType(SailTypeMain);
  ASSERT_TRUE(ResetFileChecked(path, false));
  ASSERT_TRUE(ReadSail());
  CloseBinFile();
  FileError = 0;
  std::filesystem::remove_all(pattern);
  // Without B-spline chords the file holds no top B-spline curves.
  auto read = CurvePoints();
  for (auto* curves : {&kept, &read})
    curves->erase(curves->begin() + SlotTopLeft, curves->begin() + SlotTopRight + 1);
  ExpectSameCurves(kept, read, 1e-11);
}

TEST_F(MouldShape, CancelRestoresEveryCurveAndTheShelf) {
  auto original = CurvePoints();
  uint8_t shelf = Sail.shelfFoot;
  Open();
  SelectCurve(7);
  AddPoint(Sail.curves[SlotDepth], 0.3, 0.1);
  SetHighlyShaped(!shelf);
  for (int code : {8, 9, 11, 14})
    AddPoint(Sail.curves[ShapeCurveSlot(code)], 0.5, 0.02);
  for (int code : {7, 8, 9, 11, 14}) {
    SelectCurve(code);
    SelectedPt = 2;
    ShapeTypeY(ShapeEntryY() + 2);
  }
  SelectCurve(9);
  SelectedPt = 1;
  StartAddGuide();
  ShapeMouseDown({400, 100});
  EXPECT_FALSE(CloseMouldShapeEditor(false));
  EXPECT_EQ(shelf, Sail.shelfFoot);
  ExpectSameCurves(original, CurvePoints());
}

TEST_F(MouldShape, RangeCheckNamesEveryOffendingCurve) {
  EXPECT_TRUE(MouldRangeProblems().empty());
  Sail.curves[SlotForwardDepth].points[0].y = 0.95;
  Sail.curves[SlotAftDepth].points[1].y = 0.4;
  EXPECT_EQ(
      (std::vector<std::string>{"Forward depth is outside range", "Aft depth is outside range"}),
      MouldRangeProblems());
  Sail.bsplineChords = 1;
  for (int slot : {SlotForwardDepthPos, SlotAftDepthPos, SlotTopLeft, SlotTopRight})
    Sail.curves[slot].points[0].y = 0.5;
  Sail.curves[SlotTopRight].points[0].y = 0.97;
  Sail.curves[SlotAftDepthPos].points[0].y = -0.01;
  EXPECT_EQ((std::vector<std::string>{"Aft depth Position is outside range",
                                      "Top aft Bspline is outside range"}),
            MouldRangeProblems());
}

TEST_F(MouldShape, LeavingCode13KeepsEachSectionsClothLength) {
  MastBendChangesDepth.set(1);
  AddPoint(Sail.curves[SlotDepth], 0.5, 0.12);
  Open();
  SelectCurve(13);
  auto lengths = ShapeEd.arcLengths;
  const SplineRec& d = Sail.curves[SlotDepth];
  ASSERT_EQ(d.count, static_cast<int>(lengths.size()));
  // Unchanged mast bend: the depths come back within the search's tolerance.
  SelectCurve(7);
  for (int i = 0; i < d.count; ++i)
    EXPECT_NEAR(lengths[i], GetSectionArcLength(d.points[i].x), 0.1) << i;

  // More mast bend: the depths follow so that the sections keep their length.
  SelectCurve(13);
  lengths = ShapeEd.arcLengths;
  // Every inner point of the bend 0.2 % of the luff forward of the straight luff: the chord
  // grows by less than the cloth the depth holds.
  SplineRec& bend = Sail.curves[SlotLuff];
  for (int i = 1; i < bend.count - 1; ++i)
    bend.points[i].y = 0.002;
  FitSpline(bend);
  double before = d.points[1].y;
  EXPECT_TRUE(CloseMouldShapeEditor(true));
  for (int i = 0; i < d.count; ++i)
    EXPECT_NEAR(lengths[i], GetSectionArcLength(d.points[i].x), 0.1) << i;
  EXPECT_NE(before, d.points[1].y); // the chord changed, so must the depth
}

TEST_F(MouldShape, ScalingKeepsZerosAtZero) {
  Open();
  SelectCurve(11);
  SplineRec& c = Sail.curves[SlotLuff];
  for (double x : {0.25, 0.5, 0.75})
    AddPoint(c, x, 0);
  for (int i = 1; i < c.count - 1; ++i)
    c.points[i].y = 0.01 * i;
  c.points[2].y = 0;
  FitSpline(c);
  ShapeEd.scaleCheck = true;
  SelectedPt = 2;
  ASSERT_TRUE(ShapeTypeY(3)); // 1 % of the luff becomes 3 %
  EXPECT_NEAR(0.03, c.points[1].y, 1e-12);
  EXPECT_EQ(0, c.points[2].y);
  EXPECT_EQ(0, c.points[0].y);
  EXPECT_EQ(0, c.points[c.count - 1].y);
  EXPECT_NEAR(0.03 * (c.count - 2), c.points[c.count - 2].y, 1e-12);

  // A drag with the box checked scales the same way.
  IntPoint at = PointOnScreen(2);
  ASSERT_TRUE(ShapeMouseDown(at));
  ShapeMouseMove({at.x, at.y - 20});
  ShapeMouseUp({at.x, at.y - 20});
  EXPECT_EQ(0, c.points[2].y);
  EXPECT_EQ(0, c.points[0].y);
  EXPECT_NEAR(c.points[1].y * (c.count - 2), c.points[c.count - 2].y, 1e-9);
}

TEST_F(MouldShape, UpdateFlagsGiveTheSamplesOfAFullRecompute) {
  // A jib's luff leans with the section's shape, so there every shape curve moves it; a gaff
  // measured round its luff has the gaff round at the top of its luff.
  for (uint8_t type : {SailTypeMain, SailTypeJib, SailTypeGaff}) {
    DefaultSailOfType(type);
    Sail.modeFlag = type == SailTypeGaff ? 1 : Sail.modeFlag;
    RecalcSailShape();
    for (int code : {7, 8, 9, 10, 11, 12, 15, 17})
      AddPoint(Sail.curves[ShapeCurveSlot(code)], 0.5, code == 8 ? 0.45 : code == 15 ? 0.7 : 0.02);
    Open();
    // Each graph that shows results is checked after changes made in other graphs too.
    const std::vector<int> runs[] = {{7},     {8, 11, 9}, {11, 7},     {9},        {10, 9},
                                     {12, 7}, {15, 8, 9}, {13, 10, 7}, {17, 14, 9}};
    for (const std::vector<int>& codes : runs) {
      for (int code : codes) {
        SelectCurve(code);
        EditedProfile->points[1].y *= 1.1;
        RedrawShape();
      }
      int code = codes.back();
      ShapeSamples full;
      SampleShapeSections(full, ShapeEd.code, false);
      for (int i = 0; i < ShapeSampleCount; ++i) {
        const ShapeSample &a = ShapeEd.samples.s[i], &b = full.s[i];
        std::string at = "type " + std::to_string(type) + " code " + std::to_string(code) +
                         " sample " + std::to_string(i);
        EXPECT_DOUBLE_EQ(b.depth, a.depth) << at;
        EXPECT_DOUBLE_EQ(b.depthPos, a.depthPos) << at;
        EXPECT_DOUBLE_EQ(b.sinTwist, a.sinTwist) << at;
        EXPECT_DOUBLE_EQ(b.chord, a.chord) << at;
        const Point2D& want = code == 7 ? b.depthResult : b.twistResult;
        const Point2D& got = code == 7 ? a.depthResult : a.twistResult;
        EXPECT_DOUBLE_EQ(want.y, got.y) << at;
        EXPECT_DOUBLE_EQ(b.leech.x, a.leech.x) << at;
        EXPECT_DOUBLE_EQ(b.luff.x, a.luff.x) << at;
        EXPECT_DOUBLE_EQ(b.luff.z, a.luff.z) << at;
      }
    }
    CloseMouldShapeEditor(false);
  }
}

TEST_F(MouldShape, DragsWithTheFlagsGiveTheFullRecomputeToTheLastBit) {
  // A jib's depth drags move its luff points by their leans alone; the drags of the depth
  // position, of the forestay sag and a mark of everything take the leans again. After each
  // drag the samples and the graph's result line are those of a full recompute, bit for bit.
  for (uint8_t type : {SailTypeMain, SailTypeJib}) {
    DefaultSailOfType(type);
    RecalcSailShape();
    for (int code : {7, 8, 11})
      AddPoint(Sail.curves[ShapeCurveSlot(code)], 0.5, code == 8 ? 0.45 : 0.02);
    Open();
    struct Step {
      int code;
      int dy;
      bool everything;
    };
    const Step steps[] = {{7, -6, false},  {7, 3, false}, {8, 4, false}, {7, -2, false},
                          {11, -5, false}, {9, 2, false}, {7, 5, false}, {7, 1, true}};
    for (const Step& step : steps) {
      SelectCurve(step.code);
      if (step.everything) ShapeEd.samples.update = UpdEverything;
      int k = EditedProfile->count / 2 + 1;
      IntPoint at = PointOnScreen(k);
      ASSERT_TRUE(ShapeMouseDown(at)) << step.code;
      for (int move = 1; move <= 3; ++move)
        ShapeMouseMove({at.x, at.y + move * step.dy});
      ShapeMouseUp({at.x, at.y + 3 * step.dy});
      if (step.code != 7) continue;
      ShapeSamples full;
      SampleShapeSections(full, 7, false);
      for (int i = 0; i < ShapeSampleCount; ++i) {
        const ShapeSample &a = ShapeEd.samples.s[i], &b = full.s[i];
        std::string at = "type " + std::to_string(type) + " sample " + std::to_string(i);
        EXPECT_EQ(b.depth, a.depth) << at;
        EXPECT_EQ(b.luff.x, a.luff.x) << at;
        EXPECT_EQ(b.luff.y, a.luff.y) << at;
        EXPECT_EQ(b.luff.z, a.luff.z) << at;
        EXPECT_EQ(b.leech.x, a.leech.x) << at;
        EXPECT_EQ(b.chord, a.chord) << at;
        EXPECT_EQ(b.depthResult.y, a.depthResult.y) << at;
        // The luff point is the one of the sail model.
        Point3D luff = GetLuffPoint(b.v);
        EXPECT_EQ(luff.x, a.luff.x) << at;
        EXPECT_EQ(luff.z, a.luff.z) << at;
      }
    }
    CloseMouldShapeEditor(false);
  }
}

TEST(MouldShapeLine, ShortestLineFromTheOriginEndsOnTheFirstSegmentTurningAway) {
  struct Case {
    std::vector<Point2D> line;
    Point2D foot;
  };
  const Case cases[] = {
      // Coming nearer along the first segment, away along the second: the perpendicular's
      // foot on the second.
      {{{-1, 2}, {0, 1}, {2, 1}}, {0, 1}},
      {{{-1, 3}, {-0.5, 1}, {1.5, 1}}, {0, 1}},
      // Leading away from the start: the start itself.
      {{{1, 1}, {2, 2}, {3, 1}}, {1, 1}},
      // A later segment nearer again does not count: the first that turns away ends it.
      {{{-2, 1}, {2, 1}, {3, 0.1}, {4, 0.1}}, {0, 1}},
      // Coming nearer all the way: the last point.
      {{{-3, 1}, {-2, 1}, {-1, 1}}, {-1, 1}},
  };
  for (const Case& c : cases) {
    Point2D f = NearestFromOrigin(c.line.data(), static_cast<int>(c.line.size()));
    EXPECT_NEAR(c.foot.x, f.x, 1e-12) << c.line[0].x << " " << c.line[0].y;
    EXPECT_NEAR(c.foot.y, f.y, 1e-12) << c.line[0].x << " " << c.line[0].y;
  }
}

// The graph is drawn afresh on every redraw, and the guide lines are drawn by XOR: taking a
// guide away leaves the graph exactly as it was.
TEST_F(MouldShape, RedrawStartsAfreshAndGuidesLeaveTheGraphAsItWas) {
  auto picture = [&] { return platform::CanvasImage(canvas).copy(); };
  Open();
  SelectCurve(7);
  const QImage first = picture();
  double y = EditedProfile->points[1].y;
  EditedProfile->points[1].y = y + 0.1;
  RedrawShape();
  EXPECT_NE(first, picture());
  EditedProfile->points[1].y = y;
  RedrawShape();
  EXPECT_EQ(first, picture());

  // Add: a vertical line follows the mouse, and is gone with the press that adds the point.
  StartAddGuide();
  ShapeMouseMove({300, 100});
  const QImage withGuide = picture();
  EXPECT_NE(first, withGuide);
  EXPECT_NE(first.pixel(300, 30), withGuide.pixel(300, 30));
  EXPECT_EQ(first.pixel(301, 30), withGuide.pixel(301, 30));
  ShapeMouseMove({500, 120});
  EXPECT_EQ(first.pixel(300, 30), picture().pixel(300, 30));
  EXPECT_NE(first.pixel(500, 30), picture().pixel(500, 30));
  EndShapeGuide();
  EXPECT_EQ(first, picture());

  // The zero line: a horizontal guide while the mouse is held, its height kept on release.
  IntPoint zero;
  WorldToScreen(&ShapeEd.graph, Point2D{0.5, 0}, zero);
  zero.x = 20;
  ASSERT_FALSE(ShapeMouseDown(zero));
  ASSERT_EQ(GuideZeroLine, ShapeEd.guideState);
  ShapeMouseMove({zero.x, zero.y - 40});
  EXPECT_NE(first.pixel(700, zero.y - 40), picture().pixel(700, zero.y - 40));
  ShapeMouseUp({zero.x, zero.y - 40});
  EXPECT_EQ(GuideNone, ShapeEd.guideState);
  EXPECT_FALSE(ShapeEd.guideShown);
  IntPoint moved;
  WorldToScreen(&ShapeEd.graph, Point2D{0.5, 0}, moved);
  EXPECT_NEAR(zero.y - 40, moved.y, 1);
}

} // namespace
