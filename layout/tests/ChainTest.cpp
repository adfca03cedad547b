#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layout/Chain.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::StripPanel;
using sailtest::MessageLog;

namespace {

SurfacePoint At(double u, double v) {
  return SurfacePointAt(u, v);
}

TEST(getTopPts, TheActiveTopRowBecomesTheBottomRow) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* previous = StripPanel({10, 10, 0.1, 0.2}, Group(KindCrossCut));
  previous->topFirst = 3;
  previous->topLast = 8;
  Panel3D* p = StripPanel({2, 10, 0.2, 0.3}, Group(KindCrossCut));
  getTopPts(previous);
  EXPECT_EQ(6, p->bottomLast);
  EXPECT_EQ(6, p->bottomCount);
  EXPECT_EQ(1, p->bottomInherited);
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(TopPt(previous, i + 2).surface.u, BottomPt(p, i).surface.u) << i;
}

TEST(getTopPts, NoPreviousPanelIsReportedAndCopiesNothing) {
  MessageLog log;
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = StripPanel({4, 4, 0.2, 0.3}, Group(KindCrossCut));
  getTopPts(nullptr);
  getTwoTopPts(nullptr);
  EXPECT_TRUE(log.Saw("2 in getTopPts"));
  EXPECT_TRUE(log.Saw("2 in getTwoTopPts"));
  EXPECT_EQ(4, p->bottomCount);
  EXPECT_EQ(0, p->bottomInherited);
  EXPECT_DOUBLE_EQ(0.2, BottomPt(p, 1).surface.v);
}

TEST(JoinBottomToPrevTop, TheLeadInCountFollowsTheLayout) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  GetSurfaceLine(21, 1, true, 0, 0.3, 1, 0.3, Layout.interfaces[0].points);
  struct Case {
    uint8_t code;
    double aU; // A on the interface; the previous panel's top row starts at u 0.5
    int leadIn;
  };
  // In layout 19 the lead-in is held to 4..15 whatever its length; elsewhere always 7.
  const Case cases[] = {{19, 0.499, 4}, {19, 0.0, 15}, {19, 0.46, 10}, {3, 0.499, 7}, {3, 0.0, 7}};
  for (const Case& c : cases) {
    Layout.layoutCode = c.code;
    Panel3D* previous = StripPanel({5, 5, 0.2, 0.3, 0.5, 0.52}, Group(KindCrossCut));
    Panel3D* p = StripPanel({2, 5, 0.3, 0.4, 0, 1, MaxPanelEntries}, Group(KindCrossCut));
    const SurfacePoint a = At(c.aU, 0.3);
    JoinBottomToPrevTop(a, Layout.interfaces[0], previous);
    SCOPED_TRACE(testing::Message() << "layout " << int(c.code) << ", A at u " << c.aU);
    EXPECT_EQ(c.leadIn, p->bottomFirst);
    EXPECT_EQ(previous->topLast + c.leadIn - 1, p->bottomLast);
    EXPECT_EQ(p->bottomLast, p->bottomCount);
    EXPECT_EQ(a.u, BottomPt(p, 1).surface.u);
    for (int i = 2; i < c.leadIn; ++i) {
      double f = double(i - 1) / (c.leadIn - 1);
      EXPECT_NEAR((1 - f) * c.aU + f * 0.5, BottomPt(p, i).surface.u, 1e-9) << i;
      EXPECT_NEAR(0.3, BottomPt(p, i).surface.v, 1e-9) << i;
    }
    for (int i = 1; i <= previous->topLast; ++i)
      EXPECT_EQ(TopPt(previous, i).surface.u, BottomPt(p, c.leadIn + i - 1).surface.u);
    DisposeAllPanels();
  }
}

TEST(JoinBottomToPrevTop, ARowPastThePanelsEntriesIsRefused) {
  MessageLog log;
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  GetSurfaceLine(21, 1, true, 0, 0.3, 1, 0.3, Layout.interfaces[0].points);
  Layout.layoutCode = 19;
  // 40 top points and a lead-in of 15 would need 54 entries.
  Panel3D* previous = StripPanel({40, 40, 0.2, 0.3, 0.5, 0.9}, Group(KindCrossCut));
  Panel3D* p = StripPanel({2, 5, 0.3, 0.4, 0, 1, MaxPanelEntries}, Group(KindCrossCut));
  JoinBottomToPrevTop(At(0, 0.3), Layout.interfaces[0], previous);
  EXPECT_TRUE(log.Saw("in JoinBottomToPrevTop: panel full"));
  EXPECT_EQ(2, p->bottomCount);
  EXPECT_EQ(1, p->bottomFirst);
}

TEST(SnapBottomToLeechPoint, WhichBottomPointTakesTheLeechPoint) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  // A bottom row up the leech, v falling from 0.9 at point 1 by 0.1 a point to 0.4 at 6.
  struct Case {
    double v;     // of the leech point
    int replaced; // 0: none
  };
  const Case cases[] = {
      {0.85, 2}, // between points 1 and 2: point a is never replaced, a + 1 is
      {0.79, 2}, // a + 2 is the first below, its neighbour a + 1 the nearer
      {0.71, 3}, // nearer to point 3, the first below
      {0.66, 3}, // nearer to point 3, above the first below (4)
      {0.55, 4}, // point 5 is the first below, point 4 the nearer
      {0.42, 5}, // the first below is b (6): b - 1 is taken instead
      {0.9, 0},  // v high itself
      {0.4, 0},  // v low itself
      {0.95, 0}, // above the row
  };
  for (const Case& c : cases) {
    Panel3D* p = StripPanel({6, 6, 0.5, 0.6, 1, 1}, Group(KindVertical));
    for (int i = 1; i <= 6; ++i)
      BottomPt(p, i).surface = At(1, 0.9 - 0.1 * (i - 1));
    const SurfacePoint leech = At(1, c.v);
    SnapBottomToLeechPoint(leech, 1, 6, 0.4, 0.9);
    SCOPED_TRACE(testing::Message() << "leech point at v " << c.v);
    for (int i = 1; i <= 6; ++i) {
      bool moved = i == c.replaced;
      EXPECT_EQ(moved ? 1 : 0, p->entries[i - 1].battenMark) << i;
      EXPECT_DOUBLE_EQ(moved ? c.v : 0.9 - 0.1 * (i - 1), BottomPt(p, i).surface.v) << i;
    }
    EXPECT_EQ(c.replaced ? 1 : 0, p->battenPoints);
    DisposeAllPanels();
  }
}

TEST(NumberPanels, CountsFromTheNewestPanel) {
  EXPECT_EQ(0, NumberPanels());
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* oldest = StripPanel({3, 3, 0, 0.1}, Group(KindCrossCut));
  StripPanel({3, 3, 0.1, 0.2}, Group(KindCrossCut));
  Panel3D* newest = StripPanel({3, 3, 0.2, 0.3}, Group(KindCrossCut));
  EXPECT_EQ(3, NumberPanels());
  EXPECT_EQ(1, newest->number);
  EXPECT_EQ(3, oldest->number);
}

// The foot of a flat sail is its line v = 0: the panel closing a group there must end on it.
TEST(FootPanels, InnerTopPointsGoOnTheFootCurve) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  PanelLayout.turnovers.luffOuter = PanelLayout.turnovers.leechOuter = 0;
  for (bool viaFinish : {false, true}) {
    Layout.footCurve.points.count = 0;
    Panel3D* p = StripPanel({8, 8, 0.1, 0.04}, Group(KindCrossCut));
    if (viaFinish) {
      FinishFootPanel(FitState{}, true);
      EXPECT_EQ(21, Layout.footCurve.points.count);
    } else {
      GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
      GetLastTackClew();
    }
    p = CurrentPanel();
    SCOPED_TRACE(viaFinish ? "FinishFootPanel" : "GetLastTackClew");
    for (int i = 2; i < 8; ++i) {
      EXPECT_NEAR(0, TopPt(p, i).surface.v, 1e-6) << i;
      EXPECT_NEAR(0, TopPt(p, i).surface.point.y, 1e-3) << i;
      EXPECT_NEAR(BottomPt(p, i).surface.u, TopPt(p, i).surface.u, 1e-6) << i;
    }
    EXPECT_EQ(1, p->developed);
    EXPECT_EQ(0, p->topStraight);
    DisposeAllPanels();
  }
  EXPECT_FALSE(log.Saw(" in "));
}

TEST(FootPanels, ACornerPanelMeetsItsBottomRowAtTheCorner) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
  Panel3D* clew = StripPanel({6, 6, 0.2, 0.05, 0.6, 1}, Group(KindRadialClew));
  GetLastTackClew();
  EXPECT_EQ(BottomPt(clew, 6).flat.x, TopPt(clew, 6).flat.x);
  EXPECT_EQ(BottomPt(clew, 6).flat.y, TopPt(clew, 6).flat.y);
  Panel3D* tack = StripPanel({6, 6, 0.2, 0.05, 0, 0.4}, Group(KindRadialTack));
  GetLastTackClew();
  EXPECT_EQ(BottomPt(tack, 1).surface.u, TopPt(tack, 1).surface.u);
  EXPECT_EQ(BottomPt(tack, 1).surface.v, TopPt(tack, 1).surface.v);
  Layout.footCurve.points.count = 1;
  GetLastTackClew();
  EXPECT_TRUE(log.Saw("1 in GetLast TackClew"));
}

TEST(TopRows, VerticalCollapsedAndParallelRows) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  Panel3D* p = StripPanel({5, 5, 0.2, 0.3, 0.4, 0.6}, Group(KindVertical));
  VerticalTopRow(0.7, 0.1, 0.5);
  p = CurrentPanel();
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(0.7, TopPt(p, i).surface.u);
    EXPECT_NEAR(0.1 + 0.1 * (i - 1), TopPt(p, i).surface.v, 1e-12);
  }
  EXPECT_EQ(1, p->developed);

  p = StripPanel({5, 5, 0.2, 0.3}, Group(KindRadialHead));
  SetTopRowToPoint(0.3, 0.9);
  p = CurrentPanel();
  for (int i = 1; i <= 5; ++i)
    EXPECT_DOUBLE_EQ(0.9, TopPt(p, i).surface.v);
  // One point of the cloth: one developed point, not points a rounding apart.
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(TopPt(p, 5).flat.x, TopPt(p, i).flat.x) << i;
    EXPECT_EQ(TopPt(p, 5).flat.y, TopPt(p, i).flat.y) << i;
  }

  // The top row keeps the bottom row's bends in v.
  p = StripPanel({5, 5, 0.2, 0.3}, Group(KindCrossCut));
  const double bends[] = {0.2, 0.25, 0.22, 0.3, 0.2};
  for (int i = 1; i <= 5; ++i)
    BottomPt(p, i).surface = At(0.25 * (i - 1), bends[i - 1]);
  TopPt(p, 1).surface = At(0, 0.4);
  TopPt(p, 5).surface = At(1, 0.5);
  ParallelTopRow();
  for (int i = 2; i < 5; ++i) {
    double f = (i - 1) / 4.0;
    EXPECT_NEAR(f, TopPt(p, i).surface.u, 1e-12);
    EXPECT_NEAR(bends[i - 1] + (1 - f) * 0.2 + f * 0.3, TopPt(p, i).surface.v, 1e-12) << i;
  }
}

TEST(TopRows, RadialRowsFollowTheBottomRow) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  // A head panel whose bottom row runs down the leech from v 1 to 0.6; B lies at the v of
  // bottom point 5, so top points from 6 on take B and the others follow the bottom points.
  Panel3D* p = StripPanel({9, 9, 0.8, 0.9}, Group(KindRadialHead));
  for (int i = 1; i <= 9; ++i)
    BottomPt(p, i).surface = At(1, 1 - 0.05 * (i - 1));
  const SurfacePoint a = At(0.9, 1), b = At(0.7, 0.8);
  RadialTopRow(a, b);
  const double expected[][2] = {{0.9, 1},   {0.875, 0.9}, {0.85, 0.9}, {0.825, 0.85}, {0.8, 0.85},
                                {0.7, 0.8}, {0.7, 0.8},   {0.7, 0.8},  {0.7, 0.8}};
  for (int i = 1; i <= 9; ++i) {
    EXPECT_NEAR(expected[i - 1][0], TopPt(p, i).surface.u, 1e-9) << i;
    EXPECT_NEAR(expected[i - 1][1], TopPt(p, i).surface.v, 1e-9) << i;
  }
  // A clew panel: inner v fall from A's v linearly to 0 at B.
  p = StripPanel({9, 9, 0, 0.5, 0.5, 1}, Group(KindRadialClew));
  for (int i = 1; i <= 9; ++i)
    BottomPt(p, i).surface = At(0.5, 0.5 - 0.5 * (i - 1) / 8);
  RadialTopRow(At(0.6, 0.5), At(1, 0));
  for (int i = 2; i < 9; ++i) {
    double g = 1 - (i - 1) / 8.0;
    EXPECT_NEAR(g * 0.5, TopPt(p, i).surface.v, 1e-12) << i;
    EXPECT_NEAR(g * 0.1 + 0.5 - (1 - g) * 0.01, TopPt(p, i).surface.u, 1e-9) << i;
  }
}

TEST(TopRows, CornerRowsFollowTheBottomRowInU) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  struct Case {
    uint8_t kind;
    SurfacePoint a, b;
    double expected[9][2]; // (u, v) of top points 1..9
  };
  // The bottom row runs across at v 0.5 from u 0 to 1 in steps of 1/8. A head panel's inner
  // points take the u of the bottom points before B's and rise to B's v; a clew panel's
  // points up to A's u are A, the later ones fall from A's height to the bottom row's.
  const Case cases[] = {
      {KindRadialHead,
       At(0, 0.5),
       At(0.6, 0.7),
       {{0, 0.5},
        {0.25, 0.525},
        {0.25, 0.55},
        {0.375, 0.575},
        {0.375, 0.6},
        {0.6, 0.7},
        {0.6, 0.7},
        {0.6, 0.7},
        {0.6, 0.7}}},
      {KindRadialClew,
       At(0.3, 0.6),
       At(1, 0.5),
       {{0.3, 0.6},
        {0.3, 0.6},
        {0.3, 0.6},
        {0.5, 0.5 + 0.1 * 5 / 6},
        {0.625, 0.5 + 0.1 * 4 / 6},
        {0.75, 0.55},
        {0.75, 0.5 + 0.1 * 2 / 6},
        {0.875, 0.5 + 0.1 / 6},
        {1, 0.5}}},
  };
  for (const Case& c : cases) {
    Panel3D* p = StripPanel({9, 9, 0.5, 0.6}, Group(c.kind));
    CornerTopRow(c.a, c.b);
    for (int i = 1; i <= 9; ++i) {
      EXPECT_NEAR(c.expected[i - 1][0], TopPt(p, i).surface.u, 1e-9) << int(c.kind) << " " << i;
      EXPECT_NEAR(c.expected[i - 1][1], TopPt(p, i).surface.v, 1e-9) << int(c.kind) << " " << i;
    }
    DisposeAllPanels();
  }
}

TEST(LeechRows, ASquareHeadPanelRunsAlongThePreviousTopRowThenDownTheLeech) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  // The previous panel's top row rises from the leech at v 0.85 to the head's side at 0.95.
  Panel3D* previous = StripPanel({3, 3, 0.7, 0.8}, Group(KindCrossCut));
  TopPt(previous, 1).surface = At(0.2, 0.95);
  TopPt(previous, 2).surface = At(0.6, 0.9);
  TopPt(previous, 3).surface = At(1, 0.85);
  Panel3D* p = StripPanel({5, 5, 0.8, 0.9}, Group(KindRadialHead));
  GetSquareHeadTopPts(0.6);
  // v runs 1, 0.9, 0.8, 0.7, 0.6: the points above 0.85 lie on that row, the others on
  // the leech; the last on the row becomes the row's end.
  EXPECT_EQ(2, p->bottomLast);
  EXPECT_NEAR(0.2, BottomPt(p, 1).surface.u, 1e-12);
  EXPECT_EQ(1, BottomPt(p, 2).surface.u);
  EXPECT_EQ(0.85, BottomPt(p, 2).surface.v);
  for (int i = 3; i <= 5; ++i) {
    EXPECT_NEAR(1, BottomPt(p, i).surface.u, 1e-12) << i;
    EXPECT_NEAR(1 - 0.1 * (i - 1), BottomPt(p, i).surface.v, 1e-12) << i;
  }
  EXPECT_FALSE(log.Saw("GetSquareHeadTopPts"));
  // The first panel of the list has no previous one.
  DisposeAllPanels();
  StripPanel({5, 5, 0.8, 0.9}, Group(KindRadialHead));
  GetSquareHeadTopPts(0.6);
  EXPECT_TRUE(log.Saw("1 in GetSquareHeadTopPts"));
}

TEST(LeechRows, BottomRowOnTheLeechSnapsToTheBattenPoints) {
  // A model with battens: each inner leech point takes the bottom point nearest below it.
  class BattenPlane : public sailtest::PlaneModel {
  public:
    BattenPlane() : PlaneModel(1000, 1000) {}
    bool Battens() override { return true; }
  } plane;
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(5); // leech points at v 0, 0.25, 0.5, 0.75, 1
  Layout.leechCurve.points.mode = 0;
  Panel3D* p = StripPanel({9, 9, 0.5, 0.6}, Group(KindVertical));
  BottomRowOnLeech(0.92, 0.12);
  EXPECT_EQ(1, p->battenPoints);
  std::vector<double> marked;
  for (int i = 1; i <= 9; ++i)
    if (p->entries[i - 1].battenMark) marked.push_back(BottomPt(p, i).surface.v);
  EXPECT_EQ((std::vector<double>{0.75, 0.5, 0.25}), marked);
  EXPECT_NEAR(0.92, BottomPt(p, 1).surface.v, 1e-12);
  EXPECT_NEAR(0.12, BottomPt(p, 9).surface.v, 1e-12);
}

} // namespace
