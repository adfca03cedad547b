#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PrefDesign.h"
#include "layout/Develop.h"
#include "layout/PanelEnds.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::SetRowPoint;
using layouttest::StripPanel;
using sailtest::MessageLog;

namespace {

RoundPoint Flat(double x, double y) {
  RoundPoint r;
  r.point = {x, y, 0};
  r.flat = {x, y};
  return r;
}

double Sagitta(double r, double c) {
  return r - std::sqrt(r * r - c * c / 4);
}

TEST(GetRoundMid, DepthAndSideFollowTheRadius) {
  struct Case {
    double radius;
    double depth;
    double middleY; // of the chord (0, 0)-(120, 0)
  };
  const Case cases[] = {
      {1e20, 0, 0},    // straight
      {100, 20, 20},   // an arc on the chord's left
      {-100, 20, -20}, // on its right
      {50, 50, 50},    // smaller than half the chord: the sagitta is |r|
      {-30, 30, -30},
  };
  for (const Case& c : cases) {
    RoundPoint m;
    double s = GetRoundMid(Flat(0, 0), Flat(120, 0), c.radius, 120, m);
    EXPECT_NEAR(c.depth, s, 1e-9) << c.radius;
    EXPECT_NEAR(60, m.point.x, 1e-9);
    EXPECT_NEAR(c.middleY, m.point.y, 1e-9) << c.radius;
    EXPECT_NEAR(c.middleY, m.flat.y, 1e-9) << c.radius;
  }
  RoundPoint m;
  EXPECT_EQ(0, GetRoundMid(Flat(0, 0), Flat(0, 0), 100, 0, m));
  EXPECT_EQ(0, m.point.y);
}

TEST(EndRounds, LongEndsGetSevenPointsShortOnesThree) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  struct Case {
    double height; // of the left end, mm
    int points;
  };
  for (const Case& c : {Case{10.5, 7}, Case{9.5, 3}}) {
    Panel3D* p = StripPanel({3, 3, 0.5, 0.5 + c.height / 1000}, Group(KindCrossCut));
    AddEndRoundByDepth(p, 0, true, 200);
    EXPECT_EQ(c.points, p->leftRoundCount) << c.height;
    EXPECT_NEAR(Sagitta(200, c.height), p->leftRoundDepth, 1e-9);
    // The developed span decides when points are appended to an array.
    uint16_t count = 0;
    RoundPoint* array = nullptr;
    InsertRoundPoints(count, array, Flat(0, 0), Flat(c.height / 2, 1), Flat(c.height, 0));
    EXPECT_EQ(c.points, count);
    InsertRoundPoints(count, array, Flat(c.height, 0), Flat(c.height * 1.5, 1),
                      Flat(c.height * 2, 0));
    EXPECT_EQ(2 * c.points + 1, count);
    EXPECT_EQ(1, array[c.points].rowEnd);
    EXPECT_EQ(c.height, array[c.points].flat.x);
    delete[] array;
  }
  // Ends of no length get no round, and an unknown case is reported.
  MessageLog log;
  Panel3D* p = StripPanel({3, 3, 0.5, 0.5}, Group(KindCrossCut));
  AddEndRoundByDepth(p, 0, true, 200);
  EXPECT_EQ(0, p->leftRoundCount);
  AddEndRoundByDepth(p, 4, true, 200);
  EXPECT_TRUE(log.Saw("GetTopBot Case= 4"));
}

TEST(EndRounds, RunOutPointsMoveOntoTheRound) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  // Top points 4..7 run out from the top edge's end (4) down to the last stored one (7):
  // the two between them go onto the quadratic through the ends and the round's middle.
  Panel3D* p = StripPanel({7, 7, 0.2, 0.3}, Group(KindCrossCut));
  p->topLast = 4;
  for (int i = 4; i <= 7; ++i)
    SetRowPoint(TopPt(p, i), 1, 0.3 - 0.1 * (i - 4) / 3);
  for (int i = 1; i <= 7; ++i)
    TopPt(p, i).flat = {TopPt(p, i).surface.point.x, TopPt(p, i).surface.point.y};
  AddEndRoundByDepth(p, -2, false, 300);
  const double chord = 100, depth = Sagitta(300, chord);
  EXPECT_NEAR(depth, p->rightRoundDepth, 1e-9);
  EXPECT_EQ(0, p->rightRoundCount);
  for (int i : {5, 6}) {
    double t = (i - 4) / 3.0;
    // The quadratic leaves the chord x = 1000 by 4 t (1 - t) times the depth.
    EXPECT_NEAR(4 * t * (1 - t) * depth, std::fabs(TopPt(p, i).surface.point.x - 1000), 1e-9);
    EXPECT_NEAR(300 - 100 * t, TopPt(p, i).surface.point.y, 1e-9) << i;
  }
}

TEST(ExtendRoundBetween, RefusesWhatIsNoRun) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* older = StripPanel({3, 3, 0.1, 0.2}, Group(KindCrossCut));
  Panel3D* newer = StripPanel({3, 3, 0.2, 0.3}, Group(KindCrossCut));
  const EndRoundSpec end{0, true};
  EXPECT_FALSE(ExtendRoundBetween(nullptr, older, end, end, end));
  EXPECT_FALSE(ExtendRoundBetween(newer, nullptr, end, end, end));
  EXPECT_FALSE(ExtendRoundBetween(newer, newer, end, end, end));
  EXPECT_FALSE(ExtendRoundBetween(older, newer, end, end, end)); // older has no next
  EXPECT_EQ(0, newer->leftRoundCount + older->leftRoundCount);
  EXPECT_EQ(newer, PanelLayout.panels);
  EXPECT_TRUE(ExtendRoundBetween(newer, older, end, end, end));
  EXPECT_EQ(newer, PanelLayout.panels);
  EXPECT_EQ(older, newer->next);
  EXPECT_EQ(nullptr, older->next);
}

// Panels whose luff ends lie on a circle of 2 m: every end takes that radius, so its depth
// is the sagitta over its own chord and its round points lie on the circle. The panels are
// laid as a cross-cut layout lays them, from the head down, each bottom row above its top.
TEST(ExtendRoundBetween, EndsOnACircleTakeItsRound) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  const double r = 2000, cx = 2000, cy = 500;
  const int panels = 5;
  auto luff = [&](int k) { // k = 0 at the foot
    double phi = -0.2 + 0.4 * k / panels;
    return Point2D{cx - r * std::cos(phi), cy + r * std::sin(phi)};
  };
  std::vector<Panel3D*> made(panels);
  for (int k = panels - 1; k >= 0; --k) {
    Point2D b = luff(k + 1), t = luff(k);
    Panel3D* p = StripPanel({3, 3, b.y / 1000, t.y / 1000, 0, 0.5}, Group(KindCrossCut));
    SetRowPoint(BottomPt(p, 1), b.x / 1000, b.y / 1000);
    SetRowPoint(TopPt(p, 1), t.x / 1000, t.y / 1000);
    made[k] = p;
  }
  const EndRoundSpec end{0, true};
  ASSERT_TRUE(ExtendRoundBetween(made[0], made[panels - 1], end, end, end));
  for (int k = 0; k < panels; ++k) {
    Panel3D* p = made[k];
    double chord = Distance2D(luff(k), luff(k + 1));
    EXPECT_NEAR(Sagitta(r, chord), p->leftRoundDepth, 1e-6 * Sagitta(r, chord)) << k;
    ASSERT_EQ(7, p->leftRoundCount) << k;
    for (int j = 0; j < 7; ++j) {
      const Point3D& q = p->leftRound[j].point;
      EXPECT_NEAR(r, std::hypot(q.x - cx, q.y - cy), 0.01) << k << " " << j;
    }
  }
}

// A run-out sewn along an interface, bent onto a stale chord as a round leaves it: once it
// follows the interface its points are the surface's points on it and its flat length is its
// length on the surface, where the developed corners lie closer than that (the flat bows) and
// where they lie farther (it stays straight, as long as it can be); a panel with no side on
// the interface is left to the bit.
TEST(SidesFollowCurve, RunOutsOnTheInterfaceFollowIt) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  DataPointList curve;
  GetSurfaceLine(21, 1, true, 0, 0.5, 1, 0.5, curve);
  --curve.count; // the line repeats its end
  for (double shift : {-3.0, 0.0, 3.0}) {
    SCOPED_TRACE(shift);
    DisposeAllPanels();
    Panel3D* other = StripPanel({9, 9, 0.6, 0.9, 0, 1}, Group(KindVertical, 3));
    FlattenPanel(other);
    Panel3D* p = StripPanel({9, 9, 0.3, 0.5, 0, 1}, Group(KindVertical, 2));
    FlattenPanel(p);
    p->topLast = 5;
    p->topEdgeEnd = p->topCount;
    // The corner at the run-out's end moved along the flat chord.
    RowPoint& a = TopPt(p, 5);
    RowPoint& b = TopPt(p, 9);
    const Point2D along = {b.flat.x - a.flat.x, b.flat.y - a.flat.y};
    const double chord = std::hypot(along.x, along.y);
    b.flat = {b.flat.x + shift * along.x / chord, b.flat.y + shift * along.y / chord};
    for (int i = 6; i <= 8; ++i) {
      const double t = (i - 5) / 4.0;
      TopPt(p, i).surface.point = Interpolate3D(a.surface.point, b.surface.point, t);
      TopPt(p, i).flat = Interpolate2D(a.flat, b.flat, t);
    }
    std::vector<RowPoint> before;
    for (int i = 1; i <= other->topCount; ++i)
      before.push_back(TopPt(other, i));
    SidesFollowCurve(curve);
    double flat = 0, surface = 0;
    for (int i = 6; i <= 9; ++i) {
      const RowPoint& q = TopPt(p, i);
      EXPECT_NEAR(0.5, q.surface.v, 1e-9) << i;
      EXPECT_GT(q.surface.u, TopPt(p, i - 1).surface.u) << i;
      Point3D on;
      GetSurfacePoint(on, q.surface.u, q.surface.v);
      EXPECT_NEAR(0, Distance3D(on, q.surface.point), 1e-9) << i;
      flat += Distance2D(TopPt(p, i - 1).flat, q.flat);
      surface += Distance3D(TopPt(p, i - 1).surface.point, q.surface.point);
    }
    EXPECT_NEAR(std::max(surface, chord + shift), flat, 0.01);
    for (int i = 1; i <= other->topCount; ++i) {
      EXPECT_EQ(before[i - 1].flat.x, TopPt(other, i).flat.x);
      EXPECT_EQ(before[i - 1].surface.point.z, TopPt(other, i).surface.point.z);
    }
  }
  DisposeAllPanels();
}

class GaffPlane : public sailtest::PlaneModel {
public:
  GaffPlane() : PlaneModel(1000, 3000) {}
  bool Gaff() override { return true; }
  double GaffCornerV() override { return 0.8; }
};

TEST(FlattenEdgeStrip, DevelopsTheLuffAndFindsTheThroat) {
  GaffPlane gaff;
  sailtest::BoundModel bound(gaff);
  int throat = -1;
  EdgeRecords records;
  FlattenEdgeStrip(true, 0.1, throat, records);
  EXPECT_EQ(17, throat); // the first v above 0.8 is 16/19
  EXPECT_NEAR(0.8 * 3000, records[16].height, 1e-9);
  EXPECT_NEAR(0.8 * 3000, std::fabs(records[16].x), 1e-6);
  for (int i = 0; i < EdgeRecordCount; ++i)
    EXPECT_NEAR(0, records[i].y, 1e-6) << i;
  EXPECT_EQ(0, records[0].x);
  FlattenEdgeStrip(false, 0.1, throat, records);
  EXPECT_EQ(0, throat); // the leech has no throat
  EXPECT_EQ(nullptr, PanelLayout.panels);
}

TEST(DevelopedEdgeCurve, AStraightEdgeOfTheCylinder) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  for (bool left : {true, false}) {
    EdgeRecords points;
    for (EdgeRecord& e : points)
      e.height = 7;
    DevelopedEdgeCurve(points, left);
    for (int i = 0; i < EdgeRecordCount; ++i) {
      EXPECT_NEAR(3000.0 * i / 19, points[i].x, 1e-6) << left << " " << i;
      EXPECT_NEAR(0, points[i].y, 1e-6) << left << " " << i;
      EXPECT_EQ(7, points[i].height);
    }
  }
  EXPECT_EQ(nullptr, PanelLayout.panels);
}

// A flat sail whose luff bows out by 200 mm at half its height: the developed luff runs the
// chord's length and leaves it by the bow.
TEST(DevelopedEdgeCurve, ABowedLuffLeavesItsChordByTheBow) {
  class BowedLuff : public sailtest::PlaneModel {
  public:
    BowedLuff() : PlaneModel(3000, 6000) {}
    void Point(Point3D& p, double u, double v) override {
      p = {3000 * u - 200 * std::sin(M_PI * v) * (1 - u), 6000 * v, 0};
    }
  } bowed;
  sailtest::BoundModel bound(bowed);
  EdgeRecords points;
  DevelopedEdgeCurve(points, true);
  EXPECT_NEAR(6000, points[19].x, 1e-6);
  double most = 0;
  for (const EdgeRecord& e : points)
    if (std::fabs(e.y) > std::fabs(most)) most = e.y;
  EXPECT_NEAR(200, std::fabs(most), 10);
  // One side of the chord all along.
  for (int i = 1; i < EdgeRecordCount - 1; ++i)
    EXPECT_GT(points[i].y * most, 0) << i;
}

TEST(MakeHorizontalStrips, BandsRunFromTheFootToTheHead) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* strips = MakeHorizontalStrips(4);
  EXPECT_EQ(nullptr, PanelLayout.panels);
  double v = 0;
  int n = 0;
  for (Panel3D* p = strips; p; p = p->next, ++n) {
    EXPECT_EQ(KindTwist, p->kind);
    EXPECT_NEAR(v, TopPt(p, 1).surface.v, 1e-12);
    v += 0.25;
    EXPECT_NEAR(v, BottomPt(p, 10).surface.v, 1e-12);
    EXPECT_EQ(1, p->developed);
  }
  EXPECT_EQ(4, n);
  DisposeStrips(strips);
}

class OffsetPrefs {
public:
  OffsetPrefs(bool chord, bool edge)
      : chord_(OffsetsFromChord.get()), edge_(OffsetsFromFabricEdge.get()) {
    OffsetsFromChord.set(chord);
    OffsetsFromFabricEdge.set(edge);
  }
  ~OffsetPrefs() {
    OffsetsFromChord.set(chord_);
    OffsetsFromFabricEdge.set(edge_);
  }

private:
  uint8_t chord_, edge_;
};

// A bottom seam developed as a bow under its chord: y = 40 sin(pi x / 800) over 800 mm.
Panel3D* BowedPanel(int points) {
  Panel3D* p = StripPanel({points, points, 0.2, 0.3}, Group(KindCrossCut));
  p->fabricWidth = 900;
  p->allowances[AllowBottomOuter] = 20;
  for (int i = 1; i <= points; ++i) {
    double x = 800.0 * (i - 1) / (points - 1);
    BottomPt(p, i).flat = {x, 800 + 40 * std::sin(M_PI * x / 800)};
  }
  return p;
}

TEST(GetPanelOffsets, StationsAndTheirOffsets) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = BowedPanel(33);
  PanelOffsetTable table;
  {
    OffsetPrefs prefs(true, false);
    GetPanelOffsets(p, &table, 9, 0);
    ASSERT_EQ(9, table.count);
    EXPECT_EQ(0, table.stations[0].position);
    EXPECT_DOUBLE_EQ(800, table.stations[8].position);
    // The ends from the fabric edge less the seam: 900 - 20 - 800.
    EXPECT_NEAR(80, table.stations[0].offset, 1e-9);
    EXPECT_NEAR(80, table.stations[8].offset, 1e-9);
    for (int k = 1; k <= 7; ++k) {
      EXPECT_NEAR(100.0 * k, table.stations[k].position, 1e-9);
      EXPECT_NEAR(40 * std::sin(M_PI * k / 8), table.stations[k].offset, 0.3) << k;
    }
  }
  {
    OffsetPrefs prefs(false, true);
    GetPanelOffsets(p, &table, 9, 0);
    EXPECT_NEAR(100, table.stations[0].offset, 1e-9);
    EXPECT_NEAR(60, table.stations[4].offset, 1e-9); // 900 - 840 at the middle
  }
  // An offset smaller than 0.1 is none.
  for (int i = 1; i <= 33; ++i)
    BottomPt(p, i).flat.y = 879.95;
  {
    OffsetPrefs prefs(false, false);
    GetPanelOffsets(p, &table, 3, 0);
    ASSERT_EQ(3, table.count);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(0, table.stations[k].offset) << k;
  }
}

TEST(GetPanelOffsets, BattenStationsStopAtNine) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = BowedPanel(12);
  p->battenPoints = 1;
  for (int i = 2; i <= 11; ++i)
    p->entries[i - 1].battenMark = 1;
  PanelOffsetTable table;
  GetPanelOffsets(p, &table, 5, 0);
  EXPECT_EQ(9, table.count);
  EXPECT_NEAR(800.0 / 11, table.stations[1].position, 1e-9);
}

} // namespace
