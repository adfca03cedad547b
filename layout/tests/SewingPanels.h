#pragma once
// The layout's design panels and the nest's panels as the sewing check takes them
// (testing/SewingCheck.h): every program whose panels are the layout engine's records turns
// its layout over with these.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "testing/SewingCheck.h"

namespace sewtest {

// The sail's surface as the sewing check measures it.
inline sewing::Membrane SailMembrane(const std::string& name) {
  sewing::Membrane m;
  m.name = name;
  m.surface = [](double u, double v) {
    Point3D p;
    GetSailSurfacePoint(p, u, v);
    return p;
  };
  return m;
}

// A row point moved onto an end's round (the points stored between a run-out's ends) keeps
// the (u, v) it had on the row while its 3-D point is on the round: it counts as a point
// whose (u, v) is not kept.
inline sewing::SewPoint RowSewPoint(const RowPoint& r) {
  sewing::SewPoint p;
  p.u = r.surface.u;
  p.v = r.surface.v;
  p.point = r.surface.point;
  p.flat = r.flat;
  Point3D on;
  GetSurfacePoint(on, p.u, p.v);
  if (Distance3D(on, p.point) > sewing::Limits{}.sameCurve) p.uvKnown = false;
  return p;
}

inline sewing::SewPoint RoundSewPoint(const RoundPoint& r) {
  sewing::SewPoint p;
  p.uvKnown = false;
  p.point = r.point;
  p.flat = r.flat;
  return p;
}

// The panel's outline as its nest panel runs it: the top row's lead-in, seam and run-out,
// the right end through its round points, the bottom row's run-out, seam and run-out back to
// its first point, the left end through its round points.
inline sewing::SewPanel SewPanelOf(const Panel3D* p) {
  sewing::SewPanel out;
  out.name = "panel " + std::to_string(p->number);
  auto top = [&](const char* name, bool row, int from, int to) {
    sewing::SewSide s;
    s.name = name;
    s.row = row;
    for (int i = from; i <= to; ++i)
      s.points.push_back(RowSewPoint(TopPt(p, i)));
    if (s.points.size() >= 2) out.sides.push_back(s);
  };
  auto bottom = [&](const char* name, bool row, int from, int to) {
    sewing::SewSide s;
    s.name = name;
    s.row = row;
    for (int i = from; i >= to; --i)
      s.points.push_back(RowSewPoint(BottomPt(p, i)));
    if (s.points.size() >= 2) out.sides.push_back(s);
  };
  top("top lead-in", false, 1, p->topFirst);
  top("top", true, p->topFirst, p->topLast);
  top("top run-out", false, p->topLast, p->topEdgeEnd);
  {
    sewing::SewSide s;
    s.name = "right end";
    for (int i = p->topEdgeEnd; i <= p->topCount; ++i)
      s.points.push_back(RowSewPoint(TopPt(p, i)));
    for (int k = 0; k < p->rightRoundCount; ++k)
      s.points.push_back(RoundSewPoint(p->rightRound[k]));
    s.points.push_back(RowSewPoint(BottomPt(p, p->bottomCount)));
    out.sides.push_back(s);
  }
  bottom("right run-out", false, p->bottomCount, p->bottomLast);
  bottom("bottom", true, p->bottomLast, p->bottomFirst);
  bottom("left run-out", false, p->bottomFirst, 1);
  {
    sewing::SewSide s;
    s.name = "left end";
    s.points.push_back(RowSewPoint(BottomPt(p, 1)));
    for (int k = p->leftRoundCount - 1; k >= 0; --k)
      s.points.push_back(RoundSewPoint(p->leftRound[k]));
    s.points.push_back(RowSewPoint(TopPt(p, 1)));
    out.sides.push_back(s);
  }
  return out;
}

// The layout's panels in the order of their numbers, and their numbers.
inline std::vector<sewing::SewPanel> DesignSewPanels(std::vector<int>& numbers) {
  std::vector<const Panel3D*> panels;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    panels.push_back(p);
  std::sort(panels.begin(), panels.end(),
            [](const Panel3D* a, const Panel3D* b) { return a->number < b->number; });
  std::vector<sewing::SewPanel> out;
  numbers.clear();
  for (const Panel3D* p : panels) {
    out.push_back(SewPanelOf(p));
    numbers.push_back(p->number);
  }
  return out;
}

// Where a point lies along the curve, in (u, v) as the layout walks it: its distance from
// the curve and the curve's surface length up to its nearest point.
inline std::pair<double, double> OnCurve(double u, double v, const DataPointList& curve) {
  double best = 1e300, at = 0;
  for (int i = 1; i < curve.count; ++i) {
    const SurfacePoint& a = curve.points[i - 1];
    const SurfacePoint& b = curve.points[i];
    const double du = b.u - a.u, dv = b.v - a.v, len2 = du * du + dv * dv;
    double t = len2 > 0 ? ((u - a.u) * du + (v - a.v) * dv) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dist = std::hypot(a.u + t * du - u, a.v + t * dv - v);
    if (dist < best) {
      best = dist;
      at = a.length + t * (b.length - a.length);
    }
  }
  return {best, at};
}

// Whether every surface point of the side lies on the curve (within 1e-6 in u and v); then
// the curve's length between the side's ends is the edge's.
inline bool AlongCurve(sewing::SewSide& s, const DataPointList& curve) {
  if (curve.count < 2) return false;
  std::vector<double> at;
  for (const sewing::SewPoint& q : s.points) {
    if (!q.uvKnown) continue;
    const auto [dist, along] = OnCurve(q.u, q.v, curve);
    if (dist > 1e-6) return false;
    at.push_back(along);
  }
  if (at.size() < 2) return false;
  s.edgeLength = std::fabs(at.back() - at.front());
  return true;
}

// The layout's panels in the order of their numbers, and their numbers. A side along
// `edge` (the foot seam of a sail with foot round, say) lies on the membrane's boundary.
inline std::vector<sewing::SewPanel> DesignSewPanels(std::vector<int>& numbers,
                                                     const DataPointList& edge) {
  std::vector<sewing::SewPanel> out = DesignSewPanels(numbers);
  for (sewing::SewPanel& p : out)
    for (sewing::SewSide& s : p.sides)
      s.boundary = AlongCurve(s, edge);
  return out;
}

// A nest panel's outline on the sheet: its outline curves' points in curve order.
inline std::vector<Point2D> NestOutlineOf(const Panel2D* panel) {
  std::vector<Point2D> out;
  for (const Curve* c = panel->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    Point2D s, e, n;
    GetCurveEnds(c, s, e, n);
    std::vector<Point2D> pts;
    if (const PointArrayHeader* a = CurvePoints(c))
      for (int i = 0; i < a->count; ++i)
        pts.push_back(UVToPoint2D(a->points[i], s, e, n));
    else
      pts = {s, e};
    for (Point2D q : pts) {
      PanelPointToSheet(panel, q);
      if (out.empty() || Distance2D(out.back(), q) > 1e-9) out.push_back(q);
    }
  }
  return out;
}

// The nest's panels of the design's numbers: each the nest panel of that number, a second of
// the same number a copy of the first (the caller says whether it is a mirror image).
inline std::vector<sewing::NestPiece> NestSewPieces(const std::vector<int>& numbers) {
  std::vector<sewing::NestPiece> out;
  for (const Panel2D* p = NestList; p; p = p->next) {
    if (p->panelKind != OrdinaryPanel) continue;
    sewing::NestPiece n;
    n.name = "nest panel " + GetPanelLabel(p);
    const auto at = std::find(numbers.begin(), numbers.end(), p->panelNumber);
    if (at != numbers.end()) n.design = static_cast<int>(at - numbers.begin());
    n.outline = NestOutlineOf(p);
    out.push_back(n);
  }
  return out;
}

} // namespace sewtest
