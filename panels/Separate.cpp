#include "panels/Separate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/Spline.h"
#include "panels/DXFEntities.h"
#include "panels/Envelopes.h"

Curve* ImportCurves = nullptr;

namespace {

constexpr int32_t MaxContourNumber = 32700;

bool IsPointCurve(const Curve* c) {
  return c && (c->curveType == SplineCurveType || c->curveType == LineCurveType ||
               c->curveType == BSplineCurveType);
}

Point2D FirstPt(const Curve* c) {
  return CurvePoints(c)->points[0];
}
Point2D LastPt(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a->points[a->count - 1];
}

// Unlinks by the curve's own links: the lists here are long, and every one of them keeps
// its back links.
void Unlink(Curve*& head, Curve* c) {
  if (c->prev)
    c->prev->next = c->next;
  else if (head == c)
    head = c->next;
  if (c->next) c->next->prev = c->prev;
  c->next = c->prev = nullptr;
}

void LinkAtEnd(Curve*& head, Curve*& tail, Curve* c) {
  c->next = nullptr;
  c->prev = tail;
  if (tail)
    tail->next = c;
  else
    head = c;
  tail = c;
}

Curve* LastOf(Curve* head) {
  Curve* c = head;
  while (c && c->next)
    c = c->next;
  return c;
}

void ReplaceCurve(Curve*& head, Curve* old, Curve* replacement) {
  replacement->prev = old->prev;
  replacement->next = old->next;
  if (old->prev)
    old->prev->next = replacement;
  else if (head == old)
    head = replacement;
  if (old->next) old->next->prev = replacement;
  old->next = old->prev = nullptr;
}

RealRect BoxOfPoints(const PointArrayHeader* a) {
  RealRect r;
  if (!a || a->count < 1) return r;
  r = {a->points[0].x, a->points[0].y, a->points[0].x, a->points[0].y};
  for (int32_t i = 1; i < a->count; ++i)
    ExtendRealRect(a->points[i], r);
  return r;
}

// The box of a curve as it stands in global form: points, or the centre and radius.
RealRect GlobalCurveBox(const Curve* c) {
  if (const PointArrayHeader* a = CurvePoints(c)) return BoxOfPoints(a);
  RealRect r = RealRectOfPoints(c->startPoint, c->startPoint);
  if (c->curveType == CircleCurveType) InsetRealRect(r, -std::fabs(c->radius));
  return r;
}

RealRect ListBox(Curve* list) {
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

bool NearCurves(const Point2D& p, const Curve* list, double distance) {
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

// Every point of the shape lies inside the other shape's curves or within the clip seam of
// them.
bool ShapeInsideShape(const ClosedShape* inner, const ClosedShape* outer, double clipSeam) {
  if (!RealRectInRealRect(inner->box, outer->box)) return false;
  if (!outer->curves || outer->curves->curveType != LineCurveType) return false;
  for (const Curve* c = inner->curves; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i) {
      const Point2D& p = a->points[i];
      if (!NewInsidePanel(outer->curves, p) && !NearCurves(p, outer->curves, clipSeam))
        return false;
    }
  }
  return true;
}

// One segment prev-q of a boundary seen from p: its share of p's winding number, and whether
// p lies on it (within 0.001 mm), when the winding number would not be trusted.
void WindingStep(const Point2D& prev, const Point2D& q, const Point2D& p, int& winding,
                 bool& near) {
  // Only a segment whose box reaches the point can pass near it.
  if (p.x >= std::min(prev.x, q.x) - 1e-3 && p.x <= std::max(prev.x, q.x) + 1e-3 &&
      p.y >= std::min(prev.y, q.y) - 1e-3 && p.y <= std::max(prev.y, q.y) + 1e-3) {
    double d2 = 0;
    SegmentDistanceSq2D(prev, q, p, d2);
    near = d2 <= 1e-6;
  }
  double left = (q.x - prev.x) * (p.y - prev.y) - (p.x - prev.x) * (q.y - prev.y);
  if (prev.y <= p.y) {
    if (q.y > p.y && left > 0) ++winding;
  } else if (q.y <= p.y && left < 0) {
    --winding;
  }
}

// NewInsidePanel's answer for a point of an envelope that closes on itself, found without
// its angle sums: away from the boundary the angles a closed contour sweeps add up to whole
// turns, so the winding number tells the same. Points near the boundary, and envelopes that
// do not close, are left to NewInsidePanel itself.
bool InsideEnvelope(const Curve* envelope, const Point2D& p) {
  if (!envelope || envelope->curveType != LineCurveType) return NewInsidePanel(envelope, p);
  int winding = 0;
  bool near = false, has = false;
  Point2D first, prev;
  for (const Curve* c = envelope; c && !near; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count && !near; ++i) {
      const Point2D& q = a->points[i];
      if (!has) {
        first = q;
      } else {
        WindingStep(prev, q, p, winding, near);
      }
      prev = q;
      has = true;
    }
  }
  if (!has || near || Distance2D(first, prev) > 1e-9) return NewInsidePanel(envelope, p);
  return winding != 0;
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

std::pmr::memory_resource* ResourceOf(Arena* arena) {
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
        bandSegments(ResourceOf(arena)) {}
  bool present = false;
  RealRect box;
  ArenaVector<Point2D> points;  // of all its curves, in order
  ArenaVector<int32_t> runEnds; // where each curve's points end
  Point2D head;                 // the first curve's first point as NewInsidePanel takes it
  bool closed = false;          // it has points and ends where it starts
  double bandLo = 0, bandStep = 0;
  int32_t bands = 0; // 0: every test looks at every segment
  ArenaVector<uint32_t> bandStart;
  ArenaVector<uint32_t> bandSegments; // segment k joins points k - 1 and k
};

int32_t BandOf(const FlatEnvelope& e, double y) {
  double k = std::floor((y - e.bandLo) / e.bandStep);
  if (!(k > 0)) return 0;
  if (k >= e.bands - 1) return e.bands - 1;
  return static_cast<int32_t>(k);
}

// The band index of an envelope whose points and box are in place.
void IndexBands(FlatEnvelope& e, std::vector<uint32_t>& at) {
  size_t n = e.points.size();
  e.closed = n > 0 && Distance2D(e.points.front(), e.points.back()) <= 1e-9;
  if (n < 2) return;
  int32_t bands = static_cast<int32_t>(std::min<size_t>(n, 1024));
  e.bandLo = e.box.yMin;
  e.bandStep = (e.box.yMax - e.box.yMin) / bands;
  if (!(e.bandStep > 0) || !std::isfinite(e.bandStep) || !std::isfinite(e.bandLo)) return;
  e.bands = bands;
  // The reach of a segment as InsideEnvelope takes it; one that is not a number meets all.
  auto range = [&](size_t k, int32_t& from, int32_t& to) {
    double lo = std::min(e.points[k - 1].y, e.points[k].y) - 1e-3;
    double hi = std::max(e.points[k - 1].y, e.points[k].y) + 1e-3;
    if (std::isnan(lo) || std::isnan(hi)) {
      from = 0;
      to = e.bands - 1;
    } else {
      from = BandOf(e, lo);
      to = BandOf(e, hi);
    }
  };
  e.bandStart.assign(static_cast<size_t>(bands) + 1, 0);
  for (size_t k = 1; k < n; ++k) {
    int32_t from, to;
    range(k, from, to);
    for (int32_t b = from; b <= to; ++b)
      ++e.bandStart[b + 1];
  }
  for (int32_t b = 0; b < bands; ++b)
    e.bandStart[b + 1] += e.bandStart[b];
  e.bandSegments.resize(e.bandStart[bands]);
  at.assign(e.bandStart.begin(), e.bandStart.end() - 1);
  for (size_t k = 1; k < n; ++k) {
    int32_t from, to;
    range(k, from, to);
    for (int32_t b = from; b <= to; ++b)
      e.bandSegments[at[b]++] = static_cast<uint32_t>(k);
  }
}

FlatEnvelope Flatten(const Curve* envelope, const RealRect& box, std::vector<uint32_t>& scratch,
                     Arena* arena) {
  FlatEnvelope e(arena);
  if (!envelope) return e;
  e.present = true;
  e.box = box;
  const PointArrayHeader* h = CurvePoints(envelope);
  e.head = h && h->count > 0 ? h->points[0] : envelope->startPoint;
  for (const Curve* c = envelope; c; c = c->next) {
    if (const PointArrayHeader* a = CurvePoints(c))
      e.points.insert(e.points.end(), a->points, a->points + std::max(a->count, 0));
    e.runEnds.push_back(static_cast<int32_t>(e.points.size()));
  }
  IndexBands(e, scratch);
  return e;
}

// TrimCurvesAtIntersection(a, b, true, true) on two envelope runs of two points or more:
// a's segments from its end backwards, each against b's from its start, steps of `s` or less
// folded into their neighbours.
void TrimRuns(Point2D* pa, int32_t na, Point2D* pb, int32_t nb, double s) {
  for (int32_t later = na - 1; later > 0;) {
    int32_t earlier = later - 1;
    while (earlier > 0 && Distance2D(pa[earlier], pa[later]) <= s)
      --earlier;
    const Point2D q = pa[earlier], p = pa[later];
    bool lastOfA = later == na - 1;
    for (int32_t first = 0; first < nb - 1;) {
      int32_t second = first + 1;
      while (second < nb - 1 && Distance2D(pb[second], pb[first]) <= s)
        ++second;
      double t1, t2;
      if (IntersectLines2D(q, p, pb[first], pb[second], 5, 5, t1, t2)) {
        bool okA = lastOfA ? t1 >= 0 : (t1 >= 0 && t1 <= 1);
        bool okB = first == 0 ? t2 <= 1 : (t2 >= 0 && t2 <= 1);
        if (okA && okB) {
          Point2D x = Interpolate2D(q, p, t1);
          for (int32_t k = earlier + 1; k < na; ++k)
            pa[k] = x;
          for (int32_t k = 0; k < second; ++k)
            pb[k] = x;
          return;
        }
      }
      first = second;
    }
    later = earlier;
  }
}

// The joints of CalcDXFClipEnvelope on envelope runs laid out one after another, every run
// of two points or more: each run trimmed against its successor (the first follows the last),
// or, when it ends where it starts, made a bridge from the run before to the one after.
void JoinRuns(Point2D* base, const int32_t* ends, size_t runs) {
  if (runs < 2) return;
  const double s = DebugOn() ? 0.1 : 1.0;
  for (size_t i = 0; i < runs; ++i) {
    int32_t from = i ? ends[i - 1] : 0;
    Point2D* a = base + from;
    int32_t na = ends[i] - from;
    size_t j = i + 1 < runs ? i + 1 : 0;
    int32_t fromB = j ? ends[j - 1] : 0;
    Point2D* b = base + fromB;
    if (Distance2D(a[0], a[na - 1]) > 0.1) {
      TrimRuns(a, na, b, ends[j] - fromB, s);
    } else {
      if (i > 0)
        for (int32_t k = 0; k < na - 1; ++k)
          a[k] = base[from - 1];
      a[na - 1] = b[0];
    }
  }
}

// The box of each run, joined in order as the box of the envelope's curves is.
RealRect RunsBox(const Point2D* points, const int32_t* ends, size_t runs) {
  RealRect box;
  int32_t from = 0;
  for (size_t i = 0; i < runs; ++i) {
    RealRect r{points[from].x, points[from].y, points[from].x, points[from].y};
    for (int32_t k = from + 1; k < ends[i]; ++k)
      ExtendRealRect(points[k], r);
    if (i == 0)
      box = r;
    else
      UnionRealRect(r, box);
    from = ends[i];
  }
  return box;
}

// An outline's points gathered run by run finished as CalcDXFClipEnvelope finishes its
// curves: offset, then joined.
void FinishRuns(Point2D* points, const int32_t* ends, size_t runs, double offset,
                std::vector<Point2D>& scratch) {
  if (std::fabs(offset) > 1e-6) {
    int32_t from = 0;
    for (size_t i = 0; i < runs; ++i) {
      OffsetPoints(points + from, ends[i] - from, offset, scratch);
      from = ends[i];
    }
  }
  JoinRuns(points, ends, runs);
}

bool NewInsideFlat(const FlatEnvelope& e, const Point2D& p) {
  Point2D d = Subtract2D(e.head, p);
  if (Dot2D(d, d) < 1e-6) return true;
  return PointsWindRound(e.points.data(), e.points.size(), p);
}

bool InsideFlat(const FlatEnvelope& e, const Point2D& p) {
  if (e.points.empty()) return NewInsideFlat(e, p);
  int winding = 0;
  bool near = false;
  auto segment = [&](uint32_t k) { WindingStep(e.points[k - 1], e.points[k], p, winding, near); };
  if (e.bands > 0 && !std::isnan(p.y)) {
    int32_t b = BandOf(e, p.y);
    for (uint32_t i = e.bandStart[b]; i < e.bandStart[b + 1] && !near; ++i)
      segment(e.bandSegments[i]);
  } else {
    for (uint32_t k = 1; k < e.points.size() && !near; ++k)
      segment(k);
  }
  if (near || !e.closed) return NewInsideFlat(e, p);
  return winding != 0;
}

std::string FileNameOnly(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void ScalePoint(Point2D& p, double f) {
  p.x *= f;
  p.y *= f;
}

void ScaleCurveGeometry(Curve* c, double f) {
  if (PointArrayHeader* a = CurvePoints(c))
    for (int32_t i = 0; i < a->count; ++i)
      ScalePoint(a->points[i], f);
  ScalePoint(c->startPoint, f);
  ScalePoint(c->endPoint, f);
  if (c->textStyle) c->textStyle->height *= f;
}

// The piece of an arc that the clip envelope cut off stays an arc of the arc's radius.
void RestoreArcPiece(Curve*& list, Curve*& c) {
  GlobalToLocalArray(c);
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  double d = Distance2D(s, e);
  const PointArrayHeader* a = CurvePoints(c);
  Point2D m = a->points[(a->count + 1) / 2 - 1];
  if (d < 0.001 || std::fabs(m.y) < 1e-6) {
    LocalToGlobalArray(c, s, e, n);
    return;
  }
  double r = c->altRadius;
  double sag = r / d;
  if (sag * sag - 0.25 > 0) sag -= std::sqrt(sag * sag - 0.25);
  if (Distance2D(m, Point2D{0.5, 0}) > 0.5) sag = 2 * r / d - sag;
  LineCurveToSplineCurve(list, c, 3);
  c->spline.points[1] = {0.5, m.y < 0 ? -sag : sag};
  FitSpline(c->spline);
  LocalToGlobalArray(c, s, e, n);
}

// The cut points of a crossing at parameter t of a segment of length d.
void SetCutPoints(const Point2D& a, const Point2D& b, double t, EnvelopeCrossing& x) {
  x.t = t;
  x.hasBefore = x.hasAfter = false;
  double d = Distance2D(a, b);
  if (d <= 0.001) return;
  double dt = d * t;
  if (dt > 0.001) {
    x.hasBefore = true;
    x.before = Interpolate2D(a, b, (dt - 0.001) / d);
  }
  if (dt + 0.001 < d) {
    x.hasAfter = true;
    x.after = Interpolate2D(a, b, (dt + 0.001) / d);
  }
}

// A crossing parameter beyond its segment counts only right at the segment's end.
bool OutsideCounts(double param, const Point2D& x, const Point2D& from, const Point2D& to) {
  if (param >= 0 && param <= 1) return true;
  return Distance2D(x, param < 0 ? from : to) <= 0.0009;
}

// Whether segment a-b crosses envelope segment c-d, as FindEnvelopeCrossing counts it.
bool SegmentCrossing(const Point2D& a, const Point2D& b, const Point2D& r, const Point2D& c,
                     const Point2D& d, EnvelopeCrossing& crossing) {
  Point2D s = Subtract2D(c, d);
  double det = r.x * s.y - r.y * s.x;
  if (std::fabs(det) <= 1e-9) return false;
  Point2D q = Subtract2D(a, c);
  double t = (q.x * s.y - q.y * s.x) / det;
  double u = (q.x * r.y - q.y * r.x) / det;
  if (t < -1e-5 || t >= 1.00001 || u < -1e-5 || u >= 1.00001) return false;
  Point2D x{a.x + t * r.x, a.y + t * r.y};
  if (!OutsideCounts(t, x, a, b) || !OutsideCounts(u, x, c, d)) return false;
  SetCutPoints(a, b, t, crossing);
  return true;
}

bool FlatCrossing(const FlatEnvelope& e, const Point2D& a, const Point2D& b,
                  EnvelopeCrossing& crossing) {
  Point2D r = Subtract2D(a, b);
  int32_t from = 0;
  for (int32_t end : e.runEnds) {
    for (int32_t j = from + 1; j < end; ++j)
      if (SegmentCrossing(a, b, r, e.points[j - 1], e.points[j], crossing)) return true;
    from = end;
  }
  return false;
}

bool EntireCurveInFlat(const Curve* curve, const FlatEnvelope& e) {
  if (IsPointCurve(curve)) {
    if (!RealRectsOverlap(curve->box, e.box)) return false;
    const PointArrayHeader* a = CurvePoints(curve);
    for (int32_t i = 0; i < a->count; ++i)
      if (!PointInRealRect(a->points[i], e.box) || !InsideFlat(e, a->points[i])) return false;
    return a->count > 0;
  }
  return PointInRealRect(curve->startPoint, e.box) && InsideFlat(e, curve->startPoint);
}

void SetPointCount(Curve* c, int32_t count) {
  CurvePoints(c)->count = count;
  c->box = BoxOfPoints(CurvePoints(c));
}

// Cuts the curve wherever it crosses the envelope. Returns false when nothing of the curve
// is left (`successor` is then the curve that followed it); the pieces after each crossing
// follow it in the list.
bool CutAtEnvelope(Curve*& list, Curve*& c, const FlatEnvelope& envelope, Curve*& successor) {
  // Each segment can meet each envelope segment once; rounding on huge coordinates must not
  // make the walk find one crossing for ever.
  int32_t cutsLeft =
      2 * (CurvePoints(c)->count + static_cast<int32_t>(envelope.points.size())) + 16;
  int32_t i = 1;
  while (c && i < CurvePoints(c)->count) {
    const PointArrayHeader* a = CurvePoints(c);
    EnvelopeCrossing x;
    if (cutsLeft <= 0 || !FlatCrossing(envelope, a->points[i - 1], a->points[i], x)) {
      ++i;
      continue;
    }
    --cutsLeft;
    KillCurvePtr(c->altCurve);
    successor = c->next;
    Curve* piece = DivideCurve(list, c, i, x);
    if (piece) piece->available = 1;
    if (!c) return false;
    c->available = 1;
  }
  return c != nullptr;
}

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

// Appends a list at `tail`, the end of `head`, and moves `tail` to the new end.
void AppendList(Curve*& head, Curve*& tail, Curve* list) {
  if (!list) return;
  if (!head) {
    head = list;
    list->prev = nullptr;
  } else {
    if (!tail) tail = LastOf(head);
    tail->next = list;
    list->prev = tail;
  }
  tail = LastOf(list);
}

// `leftoverOrder`, when given, is the array of the leftovers and gets the dissolved curves too.
void DissolveNested(ClosedShape*& shapes, Curve*& leftovers, Curve*& leftoversTail, double clipSeam,
                    std::vector<Curve*>* leftoverOrder = nullptr) {
  std::vector<ClosedShape*> list;
  std::vector<RealRect> boxes;
  for (ClosedShape* s = shapes; s; s = s->next) {
    list.push_back(s);
    boxes.push_back(s->box);
  }
  const BoxGrid grid(boxes);
  // A dissolved shape no longer holds others, so of two equal shapes one stays: shape a goes
  // when it lies inside a later shape (none of which is dissolved yet when a is looked at)
  // or inside an earlier one that stayed. Which shapes hold which is found on all threads;
  // the earlier ones are settled in order afterwards.
  std::vector<uint8_t> dissolved(list.size(), 0);
  std::vector<std::vector<int32_t>> holders(list.size());
  parallel::For(list.size(), 16, [&](size_t begin, size_t end) {
    std::vector<int32_t> found;
    for (size_t a = begin; a < end; ++a) {
      grid.Collect(list[a]->box, found);
      for (int32_t b : found) {
        if (static_cast<size_t>(b) == a || !ShapeInsideShape(list[a], list[b], clipSeam)) continue;
        if (static_cast<size_t>(b) > a) {
          dissolved[a] = 1;
          break;
        }
        holders[a].push_back(b);
      }
    }
  });
  for (size_t a = 0; a < list.size(); ++a)
    for (int32_t b : holders[a])
      if (!dissolved[b]) {
        dissolved[a] = 1;
        break;
      }
  ClosedShape* prev = nullptr;
  for (size_t a = 0; a < list.size(); ++a) {
    ClosedShape* s = list[a];
    if (!dissolved[a]) {
      prev = s;
      continue;
    }
    if (leftoverOrder)
      for (Curve* c = s->curves; c; c = c->next)
        leftoverOrder->push_back(c);
    AppendList(leftovers, leftoversTail, s->curves);
    s->curves = nullptr;
    if (prev)
      prev->next = s->next;
    else
      shapes = s->next;
    delete s;
  }
}

// What the walk over a shape's curves left to do.
struct ShapeWalk {
  Curve* first = nullptr;
  Curve* last = nullptr;
  size_t curves = 0;
  uint8_t outline = 0;   // the curves' outline mark before the walk, when they all had one
  bool deferred = false; // their marks differed: they are marked when the panel is made
};

// The shape's box and its curves' boxes, the curves marked as outline, and the points of an
// outline of line curves gathered for its clip envelope (none for any other outline).
void WalkShape(ClosedShape* s, ShapeWalk& w, FlatEnvelope& e, std::vector<Point2D>& points,
               std::vector<int32_t>& ends) {
  points.clear();
  ends.clear();
  bool gather = true;
  RealRect box;
  w.first = s->curves;
  for (Curve* c = s->curves; c; c = c->next) {
    c->box = GlobalCurveBox(c);
    if (w.curves == 0) {
      box = c->box;
      w.outline = c->isOutline;
    } else {
      UnionRealRect(c->box, box);
      if (!w.deferred && c->isOutline != w.outline) {
        // Should the shape be dissolved, its curves must keep the marks they had.
        Curve* d = w.first;
        for (size_t k = 0; k < w.curves; ++k, d = d->next)
          d->isOutline = w.outline;
        w.deferred = true;
      }
    }
    if (!w.deferred) c->isOutline = 1;
    if (gather) {
      if (c->curveType == LineCurveType && c->line.count >= 2) {
        points.insert(points.end(), c->line.points, c->line.points + c->line.count);
        ends.push_back(static_cast<int32_t>(points.size()));
      } else {
        gather = false;
      }
    }
    ++w.curves;
    w.last = c;
  }
  s->box = box;
  if (gather && !ends.empty()) {
    e.points.assign(points.begin(), points.end());
    e.runEnds.assign(ends.begin(), ends.end());
  }
}

// The tracer hands its shapes over clockwise, but seams and the nest's gap are offset to the
// right of travel, which is outward only for an anticlockwise outline: every import route must
// give the same panel for the same drawing, whichever way it was drawn. Internal lines keep
// their direction.
void OrientOutlineAntiClockwise(Panel2D* p) {
  if (p->panelKind != OrdinaryPanel || !p->firstCurve || !p->firstCurve->isOutline) return;
  Curve* last = p->firstCurve;
  while (last->next && last->next->isOutline)
    last = last->next;
  if (!AntiClockwiseFirstCurve(p->firstCurve, last, false))
    ReverseCurves(p->firstCurve, last, false);
}

Panel2D* MakeImportPanel(bool nameFromFile, const std::string& fileName) {
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  panel->panelKind = BluePanel;
  panel->panelNumber = 0;
  if (nameFromFile) {
    std::string name = FileNameOnly(fileName);
    if (name.size() > 4) panel->name = new std::string(name.substr(0, name.size() - 4));
  }
  return panel;
}

} // namespace

namespace {

bool HasStandIn(uint8_t type) {
  return type == SplineCurveType || type == BSplineCurveType || type == CrossCurveType ||
         type == CircleCurveType;
}

// The line curve that stands in for a spline, B-spline, cross or circle, made from the curve
// alone; the curve itself is left in the list.
Curve* MakeStandIn(Curve* c) {
  uint8_t type = c->curveType;
  if (c->altCurve) ShowMsg("1 in createAltCurveList");
  Curve* line = nullptr;
  double r = 0;
  if (type == SplineCurveType || type == BSplineCurveType) {
    const PointArrayHeader* a = CurvePoints(c);
    if (type == SplineCurveType && a->count == 3) {
      bool side = false;
      Point2D centre;
      if (CircleCentre3Points(a->points[0], a->points[1], a->points[2], side, centre))
        r = Distance2D(a->points[0], centre);
    }
    GlobalToLocalArray(c);
    if (type == SplineCurveType) FitSpline(c->spline);
    line = createLineCurve(c, 0, false);
    line->tangentAtStart = line->tangentAtEnd = 0;
    Point2D s, e, n;
    GetCurveEnds(c, s, e, n);
    LocalToGlobalArray(c, s, e, n);
    LocalToGlobalArray(line, s, e, n);
  } else if (type == CrossCurveType) {
    line = newCurvePtr(LineCurveType, 0, c->penStyle, c->isOutline, 2, 1, 0, 0, nullptr);
    if (!line) OutOfRam();
    AddPtToLineCurve(line->line, c->startPoint, true);
    AddPtToLineCurve(line->line, c->startPoint, true);
    line->startPoint = line->endPoint = c->startPoint;
  } else {
    int32_t n = std::clamp(ArcStepBase(c->radius), 2, 98);
    line = newCurvePtr(LineCurveType, 0, c->penStyle, c->isOutline, n, 1, 0, 0, nullptr);
    if (!line) OutOfRam();
    for (int32_t k = 1; k <= n - 1; ++k) {
      double angle = 2 * M_PI * (k - 1) / (n - 2);
      Point2D p{c->startPoint.x + c->radius * std::cos(angle),
                c->startPoint.y + c->radius * std::sin(angle)};
      AddPtToLineCurve(line->line, p, true);
    }
    line->startPoint = FirstPt(line);
    line->endPoint = LastPt(line);
    r = c->radius;
  }
  // The stand-in keeps the pen (contour) of what it stands for: separation by colour
  // groups curves by it.
  if (type == CrossCurveType || type == CircleCurveType) line->contour = c->contour;
  line->workMark = c->workMark;
  line->firstDxfLayer = c->firstDxfLayer;
  c->firstDxfLayer = nullptr;
  line->altRadius = r;
  return line;
}

} // namespace

namespace {

// Blocks of fixed size, so that what a pass counts per block does not depend on how the
// loop shares the blocks out.
constexpr size_t OrderBlock = 2048;

// The entries of `from` split by `mark`, each part in order, on all threads.
void SplitMarked(const std::vector<Curve*>& from, const std::vector<uint8_t>& mark,
                 std::vector<Curve*>* marked, std::vector<Curve*>* unmarked) {
  size_t n = from.size();
  std::vector<size_t> before((n + OrderBlock - 1) / OrderBlock + 1, 0);
  parallel::ForPieces(n, OrderBlock, [&](size_t b, size_t begin, size_t end) {
    size_t k = 0;
    for (size_t i = begin; i < end; ++i)
      k += mark[i] != 0;
    before[b + 1] = k;
  });
  for (size_t b = 1; b < before.size(); ++b)
    before[b] += before[b - 1];
  if (marked) marked->resize(before.back());
  if (unmarked) unmarked->resize(n - before.back());
  parallel::ForPieces(n, OrderBlock, [&](size_t b, size_t begin, size_t end) {
    size_t yes = before[b], no = begin - before[b];
    for (size_t i = begin; i < end; ++i)
      if (mark[i]) {
        if (marked) (*marked)[yes] = from[i];
        ++yes;
      } else {
        if (unmarked) (*unmarked)[no] = from[i];
        ++no;
      }
  });
}

// TakeCurvesOfContour over the list's array: the curves of the contour go to `taken` (empty
// before) in reverse list order, as they are pushed there one by one, and `order` keeps the
// rest. When all have the contour the list is only turned round.
void TakeContourFromOrder(Curve*& list, std::vector<Curve*>& order, int32_t contour, Curve*& taken,
                          std::vector<Curve*>& takenOrder) {
  size_t n = order.size();
  std::vector<uint8_t> mark(n);
  std::vector<uint8_t> mixed((n + OrderBlock - 1) / OrderBlock, 0);
  parallel::ForPieces(n, OrderBlock, [&](size_t b, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      mark[i] = order[i]->contour == contour;
      if (!mark[i]) mixed[b] = 1;
    }
  });
  if (std::find(mixed.begin(), mixed.end(), 1) == mixed.end()) {
    takenOrder.resize(n);
    parallel::ForPieces(n, OrderBlock, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        Curve* c = order[i];
        std::swap(c->next, c->prev);
        takenOrder[n - 1 - i] = c;
      }
    });
    taken = n ? takenOrder[0] : nullptr;
    list = nullptr;
    order.clear();
    return;
  }
  std::vector<Curve*> rest;
  SplitMarked(order, mark, &takenOrder, &rest);
  std::reverse(takenOrder.begin(), takenOrder.end());
  order.swap(rest);
  LinkCurves(list, order);
  LinkCurves(taken, takenOrder);
}

// Appends `list`, whose curves are `listOrder`, after `tail`, the end of `head`, whose
// curves are `headOrder`; `listOrder` is used up.
void AppendOrder(Curve*& head, Curve*& tail, std::vector<Curve*>& headOrder, Curve* list,
                 std::vector<Curve*>& listOrder) {
  if (!list) return;
  if (!head) {
    head = list;
    list->prev = nullptr;
  } else {
    tail->next = list;
    list->prev = tail;
  }
  tail = listOrder.back();
  if (headOrder.empty())
    headOrder.swap(listOrder);
  else
    headOrder.insert(headOrder.end(), listOrder.begin(), listOrder.end());
  listOrder.clear();
}

} // namespace

void LinkCurves(Curve*& list, const std::vector<Curve*>& order) {
  size_t n = order.size();
  list = n ? order[0] : nullptr;
  parallel::ForPieces(n, OrderBlock, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      order[i]->prev = i ? order[i - 1] : nullptr;
      order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
    }
  });
}

void KeepCurves(std::vector<Curve*>& order, const std::vector<uint8_t>& keep) {
  std::vector<Curve*> kept;
  SplitMarked(order, keep, &kept, nullptr);
  order.swap(kept);
}

void CheckCurveOrder([[maybe_unused]] const Curve* list,
                     [[maybe_unused]] const std::vector<Curve*>& order,
                     [[maybe_unused]] const char* what) {
#ifndef NDEBUG
  size_t i = 0;
  const Curve* prev = nullptr;
  for (const Curve* c = list; c; prev = c, c = c->next, ++i)
    if (i >= order.size() || order[i] != c || c->prev != prev) {
      std::fprintf(stderr, "%s: the array is not the list at %zu\n", what, i);
      std::abort();
    }
  if (i != order.size()) {
    std::fprintf(stderr, "%s: the array holds %zu curves, the list %zu\n", what, order.size(), i);
    std::abort();
  }
#endif
}

void createAltCurveList(Curve*& list, std::vector<Curve*>* order) {
  if (order) {
    // The stand-ins are made on all threads, each put in its curve's place in the array at
    // once, and linked in where their curves were afterwards.
    std::vector<Curve*>& a = *order;
    CheckCurveOrder(list, a, "createAltCurveList");
    size_t n = a.size();
    std::vector<uint8_t> made(n, 0);
    parallel::For(n, 1024, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        Curve* c = a[i];
        if (!HasStandIn(c->curveType)) continue;
        Curve* line = MakeStandIn(c);
        line->altCurve = c;
        c->next = c->prev = nullptr;
        a[i] = line;
        made[i] = 1;
      }
    });
    parallel::ForPieces(n, OrderBlock, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        if (!made[i]) continue;
        Curve* c = a[i];
        c->prev = i ? a[i - 1] : nullptr;
        c->next = i + 1 < n ? a[i + 1] : nullptr;
        // A neighbour that was replaced too sets its own links.
        if (i && !made[i - 1]) a[i - 1]->next = c;
        if (i + 1 < n && !made[i + 1]) a[i + 1]->prev = c;
      }
    });
    list = n ? a[0] : nullptr;
    return;
  }
  // Each stand-in is made from its curve alone, so they are made on all threads and put in
  // their curves' places afterwards in list order.
  std::vector<Curve*> sources;
  for (Curve* c = list; c; c = c->next)
    if (HasStandIn(c->curveType)) sources.push_back(c);
  std::vector<Curve*> lines(sources.size());
  parallel::For(sources.size(), 256, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      lines[i] = MakeStandIn(sources[i]);
  });
  for (size_t i = 0; i < sources.size(); ++i) {
    ReplaceCurve(list, sources[i], lines[i]);
    lines[i]->altCurve = sources[i];
  }
}

void RestoreAltCurves(Curve*& list) {
  for (Curve* c = list; c;) {
    Curve* next = c->next;
    if (Curve* src = c->altCurve) {
      c->altCurve = nullptr;
      src->box = c->box;
      src->isOutline = c->isOutline;
      src->workMark = c->workMark;
      src->contour = c->contour;
      src->altRadius = 0;
      if (!src->firstDxfLayer) {
        src->firstDxfLayer = c->firstDxfLayer;
        c->firstDxfLayer = nullptr;
      }
      ReplaceCurve(list, c, src);
      KillCurvePtr(c);
      c = src;
    } else if (c->altRadius > 1 && c->curveType == LineCurveType && c->line.count > 2) {
      RestoreArcPiece(list, c);
    }
    c->altRadius = 0;
    c = next;
  }
}

namespace {

void ScaleCurveIncludingAlt(Curve* c) {
  constexpr double f = 25.4;
  ScaleCurveGeometry(c, f);
  // The radius of a cut arc piece must follow its points, or it comes back as a wrong arc.
  c->altRadius *= f;
  if (Curve* alt = c->altCurve) {
    switch (alt->curveType) {
    case SplineCurveType:
    case BSplineCurveType:
    case CrossCurveType:
      ScaleCurveGeometry(alt, f);
      break;
    case CircleCurveType:
      ScaleCurveGeometry(alt, f);
      alt->radius *= f;
      break;
    default:
      ShowMsg("1 in ScaleCurveListIncludingAlt");
    }
  }
}

} // namespace

void ScaleCurveListIncludingAlt(Curve* list, const std::vector<Curve*>* order) {
  uint8_t units = DXFUnits.get();
  if (units == 0) return;
  if (units != 1) {
    ShowMsg("preferences.DXFUnits <> 1");
    return;
  }
  if (order) {
    // Each curve is scaled on its own; a message waits for the loop and comes in list order.
    CheckCurveOrder(list, *order, "ScaleCurveListIncludingAlt");
    const std::vector<Curve*>& a = *order;
    parallel::For(a.size(), 1024, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        ScaleCurveIncludingAlt(a[i]);
    });
    return;
  }
  for (Curve* c = list; c; c = c->next)
    ScaleCurveIncludingAlt(c);
}

void FreeImportCurves() {
  KillCurveList(ImportCurves);
}

void TextToPanelName(Panel2D* panel) {
  if (!panel) return;
  const std::string* found = nullptr;
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    if (c->hasText && c->text && c->text->size() < 20) found = c->text;
  if (!found) return;
  std::string name = *found;
  delete panel->name;
  panel->name = new std::string(name);
  panel->panelNumber = 0;
}

Panel2D* NewImportPanel(bool nameFromFile, const std::string& fileName) {
  Panel2D* panel = MakeImportPanel(nameFromFile, fileName);
  if (!NestList) {
    NestList = panel;
  } else {
    Panel2D* last = NestList;
    while (last->next)
      last = last->next;
    last->next = panel;
  }
  return panel;
}

void AddCurveListToEndOfFirstCurve(Curve* curves, Curve*& list) {
  if (!curves) return;
  if (!list) {
    list = curves;
    curves->prev = nullptr;
    return;
  }
  Curve* last = LastOf(list);
  if (!last) {
    ShowMsg("1 in AddCurveListToEndOfFirstCurve");
    return;
  }
  last->next = curves;
  curves->prev = last;
}

void TakeCurvesOfContour(Curve*& list, int32_t contour, Curve*& taken) {
  for (Curve* c = list; c;) {
    Curve* next = c->next;
    if (c->contour == contour) {
      Unlink(list, c);
      c->next = taken;
      if (taken) taken->prev = c;
      taken = c;
    }
    c = next;
  }
}

void MoveCurveToList(Curve*& from, Curve* curve, Curve*& to) {
  if (!curve) return;
  Unlink(from, curve);
  Curve* tail = LastOf(to);
  LinkAtEnd(to, tail, curve);
}

void DissolveNestedShapes(ClosedShape*& shapes, Curve*& leftovers, double clipSeam) {
  Curve* tail = LastOf(leftovers);
  DissolveNested(shapes, leftovers, tail, clipSeam);
}

bool OutlineEnvelopePoints(const Curve* curves, double offset, std::vector<Point2D>& points,
                           std::vector<int32_t>& runEnds) {
  points.clear();
  runEnds.clear();
  for (const Curve* c = curves; c && c->isOutline; c = c->next) {
    if (c->curveType != LineCurveType || c->line.count < 2) {
      points.clear();
      runEnds.clear();
      return false;
    }
    points.insert(points.end(), c->line.points, c->line.points + c->line.count);
    runEnds.push_back(static_cast<int32_t>(points.size()));
  }
  if (runEnds.empty()) return false;
  std::vector<Point2D> scratch;
  FinishRuns(points.data(), runEnds.data(), runEnds.size(), offset, scratch);
  return true;
}

void CalcDXFClipEnvelope(const Curve* curves, Curve*& envelope, double offset) {
  if (envelope) {
    ShowMsg("0 in CalcDXFClipEnvelope");
    KillCurveList(envelope);
  }
  Curve* tail = nullptr;
  for (const Curve* c = curves; c && c->isOutline; c = c->next) {
    Curve* copy = nullptr;
    if (c->curveType == LineCurveType) {
      // The envelope is scratch: it needs the points only.
      copy = newCurvePtr(LineCurveType, 0, c->penStyle, 1, c->line.count, 1, 0, 0, nullptr);
      if (!copy) OutOfRam();
      std::copy(c->line.points, c->line.points + c->line.count, copy->line.points);
      copy->line.count = c->line.count;
      copy->startPoint = c->startPoint;
      copy->endPoint = c->endPoint;
    } else if (c->curveType == SplineCurveType || c->curveType == BSplineCurveType) {
      Curve* work = DuplicateCurve(c);
      GlobalToLocalArray(work);
      if (work->curveType == SplineCurveType) FitSpline(work->spline);
      copy = createLineCurve(work, 0, false);
      Point2D s, e, n;
      GetCurveEnds(work, s, e, n);
      LocalToGlobalArray(copy, s, e, n);
      KillCurvePtr(work);
    } else {
      ShowMsg("2 in CalcDXFClipEnvelope");
      continue;
    }
    KillCurvePtr(copy->altCurve);
    KillLayerIndexList(copy);
    if (std::fabs(offset) > 1e-6) OffsetLineCurve(copy, offset);
    copy->isOutline = 1;
    LinkAtEnd(envelope, tail, copy);
  }
  if (!envelope || !envelope->next) return;
  for (Curve* c = envelope; c; c = c->next) {
    Curve* d = c->next ? c->next : envelope;
    PointArrayHeader* a = CurvePoints(c);
    if (a->count < 1) continue;
    if (Distance2D(FirstPt(c), LastPt(c)) > 0.1) {
      TrimCurvesAtIntersection(c, d, true, true);
    } else {
      // A curve that closes in itself bridges from its neighbour before to the one after.
      if (c->prev)
        for (int32_t i = 0; i < a->count - 1; ++i)
          a->points[i] = LastPt(c->prev);
      if (CurvePoints(d)->count > 0) a->points[a->count - 1] = FirstPt(d);
    }
  }
}

bool EntireCurveInEnvelope(const Curve* curve, const Curve* envelope, const RealRect& envelopeBox) {
  if (!envelope) {
    ShowMsg("1 in EntireCurveInEnvelope");
    return false;
  }
  if (!curve) {
    ShowMsg("2 in EntireCurveInEnvelope");
    return false;
  }
  if (IsPointCurve(curve)) {
    if (!RealRectsOverlap(curve->box, envelopeBox)) return false;
    const PointArrayHeader* a = CurvePoints(curve);
    // A point outside the envelope's box cannot be inside it nor on it.
    for (int32_t i = 0; i < a->count; ++i)
      if (!PointInRealRect(a->points[i], envelopeBox) || !InsideEnvelope(envelope, a->points[i]))
        return false;
    return a->count > 0;
  }
  return PointInRealRect(curve->startPoint, envelopeBox) &&
         InsideEnvelope(envelope, curve->startPoint);
}

bool FindEnvelopeCrossing(const Curve* envelope, const Point2D& a, const Point2D& b,
                          EnvelopeCrossing& crossing) {
  Point2D r = Subtract2D(a, b);
  for (const Curve* e = envelope; e; e = e->next) {
    const PointArrayHeader* pa = CurvePoints(e);
    if (!pa) continue;
    for (int32_t j = 1; j < pa->count; ++j)
      if (SegmentCrossing(a, b, r, pa->points[j - 1], pa->points[j], crossing)) return true;
  }
  return false;
}

Curve* DivideCurve(Curve*& list, Curve*& curve, int32_t segment, const EnvelopeCrossing& crossing) {
  PointArrayHeader* a = CurvePoints(curve);
  int32_t n = a->count;
  int32_t i = segment;
  if (i == 1 && !crossing.hasBefore) {
    if (crossing.hasAfter) {
      a->points[0] = crossing.after;
      SetPointCount(curve, n);
    } else if (n < 3) {
      RemoveCurve(list, curve);
      return nullptr;
    } else {
      for (int32_t k = 1; k < n; ++k)
        a->points[k - 1] = a->points[k];
      SetPointCount(curve, n - 1);
    }
    return nullptr;
  }
  if (i == n - 1 && !crossing.hasAfter) {
    if (crossing.hasBefore) {
      a->points[n - 1] = crossing.before;
      SetPointCount(curve, n);
    } else {
      if (n - 1 < 2) ShowMsg("0 in DivideCurve");
      SetPointCount(curve, n - 1);
    }
    if (a->count < 2) RemoveCurve(list, curve);
    return nullptr;
  }
  Curve* rest = DuplicateCurve(curve);
  PointArrayHeader* b = CurvePoints(rest);
  // First part: points 1..i and the cut point before the crossing.
  int32_t first = i;
  if (crossing.hasBefore) a->points[first++] = crossing.before;
  if (first < 2) {
    ShowMsg("1 in DivideCurve");
    a->points[1] = a->points[0];
    first = 2;
  }
  SetPointCount(curve, first);
  curve->tangentAtStart = curve->tangentAtEnd = 0;
  // Second part: the cut point after the crossing, then points i+1..n.
  std::vector<Point2D> tail;
  if (crossing.hasAfter) tail.push_back(crossing.after);
  for (int32_t k = i; k < n; ++k)
    tail.push_back(b->points[k]);
  if (tail.size() < 2) {
    ShowMsg("2 in DivideCurve");
    tail.push_back(tail.empty() ? b->points[n - 1] : tail.front());
    if (tail.size() < 2) tail.push_back(tail.front());
  }
  if (static_cast<int32_t>(tail.size()) > b->capacity) {
    FreePointArray(*b);
    NewLine(0, static_cast<int32_t>(tail.size()), rest->line, 0);
  }
  for (size_t k = 0; k < tail.size(); ++k)
    b->points[k] = tail[k];
  SetPointCount(rest, static_cast<int32_t>(tail.size()));
  InsertCurveAfter(rest, curve);
  return rest;
}

namespace {

// DistributeCurvesToPanels over the panels' envelopes laid out flat. `tails` holds the last
// curve of each panel, `table` the leftovers in list order (used up).
void DistributeToEnvelopes(Curve*& leftovers, const std::vector<Panel2D*>& panels,
                           const std::vector<FlatEnvelope>& envelopes, std::vector<Curve*> tails,
                           std::vector<Curve*> table) {
  std::vector<RealRect> boxes;
  for (size_t k = 0; k < panels.size(); ++k) {
    // A panel without an envelope holds nothing; its empty box is never met.
    boxes.push_back(envelopes[k].present ? envelopes[k].box : RealRect{1, 1, -1, -1});
  }
  const BoxGrid grid(boxes);
  // Each curve goes to the first panel, in panel order, whose envelope holds it whole. The
  // first time round each curve also gets its box and loses its mark. Where a curve goes
  // depends on the curve and the envelopes only, so the curves are looked at on all threads;
  // each panel then takes its curves in list order, the panels side by side, and `table`
  // keeps the curves no panel took (their links are left for the caller to set).
  std::vector<int32_t> target;
  auto moveInside = [&](bool markedOnly) {
    target.assign(table.size(), -1);
    parallel::For(table.size(), 256, [&](size_t begin, size_t end) {
      std::vector<int32_t> found;
      for (size_t i = begin; i < end; ++i) {
        Curve* c = table[i];
        if (!markedOnly) {
          c->box = GlobalCurveBox(c);
          c->available = 0;
        } else if (!c->available) {
          continue;
        }
        grid.Collect(c->box, found);
        for (int32_t k : found)
          if (envelopes[k].present && EntireCurveInFlat(c, envelopes[k])) {
            target[i] = k;
            break;
          }
      }
    });
    std::vector<size_t> start(panels.size() + 1, 0);
    size_t moved = 0;
    for (int32_t k : target)
      if (k >= 0) {
        ++start[k + 1];
        ++moved;
      }
    for (size_t k = 0; k < panels.size(); ++k)
      start[k + 1] += start[k];
    std::vector<Curve*> byPanel(moved);
    std::vector<Curve*> rest;
    rest.reserve(table.size() - moved);
    {
      std::vector<size_t> at(start.begin(), start.end() - 1);
      for (size_t i = 0; i < table.size(); ++i)
        if (int32_t k = target[i]; k >= 0)
          byPanel[at[k]++] = table[i];
        else
          rest.push_back(table[i]);
    }
    parallel::For(panels.size(), 16, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k)
        for (size_t j = start[k]; j < start[k + 1]; ++j) {
          Curve* c = byPanel[j];
          c->isOutline = 0;
          LinkAtEnd(panels[k]->firstCurve, tails[k], c);
        }
    });
    table.swap(rest);
  };
  moveInside(false);
  // Each leftover is cut on its own, as a list of its own that its pieces join, so the
  // leftovers are cut on all threads and their pieces put together in list order afterwards.
  std::vector<size_t> pieceCount(table.size() + 1, 0);
  parallel::For(table.size(), 256, [&](size_t begin, size_t end) {
    std::vector<int32_t> candidates;
    for (size_t i = begin; i < end; ++i) {
      Curve*& list = table[i];
      list->prev = list->next = nullptr;
      for (Curve* c = list; c;) {
        Curve* after = c->next;
        bool kept = true;
        if (IsPointCurve(c)) {
          grid.Collect(c->box, candidates);
          for (int32_t k : candidates) {
            const FlatEnvelope& e = envelopes[k];
            if (!e.present || !RealRectsOverlap(e.box, c->box)) continue;
            if (!CutAtEnvelope(list, c, e, after)) {
              kept = false;
              break;
            }
          }
        }
        c = kept ? c->next : after;
      }
      size_t count = 0;
      for (Curve* c = list; c; c = c->next)
        ++count;
      pieceCount[i + 1] = count;
    }
  });
  for (size_t i = 0; i < table.size(); ++i)
    pieceCount[i + 1] += pieceCount[i];
  std::vector<Curve*> pieces(pieceCount.back());
  parallel::For(table.size(), 1024, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      size_t at = pieceCount[i];
      for (Curve* c = table[i]; c; c = c->next)
        pieces[at++] = c;
    }
  });
  table.swap(pieces);
  pieces = std::vector<Curve*>();
  moveInside(true);
  LinkCurves(leftovers, table);
}

} // namespace

void DistributeCurvesToPanels(Curve*& leftovers, Panel2D* first, Panel2D* end) {
  std::vector<Panel2D*> panels;
  Arena arena;
  std::vector<FlatEnvelope> envelopes;
  std::vector<uint32_t> scratch;
  std::vector<Curve*> tails;
  for (Panel2D* p = first; p && p != end; p = p->next) {
    panels.push_back(p);
    tails.push_back(LastOf(p->firstCurve));
    envelopes.push_back(Flatten(p->envelopeList, p->envelopeBox, scratch, &arena));
  }
  std::vector<Curve*> table;
  for (Curve* c = leftovers; c; c = c->next)
    table.push_back(c);
  DistributeToEnvelopes(leftovers, panels, envelopes, std::move(tails), std::move(table));
}

void NumberImportContours(Curve* curves) {
  Curve* c = curves;
  for (; c && c->isOutline; c = c->next)
    c->contour = 0;
  int32_t n = 1;
  for (; c; c = c->next) {
    c->isOutline = 0;
    c->contour = n;
    Curve* d = c->next;
    bool joined = d && IsPointCurve(c) && IsPointCurve(d) && CurvePoints(c)->count > 0 &&
                  CurvePoints(d)->count > 0 && Equal2DTol(LastPt(c), FirstPt(d), 0.1);
    if (!joined && n < MaxContourNumber) ++n;
  }
}

void ClearOutlineCutStyle(Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (c->isOutline) c->penStyle = PenPlot;
}

void SeparateClosedShapes(bool separate, bool cutOnly, bool multiColour, double maxGap,
                          double clipSeam, double smoothAngle, bool nameFromFile,
                          const std::string& fileName, bool combineLines, bool& bluePanelMade,
                          bool& selfOverlapFound, std::vector<Curve*>* order) {
  bluePanelMade = false;
  selfOverlapFound = false;
  if (!ImportCurves) return;
  parallel::Team workers; // joined when the separation returns
  Panel2D* kept = NestList;
  NestList = nullptr;

  // The curves go from step to step as arrays in list order as well, so that a list of
  // millions is walked once at most.
  std::vector<Curve*> curves;
  if (order) {
    CheckCurveOrder(ImportCurves, *order, "SeparateClosedShapes");
    curves.swap(*order);
    order->clear();
  } else {
    for (Curve* c = ImportCurves; c; c = c->next)
      curves.push_back(c);
  }
  ClosedShape* shapes = nullptr;
  ClosedShape* lastShape = nullptr;
  Curve* leftovers = nullptr;
  Curve* leftoversTail = nullptr;
  std::vector<Curve*> leftoverOrder;
  int32_t counter = -1;
  // Curves that close in themselves make no shape, but they are drawing all the same: they
  // stay with the leftovers instead of being lost.
  auto trace = [&](Curve*& list, std::vector<Curve*>& source, bool cut, double tolerance) {
    ClosedShape* found = nullptr;
    Curve* target = nullptr;
    Curve* dropped = nullptr;
    KivOrders orders;
    orders.source.swap(source);
    source.clear();
    kivClosed(list, cut, found, tolerance, target, counter, &dropped, &orders);
    CheckCurveOrder(target, orders.target, "kivClosed target");
    CheckCurveOrder(dropped, orders.dropped, "kivClosed dropped");
    AppendOrder(leftovers, leftoversTail, leftoverOrder, target, orders.target);
    AppendOrder(leftovers, leftoversTail, leftoverOrder, dropped, orders.dropped);
    if (!found) return;
    if (lastShape)
      lastShape->next = found;
    else
      shapes = found;
    for (lastShape = found; lastShape->next;)
      lastShape = lastShape->next;
  };
  if (!separate) {
    trace(ImportCurves, curves, false, 0.1);
    for (ClosedShape* s = shapes; s; s = s->next) {
      for (Curve* c = s->curves; c; c = c->next)
        leftoverOrder.push_back(c);
      AppendList(leftovers, leftoversTail, s->curves);
      s->curves = nullptr;
    }
    KillClosedShapeList(shapes);
  } else if (multiColour) {
    trace(ImportCurves, curves, cutOnly, maxGap);
  } else {
    while (ImportCurves) {
      Curve* colour = nullptr;
      std::vector<Curve*> colourOrder;
      TakeContourFromOrder(ImportCurves, curves, ImportCurves->contour, colour, colourOrder);
      trace(colour, colourOrder, cutOnly, maxGap);
      KillCurveList(colour);
    }
  }

  // One walk over each shape's curves gives their boxes, marks them as outline and gathers
  // the points of its clip envelope; the shapes' curves are their own, so the shapes are
  // walked on all threads.
  Arena arena;
  std::vector<ClosedShape*> walked;
  for (ClosedShape* s = shapes; s; s = s->next)
    walked.push_back(s);
  std::vector<ShapeWalk> walks(walked.size());
  std::vector<FlatEnvelope> flat;
  flat.reserve(walked.size());
  for (size_t i = 0; i < walked.size(); ++i)
    flat.emplace_back(&arena);
  parallel::For(walked.size(), 64, [&](size_t begin, size_t end) {
    std::vector<Point2D> gatherPoints;
    std::vector<int32_t> gatherEnds;
    for (size_t i = begin; i < end; ++i)
      WalkShape(walked[i], walks[i], flat[i], gatherPoints, gatherEnds);
  });
  DissolveNested(shapes, leftovers, leftoversTail, clipSeam, &leftoverOrder);
  // The curves of a dissolved shape are no outline after all.
  size_t at = 0;
  auto dissolvedUpTo = [&](const ClosedShape* kept) {
    for (; at < walked.size() && walked[at] != kept; ++at) {
      const ShapeWalk& w = walks[at];
      if (w.deferred || w.outline == 1) continue;
      Curve* c = w.first;
      for (size_t k = 0; k < w.curves; ++k, c = c->next)
        c->isOutline = w.outline;
    }
  };
  std::vector<size_t> shapeOf;
  for (ClosedShape* s = shapes; s; s = s->next) {
    dissolvedUpTo(s);
    shapeOf.push_back(at++);
  }
  dissolvedUpTo(nullptr);

  Panel2D* tail = nullptr;
  auto append = [&](Panel2D* panel) {
    if (tail)
      tail->next = panel;
    else
      NestList = panel;
    tail = panel;
  };
  size_t index = 0;
  std::vector<Curve*> tails;
  for (ClosedShape* s = shapes; s; s = s->next, ++index) {
    Panel2D* panel = MakeImportPanel(nameFromFile, fileName);
    append(panel);
    panel->panelKind = OrdinaryPanel;
    if (s->selfOverlap) {
      panel->colour = RedPanelColour;
      selfOverlapFound = true;
    }
    panel->firstCurve = s->curves;
    s->curves = nullptr;
    if (walks[shapeOf[index]].deferred)
      for (Curve* c = panel->firstCurve; c; c = c->next)
        c->isOutline = 1;
    tails.push_back(walks[shapeOf[index]].last);
    panel->box = s->box;
  }
  KillClosedShapeList(shapes);
  walks.clear();
  walks.shrink_to_fit();

  // An envelope that has to go through curves is laid out flat as soon as it is made, so
  // that the envelopes of all the panels never stand as curves at once. Each panel's
  // envelope is its own, so they are made on all threads.
  std::vector<Panel2D*> panels;
  for (Panel2D* p = NestList; p; p = p->next)
    panels.push_back(p);
  std::vector<FlatEnvelope> envelopes(panels.size());
  parallel::For(panels.size(), 64, [&](size_t begin, size_t end) {
    std::vector<Point2D> offsetScratch;
    std::vector<uint32_t> bandScratch;
    for (size_t i = begin; i < end; ++i) {
      Panel2D* p = panels[i];
      double offset = p->colour == RedPanelColour ? 0 : clipSeam;
      FlatEnvelope& e = flat[shapeOf[i]];
      if (!e.runEnds.empty()) {
        FinishRuns(e.points.data(), e.runEnds.data(), e.runEnds.size(), offset, offsetScratch);
        e.present = true;
        e.head = e.points[0];
        e.box = p->envelopeBox = RunsBox(e.points.data(), e.runEnds.data(), e.runEnds.size());
        IndexBands(e, bandScratch);
        envelopes[i] = std::move(e);
        continue;
      }
      CalcDXFClipEnvelope(p->firstCurve, p->envelopeList, offset);
      if (p->envelopeList) p->envelopeBox = ListBox(p->envelopeList);
      envelopes[i] = Flatten(p->envelopeList, p->envelopeBox, bandScratch, &arena);
      KillCurveList(p->envelopeList);
    }
  });
  flat.clear();
  flat.shrink_to_fit();
  DistributeToEnvelopes(leftovers, panels, envelopes, std::move(tails), std::move(leftoverOrder));
  envelopes.clear();
  envelopes.shrink_to_fit();

  if (leftovers) {
    Panel2D* blue = MakeImportPanel(nameFromFile, fileName);
    append(blue);
    blue->firstCurve = leftovers;
    leftovers = nullptr;
    RenumberContours(blue->firstCurve, 1, 0);
    blue->colour = BluePanelColour;
    bluePanelMade = true;
    panels.push_back(blue);
  }

  // Every panel's curves are its own: the panels are finished on all threads.
  parallel::For(panels.size(), 16, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Panel2D* p = panels[i];
      RestoreAltCurves(p->firstCurve);
      OrientOutlineAntiClockwise(p);
      NumberImportContours(p->firstCurve);
      if (combineLines) CombineLineCurves(p->firstCurve, smoothAngle);
      for (Curve* c = p->firstCurve; c; c = c->next) {
        if (!IsPointCurve(c)) continue;
        GlobalToLocalArray(c);
        if (c->curveType == SplineCurveType) {
          if (RemoveClosePoints(c->spline.points, c->spline.count))
            DebugWarn("kiv: spline points too close");
          FitSpline(c->spline);
        }
      }
      ClearOutlineCutStyle(p);
    }
  });

  Panel2D* added = NestList;
  NestList = kept;
  if (!NestList) {
    NestList = added;
  } else {
    Panel2D* last = NestList;
    while (last->next)
      last = last->next;
    last->next = added;
  }
}
