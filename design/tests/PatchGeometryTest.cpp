#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/View.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/Patches.h"
#include "design/tests/PatchTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/tests/LayoutTestUtil.h"
#include "panels/Envelopes.h"
#include "platform/testing/ModalDriver.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

using layouttest::Group;
using layouttest::StripPanel;

using FlatSail = patchtest::PatchSail;
using patchtest::SailEdges;

// A flat sail with a gaff.
FlatSail GaffSail(double width, double height, double headboard, double gaffV) {
  return FlatSail(width, height, headboard, 0, gaffV, true);
}

class PatchGeometry : public ::testing::Test {
protected:
  FlatSail sail{3000, 8000, 3000}; // a rectangle
  sailtest::BoundModel bound{sail};
  void SetUp() override {
    SailEdges();
    NewPatches();
  }
  void TearDown() override {
    FreePatches();
    FreeBSplineBasis();
  }
};

void ExpectPoint(const Point3D& want, const Point3D& got) {
  EXPECT_NEAR(want.x, got.x, 1e-9);
  EXPECT_NEAR(want.y, got.y, 1e-9);
  EXPECT_NEAR(want.z, got.z, 1e-9);
}

TEST(PatchCorner, CornersAndWalkSignsOfEveryCorner) {
  struct Case {
    const char* what;
    FlatSail sail;
    uint8_t corner;
    Point3D first, second;
    int firstSign, secondSign;
  };
  const Case cases[] = {
      {"tack", FlatSail(3000, 8000, 0), TackCorner, {0, 0, 0}, {0, 0, 0}, 1, 1},
      {"clew", FlatSail(3000, 8000, 0), ClewCorner, {3000, 0, 0}, {3000, 0, 0}, -1, 1},
      {"gaff", GaffSail(3000, 8000, 2000, 0.75), GaffCorner, {0, 6000, 0}, {0, 6000, 0}, -1, 1},
      {"head, no headboard",
       FlatSail(3000, 8000, 0),
       HeadCorner,
       {0, 8000, 0},
       {0, 8000, 0},
       -1,
       -1},
      {"head with a headboard",
       FlatSail(3000, 8000, 150),
       HeadCorner,
       {0, 8000, 0},
       {150, 8000, 0},
       -1,
       -1},
      {"peak of a gaff reaching v 1",
       GaffSail(3000, 8000, 2000, 1.0),
       HeadCorner,
       {2000, 8000, 0},
       {2000, 8000, 0},
       -1,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlatSail model = c.sail;
    sailtest::BoundModel bound(model);
    PatchRec rec(c.corner);
    SetPatchCorner(&rec);
    ExpectPoint(c.first, rec.firstCorner3D);
    ExpectPoint(c.second, rec.secondCorner3D);
    EXPECT_EQ(c.firstSign, rec.firstSign);
    EXPECT_EQ(c.secondSign, rec.secondSign);
  }
  SetPatchCorner(nullptr); // nothing, and no crash
}

TEST_F(PatchGeometry, PlyLinesScaleTheSidesAndHoldTheControlPoints) {
  PatchRec& tack = *Patches.Tack();
  tack.firstSize = 0.1;
  tack.secondSize = 0.2;
  ASSERT_TRUE(GetPatch12(&tack, true));
  EXPECT_NEAR(300, tack.firstEnd.x, 1e-6);
  EXPECT_NEAR(0, tack.firstEnd.y, 1e-6);
  PlyLine half;
  GetPlyLine(&tack, half, 0.5);
  ASSERT_EQ(3, half.count);
  EXPECT_NEAR(150, half.p[0].x, 1e-6);
  EXPECT_NEAR(0, half.p[0].y, 1e-6);
  EXPECT_NEAR(0, half.p[2].x, 1e-6);
  EXPECT_NEAR(800, half.p[2].y, 1e-6);
  // Control point 1 at (1.0, 0.2): A plus a fifth of the way to B from the corner.
  EXPECT_NEAR(150, half.p[1].x, 1e-6);
  EXPECT_NEAR(160, half.p[1].y, 1e-6);
  EXPECT_DOUBLE_EQ(0.5, half.t[1]);
}

TEST_F(PatchGeometry, StraightAndCurvedInnerBoundaries) {
  PatchRec& tack = *Patches.Tack();
  auto boundary = [&] {
    std::vector<Point2D> points;
    GetPatch12(&tack, true);
    PlyLine line;
    GetPlyLine(&tack, line, 1);
    SetPlyBasis(&tack, 50);
    Point2D p;
    for (int i = 0; i <= 50; ++i)
      if (GetPlyEnds(&tack, i, 50, p, line)) points.push_back(p);
    return std::pair{points, line};
  };
  tack.curved = 0;
  tack.controlCount = 0;
  auto [straight, l0] = boundary();
  ASSERT_EQ(2u, straight.size());
  EXPECT_NEAR(300, straight[0].x, 1e-6);
  EXPECT_NEAR(800, straight[1].y, 1e-6);

  tack.controlCount = 2;
  auto [polygon, l2] = boundary();
  ASSERT_EQ(4u, polygon.size()); // the polygon itself
  EXPECT_NEAR(l2.p[2].x, polygon[2].x, 1e-9);

  tack.curved = 1;
  tack.controlCount = 1;
  auto [curved, l1] = boundary();
  ASSERT_EQ(51u, curved.size());
  EXPECT_NEAR(l1.p[0].x, curved.front().x, 1e-9);
  EXPECT_NEAR(l1.p[2].y, curved.back().y, 1e-9);
  // It leaves A towards the control point (the first sample lies 1/50 along the curve).
  Point2D start = Subtract2D(curved[0], curved[1]);
  Point2D towards = Subtract2D(l1.p[0], l1.p[1]);
  double cross = start.x * towards.y - start.y * towards.x;
  EXPECT_NEAR(0, cross / (std::hypot(start.x, start.y) * std::hypot(towards.x, towards.y)), 0.03);
  EXPECT_GT(start.x * towards.x + start.y * towards.y, 0);
}

TEST_F(PatchGeometry, OrientationHandleAndClothDirection) {
  // The tack's corner runs from +x round to +y, the clew's from -x back to +y.
  for (PatchRec* rec : {Patches.Tack(), Patches.Clew()}) {
    SCOPED_TRACE(rec->corner);
    rec->orientation = OrientOther;
    rec->orientFraction = 0.5;
    ASSERT_TRUE(GetPatch12(rec, true));
    const double sign = rec->corner == TackCorner ? 1 : -1;
    EXPECT_NEAR(90 * sign, PatchCornerAngle(rec), 1e-6);
    // Bisected: 45 degrees off each side; the panel's x along it (x and y exchanged).
    Point2D d = PatchClothDirection(rec);
    EXPECT_NEAR(M_SQRT1_2, d.x, 1e-9);
    EXPECT_NEAR(sign * M_SQRT1_2, d.y, 1e-9);
    // Released on the second side: the whole corner.
    double fraction = 0;
    ASSERT_TRUE(OrientFractionAt(rec, rec->secondEnd, fraction));
    EXPECT_NEAR(1, fraction, 1e-9);
    Point2D handle;
    GetPatchOrientPoint(rec, handle);
    ASSERT_TRUE(OrientFractionAt(rec, handle, fraction));
    EXPECT_NEAR(0.5, fraction, 1e-9);
  }
}

Point2D Unit(double x, double y) {
  double l = std::hypot(x, y);
  return {x / l, y / l};
}

TEST(PatchCloth, DirectionOfEveryOrientationAtEveryCorner) {
  // A leaning leech, so that no two directions agree by chance.
  FlatSail model(3000, 8000, 600);
  sailtest::BoundModel bound(model);
  SailEdges();
  NewPatches();
  const Point2D leech = Unit(600 - 3000, 8000); // from the clew up the leech
  const Point2D up{0, 1};
  struct Case {
    uint8_t corner;
    uint8_t orientation;
    Point2D flat; // the direction in the patch's frame, before x and y change places
  };
  const Case cases[] = {
      {TackCorner, OrientLuff, up},        {TackCorner, OrientLeech, leech},
      {TackCorner, OrientHeadClew, leech}, {ClewCorner, OrientLuff, up},
      {ClewCorner, OrientLeech, leech},    {ClewCorner, OrientHeadClew, leech},
      {HeadCorner, OrientLuff, {0, -1}},   {HeadCorner, OrientLeech, {-leech.x, -leech.y}},
      {HeadCorner, OrientHeadClew, leech},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.corner) << " " << int(c.orientation));
    PatchRec* rec = Patches.ForCorner(c.corner);
    rec->orientation = c.orientation;
    ASSERT_TRUE(GetPatch12(rec, true));
    Point2D d = PatchClothDirection(rec);
    EXPECT_NEAR(c.flat.y, d.x, 1e-9);
    EXPECT_NEAR(c.flat.x, d.y, 1e-9);
  }
  FreePatches();
}

TEST_F(PatchGeometry, PickingACornerWithinReach) {
  RebuildPatches();
  ViewRec view;
  view.originX = 10;
  view.originY = 900;
  view.a11 = view.a22 = 0.1; // tack (10, 900), clew (310, 900), head (10, 100)
  struct Case {
    IntPoint at;
    int corner;
  };
  const Case cases[] = {
      {{15, 890}, TackCorner},     {{300, 850}, ClewCorner},    {{60, 150}, HeadCorner},
      {{170, 500}, NoPatchCorner}, {{10, 1000}, NoPatchCorner}, // exactly 100 away: out
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.corner, FindPatchCorner(&view, c.at)) << c.at.x << "," << c.at.y;
}

int CountMarks(uint8_t kind, uint32_t* colour = nullptr) {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (PanelMark* m = p->marks; m; m = m->next)
      if (m->kind == kind) {
        ++n;
        if (colour) *colour = m->colour;
      }
  return n;
}

TEST_F(PatchGeometry, MarksAreLaidOnceAndOnlyForCornersInUse) {
  StripPanel({11, 11, 0, 0.25, 0, 1}, Group(KindCrossCut));
  StripPanel({11, 11, 0.75, 1, 0, 1}, Group(KindCrossCut));
  // Only the gaff record has plies, on a sail without a gaff: nothing.
  Patches.Gaff()->plyCount = 2;
  MarkAllPatchPlies(); // through the variants table, as the layout build calls it
  EXPECT_EQ(0, CountMarks(10) + CountMarks(11));

  Patches.Tack()->plyCount = 2;
  Patches.Tack()->ply[1].kind = FanPly;
  Patches.Tack()->ply[2].kind = FanPly;
  MarkAllPatchPlies(); // through the variants table, as the layout build calls it
  const int starts = CountMarks(10), continues = CountMarks(11);
  EXPECT_GE(starts, 2);
  EXPECT_GT(continues, 20);
  uint32_t colour = 0;
  CountMarks(10, &colour);
  EXPECT_EQ(0x0000FFu, colour); // fan plies in red
  MarkAllPatchPlies();          // through the variants table, as the layout build calls it
  EXPECT_EQ(starts, CountMarks(10));
  EXPECT_EQ(continues, CountMarks(11));
}

TEST(PatchMarks, GaffPliesAreMarkedOnAGaffSail) {
  FlatSail model = GaffSail(3000, 8000, 2000, 0.75);
  sailtest::BoundModel bound(model);
  SailEdges();
  NewPatches();
  StripPanel({11, 11, 0.5, 1, 0, 1}, Group(KindCrossCut));
  Patches.Gaff()->plyCount = 1;
  const int16_t luff = Layout.luffCurve.points.count;
  MarkAllPatchPlies(); // through the variants table, as the layout build calls it
  EXPECT_GT(CountMarks(10), 0);
  EXPECT_EQ(luff, Layout.luffCurve.points.count); // the luff's count is put back
  FreePatches();
}

} // namespace
