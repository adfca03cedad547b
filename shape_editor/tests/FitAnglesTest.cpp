/*
 * Checks the corner angle, the direction of a free line and the grouping commands on small shapes
 * whose results can be worked out by hand. ShapeEditor.curve and ShapeEditor.atStart name the
 * corner or end a command works on, so they are set after the editor is opened and before the
 * call. For corners, FindCornerAngle first fills a CornerAngle, which SetCornerAngle then applies.
 * Answers to message boxes and dialogs are registered before the call that brings them up.
 */
#include "shape_editor/FitAngles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shape_editor/FitGroup.h"
#include "shape_editor/fitAngleForms.h"
#include "shape_editor/tests/ShapeFixture.h"
#include "testing/PanelBuilders.h"

namespace {

using AngleTest = ShapeFixture;

double Angle(const Point2D& a, const Point2D& b, const Point2D& c) {
  // The angle at b between b-a and b-c, degrees.
  double u = std::atan2(a.y - b.y, a.x - b.x), v = std::atan2(c.y - b.y, c.x - b.x);
  // The raw difference can reach 360 degrees and is folded back into 0 to 180: directions of 170
  // and -170 degrees differ by 340, which gives 20.
  double d = std::fabs(u - v) * 180 / M_PI;
  return d > 180 ? 360 - d : d;
}

// A right corner of a 100 mm square set to 120 degrees.
TEST_F(AngleTest, CornerAngleBySelectedPointOrOtherEnd) {
  for (bool otherEnd : {false, true}) {
    Panel2D* p = Rect(0, 0, 100, 100);
    OpenShapeEditor(p);
    Curve* bottom = p->firstCurve; // (0,0)-(100,0)
    Curve* right = bottom->next;   // (100,0)-(100,100)
    Curve* left = findLastCurve(p->firstCurve);
    ShapeEditor.curve = bottom;
    // The bottom side's end is current, so the corner is the one at (100, 0) shared with the right
    // side.
    ShapeEditor.atStart = false;
    CornerAngle k;
    ASSERT_TRUE(FindCornerAngle(k));
    // With two straight sides the chords make up the whole angle, so the deviation is zero.
    EXPECT_NEAR(k.chordAngle, 90, 1e-9);
    EXPECT_NEAR(k.deviation, 0, 1e-9);
    ASSERT_TRUE(SetCornerAngle(k, 120, otherEnd));
    EXPECT_NEAR(Angle(bottom->startPoint, bottom->endPoint, right->endPoint), 120, 1e-6)
        << otherEnd;
    EXPECT_NEAR(Distance2D(bottom->startPoint, bottom->endPoint), 100, 1e-6) << otherEnd;
    if (!otherEnd) {
      // The side turned by 30 degrees about the corner; the side joined at its far end follows.
      EXPECT_NEAR(bottom->startPoint.x, 100 - 100 * std::cos(M_PI / 6), 1e-6);
      // Going from 90 to 120 degrees swings the bottom side by 30 degrees, and its far end drops
      // by 100 * sin 30 = 50.
      EXPECT_NEAR(bottom->startPoint.y, -50, 1e-6);
      EXPECT_TRUE(Equal2DTol(left->endPoint, bottom->startPoint, 1e-9));
      EXPECT_EQ(right->endPoint.y, 100);
    } else {
      // Both far ends stay; the neighbour's length changes.
      EXPECT_EQ(bottom->startPoint.x, 0);
      EXPECT_EQ(bottom->startPoint.y, 0);
      EXPECT_EQ(right->endPoint.x, 100);
      EXPECT_EQ(right->endPoint.y, 100);
      EXPECT_TRUE(Equal2DTol(right->startPoint, bottom->endPoint, 1e-9));
      // The far ends (0, 0) and (100, 100) stay, and so does the bottom side's length of 100. For
      // the right side's length x the law of cosines gives 20000 = 10000 + x * x + 100 * x, so x
      // is about 61.8.
      EXPECT_NEAR(Distance2D(right->startPoint, right->endPoint), (-100 + std::sqrt(50000.0)) / 2,
                  1e-6);
    }
    // The editor still works on this panel, so it is closed before the panel list is freed for the
    // next round.
    CloseShapeEditor(false);
    KillPanelList(NestList);
  }
}

TEST_F(AngleTest, AnAngleNoTriangleReachesLeavesTheShape) {
  Panel2D* p = Rect(0, 0, 200, 100);
  // The far ends (0, 50) and (40, 60) are about 41 mm apart. With a right angle at the corner and
  // this side kept at 100 mm, they would have to be at least 100 mm apart, so no triangle exists.
  Curve* a = AddInternal(p, {0, 50}, {100, 50}, PenPlot, 2);
  Curve* b = AddInternal(p, {100, 50}, {40, 60}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = a;
  ShapeEditor.atStart = false;
  CornerAngle k;
  ASSERT_TRUE(FindCornerAngle(k));
  uitest::AnswerMessage("Can not retain length of adjacent side");
  EXPECT_FALSE(SetCornerAngle(k, 90, true));
  EXPECT_EQ(a->endPoint.x, 100);
  EXPECT_EQ(b->startPoint.x, 100);
}

TEST_F(AngleTest, TheDirectionDialogTurnsAFreeLine) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* l = AddInternal(p, {20, 20}, {80, 20}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = l;
  ShapeEditor.atStart = true;
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TEndAngle&>(f);
        d.EditAngle->setText("90");
        // Qt's setText clears the modified flag, so it is set afterwards to make the value count
        // as typed.
        d.EditAngle->setModified(true);
        d.OK->click();
      },
      "TEndAngle");
  EXPECT_TRUE(AskEndAngle());
  // The start is current and stays put, so the 60 mm line swings up from (20, 20) to end at (20,
  // 80).
  EXPECT_NEAR(l->endPoint.x, 20, 1e-9);
  EXPECT_NEAR(l->endPoint.y, 80, 1e-9);
}

// ---- The grouping dialog

Curve* LineOf(Panel2D* p, std::vector<Point2D> pts, int32_t contour) {
  return testsupport::AppendCurve(p, testsupport::ChordLine(pts, {.contour = contour}));
}

TEST_F(AngleTest, IncreaseAndDecreaseMovePointsBetweenCurves) {
  Panel2D* p = Rect(0, 0, 300, 200);
  Curve* a = LineOf(p, {{10, 10}, {20, 12}, {30, 10}}, 2);
  Curve* b = LineOf(p, {{30, 10}, {40, 12}, {50, 10}}, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = a;
  ShapeEditor.atStart = false;
  // The neighbour's second point (40, 12) moves over, so the counts go from 3 and 3 to 4 and 2.
  ASSERT_TRUE(IncreaseCurve());
  EXPECT_EQ(a->line.count, 4);
  EXPECT_EQ(a->endPoint.x, 40);
  EXPECT_EQ(b->line.count, 2);
  EXPECT_EQ(b->startPoint.x, 40);
  ASSERT_TRUE(IncreaseCurve()); // the neighbour down to two points goes
  EXPECT_EQ(a->line.count, 5);
  // From here on b must not be touched, since its curve has left the list.
  EXPECT_EQ(a->endPoint.x, 50);
  EXPECT_EQ(a->next, nullptr);
  // Decrease splits the end segment off as a straight curve.
  ASSERT_TRUE(DecreaseCurve());
  EXPECT_EQ(a->line.count, 4);
  EXPECT_EQ(a->next->line.count, 2);
  EXPECT_EQ(a->next->endPoint.x, 50);
  // Repeats the splitting until each curve is a single segment of two points.
  DecreaseAllCurves();
  for (Curve* c = p->firstCurve; c; c = c->next)
    EXPECT_EQ(CurvePoints(c)->count, 2);
}

TEST_F(AngleTest, BSplineCornerBetweenTwoStraightSides) {
  // A straight side between two sides turning the same way: three control points, the middle
  // one where the directions from the neighbours' far ends cross.
  Panel2D* p = Rect(0, 0, 300, 200);
  Curve* in = LineOf(p, {{0, 0}, {100, 0}}, 2);
  Curve* mid = LineOf(p, {{100, 0}, {150, 50}}, 2);
  Curve* out = LineOf(p, {{150, 50}, {150, 150}}, 2);
  static_cast<void>(in);
  static_cast<void>(out);
  OpenShapeEditor(p);
  ShapeEditor.curve = mid;
  ASSERT_TRUE(MakeBSplineCorner(mid));
  // Read back from the editor instead of using mid, because the command may put another curve in
  // its place.
  Curve* c = ShapeEditor.curve;
  EXPECT_EQ(c->curveType, BSplineCurveType);
  ASSERT_EQ(c->line.count, 3);
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  Point2D m = UVToPoint2D(c->line.points[1], s, e, n);
  // The first side runs along y = 0 and the last one along x = 150, so their directions cross at
  // (150, 0).
  EXPECT_NEAR(m.x, 150, 1e-6);
  EXPECT_NEAR(m.y, 0, 1e-6);
  // A curve of three points must lose them first.
  Curve* bent = LineOf(p, {{0, 100}, {50, 120}, {100, 100}}, 3);
  uitest::AnswerMessage("Sorry - you need to remove the points in this curve first");
  EXPECT_FALSE(MakeBSplineCorner(bent));
}

TEST_F(AngleTest, MergeWithZeroDegreesJoinsNothing) {
  Panel2D* p = Rect(0, 0, 300, 200);
  LineOf(p, {{10, 10}, {50, 12}}, 2);
  LineOf(p, {{50, 12}, {90, 10}}, 2);
  OpenShapeEditor(p);
  int before = 0;
  for (Curve* c = p->firstCurve; c; c = c->next)
    ++before;
  // The two lines rise and fall by 2 mm in 40, a turn of about 5.7 degrees. A limit of 0 leaves
  // them apart, while 30 joins them and is still far below the outline's right angles.
  EXPECT_FALSE(MergeFlatSections(0));
  int after = 0;
  for (Curve* c = p->firstCurve; c; c = c->next)
    ++after;
  EXPECT_EQ(after, before);
  EXPECT_TRUE(MergeFlatSections(30));
}

} // namespace
