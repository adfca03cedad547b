#pragma once
// What the layout tests share: strips of panels built on a bound model, the edge curves of
// a model, and the layout state put back after every test.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

namespace layouttest {

struct StripSpec {
  int bottom = 5;
  int top = 5;
  double vBottom = 0;
  double vTop = 0.3;
  double u0 = 0;
  double u1 = 1;
  int entries = 0; // more than the rows use, for rows that grow
};

inline void SetRowPoint(RowPoint& r, double u, double v) {
  r.surface.u = u;
  r.surface.v = v;
  GetSurfacePoint(r.surface.point, u, v);
}

// A panel of the group's kind between two lines of constant v, each row spread evenly in u
// over its whole count, with an even triangle order. It becomes the current panel.
inline Panel3D* StripPanel(const StripSpec& s, const PanelGroupRec& group) {
  Panel3D* p = NewPanel(std::max({s.bottom, s.top, s.entries}), group);
  p->bottomCount = p->bottomLast = s.bottom;
  p->topCount = p->topLast = s.top;
  for (int i = 1; i <= s.bottom; ++i)
    SetRowPoint(BottomPt(p, i), s.u0 + (s.u1 - s.u0) * (i - 1) / (s.bottom - 1), s.vBottom);
  for (int i = 1; i <= s.top; ++i)
    SetRowPoint(TopPt(p, i), s.u0 + (s.u1 - s.u0) * (i - 1) / (s.top - 1), s.vTop);
  EvenTriangleOrder();
  return p;
}

inline PanelGroupRec Group(uint8_t kind, uint8_t subtype = 0, int32_t key = 1, uint8_t endMode = 0,
                           uint8_t orientation = 0) {
  PanelGroupRec g;
  g.kind = kind;
  g.subtype = subtype;
  g.key = key;
  g.endMode = endMode;
  g.orientation = orientation;
  return g;
}

// The luff (u 0), leech (u 1) and foot (v 0) of the bound model as the layout's edge
// curves, with `n` points each, evenly spaced.
inline void ModelEdges(int n = 21) {
  GetSurfaceLine(n, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
  GetSurfaceLine(n, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  // The line repeats its end; the edges keep one of it.
  --Layout.luffCurve.points.count;
  --Layout.leechCurve.points.count;
  Layout.footCurve.points.count = 0;
}

// The developed triangles of the panel's order against their 3-D sides: the largest
// relative difference of a side length.
inline double WorstSideError(const Panel3D* p) {
  double worst = 0;
  auto check = [&](const RowPoint& a, const RowPoint& b) {
    double l3 = Distance3D(a.surface.point, b.surface.point);
    double l2 = Distance2D(a.flat, b.flat);
    double e = std::fabs(l3 - l2) / std::max(l3, 1e-9);
    if (l3 > 1e-9) worst = std::max(worst, e);
  };
  int t = 1, b = 1;
  for (int k = 1; k <= TriangleStepCount(p); ++k) {
    if (TriangleStep(const_cast<Panel3D*>(p), k) == 1) {
      check(TopPt(p, t), BottomPt(p, b));
      check(TopPt(p, t), BottomPt(p, b + 1));
      check(BottomPt(p, b), BottomPt(p, b + 1));
      ++b;
    } else {
      check(TopPt(p, t), BottomPt(p, b));
      check(TopPt(p, t + 1), BottomPt(p, b));
      check(TopPt(p, t), TopPt(p, t + 1));
      ++t;
    }
  }
  return worst;
}

inline std::vector<int> Order(const Panel3D* p) {
  std::vector<int> o;
  for (int k = 0; k < TriangleStepCount(p); ++k)
    o.push_back(p->triangleOrder[k]);
  return o;
}

// The developed area of a panel: its triangles in the flat.
inline double DevelopedArea(const Panel3D* p) {
  double area = 0;
  int t = 1, b = 1;
  for (int k = 1; k <= TriangleStepCount(p); ++k) {
    if (p->triangleOrder[k - 1] == 1) {
      area +=
          std::fabs(TriangleArea2D(TopPt(p, t).flat, BottomPt(p, b).flat, BottomPt(p, b + 1).flat));
      ++b;
    } else {
      area +=
          std::fabs(TriangleArea2D(TopPt(p, t).flat, TopPt(p, t + 1).flat, BottomPt(p, b).flat));
      ++t;
    }
  }
  return area;
}

// The default sail as a sail of the type, the main and the gaff with dimensions that close,
// its shape computed: the sails whole layouts are built on.
inline void LayoutSailOfType(int type) {
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  const char* const ext[] = {".JIB", ".MAN", ".GEN", ".GAF"};
  SailFileName = std::string("untitled") + ext[type & 3];
  Sail.sailType = static_cast<uint8_t>(type);
  if (type == SailTypeMain || type == SailTypeGaff) {
    Sail.modeFlag = 0;
    Sail.clewUpMode = 0;
  }
  if (type == SailTypeMain) {
    Sail.luffLength = 12000;
    Sail.dims[2] = 12300;
  }
  if (type == SailTypeGaff) {
    Sail.luffLength = 6000;
    Sail.dims[4] = 3000;
    Sail.dims[5] = 7400;
    Sail.dims[2] = 6300;
  }
  PrepareSailModel();
  RecalcSailShape();
}

} // namespace layouttest
