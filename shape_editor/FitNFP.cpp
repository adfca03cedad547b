#include "shape_editor/FitNFP.h"

#include <algorithm>
#include <cmath>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "shape_editor/FitShap2.h"

namespace {

double Cross(const Point2D& u, const Point2D& v) {
  return u.x * v.y - u.y * v.x;
}

Point2D Sub(const Point2D& a, const Point2D& b) {
  return {a.x - b.x, a.y - b.y};
}

double SignedArea(const std::vector<Point2D>& p) {
  double a = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    a += Cross(p[i], p[i + 1]);
  return a / 2;
}

// Closed (last point on the first), without steps of 0.1 or less, anticlockwise.
std::vector<Point2D> Ring(std::vector<Point2D> p) {
  std::vector<Point2D> out;
  for (const Point2D& q : p)
    if (out.empty() || std::fabs(q.x - out.back().x) + std::fabs(q.y - out.back().y) >= 0.1) out.push_back(q);
  if (out.size() > 1 && std::fabs(out.front().x - out.back().x) + std::fabs(out.front().y - out.back().y) < 0.1)
    out.back() = out.front();
  else if (!out.empty())
    out.push_back(out.front());
  if (SignedArea(out) < 0) std::reverse(out.begin(), out.end());
  return out;
}

constexpr double Eps = 1e-7;

// Where point x lies along segment s (0..1), and how far off it.
double ParamOn(const NFPSegment& s, const Point2D& x, double& off) {
  Point2D d = Sub(s.b, s.a);
  double l2 = d.x * d.x + d.y * d.y;
  if (l2 <= 0) {
    off = 1e9;
    return 0;
  }
  Point2D r = Sub(x, s.a);
  double t = (r.x * d.x + r.y * d.y) / l2;
  off = std::fabs(Cross(d, r)) / std::sqrt(l2);
  return t;
}

} // namespace

std::vector<Point2D> GetEnvelopeArray(const Panel2D* panel, bool reverse) {
  std::vector<Point2D> pts;
  if (!panel) return pts;
  for (Curve* c = panel->firstCurve; c && c->isOutline; c = c->next) {
    Curve* line = nullptr;
    if (c->curveType == SplineCurveType)
      line = createLineCurve(c, 20, false);
    else if (c->curveType == LineCurveType)
      line = DuplicateCurve(c);
    else {
      ShowMsg("1 in GetEnvelopeArray");
      pts.clear();
      return pts;
    }
    line->next = line->prev = nullptr;
    Point2D s, e, n;
    GetCurveEnds(line, s, e, n);
    LocalToGlobalArray(line, s, e, n);
    if (pts.empty()) pts.push_back(line->line.points[0]);
    for (int32_t i = 1; i < line->line.count; ++i)
      pts.push_back(line->line.points[i]);
    KillCurvePtr(line);
  }
  if (pts.empty()) return pts;
  size_t low = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].y < pts[low].y) low = i;
  Point2D o = pts[low];
  for (Point2D& p : pts)
    p = Sub(p, o);
  if (reverse) std::reverse(pts.begin(), pts.end());
  return pts;
}

std::vector<NFPSegment> NFPSegments(std::vector<Point2D> fixed, std::vector<Point2D> moving) {
  for (Point2D& p : moving)
    p = {-p.x, -p.y};
  std::vector<Point2D> a = Ring(std::move(fixed)), b = Ring(std::move(moving));
  std::vector<NFPSegment> out;
  for (size_t i = 0; i + 1 < a.size(); ++i)
    for (size_t j = 0; j + 1 < b.size(); ++j) {
      out.push_back({{a[i].x + b[j].x, a[i].y + b[j].y}, {a[i + 1].x + b[j].x, a[i + 1].y + b[j].y}});
      out.push_back({{a[i].x + b[j].x, a[i].y + b[j].y}, {a[i].x + b[j + 1].x, a[i].y + b[j + 1].y}});
    }
  return out;
}

OuterNFP GetOuterNFP(const std::vector<NFPSegment>& segs) {
  OuterNFP r;
  if (segs.empty()) {
    DebugWarn("1 in GetOuterNFP");
    return r;
  }
  Point2D start = segs[0].a;
  for (const NFPSegment& s : segs)
    if (s.a.y < start.y - Eps || (std::fabs(s.a.y - start.y) <= Eps && s.a.x < start.x)) start = s.a;
  // The direction out of a point that turns furthest right from `in`, among the segments
  // through it; -1 when there is none.
  auto choose = [&](const Point2D& x, const Point2D& in, int& best) {
    best = -1;
    double bestTurn = 1e9, bestReach = 0;
    for (size_t k = 0; k < segs.size(); ++k) {
      double off, t = ParamOn(segs[k], x, off);
      if (off > 1e-6 || t < -1e-9 || t > 1 - 1e-9) continue;
      Point2D d = Sub(segs[k].b, segs[k].a);
      double turn = std::atan2(Cross(in, d), in.x * d.x + in.y * d.y);
      if (turn > M_PI - 1e-9) continue; // straight back
      double reach = 1 - t;
      if (turn < bestTurn - 1e-9 || (std::fabs(turn - bestTurn) <= 1e-9 && reach * std::hypot(d.x, d.y) > bestReach)) {
        bestTurn = turn;
        bestReach = reach * std::hypot(d.x, d.y);
        best = static_cast<int>(k);
      }
    }
  };
  int cur;
  choose(start, {1, 0}, cur);
  if (cur < 0) {
    DebugWarn("1 in GetOuterNFP");
    return r;
  }
  Point2D at = start;
  r.contour.push_back(start);
  for (int step = 0; step < 10000; ++step) {
    const NFPSegment& s = segs[static_cast<size_t>(cur)];
    double off, t0 = ParamOn(s, at, off);
    double next = 1;
    Point2D d = Sub(s.b, s.a);
    for (size_t k = 0; k < segs.size(); ++k) {
      if (static_cast<int>(k) == cur) continue;
      const NFPSegment& o = segs[k];
      Point2D e = Sub(o.b, o.a);
      double den = Cross(d, e);
      if (std::fabs(den) > 1e-12) {
        Point2D w = Sub(o.a, s.a);
        double t = Cross(w, e) / den, u = Cross(w, d) / den;
        if (t > t0 + 1e-9 && t < next && u >= -1e-9 && u <= 1 + 1e-9) next = t;
      } else {
        for (const Point2D& q : {o.a, o.b}) {
          double qo, t = ParamOn(s, q, qo);
          if (qo <= 1e-6 && t > t0 + 1e-9 && t < next) next = t;
        }
      }
    }
    at = {s.a.x + next * d.x, s.a.y + next * d.y};
    r.contour.push_back(at);
    if (std::fabs(at.x - start.x) <= 0.01 && std::fabs(at.y - start.y) <= 0.01) {
      r.contour.back() = start;
      r.closed = true;
      break;
    }
    choose(at, d, cur);
    if (cur < 0) break;
  }
  if (!r.closed) {
    DebugWarn2("closed diff ", at.x - start.x, at.y - start.y);
    r.reference = {1e10, 1e10};
    return r;
  }
  r.reference = r.contour.front();
  for (const Point2D& p : r.contour)
    if (p.x < r.reference.x) r.reference = p;
  return r;
}

OuterNFP ShowPairNFP(const Panel2D* fixed, const Panel2D* moving) {
  std::vector<NFPSegment> segs = NFPSegments(GetEnvelopeArray(fixed, false), GetEnvelopeArray(moving, true));
  OuterNFP outer = GetOuterNFP(segs);
  Panel2D* p = ShapeEditor.panel;
  if (!p) return outer;
  Curve* last = findLastCurve(p->firstCurve);
  auto add = [&](Curve* c, uint8_t pen, int32_t contour) {
    c->isOutline = 0;
    c->penStyle = pen;
    c->contour = contour;
    if (last)
      InsertCurveAfter(c, last);
    else
      p->firstCurve = c;
    last = c;
  };
  int32_t contour = NextContourNumber(p);
  for (const NFPSegment& s : segs)
    add(NewStraightLineCurve(s.a, s.b), PenPlotBack, contour);
  contour = NextContourNumber(p);
  for (size_t i = 0; i + 1 < outer.contour.size(); ++i)
    add(NewStraightLineCurve(outer.contour[i], outer.contour[i + 1]), PenPlot, contour);
  InvalidateCurveDisplay(nullptr);
  return outer;
}

namespace fit {

void nfpouter1Click() {
  if (!DebugOn()) return;
  for (Panel2D* a = NestList; a && a->next; a = a->next)
    ShowPairNFP(a, a->next);
  RedrawShapeWindow();
}

} // namespace fit
