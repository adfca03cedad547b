#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layout/PanelLines.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/PanelLineOracle.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"

using layouttest::Group;
using layouttest::StripPanel;

namespace {

class PanelLines : public ::testing::Test {
protected:
  PanelLines() : bound(plane) {}
  sailtest::PlaneModel plane{1000, 1000};
  sailtest::BoundModel bound;
};

PanelLineOptions Plain() {
  PanelLineOptions o;
  o.checkTriangles = false;
  return o;
}

// Two panels that overlap between x = 400 and 500, and a line across both at y = 50.
struct Overlap {
  Panel3D* a;
  Panel3D* b;
  PanelLine line;
  Overlap() {
    a = StripPanel({2, 2, 0, 0.1, 0, 0.5}, Group(KindCrossCut));
    b = StripPanel({2, 2, 0, 0.1, 0.4, 1}, Group(KindCrossCut));
    const Point2D points[] = {{-100, 50}, {1100, 50}};
    CalcPanelLine(points, 2, FlatProjection{}, Plain(), line);
  }
};

TEST_F(PanelLines, APanelsEntryAndExitComeTogether) {
  Overlap o;
  // By position A (x 0), B (400), A (500), B (1000): A's exit is moved before B's entry.
  ASSERT_EQ(4, o.line.count());
  const Panel3D* panels[] = {o.a, o.a, o.b, o.b};
  const double x[] = {0, 500, 400, 1000};
  const double run[] = {0, 500, 500, 1100};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(panels[i - 1], o.line.item(i).panel) << i;
    EXPECT_NEAR(x[i - 1], o.line.item(i).point.x, 1e-9) << i;
    EXPECT_NEAR(run[i - 1], o.line.item(i).runLength, 1e-9) << i;
  }
  // The positions count segments from 1 along the line drawn out at both ends: from -700 to
  // 1.1 times that beyond its last point, 1280.
  EXPECT_NEAR(1 + 700.0 / 1980, o.line.item(1).position, 1e-9);

  // As marks: each panel's first item starts a polyline, the others continue it.
  const Point2D points[] = {{-100, 50}, {1100, 50}};
  AddLineMarksToPanels(2, points, FlatProjection{}, 0xFF, 1, false);
  for (Panel3D* p : {o.a, o.b}) {
    int starts = 0, continues = 0;
    for (PanelMark* m = p->marks; m; m = m->next)
      (m->kind == 10 ? starts : continues) += m->kind == 10 || m->kind == 11;
    EXPECT_EQ(1, starts);
    EXPECT_EQ(2, continues); // the diagonal of its triangles and its far end
  }
}

TEST_F(PanelLines, LinesThatMeetNoPanelGiveNoItems) {
  StripPanel({5, 5, 0, 0.1}, Group(KindCrossCut));
  PanelLine line;
  const Point2D one[] = {{500, 50}};
  CalcPanelLine(one, 1, FlatProjection{}, Plain(), line);
  EXPECT_EQ(0, line.count());
  const Point2D far[] = {{0, 500}, {1000, 600}};
  PanelLineOptions inside = Plain();
  inside.withInside = true;
  CalcPanelLine(far, 2, FlatProjection{}, inside, line);
  EXPECT_EQ(0, line.count());
  AddLineMarksToPanels(2, far, FlatProjection{}, 0xFF, 1, false);
  EXPECT_EQ(nullptr, PanelLayout.panels->marks);
}

// A line is tried against the panels only where its box, its ends drawn out, meets their
// rows: a line that stops short of a panel and reaches it by a drawn-out end alone still
// crosses it, as the plain walk finds, and one that stays clear finds nothing.
TEST_F(PanelLines, LinesThatReachAPanelByADrawnOutEndCrossIt) {
  StripPanel({5, 5, 0, 0.1}, Group(KindCrossCut)); // y from 0 to 100
  struct Case {
    std::vector<Point2D> points;
    bool extendMore;
    bool crosses;
  };
  const Case cases[] = {
      {{{500, 1000}, {500, 180}}, false, true},              // the last end, 1.1 times out
      {{{500, 180}, {500, 1000}}, false, true},              // the first end, 1.5 times out
      {{{500, 1000}, {500, 600}, {500, 180}}, false, false}, // from the last segment only
      {{{500, 1000}, {500, 180}}, true, false},              // 50 beyond the end
      {{{300, 900}, {600, 700}, {500, 149}}, true, true},
  };
  PanelEdgeIndex kept{FlatProjection{}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points.size() << " points to y " << c.points.back().y
                                    << ", extendMore " << c.extendMore);
    PanelLineOptions o = Plain();
    o.extendMore = c.extendMore;
    o.withInside = true;
    const int n = static_cast<int>(c.points.size());
    PanelLine fresh, indexed, plain;
    CalcPanelLine(c.points.data(), n, FlatProjection{}, o, fresh);
    CalcPanelLine(c.points.data(), n, kept, o, indexed);
    layouttest::PlainPanelLine(c.points.data(), n, FlatProjection{}, o, plain);
    EXPECT_EQ(c.crosses, plain.count() > 0);
    for (const PanelLine* fast : {&fresh, &indexed}) {
      ASSERT_EQ(plain.count(), fast->count());
      for (int i = 1; i <= fast->count(); ++i) {
        EXPECT_EQ(plain.item(i).panel, fast->item(i).panel) << i;
        EXPECT_EQ(plain.item(i).position, fast->item(i).position) << i;
        EXPECT_EQ(plain.item(i).point.y, fast->item(i).point.y) << i;
      }
    }
  }
}

TEST_F(PanelLines, PointAtLengthHoldsToTheLine) {
  Overlap o;
  struct Case {
    double length;
    double x;
    int index;
    bool inB;
  };
  const Case cases[] = {
      {-5, 0, 2, false}, // before the line: its first point
      {0, 0, 2, false},    {250, 250, 2, false},  {500, 400, 4, true},   // B's run starts at 500
      {800, 700, 4, true}, {1100, 1000, 4, true}, {5000, 1000, 4, true}, // past it: the last
  };
  for (const Case& c : cases) {
    PanelMarkNode node;
    int index = 0;
    PointAtLength(o.line, node, index, c.length);
    EXPECT_NEAR(c.x, node.point.x, 1e-9) << c.length;
    EXPECT_EQ(c.index, index) << c.length;
    EXPECT_EQ(c.inB ? o.b : o.a, node.panel) << c.length;
  }
}

TEST_F(PanelLines, PiecesSplitAtPanelBoundaries) {
  Overlap o;
  PanelMarkNode* list = nullptr;
  BuildPieceMarks(o.line, false, list, 200, 400);
  std::vector<int> kinds;
  std::vector<double> xs;
  std::vector<const Panel3D*> panels;
  for (PanelMarkNode* n = list; n; n = n->next) {
    kinds.push_back(n->kind);
    xs.push_back(n->point.x);
    panels.push_back(n->panel);
  }
  EXPECT_EQ((std::vector<int>{0, 5, 6, 5, 6}), kinds);
  EXPECT_EQ((std::vector<const Panel3D*>{o.a, o.a, o.a, o.b, o.b}), panels);
  const double expected[] = {400, 400, 500, 400, 500};
  for (size_t i = 0; i < xs.size(); ++i)
    EXPECT_NEAR(expected[i], xs[i], 1e-9) << i;
  FreeMarkNodes(list);

  // Centred on the position, a piece inside one panel is one start and one end.
  BuildPieceMarks(o.line, true, list, 100, 200);
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, list->next);
  EXPECT_NEAR(150, list->next->point.x, 1e-9);
  EXPECT_NEAR(250, list->next->next->point.x, 1e-9);
  EXPECT_EQ(nullptr, list->next->next->next);
  FreeMarkNodes(list);
}

TEST_F(PanelLines, RoundPointsBowBetweenTwoNodes) {
  PanelMarkNode* first = NewMarkNode();
  first->next = NewMarkNode();
  first->next->point = {100, 0, 0};
  first->next->flat = {100, 0};
  first->kind = 8;
  PanelMarkNode* node = first;
  AddRoundPoints(node, 10);
  EXPECT_EQ(node, first->next->next->next->next);
  PanelMarkNode* n = first->next;
  const double x[] = {25, 50, 75}, y[] = {7.5, 10, 7.5};
  for (int i = 0; i < 3; ++i, n = n->next) {
    EXPECT_EQ(9, n->kind);
    EXPECT_NEAR(x[i], n->flat.x, 1e-9);
    EXPECT_NEAR(y[i], n->flat.y, 1e-9);
  }
  FreeMarkNodes(first);
}

// A panel on the cylinder and a line whose vertices lie inside it: each vertex becomes an
// item on the panel's own triangle through it, so the item maps back onto the vertex and
// lies between the triangle's corners.
TEST(PanelLineInside, VerticesInsideTakeTheirTrianglesPoint) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  Panel3D* p = StripPanel({9, 9, 0.2, 0.5}, Group(KindCrossCut));
  Point3D lo, hi;
  GetSurfacePoint(lo, 0.1, 0.25);
  GetSurfacePoint(hi, 0.9, 0.45);
  std::vector<Point2D> vertices;
  for (int i = 0; i < 7; ++i)
    vertices.push_back({lo.x + (hi.x - lo.x) * i / 6, lo.y + (hi.y - lo.y) * (i % 3) / 2});
  PanelLineOptions o;
  o.withInside = true;
  o.checkTriangles = false;
  PanelLine line;
  CalcPanelLine(vertices.data(), 7, FlatProjection{}, o, line);
  int inside = 0;
  for (int i = 1; i <= line.count(); ++i) {
    const PanelLineItem& item = line.item(i);
    EXPECT_EQ(p, item.panel);
    double whole = 0;
    // Crossings, and the two ends, which the line's extension moved.
    if (std::modf(item.position, &whole) != 0 || whole == 1 || whole == 7) continue;
    ++inside;
    const Point2D& v = vertices[int(item.position) - 1];
    EXPECT_NEAR(v.x, item.point.x, 1e-9);
    EXPECT_NEAR(v.y, item.point.y, 1e-9);
    EXPECT_NEAR(v.x, item.flat.x, 1e-9);
    // On the chord plane of the cylinder between the row points: never outside the sail.
    double zSurface = 800 - std::sqrt(800.0 * 800 - v.x * v.x);
    EXPECT_GE(item.point.z + 1e-9, zSurface);
    EXPECT_LT(item.point.z - zSurface, 5);
  }
  EXPECT_EQ(5, inside);
}

// A layout of cross-cut bands on the cylinder and lines over it: the line the
// grid finds is the one the plain walk over every edge and every segment finds, whether each
// line gathers the panels' edges afresh or every line takes them from one index.
TEST(PanelLineOracle, TheFastWalkFindsWhatThePlainWalkFinds) {
  sailtest::CylinderModel cylinder(800, 3000);
  sailtest::BoundModel bound(cylinder);
  layouttest::BandLayout(12, 9);
  // Zig-zags of 2, 9 and 40 points, and lines of 2 and 6 points along the seam between two
  // bands, where the line touches the rows' edges end to end.
  std::vector<std::vector<Point2D>> lines;
  for (int points : {2, 9, 40})
    lines.push_back(layouttest::ZigZag(points, 800, 3000));
  for (int points : {2, 6}) {
    std::vector<Point2D> seam;
    for (int i = 0; i < points; ++i)
      seam.push_back({50 + 700.0 * i / (points - 1), 750});
    lines.push_back(seam);
  }
  PanelEdgeIndex kept{FlatProjection{}};
  for (const std::vector<Point2D>& line : lines) {
    const int points = static_cast<int>(line.size());
    for (bool withInside : {false, true})
      for (bool ascending : {true, false})
        for (bool triangles : {false, true}) {
          PanelLineOptions o;
          o.withInside = withInside;
          o.ascending = ascending;
          o.checkTriangles = triangles;
          o.extendMore = points == 9;
          PanelLine fresh, indexed, plain;
          CalcPanelLine(line.data(), points, FlatProjection{}, o, fresh);
          CalcPanelLine(line.data(), points, kept, o, indexed);
          layouttest::PlainPanelLine(line.data(), points, FlatProjection{}, o, plain);
          SCOPED_TRACE(testing::Message()
                       << points << " points, inside " << withInside << ", ascending " << ascending
                       << ", triangles " << triangles);
          EXPECT_GT(plain.count(), 0);
          for (const PanelLine* fast : {&fresh, &indexed}) {
            ASSERT_EQ(plain.count(), fast->count());
            for (int i = 1; i <= fast->count(); ++i) {
              const PanelLineItem &f = fast->item(i), &q = plain.item(i);
              ASSERT_EQ(q.panel, f.panel) << i;
              ASSERT_EQ(q.position, f.position) << i;
              ASSERT_EQ(q.runLength, f.runLength) << i;
              ASSERT_EQ(q.point.x, f.point.x) << i;
              ASSERT_EQ(q.point.y, f.point.y) << i;
              ASSERT_EQ(q.point.z, f.point.z) << i;
              ASSERT_EQ(q.flat.x, f.flat.x) << i;
              ASSERT_EQ(q.flat.y, f.flat.y) << i;
            }
          }
        }
  }
}

// More items than a 16-bit byte size can count: every item is kept, and a stored size field
// refuses the line instead of wrapping.
TEST(PanelLineSize, ALongLineKeepsEveryItem) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  layouttest::BandLayout(40, 3);
  std::vector<Point2D> zig = layouttest::ZigZag(40, 1000, 1000);
  PanelLineOptions o;
  o.checkTriangles = false;
  PanelLine line;
  CalcPanelLine(zig.data(), 40, FlatProjection{}, o, line);
  EXPECT_GT(line.count(), 1100);
  uint16_t size = 7;
  EXPECT_FALSE(PanelLineByteSize16(line, size));
  EXPECT_EQ(7, size);
  line.items.resize(1000);
  EXPECT_TRUE(PanelLineByteSize16(line, size));
  EXPECT_EQ(60000, size);
}

} // namespace
