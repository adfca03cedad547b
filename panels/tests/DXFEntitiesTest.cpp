// Each DXF entity to its curves: lines, traces, arcs, circles, ellipses, splines, polylines
// with bulges, texts, and the limits of the entity buffers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "panels/dxf/DXFEntities.h"
#include "panels/dxf/DXFRead.h"
#include "panels/tests/DXFTestUtil.h"

using namespace dxftest;

namespace {

// Read gives its text to the parser and collects what lands in the global ImportCurves. It frees
// nothing itself, so a test that reads again kills the list first, after which the curve pointers
// from the earlier call are dead.
class DXFEntitiesTest : public ImportTest {
protected:
  // The curves of the drawing in the order their entities were read.
  std::vector<Curve*> Read(const std::string& body) {
    text_ = Entities(body);
    ParseDXF(text_);
    std::vector<Curve*> out;
    // The list has the newest curve at its head, so inserting each at the front restores the
    // reading order.
    for (Curve* c = ImportCurves; c; c = c->next)
      out.insert(out.begin(), c);
    return out;
  }
  std::string text_;
};

// Copies the points, so the result stays usable after the curve is killed.
std::vector<Point2D> PointsOf(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return std::vector<Point2D>(a->points, a->points + a->count);
}

// A tolerance of 0 demands equal coordinates, which the segment test at the end uses.
void ExpectPoint(const Point2D& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// Group 90 is the vertex count and bit 1 of group 70 closes the polyline. The coordinates are
// written with six decimals, exact for the whole numbers used here.
std::string LWPolyline(std::initializer_list<Point2D> pts, int flags, double firstBulge) {
  std::string s = Pairs(
      {{0, "LWPOLYLINE"}, {8, "0"}, {90, std::to_string(pts.size())}, {70, std::to_string(flags)}});
  bool first = true;
  for (const Point2D& p : pts) {
    s += Pairs({{10, std::to_string(p.x)}, {20, std::to_string(p.y)}});
    // Group 42 follows the coordinates of its vertex and bends the segment that starts there, here
    // the one from the first to the second vertex.
    if (first && firstBulge != 0) s += Pairs({{42, std::to_string(firstBulge)}});
    first = false;
  }
  return s;
}

TEST_F(DXFEntitiesTest, LineAndTrace) {
  auto curves = Read(Pairs({{0, "LINE"},
                            {8, "A"},
                            {10, "1"},
                            {20, "2"},
                            {11, "3"},
                            {21, "4"},
                            {0, "TRACE"},
                            {10, "0"},
                            {20, "0"},
                            {11, "10"},
                            {21, "0"},
                            {12, "10"},
                            {22, "10"},
                            {13, "0"},
                            {23, "10"}}));
  // One curve from the line and three from the trace, whose last corner is not joined to its
  // first.
  ASSERT_EQ(curves.size(), 4u);
  ExpectPoint(PointsOf(curves[0])[0], 1, 2);
  ExpectPoint(PointsOf(curves[0])[1], 3, 4);
  EXPECT_EQ(curves[0]->curveType, LineCurveType);
  EXPECT_EQ(curves[0]->penStyle, PenPlot);
  // The trace is the open chain of its corners 1-2, 2-3, 3-4.
  ExpectPoint(PointsOf(curves[1])[0], 0, 0);
  ExpectPoint(PointsOf(curves[3])[1], 0, 10);
}

TEST_F(DXFEntitiesTest, ArcsPassThroughTheirMiddleAndMirrorBelowThePlane) {
  // The first arc runs from 350 to 10 degrees, through zero. Its middle must lie at 0 degrees,
  // (10, 0); the plain mean of the angles, 180, would put it on the far side.
  auto curves = Read(Pairs({{0, "ARC"},
                            {10, "0"},
                            {20, "0"},
                            {40, "10"},
                            {50, "350"},
                            {51, "10"},
                            {0, "ARC"},
                            {10, "10"},
                            {20, "0"},
                            {40, "5"},
                            {50, "0"},
                            {51, "90"},
                            {230, "-1"}}));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0]->curveType, SplineCurveType);
  auto p = PointsOf(curves[0]);
  // An arc is stored as three points: start, middle and end.
  ASSERT_EQ(p.size(), 3u);
  ExpectPoint(p[0], 10 * std::cos(-10 * M_PI / 180), 10 * std::sin(-10 * M_PI / 180));
  ExpectPoint(p[1], 10, 0);
  ExpectPoint(p[2], 10 * std::cos(10 * M_PI / 180), 10 * std::sin(10 * M_PI / 180));
  // Seen from below, the arc around (10, 0) lies around (-10, 0).
  auto m = PointsOf(curves[1]);
  // A group 230 of -1 turns the plane over and x changes sign. The start (15, 0) becomes (-15, 0)
  // and the end (10, 5) becomes (-10, 5).
  ExpectPoint(m[0], -15, 0);
  ExpectPoint(m[2], -10, 5);
}

TEST_F(DXFEntitiesTest, CirclesKeepTheirForm) {
  auto curves = Read(Pairs({{0, "CIRCLE"},
                            {10, "5"},
                            {20, "6"},
                            {40, "7"},
                            {0, "CIRCLE"},
                            {10, "5"},
                            {20, "6"},
                            {40, "7"},
                            {230, "-1"},
                            {0, "ARC"},
                            {10, "0"},
                            {20, "0"},
                            {40, "3"},
                            {50, "0"},
                            {51, "360"}}));
  ASSERT_EQ(curves.size(), 3u);
  for (Curve* c : curves)
    EXPECT_EQ(c->curveType, CircleCurveType);
  EXPECT_DOUBLE_EQ(curves[0]->radius(), 7);
  // For a circle startPoint holds the centre, not a point on the rim. The second circle has the
  // same centre seen from below, so its x is -5.
  ExpectPoint(curves[0]->startPoint, 5, 6);
  EXPECT_DOUBLE_EQ(curves[0]->outerSeam(), 1.0);
  ExpectPoint(curves[1]->startPoint, -5, 6);
  // An arc of a whole turn is its circle.
  EXPECT_DOUBLE_EQ(curves[2]->radius(), 3);
}

TEST_F(DXFEntitiesTest, EllipsesAreSteppedByTheirSize) {
  // Groups 11 and 21 give the major axis as a vector from the centre, 40 the ratio of minor to
  // major, and 41 and 42 the start and end parameters in radians.
  auto full = Read(Pairs({{0, "ELLIPSE"},
                          {10, "0"},
                          {20, "0"},
                          {11, "50"},
                          {21, "0"},
                          {40, "0.5"},
                          {41, "0"},
                          {42, "6.283185307179586"}}));
  // A full turn comes out as 100 separate two-point curves, so curve 25 starts a quarter of the
  // way round, at the end of the minor axis: 50 * 0.5 = 25.
  ASSERT_EQ(full.size(), 100u);
  for (Curve* c : full)
    EXPECT_EQ(CurvePoints(c)->count, 2);
  ExpectPoint(PointsOf(full[25])[0], 0, 25, 1e-6);
  KillCurveList(ImportCurves);
  auto quarter = Read(Pairs({{0, "ELLIPSE"},
                             {10, "0"},
                             {20, "0"},
                             {11, "0"},
                             {21, "50"},
                             {40, "0.5"},
                             {41, "0"},
                             {42, "1.5707963267948966"}}));
  // A part of an ellipse is one curve through all its steps, unlike the full turn. With the major
  // axis along y, the quarter turn goes from (0, 50) to the left, to (-25, 0).
  ASSERT_EQ(quarter.size(), 1u);
  auto p = PointsOf(quarter[0]);
  EXPECT_EQ(p.size(), 78u);
  ExpectPoint(p.front(), 0, 50, 1e-6);
  ExpectPoint(p.back(), -25, 0, 1e-6);
  KillCurveList(ImportCurves);
  // An ellipse with a major axis of 0.1 makes no curve at all, which also leaves the list empty
  // for the next read.
  EXPECT_TRUE(Read(Pairs({{0, "ELLIPSE"}, {11, "0.1"}, {40, "1"}})).empty());
  // Seen from below the plane the parameter runs the other way round the major axis.
  auto below = Read(Pairs({{0, "ELLIPSE"},
                           {11, "50"},
                           {40, "0.5"},
                           {41, "0"},
                           {42, "1.5707963267948966"},
                           {230, "-1"}}));
  // The minor axis is the normal crossed with the major axis, times the ratio. (0, 0, -1) x (50,
  // 0, 0) is (0, -50, 0), so the quarter ends at (0, -25) and not at (0, 25).
  ASSERT_EQ(below.size(), 1u);
  ExpectPoint(PointsOf(below[0]).back(), 0, -25, 1e-6);
}

TEST_F(DXFEntitiesTest, AClampedCubicSplineIsOneCurveFromItsFirstToItsLastControlPoint) {
  // Group 71 is the degree, 72 the count of knots and 73 that of control points. The counts fit
  // each other: 4 points + degree 3 + 1 = 8 knots.
  std::string body = Pairs({{0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}});
  for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"})
    body += Pairs({{40, k}});
  body += Pairs({{10, "0"},
                 {20, "0"},
                 {10, "10"},
                 {20, "20"},
                 {10, "20"},
                 {20, "20"},
                 {10, "30"},
                 {20, "0"}});
  auto curves = Read(body);
  ASSERT_EQ(curves.size(), 1u);
  // Knots repeated four times at each end make the curve start and end on its outer control
  // points. The middle point is the one at parameter 0.5: x is (0 + 30 + 60 + 30) / 8 = 15 and y
  // is (0 + 60 + 60 + 0) / 8 = 15.
  auto p = PointsOf(curves[0]);
  ExpectPoint(p.front(), 0, 0);
  ExpectPoint(p.back(), 30, 0);
  // Bezier middle: (P0 + 3 P1 + 3 P2 + P3) / 8.
  ExpectPoint(p[p.size() / 2], 15, 15, 1e-9);
  EXPECT_FALSE(DXFReadProblem);
  EXPECT_EQ(curves[0]->penStyle, PenPlot);
}

// Weights are the spline's own; a knot vector or degree that does not fit its control
// points is replaced by open uniform knots and reported.
TEST_F(DXFEntitiesTest, SplinesCheckTheirDegreeAndKnotsAndForgetEarlierWeights) {
  // Groups 72 and 73 are left out, so the reader has to go by the knots and control points it
  // finds.
  auto spline = [](const char* degree, std::initializer_list<const char*> knots,
                   std::initializer_list<const char*> weights) {
    std::string s = Pairs({{0, "SPLINE"}, {71, degree}});
    for (const char* k : knots)
      s += Pairs({{40, k}});
    for (const char* w : weights)
      s += Pairs({{41, w}});
    s += Pairs({{10, "0"},
                {20, "0"},
                {10, "10"},
                {20, "20"},
                {10, "20"},
                {20, "20"},
                {10, "30"},
                {20, "0"}});
    return s;
  };
  const auto clamped = {"0", "0", "0", "0", "1", "1", "1", "1"};
  auto plain = Read(spline("3", clamped, {}));
  // The point is copied out before the list is killed, as the later reads are measured against it.
  Point2D plainMiddle = PointsOf(plain[0])[PointsOf(plain[0]).size() / 2];
  KillCurveList(ImportCurves);

  // Weights of 5 on the two upper points pull the middle up from y = 15 to (300 + 300) / 32 =
  // 18.75, well over the margin of 1. The second spline has no weights and must come back to the
  // plain middle, so the first one's weights may not carry over.
  auto two = Read(spline("3", clamped, {"1", "5", "5", "1"}) + spline("3", clamped, {}));
  ASSERT_EQ(two.size(), 2u);
  auto weighted = PointsOf(two[0]);
  EXPECT_GT(weighted[weighted.size() / 2].y, plainMiddle.y + 1);
  auto after = PointsOf(two[1]);
  ExpectPoint(after[after.size() / 2], plainMiddle.x, plainMiddle.y);
  EXPECT_FALSE(DXFReadProblem);

  struct Case {
    const char* degree;
    std::vector<const char*> knots;
  };
  // The four ways to misfit four control points: too few knots, knots that go down from 1 to 0, a
  // degree too high for the points, and a degree of 0.
  for (const Case& bad :
       {Case{"3", {"0", "0", "1", "1"}}, Case{"3", {"0", "0", "0", "0", "1", "0", "1", "1"}},
        Case{"9", {}}, Case{"0", {}}}) {
    KillCurveList(ImportCurves);
    std::string s = Pairs({{0, "SPLINE"}, {71, bad.degree}});
    for (const char* k : bad.knots)
      s += Pairs({{40, k}});
    s += Pairs({{10, "0"},
                {20, "0"},
                {10, "10"},
                {20, "20"},
                {10, "20"},
                {20, "20"},
                {10, "30"},
                {20, "0"}});
    auto curves = Read(s);
    ASSERT_FALSE(curves.empty()) << bad.degree;
    EXPECT_TRUE(DXFReadProblem) << bad.degree;
    // Open uniform knots still tie the ends to the first and last control points. The replacement
    // may give several curves, so the start is taken from the first and the end from the last.
    ExpectPoint(PointsOf(curves.front()).front(), 0, 0);
    ExpectPoint(PointsOf(curves.back()).back(), 30, 0);
    // The pen marks each curve of a repaired spline, not just its first.
    for (Curve* c : curves)
      EXPECT_EQ(c->penStyle, PenPlotBack);
  }
}

// A spline read after others gives the points it gives read alone, whether the ones before
// had its knots and degree (with other control points and weights) or other knots of the
// same count, or another degree.
TEST_F(DXFEntitiesTest, ASplineAfterOthersHasThePointsItHasAlone) {
  auto spline = [](const char* degree, std::initializer_list<const char*> knots,
                   std::initializer_list<const char*> weights, double scale) {
    std::string s = Pairs({{0, "SPLINE"}, {71, degree}});
    for (const char* k : knots)
      s += Pairs({{40, k}});
    for (const char* w : weights)
      s += Pairs({{41, w}});
    // Five control points need 9 knots at degree 3 and 8 at degree 2, and the lists below have
    // those counts.
    const double cp[5][2] = {{0, 0}, {10, 20}, {20, 20}, {30, 0}, {45, 15}};
    for (const auto& p : cp)
      s += Pairs({{10, std::to_string(p[0] * scale)}, {20, std::to_string(p[1] * scale)}});
    return s;
  };
  // The order makes each spline differ from the one before it in some way: first new weights and
  // size, then one knot value with the count unchanged, then the degree. The last goes back to the
  // knots of the first at half the size, after others have come between.
  const std::vector<std::string> splines = {
      spline("3", {"0", "0", "0", "0", "1", "2", "2", "2", "2"}, {}, 1),
      spline("3", {"0", "0", "0", "0", "1", "2", "2", "2", "2"}, {"1", "4", "1", "2", "1"}, 3),
      spline("3", {"0", "0", "0", "0", "3", "4", "4", "4", "4"}, {}, 1),
      spline("2", {"0", "0", "0", "1", "2", "3", "3", "3"}, {}, 2),
      spline("3", {"0", "0", "0", "0", "1", "2", "2", "2", "2"}, {}, 0.5)};
  std::vector<std::vector<Point2D>> alone;
  // Each spline is parsed by itself on an empty list and its points are copied, so they outlive
  // the next kill.
  for (const std::string& s : splines) {
    KillCurveList(ImportCurves);
    std::vector<Point2D> points;
    for (const Curve* c : Read(s))
      for (const Point2D& p : PointsOf(c))
        points.push_back(p);
    alone.push_back(points);
  }
  KillCurveList(ImportCurves);
  std::string all;
  for (const std::string& s : splines)
    all += s;
  std::vector<Point2D> together;
  for (const Curve* c : Read(all))
    for (const Point2D& p : PointsOf(c))
      together.push_back(p);
  std::vector<Point2D> expected;
  for (const auto& points : alone)
    expected.insert(expected.end(), points.begin(), points.end());
  // Equal counts are required first, because the loop indexes both lists.
  ASSERT_EQ(together.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Compared exactly, without a tolerance: the same input through the same arithmetic gives the
    // same bits, so even a small trace of an earlier spline would show.
    EXPECT_EQ(together[i].x, expected[i].x) << i;
    EXPECT_EQ(together[i].y, expected[i].y) << i;
  }
  EXPECT_FALSE(DXFReadProblem);
}

// Open (unclamped) knots: only the spans over which the basis is complete are drawn.
TEST_F(DXFEntitiesTest, AnUnclampedSplineIsDrawnOverItsDomainOnly) {
  std::string s = Pairs({{0, "SPLINE"}, {71, "3"}});
  // The knots 0 to 7 have no repeats. For a cubic with four control points the basis is complete
  // just between knots 3 and 4, a single span and so one curve.
  for (int k = 0; k < 8; ++k)
    s += Pairs({{40, std::to_string(k)}});
  s += Pairs({{10, "0"},
              {20, "0"},
              {10, "60"},
              {20, "60"},
              {10, "120"},
              {20, "0"},
              {10, "180"},
              {20, "60"}});
  auto curves = Read(s);
  ASSERT_EQ(curves.size(), 1u);
  // The uniform cubic runs from (P0 + 4 P1 + P2) / 6 to (P1 + 4 P2 + P3) / 6.
  ExpectPoint(PointsOf(curves[0]).front(), 60, 40);
  // Worked out, the start is ((0 + 240 + 120) / 6, (0 + 240 + 0) / 6) = (60, 40) and the end ((60
  // + 480 + 180) / 6, (60 + 0 + 60) / 6) = (120, 20). The curve touches neither outer control
  // point.
  ExpectPoint(PointsOf(curves[0]).back(), 120, 20);
  EXPECT_FALSE(DXFReadProblem);
}

TEST_F(DXFEntitiesTest, ABulgeOfOneIsAHalfCircleOfTheStepsOfItsRadius) {
  // A bulge is the tangent of a quarter of the arc's angle, so 1 stands for 180 degrees. Between
  // (0, 0) and (100, 0) that is a half circle around (50, 0) with radius 50.
  auto curves = Read(LWPolyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, 1.0));
  // 152 steps of the half circle, then the three straight sides of the closed square.
  ASSERT_EQ(curves.size(), 155u);
  // A positive bulge turns counterclockwise from its vertex, so the arc passes below the x axis.
  // With 152 steps, an even number, one point falls on the very bottom at y = -50.
  double lowest = 0;
  for (int i = 0; i < 152; ++i)
    for (const Point2D& p : PointsOf(curves[i])) {
      EXPECT_NEAR(Distance2D(p, {50, 0}), 50, 1e-9);
      lowest = std::min(lowest, p.y);
    }
  EXPECT_NEAR(lowest, -50, 1e-9);
  // The last step of the arc must land on the second vertex, where the straight sides take over.
  // Curve 154 is the closing side.
  ExpectPoint(PointsOf(curves[151])[1], 100, 0);
  ExpectPoint(PointsOf(curves[154])[1], 0, 0);
}

TEST_F(DXFEntitiesTest, AClosedPolylineOfFourVerticesEndsAtItsFirst) {
  auto lw = Read(LWPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, 0));
  ASSERT_EQ(lw.size(), 4u);
  ExpectPoint(PointsOf(lw[3])[1], 0, 0);
  KillCurveList(ImportCurves);
  // Group 66 says that VERTEX entities follow. Bit 1 of group 70 closes the polyline, as it does
  // for the LWPOLYLINE.
  std::string poly = Pairs({{0, "POLYLINE"}, {8, "P"}, {66, "1"}, {70, "1"}});
  for (Point2D p : {Point2D{0, 0}, Point2D{10, 0}, Point2D{10, 10}, Point2D{0, 10}})
    poly += Pairs({{0, "VERTEX"}, {8, "P"}, {10, std::to_string(p.x)}, {20, std::to_string(p.y)}});
  // The entity after the sequence is read too, also when the sequence lacks its SEQEND.
  for (const char* end : {"SEQEND", "LINE"}) {
    KillCurveList(ImportCurves);
    auto curves = Read(poly + Pairs({{0, end}, {0, "LINE"}, {11, "5"}}));
    // Four sides and the last line make 5. When a bare LINE stands in place of the SEQEND it is a
    // curve too, making 6, so the entity that breaks off the sequence must not be lost.
    ASSERT_EQ(curves.size(), std::string(end) == "LINE" ? 6u : 5u) << end;
    ExpectPoint(PointsOf(curves[3])[1], 0, 0);
    // The last line gives x = 5 and no group 21, and its missing y counts as 0.
    ExpectPoint(PointsOf(curves.back())[1], 5, 0);
  }
}

TEST_F(DXFEntitiesTest, PolylinesOfSplineFramesAndMeshesMakeNothing) {
  for (const char* flag : {"16", "64"}) {
    KillCurveList(ImportCurves);
    // The polyline's own flags are 0. The vertex flags, 16 for a spline frame point and 64 for a
    // mesh vertex, must be enough to leave the points out.
    std::string poly = Pairs({{0, "POLYLINE"}, {70, "0"}});
    for (int i = 0; i < 3; ++i)
      poly += Pairs({{0, "VERTEX"}, {10, std::to_string(i * 10)}, {20, "0"}, {70, flag}});
    poly += Pairs({{0, "SEQEND"}});
    EXPECT_TRUE(Read(poly).empty()) << flag;
  }
}

TEST_F(DXFEntitiesTest, TextsAreAnchoredAndStrippedOfFormatCodes) {
  // Group 72 of 1 centres the text on the second point, (100, 50), and the first point is not
  // used. The start of "DECK" at x = 80 fits a width of one height per letter: 100 - 4 * 10 / 2.
  auto curves = Read(Pairs({{0, "TEXT"},
                            {10, "0"},
                            {20, "0"},
                            {11, "100"},
                            {21, "50"},
                            {40, "10"},
                            {72, "1"},
                            {1, "DECK"},
                            {0, "MTEXT"},
                            {10, "5"},
                            {20, "5"},
                            {40, "2"},
                            {71, "4"},
                            {1, "{\\fArial;Panel 1}"}}));
  ASSERT_EQ(curves.size(), 2u);
  ASSERT_NE(curves[0]->text(), nullptr);
  EXPECT_EQ(*curves[0]->text(), "DECK");
  ExpectPoint(PointsOf(curves[0])[0], 80, 50);
  ExpectPoint(PointsOf(curves[0])[1], 90, 50);
  EXPECT_DOUBLE_EQ(curves[0]->textStyle()->height, 10);
  EXPECT_EQ(curves[0]->hasText(), 1);
  // The braces and the font code up to its semicolon are dropped and just the words stay.
  // Attachment 4 of an MTEXT is middle left, which gives -1 for across.
  ASSERT_NE(curves[1]->text(), nullptr);
  EXPECT_EQ(*curves[1]->text(), "Panel 1");
  ExpectPoint(PointsOf(curves[1])[0], 5, 5);
  EXPECT_DOUBLE_EQ(curves[1]->textStyle()->across, -1);
  EXPECT_EQ(curves[1]->textStyle()->otherEnd, 0);
}

TEST_F(DXFEntitiesTest, TheBufferLimitsCutTheEntityAndMarkItForTheBackPass) {
  std::string lw = Pairs({{0, "LWPOLYLINE"}});
  // The vertex number is also its x, so the end of a curve tells which vertices were kept.
  for (int i = 0; i < MaxDXFVertices + 5; ++i)
    lw += Pairs({{10, std::to_string(i)}, {20, "0"}});
  auto curves = Read(lw + Pairs({{0, "LINE"}, {11, "1"}}));
  // The kept vertices make one curve fewer than their number, and the line after them brings the
  // total back to MaxDXFVertices.
  ASSERT_EQ(curves.size(), static_cast<size_t>(MaxDXFVertices));
  EXPECT_TRUE(DXFReadProblem);
  EXPECT_EQ(curves.front()->penStyle, PenPlotBack);
  // The mark belongs to the entity that was cut. The line read after it keeps the normal pen.
  EXPECT_EQ(curves.back()->penStyle, PenPlot);
  // The last curve of the polyline ends at the very last vertex, x = MaxDXFVertices + 4. Vertices
  // past the limit take the place of the last slot, so the polyline loses some between but keeps
  // its true end.
  ExpectPoint(PointsOf(curves[MaxDXFVertices - 2])[1], MaxDXFVertices + 4, 0);

  KillCurveList(ImportCurves);
  std::string spline = Pairs({{0, "SPLINE"}, {71, "1"}});
  for (int i = 0; i < MaxDXFControlPoints + 3; ++i)
    spline += Pairs({{10, std::to_string(i)}, {20, std::to_string(i % 2)}});
  curves = Read(spline);
  EXPECT_TRUE(DXFReadProblem);
  ASSERT_FALSE(curves.empty());
  EXPECT_EQ(curves.front()->penStyle, PenPlotBack);
  // A spline is cut differently: control points past the limit are dropped, so it ends at the last
  // one that fitted. Degree 1 passes through its control points, so that end can be checked
  // exactly.
  ExpectPoint(PointsOf(curves.back()).back(), MaxDXFControlPoints - 1,
              (MaxDXFControlPoints - 1) % 2);
}

// Segments straight from the points against the plain rule: the kept points are those at
// least 1e-5 from the point kept before them, and the end takes the place of a kept point
// it all but meets.
TEST(DXFSegmentCurves, RunsWithRepeatedPointsGiveThePlainRulesSegments) {
  // A slow, plain version of the rule to compare with. The loop leaves out the last point, which
  // has a rule of its own.
  auto plain = [](const std::vector<Point2D>& pts) {
    std::vector<Point2D> kept{pts[0]};
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      if (Distance2D(pts[i], kept.back()) >= 1e-5) kept.push_back(pts[i]);
    // For x values 0, 1 and 1.000004 the end replaces the point at 1, leaving one segment from 0
    // to 1.000004. The start may not be replaced, hence the size test: two equal points still give
    // one segment, of length zero.
    if (Distance2D(pts.back(), kept.back()) < 1e-5 && kept.size() >= 2)
      kept.back() = pts.back();
    else
      kept.push_back(pts.back());
    std::vector<std::pair<Point2D, Point2D>> segments;
    for (size_t k = 1; k < kept.size(); ++k)
      segments.push_back({kept[k - 1], kept[k]});
    return segments;
  };
  std::mt19937 rng(77);
  for (int run = 0; run < 400; ++run) {
    std::vector<Point2D> pts;
    // Between 2 and 10 points, so the start and the end are separate entries.
    int count = 2 + static_cast<int>(rng() % 9);
    for (int i = 0; i < count; ++i) {
      // Most steps are far; some are within the tolerance, some exactly on it.
      double step = std::array<double, 4>{1.0, 4e-6, 1e-5, 0.0}[rng() % 4];
      Point2D p = pts.empty() ? Point2D{0, 0} : pts.back();
      // Distances are taken from the last kept point, so short steps add up: after three of 4e-6
      // along x the sum is 1.2e-5 and the third point is kept. Moving y as well makes a step
      // longer by the square root of 2.
      pts.push_back({p.x + step, p.y + (rng() % 2 ? step : 0)});
    }
    std::vector<std::pair<Point2D, Point2D>> made;
    BuildSegmentCurves(pts.data(), count, PenPlotBack, [&](Curve* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->curveType, LineCurveType);
      EXPECT_EQ(c->penStyle, PenPlotBack);
      std::vector<Point2D> p = PointsOf(c);
      ASSERT_EQ(p.size(), 2u);
      // The curve's own start and end must equal the ends of its point list exactly, as other code
      // may read either.
      ExpectPoint(c->startPoint, p[0].x, p[0].y, 0);
      ExpectPoint(c->endPoint, p[1].x, p[1].y, 0);
      made.push_back({p[0], p[1]});
      // The callback owns the curve it is given and frees it here. PointsOf has already copied the
      // points, so the results stay valid.
      KillCurvePtr(c);
    });
    auto expected = plain(pts);
    // The counts have to agree before the pairs are compared by index. The run number, with the
    // fixed seed, finds the failing input again.
    ASSERT_EQ(made.size(), expected.size()) << "run " << run;
    for (size_t k = 0; k < made.size(); ++k) {
      ExpectPoint(made[k].first, expected[k].first.x, expected[k].first.y, 0);
      ExpectPoint(made[k].second, expected[k].second.x, expected[k].second.y, 0);
    }
  }
}

} // namespace
