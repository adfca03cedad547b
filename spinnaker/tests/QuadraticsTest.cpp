/*
 * Checks the quadratic profiles the spinnaker is built from, in two families. The first are
 * polynomials in s from 0 to 1, made from end values, a middle value or a start slope and read by
 * an evaluator, with EvalControlledQuad shifting the parameter before it reads the profile. The
 * second are parametric curves made by QuadThrough, where x and y are both quadratics in t.
 * Results are compared with the values that define each curve, with tolerances scaled to the size
 * of the numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sail/tests/SailTestUtil.h"
#include "spinnaker/Quadratics.h"

using sailtest::MessageLog;

namespace {

// The slope at s by a central difference; exact for a quadratic up to rounding.
template <class F> double Slope(F f, double s) {
  // The s squared terms cancel in the difference, leaving the slope itself. A much smaller h would
  // lose digits when the two nearly equal values are subtracted.
  const double h = 1e-4;
  return (f(s + h) - f(s - h)) / (2 * h);
}

TEST(Quadratics, ProfilesTakeTheirDefiningValues) {
  const struct {
    double p0, p1, p2;
  } cases[] = {{0, 1, 3}, {3000, 2500, 1800}, {-0.2, 0.7, 0.7}, {5, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0 << " " << c.p1 << " " << c.p2);
    const QuadRec pure = PureQuad(c.p0, c.p2);
    auto evalPure = [&](double s) { return EvalPureQuad(pure, s); };
    // The coefficients run from the square term down to the constant. For 3000 to 1800 they are
    // -1200, 0 and 3000, and s = 0.5 gives 3000 - 1200 * 0.25 = 2700.
    EXPECT_EQ(c.p2 - c.p0, pure.q[0]);
    EXPECT_EQ(0, pure.q[1]);
    EXPECT_EQ(c.p0, pure.q[2]);
    EXPECT_DOUBLE_EQ(c.p0, evalPure(0));
    EXPECT_DOUBLE_EQ(c.p2, evalPure(1));
    EXPECT_NEAR(0, Slope(evalPure, 0), 1e-9 * (1 + std::fabs(c.p2 - c.p0)));
    EXPECT_DOUBLE_EQ(c.p0 + (c.p2 - c.p0) * 0.25, evalPure(0.5));

    const QuadRec three = Quad3Point(c.p0, c.p1, c.p2);
    auto evalThree = [&](double s) { return EvalQuadPoly(three, s); };
    EXPECT_DOUBLE_EQ(c.p0, evalThree(0));
    EXPECT_NEAR(c.p1, evalThree(0.5), 1e-12 * (1 + std::fabs(c.p1)));
    EXPECT_NEAR(c.p2, evalThree(1), 1e-12 * (1 + std::fabs(c.p2)));

    // p1 serves as the start slope here.
    const QuadRec toZero = QuadToZero(c.p0, c.p1);
    auto evalToZero = [&](double s) { return EvalQuadPoly(toZero, s); };
    EXPECT_DOUBLE_EQ(c.p0, evalToZero(0));
    EXPECT_NEAR(c.p1, Slope(evalToZero, 0), 1e-6 * (1 + std::fabs(c.p0)));
    EXPECT_NEAR(0, evalToZero(1), 1e-12 * (1 + std::fabs(c.p0)));
  }
}

TEST(Quadratics, ControlledQuadMovesTheParameterThroughItsMiddleValue) {
  const QuadRec profile = PureQuad(1.0, 3.0);
  MessageLog log;
  const struct {
    double control, weight;
  } cases[] = {{0.5, 0.2}, {0.3, 0.2}, {0.8, 1.0}, {0.1, 1.0}, {0.7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.weight);
    // The value the parameter takes at x = 0.5. Control 0.3 with weight 0.2 gives 0.5 + 0.2 * 0.2
    // = 0.54, where the profile reads 1 + 2 * 0.54 * 0.54 = 1.5832.
    const double m = 0.5 + (0.5 - c.control) * c.weight;
    EXPECT_DOUBLE_EQ(1.0, EvalControlledQuad(profile, 0, c.control, c.weight));
    EXPECT_DOUBLE_EQ(3.0, EvalControlledQuad(profile, 1, c.control, c.weight));
    EXPECT_DOUBLE_EQ(EvalPureQuad(profile, m),
                     EvalControlledQuad(profile, 0.5, c.control, c.weight));
  }
  // Control 0.5 (or no weight) reads the profile at x itself.
  for (double x : {0.1, 0.37, 0.9}) {
    EXPECT_DOUBLE_EQ(EvalPureQuad(profile, x), EvalControlledQuad(profile, x, 0.5, 0.2));
    EXPECT_DOUBLE_EQ(EvalPureQuad(profile, x), EvalControlledQuad(profile, x, 0.9, 0));
  }
  // The parameters so far stay inside the limit, so nothing may have been reported; the log has to
  // be empty before the case that does report.
  EXPECT_TRUE(log.texts().empty());

  // m = -4: the moved parameter at x = 0.5 is -4, reported and read all the same.
  EXPECT_DOUBLE_EQ(EvalPureQuad(profile, -4), EvalControlledQuad(profile, 0.5, 5.0, 1.0));
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ("1 in EvalControlled Quad", log.texts()[0]);
  // -0.5 itself is not below the limit: m = -0.5 from control 1.5, weight 1.
  log.Clear();
  EvalControlledQuad(profile, 0.5, 1.5, 1.0);
  EXPECT_TRUE(log.texts().empty());
}

TEST(Quadratics, QuadThroughMeetsItsEndsAndEndSlopes) {
  const struct {
    double x0, x1, y0, y1, s0, s1;
  } cases[] = {
      {0, 4000, 2500, 0, 0, -2500.0 / (4000 - 0.55 * 4000)}, // a head height curve
      {0, 1, 0, 1, 0.3, 1 / 0.4},                            // a tent's height profile
      {0.8, 0, 0.8, 1, -1, 0},                               // a tent's section
      {1, 3, -2, 5, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << " " << c.x1 << " " << c.s0 << " " << c.s1);
    // With tolerance 0 and unequal end slopes in these cases the curve is not the straight form,
    // so bx is not zero and the slope divisions below are defined.
    const QuadThroughRec q = QuadThrough(c.x0, c.x1, c.y0, c.y1, c.s0, c.s1, 0);
    const Point2D start = EvalQuad(q, 0), end = EvalQuad(q, 1);
    const double scale = 1 + std::fabs(c.x1 - c.x0) + std::fabs(c.y1 - c.y0);
    EXPECT_DOUBLE_EQ(c.x0, start.x);
    EXPECT_DOUBLE_EQ(c.y0, start.y);
    EXPECT_NEAR(c.x1, end.x, 1e-12 * scale);
    EXPECT_NEAR(c.y1, end.y, 1e-12 * scale);
    // dy/dx from the derivatives in t: (2 ax t + bx, 2 ay t + by).
    EXPECT_NEAR(c.s0, q.by / q.bx, 1e-12 * (1 + std::fabs(c.s0)));
    EXPECT_NEAR(c.s1, (2 * q.ay + q.by) / (2 * q.ax + q.bx), 1e-9 * (1 + std::fabs(c.s1)));
  }
}

TEST(Quadratics, QuadThroughIsStraightOnlyForEqualSlopesWithinItsTolerance) {
  const struct {
    double s0, s1, tolerance;
    bool straight;
  } cases[] = {
      {0.5, 0.5, 0, true},           {0.5, 0.5 + 1e-12, 0, false},   {0.5, 0.5 + 5e-8, 1e-7, true},
      {0.5, 0.5 - 5e-8, 1e-7, true}, {0.5, 0.5 + 2e-7, 1e-7, false}, {-1, -1, 1e-7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s1 - c.s0 << " tolerance " << c.tolerance);
    // The line from (2, 1) to (6, 3) has slope 0.5, yet the pair -1 and -1 is expected straight
    // too: the choice rests on the two slopes agreeing with one another, not with the line.
    const QuadThroughRec q = QuadThrough(2, 6, 1, 3, c.s0, c.s1, c.tolerance);
    if (c.straight) {
      EXPECT_EQ(0, q.bx);
      EXPECT_EQ(0, q.by);
      // The straight line from (2, 1) to (6, 3), reached as t squared.
      const Point2D half = EvalQuad(q, 0.5);
      // At t = 0.5 the share covered is 0.25, so x = 2 + 4 * 0.25 = 3 and y = 1 + 2 * 0.25 = 1.5.
      EXPECT_DOUBLE_EQ(3, half.x);
      EXPECT_DOUBLE_EQ(1.5, half.y);
    } else {
      EXPECT_NE(0, q.bx);
    }
  }
}

} // namespace
