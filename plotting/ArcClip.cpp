/*
 * Finds the box around an arc or circle and clips segments, arcs and circles to a rectangle. Both
 * arc functions swap the ends of a clockwise arc, so that the work is done anticlockwise.
 * ClipArcToRect cuts the sweep where the circle crosses the sides, keeps the stretches that lie
 * inside, joins those that touch and returns them in the arc's own direction.
 */
#include "plotting/ArcClip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int Quadrant(double dx, double dy) {
  if (dx >= 0) return dy >= 0 ? 1 : 4;
  return dy >= 0 ? 2 : 3;
}

bool InsideRect(const Point2D& p, const RealRect& r) {
  return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax;
}

double Normalised(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360;
  return a;
}

} // namespace

void ArcTableBox(const Point2D& start, const ArcRecord& arc, uint8_t fullCircle, RealRect& box) {
  const Point2D& c = arc.centre;
  if (fullCircle) {
    double r = arc.end.x;
    box = {c.x - r, c.y - r, c.x + r, c.y + r};
    return;
  }
  Point2D s = start, e = arc.end;
  if (!arc.direction) std::swap(s, e);
  double r = Distance2D(s, c);
  box = RealRectOfPoints(s, e);
  int qs = Quadrant(s.x - c.x, s.y - c.y);
  int qe = Quadrant(e.x - c.x, e.y - c.y);
  // Ends in one quadrant with the start further on, as from 80 to 10 degrees, mean a sweep across
  // all four axes.
  if (qs == qe && LineAngleDeg(c, s) > LineAngleDeg(c, e)) {
    box = {c.x - r, c.y - r, c.x + r, c.y + r};
    return;
  }
  // The box of the two ends grows wherever the sweep passes an axis. From quadrant 4 to 2 it
  // passes 0 and 90 degrees, so only xMax and yMax are moved out.
  bool wrap = qe < qs;
  if (wrap) box.xMax = c.x + r;
  if ((wrap && qe > 1) || (!wrap && qs == 1 && qe > 1)) box.yMax = c.y + r;
  if ((wrap && (qe == 3 || qs == 2)) || (!wrap && qs < 3 && qe > 2)) box.xMin = c.x - r;
  if ((wrap && qs < 4) || (!wrap && qs < 4 && qe > 3)) box.yMin = c.y - r;
}

uint8_t ClipLineToRect(const Point2D& start, const Point2D& end, const RealRect& rect,
                       Point2D& entry, Point2D& exit) {
  const double tol = 1e-4;
  double dx = end.x - start.x, dy = end.y - start.y;
  // The segment is start + t * (end - start). A negative p enters across its side and can raise
  // t0; a positive one leaves and can lower t1. From (-10, 5) to (10, 5), with the rectangle's x
  // from 0 to 5 and y from 0 to 10, t runs from 0.5 to 0.75.
  double t0 = 0, t1 = 1;
  // Each side as p t <= q.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {start.x - rect.xMin, rect.xMax - start.x, start.y - rect.yMin,
                       rect.yMax - start.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < -tol) return 0;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return 0;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return 0;
      if (t < t1) t1 = t;
    }
  }
  if (t0 > t1) return 0;
  entry = t0 <= 0 ? start : Interpolate2D(start, end, t0);
  exit = t1 >= 1 ? end : Interpolate2D(start, end, t1);
  return 1;
}

uint8_t ClipArcToRect(const Point2D& start, const ArcRecord& arc, uint8_t fullCircle,
                      ArcClipPieces& pieces, const RealRect& rect) {
  pieces.count = 0;
  const Point2D& c = arc.centre;
  bool clockwise = !fullCircle && !arc.direction;
  double r, a0, a1;
  if (fullCircle) {
    r = arc.end.x;
    a0 = 0;
    a1 = 360;
  } else {
    Point2D s = start, e = arc.end;
    if (clockwise) std::swap(s, e);
    r = Distance2D(s, c);
    a0 = LineAngleDeg(c, s);
    a1 = LineAngleDeg(c, e);
    if (a1 < a0) a1 += 360; // the sweep runs anticlockwise from a0, all round when needed
  }
  if (r <= 0) return 0;

  // Where the circle crosses the four side lines within the rectangle's extent.
  RealRect rel{rect.xMin - c.x, rect.yMin - c.y, rect.xMax - c.x, rect.yMax - c.y};
  std::vector<double> cuts{a0, a1};
  auto addCut = [&](double angle) {
    double a = Normalised(angle);
    // Brings the angle into the turn that begins at a0: with a0 at 350, a cut at 5 becomes 365.
    while (a < a0)
      a += 360;
    if (a > a0 && a < a1) cuts.push_back(a);
  };
  const double sides[4] = {rel.xMin, rel.xMax, rel.yMin, rel.yMax};
  for (int i = 0; i < 4; ++i) {
    double s = sides[i];
    if (std::fabs(s) > r) continue;
    double h = std::sqrt(r * r - s * s);
    double deg = 180.0 / M_PI;
    for (double o : {h, -h}) {
      double x = i < 2 ? s : o, y = i < 2 ? o : s;
      bool onSide = i < 2 ? (y >= rel.yMin - 1e-9 && y <= rel.yMax + 1e-9)
                          : (x >= rel.xMin - 1e-9 && x <= rel.xMax + 1e-9);
      if (onSide) addCut(std::atan2(y, x) * deg);
    }
  }
  std::sort(cuts.begin(), cuts.end());

  struct Range {
    double from, to;
  };
  std::vector<Range> inside;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    double from = cuts[i], to = cuts[i + 1];
    if (to - from < 1e-9) continue;
    // No crossing lies between two neighbouring cuts, so the middle speaks for the whole stretch.
    Point2D mid = PointOnCircle2D(c, 0.5 * (from + to), r);
    if (!InsideRect(mid, rect)) continue;
    if (!inside.empty() && std::fabs(inside.back().to - from) < 1e-9)
      inside.back().to = to;
    else
      inside.push_back({from, to});
  }
  // A full circle's pieces that meet across 0 degrees are one.
  if (fullCircle && inside.size() > 1 && inside.front().from <= 1e-9 &&
      inside.back().to >= 360 - 1e-9) {
    // Pieces 0 to 40 and 300 to 360 become one from -60 to 40, whose start angle is given out as
    // 300.
    inside.front().from = inside.back().from - 360;
    inside.pop_back();
  }
  if (inside.size() == 1 && std::fabs(inside[0].from - a0) < 1e-9 &&
      std::fabs(inside[0].to - a1) < 1e-9)
    return 0; // wholly inside: the caller keeps the arc as it is
  // A circle has at most four stretches inside a rectangle; an arc that starts and ends within the
  // same one splits it and makes five, the size of the array.
  if (inside.size() > 5) inside.resize(5);
  if (clockwise) {
    std::reverse(inside.begin(), inside.end());
    for (Range& g : inside)
      std::swap(g.from, g.to);
  }
  for (const Range& g : inside) {
    ArcPiece& p = pieces.pieces[pieces.count++];
    p.startAngle = Normalised(g.from);
    p.endAngle = Normalised(g.to);
    // An anticlockwise piece that ends at the full turn keeps 360, so that 270 to 360 does not
    // read as 270 to 0.
    if (p.endAngle == 0 && g.to != g.from) p.endAngle = clockwise ? 0 : 360;
    p.start = PointOnCircle2D(c, g.from, r);
    p.end = PointOnCircle2D(c, g.to, r);
  }
  return 1;
}
