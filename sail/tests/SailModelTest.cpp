/*
 * Checks the geometry of the sail model on default sails of the different types. Nearly every test
 * sets up the global Sail, changes a few dimensions or curve points, and compares what the model
 * returns with a formula, with a second route to the same point, or with the inverse function.
 * Points run over u from luff to leech and v up the sail. Curve points that are changed by hand
 * have to be fitted again, by FitSpline or PrepareSailModel, before sections are taken from them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/PrefDesign.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::DefaultSailOfType;
using sailtest::MessageLog;

namespace {

double Dist(const Point3D& a, const Point3D& b) {
  return Distance3D(a, b);
}

// A new default sail keeps the folder of the previous file name and replaces the name itself. The
// luff is not an independent figure but the hypotenuse of dims[6] and dims[7]: the root of 10000²
// + 2500² is about 10307.764.
TEST(SailModel, NewDefaultSailIsTheJibOfTheSlotTable) {
  FreeSailCurves();
  InitSailCurves();
  SailFileName = "SAILS/OLD.MAN";
  NewDefaultSail();
  EXPECT_EQ("SAILS/untitled.JIB", SailFileName);
  const double luff = std::sqrt(10000.0 * 10000 + 2500.0 * 2500);
  EXPECT_EQ(SailTypeJib, Sail.sailType);
  EXPECT_DOUBLE_EQ(10000, Sail.dims[6]);
  EXPECT_DOUBLE_EQ(2500, Sail.dims[7]);
  EXPECT_NEAR(10307.764064, Sail.luffLength, 1e-6);
  EXPECT_DOUBLE_EQ(luff, Sail.enteredLuff);
  EXPECT_DOUBLE_EQ(4000, Sail.dims[0]);
  EXPECT_DOUBLE_EQ(200, Sail.dims[4]);
  EXPECT_DOUBLE_EQ(luff, Sail.dims[5]);
  EXPECT_DOUBLE_EQ(0, Sail.headPoint.x);
  EXPECT_DOUBLE_EQ(luff, Sail.headPoint.y);
  EXPECT_EQ(1, Sail.clewUpMode);
  EXPECT_EQ(1, Sail.needsRecalc);
  EXPECT_EQ(1, Sail.docStatus.untitled);
  struct Slot {
    int points;
    double value;
  } const expected[MouldCurveCount] = {{2, 0.1}, {2, 0.4}, {2, 0},   {2, 0},   {5, 0}, {5, 0},
                                       {5, 0},   {5, 0},   {2, 0.8}, {2, 0.8}, {2, 0}, {2, 0},
                                       {2, 0},   {2, 0},   {2, 0.5}, {2, 0.5}, {2, 0}};
  for (int k = 0; k < MouldCurveCount; ++k) {
    const SplineRec& c = Sail.curves[k];
    ASSERT_EQ(expected[k].points, c.count) << "slot " << k;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_DOUBLE_EQ(expected[k].value, c.points[i].y) << "slot " << k;
      // The points are spread evenly from 0 to 1, so a curve of five has them at 0, 0.25, 0.5,
      // 0.75 and 1.
      EXPECT_DOUBLE_EQ(double(i) / (c.count - 1), c.points[i].x) << "slot " << k;
    }
  }
  for (const Point3D& t : Sail.reservedTriples) {
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(1, t.y);
    EXPECT_EQ(1, t.z);
  }
}

// The log is given the answer to the chords question in advance. Yes sets both depth position
// curves to 0.25, no sets them to 0. The test starts from a jib, so the main sail must come from
// the extension passed in.
TEST(SailModel, NewSailAsksForBSplineChordsAndSetsTheShapeFactors) {
  struct Case {
    int answer;
    uint8_t chords;
    double factor;
  } const cases[] = {{platform::mrYes, 1, 0.25}, {platform::mrNo, 0, 0}};
  for (const Case& c : cases) {
    DefaultSailOfType(SailTypeJib);
    MessageLog log({{"use B-Spline chords?", c.answer}});
    EXPECT_TRUE(NewSail(".MAN"));
    EXPECT_EQ(1u, log.texts().size());
    EXPECT_EQ(c.chords, Sail.bsplineChords);
    EXPECT_EQ(SailTypeMain, Sail.sailType);
    EXPECT_EQ("untitled.MAN", SailFileName);
    for (int slot : {SlotForwardDepthPos, SlotAftDepthPos})
      for (int i = 0; i < Sail.curves[slot].count; ++i)
        EXPECT_DOUBLE_EQ(c.factor, Sail.curves[slot].points[i].y) << c.answer;
  }
}

// The expected leech is the plan's leech point turned about the luff by the twist angle: its
// distance dx becomes dx * cos(a) in x and dx * sin(a) in z, while its height stays. With a twist
// of 0 the angle is 0 and the chord is not turned at all.
TEST(SailModel, SectionEndsAreTheLuffAndTheTwistedLeech) {
  struct Case {
    uint8_t type;
    double twist;
  } const cases[] = {{SailTypeJib, 0},        {SailTypeJib, 0.2},  {SailTypeMain, 0.15},
                     {SailTypeGennaker, 0.1}, {SailTypeGaff, 0.3}, {SailTypeGaff, 0}};
  for (const Case& c : cases) {
    DefaultSailOfType(c.type);
    // All points get the same twist, so the angle is the same at each height and no interpolation
    // enters the expected value.
    for (int i = 0; i < Sail.curves[SlotTwist].count; ++i)
      Sail.curves[SlotTwist].points[i].y = c.twist;
    FitSpline(Sail.curves[SlotTwist]);
    for (double v : {0.0, 0.3, 0.8}) {
      SailSection s;
      GetSailSection(s, v);
      Point3D luff, leech;
      GetSectionPoint(s, luff, 0);
      GetSectionPoint(s, leech, 1);
      Point3D expectLuff = GetLuffPoint(v);
      EXPECT_LT(Dist(expectLuff, luff), 1e-9) << int(c.type) << " v " << v;
      Point2D l = GetLeechPoint(v);
      double a = c.twist / Sail.twistScale;
      double dx = l.x - expectLuff.x;
      Point3D turned = {expectLuff.x + dx * std::cos(a), l.y, expectLuff.z + dx * std::sin(a)};
      EXPECT_LT(Dist(turned, leech), 1e-6) << int(c.type) << " v " << v;
    }
  }
}

// A section takes its luff point from the shape it has just built; the point is the one
// GetLuffPoint and the lean build on their own, to the last bit, for both profiles, a
// sagging and a straight forestay, and a section built over one of another height.
TEST(SailModel, ASectionsLuffIsTheLuffPointBitForBit) {
  for (uint8_t chords : {0, 1})
    for (bool sags : {true, false}) {
      DefaultSailOfType(SailTypeJib);
      Sail.bsplineChords = chords;
      SplineRec& sag = Sail.curves[SlotForestaySag];
      sag.straightFlag = sags ? 0 : 1;
      // No point of the sagging curve is zero, so that the sag shows at every height tested.
      for (int i = 0; i < sag.count; ++i)
        sag.points[i].y = sags ? 0.01 + 0.02 * i : 0;
      FitSpline(sag);
      SailSection reused;
      // Filled at another height first, so that anything GetSailSection failed to renew would show
      // up in the comparison.
      GetSailSection(reused, 0.9);
      for (int k = 0; k <= 40; ++k) {
        // Six of the 41 heights, k = 3, 10, 17 and so on, are moved down by 1e-9, so that v also
        // falls just below a round value; k = 3 gives 0.075 - 1e-9.
        const double v = k / 40.0 - (k % 7 == 3 ? 1e-9 : 0);
        SailSection fresh;
        GetSailSection(fresh, v);
        GetSailSection(reused, v);
        const Point3D expect = GetLuffPoint(v);
        const Point3D leaned = LeanedLuffPoint(GetLuffLean(v), vToCoord(Sail.curves[SlotDepth], v));
        // Compared with EXPECT_EQ and no tolerance: the three ways must do the same arithmetic in
        // the same order, and a rearranged formula can fail here though it is mathematically
        // equal.
        for (const Point3D& got : {fresh.luff, reused.luff, leaned}) {
          EXPECT_EQ(expect.x, got.x) << int(chords) << sags << " v " << v;
          EXPECT_EQ(expect.y, got.y) << int(chords) << sags << " v " << v;
          EXPECT_EQ(expect.z, got.z) << int(chords) << sags << " v " << v;
        }
        // Makes sure the sag really moves the luff out of the plane; otherwise the comparison of z
        // would only be matching zeros.
        if (sags) {
          EXPECT_NE(0, expect.z) << int(chords) << " v " << v;
        }
      }
    }
}

// Goes from u to the chord fraction and back, which must return the same u within 1e-4 for either
// kind of chord.
TEST(SailModel, ChordFractionAndUAreInversesForBothProfiles) {
  for (uint8_t chords : {0, 1}) {
    DefaultSailOfType(SailTypeMain);
    Sail.bsplineChords = chords;
    for (int slot : {SlotForwardDepthPos, SlotAftDepthPos})
      for (int i = 0; i < Sail.curves[slot].count; ++i)
        Sail.curves[slot].points[i].y = 0.25;
    PrepareSailModel();
    SailSection s;
    GetSailSection(s, 0.4);
    // Twenty additions of 0.05 may end slightly above 1, so the bound has a little room to keep
    // the leech in the test.
    for (double u = 0; u <= 1.0001; u += 0.05) {
      double c = ChordFractionAt(s, u);
      EXPECT_NEAR(u, UFromChordFraction(s, c), 1e-4) << "chords " << int(chords) << " u " << u;
    }
  }
}

TEST(SailModel, ForwardDepthAtTheLimitsOfTheTwoParabolaProfile) {
  DefaultSailOfType(SailTypeMain);
  auto setForward = [](double f) {
    for (int i = 0; i < Sail.curves[SlotForwardDepth].count; ++i)
      Sail.curves[SlotForwardDepth].points[i].y = f;
    FitSpline(Sail.curves[SlotForwardDepth]);
  };
  // 0.75: the forward half is the parabola 1 - a^2 through the luff and the deepest point,
  // and halfway to the deepest point the depth is 0.75 of the maximum.
  setForward(0.75);
  // Cleared first, so that the flag read after the section is built tells about this forward depth
  // and not an earlier one.
  Sail.depthLimitHit = 0;
  SailSection s;
  GetSailSection(s, 0.5);
  EXPECT_EQ(0, Sail.depthLimitHit);
  double u = UFromChordFraction(s, s.depthPos / 2);
  EXPECT_NEAR(0.75 * s.depth, DepthAt(s, u), 1e-9);
  for (double x : {0.1, 0.25, 0.4}) {
    // Here u runs evenly along the forward parabola and reaches the deepest point at 0.5. For u =
    // 0.1, a is 0.8 and the depth is 1 - 0.64 = 0.36 of the maximum; for u = 0.25 it is 0.75.
    double a = 1 - 2 * x;
    EXPECT_NEAR(s.depth * (1 - a * a), DepthAt(s, x), 1e-9);
  }
  // 0.95 is more than the profile can take: the flag is set and the depth halfway to the deepest
  // point stops at 0.914 of the maximum.
  setForward(0.95);
  GetSailSection(s, 0.5);
  EXPECT_EQ(1, Sail.depthLimitHit);
  u = UFromChordFraction(s, s.depthPos / 2);
  EXPECT_NEAR(0.914 * s.depth, DepthAt(s, u), 1e-9);
}

TEST(SailModel, SurfaceLinesOfTwoAndOfTooManySteps) {
  DefaultSailOfType(SailTypeJib);
  DataPointList list;
  // Two steps give three points, but the second already lies at the end and the third repeats it
  // with the same length. Code that divides by the distance between neighbouring points has to
  // allow for this.
  GetSurfaceLine(2, 1, true, 0, 0.2, 1, 0.6, list);
  ASSERT_EQ(3, list.count);
  Point3D start, end;
  GetSurfacePoint(start, 0, 0.2);
  GetSurfacePoint(end, 1, 0.6);
  EXPECT_LT(Dist(start, list.points[0].point), 1e-9);
  EXPECT_LT(Dist(end, list.points[1].point), 1e-9);
  EXPECT_LT(Dist(end, list.points[2].point), 1e-9);
  EXPECT_EQ(list.points[1].length, list.points[2].length);
  EXPECT_EQ(1, list.mode);

  MessageLog log;
  // 44 steps are too many: the call reports an error and still leaves a list, of 18 points.
  GetSurfaceLine(44, 0, false, 0, 0, 1, 0.5, list);
  EXPECT_EQ(std::vector<std::string>{"error 434 in GetGirthArray"}, log.texts());
  EXPECT_EQ(18, list.count);
}

// Lines that share an end take its surface and plan points from one section: they must be
// the points the surface and the plan give there, at the luff, the leech and between.
TEST(SailModel, ALineEndIsTheSurfaceAndPlanPointOfItsParameters) {
  for (uint8_t type : {SailTypeJib, SailTypeMain, SailTypeGennaker, SailTypeGaff}) {
    DefaultSailOfType(type);
    for (double u : {0.0, 0.35, 1.0})
      for (double v : {0.0, 0.6, 1.0}) {
        // The parameters must come back exactly, while the points may differ by rounding, since
        // they are reached by another route.
        SurfaceEnd e = SurfaceEndAt(u, v);
        Point3D p;
        GetSailSurfacePoint(p, u, v);
        Point2D q;
        GetSailPlanePoint(q, u, v);
        EXPECT_EQ(u, e.at.u);
        EXPECT_EQ(v, e.at.v);
        EXPECT_LT(Dist(p, e.at.point), 1e-9) << int(type) << " " << u << " " << v;
        EXPECT_LT(Distance2D(q, e.plan), 1e-9) << int(type) << " " << u << " " << v;
      }
  }
}

TEST(SailModel, InterpolationAtTheStartAndBetweenNearlyEqualHeights) {
  DefaultSailOfType(SailTypeJib);
  // The points themselves are left empty and only u and v are set, so a right result must have
  // been computed from the surface. The heights differ by 0.005, which is below the 0.01 that
  // matters further down.
  SurfacePoint a{0.3, 0.4, 0, {}}, b{0.9, 0.405, 0, {}};
  SurfacePoint r;
  InterpSurfacePoint(a, b, 1, 0, r);
  Point3D p;
  GetSurfacePoint(p, 0.3, 0.4);
  EXPECT_DOUBLE_EQ(0.3, r.u);
  EXPECT_DOUBLE_EQ(0.4, r.v);
  EXPECT_LT(Dist(p, r.point), 1e-9);
  // Heights closer than 0.01: the chord fractions are interpolated, so halfway lies at the
  // chord fraction halfway between the two.
  InterpSurfacePoint(a, b, 0, 0.5, r);
  SailSection s;
  GetSailSection(s, 0.4025);
  // u is not proportional to the distance along the chord, so the average is taken of the chord
  // fractions and not of 0.3 and 0.9.
  double c = (ChordFractionAt(s, 0.3) + ChordFractionAt(s, 0.9)) / 2;
  EXPECT_NEAR(c, ChordFractionAt(s, r.u), 1e-4);
  EXPECT_DOUBLE_EQ(0.4025, r.v);
}

// Takes the point at a known u and v and lets the search find them again from its x and y,
// starting from 0.5, 0.5. The flat case uses the plan, the other the surface seen along z, whose
// depth is dropped from the target.
TEST(SailModel, FindSailUVRecoversTheParameters) {
  for (uint8_t type : {SailTypeJib, SailTypeMain, SailTypeGaff}) {
    DefaultSailOfType(type);
    for (bool flat : {false, true})
      for (double u : {0.1, 0.5, 0.85})
        for (double v : {0.15, 0.5, 0.8}) {
          Point2D target;
          if (flat) {
            GetSailPlanePoint(target, u, v);
          } else {
            Point3D p;
            GetSailSurfacePoint(p, u, v);
            target = {p.x, p.y};
          }
          double fu = 0, fv = 0;
          EXPECT_TRUE(FindSurfaceUV(flat, fu, fv, target.x, target.y, 0.5, 0.5));
          Point2D found;
          if (flat) {
            GetSailPlanePoint(found, fu, fv);
          } else {
            Point3D p;
            GetSailSurfacePoint(p, fu, fv);
            found = {p.x, p.y};
          }
          // The points must agree within 0.1 in the sail's units and the parameters within 1e-3,
          // so a different u and v that happened to give the same point would not pass.
          EXPECT_LT(Distance2D(target, found), 0.1) << int(type) << " " << u << " " << v;
          EXPECT_NEAR(u, fu, 1e-3);
          EXPECT_NEAR(v, fv, 1e-3);
        }
  }
}

TEST(SailModel, GaffCornerOfAHighAspectGaff) {
  DefaultSailOfType(SailTypeGaff);
  Sail.luffLength = 6000;
  Sail.dims[4] = 3000;
  Sail.headPoint = {0, 6000};
  Sail.peakPoint = {3000, 6500};
  EXPECT_DOUBLE_EQ(1.0, GetGaffCornerV());
  Sail.modeFlag = 1;
  // With the mode flag set, v runs up the luff and on along the gaff, and the corner lies at luff
  // / (luff + gaff) = 6000 / (6000 + 3000). Without the flag the corner is at 1.
  EXPECT_DOUBLE_EQ(2.0 / 3, GetGaffCornerV());
  Point3D throat = GetLuffPoint(2.0 / 3);
  EXPECT_NEAR(0, throat.x, 1e-9);
  EXPECT_NEAR(6000, throat.y, 1e-9);
  for (uint8_t type : {SailTypeJib, SailTypeMain, SailTypeGennaker}) {
    DefaultSailOfType(type);
    // The flag counts for gaff sails alone; on the other types the corner stays at 1 even when it
    // is set.
    Sail.modeFlag = 1;
    EXPECT_EQ(1.0, GetGaffCornerV()) << int(type);
  }
}

TEST(SailModel, SmallRulesOfThePlan) {
  DefaultSailOfType(SailTypeJib);
  // With the clew at the origin the scale becomes 1. Twist angles are divided by it, so it must
  // not be zero.
  Sail.clewPoint = {0, 0};
  UpdateTwistScale();
  EXPECT_EQ(1.0, Sail.twistScale);
  DefaultSailOfType(SailTypeJib);
  EXPECT_EQ(0, GetLuffangle());
  EXPECT_FALSE(SailHasBattens());
  EXPECT_FALSE(SailIsGaff());
  // The option is a global preference, so its value is kept here and put back below for the tests
  // that follow.
  uint8_t both = SeamsOnBothSidesOption.get();
  SeamsOnBothSidesOption.set(1);
  // The option does not make a jib have seams on both sides, whereas the gennaker below does have
  // them.
  EXPECT_FALSE(SeamsOnBothSides());
  DefaultSailOfType(SailTypeGennaker);
  EXPECT_TRUE(SeamsOnBothSides());
  SeamsOnBothSidesOption.set(both);
  EXPECT_EQ(&Sail.curves[SlotFootRound], GetFootRoundCurve());
  MessageLog log;
  // An extension that matches no sail type is reported and leaves the type as it was.
  SailFileName = "x.TXT";
  ExtensionToSailType();
  EXPECT_EQ(SailTypeGennaker, Sail.sailType);
  EXPECT_EQ(std::vector<std::string>{"1 in Extension To SailType"}, log.texts());
}

TEST(SailModel, SearchesAgainstAPlaneAndAnArcLength) {
  DefaultSailOfType(SailTypeMain);
  PrepareSailModel();
  // The u where the section at v 0.4 crosses the plane x = 1500.
  double u = 0;
  // The plane is given by its normal and a point on it. The search starts at u 0.5 and keeps v at
  // 0.4.
  PlaneCoordToOtherCoord({1, 0, 0}, {1500, 0, 0}, false, u, 0.5, 0.4);
  Point3D p;
  GetSailSurfacePoint(p, u, 0.4);
  EXPECT_NEAR(1500, p.x, 0.1);
  // The depth that gives a section its own arc length is its depth.
  double depth = 0;
  EXPECT_TRUE(DepthForArcLength(depth, GetSectionArcLength(0.5), 0.5));
  EXPECT_NEAR(vToCoord(Sail.curves[SlotDepth], 0.5), depth, 1e-3);
  // An arc cannot be shorter than its chord, so for a length 1 below the chord there is no depth:
  // the call returns false and sets the depth to 0.
  EXPECT_FALSE(DepthForArcLength(depth, GetChordLength(0.5) - 1, 0.5));
  EXPECT_EQ(0, depth);
}

} // namespace
