/*
 * Finds points on polylines of surface points, measures along them, and divides an edge into
 * graded panels. Stored indices count from 1, so array access subtracts 1. In an InterfaceCurve
 * the walk fields say where a walk starts and the found fields where it ended; a caller that goes
 * on must copy found to walk. edgeCalc does this: it sizes the panels from RemainingLength, then
 * steps with InterfaceLengthToUVPt, which has ExactUVPtFromLength refine each point.
 */
#include "sail/EdgeCalc.h"

#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"
#include "sail/DesignModel.h"

namespace {

double Key(const SurfacePoint& p, bool byV) {
  return byV ? p.v : p.u;
}

// n rounded up, taken as whole when it lies within 1e-5 above a whole number.
int PanelCount(double n) {
  // The tolerance absorbs rounding noise: 5.000005 gives 5, while 5.2 gives 6.
  double f = std::floor(n);
  if (n - f <= 1e-5) return static_cast<int>(f);
  return static_cast<int>(f) + 1;
}

} // namespace

void LineInterpInterData(const DataPointList& list, bool byV, bool straight, SurfacePoint& r,
                         int& k, double a) {
  int count = list.count;
  if (count < 2) {
    ShowMsg("1 in LineInterp InterData");
    // A single entry is the whole line; an empty one has nothing to give.
    k = count;
    if (count == 1) r = list.points[0];
    return;
  }
  auto e = [&](int i) -> const SurfacePoint& { return list.points[i - 1]; };
  int step, limit;
  // The search runs from the low key to the high one whichever way the list is stored, so the keys
  // must rise or fall steadily. A falling list is walked from its end.
  if (Key(e(1), byV) >= Key(e(count), byV)) {
    k = count - 1;
    step = -1;
    limit = 1;
  } else {
    k = 2;
    step = 1;
    limit = count;
  }
  while (Key(e(k), byV) < a && k != limit)
    k += step;
  const SurfacePoint& lo = e(k - step);
  const SurfacePoint& hi = e(k);
  double diff = Key(hi, byV) - Key(lo, byV);
  // Keys that nearly coincide would divide by almost nothing, so the lower entry is taken. For
  // keys 0.2 and 0.4, an a of 0.25 gives t = 0.25.
  double t = std::fabs(diff) <= 1e-6 ? 0 : (a - Key(lo, byV)) / diff;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  InterpSurfacePoint(lo, hi, list.mode, t, r);
  // The searched coordinate is set to exactly a, even when a lies outside the list and t was
  // clamped to an end.
  if (byV)
    r.v = a;
  else
    r.u = a;
  if (straight)
    r.point = Interpolate3D(lo.point, hi.point, t);
  else
    GetSurfacePoint(r.point, r.u, r.v);
  // In a rising list k stands on the upper entry of the pair; in a falling one it is already the
  // lower index.
  if (step > 0) --k;
}

bool InterDataPlaneIntersectPt(const DataPointList& list, const Point3D& n, const Point3D& p,
                               Point3D& x) {
  if (list.count < 2) {
    ShowMsg("1 in InterDataPlaneIntersectPt");
    return false;
  }
  bool found = false;
  // Goes on after a hit, so a later crossing replaces an earlier one; x is left alone when there
  // is none.
  for (int i = 1; i < list.count; ++i) {
    const Point3D& a = list.points[i - 1].point;
    const Point3D& b = list.points[i].point;
    double t = 0;
    if (PlaneCrossParam3D(a, b, n, 6, p, t)) {
      x = Interpolate3D(a, b, t);
      found = true;
    }
  }
  return found;
}

bool FindCurveInterDataPlaneIntersect(const DataPointList& list, const Point3D& n, const Point3D& p,
                                      SurfacePoint& r) {
  if (list.count < 2) {
    ShowMsg("1 in FindCurve InterDataPlaneIntersect");
    if (list.count == 1) r = list.points[0];
    return false;
  }
  int i = 2;
  // Stops at the first entry, from the second on, with a positive value, or at the last; only the
  // segment ending there is tested.
  while (i < list.count && DotDiff3D(n, p, list.points[i - 1].point) <= 0)
    ++i;
  const SurfacePoint& a = list.points[i - 2];
  const SurfacePoint& b = list.points[i - 1];
  double t = 0;
  bool crossed = PlaneCrossParam3D(a.point, b.point, n, 6, p, t);
  // Without a crossing r still receives the start of that segment, so the result must be checked.
  if (!crossed) t = 0;
  InterpSurfacePoint(a, b, list.mode, t, r);
  // InterpSurfacePoint leaves the running length alone, so it is set here: 300 and 500 at t = 0.25
  // give 350.
  r.length = a.length + t * (b.length - a.length);
  return crossed;
}

void ExactUVPtFromLength(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode,
                         SurfacePoint& r, double t) {
  // Copies, so that r may be the same object as a or b.
  SurfacePoint ca = a, cb = b;
  double d = t * Distance3D(ca.point, cb.point);
  double s = t;
  auto f = [&](double x, SurfacePoint& out) {
    out = ca;
    InterpSurfacePoint(ca, cb, mode, x, out);
    out.length = ca.length + x * (cb.length - ca.length);
    return Distance3D(ca.point, out.point) - d;
  };
  double step = 0.001;
  double fs = f(s, r);
  // Newton's method with a slope measured over a small step. With fs = 2 and df = 0.1 over 0.001,
  // s drops by 0.02. Where the distance hardly changes, the probe step doubles instead and s
  // stays.
  for (int i = 0; std::fabs(fs) > 0.01 && i < 15; ++i) {
    SurfacePoint probe;
    double df = f(s + step, probe) - fs;
    if (std::fabs(df) <= 1e-7) {
      step *= 2;
    } else {
      s -= fs * step / df;
      if (s < 0) s = 0;
      if (s > 1) s = 1;
    }
    fs = f(s, r);
  }
  if (std::fabs(fs) > 0.2) ShowMsg("ExactUVPtFromLength tol = " + RealToStr(3, fs));
}

bool InterfaceLengthToUVPt(InterfaceCurve& c, bool straight, SurfacePoint& r, double length) {
  const DataPointList& list = c.points;
  int count = list.count;
  if (c.foundIndex > count || count < 1) {
    ShowMsg("1 in InterfaceLengthToUVPt");
    // Nothing past the list is read: the walk stays where its last entry is.
    if (count < 1) return false;
    c.foundIndex = static_cast<uint16_t>(count);
    r = list.points[count - 1];
    c.foundPoint = r.point;
    return false;
  }
  int walk = c.walkIndex < 1 ? 1 : (c.walkIndex > count ? count : c.walkIndex);
  auto e = [&](int i) -> const SurfacePoint& { return list.points[i - 1]; };
  if (length <= 1e-4) {
    r = e(walk);
    c.foundPoint = r.point;
    return true;
  }
  int dir = c.direction > 0 ? 1 : (c.direction < 0 ? -1 : 0);
  // walkIndex is the lower entry of the gap holding the walk point. From index 4, a forward walk
  // first reaches entry 5; a backward one starts at 5 so that its first step lands on 4.
  int index = walk + (dir < 0 ? 1 : 0);
  c.foundPoint = c.walkPoint;
  double walked = 0;
  while (walked < length && dir != 0 && (dir > 0 ? index < count : index > 1)) {
    index += dir;
    // Straight measures directly from the walk point to the entry; otherwise the pieces are added
    // up.
    if (straight)
      walked = Distance3D(c.walkPoint, e(index).point);
    else
      walked += Distance3D(c.foundPoint, e(index).point);
    c.foundPoint = e(index).point;
  }
  if (walked >= length) {
    int back = index - dir;
    if (back < 1 || back > count) back = index;
    const SurfacePoint& a = e(index);
    const SurfacePoint& b = e(back);
    double ab = Distance3D(a.point, b.point);
    // t runs back from the entry just reached: with entries 100 apart, a length of 250 stops at
    // 300 and t is 0.5.
    double t = ab > 0 ? (walked - length) / ab : 0;
    ExactUVPtFromLength(a, b, list.mode, r, t);
    c.foundPoint = straight ? r.point : Interpolate3D(a.point, b.point, t);
    // foundIndex is again the lower entry of the gap, which going backward is one below back.
    index = back;
    if (dir < 0) --index;
    if (index < 1) index = 1;
    c.foundIndex = static_cast<uint16_t>(index);
    return true;
  }
  // The curve ended before the length was used up: the last entry reached is given, with false.
  if (index > count) index = count;
  c.foundIndex = static_cast<uint16_t>(index);
  r = e(index);
  c.foundPoint = r.point;
  return false;
}

double FirstPanelWidth(double ratio, double n, double total) {
  if (n < 1.00001) return total;
  // Widths rise evenly from w to ratio * w, so they sum to n * w * (1 + ratio) / 2. A total of
  // 12000 with n = 4 and ratio 2 starts at 2000 and ends at 4000.
  return 2 * total / (n * (ratio + 1));
}

double LastPanelWidth(double ratio, double n, double first, double total) {
  if (n <= 1.00000001) return first;
  double f = PanelCount(n);
  // What the graded panels before it leave over. With n = 2.5, ratio 1 and a total of 1000, two
  // panels of 400 leave 200.
  return total - first * (f - 1) * (1 + (ratio - 1) * (f - 2) / (2 * (n - 1)));
}

double RemainingLength(const InterfaceCurve& c) {
  int count = c.points.count;
  if (count < 1) return 0;
  int i = c.foundIndex < 1 ? 1 : (c.foundIndex > count ? count : c.foundIndex);
  const SurfacePoint& e = c.points.points[i - 1];
  double r = Distance3D(c.foundPoint, e.point);
  // Found 300 past an entry at 2000 on a curve of 5000, 2300 remain going backward and 2700 going
  // forward.
  if (c.direction < 1) return e.length + r;
  return c.points.points[count - 1].length - e.length - r;
}

void edgeCalc(const InterfaceCurve& curve, int fixedCount, EdgeDivisionTable& table,
              double position, double ratio, double n) {
  if (n < 1) ShowMsg("error 1708 edgeCalc");
  // The table holds 200 entries: at most 199 panels.
  if (n > EdgeDivisionSize - 1) {
    ShowMsg("error 1709 edgeCalc");
    n = EdgeDivisionSize - 1;
  }
  const int count = curve.points.count;
  if (count == 0) {
    ShowMsg("error 1710 edgeCalc");
    table.count = 0;
    return;
  }
  // The walk moves this copy, not the caller's curve. Its walk and found positions must agree on
  // entry: the total is measured from the found one, the first step from the walk one.
  InterfaceCurve copy = curve;
  double total = RemainingLength(copy);
  int m = PanelCount(n);
  if (m < 1) m = 1;
  table.count = static_cast<int16_t>(m + 1);
  // The first and last panels keep their width, so 6 panels have room for 4 fixed ones; a larger
  // number drops them all.
  if (fixedCount > m - 2) fixedCount = 0;
  double n2 = fixedCount > 0 ? n - fixedCount : n;
  double w1 = FirstPanelWidth(ratio, n2, total);
  double wLast = LastPanelWidth(ratio, n2, w1, total);
  bool forward = copy.direction >= 1;
  auto entry = [&](int i) -> EdgeDivisionEntry& { return table.entries[i - 1]; };
  auto graded = [&](int k) { return n2 > 1 ? w1 * (1 + (ratio - 1) * k / (n2 - 1)) : w1; };

  EdgeDivisionEntry& first = entry(1);
  first.seam = copy.points.points[forward ? 0 : count - 1];
  first.index = static_cast<int16_t>(copy.foundIndex);
  first.curvePos = copy.foundPoint;
  first.width = -1;
  EdgeDivisionEntry& last = entry(m + 1);
  last.seam = copy.points.points[forward ? count - 1 : 0];
  last.index = static_cast<int16_t>(forward ? count : 1);
  last.curvePos = last.seam.point;
  last.width = wLast;

  int fixedStart = m + 2; // past every entry: no fixed block
  if (fixedCount > 0) {
    double sum = 0;
    for (int i = 1; i <= m - 1; ++i) {
      double wi = graded(i - 1);
      if (position * total < sum + wi / 2) {
        fixedStart = i + 2;
        break;
      }
      sum += wi;
    }
  }
  int k = 0;
  for (int i = 2; i <= m; ++i) {
    EdgeDivisionEntry& t = entry(i);
    // A fixed entry repeats the one before it without walking, and k stands still, so the grading
    // resumes where it left off.
    if (i >= fixedStart && i < fixedStart + fixedCount) {
      t = entry(i - 1);
      t.width = 0;
      continue;
    }
    double w = graded(k++);
    if (!InterfaceLengthToUVPt(copy, false, t.seam, w)) {
      ShowMsg("error 1710 edgecalc2 ," + std::to_string(i));
      DebugWarn1("N", count);
    }
    t.index = static_cast<int16_t>(copy.foundIndex);
    t.curvePos = copy.foundPoint;
    t.width = w;
    // The next panel starts where this one ended.
    copy.walkIndex = copy.foundIndex;
    copy.walkPoint = copy.foundPoint;
  }
}

void GetGirthLength(const DataPointList& list, int i, int j, const Point3D& p, const Point3D& q,
                    double& length) {
  if (j < i) ShowMsg("1 in GetGirthLength");
  // When both points lie in the same gap, or the indices are out of range, the straight distance
  // is used. With i = 2 and j = 4 the path is p, entry 3, entry 4, q.
  if (i >= j || i < 0 || j > list.count) {
    length = Distance3D(p, q);
    return;
  }
  auto e = [&](int k) { return list.points[k - 1].point; };
  length = Distance3D(p, e(i + 1));
  for (int k = i + 1; k < j; ++k)
    length += Distance3D(e(k), e(k + 1));
  length += Distance3D(e(j), q);
}
