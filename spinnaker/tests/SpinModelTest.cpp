/*
 * Checks the spinnaker's surface model through the global Spinnaker record and SpinState: the
 * defaults, the arcs that make up a section, the lower and head parts, the luff fits, and the
 * binding that lets the shared sail code work on this surface. Most tests start from a freshly
 * fitted spinnaker, change inputs in the record, rerun a setup or fit step, and then compare
 * points, edge lengths and messages with values worked out independently. A changed input can need
 * SetupSpinnaker, ScaleSpinnaker or a narrower setup step before the points read from the surface
 * agree with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/PrefDesign.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/SpinTestUtil.h"

using sailtest::MessageLog;
using spintest::EdgeLength;
using spintest::NewFittedSpinnaker;

namespace {

// Each test gets a new, fitted spinnaker, so the changes one test makes to the globals don't
// become the starting point of the next.
class SpinModel : public ::testing::Test {
protected:
  void SetUp() override {
    NewFittedSpinnaker();
    // The message is streamed only when the assertion fails, so texts()[0] is never read from an
    // empty list.
    ASSERT_TRUE(log.texts().empty()) << log.texts()[0];
  }
  // As a member it exists before SetUp runs, so messages raised while the first spinnaker is being
  // fitted are caught as well.
  MessageLog log;
};

// A surface point by value: u is 0 on the centre line and 1 or -1 on the edges, v is 0 at the
// foot, 0.5 at the mid section and 1 at the head.
Point3D At(double u, double v) {
  Point3D p;
  SpinSurfacePoint(p, u, v);
  return p;
}

TEST_F(SpinModel, NewSpinnakerHasTheDefaultsInTableOrder) {
  // The folder must survive and only the file name be replaced.
  SpinFileName = "SAILS/KITE.SPN";
  Spinnaker.MidGirth = 1; // FootGirth and LowerGirth copy the new MidGirth, not this one
  NewSpinnaker();
  const SpinnakerRecord& r = Spinnaker;
  EXPECT_EQ("SAILS/untitled.spn", SpinFileName);
  EXPECT_EQ(1, SpinState.docStatus.untitled);
  EXPECT_EQ(1, SpinState.docStatus.modified);
  const double dims[] = {r.Luff,       r.MidGirth,     r.HeadLuff,     r.FootRotate,  r.HeadEntry,
                         r.FootGirth,  r.FootEntry,    r.HeadControl,  r.FootControl, r.HeadRotate,
                         r.LowerGirth, r.girthLuffPos, r.girthLeechPos};
  const double expected[] = {9000, 6000, 0.55, 5, 120, 6000, 160, 0.55, 0.5, 10, 6000, 0.5, 0.5};
  for (size_t i = 0; i < std::size(dims); ++i)
    EXPECT_EQ(expected[i], dims[i]) << "value " << i;
  const ChordShape shapes[] = {r.headShape, r.midShape, r.footShape};
  // One row for each section in the order head, mid, foot; the columns follow ChordValue's index.
  const double shapeValues[3][4] = {
      {0.2, 0.2, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}, {0.7, 0.5, 0.5, 0.5}};
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < ChordShapeValues; ++i)
      EXPECT_EQ(shapeValues[s][i], ChordValue(shapes[s], i)) << "shape " << s << " value " << i;
  ASSERT_EQ(3, r.LowerCentreShape.count);
  const Point2D centre[] = {{0, 0.25}, {0.5, 0.18333333333333332}, {1, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(centre[i].x, r.LowerCentreShape.points[i].x);
    EXPECT_EQ(centre[i].y, r.LowerCentreShape.points[i].y);
  }
  ASSERT_EQ(2, r.FootRound.count);
  EXPECT_EQ(0, r.FootRound.points[0].y);
  EXPECT_EQ(0, r.FootRound.points[1].y);
  // These are only the heights a fit starts from, before any fit has run: the head 4500 above the
  // mid section and the foot 4500 below it.
  EXPECT_EQ(4500, r.headPoint.y);
  EXPECT_EQ(4500, r.midCentre.z);
  EXPECT_EQ(-4500, r.footCentre.y);
  EXPECT_EQ(3375, r.footCentre.z);
  for (const auto& view : r.graphViews) {
    EXPECT_EQ(0, view[0]);
    EXPECT_EQ(1, view[1]);
    EXPECT_EQ(1, view[2]);
  }
  EXPECT_EQ(0, r.UseLowerGirth);
  EXPECT_EQ(1, r.ChordSectors);
  EXPECT_EQ(1, r.girthMode);
  EXPECT_EQ("", r.comment);
}

TEST_F(SpinModel, ResetEmptiesTheCurvesAndPrepareFitsThemWithAZeroStartSlope) {
  // Every field preset here differs from its reset value, so a field that ResetSpinnaker skipped
  // would show up.
  SpinState.docStatus.modified = 1;
  SpinState.g1 = 2;
  SpinState.k = 3;
  SpinState.rescaleNeeded = false;
  ResetSpinnaker();
  EXPECT_EQ(0, Spinnaker.LowerCentreShape.count);
  EXPECT_EQ(nullptr, Spinnaker.LowerCentreShape.points);
  EXPECT_EQ(nullptr, Spinnaker.FootRound.points);
  EXPECT_EQ(0, SpinState.docStatus.modified);
  EXPECT_EQ(0, SpinState.g1);
  EXPECT_EQ(0, SpinState.k);
  EXPECT_EQ(0, SpinState.headAngle);
  EXPECT_TRUE(SpinState.rescaleNeeded);

  // The reset left the curves without points, and the splines need points to be fitted through.
  NewSpinnaker();
  // Results of an earlier fit, set to 1 to show that preparing the splines clears them.
  SpinState.headAngle = SpinState.centreLineLength = SpinState.lengthOffset = 1;
  PrepareSpinSplines();
  EXPECT_EQ(0, SpinState.headAngle);
  EXPECT_EQ(0, SpinState.centreLineLength);
  EXPECT_EQ(0, SpinState.lengthOffset);
  for (SplineRec* c : {&Spinnaker.LowerCentreShape, &Spinnaker.FootRound}) {
    EXPECT_EQ(1, c->endFlag);
    ASSERT_NE(nullptr, c->coefs);
    // A forward difference at the start. The centre curve falls from 0.25 to 0.1833 over its first
    // half, a mean slope of about -0.13, so a start slope of 0 has to come from the end condition
    // and not from the points.
    EXPECT_NEAR(0, (vToCoord(*c, 1e-6) - vToCoord(*c, 0)) / 1e-6, 1e-4);
  }
  // The spline must still pass through its middle point after the end slope is imposed.
  EXPECT_NEAR(0.18333333333333332, vToCoord(Spinnaker.LowerCentreShape, 0.5), 1e-12);
}

TEST_F(SpinModel, TheHalvesMirrorAndTheCentreLineLiesInThePlaneXZero) {
  // 0.5 and 0.5000001 lie on either side of the change from the lower part to the head part, so
  // both parts are tested right at their join.
  for (double v : {0.0, 0.1, 0.3, 0.5, 0.5000001, 0.7, 0.95, 1.0}) {
    EXPECT_EQ(0, At(0, v).x) << "v " << v;
    for (double u : {0.2, 0.6, 1.0}) {
      SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
      Point3D a = At(u, v), b = At(-u, v);
      // Exact equality, not nearness: the two halves may differ in nothing but the sign of x.
      EXPECT_EQ(-a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.z, b.z);
      // At v = 1 the whole section shrinks to the head point, where x is 0 give or take rounding,
      // so its sign means nothing.
      if (v < 1) {
        EXPECT_GT(a.x, 0);
      }
    }
  }
}

TEST_F(SpinModel, TheMidSectionJoinsTheTwoPartsAndTheHeadIsOnePoint) {
  const double Bz = Spinnaker.midCentre.z;
  EXPECT_GT(Bz, 0);
  for (double u : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    SCOPED_TRACE(testing::Message() << "u " << u);
    Point3D lower, head;
    // Both parts count their own height from the mid section: 0 is the mid section in each, and 1
    // is the foot in the lower part and the head in the head part.
    GetLowerPt(lower, u, 0);
    GetHeadPt(head, u, 0);
    EXPECT_NEAR(lower.x, head.x, 1e-9);
    Point3D surface = At(u, 0.5);
    EXPECT_EQ(lower.x, surface.x); // v = 0.5 belongs to the lower part
    EXPECT_EQ(lower.y, surface.y);
    EXPECT_EQ(lower.z, surface.z);
    Point3D top = At(u, 1.0);
    EXPECT_NEAR(0, top.x, 1e-9);
    EXPECT_NEAR(Spinnaker.headPoint.y, top.y, 1e-9);
    EXPECT_NEAR(0, top.z, 1e-9);
  }
  // The centre point is taken once from the lower part, through At, and once from the head part,
  // through a lambda called on the spot, because At never uses the head part at v = 0.5.
  for (const Point3D& centre : {At(0, 0.5), [] {
                                  Point3D p;
                                  GetHeadPt(p, 0, 0);
                                  return p;
                                }()}) {
    EXPECT_EQ(0, centre.x);
    EXPECT_NEAR(0, centre.y, 1e-9);
    EXPECT_NEAR(Bz, centre.z, 1e-9);
  }
  // The mid section's edge lies on the plan line of the head entry: z = x cot(HeadEntry / 2).
  Point3D edge;
  GetHeadPt(edge, 1, 0);
  // With the default head entry of 120 degrees the half angle is 60, so an edge at x = 1732 would
  // lie at z = 1000.
  EXPECT_NEAR(edge.x / std::tan(Spinnaker.HeadEntry / 2 * DegreeFactor), edge.z, 1e-6);
}

TEST_F(SpinModel, HeadSectionsAreSpacedByTheHeadControl) {
  const double H = Spinnaker.headPoint.y;
  for (double control : {0.5, 0.55, 0.3, 0.8}) {
    Spinnaker.HeadControl = control;
    // The control takes effect through the derived sections, so they are rebuilt here. The height
    // H isn't refitted, which is why the value read before the loop still holds.
    SetupSpinnaker();
    for (double h : {0.1, 0.4, 0.75, 1.0}) {
      SCOPED_TRACE(testing::Message() << "control " << control << " h " << h);
      Point3D p;
      GetHeadPt(p, 0.5, h);
      // A quadratic that is 0 at h = 0 and H at h = 1 whatever the control. For control 0.3 and h
      // = 0.4 it gives 0.24 + 0.4 * 0.16 = 0.304 of H; at control 0.5 the square term drops out
      // and the spacing is even.
      const double expected = H * (2 * control * h + (1 - 2 * control) * h * h);
      EXPECT_NEAR(expected, p.y, 1e-9 * H);
      if (control == 0.5) {
        EXPECT_NEAR(H * h, p.y, 1e-9 * H);
      }
    }
  }
}

TEST_F(SpinModel, TheLowerTurningAngleEndsAtTheHeadTurnAndHalfTheFootEntry) {
  const SpinDerived& d = Spinnaker.derived;
  // With the defaults this is (120 + 10) / 2 = 65 degrees at the mid section, against 160 / 2 = 80
  // degrees at the foot.
  const double headTurn = (Spinnaker.HeadEntry + Spinnaker.HeadRotate) / 2 * DegreeFactor;
  EXPECT_DOUBLE_EQ(headTurn, d.headTurn);
  std::vector<Point3D> middles;
  for (double control : {0.1, 0.5, 0.9}) {
    SCOPED_TRACE(testing::Message() << "control " << control);
    // No setup call follows: GetLowerPt reads the foot control directly, as the differing middle
    // sections at the end of the test confirm.
    Spinnaker.FootControl = control;
    EXPECT_DOUBLE_EQ(headTurn, EvalControlledQuad(d.lowerTurn, 0, control, 0.2));
    EXPECT_DOUBLE_EQ(Spinnaker.FootEntry / 2 * DegreeFactor,
                     EvalControlledQuad(d.lowerTurn, 1, control, 0.2));
    // The edge of the foot and of the mid section do not move with the control; between
    // them the sections turn by another angle.
    Point3D foot, mid, half;
    GetLowerPt(foot, 1, 1);
    GetLowerPt(mid, 1, 0);
    GetLowerPt(half, 1, 0.5);
    Spinnaker.FootControl = 0.5;
    Point3D foot5, mid5;
    GetLowerPt(foot5, 1, 1);
    GetLowerPt(mid5, 1, 0);
    EXPECT_EQ(foot5.x, foot.x);
    EXPECT_EQ(foot5.z, foot.z);
    EXPECT_EQ(mid5.x, mid.x);
    middles.push_back(half);
  }
  // Entry 1 is the section for control 0.5, the one the controls 0.1 and 0.9 are compared with.
  EXPECT_NE(middles[0].x, middles[1].x);
  EXPECT_NE(middles[2].x, middles[1].x);
}

// The arc length of a section from the centre line to fraction f of its turning angle.
double SectionLength(const TriCircle& tc, double f) {
  // Chords are a little shorter than the arc. At a turn of 1.4 a step turns by 0.00007 radians,
  // which loses less than 0.000001 over a half girth of 3000, far inside the tolerance of 0.001.
  double length = 0;
  Point2D last = TriCirclePoint(tc, 0);
  const int steps = 20000;
  for (int i = 1; i <= steps; ++i) {
    // The fraction must not go above 1 here, because 2.0 and 3.0 are codes for the ends of arcs 1
    // and 2.
    Point2D p = TriCirclePoint(tc, f * i / steps);
    length += Distance2D(last, p);
    last = p;
  }
  return length;
}

TEST(SpinSection, ArcsTakeTheirSharesOfTheHalfGirthAndTurnThroughTheAngle) {
  const double G = 3000;
  const struct {
    ChordShape shape;
    double A;
  } cases[] = {{{0.5, 0.5, 0.5, 0.5}, 1.13},
               {{0.2, 0.2, 0.5, 0.5}, 1.13},
               {{0.7, 0.5, 0.3, 0.4}, 1.4},
               {{1.6, 0.4, 0.2, 0.5}, 0.9},
               {{1.0, 1.0, 0.5, 0.5}, 0.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.shape.R2 << " " << c.shape.R3 << " " << c.shape.L1 << " " << c.shape.L2);
    TriCircle tc;
    GetTriCircle(tc, c.shape, c.A, G);
    // What the first two arcs leave for the third. Shares of 0.5 and 0.5 leave exactly 0, so the
    // comparison with 0 further down holds without a tolerance; 0.3 and 0.4 leave about 0.3.
    const double L3 = 1 - c.shape.L1 - c.shape.L2;
    EXPECT_NEAR(G, SectionLength(tc, 1), 1e-3);
    // Dividing an arc's angle by the whole turn gives the fraction at which it ends, since
    // fractions count turning angle and not length.
    EXPECT_NEAR(c.shape.L1 * G, SectionLength(tc, tc.a1 / c.A), 1e-3);
    EXPECT_NEAR((c.shape.L1 + c.shape.L2) * G, SectionLength(tc, (tc.a1 + tc.a2) / c.A), 1e-3);
    // Ends of arcs 1 and 2 by their own codes.
    Point2D end1 = TriCirclePoint(tc, 2.0), end2 = TriCirclePoint(tc, 3.0);
    Point2D near1 = TriCirclePoint(tc, tc.a1 / c.A),
            near2 = TriCirclePoint(tc, (tc.a1 + tc.a2) / c.A);
    EXPECT_NEAR(near1.x, end1.x, 1e-9);
    EXPECT_NEAR(near1.y, end1.y, 1e-9);
    EXPECT_NEAR(near2.x, end2.x, 1e-9);
    EXPECT_NEAR(near2.y, end2.y, 1e-9);
    // The first arc's radius is r1 / a1: its end lies on the chord of that circle.
    EXPECT_NEAR(2 * tc.r1 / tc.a1 * std::sin(tc.a1 / 2), Length2D(end1), 1e-6);
    if (L3 == 0) {
      // With no third arc the first two use up the whole turn, and the section's edge is the end
      // of arc 2.
      EXPECT_NEAR(c.A, tc.a1 + tc.a2, 1e-12);
      Point2D edge = TriCirclePoint(tc, 1.0);
      EXPECT_NEAR(edge.x, end2.x, 1e-9);
      EXPECT_NEAR(edge.y, end2.y, 1e-9);
    }
    // The section leaves the centre line across and curves to negative depth.
    Point2D start = TriCirclePoint(tc, 0);
    EXPECT_EQ(0, start.x);
    EXPECT_EQ(0, start.y);
    EXPECT_LT(TriCirclePoint(tc, 0.5).y, 0);
  }
}

TEST(SpinSection, ASectionOfNoTurnIsTheStraightLimitOfTheArcs) {
  for (const ChordShape& shape :
       {ChordShape{0.5, 0.5, 0.5, 0.5}, ChordShape{0.7, 0.4, 0.3, 0.45}}) {
    TriCircle flat, nearly;
    // A turn of 0 would make the radius r1 / a1 a division by zero, so it needs its own straight
    // form. The tiny turn of 1e-7 goes through the ordinary arcs and shows what that form must
    // agree with.
    GetTriCircle(flat, shape, 0, 3000);
    GetTriCircle(nearly, shape, 1e-7, 3000);
    for (double f : {0.0, 0.2, 0.5, 0.77, 1.0, 2.0, 3.0}) {
      SCOPED_TRACE(testing::Message() << shape.L1 << " f " << f);
      Point2D a = TriCirclePoint(flat, f), b = TriCirclePoint(nearly, f);
      EXPECT_NEAR(b.x, a.x, 1e-3);
      EXPECT_EQ(0, a.y);
    }
    // Laid out flat, the half section reaches exactly its half girth.
    EXPECT_NEAR(3000, TriCirclePoint(flat, 1.0).x, 1e-9);
  }
}

TEST_F(SpinModel, AHeadEntryAndRotationThatCancelGiveAFlatMidSection) {
  // All within the dimensions dialog's ranges; a luff long enough to reach a head so far
  // behind the mid section's edges.
  Spinnaker.HeadEntry = 50;
  // (50 - 50) / 2 = 0, so the mid section has no turn at all and the straight form is used within
  // a whole spinnaker.
  Spinnaker.HeadRotate = -50;
  Spinnaker.Luff = 20000;
  Spinnaker.HeadLuff = 0.6;
  ScaleSpinnaker();
  EXPECT_FALSE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.texts().empty());
  // The luff of 20000 splits at 0.6 into 12000 for the head part and 8000 for the lower part, each
  // matched to within 1.
  EXPECT_NEAR(12000, EdgeLength(true), 1.0);
  EXPECT_NEAR(8000, EdgeLength(false), 1.0);
  for (double u : {0.0, 0.5, 1.0})
    for (double v : {0.2, 0.5, 0.8}) {
      Point3D p = At(u, v);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << u << " " << v;
    }
  Point3D centre, edge;
  GetHeadPt(centre, 0, 0);
  GetHeadPt(edge, 1, 0);
  // Half the mid girth of 6000, with no depth between centre and edge.
  EXPECT_NEAR(3000, edge.x, 1e-6);
  EXPECT_NEAR(centre.z, edge.z, 1e-6);
}

TEST_F(SpinModel, SurfaceLinesHoldAnEntryMoreThanAskedForWhileTheListHasRoom) {
  DataPointList list;
  GetSpinSurfaceLine(20, 1, true, 0.2, 0.1, 0.8, 0.9, list);
  ASSERT_EQ(21, list.count);
  EXPECT_EQ(1, list.mode);
  EXPECT_TRUE(log.texts().empty());
  for (int k = 0; k < 20; ++k) {
    // Twenty points make 19 steps, so the last of them falls exactly on the end of the line.
    const double t = k / 19.0;
    SCOPED_TRACE(k);
    EXPECT_NEAR(0.2 + 0.6 * t, list.points[k].u, 1e-15);
    EXPECT_NEAR(0.1 + 0.8 * t, list.points[k].v, 1e-15);
    Point3D p = At(list.points[k].u, list.points[k].v);
    EXPECT_EQ(p.x, list.points[k].point.x);
    // The length is a running total along the line from its first point.
    if (k > 0) {
      EXPECT_NEAR(list.points[k - 1].length +
                      Distance3D(list.points[k - 1].point, list.points[k].point),
                  list.points[k].length, 1e-9);
    }
  }
  // The extra entry repeats the end point, so it adds no distance and the running length stays the
  // same.
  EXPECT_EQ(list.points[19].point.y, list.points[20].point.y);
  EXPECT_EQ(list.points[19].length, list.points[20].length);

  // A line of one point is its start plus the repeat, with no length.
  GetSpinSurfaceLine(1, 0, false, 0, 0, 1, 1, list);
  ASSERT_EQ(2, list.count);
  EXPECT_EQ(0, list.points[1].length);

  // The list holds 43 entries: 42 points and the repeat just fill it.
  GetSpinSurfaceLine(42, 0, false, 0, 0, 1, 1, list);
  EXPECT_EQ(43, list.count);
  EXPECT_TRUE(log.texts().empty());
  // This needs 44 entries, so one is refused with a message and the count stays at 43.
  GetSpinSurfaceLine(43, 0, false, 0, 0, 1, 1, list);
  EXPECT_EQ(43, list.count);
  EXPECT_EQ(std::vector<std::string>{"1 in AddDataPoint"}, log.texts());
  log.Clear();
  // This needs 45, so two are refused, and the request itself is reported first.
  GetSpinSurfaceLine(44, 0, false, 0, 0, 1, 1, list);
  EXPECT_EQ((std::vector<std::string>{"434", "1 in AddDataPoint", "1 in AddDataPoint"}),
            log.texts());
}

TEST_F(SpinModel, TheFitMatchesBothEdgePartsToTheLuff) {
  // Made afresh: the fit starts from the new spinnaker's guessed heights.
  EXPECT_NEAR(0.55 * 9000, EdgeLength(true), 1.0);
  // The default luff of 9000 divides into 4950 above the mid section and 4050 below it.
  EXPECT_NEAR(0.45 * 9000, EdgeLength(false), 1.0);
  EXPECT_FALSE(SpinState.rescaleNeeded);
  EXPECT_EQ(0, SpinState.k);
  EXPECT_EQ(0, SpinState.g1);
  // Without the lower girth one pass is enough, the head fitted first and then the lower part.
  EXPECT_EQ("HL", SpinState.fits);
  EXPECT_LE(SpinState.headError, 1.0);
  EXPECT_LE(SpinState.lowerError, 1.0);
  EXPECT_GT(Spinnaker.headPoint.y, 0);
  EXPECT_LT(Spinnaker.footCentre.y, 0);
  // The stored angle and length must belong to the fitted shape, not to the guess the fit began
  // with.
  EXPECT_DOUBLE_EQ(HeadAngle(), SpinState.headAngle);
  EXPECT_DOUBLE_EQ(CentreLineLength(), SpinState.centreLineLength);
  // A refit starts from the heights found and needs no further step.
  const double H = Spinnaker.headPoint.y, Hl = Spinnaker.footCentre.y;
  // A value left over from before, which even a refit that moves nothing has to clear.
  SpinState.lengthOffset = 12;
  ScaleSpinnaker();
  EXPECT_EQ(H, Spinnaker.headPoint.y);
  EXPECT_EQ(Hl, Spinnaker.footCentre.y);
  EXPECT_EQ(0, SpinState.lengthOffset);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SpinModel, WithTheLowerGirthTheFitsAlternateUntilTiltAndSlopeSettle) {
  const struct { double lowerGirth; } cases[] = {{6000}, {6600}, {5200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lowerGirth);
    Spinnaker.UseLowerGirth = 1;
    Spinnaker.LowerGirth = c.lowerGirth;
    Spinnaker.FootGirth = 5000;
    ScaleSpinnaker();
    EXPECT_TRUE(log.texts().empty());
    const std::string& fits = SpinState.fits;
    ASSERT_FALSE(fits.empty());
    // At most 11 rounds of a lower fit followed by a head fit; the alternation always begins with
    // the lower part.
    EXPECT_LE(fits.size(), 22u);
    for (size_t i = 0; i < fits.size(); ++i)
      EXPECT_EQ(i % 2 == 0 ? 'L' : 'H', fits[i]);
    EXPECT_FALSE(SpinState.rescaleNeeded);
    EXPECT_NEAR(0.55 * 9000, EdgeLength(true), 1.0);
    EXPECT_NEAR(0.45 * 9000, EdgeLength(false), 1.0);
    // The half girth changes with height at one rate on both sides of the mid section.
    Point3D below;
    GetLowerPt(below, 0, 0.01);
    // Change of half girth per unit of height, measured over a small step below the mid section;
    // 3000 is half the mid girth of 6000, the value at the section itself.
    const double lowerRate =
        (EvalQuadPoly(Spinnaker.derived.lowerHalfGirth, 0.01) - 3000) / below.y;
    // g1 is a slope over the head part's own height parameter. Near the mid section the height
    // grows by 2 * HeadControl * H per unit of that parameter, so dividing by this turns it into a
    // slope per unit of height.
    const double headRate = SpinState.g1 / (2 * Spinnaker.HeadControl * Spinnaker.headPoint.y);
    // The relative allowance is there because the lower rate is taken over a finite step and the
    // alternation stops at a tolerance.
    EXPECT_NEAR(lowerRate, headRate, 1e-6 + 5e-3 * std::fabs(lowerRate));
    if (c.lowerGirth != 6000) {
      EXPECT_NE(0, SpinState.g1);
    }
    EXPECT_NE(0, SpinState.k);
  }
}

TEST_F(SpinModel, WithTheLowerGirthARecordWithNothingDerivedYetFits) {
  // As a file read leaves it: the stored heights, no profiles, no tilt or slope.
  Spinnaker.UseLowerGirth = 1;
  Spinnaker.LowerGirth = 6500;
  // The fixture has already fitted this spinnaker, so its results are wiped. ScaleSpinnaker has to
  // build every profile it needs before its first fit reads one.
  Spinnaker.derived = SpinDerived{};
  SpinState.k = SpinState.g1 = 0;
  ScaleSpinnaker();
  EXPECT_FALSE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.texts().empty());
  EXPECT_NEAR(0.55 * 9000, EdgeLength(true), 1.0);
  EXPECT_NEAR(0.45 * 9000, EdgeLength(false), 1.0);
}

TEST_F(SpinModel, FailedFitsSayWhichLuffAndLeaveTheRescaleNeeded) {
  // A luff far too short for its girths: neither part can reach it.
  Spinnaker.Luff = 1000;
  Spinnaker.MidGirth = Spinnaker.FootGirth = Spinnaker.LowerGirth = 50000;
  ScaleSpinnaker();
  EXPECT_TRUE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.Saw("failed to scale the lower luff"));
  EXPECT_TRUE(log.Saw("failed to scale the head luff"));
  // The head's message is the last one even though a fit without the lower girth starts with the
  // head.
  EXPECT_EQ("failed to scale the head luff", log.texts().back());

  // Only the head: a lower part that fits, a head part of a head entry too narrow for it.
  log.Clear();
  NewFittedSpinnaker();
  Spinnaker.HeadLuff = 0.1;
  // The head's share of the luff is 0.1 * 9000 = 900, while the half girth at the mid section is
  // 10000: the edge starts much too far out to get to the head point.
  Spinnaker.MidGirth = 20000;
  ScaleSpinnaker();
  EXPECT_TRUE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.Saw("failed to scale the head luff"));
  EXPECT_FALSE(log.Saw("failed to scale the lower luff"));
  // The next fit that succeeds clears it.
  log.Clear();
  NewFittedSpinnaker();
  EXPECT_FALSE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SpinModel, ASecantWithNoSlopeEndsTheSearchAsAFailedFit) {
  // So far out that one more millimetre is no change of the double: e2 - e is 0.
  Spinnaker.headPoint.y = 1e17;
  const double headResidue = FitHeadLuff(1.0);
  // Doubles near 1e17 are 16 apart, so adding 1 changes nothing and the second trial repeats the
  // first. Dividing by that zero difference would send the height to infinity; the search must
  // stop and leave the height where it was.
  EXPECT_EQ(1e17, Spinnaker.headPoint.y);
  EXPECT_TRUE(std::isfinite(headResidue));
  EXPECT_GT(headResidue, 1.0);
  Spinnaker.footCentre.y = -1e17;
  const double lowerResidue = FitLowerLuff(1.0);
  EXPECT_EQ(-1e17, Spinnaker.footCentre.y);
  EXPECT_GT(lowerResidue, 1.0);

  Spinnaker.headPoint.y = 1e17;
  ScaleSpinnaker();
  EXPECT_TRUE(SpinState.rescaleNeeded);
  EXPECT_TRUE(log.Saw("failed to scale the head luff"));

  // A head height of 0 gives curves of no number: a residue of no number is a failure too.
  log.Clear();
  Spinnaker.headPoint.y = 0;
  ScaleSpinnaker();
  EXPECT_TRUE(SpinState.rescaleNeeded);
  // Every ordered comparison with a NaN is false, so a plain test for an error above the tolerance
  // would let this one pass as a fit.
  EXPECT_TRUE(std::isnan(SpinState.headError));
  EXPECT_TRUE(log.Saw("failed to scale the head luff"));
}

TEST_F(SpinModel, ModelMessagesAreShownAndTheWorkGoesOn) {
  TriCircle tc;
  // An angle this large is reported, but the arcs are still computed and give finite points.
  GetTriCircle(tc, Spinnaker.midShape, 1000.5, 3000);
  EXPECT_EQ(std::vector<std::string>{"1 in GetTriCircle"}, log.texts());
  EXPECT_TRUE(std::isfinite(TriCirclePoint(tc, 0.5).x));

  log.Clear();
  // Half of 300000 degrees is about 2618 radians.
  Spinnaker.FootEntry = 300000; // half of it, in radians, is above 2000
  SetupLowerSections();
  Point3D p;
  GetLowerPt(p, 0.5, 1);
  // GetLowerPt reports the angle with the u and v asked for, then passes it on, so GetTriCircle
  // reports it as well.
  EXPECT_EQ((std::vector<std::string>{"1 in GetLowerPt 0.50000  ,  1.00000", "1 in GetTriCircle"}),
            log.texts());

  // A lower height started at almost nothing below a foot far wider than the mid section,
  // where the edge shortens as the height grows: the first secant step jumps above the mid
  // section, which is reported, and the search goes on.
  log.Clear();
  NewFittedSpinnaker();
  Spinnaker.FootGirth = 30000;
  Spinnaker.Luff = 15000;
  Spinnaker.HeadLuff = 0.1;
  Spinnaker.footCentre.y = -2;
  // FitLowerLuff is called directly here, without ScaleSpinnaker, so the head sections are brought
  // up to date by hand first.
  SetupHeadSections();
  FitLowerLuff(1.0);
  EXPECT_TRUE(log.Saw("2501"));
}

TEST_F(SpinModel, TheCentreLineLengthRunsFromFootToHeadInNineteenSteps) {
  double length = 0;
  // The same spacing as a surface line of 20 points, which also has 19 steps.
  for (int k = 1; k <= 19; ++k)
    length += Distance3D(At(0, (k - 1) / 19.0), At(0, k / 19.0));
  EXPECT_NEAR(length, CentreLineLength(), 1e-9);
  EXPECT_GT(length, Spinnaker.Luff);
  // The angle at the head between the two edges' last tenth, both halves.
  EXPECT_GT(HeadAngle(), 0);
  EXPECT_LT(HeadAngle(), M_PI);
}

TEST_F(SpinModel, TheBindingAnswersTheNineOperationsBesideTheSails) {
  DesignModel* old = BindDesignModel(&SpinnakerDesignModel());
  // Binding returns the model that was bound before, and the sail's model is the one in force
  // until something else is bound.
  EXPECT_EQ(&SailDesignModel(), old);
  EXPECT_EQ(&SpinnakerDesignModel(), &CurrentDesignModel());

  Point3D p;
  GetSurfacePoint(p, -0.4, 0.3);
  Point3D q = At(-0.4, 0.3);
  EXPECT_EQ(q.x, p.x);
  EXPECT_EQ(q.y, p.y);
  EXPECT_EQ(q.z, p.z);
  double u = 0.3, v = 0.6;
  // The search is not offered for this surface: it returns false and must leave the caller's u and
  // v alone.
  EXPECT_FALSE(FindSurfaceUV(true, u, v, 100, 200, 0.5, 0.5));
  EXPECT_FALSE(FindSurfaceUV(false, u, v, 100, 200, 0.5, 0.5));
  EXPECT_EQ(0.3, u);
  EXPECT_EQ(0.6, v);
  // Straight in (u, v) whatever the mode; the running length stays as it was.
  SurfacePoint a{0, 0.2, 0, {}}, b{1, 0.8, 0, {}};
  for (uint8_t mode : {0, 1}) {
    // Filled with values that can't be results, so it shows which fields are written: v becomes
    // 0.2 + 0.25 * 0.6 = 0.35, while 123 stays.
    SurfacePoint r{9, 9, 123, {}};
    InterpSurfacePoint(a, b, mode, 0.25, r);
    EXPECT_EQ(0.25, r.u);
    EXPECT_NEAR(0.35, r.v, 1e-15);
    EXPECT_EQ(123, r.length);
    EXPECT_EQ(At(0.25, r.v).x, r.point.x);
  }
  DataPointList viaModel, direct;
  GetSurfaceLine(10, 1, true, 0, 0, 1, 1, viaModel);
  GetSpinSurfaceLine(10, 1, true, 0, 0, 1, 1, direct);
  ASSERT_EQ(direct.count, viaModel.count);
  // Entry 10 is the repeated end point, so its length is that of the whole line.
  EXPECT_EQ(direct.points[10].length, viaModel.points[10].length);
  EXPECT_EQ(&Spinnaker.FootRound, GetFootRoundCurve());
  EXPECT_FALSE(HasBattens());
  EXPECT_FALSE(IsGaffSail());
  EXPECT_EQ(1.0, GetGaffCornerV());
  // Seams on both sides follow the panel preference alone; the sail's binding, beside it,
  // asks its own sail too.
  const uint8_t option = SeamsOnBothSidesOption.get();
  const uint8_t sailType = Sail.sailType;
  Sail.sailType = SailTypeJib;
  SeamsOnBothSidesOption.set(1);
  EXPECT_TRUE(SeamsOnBothSides());
  // With the preference on, a jib still gets no seams on both sides from the sail's model, which
  // shows that the two bindings decide separately.
  EXPECT_FALSE(SailDesignModel().BothSides());
  SeamsOnBothSidesOption.set(0);
  EXPECT_FALSE(SeamsOnBothSides());
  SeamsOnBothSidesOption.set(option);
  Sail.sailType = sailType;

  // Puts the sail's model back for later tests and confirms that the spinnaker's was bound until
  // now.
  EXPECT_EQ(&SpinnakerDesignModel(), BindDesignModel(&SailDesignModel()));
  EXPECT_EQ(&SailDesignModel(), &CurrentDesignModel());
}

} // namespace
