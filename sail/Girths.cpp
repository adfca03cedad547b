/*
 * Finds lines across the sail surface and measures their lengths. PrepareGirthLines must run
 * before GirthOfRow, which walks down the luff and leech lines to place the ends, or searches for
 * the luff end, and then has GirthLine join them in the way the sail type calls for. The
 * shortest-girth search measures its trial lines through the same GirthLine, so it agrees with the
 * final result. The luff girth and vertical girth build their own lines.
 */
#include "sail/Girths.h"

#include <algorithm>
#include <cmath>

#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

DataPointList GirthLuffLine;

SurfacePoint SurfacePointAt(double u, double v) {
  SurfacePoint p;
  p.u = u;
  p.v = v;
  GetSurfacePoint(p.point, u, v);
  return p;
}

namespace {

// The point `fraction` of the way down a line from its head end (its last entry), walked
// along the line and stopping 0.1 mm short of its other end.
SurfacePoint DownFromHead(const DataPointList& line, double fraction) {
  InterfaceCurve walk;
  walk.points = line;
  InitInterfaceWalk(walk, -1);
  SurfacePoint r = line.count > 0 ? line.points[line.count - 1] : SurfacePoint{};
  // On a line of 10000.1 mm a fraction of 0.25 walks 2500 mm.
  InterfaceLengthToUVPt(walk, false, r, fraction * (LineLength(line) - 0.1));
  return r;
}

double GirthLength(double luffV, const SurfacePoint& leechEnd) {
  DataPointList line;
  GirthLine(SurfacePointAt(0, luffV), leechEnd, line);
  return LineLength(line);
}

} // namespace

void PrepareGirthLines() {
  GetSurfaceLine(40, 1, true, 0, 0, 0, 1, GirthLuffLine);
  BuildLeechLine();
  if (Layout.leechCurve.points.count == 0) BuildLeechCurve();
}

void GirthLine(const SurfacePoint& luffEnd, const SurfacePoint& leechEnd, DataPointList& line) {
  if (Sail.sailType == SailTypeGennaker)
    GennakerGirthLine(luffEnd, leechEnd, line);
  else
    GetSurfaceLine(17, 0, true, luffEnd.u, luffEnd.v, leechEnd.u, leechEnd.v, line);
}

// A secant search for the height where the girth's slope against v is zero. Each slope costs two
// complete girth lines, and the steps are limited to 20.
double ShortestGirthLuffV(const SurfacePoint& leechEnd, double vStart) {
  constexpr double Step = 0.001;
  auto slope = [&](double v) {
    return (GirthLength(v + Step, leechEnd) - GirthLength(v, leechEnd)) / Step;
  };
  // Keeps the search off the tack and the head, and leaves room for slope to look one Step further
  // up: at most 0.991.
  auto held = [](double v) { return std::clamp(v, 0.01, 0.99); };
  double v0 = held(vStart);
  double d0 = slope(v0);
  double v1 = held(v0 + Step);
  double d1 = slope(v1);
  for (int step = 0; step < 20; ++step) {
    // Two equal slopes give no secant: the last height stands.
    if (std::fabs(d1 - d0) < 1e-6) break;
    // With heights 0.5 and 0.501 and slopes -200 and -198 the step is 198 * 0.001 / 2 = 0.099. The
    // limit of 0.1 stops nearly equal slopes from throwing the search across the luff.
    double dv = std::clamp(-d1 * (v1 - v0) / (d1 - d0), -0.1, 0.1);
    v0 = v1;
    d0 = d1;
    v1 = held(v1 + dv);
    d1 = slope(v1);
    // Below this slope the girth changes by less than 0.01 over one Step.
    if (std::fabs(d1) < 10) break;
  }
  return v1;
}

void GirthOfRow(bool shortest, SurfacePoint& luffEnd, SurfacePoint& leechEnd, double& length,
                double leechFraction, double luffFraction, DataPointList& line) {
  // The leech end comes first because the search for the shortest girth needs it.
  leechEnd = DownFromHead(Layout.leechCurve.points, leechFraction);
  if (shortest)
    luffEnd = SurfacePointAt(0, ShortestGirthLuffV(leechEnd, leechEnd.v));
  else
    luffEnd = DownFromHead(GirthLuffLine, luffFraction);
  GirthLine(luffEnd, leechEnd, line);
  length = LineLength(line);
}

void GennakerGirthLine(const SurfacePoint& a, const SurfacePoint& b, DataPointList& line) {
  Point3D ab = Subtract3D(a.point, b.point);
  double ab2 = Dot3D(ab, ab);
  // The plane's normal: the step up the middle of the sail less its part along a -> b, taken
  // where that step spans a's height (or as near to it as the steps come).
  Point3D n{}, best{};
  bool found = false, haveBest = false;
  double bestGap = 0;
  for (int k = 1; k <= 18; ++k) {
    Point3D r, s;
    GetSurfacePoint(r, 0.5, k / 19.0);
    GetSurfacePoint(s, 0.5, (k + 1) / 19.0);
    Point3D q = Subtract3D(r, s);
    // Taking out the part along a -> b makes the normal square to that line, so a plane through a
    // also holds b. When the ends coincide there is no direction to take out, and the division is
    // skipped.
    if (ab2 > 0) {
      Point3D along = ab;
      Scale3D(along, Dot3D(q, ab) / ab2);
      q = Subtract3D(along, q);
    }
    n = q;
    double q2 = Dot3D(q, q);
    if (q2 <= 0.01) continue;
    // Where a lies within this step: 0 at r, 1 at s. A value between them settles the choice;
    // otherwise the step whose value is nearest 0.5 is kept.
    double e = Dot3D(Subtract3D(r, a.point), q) / q2;
    if (e > 0 && e < 1) {
      best = q;
      found = haveBest = true;
      break;
    }
    if (!haveBest || std::fabs(e - 0.5) < bestGap) {
      best = q;
      bestGap = std::fabs(e - 0.5);
      haveBest = true;
    }
  }
  if (found || haveBest) n = best;
  double nLength = Length3D(n);
  line.count = 0;
  line.mode = 0;
  AddDataPoint(line, a.point, true, a.u, a.v);
  // Climbs 19 columns from foot to head and adds at most one crossing from each, so with both ends
  // the line has no more than 21 points.
  for (int i = 1; i <= 19; ++i) {
    double u = i / 20.0;
    SurfacePoint prev = SurfacePointAt(u, 0);
    for (int j = 1; j <= 20; ++j) {
      SurfacePoint cur = SurfacePointAt(u, j / 20.0);
      if (Dot3D(n, Subtract3D(a.point, cur.point)) <= 0) {
        prev = cur;
        continue;
      }
      Point3D step = Subtract3D(prev.point, cur.point);
      double across = Dot3D(n, step);
      // A step almost parallel to the plane would make the division for t unstable, so the climb
      // goes on to the next one.
      if (nLength <= 0 || std::fabs(across) / nLength <= 0.01) {
        prev = cur;
        continue;
      }
      // If prev lies 3 before the plane and cur 1 beyond it, t = 3 / 4, and v between 0.40 and
      // 0.45 becomes 0.4375.
      double t = Dot3D(n, Subtract3D(prev.point, a.point)) / across;
      Point3D p = Interpolate3D(prev.point, cur.point, t);
      AddDataPoint(line, p, true, u, prev.v + t * (cur.v - prev.v));
      break;
    }
  }
  AddDataPoint(line, b.point, true, b.u, b.v);
}

double LuffGirthLength() {
  DataPointList line;
  GetSurfaceLine(17, 1, true, 0, 0, 0, 1, line);
  return LineLength(line);
}

double VerticalGirthLength(DataPointList& line) {
  Point3D m;
  double u = 0.5;
  SailPointAtChordFraction(m, u, 0);
  GetSurfaceLine(17, 0, true, u, 0, u, 1, line);
  double length = LineLength(line);
  Point3D up;
  GetSurfacePoint(up, u, 0.01);
  double dy = up.y - m.y, dz = up.z - m.z;
  double step = std::sqrt(dy * dy + dz * dz);
  // Adds the share of m.z that lies along the first step: with m.z = 30, dy = 40 and dz = 30 the
  // step is 50 and 18 is added. This and the foot round change the length only, not the drawn
  // line.
  if (step > 0) length += m.z * dz / step;
  if (SplineRec* round = GetFootRoundCurve()) length += vToCoord(*round, 0.5) * Sail.dims[0];
  return length;
}
