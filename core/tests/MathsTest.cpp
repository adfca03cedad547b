/*
 * Checks the plane and space geometry routines against hand-worked values, mostly through tables
 * of cases. Many routines return a success flag and hand results back through references, so
 * variables start at odd values such as -9 or 7 to show which outputs a failing call writes and
 * which it leaves. Degenerate input, such as parallel lines, coincident points or a zero leading
 * coefficient, is covered along with the ordinary cases. One test passes the same variables as
 * input and output, which callers may therefore do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/maths.h"
#include "platform/testing/ModalDriver.h"

namespace {

const double Pi = std::acos(-1.0);

// Booleans come in as 0 and 1.
struct Value {
  // Any type that converts to double is taken, so flags and measurements can share one table.
  template <class G>
  Value(std::string w, G g, double x) : what(std::move(w)), got(static_cast<double>(g)), want(x) {}
  std::string what;
  double got;
  double want;
};

// Failures are reported without stopping, each with its own label, so one run shows every wrong
// entry.
void ExpectValues(const std::vector<Value>& table) {
  for (const Value& v : table)
    EXPECT_NEAR(v.want, v.got, 1e-9) << v.what;
}

} // namespace

TEST(Maths, ParamInRangeModes) {
  struct Case {
    int mode;
    double t;
    bool want;
  };
  // The mode selects which ends of the range 0 to 1 count. Mode 0 refuses both 0 and 1; modes 4
  // and 6 accept 1; mode 1 accepts -7 but not 1; mode 5 accepts 1e9. Mode 7 refuses 1 and accepts
  // 1.01. Adding the bit 0x80 to mode 4 leaves its answers unchanged: 1 passes and 1.1 does not.
  const Case cases[] = {
      {0, 1, false},      {1, 1, false},     {4, 1, true},        {6, 1, true},       {8, 1, false},
      {8, 0.0005, false}, {6, 0.0005, true}, {0, 0.5, true},      {0, 0, false},      {2, 0, false},
      {3, 0, true},       {1, -7, true},     {5, 1e9, true},      {6, -0.001, false}, {7, 1, false},
      {7, 1.01, true},    {9, 0.5, false},   {0x80 | 4, 1, true}, {0x84, 1.1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, ParamInRange(c.mode, c.t)) << "mode " << c.mode << " t " << c.t;
}

TEST(Maths, EdgeCases) {
  double t1 = -9;
  double t2 = -9;
  bool crossed = IntersectLines2D({0, 0}, {10, 0}, {5, -5}, {5, 5}, 4, 4, t1, t2);
  double pt1 = -9;
  double pt2 = -9;
  // Parallel lines set t1 to 0 and do not write t2.
  bool parallel = IntersectLines2D({0, 0}, {10, 0}, {0, 1}, {10, 1}, 5, 5, pt1, pt2);
  double missT2 = -9;
  double missT1 = -9;
  // The lines cross at x = 5, five lengths along the first, so t1 = 5 is stored and then fails
  // mode 4. t2 is not written in that case, so callers must not use it after a false return.
  bool missed = IntersectLines2D({0, 0}, {1, 0}, {5, -5}, {5, 5}, 4, 4, missT1, missT2);

  double c = 0;
  double s = 0;
  double lines = AngleBetweenLines2D({0, 0}, {0, 1}, {0, 0}, {1, 0}, c, s);
  double lc = 0;
  double ls = 0;
  double opposite = AngleBetweenLines2D({0, 0}, {-1, 0}, {0, 0}, {1, 0}, lc, ls);
  Point2D dir = Direction2D({3, 4}, {3.0005, 4});

  bool side = false;
  Point2D centre;
  // Points in a line still succeed: the centre is put 100000 away from (1, 1), square to the line
  // and on its left, giving a nearly straight arc. Hence k = 100000 / sqrt(2) on each axis.
  bool collinear = CircleCentre3Points({0, 0}, {1, 1}, {2, 2}, side, centre);
  double k = 100000 / std::sqrt(2.0);
  Point2D fromChord{-1, -1};
  // Half the chord equals the radius, so the height sqrt(25 - 25) is 0 and the call fails without
  // touching the centre. With radius 13 the height is sqrt(169 - 25) = 12, and the flag picks the
  // side, y = 12 or y = -12.
  bool tooShort = CircleCentreFromChord({0, 0}, {10, 0}, true, 5, fromChord);
  Point2D left;
  bool leftOk = CircleCentreFromChord({0, 0}, {10, 0}, true, 13, left);
  Point2D right;
  bool rightOk = CircleCentreFromChord({0, 0}, {10, 0}, false, 13, right);

  // AngleBetween2D takes the corner first and brings an obtuse angle back by a half turn: 135
  // degrees becomes -45, while 90 stays 90. A tolerance of 0 stands for 1e-5, and a difference
  // equal to it no longer counts as equal. The tolerance applies to each axis separately: (0.4,
  // -0.4) is about 0.57 away, yet passes with 0.5.
  ExpectValues({
      {"IntersectLines2D crossing", crossed, 1},
      {"IntersectLines2D t1", t1, 0.5},
      {"IntersectLines2D t2", t2, 0.5},
      {"IntersectLines2D parallel", parallel, 0},
      {"IntersectLines2D parallel t1", pt1, 0},
      {"IntersectLines2D parallel leaves t2", pt2, -9},
      {"IntersectLines2D t1 out of range", missed, 0},
      {"IntersectLines2D t1 out of range t1", missT1, 5},
      {"IntersectLines2D t1 out of range leaves t2", missT2, -9},
      {"ArcCosine 1", ArcCosine(1), Pi / 2},
      {"ArcCosine -1", ArcCosine(-1), Pi / 2},
      {"ArcCosine 0", ArcCosine(0), Pi / 2},
      {"ArcCosine 0.5", ArcCosine(0.5), Pi / 3},
      {"ArcCosine -0.5", ArcCosine(-0.5), 2 * Pi / 3},
      {"ArcSine 0.5", ArcSine(0.5), Pi / 6},
      {"ArcSine -2", ArcSine(-2), -Pi / 2},
      {"AngleBetween2D obtuse", AngleBetween2D({0, 0}, {1, 0}, {-1, 1}), -Pi / 4},
      {"AngleBetween2D acute", AngleBetween2D({0, 0}, {1, 0}, {1, 1}), Pi / 4},
      {"AngleBetween2D right", AngleBetween2D({0, 0}, {1, 0}, {0, 3}), Pi / 2},
      {"AngleBetween3D obtuse", AngleBetween3D({0, 0, 0}, {0, 0, 2}, {0, 1, -1}), -Pi / 4},
      {"AngleBetweenLines2D", lines, Pi / 2},
      {"AngleBetweenLines2D cos", c, 0},
      {"AngleBetweenLines2D sin", s, 1},
      {"AngleBetweenLines2D opposite is +pi", opposite, Pi},
      {"Direction2D short x", dir.x, 1},
      {"Direction2D short y", dir.y, 0},
      {"CircleCentre3Points collinear", collinear, 1},
      {"CircleCentre3Points collinear side", side, 1},
      {"CircleCentre3Points collinear x", centre.x, 1 - k},
      {"CircleCentre3Points collinear y", centre.y, 1 + k},
      {"CircleCentreFromChord no height", tooShort, 0},
      {"CircleCentreFromChord no height leaves centre", fromChord.x, -1},
      {"CircleCentreFromChord left", leftOk, 1},
      {"CircleCentreFromChord left x", left.x, 5},
      {"CircleCentreFromChord left y", left.y, 12},
      {"CircleCentreFromChord right", rightOk, 1},
      {"CircleCentreFromChord right y", right.y, -12},
      {"Equal2DTol 0 just inside", Equal2DTol({0, 0}, {0.9e-5, 0}, 0), 1},
      {"Equal2DTol 0 at the tolerance", Equal2DTol({0, 0}, {0, 1e-5}, 0), 0},
      {"Equal2D at the tolerance", Equal2D({0, 0}, {0, 1e-5}), 0},
      {"Equal2DTol passed", Equal2DTol({0, 0}, {0.4, -0.4}, 0.5), 1},
      {"Equal3DTol 0", Equal3DTol({0, 0, 0}, {0, 0, 2e-5}, 0), 0},
  });
}

TEST(Maths, FullDataPointListSaysSoAndKeeps43) {
  DataPointList list;
  // Given a value of its own so that the refused add can be seen to leave it alone.
  list.mode = 7;
  for (int i = 0; i < DataPointListSize; ++i)
    AddDataPoint(list, {static_cast<double>(i), 0, 0}, true, i * 0.1, 1);
  ASSERT_EQ(43, list.count);
  // Points one unit apart make the 43rd entry's running length 42.
  EXPECT_DOUBLE_EQ(42, list.points[42].length);
  uitest::AnswerMessage("1 in AddDataPoint");
  // A full list refuses the point with a message box and has no return value to test; the count
  // stays as it was.
  AddDataPoint(list, {100, 0, 0}, true, 9, 9);
  EXPECT_EQ(43, list.count);
  EXPECT_EQ(std::vector<std::string>{"1 in AddDataPoint"}, uitest::ShownMessages());
  EXPECT_EQ(7, list.mode);
}

TEST(Maths, DataPointRunningLength) {
  DataPointList list;
  AddDataPoint(list, {1, 2, 3}, true, 0.5, 0.25); // the first entry starts at 0
  AddDataPoint(list, {4, 6, 3}, true, 0.6, 0.25);
  AddDataPoint(list, {4, 6, 15}, true, 0.7, 0.25);
  // The lengths build up as 0, then 5 (a 3-4-5 step), then 5 + 12 = 17. Passing false restarts the
  // running length at 0, however far the point is from the one before.
  AddDataPoint(list, {0, 0, 0}, false, 0.8, 0.25);
  ASSERT_EQ(4, list.count);
  EXPECT_DOUBLE_EQ(0, list.points[0].length);
  EXPECT_DOUBLE_EQ(5, list.points[1].length);
  EXPECT_DOUBLE_EQ(17, list.points[2].length);
  EXPECT_DOUBLE_EQ(0, list.points[3].length);
  EXPECT_DOUBLE_EQ(0.7, list.points[2].u);
  EXPECT_DOUBLE_EQ(15, list.points[2].point.z);
}

// Outputs are references, so a routine that stored one result before it had read all its inputs
// would compute the rest from overwritten values. Each block would then differ from its
// separate-variable run.
TEST(Maths, OutputsMayBeTheirInputs) {
  const Point2D a{1, 2};
  const Point2D b{7, -3};
  const Point2D c{-2, 5};
  const Point2D d{4, 9};

  // Each case computes once into separate variables and once into its own inputs.
  {
    double t1 = 0;
    double t2 = 0;
    bool hit = IntersectLines2D(a, b, c, d, 5, 5, t1, t2);
    Point2D p = a;
    Point2D q = c;
    // p.x receives t1 while p is still the start of the first line, and q.y receives t2 while q
    // starts the second.
    EXPECT_EQ(hit, IntersectLines2D(p, b, q, d, 5, 5, p.x, q.y));
    EXPECT_DOUBLE_EQ(t1, p.x);
    EXPECT_DOUBLE_EQ(t2, q.y);
  }
  {
    bool side = false;
    Point2D centre;
    ASSERT_TRUE(CircleCentre3Points(a, b, c, side, centre));
    Point2D p = a;
    bool s2 = false;
    // The centre lands on the first of the three points, so both of its coordinates must be worked
    // out before either is stored.
    ASSERT_TRUE(CircleCentre3Points(p, b, c, s2, p));
    EXPECT_DOUBLE_EQ(centre.x, p.x);
    EXPECT_DOUBLE_EQ(centre.y, p.y);
    Point2D q = b;
    ASSERT_TRUE(CircleCentreFromChord(a, q, true, 20, q));
    Point2D r;
    CircleCentreFromChord(a, b, true, 20, r);
    EXPECT_DOUBLE_EQ(r.x, q.x);
    EXPECT_DOUBLE_EQ(r.y, q.y);
  }
  {
    double along = 0;
    double across = 0;
    AlongAcross2D({0.6, 0.8}, a, b, along, across);
    Point2D p = a;
    AlongAcross2D({0.6, 0.8}, p, b, p.x, p.y);
    EXPECT_DOUBLE_EQ(along, p.x);
    EXPECT_DOUBLE_EQ(across, p.y);
  }
  {
    double len = 0;
    double co = 0;
    double si = 0;
    double dist = DistanceFromLine2D(a, b, c, len, co, si);
    Point2D p = c;
    Point2D q = b;
    // Three outputs overlap two inputs here: the length and the sine go into the measured point,
    // the cosine into the end of the line.
    double dist2 = DistanceFromLine2D(a, q, p, p.x, q.x, p.y);
    EXPECT_DOUBLE_EQ(dist, dist2);
    EXPECT_DOUBLE_EQ(len, p.x);
    EXPECT_DOUBLE_EQ(co, q.x);
    EXPECT_DOUBLE_EQ(si, p.y);
  }
  {
    double sq = 0;
    bool on = SegmentDistanceSq2D(a, b, c, sq);
    Point2D p = c;
    EXPECT_EQ(on, SegmentDistanceSq2D(a, b, p, p.x));
    EXPECT_DOUBLE_EQ(sq, p.x);
  }
  {
    double co = 0;
    double si = 0;
    double angle = AngleBetweenLines2D(a, b, c, d, co, si);
    Point2D p = a;
    Point2D q = c;
    EXPECT_DOUBLE_EQ(angle, AngleBetweenLines2D(p, b, q, d, p.x, q.y));
    EXPECT_DOUBLE_EQ(co, p.x);
    EXPECT_DOUBLE_EQ(si, q.y);
    RelativeDirection2D(a, b, c, d, co, si);
    p = a;
    q = d;
    RelativeDirection2D(p, b, c, q, q.x, p.y);
    EXPECT_DOUBLE_EQ(co, q.x);
    EXPECT_DOUBLE_EQ(si, p.y);
  }
  {
    double t = 0;
    bool hit = LineCrossParam2D(a, b, {0, 1}, 5, c, t);
    Point2D p = a;
    EXPECT_EQ(hit, LineCrossParam2D(p, b, {0, 1}, 5, c, p.y));
    EXPECT_DOUBLE_EQ(t, p.y);
    Point3D a3{1, 2, 3};
    Point3D n3{0, 0, 1};
    PlaneCrossParam3D(a3, {4, 5, -3}, n3, 5, {0, 0, 1}, t);
    // The plane is z = 1 and the segment runs from z = 3 to z = -3, so t is 2 / 6. It is written
    // over the z coordinate it was computed from.
    PlaneCrossParam3D(a3, {4, 5, -3}, n3, 5, {0, 0, 1}, a3.z);
    EXPECT_DOUBLE_EQ(t, a3.z);
    double ray = 0;
    RayLineParam2D(a, b, c, d, ray);
    p = a;
    RayLineParam2D(p, b, c, d, p.x);
    EXPECT_DOUBLE_EQ(ray, p.x);
  }
  {
    RealRect r{0, 0, 2, 2};
    // A union with itself must leave the rectangle unchanged.
    UnionRealRect(r, r);
    EXPECT_DOUBLE_EQ(2, r.xMax);
    Point2D p{5, -1};
    RealRect s{1, 1, 1, 1};
    ExtendRealRect(p, s);
    EXPECT_DOUBLE_EQ(-1, s.yMin);
    EXPECT_DOUBLE_EQ(5, s.xMax);
    Point2D rot{1, 0};
    // The cosine and sine are the point's own coordinates. Storing the new x before computing y
    // would change the sine in mid-rotation; the correct quarter turn takes (1, 0) to (0, 1).
    Rotate2D(rot, rot.y, rot.x); // cos 0, sin 1
    EXPECT_NEAR(0, rot.x, 1e-15);
    EXPECT_DOUBLE_EQ(1, rot.y);
  }
}

TEST(Maths, LinesAndCircles) {
  // The circle of radius 5 about (3, 4) through three of its points; the centre lies left of
  // a-b for one order and right of it for the reverse.
  bool side = false;
  Point2D centre;
  ASSERT_TRUE(CircleCentre3Points({8, 4}, {3, 9}, {-2, 4}, side, centre));
  EXPECT_NEAR(3, centre.x, 1e-12);
  EXPECT_NEAR(4, centre.y, 1e-12);
  EXPECT_TRUE(side);
  ASSERT_TRUE(CircleCentre3Points({-2, 4}, {3, 9}, {8, 4}, side, centre));
  EXPECT_FALSE(side);
  // Two coincident points fix no circle, so the call fails, unlike three distinct points in a
  // line.
  EXPECT_FALSE(CircleCentre3Points({1, 1}, {1, 1}, {2, 5}, side, centre));
  EXPECT_FALSE(CircleCentre3Points({0, 0}, {1, 1}, {0, 0}, side, centre)); // normals cancel

  double t = -1;
  EXPECT_TRUE(RayLineParam2D({0, 0}, {0, 4}, {2, 2}, {1, 0}, t));
  EXPECT_DOUBLE_EQ(2, t);
  EXPECT_FALSE(RayLineParam2D({0, 0}, {0, 4}, {2, 0}, {1, 0}, t));
  EXPECT_EQ(0, t);

  double s = -1;
  // The third argument is the normal of the line being crossed and the last a point on it, so the
  // target is x = 4 and t = 4 / 10.
  EXPECT_TRUE(LineCrossParam2D({0, 0}, {10, 10}, {1, 0}, 4, {4, 100}, s));
  EXPECT_DOUBLE_EQ(0.4, s);
  EXPECT_FALSE(LineCrossParam2D({0, 0}, {10, 10}, {1, 0}, 4, {14, 0}, s));
  // A crossing outside the range still stores its parameter, 1.4, whereas a parallel line stores
  // 0. The return value is needed to tell a result from a failure.
  EXPECT_DOUBLE_EQ(1.4, s);
  EXPECT_FALSE(LineCrossParam2D({0, 0}, {0, 10}, {1, 0}, 5, {14, 0}, s));
  EXPECT_EQ(0, s);

  t = -1;
  // The normal need not have unit length: (0, 0, 2) gives the same 0.3 for the plane z = 3.
  EXPECT_TRUE(PlaneCrossParam3D({0, 0, 0}, {0, 0, 10}, {0, 0, 2}, 4, {5, 5, 3}, t));
  EXPECT_DOUBLE_EQ(0.3, t);
  t = -1;
  EXPECT_FALSE(PlaneCrossParam3D({0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 5, {5, 5, 3}, t));
  // Unlike the two-dimensional routine above, a line parallel to the plane leaves t as it was.
  EXPECT_EQ(-1, t);

  // The foot of (4, 6) on the line is (4, 0); a factor of 0.5 goes half way from there to the
  // point, to (4, 3).
  Point2D x = InterpolateFromLine2D({0, 0}, {10, 0}, {1, 0}, {4, 6}, 0.5);
  EXPECT_DOUBLE_EQ(4, x.x);
  EXPECT_DOUBLE_EQ(3, x.y);

  double x1 = 0;
  double x2 = 0;
  // Coefficients are passed constant first and square last, so 6, -5, 1 means x^2 - 5x + 6. Roots
  // come back in ascending order, also when the square's coefficient is negative, and a zero there
  // is refused instead of being solved as a straight line.
  ASSERT_TRUE(SolveQuadratic(6, -5, 1, x1, x2)); // x^2 - 5x + 6
  EXPECT_DOUBLE_EQ(2, x1);
  EXPECT_DOUBLE_EQ(3, x2);
  EXPECT_FALSE(SolveQuadratic(-3, 2, -1, x1, x2)); // -x^2 + 2x - 3 has no real root
  EXPECT_FALSE(SolveQuadratic(1, 2, 0, x1, x2));
  ASSERT_TRUE(SolveQuadratic(0, 4, -2, x1, x2)); // -2x^2 + 4x
  EXPECT_DOUBLE_EQ(0, x1);
  EXPECT_DOUBLE_EQ(2, x2);

  // The angle is in degrees: 90 from centre (1, 1) with radius 2 lies straight above, at (1, 3).
  Point2D on = PointOnCircle2D({1, 1}, 90, 2);
  EXPECT_NEAR(1, on.x, 1e-12);
  EXPECT_DOUBLE_EQ(3, on.y);
}

TEST(Maths, LineMeetsParabola) {
  // Chord (0,0)-(10,0), depth 2: the parabola dips to y = -2 at x = 5.
  struct Case {
    Point2D p, q;
    double depth;
    bool want;
    double t;
  };
  // The curve is y = -2 * (1 - ((x - 5) / 5)^2), so it reaches y = -1 where (x - 5)^2 = 12.5, at x
  // = 5 - r and x = 5 + r. Of the two, the result is the one nearer to p, so swapping the ends of
  // the line changes which is found.
  const double r = std::sqrt(12.5);
  const Case cases[] = {
      {{5, 5}, {5, -5}, 2, true, 0.7},
      {{-5, -1}, {15, -1}, 2, true, (5 - r + 5) / 20}, // two crossings: the nearer one
      {{15, -1}, {-5, -1}, 2, true, (15 - 5 - r) / 20},
      {{-5, -3}, {15, -3}, 2, false, 0},
      {{3, 4}, {3, -4}, 0, true, 0.5}, // no depth: the chord itself
      {{0, -1}, {10, -1}, 0, false, 0},
  };
  for (const Case& c : cases) {
    double t = 0;
    EXPECT_EQ(c.want, IntersectLineParabola2D(c.p, c.q, {0, 0}, {10, 0}, c.depth, t))
        << c.p.x << "," << c.p.y;
    if (c.want) {
      EXPECT_NEAR(c.t, t, 1e-12) << c.p.x << "," << c.p.y;
    }
  }
  double t = 0;
  // A chord only 0.00001 long has no usable direction, so the call fails.
  EXPECT_FALSE(IntersectLineParabola2D({0, 0}, {1, 1}, {2, 2}, {2, 2.00001}, 1, t));
}

TEST(Maths, AnglesInDegrees) {
  struct Case {
    double dx, dy, want;
  };
  // Angles run anticlockwise from 0 and stay below 360: a tiny negative dy gives 0 and not 360. A
  // zero vector gives 270. A dx of 5e-7 counts as vertical, since its true angle would differ from
  // 90 by about 3e-5, far beyond the tolerance used here.
  const Case cases[] = {{1, 0, 0},     {0, 1, 90},   {-1, 0, 180}, {0, -1, 270},   {1, -1, 315},
                        {-1, -1, 225}, {-1, 1, 135}, {0, 0, 270},  {1, -1e-30, 0}, {5e-7, 1, 90}};
  for (const Case& c : cases)
    EXPECT_NEAR(c.want, VectorAngleDeg(c.dx, c.dy), 1e-9) << c.dx << "," << c.dy;
  // Coincident points give 90 here, not the 270 that VectorAngleDeg gives for a zero vector.
  EXPECT_DOUBLE_EQ(90, LineAngleDeg({2, 2}, {2, 2}));
  EXPECT_NEAR(135, LineAngleDeg({0, 0}, {-1e-3, 1e-3}), 1e-9);
}

TEST(Maths, DistancesAndDirections) {
  double len = 0;
  double co = 7;
  double si = 7;
  // The distance carries a sign: positive to the left of the line's direction, negative to the
  // right.
  EXPECT_DOUBLE_EQ(3, DistanceFromLine2D({0, 0}, {10, 0}, {4, 3}, len, co, si));
  EXPECT_DOUBLE_EQ(10, len);
  EXPECT_DOUBLE_EQ(1, co);
  EXPECT_DOUBLE_EQ(-3, DistanceFromLine2D({0, 0}, {10, 0}, {4, -3}, len, co, si));
  co = 7;
  si = 7;
  // A line of length 0.01 is too short for a direction: the distance is 0 and only the length is
  // stored, so co and si keep whatever the caller had in them.
  EXPECT_EQ(0, DistanceFromLine2D({0, 0}, {0.01, 0}, {4, 3}, len, co, si));
  EXPECT_DOUBLE_EQ(0.01, len);
  EXPECT_EQ(7, co); // left as they were
  EXPECT_EQ(7, si);

  double sq = 0;
  EXPECT_TRUE(SegmentDistanceSq2D({0, 0}, {10, 0}, {4, 3}, sq));
  EXPECT_DOUBLE_EQ(9, sq);
  // The return value tells whether the foot of the perpendicular lies on the segment. When it does
  // not, the distance is to the nearer end: from (13, 4) to (10, 0) it is 9 + 16 = 25, still
  // squared.
  EXPECT_FALSE(SegmentDistanceSq2D({0, 0}, {10, 0}, {13, 4}, sq));
  EXPECT_DOUBLE_EQ(25, sq);
  EXPECT_FALSE(SegmentDistanceSq2D({0, 0}, {10, 0}, {-1, 1}, sq));
  EXPECT_DOUBLE_EQ(2, sq);
  EXPECT_FALSE(SegmentDistanceSq2D({2, 2}, {2, 2}, {5, 6}, sq));
  EXPECT_DOUBLE_EQ(25, sq);

  Point2D n{-1, 2};
  // Converting to UV and back to front must cancel out; n is square to the line from (1, 1) to (5,
  // 3), since -1 * 4 + 2 * 2 = 0.
  Point2D uv = PointToUV2D(UVToPoint2D({0.3, -2}, {1, 1}, {5, 3}, n), {1, 1}, {5, 3}, n);
  EXPECT_NEAR(0.3, uv.x, 1e-12);
  EXPECT_NEAR(-2, uv.y, 1e-12);
  // With n parallel to the line the two axes span no plane, and the result is (0, 0) instead of a
  // division by zero.
  uv = PointToUV2D({9, 9}, {0, 0}, {2, 2}, {1, 1});
  EXPECT_EQ(0, uv.x);
  EXPECT_EQ(0, uv.y);

  // Turned a quarter left with the length kept: (3, 0) becomes (0, 3).
  Point2D left = Perpendicular2D({1, 1}, {4, 1});
  EXPECT_DOUBLE_EQ(0, left.x);
  EXPECT_DOUBLE_EQ(3, left.y);
  EXPECT_DOUBLE_EQ(6, TriangleArea2D({0, 0}, {4, 0}, {4, 3}));
  EXPECT_DOUBLE_EQ(6, TriangleArea3D({0, 0, 1}, {0, 4, 1}, {0, 4, 4}));
  Point3D cross = Cross3D({1, 0, 0}, {0, 1, 0});
  EXPECT_DOUBLE_EQ(1, cross.z);
  // The result is the second point minus the first, 4 - 1 = 3, the reverse of what the argument
  // order may suggest.
  Point2D diff = Subtract2D({1, 2}, {4, 6});
  EXPECT_DOUBLE_EQ(3, diff.x);
  EXPECT_DOUBLE_EQ(5, Distance2D({1, 2}, {4, 6}));
  // The first vector times the difference of the two points: 2 * (5 - 1) + 0 * (9 - 2) = 8.
  EXPECT_DOUBLE_EQ(8, DotDiff2D({2, 0}, {1, 2}, {5, 9}));
  // The side opposite the angle comes first: (9 + 16 - 25) / 24 = 0, a right angle.
  EXPECT_NEAR(0, CosineRule(5, 3, 4), 1e-15);
  double c = 0;
  double s = 0;
  // 3 / 2 is beyond any cosine, so it is held at 1 with a sine of 0. At exactly -1 the sine is
  // also 0, although the second argument is 1.
  CosSinFromDot(3, 0, 2, c, s);
  EXPECT_EQ(1, c);
  EXPECT_EQ(0, s);
  CosSinFromDot(-2, 1, 2, c, s); // exactly opposite
  EXPECT_EQ(-1, c);
  EXPECT_EQ(0, s);
  AddCosSin(std::cos(0.3), std::sin(0.3), std::cos(0.5), std::sin(0.5), c, s);
  EXPECT_NEAR(std::cos(0.8), c, 1e-15);
  EXPECT_NEAR(std::sin(0.8), s, 1e-15);
  // The sine is positive when the second direction lies anticlockwise of the first.
  // AngleBetweenLines2D uses the opposite sense, so the two cannot be swapped without changing a
  // sign.
  RelativeDirection2D({0, 0}, {1, 0}, {0, 0}, {0, 2}, c, s);
  EXPECT_NEAR(0, c, 1e-15);
  EXPECT_DOUBLE_EQ(1, s);
}

TEST(Maths, RealRects) {
  RealRect r = RealRectOfPoints({5, -1}, {2, 3});
  EXPECT_DOUBLE_EQ(2, r.xMin);
  EXPECT_DOUBLE_EQ(-1, r.yMin);
  EXPECT_DOUBLE_EQ(5, r.xMax);
  EXPECT_DOUBLE_EQ(3, r.yMax);
  EXPECT_TRUE(PointInRealRect({5, 3}, r)); // edges belong to it
  EXPECT_FALSE(PointInRealRect({5.0001, 3}, r));
  EXPECT_TRUE(RealRectInRealRect({2, 0, 5, 3}, r));
  EXPECT_FALSE(RealRectInRealRect({2, 0, 6, 3}, r));
  EXPECT_TRUE(RealRectsOverlap(r, {5, 3, 9, 9})); // touching corners
  EXPECT_FALSE(RealRectsOverlap(r, {5.1, 3, 9, 9}));
  EXPECT_FALSE(RealRectsOverlap(r, {0, 3.1, 9, 9}));
  // The second argument is the one enlarged, here to {-4, -1, 5, 10}.
  UnionRealRect({-4, 0, 0, 10}, r);
  EXPECT_DOUBLE_EQ(-4, r.xMin);
  EXPECT_DOUBLE_EQ(10, r.yMax);
  EXPECT_DOUBLE_EQ(-1, r.yMin);
  // Drawing in by 1 gives {-3, 0, 4, 9}, and the shift by (10, 20) then gives {7, 20, 14, 29}.
  InsetRealRect(r, 1);
  OffsetRealRect(r, 10, 20);
  EXPECT_DOUBLE_EQ(7, r.xMin);
  EXPECT_DOUBLE_EQ(20, r.yMin);
  EXPECT_DOUBLE_EQ(14, r.xMax);
  EXPECT_DOUBLE_EQ(29, r.yMax);
}
