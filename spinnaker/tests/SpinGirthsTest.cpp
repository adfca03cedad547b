#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "layout/DesignPanel.h"
#include "layout/Fit.h"
#include "sail/DesignModel.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinGirths.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/CorvellSet.h"

using sailtest::MessageLog;

namespace {

class SpinGirths : public ::testing::Test {
protected:
  spintest::CorvellSet corvell;
};

// The point of the line of constant u the given length down from the head, by bisection on
// a fine polyline.
SurfacePoint DownTheEdge(double u, double length) {
  double lo = 0, hi = 1;
  for (int k = 0; k < 60; ++k) {
    const double v = (lo + hi) / 2;
    double along = 0;
    Point3D last, p;
    GetSurfacePoint(last, u, 1);
    for (int i = 1; i <= 400; ++i) {
      GetSurfacePoint(p, u, 1 - (1 - v) * i / 400.0);
      along += Distance3D(last, p);
      last = p;
    }
    (along < length ? hi : lo) = v;
  }
  SurfacePoint s;
  s.u = u;
  s.v = (lo + hi) / 2;
  GetSurfacePoint(s.point, s.u, s.v);
  return s;
}

TEST_F(SpinGirths, AreaTextGivesBothUnitsAndTheRatedArea) {
  Spinnaker.Luff = 9000;
  Spinnaker.FootGirth = 6000;
  // 0.83 x 9000 x (4 x 5000 + 6000) / 5 = 38.844 m².
  EXPECT_EQ("\rmould area = 100.00 sq.m, 1076.39 sq.ft  IRC area = 38.84 sq.m",
            SpinAreaText(100, 5000));
}

// The mould area against the surface taken in triangles two hundred times finer, with the
// same foot round.
TEST_F(SpinGirths, MouldAreaOfTheDefaultSpinnaker) {
  constexpr int nu = 100, nv = 400;
  std::vector<Point3D> row(nu + 1), next(nu + 1);
  for (int i = 0; i <= nu; ++i)
    GetSurfacePoint(row[i], double(i) / nu, 0);
  double area = 0;
  for (int j = 1; j <= nv; ++j) {
    for (int i = 0; i <= nu; ++i)
      GetSurfacePoint(next[i], double(i) / nu, double(j) / nv);
    for (int i = 0; i < nu; ++i)
      area += TriangleArea3D(row[i], next[i], row[i + 1]) +
              TriangleArea3D(next[i + 1], next[i], row[i + 1]);
    row.swap(next);
  }
  const double half = Spinnaker.FootGirth / 2;
  area += half * half * SplineMeanValue(Spinnaker.FootRound);
  const double fine = 2 * area / 1e6;
  EXPECT_NEAR(fine, GetMouldArea(), 0.005 * fine);
}

// A girth square across starts on the centre line at the height of the edge point the leech
// position down the edge and slides along the centre line until it meets it square: no longer
// than the line that stays at that height. Down the centre, the centre end lies the centre
// position down it.
TEST_F(SpinGirths, GirthEndsWhereTheSettingsPlaceThem) {
  MessageLog log;
  double edgeLength = 0, centreLength = 0;
  {
    DataPointList l;
    GetSpinSurfaceLine(25, 0, true, 1, 0, 1, 1, l);
    edgeLength = l.points[l.count - 1].length;
    GetSpinSurfaceLine(15, 0, true, 0, 0, 0, 1, l);
    centreLength = l.points[l.count - 1].length;
  }
  struct Case {
    uint8_t sameHeight;
    double leech, luff;
  } cases[] = {{1, 0.5, 0.3}, {0, 0.4, 0.6}};
  for (const Case& c : cases) {
    Spinnaker.girthMode = c.sameHeight;
    Spinnaker.girthLeechPos = c.leech;
    Spinnaker.girthLuffPos = c.luff;
    DataPointList line;
    const double girth = MeasureSpinGirth(line);
    ASSERT_EQ(20, line.count);
    const SurfacePoint& first = line.points[0];
    const SurfacePoint& last = line.points[19];
    const SurfacePoint edge = DownTheEdge(1, c.leech * edgeLength);
    EXPECT_NEAR(0, first.u, 1e-9);
    EXPECT_NEAR(1, last.u, 1e-9);
    EXPECT_NEAR(edge.v, last.v, 0.005) << int(c.sameHeight);
    if (c.sameHeight) {
      SurfacePoint level;
      level.v = last.v;
      GetSurfacePoint(level.point, 0, level.v);
      DataPointList held;
      FitState fit;
      SeamLineBetween(fit, level, last, nullptr, held, 5, KindAcrossStrip, 20);
      double length = 0;
      for (int i = 1; i < held.count; ++i)
        length += Distance3D(held.points[i - 1].point, held.points[i].point);
      EXPECT_LE(girth, length + 0.1);
    } else {
      EXPECT_NEAR(DownTheEdge(0, c.luff * centreLength).v, first.v, 0.005);
    }
    double sum = 0;
    for (int i = 1; i < 20; ++i)
      sum += Distance3D(line.points[i - 1].point, line.points[i].point);
    EXPECT_DOUBLE_EQ(sum, girth);
    EXPECT_GT(girth, Distance3D(first.point, last.point));
  }
  EXPECT_TRUE(log.texts().empty());
}

// The girth at half the luff is that of the whole sail: near the mid girth the model was
// fitted to.
TEST_F(SpinGirths, HalfGirthIsTheWholeMidGirth) {
  const double g = GetHalfGirth();
  EXPECT_NEAR(Spinnaker.MidGirth, g, 0.05 * Spinnaker.MidGirth) << g;
}

} // namespace
