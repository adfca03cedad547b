#include "spinnaker/SpinReflect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Messages.h"
#include "layout/Chain.h"
#include "layout/Develop.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "layout/Radial.h"
#include "sail/DesignModel.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"

namespace {

// The head group's corner-side edge, from the head down the edge to the foot: the group's own,
// walked from pass to pass, while the seams reach interface 1.
InterfaceCurve& HeadEdgeLine() {
  static InterfaceCurve edge;
  return edge;
}

RowPoint Mirrored(RowPoint r) {
  r.surface.u = -r.surface.u;
  r.surface.point.x = -r.surface.point.x;
  return r;
}

// What the passes before `pass` left of the head interface: a pass that goes on covers the
// part of the interface its reduce position gives, from the edge end; the next one divides
// the rest, from the centre line up to where that one ended.
InterfaceCurve HeadInterfaceLeft(int pass) {
  InterfaceCurve c = Layout.interfaces[0];
  for (int k = 1; k < pass; ++k) {
    PanelGroupRec* g = nullptr;
    if (FindPanelGroup(KindRadialHead, 0, k, g) && g->option) CutEdge(c, 1 - g->positionB, false);
  }
  InitInterfaceWalk(c, -1);
  return c;
}

} // namespace

void ReflectSpin(const PanelGroupRec&, bool asInformation) {
  auto say = [asInformation](const char* text) {
    if (asInformation)
      InformationBox(text);
    else
      ShowMsg(text);
  };
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const int n = p->topCount;
  const int full = 2 * n - 1;
  if (full > MaxPanelEntries || n < 1 || p->bottomCount != n) {
    say("1 in ReflectSpin");
    return;
  }
  if (p->bottomFirst > 1 || p->topFirst > 1 || p->bottomLast < n || p->topLast < n)
    say("2 in reflectSpin");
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

bool MakeSpinHeadGroup(double ref) {
  InterfaceCurve& edge = HeadEdgeLine();
  GetSurfaceLine(2, 0, true, 1, 1, 1, 0, edge.points);
  InitInterfaceWalk(edge, -1);
  InitInterfaceWalk(Layout.interfaces[0], -1);
  bool result = true;
  bool goOn = true;
  for (int pass = 1; result && goOn && pass <= MaxGeneratedPanels; ++pass)
    result = SpinHeadPass(pass, goOn, ref);
  return result;
}

bool SpinHeadPass(int pass, bool& goOn, double ref) {
  goOn = true;
  InterfaceCurve& edge = HeadEdgeLine();
  InterfaceCurve left;
  if (pass > 1) left = HeadInterfaceLeft(pass);
  InterfaceCurve& head = pass > 1 ? left : Layout.interfaces[0];
  PanelGroupRec* g = GetPanelGroup(KindRadialHead, 0, pass, 1, 0);
  const bool existed = FindPanel(KindRadialHead, 0, pass) != nullptr;
  // Large tables: kept off the stack as the shared passes keep theirs.
  auto edgeTable = std::make_unique<EdgeDivisionTable>();
  auto headTable = std::make_unique<EdgeDivisionTable>();
  if (!EditRadialGroup(*g, edge, head, SurfacePointAt(1, 1), false, false, false, nullptr,
                       *edgeTable, *headTable)) {
    if (!g->endMode || !g->option) goOn = false;
    UpdateCurveCursor(edge);
    UpdateCurveCursor(head);
    return existed;
  }
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeletePanels(KindRadialHead, 0, -pass);
  DeletePanels(KindVertical, 5, 0);
  DeletePanels(KindRadialClew, 5, 0);
  DeletePanels(KindCrossCut, 5, 0);
  DeletePanels(KindFanCut, 5, 0);
  Panel3D* previous = pass > 1 ? FindPanel(KindRadialHead, 0, pass - 1) : nullptr;
  // The seams end on the head interface's divisions, walked from its edge end; never past
  // the divisions the dialog made, whatever the group's number says.
  const int divisions = std::max(headTable->count - 1, 0);
  const int number = std::min(divisions, static_cast<int>(std::lround(g->number)));
  Panel3D* p = nullptr;
  for (int i = 1; i <= std::max(number, 1) && i <= MaxGeneratedPanels; ++i) {
    p = NewPanel(25, *g);
    if (i == 1 && pass == 1) {
      p->splitBottomSeam = 1; // the first panel's flag
      Turnover(p, EdgeLeech, AllowBottomOuter, AllowBottomInner);
    }
    p->allowances[AllowRightOuter] = ref;
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g->seamWidth;
    const EdgeDivisionEntry& d = headTable->entries[std::min(i, std::max(divisions, 0))];
    const SurfacePoint target = d.seam;
    p->desiredEdgeA = d.width;
    const SurfacePoint headEnd = SurfacePointAt(target.u, 1);
    p->bottomFirst = 1;
    if (i == 1 && pass == 1) {
      p->bottomLast = 20;
      SpinHeadFirstBottom(head.points.count > 0 ? head.points.points[head.points.count - 1].v
                                                : 0.5);
    } else {
      getTopPts(previous);
    }
    p->topFirst = 1;
    p->topLast = p->topCount = 20;
    p->bottomCount = p->bottomLast;
    RadialTopRow(headEnd, target);
    EvenTriangleOrder();
    uint8_t stopped = 0;
    FitPanelLoop(PanelLayout.fit, nullptr, stopped);
    UpdateCurveCursor(edge);
    UpdateCurveCursor(head);
    previous = p;
    if (stopped || i >= g->limitWord) break;
  }
  goOn = g->option != 0;
  if (!goOn && p) {
    SpinHeadLastTop();
    if (!SeamsOnBothSides()) p->allowances[AllowTopOuter] = PanelLayout.turnovers.luffOuter;
  }
  JoinHeadPanels();
  return true;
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

namespace {

// A corner farther than this from a row is not one of its points.
constexpr double RowCourseTolerance = 5.0;
// Row points this close to a corner are the corner.
constexpr double RowPointSame = 0.01;

// Where q lies along the row's straight spans: the span's index plus the share of it, and
// the nearest point on it. False when q is off the row.
bool RowPosition(const DataPointList& row, const Point3D& q, double& at, SurfacePoint& on) {
  double best = RowCourseTolerance;
  bool found = false;
  for (int k = 0; k + 1 < row.count; ++k) {
    const SurfacePoint& a = row.points[k];
    const SurfacePoint& b = row.points[k + 1];
    const Point3D ab = Subtract3D(b.point, a.point);
    const double l2 = Dot3D(ab, ab);
    const double t = l2 > 0 ? std::clamp(Dot3D(Subtract3D(q, a.point), ab) / l2, 0.0, 1.0) : 0;
    const Point3D p = Interpolate3D(a.point, b.point, t);
    const double d = Distance3D(p, q);
    if (d >= best) continue;
    best = d;
    found = true;
    at = k + t;
    on.u = a.u + (b.u - a.u) * t;
    on.v = a.v + (b.v - a.v) * t;
    on.length = a.length + (b.length - a.length) * t;
    on.point = p;
  }
  return found;
}

bool PutOnRow(const DataPointList& row, RowPoint& corner, double& at) {
  SurfacePoint on;
  if (!RowPosition(row, corner.surface.point, at, on)) return false;
  on.length = corner.surface.length;
  corner.surface = on;
  return true;
}

} // namespace

void SewHeadGroupToRow(const DataPointList& row) {
  if (row.count < 2) return;
  std::vector<Point3D> between;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind != KindRadialHead) continue;
    RowPoint& top = TopPt(p, p->topEdgeEnd);
    RowPoint& bottom = BottomPt(p, p->bottomCount);
    double from = 0, to = 0;
    const bool onTop = PutOnRow(row, top, from);
    const bool onBottom = PutOnRow(row, bottom, to);
    if (!onTop && !onBottom) continue;
    // An end that follows the row is as long as the row between its corners: its chord is
    // no longer opened to the division's width.
    if (onTop && onBottom) p->desiredEdgeA = -1;
    FlattenPanel(p);
    Panel3D* finished = p;
    FinishPanel(PanelLayout.fit, finished);
    if (!onTop || !onBottom) continue;
    // The row's points strictly between the corners, from the top corner to the bottom one.
    between.clear();
    const int step = to >= from ? 1 : -1;
    for (int k = step > 0 ? int(std::ceil(from)) : int(std::floor(from));
         step > 0 ? k <= to : k >= to; k += step) {
      const Point3D& q = row.points[k].point;
      if (Distance3D(q, top.surface.point) > RowPointSame &&
          Distance3D(q, bottom.surface.point) > RowPointSame)
        between.push_back(q);
    }
    FollowRowEnd(p, true, between);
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
