/*
 * Converts curves between line, spline and B-spline records, and builds or adjusts the point
 * arrays such records hold. A conversion makes a new record from the old header, fills it with
 * copied or sampled points, then swaps it into the list and frees the old one, so the caller's
 * curve pointer ends up on the replacement. Points are stored relative to the curve's own ends,
 * with t running from 0 to 1 along the chord. Further functions find the neighbour across a joint,
 * bend a line's end to meet it at a tangent or right angle, test angles and crossings, and append
 * basic shapes to a panel.
 */
#include "core/CurveConvert.h"

#include <cmath>
#include <new>
#include <vector>

#include "core/Globals.h"
#include "core/Messages.h"

namespace {

template <class T> T* CopyOf(const T* block) {
  if (!block) return nullptr;
  T* copy = new (std::nothrow) T(*block);
  if (!copy) OutOfRam();
  return copy;
}

// A record of the new type with a copy of the source's header and its own text, style and
// nicks, and empty geometry. The alternative and the layer list are not copied: they
// belong to the source until a caller hands them over.
Curve* NewRecordFrom(const Curve* src, uint8_t curveType) {
  // This copies the pointers too, so the geometry, the rare block and the layer list are reset
  // below; otherwise both records would refer to the same blocks.
  Curve* c = new (std::nothrow) Curve(*src);
  if (!c) OutOfRam();
  c->spline = SplineRec{};
  c->line = LineArray{};
  c->isCurved = false;
  c->curveType = curveType;
  c->rare = nullptr;
  if (const CurveRare* rare = src->rare) {
    CurveRare& own = c->Rare();
    own = *rare;
    own.text = CopyOf(rare->text);
    own.radius = 0;
    own.textStyle = CopyOf(rare->textStyle);
    own.nicks = CopyOf(rare->nicks);
    // Left empty here because ReplaceInList moves the alternative across.
    own.altCurve = nullptr;
  }
  c->firstDxfLayer = nullptr;
  return c;
}

// The new record takes the old one's place in its list, and what the old one owned beyond
// its own geometry, before the old one is freed.
void ReplaceInList(Curve*& head, Curve*& old, Curve* replacement) {
  // The head and old arguments must be different variables: setting head to the replacement would
  // otherwise change old before its blocks are moved and the record freed.
  replacement->prev = old->prev;
  replacement->next = old->next;
  if (old->prev) old->prev->next = replacement;
  if (old->next) old->next->prev = replacement;
  if (head == old) head = replacement;
  replacement->setAltCurve(old->altCurve());
  // Cleared before the old record is freed, so that the alternative now belongs to the replacement
  // alone; the layer list is handled likewise.
  old->setAltCurve(nullptr);
  replacement->firstDxfLayer = old->firstDxfLayer;
  old->firstDxfLayer = nullptr;
  KillCurvePtr(old);
  old = replacement;
}

// The point of a point array at local t by straight interpolation between its points.
Point2D InterpolateAt(const PointArrayHeader& a, double t, const char* beyondMessage) {
  // Needs points in ascending x. With (0, 0) and (0.4, 0.2), t = 0.3 lies 0.75 along the span and
  // gives y = 0.15.
  for (int32_t j = 1; j < a.count; ++j) {
    if (a.points[j].x >= t) {
      const Point2D& p0 = a.points[j - 1];
      const Point2D& p1 = a.points[j];
      double span = p1.x - p0.x;
      // Only the first pair can have no width here, since a later pair is reached only when its
      // first point lies below t.
      if (span == 0) return p0;
      return Interpolate2D(p0, p1, (t - p0.x) / span);
    }
  }
  // When t lies beyond the last point the message is shown and the middle of the last segment
  // stands in; a single point is returned as it is.
  ShowMsg(beyondMessage);
  if (a.count < 2) return a.count == 1 ? a.points[0] : Point2D{};
  return Interpolate2D(a.points[a.count - 2], a.points[a.count - 1], 0.5);
}

Point2D SampleAt(Curve* curve, double t) {
  if (curve->curveType == BSplineCurveType)
    return FitBasis(curve->line.points, curve->line.count, t);
  if (curve->curveType == SplineCurveType) return {t, vToCoord(curve->spline, t)};
  return EvalCurve(curve, t);
}

Point2D FirstPoint(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count > 0 ? a->points[0] : Point2D{};
}

Point2D LastPoint(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count > 0 ? a->points[a->count - 1] : Point2D{};
}

// Slots count from 1, slot s lying at t = (s - 1) / 384. The 384 steps make 12 blocks of 32, which
// halve evenly down to one step.
constexpr int SampleSlots = 385;
constexpr int MaxSamples = 98;

// Samples a spline or B-spline where it bends: a block whose middle strays from the mean
// of its ends by more than 1 mm is halved, down to single slots.
struct AdaptiveSampler {
  Curve* curve;
  double tolerance; // 1 mm in chord lengths
  std::vector<bool> taken = std::vector<bool>(SampleSlots + 1, false);
  std::vector<Point2D> sample = std::vector<Point2D>(SampleSlots + 1);
  int count = 0;

  bool Take(int slot) {
    // The cap covers the 25 coarse samples as well, which leaves 73 for refining.
    if (count >= MaxSamples) return false;
    sample[slot] = SampleAt(curve, static_cast<double>(slot - 1) / (SampleSlots - 1));
    taken[slot] = true;
    ++count;
    return true;
  }

  // False once the sample room is used up.
  bool Refine(int first, int half) {
    // The block's two ends and its middle must have been sampled already. For first = 1 and half =
    // 16 these are slots 1, 33 and 17; a stray middle adds slots 9 and 25, which become the
    // middles of the two halves.
    double mean = (sample[first].y + sample[first + 2 * half].y) / 2;
    if (std::fabs(sample[first + half].y - mean) <= tolerance || half < 2) return true;
    if (!Take(first + half / 2) || !Take(first + 3 * half / 2)) return false;
    return Refine(first, half / 2) && Refine(first + half, half / 2);
  }
};

Curve* AdaptiveLineCurve(Curve* curve) {
  double chord = Distance2D(curve->startPoint, curve->endPoint);
  const PointArrayHeader* a = CurvePoints(curve);
  // Too short a chord would make the tolerance 1 / chord meaningless, and fewer than three points
  // hold no bend. Passing 2 rather than 0 keeps createLineCurve from coming back here.
  if (chord <= 0.001 || !a || a->count < 3) return createLineCurve(curve, 2, false);
  // On a chord of 200 mm the tolerance is 0.005.
  AdaptiveSampler s{curve, 1 / chord};
  for (int slot = 1; slot <= SampleSlots; slot += 16)
    s.Take(slot);
  // Blocks are refined from the start of the curve, so once the sample room is used up the
  // remaining ones keep only their coarse samples.
  for (int first = 1; first < SampleSlots; first += 32)
    if (!s.Refine(first, 16)) break;
  Curve* line = NewRecordFrom(curve, LineCurveType);
  NewLine(0, s.count + 1, line->line, 0);
  line->isCurved = 1;
  // The ends come from the stored points, not from samples 1 and 385, so that the line meets its
  // ends exactly; the loop covers only the slots between.
  AddPtToLineCurve(line->line, FirstPoint(curve), true);
  for (int slot = 2; slot < SampleSlots; ++slot)
    if (s.taken[slot]) AddPtToLineCurve(line->line, s.sample[slot], true);
  AddPtToLineCurve(line->line, LastPoint(curve), true);
  return line;
}

// A spline that its fit makes one circular arc.
bool IsOneArc(const SplineRec& s) {
  return s.count == 3 && !s.endFlag && !s.shelfFlag && !s.straightFlag;
}

} // namespace

// With n = 0 the point count is chosen here: two for a straight curve, the arc's own count for a
// single arc, adaptive sampling for the rest. keepPoints overrides n with the source's count. The
// result is not linked into any list, and the source stays in place.
Curve* createLineCurve(Curve* curve, int32_t n, bool keepPoints) {
  if (!curve) return nullptr;
  const PointArrayHeader* src = CurvePoints(curve);
  int32_t srcCount = src ? src->count : 0;
  if (keepPoints) n = srcCount;
  bool arc = false;
  if (n == 0) {
    if (srcCount == 2 || (curve->curveType == SplineCurveType && curve->spline.straightFlag)) {
      n = 2;
    } else if (curve->curveType == SplineCurveType && IsOneArc(curve->spline)) {
      // The arc walk needs a fitted spline, so an unfitted source is fitted in place.
      if (!curve->spline.coefs) FitSpline(curve->spline);
      arc = true;
    } else {
      return AdaptiveLineCurve(curve);
    }
  }
  double cosA = 1, sinA = 0, cosStep = 1, sinStep = 0;
  // This also sets n, so it must run before the line is allocated.
  if (arc) CalcDiffAngleAndCount2(curve->spline, cosA, sinA, n, cosStep, sinStep);
  Curve* line = NewRecordFrom(curve, LineCurveType);
  NewLine(0, n + 1, line->line, 0);
  // Points sampled from a spline or B-spline lie on a curved edge.
  line->isCurved = curve->curveType == LineCurveType ? curve->isCurved : 1;
  if (n < 1) return line;
  AddPtToLineCurve(line->line, FirstPoint(curve), true);
  for (int32_t i = 2; i <= n - 1; ++i) {
    // The interior points are evenly spaced in t: n = 5 gives 0.25, 0.5 and 0.75. The arc branch
    // takes no t and relies on being called once per point, in order.
    double t = static_cast<double>(i - 1) / (n - 1);
    Point2D p{};
    if (keepPoints)
      p = src->points[i - 1];
    else if (arc)
      p = GetNextCircleXY(curve->spline, cosA, sinA, cosStep, sinStep);
    else if (curve->curveType == SplineCurveType)
      p = {t, vToCoord(curve->spline, t)};
    else if (curve->curveType == BSplineCurveType)
      p = FitBasis(curve->line.points, curve->line.count, t);
    else
      ShowMsg("1 in createLineCurve");
    AddPtToLineCurve(line->line, p, true);
  }
  if (n >= 2) AddPtToLineCurve(line->line, LastPoint(curve), true);
  return line;
}

void ConvertToLineCurve(Curve*& head, Curve*& curve, int32_t n, bool keepPoints) {
  if (!curve || (curve->curveType != SplineCurveType && curve->curveType != BSplineCurveType))
    return;
  // Curves of other types are left untouched; for the rest, curve points to the new record
  // afterwards.
  ReplaceInList(head, curve, createLineCurve(curve, n, keepPoints));
}

// With n = 0 the points are copied as they stand, otherwise n points are sampled evenly in t. The
// new spline is not fitted here; that is left to the caller.
void LineCurveToSplineCurve(Curve*& head, Curve*& curve, int32_t n) {
  const PointArrayHeader* src = CurvePoints(curve);
  if (!src) return;
  Curve* spline = NewRecordFrom(curve, SplineCurveType);
  // The end conditions copied with the header are dropped, so the spline starts without them.
  spline->setRightAngleAtStart(0);
  spline->setRightAngleAtEnd(0);
  spline->setTangentAtStart(0);
  spline->setTangentAtEnd(0);
  if (n == 0) {
    n = src->count;
    NewSpline(n, n, spline->spline, 0);
    for (int32_t i = 0; i < n; ++i)
      spline->spline.points[i] = src->points[i];
  } else {
    NewSpline(n, n, spline->spline, 0);
    Point2D* p = spline->spline.points;
    p[0] = FirstPoint(curve);
    for (int32_t i = 2; i <= n - 1; ++i) {
      double t = static_cast<double>(i - 1) / (n - 1);
      p[i - 1] = curve->curveType == SplineCurveType
                     ? Point2D{t, vToCoord(curve->spline, t)}
                     : InterpolateAt(*src, t, "2 in LineCurveTo SplineCurve");
    }
    if (n >= 2) p[n - 1] = LastPoint(curve);
  }
  // This frees the record that src points into, so all reading must be finished by now.
  ReplaceInList(head, curve, spline);
}

// Respaces the points of a line or B-spline without changing its type. For a B-spline too it
// interpolates straight between the stored points, not along the curve that FitBasis gives.
void LineCurveToLineCurve(Panel2D* panel, Curve*& curve, int32_t n) {
  if (!curve || n <= 0) return;
  if (curve->curveType != LineCurveType && curve->curveType != BSplineCurveType) return;
  // A line needs its two ends.
  if (n < 2) n = 2;
  Curve* line = NewRecordFrom(curve, curve->curveType);
  NewLine(0, n, line->line, 0);
  line->isCurved = curve->isCurved;
  AddPtToLineCurve(line->line, FirstPoint(curve), true);
  for (int32_t i = 2; i <= n - 1; ++i) {
    double t = static_cast<double>(i - 1) / (n - 1);
    AddPtToLineCurve(line->line, InterpolateAt(curve->line, t, "2 in LineCurveTo LineCurve"), true);
  }
  AddPtToLineCurve(line->line, LastPoint(curve), true);
  // Without a panel the empty scratch head never matches the curve, so only its neighbours are
  // relinked.
  Curve* scratchHead = nullptr;
  Curve*& head = panel ? panel->firstCurve : scratchHead;
  ReplaceInList(head, curve, line);
}

// Puts two straight curves, each 10 long and crossing at the start point, in place of the one.
// Only the outline flag is carried over, and curve is left on the horizontal one.
void crossOrCircle(Panel2D* panel, Curve*& curve) {
  if (!curve) return;
  if (curve->curveType != CrossCurveType && curve->curveType != CircleCurveType) {
    ShowMsg("1 in crossOrCircle");
    return;
  }
  Point2D p = curve->startPoint;
  Curve* across = NewStraightLineCurve({p.x - 5, p.y}, {p.x + 5, p.y});
  Curve* up = NewStraightLineCurve({p.x, p.y - 5}, {p.x, p.y + 5});
  across->isOutline = up->isOutline = curve->isOutline;
  across->prev = curve->prev;
  across->next = up;
  up->prev = across;
  up->next = curve->next;
  if (curve->prev) curve->prev->next = across;
  if (curve->next) curve->next->prev = up;
  if (panel && panel->firstCurve == curve) panel->firstCurve = across;
  KillCurvePtr(curve);
  curve = across;
}

namespace {

bool IsShapeCurve(const Curve* c) {
  return c && HasPointArray(c);
}

} // namespace

// The list neighbour is tried first, then the far end of the contour's run, which relies on a
// contour's curves standing together in the list. A contour of one closed curve finds that curve
// itself. With DebugOn, the curves on the way to the far end are accepted too.
Curve* FindConnectedCurve(Curve* curve, bool atStart, double tolerance) {
  if (!curve) return nullptr;
  int32_t contour = curve->contour;
  Curve* found = nullptr;
  if (atStart) {
    Curve* p = curve->prev;
    if (p && p->contour == contour && Equal2DTol(p->endPoint, curve->startPoint, tolerance)) {
      found = p;
    } else {
      // The contour closes through its last curve.
      for (Curve* c = curve; c && c->contour == contour; c = c->next) {
        bool lastOfRun = !c->next || c->next->contour != contour;
        if ((lastOfRun || (DebugOn() && c != curve)) &&
            Equal2DTol(c->endPoint, curve->startPoint, tolerance)) {
          found = c;
          break;
        }
      }
    }
  } else {
    Curve* n = curve->next;
    if (n && n->contour == contour && Equal2DTol(n->startPoint, curve->endPoint, tolerance)) {
      found = n;
    } else {
      for (Curve* c = curve; c && c->contour == contour; c = c->prev) {
        bool firstOfRun = !c->prev || c->prev->contour != contour;
        if ((firstOfRun || (DebugOn() && c != curve)) &&
            Equal2DTol(c->startPoint, curve->endPoint, tolerance)) {
          found = c;
          break;
        }
      }
    }
  }
  // A match without a point array counts as no connection.
  return IsShapeCurve(found) ? found : nullptr;
}

bool HasLineEndCondition(const Curve* curve, bool atStart) {
  if (!curve || (curve->curveType != LineCurveType && curve->curveType != BSplineCurveType))
    return false;
  // With two points the end's neighbour is the other end, so there is nothing free to move.
  if (curve->line.count <= 2) return false;
  return atStart ? (curve->tangentAtStart() || curve->rightAngleAtStart())
                 : (curve->tangentAtEnd() || curve->rightAngleAtEnd());
}

namespace {

bool ApplyEnd(Curve* curve, bool atStart) {
  if (!HasLineEndCondition(curve, atStart)) return false;
  Curve* other = FindConnectedCurve(curve, atStart, 0.00001);
  if (!other) return false;
  Point2D os, oe, on;
  GetCurveEnds(other, os, oe, on);
  // A point 1% inside the other curve, seen from the joint, gives its direction there.
  Point2D p = UVToPoint2D(EvalCurve(other, atStart ? 0.99 : 0.01), os, oe, on);
  Point2D joint = atStart ? other->endPoint : other->startPoint;
  Point2D s, e, n;
  GetCurveEnds(curve, s, e, n);
  Point2D r = Subtract2D(p, joint);
  if (atStart ? curve->rightAngleAtStart() : curve->rightAngleAtEnd()) {
    // A quarter turn gives the perpendicular, which may face either way. It is flipped if needed
    // to point away from this curve's own span, because the neighbour is later placed opposite to
    // it.
    r = {-r.y, r.x};
    double into = Dot2D(r, Subtract2D(s, e));
    if (!atStart) into = -into;
    if (into < 0) Scale2D(r, -1);
  }
  Point2D* pts = curve->line.points;
  int32_t count = curve->line.count;
  Point2D& end = atStart ? pts[0] : pts[count - 1];
  Point2D& neighbour = atStart ? pts[1] : pts[count - 2];
  Point2D globalEnd = atStart ? s : e;
  Point2D target = PointToUV2D(Add2D(globalEnd, r), s, e, n);
  // Taken from target to end, so it points from the joint into this curve and continues the other
  // one smoothly.
  Point2D d = Subtract2D(end, target);
  // The middle point serves both ends here, so it slides along its line to the far point. That
  // keeps the direction set at the other end when both ends carry a condition.
  if (count == 3) {
    const Point2D& far = atStart ? pts[2] : pts[0];
    double t1, t2;
    if (!IntersectLines2D(end, Add2D(end, d), far, neighbour, 2, 2, t1, t2)) return false;
    neighbour = Add2D(end, {d.x * t1, d.y * t1});
    return true;
  }
  double len = Length2D(d);
  if (len <= 0.00001) return false;
  double old = Distance2D(end, neighbour);
  // The neighbour turns about the end and keeps its distance: with the end at (0, 0), d = (0.03,
  // 0.04) and old = 0.5, it moves to (0.3, 0.4).
  neighbour = Add2D(end, {d.x * old / len, d.y * old / len});
  return true;
}

} // namespace

bool ApplyLineEndConditions(Curve* curve) {
  // Both calls are made before the results are joined, since a direct || would skip the end
  // whenever the start had changed.
  bool atStart = ApplyEnd(curve, true);
  bool atEnd = ApplyEnd(curve, false);
  return atStart || atEnd;
}

void ApplyPanelLineEndConditions(Panel2D* panel) {
  if (!panel) return;
  for (Curve* c = panel->firstCurve; c; c = c->next)
    ApplyLineEndConditions(c);
}

bool LineCurveAnglesWithin(const Curve* curve, double angleDeg) {
  if (!curve) return false;
  const PointArrayHeader* a = CurvePoints(curve);
  if (!a) return true;
  double limit = std::sin(angleDeg * DegreeFactor);
  for (int32_t i = 2; i < a->count; ++i) {
    Point2D d1 = Direction2D(a->points[i - 2], a->points[i - 1]);
    Point2D d2 = Direction2D(a->points[i - 1], a->points[i]);
    // For unit directions the cross product is the sine of the turn, hence the limit as a sine: 10
    // degrees gives about 0.174. Fewer than three points have no turn and pass.
    if (std::fabs(d1.x * d2.y - d1.y * d2.x) > limit) return false;
  }
  return true;
}

// Returns the first crossing in point order. The segment counts from 1 and param is the position
// within it. Without a crossing the outputs are still set, to the first point, segment 1 and param
// 0.
bool IntersectLineCurvePerpendicular(const Curve* curve, const Point2D& direction,
                                     const Point2D& point, Point2D& crossing, int32_t& segment,
                                     double& param) {
  const PointArrayHeader* a = CurvePoints(curve);
  if (a && a->count >= 2) {
    for (int32_t i = 1; i < a->count; ++i) {
      double s;
      // The line runs along the direction's left normal, so the direction is its normal.
      if (LineCrossParam2D(a->points[i - 1], a->points[i], direction, 4, point, s)) {
        crossing = Interpolate2D(a->points[i - 1], a->points[i], s);
        segment = i;
        param = s;
        return true;
      }
    }
  }
  crossing = a && a->count > 0 ? a->points[0] : Point2D{};
  segment = 1;
  param = 0;
  return false;
}

// Kinds 0 and 2 append a rectangle with a corner at the origin, kind 2 with an outer seam of 10.
// Any other kind appends a circle of radius size about the origin and ignores height.
void MakeShapeCurves(Panel2D* panel, int kind, double size, double height) {
  if (!panel) OutOfRam();
  Curve* last = panel->firstCurve ? findLastCurve(panel->firstCurve) : nullptr;
  auto append = [&](Curve* side) {
    side->next = nullptr;
    if (last)
      InsertCurveAfter(side, last);
    else
      panel->firstCurve = side;
    last = side;
  };
  if (kind == 0 || kind == 2) {
    const Point2D corners[4] = {{0, 0}, {size, 0}, {size, height}, {0, height}};
    for (int i = 0; i < 4; ++i) {
      Curve* side = NewStraightLineCurve(corners[i], corners[(i + 1) % 4]);
      if (kind == 2) side->setOuterSeam(10);
      append(side);
    }
    return;
  }
  // Quarter circles: a bulge of the quarter-circle sagitta in chord lengths, outward.
  const Point2D quadrant[4] = {{size, 0}, {0, size}, {-size, 0}, {0, -size}};
  for (int i = 0; i < 4; ++i) {
    // For radius R the sagitta is 0.29289 R and the chord 1.41421 R, whose ratio is 0.2071067.
    Curve* side = NewBulgeCurve(quadrant[i], quadrant[(i + 1) % 4], -0.2071067);
    // A separate variable is needed because the conversion sets both head and curve. Afterwards
    // side is the new spline, which must be fitted before use.
    Curve* head = side;
    LineCurveToSplineCurve(head, side, 0);
    FitSpline(side->spline);
    append(side);
  }
}
