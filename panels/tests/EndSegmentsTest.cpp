/*
 * Checks how the curve chain of a closed outline changes at curve ends. SplitOffEndSegment breaks
 * a straight piece off a longer line, and LinkCurveAtEnd puts a new curve beside an existing one
 * and moves the adjoining ends to meet it. Every test builds a fresh Outline, edits it, then reads
 * list order, links and end points.
 */
#include "panels/EndSegments.h"
#include "testing/PanelBuilders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A line curve in chord-local form over global points.
Curve* Line(const std::vector<Point2D>& pts, int32_t contour) {
  return testsupport::ChordLine(pts, {.pen = PenCut, .outline = 1, .contour = contour});
}

// Works for line curves only, as it reads c->line directly; i must lie below the line's point
// count.
Point2D GlobalPoint(Curve* c, int i) {
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  return UVToPoint2D(c->line.points[i], s, e, n);
}

void ExpectPoint(const Point2D& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// A closed outline: the bottom, a four-point line up the right side and across the top,
// and the left side down.
struct Outline {
  Panel2D panel;
  Curve* bottom = Line({{0, 0}, {100, 0}}, 0);
  Curve* bend = Line({{100, 0}, {100, 50}, {60, 80}, {0, 80}}, 0);
  Curve* left = Line({{0, 80}, {0, 0}}, 0);
  Outline() {
    panel.firstCurve = bottom;
    InsertCurveAfter(bend, bottom);
    InsertCurveAfter(left, bend);
  }
  // Frees whatever hangs on the head by then, so curves that a test links in belong to the outline
  // and must not be freed separately.
  ~Outline() { KillCurveList(panel.firstCurve); }
  std::vector<Curve*> Items() const {
    std::vector<Curve*> out;
    for (Curve* c = panel.firstCurve; c; c = c->next)
      out.push_back(c);
    return out;
  }
};

TEST(EndSegmentsTest, SplittingOffTheFirstSegment) {
  Outline o;
  Curve* c = o.bend;
  SplitOffEndSegment(&o.panel, c, true);
  std::vector<Curve*> items = o.Items();
  ASSERT_EQ(items.size(), 4u);
  Curve* straight = items[1];
  ASSERT_EQ(items[2], o.bend);
  // The corner at (100, 50) is held by both parts, so four points become two and three.
  EXPECT_EQ(straight->line.count, 2);
  EXPECT_EQ(o.bend->line.count, 3);
  ExpectPoint(straight->startPoint, 100, 0);
  ExpectPoint(straight->endPoint, 100, 50);
  ExpectPoint(o.bend->startPoint, 100, 50);
  ExpectPoint(GlobalPoint(o.bend, 1), 60, 80);
  ExpectPoint(o.bend->endPoint, 0, 80);
  ExpectPoint(o.bottom->endPoint, 100, 0);
  for (Curve* k : {straight, o.bend}) {
    EXPECT_EQ(k->contour, 0);
    EXPECT_EQ(k->penStyle, PenCut);
    EXPECT_EQ(k->isOutline, 1);
  }
  EXPECT_EQ(straight->prev, o.bottom);
  EXPECT_EQ(o.bend->prev, straight);
}

TEST(EndSegmentsTest, SplittingOffTheLastSegmentAndTwoPointLines) {
  Outline o;
  Curve* c = o.bend;
  SplitOffEndSegment(&o.panel, c, false);
  std::vector<Curve*> items = o.Items();
  ASSERT_EQ(items.size(), 4u);
  // Splitting at the far end puts the new piece behind the bend instead of before it.
  Curve* straight = items[2];
  ExpectPoint(straight->startPoint, 60, 80);
  ExpectPoint(straight->endPoint, 0, 80);
  ExpectPoint(o.bend->endPoint, 60, 80);
  ExpectPoint(o.left->startPoint, 0, 80);
  EXPECT_EQ(straight->next, o.left);
  EXPECT_EQ(o.left->prev, straight);

  c = o.left;
  // A line of two points is already a single segment, so the call must leave the list and the line
  // as they were.
  SplitOffEndSegment(&o.panel, c, true);
  EXPECT_EQ(o.Items().size(), 4u);
  EXPECT_EQ(o.left->line.count, 2);
}

TEST(EndSegmentsTest, LinkingJoinsTheNeighbourToTheNewCurve) {
  Outline o;
  // A corner piece put before the bottom, which is the head: the outline closes through the
  // left side, which now ends where the piece starts.
  Curve* corner = NewStraightLineCurve({0, 10}, {10, 0});
  LinkCurveAtEnd(&o.panel, o.bottom, true, corner);
  EXPECT_EQ(o.panel.firstCurve, corner);
  EXPECT_EQ(corner->prev, nullptr);
  EXPECT_EQ(corner->next, o.bottom);
  EXPECT_EQ(o.bottom->prev, corner);
  ExpectPoint(o.left->endPoint, 0, 10);
  ExpectPoint(o.bottom->startPoint, 10, 0);

  Curve* top = NewStraightLineCurve({100, 40}, {100, 60});
  // Here the new curve goes after the bottom, inside the list, so both neighbours give up the
  // shared corner (100, 0) for the ends of the new piece.
  LinkCurveAtEnd(&o.panel, o.bottom, false, top);
  EXPECT_EQ(o.bottom->next, top);
  EXPECT_EQ(top->next, o.bend);
  ExpectPoint(o.bottom->endPoint, 100, 40);
  ExpectPoint(o.bend->startPoint, 100, 60);
}

} // namespace
