/*
 * Checks the tent's surface, its default record, its binding as the design model and the limits on
 * its values against points worked out by hand. The pole stands at the origin. On the ground u
 * runs from -1 at the bottom right corner through 0 at the top right to 1 at the top left, and v
 * climbs from 0 on the ground to 1 at the pole top. The surface is computed from the global Tent,
 * so a test changes that first and then asks for points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Filing.h"
#include "sail/DesignModel.h"
#include "sail/tests/SailTestUtil.h"
#include "tent/TentModel.h"

using sailtest::MessageLog;

namespace {

void ExpectNear(const Point3D& want, const Point3D& got, double tol) {
  EXPECT_NEAR(want.x, got.x, tol);
  EXPECT_NEAR(want.y, got.y, tol);
  EXPECT_NEAR(want.z, got.z, tol);
}

Point3D At(double u, double v) {
  Point3D p;
  GetTentSurfacePoint(p, u, v);
  return p;
}

class TentModelTest : public ::testing::Test {
protected:
  // A fresh record for each test, since the tests change single fields and count on defaults for
  // the rest.
  void SetUp() override { Tent = TentRecord{}; }
};

TEST_F(TentModelTest, DefaultTentMeetsItsCornersAndThePoleTop) {
  const struct {
    // Along the ground the far corner's share is u squared, not u: at 0.5 it is a quarter, so x is
    // 0.75 * 1000 + 0.25 * 200 = 800.
    double u, v;
    Point3D want;
  } cases[] = {{0, 0, {1000, 1000, 0}},  {1, 0, {200, 1000, 0}}, {-1, 0, {1000, 0, 0}},
               {0.5, 0, {800, 1000, 0}}, {-1, 1, {0, 0, 500}},   {0, 1, {0, 0, 500}},
               {0.3, 1, {0, 0, 500}},    {1, 1, {0, 0, 500}},    {-0.5, 0, {1000, 750, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.u) + ", " + std::to_string(c.v));
    ExpectNear(c.want, At(c.u, c.v), 1e-9);
  }
}

TEST_F(TentModelTest, GroundEdgesAreStraightAndRadialEdgesRiseAboveTheirRays) {
  Tent.TopLeft = {-150, 1200};
  Tent.TopRight = {900, 1300};
  Tent.BotRight = {1100, -100};
  Tent.Control = 0.6;
  Tent.Radius = 50;
  for (double u : {0.1, 0.45, 0.9}) {
    SCOPED_TRACE(u);
    const Point3D a = At(u, 0), c = At(-u, 0);
    // At u = 0.1 this gives 0.99 * 900 - 0.01 * 150 = 889.5.
    EXPECT_NEAR((1 - u * u) * 900 + u * u * -150, a.x, 1e-9);
    EXPECT_NEAR((1 - u * u) * 1300 + u * u * 1200, a.y, 1e-9);
    EXPECT_NEAR(u * u * 1100 + (1 - u * u) * 900, c.x, 1e-9);
    EXPECT_NEAR(u * u * -100 + (1 - u * u) * 1300, c.y, 1e-9);
    EXPECT_EQ(0, a.z);
  }
  for (double v : {0.0, 0.3, 0.7, 1.0}) {
    SCOPED_TRACE(v);
    const Point3D a = At(1, v), c = At(-1, v);
    // On the ray from the pole through the corner, never short of the ring.
    EXPECT_NEAR(0, a.x * 1200 - a.y * -150, 1e-6);
    // The cross product of point and corner is 0 when both lie on one line through the pole.
    EXPECT_NEAR(0, c.x * -100 - c.y * 1100, 1e-6);
    // The cross product is also 0 on the far side of the pole; the sign of y rules that out.
    EXPECT_GT(a.y, 0);
    // At v = 1 the edge lies on the ring itself, so rounding needs a little room.
    EXPECT_GE(std::hypot(a.x, a.y), 50 - 1e-9);
    EXPECT_NEAR(a.z, c.z, 1e-9);
  }
}

TEST_F(TentModelTest, RadiusMakesTheRingRoundThePoleTop) {
  Tent.Radius = 100;
  ExpectNear({100, 0, 500}, At(-1, 1), 1e-9);
  // Shrinks the corner's distance of about 1019.8 to the radius: k is about 0.098, which puts the
  // ring point near (19.6, 98.1).
  const double k = 100 / std::hypot(200.0, 1000.0);
  ExpectNear({200 * k, 1000 * k, 500}, At(1, 1), 1e-9);
  // Without a radius the ring closes on the pole top.
  Tent.Radius = 0;
  for (double u : {-0.6, 0.0, 0.4})
    ExpectNear({0, 0, 500}, At(u, 1), 1e-9);
}

TEST_F(TentModelTest, EqualAnglesOfOneGiveASquaredHeightProfile) {
  Tent.LowAngle = 1;
  Tent.HighAngle = 1;
  const double corner = std::hypot(200.0, 1000.0);
  for (double v : {0.1, 0.5, 0.8}) {
    SCOPED_TRACE(v);
    const Point3D p = At(1, v);
    // At v = 0.5 the height is 125 and r is 0.75, so the edge is about 764.9 from the pole.
    EXPECT_NEAR(500 * v * v, p.z, 1e-9);
    // The level r is 1 - v squared: the radial edge is that share of the way to its corner.
    EXPECT_NEAR((1 - v * v) * corner, std::hypot(p.x, p.y), 1e-9);
    // Height depends on v alone, so a point inside the surface is as high as the edge.
    EXPECT_NEAR(p.z, At(-0.3, v).z, 1e-9);
  }
}

TEST_F(TentModelTest, PlusAndMinusZeroGiveOnePoint) {
  for (double v : {0.0, 0.25, 0.6}) {
    // The sign of u picks the side, and at 0 the two sides meet. The points must be equal exactly,
    // without a tolerance.
    const Point3D a = At(0.0, v), b = At(-0.0, v);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
  }
}

TEST_F(TentModelTest, NewDefaultTentKeepsTheFolderAndMarksTheTentNew) {
  SetTentFileName("/loft/tents/bay.tnt");
  // Cleared so that the flags found below were set by the call.
  TentStatus = {};
  Tent.comment = "old";
  Tent.Radius = 7;
  NewDefaultTent();
  EXPECT_EQ("/loft/tents/untitled.tnt", TentFileName());
  EXPECT_EQ(1, TentStatus.modified);
  EXPECT_EQ(1, TentStatus.untitled);
  EXPECT_EQ("", Tent.comment);
  EXPECT_EQ(0, Tent.Radius);
  EXPECT_EQ(200, Tent.TopLeft.x);
}

TEST_F(TentModelTest, BindingAnswersForTheTentAndDrawsLinesThroughTheDoravaRoutine) {
  // Binding returns the model bound before, which the last line puts back; the questions in
  // between are answered by the tent.
  DesignModel* old = BindDesignModel(&TentDesignModel());
  double u = 0.2, v = 0.3;
  EXPECT_FALSE(FindSurfaceUV(true, u, v, 1, 1, 0, 0));
  EXPECT_EQ(nullptr, GetFootRoundCurve());
  EXPECT_FALSE(HasBattens());
  EXPECT_FALSE(IsGaffSail());
  EXPECT_FALSE(SeamsOnBothSides());
  EXPECT_EQ(1.0, GetGaffCornerV());
  DataPointList C;
  // Three steps give four points, but not evenly spaced: point 1 is already halfway from (-1, 0)
  // to (1, 0.5), at (0, 0.25), and point 3 is the end.
  GetSurfaceLine(3, 1, true, -1, 0, 1, 0.5, C);
  ASSERT_EQ(4, C.count);
  ExpectNear(At(0, 0.25), C.points[1].point, 1e-9);
  ExpectNear(At(1, 0.5), C.points[3].point, 1e-9);
  {
    MessageLog log;
    GetSurfaceLine(44, 1, false, -1, 0, 1, 0, C);
    ASSERT_FALSE(log.texts().empty());
    EXPECT_EQ("434", log.texts()[0]);
  }
  BindDesignModel(old);
}

TEST_F(TentModelTest, ValuesOutsideTheDialogOrAtThePoleAreRefused) {
  EXPECT_TRUE(TentValuesAllowed(TentRecord{}));
  const struct {
    const char* name;
    void (*change)(TentRecord&);
    bool allowed;
  } cases[] = {
      {"high angle 0", [](TentRecord& t) { t.HighAngle = 0; }, false},
      {"high angle 1 %", [](TentRecord& t) { t.HighAngle = 0.01; }, true},
      {"low angle 0", [](TentRecord& t) { t.LowAngle = 0; }, true},
      {"low angle above 100 %", [](TentRecord& t) { t.LowAngle = 1.01; }, false},
      {"top left at the pole",
       [](TentRecord& t) {
         // A corner on the pole leaves no ray for the radial edge to follow.
         t.TopLeft = {0, 0};
       },
       false},
      {"bottom right at the pole",
       [](TentRecord& t) {
         t.BotRight = {0, 0};
       },
       false},
      {"top right at the pole",
       [](TentRecord& t) {
         t.TopRight = {0, 0};
       },
       false},
      {"corner beyond the range", [](TentRecord& t) { t.TopRight.x = 100001; }, false},
      {"control 0.1", [](TentRecord& t) { t.Control = 0.1; }, false},
      {"control 1.4", [](TentRecord& t) { t.Control = 1.4; }, true},
      {"negative radius", [](TentRecord& t) { t.Radius = -1; }, false},
      {"negative height", [](TentRecord& t) { t.PoleHeight = -1; }, false},
  };
  for (const auto& c : cases) {
    // Each case starts from the default record, which is allowed, so the one changed value decides
    // the answer.
    TentRecord t;
    c.change(t);
    EXPECT_EQ(c.allowed, TentValuesAllowed(t)) << c.name;
  }
}

} // namespace
