/*
 * Exercises the editing commands and mouse handling of the shape editor on small rectangular
 * panels: lengths, radii, curve points, drags, picking, snapping and seam widths. A test builds
 * its panel and internal curves, opens the editor, then sets the global ShapeEditor state (curve,
 * atStart, pointIndex), because the commands take their target from there and not from arguments.
 * Message answers are queued before the call that raises the message. Results are read straight
 * from the curves, either in world coordinates or as fractions of the chord.
 */
#include "shape_editor/FitEdit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/Spline.h"
#include "shape_editor/tests/ShapeFixture.h"

namespace {

using platform::mrNo;
using platform::mrYes;

using EditTest = ShapeFixture;

// An internal three-point curve bulging by v (chord lengths); a spline when asked.
Curve* AddBulge(Panel2D* p, Point2D a, Point2D b, double v, bool spline) {
  // The bulge scales with the chord: v = 0.2 on a chord of 40 puts the middle point 8 off the
  // line.
  Curve* c = NewBulgeCurve(a, b, v);
  c->isOutline = 0;
  c->contour = 2;
  InsertCurveAfter(c, findLastCurve(p->firstCurve));
  if (spline) {
    LineCurveToSplineCurve(p->firstCurve, c, 0);
    FitSpline(c->spline);
  }
  return c;
}

double Chord(const Curve* c) {
  return Distance2D(c->startPoint, c->endPoint);
}

// The chord is only 0.05 long. The refusal must leave no trace: the end is compared exactly and no
// undo step may appear.
TEST_F(EditTest, ShortChordIgnoresANewLength) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* tiny = AddInternal(p, {10, 10}, {10.05, 10}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = tiny;
  ShapeEditor.atStart = false;
  int steps = p->undoCount;
  EXPECT_FALSE(SetSideLength(30));
  EXPECT_EQ(tiny->endPoint.x, 10.05);
  EXPECT_EQ(p->undoCount, steps);
}

// With atStart false the end moves and the start at (0, 0) stays, so the end goes from x = 100 to
// 150 along the old direction. The right side grows slanted, since its length is not kept in this
// mode.
TEST_F(EditTest, SameDirectionScalesTheChordFromItsFarEnd) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  ShapeEditor.lengthSameDir = true;
  ShapeEditor.curve = p->firstCurve;
  ShapeEditor.atStart = false;
  ASSERT_TRUE(SetSideLength(150));
  EXPECT_NEAR(p->firstCurve->endPoint.x, 150, 1e-9);
  EXPECT_NEAR(Side(p, 1)->startPoint.x, 150, 1e-9) << "the neighbour's joined end follows";
}

TEST_F(EditTest, PreserveAdjacentLengthConvergesOrAsks) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve;
  ShapeEditor.atStart = false;
  Curve* right = Side(p, 1);
  // The corner turns about (100, 50) keeping the right side 50 long.
  ASSERT_TRUE(SetSideLength(110));
  // The new corner is where the circle of radius 110 about (0, 0) meets the one of radius 50 about
  // (100, 50). The centres are 111.8 apart, between 110 - 50 and 110 + 50, so they do meet. The
  // edited length is held to a looser tolerance than the kept one.
  EXPECT_NEAR(Chord(p->firstCurve), 110, 0.001);
  EXPECT_NEAR(Chord(right), 50, 1e-6);

  // No circle of radius 50 about (100, 50) reaches 300 mm from (0, 0): the question.
  const Point2D before = p->firstCurve->endPoint;
  // The far side of the circle about (100, 50) is only 111.8 + 50 = 161.8 from the origin.
  // Answering No must return false with the corner exactly where it was; Yes gives up the
  // neighbour's length and stretches the side along its present direction.
  uitest::AnswerMessage("Unable to retain adjacent length. Continue anyway?", mrNo);
  EXPECT_FALSE(SetSideLength(300));
  EXPECT_EQ(p->firstCurve->endPoint.x, before.x);
  EXPECT_EQ(p->firstCurve->endPoint.y, before.y);
  uitest::AnswerMessage("Unable to retain adjacent length. Continue anyway?", mrYes);
  EXPECT_TRUE(SetSideLength(300));
  EXPECT_NEAR(Chord(p->firstCurve), 300, 1e-9);
  // The same direction as before.
  EXPECT_NEAR(std::atan2(p->firstCurve->endPoint.y, p->firstCurve->endPoint.x),
              std::atan2(before.y, before.x), 1e-9);
}

TEST_F(EditTest, ArcRadiusSetsTheMiddleOffset) {
  // v of the middle point of a three-point arc by its radius (in chord lengths) and t.
  struct Case {
    double radius, t, oldV, v;
  };
  // With r in chord lengths the centre lies sqrt(r² - 0.25) from the chord, so v = sqrt(r² - (t -
  // 0.5)²) - sqrt(r² - 0.25). For r = 1 and t = 0.25 that is 0.968 - 0.866 = 0.102. The sign comes
  // from oldV, so the arc keeps bulging to its own side.
  for (const Case& k : {Case{0.5, 0.5, 0.1, 0.5}, Case{0.5, 0.5, -0.1, -0.5},
                        Case{1, 0.5, 0.2, 1 - std::sqrt(0.75)},
                        Case{1, 0.25, 0.2, std::sqrt(1 - 0.0625) - std::sqrt(0.75)}})
    EXPECT_NEAR(ArcOffsetForRadius(k.radius, k.t, k.oldV), k.v, 1e-12) << k.radius << " " << k.t;

  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* arc = AddBulge(p, {0, 20}, {40, 20}, 0.2, true);
  OpenShapeEditor(p);
  ShapeEditor.curve = arc;
  // The entry is a real length, not a fraction: 20 / 40 = 0.5 chord lengths, the first row of the
  // table above.
  ASSERT_TRUE(SetRadiusValue(20, false)); // half the chord: a half circle
  EXPECT_NEAR(arc->spline.points[1].y, 0.5, 1e-12);
}

TEST_F(EditTest, TriangularEntries) {
  struct Case {
    double a, b, c;
    bool atEnd;
    double oldV;
    bool ok;
    double t, v;
  };
  // Here a and b are the point's distances to the two chord ends and c is the chord. For 3, 4, 5:
  // t = (9 + 25 - 16) / 50 = 0.36 and v = sqrt(9 - 1.8²) / 5 = 0.48. Measured from the other end t
  // becomes 1 - 0.36 = 0.64. Lengths 2, 3, 5 lie flat on the chord and are refused.
  for (const Case& k :
       {Case{3, 4, 5, false, 0.1, true, 0.36, 0.48}, Case{3, 4, 5, false, -0.1, true, 0.36, -0.48},
        Case{3, 4, 5, true, 0.1, true, 0.64, 0.48}, Case{2, 3, 5, false, 0.1, false, 0, 0}}) {
    double t = 0, v = 0;
    EXPECT_EQ(TriangleToLocal(k.a, k.b, k.c, k.atEnd, k.oldV, t, v), k.ok);
    if (!k.ok) continue;
    EXPECT_NEAR(t, k.t, 1e-12);
    EXPECT_NEAR(v, k.v, 1e-12);
  }
}

TEST_F(EditTest, LocalCoordinatesFromTheEndGiveTheSamePointBack) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* line = AddBulge(p, {0, 20}, {50, 20}, 0.1, false);
  line->line.points[1] = {0.3, 0.1};
  OpenShapeEditor(p);
  ShapeEditor.curve = line;
  // The index counts from 1, so 2 means line.points[1], the middle point.
  ShapeEditor.pointIndex = 2;
  ShapeEditor.localOriginAtEnd = true;
  ShapeCoordinateSystem.set(1);
  double h, v;
  CurvePointValues(h, v);
  // Seen from the end both axes turn round: 1 - 0.3 = 0.7 along the chord and -0.1 across it.
  // Writing h back has to undo the same turn, or the point would jump to 0.7.
  EXPECT_NEAR(h, 0.7, 1e-12);
  EXPECT_NEAR(v, -0.1, 1e-12);
  ASSERT_TRUE(SetCurvePointValue(true, h, false));
  EXPECT_NEAR(line->line.points[1].x, 0.3, 1e-12);
  EXPECT_NEAR(line->line.points[1].y, 0.1, 1e-12);
  // Triangular: distances 3 and 4 on a chord scaled to 5.
  line->endPoint = {5, 20};
  line->startPoint = {0, 20};
  ShapeEditor.localOriginAtEnd = false;
  ShapeCoordinateSystem.set(2);
  // The two distances are entered one at a time, so the state in between must also be a triangle.
  // The point starts about 3.54 from the far end, and 3 + 3.54 is more than the chord of 5.
  ASSERT_TRUE(SetCurvePointValue(true, 3, false));
  ASSERT_TRUE(SetCurvePointValue(false, 4, false));
  EXPECT_NEAR(line->line.points[1].x, 0.36, 1e-9);
  EXPECT_NEAR(line->line.points[1].y, 0.48, 1e-9);
}

TEST_F(EditTest, ADragOfSevenPixelsOrLessMovesNothing) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  // With this setting off, a press without Ctrl takes hold of a curve end.
  ShapeEditor.ctrlRequired = false;
  IntPoint corner = Screen({100, 0});
  const Point2D before = p->firstCurve->endPoint;
  ShapeMouseDown(ShapeLeftButton, 0, corner.x, corner.y);
  ASSERT_EQ(ShapeMouse.dragState, DragCurveEnd);
  int steps = p->undoCount;
  // The offset is 4 + 3 = 7 pixels along the axes, or 5 in a straight line, which still counts as
  // a click with a shaky hand.
  ShapeMouseMove(0, corner.x + 4, corner.y + 3);
  ShapeMouseUp(ShapeLeftButton, 0, corner.x + 4, corner.y + 3);
  EXPECT_EQ(p->firstCurve->endPoint.x, before.x);
  EXPECT_EQ(p->firstCurve->endPoint.y, before.y);
  EXPECT_EQ(p->undoCount, steps + 1) << "the release still pushes a snapshot";

  // The same press point works again because the first drag left the corner in place. This time 30
  // pixels is well past the limit, and the neighbour's start must follow exactly so that the
  // outline stays joined.
  ShapeMouseDown(ShapeLeftButton, 0, corner.x, corner.y);
  ShapeMouseMove(0, corner.x + 30, corner.y);
  ShapeMouseUp(ShapeLeftButton, 0, corner.x + 30, corner.y);
  EXPECT_GT(p->firstCurve->endPoint.x, before.x + 5);
  EXPECT_EQ(Side(p, 1)->startPoint.x, p->firstCurve->endPoint.x);

  // With the Ctrl setting on, a plain press near an end starts a selection box instead.
  ShapeEditor.ctrlRequired = true;
  ShapeMouseDown(ShapeLeftButton, 0, corner.x, corner.y);
  EXPECT_EQ(ShapeMouse.dragState, NoDrag);
  EXPECT_EQ(ShapeMouse.clickState, ClickSelectionBox);
  ShapeMouseUp(ShapeLeftButton, 0, corner.x, corner.y);
}

TEST_F(EditTest, CtrlDragMovesTheSelectedInternalCurves) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* a = AddInternal(p, {20, 20}, {60, 20}, PenPlot, 2);
  Curve* b = AddInternal(p, {60, 20}, {60, 60}, PenPlot, 2); // same contour
  Curve* c = AddInternal(p, {100, 20}, {140, 20}, PenPlot, 3);
  OpenShapeEditor(p);
  // The press is at the middle of curve a, away from its ends, so it takes the curve and not an
  // end point.
  IntPoint on = Screen({40, 20});
  ShapeMouseDown(ShapeLeftButton, ShapeCtrl, on.x, on.y);
  ASSERT_EQ(ShapeMouse.dragState, DragSelection);
  ShapeMouseMove(ShapeCtrl, on.x + 40, on.y);
  ShapeMouseUp(ShapeLeftButton, ShapeCtrl, on.x + 40, on.y);
  // Divide by the view's horizontal scale to turn the 40 pixel move into panel units.
  const double dx = 40 / ShapeEditor.view.a11;
  EXPECT_NEAR(a->startPoint.x, 20 + dx, 1e-9);
  EXPECT_NEAR(b->endPoint.x, 60 + dx, 1e-9) << "the whole contour moves";
  EXPECT_EQ(c->startPoint.x, 100);
  EXPECT_EQ(p->firstCurve->startPoint.x, 0) << "outline sides stay";
}

TEST_F(EditTest, PickingPrefersTheCurrentEnd) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  // Side 2 starts where side 1 ends: a click on that corner picks the current end first.
  ShapeEditor.curve = Side(p, 1);
  ShapeEditor.atStart = true;
  CurvePick pick;
  ASSERT_TRUE(FindNearestCurve(Screen({100, 0}), false, pick));
  EXPECT_EQ(pick.curve, Side(p, 1));
  EXPECT_TRUE(pick.atStart);
  ShapeEditor.curve = p->firstCurve;
  ShapeEditor.atStart = false;
  ASSERT_TRUE(FindNearestCurve(Screen({100, 0}), false, pick));
  EXPECT_EQ(pick.curve, p->firstCurve);
  EXPECT_FALSE(pick.atStart);
}

TEST_F(EditTest, SnappingTakesXAndYFromDifferentPoints) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* inner = AddInternal(p, {30, 20}, {60, 35}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeSnapToPoints.set(1);
  ShapeEditor.curve = inner;
  ShapeEditor.atStart = false;
  // Build the list after curve and atStart are set, as they decide which end is left out of it.
  BuildSnapPoints(true);
  // Near x of (30, 20) and near y of (100, 50), far from both points themselves.
  IntPoint a = Screen({30, 20}), b = Screen({100, 50});
  // Three pixels off in x and four in y. Each axis looks for its own target, so the result (30,
  // 50) is a place where no curve point lies. The screen point is rewritten as well as the world
  // point.
  IntPoint s{a.x + 3, b.y - 4};
  Point2D w;
  SnapScreenPoint(s, w);
  EXPECT_NEAR(w.x, 30, 1e-9);
  EXPECT_NEAR(w.y, 50, 1e-9);
  EXPECT_EQ(s.x, a.x);
  EXPECT_EQ(s.y, b.y);
  // The current end itself is no target while it is dragged.
  for (const SnapPoint& sp : ShapeEditor.snapPoints)
    EXPECT_FALSE(Equal2D(sp.world, inner->endPoint));
  // Snapping off: the point stays where it is.
  ShapeSnapToPoints.set(0);
  IntPoint t{a.x + 3, b.y - 4};
  SnapScreenPoint(t, w);
  EXPECT_EQ(t.x, a.x + 3);
  // Three pixels are more than 0.1 units at this scale, so w shows that no snap took place.
  EXPECT_GT(std::fabs(w.x - 30), 0.1);
}

TEST_F(EditTest, BlueSeamWidthsAreRefused) {
  Panel2D* p = Rect(0, 0, 100, 50);
  p->panelKind = BluePanel;
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve;
  // The outer and inner refusals have texts that differ in the last word, so each needs its own
  // answer, in call order.
  uitest::AnswerMessage("cannot change seam widths on this panel");
  uitest::AnswerMessage("cannot change seam widths on this panels");
  // A refusal still returns true, so the result does not tell whether the width changed; only the
  // seam values do.
  EXPECT_TRUE(SetSeamWidth(true, 10));
  EXPECT_TRUE(SetSeamWidth(false, 10));
  EXPECT_EQ(p->firstCurve->outerSeam(), 0);
  EXPECT_EQ(p->firstCurve->innerSeam(), 0);
  p->panelKind = OrdinaryPanel;
  EXPECT_TRUE(SetSeamWidth(true, 10));
  EXPECT_EQ(p->firstCurve->outerSeam(), 10);
}

} // namespace
