/*
 * Rounds or chamfers the corner where two curves of a panel meet. RoundCorner finds the pair, asks
 * for kind, measure and size, turns both sides into line curves in global coordinates, shortens
 * them and inserts a joining curve between them. Arcs come from slideCircle, which rolls a circle
 * along the joined outline, and chamfers from PointAlongCurve, which walks the same distance down
 * each side. Where a chord or depth is asked for instead of a radius or side length, SolveMeasure
 * searches for the value that gives it. Throughout, curve1 ends at the corner and curve2 starts
 * there.
 */
#include "shape_editor/RoundCorner.h"

#include <algorithm>
#include <cmath>

#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitShap2.h"

namespace {

// Points are numbered from 1 here, as are the segment numbers in CircleContact; segment k runs
// from point k to point k + 1. The index is not checked.
Point2D At(const std::vector<Point2D>& p, int32_t i) {
  return p[static_cast<size_t>(i - 1)];
}

// Replaces a line curve's points (global) by `pts`.
void SetLinePoints(Curve* curve, const std::vector<Point2D>& pts) {
  FreePointArray(curve->line);
  int32_t n = static_cast<int32_t>(pts.size());
  NewLine(n, n, curve->line, 0);
  curve->isCurved = false;
  for (int32_t i = 0; i < n; ++i)
    curve->line.points[i] = pts[static_cast<size_t>(i)];
  // The stored ends must follow the new points, because chord lengths are later measured from
  // startPoint and endPoint.
  if (n > 0) {
    curve->startPoint = pts.front();
    curve->endPoint = pts.back();
  }
}

// Returns a copy, so callers can go on reading the old points after SetLinePoints has freed the
// curve's own array.
std::vector<Point2D> PointsOf(const Curve* curve) {
  const PointArrayHeader* a = CurvePoints(curve);
  if (!a || !a->points) return {};
  return std::vector<Point2D>(a->points, a->points + a->count);
}

// The best of a scan and a secant refinement of f over (0, xmax]: steps 5 and 6 of both
// measure searches.
template <class F> double SolveMeasure(F f, double xmax) {
  // The scan picks a starting point near the best root, so the secant steps do not depend on f
  // being well behaved over the whole range.
  double bestX = 0.1 * xmax;
  double bestF = std::fabs(f(bestX));
  for (int i = 2; i <= 100; ++i) {
    double x = i * xmax / 100;
    double v = std::fabs(f(x));
    if (v < bestF) {
      bestF = v;
      bestX = x;
    }
  }
  double x = bestX;
  for (int step = 0; step < 30 && bestF >= 1e-4; ++step) {
    double fx = f(x);
    if (std::fabs(fx) < bestF) {
      bestF = std::fabs(fx);
      bestX = x;
    }
    if (bestF < 1e-4) break;
    // The slope is probed 0.1 beyond x, and x may equal xmax. Callers therefore take 0.11 off
    // their true limit before passing it, so that f is still defined at the probe.
    double slope = f(x + 0.1) - fx;
    if (std::fabs(slope) <= 1e-8) continue;
    // One step moves at most a tenth of the range, so a nearly flat slope cannot throw x far from
    // the scanned minimum.
    double d = std::clamp(-0.1 * fx / slope, -0.1 * xmax, 0.1 * xmax);
    x += d;
    if (x < 0) x = 0.1;
    if (x > xmax) x = xmax;
  }
  // The best x seen is returned even if the target was not reached within 1e-4; callers get no
  // sign of that.
  return bestX;
}

} // namespace

// Maps the dialog's kind and measure to a slot filled by CornerLargestSizes. For a chamfer,
// measures 0, 1 and 2 are chord, side length and depth, in slots 3, 1 and 4; for the other kinds
// they are radius, side length and depth, in slots 0 to 2.
double LargestCornerSize(const RadiusDialogRequest& r, int kind, int measure) {
  if (kind == CornerChamfer) {
    if (measure == 0) return r.largest[3];
    if (measure == 1) return r.largest[1];
    return r.largest[4];
  }
  return r.largest[std::clamp(measure, 0, 2)];
}

bool FindCorner(Curve* current, bool atStart, Curve*& curve1, Curve*& curve2) {
  curve1 = curve2 = nullptr;
  if (!current) return false;
  Curve* n = FindConnectedCurve(current, atStart, 1e-5);
  if (!n) return false;
  if (atStart) {
    curve1 = n;
    curve2 = current;
  } else {
    curve1 = current;
    curve2 = n;
  }
  return true;
}

// Treats both sides as straight chords and uses 99% of the shorter one as the longest cut m. With
// a half angle of 45 degrees and m = 99, the radius is 99, the arc depth about 41, the chamfer
// chord about 140 and its depth about 70.
void CornerLargestSizes(const Curve* curve1, const Curve* curve2, double largest[5],
                        double& bulgeSign) {
  double c, s;
  RelativeDirection2D(curve1->startPoint, curve1->endPoint, curve2->startPoint, curve2->endPoint, c,
                      s);
  double h = VectorAngleDeg(c, s);
  if (!(s > 0)) h = 360 - h;
  bulgeSign = s > 0 ? -1 : 1;
  double a = (180 - h) / 2 * M_PI / 180;
  double m = 0.99 * std::min(Distance2D(curve1->startPoint, curve1->endPoint),
                             Distance2D(curve2->startPoint, curve2->endPoint));
  // Here the sides run straight on and the half angle is 90 degrees, where the tangent and 1/cos
  // blow up, so the radius and arc depth are given as 0.
  bool square = std::fabs(std::cos(a)) < 1e-4;
  largest[0] = square ? 0 : m * std::tan(a);
  largest[1] = m;
  largest[2] = square ? 0 : m / std::cos(a) - m * std::tan(a);
  largest[3] = 2 * m * std::sin(a);
  largest[4] = m * std::cos(a);
}

void GetEnvelopeCurveOfNonZeroLengths(const Curve* curve1, const Curve* curve2, int32_t& capacity,
                                      int32_t& cornerIndex, int32_t& count,
                                      std::vector<Point2D>& points) {
  std::vector<Point2D> a = PointsOf(curve1), b = PointsOf(curve2);
  // Sized to the two curves: a fixed ceiling here once lost the far part of a long side.
  capacity = static_cast<int32_t>(2 * (a.size() + b.size()) + 10);
  points.clear();
  points.reserve(static_cast<size_t>(capacity));
  count = 0;
  cornerIndex = 0;
  if (a.empty()) {
    DebugWarn("maxTempCount = 0 in GetEnvelopeCurveOfNonZeroLengths");
    return;
  }
  // A point is dropped when it lies within 0.1 of the last kept one in both x and y, which keeps
  // tiny segments out of the circle search.
  auto store = [&](const Point2D& p) {
    const Point2D& last = points.back();
    if (std::fabs(p.x - last.x) > 0.1 || std::fabs(p.y - last.y) > 0.1) points.push_back(p);
  };
  points.push_back(a[0]);
  cornerIndex = 1;
  for (size_t i = 1; i < a.size(); ++i) {
    store(a[i]);
    // Ends as the number of the last point kept from curve1. If the true corner was dropped as too
    // close, the point before it stands for the corner.
    cornerIndex = static_cast<int32_t>(points.size());
  }
  // Starts at 1 because curve2's first point is the corner that curve1 has already supplied.
  for (size_t i = 1; i < b.size(); ++i)
    store(b[i]);
  count = static_cast<int32_t>(points.size());
}

// For each segment PQ before the corner, finds where a circle of radius R resting on it first
// meets a later part of the outline. Side 0 puts the circle on the normal (-dy, dx), side 1 on the
// opposite one. Of the positions found, the one with its centre nearest the corner wins. `contact`
// is written only on success.
bool slideCircle(const std::vector<Point2D>& points, int32_t count, int32_t cornerIndex, int side,
                 double R, CircleContact& contact) {
  if (count <= 1) {
    ShowMsg("1 in slideCircle");
    return false;
  }
  const Point2D corner = At(points, cornerIndex);
  double best = 1e12;
  bool found = false;
  CircleContact kept;
  int32_t i = 1;
  while (i < cornerIndex && i < count) {
    Point2D P = At(points, i), Q = At(points, i + 1);
    Point2D d{-(Q.y - P.y), Q.x - P.x};
    if (side == 1) d = {-d.x, -d.y};
    double dl2 = d.x * d.x + d.y * d.y;
    if (dl2 <= 0.1) {
      ++i;
      continue;
    }
    double pq = std::sqrt(dl2);
    d = {d.x / pq, d.y / pq};
    Point2D u{(Q.x - P.x) / pq, (Q.y - P.y) / pq};
    // Local axes with origin Q: `along` runs in the direction of PQ and `across` towards the
    // circle's centre, so the centre sits at (w, R) and touches the line at w. The smallest w is
    // the first obstacle met when rolling forward from P.
    auto along = [&](const Point2D& x) { return (x.x - Q.x) * u.x + (x.y - Q.y) * u.y; };
    auto across = [&](const Point2D& x) { return (x.x - Q.x) * d.x + (x.y - Q.y) * d.y; };
    int32_t segU = 0;
    double w = 1e8, paramK = 0;
    for (int32_t j = i + 1; j <= count - 1; ++j) {
      Point2D A = At(points, j), B = At(points, j + 1);
      double aj = across(A), aj1 = across(B);
      double lj = along(A), lj1 = along(B);
      if (!(aj < 2 * R)) continue;
      double F = Distance2D(A, B);
      // Tangency to the inside of a segment that rises from the line. H is the cosine of its
      // angle, so the touch lies at height R(1 - H). For a side rising at right angles from Q with
      // R = 10, the height is 10 and w is -10, giving a touch 10 before the corner and 10 up the
      // side.
      if (aj1 > 0 && aj1 > aj && aj1 - aj > 1e-7 && F > 0) {
        double H = (lj1 - lj) / F;
        double I = R * (1 - H);
        if (I > aj && I < aj1) {
          double K = (I - aj) / (aj1 - aj);
          double L = lj * (1 - K) + lj1 * K - R * (aj1 - aj) / F;
          if (L < w) {
            w = L;
            paramK = K;
            segU = j;
          }
        }
      }
      // The circle may meet a vertex instead of a segment's inside. This solves for the circle
      // through that point; j = i + 1 is left out because its first point is Q itself, on the
      // line.
      if (aj > 0 && j > i + 1) {
        double L = lj - std::sqrt(std::max(2 * R * aj - aj * aj, 0.0));
        if (L < w) {
          w = L;
          paramK = 0;
          segU = j;
        }
      }
      if (j + 1 == count && aj1 > 0 && aj1 < 2 * R) {
        double L = lj1 - std::sqrt(std::max(2 * R * aj1 - aj1 * aj1, 0.0));
        if (L < w) {
          w = L;
          paramK = 1;
          segU = j;
        }
      }
    }
    // A contact at or before P does not rest on this segment, so it is not a candidate.
    if (segU > 0 && w > -pq) {
      CircleContact c;
      c.touch1 = {Q.x + (w / pq) * (Q.x - P.x), Q.y + (w / pq) * (Q.y - P.y)};
      c.touch2 = Interpolate2D(At(points, segU), At(points, segU + 1), paramK);
      c.centre = {c.touch1.x + R * d.x, c.touch1.y + R * d.y};
      double dc = (c.centre.x - corner.x) * (c.centre.x - corner.x) +
                  (c.centre.y - corner.y) * (c.centre.y - corner.y);
      if (dc < best) {
        c.segment1 = i;
        c.param1 = 1 + w / pq;
        c.segment2 = segU;
        c.param2 = paramK;
        kept = c;
        best = dc;
        found = true;
      }
    }
    // With a contact behind Q, the walk jumps to the segment touched, as the circle cannot pass
    // it. segU is greater than i, so the loop still advances.
    i = (segU > 0 && w < 0) ? segU : i + 1;
  }
  // The first touch must lie on curve1 and the second on curve2; segment cornerIndex is the first
  // one of curve2.
  if (!found || !(kept.segment1 > 0 && kept.segment1 < cornerIndex) || kept.segment2 < cornerIndex)
    return false;
  contact = kept;
  return true;
}

// With segment1 = 4, segment2 = 6 and count = 9, curve1 becomes points 1 to 4 plus touch1, and
// curve2 becomes touch2 plus points 7 to 9. A neighbour within 0.01 of a touch is dropped if two
// points still remain. Note that curve2 comes before curve1 in the parameters.
void truncateArray(const std::vector<Point2D>& points, int32_t count, const CircleContact& c,
                   Curve* curve2, Curve* curve1) {
  std::vector<Point2D> first(points.begin(), points.begin() + c.segment1);
  if (first.size() + 1 > 2 && Distance2D(first.back(), c.touch1) <= 0.01) first.pop_back();
  first.push_back(c.touch1);
  std::vector<Point2D> second{c.touch2};
  int32_t from = c.segment2 + 1;
  if (from <= count && Distance2D(At(points, from), c.touch2) <= 0.01 && count - from + 1 + 1 > 2)
    ++from;
  for (int32_t k = from; k <= count; ++k)
    second.push_back(At(points, k));
  if (second.size() < 2) second.push_back(At(points, count));
  SetLinePoints(curve1, first);
  SetLinePoints(curve2, second);
}

bool ArcCornerByRadius(Curve* curve1, Curve* curve2, double radius, CircleContact& contact) {
  int32_t capacity, corner, count;
  std::vector<Point2D> pts;
  GetEnvelopeCurveOfNonZeroLengths(curve1, curve2, capacity, corner, count, pts);
  // The corner may turn either way, so both sides of the line are tried; the curves are not
  // changed unless one fits.
  if (!slideCircle(pts, count, corner, 0, radius, contact) &&
      !slideCircle(pts, count, corner, 1, radius, contact))
    return false;
  truncateArray(pts, count, contact, curve2, curve1);
  return true;
}

// `target` is either the gap between corner and arc (byDepth) or the mean distance from the corner
// to the two touches. At a right angle, R = 10 gives a depth of about 4.14 and a mean distance of
// 10. The curves, `radius` and `contact` are changed only on success.
bool ArcTwoCurves(Curve* curve1, Curve* curve2, bool byDepth, double target, double& radius,
                  CircleContact& contact) {
  int32_t capacity, corner, count;
  std::vector<Point2D> pts;
  GetEnvelopeCurveOfNonZeroLengths(curve1, curve2, capacity, corner, count, pts);
  if (count < 2) return false;
  const Point2D cornerPoint = At(pts, corner);
  auto fits = [&](double R, CircleContact& c) {
    return slideCircle(pts, count, corner, 0, R, c) || slideCircle(pts, count, corner, 1, R, c);
  };
  double rmax = Distance2D(pts.front(), pts.back()) / 2;
  CircleContact c;
  if (!fits(rmax, c)) {
    // Bisects for the largest radius that fits, to within 0.01; `lo` holds the last radius that
    // did, or 0 if none was found.
    double lo = 0, hi = rmax, R = rmax / 2;
    for (int step = 0; step < 100 && hi - lo >= 0.01; ++step) {
      if (fits(R, c))
        lo = R;
      else
        hi = R;
      R = (lo + hi) / 2;
    }
    rmax = lo;
  }
  rmax -= 0.11;
  if (rmax <= 0.1) return false;
  auto f = [&](double R) {
    CircleContact k;
    double measure = 0;
    if (fits(R, k)) {
      measure = byDepth
                    ? Distance2D(cornerPoint, k.centre) - R
                    : (Distance2D(cornerPoint, k.touch1) + Distance2D(cornerPoint, k.touch2)) / 2;
    } else {
      DebugWarn("failed in ArcTwoCurves in fit");
    }
    return measure - target;
  };
  double R = SolveMeasure(f, rmax);
  // A touch at the far end of either side would use that side up, so it is refused.
  if (!fits(R, c) || (c.segment1 == 1 && c.param1 < 0.001) ||
      (c.segment2 == count - 1 && c.param2 > 0.99)) {
    ShowMsg("sorry, value is too large");
    return false;
  }
  radius = R;
  contact = c;
  truncateArray(pts, count, c, curve2, curve1);
  return true;
}

// `segment` and `fraction` are given in the curve's own order whichever way it is walked. For
// segments of 30 then 20, going 25 from the end gives segment 1 and fraction 0.833. `length` then
// includes the whole segment reached, here 50. On failure it is the curve's full length and the
// other outputs are untouched.
bool PointAlongCurve(const Curve* curve, bool fromStart, double distance, int32_t& segment,
                     Point2D& point, double& fraction, double& length) {
  std::vector<Point2D> p = PointsOf(curve);
  int32_t n = static_cast<int32_t>(p.size());
  double sum = 0;
  for (int32_t k = 0; k + 1 < n; ++k) {
    // Segment from a to b as walked; its first point's number in the curve's own order.
    int32_t ia = fromStart ? k : n - 1 - k;
    int32_t ib = fromStart ? k + 1 : n - 2 - k;
    Point2D a = p[static_cast<size_t>(ia)], b = p[static_cast<size_t>(ib)];
    double l2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    if (l2 <= 1e-7) continue;
    double l = std::sqrt(l2);
    if (sum + l >= distance) {
      double f = (distance - sum) / l;
      point = Interpolate2D(a, b, f);
      segment = (fromStart ? ia : ib) + 1;
      fraction = fromStart ? f : 1 - f;
      length = sum + l;
      return true;
    }
    sum += l;
  }
  length = sum;
  return false;
}

// index1 is the number of leading points kept from curve1. As in truncateArray, curve2 precedes
// curve1, and the compiler will not catch a swap.
void truncateCurves(int32_t index1, int32_t index2, const Point2D& cut1, Curve* curve2,
                    Curve* curve1, const Point2D& cut2) {
  std::vector<Point2D> a = PointsOf(curve1), b = PointsOf(curve2);
  std::vector<Point2D> first(a.begin(), a.begin() + std::min<size_t>(index1, a.size()));
  if (first.size() + 1 > 2 && Distance2D(first.back(), cut1) <= 0.01) first.pop_back();
  first.push_back(cut1);
  std::vector<Point2D> second{cut2};
  size_t from = static_cast<size_t>(index2); // 0-based place of point index2 + 1
  if (from < b.size() && Distance2D(b[from], cut2) <= 0.01 && b.size() - from + 1 > 2) ++from;
  for (size_t k = from; k < b.size(); ++k)
    second.push_back(b[k]);
  if (second.size() < 2 && !b.empty()) second.push_back(b.back());
  SetLinePoints(curve1, first);
  SetLinePoints(curve2, second);
}

bool ChamferBySideLength(Curve* curve1, Curve* curve2, double length) {
  int32_t s1, s2;
  Point2D p1, p2;
  double f1, f2, l1, l2;
  // Both cuts are located before either curve is altered, so a length too long for one side leaves
  // both as they were.
  if (!PointAlongCurve(curve1, false, length, s1, p1, f1, l1) ||
      !PointAlongCurve(curve2, true, length, s2, p2, f2, l2)) {
    ShowMsg("sorry, value was too large");
    return false;
  }
  truncateCurves(s1, s2, p1, curve2, curve1, p2);
  return true;
}

bool ChamferByMeasure(Curve* curve1, Curve* curve2, bool byDepth, double target) {
  int32_t s;
  Point2D p;
  double f, l1, l2;
  // The distance is meant to exceed any side, so these calls fail on purpose and only the full
  // lengths l1 and l2 are used.
  PointAlongCurve(curve1, false, 1e8, s, p, f, l1);
  PointAlongCurve(curve2, true, 1e8, s, p, f, l2);
  double xmax = std::min(l1, l2) - 0.11;
  if (xmax <= 0.1) return false;
  Point2D corner = PointsOf(curve2).front();
  auto g = [&](double x) {
    int32_t sa, sb;
    Point2D a, b;
    double fa, fb, la, lb;
    PointAlongCurve(curve1, false, x, sa, a, fa, la);
    PointAlongCurve(curve2, true, x, sb, b, fb, lb);
    double measure;
    if (byDepth) {
      // Depth is the distance from the corner to the line through the two cut points, taken along
      // that line's unit normal.
      Point2D d = Subtract2D(a, b);
      double len = Length2D(d);
      Point2D n{-d.y, d.x};
      if (len > 1e-6) n = {n.x / len, n.y / len};
      measure = std::fabs(DotDiff2D(n, a, corner));
    } else {
      measure = Distance2D(a, b);
    }
    return measure - target;
  };
  double x = SolveMeasure(g, xmax);
  int32_t s1, s2;
  Point2D p1, p2;
  double f1, f2, la, lb;
  PointAlongCurve(curve1, false, x, s1, p1, f1, la);
  PointAlongCurve(curve2, true, x, s2, p2, f2, lb);
  int32_t n2 = static_cast<int32_t>(PointsOf(curve2).size());
  if ((s1 == 1 && f1 < 0.001) || (s2 == n2 - 1 && f2 > 0.99)) {
    ShowMsg("sorry, value is too large");
    return false;
  }
  truncateCurves(s1, s2, p1, curve2, curve1, p2);
  return true;
}

// Reads a three-point spline as an arc, in local coordinates where the chord runs from 0 to 1. The
// centre is at (0.5, k), and the sign tells the side of the bulge. A middle point of (0.5, 0.5) on
// a chord of 100 gives radius 50. 0 means there is no arc to restore.
double ArcSideRadius(const Curve* curve) {
  if (!curve || curve->curveType != SplineCurveType || curve->spline.count != 3) return 0;
  Point2D m = curve->spline.points[1];
  if (std::fabs(m.y) < 1e-9) return 0;
  double k = ((m.x - 0.5) * (m.x - 0.5) + m.y * m.y - 0.25) / (2 * m.y);
  double r = std::sqrt(0.25 + k * k) * Distance2D(curve->startPoint, curve->endPoint);
  return m.y < 0 ? -r : r;
}

double PrepareSideForRound(Curve*& head, Curve*& curve) {
  // Must be read before the conversion below replaces the spline.
  double radius = ArcSideRadius(curve);
  if (curve->curveType == SplineCurveType || curve->curveType == BSplineCurveType) {
    Curve* before = curve;
    ConvertToLineCurve(head, curve, 0, true);
    if (ShapeEditor.curve == before) ShapeEditor.curve = curve;
  }
  Point2D s, e, n;
  GetCurveEnds(curve, s, e, n);
  // Both sides have to share global coordinates before they can be joined and measured;
  // RoundCorner turns them back afterwards.
  LocalToGlobalArray(curve, s, e, n);
  return radius;
}

void RestoreArcSide(Curve*& head, Curve*& curve, double radius) {
  double chord = Distance2D(curve->startPoint, curve->endPoint);
  if (std::fabs(radius) <= 1e-4 || chord <= 1e-4) return;
  double a = radius / chord;
  // Converts radius over chord to the middle point's height, taking the shallower of the two
  // possible arcs. Radius 100 on a shortened chord of 100 gives 1 - 0.866 = 0.134, so the side
  // keeps its radius though its chord has changed.
  if (std::fabs(a) > 0.5) a = std::copysign(std::fabs(a) - std::sqrt(a * a - 0.25), radius);
  Curve* before = curve;
  LineCurveToSplineCurve(head, curve, 3);
  if (ShapeEditor.curve == before) ShapeEditor.curve = curve;
  curve->spline.points[1] = {0.5, a};
  FitSpline(curve->spline);
}

bool RoundCorner(Curve* current, bool atStart, bool narrowSeams) {
  ShapeEditorState& st = ShapeEditor;
  Panel2D* panel = st.panel;
  Curve *curve1, *curve2;
  if (!panel || !FindCorner(current, atStart, curve1, curve2)) return false;
  RadiusDialogRequest req;
  double bulge;
  CornerLargestSizes(curve1, curve2, req.largest, bulge);
  req.kind = CornerKindPref.get();
  if (req.kind < 0 || req.kind > 2) req.kind = 0;
  req.measure = CornerMeasurePref.get();
  if (req.measure < 0 || req.measure > 2) req.measure = 0;
  req.size = CornerSizePref.get();
  req.withDelete = !narrowSeams;
  if (!ShowRadiusDialog(req)) return false;
  CornerKindPref.set(req.kind);
  CornerMeasurePref.set(req.measure);
  CornerSizePref.set(req.size);
  // Returns true with the curves untouched, though the dialog's choices have already been stored.
  if (std::fabs(req.size) < 1e-6 || req.deletePressed) return true;

  // These three are read now because the conversions below may replace the curve that `current`
  // points to.
  bool wasCurrent1 = st.curve == curve1;
  bool oldSelected = current->selected != 0;
  int32_t contour = current->contour;
  double r1 = PrepareSideForRound(panel->firstCurve, curve1);
  double r2 = PrepareSideForRound(panel->firstCurve, curve2);
  Curve* added = nullptr;
  if (req.kind == CornerChamfer) {
    bool ok = req.measure == 0   ? ChamferByMeasure(curve1, curve2, false, req.size)
              : req.measure == 1 ? ChamferBySideLength(curve1, curve2, req.size)
                                 : ChamferByMeasure(curve1, curve2, true, req.size);
    if (ok)
      added =
          NewStraightLineCurve(curve1->line.points[curve1->line.count - 1], curve2->line.points[0]);
  } else {
    CircleContact contact;
    double R = req.size;
    bool ok = req.measure == 0
                  ? ArcCornerByRadius(curve1, curve2, R, contact)
                  : ArcTwoCurves(curve1, curve2, req.measure == 2, req.size, R, contact);
    if (ok) {
      Point2D a = curve1->line.points[curve1->line.count - 1];
      Point2D b = curve2->line.points[0];
      added = NewBulgeCurve(a, b, bulge);
      if (req.kind == CornerArc) {
        double c = Distance2D(a, b);
        double v = c > 0 ? R / c : 0.5;
        // Height of the arc's middle as a fraction of its chord. For R = 10 at a right angle the
        // chord is 14.14, v is 0.707 and the height 0.207. The max guards against a slightly
        // negative root near a half circle.
        added->line.points[1].y = (v - std::sqrt(std::max(v * v - 0.25, 0.0))) * bulge;
        Curve* head = added;
        LineCurveToSplineCurve(head, added, 0);
        FitSpline(added->spline);
      } else {
        added->curveType = BSplineCurveType;
        added->setTangentAtStart(1);
        added->setTangentAtEnd(1);
      }
    }
  }
  // Runs after the joining curve has taken its ends from the global points, and before the check
  // of `added`, so a failed fit also returns the sides to local coordinates.
  GlobalToLocalArray(curve1);
  GlobalToLocalArray(curve2);
  RestoreArcSide(panel->firstCurve, curve1, r1);
  RestoreArcSide(panel->firstCurve, curve2, r2);
  if (!added) {
    NotifyControlsChanged();
    RedrawShapeWindow();
    return false;
  }
  added->isOutline = curve1->isOutline;
  added->penStyle = curve1->penStyle;
  added->contour = curve1->contour;
  if (narrowSeams) KeepNarrowerSeams(added, curve1, curve2);
  InsertCurveAfter(added, curve1);
  Curve* old = wasCurrent1 ? curve1 : curve2;
  // The contour takes the opposite of the selection `current` had on entry. The new curve's own
  // flag is set after this sweep, which could otherwise clear it.
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (c->contour == contour) c->selected = oldSelected ? 0 : 1;
  old->selected = 0;
  st.curve = added;
  ReapplyEndConditions();
  added->selected = 1;
  DropOutlineFromSelection();
  ExtendSelectionToGroups();
  MarkChangedAndAddUndo();
  InvalidateCurveDisplay(added);
  RedrawShapeWindow();
  NotifyControlsChanged();
  return true;
}
