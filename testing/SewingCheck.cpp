#include "testing/SewingCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace sewing {

namespace {

constexpr double OnEdge = 1e-5; // (u, v) this near 0 or 1 lies on the boundary

std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

double Dist3(const Point3D& a, const Point3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}
double Dist2(const Point2D& a, const Point2D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Which edges of the unit square a point lies on: bit 0 u = 0, 1 u = 1, 2 v = 0, 3 v = 1.
int EdgesOf(const SewPoint& p) {
  if (!p.uvKnown) return 0;
  int m = 0;
  if (std::fabs(p.u) <= OnEdge) m |= 1;
  if (std::fabs(p.u - 1) <= OnEdge) m |= 2;
  if (std::fabs(p.v) <= OnEdge) m |= 4;
  if (std::fabs(p.v - 1) <= OnEdge) m |= 8;
  return m;
}

// Cumulative 3-D and flat lengths along a side.
struct Run {
  std::vector<double> s; // 3-D
  std::vector<double> f; // flat
};
Run Lengths(const std::vector<SewPoint>& pts) {
  Run r;
  r.s.assign(pts.size(), 0);
  r.f.assign(pts.size(), 0);
  for (size_t i = 1; i < pts.size(); ++i) {
    r.s[i] = r.s[i - 1] + Dist3(pts[i - 1].point, pts[i].point);
    r.f[i] = r.f[i - 1] + Dist2(pts[i - 1].flat, pts[i].flat);
  }
  return r;
}

// The flat length from the side's start to 3-D arclength s.
double FlatAt(const Run& r, double s) {
  if (r.s.empty()) return 0;
  if (s <= 0) return 0;
  for (size_t i = 1; i < r.s.size(); ++i)
    if (s <= r.s[i]) {
      const double d = r.s[i] - r.s[i - 1];
      const double t = d > 0 ? (s - r.s[i - 1]) / d : 1;
      return r.f[i - 1] + t * (r.f[i] - r.f[i - 1]);
    }
  return r.f.back();
}

Point3D PointAt(const std::vector<SewPoint>& pts, const Run& r, double s) {
  for (size_t i = 1; i < pts.size(); ++i)
    if (s <= r.s[i]) {
      const double d = r.s[i] - r.s[i - 1];
      const double t = d > 0 ? std::clamp((s - r.s[i - 1]) / d, 0.0, 1.0) : 1;
      const Point3D& a = pts[i - 1].point;
      const Point3D& b = pts[i].point;
      return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    }
  return pts.back().point;
}

// The nearest point of a polyline to p: its distance and its arclength along the polyline.
std::pair<double, double> Project(const std::vector<SewPoint>& pts, const Run& r,
                                  const Point3D& p) {
  double best = std::numeric_limits<double>::max(), at = 0;
  if (pts.size() == 1) return {Dist3(pts[0].point, p), 0};
  for (size_t i = 1; i < pts.size(); ++i) {
    const Point3D& a = pts[i - 1].point;
    const Point3D& b = pts[i].point;
    const Point3D d{b.x - a.x, b.y - a.y, b.z - a.z};
    const double len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    double t = len2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dist = Dist3({a.x + t * d.x, a.y + t * d.y, a.z + t * d.z}, p);
    if (dist < best) {
      best = dist;
      at = r.s[i - 1] + t * (r.s[i] - r.s[i - 1]);
    }
  }
  return {best, at};
}

Point2D NearestOnPolygon(const std::vector<Point2D>& poly, const Point2D& p,
                         double* dist = nullptr) {
  double best = std::numeric_limits<double>::max();
  Point2D at = poly.empty() ? p : poly[0];
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point2D& a = poly[i];
    const Point2D& b = poly[(i + 1) % poly.size()];
    const Point2D d{b.x - a.x, b.y - a.y};
    const double len2 = d.x * d.x + d.y * d.y;
    double t = len2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const Point2D q{a.x + t * d.x, a.y + t * d.y};
    const double e = Dist2(q, p);
    if (e < best) {
      best = e;
      at = q;
    }
  }
  if (dist) *dist = best;
  return at;
}

bool Inside(const std::vector<Point2D>& poly, const Point2D& p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < poly[j].x + (p.y - poly[j].y) * (poly[i].x - poly[j].x) / (poly[i].y - poly[j].y))
      in = !in;
  return in;
}

std::vector<Point2D> Distinct(const std::vector<Point2D>& pts) {
  std::vector<Point2D> out;
  for (const Point2D& p : pts)
    if (out.empty() || Dist2(out.back(), p) > 1e-9) out.push_back(p);
  while (out.size() > 1 && Dist2(out.front(), out.back()) <= 1e-9)
    out.pop_back();
  return out;
}

double Cross(const Point2D& o, const Point2D& a, const Point2D& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
bool ProperCross(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The first crossing of two non-neighbouring edges of a closed polygon; -1 when it is simple.
int SelfCrossing(const std::vector<Point2D>& poly) {
  const size_t n = poly.size();
  if (n < 4) return -1;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (ProperCross(poly[i], poly[(i + 1) % n], poly[j], poly[(j + 1) % n]))
        return static_cast<int>(i);
    }
  return -1;
}

// The surface's length along the boundary between two points on it: along their common edge,
// or through the corner of two neighbouring edges.
class Boundary {
public:
  Boundary(const Membrane& m, const Limits& l) : m_(m), steps_(std::max(8, l.boundarySteps)) {}

  // Length along edge e (bit index) from parameter a to b.
  double Along(int e, double a, double b) const {
    if (a > b) std::swap(a, b);
    const int n = std::max(2, static_cast<int>(std::ceil((b - a) * steps_)));
    double len = 0;
    Point3D prev = At(e, a);
    for (int k = 1; k <= n; ++k) {
      const Point3D q = At(e, a + (b - a) * k / n);
      len += Dist3(prev, q);
      prev = q;
    }
    return len;
  }

  // -1 when the two points share no edge and no corner.
  double Between(const SewPoint& p, const SewPoint& q) const {
    const int mp = EdgesOf(p), mq = EdgesOf(q);
    if (const int common = mp & mq) {
      const int e = LowestBit(common);
      return Along(e, Param(e, p), Param(e, q));
    }
    // Through a corner: an edge of p meeting an edge of q.
    for (int ep = 0; ep < 4; ++ep)
      for (int eq = 0; eq < 4; ++eq)
        if ((mp >> ep & 1) && (mq >> eq & 1) && (ep < 2) != (eq < 2)) {
          // The corner of a u edge and a v edge.
          const int ue = ep < 2 ? ep : eq, ve = ep < 2 ? eq : ep;
          const double cu = ue == 0 ? 0 : 1, cv = ve == 2 ? 0 : 1;
          const SewPoint& pu = ep < 2 ? p : q;
          const SewPoint& pv = ep < 2 ? q : p;
          return Along(ue, pu.v, cv) + Along(ve, pv.u, cu);
        }
    return -1;
  }

private:
  static int LowestBit(int m) {
    for (int e = 0; e < 4; ++e)
      if (m >> e & 1) return e;
    return 0;
  }
  static double Param(int e, const SewPoint& p) { return e < 2 ? p.v : p.u; }
  Point3D At(int e, double t) const {
    switch (e) {
    case 0:
      return m_.surface(0, t);
    case 1:
      return m_.surface(1, t);
    case 2:
      return m_.surface(t, 0);
    default:
      return m_.surface(t, 1);
    }
  }
  const Membrane& m_;
  int steps_;
};

// What is known of a design panel's side before any flat length is read.
struct SideInfo {
  bool boundary = false;
  double surfaceLength = 0; // the boundary's, for a boundary side
  double length3D = 0;
  // Points of the side keep no surface point (end-round points laid on the 3-D chord of a
  // cambered end) or it steps straight across the surface: it is matched to other sides across the
  // surface, not through it, the surface's normal by each point dropped.
  bool offSurface = false;
  // The surface's normal by each point of the side: at its (u, v), or for a point keeping
  // none at the (u, v) taken along the side's 3-D length between its known neighbours.
  std::vector<Point3D> normals;
};

// The unit normal of the surface at (u, v), from central differences.
Point3D NormalAt(const Membrane& m, double u, double v) {
  constexpr double h = 1e-4;
  const double u0 = std::clamp(u - h, 0.0, 1.0), u1 = std::clamp(u + h, 0.0, 1.0);
  const double v0 = std::clamp(v - h, 0.0, 1.0), v1 = std::clamp(v + h, 0.0, 1.0);
  const Point3D a = m.surface(u0, v), b = m.surface(u1, v), c = m.surface(u, v0),
                d = m.surface(u, v1);
  const Point3D du{b.x - a.x, b.y - a.y, b.z - a.z}, dv{d.x - c.x, d.y - c.y, d.z - c.z};
  const Point3D n{du.y * dv.z - du.z * dv.y, du.z * dv.x - du.x * dv.z, du.x * dv.y - du.y * dv.x};
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len <= 0) return {0, 0, 0};
  return {n.x / len, n.y / len, n.z / len};
}

// Whether the straight step between two known points cuts across the surface: the midpoint
// of its chord off the surface's point half way in (u, v).
bool OffSurfaceStep(const Membrane& m, const SewPoint& x, const SewPoint& y, const Limits& l) {
  if (!x.uvKnown || !y.uvKnown) return false;
  const Point3D mid{(x.point.x + y.point.x) / 2, (x.point.y + y.point.y) / 2,
                    (x.point.z + y.point.z) / 2};
  return Dist3(mid, m.surface((x.u + y.u) / 2, (x.v + y.v) / 2)) > l.sameCurve;
}

// The point with its component along the unit normal n taken off.
Point3D Across(const Point3D& p, const Point3D& n) {
  const double k = p.x * n.x + p.y * n.y + p.z * n.z;
  return {p.x - k * n.x, p.y - k * n.y, p.z - k * n.z};
}

std::vector<Point3D> PointNormals(const Membrane& m, const std::vector<SewPoint>& pts,
                                  const Run& r) {
  std::vector<Point3D> out(pts.size(), Point3D{0, 0, 0});
  // The known points before and after each point.
  std::vector<int> before(pts.size(), -1), after(pts.size(), -1);
  for (size_t i = 0, last = 0; i < pts.size(); ++i) {
    if (pts[i].uvKnown) last = i + 1;
    before[i] = static_cast<int>(last) - 1;
  }
  for (size_t i = pts.size(), next = 0; i-- > 0;) {
    if (pts[i].uvKnown) next = i + 1;
    after[i] = static_cast<int>(next) - 1;
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    if (before[i] < 0 && after[i] < 0) continue;
    const size_t a = static_cast<size_t>(before[i] < 0 ? after[i] : before[i]);
    const size_t b = static_cast<size_t>(after[i] < 0 ? before[i] : after[i]);
    const double d = r.s[b] - r.s[a];
    const double t = d > 0 ? std::clamp((r.s[i] - r.s[a]) / d, 0.0, 1.0) : 0;
    out[i] =
        NormalAt(m, pts[a].u + t * (pts[b].u - pts[a].u), pts[a].v + t * (pts[b].v - pts[a].v));
  }
  return out;
}

// The normal at 3-D arclength s of a side, from its points' normals.
Point3D NormalAlong(const std::vector<Point3D>& normals, const Run& r, double s) {
  if (normals.empty()) return {0, 0, 0};
  for (size_t i = 1; i < normals.size(); ++i)
    if (s <= r.s[i]) {
      const double d = r.s[i] - r.s[i - 1];
      const double t = d > 0 ? std::clamp((s - r.s[i - 1]) / d, 0.0, 1.0) : 1;
      const Point3D& a = normals[i - 1];
      const Point3D& b = normals[i];
      const Point3D n{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
      const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      return len > 0 ? Point3D{n.x / len, n.y / len, n.z / len} : Point3D{0, 0, 0};
    }
  return normals.back();
}

struct Analysis {
  std::vector<std::vector<SideInfo>> sides; // [panel][side]
};

Analysis Analyse(const Membrane& m, const std::vector<SewPanel>& panels, const Limits& l) {
  Boundary boundary(m, l);
  Analysis a;
  for (const SewPanel& p : panels) {
    std::vector<SideInfo>& out = a.sides.emplace_back();
    for (const SewSide& s : p.sides) {
      SideInfo info;
      const Run r = Lengths(s.points);
      info.length3D = r.s.empty() ? 0 : r.s.back();
      std::vector<const SewPoint*> known;
      for (const SewPoint& q : s.points)
        if (q.uvKnown) known.push_back(&q);
      bool onBoundary = known.size() >= 2 && info.length3D > 1e-6;
      for (const SewPoint* q : known)
        if (EdgesOf(*q) == 0) onBoundary = false;
      if (onBoundary) {
        double len = 0;
        for (size_t k = 1; k < known.size() && onBoundary; ++k) {
          const double d = boundary.Between(*known[k - 1], *known[k]);
          if (d < 0) onBoundary = false;
          len += d;
        }
        info.surfaceLength = len;
      }
      info.boundary = onBoundary;
      // Off the surface too: a straight step between known points that cuts across a
      // cambered surface (a two-point end), the midpoint of its chord off the surface's
      // point half way in (u, v).
      info.offSurface = known.size() < s.points.size();
      for (size_t i = 1; i < s.points.size() && !info.offSurface; ++i)
        info.offSurface = OffSurfaceStep(m, s.points[i - 1], s.points[i], l);
      info.normals = PointNormals(m, s.points, r);
      if (s.boundary) {
        info.boundary = true;
        info.surfaceLength = s.edgeLength >= 0 ? s.edgeLength : info.length3D;
      }
      out.push_back(info);
    }
  }
  return a;
}

// A stretch [a, b] of a side's 3-D arclength.
using Stretch = std::pair<double, double>;

double UnionLength(std::vector<Stretch> v) {
  std::sort(v.begin(), v.end());
  double total = 0, start = 0, end = -1;
  for (const Stretch& s : v) {
    if (s.first > end) {
      if (end > start) total += end - start;
      start = s.first;
      end = s.second;
    } else
      end = std::max(end, s.second);
  }
  if (end > start) total += end - start;
  return total;
}

// The 3-D arclength of `from` at s taken to the same place on `to`, a polyline of the same
// points moved.
double SameArc(const Run& from, const Run& to, double s) {
  for (size_t i = 1; i < from.s.size(); ++i)
    if (s <= from.s[i]) {
      const double d = from.s[i] - from.s[i - 1];
      const double t = d > 0 ? std::clamp((s - from.s[i - 1]) / d, 0.0, 1.0) : 1;
      return to.s[i - 1] + t * (to.s[i] - to.s[i - 1]);
    }
  return to.s.empty() ? 0 : to.s.back();
}

// Project across the surface: p and the polyline with their parts along the unit normal n
// dropped (n of zero: in 3-D); the arclength is the polyline's own.
std::pair<double, double> ProjectAcross(const std::vector<SewPoint>& pts, const Run& r,
                                        const Point3D& p, const Point3D& n) {
  if (n.x == 0 && n.y == 0 && n.z == 0) return Project(pts, r, p);
  std::vector<SewPoint> flat = pts;
  for (SewPoint& q : flat)
    q.point = Across(q.point, n);
  const Run r2 = Lengths(flat);
  const auto [d, at] = Project(flat, r2, Across(p, n));
  return {d, SameArc(r2, r, at)};
}

// The stretches of S that run along T on the surface, each with the stretch of T it lies on.
// With the sides' point normals, across the surface: each distance is taken with the
// surface's normal where the point measured lies dropped, so that a side laid on the 3-D
// chord of a cambered stretch is found along one that follows the surface or another chord.
std::vector<std::pair<Stretch, Stretch>>
SharedStretches(const std::vector<SewPoint>& S, const Run& rs, const std::vector<SewPoint>& T,
                const Run& rt, const Limits& l, const std::vector<Point3D>* normalsS = nullptr,
                const std::vector<Point3D>* normalsT = nullptr) {
  const bool across = normalsS && normalsT;
  // S's point at arclength s onto T.
  auto onT = [&](double s) {
    const Point3D p = PointAt(S, rs, s);
    return across ? ProjectAcross(T, rt, p, NormalAlong(*normalsS, rs, s)) : Project(T, rt, p);
  };
  std::vector<double> at;
  for (size_t i = 0; i < S.size(); ++i) {
    const double d = across ? ProjectAcross(T, rt, S[i].point, (*normalsS)[i]).first
                            : Project(T, rt, S[i].point).first;
    if (d <= l.sameCurve) at.push_back(rs.s[i]);
  }
  for (size_t j = 0; j < T.size(); ++j) {
    const auto [d, s] =
        across ? ProjectAcross(S, rs, T[j].point, (*normalsT)[j]) : Project(S, rs, T[j].point);
    if (d <= l.sameCurve) at.push_back(s);
  }
  std::sort(at.begin(), at.end());
  std::vector<std::pair<Stretch, Stretch>> out;
  size_t k = 0;
  while (k < at.size()) {
    size_t e = k;
    while (e + 1 < at.size()) {
      const double mid = (at[e] + at[e + 1]) / 2;
      if (onT(mid).first > l.sameCurve) break;
      ++e;
    }
    if (at[e] - at[k] > l.gap) {
      const double c = onT(at[k]).second;
      const double d = onT(at[e]).second;
      out.push_back({{at[k], at[e]}, {std::min(c, d), std::max(c, d)}});
    }
    k = e + 1;
  }
  return out;
}

// The stretches of an off-surface side S anchored on T: each run of S's points keeping (u, v)
// that all lie on T (within `sameCurve`), S's straight steps and round points between them
// taken to follow T. `flip` gives them as T's stretches on S.
void Anchored(const std::vector<SewPoint>& S, const Run& rs, const std::vector<SewPoint>& T,
              const Run& rt, const Limits& l, bool flip,
              std::vector<std::pair<Stretch, Stretch>>& out) {
  size_t first = 0, last = 0;
  bool open = false;
  double from = 0, to = 0;
  auto close = [&] {
    if (open && last > first && rs.s[last] - rs.s[first] > l.gap) {
      const Stretch on{rs.s[first], rs.s[last]}, under{std::min(from, to), std::max(from, to)};
      out.push_back(flip ? std::make_pair(under, on) : std::make_pair(on, under));
    }
    open = false;
  };
  for (size_t i = 0; i < S.size(); ++i) {
    if (!S[i].uvKnown) continue;
    const auto [d, at] = Project(T, rt, S[i].point);
    if (d > l.sameCurve) {
      close();
      continue;
    }
    if (!open) {
      open = true;
      first = i;
      from = at;
    }
    last = i;
    to = at;
  }
  close();
}

// SharedStretches of two sides of which one, or both, has points off the surface: where the
// off-surface side's known points lie on the other side, and both sides taken across the
// surface (the surface's normal dropped where each point lies). Of stretches found both ways
// over the same part of S the longer is kept, so that no part is sewn twice and a part
// anchored at a few points by a corner does not hide the whole stretch found across; the
// stretches are given in the sides' own arclengths.
std::vector<std::pair<Stretch, Stretch>> SharedAcross(const std::vector<SewPoint>& S, const Run& rs,
                                                      const SideInfo& si,
                                                      const std::vector<SewPoint>& T, const Run& rt,
                                                      const SideInfo& ti, const Limits& l) {
  std::vector<std::pair<Stretch, Stretch>> found;
  if (si.offSurface) Anchored(S, rs, T, rt, l, false, found);
  if (ti.offSurface) Anchored(T, rt, S, rs, l, true, found);
  const auto across = SharedStretches(S, rs, T, rt, l, &si.normals, &ti.normals);
  found.insert(found.end(), across.begin(), across.end());
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.second - a.first.first > b.first.second - b.first.first;
  });
  std::vector<std::pair<Stretch, Stretch>> out;
  for (const auto& f : found) {
    const bool taken = std::any_of(out.begin(), out.end(), [&](const auto& a) {
      return std::min(a.first.second, f.first.second) - std::max(a.first.first, f.first.first) >
             l.gap;
    });
    if (!taken) out.push_back(f);
  }
  return out;
}

std::string SideName(const std::vector<SewPanel>& panels, size_t p, size_t s) {
  return panels[p].name + " " + panels[p].sides[s].name;
}

// The seams, ends and gaps, from the flat points the panels hold.
void CheckLengths(const std::string& what, const std::vector<SewPanel>& panels, const Analysis& a,
                  const Limits& l, Report& report) {
  std::vector<std::vector<Run>> runs;
  for (const SewPanel& p : panels) {
    std::vector<Run>& r = runs.emplace_back();
    for (const SewSide& s : p.sides)
      r.push_back(Lengths(s.points));
  }
  // Ends on the boundary.
  for (size_t p = 0; p < panels.size(); ++p)
    for (size_t s = 0; s < panels[p].sides.size(); ++s) {
      const SideInfo& info = a.sides[p][s];
      if (!info.boundary) continue;
      const double flat = runs[p][s].f.back(), surface = info.surfaceLength;
      const double off = flat - surface;
      const double perMille = surface > 0 ? 1000 * std::fabs(off) / surface : 0;
      report.worstEnd = std::max(report.worstEnd, perMille);
      if (std::fabs(off) > std::max(l.endMm, l.endRatio * surface))
        report.faults.push_back(what + ": " + SideName(panels, p, s) +
                                Fmt(" on the boundary is %.1f mm flat against %.1f mm on the "
                                    "surface (%.1f per mille)",
                                    flat, surface, perMille));
    }
  // Seams, each pair once, and what of each side is sewn to nothing.
  for (size_t p = 0; p < panels.size(); ++p)
    for (size_t s = 0; s < panels[p].sides.size(); ++s) {
      const SideInfo& info = a.sides[p][s];
      if (info.boundary || info.length3D <= l.gap) continue;
      const std::vector<SewPoint>& S = panels[p].sides[s].points;
      std::vector<Stretch> covered;
      // Pieces of a seam side that run along the boundary are sewn to the edge.
      for (size_t i = 1; i < S.size(); ++i)
        if (EdgesOf(S[i - 1]) & EdgesOf(S[i]))
          covered.push_back({runs[p][s].s[i - 1], runs[p][s].s[i]});
      // Where a side keeps points off the surface, only its whole length is known flat: a
      // stretch of it is held to the other side by the sum of all the stretches along it.
      auto whole = [&](const Stretch& st, double length) {
        return st.first <= l.gap && st.second >= length - l.gap;
      };
      std::vector<Stretch> summed;
      double summedFlat = 0;
      for (size_t q = 0; q < panels.size(); ++q) {
        if (q == p) continue;
        for (size_t t = 0; t < panels[q].sides.size(); ++t) {
          const SideInfo& other = a.sides[q][t];
          if (other.boundary || other.length3D <= l.gap) continue;
          const std::vector<SewPoint>& T = panels[q].sides[t].points;
          const bool across = info.offSurface || other.offSurface;
          const auto shared = across ? SharedAcross(S, runs[p][s], info, T, runs[q][t], other, l)
                                     : SharedStretches(S, runs[p][s], T, runs[q][t], l);
          for (const auto& [on, under] : shared) {
            covered.push_back(on);
            const double fs = FlatAt(runs[p][s], on.second) - FlatAt(runs[p][s], on.first);
            const double ft = FlatAt(runs[q][t], under.second) - FlatAt(runs[q][t], under.first);
            const bool partOfS = info.offSurface && !whole(on, info.length3D);
            const bool partOfT = other.offSurface && !whole(under, other.length3D);
            if (partOfT) continue; // held from that side
            if (partOfS) {
              summed.push_back(on);
              summedFlat += ft;
              continue;
            }
            if (q < p) continue;
            report.worstSeam = std::max(report.worstSeam, std::fabs(fs - ft));
            if (std::fabs(fs - ft) > l.seam)
              report.faults.push_back(what + ": the seam of " + SideName(panels, p, s) + " and " +
                                      SideName(panels, q, t) +
                                      Fmt(" is %.2f mm flat on the one and %.2f mm on the other "
                                          "(%.1f mm on the surface)",
                                          fs, ft, on.second - on.first));
          }
        }
      }
      if (!summed.empty() && UnionLength(summed) >= info.length3D - l.gap) {
        const double fs = runs[p][s].f.back();
        report.worstSeam = std::max(report.worstSeam, std::fabs(fs - summedFlat));
        if (std::fabs(fs - summedFlat) > l.seam)
          report.faults.push_back(what + ": " + SideName(panels, p, s) +
                                  Fmt(" is %.2f mm flat and the panels sewn along it %.2f mm "
                                      "(%.1f mm on the surface)",
                                      fs, summedFlat, info.length3D));
      }
      const double loose = info.length3D - UnionLength(covered);
      if (loose > l.gap)
        report.faults.push_back(what + ": " + SideName(panels, p, s) +
                                Fmt(" has %.1f mm of its %.1f mm neither on the boundary nor "
                                    "sewn to another panel",
                                    loose, info.length3D));
    }
}

// The checks made once, on the design panels' surface points.
// How far across the surface (its normal at the point dropped) a surface point lies from a
// panel's 3-D outline, the outline's points off the surface included.
double AcrossFrom(const Membrane& m, const Point2D& uv, const SewPanel& panel) {
  const Point3D n = NormalAt(m, uv.x, uv.y);
  const Point3D p = Across(m.surface(uv.x, uv.y), n);
  double best = std::numeric_limits<double>::max();
  for (const SewSide& s : panel.sides) {
    std::vector<SewPoint> pts = s.points;
    for (SewPoint& q : pts)
      q.point = Across(q.point, n);
    best = std::min(best, Project(pts, Lengths(pts), p).first);
  }
  return best;
}

// Whether a point d inside a panel's (u, v) outline is nearest an edge of it that stands for
// points keeping no (u, v), and within what such an end may bow off its chord (a fiftieth
// of the edge): where the outline itself is not known, nothing is over it.
bool NearBridge(const std::vector<std::pair<Point2D, Point2D>>& bridges, const Point2D& t,
                double d) {
  for (const auto& [a, b] : bridges) {
    double e = 0;
    NearestOnPolygon({a, b}, t, &e);
    if (e <= d + 1e-12 && d <= Dist2(a, b) / 50) return true;
  }
  return false;
}

void CheckSurfacePoints(const std::string& what, const Membrane& membrane,
                        const std::vector<SewPanel>& panels, const Limits& l, Report& report) {
  std::vector<std::vector<Point2D>> uv(panels.size());
  // The (u, v) edges that stand for points keeping no (u, v): not the panel's own cloth.
  std::vector<std::vector<std::pair<Point2D, Point2D>>> bridges(panels.size());
  for (size_t p = 0; p < panels.size(); ++p) {
    bool outside = false, skipped = false;
    const SewPoint* previous = nullptr;
    for (const SewSide& s : panels[p].sides) {
      for (const SewPoint& q : s.points) {
        if (!q.uvKnown) {
          skipped = true;
          continue;
        }
        if (!uv[p].empty() && (skipped || (previous && OffSurfaceStep(membrane, *previous, q, l))))
          bridges[p].push_back({uv[p].back(), {q.u, q.v}});
        skipped = false;
        previous = &q;
        if (!outside && (q.u < -l.uv || q.u > 1 + l.uv || q.v < -l.uv || q.v > 1 + l.uv)) {
          outside = true;
          report.faults.push_back(what + ": " + panels[p].name + " " + s.name +
                                  Fmt(" leaves the surface at u = %.6g, v = %.6g", q.u, q.v));
        }
        uv[p].push_back({q.u, q.v});
      }
      if (!s.row || s.points.size() < 3) continue;
      const Point3D& a = s.points.front().point;
      const Point3D& b = s.points.back().point;
      const double chord = Dist3(a, b);
      if (chord < 1) continue;
      const Point3D d{(b.x - a.x) / chord, (b.y - a.y) / chord, (b.z - a.z) / chord};
      for (size_t i = 1; i < s.points.size(); ++i) {
        const Point3D& x = s.points[i - 1].point;
        const Point3D& y = s.points[i].point;
        const double step = (y.x - x.x) * d.x + (y.y - x.y) * d.y + (y.z - x.z) * d.z;
        if (step < -l.fold) {
          std::string vs;
          for (size_t k = 0; k < s.points.size() && k < 12; ++k)
            if (s.points[k].uvKnown) vs += Fmt(" %.3f", s.points[k].v);
          report.faults.push_back(what + ": " + panels[p].name + " " + s.name +
                                  Fmt(" folds back %.1f mm at point %.0f of %.0f; v runs", -step,
                                      static_cast<double>(i + 1),
                                      static_cast<double>(s.points.size())) +
                                  vs);
          break;
        }
      }
    }
    if (skipped && !uv[p].empty()) bridges[p].push_back({uv[p].back(), uv[p].front()});
    uv[p] = Distinct(uv[p]);
    const std::vector<Point2D> flat = Distinct(FlatOutline(panels[p]));
    const int at = SelfCrossing(flat);
    if (at >= 0)
      report.faults.push_back(what + ": the flat outline of " + panels[p].name +
                              Fmt(" crosses itself (edge %.0f)", at + 1.0));
  }
  // A panel over another on the surface: a point or an edge's midpoint of one well inside
  // the other, and not on its outline across the surface (the (u, v) outline runs straight
  // between known points where an end's round points keep none).
  for (size_t p = 0; p < panels.size(); ++p)
    for (size_t q = 0; q < panels.size(); ++q) {
      if (p == q || uv[q].size() < 3 || uv[p].empty()) continue;
      const std::vector<Point2D>& A = uv[p];
      for (size_t i = 0; i < A.size(); ++i) {
        const Point2D& x = A[i];
        const Point2D& y = A[(i + 1) % A.size()];
        const bool bridge = std::any_of(bridges[p].begin(), bridges[p].end(), [&](const auto& b) {
          return Dist2(b.first, x) <= 1e-12 && Dist2(b.second, y) <= 1e-12;
        });
        bool over = false;
        for (const Point2D& t : {x, Point2D{(x.x + y.x) / 2, (x.y + y.y) / 2}}) {
          if (bridge && Dist2(t, x) > 0) continue;
          double d = 0;
          NearestOnPolygon(uv[q], t, &d);
          if (d > l.overlapUV && Inside(uv[q], t) &&
              AcrossFrom(membrane, t, panels[q]) > l.sameCurve && !NearBridge(bridges[q], t, d)) {
            report.faults.push_back(what + ": " + panels[p].name + " lies over " + panels[q].name +
                                    Fmt(" at u = %.4f, v = %.4f", t.x, t.y));
            over = true;
            break;
          }
        }
        if (over) break;
      }
    }
}

double TotalArea(const std::vector<std::vector<Point2D>>& outlines) {
  double a = 0;
  for (const std::vector<Point2D>& o : outlines)
    a += std::fabs(SignedArea(o));
  return a;
}

void CheckArea(const std::string& what, double area, double surface, const Limits& l,
               Report& report) {
  if (surface <= 0) return;
  const double off = area / surface - 1;
  if (std::fabs(off) > l.area)
    report.faults.push_back(what + Fmt(": the developed area is %.3f m^2 for a surface of %.3f "
                                       "m^2 (%+.1f %%)",
                                       area / 1e6, surface / 1e6, 100 * off));
}

// A fit of one outline onto another: src turned (and turned over when `mirror`) and moved.
struct Fit {
  bool mirror = false;
  double c = 1, s = 0, tx = 0, ty = 0;
  double worst = std::numeric_limits<double>::max(); // the farthest src point off dst, mm
  Point2D Apply(const Point2D& p) const {
    const double y = mirror ? -p.y : p.y;
    return {c * p.x - s * y + tx, s * p.x + c * y + ty};
  }
};

double Worst(const Fit& f, const std::vector<Point2D>& src, const std::vector<Point2D>& dst) {
  double worst = 0;
  for (const Point2D& p : src) {
    double d = 0;
    NearestOnPolygon(dst, f.Apply(p), &d);
    worst = std::max(worst, d);
  }
  // And the other way, so that a part of dst missing from src is seen too.
  for (const Point2D& q : dst) {
    double d = 0;
    // The inverse of the fit: dst back onto src.
    const double x = q.x - f.tx, y = q.y - f.ty;
    Point2D p{f.c * x + f.s * y, -f.s * x + f.c * y};
    if (f.mirror) p.y = -p.y;
    NearestOnPolygon(src, p, &d);
    worst = std::max(worst, d);
  }
  return worst;
}

// Points at equal steps along a closed outline's perimeter, from `offset` steps on.
std::vector<Point2D> Resample(const std::vector<Point2D>& poly, int m, double offset) {
  const size_t n = poly.size();
  std::vector<double> at(n + 1, 0);
  for (size_t i = 0; i < n; ++i)
    at[i + 1] = at[i] + Dist2(poly[i], poly[(i + 1) % n]);
  const double total = at[n];
  std::vector<Point2D> out;
  size_t seg = 0;
  for (int k = 0; k < m; ++k) {
    double want = std::fmod((k + offset) / m * total, total);
    if (want < 0) want += total;
    if (want < at[seg]) seg = 0;
    while (seg + 1 < n && at[seg + 1] < want)
      ++seg;
    const double len = at[seg + 1] - at[seg];
    const double t = len > 0 ? (want - at[seg]) / len : 0;
    const Point2D& a = poly[seg];
    const Point2D& b = poly[(seg + 1) % n];
    out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
  }
  return out;
}

// The turn and move that lay the points a (turned over when `mirror`) best on b, pair by
// pair; its farthest pair apart.
Fit Procrustes(const std::vector<Point2D>& a, const std::vector<Point2D>& b, bool mirror) {
  Fit f;
  f.mirror = mirror;
  Point2D a0{0, 0}, b0{0, 0};
  for (size_t i = 0; i < a.size(); ++i) {
    a0.x += a[i].x;
    a0.y += mirror ? -a[i].y : a[i].y;
    b0.x += b[i].x;
    b0.y += b[i].y;
  }
  const double n = static_cast<double>(a.size());
  a0 = {a0.x / n, a0.y / n};
  b0 = {b0.x / n, b0.y / n};
  double sc = 0, ss = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double px = a[i].x - a0.x, py = (mirror ? -a[i].y : a[i].y) - a0.y;
    const double qx = b[i].x - b0.x, qy = b[i].y - b0.y;
    sc += px * qx + py * qy;
    ss += px * qy - py * qx;
  }
  const double angle = std::atan2(ss, sc);
  f.c = std::cos(angle);
  f.s = std::sin(angle);
  f.tx = b0.x - (f.c * a0.x - f.s * a0.y);
  f.ty = b0.y - (f.s * a0.x + f.c * a0.y);
  f.worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    f.worst = std::max(f.worst, Dist2(f.Apply(a[i]), b[i]));
  return f;
}

// The best fit of src onto dst, of one hand (mirror) or the other: both outlines taken at
// equal steps along their perimeters, every start and both ways round of dst tried, the
// best start refined in fractions of a step, and the fit measured point to outline.
Fit FitOutline(const std::vector<Point2D>& src, const std::vector<Point2D>& dst, bool mirror) {
  Fit best;
  if (src.size() < 3 || dst.size() < 3) return best;
  constexpr int M = 256;
  const std::vector<Point2D> a = Resample(src, M, 0);
  const std::vector<Point2D> reversed(dst.rbegin(), dst.rend());
  for (const std::vector<Point2D>* d : {&dst, &reversed}) {
    int shift = 0;
    Fit found;
    // A whole step's start is the outline taken once, turned round by k points.
    const std::vector<Point2D> steps = Resample(*d, M, 0);
    std::vector<Point2D> turned(steps.size());
    for (int k = 0; k < M; ++k) {
      for (int i = 0; i < M; ++i)
        turned[static_cast<size_t>(i)] = steps[static_cast<size_t>((i + k) % M)];
      const Fit f = Procrustes(a, turned, mirror);
      if (f.worst < found.worst) {
        found = f;
        shift = k;
      }
    }
    for (int j = -20; j <= 20; ++j) {
      const Fit f = Procrustes(a, Resample(*d, M, shift + j / 20.0), mirror);
      if (f.worst < found.worst) found = f;
    }
    found.worst = Worst(found, src, dst);
    if (found.worst < best.worst) best = found;
  }
  return best;
}

double Extent(const std::vector<Point2D>& poly) {
  double e = 0;
  for (const Point2D& p : poly)
    e = std::max({e, std::fabs(p.x), std::fabs(p.y)});
  return e;
}

} // namespace

double SignedArea(const std::vector<Point2D>& poly) {
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point2D& p = poly[i];
    const Point2D& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

std::vector<Point2D> FlatOutline(const SewPanel& panel) {
  std::vector<Point2D> out;
  for (const SewSide& s : panel.sides)
    for (size_t i = 0; i < s.points.size(); ++i)
      if (!(i == 0 && !out.empty())) out.push_back(s.points[i].flat);
  return out;
}

std::string Report::Text() const {
  std::string t;
  for (const std::string& f : faults)
    t += f + "\n";
  return t;
}

namespace {
double SurfaceAreaOf(const Membrane& m, int n) {
  std::vector<Point3D> grid(static_cast<size_t>((n + 1) * (n + 1)));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      grid[static_cast<size_t>(i * (n + 1) + j)] = m.surface(double(i) / n, double(j) / n);
  auto tri = [](const Point3D& a, const Point3D& b, const Point3D& c) {
    const Point3D u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    const Point3D w{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z) / 2;
  };
  double area = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point3D& a = grid[static_cast<size_t>(i * (n + 1) + j)];
      const Point3D& b = grid[static_cast<size_t>((i + 1) * (n + 1) + j)];
      const Point3D& c = grid[static_cast<size_t>((i + 1) * (n + 1) + j + 1)];
      const Point3D& d = grid[static_cast<size_t>(i * (n + 1) + j + 1)];
      area += tri(a, b, c) + tri(a, c, d);
    }
  return area;
}
} // namespace

Report CheckDesignPanels(const Membrane& membrane, const std::vector<SewPanel>& panels,
                         const Limits& limits) {
  Report report;
  const std::string what = membrane.name + ", design panels";
  report.surfaceArea = SurfaceAreaOf(membrane, std::max(4, limits.surfaceGrid));
  CheckSurfacePoints(what, membrane, panels, limits, report);
  CheckLengths(what, panels, Analyse(membrane, panels, limits), limits, report);
  std::vector<std::vector<Point2D>> flats;
  for (const SewPanel& p : panels)
    flats.push_back(Distinct(FlatOutline(p)));
  report.developedArea = TotalArea(flats);
  CheckArea(what, report.developedArea, report.surfaceArea, limits, report);
  if (membrane.shownArea && report.surfaceArea > 0) {
    const double off = *membrane.shownArea / report.surfaceArea - 1;
    if (std::fabs(off) > limits.shownArea)
      report.faults.push_back(membrane.name + Fmt(": the area shown is %.3f m^2 for a surface of "
                                                  "%.3f m^2 (%+.1f %%)",
                                                  *membrane.shownArea / 1e6,
                                                  report.surfaceArea / 1e6, 100 * off));
  }
  return report;
}

void CheckNestPanels(const Membrane& membrane, const std::vector<SewPanel>& panels,
                     const std::vector<NestPiece>& nest, Report& report, const Limits& limits) {
  const std::string what = membrane.name + ", nest panels";
  std::vector<SewPanel> fromNest = panels;
  std::vector<bool> seen(panels.size(), false);
  std::vector<std::vector<Point2D>> outlines;
  for (const NestPiece& piece : nest) {
    const std::vector<Point2D> dst = Distinct(piece.outline);
    if (Extent(dst) > limits.nestCoordinate) {
      report.faults.push_back(
          what + ": " + piece.name +
          Fmt(" reaches %.4g mm, beyond %.0f mm", Extent(dst), limits.nestCoordinate));
      continue;
    }
    if (piece.design < 0 || piece.design >= static_cast<int>(panels.size()) || dst.size() < 3) {
      report.faults.push_back(what + ": " + piece.name + " is made of no design panel");
      continue;
    }
    const SewPanel& design = panels[static_cast<size_t>(piece.design)];
    const std::vector<Point2D> src = Distinct(FlatOutline(design));
    const Fit fit = FitOutline(src, dst, piece.mirrorOf >= 0);
    if (fit.worst > limits.seam) {
      const Fit other = FitOutline(src, dst, piece.mirrorOf < 0);
      report.faults.push_back(
          what + ": " + piece.name + " is not the shape of " + design.name +
          (piece.mirrorOf >= 0 ? " turned over" : "") + Fmt(" (%.2f mm off", fit.worst) +
          (other.worst <= limits.seam
               ? std::string(piece.mirrorOf >= 0 ? "; it is the same hand" : "; it is turned over")
               : std::string()) +
          ")");
    }
    if (piece.mirrorOf >= 0) {
      if (piece.mirrorOf >= static_cast<int>(nest.size()))
        report.faults.push_back(what + ": " + piece.name + " mirrors no nest panel");
      else {
        const double a = SignedArea(dst);
        const double b = SignedArea(Distinct(nest[static_cast<size_t>(piece.mirrorOf)].outline));
        if ((a > 0) == (b > 0))
          report.faults.push_back(
              what + ": " + piece.name + "'s outline runs the same way round as " +
              nest[static_cast<size_t>(piece.mirrorOf)].name + "'s: it is no mirror image");
      }
      continue;
    }
    if (seen[static_cast<size_t>(piece.design)]) continue;
    seen[static_cast<size_t>(piece.design)] = true;
    outlines.push_back(dst);
    // The design panel's points where the nest has them.
    for (SewSide& s : fromNest[static_cast<size_t>(piece.design)].sides)
      for (SewPoint& q : s.points)
        q.flat = NearestOnPolygon(dst, fit.Apply(q.flat));
  }
  for (size_t p = 0; p < panels.size(); ++p)
    if (!seen[p] && FlatOutline(panels[p]).size() >= 3)
      report.faults.push_back(what + ": " + panels[p].name + " has no nest panel");
  // The nest's lengths, of the panels it holds.
  std::vector<SewPanel> held;
  for (size_t p = 0; p < panels.size(); ++p)
    if (seen[p]) held.push_back(fromNest[p]);
  CheckLengths(what, held, Analyse(membrane, held, limits), limits, report);
  report.nestArea = TotalArea(outlines);
  if (report.surfaceArea <= 0)
    report.surfaceArea = SurfaceAreaOf(membrane, std::max(4, limits.surfaceGrid));
  CheckArea(what, report.nestArea, report.surfaceArea, limits, report);
}

Report CheckLayout(const Membrane& membrane, const std::vector<SewPanel>& panels,
                   const std::vector<NestPiece>& nest, const std::string& folder,
                   const std::string& file, const Limits& limits) {
  Report report = CheckDesignPanels(membrane, panels, limits);
  CheckNestPanels(membrane, panels, nest, report, limits);
  if (!report.Ok()) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + file + ".svg";
    WriteLayoutSvg(path, membrane, panels, nest);
    report.faults.push_back("the layout is drawn in " + path);
  }
  return report;
}

namespace {
struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  double W() const { return x1 > x0 ? x1 - x0 : 1; }
  double H() const { return y1 > y0 ? y1 - y0 : 1; }
};

void Polyline(std::ostream& out, const std::vector<Point2D>& pts, const char* colour, double sx,
              double dx, double dy, bool closed) {
  out << (closed ? "<polygon" : "<polyline") << " fill='none' stroke='" << colour
      << "' stroke-width='0.5' points='";
  for (const Point2D& p : pts)
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9)
      out << dx + sx * p.x << "," << dy - sx * p.y << " ";
  out << "'/>\n";
}
} // namespace

void WriteLayoutSvg(const std::string& path, const Membrane& membrane,
                    const std::vector<SewPanel>& panels, const std::vector<NestPiece>& nest) {
  std::ofstream out(path);
  // Three views side by side, each 400 wide: the flat panels one beside the other, the nest,
  // and the outlines on the surface seen along the axis of its least extent.
  out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1260 440'>\n";
  out << "<text x='10' y='12' font-size='10'>" << membrane.name << "</text>\n";
  // Flat panels in a row.
  {
    double total = 0, height = 1;
    std::vector<Box> boxes;
    for (const SewPanel& p : panels) {
      Box b;
      for (const Point2D& q : FlatOutline(p))
        if (std::fabs(q.x) < 1e9 && std::fabs(q.y) < 1e9) b.Add(q.x, q.y);
      boxes.push_back(b);
      total += b.W() * 1.05;
      height = std::max(height, b.H());
    }
    const double sx = std::min(400 / std::max(total, 1.0), 400 / height);
    double x = 10;
    for (size_t i = 0; i < panels.size(); ++i) {
      Polyline(out, FlatOutline(panels[i]), "black", sx, x - sx * boxes[i].x0,
               420 + sx * boxes[i].y0, true);
      out << "<text x='" << x << "' y='430' font-size='6'>" << panels[i].name << "</text>\n";
      x += sx * boxes[i].W() * 1.05;
    }
  }
  // The nest.
  {
    Box b;
    for (const NestPiece& n : nest)
      for (const Point2D& q : n.outline)
        if (std::fabs(q.x) < 1e9 && std::fabs(q.y) < 1e9) b.Add(q.x, q.y);
    const double sx = std::min(400 / b.W(), 400 / b.H());
    for (const NestPiece& n : nest)
      Polyline(out, n.outline, n.mirrorOf >= 0 ? "blue" : "black", sx, 430 - sx * b.x0,
               420 + sx * b.y0, true);
  }
  // On the surface.
  {
    Box all[3];
    for (const SewPanel& p : panels)
      for (const SewSide& s : p.sides)
        for (const SewPoint& q : s.points) {
          all[0].Add(q.point.y, q.point.z);
          all[1].Add(q.point.x, q.point.z);
          all[2].Add(q.point.x, q.point.y);
        }
    // The view whose dropped axis spreads least: the other two span the most area.
    int view = 0;
    for (int k = 1; k < 3; ++k)
      if (all[k].W() * all[k].H() > all[view].W() * all[view].H()) view = k;
    const Box& b = all[view];
    const double sx = std::min(400 / b.W(), 400 / b.H());
    for (const SewPanel& p : panels) {
      std::vector<Point2D> pts;
      for (const SewSide& s : p.sides)
        for (const SewPoint& q : s.points)
          pts.push_back(view == 0   ? Point2D{q.point.y, q.point.z}
                        : view == 1 ? Point2D{q.point.x, q.point.z}
                                    : Point2D{q.point.x, q.point.y});
      Polyline(out, pts, "darkred", sx, 850 - sx * b.x0, 420 + sx * b.y0, true);
    }
  }
  out << "</svg>\n";
}

DxfDrawing DxfLines(const std::string& text) {
  // The file as pairs of group code and value.
  std::istringstream in(text);
  std::vector<std::pair<int, std::string>> pairs;
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    auto trim = [](std::string& s) {
      while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
      size_t i = 0;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
      s.erase(0, i);
    };
    trim(code);
    trim(value);
    pairs.push_back({std::atoi(code.c_str()), value});
  }
  // Each entity's points with its layer: a line joins only lines of its own layer (a seam
  // line may end on the cut line, and must not turn the cut line off its way round).
  std::vector<std::vector<Point2D>> pieces;
  std::vector<std::string> layers;
  std::vector<Point2D>* open = nullptr; // the POLYLINE taking VERTEX entities
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].first != 0) continue;
    const std::string& kind = pairs[i].second;
    // The entity's own groups.
    size_t e = i + 1;
    while (e < pairs.size() && pairs[e].first != 0)
      ++e;
    auto number = [&](int c, size_t from, size_t to, std::vector<double>& out) {
      for (size_t k = from; k < to; ++k)
        if (pairs[k].first == c) out.push_back(std::atof(pairs[k].second.c_str()));
    };
    auto layer = [&] {
      for (size_t k = i + 1; k < e; ++k)
        if (pairs[k].first == 8) return pairs[k].second;
      return std::string();
    };
    if (kind == "LINE") {
      std::vector<double> x0, y0, x1, y1;
      number(10, i + 1, e, x0);
      number(20, i + 1, e, y0);
      number(11, i + 1, e, x1);
      number(21, i + 1, e, y1);
      if (!x0.empty() && !y0.empty() && !x1.empty() && !y1.empty()) {
        pieces.push_back({{x0[0], y0[0]}, {x1[0], y1[0]}});
        layers.push_back(layer());
      }
      open = nullptr;
    } else if (kind == "LWPOLYLINE") {
      std::vector<double> xs, ys, flags;
      number(10, i + 1, e, xs);
      number(20, i + 1, e, ys);
      number(70, i + 1, e, flags);
      std::vector<Point2D>& p = pieces.emplace_back();
      layers.push_back(layer());
      for (size_t k = 0; k < std::min(xs.size(), ys.size()); ++k)
        p.push_back({xs[k], ys[k]});
      if (!flags.empty() && (static_cast<int>(flags[0]) & 1) && !p.empty()) p.push_back(p.front());
      open = nullptr;
    } else if (kind == "POLYLINE") {
      // Its vertices are on its layer, whatever layer they name.
      pieces.emplace_back();
      layers.push_back(layer());
      open = &pieces.back();
    } else if (kind == "VERTEX" && open) {
      std::vector<double> xs, ys;
      number(10, i + 1, e, xs);
      number(20, i + 1, e, ys);
      if (!xs.empty() && !ys.empty()) open->push_back({xs[0], ys[0]});
    } else if (kind == "SEQEND") {
      open = nullptr;
    } else if (kind != "VERTEX") {
      open = nullptr;
    }
  }
  // Pieces chained end to end: closed loops are outlines, the rest open lines.
  DxfDrawing drawing;
  std::vector<bool> used(pieces.size(), false);
  const double tol = 1e-4;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (used[i] || pieces[i].size() < 2) continue;
    used[i] = true;
    std::vector<Point2D> loop = pieces[i];
    bool grown = true;
    while (grown && Dist2(loop.front(), loop.back()) > tol) {
      grown = false;
      for (size_t j = 0; j < pieces.size(); ++j) {
        if (used[j] || pieces[j].size() < 2 || layers[j] != layers[i]) continue;
        if (Dist2(pieces[j].front(), loop.back()) <= tol) {
          loop.insert(loop.end(), pieces[j].begin() + 1, pieces[j].end());
        } else if (Dist2(pieces[j].back(), loop.back()) <= tol) {
          loop.insert(loop.end(), pieces[j].rbegin() + 1, pieces[j].rend());
        } else
          continue;
        used[j] = true;
        grown = true;
        break;
      }
    }
    if (loop.size() >= 4 && Dist2(loop.front(), loop.back()) <= tol) {
      loop.pop_back();
      drawing.outlines.push_back(loop);
    } else
      drawing.lines.push_back(loop);
  }
  return drawing;
}

namespace {

// A line of the file in millimetres with its box.
struct FileLine {
  std::vector<Point2D> points;
  bool closed = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // How far p is at least from the box.
  double Away(const Point2D& p) const {
    const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
    const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
    return std::sqrt(dx * dx + dy * dy);
  }
};

FileLine MakeFileLine(const std::vector<Point2D>& in, double unitsPerMm, bool closed) {
  FileLine l;
  l.closed = closed;
  l.x0 = l.y0 = std::numeric_limits<double>::max();
  l.x1 = l.y1 = -std::numeric_limits<double>::max();
  for (const Point2D& p : in) {
    const Point2D q{p.x / unitsPerMm, p.y / unitsPerMm};
    l.points.push_back(q);
    l.x0 = std::min(l.x0, q.x);
    l.y0 = std::min(l.y0, q.y);
    l.x1 = std::max(l.x1, q.x);
    l.y1 = std::max(l.y1, q.y);
  }
  return l;
}

// The nearest point of a line to p, no farther than `best`: where it is nearer, `best`,
// `at` and `along` (the unit direction of the line there, or across p's way to it where the
// nearest point is a vertex) become its.
void NearestOnFileLine(const FileLine& line, const Point2D& p, double& best, Point2D& at,
                       Point2D& along) {
  if (line.points.empty() || line.Away(p) >= best) return;
  const size_t n = line.points.size();
  const size_t segments = line.closed ? n : std::max<size_t>(n - 1, 1);
  for (size_t i = 0; i < segments; ++i) {
    const Point2D& a = line.points[i];
    const Point2D& b = line.points[(i + 1) % n];
    const Point2D d{b.x - a.x, b.y - a.y};
    const double len2 = d.x * d.x + d.y * d.y;
    const double t =
        len2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0) : 0;
    const Point2D q{a.x + t * d.x, a.y + t * d.y};
    const double e2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    if (e2 < best * best) {
      best = std::sqrt(e2);
      at = q;
      // At a line's end the point is pulled onto the end itself, not onto the line beyond it.
      const double len = std::sqrt(len2);
      if ((t <= 0 || t >= 1 || len == 0) && best > 1e-9)
        along = {-(p.y - q.y) / best, (p.x - q.x) / best};
      else
        along = len > 0 ? Point2D{d.x / len, d.y / len} : Point2D{1, 0};
    }
  }
}

// A panel as the file draws it: an outline and the lines inside it.
struct FilePanel {
  const FileLine* outline = nullptr;
  double area = 0;
  int group = -1; // the outermost outline around this one: one panel of the file
  std::vector<const FileLine*> lines; // the outline first
  // The nearest point of the panel's lines, or of those inside its outline only.
  Point2D Nearest(const Point2D& p, double& dist, Point2D* along = nullptr,
                  bool insideOnly = false) const {
    dist = std::numeric_limits<double>::max();
    Point2D at = p, dir{1, 0};
    for (size_t k = insideOnly ? 1 : 0; k < lines.size(); ++k)
      NearestOnFileLine(*lines[k], p, dist, at, dir);
    if (along) *along = dir;
    return at;
  }
};

// An outline's points with more between them, none farther than `step` from the next.
std::vector<Point2D> Densify(const std::vector<Point2D>& poly, double step) {
  std::vector<Point2D> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point2D& a = poly[i];
    const Point2D& b = poly[(i + 1) % poly.size()];
    const int n = std::max(1, static_cast<int>(std::ceil(Dist2(a, b) / step)));
    for (int k = 0; k < n; ++k)
      out.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
  }
  return out;
}

double Perimeter(const std::vector<Point2D>& poly) {
  double s = 0;
  for (size_t i = 0; i < poly.size(); ++i)
    s += Dist2(poly[i], poly[(i + 1) % poly.size()]);
  return s;
}

// A first lay of src on dst of one hand: FitOutline's, in coarse steps along the perimeters.
Fit CoarseFit(const std::vector<Point2D>& src, const std::vector<Point2D>& dst, bool mirror) {
  constexpr int M = 64;
  const std::vector<Point2D> a = Resample(src, M, 0);
  const std::vector<Point2D> reversed(dst.rbegin(), dst.rend());
  Fit best;
  std::vector<Point2D> b(M);
  for (const std::vector<Point2D>* d : {&dst, &reversed}) {
    // Starting k steps on is the same points taken k places on.
    const std::vector<Point2D> at = Resample(*d, M, 0);
    for (int k = 0; k < M; ++k) {
      for (int i = 0; i < M; ++i)
        b[static_cast<size_t>(i)] = at[static_cast<size_t>((i + k) % M)];
      const Fit f = Procrustes(a, b, mirror);
      if (f.worst < best.worst) best = f;
    }
  }
  return best;
}

// One step of laying points on a file panel: the turn about their centre and the move that
// best bring each point onto the line through its nearest point of the panel's lines (a
// point slides along a line at no cost, so the lay settles in a few steps where the nearest
// points alone would creep). With `reach` only the lines inside the outline are taken, a
// point the farther from them the less (a side plotted without allowance has none). How far
// the farthest point moved.
double LayStep(const FilePanel& panel, const std::vector<Point2D>& pts, Fit& fit,
               double reach = 0) {
  std::vector<Point2D> x(pts.size());
  Point2D c{0, 0};
  for (size_t i = 0; i < pts.size(); ++i) {
    x[i] = fit.Apply(pts[i]);
    c.x += x[i].x;
    c.y += x[i].y;
  }
  c = {c.x / static_cast<double>(pts.size()), c.y / static_cast<double>(pts.size())};
  // The least squares of (n . (x + a J(x - c) + t - q)) over (a, tx, ty).
  double m[3][3] = {}, r[3] = {};
  for (const Point2D& xi : x) {
    double d = 0;
    Point2D along;
    const Point2D q = panel.Nearest(xi, d, &along, reach > 0);
    const double w = reach > 0 ? 1 / (1 + (d / reach) * (d / reach)) : 1;
    const Point2D n{-along.y, along.x};
    const double row[3] = {n.x * -(xi.y - c.y) + n.y * (xi.x - c.x), n.x, n.y};
    const double e = n.x * (q.x - xi.x) + n.y * (q.y - xi.y);
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k)
        m[j][k] += w * row[j] * row[k];
      r[j] += w * row[j] * e;
    }
  }
  // A small pull to stay put keeps a panel of straight sides from sliding off along them.
  for (int j = 0; j < 3; ++j)
    m[j][j] += 1e-9 * (m[0][0] + m[1][1] + m[2][2]) + 1e-12;
  // Gauss-Jordan on the 3 x 3 system.
  for (int j = 0; j < 3; ++j) {
    int pivot = j;
    for (int k = j + 1; k < 3; ++k)
      if (std::fabs(m[k][j]) > std::fabs(m[pivot][j])) pivot = k;
    std::swap(m[j], m[pivot]);
    std::swap(r[j], r[pivot]);
    for (int k = 0; k < 3; ++k) {
      if (k == j) continue;
      const double f = m[k][j] / m[j][j];
      for (int l = 0; l < 3; ++l)
        m[k][l] -= f * m[j][l];
      r[k] -= f * r[j];
    }
  }
  const double a = r[0] / m[0][0], tx = r[1] / m[1][1], ty = r[2] / m[2][2];
  // The new lay: the old one, turned by a about c and moved by t.
  const double ca = std::cos(a), sa = std::sin(a);
  Fit next = fit;
  next.c = ca * fit.c - sa * fit.s;
  next.s = sa * fit.c + ca * fit.s;
  next.tx = ca * (fit.tx - c.x) - sa * (fit.ty - c.y) + c.x + tx;
  next.ty = sa * (fit.tx - c.x) + ca * (fit.ty - c.y) + c.y + ty;
  double moved = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    moved = std::max(moved, Dist2(next.Apply(pts[i]), x[i]));
  fit = next;
  return moved;
}

// The points laid on the panel's lines from `fit` until they stay.
void Settle(const FilePanel& panel, const std::vector<Point2D>& pts, Fit& fit, double reach = 0) {
  for (int step = 0; step < 50 && LayStep(panel, pts, fit, reach) > 1e-4; ++step) {
  }
}

// How far the outline a is off the outline b of one hand, laid on it as a nest outline is
// laid on the file: the farthest point of either off the other (mm).
double OffOutline(const std::vector<Point2D>& a, const std::vector<Point2D>& b, bool mirror,
                  double enough) {
  if (a.size() < 3 || b.size() < 3) return std::numeric_limits<double>::max();
  const FileLine line = MakeFileLine(b, 1, true);
  FilePanel on;
  on.outline = &line;
  on.lines = {&line};
  Fit fit = CoarseFit(a, b, mirror);
  Settle(on, Densify(a, 50), fit);
  const double worst = Worst(fit, a, b);
  // A lay that settled farther off than `enough` may have started on the wrong side of the
  // outline: the fine search over every start then decides.
  return worst > enough ? std::min(worst, FitOutline(a, b, mirror).worst) : worst;
}

// The largest seam allowance a cut line is taken to hold around a panel's outline (mm).
constexpr double MostAllowance = 100;

} // namespace

void DxfHands(const std::vector<NestPiece>& nest, const DxfDrawing& dxf, double unitsPerMm,
              const std::string& caseName, Report& report, const Limits& limits) {
  std::vector<FileLine> loops, lines;
  for (const std::vector<Point2D>& o : dxf.outlines)
    loops.push_back(MakeFileLine(o, unitsPerMm, true));
  for (const std::vector<Point2D>& l : dxf.lines)
    lines.push_back(MakeFileLine(l, unitsPerMm, false));
  // Each outline with the lines inside it. A plotter's file may draw a panel by its cut line,
  // the outline offset by each side's allowance, with the seam lines of the sides that have
  // one inside it: the panel's outline is then those seam lines and, along a side without
  // allowance, the cut line.
  auto inside = [&](const FileLine& outline, const FileLine& line) {
    if (line.x0 < outline.x0 - limits.seam || line.x1 > outline.x1 + limits.seam ||
        line.y0 < outline.y0 - limits.seam || line.y1 > outline.y1 + limits.seam)
      return false;
    for (const Point2D& p : line.points) {
      if (Inside(outline.points, p)) continue;
      double d = std::numeric_limits<double>::max();
      Point2D at, along;
      NearestOnFileLine(outline, p, d, at, along);
      if (d > limits.seam) return false;
    }
    return true;
  };
  std::vector<FilePanel> panels(loops.size());
  for (size_t k = 0; k < loops.size(); ++k) {
    FilePanel& f = panels[k];
    f.outline = &loops[k];
    f.area = std::fabs(SignedArea(loops[k].points));
    f.lines.push_back(&loops[k]);
    f.group = static_cast<int>(k);
  }
  for (size_t k = 0; k < loops.size(); ++k) {
    for (size_t j = 0; j < loops.size(); ++j)
      if (j != k && panels[j].area < panels[k].area && inside(loops[k], loops[j])) {
        panels[k].lines.push_back(&loops[j]);
        if (panels[static_cast<size_t>(panels[j].group)].area < panels[k].area)
          panels[j].group = static_cast<int>(k);
      }
    for (const FileLine& l : lines)
      if (inside(loops[k], l)) panels[k].lines.push_back(&l);
  }
  // A nest piece's outline in the file: the file panel whose lines hold it within the seam's
  // tolerance, of either hand (the file may turn the sheet's y axis over, which turns every
  // panel over alike), other than the panels of the file panel `taken` (the original's, for
  // its copy: a copy fits its original's outline turned over, and must be drawn as a panel of
  // its own). The nest outline is laid roughly on a panel, then moved onto its nearest points
  // of the panel's lines until it stays; its outline as the file draws it is those nearest
  // points.
  struct Found {
    int panel = -1;
    std::vector<Point2D> outline;
    double nearest = std::numeric_limits<double>::max(); // how far off the nearest lay was
  };
  // How each nest panel found so far lies in the file: where the plot moves the whole nest
  // alike, a panel laid as another was lies at once on its own lines.
  std::vector<Fit> placings;
  auto find = [&](const NestPiece& n, int taken) {
    Found found;
    const std::vector<Point2D> src = Distinct(n.outline);
    if (src.size() < 3) return found;
    const double a = std::fabs(SignedArea(src));
    const double most = a + 2 * Perimeter(src) * MostAllowance;
    const std::vector<Point2D> pts = Densify(src, 50);
    auto candidate = [&](const FilePanel& f) {
      return !(taken >= 0 && f.group == panels[static_cast<size_t>(taken)].group) &&
             f.area >= a - (0.01 * a + 100) && f.area <= most;
    };
    std::vector<Point2D> near(src.size());
    // The nest outline laid on panel k from `from`, measured at its own points (between them
    // the file may draw the curve that they are points of): whether the search is over.
    auto lay = [&](size_t k, const Fit& from) {
      const FilePanel& f = panels[k];
      auto off = [&](const Fit& fit) {
        double worst = 0;
        for (size_t i = 0; i < src.size(); ++i) {
          double d = 0;
          near[i] = f.Nearest(fit.Apply(src[i]), d);
          worst = std::max(worst, d);
        }
        return worst;
      };
      Fit fit = from;
      Settle(f, pts, fit);
      double worst = off(fit);
      if (worst >= limits.seam && f.lines.size() > 1) {
        // Laid on a cut line, a side may have settled on the cut line where its seam line
        // runs parallel inside it, the panel turned between the two: laid first on the seam
        // lines alone, the sides without allowance left to follow, it settles on them.
        fit = from;
        Settle(f, pts, fit, MostAllowance / 10);
        Settle(f, pts, fit);
        worst = off(fit);
      }
      if (worst >= limits.seam) {
        // Between its points the file may draw a curved side as the curve through them, off
        // the straight spans the lay was settled on: on a long, thin panel a few tenths of a
        // millimetre across its sides slide it along its length. Settled again on its own
        // points alone, it lies where they do.
        Fit own = fit;
        Settle(f, src, own);
        const double ownWorst = off(own);
        if (ownWorst < worst) {
          fit = own;
          worst = ownWorst;
        } else {
          off(fit);
        }
      }
      found.nearest = std::min(found.nearest, worst);
      // Settled within a few millimetres it may lie on a panel of much its shape, its own
      // still to come: the search goes on, and the nearest lay is what a miss reports.
      if (worst >= limits.seam) return false;
      found.panel = static_cast<int>(k);
      found.outline = Distinct(near);
      const bool known = std::any_of(placings.begin(), placings.end(), [&](const Fit& p) {
        return p.mirror == fit.mirror && Dist2(p.Apply(src[0]), fit.Apply(src[0])) < 1 &&
               Dist2(p.Apply(src[1]), fit.Apply(src[1])) < 1;
      });
      if (!known) placings.push_back(fit);
      return true;
    };
    Point2D centre{0, 0};
    for (const Point2D& p : src)
      centre = {centre.x + p.x / static_cast<double>(src.size()),
                centre.y + p.y / static_cast<double>(src.size())};
    for (const Fit& p : std::vector<Fit>(placings))
      for (size_t k = 0; k < panels.size(); ++k)
        if (candidate(panels[k]) && Inside(panels[k].outline->points, p.Apply(centre)) && lay(k, p))
          return found;
    // Else laid on each outline of about its size (its own, or a cut line around it) by the
    // shape alone, the nearest fits first.
    struct Start {
      Fit fit;
      size_t panel;
    };
    std::vector<Start> starts;
    for (size_t k = 0; k < panels.size(); ++k)
      if (candidate(panels[k]))
        for (bool mirror : {false, true})
          starts.push_back({CoarseFit(src, panels[k].outline->points, mirror), k});
    std::sort(starts.begin(), starts.end(),
              [](const Start& x, const Start& y) { return x.fit.worst < y.fit.worst; });
    for (const Start& start : starts)
      if (lay(start.panel, start.fit)) break;
    return found;
  };
  for (const NestPiece& n : nest) {
    if (n.mirrorOf < 0 || n.mirrorOf >= static_cast<int>(nest.size())) continue;
    const NestPiece& original = nest[static_cast<size_t>(n.mirrorOf)];
    const Found o = find(original, -1);
    const Found c = o.panel < 0 ? Found{} : find(n, o.panel);
    if (c.panel < 0 || o.panel < 0) {
      const Found& missing = o.panel < 0 ? o : c;
      report.faults.push_back(
          caseName + ", DXF: " + (o.panel < 0 ? original.name : n.name) + " is not in the file" +
          (missing.nearest < MostAllowance
               ? Fmt(" (%.2f mm off the nearest panel's lines)", missing.nearest)
               : std::string()));
      continue;
    }
    const double over = OffOutline(o.outline, c.outline, true, limits.seam);
    if (over > limits.seam)
      report.faults.push_back(caseName + ", DXF: " + n.name + " is not " + original.name +
                              Fmt(" turned over (%.2f mm off", over) +
                              (OffOutline(o.outline, c.outline, false, limits.seam) <= limits.seam
                                   ? "; it is the same hand turned)"
                                   : ")"));
  }
}

} // namespace sewing
