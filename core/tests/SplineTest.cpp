#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "platform/testing/ModalDriver.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A spline through the given points, fitted.
struct Spline {
  SplineRec rec;
  explicit Spline(const std::vector<Point2D>& pts, int32_t capacity = 0) {
    int32_t n = static_cast<int32_t>(pts.size());
    NewSpline(n, capacity > n ? capacity : n, rec, 0);
    for (int32_t i = 0; i < n; ++i)
      rec.points[i] = pts[i];
  }
  ~Spline() { KillSpline(rec); }
  double At(double x) { return vToCoord(rec, x); }
  // The slope by central differences.
  double Slope(double x) { return (At(x + 1e-6) - At(x - 1e-6)) / 2e-6; }
};

std::vector<Point2D> Sampled(const std::vector<double>& xs, double (*f)(double)) {
  std::vector<Point2D> pts;
  for (double x : xs)
    pts.push_back({x, f(x)});
  return pts;
}

double Cube(double x) {
  return x * x * x;
}
double SomeCubic(double x) {
  return 2 * x * x * x - x * x + 0.5 * x - 1;
}

TEST(SplineFit, ThreePointsFitOneArc) {
  Spline s({{0, 0}, {0.5, 0.5}, {1, 0}});
  FitSpline(s.rec);
  const ArcCoefs& arc = s.rec.coefs[0].arc;
  EXPECT_NEAR(arc.cx, 0.5, 1e-12);
  EXPECT_NEAR(arc.cy, 0, 1e-12);
  EXPECT_NEAR(arc.radius, 0.5, 1e-12);
  EXPECT_EQ(arc.ccw, 0); // clockwise, above its centre
  EXPECT_NEAR(arc.start, M_PI, 1e-12);
  EXPECT_NEAR(arc.sweep, -M_PI, 1e-12);
  EXPECT_NEAR(s.At(0.25), std::sqrt(0.1875), 1e-12);
  EXPECT_NEAR(s.At(0.25), 0.4330, 5e-5);
  EXPECT_NEAR(s.At(0.5), 0.5, 1e-12);

  // The same points mirrored lie below their centre and run counter-clockwise.
  Spline below({{0, 0}, {0.5, -0.5}, {1, 0}});
  FitSpline(below.rec);
  EXPECT_EQ(below.rec.coefs[0].arc.ccw, 1);
  EXPECT_GT(below.rec.coefs[0].arc.sweep, 0);
  EXPECT_NEAR(below.At(0.25), -std::sqrt(0.1875), 1e-12);
}

TEST(SplineFit, ThreePointsOnALineGiveThatLine) {
  // A point added on a straight curve at its own value: level, rising and falling.
  for (double slope : {0.0, 0.05, -2.0}) {
    Spline s({{0, 0.45}, {0.5, 0.45 + 0.5 * slope}, {1, 0.45 + slope}});
    FitSpline(s.rec);
    for (double x : {0.0, 0.2, 0.5, 0.9, 1.0})
      EXPECT_NEAR(0.45 + slope * x, s.At(x), 1e-12) << "slope " << slope << " at " << x;
  }
}

TEST(SplineFit, NotAKnotReproducesCubics) {
  // Equal spacing (the Part's case) and uneven spacing both go through the band solver.
  struct Case {
    std::vector<double> xs;
    double (*f)(double);
  } cases[] = {{{0, 1.0 / 3, 2.0 / 3, 1}, Cube},
               {{0, 0.07, 0.2, 0.45, 0.5, 0.81, 1}, SomeCubic},
               {{-1, -0.2, 0.3, 2, 2.1}, SomeCubic}};
  for (const Case& c : cases) {
    Spline s(Sampled(c.xs, c.f));
    FitSpline(s.rec);
    for (double x = c.xs.front() - 0.2; x <= c.xs.back() + 0.2; x += 0.013)
      EXPECT_NEAR(s.At(x), c.f(x), 1e-9) << "x = " << x;
  }
}

// The span as a scan from the first fitted point takes it: the first whose right point lies
// at or beyond x, else the last.
int32_t ScannedSpan(const SplineRec& rec, double x) {
  for (int32_t p = rec.shelfFlag ? 2 : 1; p < rec.count; ++p)
    if (rec.points[p].x >= x) return p;
  return rec.count - 1;
}

TEST(SplineFit, SpanSearchAgreesWithAScan) {
  // Random curves of 2 to 102 points, some with repeated x and some with a shelf, read at
  // random places, at every point, between them and at the places a scan treats apart.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int curve = 0; curve < 400; ++curve) {
    int32_t n = 2 + static_cast<int32_t>(random() % 101);
    std::vector<Point2D> pts(n);
    double x = -0.1 * unit(random);
    for (Point2D& p : pts) {
      if (curve % 5 != 0 || unit(random) > 0.2) x += 0.001 + unit(random) / n;
      p = {x, unit(random) - 0.5};
    }
    Spline s(pts);
    s.rec.shelfFlag = n >= 3 && curve % 3 == 0;
    std::vector<double> xs = {NAN, INFINITY, -INFINITY, -1e300, 1e300};
    for (int k = 0; k < 50; ++k)
      xs.push_back(pts.front().x - 0.3 + (pts.back().x - pts.front().x + 0.6) * unit(random));
    for (int32_t i = 0; i < n; ++i) {
      xs.push_back(pts[i].x);
      xs.push_back(std::nextafter(pts[i].x, -INFINITY));
      xs.push_back(std::nextafter(pts[i].x, INFINITY));
    }
    for (double at : xs)
      ASSERT_EQ(FittedSpan(s.rec, at), ScannedSpan(s.rec, at))
          << "curve " << curve << " of " << n << " points at " << at;
  }
}

TEST(SplineFit, EvaluationReadsTheCubicOfTheScannedSpan) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int curve = 0; curve < 50; ++curve) {
    int32_t n = 4 + curve;
    std::vector<Point2D> pts(n);
    for (int32_t i = 0; i < n; ++i)
      pts[i] = {double(i) / (n - 1), unit(random)};
    Spline s(pts);
    FitSpline(s.rec);
    for (int k = 0; k <= 400; ++k) {
      double x = -0.05 + 1.1 * k / 400;
      const CubicCoefs& c = s.rec.coefs[ScannedSpan(s.rec, x) - 1].cubic;
      ASSERT_EQ(s.At(x), ((c.a * x + c.b) * x + c.c) * x + c.d) << n << " points at " << x;
    }
  }
}

// The same number to the last bit. Two values that are no number are the same whatever their
// bits: an optimised build may give a NaN another sign or payload.
bool SameBits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Random curves of 2 to 102 points: some with repeated x, some out of order, some with a
// shelf or the end flag, three-point ones that fit one arc.
std::vector<Point2D> RandomCurve(std::mt19937& random, int curve, int32_t n) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Point2D> pts(n);
  double x = -0.1 * unit(random);
  for (Point2D& p : pts) {
    if (curve % 5 != 0 || unit(random) > 0.2) x += 0.001 + unit(random) / n;
    p = {x, unit(random) - 0.5};
  }
  if (curve % 7 == 3 && n >= 3) std::swap(pts[n / 2].x, pts[n / 2 + 1].x);
  return pts;
}

TEST(SplineFit, ReaderGivesWhatVToCoordGives) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int curve = 0; curve < 400; ++curve) {
    int32_t n = curve % 9 == 0 ? 3 : 2 + static_cast<int32_t>(random() % 101);
    Spline s(RandomCurve(random, curve, n));
    s.rec.shelfFlag = n >= 3 && curve % 3 == 0;
    s.rec.endFlag = curve % 4 == 1;
    FitSpline(s.rec);
    if (curve % 11 == 5) s.rec.straightFlag = 1;
    // Rising through the whole curve, with steps back, repeats and values that are no number.
    const Point2D* p = s.rec.points;
    std::vector<double> xs;
    for (int k = 0; k <= 120; ++k)
      xs.push_back(p[0].x - 0.2 + (p[n - 1].x - p[0].x + 0.4) * k / 120);
    for (int32_t i = 0; i < n; ++i) {
      xs.push_back(std::nextafter(p[i].x, -INFINITY));
      xs.push_back(p[i].x);
      xs.push_back(p[i].x);
      xs.push_back(std::nextafter(p[i].x, INFINITY));
    }
    xs.insert(xs.begin() + static_cast<long>(xs.size() / 2), {NAN, -1e300, 1e300, 0.5});
    xs.push_back(INFINITY);
    xs.push_back(p[0].x);
    FittedReader read(s.rec);
    for (double x : xs) {
      double want = s.At(x);
      ASSERT_TRUE(SameBits(read(x), want)) << "curve " << curve << " of " << n << " at " << x;
    }
  }
}

TEST(SplineFit, RefitFromTheMemoIsAFreshFit) {
  std::mt19937 random(23);
  std::uniform_real_distribution<double> unit(0, 1);
  SplineFitMemo memo;
  for (int curve = 0; curve < 300; ++curve) {
    int32_t n = curve % 9 == 0 ? 3 : 2 + static_cast<int32_t>(random() % 101);
    Spline s(RandomCurve(random, curve, n));
    s.rec.shelfFlag = n >= 3 && curve % 3 == 0;
    s.rec.shelfSlope = 2;
    // The same flags, values changed, x moved, the end flag turned: the memo must follow.
    for (int change = 0; change < 6; ++change) {
      int32_t i = static_cast<int32_t>(random() % n);
      if (change == 3) s.rec.points[i].x += 1e-9;
      s.rec.points[i].y += unit(random) - 0.5;
      if (change == 4) s.rec.endFlag = !s.rec.endFlag;
      SplineRec plain;
      CopySpline(s.rec, plain);
      FitSpline(plain);
      FitSpline(s.rec, memo);
      for (int32_t k = 0; k < n; ++k) {
        const CubicCoefs& a = plain.coefs[k].cubic;
        const CubicCoefs& b = s.rec.coefs[k].cubic;
        ASSERT_TRUE(SameBits(a.a, b.a) && SameBits(a.b, b.b) && SameBits(a.c, b.c) &&
                    SameBits(a.d, b.d))
            << "curve " << curve << " of " << n << " change " << change << " span " << k;
      }
      EXPECT_TRUE(SameBits(plain.shelfSlope, s.rec.shelfSlope));
      EXPECT_EQ(plain.straightFlag, s.rec.straightFlag);
      KillSpline(plain);
    }
  }
}

TEST(SplineFit, EndFlagGivesZeroStartSlope) {
  Spline s(Sampled({0, 1.0 / 3, 2.0 / 3, 1}, Cube));
  s.rec.endFlag = 1;
  FitSpline(s.rec);
  EXPECT_NEAR(s.rec.coefs[0].cubic.c, 0, 1e-12); // slope at x = 0
  for (const Point2D& p : std::vector<Point2D>(s.rec.points, s.rec.points + 4))
    EXPECT_NEAR(s.At(p.x), p.y, 1e-12);
  // The fit stays smooth across the inner points.
  for (double x : {1.0 / 3, 2.0 / 3})
    EXPECT_NEAR(s.Slope(x - 1e-4), s.Slope(x + 1e-4), 1e-3);

  // With three points the end flag also takes the cubic path instead of the arc.
  Spline three({{0, 0}, {0.5, 0.5}, {1, 0}});
  three.rec.endFlag = 1;
  FitSpline(three.rec);
  EXPECT_NEAR(three.Slope(1e-5), 0, 1e-3);
  EXPECT_NEAR(three.At(0.5), 0.5, 1e-12);
}

TEST(SplineFit, TwoPointsGiveAStraightLine) {
  Spline s({{0, 1}, {1, 3}});
  FitSpline(s.rec);
  for (double x : {-0.5, 0.0, 0.3, 1.0, 1.5})
    EXPECT_NEAR(s.At(x), 1 + 2 * x, 1e-12);
}

TEST(SplineFit, StraightFlagTakesTheSecondPoint) {
  Spline s({{0, 1}, {0.4, 3}, {0.7, 2}, {1, 0}});
  FitSpline(s.rec);
  s.rec.straightFlag = 1;
  EXPECT_EQ(s.At(0.9), 3);
  FitSpline(s.rec);
  EXPECT_EQ(s.rec.straightFlag, 0);
}

TEST(SplineFit, ShelfSpanJoinsTheCubic) {
  // The shelf runs from point 1 to point 2 with the start slope, then meets the cubic of
  // points 2.. with its slope.
  Spline s({{0, 0}, {0.2, 0.5}, {0.5, 0.8}, {0.8, 0.85}, {1, 0.9}});
  s.rec.shelfFlag = 1;
  s.rec.shelfSlope = 4;
  FitSpline(s.rec);
  EXPECT_EQ(s.rec.shelfSlope, 4);
  EXPECT_NEAR(s.At(0), 0, 1e-12);
  EXPECT_NEAR(s.At(0.2 - 1e-12), 0.5, 1e-9);
  EXPECT_NEAR(s.At(0.2), 0.5, 1e-12);
  const ShelfCoefs& c = s.rec.coefs[0].shelf;
  EXPECT_NEAR(c.D / c.B, 4, 1e-12); // start slope
  // It ends with the cubic's slope just right of point 2 (over 1 % of the x range).
  double endSlope = (c.D + 2 * c.C) / (c.B + 2 * c.A);
  EXPECT_NEAR(endSlope, (s.At(0.21) - s.At(0.2)) / 0.01, 1e-9);
  // Values along the shelf come from its parameter form.
  double x = 0.1;
  double sp = (std::sqrt(c.B * c.B + 4 * c.A * x) - c.B) / (2 * c.A);
  EXPECT_NEAR(s.At(x), c.D * sp + c.C * sp * sp, 1e-12);

  // A start slope below the chord's is raised to it: the shelf is then the chord itself.
  s.rec.shelfSlope = 0;
  FitSpline(s.rec);
  EXPECT_NEAR(s.rec.shelfSlope, 2.5, 1e-12);
  EXPECT_NEAR(s.At(0.1), 0.25, 1e-12);
  // A start slope steeper than 80 degrees is cut to tan 80.
  s.rec.shelfSlope = 10;
  FitSpline(s.rec);
  EXPECT_NEAR(s.rec.shelfSlope, 5.6712819, 1e-12);
}

TEST(SplineFit, MoreThan102PointsAreRefusedAndKeepTheFormerFit) {
  std::vector<Point2D> pts;
  for (int i = 0; i < 102; ++i)
    pts.push_back({i / 101.0, std::sin(i / 10.0)});
  Spline s(pts, 110);
  FitSpline(s.rec);
  std::vector<SplineSegment> before(s.rec.coefs, s.rec.coefs + 102);
  s.rec.points[101].x = 0.995;
  s.rec.points[102] = {1.0, 7.0};
  s.rec.count = 103;
  uitest::AnswerMessage("1 in lowlevel fitspline");
  FitSpline(s.rec);
  EXPECT_EQ(uitest::ShownMessages(), std::vector<std::string>{"1 in lowlevel fitspline"});
  EXPECT_EQ(std::memcmp(before.data(), s.rec.coefs, before.size() * sizeof(SplineSegment)), 0);
}

TEST(SplineFit, MeanValueByTheTrapezoidRule) {
  Spline flat({{0, 2}, {0.3, 2}, {0.6, 2}, {1, 2}});
  EXPECT_NEAR(SplineMeanValue(flat.rec), 2, 1e-12);
  Spline line({{0, 0}, {0.25, 0.25}, {0.6, 0.6}, {1, 1}});
  EXPECT_NEAR(SplineMeanValue(line.rec), 0.5, 1e-12);
}

TEST(SplineArc, StepsAndPointsAlongOneArc) {
  struct Case {
    double sweep;
    int32_t steps;
  } cases[] = {{0.5, 30}, {-4, 90}, {2, 50}, {3.6, 90}};
  for (const Case& c : cases) {
    Spline s({{0, 0}, {0.5, 0.5}, {1, 0}});
    FitSpline(s.rec);
    ArcCoefs& arc = s.rec.coefs[0].arc;
    arc.sweep = c.sweep;
    double cs, sn, cStep, sStep;
    int32_t steps = 0;
    CalcDiffAngleAndCount2(s.rec, cs, sn, steps, cStep, sStep);
    EXPECT_EQ(steps, c.steps) << c.sweep;
    Point2D p;
    for (int32_t i = 1; i < steps; ++i)
      p = GetNextCircleXY(s.rec, cs, sn, cStep, sStep);
    double end = arc.start + arc.sweep;
    EXPECT_NEAR(p.x, arc.cx + arc.radius * std::cos(end), 1e-9);
    EXPECT_NEAR(p.y, arc.cy + arc.radius * std::sin(end), 1e-9);
  }
}

TEST(SplineArc, ArcProfileValuesComeFromTheSpanRecords) {
  SplineRec rec;
  NewSpline(3, 3, rec, 0);
  delete rec.extra;
  NewSplineExtra(rec, 3 * sizeof(SplineSegment));
  ArcSegments(rec)[0].arc = ArcCoefs{0.25, 0, 0.25, 0, 0, 0}; // above, first span
  ArcSegments(rec)[1].arc = ArcCoefs{0.75, 0, 0.25, 0, 0, 1}; // below, second span
  EXPECT_NEAR(ArcProfileXtoY(rec, 0.25), 0.25, 1e-12);
  EXPECT_NEAR(ArcProfileXtoY(rec, 0.75), -0.25, 1e-12);
  EXPECT_EQ(ArcProfileXtoY(rec, 2.0), 0); // outside the circle: its centre's y
  // A copy owns its own arc records.
  SplineRec copy;
  CopySpline(rec, copy);
  EXPECT_NE(copy.extra, rec.extra);
  KillSpline(rec);
  EXPECT_NEAR(ArcProfileXtoY(copy, 0.75), -0.25, 1e-12);
  KillSpline(copy);
}

TEST(SplineEdit, RemoveClosePoints) {
  std::vector<Point2D> pts = {{0, 0}, {0.005, 1}, {0.5, 2}, {0.995, 3}, {1, 4}};
  int32_t n = 5;
  EXPECT_TRUE(RemoveClosePoints(pts.data(), n));
  ASSERT_EQ(n, 3);
  EXPECT_EQ(pts[0].x, 0);
  EXPECT_EQ(pts[1].x, 0.5);
  EXPECT_EQ(pts[2].x, 1);
  EXPECT_EQ(pts[2].y, 4);
  EXPECT_FALSE(RemoveClosePoints(pts.data(), n));
  EXPECT_EQ(n, 3);
}

TEST(SplineEdit, InsertDeleteAndMove) {
  Spline s({{0, 0}, {0.5, 1}, {1, 2}}, 5);
  int32_t index = 0;
  EXPECT_FALSE(InsertSplinePoint(s.rec, false, true, index, false, 0.505)); // near 0.5
  EXPECT_FALSE(InsertSplinePoint(s.rec, false, true, index, false, 1.2));   // beyond 1
  ASSERT_TRUE(InsertSplinePoint(s.rec, false, true, index, false, 0.3));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(s.rec.count, 4);
  EXPECT_EQ(s.rec.points[1].x, 0.3);
  EXPECT_EQ(s.rec.points[1].y, 0); // from its left neighbour
  EXPECT_EQ(s.rec.points[2].x, 0.5);

  // Points 0, 0.3, 0.5, 1. Moves of point 2 (x 0.3):
  struct Move {
    double x;
    bool ok;
    int32_t index;
  } moves[] = {{0.005, false, 2}, {0.495, false, 2}, {0.4, true, 2},    {0.505, false, 2},
               {0.7, true, 3},    {1.2, false, 3},   {0.995, false, 3}, {0.2, true, 2}};
  index = 2;
  for (const Move& m : moves) {
    int32_t i = index;
    EXPECT_EQ(MoveSplinePoint(s.rec, 0, i, m.x), m.ok) << m.x;
    EXPECT_EQ(i, m.index) << m.x;
    index = i;
    EXPECT_EQ(s.rec.points[index - 1].x, m.ok ? m.x : s.rec.points[index - 1].x);
    for (int32_t k = 1; k < s.rec.count; ++k)
      EXPECT_LT(s.rec.points[k - 1].x, s.rec.points[k].x);
  }
  // The ends stay at 0 and 1; line profiles take any x.
  int32_t last = s.rec.count;
  EXPECT_TRUE(MoveSplinePoint(s.rec, 0, last, 0.9));
  EXPECT_EQ(s.rec.points[last - 1].x, 1);
  int32_t second = 2;
  EXPECT_TRUE(MoveSplinePoint(s.rec, 2, second, 0.501));
  EXPECT_EQ(s.rec.points[1].x, 0.501);

  DeleteSplinePoint(s.rec, false, 2);
  EXPECT_EQ(s.rec.count, 3);
  EXPECT_EQ(s.rec.points[1].x, 0.5);

  // Outside the ends: added before the first or after the last, unless refused.
  Spline line({{0.2, 1}, {0.6, 2}}, 4);
  EXPECT_FALSE(InsertSplinePoint(line.rec, false, false, index, true, 0.1));
  EXPECT_FALSE(InsertSplinePoint(line.rec, false, false, index, true, 0.9));
  ASSERT_TRUE(InsertSplinePoint(line.rec, false, false, index, false, 0.1));
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(InsertSplinePoint(line.rec, false, false, index, false, 0.9));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(line.rec.points[3].y, 2);
  // Full: refused rather than written past the array.
  uitest::AnswerMessage("1 in InsertSplinePoint");
  EXPECT_FALSE(InsertSplinePoint(line.rec, false, false, index, false, 0.4));
  EXPECT_EQ(line.rec.count, 4);
}

TEST(SplineEdit, BreakFlagsFollowTheirPointsWhileDiagnosticsAreOn) {
  SetDebugOn(true);
  {
    Spline s({{0, 0}, {0.25, 1}, {0.5, 0}, {0.75, 1}, {1, 0}}, 8);
    ASSERT_NE(s.rec.extra, nullptr);
    BreakFlags(s.rec)[2] = 1; // the spline starts afresh at x = 0.5
    int32_t index = 3;
    EXPECT_TRUE(MoveSplinePoint(s.rec, 0, index, 0.9));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(BreakFlags(s.rec)[3], 1);
    EXPECT_EQ(BreakFlags(s.rec)[2], 0);
    ASSERT_TRUE(InsertSplinePoint(s.rec, false, true, index, false, 0.1));
    EXPECT_EQ(BreakFlags(s.rec)[4], 1);
    // A break: the pieces are fitted apart, and both pass through the break point.
    FitSpline(s.rec);
    EXPECT_NEAR(s.At(0.9), 0, 1e-12);
  }
  SetDebugOn(false);
}

TEST(SplineEdit, GrowthAndCopiesKeepThePoints) {
  Spline s({{0, 0}, {0.5, 1}, {1, 0}});
  ExtendSpline(s.rec);
  EXPECT_EQ(s.rec.capacity, 13);
  EXPECT_EQ(s.rec.points[1].y, 1);
  SplineRec copy;
  CopySpline(s.rec, copy);
  copy.points[1].y = 5;
  EXPECT_EQ(s.rec.points[1].y, 1);
  KillSpline(copy);
  EXPECT_EQ(copy.points, nullptr);

  LineArray line;
  NewLine(3, 3, line, 0.5);
  EXPECT_EQ(line.points[2].x, 1);
  EXPECT_EQ(line.points[1].y, 0.5);
  ExtendArrayPtr(line);
  EXPECT_EQ(line.capacity, 13);
  EXPECT_EQ(line.points[1].x, 0.5);
  FreePointArray(line);

  // Room reserved in one step is what growing ten points at a time would reach.
  for (int32_t wanted : {2, 3, 4, 13, 14, 98}) {
    LineArray once, stepwise;
    NewLine(3, 3, once, 0.25);
    NewLine(3, 3, stepwise, 0.25);
    ReservePoints(once, wanted);
    while (stepwise.capacity < wanted)
      ExtendArrayPtr(stepwise);
    EXPECT_EQ(once.capacity, stepwise.capacity) << wanted;
    EXPECT_EQ(once.count, 3);
    EXPECT_EQ(once.points[2].x, 1);
    EXPECT_EQ(once.points[1].y, 0.25);
    FreePointArray(once);
    FreePointArray(stepwise);
  }

  // A capacity below the count is reported and raised, so that the points fit.
  uitest::AnswerMessage("1 in NewSpline");
  uitest::AnswerMessage("3 in NewSpline");
  SplineRec small;
  NewSpline(4, 2, small, 0);
  EXPECT_EQ(small.capacity, 4);
  small.points[3].y = 1;
  KillSpline(small);
}

TEST(SplineEdit, ScaleYValues) {
  Spline src({{0, 1}, {0.5, 2}, {1, 3}});
  Spline dst({{0, 0}, {0.5, 0}, {1, 0}});
  ScaleSplineYValues(src.rec, 3, dst.rec, false, 2);
  EXPECT_EQ(dst.rec.points[0].y, 1);
  EXPECT_EQ(dst.rec.points[1].y, 4);
  EXPECT_EQ(dst.rec.points[2].y, 3);
  ScaleSplineYValues(src.rec, 3, dst.rec, true, 2);
  EXPECT_EQ(dst.rec.points[0].y, 2);
  EXPECT_EQ(dst.rec.points[2].y, 6);
}

TEST(BSpline, KnotsAndBasis) {
  double knots[9];
  OpenUniformKnots(5, 4, knots);
  EXPECT_EQ(std::vector<double>(knots, knots + 9),
            (std::vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2}));

  // Three control points: the quadratic Bernstein values.
  double basis[8] = {};
  GetBasis(3, 0.3, basis);
  EXPECT_NEAR(basis[0], 0.49, 1e-12);
  EXPECT_NEAR(basis[1], 0.42, 1e-12);
  EXPECT_NEAR(basis[2], 0.09, 1e-12);

  // The basis sums to one everywhere.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int k = 0; k < 20; ++k) {
    double b[16] = {};
    double t = u(rng);
    GetBasis(12, t, b);
    double sum = 0;
    for (int i = 0; i < 12; ++i)
      sum += b[i];
    EXPECT_NEAR(sum, 1, 1e-12) << t;
  }

  std::vector<Point2D> ctrl = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
  Point2D a = FitBasis(ctrl.data(), 4, 0);
  Point2D b = FitBasis(ctrl.data(), 4, 1);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_NEAR(b.x, 4, 1e-12);
  EXPECT_NEAR(b.y, 0, 1e-12);
  Point2D mid = FitBasis(ctrl.data(), 4, 0.5); // the cubic Bezier's midpoint
  EXPECT_NEAR(mid.x, 2, 1e-12);
  EXPECT_NEAR(mid.y, 1.5, 1e-12);
}

TEST(BSpline, KnotLimitAndTooFewPoints) {
  std::vector<Point2D> ctrl(1998);
  for (size_t i = 0; i < ctrl.size(); ++i)
    ctrl[i] = {double(i), 1.0};
  Point2D p = FitBasis(ctrl.data(), 1997, 1); // 2000 knots: within the limit
  EXPECT_NEAR(p.x, 1996, 1e-9);
  EXPECT_TRUE(uitest::ShownMessages().empty());
  uitest::AnswerMessage("lowLevelGetBasis 1 : 2001");
  FitBasis(ctrl.data(), 1998, 0.5);
  uitest::AnswerMessage("1 in FitBasis");
  p = FitBasis(ctrl.data(), 1, 0.5);
  EXPECT_EQ(p.x, 0);
  uitest::AnswerMessage("1 in GetBasis");
  double basis[4];
  GetBasis(1, 0.5, basis);
  EXPECT_EQ(uitest::ShownMessages().size(), 3u);
}

class SplineFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/splinefile.XXXXXX";
    dir = mkdtemp(tmpl);
    FileError = 0;
  }
  void TearDown() override {
    CloseBinFile();
    FileReading = true;
    FileError = 0;
    std::filesystem::remove_all(dir);
  }
  std::string Path() const { return dir + "/block.bin"; }
  Bytes Slurp() const {
    std::ifstream in(Path(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void Spit(const Bytes& bytes) const {
    std::ofstream(Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  template <class F> void Write(F format) {
    FileReading = false;
    ASSERT_TRUE(RewriteFileChecked(Path(), false));
    format();
    CloseBinFile();
    FileReading = true;
  }
  template <class F> void Read(F format) {
    FileReading = true;
    ASSERT_TRUE(ResetFileChecked(Path(), false));
    format();
    CloseBinFile();
  }
  std::string dir;
};

const Bytes Zero6 = {0, 0, 0, 0, 0, 0};
const Bytes One = {0x81, 0, 0, 0, 0, 0};
const Bytes MinusOne = {0x81, 0, 0, 0, 0, 0x80};
const Bytes Half = {0x80, 0, 0, 0, 0, 0};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Count 3, two spare words, two spare reals, shelf slope 0.5, points (0,0) (0.5,0.5) (1,0).
const Bytes SplineBlock =
    Join({{3, 0}, {0, 0, 0, 0}, Zero6, Zero6, Half, Zero6, Zero6, Half, Half, One, Zero6});
// Count 2, points (0,0) (1,0), box (0, -1, 1, 0.5), curved, two spare words, two spare reals.
const Bytes LineBlock = Join({{2, 0},
                              Zero6,
                              Zero6,
                              One,
                              Zero6,
                              Zero6,
                              MinusOne,
                              One,
                              Half,
                              {1},
                              {0, 0, 0, 0},
                              Zero6,
                              Zero6});

TEST_F(SplineFileTest, SplineBlockMatchesItsLayout) {
  ASSERT_EQ(SplineBlock.size(), 24u + 12 * 3);
  Spline s({{0, 0}, {0.5, 0.5}, {1, 0}});
  s.rec.shelfSlope = 0.5;
  Write([&] { ReadWriteSpline(s.rec, false); });
  EXPECT_EQ(Slurp(), SplineBlock);

  SplineRec back;
  back.endFlag = 1; // flags are not stored: reading clears them
  NewSpline(2, 2, back, 9);
  Read([&] { ReadWriteSpline(back, true); });
  EXPECT_EQ(FileError, 0);
  ASSERT_EQ(back.count, 3);
  EXPECT_EQ(back.endFlag, 0);
  EXPECT_EQ(back.shelfSlope, 0.5);
  EXPECT_EQ(back.points[1].x, 0.5);
  EXPECT_NEAR(vToCoord(back, 0.25), 0.4330, 5e-5); // fitted on reading
  Write([&] { ReadWriteSpline(back, false); });
  EXPECT_EQ(Slurp(), SplineBlock);
  KillSpline(back);
}

TEST_F(SplineFileTest, LineBlockMatchesItsLayout) {
  ASSERT_EQ(LineBlock.size(), 43u + 12 * 2);
  LineArray line;
  NewLine(2, 2, line, 0);
  uint8_t curved = 1;
  RealRect box{0, -1, 1, 0.5};
  Write([&] { ReadWriteLineCurveData(line, box, curved, false); });
  EXPECT_EQ(Slurp(), LineBlock);

  LineArray back;
  RealRect backBox;
  uint8_t backCurved = 0;
  Read([&] { ReadWriteLineCurveData(back, backBox, backCurved, true); });
  EXPECT_EQ(FileError, 0);
  ASSERT_EQ(back.count, 2);
  EXPECT_EQ(back.capacity, 2);
  EXPECT_EQ(back.points[1].x, 1);
  EXPECT_EQ(backCurved, 1);
  EXPECT_EQ(backBox.yMin, -1);
  EXPECT_EQ(backBox.yMax, 0.5);
  FreePointArray(line);
  FreePointArray(back);
}

TEST_F(SplineFileTest, DamagedPointCountsAreRefused) {
  // Counts below 0 and above 102 in the file: refused, nothing read into the arrays, every
  // later field skipped; the code goes to the diagnostics, not to the user (the file's reader
  // says in words that the file is damaged).
  for (Bytes count : {Bytes{0xFF, 0xFF}, Bytes{103, 0}, Bytes{0x00, 0x80}}) {
    Bytes file = count;
    file.resize(2000, 0x81);
    Spit(file);
    SplineRec rec;
    Read([&] { ReadWriteSpline(rec, true); });
    EXPECT_EQ(FileError, BadPointCountError);
    EXPECT_EQ(rec.count, 0);
    KillSpline(rec);
    FileError = 0;

    LineArray line;
    RealRect box{1, 2, 3, 4};
    uint8_t curved = 1;
    Read([&] {
      ReadWriteLineCurveData(line, box, curved, true);
      uint8_t after = 0;
      ReadWriteByte(after); // skipped: the file is damaged
      EXPECT_EQ(after, 0);
    });
    EXPECT_EQ(FileError, BadPointCountError);
    EXPECT_EQ(line.count, 0);
    EXPECT_EQ(box.xMin, 1);
    EXPECT_EQ(curved, 0);
    FreePointArray(line);
    FileError = 0;
  }
}

TEST_F(SplineFileTest, TooManyPointsAreNotSavedInSilence) {
  Spit({1, 2, 3});
  std::vector<Point2D> pts;
  for (int i = 0; i < 103; ++i)
    pts.push_back({i / 102.0, 0});
  Spline s(pts);
  uitest::AnswerMessage("A curve of 103 points cannot be saved");
  Write([&] { ReadWriteSpline(s.rec, false); });
  EXPECT_EQ(Slurp(), (Bytes{1, 2, 3})); // the old file stays as it was
  FileError = 0;

  LineArray line;
  NewLine(103, 103, line, 0);
  RealRect box;
  uint8_t curved = 0;
  uitest::AnswerMessage("A curve of 103 points cannot be saved");
  Write([&] { ReadWriteLineCurveData(line, box, curved, false); });
  EXPECT_EQ(Slurp(), (Bytes{1, 2, 3}));
  FreePointArray(line);
}

} // namespace
