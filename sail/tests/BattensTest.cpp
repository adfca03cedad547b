/*
 * Checks how batten records, the roach spline and the leech curve follow from one another on a
 * mainsail. Battens are inserted or installed into the global Sail, turned into the roach spline,
 * and matched against the leech curve kept in Layout. Because those globals outlive a test, the
 * fixture sets up the sail again before each one. Batten records are numbered from 1 and the
 * spline has an end point at index 0, so batten i corresponds to spline point i.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::DefaultSailOfType;
using sailtest::MessageLog;

namespace {

class Battens : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultSailOfType(SailTypeMain);
    Sail.clewUpMode = 0;
    Sail.luffLength = 12000;
    Sail.dims[2] = 12300;
    // Must come after the assignments above, since the shape is worked out from these dimensions.
    RecalcSailShape();
  }
};

TEST_F(Battens, FirstBattenAndTheRoachCurveOfAnEmptyList) {
  EXPECT_EQ(0, Sail.battenCount);
  // With no battens the spline keeps just its two end points, which is why the counts further down
  // are the number of battens plus 2.
  BattenToRoachSpline();
  EXPECT_EQ(2, Sail.curves[SlotRoach].count);
  InsertBattenRecord(1);
  ASSERT_EQ(1, Sail.battenCount);
  const BattenRec& b = Sail.battens[1];
  EXPECT_EQ(1000, b.length);
  EXPECT_EQ(90, b.angle);
  EXPECT_EQ(0.5, b.luffPos);
  EXPECT_EQ(0.5, b.leechPos);
  EXPECT_EQ(1, b.inUse);
  EXPECT_EQ(1, b.posMode);
  // A batten added above the last copies it; one added below moves the others up.
  Sail.battens[1].length = 700;
  InsertBattenRecord(2);
  InsertBattenRecord(1);
  ASSERT_EQ(3, Sail.battenCount);
  // 700 differs from the default length of 1000, so a record built afresh instead of copied would
  // show up here.
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(700, Sail.battens[i].length);
  DeleteBattenRecord(2);
  EXPECT_EQ(2, Sail.battenCount);
}

TEST_F(Battens, InstallKeepsAnExistingRoachAndResamplesIt) {
  InstallBattens(3, false);
  const SplineRec& fresh = Sail.curves[SlotRoach];
  ASSERT_EQ(5, fresh.count);
  // A flat leech gets the default roach shape first.
  EXPECT_NEAR(vToCoord(Sail.curves[SlotRoach], 0.5), Sail.battens[2].roach / BattenLeechLength(),
              1e-9);
  // The lengths are shares of dims[9] chosen by position, the middle batten of three being the
  // longest.
  EXPECT_NEAR(0.25 * Sail.dims[9], Sail.battens[1].length, 1e-9);
  EXPECT_NEAR(0.34 * Sail.dims[9], Sail.battens[2].length, 1e-9);
  EXPECT_NEAR(0.21 * Sail.dims[9], Sail.battens[3].length, 1e-9);
  // With roach in place the curve's shape stays and is sampled at i / (n + 1).
  SplineRec before;
  // The second install rebuilds the roach spline, so the old shape has to be copied first to
  // compare against.
  CopySpline(Sail.curves[SlotRoach], before);
  InstallBattens(4, false);
  ASSERT_EQ(4, Sail.battenCount);
  for (int i = 1; i <= 4; ++i) {
    // Gives 0.2, 0.4, 0.6 and 0.8. The spline holds roach as a fraction of the leech length, hence
    // the factor BattenLeechLength() to reach the roach in the record.
    double x = i / 5.0;
    EXPECT_DOUBLE_EQ(x, Sail.battens[i].leechPos);
    EXPECT_NEAR(vToCoord(before, x) * BattenLeechLength(), Sail.battens[i].roach, 1e-9) << i;
  }
  KillSpline(before);
}

TEST_F(Battens, LeechCurveThroughTheBattenPoints) {
  InstallBattens(5, false);
  PrepareSailModel();
  RecalcSailShape();
  MessageLog log;
  BuildLeechCurve();
  EXPECT_TRUE(log.texts().empty());
  const DataPointList& leech = Layout.leechCurve.points;
  ASSERT_EQ(7, leech.count);
  // The reference line's flat chord: each batten leech point lies on the perpendicular to it
  // through the point of the reference line at the batten's position.
  BuildLeechLine();
  Point2D first, last;
  GetSailPlanePoint(first, leechLine.points[0].u, leechLine.points[0].v);
  const SurfacePoint& end = leechLine.points[leechLine.count - 1];
  GetSailPlanePoint(last, end.u, end.v);
  // The sign of the chord does not matter, because the projection on it is compared as an absolute
  // value.
  Point2D chord = Subtract2D(first, last);
  double chordLength = Length2D(chord);
  for (int i = 1; i <= 5; ++i) {
    const SurfacePoint& p = leech.points[i];
    EXPECT_EQ(1, p.u);
    Point3D onLeech;
    GetSailSurfacePoint(onLeech, 1, p.v);
    EXPECT_LT(Distance3D(onLeech, p.point), 1e-9);
    EXPECT_LT(Distance3D(Sail.battens[i].leechPoint, p.point), 1e-9);
    // The reference point at the batten's running length along the leech line.
    double s = Sail.curves[SlotRoach].points[i].x * LineLength(leechLine);
    // Finds the segment a to b that holds s; the bound keeps k on the last entry if s reaches the
    // end. With a.length 400, b.length 600 and s 450, t becomes 0.25.
    int k = 1;
    while (k < leechLine.count - 1 && leechLine.points[k].length < s)
      ++k;
    const SurfacePoint& a = leechLine.points[k - 1];
    const SurfacePoint& b = leechLine.points[k];
    double t = (s - a.length) / (b.length - a.length);
    Point3D ref = Interpolate3D(a.point, b.point, t);
    double uRef, vRef;
    // Interpolating between two entries gives a point on a straight piece, which need not lie on
    // the curved surface, so u and v are looked up before mapping to the plan.
    FindSailUV(false, uRef, vRef, ref.x, ref.y, a.u + t * (b.u - a.u), a.v + t * (b.v - a.v));
    Point2D plan, leechPlan;
    GetSailPlanePoint(plan, uRef, vRef);
    GetSailPlanePoint(leechPlan, 1, p.v);
    // The part of the offset that runs along the chord. Zero puts the batten point exactly on the
    // perpendicular.
    double along = Dot2D(chord, Subtract2D(plan, leechPlan)) / chordLength;
    EXPECT_LT(std::fabs(along), 0.1) << "batten " << i;
  }
}

TEST_F(Battens, MoreThanFifteenBattensOverfillTheLeechCurve) {
  for (int i = 0; i < 16; ++i)
    InsertBattenRecord(i + 1);
  for (int i = 1; i <= 16; ++i) {
    Sail.battens[i].leechPos = i / 17.0;
    Sail.battens[i].roach = 50;
  }
  BattenToRoachSpline();
  MessageLog log;
  // Sixteen battens and two ends make 18 entries. The excess is reported through the message log,
  // yet the entries are still added.
  BuildLeechCurve();
  EXPECT_TRUE(log.Saw("error 3432"));
  EXPECT_EQ(18, Layout.leechCurve.points.count);
}

TEST_F(Battens, BattenLinesAndTheirLuffEnds) {
  InstallBattens(3, false);
  DataPointList luff;
  GetSurfaceLine(17, 1, true, 0, 0, 0, 1, luff);
  Point2D leech = RoachLeechPoint(3, 1);
  Point2D inner;
  double v = 0;
  // Square to the leech, for its length.
  ASSERT_TRUE(BattenAngleToLuffPos(luff, 2, leech, inner, v));
  // The normal turned by 90 degrees, so it runs along the leech. Its length is divided out below
  // because it is not assumed to be 1.
  Point2D along = {-Sail.leechNormal.y, Sail.leechNormal.x};
  EXPECT_NEAR(Sail.battens[2].length, Distance2D(leech, inner), 1e-6);
  EXPECT_NEAR(0, Dot2D(along, Subtract2D(leech, inner)) / Length2D(along), 1e-6);
  // Full length: the inner end is where the square line meets the luff.
  Sail.battens[2].fullLength = 1;
  ASSERT_TRUE(BattenAngleToLuffPos(luff, 2, leech, inner, v));
  Point3D luffPoint;
  GetSurfacePoint(luffPoint, 0, v);
  EXPECT_LT(Distance2D(inner, {luffPoint.x, luffPoint.y}), 1.0);
  // Writes the length into the record. The check is one-sided: the length may exceed the plan
  // distance but not fall more than 1 short of it.
  FullLengthBattenLength(2);
  EXPECT_GT(Sail.battens[2].length, Distance2D(leech, inner) - 1);
  // By its luff position.
  Sail.battens[2].posMode = 0;
  Sail.battens[2].luffPos = 0.3;
  ASSERT_TRUE(BattenAngleToLuffPos(luff, 2, leech, inner, v));
  EXPECT_EQ(0.3, v);
  // A luff line too short to cross: said, and nothing read past it.
  Sail.battens[2].posMode = 1;
  Sail.battens[2].fullLength = 0;
  DataPointList one;
  AddDataPoint(one, luffPoint, true, 0, v);
  MessageLog log;
  EXPECT_TRUE(BattenAngleToLuffPos(one, 2, leech, inner, v));
  EXPECT_EQ(std::vector<std::string>{"1 in BattenAngleToLuffPos"}, log.texts());
  EXPECT_NEAR(Sail.battens[2].length, Distance2D(leech, inner), 1e-6);
}

TEST_F(Battens, RoachReferenceAndScaling) {
  InstallBattens(2, false);
  Sail.battens[1].fullLength = 1;
  ScaleBattenLengths(1.1);
  // A full-length batten takes its length from the luff, so scaling leaves it at 0.
  EXPECT_EQ(0, Sail.battens[1].length);
  EXPECT_NEAR(0.21 * Sail.dims[9] * 1.1, Sail.battens[2].length, 1e-9);
  Sail.roachFromBackOfHead = 1;
  ChangeRoachReference(true);
  // A reference, so the checks after BattenToRoachSpline see the rebuilt spline.
  const SplineRec& r = Sail.curves[SlotRoach];
  EXPECT_EQ(1, r.points[r.count - 1].x);
  EXPECT_EQ(0, r.points[r.count - 1].y);
  BattenToRoachSpline();
  EXPECT_EQ(1, r.points[r.count - 1].x);
  EXPECT_EQ(0, r.points[r.count - 1].y);
  // Segment 1 joins points 0 and 1. With four points the last segment is 3, so asking for r.count
  // has no far end and gives 0.
  EXPECT_NEAR(Distance2D(r.points[0], r.points[1]) * BattenLeechLength(), RoachSegmentLength(1),
              1e-9);
  EXPECT_EQ(0, RoachSegmentLength(r.count));
}

} // namespace
