#include "spinnaker/SpinReflect.h"

#include <algorithm>
#include <vector>

#include "core/Messages.h"
#include "layout/Develop.h"
#include "layout/PanelDisplay.h"
#include "layout/Radial.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

RowPoint Mirrored(RowPoint r) {
  r.surface.u = -r.surface.u;
  r.surface.point.x = -r.surface.point.x;
  return r;
}

} // namespace

void ReflectSpin(const PanelGroupRec&) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const int n = p->topCount;
  const int full = 2 * n - 1;
  if (full > MaxPanelEntries || n < 1 || p->bottomCount != n) {
    ShowMsg("1 in ReflectSpin");
    return;
  }
  if (p->bottomFirst > 1 || p->topFirst > 1 || p->bottomLast < n || p->topLast < n)
    ShowMsg("2 in reflectSpin");
  std::vector<PanelEntry> entries(full);
  for (int k = 1; k <= n; ++k) {
    const PanelEntry& e = p->entries[k - 1];
    entries[n - 2 + k] = e;
    PanelEntry& m = entries[n - k];
    m = e;
    m.bottom = Mirrored(e.bottom);
    m.top = Mirrored(e.top);
  }
  // The mirrored half's triangles are met in the opposite order.
  const int t = 2 * n - 2;
  uint8_t order[MaxTriangleSteps] = {};
  for (int k = 1; k <= t; ++k) {
    order[t + k - 1] = p->triangleOrder[k - 1];
    order[t - k] = p->triangleOrder[k - 1];
  }
  std::copy(order, order + MaxTriangleSteps, p->triangleOrder);
  p->entries = std::move(entries);
  p->size = GetPanelSize(full);
  p->bottomLast = p->topLast = p->bottomCount = p->topCount = full;
  FreePanelPolygon(p);
  DrawPanelInView(PanelLayout.mainView, p, PanelDrawTriangles);
  FlattenPanel(p);
  p->orientation = 2;
  FinishPanel(PanelLayout.fit, p);
}

void SpinHeadFirstBottom(double h) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const int last = p->bottomLast;
  for (int k = 1; k <= last; ++k) {
    SurfacePoint& s = BottomPt(p, k).surface;
    s.u = 1;
    s.v = last > 1 ? 1 + (h - 1) * (k - 1) / (last - 1) : 1;
    GetSurfacePoint(s.point, s.u, s.v);
  }
}

void SpinHeadLastTop() {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    SurfacePoint& s = TopPt(p, i).surface;
    s.u = 0;
    GetSurfacePoint(s.point, s.u, s.v);
  }
  FlattenPanel(p);
  p->topStraight = 0;
}

void JoinPanels(Panel3D* newer, Panel3D* older) {
  if (!newer || !older) return;
  if (newer->bottomCount != older->topCount) ShowMsg("1 in JoinPanels");
  const int n = std::min(newer->bottomCount, older->topCount);
  for (int k = 1; k <= n; ++k) {
    Point3D& a = BottomPt(newer, k).surface.point;
    Point3D& b = TopPt(older, k).surface.point;
    a = b = Interpolate3D(a, b, 0.5);
  }
  older->topStraight = 0;
  newer->bottomStraight = 0;
}

void JoinHeadPanels() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == KindRadialHead && p->next && p->next->kind == KindRadialHead)
      JoinPanels(p, p->next);
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind != KindRadialHead) continue;
    FlattenPanel(p);
    Panel3D* finished = p;
    FinishPanel(PanelLayout.fit, finished);
  }
}

bool GetHeadGroupEdgePts(EdgeDivisionTable& table) {
  GroupEdgePoints points;
  if (!GetGroupEdgePts(KindRadialHead, 0, points)) return false;
  const int n = std::min<int>(int(points.size()), EdgeDivisionSize);
  for (int i = 0; i < n; ++i)
    table.entries[i].seam = points[size_t(i)];
  table.count = static_cast<int16_t>(n);
  return true;
}
