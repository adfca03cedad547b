/*
 * Checks the dorava's shape from record to surface for its two kinds, the gore and the hypar. A
 * test fills the global record Dorava, runs SetupShape or SetupHypar to work out corners and pole
 * tops, and then reads points of the surface through GetShape. FitHypar goes the other way round
 * the hypar's plan, from lengths to pole positions or back. Tests of calls that go through the
 * sail's design model bind the dorava's model first. The fixture renews the record alone, so file
 * name and status have to be set by the test that reads them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Filing.h"
#include "core/PrefFiles.h"
#include "dorava/DoravaModel.h"
#include "sail/DesignModel.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::MessageLog;

namespace {

void ExpectNear(const Point3D& want, const Point3D& got, double tol) {
  EXPECT_NEAR(want.x, got.x, tol);
  EXPECT_NEAR(want.y, got.y, tol);
  EXPECT_NEAR(want.z, got.z, tol);
}

// GetShape leaves its argument as it was when the record's shape kind is unknown, so this helper
// is of use only while the record holds a gore or a hypar.
Point3D Shape(double u, double v) {
  Point3D p;
  GetShape(p, u, v);
  return p;
}

// The dorava program's model bound for the length of a test.
class BoundDorava {
public:
  // BindDesignModel returns the model bound before, which is kept so that the destructor can put
  // it back, also when an ASSERT leaves the test early.
  BoundDorava() : old_(BindDesignModel(&DoravaDesignModel())) {}
  ~BoundDorava() { BindDesignModel(old_); }

private:
  DesignModel* old_;
};

class DoravaModelTest : public ::testing::Test {
protected:
  // A fresh record is a gore; tests of the hypar set ShapeKind themselves before any set-up.
  void SetUp() override { Dorava = DoravaRecord{}; }
};

TEST_F(DoravaModelTest, DefaultGoreHasItsCornersWhereTheDimensionsPutThem) {
  SetupShape(Dorava);
  // The surface is turned back out of the levelled frame, so its corners come out where the
  // dimensions put them before levelling.
  const Point3D tack{0, -599.661, 529.919}, head{0, 599.661, 849.008}, apex{599.661, 0, 0};
  ExpectNear(tack, Shape(0, 0), 1e-3);
  ExpectNear(head, Shape(0, 1), 1e-3);
  // The side v = 1 of the square shrinks to the head, so u makes no difference there.
  ExpectNear(head, Shape(1, 1), 1e-3);
  ExpectNear(apex, Shape(1, 0), 1e-3);
  ExpectNear({0, -119.917, 450.720}, Shape(0, 0.5), 1e-3);
  // The record holds the levelled corners: at one height, the edges their apex lengths.
  EXPECT_NEAR(Dorava.TackPoint.z, Dorava.HeadPoint.z, 1e-9);
  EXPECT_NEAR(1000, Distance3D(Dorava.TackPoint, Dorava.ApexPoint), 1e-9);
  EXPECT_NEAR(1200, Distance3D(Dorava.HeadPoint, Dorava.ApexPoint), 1e-9);
  EXPECT_NEAR(Dorava.Height * Dorava.TackPoint.z, Dorava.SagHeight, 1e-9);
}

// Along v = 0 the foot runs from tack to apex, along u = 1 the leech from apex to head, and u = 0
// is the luff. Equal steps of the parameter must also give equal steps along the straight edges,
// since the points are compared with plain interpolation at the same fraction. The changed angle,
// height and apex length show that this does not hang on the default dimensions.
TEST_F(DoravaModelTest, GoreFootAndLeechAreStraightAndTheLuffLiesInTheCentrePlane) {
  Dorava.LegAngle = 105;
  Dorava.Height = 0.4;
  Dorava.HighApex = 1500;
  SetupShape(Dorava);
  const Point3D tack = Shape(0, 0), apex = Shape(1, 0), head = Shape(0, 1);
  for (double f : {0.1, 0.37, 0.5, 0.8, 0.99}) {
    SCOPED_TRACE(f);
    ExpectNear(Interpolate3D(tack, apex, f), Shape(f, 0), 1e-9);
    ExpectNear(Interpolate3D(apex, head, f), Shape(1, f), 1e-9);
    EXPECT_NEAR(0, Shape(0, f).x, 1e-9);
  }
}

TEST_F(DoravaModelTest, DoravaParamsMapTheSquareOntoTheGore) {
  const Point2D mid = DoravaParams(0.5, 0.5);
  EXPECT_NEAR(1 / 3.0, mid.x, 1e-12);
  EXPECT_NEAR(0.625, mid.y, 1e-12);
  // At v = 1 any u lands on the one point (0, 1), while u = 1 stays on x = 1 right up to v = 0.99.
  // The value of x therefore jumps at the head, which is why v = 1 is left out of the second loop.
  for (double u : {0.0, 0.3, 1.0}) {
    const Point2D top = DoravaParams(u, 1);
    EXPECT_EQ(0, top.x);
    EXPECT_EQ(1, top.y);
  }
  for (double v : {0.0, 0.2, 0.5, 0.8, 0.99})
    EXPECT_NEAR(1, DoravaParams(1, v).x, 1e-12) << v;
}

TEST_F(DoravaModelTest, NewDefaultDoravaIsAHyparPlacedFromItsLengths) {
  SetDoravaFileName("/loft/designs/roof.pgd");
  DoravaStatus = {};
  // A value put in reserved shows that a new design sets only the modified and untitled flags and
  // keeps the rest of the status.
  DoravaStatus.reserved = 9;
  Dorava.comment = "old";
  NewDefaultDorava();
  // The folder of the former design is kept and only the name is replaced.
  EXPECT_EQ("/loft/designs/untitled.pgd", DoravaFileName());
  EXPECT_EQ(1, DoravaStatus.modified);
  EXPECT_EQ(1, DoravaStatus.untitled);
  EXPECT_EQ(9, DoravaStatus.reserved);
  EXPECT_EQ(DoravaHypar, Dorava.ShapeKind);
  EXPECT_EQ("", Dorava.comment);
  // A side of 1000 between tops that differ by 300 in height leaves 1000² - 300² = 910000 in plan.
  // With half the diagonal, 500, along x, the rest is 910000 - 250000 = 660000, or 812.404².
  EXPECT_NEAR(500, Dorava.Pole2.x, 1e-3);
  EXPECT_NEAR(812.404, Dorava.Pole2.y, 1e-3);
  EXPECT_NEAR(1000, Dorava.Pole3.x, 1e-9);
  EXPECT_EQ(0, Dorava.Pole3.y);
  EXPECT_NEAR(500, Dorava.Pole4.x, 1e-3);
  EXPECT_NEAR(-812.404, Dorava.Pole4.y, 1e-3);
  // The pole tops are still those of the first plan until the next set-up.
  EXPECT_EQ(300, Dorava.PoleTops[1].x);

  ASSERT_TRUE(SetupHypar(Dorava));
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(100, Distance3D(Dorava.Corners[i], Dorava.PoleTops[i]), 1e-9) << i + 1;
  // The corner hangs a link's length of 100 from its pole top: 88.0² + 47.6² is about 100². The
  // neighbouring corner is drawn 95.5 inwards and 29.7 down from its top at (500, 812.4, 300).
  ExpectNear({88.0, 0, 47.6}, Dorava.Corners[0], 0.05);
  ExpectNear({500.0, 716.9, 270.3}, Dorava.Corners[1], 0.05);
  // In (u, v) the hypar runs from corner 4 at v = 0 to corner 2 at v = 1, each a whole side of the
  // square, with corners 1 and 3 halfway up the sides u = 0 and u = 1.
  for (double u : {0.0, 0.4, 1.0}) {
    ExpectNear(Dorava.Corners[3], Shape(u, 0), 1e-9);
    ExpectNear(Dorava.Corners[1], Shape(u, 1), 1e-9);
  }
  ExpectNear(Dorava.Corners[0], Shape(0, 0.5), 1e-9);
  ExpectNear(Dorava.Corners[2], Shape(1, 0.5), 1e-9);
  ExpectNear({500.0, 0, 186.8}, Shape(0.5, 0.5), 0.05);
}

TEST_F(DoravaModelTest, RelaxationKeepsCornersOnThePoleTopsWhenLinksAreNoneOrSlack) {
  Dorava.ShapeKind = DoravaHypar;
  for (PoleRec& p : Dorava.poles)
    p.Link = 0;
  EXPECT_TRUE(SetupHypar(Dorava));
  for (int i = 0; i < 4; ++i)
    ExpectNear(Dorava.PoleTops[i], Dorava.Corners[i], 0);

  // A link longer than the way to its corner's target never pulls tight.
  Dorava = DoravaRecord{};
  Dorava.ShapeKind = DoravaHypar;
  Dorava.poles[0].Link = 5000;
  // The result is false here, yet the corners are still written and lie exactly on the pole tops,
  // so a caller may go on using them.
  EXPECT_FALSE(SetupHypar(Dorava));
  for (int i = 0; i < 4; ++i)
    ExpectNear(Dorava.PoleTops[i], Dorava.Corners[i], 0);
}

TEST_F(DoravaModelTest, FitFromLengthsAcceptsPoleTwoOnTheDiagonalButNotPoleFour) {
  Dorava.ShapeKind = DoravaHypar;
  for (PoleRec& p : Dorava.poles)
    p.TopHeight = 0;
  SetupHypar(Dorava);
  // With level tops, 400 + 600 just spans the default diagonal of 1000, so pole 2 falls on the
  // diagonal at (400, 0). The same lengths given to the sides at pole 4 are refused below.
  Dorava.poles[0].SideLength = 400;
  Dorava.poles[1].SideLength = 600;
  FitHypar(Dorava, true);
  EXPECT_EQ(400, Dorava.Pole2.x);
  EXPECT_EQ(0, Dorava.Pole2.y);
  EXPECT_NEAR(500, Dorava.Pole4.x, 1e-9);

  DoravaRecord r = DoravaRecord{};
  r.ShapeKind = DoravaHypar;
  for (PoleRec& p : r.poles)
    p.TopHeight = 0;
  r.poles[3].SideLength = 400;
  r.poles[2].SideLength = 600;
  EXPECT_FALSE(FitHypar(r, true));
  // Nothing of the plan is written when a test fails.
  EXPECT_EQ(300, r.Pole2.x);
  EXPECT_EQ(-500, r.Pole4.y);

  // Lengths that cannot reach across the height differences.
  r = DoravaRecord{};
  r.ShapeKind = DoravaHypar;
  r.poles[0].SideLength = 200;
  EXPECT_FALSE(FitHypar(r, true));
  r = DoravaRecord{};
  r.ShapeKind = DoravaHypar;
  r.poles[2].TopHeight = 1000;
  EXPECT_FALSE(FitHypar(r, true));
}

TEST_F(DoravaModelTest, FitFromPositionsMeasuresTheLengths) {
  Dorava.ShapeKind = DoravaHypar;
  SetupHypar(Dorava);
  EXPECT_TRUE(FitHypar(Dorava, false));
  // Lengths are measured in space between the tops. Pole 4 stands at (300, -500) and differs by
  // 300 in height from its neighbours: 90000 + 250000 + 90000 = 430000.
  EXPECT_NEAR(600, Dorava.Diagonal, 1e-9);
  EXPECT_NEAR(std::sqrt(430000.0), Dorava.poles[0].SideLength, 1e-9);
  EXPECT_NEAR(std::sqrt(430000.0), Dorava.poles[1].SideLength, 1e-9);
  EXPECT_NEAR(std::sqrt(430000.0), Dorava.poles[2].SideLength, 1e-9);
  EXPECT_NEAR(std::sqrt(430000.0), Dorava.poles[3].SideLength, 1e-9);
}

TEST_F(DoravaModelTest, FitHyparLeavesAGoreAlone) {
  Dorava.poles[1].SideLength = 5;
  Dorava.Pole2 = {1, 2};
  EXPECT_TRUE(FitHypar(Dorava, true));
  EXPECT_TRUE(FitHypar(Dorava, false));
  EXPECT_EQ(5, Dorava.poles[1].SideLength);
  EXPECT_EQ(1000, Dorava.Diagonal);
  EXPECT_EQ(1, Dorava.Pole2.x);
  EXPECT_EQ(600, Dorava.Pole3.x);
}

TEST_F(DoravaModelTest, UnknownShapeKindIsReportedAndLeavesThePoint) {
  Dorava.ShapeKind = 2;
  MessageLog log;
  Point3D p{1, 2, 3};
  GetShape(p, 0.5, 0.5);
  // GetShape reports the unknown kind and still calls the lower routine, which reports it again;
  // hence two messages in this order.
  ASSERT_EQ(2u, log.texts().size());
  EXPECT_EQ("1 in GetShape", log.texts()[0]);
  EXPECT_EQ("1 in lowLevel GetShape", log.texts()[1]);
  ExpectNear({1, 2, 3}, p, 0);
}

TEST_F(DoravaModelTest, SurfaceLineHasTheRequestedPointsAndReportsTooMany) {
  Dorava.ShapeKind = DoravaHypar;
  SetupHypar(Dorava);
  BoundDorava bound;
  DataPointList C;
  GetDoravaGirthArray(1, 3, true, 0, 0.5, 1, 0.5, C);
  ASSERT_EQ(2, C.count);
  EXPECT_EQ(3, C.mode);
  ExpectNear(Dorava.Corners[0], C.points[0].point, 1e-9);
  ExpectNear(Dorava.Corners[2], C.points[1].point, 1e-9);

  // Three steps give four points, but the parameter reaches its end at the third: point 1 lies at
  // u = 0.5 and v = 0.2 + 0.5 * 0.4 = 0.4, and the last point repeats the one before it, length
  // included.
  GetSurfaceLine(3, 1, true, 0, 0.2, 1, 0.6, C);
  ASSERT_EQ(4, C.count);
  EXPECT_NEAR(0.5, C.points[1].u, 1e-12);
  EXPECT_NEAR(0.4, C.points[1].v, 1e-12);
  ExpectNear(Shape(0.5, 0.4), C.points[1].point, 1e-9);
  ExpectNear(C.points[2].point, C.points[3].point, 0);
  EXPECT_EQ(C.points[2].length, C.points[3].length);
  EXPECT_NEAR(Distance3D(C.points[0].point, C.points[1].point), C.points[1].length, 1e-9);

  MessageLog log;
  GetSurfaceLine(44, 1, false, 0, 0, 1, 1, C);
  // Points past the list's capacity are dropped with a message, so the count stops at the
  // capacity.
  EXPECT_EQ(DataPointListSize, C.count);
  ASSERT_FALSE(log.texts().empty());
  EXPECT_EQ("434", log.texts()[0]);
  EXPECT_TRUE(log.Saw("1 in AddDataPoint"));
}

TEST_F(DoravaModelTest, BindingAnswersForTheDorava) {
  BoundDorava bound;
  Dorava.ShapeKind = DoravaGore;
  SetupShape(Dorava);
  double u = 0.3, v = 0.4;
  EXPECT_FALSE(FindSurfaceUV(false, u, v, 1, 2, 0, 0));
  EXPECT_EQ(0.3, u);
  EXPECT_EQ(nullptr, GetFootRoundCurve());
  EXPECT_FALSE(HasBattens());
  EXPECT_FALSE(IsGaffSail());
  EXPECT_EQ(1.0, GetGaffCornerV());
  // Straight in (u, v) whatever the mode asks.
  SurfacePoint a{0, 0, 0, {}}, b{1, 1, 0, {}}, r;
  // A marker value: the interpolation fills u, v and the point but leaves the length to its
  // caller.
  r.length = 42;
  InterpSurfacePoint(a, b, 0, 0.25, r);
  EXPECT_EQ(0.25, r.u);
  EXPECT_EQ(0.25, r.v);
  EXPECT_EQ(42, r.length);
  ExpectNear(Shape(0.25, 0.25), r.point, 0);
}

TEST_F(DoravaModelTest, LegAngleOf180IsRefusedAmongTheDialogRange) {
  struct Case {
    double angle;
    bool allowed;
  };
  // The allowed range runs from 91 to 189 with both ends included. The value 180 is a single hole
  // in it, as 179.9 and 180.1 pass.
  for (const Case& c : {Case{91, true}, Case{90.9, false}, Case{122, true}, Case{179.9, true},
                        Case{180, false}, Case{180.1, true}, Case{189, true}, Case{189.1, false}})
    EXPECT_EQ(c.allowed, DoravaLegAngleAllowed(c.angle)) << c.angle;
  EXPECT_TRUE(DoravaValuesAllowed(DoravaRecord{}));
}

} // namespace
