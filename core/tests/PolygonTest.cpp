#include <gtest/gtest.h>

#include <vector>

#include "core/Polygons.h"
#include "platform/ui/Canvas.h"

namespace {

// A polygon owned by the test.
struct Poly {
  IntPolygon* p;
  explicit Poly(const std::vector<IntPoint>& pts, int32_t room = 100) : p(NewPolygon(room)) {
    for (const IntPoint& q : pts)
      AddPolygonPoint(q, p);
  }
  ~Poly() { KillPolygon(p); }
};

const std::vector<IntPoint> ClosedSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

TEST(IntPolygon, PointInPolygonRule) {
  Poly square(ClosedSquare);
  Poly open({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); // no closing edge
  // A U open at the top: the notch between the arms is outside.
  Poly u({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}});
  struct Case {
    const IntPolygon* polygon;
    IntPoint point;
    bool inside;
  } cases[] = {
      {square.p, {5, 5}, true},   {square.p, {1, 9}, true},   {square.p, {15, 5}, false},
      {square.p, {0, 5}, false},  {square.p, {10, 5}, false}, {square.p, {5, 0}, false},
      {square.p, {5, 10}, false}, {square.p, {0, 0}, false},  {square.p, {10, 10}, false},
      {open.p, {5, 5}, false},    {u.p, {5, 20}, true},       {u.p, {25, 20}, true},
      {u.p, {15, 5}, true},       {u.p, {15, 20}, false},     {nullptr, {5, 5}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointInPolygon(c.point, c.polygon), c.inside) << c.point.x << ", " << c.point.y;
}

TEST(IntPolygon, RoomBoundsAndOffsets) {
  IntPolygon* big = NewPolygon(50000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(PolygonRoom(*big), MaxPolygonPoints);
  EXPECT_EQ(big->bounds.Left, -1);
  EXPECT_EQ(big->bounds.Bottom, -1);
  KillPolygon(big);
  EXPECT_EQ(big, nullptr);
  KillPolygon(big); // nil does nothing

  Poly full({{5, 6}, {-3, 9}}, 2);
  EXPECT_EQ(full.p->bounds.Left, -3);
  EXPECT_EQ(full.p->bounds.Top, 6);
  EXPECT_EQ(full.p->bounds.Right, 5);
  EXPECT_EQ(full.p->bounds.Bottom, 9);
  AddPolygonPoint({100, 100}, full.p); // full: unchanged
  EXPECT_EQ(full.p->count, 2);
  EXPECT_EQ(full.p->bounds.Right, 5);
  AddPolygonPoint({1, 1}, nullptr);

  // Bounds are widened, never reset.
  full.p->bounds = IntRect{0, 0, 1, 1};
  ExtendPolygonBounds(full.p);
  EXPECT_EQ(full.p->bounds.Left, -3);
  EXPECT_EQ(full.p->bounds.Top, 0);
  EXPECT_EQ(full.p->bounds.Bottom, 9);

  Poly second({{0, 0}, {1, 1}});
  full.p->next = second.p;
  OffsetPolygonList(full.p, 10, -2);
  full.p->next = nullptr;
  EXPECT_EQ(PolygonPoints(full.p)[1].x, 7);
  EXPECT_EQ(full.p->bounds.Left, 7);
  EXPECT_EQ(PolygonPoints(second.p)[1].y, -1);
  EXPECT_EQ(second.p->bounds.Top, -2);
}

TEST(IntPolygon, PolygonMeetsRect) {
  IntRect rect{100, 100, 200, 200};
  Poly thin({{50, 150}, {250, 152}, {250, 153}, {50, 151}, {50, 150}}); // crosses side to side
  Poly inside({{120, 120}, {180, 120}, {150, 180}, {120, 120}});
  Poly away({{300, 300}, {400, 300}, {400, 400}});
  Poly diagonal({{50, 50}, {250, 250}, {251, 250}, {51, 50}, {50, 50}}); // box holds the rect
  // An L whose box covers the rectangle's corner while its arms stay clear of it.
  Poly ell({{0, 0}, {150, 0}, {150, 10}, {10, 10}, {10, 150}, {0, 150}, {0, 0}});
  Poly edge({{50, 50}, {150, 50}, {150, 100}}); // its last point lies on the top side
  EXPECT_TRUE(PolygonMeetsRect(thin.p, rect));
  EXPECT_TRUE(PolygonMeetsRect(inside.p, rect));
  EXPECT_FALSE(PolygonMeetsRect(away.p, rect));
  EXPECT_TRUE(PolygonMeetsRect(diagonal.p, rect));
  EXPECT_FALSE(PolygonMeetsRect(ell.p, rect));
  EXPECT_TRUE(PolygonMeetsRect(edge.p, rect));
  EXPECT_FALSE(PolygonMeetsRect(nullptr, rect));
}

TEST(IntPolygon, Drawing) {
  platform::Canvas canvas(300, 700);
  Poly square({{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}});
  canvas.SetPenColor(0x000000);
  FillPolygon(canvas, square.p, 0x0000FF);
  EXPECT_EQ(canvas.Pixel(35, 35), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(10, 35), 0x000000u); // the pen's outline
  EXPECT_EQ(canvas.Pixel(80, 35), 0xFFFFFFu);

  // The outline is open: no closing edge from the last point back to the first.
  Poly hook({{100, 10}, {150, 10}, {150, 60}});
  canvas.SetPenColor(0x00FF00);
  DrawPolygonList(canvas, hook.p, true);
  EXPECT_EQ(canvas.Pixel(120, 10), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(150, 30), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(125, 35), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(100, 300), 0x00FF00u); // the marker at the left bound
  EXPECT_EQ(canvas.Pixel(100, 650), 0xFFFFFFu);

  // No marker for a list of two.
  Poly other({{200, 10}, {250, 10}});
  hook.p->next = other.p;
  canvas.SetPenColor(0xFF0000);
  DrawPolygonList(canvas, hook.p, true);
  hook.p->next = nullptr;
  EXPECT_EQ(canvas.Pixel(220, 10), 0xFF0000u);
  EXPECT_EQ(canvas.Pixel(100, 300), 0x00FF00u);
}

} // namespace
