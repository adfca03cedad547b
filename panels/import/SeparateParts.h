#pragma once
// What the units of the separation of imported curves into panels share: small list and box
// helpers, the flat envelopes and their arena, the grid of boxes, and the curve arrays in list
// order handed from step to step.
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <vector>

#include "core/Contours.h"
#include "core/Curves.h"
#include "core/Panel2D.h"

namespace separation {

inline constexpr int32_t MaxContourNumber = 32700;

inline bool IsPointCurve(const Curve* c) {
  return c && (c->curveType == SplineCurveType || c->curveType == LineCurveType ||
               c->curveType == BSplineCurveType);
}

inline Point2D FirstPt(const Curve* c) {
  return CurvePoints(c)->points[0];
}
inline Point2D LastPt(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a->points[a->count - 1];
}

// Asks for every cache line of a curve's record, ahead of the steps that read it.
inline void FetchCurve(const Curve* c) {
  const char* bytes = reinterpret_cast<const char*>(c);
  for (size_t at = 0; at < sizeof(Curve); at += 64)
    __builtin_prefetch(bytes + at);
}

// How far ahead a walk over an array of curves asks for the records it is coming to.
inline constexpr size_t FetchAhead = 16;

inline void FetchAheadOf(Curve* const* curves, size_t i, size_t end) {
  if (i + FetchAhead < end) FetchCurve(curves[i + FetchAhead]);
}

// How many lists FetchLists walks side by side: the curves of that many panels stay in the
// cache until they are worked on.
inline constexpr size_t FetchedTogether = 8;

// Brings the records of a few lists (FetchedTogether at most) into the cache. Walking one
// list waits on memory at every record, so the lists are walked side by side and their waits
// overlap; the steps after the walk then find their curves at hand.
inline void FetchLists(Curve* const* heads, size_t count) {
  Curve* at[FetchedTogether];
  size_t live = 0;
  for (size_t k = 0; k < count && k < FetchedTogether; ++k)
    if (heads[k]) at[live++] = heads[k];
  while (live > 0)
    for (size_t k = 0; k < live;) {
      FetchCurve(at[k]);
      if (Curve* next = at[k]->next)
        at[k++] = next;
      else
        at[k] = at[--live];
    }
}

// Unlinks by the curve's own links: the lists here are long, and every one of them keeps
// its back links.
inline void Unlink(Curve*& head, Curve* c) {
  if (c->prev)
    c->prev->next = c->next;
  else if (head == c)
    head = c->next;
  if (c->next) c->next->prev = c->prev;
  c->next = c->prev = nullptr;
}

inline void LinkAtEnd(Curve*& head, Curve*& tail, Curve* c) {
  c->next = nullptr;
  c->prev = tail;
  if (tail)
    tail->next = c;
  else
    head = c;
  tail = c;
}

inline Curve* LastOf(Curve* head) {
  Curve* c = head;
  while (c && c->next)
    c = c->next;
  return c;
}

inline void ReplaceCurve(Curve*& head, Curve* old, Curve* replacement) {
  replacement->prev = old->prev;
  replacement->next = old->next;
  if (old->prev)
    old->prev->next = replacement;
  else if (head == old)
    head = replacement;
  if (old->next) old->next->prev = replacement;
  old->next = old->prev = nullptr;
}

inline RealRect BoxOfPoints(const PointArrayHeader* a) {
  RealRect r;
  if (!a || a->count < 1) return r;
  r = {a->points[0].x, a->points[0].y, a->points[0].x, a->points[0].y};
  for (int32_t i = 1; i < a->count; ++i)
    ExtendRealRect(a->points[i], r);
  return r;
}

// The box of a curve as it stands in global form: points, or the centre and radius.
inline RealRect GlobalCurveBox(const Curve* c) {
  if (const PointArrayHeader* a = CurvePoints(c)) return BoxOfPoints(a);
  RealRect r = RealRectOfPoints(c->startPoint, c->startPoint);
  if (c->curveType == CircleCurveType) InsetRealRect(r, -std::fabs(c->radius()));
  return r;
}

inline RealRect ListBox(Curve* list) {
  RealRect box;
  bool first = true;
  for (Curve* c = list; c; c = c->next) {
    c->box = GlobalCurveBox(c);
    if (first)
      box = c->box;
    else
      UnionRealRect(c->box, box);
    first = false;
  }
  return box;
}

inline bool NearCurves(const Point2D& p, const Curve* list, double distance) {
  double limit = distance * distance;
  for (const Curve* c = list; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 1; i < a->count; ++i) {
      double d2 = 0;
      SegmentDistanceSq2D(a->points[i - 1], a->points[i], p, d2);
      if (d2 <= limit) return true;
    }
  }
  return false;
}

// Memory for the flat envelopes of all the panels of one separation, given back all
// together when it ends. The panels' envelopes are laid out on several threads at once; each
// takes a few pieces per panel, so one lock does.
class Arena : public std::pmr::memory_resource {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

private:
  void* do_allocate(size_t bytes, size_t alignment) override {
    std::lock_guard<std::mutex> hold(lock_);
    return pool_.allocate(bytes, alignment);
  }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
  std::mutex lock_;
  std::pmr::monotonic_buffer_resource pool_;
};

inline std::pmr::memory_resource* ResourceOf(Arena* arena) {
  return arena ? static_cast<std::pmr::memory_resource*>(arena) : std::pmr::new_delete_resource();
}

template <class T> using ArenaVector = std::pmr::vector<T>;

// An envelope laid out for the many inside tests of the distribution: its points in one
// array and, for each horizontal band of its box, the segments whose reach meets the band,
// so that a test looks at the few segments beside the point. It answers as InsideEnvelope
// and FindEnvelopeCrossing do on the envelope's curves.
struct FlatEnvelope {
  explicit FlatEnvelope(Arena* arena = nullptr)
      : points(ResourceOf(arena)), runEnds(ResourceOf(arena)), bandStart(ResourceOf(arena)),
        bandSegments(ResourceOf(arena)), tall(ResourceOf(arena)) {}
  bool present = false;
  RealRect box;
  ArenaVector<Point2D> points;  // of all its curves, in order
  ArenaVector<int32_t> runEnds; // where each curve's points end
  Point2D head;                 // the first curve's first point as NewInsidePanel takes it
  bool closed = false;          // it has points and ends where it starts
  // A multiplication rather than a division per look-up; the index and the tests take a
  // point's band the same way, which is all the answers need.
  double bandLo = 0, bandsPerUnit = 0;
  int32_t bands = 0; // 0: every test looks at every segment
  ArenaVector<uint32_t> bandStart;
  ArenaVector<uint32_t> bandSegments; // segment k joins points k - 1 and k
  // The few segments that reach over many bands (a panel's long straight sides), looked at
  // by every test instead of being filed in each band they cross.
  ArenaVector<uint32_t> tall;
  // Every run is two points and starts where the one before ends, so each joint is held
  // once: run i is points i and i + 1, and runEnds stays empty. An outline of straight
  // pieces, the bulk of a large drawing, takes half the room so.
  bool sharedJoints = false;

  size_t Runs() const {
    return sharedJoints ? (points.empty() ? 0 : points.size() - 1) : runEnds.size();
  }
  // Its points counted run by run, each joint twice as the runs' own curves hold them.
  size_t RunPoints() const { return sharedJoints ? 2 * Runs() : points.size(); }
};

// Boxes filed in the cells of a grid over them, so that the boxes meeting a box are found
// without a walk over all of them. Indexes come back in ascending order.
class BoxGrid {
public:
  explicit BoxGrid(const std::vector<RealRect>& boxes) : boxes_(boxes) {
    if (boxes.empty()) return;
    bounds_ = boxes[0];
    for (const RealRect& b : boxes)
      UnionRealRect(b, bounds_);
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes.size()))));
    nx_ = ny_ = std::clamp(side, 1, 512);
    cellW_ = std::max((bounds_.xMax - bounds_.xMin) / nx_, 1e-9);
    cellH_ = std::max((bounds_.yMax - bounds_.yMin) / ny_, 1e-9);
    cells_.resize(static_cast<size_t>(nx_) * ny_);
    for (size_t i = 0; i < boxes.size(); ++i)
      ForCells(boxes[i], [&](size_t cell) { cells_[cell].push_back(static_cast<int32_t>(i)); });
  }
  // The boxes that overlap r, valid until the next query.
  const std::vector<int32_t>& Query(const RealRect& r) {
    Collect(r, found_);
    return found_;
  }
  // The same boxes into `found`, leaving the grid as it is, for queries on several threads.
  void Collect(const RealRect& r, std::vector<int32_t>& found) const {
    found.clear();
    if (boxes_.empty() || !RealRectsOverlap(r, bounds_)) return;
    ForCells(r, [&](size_t cell) {
      for (int32_t i : cells_[cell])
        if (RealRectsOverlap(r, boxes_[i])) found.push_back(i);
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
  }

private:
  int Cell(double v, double lo, double size, int n) const {
    double k = std::floor((v - lo) / size);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
  }
  template <class F> void ForCells(const RealRect& r, F f) const {
    int x0 = Cell(r.xMin, bounds_.xMin, cellW_, nx_), x1 = Cell(r.xMax, bounds_.xMin, cellW_, nx_);
    int y0 = Cell(r.yMin, bounds_.yMin, cellH_, ny_), y1 = Cell(r.yMax, bounds_.yMin, cellH_, ny_);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        f(static_cast<size_t>(y) * nx_ + x);
  }
  std::vector<RealRect> boxes_;
  RealRect bounds_;
  int nx_ = 1, ny_ = 1;
  double cellW_ = 1, cellH_ = 1;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<int32_t> found_;
};

// The envelope pieces: laid out flat, the runs finished, their box and bands. A segment is
// filed in the bands its y range meets, widened by `reach` (1e-3 for the envelopes' tests).
void IndexBands(FlatEnvelope& e, std::vector<uint32_t>& at, double reach);
FlatEnvelope Flatten(const Curve* envelope, const RealRect& box, std::vector<uint32_t>& scratch,
                     Arena* arena);
RealRect RunsBox(const Point2D* points, const int32_t* ends, size_t runs);
void FinishRuns(Point2D* points, const int32_t* ends, size_t runs, double offset,
                std::vector<Point2D>& scratch);
// An outline's points gathered run by run (each run two points or more) laid out as the
// envelope's: its joints held once where every run allows it.
void LayOutRuns(FlatEnvelope& e, const std::vector<Point2D>& points,
                const std::vector<int32_t>& ends);
// The gathered runs finished (offset and joined) and their box.
RealRect FinishEnvelopeRuns(FlatEnvelope& e, double offset, std::vector<Point2D>& scratch);
// A shape's outline laid out for many of NewInsidePanel's tests against it: its points as
// the angle sums walk them, closed by a step back to the first, filed in bands.
struct OutlineIndex {
  FlatEnvelope flat;
  bool usable = false;  // false: every test is NewInsidePanel's own
  bool closing = false; // the step back to the first point was added
};
void IndexOutline(const Curve* list, OutlineIndex& index, std::vector<uint32_t>& scratch);
// NewInsidePanel(list, p) for the list `index` was made of, found from the outline's winding
// number where the angle sums are sure to come to it.
bool InsideOutline(const OutlineIndex& index, const Curve* list, const Point2D& p);
void DistributeToEnvelopes(Curve*& leftovers, const std::vector<Panel2D*>& panels,
                           const std::vector<FlatEnvelope>& envelopes, std::vector<Curve*> tails,
                           std::vector<Curve*> table);
// The curve arrays.
void TakeContourFromOrder(Curve*& list, std::vector<Curve*>& order, int32_t contour, Curve*& taken,
                          std::vector<Curve*>& takenOrder);
void AppendOrder(Curve*& head, Curve*& tail, std::vector<Curve*>& headOrder, Curve* list,
                 std::vector<Curve*>& listOrder);

} // namespace separation
