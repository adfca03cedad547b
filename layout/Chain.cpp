/*
 * Lays the bottom and top rows of points of a sail panel and passes the panel on to be flattened
 * and finished. A bottom row comes from the previous panel's top row, the leech curve or both; a
 * top row is placed from the bottom row, between given ends or along the foot. The routines write
 * into the panel that CurrentPanel() returns and read the shared curves in Layout. Row indices
 * must be set beforehand, and where a top row is measured from the bottom row, the bottom row must
 * be laid first. BottomPt and TopPt count from 1, DataPointList arrays from 0.
 */
#include "layout/Chain.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/ProgramVariants.h"

namespace {

// Works from the u and v already in `s`, so they must be set before the call.
void Evaluate(SurfacePoint& s) {
  GetSurfacePoint(s.point, s.u, s.v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double x) {
  return static_cast<int>(std::lround(x));
}

// The point of a line of surface points at the u or v; a line with fewer than two points
// gives its only point, or the surface at that parameter when it has none.
SurfacePoint LinePointAt(const DataPointList& list, bool byV, double value) {
  if (list.count < 2) {
    if (list.count == 1) return list.points[0];
    // Only the parameter asked for is set; the other keeps the value a new SurfacePoint starts
    // with.
    SurfacePoint s;
    (byV ? s.v : s.u) = value;
    Evaluate(s);
    return s;
  }
  SurfacePoint r;
  int k = 0;
  LineInterpInterData(list, byV, false, r, k, value);
  return r;
}

// An index outside the row reads its nearest end, so searches may step past it. The row must hold
// at least one point, or the clamp's limits cross.
double BottomU(const Panel3D* p, int i) {
  return BottomPt(p, std::clamp(i, 1, p->bottomCount)).surface.u;
}
double BottomV(const Panel3D* p, int i) {
  return BottomPt(p, std::clamp(i, 1, p->bottomCount)).surface.v;
}

// The leech points a batten row of bottom points may snap to: the leech has battens to offer
// only when the model has battens and the leech curve is a plain polyline of at least three
// points.
bool LeechOffersBattenPoints() {
  const DataPointList& leech = Layout.leechCurve.points;
  return HasBattens() && leech.mode == 0 && leech.count >= 3;
}

// Offers the leech's inner points only: with five points, `i` runs from 2 to 4 and reads array
// places 1 to 3. The corners at both ends are left out.
void SnapToLeechPoints(int low, int high, double vLow, double vHigh) {
  const DataPointList& leech = Layout.leechCurve.points;
  for (int i = 2; i < leech.count; ++i)
    SnapBottomToLeechPoint(leech.points[i - 1], low, high, vLow, vHigh);
}

// The point straight in the flat plan between a and b at the fraction where `value` lies
// between their u (byU) or v.
SurfacePoint BetweenAt(const SurfacePoint& a, const SurfacePoint& b, bool byU, double value) {
  double from = byU ? a.u : a.v, to = byU ? b.u : b.v;
  // From 0.2 to 0.6, a value of 0.3 gives t = 0.25. Ends with nearly equal parameters give t = 0,
  // which avoids the division; a value outside the two gives t below 0 or above 1.
  double t = std::fabs(to - from) > 1e-12 ? (value - from) / (to - from) : 0;
  SurfacePoint r;
  InterpSurfacePoint(a, b, 0, t, r);
  return r;
}

} // namespace

// ---- Chaining.

void SailgetTopPts(Panel3D* previous) {
  Panel3D* p = CurrentPanel();
  if (!previous) {
    ShowMsg("2 in getTopPts");
    return;
  }
  if (!p) return;
  // Both ends count: top points 2 to 8 make 7, and top point 2 becomes bottom point 1. The fit
  // check comes before any write, so a refused row leaves the panel unchanged.
  int n = previous->topLast - previous->topFirst + 1;
  if (n < 1 || !PanelRowsFit(p, n, p->topCount, "getTopPts")) return;
  for (int i = 1; i <= n; ++i)
    BottomPt(p, i).surface = TopPt(previous, previous->topFirst + i - 1).surface;
  p->bottomLast = p->bottomCount = n;
  p->bottomInherited = 1;
}

// Takes over just the two end points of the previous top row, as bottom points 1 and 2. The row's
// indices are not touched, so the caller must set them.
void SailgetTwoTopPts(Panel3D* previous) {
  Panel3D* p = CurrentPanel();
  if (!previous) {
    InformationBox("2 in getTwoTopPts");
    return;
  }
  if (!p) return;
  BottomPt(p, 1).surface = TopPt(previous, previous->topFirst).surface;
  BottomPt(p, 2).surface = TopPt(previous, previous->topLast).surface;
}

// Builds a bottom row in three parts: `a` as point 1, points 2 to n - 1 along the curve, and from
// point n on the previous panel's top row.
void JoinBottomToPrevTop(const SurfacePoint& a, const InterfaceCurve& curve,
                         const Panel3D* previous) {
  Panel3D* p = CurrentPanel();
  if (!p || !previous) return;
  const SurfacePoint& first = TopPt(previous, 1).surface;
  int n = 7;
  // Here the lead-in gets about the same spacing as the previous row: 20 top points, d1 = 30 and
  // d2 = 100 give n = 6. A previous row no longer than 10 keeps 7, and the result stays within 4
  // to 15.
  if (Layout.layoutCode == 19) {
    double d1 = Distance3D(a.point, first.point);
    double d2 = Distance3D(first.point, TopPt(previous, previous->topLast).surface.point);
    if (d2 > 10) n = Round(previous->topLast * d1 / d2);
    n = std::clamp(n, 4, 15);
  }
  // The joining point belongs to both parts and is counted once: 11 top points and n = 7 make 17.
  int last = previous->topLast + n - 1;
  if (!PanelRowsFit(p, last, p->topCount, "JoinBottomToPrevTop")) return;
  p->bottomFirst = n;
  p->bottomLast = p->bottomCount = last;
  BottomPt(p, 1).surface = a;
  // `f` would be 0 at point 1 and 1 at point n, which are set separately. The u is spread evenly
  // and the curve supplies the point at it.
  for (int i = 2; i <= n - 1; ++i) {
    double f = double(i - 1) / (n - 1);
    BottomPt(p, i).surface = LinePointAt(curve.points, false, (1 - f) * a.u + f * first.u);
  }
  for (int i = 1; i <= previous->topLast; ++i)
    BottomPt(p, n + i - 1).surface = TopPt(previous, i).surface;
}

// Renumbers from 1 in list order and returns the number of panels, 0 for an empty list.
int NumberPanels() {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->number = static_cast<int16_t>(++n);
  return n;
}

// ---- Bottom rows.

void SailHeadBottomRow() {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  double u1 = TopPt(p, 1).surface.u;
  // A row of one point would make the span 0, so at least 1 is used. With u1 = 0.4 and four
  // points, the row gets u = 0.4, 0.6, 0.8 and 1.
  int span = std::max(p->bottomLast - p->bottomFirst, 1);
  for (int i = p->bottomFirst; i <= p->bottomLast; ++i)
    BottomPt(p, i).surface = SurfacePointAt(u1 + (1 - u1) * (i - p->bottomFirst) / span, 1);
}

void BottomRowOnLeech(double firstV, double lastV) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  int span = std::max(p->bottomLast - p->bottomFirst, 1);
  for (int i = p->bottomFirst; i <= p->bottomLast; ++i) {
    double v = firstV + (lastV - firstV) * (i - p->bottomFirst) / span;
    BottomPt(p, i).surface = LinePointAt(Layout.leechCurve.points, true, v);
  }
  // The snapping expects v to fall along the row, so the last point's v is the lower limit and the
  // first point's the upper.
  if (p->bottomLast > 2 && LeechOffersBattenPoints())
    SnapToLeechPoints(p->bottomFirst, p->bottomLast, BottomV(p, p->bottomLast),
                      BottomV(p, p->bottomFirst));
}

// Moves at most one bottom point onto a leech point lying strictly between the two limits, and
// marks it as a batten point. The row's v must fall from `low` to `high`.
void SnapBottomToLeechPoint(const SurfacePoint& leechPoint, int low, int high, double vLow,
                            double vHigh) {
  Panel3D* p = CurrentPanel();
  if (!p || !(vLow < leechPoint.v && leechPoint.v < vHigh)) return;
  high = std::min(high, p->bottomCount);
  // Starting two past `low` means that even after the step back the row's first point is not
  // moved.
  for (int k = low + 2; k <= high; ++k) {
    double vk = BottomV(p, k);
    // Finds the first row point below the leech point. With v = 0.9, 0.7, 0.5, 0.3 and a leech
    // point at 0.63, k stops at 3; point 2 is nearer, 0.07 against 0.13, so it moves instead.
    if (vk >= leechPoint.v) continue;
    // The point above it may lie nearer; the row's own last point is never moved.
    if (BottomV(p, k - 1) - leechPoint.v < leechPoint.v - vk || k == high) --k;
    BottomPt(p, k).surface = leechPoint;
    p->entries[k - 1].battenMark = 1;
    p->battenPoints = 1;
    return;
  }
}

// Lays a bottom row from v = 1 down to `x`, first along the neighbouring panel's top row and then
// along the leech. With x = 0.8, five points and a top row ending at v = 0.88, points 1 to 3
// follow the top row and 4 and 5 the leech.
void GetSquareHeadTopPts(double x) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  Panel3D* previous = p->next;
  if (!previous) {
    InformationBox("1 in GetSquareHeadTopPts ");
    return;
  }
  if (p->bottomCount < 3) return;
  DataPointList l;
  TopRowToCurve(previous, l);
  if (l.count < 1) return;
  const SurfacePoint& lLast = l.points[l.count - 1];
  // If no point lies above the top row's end, point 1 becomes the corner.
  int remembered = 1;
  int span = std::max(p->bottomCount - p->bottomFirst, 1);
  for (int a = p->bottomFirst; a <= p->bottomCount; ++a) {
    double v = 1 - (1 - x) * (a - p->bottomFirst) / span;
    if (v > lLast.v) {
      BottomPt(p, a).surface = LinePointAt(l, true, v);
      remembered = a;
    } else {
      BottomPt(p, a).surface = LinePointAt(Layout.leechCurve.points, true, v);
    }
  }
  // The last point found on the top row is replaced by that row's exact end, so the two panels
  // share the corner. Snapping then works on the leech part only.
  p->bottomLast = remembered;
  BottomPt(p, remembered).surface = lLast;
  if (LeechOffersBattenPoints())
    SnapToLeechPoints(p->bottomLast, p->bottomCount, BottomV(p, p->bottomCount),
                      BottomV(p, p->bottomLast));
}

// ---- Top rows.

void SailVerticalTopRow(double u, double firstV, double lastV) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // Keeps the division valid when the row has a single point.
  int span = std::max(p->topLast - p->topFirst, 1);
  for (int i = p->topFirst; i <= p->topLast; ++i)
    TopPt(p, i).surface = SurfacePointAt(u, firstV + (lastV - firstV) * (i - p->topFirst) / span);
  EvenTriangleOrder();
  if (p->kind == KindVertical) CalcTriangleOrder(p);
  FlattenPanel(p);
  // A row laid outright has no fit behind it: neither end reached the foot.
  FinishPanel(FitState{}, p);
  if (p) p->topStraight = 0;
}

void SailSetTopRowToPoint(double u, double v) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const SurfacePoint s = SurfacePointAt(u, v);
  for (int i = p->topFirst; i <= p->topLast; ++i)
    TopPt(p, i).surface = s;
  CalcTriangleOrder(p);
  FlattenPanel(p);
  // The row is one point of the cloth: its developed points, which the development leaves a
  // rounding apart, are made one too, or the outline zigzags across itself there.
  for (int i = p->topFirst; i < p->topLast; ++i)
    TopPt(p, i).flat = TopPt(p, p->topLast).flat;
  FinishPanel(FitState{}, p);
}

// Lays the inner top points at a height above the bottom row that changes evenly from one end to
// the other. Rises of 0.10 and 0.20 at the ends give 0.15 halfway, while u runs straight between
// the top row's own ends.
void SailParallelTopRow() {
  Panel3D* p = CurrentPanel();
  // Top point i is measured from bottom point i, so the two rows must use the same indices;
  // otherwise the row is left as it was.
  if (!p || p->topFirst != p->bottomFirst || p->topLast != p->bottomLast) return;
  const int first = p->topFirst, last = p->topLast;
  if (last <= first) return;
  const SurfacePoint tf = TopPt(p, first).surface, tl = TopPt(p, last).surface;
  const double riseFirst = tf.v - BottomV(p, first), riseLast = tl.v - BottomV(p, last);
  for (int i = first + 1; i < last; ++i) {
    double f = double(i - first) / (last - first);
    TopPt(p, i).surface = SurfacePointAt((1 - f) * tf.u + f * tl.u,
                                         BottomV(p, i) + (1 - f) * riseFirst + f * riseLast);
  }
}

// Sets the top row's ends to `a` and `b` and shapes the inner points from the bottom row, shifted
// in u at matching heights. The kind of panel decides how; kinds without a rule get their two ends
// only.
void SailRadialTopRow(const SurfacePoint& a, const SurfacePoint& b) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // The arguments are references and may refer to points in the rows written below, so they are
  // copied first.
  const SurfacePoint ca = a, cb = b;
  const int tf = p->topFirst, tl = p->topLast, bf = p->bottomFirst, bl = p->bottomLast;
  TopPt(p, tf).surface = ca;
  TopPt(p, tl).surface = cb;
  if (tl - tf < 2) return;
  if (p->kind == KindRadialClew) {
    // Gives the bottom row's u at a height, for a row whose v falls. Between v = 0.5 and 0.3, a
    // wanted 0.35 gives frac = 0.25. Where two points are nearly level, the tiny difference itself
    // serves as the fraction, which avoids dividing by it.
    auto bottomUAt = [&](double wanted) {
      int k = bf + 1;
      while (k < bl && BottomV(p, k) > wanted)
        ++k;
      double diff = BottomV(p, k - 1) - BottomV(p, k);
      double frac = std::fabs(diff) <= 0.001 ? diff : (wanted - BottomV(p, k)) / diff;
      return BottomU(p, k) + frac * (BottomU(p, k - 1) - BottomU(p, k));
    };
    // The row is the bottom row's shape shifted by A's offset from it at A's own height, the
    // shift running out toward the corner. Measured against the bottom row's first point
    // instead, a far edge that is not level kinks the row at A, and the fit (whose first
    // triangles there are slivers on nearly one line) cannot take the kink out again.
    const double base = bottomUAt(ca.v);
    for (int i = tf + 1; i < tl; ++i) {
      // `g` runs from 1 at A to 0 at the corner and scales both the height and the shift: halfway,
      // half of A's v and half its offset, less 0.005 in u.
      double g = 1 - double(i - tf) / (tl - tf);
      double wanted = g * ca.v;
      TopPt(p, i).surface =
          SurfacePointAt(g * (ca.u - base) + bottomUAt(wanted) - (1 - g) * 0.01, wanted);
    }
    return;
  }
  if (p->kind != KindRadialHead && p->kind != KindRadialTack && p->kind != KindVertical) return;
  // Finds the first bottom point past B's height. For a tack the search expects v to rise along
  // the row, for the other kinds to fall. Top points from that index on are gathered at B.
  const bool tack = p->kind == KindRadialTack;
  int h = bl - 1;
  while (h > bf && (tack ? cb.v < BottomV(p, h) : cb.v > BottomV(p, h)))
    --h;
  ++h;
  // The u offsets at the two ends. When the search gives the row's last point, the offset is taken
  // there from the straight line between A and B; otherwise it is B's own.
  double e1 = ca.u - BottomU(p, bf) + (tack ? 0.05 : 0);
  double e2 =
      h == bl ? BetweenAt(ca, cb, false, BottomV(p, bl)).u - BottomU(p, bl) : cb.u - BottomU(p, h);
  for (int i = tf + 1; i < tl; ++i) {
    if (i >= h) {
      TopPt(p, i).surface = cb;
      continue;
    }
    // `f` spreads the inner points over bottom points bf + 1 to h: with bf = 1, h = 7, tf = 1 and
    // tl = 11, point 3 has f = 0.2 and uses bottom point 3.
    double f = double(i - tf) / (tl - tf);
    int k = bf + 1 + Round((h - bf - 1) * f);
    TopPt(p, i).surface = SurfacePointAt((1 - f) * e1 + BottomU(p, k) + f * e2, BottomV(p, k));
  }
}

// The counterpart of SailRadialTopRow with u and v exchanged: inner points take the bottom row's u
// and are shifted in v.
void CornerTopRow(const SurfacePoint& a, const SurfacePoint& b) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const SurfacePoint ca = a, cb = b;
  const int tf = p->topFirst, tl = p->topLast, bf = p->bottomFirst, bl = p->bottomLast;
  TopPt(p, tf).surface = ca;
  TopPt(p, tl).surface = cb;
  if (p->kind == KindRadialClew) {
    // Bottom points short of A's u have no cloth above them, so top points up to `w` are gathered
    // at A. If that is just the first point, the offset comes from the line between A and B
    // instead.
    int d = bf + 1;
    while (d < bl && BottomU(p, d) < ca.u)
      ++d;
    int w = d - 1;
    double av = w == bf ? BetweenAt(ca, cb, true, BottomU(p, w)).v : ca.v;
    double e = av - BottomV(p, w);
    for (int i = tf + 1; i < tl; ++i) {
      if (i <= w) {
        TopPt(p, i).surface = ca;
        continue;
      }
      // With w = 3 and both rows ending at 11, point 7 has f = 0.5, uses bottom point 8 and keeps
      // half the offset.
      double f = double(i - w) / (tl - w);
      int k = d + Round((bl - w - 1) * f);
      TopPt(p, i).surface = SurfacePointAt(BottomU(p, k), (1 - f) * e + BottomV(p, k));
    }
    return;
  }
  int idx = bl - 1;
  while (idx > bf && BottomU(p, idx) > cb.u)
    --idx;
  // When even the first bottom point lies beyond B, the search still begins at it, so m never
  // falls below bf + 1.
  if (idx < bf || BottomU(p, idx) > cb.u) idx = bf;
  int m = idx + 1;
  double bv = m == bl ? BetweenAt(ca, cb, true, BottomU(p, m)).v : cb.v;
  double e2 = bv - BottomV(p, m);
  // A tack's row starts 0.02 lower in v than the bottom row, and this fades toward B.
  double e1 = p->kind == KindRadialTack ? -0.02 : 0;
  for (int i = tf + 1; i < tl; ++i) {
    if (i >= m) {
      TopPt(p, i).surface = cb;
      continue;
    }
    double f = double(i - tf) / (tl - tf);
    int k = bf + 1 + Round((m - bf - 1) * f);
    TopPt(p, i).surface = SurfacePointAt(BottomU(p, k), (1 - f) * e1 + BottomV(p, k) + f * e2);
  }
}

// ---- The foot.

void GetLastTackClew() {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // The foot curve must have been built already; FinishFootPanel sees to that before it calls
  // here.
  const DataPointList& foot = Layout.footCurve.points;
  if (foot.count < 2) {
    InformationBox("1 in GetLast TackClew");
    return;
  }
  const int tf = p->topFirst, tl = p->topLast, bf = p->bottomFirst, bl = p->bottomLast;
  const double uFirst = TopPt(p, tf).surface.u, uLast = TopPt(p, tl).surface.u;
  // With matching indices, the top points copy the bottom row's spacing. Bottom u of 0, 0.1 and
  // 0.4 put the middle point at f = 0.25, so a top row from 0 to 0.2 gets u = 0.05. Otherwise, or
  // when the bottom spans hardly any u, the spacing is even.
  const bool alike = bl == tl && tf == bf;
  const double bottomSpan = BottomU(p, bl) - BottomU(p, bf);
  for (int i = tf + 1; i < tl; ++i) {
    double f = alike && std::fabs(bottomSpan) > 0.01 ? (BottomU(p, i) - BottomU(p, bf)) / bottomSpan
                                                     : double(i - tf) / (tl - tf);
    TopPt(p, i).surface = LinePointAt(foot, false, uFirst + (uLast - uFirst) * f);
  }
  // The corner is made common to both rows before flattening, so the triangles are developed from
  // a closed corner.
  if (p->kind == KindRadialTack) TopPt(p, tf).surface = BottomPt(p, 1).surface;
  if (p->kind == KindRadialClew) TopPt(p, tl).surface = BottomPt(p, p->bottomCount).surface;
  EvenTriangleOrder();
  FlattenPanel(p);
  p->topStraight = 0;
  if (p->splitBottomSeam) InformationBox("3 in GetLastTack or clew");
  // The corner must coincide in the flat too, so the clew takes the whole row point.
  if (p->kind == KindRadialTack) TopPt(p, tf).surface = BottomPt(p, 1).surface;
  if (p->kind == KindRadialClew) TopPt(p, tl) = BottomPt(p, p->bottomCount);
}

void BuildFootSeam(bool noFootRound, DataPointList& list) {
  FitState fit;
  SeamLineBetween(fit, SurfacePointAt(0, 0), SurfacePointAt(1, 0),
                  noFootRound ? nullptr : GetFootRoundCurve(), list, 2, KindAcrossStrip, 21);
}

// Moves points that dip below the foot, v < 0, up to v = 0 at the same u.
void KeepFootSeamOnSail(DataPointList& list) {
  for (int i = 0; i < list.count; ++i)
    if (list.points[i].v < 0) {
      // SurfacePointAt returns a whole new point, so the length along the seam has to be carried
      // over by hand.
      const double length = list.points[i].length;
      list.points[i] = SurfacePointAt(list.points[i].u, 0);
      list.points[i].length = length;
    }
}

void FinishFootPanel(const FitState& fit, bool noFootRound) {
  // The foot curve is built once and then reused, so `noFootRound` has an effect only while the
  // curve is empty.
  if (Layout.footCurve.points.count == 0) BuildFootSeam(noFootRound, Layout.footCurve.points);
  GetLastTackClew();
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // GetLastTackClew sets corner points again after its own flattening, so a foot with round is
  // flattened once more before the panel is finished.
  if (GetFootRoundCurve()) FlattenPanel(p);
  FinishPanel(fit, p);
  if (p) p->topStraight = 0;
}

// ---- Walks.

bool FindInterfacePt(const SurfacePoint& p, bool byV, int32_t direction, InterfaceCurve& curve) {
  // Looks up the curve's point at `p`'s u or v and moves the walk there. A curve too short to
  // interpolate is refused before the walk is touched; a later failure returns after
  // InitInterfaceWalk has run.
  if (curve.points.count < 2) return false;
  InitInterfaceWalk(curve, direction);
  SurfacePoint r;
  int k = 0;
  LineInterpInterData(curve.points, byV, false, r, k, byV ? p.v : p.u);
  if (k < 1) return false;
  curve.foundIndex = static_cast<uint16_t>(k);
  curve.foundPoint = r.point;
  UpdateCurveCursor(curve);
  return true;
}

// Makes the last found point the walk's position, so the found fields must be set first.
void UpdateCurveCursor(InterfaceCurve& curve) {
  curve.walkIndex = curve.foundIndex;
  curve.walkPoint = curve.foundPoint;
}
