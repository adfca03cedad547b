#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/Develop.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::Order;
using layouttest::StripPanel;
using layouttest::StripSpec;
using sailtest::MessageLog;

namespace {

// Strips of every shape the generators make: equal rows, a long bottom and a short top and
// the other way round, a narrow strip, a strip on a slant.
const StripSpec Strips[] = {
    {5, 5, 0, 0.2, 0, 1},    {12, 4, 0.1, 0.25, 0, 1},     {3, 9, 0.4, 0.5, 0.05, 0.95},
    {2, 2, 0.6, 0.62, 0, 1}, {20, 20, 0.3, 0.9, 0.2, 0.4}, {7, 11, 0.7, 0.95, 0, 1},
};

void ExpectSidesKept(const char* model) {
  for (const StripSpec& s : Strips) {
    Panel3D* p = StripPanel(s, Group(KindCrossCut));
    FlattenPanel(p);
    EXPECT_EQ(1, p->developed);
    EXPECT_LT(layouttest::WorstSideError(p), 1e-9)
        << model << ": strip " << s.bottom << " x " << s.top << " from v " << s.vBottom;
    // The same strip with the geometric order: still congruent triangle by triangle.
    CalcTriangleOrder(p);
    FlattenPanel(p);
    EXPECT_LT(layouttest::WorstSideError(p), 1e-9) << model << " (geometric order)";
  }
}

TEST(FlattenPanel, KeepsEverySideOnTheDefaultJib) {
  MessageLog log;
  sailtest::DefaultSailOfType(SailTypeJib);
  NewPanel(2, Group(KindCrossCut)); // an older panel, so the geometric order applies
  ExpectSidesKept("jib");
}

TEST(FlattenPanel, KeepsEverySideOnTheCylinder) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  NewPanel(2, Group(KindCrossCut));
  ExpectSidesKept("cylinder");
}

TEST(FlattenPanel, ACylinderStripDevelopsIntoARectangle) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  const int n = 9;
  Panel3D* p = StripPanel({n, n, 0.1, 0.4, 0, 1}, Group(KindCrossCut));
  FlattenPanel(p);
  const double h = 0.3 * 3000;
  Point3D a, b;
  GetSurfacePoint(a, 0, 0);
  GetSurfacePoint(b, 1.0 / (n - 1), 0);
  const double chord = Distance3D(a, b);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR((i - 1) * chord, TopPt(p, i).flat.x, 1e-9) << i;
    EXPECT_NEAR(0, TopPt(p, i).flat.y, 1e-9) << i;
    EXPECT_NEAR((i - 1) * chord, BottomPt(p, i).flat.x, 1e-9) << i;
    EXPECT_NEAR(h, BottomPt(p, i).flat.y, 1e-9) << i;
  }
}

TEST(FlattenPanel, CoincidentFirstPointsStartOnTheNegativeSide) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = StripPanel({2, 2, 0.5, 0.5, 0, 1}, Group(KindCrossCut));
  layouttest::SetRowPoint(TopPt(p, 2), 1, 0.6);
  FlattenPanel(p);
  EXPECT_EQ(0, BottomPt(p, 1).flat.y);
  EXPECT_LT(TopPt(p, 2).flat.y, 0);
  EXPECT_LT(layouttest::WorstSideError(p), 1e-9);
}

TEST(TriangleOrder, EvenMerge) {
  struct Case {
    int top, bottom;
    std::vector<int> order;
  } cases[] = {
      {5, 3, {0, 0, 1, 0, 0, 1}},
      {2, 2, {1, 0}},
      {3, 5, {1, 0, 1, 1, 1, 0}},
      {4, 4, {0, 1, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    Panel3D* p = NewPanel(std::max(c.top, c.bottom), Group(KindCrossCut));
    p->topCount = c.top;
    p->bottomCount = c.bottom;
    EvenTriangleOrder();
    EXPECT_EQ(c.order, Order(p)) << c.top << " top, " << c.bottom << " bottom";
  }
}

// The longest run of one step value before the order's last run.
int LongestInnerRun(const std::vector<int>& o, int value) {
  size_t end = o.size();
  while (end > 0 && o[end - 1] == o.back())
    --end;
  int best = 0, run = 0;
  for (size_t i = 0; i < end; ++i) {
    run = o[i] == value ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST(TriangleOrder, GeometricRunsAreLimited) {
  MessageLog log;
  sailtest::DefaultSailOfType(SailTypeJib);
  NewPanel(2, Group(KindCrossCut));
  const StripSpec strips[] = {{21, 6, 0, 0.1},
                              {6, 21, 0.2, 0.3},
                              {15, 15, 0.5, 0.6},
                              {40, 9, 0.1, 0.2},
                              {9, 40, 0.3, 0.35}};
  for (const StripSpec& s : strips) {
    Panel3D* p = StripPanel(s, Group(KindCrossCut));
    CalcTriangleOrder(p);
    std::vector<int> o = Order(p);
    EXPECT_EQ(s.bottom - 1, std::count(o.begin(), o.end(), 1));
    EXPECT_EQ(s.top - 1, std::count(o.begin(), o.end(), 0));
    EXPECT_LE(LongestInnerRun(o, 1), 4) << s.bottom << " x " << s.top;
    EXPECT_LE(LongestInnerRun(o, 0), 3) << s.bottom << " x " << s.top;
  }
  // On a plane the side test never favours the bottom: three top steps, then one bottom.
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* flat = StripPanel({9, 9, 0, 0.1}, Group(KindCrossCut));
  CalcTriangleOrder(flat);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}), Order(flat));
}

TEST(TriangleOrder, KindsThatKeepTheirOrder) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  const std::vector<int> written = {1, 1, 1, 1, 0, 0, 0, 0};
  auto keeps = [&](Panel3D* p) {
    for (size_t k = 0; k < written.size(); ++k)
      p->triangleOrder[k] = written[k];
    CalcTriangleOrder(p);
    return Order(p) == written;
  };
  // The oldest cross-cut panel has no panel before it.
  EXPECT_TRUE(keeps(StripPanel({5, 5, 0, 0.1}, Group(KindCrossCut))));
  EXPECT_TRUE(keeps(StripPanel({5, 5, 0, 0.1}, Group(KindRadialHead))));
  EXPECT_TRUE(keeps(StripPanel({5, 5, 0, 0.1}, Group(KindAcrossStrip))));
  EXPECT_TRUE(keeps(StripPanel({5, 5, 0, 0.1}, Group(KindVertical, 0))));
  Panel3D* twoTop = StripPanel({5, 5, 0, 0.1}, Group(KindCrossCut));
  twoTop->topLast = 2;
  EXPECT_TRUE(keeps(twoTop));
  EXPECT_FALSE(keeps(StripPanel({5, 5, 0, 0.1}, Group(KindCrossCut))));
}

TEST(ScaleRadialEdge, TurnsTheTopRowUntilTheSideHasItsLength) {
  MessageLog log;
  sailtest::PlaneModel plane(1000, 2000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = StripPanel({4, 4, 0.2, 0.5, 0, 1}, Group(KindVertical, 1, 1, 1));
  FlattenPanel(p);
  auto side = [p] {
    return Distance2D(TopPt(p, p->topFirst).flat, BottomPt(p, p->bottomFirst).flat);
  };
  const double height = side();
  const double width = Distance2D(TopPt(p, 1).flat, TopPt(p, 4).flat);
  // Shorter than the side as it is: nothing moves.
  p->desiredEdgeA = height * 1.00005;
  ScaleRadialEdge(p);
  EXPECT_EQ(height, side());
  p->desiredEdgeA = height + 50;
  ScaleRadialEdge(p);
  EXPECT_NEAR(height + 50, side(), 1e-6);
  // The row turns about its far end, so the top edge keeps its length.
  EXPECT_NEAR(width, Distance2D(TopPt(p, 1).flat, TopPt(p, 4).flat), 1e-9);
  EXPECT_TRUE(log.texts().empty());
  // A desired length on a panel whose end mode is 0 is inconsistent: it says so and goes on.
  p->endMode = 0;
  p->desiredEdgeA = -1;
  p->desiredEdgeB = height + 80;
  ScaleRadialEdge(p);
  EXPECT_EQ(std::vector<std::string>{"1 in ScaleRadialEdge"}, log.texts());
  EXPECT_NEAR(height + 80, Distance2D(TopPt(p, p->topLast).flat, BottomPt(p, p->bottomLast).flat),
              1e-6);
}

// The points marks are found at: every corner, points along every side and diagonal (on it,
// a hair off it and well off it, either way), points strewn over each triangle, points far
// off and points of the other panels, each asked twice in a row now and then.
std::vector<std::pair<Panel3D*, Point3D>> MarkPoints(const std::vector<Panel3D*>& panels) {
  std::mt19937 random(42);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::pair<Panel3D*, Point3D>> points;
  auto lerp = [](const Point3D& a, const Point3D& b, double t) {
    return Point3D{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
  };
  for (Panel3D* p : panels) {
    std::vector<const Point3D*> corners;
    for (int i = 1; i <= p->bottomCount; ++i)
      corners.push_back(&BottomPt(p, i).surface.point);
    for (int i = 1; i <= p->topCount; ++i)
      corners.push_back(&TopPt(p, i).surface.point);
    for (const Point3D* c : corners)
      points.push_back({p, *c});
    for (size_t i = 0; i < corners.size(); ++i)
      for (size_t j = i + 1; j < corners.size(); j += 1 + i % 3) {
        const Point3D &a = *corners[i], &b = *corners[j];
        for (double t : {1e-12, 0.25, 0.5, 1 - 1e-12}) {
          Point3D q = lerp(a, b, t);
          points.push_back({p, q});
          const double dx = b.x - a.x, dy = b.y - a.y;
          for (double off : {1e-13, -1e-9, 1e-7, -1e-3, 2.0, -300.0}) {
            const double len = std::hypot(dx, dy);
            if (len > 0) points.push_back({p, {q.x - off * dy / len, q.y + off * dx / len, q.z}});
          }
        }
        for (int k = 0; k < 3; ++k) {
          const Point3D& c = *corners[(i + j + k) % corners.size()];
          double u = unit(random), v = unit(random);
          if (u + v > 1) u = 1 - u, v = 1 - v;
          points.push_back({p,
                            {a.x + u * (b.x - a.x) + v * (c.x - a.x),
                             a.y + u * (b.y - a.y) + v * (c.y - a.y), 0}});
          if (k == 0) points.push_back(points.back());
        }
      }
    points.push_back({p, {1e7, -1e7, 0}});
    points.push_back({p, {corners[0]->x - 1e5, corners[0]->y, 0}});
  }
  // Each panel asked about the points of the others, too.
  const size_t own = points.size();
  for (size_t i = 0; i < own; i += 7)
    points.push_back({panels[(i / 7) % panels.size()], points[i].second});
  return points;
}

void ExpectFinderAsWalk(const std::vector<Panel3D*>& panels, const char* layout) {
  DevelopedPointFinder finder;
  int asked = 0;
  for (const auto& [p, q] : MarkPoints(panels)) {
    const Point2D walk = DevelopedPanelPoint(p, q);
    const Point2D found = finder.Find(p, q);
    ++asked;
    // Bit for bit: the nest and the plot take the finder's points for the walk's.
    ASSERT_EQ(walk.x, found.x) << layout << ", point " << asked << " at " << q.x << ", " << q.y;
    ASSERT_EQ(walk.y, found.y) << layout << ", point " << asked << " at " << q.x << ", " << q.y;
  }
  EXPECT_GT(asked, 1000);
}

TEST(DevelopedPointFinder, FindsWhatTheWalkFinds) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  std::vector<Panel3D*> panels;
  for (const StripSpec& s : Strips) {
    panels.push_back(StripPanel(s, Group(KindCrossCut)));
    FlattenPanel(panels.back());
  }
  ExpectFinderAsWalk(panels, "strips");
  // A strip whose top row runs back over itself, so that its triangles overlap in the plan,
  // and one with a row drawn to a point, whose triangles are slivers and nothing.
  Panel3D* folded = StripPanel({6, 6, 0.2, 0.4, 0, 1}, Group(KindCrossCut));
  std::swap(TopPt(folded, 2).surface.point, TopPt(folded, 5).surface.point);
  FlattenPanel(folded);
  Panel3D* pointed = StripPanel({5, 5, 0.5, 0.7, 0, 1}, Group(KindCrossCut));
  for (int i = 2; i <= 5; ++i)
    TopPt(pointed, i).surface.point = TopPt(pointed, 1).surface.point;
  BottomPt(pointed, 3).surface.point.y += 1e-9;
  FlattenPanel(pointed);
  ExpectFinderAsWalk({folded, pointed}, "folded and pointed strips");
  DisposeAllPanels();
}

TEST(DevelopedPointFinder, NoPanelGivesThePlanPoint) {
  DevelopedPointFinder finder;
  const Point2D r = finder.Find(nullptr, {3, 4, 5});
  EXPECT_EQ(3, r.x);
  EXPECT_EQ(4, r.y);
}

} // namespace
