#include "panels/import/Separate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Globals.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/Spline.h"
#include "panels/Envelopes.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/import/SeparateParts.h"

namespace separation {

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

namespace {

// A joint is held once only where both runs hold the same bits: 0 and -0 compare equal but
// need not give the same boxes.
bool SameBits(const Point2D& a, const Point2D& b) {
  return std::memcmp(&a, &b, sizeof(Point2D)) == 0;
}

} // namespace

int32_t BandOf(const FlatEnvelope& e, double y) {
  double k = std::floor((y - e.bandLo) * e.bandsPerUnit);
  if (!(k > 0)) return 0;
  if (k >= e.bands - 1) return e.bands - 1;
  return static_cast<int32_t>(k);
}

// A segment that reaches over more bands than this goes to the envelope's tall segments,
// while there are fewer than TallSegments of them, so that a test looks at only a few more
// segments than its band's.
constexpr int32_t TallBands = 8;
constexpr size_t TallSegments = 8;
// Points per band: which segments a test looks at depends on the band count, its answer not.
constexpr size_t PointsPerBand = 4;

// The band index of an envelope whose points and box are in place.
void IndexBands(FlatEnvelope& e, std::vector<uint32_t>& at, double reach) {
  e.tall.clear();
  size_t n = e.points.size();
  e.closed = n > 0 && Distance2D(e.points.front(), e.points.back()) <= 1e-9;
  if (n < 2) return;
  int32_t bands = static_cast<int32_t>(std::clamp<size_t>(n / PointsPerBand, 1, 1024));
  e.bandLo = e.box.yMin;
  double step = (e.box.yMax - e.box.yMin) / bands;
  e.bandsPerUnit = 1 / step;
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(e.bandsPerUnit) ||
      !std::isfinite(e.bandLo))
    return;
  e.bands = bands;
  // The reach of a segment as its tests take it; one that is not a number meets all.
  auto range = [&](size_t k, int32_t& from, int32_t& to) {
    double lo = std::min(e.points[k - 1].y, e.points[k].y) - reach;
    double hi = std::max(e.points[k - 1].y, e.points[k].y) + reach;
    if (std::isnan(lo) || std::isnan(hi)) {
      from = 0;
      to = e.bands - 1;
    } else {
      from = BandOf(e, lo);
      to = BandOf(e, hi);
    }
  };
  // Each segment's first and last band, then where each band's entries go next.
  at.resize(2 * (n - 1) + static_cast<size_t>(bands));
  e.bandStart.assign(static_cast<size_t>(bands) + 1, 0);
  for (size_t k = 1; k < n; ++k) {
    int32_t from, to;
    range(k, from, to);
    if (to - from >= TallBands && e.tall.size() < TallSegments) {
      e.tall.push_back(static_cast<uint32_t>(k));
      // In no band.
      from = 1;
      to = 0;
    }
    at[2 * (k - 1)] = static_cast<uint32_t>(from);
    at[2 * (k - 1) + 1] = static_cast<uint32_t>(to);
    for (int32_t b = from; b <= to; ++b)
      ++e.bandStart[b + 1];
  }
  for (int32_t b = 0; b < bands; ++b)
    e.bandStart[b + 1] += e.bandStart[b];
  e.bandSegments.resize(e.bandStart[bands]);
  uint32_t* next = at.data() + 2 * (n - 1);
  std::copy(e.bandStart.begin(), e.bandStart.end() - 1, next);
  for (size_t k = 1; k < n; ++k)
    for (uint32_t b = at[2 * (k - 1)]; b <= at[2 * (k - 1) + 1]; ++b)
      e.bandSegments[next[b]++] = static_cast<uint32_t>(k);
}

FlatEnvelope Flatten(const Curve* envelope, const RealRect& box, std::vector<uint32_t>& scratch,
                     Arena* arena) {
  FlatEnvelope e(arena);
  if (!envelope) return e;
  e.present = true;
  e.box = box;
  const PointArrayHeader* h = CurvePoints(envelope);
  e.head = h && h->count > 0 ? h->points[0] : envelope->startPoint;
  // An envelope of straight pieces, each starting where the one before ends, has its
  // joints held once.
  size_t runs = 0;
  const Point2D* last = nullptr;
  e.sharedJoints = true;
  for (const Curve* c = envelope; c && e.sharedJoints; c = c->next, ++runs) {
    const PointArrayHeader* a = CurvePoints(c);
    e.sharedJoints = a && a->count == 2 && (!last || SameBits(*last, a->points[0]));
    if (e.sharedJoints) last = &a->points[1];
  }
  if (e.sharedJoints) {
    e.points.reserve(runs + 1);
    e.points.push_back(h->points[0]);
    for (const Curve* c = envelope; c; c = c->next)
      e.points.push_back(CurvePoints(c)->points[1]);
    IndexBands(e, scratch, 1e-3);
    return e;
  }
  for (const Curve* c = envelope; c; c = c->next) {
    if (const PointArrayHeader* a = CurvePoints(c))
      e.points.insert(e.points.end(), a->points, a->points + std::max(a->count, 0));
    e.runEnds.push_back(static_cast<int32_t>(e.points.size()));
  }
  IndexBands(e, scratch, 1e-3);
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

namespace {

// Where each run of an envelope's points lies: one after another up to its `ends` entry, or,
// with shared joints, run i as points i and i + 1.
struct RunLayout {
  Point2D* base;
  const int32_t* ends;
  size_t count;
  bool shared;
  Point2D* Start(size_t i) const { return shared ? base + i : base + (i ? ends[i - 1] : 0); }
  int32_t Size(size_t i) const { return shared ? 2 : ends[i] - (i ? ends[i - 1] : 0); }
};

RunLayout LayoutOf(FlatEnvelope& e) {
  return {e.points.data(), e.runEnds.data(), e.Runs(), e.sharedJoints};
}

// The joints of CalcDXFClipEnvelope on envelope runs, every run of two points or more: each
// run trimmed against its successor (the first follows the last), or, when it ends where it
// starts, made a bridge from the run before to the one after. A shared joint is written once
// with what both its copies would get: a trim sets a's last point and b's first together,
// and a bridge leaves both as they are.
void JoinRuns(const RunLayout& runs) {
  if (runs.count < 2) return;
  const double s = DebugOn() ? 0.1 : 1.0;
  for (size_t i = 0; i < runs.count; ++i) {
    Point2D* a = runs.Start(i);
    int32_t na = runs.Size(i);
    size_t j = i + 1 < runs.count ? i + 1 : 0;
    Point2D* b = runs.Start(j);
    if (Distance2D(a[0], a[na - 1]) > 0.1) {
      TrimRuns(a, na, b, runs.Size(j), s);
    } else {
      if (i > 0) {
        const Point2D before = runs.Start(i - 1)[runs.Size(i - 1) - 1];
        for (int32_t k = 0; k < na - 1; ++k)
          a[k] = before;
      }
      a[na - 1] = b[0];
    }
  }
}

// The box of each run, joined in order as the box of the envelope's curves is.
RealRect BoxOfRuns(const RunLayout& runs) {
  RealRect box;
  for (size_t i = 0; i < runs.count; ++i) {
    const Point2D* p = runs.Start(i);
    RealRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int32_t k = 1; k < runs.Size(i); ++k)
      ExtendRealRect(p[k], r);
    if (i == 0)
      box = r;
    else
      UnionRealRect(r, box);
  }
  return box;
}

// Shared joints laid out run after run again, for work that moves a run's ends apart.
void SeparateJoints(FlatEnvelope& e) {
  if (!e.sharedJoints) return;
  size_t runs = e.Runs();
  ArenaVector<Point2D> points(e.points.get_allocator());
  points.reserve(2 * runs);
  e.runEnds.reserve(runs);
  for (size_t i = 0; i < runs; ++i) {
    points.push_back(e.points[i]);
    points.push_back(e.points[i + 1]);
    e.runEnds.push_back(static_cast<int32_t>(points.size()));
  }
  e.points.swap(points);
  e.sharedJoints = false;
}

} // namespace

RealRect RunsBox(const Point2D* points, const int32_t* ends, size_t runs) {
  return BoxOfRuns({const_cast<Point2D*>(points), ends, runs, false});
}

void LayOutRuns(FlatEnvelope& e, const std::vector<Point2D>& points,
                const std::vector<int32_t>& ends) {
  bool shared = !ends.empty();
  for (size_t i = 0; shared && i < ends.size(); ++i)
    shared = ends[i] == static_cast<int32_t>(2 * (i + 1)) &&
             (i == 0 || SameBits(points[2 * i - 1], points[2 * i]));
  e.sharedJoints = shared;
  e.runEnds.clear();
  e.points.clear();
  if (!shared) {
    e.points.assign(points.begin(), points.end());
    e.runEnds.assign(ends.begin(), ends.end());
    return;
  }
  e.points.reserve(ends.size() + 1);
  e.points.push_back(points[0]);
  for (size_t i = 0; i < ends.size(); ++i)
    e.points.push_back(points[2 * i + 1]);
}

RealRect FinishEnvelopeRuns(FlatEnvelope& e, double offset, std::vector<Point2D>& scratch) {
  if (std::fabs(offset) > 1e-6) {
    SeparateJoints(e);
    FinishRuns(e.points.data(), e.runEnds.data(), e.runEnds.size(), offset, scratch);
  } else {
    JoinRuns(LayoutOf(e));
  }
  return BoxOfRuns(LayoutOf(e));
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
  JoinRuns({points, ends, runs, false});
}

bool NewInsideFlat(const FlatEnvelope& e, const Point2D& p) {
  Point2D d = Subtract2D(e.head, p);
  if (Dot2D(d, d) < 1e-6) return true;
  if (!e.sharedJoints) return PointsWindRound(e.points.data(), e.points.size(), p);
  // The angle sums see each joint twice, as the runs' curves hold it: a point right at a
  // joint counts as on the outline so.
  std::vector<Point2D> runPoints;
  runPoints.reserve(e.RunPoints());
  for (size_t i = 0; i < e.Runs(); ++i) {
    runPoints.push_back(e.points[i]);
    runPoints.push_back(e.points[i + 1]);
  }
  return PointsWindRound(runPoints.data(), runPoints.size(), p);
}

bool InsideFlat(const FlatEnvelope& e, const Point2D& p) {
  if (e.points.empty()) return NewInsideFlat(e, p);
  int winding = 0;
  bool near = false;
  // p is one of the finite ends of the segment it was found near. NewInsideFlat's angle sums
  // then find it on the outline (the step onto it, or off it, has a finite other end), so
  // the answer is known without them: a curve drawn twice, once as an envelope, has every
  // point so, and the sums over the whole envelope for each of them took seconds.
  bool onEnd = false;
  auto end = [&](uint32_t k) {
    const Point2D& a = e.points[k - 1];
    const Point2D& b = e.points[k];
    onEnd = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y) &&
            ((a.x == p.x && a.y == p.y) || (b.x == p.x && b.y == p.y));
  };
  auto segment = [&](uint32_t k) {
    // A shared joint stands for the step of no length between two runs, which adds nothing
    // to the winding number but finds a point near the joint. Any band that step is filed
    // in holds the segment after it too.
    if (e.sharedJoints && k >= 2) {
      WindingStep(e.points[k - 1], e.points[k - 1], p, winding, near);
      if (near) {
        end(k);
        return;
      }
    }
    WindingStep(e.points[k - 1], e.points[k], p, winding, near);
    if (near) end(k);
  };
  if (e.bands > 0 && !std::isnan(p.y)) {
    // A segment away from p's band neither crosses its row nor passes near it, so the
    // winding number and the near test come out as over all the segments.
    for (size_t i = 0; i < e.tall.size() && !near; ++i)
      segment(e.tall[i]);
    int32_t b = BandOf(e, p.y);
    for (uint32_t i = e.bandStart[b]; i < e.bandStart[b + 1] && !near; ++i)
      segment(e.bandSegments[i]);
  } else {
    for (uint32_t k = 1; k < e.points.size() && !near; ++k)
      segment(k);
  }
  if (onEnd) return true;
  if (near || !e.closed) return NewInsideFlat(e, p);
  return winding != 0;
}

namespace {

// Within this of an outline a point is left to NewInsidePanel. Its angle sums find a point on
// the outline up to 1e-3 from a point of it and, where a step joins two points that close to
// it, a little further (1.2e-3); the distances here are rounded besides.
constexpr double OutlineReach = 4e-3;
// Up to this the rounding of the angle sums and of the side tests stays far below what could
// change an answer (a loft's drawing spans metres); further out NewInsidePanel answers.
constexpr double OutlineLimit = 1e6;

bool WithinLimit(const Point2D& p) {
  return std::fabs(p.x) <= OutlineLimit && std::fabs(p.y) <= OutlineLimit;
}

} // namespace

void IndexOutline(const Curve* list, OutlineIndex& index, std::vector<uint32_t>& scratch) {
  FlatEnvelope& e = index.flat;
  e.points.clear();
  index.usable = index.closing = false;
  const PointArrayHeader* head = list ? CurvePoints(list) : nullptr;
  if (!head || head->count < 1 || list->curveType != LineCurveType) return;
  for (const Curve* c = list; c; c = c->next)
    if (const PointArrayHeader* a = CurvePoints(c))
      e.points.insert(e.points.end(), a->points, a->points + std::max(a->count, 0));
  if (e.points.size() < 3) return;
  RealRect box{e.points[0].x, e.points[0].y, e.points[0].x, e.points[0].y};
  for (const Point2D& q : e.points) {
    if (!WithinLimit(q)) return;
    ExtendRealRect(q, box);
  }
  // The angle sums take no step from the last point back to the first: its turn is taken
  // off again once the winding number of the closed outline is known.
  if (!(e.points.back().x == e.points[0].x && e.points.back().y == e.points[0].y)) {
    e.points.push_back(e.points[0]);
    index.closing = true;
  }
  e.box = box;
  e.head = e.points[0];
  e.present = true;
  IndexBands(e, scratch, OutlineReach);
  index.usable = true;
}

bool InsideOutline(const OutlineIndex& index, const Curve* list, const Point2D& p) {
  const FlatEnvelope& e = index.flat;
  if (!index.usable || !WithinLimit(p)) return NewInsidePanel(list, p);
  // Away from the outline every step of the angle sums turns by the angle its segment takes
  // up seen from p, so that they add up to whole turns of the closed outline: its winding
  // number, from the segments that cross p's row. Near the outline, unless the sums would
  // find p on it, or where a side test cannot be told from its rounding, they answer.
  Point2D off = Subtract2D(e.head, p);
  if (Dot2D(off, off) < 1e-6) return true;
  int winding = 0;
  bool unsure = false, onOutline = false;
  const uint32_t closingStep = index.closing ? static_cast<uint32_t>(e.points.size() - 1) : 0;
  auto segment = [&](uint32_t k) {
    const Point2D& a = e.points[k - 1];
    const Point2D& b = e.points[k];
    if (p.x >= std::min(a.x, b.x) - OutlineReach && p.x <= std::max(a.x, b.x) + OutlineReach &&
        p.y >= std::min(a.y, b.y) - OutlineReach && p.y <= std::max(a.y, b.y) + OutlineReach) {
      // The angle sums' own finding of p on the outline, step by step as they take it: a
      // shape drawn over another's outline has all its points so.
      if (k != closingStep) {
        Point2D from = Subtract2D(p, a), to = Subtract2D(p, b);
        double dot = Dot2D(from, to), cross = from.x * to.y - from.y * to.x;
        if ((std::fabs(dot) < 1e-6 && std::fabs(cross) < 1e-6) || (cross == 0 && dot < 0)) {
          onOutline = true;
          return;
        }
      }
      double d2 = 0;
      SegmentDistanceSq2D(a, b, p, d2);
      if (d2 <= OutlineReach * OutlineReach) {
        unsure = true;
        return;
      }
    }
    bool up = a.y <= p.y && b.y > p.y;
    bool down = a.y > p.y && b.y <= p.y;
    if (!up && !down) return;
    double along = (b.x - a.x) * (p.y - a.y), across = (p.x - a.x) * (b.y - a.y);
    double left = along - across;
    if (std::fabs(left) <= 1e-12 * (std::fabs(along) + std::fabs(across))) {
      unsure = true;
      return;
    }
    if (up && left > 0) ++winding;
    if (down && left < 0) --winding;
  };
  // A segment away from p's band neither crosses its row nor passes near it.
  if (e.bands > 0) {
    for (size_t i = 0; i < e.tall.size() && !unsure && !onOutline; ++i)
      segment(e.tall[i]);
    int32_t b = BandOf(e, p.y);
    for (uint32_t i = e.bandStart[b]; i < e.bandStart[b + 1] && !unsure && !onOutline; ++i)
      segment(e.bandSegments[i]);
  } else {
    for (uint32_t k = 1; k < e.points.size() && !unsure && !onOutline; ++k)
      segment(k);
  }
  if (onOutline) return true;
  if (unsure) return NewInsidePanel(list, p);
  double sum = 360.0 * winding;
  if (index.closing) {
    Point2D from = Subtract2D(p, e.points[e.points.size() - 2]);
    Point2D to = Subtract2D(p, e.points[0]);
    sum -= std::atan2(from.x * to.y - from.y * to.x, Dot2D(from, to)) / DegreeFactor;
  }
  // The sums are rounded: an answer this close to their threshold is theirs.
  if (std::fabs(std::fabs(sum) - 100) < 5) return NewInsidePanel(list, p);
  return std::fabs(sum) > 100;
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
  if (e.sharedJoints) {
    for (size_t j = 1; j < e.points.size(); ++j)
      if (SegmentCrossing(a, b, r, e.points[j - 1], e.points[j], crossing)) return true;
    return false;
  }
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

// Cuts the curve wherever it crosses the envelope, at most `cutsLeft` times (the count is
// used up). Returns false when nothing of the curve is left (`successor` is then the curve
// that followed it); the pieces after each crossing follow it in the list.
bool CutAtEnvelope(Curve*& list, Curve*& c, const FlatEnvelope& envelope, Curve*& successor,
                   int64_t& cutsLeft) {
  int32_t i = 1;
  while (c && i < CurvePoints(c)->count) {
    const PointArrayHeader* a = CurvePoints(c);
    EnvelopeCrossing x;
    if (cutsLeft <= 0 || !FlatCrossing(envelope, a->points[i - 1], a->points[i], x)) {
      ++i;
      continue;
    }
    --cutsLeft;
    KillAltCurve(c);
    successor = c->next;
    Curve* piece = DivideCurve(list, c, i, x);
    if (piece) piece->available = 1;
    if (!c) return false;
    c->available = 1;
  }
  return c != nullptr;
}

} // namespace separation

using namespace separation;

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
  // Finished as the separation finishes them, then handed back run by run.
  FlatEnvelope e;
  LayOutRuns(e, points, runEnds);
  std::vector<Point2D> scratch;
  FinishEnvelopeRuns(e, offset, scratch);
  RunLayout runs = LayoutOf(e);
  points.clear();
  runEnds.clear();
  for (size_t i = 0; i < runs.count; ++i) {
    points.insert(points.end(), runs.Start(i), runs.Start(i) + runs.Size(i));
    runEnds.push_back(static_cast<int32_t>(points.size()));
  }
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
    KillAltCurve(copy);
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
  curve->setTangentAtStart(0);
  curve->setTangentAtEnd(0);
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
    rest->isCurved = false;
  }
  for (size_t k = 0; k < tail.size(); ++k)
    b->points[k] = tail[k];
  SetPointCount(rest, static_cast<int32_t>(tail.size()));
  InsertCurveAfter(rest, curve);
  return rest;
}

namespace separation {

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
  // each panel then takes its curves in list order, and `table` keeps the curves no panel
  // took (their links are left for the caller to set).
  std::vector<int32_t> target;
  auto moveInside = [&](bool markedOnly) {
    target.assign(table.size(), -1);
    LoopMessages said;
    parallel::For(table.size(), 256, [&](size_t begin, size_t end) {
      said.Keep(begin, [&] {
        std::vector<int32_t> found;
        for (size_t i = begin; i < end; ++i) {
          FetchAheadOf(table.data(), i, end);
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
    });
    said.Show();
    // In one walk in list order: no array of the moved curves by panel is laid out beside
    // the table, whose own room keeps those no panel took.
    size_t kept = 0;
    for (size_t i = 0; i < table.size(); ++i) {
      Curve* c = table[i];
      if (int32_t k = target[i]; k >= 0) {
        c->isOutline = 0;
        LinkAtEnd(panels[static_cast<size_t>(k)]->firstCurve, tails[static_cast<size_t>(k)], c);
      } else {
        table[kept++] = c;
      }
    }
    table.resize(kept);
    table.shrink_to_fit();
  };
  moveInside(false);
  // Each leftover is cut on its own, as a list of its own that its pieces join, so the
  // leftovers are cut on all threads and their pieces put together in list order afterwards.
  std::vector<size_t> pieceCount(table.size() + 1, 0);
  LoopMessages said;
  parallel::For(table.size(), 256, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      std::vector<int32_t> candidates;
      for (size_t i = begin; i < end; ++i) {
        Curve*& list = table[i];
        list->prev = list->next = nullptr;
        // Each segment can meet each envelope segment once. The allowance is the leftover's
        // and its pieces share it: on huge coordinates the point just past a crossing can
        // round back onto it, and a piece cut there has a piece that meets it again, for ever.
        int64_t cutsLeft = 0;
        if (IsPointCurve(list)) {
          grid.Collect(list->box, candidates);
          for (int32_t k : candidates)
            if (envelopes[k].present && RealRectsOverlap(envelopes[k].box, list->box))
              cutsLeft += 2 * (int64_t{CurvePoints(list)->count} +
                               static_cast<int64_t>(envelopes[k].RunPoints())) +
                          16;
        }
        for (Curve* c = list; c;) {
          Curve* after = c->next;
          bool kept = true;
          if (IsPointCurve(c)) {
            grid.Collect(c->box, candidates);
            for (int32_t k : candidates) {
              const FlatEnvelope& e = envelopes[k];
              if (!e.present || !RealRectsOverlap(e.box, c->box)) continue;
              if (!CutAtEnvelope(list, c, e, after, cutsLeft)) {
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
  });
  said.Show();
  for (size_t i = 0; i < table.size(); ++i)
    pieceCount[i + 1] += pieceCount[i];
  std::vector<Curve*> pieces(pieceCount.back());
  parallel::For(table.size(), 1024, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      for (size_t i = begin; i < end; ++i) {
        size_t at = pieceCount[i];
        for (Curve* c = table[i]; c; c = c->next)
          pieces[at++] = c;
      }
    });
  });
  said.Show();
  table.swap(pieces);
  pieces = std::vector<Curve*>();
  moveInside(true);
  LinkCurves(leftovers, table);
}

} // namespace separation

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
