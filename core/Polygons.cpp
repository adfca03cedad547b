/*
 * Builds outlines of integer points, moves them, draws them and tests points and rectangles
 * against them. AddPolygonPoint grows the stored bounds along with the points, and both tests turn
 * away whatever misses those bounds before they walk an edge, so code that writes points directly
 * must bring the bounds up to date itself. The tests take edges strictly from point to point, so
 * they see a closed shape only when the first point is repeated at the end. Lists are walked
 * through `next`, but each block is freed singly.
 */
#include "core/Polygons.h"

#include <cstdlib>
#include <vector>

#include "platform/ui/Canvas.h"

namespace {

std::vector<platform::ScreenPoint> ScreenPoints(const IntPolygon& polygon) {
  const IntPoint* p = PolygonPoints(&polygon);
  std::vector<platform::ScreenPoint> pts(polygon.count);
  for (int32_t i = 0; i < polygon.count; ++i)
    pts[i] = {p[i].x, p[i].y};
  return pts;
}

// The bounds are inclusive: Right and Bottom hold the largest coordinates themselves, not one past
// them.
void Widen(IntRect& r, const IntPoint& p) {
  if (p.x < r.Left) r.Left = p.x;
  if (p.x > r.Right) r.Right = p.x;
  if (p.y < r.Top) r.Top = p.y;
  if (p.y > r.Bottom) r.Bottom = p.y;
}

// One run of the inside test: crossings of the line across = p with the edges, walked in
// order; an even crossing with `along` between it and the one before means inside.
bool InsideAlong(const IntPolygon& polygon, int along, int p, bool alongX) {
  const IntPoint* pts = PolygonPoints(&polygon);
  auto alongOf = [&](int32_t i) { return alongX ? pts[i].x : pts[i].y; };
  auto acrossOf = [&](int32_t i) { return alongX ? pts[i].y : pts[i].x; };
  int crossings = 0;
  int64_t previous = 0;
  for (int32_t i = 0; i + 1 < polygon.count; ++i) {
    int64_t a = acrossOf(i);
    int64_t b = acrossOf(i + 1);
    // An edge parallel to the line has no single crossing, and would divide by zero below.
    if (a == b) continue;
    // Each edge owns its start but not its end, so a corner lying exactly on the line is counted
    // by the edge that leaves it and not again by the one that arrives.
    bool crosses = a >= b ? (b < p && p <= a) : (a <= p && p < b);
    if (!crosses) continue;
    // 64-bit, so that the product cannot overflow for screen-sized coordinates.
    int64_t s = alongOf(i);
    int64_t e = alongOf(i + 1);
    // Edge (10, 0) to (30, 10) with p = 5 along x: 10 + 20 * 5 / 10 = 20. The division drops the
    // fraction.
    int64_t crossing = s + (e - s) * (p - a) / (b - a);
    ++crossings;
    if (crossings % 2 == 0) {
      // The walk may reach the far crossing first, so the pair is put in order before the
      // comparison.
      int64_t lo = previous < crossing ? previous : crossing;
      int64_t hi = previous < crossing ? crossing : previous;
      if (lo <= along && along <= hi) return true;
    }
    previous = crossing;
  }
  return false;
}

// Whether an edge meets the horizontal side y = sideY between x = from and x = to.
bool EdgeMeetsSide(const IntPoint& s, const IntPoint& e, int sideY, int from, int to,
                   bool horizontal) {
  // With `horizontal` false the axes swap: the side is then x = sideY, and `from` and `to` are y
  // values.
  double sa = horizontal ? s.y : s.x;
  double ea = horizontal ? e.y : e.x;
  double sb = horizontal ? s.x : s.y;
  double eb = horizontal ? e.x : e.y;
  if (sa == ea) return false;
  // Both ends strictly on one side cannot meet it; an end exactly on the side goes on to the range
  // check.
  if ((sa < sideY && ea < sideY) || (sa > sideY && ea > sideY)) return false;
  double at = sb + (eb - sb) * (sideY - sa) / (ea - sa);
  return from <= at && at <= to;
}

} // namespace

int32_t PolygonRoom(const IntPolygon& polygon) {
  return static_cast<int32_t>((polygon.blockSize - sizeof(IntPolygon)) / sizeof(IntPoint));
}

IntPolygon* NewPolygon(int32_t room) {
  if (room > MaxPolygonPoints) room = MaxPolygonPoints;
  // A negative room would turn into a huge unsigned size in the multiplication below.
  if (room < 0) room = 0;
  size_t bytes = sizeof(IntPolygon) + room * sizeof(IntPoint);
  void* block = std::malloc(bytes);
  if (!block) return nullptr;
  IntPolygon* polygon = static_cast<IntPolygon*>(block);
  // malloc runs no constructor, so every header field is set here; the points stay uninitialised
  // until added.
  polygon->blockSize = static_cast<int32_t>(bytes);
  polygon->count = 0;
  polygon->bounds = IntRect{-1, -1, -1, -1};
  polygon->next = nullptr;
  return polygon;
}

// Frees this block alone: a caller that still needs the rest of a list must take `next` first.
void KillPolygon(IntPolygon*& polygon) {
  std::free(polygon);
  polygon = nullptr;
}

void AddPolygonPoint(const IntPoint& point, IntPolygon* polygon) {
  if (!polygon || polygon->count >= PolygonRoom(*polygon)) return;
  // The first point replaces the (-1, -1, -1, -1) box; widening that instead would leave the
  // corner (-1, -1) in the bounds.
  if (polygon->count == 0) {
    polygon->bounds = IntRect{point.x, point.y, point.x, point.y};
  } else {
    Widen(polygon->bounds, point);
  }
  PolygonPoints(polygon)[polygon->count++] = point;
}

void ExtendPolygonBounds(IntPolygon* polygon) {
  if (!polygon) return;
  const IntPoint* pts = PolygonPoints(polygon);
  for (int32_t i = 0; i < polygon->count; ++i)
    Widen(polygon->bounds, pts[i]);
}

void OffsetPolygon(IntPolygon* polygon, int dx, int dy) {
  if (!polygon) return;
  IntPoint* pts = PolygonPoints(polygon);
  for (int32_t i = 0; i < polygon->count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  MoveRect(polygon->bounds, dx, dy);
}

void OffsetPolygonList(IntPolygon* first, int dx, int dy) {
  for (IntPolygon* p = first; p; p = p->next)
    OffsetPolygon(p, dx, dy);
}

void DrawPolygonOutline(platform::Canvas& canvas, const IntPolygon* polygon) {
  if (!polygon || polygon->count == 0) return;
  auto pts = ScreenPoints(*polygon);
  canvas.Polyline(pts.data(), polygon->count);
}

void DrawPolygonArea(platform::Canvas& canvas, const IntPolygon* polygon) {
  if (!polygon || polygon->count == 0) return;
  auto pts = ScreenPoints(*polygon);
  canvas.Polygon(pts.data(), polygon->count);
}

// The brush is set before the nil check in DrawPolygonArea, so it changes even when nothing is
// drawn.
void FillPolygon(platform::Canvas& canvas, const IntPolygon* polygon, uint32_t colour) {
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(colour);
  DrawPolygonArea(canvas, polygon);
}

void DrawPolygonList(platform::Canvas& canvas, const IntPolygon* first, bool marker) {
  for (const IntPolygon* p = first; p; p = p->next)
    DrawPolygonOutline(canvas, p);
  if (marker && first && !first->next) {
    canvas.MoveTo(first->bounds.Left, 0);
    canvas.LineTo(first->bounds.Left, 600);
  }
}

bool PointInPolygon(const IntPoint& point, const IntPolygon* polygon) {
  if (!polygon || !PointInRect(point, polygon->bounds)) return false;
  // Both the row and the column through the point must find it between a pair of crossings. In a
  // square from 0 to 10, the point (5, 5) has row crossings at 10 and 0, and 5 lies between them.
  return InsideAlong(*polygon, point.x, point.y, true) &&
         InsideAlong(*polygon, point.y, point.x, false);
}

bool PolygonMeetsRect(const IntPolygon* polygon, const IntRect& rect) {
  if (!polygon || !RectsOverlap(polygon->bounds, rect)) return false;
  const IntRect& b = polygon->bounds;
  // The boxes overlap and the rectangle is wider than the polygon on both sides, so the outline,
  // which runs unbroken from Top to Bottom, must pass through it. This also catches a polygon
  // wholly inside, whose edges meet no side.
  if (rect.Left < b.Left && b.Right < rect.Right) return true;
  if (rect.Top < b.Top && b.Bottom < rect.Bottom) return true;
  const IntPoint* pts = PolygonPoints(polygon);
  for (int32_t i = 0; i + 1 < polygon->count; ++i) {
    const IntPoint& s = pts[i];
    const IntPoint& e = pts[i + 1];
    if (EdgeMeetsSide(s, e, rect.Bottom, rect.Left, rect.Right, true) ||
        EdgeMeetsSide(s, e, rect.Top, rect.Left, rect.Right, true) ||
        EdgeMeetsSide(s, e, rect.Left, rect.Top, rect.Bottom, false) ||
        EdgeMeetsSide(s, e, rect.Right, rect.Top, rect.Bottom, false))
      return true;
  }
  // Only the outline counts: a rectangle lying inside the polygon clear of its edges ends here.
  return false;
}
