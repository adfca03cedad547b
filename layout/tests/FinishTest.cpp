#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::StripPanel;
using sailtest::MessageLog;

namespace {

class BattenPlane : public sailtest::PlaneModel {
public:
  using PlaneModel::PlaneModel;
  bool Battens() override { return true; }
};

// A panel whose developed points are given: bottom row at y = depth, top row at y = 0, both
// from x 0 to `length`.
Panel3D* FlatPanel(uint8_t kind, double length, double depth, int n = 3) {
  Panel3D* p = NewPanel(n, Group(kind));
  p->bottomCount = p->bottomLast = p->topCount = p->topLast = n;
  for (int i = 1; i <= n; ++i) {
    double x = length * (i - 1) / (n - 1);
    BottomPt(p, i).flat = {x, depth};
    TopPt(p, i).flat = {x, 0};
    BottomPt(p, i).surface.point = {x, 0, 0};
    TopPt(p, i).surface.point = {x, depth, 0};
  }
  p->developed = 1;
  return p;
}

TEST(PlaceFlatPanel, ACrossCutPanelUsesTheRollWidth) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  PanelLayout.turnovers.luffOuter = PanelLayout.turnovers.leechOuter = 0;
  PanelGroupRec g = Group(KindCrossCut);
  g.fabricWidth = 914;
  g.seamWidth = 20;
  Panel3D* p = StripPanel({6, 6, 0.1, 0.2, 0, 1}, g);
  p->allowances[AllowTopOuter] = 15;
  FlattenPanel(p);
  SailPlaceFlatPanel(PanelLayout.fit);
  double y;
  MaxBottomY(p, y);
  EXPECT_NEAR(914 - 20 - 15, y, 1e-9);
  // Finished with no margin: the bottom edge lies on the roll less its own allowance.
  FlattenPanel(p);
  FinishPanel(PanelLayout.fit, p);
  MaxBottomY(p, y);
  EXPECT_NEAR(914 - 20, y, 1e-9);
  EXPECT_NEAR(0, MinFlatX(p), 1e-9);
  EXPECT_EQ(1, p->bottomStraight);
  EXPECT_EQ(p->topCount, p->topEdgeEnd);
  EXPECT_TRUE(log.texts().empty());
}

TEST(PlaceFlatPanel, AShortBottomEdgeOrientsByTheTop) {
  Panel3D* p = FlatPanel(KindCrossCut, 100, 50);
  BottomPt(p, 3).flat = {0.05, 50};
  // The top edge at 30 degrees: after the turn it runs along x.
  for (int i = 1; i <= 3; ++i)
    TopPt(p, i).flat = {50.0 * (i - 1) * std::cos(M_PI / 6), 50.0 * (i - 1) * std::sin(M_PI / 6)};
  OrientByBottom(p);
  EXPECT_NEAR(0, TopPt(p, 3).flat.y - TopPt(p, 1).flat.y, 1e-9);
  EXPECT_GT(TopPt(p, 3).flat.x, TopPt(p, 1).flat.x);
}

TEST(CheckPanelLimits, FabricAndAngle) {
  struct Case {
    uint8_t kind;
    double over;  // developed width beyond the fabric
    double angle; // between the top and bottom edges, degrees
    uint8_t quiet;
    std::string message; // expected start of the message, empty for none
  } cases[] = {
      {KindCrossCut, 1.0, 0, 0, ""},
      {KindCrossCut, 1.01, 0, 0, "exceeded fabric limit by "},
      {KindCrossCut, 5, 0, 1, ""},
      {KindRadialHead, 0, 10.1 - 1e-9, 0, ""},
      {KindRadialHead, 0, 10.11, 0, "exceeded angle limit by "},
      {KindRadialTack, 0, 12, 1, ""},
      {KindCrossCut, 0, 30, 0, ""}, // only radial panels have an angle limit
  };
  for (const Case& c : cases) {
    MessageLog log;
    Panel3D* p = FlatPanel(c.kind, 100, 914 + c.over);
    p->fabricWidth = 914;
    p->allowances[AllowBottomOuter] = 0;
    p->angleLimit = 10;
    p->quiet = c.quiet;
    double a = c.angle * M_PI / 180;
    for (int i = 1; i <= 3; ++i)
      TopPt(p, i).flat = {50.0 * (i - 1) * std::cos(a), 50.0 * (i - 1) * std::sin(a)};
    CheckPanelLimits(p);
    if (c.message.empty()) {
      EXPECT_TRUE(log.texts().empty()) << int(c.kind) << " " << c.over << " " << c.angle;
    } else {
      ASSERT_EQ(1u, log.texts().size()) << c.message;
      EXPECT_EQ(0u, log.texts()[0].find(c.message)) << log.texts()[0];
    }
  }
}

TEST(TestStraightRow, WithinAFifthOfAMillimetre) {
  struct Case {
    double length, bulge;
    uint8_t straight;
  } cases[] = {{100, 0.2, 1}, {100, 0.21, 0}, {100, -0.21, 0}, {10, 3, 1}, {10.01, 3, 0}};
  for (const Case& c : cases) {
    Panel3D* p = FlatPanel(KindCrossCut, c.length, 200);
    BottomPt(p, 2).flat.y += c.bulge;
    TestStraightRow(p, 0);
    EXPECT_EQ(c.straight, p->bottomStraight) << c.length << " " << c.bulge;
    TestStraightRow(p, 1);
    EXPECT_EQ(1, p->topStraight);
  }
}

TEST(RemoveInflexions, BottomRows) {
  struct Case {
    std::vector<double> y; // at x = 0, 1, 2, ...
    std::vector<double> expected;
    uint8_t split = 0;
    uint8_t pref = 1;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      // A hollow between the ends goes onto their line.
      {{0, -1, -1, 0}, {0, 0, 0, 0}},
      // A round is left alone.
      {{0, 1, 1, 0}, {0, 1, 1, 0}},
      // Steep first step: the rest is straightened back from the far end.
      {{0, 2, 1, 1.5, 3}, {0, 2, 2 + 1.0 / 3, 2 + 2.0 / 3, 3}},
      {{0, -1, -1, 0}, {0, -1, -1, 0}, 1, 1},
      {{0, -1, -1, 0}, {0, -1, -1, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    RemoveInflexionsPref.set(c.pref);
    int n = static_cast<int>(c.y.size());
    Panel3D* p = FlatPanel(KindCrossCut, n - 1, 100, n);
    p->splitBottomSeam = c.split;
    for (int i = 1; i <= n; ++i)
      BottomPt(p, i).flat.y = c.y[i - 1];
    SailRemoveInflexions(p);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(c.expected[i - 1], BottomPt(p, i).flat.y, 1e-12) << "point " << i;
      EXPECT_EQ(i - 1, BottomPt(p, i).flat.x);
    }
  }
  // A bottom sewn to the top of the panel before is straightened only when that top is
  // straight in its own flat: sewn to a curved top, it keeps its length.
  RemoveInflexionsPref.set(1);
  for (uint8_t straight : {uint8_t(1), uint8_t(0)}) {
    Panel3D* before = FlatPanel(KindVertical, 3, 100, 4);
    before->topStraight = straight;
    Panel3D* p = FlatPanel(KindVertical, 3, 100, 4);
    ASSERT_EQ(before, p->next);
    for (int i = 1; i <= 4; ++i) {
      BottomPt(p, i).surface = TopPt(before, i).surface;
      BottomPt(p, i).flat.y = i == 2 || i == 3 ? -1 : 0;
    }
    SailRemoveInflexions(p);
    EXPECT_EQ(straight ? 0 : -1, BottomPt(p, 2).flat.y) << int(straight);
  }
  // Ends not more than 1 apart in x are left.
  RemoveInflexionsPref.set(1);
  Panel3D* narrow = FlatPanel(KindCrossCut, 1, 100, 4);
  BottomPt(narrow, 2).flat.y = -5;
  SailRemoveInflexions(narrow);
  EXPECT_EQ(-5, BottomPt(narrow, 2).flat.y);
}

TEST(InstallBattenPoints, OnePointPerLeechPointInTheRange) {
  BattenPlane plane(1000, 4000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21); // leech points every 0.05 in v
  Panel3D* p = StripPanel({4, 4, 0.2, 0.4, 0, 1}, Group(KindCrossCut));
  FlattenPanel(p);
  const int before = p->topCount;
  InstallBattenPoints(p);
  // v 0.2 .. 0.4 holds five leech points.
  EXPECT_EQ(before + 5, p->topCount);
  EXPECT_EQ(1, p->battensInstalled);
  EXPECT_EQ(0, TriangleStep(p, TriangleStepCount(p)));
  // On the plane the developed point lies as far from the end points as in 3-D.
  const RowPoint& l = BottomPt(p, p->bottomLast);
  for (int i = before + 1; i <= p->topCount; ++i)
    EXPECT_NEAR(Distance3D(l.surface.point, TopPt(p, i).surface.point),
                Distance2D(l.flat, TopPt(p, i).flat), 1e-6);
}

TEST(InstallBattenPoints, NoEndPlaneIsToldOncePerLeechPoint) {
  MessageLog log;
  BattenPlane plane(1000, 4000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  Panel3D* p = StripPanel({3, 3, 0.3, 0.4, 0, 1}, Group(KindCrossCut));
  // Every point of each row in one place: neither row has a last segment.
  for (int i = 1; i <= 3; ++i) {
    BottomPt(p, i) = BottomPt(p, 3);
    TopPt(p, i) = TopPt(p, 3);
  }
  InstallBattenPoints(p);
  EXPECT_EQ(std::vector<std::string>(3, "unable to install a batten"), log.texts());
  EXPECT_EQ(3, p->topCount);
  EXPECT_EQ(1, p->battensInstalled);
}

TEST(InstallBattenPoints, AFullPanelTakesNoFurtherPoint) {
  MessageLog log;
  BattenPlane plane(1000, 4000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  Panel3D* p = StripPanel({50, 50, 0.2, 0.4, 0, 1}, Group(KindCrossCut));
  InstallBattenPoints(p);
  EXPECT_EQ(50, p->topCount);
  EXPECT_EQ(50, PanelCapacity(p));
}

} // namespace

namespace {

// The fit, the placement and the finishing work from the fit state they are handed: two
// states give two placements of one panel, and a fit sets only the state it was given.
TEST(FitState, EachRoutineWorksFromTheStateItIsGiven) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  PanelGroupRec g = Group(KindCrossCut, 0, 1, 0, 1); // turned at the cross-cut angle
  g.angleLimit = 40;
  Panel3D* p = StripPanel({5, 5, 0.1, 0.2, 0, 1}, g);
  layouttest::SetRowPoint(TopPt(p, 5), 1, 0.3); // the top edge on a slant
  auto placedTopAngle = [p](const FitState& fit) {
    FlattenPanel(p);
    SailPlaceFlatPanel(fit);
    const Point2D& a = TopPt(p, 1).flat;
    const Point2D& b = TopPt(p, 5).flat;
    return std::atan2(b.y - a.y, b.x - a.x);
  };
  FitState free, leechDown;
  leechDown.leechEndAtFoot = 1;
  const double byTop = placedTopAngle(free);
  const double byBottom = placedTopAngle(leechDown);
  EXPECT_GT(std::fabs(byTop - byBottom), 0.01);
  EXPECT_EQ(byTop, placedTopAngle(free));
  EXPECT_EQ(0, PanelLayout.fit.leechEndAtFoot);

  layouttest::ModelEdges(21);
  // Held at the foot limit the panel ends wider than the roll: quiet, so nothing is said.
  StripPanel({5, 5, 0.1, 0.2, 0, 1}, Group(KindCrossCut))->quiet = 1;
  FitState own;
  own.footLimitV = 0.25;
  uint8_t stopped = 0;
  FitPanelLoop(own, nullptr, stopped);
  EXPECT_EQ(1, own.luffEndAtFoot);
  EXPECT_GT(own.passes, 0);
  EXPECT_EQ(0, PanelLayout.fit.luffEndAtFoot);
  EXPECT_EQ(0, PanelLayout.fit.passes);
}

} // namespace

namespace {

TEST(AlignPanelToFabric, ASlopedEndLeavesRoomForItsTurnover) {
  struct Case {
    double leech;    // turnover
    double lastRise; // of the bottom row's last segment, 25 mm long
    double maxY;     // where the lowest bottom point ends
  } cases[] = {
      {0, 10, 914 - 20},
      {20, 10, 914 - 20 - 10 * 20 / 25.0}, // the end's slope times the turnover
      {20, 5, 914 - 20 - 5 * 20 / 25.0},
      {20, -10, 914 - 20},  // falling away: nothing
      {0.01, 10, 914 - 20}, // not above 0.01
  };
  for (const Case& c : cases) {
    PanelLayout.turnovers.leechOuter = c.leech;
    PanelLayout.turnovers.luffOuter = 0;
    Panel3D* p = FlatPanel(KindCrossCut, 100, 300, 5);
    p->fabricWidth = 914;
    p->allowances[AllowBottomOuter] = 20;
    BottomPt(p, 5).flat.y += c.lastRise;
    AlignPanelToFabric(p, 0);
    double y;
    MaxBottomY(p, y);
    EXPECT_NEAR(c.maxY, y, 1e-9) << c.leech << " " << c.lastRise;
  }
}

TEST(OrientByRightEnd, AFanPanelStandsOnItsRightEnd) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  PanelGroupRec g = Group(KindFanCut);
  g.angleLimit = 30; // no rotation at the head
  Panel3D* p = StripPanel({5, 5, 0.1, 0.2, 0, 1}, g);
  layouttest::SetRowPoint(BottomPt(p, 5), 0.9, 0.1); // the right end on a slant
  FlattenPanel(p);
  FitState fit;
  SailOrientByRightEnd(fit);
  EXPECT_NEAR(TopPt(p, 5).flat.x, BottomPt(p, 5).flat.x, 1e-9);
  EXPECT_GT(BottomPt(p, 5).flat.y, TopPt(p, 5).flat.y);
  // Placed on the roll, it still stands on that end.
  FlattenPanel(p);
  SailPlaceFlatPanel(fit);
  EXPECT_NEAR(TopPt(p, 5).flat.x, BottomPt(p, 5).flat.x, 1e-9);
  // With the leech end at the foot the bottom edge is the reference instead.
  fit.leechEndAtFoot = 1;
  SailOrientByRightEnd(fit);
  EXPECT_NEAR(BottomPt(p, 1).flat.y, BottomPt(p, 5).flat.y, 1e-9);
}

} // namespace

namespace {

TEST(DesiredAngle, ReportsOtherKindsAndEdgesThatDoNotMeet) {
  MessageLog log;
  FlatPanel(KindCrossCut, 100, 100);
  Point2D d{-7, -7};
  SailDesiredAngle(d);
  EXPECT_EQ(std::vector<std::string>{"1 in desired Angle"}, log.texts());
  EXPECT_EQ(-7, d.x);

  // A radial head panel whose top edge runs on along its bottom edge: the construction line
  // from the bottom's far end never meets it, and the far top point is taken.
  log.Clear();
  Panel3D* p = FlatPanel(KindRadialHead, 100, 100, 2);
  p->angleLimit = 0;
  TopPt(p, 1).flat = {150, 100};
  TopPt(p, 2).flat = {200, 100};
  SailDesiredAngle(d);
  EXPECT_EQ(std::vector<std::string>{"error 1720"}, log.texts());
  EXPECT_EQ(200, d.x);
  EXPECT_EQ(100, d.y);
}

} // namespace
