/*
 * Keeps pattern outlines as closed rings of points numbered from 1, and seam lines as points
 * sorted between two ends. Points enter an outline through one appending routine, which also
 * widens the bounding rectangle that the inside and crossing tests use for quick rejection. Walks,
 * lengths and partial copies step round the ring with wrapping indices. Nonzero keys mark points
 * that can be found again after insertions have shifted the indices, and seam ends are stored
 * relative to such keys. The four corners must be looked up by key before their stored indices are
 * used.
 */
#include "design/pattern/PatternBoundary.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Polygons.h"

namespace {

uint16_t BlockSizeFor(int capacity) {
  return static_cast<uint16_t>(BoundaryHeaderSize + BoundaryPointSize * capacity);
}

// The 16-bit result holds up to a capacity of 3119, which gives 31 + 21 * 3119 = 65530.
uint16_t LineBlockSizeFor(int capacity) {
  return static_cast<uint16_t>(31 + 21 * capacity);
}

// Sizes the fixed array of hits in GetBoundaryCrossings; the edge loop there tests against it so
// that it cannot write past the end.
constexpr int MaxKeptCrossings = 4;

// Edge i runs from point i to Next(i), so the last edge closes the ring back to point 1. Callers
// rule out an empty boundary first, because 1 would then be no valid index.
int Next(const PatternBoundary* b, int index) {
  return index >= b->count ? 1 : index + 1;
}
int Previous(const PatternBoundary* b, int index) {
  return index <= 1 ? b->count : index - 1;
}

} // namespace

// Overwrites the pointer without looking at it, so a boundary it still holds must be disposed of
// first.
void NewBoundary(PatternBoundary*& boundary) {
  boundary = new (std::nothrow) PatternBoundary;
  if (!boundary) OutOfRam();
  boundary->capacity = BoundaryFirstCapacity;
  boundary->blockSize = BlockSizeFor(boundary->capacity);
  boundary->points.reserve(static_cast<size_t>(boundary->capacity));
}

// Gives false for a null or full boundary and then stores nothing. Code that changes a stored
// point directly must also see to the bounds, which are updated only as points are added here.
bool AddBoundaryPoint(PatternBoundary* boundary, const Point2D& point, uint8_t originFlag,
                      int16_t code, int32_t key) {
  if (!boundary) return false;
  if (boundary->count >= BoundaryWarnCount) InformationBox("2603");
  if (boundary->count >= BoundaryMaxPoints) return false;
  if (boundary->count >= boundary->capacity) {
    boundary->capacity =
        static_cast<int16_t>(std::min(boundary->capacity + BoundaryGrowth, BoundaryMaxPoints));
    boundary->blockSize = BlockSizeFor(boundary->capacity);
    boundary->points.reserve(static_cast<size_t>(boundary->capacity));
  }
  boundary->points.push_back({point, originFlag, key, code});
  // The first point sets the rectangle by itself; extending the initial one instead could take in
  // an area the outline never reaches.
  if (boundary->count == 0)
    boundary->bounds = {point.x, point.y, point.x, point.y};
  else
    ExtendRealRect(point, boundary->bounds);
  ++boundary->count;
  return true;
}

// Appends first, so that capacity, limit and bounds are handled in one place, then rotates the new
// point into position: inserting X at 2 in A B C D gives A B C D X, then A X B C D. An index
// outside the ring leaves the point at the end. Later points move up by one, so indices held
// elsewhere, the corners included, must be found again.
void InsertBoundaryPoint(PatternBoundary* boundary, const Point2D& point, uint8_t originFlag,
                         int16_t code, int32_t key, int index) {
  if (!AddBoundaryPoint(boundary, point, originFlag, code, key)) return;
  if (index < 1 || index >= boundary->count) return;
  auto& pts = boundary->points;
  std::rotate(pts.begin() + (index - 1), pts.end() - 1, pts.end());
}

// A positive direction puts the copy after the point, zero or a negative one before it. The copy
// takes everything but the key, which stays with the original.
void DuplicateBoundaryPoint(PatternBoundary* boundary, int index, int direction, int32_t newKey) {
  if (!boundary || index < 1 || index > boundary->count) return;
  // Taken by value, because the insertion may reallocate and shift the points a reference would
  // refer to.
  const BoundaryPoint copy = boundary->at(index);
  int at = index;
  if (direction > 0) at = index + 1;
  if (at > boundary->count) {
    // After the last point comes point 1.
    InsertBoundaryPoint(boundary, copy.p, copy.originFlag, copy.code, newKey, 1);
    return;
  }
  InsertBoundaryPoint(boundary, copy.p, copy.originFlag, copy.code, newKey, at);
}

// Zero counts as forwards here, and an empty or null boundary leaves the index as it was.
void StepBoundaryIndex(const PatternBoundary* boundary, int direction, int& index) {
  if (!boundary || boundary->count == 0) return;
  index = direction >= 0 ? Next(boundary, index) : Previous(boundary, index);
}

// Intersects the horizontal line through the point with the edges and looks for the point between
// paired crossings. The bounds only reject early.
bool PointInBoundary(const Point2D& point, const PatternBoundary* boundary) {
  if (!boundary || boundary->count < 3) return false;
  const RealRect& r = boundary->bounds;
  if (point.x < r.xMin || point.x > r.xMax || point.y < r.yMin || point.y > r.yMax) return false;
  // Pairing the crossings in edge order, as the first version did, holds only for convex
  // outlines: a notch or a scan through a vertex pairs crossings from different sides.
  std::vector<double> xs;
  const int n = boundary->count;
  for (int i = 0; i < n; ++i) {
    const Point2D& p = boundary->points[static_cast<size_t>(i)].p;
    const Point2D& q = boundary->points[static_cast<size_t>((i + 1) % n)].p;
    // A horizontal edge has no single crossing and would divide by zero below; its neighbours
    // supply the crossings.
    if (p.y == q.y) continue;
    const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
    // The lower end belongs to the edge and the upper one does not, so a scan through a vertex
    // between a rising and another rising edge counts it once, not twice.
    if (point.y < lo || point.y >= hi) continue;
    xs.push_back(p.x + (point.y - p.y) * (q.x - p.x) / (q.y - p.y));
  }
  // Sorted crossings alternate between entering and leaving. With a notch giving 0, 2, 6 and 8, x
  // = 1 lies in the first pair, while x = 4 falls between pairs and is outside.
  std::sort(xs.begin(), xs.end());
  for (size_t k = 0; k + 1 < xs.size(); k += 2)
    if (point.x >= xs[k] && point.x <= xs[k + 1]) return true;
  return false;
}

// A cheap test to run before the exact one. False is certain, since both ends lie beyond the same
// side of the bounds; true only means that a crossing is possible, as for a slanting segment that
// passes a corner of the rectangle.
bool SegmentMayCrossBoundary(const PatternBoundary* boundary, const Point2D& a, const Point2D& b) {
  if (!boundary) return true;
  const RealRect& r = boundary->bounds;
  if (a.x < r.xMin && b.x < r.xMin) return false;
  if (a.x > r.xMax && b.x > r.xMax) return false;
  if (a.y < r.yMin && b.y < r.yMin) return false;
  if (a.y > r.yMax && b.y > r.yMax) return false;
  return true;
}

// First and last are ordered along a to b, not round the outline. Each index is that of the
// crossed edge's start point, whose code is returned with it. With fewer than two hits the result
// is false and the outputs are untouched.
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
    const BoundaryPoint& p = boundary->points[static_cast<size_t>(i)];
    const BoundaryPoint& q = boundary->points[static_cast<size_t>((i + 1) % n)];
    const Point2D edge = {q.p.x - p.p.x, q.p.y - p.p.y};
    double s = 0, t = 0;
    if (!RayLineParam2D(p.p, a, edge, ab, s)) continue;
    // The small tolerance keeps a line through a vertex from slipping between two edges by
    // rounding; such a vertex may be kept once for each edge.
    if (!(s > -0.0001 && s <= 1.0001)) continue;
    if (!RayLineParam2D(a, p.p, ab, edge, t)) continue;
    // Bounded accepts only crossings strictly between a and b; otherwise the line runs on past
    // both, and t may be negative or above 1.
    if (bounded && !(t > 0 && t < 1)) continue;
    hits[kept++] = {t, i + 1, p.code};
  }
  if (kept < 2) return false;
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
  // With a = (0, 0), b = (10, 0) and hits at t = 0.7 and 0.2, the first crossing is (2, 0) and the
  // last (7, 0).
  firstCrossing = {a.x + least * ab.x, a.y + least * ab.y};
  lastCrossing = {a.x + greatest * ab.x, a.y + greatest * ab.y};
  return true;
}

// The direction decides which way round is measured: on a square of side 10, from 1 to 2 is 10
// forwards and 30 backwards. Equal indices give 0, not the full circuit. `from` must be a valid
// index; the step limit ends the walk if `to` is never met.
double BoundaryLength(const PatternBoundary* boundary, int from, int to, int direction) {
  if (!boundary || boundary->count == 0 || from == to) return 0;
  double sum = 0;
  int i = from;
  for (int steps = 0; i != to && steps < boundary->count; ++steps) {
    int j = i;
    StepBoundaryIndex(boundary, direction, j);
    sum += Distance2D(boundary->at(i).p, boundary->at(j).p);
    i = j;
  }
  return sum;
}

// Expects `start` to lie on edge `from`, and measures from there rather than from a corner. The
// edge index and code returned are those of the edge on which the walk ends.
Point2D WalkBoundary(const PatternBoundary* boundary, int from, int direction, double distance,
                     const Point2D& start, int& edgeIndex, int16_t& edgeCode) {
  edgeIndex = from;
  if (!boundary || boundary->count == 0 || from < 1 || from > boundary->count) {
    edgeCode = 0;
    return start;
  }
  edgeCode = boundary->at(from).code;
  if (distance <= 0) return start;
  Point2D current = start;
  double sum = 0;
  // Forwards the walk heads for the end of the edge it starts on; backwards for its start.
  int target = direction >= 0 ? Next(boundary, from) : from;
  // A walk longer than the whole boundary stops where it has gone once round.
  for (int steps = 0; steps <= boundary->count; ++steps) {
    const Point2D& p = boundary->at(target).p;
    const double edge = Distance2D(current, p);
    sum += edge;
    // An edge is named by its start point, which is the point before the target when walking
    // forwards and the target itself when walking backwards.
    const int passed = direction >= 0 ? Previous(boundary, target) : target;
    if (sum >= distance) {
      // Steps back from the target by the overshoot. On a square of side 10, walking 8 from (4, 0)
      // on edge 1 uses 6 to reach (10, 0); the next edge brings the sum to 16, so back is 0.8 and
      // the result is (10, 2).
      const double back = edge > 0 ? (sum - distance) / edge : 0;
      edgeIndex = passed;
      edgeCode = boundary->at(passed).code;
      return {p.x + back * (current.x - p.x), p.y + back * (current.y - p.y)};
    }
    edgeIndex = passed;
    edgeCode = boundary->at(passed).code;
    current = p;
    target = direction >= 0 ? Next(boundary, target) : Previous(boundary, target);
  }
  return current;
}

// Copies the points after `first` up to and including `last`, between the two given ends. The walk
// wraps: with six points, first 5 and last 2 take 6, 1 and 2. Equal or invalid indices give just
// the two ends.
void SubBoundary(const PatternBoundary* source, const Point2D& start, const Point2D& end,
                 PatternBoundary*& result, int16_t code, int32_t startKey, int32_t endKey,
                 int first, int last) {
  if (!source) return;
  // NewBoundary would lose a boundary still held here, so it is reported and disposed of, with all
  // those linked after it.
  if (result) {
    InformationBox("2614");
    DisposeBoundary(result);
  }
  NewBoundary(result);
  AddBoundaryPoint(result, start, 0, code, startKey);
  if (source->count > 0 && first >= 1 && first <= source->count && last >= 1 &&
      last <= source->count) {
    int i = first;
    for (int steps = 0; i != last && steps < source->count; ++steps) {
      i = Next(source, i);
      const BoundaryPoint& p = source->at(i);
      AddBoundaryPoint(result, p.p, p.originFlag, p.code, p.key);
    }
  }
  AddBoundaryPoint(result, end, 0, code, endKey);
}

// Looks for keys -1 to -4 and stores their indices in that order. The search goes on after a
// failure, so that each missing corner is reported by its own number, 2703 to 2706. The stored
// indices are meaningful only when the result is true.
bool GetBoundCorner(PatternBoundary* boundary) {
  if (!boundary) {
    InformationBox("1 in GetBound Corner");
    return false;
  }
  bool ok = true;
  for (int c = 0; c < 4; ++c) {
    int index = 0;
    if (!FindKeyPoint(boundary, -(c + 1), index)) {
      InformationBox(std::to_string(2703 + c));
      ok = false;
    }
    boundary->corners[c] = static_cast<int16_t>(index);
  }
  if (!ok) return false;
  const int16_t* k = boundary->corners;
  if (k[0] == k[1] || k[2] == k[3] || k[0] == k[2] || k[1] == k[3]) {
    InformationBox("2707");
    return false;
  }
  return true;
}

// Judge by the result, not by the index: after a failed search the index is left at the last
// point, and is 0 only for a null or empty boundary. The first match wins.
bool FindKeyPoint(const PatternBoundary* boundary, int32_t key, int& index) {
  index = 0;
  if (!boundary) return false;
  for (int i = 1; i <= boundary->count; ++i) {
    index = i;
    if (boundary->at(i).key == key) return true;
  }
  return false;
}

// The point itself may serve as the previous key point but is tried last as the next one. With
// keys at 1 and 4 of five points, index 4 gives 4 and 1. A single keyed point is found as both;
// with none, both stay 0.
void SurroundingKeyPoints(const PatternBoundary* boundary, int index, int& previous, int& next) {
  previous = next = 0;
  if (!boundary || index < 1 || index > boundary->count) return;
  int i = index;
  for (int steps = 0; steps < boundary->count; ++steps) {
    if (boundary->at(i).key != 0) {
      previous = i;
      break;
    }
    i = Previous(boundary, i);
  }
  i = index;
  for (int steps = 0; steps < boundary->count; ++steps) {
    i = Next(boundary, i);
    if (boundary->at(i).key != 0) {
      next = i;
      break;
    }
  }
}

// Records a place on edge `edgeIndex` as a fraction of the way between the key points around it,
// so that it does not depend on indices.
void MakeInterfaceEnd(const PatternBoundary* boundary, int edgeIndex, const Point2D& point,
                      InterfaceEnd& end, uint8_t lineUp, int16_t code, int32_t newKey) {
  int previous = 0, next = 0;
  SurroundingKeyPoints(boundary, edgeIndex, previous, next);
  end.previousKey = previous ? boundary->at(previous).key : 0;
  end.nextKey = next ? boundary->at(next).key : 0;
  end.newKey = newKey;
  end.edgeCode = code;
  end.lineUp = lineUp;
  end.fraction = 0;
  if (!previous || !next) return;
  const double whole = BoundaryLength(boundary, previous, next, 1);
  // Also covers a single key point serving as both neighbours, whose length is 0; the fraction
  // then stays 0.
  if (whole <= 0) return;
  // With key point 1, a plain point 2 after 10, key point 3 after a further 30, and the place 6
  // beyond point 2, this is (10 + 6) / 40 = 0.4.
  end.fraction = (BoundaryLength(boundary, previous, edgeIndex, 1) +
                  Distance2D(boundary->at(edgeIndex).p, point)) /
                 whole;
}

// Finds the neighbours again by key, since points may have been inserted after the end was
// recorded. The length is the current forward distance between them, the same measure the fraction
// is a share of. A missing key gives false without a message.
bool KeyPointDistance(const PatternBoundary* boundary, const InterfaceEnd& end, int& previous,
                      int& next, double& length) {
  length = 0;
  if (!boundary) {
    InformationBox("2725");
    return false;
  }
  if (!FindKeyPoint(boundary, end.previousKey, previous)) return false;
  if (!FindKeyPoint(boundary, end.nextKey, next)) return false;
  length = BoundaryLength(boundary, previous, next, 1);
  return true;
}

// Takes the nearest keyed point however far away it is; on a tie the lower index wins. Squared
// distances are enough for the comparison. Returns 0, after a message, when no point has a key.
int FindKeyPt(const std::function<Point2D(const Point2D&)>& toScreen,
              const PatternBoundary* boundary, const Point2D& screenPoint) {
  int found = 0;
  double best = 0;
  if (boundary) {
    for (int i = 1; i <= boundary->count; ++i) {
      if (boundary->at(i).key == 0) continue;
      const Point2D s = toScreen(boundary->at(i).p);
      const double dx = std::round(s.x) - screenPoint.x, dy = std::round(s.y) - screenPoint.y;
      const double d = dx * dx + dy * dy;
      if (!found || d < best) {
        found = i;
        best = d;
      }
    }
  }
  if (!found) InformationBox("1 in FindKeyPt");
  return found;
}

// Treats i1, i2 and i3, i4 as two pairs. Direction tells which way round leads from i1 to i2
// without passing the other pair's point; swap tells that i3 and i4 are in the opposite order to
// the one expected.
bool CheckPatternCorners(const PatternBoundary* boundary, int i1, int i2, int i3, int i4,
                         int& direction, bool& swap) {
  direction = 1;
  swap = false;
  if (!boundary || boundary->count == 0) return false;
  if (i1 == i2 && (i1 == i3 || i1 == i4 || i3 == i4)) {
    InformationBox("invalid pattern boundary");
    return false;
  }
  // Which of two points a forward walk from `from` meets first.
  auto firstMet = [&](int from, int x, int y) {
    int i = from;
    for (int steps = 0; steps < boundary->count; ++steps) {
      i = Next(boundary, i);
      if (i == x) return x;
      if (i == y) return y;
    }
    return x;
  };
  if (i1 == i2) {
    direction = firstMet(i4, i1, i3) == i3 && i3 != i1 ? -1 : 1;
  } else {
    // The reference point must differ from i1, so i4 stands in when i3 coincides with it. On four
    // points, i1 = 2, i2 = 1 and i3 = 4 meet 4 before 1 going forwards, so the direction is -1.
    const int third = i1 == i3 ? i4 : i3;
    direction = firstMet(i1, i2, third) == third && third != i2 ? -1 : 1;
  }
  // Walks from i3 against the direction. With i1 = 1, i2 = 2, i3 = 4 and i4 = 3 it reaches 3 at
  // once and swap stays false; with i3 = 3 and i4 = 4 it meets 2 first and swap is set.
  if (i3 != i4) {
    int i = i3;
    for (int steps = 0; steps < boundary->count; ++steps) {
      i = direction >= 0 ? Previous(boundary, i) : Next(boundary, i);
      if (i == i4) break;
      if (i == i1 || i == i2) swap = true;
    }
  }
  return true;
}

void DropPiecePolygons(PatternBoundary* boundary) {
  if (!boundary) return;
  // Goes through the addresses of the two pointers so that the members themselves are cleared, and
  // a later disposal does not release the same polygon twice.
  for (void** cache : {&boundary->screenPolygon, &boundary->dialogPolygon}) {
    auto* polygon = static_cast<IntPolygon*>(*cache);
    KillPolygon(polygon);
    *cache = nullptr;
  }
}

// Deletes the whole chain linked through `next` and leaves the caller's pointer null. To delete
// one boundary alone, unlink it first.
void DisposeBoundary(PatternBoundary*& boundary) {
  while (boundary) {
    PatternBoundary* next = boundary->next;
    DropPiecePolygons(boundary);
    delete boundary;
    boundary = next;
  }
}

InterfaceLine* NewInterfaceLine(uint8_t kind, int16_t identifier) {
  auto* line = new (std::nothrow) InterfaceLine;
  if (!line) OutOfRam();
  line->kind = kind;
  line->identifier = identifier;
  line->capacity = InterfaceFirstCapacity;
  line->blockSize = LineBlockSizeFor(line->capacity);
  line->points.reserve(InterfaceFirstCapacity);
  return line;
}

// The first two points fix the ends and the sorting axis; later ones go between them, in order
// along that axis.
void AddInterfacePoint(InterfaceLine*& line, const Point2D& point, PatternRec* record,
                       uint8_t mark) {
  if (!line) return;
  if (line->count >= InterfaceMaxPoints) {
    InformationBox("2606");
    return;
  }
  if (line->count >= line->capacity) {
    line->capacity = static_cast<int16_t>(line->capacity + InterfaceGrowth);
    line->blockSize = LineBlockSizeFor(line->capacity);
  }
  auto& pts = line->points;
  const InterfacePoint added{point, record, mark};
  if (line->count < 2) {
    pts.push_back(added);
    ++line->count;
    if (line->count == 2) {
      const Point2D& a = pts[0].p;
      const Point2D& b = pts[1].p;
      // The axis with the larger extent is used: ends (0, 0) and (10, 4) sort by x. The swap then
      // makes the coordinate rise from first to last.
      line->mainAxisX = std::fabs(b.x - a.x) > std::fabs(b.y - a.y) ? 1 : 0;
      const bool descending = line->mainAxisX ? b.x < a.x : b.y < a.y;
      if (descending) std::swap(pts[0], pts[1]);
    }
    return;
  }
  auto along = [&](const Point2D& p) { return line->mainAxisX ? p.x : p.y; };
  // Starting at 1 and stopping at the last point keeps both ends in place, even for a point beyond
  // them. Adding x = 6 to 0, 4, 10 stops at position 2, before the 10.
  size_t at = 1;
  while (at < pts.size() - 1 && along(pts[at].p) < along(point))
    ++at;
  // The same point twice would make a zero-length seam piece.
  auto same = [&](const Point2D& q) { return q.x == point.x && q.y == point.y; };
  if (same(pts[at - 1].p) || same(pts[at].p)) return;
  pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(at), added);
  ++line->count;
}

// A null line is accepted, since delete ignores it, and clearing the pointer makes a second call
// do nothing.
void DisposeInterfaceLine(InterfaceLine*& line) {
  delete line;
  line = nullptr;
}
