/*
 * Builds a closed outline point by point and intersects it with a line. AddBoundaryPoint keeps the
 * count, the box and the points in step, and GetBoundaryCrossings relies on the count when it
 * indexes the points. DisposeBoundary frees a boundary together with those linked behind it.
 */
#include "design/PatternBoundary.h"

#include <new>

#include "core/Globals.h"
#include "core/Messages.h"

namespace {

// The first capacity of 20 gives 81 + 23 * 20 = 541.
int16_t BlockSizeFor(int capacity) {
  return static_cast<int16_t>(BoundaryHeaderSize + BoundaryPointSize * capacity);
}

constexpr int MaxKeptCrossings = 4;

} // namespace

void NewBoundary(PatternBoundary*& boundary) {
  boundary = new (std::nothrow) PatternBoundary;
  if (!boundary) OutOfRam();
  boundary->capacity = BoundaryFirstCapacity;
  boundary->blockSize = BlockSizeFor(boundary->capacity);
  boundary->points.reserve(boundary->capacity);
}

void AddBoundaryPoint(PatternBoundary* boundary, const Point2D& point, uint8_t originFlag,
                      int16_t code, int32_t key) {
  if (!boundary) return;
  if (boundary->count >= boundary->capacity) {
    boundary->capacity = static_cast<int16_t>(boundary->capacity + BoundaryGrowth);
    boundary->blockSize = BlockSizeFor(boundary->capacity);
    boundary->points.reserve(boundary->capacity);
  }
  if (boundary->count >= BoundaryWarnCount) InformationBox("2603");
  boundary->points.push_back({point, originFlag, key, code});
  // The count is raised only afterwards, so 0 marks the first point, which replaces the box
  // instead of extending it.
  if (boundary->count == 0)
    boundary->bounds = {point.x, point.y, point.x, point.y};
  else
    ExtendRealRect(point, boundary->bounds);
  ++boundary->count;
}

bool GetBoundaryCrossings(const PatternBoundary* boundary, const Point2D& a, const Point2D& b,
                          int32_t& firstIndex, int32_t& lastIndex, Point2D& firstCrossing,
                          Point2D& lastCrossing, int16_t& firstCode, int16_t& lastCode,
                          bool bounded) {
  if (!boundary || boundary->count < 2) return false;
  struct Hit {
    double t;
    int32_t index;
    int16_t code;
  };
  Hit hits[MaxKeptCrossings];
  int kept = 0;
  const Point2D ab = {b.x - a.x, b.y - a.y};
  const int n = boundary->count;
  for (int i = 0; i < n && kept < MaxKeptCrossings; ++i) {
    const BoundaryPoint& p = boundary->points[i];
    // The remainder closes the outline: with n = 4, i = 3 pairs points[3] with points[0].
    const BoundaryPoint& q = boundary->points[(i + 1) % n];
    const Point2D edge = {q.p.x - p.p.x, q.p.y - p.p.y};
    double s = 0, t = 0;
    if (!RayLineParam2D(p.p, a, edge, ab, s)) continue;
    // s runs along the edge, t along a-b. The slack at both ends keeps a line through a corner
    // from slipping between two edges.
    if (!(s > -0.0001 && s <= 1.0001)) continue;
    if (!RayLineParam2D(a, p.p, ab, edge, t)) continue;
    if (bounded && !(t > 0 && t < 1)) continue;
    hits[kept++] = {t, i + 1, p.code};
  }
  if (kept < 2) return false;
  // Hits come in edge order, not in order along the line: t values 0.7 and 0.2 make the second hit
  // the first crossing. The output arguments stay untouched when fewer than two hits were kept.
  double least = 10000, greatest = -10000;
  for (int k = 0; k < kept; ++k) {
    if (hits[k].t < least) {
      least = hits[k].t;
      firstIndex = hits[k].index;
      firstCode = hits[k].code;
    }
    if (hits[k].t > greatest) {
      greatest = hits[k].t;
      lastIndex = hits[k].index;
      lastCode = hits[k].code;
    }
  }
  firstCrossing = {a.x + least * ab.x, a.y + least * ab.y};
  lastCrossing = {a.x + greatest * ab.x, a.y + greatest * ab.y};
  return true;
}

void DisposeBoundary(PatternBoundary*& boundary) {
  while (boundary) {
    // The link is read before the delete frees it; the loop ends with the caller's pointer null.
    PatternBoundary* next = boundary->next;
    delete boundary;
    boundary = next;
  }
}
