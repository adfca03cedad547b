/*
 * Finds where the panels of the nest cross, lie inside one another or leave the fabric, and how
 * far a panel can slide before it meets another. The pair tests gather the segments of one panel's
 * curves that lie near the other into a chain of buckets, then intersect the other panel's
 * segments with that chain; boxes are compared first at each level. Sliding uses the same buckets,
 * turned so that the move runs along +x. Chains belong to the routine that gathers them, which
 * must free them with KillLineSegments.
 */
#include "panels/OverLap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefPlot.h"

namespace {

// Null for a curve with fewer than two points, so callers can walk its segments without checking
// the count again.
const PointArrayHeader* PointsOf(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count >= 2 ? a : nullptr;
}

// Which of a panel's lists, and which of its boxes, a test between two panels uses.
enum class TestList { Envelope, Compaction, Drawing };

// Both panels must be tested with the same kind of list. The compaction flag overrides the rest;
// otherwise two blue panels use their drawings, a blue one with another kind uses the compaction
// lists, and two others use their envelopes.
TestList ListForPair(const Panel2D* a, const Panel2D* b, bool compaction) {
  if (compaction) return TestList::Compaction;
  bool blueA = a->panelKind == BluePanel, blueB = b->panelKind == BluePanel;
  if (blueA && blueB) return TestList::Drawing;
  if (blueA || blueB) return TestList::Compaction;
  return TestList::Envelope;
}

const Curve* ListOf(const Panel2D* p, TestList which) {
  switch (which) {
  case TestList::Envelope:
    return p->envelopeList;
  case TestList::Compaction:
    return p->compactList;
  case TestList::Drawing:
    break;
  }
  return p->seamList;
}

// A blue panel's box is that of its drawing, but its bands reach half a gap beyond: a test
// filtered by the drawing's box alone would miss a panel within the gap, or find it only
// when the pair came in the other order.
RealRect CompactionBox(const Panel2D* p) {
  RealRect box = p->box;
  if (p->panelKind == BluePanel)
    for (const Curve* c = p->compactList; c; c = c->next)
      if (CurvePoints(c) && CurvePoints(c)->count > 0) UnionRealRect(c->box, box);
  return box;
}

RealRect BoxOf(const Panel2D* p, TestList which) {
  switch (which) {
  case TestList::Envelope:
    return p->envelopeBox;
  case TestList::Compaction:
    return CompactionBox(p);
  case TestList::Drawing:
    break;
  }
  return p->box;
}

// The bucket may itself be a chain, so the tail is walked to its end. Head and tail must both
// start null; a null bucket leaves them as they are.
void AppendChain(LineSegments*& head, LineSegments*& tail, LineSegments* bucket) {
  if (!bucket) return;
  if (tail)
    tail->next = bucket;
  else
    head = bucket;
  tail = bucket;
  while (tail->next)
    tail = tail->next;
}

} // namespace

// The caller owns the bucket. Both messages only report: a capacity of 1000 or more still gets its
// full size, and 0 gets one allocated slot while the bucket's capacity stays 0.
LineSegments* NewLineSegments(int32_t capacity, const RealRect& bounds) {
  if (capacity == 0) ShowMsg("1 in NewLineSegments");
  if (capacity >= 1000) ShowMsg("2 in NewLineSegments");
  // Sized to the curve whatever its length: a bucket that dropped segments would miss a
  // real overlap on a long curve.
  LineSegments* bucket = new (std::nothrow) LineSegments;
  if (!bucket) OutOfRam();
  bucket->capacity = std::max(capacity, 0);
  bucket->bounds = bounds;
  bucket->segments = new (std::nothrow) LineSegment[std::max(capacity, 1)];
  if (!bucket->segments) OutOfRam();
  return bucket;
}

// Leaves the chain null, so a second call does nothing.
void KillLineSegments(LineSegments*& chain) {
  while (chain) {
    LineSegments* next = chain->next;
    delete[] chain->segments;
    delete chain;
    chain = next;
  }
}

// Adds to the bucket given, or makes one at the first segment that qualifies, so a null bucket
// stays null when nothing lies near. Segments are chosen by their boxes: a slanting one may be
// taken although it only passes a corner of the rectangle, which costs a later test but loses no
// crossing.
void GetLineSegmentsInrealRect(LineSegments*& bucket, const Curve* curve, const RealRect& rect) {
  const PointArrayHeader* a = PointsOf(curve);
  if (!a) return;
  for (int32_t i = 0; i + 1 < a->count; ++i) {
    const Point2D& p = a->points[i];
    const Point2D& q = a->points[i + 1];
    RealRect box = RealRectOfPoints(p, q);
    if (!RealRectsOverlap(box, rect)) continue;
    if (!bucket) {
      // A curve of n points has n - 1 segments, so a bucket made here has room for the whole
      // curve. The check below matters when a bucket already holding segments is passed in.
      bucket = NewLineSegments(a->count, box);
    } else {
      ExtendRealRect(p, bucket->bounds);
      ExtendRealRect(q, bucket->bounds);
    }
    if (bucket->count >= bucket->capacity) {
      ShowMsg("1 in GetLineSegmentsInrealRect");
      continue;
    }
    bucket->segments[bucket->count++] = LineSegment{p, q, box};
  }
}

// Gives at most one bucket for each curve, in list order, or null when no segment's box meets the
// rectangle.
LineSegments* GetCurveListSegmentsInRect(const Curve* list, const RealRect& rect) {
  LineSegments* head = nullptr;
  LineSegments* tail = nullptr;
  for (const Curve* c = list; c; c = c->next) {
    if (!RealRectsOverlap(c->box, rect)) continue;
    LineSegments* bucket = nullptr;
    GetLineSegmentsInrealRect(bucket, c, rect);
    AppendChain(head, tail, bucket);
  }
  return head;
}

bool SegmentCrossesBucket(const LineSegment& segment, const LineSegments* bucket) {
  for (int32_t i = 0; i < bucket->count; ++i) {
    const LineSegment& s = bucket->segments[i];
    if (!RealRectsOverlap(s.box, segment.box)) continue;
    double t1, t2;
    if (IntersectLines2D(segment.start, segment.end, s.start, s.end, 4, 4, t1, t2)) return true;
  }
  return false;
}

// Builds each segment of the curve on the fly and checks it against the bucket's bounds first, so
// a long curve that meets the bucket in one place is compared in full only there.
bool CurveCrossesChain(const Curve* curve, const LineSegments* chain) {
  const PointArrayHeader* a = PointsOf(curve);
  if (!a) return false;
  for (const LineSegments* b = chain; b; b = b->next) {
    if (!RealRectsOverlap(b->bounds, curve->box)) continue;
    for (int32_t i = 0; i + 1 < a->count; ++i) {
      LineSegment s{a->points[i], a->points[i + 1],
                    RealRectOfPoints(a->points[i], a->points[i + 1])};
      if (!RealRectsOverlap(s.box, b->bounds)) continue;
      if (SegmentCrossesBucket(s, b)) return true;
    }
  }
  return false;
}

// Looks for crossing outlines only: a panel lying wholly inside another gives false here, and
// PanelPairHits finds that case separately.
bool PanelsOverlap(const Panel2D* a, const Panel2D* b, bool compaction) {
  if (!a || !b) return false;
  TestList which = ListForPair(a, b, compaction);
  // Only the part of a within b's box can cross b, so an empty chain settles the pair without
  // looking at b's curves.
  LineSegments* chain = GetCurveListSegmentsInRect(ListOf(a, which), BoxOf(b, which));
  if (!chain) return false;
  bool crossing = false;
  for (const Curve* c = ListOf(b, which); c && !crossing; c = c->next)
    crossing = CurveCrossesChain(c, chain);
  KillLineSegments(chain);
  return crossing;
}

namespace {

// Whether two panels overlap, or one lies inside the other where that is not allowed.
bool PanelPairHits(const Panel2D* panel, const Panel2D* p, bool compaction, bool insideAllowed) {
  bool hit = RealRectsOverlap(CompactionBox(panel), CompactionBox(p)) &&
             PanelsOverlap(panel, p, compaction);
  if (!hit && !insideAllowed) {
    // Either panel may be the inner one, so both ways are tried. The inner box must lie within the
    // outer one before the costly angle sums are done. The envelopes are used here whichever lists
    // the crossing test took.
    if (RealRectInRealRect(panel->box, p->box))
      hit = CurvesInsideCurves(panel->envelopeList, p->envelopeList, 0.000001);
    if (!hit && RealRectInRealRect(p->box, panel->box))
      hit = CurvesInsideCurves(p->envelopeList, panel->envelopeList, 0.000001);
  }
  return hit;
}

// The reach of a panel in the pair test: every corner of its compaction box and of its box,
// so that two panels the test could find overlapping always have reaches that meet. A value
// that is not a number meets nothing, as in the test.
struct Reach {
  // Starts inside out, so a reach counts as empty until a real number has been added in both x and
  // y.
  double xMin = std::numeric_limits<double>::infinity();
  double xMax = -std::numeric_limits<double>::infinity();
  double yMin = std::numeric_limits<double>::infinity();
  double yMax = -std::numeric_limits<double>::infinity();
  void Add(const RealRect& r) {
    for (double x : {r.xMin, r.xMax})
      if (x == x) xMin = std::min(xMin, x), xMax = std::max(xMax, x);
    for (double y : {r.yMin, r.yMax})
      if (y == y) yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  }
  bool Empty() const { return xMin > xMax || yMin > yMax; }
};

} // namespace

// Gives the first hit in list order from start on, not from the head of the nest. The panel itself
// is skipped, so it may be part of that list. Without a hit, found is null.
bool FindOverlappingPanel(const Panel2D* panel, Panel2D* start, bool compaction, Panel2D*& found) {
  found = nullptr;
  if (!panel) return false;
  const bool insideAllowed = PanelsInPanels.get() != 0;
  for (Panel2D* p = start; p; p = p->next) {
    if (p == panel) continue;
    if (PanelPairHits(panel, p, compaction, insideAllowed)) {
      found = p;
      return true;
    }
  }
  return false;
}

bool CheckPanelOverlaps() {
  size_t pairTests = 0;
  return CheckPanelOverlaps(pairTests);
}

// On return pairTests holds the number of pairs given the full test, including the one that hit.
// Stops at the first overlap and names its two panels to the user.
bool CheckPanelOverlaps(size_t& pairTests) {
  pairTests = 0;
  // The pairs whose reaches meet are found by a sweep along x over the panels sorted by the
  // start of their reach; only those are tested, in the order of the walk over the nest
  // (each panel against those after it), so the pair reported is the walk's first.
  std::vector<const Panel2D*> panels;
  std::vector<Reach> reach;
  for (const Panel2D* p = NestList; p; p = p->next) {
    Reach r;
    r.Add(CompactionBox(p));
    r.Add(p->box);
    panels.push_back(p);
    reach.push_back(r);
  }
  std::vector<size_t> byStart;
  for (size_t i = 0; i < panels.size(); ++i)
    if (!reach[i].Empty()) byStart.push_back(i);
  // Equal starts are ordered by place in the nest, which gives the sort one definite result.
  std::sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) {
    return reach[a].xMin < reach[b].xMin || (reach[a].xMin == reach[b].xMin && a < b);
  });
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t k = 0; k < byStart.size(); ++k) {
    const Reach& a = reach[byStart[k]];
    // Starts only grow from here on, so the first one beyond a's end rules out the rest. With x
    // reaches 0 to 100, 150 to 200 and 50 to 120, the order is first, third, second; only the
    // first and third pair up, as 50 <= 100 but 150 > 100 and 150 > 120.
    for (size_t m = k + 1; m < byStart.size() && reach[byStart[m]].xMin <= a.xMax; ++m) {
      const Reach& b = reach[byStart[m]];
      if (a.yMin <= b.yMax && b.yMin <= a.yMax)
        pairs.emplace_back(std::min(byStart[k], byStart[m]), std::max(byStart[k], byStart[m]));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  const bool insideAllowed = PanelsInPanels.get() != 0;
  for (const auto& [i, j] : pairs) {
    ++pairTests;
    if (!PanelPairHits(panels[i], panels[j], false, insideAllowed)) continue;
    InformationBox("Panels " + GetPanelLabel(panels[i]) + " & " + GetPanelLabel(panels[j]) +
                   " overlap");
    return true;
  }
  return false;
}

// Tests the end points of the outline curves, once moved to their place on the sheet, with 1 of
// slack at both edges: on a width of 1500 a point at 1500.8 passes and one at 1501.5 is off. The
// loop takes copies, so the panel's own points don't change.
bool PanelOffFabric(const Panel2D* panel) {
  if (!panel) return false;
  const double width = FabricWidth.get();
  for (const Curve* c = panel->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    for (Point2D p : {c->startPoint, c->endPoint}) {
      PanelPointToSheet(panel, p);
      if (p.y < -1 || p.y > width + 1) return true;
    }
  }
  return false;
}

bool CheckFabricWidth() {
  std::string list;
  int outside = 0;
  for (const Panel2D* p = NestList; p; p = p->next) {
    if (!PanelOffFabric(p)) continue;
    ++outside;
    list += GetPanelLabel(p) + ",";
    // Keeps the message short. The walk ends here, so outside then counts the panels listed, not
    // all that are off the fabric.
    if (list.size() > 99) {
      list += "etc,";
      break;
    }
  }
  if (outside == 0) return false;
  // Each entry ends in a comma, so the last one is dropped: "A,B," becomes "A,B". The list can't
  // be empty here, as outside is at least 1.
  list.pop_back();
  // Where the width the panels are held to is set.
  const std::string where = "\nThe fabric's width is set in Fabric > Width.";
  if (outside == 1)
    InformationBox("Panel " + list + " is outside fabric width" + where);
  else
    InformationBox("Panels " + list + " are outside fabric width" + where);
  return true;
}

namespace {

// Turns the points so that the direction (cos, sin) becomes +x: for (0, 1) the point (0, 5) goes
// to (5, 0). Boxes and bounds are rebuilt from the turned points, because a turned box no longer
// lies along the axes.
void RotateChain(LineSegments* chain, double cos, double sin) {
  auto turn = [cos, sin](Point2D& p) {
    p = Point2D{p.x * cos + p.y * sin, -p.x * sin + p.y * cos};
  };
  for (LineSegments* b = chain; b; b = b->next) {
    for (int32_t i = 0; i < b->count; ++i) {
      LineSegment& s = b->segments[i];
      turn(s.start);
      turn(s.end);
      s.box = RealRectOfPoints(s.start, s.end);
      if (i == 0)
        b->bounds = s.box;
      else
        UnionRealRect(s.box, b->bounds);
    }
  }
}

// Shortens best to the distance along +x from an end point of a `from` segment ahead to a
// `to` segment that spans its height (sign -1: measured back from the `to` segments' ends).
void MeasureAhead(const LineSegments* spans, const LineSegments* ends, double sign, double limit,
                  double& best) {
  for (const LineSegments* sb = spans; sb; sb = sb->next) {
    for (int32_t i = 0; i < sb->count; ++i) {
      const LineSegment& s = sb->segments[i];
      double dy = s.end.y - s.start.y;
      // A segment along the move has no single x at a given height, and dividing by dy would fail.
      // Its end points still count when it is in the `ends` chain of the other call.
      if (dy == 0) continue;
      double margin = 0.0001 * std::fabs(dy);
      double lo = s.box.yMin - margin, hi = s.box.yMax + margin;
      for (const LineSegments* eb = ends; eb; eb = eb->next) {
        if (eb->bounds.yMax < lo || eb->bounds.yMin > hi) continue;
        for (int32_t j = 0; j < eb->count; ++j) {
          for (const Point2D& p : {eb->segments[j].start, eb->segments[j].end}) {
            // t is the place along the segment at the point's height. For a segment from (10, 0)
            // to (20, 10) and a point (5, 4), t is 0.4 and x is 14, so the distance is 9 with sign
            // 1. The small overrun at both ends keeps a point level with a corner from slipping
            // between two segments.
            double t = (p.y - s.start.y) / dy;
            if (t < -0.0001 || t > 1.0001) continue;
            double x = s.start.x + t * (s.end.x - s.start.x);
            double d = sign * (x - p.x);
            if (d > limit && d < best) best = d;
          }
        }
      }
    }
  }
}

} // namespace

// Gives the shift that brings the panel just short of the nearest contact along the line from one
// point to the other. The shift isn't cut to the length of that move, and it can point backwards.
// It stays (0, 0) for a move shorter than 0.001 or when no contact is found.
void GetSlideVector(const Point2D& from, const Point2D& to, const Panel2D* panel,
                    Point2D& displacement, bool compaction) {
  displacement = Point2D{};
  if (!panel) return;
  Point2D v = Subtract2D(from, to);
  double length = Length2D(v);
  if (length < 0.001) return;
  const RealRect& own = compaction ? panel->box : panel->envelopeBox;
  RealRect region = own;
  RealRect moved = own;
  OffsetRealRect(moved, v.x, v.y);
  // The region spans the panel's box before and after the move: x from 0 to 100 moved by 30 gives
  // 0 to 130. Panels whose boxes miss it are left out.
  UnionRealRect(moved, region);

  RealRect grown = panel->box;
  InsetRealRect(grown, -1);
  LineSegments* moving =
      GetCurveListSegmentsInRect(compaction ? panel->compactList : panel->envelopeList, grown);
  LineSegments* fixed = nullptr;
  LineSegments* tail = nullptr;
  for (const Panel2D* p = NestList; p; p = p->next) {
    if (p == panel) continue;
    if (!RealRectsOverlap(compaction ? p->box : p->envelopeBox, region)) continue;
    AppendChain(fixed, tail,
                GetCurveListSegmentsInRect(compaction ? p->compactList : p->envelopeList, region));
  }
  double cos = v.x / length, sin = v.y / length;
  RotateChain(moving, cos, sin);
  RotateChain(fixed, cos, sin);
  double best = 10000;
  // Straight outlines first meet with a corner of one on a side of the other, so both ways are
  // measured: the moving panel's corners against fixed segments, then fixed corners against moving
  // segments. The second call's sign makes both distances run forward.
  MeasureAhead(fixed, moving, 1, -length - 1, best);
  MeasureAhead(moving, fixed, -1, -length - 1, best);
  KillLineSegments(moving);
  KillLineSegments(fixed);
  // The distance is cut by 0.0001 to stop before contact, then laid back along the original
  // direction. For a move of (30, 40) and a best of 10.0001 the shift is (6, 8).
  if (best < 10000) displacement = Point2D{cos * (best - 0.0001), sin * (best - 0.0001)};
}

// Adds up the signed angles under which the point sees each segment. Around a closed outline they
// come to 360 degrees either way round for a point inside, and to 0 outside; from the middle of a
// square it is four times 90. The curves together must therefore close. A point within the
// tolerance of the outline counts as outside.
bool PointInsideCurves(const Point2D& point, const Curve* curves, double tolerance) {
  tolerance = std::max(tolerance, 0.000001);
  const PointArrayHeader* first = curves ? CurvePoints(curves) : nullptr;
  if (!first || first->count < 1) return false;
  if (Distance2D(point, first->points[0]) <= tolerance) return false;
  double sum = 0;
  for (const Curve* c = curves; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i + 1 < a->count; ++i) {
      const Point2D& p = a->points[i];
      const Point2D& q = a->points[i + 1];
      double distSq;
      if (SegmentDistanceSq2D(p, q, point, distSq) && distSq <= tolerance * tolerance) return false;
      Point2D u = Subtract2D(point, p), w = Subtract2D(point, q);
      sum += std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y);
    }
  }
  return std::fabs(sum) * 180 / 3.14159265358979323846 > 100;
}

// One point of A outside B, or on its outline, is enough for false. An A without points gives
// true.
bool CurvesInsideCurves(const Curve* curvesA, const Curve* curvesB, double tolerance) {
  for (const Curve* c = curvesA; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i)
      if (!PointInsideCurves(a->points[i], curvesB, tolerance)) return false;
  }
  return true;
}
