#pragma once
// The nest panels made from designed panels, checked as a cutter needs them: outlines closed
// and anticlockwise, the allowance outside, the area of the developed panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutVariants.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/ScriptedDialogs.h"
#include "panels/Envelopes.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"

namespace layouttest {

// Inside the polygon or on its edge, within the tolerance (the pieces of a mark end on the
// seams).
inline bool InsideOrOn(const std::vector<Point2D>& poly, const Point2D& p,
                       double tolerance = 0.05) {
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point2D d{poly[i].x - poly[j].x, poly[i].y - poly[j].y};
    const double len2 = d.x * d.x + d.y * d.y;
    double t = len2 > 0 ? ((p.x - poly[j].x) * d.x + (p.y - poly[j].y) * d.y) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    if (Distance2D(p, {poly[j].x + t * d.x, poly[j].y + t * d.y}) < tolerance) return true;
  }
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < poly[j].x + (p.y - poly[j].y) * (poly[i].x - poly[j].x) / (poly[i].y - poly[j].y))
      in = !in;
  return in;
}

// The global points of a nest panel's curve.
inline std::vector<Point2D> GlobalPoints(const Curve* c) {
  std::vector<Point2D> out;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  const PointArrayHeader* a = CurvePoints(c);
  if (!a) return {s};
  for (int i = 0; i < a->count; ++i)
    out.push_back(UVToPoint2D(a->points[i], s, e, n));
  return out;
}

inline std::vector<const Curve*> Outline(const Panel2D* p) {
  std::vector<const Curve*> v;
  for (const Curve* c = p->firstCurve; c; c = c->next)
    if (c->isOutline == 1) v.push_back(c);
  return v;
}

inline std::vector<Point2D> OutlinePolygon(const Panel2D* p) {
  std::vector<Point2D> poly;
  for (const Curve* c : Outline(p))
    for (const Point2D& q : GlobalPoints(c))
      if (poly.empty() || Distance2D(poly.back(), q) > 1e-6) poly.push_back(q);
  if (poly.size() > 1 && Distance2D(poly.front(), poly.back()) < 1e-6) poly.pop_back();
  return poly;
}

inline double SignedArea(const std::vector<Point2D>& poly) {
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point2D& p = poly[i];
    const Point2D& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// The developed areas of the design panels in list order.
inline std::vector<double> DevelopedAreas(const std::vector<const Panel3D*>& design) {
  std::vector<double> v;
  for (const Panel3D* p : design)
    v.push_back(DevelopedArea(p));
  return v;
}

// The default jib laid out in cross-cut panels.
inline void CrossCutJib() {
  sailtest::DefaultSailOfType(SailTypeJib);
  layouttest::ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.twistSeams = 0;
    return true;
  };
  BuildPanelLayout(1);
}

// Every panel's outline runs closed and anticlockwise, its allowance lies outside it and its
// area is the developed panel's.
inline void ExpectSoundOutlines(const std::vector<double>& developedAreas) {
  UpdateAllPanelEnvelopes();
  std::vector<Panel2D*> nest;
  for (Panel2D* p = NestList; p; p = p->next)
    nest.push_back(p);
  ASSERT_EQ(developedAreas.size(), nest.size());
  for (size_t k = 0; k < nest.size(); ++k) {
    SCOPED_TRACE("panel " + std::to_string(nest[k]->panelNumber));
    std::vector<const Curve*> outline = Outline(nest[k]);
    ASSERT_FALSE(outline.empty());
    for (size_t i = 0; i < outline.size(); ++i) {
      Point2D end = GlobalPoints(outline[i]).back();
      Point2D next = GlobalPoints(outline[(i + 1) % outline.size()]).front();
      EXPECT_LT(Distance2D(end, next), 1e-6) << "gap after outline curve " << i;
    }
    const std::vector<Point2D> poly = OutlinePolygon(nest[k]);
    const double area = SignedArea(poly);
    EXPECT_GT(area, 0) << "clockwise";
    const double developed = developedAreas[k];
    EXPECT_NEAR(std::fabs(area), developed, developed * 0.001);
    // The cut line with its allowance encloses more cloth than the sewn outline.
    std::vector<Point2D> envelope;
    for (const Curve* c = nest[k]->envelopeList; c; c = c->next)
      for (const Point2D& q : StoredPointsOfCurve(c))
        envelope.push_back(q);
    ASSERT_GE(envelope.size(), 3u);
    EXPECT_GT(std::fabs(SignedArea(envelope)), std::fabs(area) * 1.01);
  }
}

} // namespace layouttest
