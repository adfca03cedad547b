#include <gtest/gtest.h>

#include <cmath>

#include "sail/EdgeCalc.h"
#include "sail/LayoutState.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::BoundModel;
using sailtest::CylinderModel;
using sailtest::MessageLog;
using sailtest::PlaneModel;

namespace {

// A curve of n + 1 entries straight across the model at height v, with running lengths.
InterfaceCurve Across(DesignModel& m, int n, double v) {
  // On the 1000 wide plane with n = 10 the entries lie 100 apart, at x = 0, 100 and so on to 1000.
  // The walk is started last because it is refused for a curve without points.
  InterfaceCurve c;
  for (int i = 0; i <= n; ++i) {
    Point3D p;
    m.Point(p, double(i) / n, v);
    AddDataPoint(c.points, p, true, double(i) / n, v);
  }
  c.points.mode = 1;
  InitInterfaceWalk(c, 1);
  return c;
}

class EdgeCalcOnPlane : public ::testing::Test {
protected:
  // Order matters: bound is destroyed before plane, so the previous model is back in place before
  // this one goes away.
  PlaneModel plane{1000, 2000};
  BoundModel bound{plane};
};

TEST_F(EdgeCalcOnPlane, EvenDivisionOfAStraightLine) {
  InterfaceCurve c = Across(plane, 10, 0.5);
  EdgeDivisionTable t;
  edgeCalc(c, 0, t, 0.5, 1, 4);
  ASSERT_EQ(5, t.count);
  // Entry i holds the width of the panel between seams i - 1 and i. The first seam has no panel
  // before it and is marked with -1.
  const double widths[5] = {-1, 250, 250, 250, 250};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(250.0 * i, t.entries[i].seam.point.x, 1e-6) << i;
    EXPECT_NEAR(0.25 * i, t.entries[i].seam.u, 1e-6) << i;
    EXPECT_NEAR(widths[i], t.entries[i].width, 1e-9) << i;
  }
  // The curve has 11 entries, so at its end the index equals the entry count.
  EXPECT_EQ(11, t.entries[4].index);
}

TEST_F(EdgeCalcOnPlane, GradedWidthsFixedPanelsAndTheTableLimit) {
  InterfaceCurve c = Across(plane, 20, 0.5);
  EdgeDivisionTable t;
  // Ratio 3 over 4 panels: widths w, 5w/3, 7w/3, 3w with w = 2 total / (n (ratio + 1)).
  edgeCalc(c, 0, t, 0.5, 3, 4);
  ASSERT_EQ(5, t.count);
  // w is 125, so the panels are 125, 208.3, 291.7 and 375 wide, 1000 together, with seams at 0,
  // 125, 333.3, 625 and 1000.
  double w = 2000.0 / 16;
  const double xs[5] = {0, w, w * 8 / 3, w * 5, 1000};
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(xs[i], t.entries[i].seam.point.x, 1e-6) << i;

  // Two fixed panels in the middle of six: two seams repeat with no width.
  edgeCalc(c, 2, t, 0.5, 1, 6);
  ASSERT_EQ(7, t.count);
  int zero = 0;
  for (int i = 1; i < 6; ++i)
    zero += t.entries[i].width == 0;
  EXPECT_EQ(2, zero);
  // More fixed panels than the division can hold are ignored.
  edgeCalc(c, 3, t, 0.5, 1, 4);
  for (int i = 1; i < 5; ++i)
    EXPECT_NEAR(250, t.entries[i].width, 1e-6) << i;

  MessageLog log;
  // 55 panels need 56 seams and fit without a message. 250 panels would need 251, so the table
  // stops at EdgeDivisionSize and the error is logged.
  edgeCalc(c, 0, t, 0.5, 1, 55);
  EXPECT_EQ(56, t.count);
  EXPECT_TRUE(log.texts().empty());
  edgeCalc(c, 0, t, 0.5, 1, 250);
  EXPECT_TRUE(log.Saw("error 1709 edgeCalc"));
  EXPECT_EQ(EdgeDivisionSize, t.count);
  // The next check compares the whole log, so the earlier message has to go first. The empty curve
  // must also reset the count left by the previous call.
  log.Clear();
  InterfaceCurve empty;
  edgeCalc(empty, 0, t, 0.5, 1, 4);
  EXPECT_EQ(std::vector<std::string>{"error 1710 edgeCalc"}, log.texts());
  EXPECT_EQ(0, t.count);
}

TEST(EdgeCalc, PanelWidths) {
  // The first width is 2 total / (n (ratio + 1)): for ratio 2, n 4 and total 1200 that is 2400 /
  // 12 = 200. A single panel is an exception and takes the whole total. In the last row the tiny
  // excess over 4 does not make a fifth panel; the fourth takes what three widths leave over.
  struct Case {
    double ratio, n, total, first, last;
  } const cases[] = {
      {1, 4, 1000, 250, 250},
      {2, 4, 1200, 200, 400},                 // the last whole panel is ratio times the first
      {1, 3.5, 1000, 2000.0 / 7, 1000.0 / 7}, // the half panel after three whole ones
      {3, 1, 500, 500, 500},
      {1, 4.000001, 1000, 2000 / (4.000001 * 2), 1000 - 3 * 2000 / (4.000001 * 2)},
  };
  for (const Case& c : cases) {
    double first = FirstPanelWidth(c.ratio, c.n, c.total);
    EXPECT_NEAR(c.first, first, 1e-9) << c.n;
    EXPECT_NEAR(c.last, LastPanelWidth(c.ratio, c.n, first, c.total), 1e-6) << c.n;
  }
}

TEST_F(EdgeCalcOnPlane, WalkingAlongACurve) {
  InterfaceCurve c = Across(plane, 10, 0.25);
  SurfacePoint r;
  EXPECT_TRUE(InterfaceLengthToUVPt(c, false, r, 0));
  EXPECT_EQ(0, r.u);
  EXPECT_TRUE(InterfaceLengthToUVPt(c, false, r, 333));
  EXPECT_NEAR(0.333, r.u, 1e-6);
  EXPECT_NEAR(333, c.foundPoint.x, 1e-6);
  // 333 lies between the entries at 300 and 400, and the index given is that of the one beyond.
  EXPECT_EQ(4, c.foundIndex);
  // From the head end backwards.
  InitInterfaceWalk(c, -1);
  EXPECT_TRUE(InterfaceLengthToUVPt(c, false, r, 300));
  EXPECT_NEAR(700, r.point.x, 1e-6);
  EXPECT_NEAR(700, RemainingLength(c), 1e-6);
  // Past the end: the last entry and false.
  InitInterfaceWalk(c, 1);
  EXPECT_FALSE(InterfaceLengthToUVPt(c, false, r, 1500));
  EXPECT_EQ(1, r.u);
  EXPECT_EQ(11, c.foundIndex);
  EXPECT_NEAR(0, RemainingLength(c), 1e-9);
}

TEST(EdgeCalc, ExactPointByLengthOnACurvedLine) {
  CylinderModel cylinder(1000, 2000);
  BoundModel bound(cylinder);
  SurfacePoint a{0, 0.5, 0, {}}, b{1, 0.5, 0, {}};
  cylinder.Point(a.point, 0, 0.5);
  cylinder.Point(b.point, 1, 0.5);
  for (double t : {0.2, 0.5, 0.9}) {
    SurfacePoint r;
    MessageLog log;
    // The length is measured in a straight line from a. The ends are 1414 apart, so t = 0.5 asks
    // for a point 707 from a; simply halving u would land about 765 away.
    ExactUVPtFromLength(a, b, 1, r, t);
    EXPECT_NEAR(t * Distance3D(a.point, b.point), Distance3D(a.point, r.point), 0.01) << t;
    EXPECT_TRUE(log.texts().empty());
  }
  // Walked along the arc, the point lies on the surface, back from the entry just passed by
  // the length walked beyond 800.
  InterfaceCurve c = Across(cylinder, 20, 0.5);
  SurfacePoint r;
  // The arc is about 1571 long in 20 pieces of roughly 78.5, so 800 falls between entries 10 and
  // 11.
  ASSERT_TRUE(InterfaceLengthToUVPt(c, false, r, 800));
  const SurfacePoint& beyond = c.points.points[c.foundIndex];
  EXPECT_NEAR(800, beyond.length - Distance3D(beyond.point, r.point), 0.01);
  Point3D on;
  cylinder.Point(on, r.u, r.v);
  EXPECT_LT(Distance3D(on, r.point), 1e-9);
}

TEST_F(EdgeCalcOnPlane, PointsAtAUOrVAndPlaneCrossings) {
  // Keys falling from start to end: the pair is found from the end, the lower index given.
  DataPointList falling;
  for (int i = 0; i <= 4; ++i) {
    Point3D p;
    plane.Point(p, 0.5, 1 - i * 0.25);
    AddDataPoint(falling, p, true, 0.5, 1 - i * 0.25);
  }
  SurfacePoint r;
  int k = 0;
  // 0.6 lies between v = 0.75 and v = 0.5, and 0.6 of the height 2000 gives y = 1200.
  LineInterpInterData(falling, true, true, r, k, 0.6);
  EXPECT_NEAR(1200, r.point.y, 1e-9);
  EXPECT_EQ(2, k);
  // A key outside the list is extrapolated, not held at the end: v comes back as 1.5.
  LineInterpInterData(falling, true, false, r, k, 1.5);
  EXPECT_DOUBLE_EQ(1.5, r.v);
  EXPECT_NEAR(0.5, r.u, 1e-12);

  InterfaceCurve c = Across(plane, 10, 0.5);
  Point3D x;
  // The plane is given by its normal and a point in it, here x = 420, between the entries at 400
  // and 500.
  ASSERT_TRUE(InterDataPlaneIntersectPt(c.points, {1, 0, 0}, {420, 0, 0}, x));
  EXPECT_NEAR(420, x.x, 1e-9);
  ASSERT_TRUE(FindCurveInterDataPlaneIntersect(c.points, {1, 0, 0}, {420, 0, 0}, r));
  EXPECT_NEAR(0.42, r.u, 1e-9);
  EXPECT_NEAR(420, r.length, 1e-9);
  ASSERT_TRUE(FindCurvePlaneIntersect(c, {1, 0, 0}, {630, 0, 0}, r));
  EXPECT_NEAR(630, r.point.x, 1e-9);
  // x = 5000 is far beyond the curve, so there is no crossing and the result is false.
  EXPECT_FALSE(FindCurveInterDataPlaneIntersect(c.points, {1, 0, 0}, {5000, 0, 0}, r));

  double length = 0;
  // With equal indexes both points share one piece, and the girth is their plain distance, 80. The
  // next call spans several pieces and must still add up to 520 - 150 = 370 on this straight line.
  GetGirthLength(c.points, 3, 3, {210, 1000, 0}, {290, 1000, 0}, length);
  EXPECT_NEAR(80, length, 1e-9);
  GetGirthLength(c.points, 2, 5, {150, 1000, 0}, {520, 1000, 0}, length);
  EXPECT_NEAR(370, length, 1e-9);
}

TEST_F(EdgeCalcOnPlane, ShortListsGiveADefinedResult) {
  DataPointList one;
  Point3D p{100, 200, 0};
  AddDataPoint(one, p, true, 0.1, 0.1);
  InterfaceCurve curve;
  curve.points = one;
  MessageLog log;
  // The 9s and the -5 are values no correct result has, so a field left unwritten would be
  // noticed.
  SurfacePoint r{9, 9, 9, {9, 9, 9}};
  int k = -5;
  LineInterpInterData(one, true, false, r, k, 0.5);
  EXPECT_EQ(1, k);
  EXPECT_EQ(0.1, r.u);
  Point3D x{};
  EXPECT_FALSE(InterDataPlaneIntersectPt(one, {1, 0, 0}, {0, 0, 0}, x));
  // Cleared so that the 100 checked below has to come from this call, which returns false but
  // still hands back the lone entry.
  r = {};
  EXPECT_FALSE(FindCurveInterDataPlaneIntersect(one, {1, 0, 0}, {0, 0, 0}, r));
  EXPECT_EQ(100, r.point.x);
  EXPECT_FALSE(FindCurvePlaneIntersect(curve, {1, 0, 0}, {0, 0, 0}, r));
  // An index far outside the one-entry list; the call must bring it back to 1.
  curve.foundIndex = 7;
  EXPECT_FALSE(InterfaceLengthToUVPt(curve, false, r, 50));
  EXPECT_EQ(1, curve.foundIndex);
  // The whole list is compared, so each of the five calls must log one message, in the order made.
  EXPECT_EQ(
      (std::vector<std::string>{"1 in LineInterp InterData", "1 in InterDataPlaneIntersectPt",
                                "1 in FindCurve InterDataPlaneIntersect",
                                "1 in FindCurve PlaneIntersect", "1 in InterfaceLengthToUVPt"}),
      log.texts());
  // An empty curve's walk is not started.
  InterfaceCurve empty;
  // Both fields must keep their values: walkIndex stays 3, and direction stays 1 although -1 was
  // asked for.
  empty.walkIndex = 3;
  InitInterfaceWalk(empty, -1);
  EXPECT_EQ(3, empty.walkIndex);
  EXPECT_EQ(1, empty.direction);
}

TEST(LayoutState, StartsEmptyWithTheDefaultInterfaces) {
  // Spoils the global state first, so that the checks prove InitLayoutState resets it and do not
  // merely find it fresh.
  Layout.luffCurve.points.count = 5;
  Layout.settings[2].seamWidth = 99;
  InitLayoutState();
  EXPECT_EQ(NoLayoutCode, Layout.layoutCode);
  EXPECT_EQ(0, Layout.luffCurve.points.count);
  const double positions[5] = {0.5, 0.7, 0.85, 0.9, 0.5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(positions[i], Layout.settings[i].luffPosition);
    EXPECT_EQ(positions[i], Layout.settings[i].leechPosition);
    EXPECT_EQ(20, Layout.settings[i].seamWidth);
    EXPECT_EQ(1, Layout.settings[i].squareFromLuff);
    EXPECT_EQ(1, Layout.settings[i].seamAbove);
  }
  EXPECT_EQ(0.01, Layout.mitre.mitreUpLuff);
  EXPECT_EQ(30, Layout.mitre.mitreSeamWidth);
}

} // namespace
