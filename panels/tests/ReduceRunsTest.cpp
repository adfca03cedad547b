/*
 * Checks how a run of points is thinned, its corners marked and its gentle bends rounded, against
 * worked results and a slow reference thinning. Points are wrapped into entries with kind and flag
 * at zero and reduced in place, so the same vector is input and output and a test that needs the
 * original points keeps its own copy. Tests start from the shared defaults and change at most one
 * setting, so altering a default shifts the expected numbers of several of them. The last test
 * checks the blending weights on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "panels/ReduceRuns.h"

namespace {

std::vector<RunEntry> MakeRun(const std::vector<Point2D>& points) {
  std::vector<RunEntry> run;
  for (const auto& p : points)
    run.push_back({p, 0, 0});
  return run;
}

// A closed square of side 1000 sampled every 2 mm from (0, 0) anticlockwise, the last point
// equal to the first.
std::vector<Point2D> SquareRun() {
  std::vector<Point2D> pts;
  const Point2D corners[] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  for (int side = 0; side < 4; ++side) {
    Point2D a = corners[side];
    Point2D b = corners[(side + 1) % 4];
    // Stops one step short of b, because the next side begins there; the corners therefore appear
    // once, giving 2000 distinct points before the closing copy.
    for (int i = 0; i < 500; ++i) {
      pts.push_back({a.x + (b.x - a.x) * i / 500, a.y + (b.y - a.y) * i / 500});
    }
  }
  pts.push_back(pts.front());
  return pts;
}

struct Settings {
  double sampleStep = 0.5;
  double maxDeviation = 5;
  double maxRadius = 500;
  double radius = 10;
  double cornerAngle = 60;
  double tolerance = 0.1;
  double minRunLength = 0;
};

// The two results come in the opposite order here from the wrapped call, which takes deviation
// before closed.
bool Reduce(std::vector<RunEntry>& run, bool& closed, double& deviation, const Settings& s) {
  return ReducePointRun(run, deviation, closed, s.sampleStep, s.maxDeviation, s.maxRadius, s.radius,
                        s.cornerAngle, s.tolerance, s.minRunLength);
}

// The thinning exactly as the rule reads, point by point, for an open run.
std::vector<Point2D> LiteralThinning(const std::vector<Point2D>& p, double tol) {
  // True when all points strictly between b and n lie within tol of the chord from b to n.
  // Neighbours have nothing between them and always pass.
  auto holds = [&](size_t b, size_t n) {
    double ux = p[n].x - p[b].x, uy = p[n].y - p[b].y, l2 = ux * ux + uy * uy;
    for (size_t a = b + 1; a < n; ++a) {
      double vx = p[a].x - p[b].x, vy = p[a].y - p[b].y;
      // A chord shorter than 0.1 gives no usable direction and would make the division below
      // unstable, so the points need only stay near b. The 0.2 is a squared distance, about 0.447.
      if (l2 < 0.01) {
        if (vx * vx + vy * vy > 0.2) return false;
        continue;
      }
      double wx = p[a].x - p[n].x, wy = p[a].y - p[n].y;
      // Position along the chord by the law of cosines, from squared lengths alone. For (0, 0) to
      // (30, 0) and the point (20, 0.01): (900 + 400.0001 - 100.0001) / 1800 = 0.667.
      double t = (l2 + (vx * vx + vy * vy) - (wx * wx + wy * wy)) / (2 * l2);
      // A point more than 1% beyond either end fails even when it lies on the chord's line, so a
      // run that doubles back keeps its turning point.
      if (t < -0.01 || t > 1.01) return false;
      double dx = p[a].x - (p[b].x + t * ux), dy = p[a].y - (p[b].y + t * uy);
      if (dx * dx + dy * dy > tol * tol) return false;
    }
    return true;
  };
  std::vector<Point2D> kept{p.front()};
  size_t b = 0;
  while (b + 1 < p.size()) {
    size_t n = b + 1;
    // Stops at the first chord that fails; a longer one that would hold again is not tried. The
    // last point is always kept, since n cannot pass it. An empty p is not allowed.
    while (n + 1 < p.size() && holds(b, n + 1))
      ++n;
    kept.push_back(p[n]);
    b = n;
  }
  return kept;
}

TEST(ReducePointRun, ClosedSquareKeepsItsCornersAndTheWalkStart) {
  // The 90 degree turns lie above the first corner angle and below the second, yet must come out
  // as corners under both.
  for (double cornerAngle : {60.0, 120.0}) {
    SCOPED_TRACE(cornerAngle);
    auto run = MakeRun(SquareRun());
    bool closed = false;
    double deviation = 0;
    Settings s;
    s.cornerAngle = cornerAngle;
    ASSERT_TRUE(Reduce(run, closed, deviation, s));
    EXPECT_TRUE(closed);
    // The walk starts at the second point, (2, 0); the corners follow, then the start again.
    const Point2D expected[] = {{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}, {2, 0}};
    ASSERT_EQ(run.size(), 6u);
    EXPECT_DOUBLE_EQ(run[0].point.x, 2);
    EXPECT_DOUBLE_EQ(run[0].point.y, 0);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(run[i + 1].point.x, expected[i].x, 1e-9) << i;
      EXPECT_NEAR(run[i + 1].point.y, expected[i].y, 1e-9) << i;
    }
    for (const auto& e : run) {
      EXPECT_EQ(e.kind, RunCorner);
      // The closing stretch from (0, 0) to (2, 0) is only 2 long, but a minRunLength of 0 flags
      // nothing.
      EXPECT_EQ(e.flag, 0);
    }
    EXPECT_EQ(deviation, 0);
  }
}

TEST(ReducePointRun, ThreePointBendBecomesTheQuadraticFillet) {
  double a = 30 * std::numbers::pi / 180;
  Point2D p0{0, 0}, p1{10, 0}, p2{10 + 10 * std::cos(a), 10 * std::sin(a)};
  auto run = MakeRun({p0, p1, p2});
  // Starts at the opposite of the expected value, so the check below shows that the call writes
  // it.
  bool closed = true;
  double deviation = 0;
  ASSERT_TRUE(Reduce(run, closed, deviation, Settings{}));
  EXPECT_FALSE(closed);
  // c = 10, f = 10 / tan 15 = 37.32, h = c / |shape| - f.
  double s = std::sin(a);
  // With s = 0.5 the divisor is 0.5 * 8.25 / 16 = 0.2578, so h = 38.79 - 37.32 = 1.47. That is
  // below maxDeviation, and the turn of 30 degrees is below cornerAngle, so the bend is rounded.
  double h = 10 / (s * (s * s + 8) / 16) - 10 / std::tan(a / 2);
  EXPECT_NEAR(deviation, h, 1e-9);
  EXPECT_NEAR(deviation, 1.47, 0.005);

  ASSERT_EQ(run.size(), 18u); // first point, 15 inner points, the end, the end again
  EXPECT_EQ(run[0].kind, RunCorner);
  EXPECT_DOUBLE_EQ(run[0].point.x, 0);
  for (int g = 1; g <= 15; ++g) {
    // Sixteen equal steps with p1 as the control point. At g = 8 the weights are 0.25, 0.5 and
    // 0.25, which gives about (9.67, 1.25).
    double t = g / 16.0;
    double w0 = (1 - t) * (1 - t), w1 = 2 * t * (1 - t), w2 = t * t;
    EXPECT_NEAR(run[g].point.x, w0 * p0.x + w1 * p1.x + w2 * p2.x, 1e-9) << g;
    EXPECT_NEAR(run[g].point.y, w0 * p0.y + w1 * p1.y + w2 * p2.y, 1e-9) << g;
    EXPECT_EQ(run[g].kind, RunSmooth);
    EXPECT_EQ(run[g].flag, 0); // the fillet's radius is above `radius`
  }
  for (int i : {16, 17}) {
    EXPECT_NEAR(run[i].point.x, p2.x, 1e-9);
    EXPECT_NEAR(run[i].point.y, p2.y, 1e-9);
    EXPECT_EQ(run[i].kind, RunSmooth);
  }
}

TEST(ReducePointRun, CornerKindsByTurn) {
  struct Case {
    double turnDeg; // positive: anticlockwise
    double cornerAngle;
    int32_t kind;
  } cases[] = {
      {60, 30, RunCorner},
      {-60, 30, RunSharpClockwiseCorner},
      {-120, 30, RunCorner}, // 90 degrees or more: no clockwise mark
      {120, 150, RunCorner},
  };
  // In the last case the turn of 120 degrees is below its corner angle of 150, so the corner there
  // does not come from the angle limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turnDeg);
    double a = c.turnDeg * std::numbers::pi / 180;
    auto run = MakeRun({{0, 0}, {100, 0}, {100 + 100 * std::cos(a), 100 * std::sin(a)}});
    bool closed;
    double deviation = 0;
    Settings s;
    s.cornerAngle = c.cornerAngle;
    ASSERT_TRUE(Reduce(run, closed, deviation, s));
    // Three entries in and three out: no fillet points were inserted at the bend.
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[1].kind, c.kind);
    EXPECT_EQ(run[2].kind, RunCorner); // the end lies far from the corner
  }
}

TEST(ReducePointRun, TooShortRunsReturnWhatIsLeft) {
  auto two = MakeRun({{0, 0}, {5, 5}});
  // A leftover kind must be cleared even when the call returns false.
  two[1].kind = 7;
  bool closed = true;
  double deviation = 0;
  EXPECT_FALSE(Reduce(two, closed, deviation, Settings{}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].kind, 0);

  // Collinear points thin down to their ends.
  auto line = MakeRun({{0, 0}, {10, 0}, {20, 0.01}, {30, 0}});
  // Both inner points are within 0.1 of the chord from (0, 0) to (30, 0), so two points remain,
  // too few to succeed.
  EXPECT_FALSE(Reduce(line, closed, deviation, Settings{}));
  EXPECT_FALSE(closed);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_DOUBLE_EQ(line[1].point.x, 30);
}

TEST(ReducePointRun, ShortStretchBetweenBreaksIsFlagged) {
  auto run = MakeRun({{0, 0}, {100, 0}, {100, 2}, {200, 2}});
  bool closed;
  double deviation = 0;
  Settings s;
  s.minRunLength = 10;
  ASSERT_TRUE(Reduce(run, closed, deviation, s));
  ASSERT_EQ(run.size(), 4u);
  // The stretches are 100, 2 and 100 long. Only the middle one is below 10, and the flag sits on
  // the entry that ends it, (100, 2).
  const uint8_t flags[] = {0, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(run[i].kind, RunCorner) << i;
    EXPECT_EQ(run[i].flag, flags[i]) << i;
  }
}

TEST(ReducePointRun, DenseCircleStaysOnItsCircle) {
  std::vector<Point2D> pts;
  const int n = 4000;
  for (int i = 0; i <= n; ++i) {
    double a = 2 * std::numbers::pi * i / n;
    pts.push_back({100 * std::cos(a), 100 * std::sin(a)});
  }
  // The sine of the computed full turn is not exactly zero, so the first point is copied to make
  // the ends equal to the last bit.
  pts.back() = pts.front();
  auto run = MakeRun(pts);
  bool closed = false;
  double deviation = 0;
  Settings s;
  s.maxDeviation = 0.5;
  ASSERT_TRUE(Reduce(run, closed, deviation, s));
  EXPECT_TRUE(closed);
  EXPECT_LT(run.size(), pts.size() / 4);
  EXPECT_LE(deviation, s.maxDeviation);
  for (const auto& e : run) {
    double r = std::hypot(e.point.x, e.point.y);
    // Allows for both sources of error: 0.1 from thinning plus 0.5 from rounding, so 99.4 to
    // 100.6.
    EXPECT_NEAR(r, 100, s.tolerance + s.maxDeviation);
    EXPECT_GE(e.kind, RunSmooth); // every turn is gentle
  }
  EXPECT_NEAR(run.back().point.x, run.front().point.x, 1e-9);
  EXPECT_NEAR(run.back().point.y, run.front().point.y, 1e-9);
}

// With a corner angle of 0 every kept point is a corner, so the output is the thinning.
TEST(ReducePointRun, ThinningMatchesTheRuleOnNoisyRuns) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.08, 0.08);
  std::uniform_real_distribution<double> turn(-0.05, 0.05);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<Point2D> pts;
    double x = 0, y = 0, heading = 0;
    for (int i = 0; i < 3000; ++i) {
      if (trial % 4 == 3 && i % 500 == 250) heading += 3.0; // hairpins
      // Every third trial multiplies the turn by 0 and wanders only through noise, while the
      // others bend gently or twice as much.
      heading += turn(rng) * (trial % 3);
      x += std::cos(heading) * 0.3;
      y += std::sin(heading) * 0.3;
      pts.push_back({x + noise(rng), y + noise(rng)});
    }
    auto run = MakeRun(pts);
    bool closed;
    double deviation = 0;
    Settings s;
    s.cornerAngle = 0;
    auto expected = LiteralThinning(pts, s.tolerance);
    bool reduced = Reduce(run, closed, deviation, s);
    // Success means that more than two points survive the thinning.
    ASSERT_EQ(reduced, expected.size() > 2);
    ASSERT_EQ(run.size(), expected.size());
    for (size_t i = 0; i < run.size(); ++i) {
      // Exact equality is intended: thinning picks input points and computes no new ones, so any
      // difference is a different choice of point.
      ASSERT_EQ(run[i].point.x, expected[i].x) << i;
      ASSERT_EQ(run[i].point.y, expected[i].y) << i;
    }
  }
}

TEST(ReducePointRun, FilletWeightsAreTheQuadraticBezierBasis) {
  for (int n : {2, 16, 30}) {
    // Leaves out g = 0 and g = n, where the curve is at its end points. For n = 2 only the middle
    // is left, with weights 0.25, 0.5 and 0.25.
    for (int g = 1; g < n; ++g) {
      double t = static_cast<double>(g) / n;
      const double* w = FilletWeights(n, g);
      EXPECT_NEAR(w[0], (1 - t) * (1 - t), 1e-12);
      EXPECT_NEAR(w[1], 2 * t * (1 - t), 1e-12);
      EXPECT_NEAR(w[2], t * t, 1e-12);
    }
  }
}

} // namespace
