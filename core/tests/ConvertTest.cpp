/*
 * Checks how spline, B-spline, circle and cross curves become point lines, how line curves become
 * splines, and how a replacement takes its place in a doubly linked list. Curves are built by
 * LocalCurve with points relative to their chord, and Chain links them when a test needs
 * neighbours. The routines that replace a curve take the caller's pointer by reference, so the
 * tests go on through the updated pointer or the panel's firstCurve. Each test frees what it
 * built, by single curve or by whole list.
 */
#include "core/CurveConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Messages.h"
#include "platform/testing/ModalDriver.h"

namespace {

// A curve of the type over local points, its chord from s to e.
Curve* LocalCurve(uint8_t type, const std::vector<Point2D>& pts, Point2D s = {0, 0},
                  Point2D e = {1000, 0}) {
  Curve* c = newCurvePtr(type, 0, PenPlot, 1, static_cast<int32_t>(pts.size()), 1, 0, 0, nullptr);
  for (const Point2D& p : pts)
    AddPtToLineCurve(*CurvePoints(c), p, true);
  // The fit is worked out from the whole point array, so it waits until the last point is in; the
  // sampling and vToCoord checks rely on it.
  if (type == SplineCurveType) FitSpline(c->spline);
  c->startPoint = s;
  c->endPoint = e;
  return c;
}

// Links the curves in the given order, overwriting both links of each, and returns the head, or
// null for an empty vector. Each next starts as null and is filled in by the following round, so
// the last one ends the list.
Curve* Chain(const std::vector<Curve*>& curves) {
  Curve* last = nullptr;
  for (Curve* c : curves) {
    c->prev = last;
    c->next = nullptr;
    if (last) last->next = c;
    last = c;
  }
  return curves.empty() ? nullptr : curves.front();
}

// The stored points are relative to the chord, so the curve's current ends and normal are needed
// to place point i in the plane. The index is not checked.
Point2D GlobalPoint(Curve* c, int i) {
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  return UVToPoint2D(CurvePoints(c)->points[i], s, e, n);
}

void ExpectPoint(const Point2D& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST(ConvertTest, LineCopiesSampleSplinesWhereTheyBend) {
  // One semicircular arc: 25 pi points, every one on the circle.
  Curve* arc = LocalCurve(SplineCurveType, {{0, 0}, {0.5, 0.5}, {1, 0}});
  Curve* line = createLineCurve(arc, 0, false);
  ASSERT_EQ(line->curveType, LineCurveType);
  // 25 pi is 78.54, and the count is its whole part.
  ASSERT_EQ(line->line.count, 78);
  for (int i = 0; i < line->line.count; ++i)
    EXPECT_NEAR(Distance2D(line->line.points[i], {0.5, 0}), 0.5, 1e-9) << i;
  ExpectPoint(line->line.points[77], 1, 0);
  KillCurvePtr(line);
  KillCurvePtr(arc);

  // A flat spline keeps the 25 first samples.
  Curve* flat = LocalCurve(SplineCurveType, {{0, 0}, {0.3, 0}, {0.6, 0}, {1, 0}});
  line = createLineCurve(flat, 0, false);
  EXPECT_EQ(line->line.count, 25);
  // 25 samples leave 24 equal steps, and 16 / 384 is one of them, 1/24 of the chord.
  ExpectPoint(line->line.points[1], 16.0 / 384, 0);
  KillCurvePtr(line);
  KillCurvePtr(flat);

  // However it bends, a curve gives at most 98 points; one that bends hard at every scale
  // takes all 98.
  std::vector<Point2D> wave;
  for (int i = 0; i <= 100; ++i)
    wave.push_back({i / 100.0, (i % 2 ? 0.05 : -0.05)});
  for (uint8_t type : {SplineCurveType, BSplineCurveType}) {
    Curve* wavy = LocalCurve(type, wave);
    line = createLineCurve(wavy, 0, false);
    EXPECT_LE(line->line.count, 98);
    EXPECT_GT(line->line.count, 25);
    // Strictly rising x shows that halving blocks neither repeats a sample nor puts one out of
    // order.
    for (int i = 1; i < line->line.count; ++i)
      EXPECT_GT(line->line.points[i].x, line->line.points[i - 1].x);
    KillCurvePtr(line);
    KillCurvePtr(wavy);
  }
  Curve* tall = LocalCurve(BSplineCurveType, {{0, 0}, {0.5, 20}, {1, 0}});
  line = createLineCurve(tall, 0, false);
  EXPECT_EQ(line->line.count, 98);
  // The array has room for one point more than it holds, as with the five-point copy in the next
  // test.
  EXPECT_EQ(line->line.capacity, 99);
  KillCurvePtr(line);
  KillCurvePtr(tall);

  // A parabola strays from each block's chord by 1.39 mm, and by 0.35 mm from each half
  // block's: every block is halved once.
  Curve* bend = LocalCurve(BSplineCurveType, {{0, 0}, {0.5, 0.4}, {1, 0}});
  line = createLineCurve(bend, 0, false);
  // The curve is y = 0.8x(1 - x), which strays from a chord of width h by 0.2h². A block of 1/12
  // gives 0.2 / 144 of the 1000 mm chord, 1.39 mm; half of it gives a quarter of that. The 24
  // steps make 12 blocks of two, and halving adds two points to each: 49.
  EXPECT_EQ(line->line.count, 25 + 2 * 12);
  for (int i = 1; i < line->line.count - 1; ++i) {
    // The control points lie at x = 0, 0.5 and 1, so x equals the curve parameter and a sample's x
    // can be passed to FitBasis directly.
    Point2D on = FitBasis(bend->line.points, 3, line->line.points[i].x);
    EXPECT_NEAR(line->line.points[i].y, on.y, 1e-12) << i;
  }
  KillCurvePtr(line);
  KillCurvePtr(bend);

  Curve* straight = LocalCurve(SplineCurveType, {{0, 0}, {1, 0}});
  line = createLineCurve(straight, 0, false);
  EXPECT_EQ(line->line.count, 2);
  KillCurvePtr(line);
  KillCurvePtr(straight);
}

TEST(ConvertTest, LineCopiesOwnTheirPartsAndLeaveTheSourcesAlone) {
  Curve* src = LocalCurve(SplineCurveType, {{0, 0}, {0.25, 0.1}, {0.5, 0.05}, {1, 0}});
  SetCurveText(src, "LEECH");
  src->setNicks(new NickBlock{2, 5, 0.5});
  src->setAltCurve(newCurvePtr(CircleCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr));
  src->firstDxfLayer = new LayerIndexNode{3, nullptr};
  src->setOuterSeam(12);

  // With true as the last argument the source's own points are copied and the requested 7 has no
  // effect: four points stay four.
  Curve* kept = createLineCurve(src, 7, true);
  EXPECT_EQ(kept->line.count, 4);
  ExpectPoint(kept->line.points[1], 0.25, 0.1);
  EXPECT_EQ(kept->outerSeam(), 12);
  EXPECT_NE(kept->text(), src->text());
  EXPECT_EQ(*kept->text(), "LEECH");
  EXPECT_NE(kept->nicks(), src->nicks());
  EXPECT_EQ(kept->altCurve(), nullptr);
  EXPECT_EQ(kept->firstDxfLayer, nullptr);
  KillCurvePtr(kept);

  // With false, a count of 5 samples the spline at x = 0, 1/4, 1/2, 3/4 and 1.
  Curve* even = createLineCurve(src, 5, false);
  ASSERT_EQ(even->line.count, 5);
  EXPECT_EQ(even->line.capacity, 6);
  for (int i = 1; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(even->line.points[i].x, i / 4.0);
    EXPECT_DOUBLE_EQ(even->line.points[i].y, vToCoord(src->spline, i / 4.0));
  }
  KillCurvePtr(even);
  // Both copies are freed by now, so this read also depends on the text not having been shared
  // with them.
  EXPECT_EQ(*src->text(), "LEECH");
  KillCurvePtr(src);
}

TEST(ConvertTest, ReplacingACurveKeepsItsPlaceInTheList) {
  Curve* a = LocalCurve(LineCurveType, {{0, 0}, {1, 0}});
  Curve* b = LocalCurve(SplineCurveType, {{0, 0}, {0.3, 0.1}, {0.7, 0.1}, {1, 0}});
  Curve* c = LocalCurve(LineCurveType, {{0, 0}, {0.5, 0.2}, {1, 0}});
  b->firstDxfLayer = new LayerIndexNode{9, nullptr};
  Curve* head = Chain({a, b, c});

  // ConvertToLineCurve redirects b to the new curve; the former address is kept for comparison
  // only and must not be dereferenced.
  Curve* old = b;
  ConvertToLineCurve(head, b, 0, false);
  EXPECT_NE(b, old);
  EXPECT_EQ(b->curveType, LineCurveType);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->prev, b);
  // Unlike createLineCurve, which leaves the copy's layer list empty, replacing a curve hands the
  // list on to the new one.
  ASSERT_NE(b->firstDxfLayer, nullptr);
  EXPECT_EQ(b->firstDxfLayer->index, 9);
  // Line curves are not the routine's business.
  ConvertToLineCurve(head, a, 0, false);
  EXPECT_EQ(head, a);

  a->setTangentAtEnd(1);
  LineCurveToSplineCurve(head, a, 0);
  EXPECT_EQ(head, a);
  EXPECT_EQ(a->curveType, SplineCurveType);
  EXPECT_EQ(a->tangentAtEnd(), 0);
  EXPECT_EQ(a->spline.count, 2);
  EXPECT_EQ(a->next, b);

  LineCurveToSplineCurve(head, c, 5);
  ASSERT_EQ(c->spline.count, 5);
  // Five points lie at quarters of the chord, so this one is half way along the segment from (0,
  // 0) to (0.5, 0.2).
  ExpectPoint(c->spline.points[1], 0.25, 0.1);
  ExpectPoint(c->spline.points[2], 0.5, 0.2);
  ExpectPoint(c->spline.points[4], 1, 0);
  EXPECT_EQ(b->next, c);

  Panel2D panel;
  panel.firstCurve = head;
  LineCurveToLineCurve(&panel, b, 3);
  EXPECT_EQ(b->line.count, 3);
  EXPECT_EQ(a->next, b);
  // The curve to replace is also the list head, so both references have to be updated. The
  // variables a and head are not, and the rest of the test goes by first and panel.firstCurve.
  Curve* first = panel.firstCurve;
  ConvertToLineCurve(panel.firstCurve, first, 0, true);
  EXPECT_EQ(panel.firstCurve, first);
  LineCurveToLineCurve(&panel, first, 4);
  EXPECT_EQ(panel.firstCurve, first);
  EXPECT_EQ(first->line.count, 4);
  ExpectPoint(first->line.points[2], 2.0 / 3, 0);
  KillCurveList(panel.firstCurve);
}

TEST(ConvertTest, CrossesAndCirclesBecomeTwoShortLines) {
  Curve* circle = newCurvePtr(CircleCurveType, 0, 0, 1, 0, 0, 0, 0, nullptr);
  circle->setRadius(50);
  circle->startPoint = {100, 100};
  Curve* cross = newCurvePtr(CrossCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr);
  cross->startPoint = {0, 0};
  Panel2D panel;
  panel.firstCurve = Chain({circle, cross});

  // The circle heads the list, so the panel's firstCurve must move to the first of the two lines,
  // and the second must be linked in before the cross.
  crossOrCircle(&panel, circle);
  ASSERT_EQ(panel.firstCurve, circle);
  Curve* across = circle;
  Curve* up = across->next;
  ExpectPoint(across->startPoint, 95, 100);
  ExpectPoint(across->endPoint, 105, 100);
  ExpectPoint(up->startPoint, 100, 95);
  ExpectPoint(up->endPoint, 100, 105);
  EXPECT_EQ(across->isOutline, 1);
  EXPECT_EQ(up->prev, across);
  EXPECT_EQ(up->next, cross);
  EXPECT_EQ(cross->prev, up);

  crossOrCircle(&panel, cross);
  EXPECT_EQ(up->next, cross);
  // The outline flag follows the curve replaced: 1 on the lines from the circle, 0 on those from
  // the cross.
  EXPECT_EQ(cross->isOutline, 0);
  EXPECT_EQ(cross->next->next, nullptr);

  // The answer has to be queued before the call, since up is already a line and makes the routine
  // raise its message. No answers pending at the end shows that the message did appear.
  uitest::AnswerMessage("1 in crossOrCircle");
  crossOrCircle(&panel, up);
  KillCurveList(panel.firstCurve);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

// A straight neighbour from (-100, 0) to (0, 0), then a four-point line that leaves the
// joint at 45 degrees.
struct EndFixture {
  Curve* neighbour = LocalCurve(LineCurveType, {{0, 0}, {1, 0}}, {-100, 0}, {0, 0});
  // Starts without points because the constructor gets them in global coordinates. The ends are
  // fixed here, so the points passed in should begin at (0, 0) and finish at (30, 20).
  Curve* curve = LocalCurve(LineCurveType, {}, {0, 0}, {30, 20});
  EndFixture(std::vector<Point2D> global) {
    for (const Point2D& p : global)
      AddPtToLineCurve(curve->line, p, true);
    // Conversion needs the chord's ends, which are already set, and has to follow the last added
    // point.
    GlobalToLocalArray(curve);
    neighbour->contour = curve->contour = 1;
    Chain({neighbour, curve});
  }
  // The neighbour is the list head, so freeing from it takes the curve along.
  ~EndFixture() { KillCurveList(neighbour); }
};

TEST(ConvertTest, EndSegmentsFollowTheirNeighbours) {
  // The first segment's length, from (0, 0) to (10, 10). With four points the second one swings
  // round the start at this distance and the third stays put.
  const double len = std::sqrt(200.0);
  {
    EndFixture f({{0, 0}, {10, 10}, {20, 15}, {30, 20}});
    EXPECT_FALSE(ApplyLineEndConditions(f.curve));
    f.curve->setTangentAtStart(1);
    EXPECT_TRUE(HasLineEndCondition(f.curve, true));
    EXPECT_FALSE(HasLineEndCondition(f.curve, false));
    EXPECT_TRUE(ApplyLineEndConditions(f.curve));
    ExpectPoint(GlobalPoint(f.curve, 1), len, 0);
    ExpectPoint(GlobalPoint(f.curve, 0), 0, 0);
    ExpectPoint(GlobalPoint(f.curve, 2), 20, 15);
  }
  {
    EndFixture f({{0, 0}, {10, 10}, {20, 15}, {30, 20}});
    f.curve->setRightAngleAtStart(1);
    EXPECT_TRUE(ApplyLineEndConditions(f.curve));
    ExpectPoint(GlobalPoint(f.curve, 1), 0, len);
  }
  {
    // Three points: the middle moves along the line from the far end through it.
    EndFixture f({{0, 0}, {10, 10}, {30, 20}});
    f.curve->setRightAngleAtStart(1);
    EXPECT_TRUE(ApplyLineEndConditions(f.curve));
    // The line from (30, 20) through (10, 10) falls 1 for every 2 in x, so it meets the
    // perpendicular x = 0 at y = 5. It would meet the tangent y = 0 only at x = -10, behind the
    // start.
    ExpectPoint(GlobalPoint(f.curve, 1), 0, 5);
    // The tangent would need the middle point behind the start: nothing changes.
    f.curve->setRightAngleAtStart(0);
    f.curve->setTangentAtStart(1);
    EXPECT_FALSE(ApplyLineEndConditions(f.curve));
    ExpectPoint(GlobalPoint(f.curve, 1), 0, 5);
  }
  {
    // No neighbour of the same contour: nothing to follow.
    EndFixture f({{0, 0}, {10, 10}, {20, 15}, {30, 20}});
    f.curve->setTangentAtStart(1);
    f.neighbour->contour = 2;
    EXPECT_FALSE(ApplyLineEndConditions(f.curve));
  }
}

TEST(ConvertTest, ConnectedCurvesCloseThroughTheContour) {
  // A triangle of one contour, then a curve of another contour.
  Curve* a = LocalCurve(LineCurveType, {{0, 0}, {1, 0}}, {0, 0}, {10, 0});
  Curve* b = LocalCurve(LineCurveType, {{0, 0}, {1, 0}}, {10, 0}, {0, 10});
  Curve* c = LocalCurve(LineCurveType, {{0, 0}, {1, 0}}, {0, 10}, {0, 0});
  Curve* d = LocalCurve(LineCurveType, {{0, 0}, {1, 0}}, {0, 0}, {5, 5});
  a->contour = b->contour = c->contour = 3;
  d->contour = 4;
  Curve* head = Chain({a, b, c, d});
  EXPECT_EQ(FindConnectedCurve(b, true, 0.00001), a);
  EXPECT_EQ(FindConnectedCurve(b, false, 0.00001), c);
  // The head has no predecessor in the list, so the search goes round to the contour's last curve,
  // whose end meets this start.
  EXPECT_EQ(FindConnectedCurve(a, true, 0.00001), c);
  EXPECT_EQ(FindConnectedCurve(c, false, 0.00001), a);
  // The start of d touches both a and c at (0, 0), but they belong to another contour.
  EXPECT_EQ(FindConnectedCurve(d, true, 0.00001), nullptr);
  c->endPoint = {0, 1};
  EXPECT_EQ(FindConnectedCurve(a, true, 0.00001), nullptr);
  // The gap between (0, 1) and (0, 0) is 1, which fits within a tolerance of 2.
  EXPECT_EQ(FindConnectedCurve(a, true, 2), c);
  KillCurveList(head);
}

TEST(ConvertTest, AnglesAndPerpendicularCrossings) {
  Curve* c = LocalCurve(LineCurveType, {{0, 0}, {10, 0}, {20, 1}, {30, 1}});
  // The bends are atan(1 / 10), about 5.7 degrees, between the two limits tried.
  EXPECT_TRUE(LineCurveAnglesWithin(c, 10));
  EXPECT_FALSE(LineCurveAnglesWithin(c, 5));
  EXPECT_FALSE(LineCurveAnglesWithin(nullptr, 90));

  Point2D x;
  int32_t seg;
  double t;
  // A vertical line through x = 15 crosses the second segment half way.
  EXPECT_TRUE(IntersectLineCurvePerpendicular(c, {1, 0}, {15, 7}, x, seg, t));
  EXPECT_EQ(seg, 2);
  EXPECT_NEAR(t, 0.5, 1e-12);
  ExpectPoint(x, 15, 0.5);
  // On a miss the outputs are still set: segment 1, t = 0 and the curve's first point.
  EXPECT_FALSE(IntersectLineCurvePerpendicular(c, {1, 0}, {40, 0}, x, seg, t));
  EXPECT_EQ(seg, 1);
  EXPECT_EQ(t, 0);
  ExpectPoint(x, 0, 0);
  KillCurvePtr(c);
}

TEST(ConvertTest, ShapeCurvesOfNewPanels) {
  Panel2D panel;
  MakeShapeCurves(&panel, 2, 1000, 500);
  const Point2D corners[4] = {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}};
  int i = 0;
  for (Curve* c = panel.firstCurve; c; c = c->next, ++i) {
    // Stops a list that is too long before corners is read past its end.
    ASSERT_LT(i, 4);
    EXPECT_EQ(c->outerSeam(), 10);
    EXPECT_EQ(c->isOutline, 1);
    ExpectPoint(c->startPoint, corners[i].x, corners[i].y);
    ExpectPoint(c->endPoint, corners[(i + 1) % 4].x, corners[(i + 1) % 4].y);
    if (c->next) {
      EXPECT_EQ(c->next->prev, c);
    }
  }
  EXPECT_EQ(i, 4);

  // A circle appended after the rectangle: four spline quarters on the circle.
  MakeShapeCurves(&panel, 1, 200, 0);
  Curve* q = panel.firstCurve;
  for (int k = 0; k < 4; ++k)
    q = q->next;
  for (int k = 0; k < 4; ++k, q = q->next) {
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->curveType, SplineCurveType);
    Point2D s, e, n;
    GetCurveEnds(q, s, e, n);
    // Steps of 0.125 add up exactly in binary, so t = 1 is among the nine samples. The distance is
    // taken from the origin, the circle's centre.
    for (double t = 0; t <= 1.0001; t += 0.125)
      EXPECT_NEAR(Length2D(EvalSplineGlobal(q->spline, s, e, n, t)), 200, 1e-3) << k << " " << t;
  }
  EXPECT_EQ(q, nullptr);
  KillCurveList(panel.firstCurve);
}

} // namespace
