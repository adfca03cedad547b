/*
 * Drives the add tools through their mouse handlers and builder calls and checks the curves that
 * end up in the panel. A test makes a rectangular panel, opens the editor on it and then sets the
 * shared state in ShapeEditor and FitWin, from which the tools take their sizes, tool code and
 * quarter turns. New curves join the panel's list behind its outline sides, so the tests find them
 * by position or through ShapeEditor.curve. ShapeMouse.clickState shows how far a tool has got
 * between one mouse event and the next.
 */
#include "shape_editor/FitAdd.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/Contours.h"
#include "shape_editor/FitCursor.h"
#include "shape_editor/tests/ShapeFixture.h"

namespace {

// A curve's point at t, in panel coordinates.
Point2D At(Curve* c, double t) {
  // EvalCurve answers in the curve's own u, v frame, so the result must pass through UVToPoint2D
  // with the frame from GetCurveEnds before it can be compared with panel coordinates.
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  return UVToPoint2D(EvalCurve(c, t), s, e, n);
}

using AddTest = ShapeFixture;

// Skips by position and not by isOutline, so the caller must count everything already in the list.
// A list no longer than that gives an empty vector.
std::vector<Curve*> After(Panel2D* p, int outlineSides) {
  std::vector<Curve*> out;
  int i = 0;
  for (Curve* c = p->firstCurve; c; c = c->next, ++i)
    if (i >= outlineSides) out.push_back(c);
  return out;
}

// The extent of a curve's drawn shape.
RealRect Extent(Curve* c) {
  // Starts from a real point of the curve so that the box is valid from the outset. The 101
  // samples then take in the bulge, which the two ends alone would miss.
  RealRect r{c->startPoint.x, c->startPoint.y, c->startPoint.x, c->startPoint.y};
  for (int i = 0; i <= 100; ++i)
    ExtendRealRect(At(c, i / 100.0), r);
  return r;
}

// The three shapes go into one panel one after the other, so the count to skip grows with them: 4
// sides, then 8 with the rectangle, then 12 with the slot.
TEST_F(AddTest, ShapesOfTheRectangleAngleAndSlotTools) {
  Panel2D* p = Rect(0, 0, 300, 200);
  OpenShapeEditor(p);
  ShapeEditor.addWidth = 100;
  ShapeEditor.addHeight = 50;
  ShapeEditor.addRadius = 20;
  // A rectangle after one right click: turned a quarter anticlockwise about the click.
  ShapeSnapToPoints.set(1);
  FitWin.addTool = AddRectTool;
  fit::Add1Click();
  EXPECT_EQ(FitWin.instructions, AddToolInstruction(AddRectTool));
  IntPoint o = Screen({0, 0});
  // The right button only turns the shape. Had it placed one as well, After(p, 4) would hold more
  // than four curves.
  fit::AddMouseDown(ShapeRightButton, 0, o.x, o.y);
  EXPECT_EQ(FitWin.quarterTurns, 1);
  fit::AddMouseDown(ShapeLeftButton, 0, o.x, o.y); // snaps onto the panel's corner
  std::vector<Curve*> rect = After(p, 4);
  ASSERT_EQ(rect.size(), 4u);
  // A quarter turn anticlockwise takes (x, y) to (-y, x), so the 100 by 50 rectangle's corners
  // (100, 0), (100, 50) and (0, 50) become (0, 100), (-50, 100) and (-50, 0).
  const Point2D expected[4][2] = {
      {{0, 0}, {0, 100}}, {{0, 100}, {-50, 100}}, {{-50, 100}, {-50, 0}}, {{-50, 0}, {0, 0}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(rect[i]->startPoint.x, expected[i][0].x, 1e-9) << i;
    EXPECT_NEAR(rect[i]->startPoint.y, expected[i][0].y, 1e-9) << i;
    EXPECT_NEAR(rect[i]->endPoint.x, expected[i][1].x, 1e-9) << i;
    EXPECT_NEAR(rect[i]->endPoint.y, expected[i][1].y, 1e-9) << i;
    EXPECT_EQ(rect[i]->contour, rect[0]->contour);
    EXPECT_TRUE(rect[i]->selected);
  }
  EXPECT_EQ(ShapeEditor.curve, rect[0]);
  // Placing the shape ends the tool, which is why the next two shapes are added by a direct call
  // instead of another click.
  EXPECT_FALSE(FitWin.addToolbarOpen);
  EXPECT_EQ(ShapeMouse.clickState, ClickIdle);

  // A slot of R 20 and H 50 unturned: x -20..20, y -20..70, half circles as splines.
  FitWin.quarterTurns = 0;
  FitWin.addTool = AddSlotTool;
  AddOutlineShape({0, 0});
  std::vector<Curve*> slot = After(p, 8);
  ASSERT_EQ(slot.size(), 4u);
  RealRect box = Extent(slot[0]);
  for (Curve* c : slot)
    UnionRealRect(Extent(c), box);
  // The lower half circle is centred at y = 0 and reaches -20, the upper one at y = 50 and reaches
  // 50 + 20 = 70. The tolerance allows for splines that only approximate a circle.
  EXPECT_NEAR(box.xMin, -20, 0.05);
  EXPECT_NEAR(box.xMax, 20, 0.05);
  EXPECT_NEAR(box.yMin, -20, 0.05);
  EXPECT_NEAR(box.yMax, 70, 0.05);
  EXPECT_EQ(slot[0]->curveType, SplineCurveType);

  // The angle: six sides tracing the L.
  FitWin.addTool = AddAngleTool;
  ShapeEditor.addThickness = 20;
  AddOutlineShape({0, 0});
  EXPECT_EQ(After(p, 12).size(), 6u);
}

TEST_F(AddTest, PreviewsHaveTheirPointCounts) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  FitWin.quarterTurns = 0;
  // Dividing by the view's scale makes the radii 40 and 20 pixels on the screen whatever the zoom,
  // and the expected point counts depend on that screen size.
  const double perMm = std::fabs(ShapeEditor.view.a11);
  struct Row {
    int tool;
    double radius;
    size_t points;
  } rows[] = {{AddCircleTool, 40 / perMm, 50},
              {AddCircleTool, 20 / perMm, 20},
              {AddSlotTool, 40 / perMm, 51},
              {AddSlotTool, 20 / perMm, 21},
              {AddRectTool, 10, 5},
              {AddAngleTool, 10, 7},
              {AddCrossTool, 10, 0}};
  for (const Row& r : rows) {
    ShapeEditor.addRadius = r.radius;
    EXPECT_EQ(BuildAddCursor(r.tool).size(), r.points) << r.tool << " " << r.radius;
  }
}

TEST_F(AddTest, AShiftChainOfThreeLinesClosesOntoItsFirstPoint) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  // Without snapping, the points stay where they are clicked, so the closing at the end comes from
  // the line tool itself.
  ShapeSnapToPoints.set(0);
  fit::AddToolButtonClick(AddLineTool);
  ASSERT_EQ(ShapeMouse.clickState, ClickLineFirst);
  const IntPoint a = Screen({20, 10}), b = Screen({60, 10}), c = Screen({40, 40});
  // The 9 is the sum 5 + 4 of the two offsets; in a straight line the point is about 6.4 pixels
  // from a.
  const IntPoint near{a.x + 5, a.y - 4}; // 9 pixels away
  fit::AddMouseDown(ShapeLeftButton, 0, a.x, a.y);
  fit::AddMouseUp(ShapeLeftButton, 0, a.x, a.y);
  EXPECT_EQ(ShapeMouse.clickState, ClickLineNext);
  // Shift keeps the chain open after b and c. The later press without Shift ends it, giving the
  // lines a-b, b-c and c-a.
  for (IntPoint q : {b, c}) {
    fit::AddMouseDown(ShapeLeftButton, ShapeShift, q.x, q.y);
    EXPECT_EQ(ShapeMouse.clickState, ClickLineHeld);
    fit::AddMouseUp(ShapeLeftButton, ShapeShift, q.x, q.y);
  }
  fit::AddMouseDown(ShapeLeftButton, 0, near.x, near.y);
  EXPECT_EQ(ShapeMouse.clickState, ClickIdle);
  EXPECT_TRUE(FitWin.menusEnabled);
  std::vector<Curve*> lines = After(p, 4);
  ASSERT_EQ(lines.size(), 3u);
  for (Curve* l : lines)
    EXPECT_EQ(l->contour, lines[0]->contour);
  // Compared exactly: the last line takes over the first point's own coordinates, not those of the
  // pixel that was clicked nearby.
  EXPECT_EQ(lines[2]->endPoint.x, lines[0]->startPoint.x);
  EXPECT_EQ(lines[2]->endPoint.y, lines[0]->startPoint.y);
  EXPECT_TRUE(Equal2DTol(lines[0]->endPoint, lines[1]->startPoint, 1e-9));
  EXPECT_FALSE(ShapeCursorShown());
}

TEST_F(AddTest, TheSideToolPutsTheCornerAFifthOfTheDiagonalAway) {
  Panel2D* p = Rect(0, 0, 100, 100);
  OpenShapeEditor(p);
  Curve* bottom = p->firstCurve;
  ASSERT_EQ(bottom->startPoint.x, 0);
  ASSERT_EQ(bottom->endPoint.x, 100);
  ShapeEditor.curve = bottom;
  // Picks the corner at (0, 0), where the left side ends and the bottom side starts.
  ShapeEditor.atStart = true;
  fit::AddToolButtonClick(AddSideTool);
  IntPoint o = Screen({0, 0});
  fit::AddMouseDown(ShapeLeftButton, 0, o.x, o.y);
  Curve* side = ShapeEditor.curve;
  ASSERT_NE(side, bottom);
  // The diagonal runs from (100, 0) to (0, 100), and a fifth of it is (-20, 20), which is added to
  // the corner (0, 0).
  EXPECT_NEAR(side->startPoint.x, -20, 1e-9);
  EXPECT_NEAR(side->startPoint.y, 20, 1e-9);
  EXPECT_EQ(side->endPoint.x, 0);
  EXPECT_EQ(side->endPoint.y, 0);
  EXPECT_EQ(bottom->startPoint.x, 0); // the clicked side keeps its place
  Curve* left = findLastCurve(p->firstCurve);
  EXPECT_NEAR(left->endPoint.x, -20, 1e-9); // the neighbour is stretched to the new corner
  EXPECT_TRUE(side->isOutline);
}

TEST_F(AddTest, CrossAndCircleAreMarksOfTheirOwnContour) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  ShapeEditor.addRadius = 7;
  Curve* cross = AddMarkCurve(CrossCurveType, {10, 10});
  Curve* circle = AddMarkCurve(CircleCurveType, {30, 10});
  EXPECT_EQ(cross->outerSeam(), 10);
  EXPECT_EQ(circle->radius(), 7);
  EXPECT_NE(cross->contour, circle->contour);
  EXPECT_EQ(ShapeEditor.curve, circle);
  // The two pointers remember the latest mark and the one that was current before it.
  EXPECT_EQ(ShapeEditor.lastDuplicate, circle);
  EXPECT_EQ(ShapeEditor.duplicateSource, cross);
  EXPECT_FALSE(cross->selected);
}

} // namespace
