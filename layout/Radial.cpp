#include "layout/Radial.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "layout/Chain.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/Interfaces.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

double CurveLength(const InterfaceCurve& c) {
  const DataPointList& l = c.points;
  return l.count > 0 ? l.points[l.count - 1].length : 0;
}

void RecomputeLengths(DataPointList& l) {
  if (l.count < 1) return;
  l.points[0].length = 0;
  for (int i = 1; i < l.count; ++i)
    l.points[i].length =
        l.points[i - 1].length + Distance3D(l.points[i - 1].point, l.points[i].point);
}

void Append(DataPointList& l, const SurfacePoint& s) {
  if (l.count >= DataPointListSize) return;
  l.points[l.count++] = s;
}

// An edge divided into n panels whose widths grow by the ratio; a single point gives every
// division at that point.
void DivideEdge(InterfaceCurve& c, bool fromEnd, EdgeDivisionTable& t, double ratio, double n) {
  InitInterfaceWalk(c, fromEnd ? -1 : 1);
  const DataPointList& l = c.points;
  if (l.count >= 2) {
    edgeCalc(c, 0, t, 0, ratio, n);
    return;
  }
  const int m = std::clamp(static_cast<int>(std::lround(n)), 1, EdgeDivisionSize - 1);
  t.count = static_cast<int16_t>(m + 1);
  for (int i = 1; i <= m + 1; ++i) {
    EdgeDivisionEntry& e = t.entries[i - 1];
    if (l.count == 1) e.seam = l.points[0];
    e.curvePos = e.seam.point;
    e.index = 1;
    e.width = i == 1 ? -1 : 0;
  }
}

bool IsTack(uint8_t kind) {
  return kind == KindRadialTack;
}

// Head and first clew groups divide their edges from the leech end, a first tack group from
// the luff end, the further groups interface 5 from its upper end.
bool WalkFromEnd(const PanelGroupRec& g) {
  return g.subtype != 3 && !(IsTack(g.kind) && g.subtype == 2);
}

// The width a panel covers on its far edge when the seams are one fabric width apart.
double StepWidth(const PanelGroupRec& g) {
  return std::max(g.fabricWidth - g.seamWidth, 1.0);
}

// Seams one fabric width apart along the edge from where its walk starts; the last panel
// takes what is left of it.
void StepEdge(InterfaceCurve& c, bool fromEnd, EdgeDivisionTable& t, double width) {
  InitInterfaceWalk(c, fromEnd ? -1 : 1);
  const DataPointList& l = c.points;
  t.count = 0;
  if (l.count < 1) return;
  const double total = CurveLength(c);
  EdgeDivisionEntry& first = t.entries[0];
  first.seam = fromEnd ? l.points[l.count - 1] : l.points[0];
  first.curvePos = first.seam.point;
  first.index = static_cast<int16_t>(fromEnd ? l.count : 1);
  first.width = -1;
  int m = 1;
  double at = 0;
  while (at + width < total - 1e-6 && m < EdgeDivisionSize - 1) {
    EdgeDivisionEntry& e = t.entries[m];
    if (!InterfaceLengthToUVPt(c, false, e.seam, width)) break;
    e.index = static_cast<int16_t>(c.foundIndex);
    e.curvePos = c.foundPoint;
    e.width = width;
    c.walkIndex = c.foundIndex;
    c.walkPoint = c.foundPoint;
    at += width;
    ++m;
  }
  EdgeDivisionEntry& last = t.entries[m];
  last.seam = fromEnd ? l.points[0] : l.points[l.count - 1];
  last.curvePos = last.seam.point;
  last.index = static_cast<int16_t>(fromEnd ? 1 : l.count);
  last.width = total - at;
  t.count = static_cast<int16_t>(m + 1);
  InitInterfaceWalk(c, fromEnd ? -1 : 1);
}

} // namespace

void CutEdge(InterfaceCurve& c, double fraction, bool fromEnd) {
  DataPointList& l = c.points;
  if (l.count < 2) return;
  const int32_t direction = fromEnd ? -1 : 1;
  InitInterfaceWalk(c, direction);
  SurfacePoint r;
  if (!InterfaceLengthToUVPt(c, false, r, fraction * CurveLength(c))) return;
  const int k = std::clamp<int>(c.foundIndex, 1, l.count);
  DataPointList out;
  out.mode = l.mode;
  if (fromEnd) {
    Append(out, r);
    for (int i = k + 1; i <= l.count; ++i)
      Append(out, l.points[i - 1]);
  } else {
    for (int i = 1; i <= k; ++i)
      Append(out, l.points[i - 1]);
    Append(out, r);
  }
  RecomputeLengths(out);
  l = out;
  InitInterfaceWalk(c, direction);
}

// ---- The dialog's rules.

int ShownOrientation(uint8_t orientation) {
  return orientation > 2 ? 0 : orientation;
}

void OpenRadialDialog(RadialDialog& d) {
  d.partLeech.points.count = 0;
  if (d.group.kind == KindRadialHead && d.far.points.count > 0) {
    DataPointList& l = d.partLeech.points;
    const SurfacePoint start = d.far.points.points[d.far.points.count - 1];
    Append(l, start);
    double limit = 2.0;
    Panel3D* newest = CurrentPanel();
    if (!d.first && newest) limit = TopPt(newest, newest->topLast).surface.v;
    const DataPointList& leech = Layout.leechCurve.points;
    for (int i = 0; i < leech.count; ++i)
      if (leech.points[i].v > start.v && leech.points[i].v < limit) Append(l, leech.points[i]);
    if (limit < 1.5) Append(l, TopPt(newest, newest->topLast).surface);
    RecomputeLengths(l);
  }
  RadialDivisions(d);
}

const InterfaceCurve& RadialFarEdge(const RadialDialog& d) {
  if (d.group.kind == KindRadialHead && d.group.subtype == 7 && d.partLeech.points.count >= 2)
    return d.partLeech;
  return d.far;
}

void RadialDivisions(RadialDialog& d) {
  const PanelGroupRec& g = d.group;
  const bool fromEnd = WalkFromEnd(g);
  d.farUsed = RadialFarEdge(d);
  d.cornerUsed = d.corner;
  const bool reduce = g.option != 0;
  if (reduce) CutEdge(d.farUsed, g.positionB, fromEnd);
  // The first part-leech group reaches along the head as far as the part-leech corner; the
  // groups after it are given the head edge already cut there.
  if (g.kind == KindRadialHead && g.subtype == 7 && d.first) {
    CutEdge(d.cornerUsed, g.referenceSeam, true);
    if (d.cornerUsed.points.count > 0) d.partLeechCorner = d.cornerUsed.points.points[0];
    if (reduce) CutEdge(d.cornerUsed, g.positionC, true);
  } else if (g.kind == KindRadialHead && reduce) {
    CutEdge(d.cornerUsed, g.positionC, true);
  }
  const double length = CurveLength(d.farUsed);
  if (!g.endMode && d.farUsed.points.count >= 2) {
    StepEdge(d.farUsed, fromEnd, d.farTable, StepWidth(g));
    const int n = std::max(d.farTable.count - 1, 1);
    DivideEdge(d.cornerUsed, fromEnd, d.cornerTable, 1, n);
    d.firstWidth = d.farTable.entries[1].width;
    d.lastWidth = d.farTable.entries[d.farTable.count - 1].width;
    return;
  }
  const int n = g.endMode ? std::max(1, static_cast<int>(std::lround(g.number))) : 1;
  DivideEdge(d.farUsed, fromEnd, d.farTable, g.ratioA, n);
  DivideEdge(d.cornerUsed, fromEnd, d.cornerTable, g.ratioA, n);
  d.firstWidth = FirstPanelWidth(g.ratioA, n, length);
  d.lastWidth = LastPanelWidth(g.ratioA, n, d.firstWidth, length);
}

RadialWidthText RadialWidths(const RadialDialog& d) {
  RadialWidthText t{"luff=", "leech="};
  const PanelGroupRec& g = d.group;
  if ((g.kind == KindRadialClew || g.kind == KindRadialTack) && g.subtype == 3)
    t = {"bottom=", "top="};
  else if (g.subtype == 7)
    t = {"upper=", "lower="};
  t.firstValue = d.lastWidth;
  t.secondValue = d.firstWidth;
  if (g.kind == KindRadialTack && g.subtype == 2) std::swap(t.firstValue, t.secondValue);
  return t;
}

void SetRadialReduce(RadialDialog& d, bool on) {
  d.group.option = on ? 1 : 0;
  if (on) d.group.twistSeams = 1;
  RadialDivisions(d);
}

bool RadialReduceAt(RadialDialog& d, const Point3D& mouse) {
  const InterfaceCurve& far = RadialFarEdge(d);
  if (far.points.count < 2 || d.corner.points.count < 1) return false;
  const Point3D c = d.corner.points.points[0].point;
  const Point3D normal{-(mouse.y - c.y), mouse.x - c.x, 0};
  if (std::fabs(normal.x) + std::fabs(normal.y) < 1e-9) return false;
  Point3D x;
  if (!InterDataPlaneIntersectPt(far.points, normal, c, x)) return false;
  const DataPointList& l = far.points;
  const Point3D& start = WalkFromEnd(d.group) ? l.points[l.count - 1].point : l.points[0].point;
  const double length = CurveLength(far);
  double f = Distance3D(start, x);
  if (length > 1e-5) f /= length;
  d.group.positionB = std::clamp(f, 0.01, 0.99);
  RadialDivisions(d);
  return true;
}

bool EditRadialGroup(PanelGroupRec& group, InterfaceCurve& corner, InterfaceCurve& far,
                     const SurfacePoint& cornerPoint, bool showEndMode, bool showLastToEdge,
                     bool first, const GroupEdgePoints* edgePoints, EdgeDivisionTable& cornerTable,
                     EdgeDivisionTable& farTable) {
  auto d = std::make_unique<RadialDialog>();
  d->group = group;
  d->corner = corner;
  d->far = far;
  d->cornerPoint = cornerPoint;
  d->showEndMode = showEndMode;
  d->showLastToEdge = showLastToEdge;
  d->first = first;
  d->edgePoints = edgePoints;
  OpenRadialDialog(*d);
  bool changed = false;
  const bool ok = CurrentLayoutDialogs().Radial(*d, changed);
  if (ok) {
    WriteGroupBack(group, d->group);
    if (changed) PanelLayout.status.modified = 1;
    d->group = group;
  }
  RadialDivisions(*d);
  if (ok) {
    cornerTable = d->cornerTable;
    farTable = d->farTable;
  }
  const bool fromEnd = WalkFromEnd(d->group);
  InitInterfaceWalk(corner, fromEnd ? -1 : 1);
  InitInterfaceWalk(far, fromEnd ? -1 : 1);
  return ok;
}

// ---- Group edge points.

bool GetGroupEdgePts(uint8_t kind, uint8_t subtype, GroupEdgePoints& list) {
  list.clear();
  Panel3D* first = FindPanel(kind, subtype, 0);
  if (!first) return false;
  list.push_back(TopPt(first, first->topLast).surface);
  for (Panel3D* p = first; p; p = p->next) {
    if (p->kind != kind || p->subtype != subtype) continue;
    const SurfacePoint& top = TopPt(p, p->topLast).surface;
    const SurfacePoint& bottom = BottomPt(p, p->bottomLast).surface;
    SurfacePoint half;
    InterpSurfacePoint(top, bottom, 0, 0.5, half);
    list.push_back(half);
    list.push_back(bottom);
  }
  return true;
}

// ---- The passes.

namespace {

struct Tables {
  EdgeDivisionTable corner, far;
};

const SurfacePoint& Division(const EdgeDivisionTable& t, int d) {
  return t.entries[std::clamp(d + 1, 1, std::max<int>(t.count, 1)) - 1].seam;
}
double DivisionWidth(const EdgeDivisionTable& t, int d) {
  return t.entries[std::clamp(d + 1, 1, std::max<int>(t.count, 1)) - 1].width;
}

// The line of the edge from its start up to (u below) `end`, which becomes its last point.
InterfaceCurve EdgeUpTo(const DataPointList& src, const SurfacePoint* start,
                        const SurfacePoint* end) {
  InterfaceCurve c;
  DataPointList& l = c.points;
  l.mode = src.mode;
  if (start) Append(l, *start);
  for (int i = 0; i < src.count; ++i) {
    const SurfacePoint& s = src.points[i];
    if (start && s.u <= start->u + 1e-9) continue;
    if (end && s.u >= end->u - 1e-9) continue;
    Append(l, s);
  }
  if (end) Append(l, *end);
  RecomputeLengths(l);
  return c;
}

void SetTopRow(Panel3D* p, int n) {
  p->topFirst = 1;
  p->topLast = p->topCount = std::min(n, PanelCapacity(p));
}

void FitCurrent(uint8_t& stopped) {
  EvenTriangleOrder();
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
}

SurfacePoint FirstPoint(const DataPointList& l) {
  return l.count > 0 ? l.points[0] : SurfacePoint{};
}
SurfacePoint LastPoint(const DataPointList& l) {
  return l.count > 0 ? l.points[l.count - 1] : SurfacePoint{};
}
double LastV(const InterfaceCurve& c) {
  return LastPoint(c.points).v;
}

// Head group k of subtype s above interface 1.
bool HeadPass(int k, uint8_t& s, uint8_t first, double allowance, InterfaceCurve& corner,
              SurfacePoint& farEnd, SurfacePoint& cornerEnd, bool& more) {
  PanelGroupRec* g = GetPanelGroup(KindRadialHead, s, k, 1, 0);
  InterfaceCurve& i1 = Layout.interfaces[0];
  // A part-leech group's far edge runs up the leech from interface 1's leech end to where the
  // group before it ended (the dialog makes it); a full-leech group's is interface 1 up to
  // where the one before it ended.
  InterfaceCurve far = k > 1 && s != 7 ? EdgeUpTo(i1.points, nullptr, &farEnd) : i1;
  InterfaceCurve edge = k > 1 ? EdgeUpTo(corner.points, nullptr, &cornerEnd) : corner;
  auto t = std::make_unique<Tables>();
  more = false;
  if (!EditRadialGroup(*g, edge, far, SurfacePointAt(1, 1), false, false, k == 1, nullptr,
                       t->corner, t->far)) {
    more = g->endMode && g->option;
    return FindPanel(KindRadialHead, s, k) != nullptr;
  }
  // The first group's dialog switches between the full and the part leech.
  s = g->subtype;
  const bool partLeech = s == 7;
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  const uint8_t code = Layout.layoutCode;
  if (code == 12 || code == 18 || k > 1) {
    DeletePanels(KindRadialHead, 0, -k);
    if (partLeech) DeletePanels(KindRadialHead, 7, -k);
    DeletePanels(KindVertical, 5, 0);
    DeletePanels(KindRadialTack, 5, 0);
    DeletePanels(KindRadialClew, 5, 0);
    if (code != 12 && code != 18) {
      DeletePanels(KindCrossCut, 5, 0);
      DeletePanels(KindFanCut, 5, 0);
    }
  } else {
    DisposeAllPanels();
  }
  Panel3D* previous = nullptr;
  if (k > 1) {
    previous = FindPanel(KindRadialHead, 0, k - 1);
    if (!previous) previous = FindPanel(KindRadialHead, 7, k - 1);
  }
  Layout.interfaces[4].points.count = 0;
  const int number = t->far.count - 1;
  const SurfacePoint leechEnd = LastPoint(i1.points);
  Panel3D* p = nullptr;
  int i = 0;
  uint8_t stopped = 0;
  for (;; ++i) {
    if (i >= MaxGeneratedPanels) {
      CapMessage("MakeHeadGroup");
      break;
    }
    p = NewPanel(25, *g);
    if (k == 1 && i == 0) {
      Turnover(p, EdgeLeech, AllowBottomOuter, AllowBottomInner);
      p->splitBottomSeam = 1;
    }
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g->seamWidth;
    if (partLeech)
      Turnover(p, EdgeLeech, AllowRightOuter, AllowRightInner);
    else
      p->allowances[AllowRightOuter] = allowance;
    Turnover(p, EdgeHead, AllowLeftOuter, AllowLeftInner);
    p->desiredEdgeA = DivisionWidth(t->far, i + 1);
    p->bottomFirst = 1;
    p->bottomLast = p->bottomCount = 20;
    if (partLeech) {
      // Square-head panels: each bottom row runs down the seam before it and on down the
      // leech to this panel's own seam point.
      const double v = Division(t->far, i + 1).v;
      if (previous) {
        GetSquareHeadTopPts(v);
      } else {
        BottomRowOnLeech(1, v);
        p->orientation = 2;
      }
      p->desiredEdgeA = 0;
    } else if (previous) {
      getTopPts(previous);
      // The first full-leech panel after the square-head ones: its first bottom point's u is
      // set on past the part-leech corner while its point on the sail is deliberately left at
      // the corner, where the square-head seam ends, so the two panels still meet there.
      if (i == 0 && previous->subtype == 7 && !IsGaffSail()) BottomPt(p, 1).surface.u += 0.1;
    } else {
      BottomRowOnLeech(1, leechEnd.v);
    }
    SetTopRow(p, 20);
    const bool last = i + 1 >= number || i + 1 >= g->limitWord;
    if (last) break;
    FollowBottomTopRow(Division(t->corner, i + 1), Division(t->far, i + 1));
    FitCurrent(stopped);
    previous = CurrentPanel();
    if (stopped) return true;
  }
  more = (g->endMode && g->option) || s == 7;
  farEnd = Division(t->far, number);
  cornerEnd = Division(t->corner, number);
  if (!more) Turnover(p, EdgeLuff, AllowTopOuter, AllowTopInner);
  if (!more && first) {
    const SurfacePoint luffEnd = FirstPoint(i1.points);
    VerticalTopRow(luffEnd.u, 1, luffEnd.v);
    return true;
  }
  FollowBottomTopRow(Division(t->corner, i + 1), Division(t->far, i + 1));
  FitCurrent(stopped);
  return true;
}

// The head edge from the part-leech corner (at `fraction` of its length from the luff) to the
// leech: the points before the corner give way to it.
void CutHeadEdgeAtCorner(InterfaceCurve& c, double fraction) {
  DataPointList& l = c.points;
  if (l.count < 2) return;
  InitInterfaceWalk(c, 1);
  SurfacePoint at;
  if (!InterfaceLengthToUVPt(c, false, at, fraction * CurveLength(c))) return;
  DataPointList out;
  out.mode = l.mode;
  Append(out, at);
  for (int i = 0; i < l.count; ++i)
    if (l.points[i].u > at.u + 1e-9) Append(out, l.points[i]);
  RecomputeLengths(out);
  l = out;
}

// Where the corner's seams end on the foot: at the corner, or `rotateFoot` further along the
// foot from where the last one ended.
SurfacePoint SeamFootEnd(const PanelGroupRec& g, InterfaceCurve& foot, const SurfacePoint& corner) {
  if (g.rotateFoot <= 0.01 || foot.points.count < 2) return corner;
  SurfacePoint r;
  if (!InterfaceLengthToUVPt(foot, false, r, g.rotateFoot)) return corner;
  UpdateCurveCursor(foot);
  return r;
}

// Six bottom points beyond the bottom row's last index, on the way from its last point to `to`
// and ending there: a tack panel's run-out along the far edge.
void BottomRunOut(Panel3D* p, const SurfacePoint& to, const char* routine) {
  const int last = p->bottomLast;
  if (!PanelRowsFit(p, last + 6, p->topCount, routine)) return;
  const SurfacePoint from = BottomPt(p, last).surface;
  for (int j = 1; j < 6; ++j)
    InterpSurfacePoint(from, to, 0, j / 6.0, BottomPt(p, last + j).surface);
  BottomPt(p, last + 6).surface = to;
  p->bottomCount = last + 6;
}

struct CornerRun {
  bool tack = false;
  InterfaceCurve far;
  Tables* t = nullptr;
  PanelGroupRec* g = nullptr;
  double allowance = 0;
  bool firstOfAll = false;
  Panel3D* previous = nullptr;
};

// The first clew or tack group's panels: each between two seams from the far edge's
// divisions to the corner, with the far edge's piece between them as its run-out.
void FirstCornerPanels(CornerRun& r) {
  PanelGroupRec& g = *r.g;
  InterfaceCurve& foot = Layout.footCurve;
  const SurfacePoint corner = SurfacePointAt(r.tack ? 0 : 1, 0);
  InitInterfaceWalk(foot, r.tack ? 1 : -1);
  if (g.rotateFoot > 0.01 && r.previous)
    FindInterfacePt(r.tack ? TopPt(r.previous, 1).surface
                           : TopPt(r.previous, r.previous->topLast).surface,
                    false, r.tack ? 1 : -1, foot);
  const int number = r.t->far.count - 1;
  const int count = g.twistSeams ? number : number - 1;
  const SurfacePoint farStart = r.tack ? FirstPoint(r.far.points) : LastPoint(r.far.points);
  for (int t = 1; t <= count; ++t) {
    if (t > MaxGeneratedPanels || t > g.limitWord) {
      if (t > MaxGeneratedPanels) CapMessage(r.tack ? "MakeTackGroup" : "MakeClewGroup");
      break;
    }
    Panel3D* p = NewPanel(r.tack ? 30 : 40, g);
    const bool veryFirst = r.firstOfAll && t == 1;
    if (veryFirst) {
      Turnover(p, r.tack ? EdgeLuff : EdgeLeech, AllowBottomOuter, AllowBottomInner);
      p->splitBottomSeam = 1;
    }
    if (r.tack) {
      p->allowances[AllowRightOuter] = p->allowances[AllowRightRunOutOuter] = r.allowance;
    } else {
      p->allowances[AllowLeftOuter] = p->allowances[AllowLeftRunOutOuter] = r.allowance;
    }
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g.seamWidth;
    const SurfacePoint a = Division(r.t->far, t);
    SetTopRow(p, 20);
    if (!r.previous) {
      p->bottomFirst = 1;
      p->bottomLast = p->bottomCount = 20;
      if (r.tack) {
        for (int j = 1; j <= 20; ++j)
          BottomPt(p, j).surface = SurfacePointAt(0, farStart.v * (j - 1) / 19);
      } else {
        BottomRowOnLeech(farStart.v, 0);
      }
    } else if (r.tack) {
      getTopPts(r.previous);
      BottomRunOut(p, a, "MakeTackGroup");
    } else {
      JoinBottomToPrevTop(a, r.far, r.previous);
    }
    const SurfacePoint bottomCorner =
        r.tack ? BottomPt(p, p->bottomFirst).surface : BottomPt(p, p->bottomLast).surface;
    const SurfacePoint footEnd = SeamFootEnd(g, foot, r.previous ? bottomCorner : corner);
    if (r.tack)
      RadialTopRow(footEnd, a);
    else
      RadialTopRow(a, footEnd);
    p->desiredEdgeA = DivisionWidth(r.t->far, t);
    uint8_t stopped = 0;
    FitCurrent(stopped);
    p = CurrentPanel();
    if (!veryFirst) {
      if (r.tack)
        BottomPt(p, p->bottomCount) = TopPt(p, p->topLast);
      else
        BottomPt(p, 1) = TopPt(p, 1);
    }
    r.previous = p;
    if (stopped) break;
  }
}

// Clew or tack group k below the lower interface; its far edge starts where group k - 1's
// ended.
bool FirstCornerPass(bool tack, int k, InterfaceCurve& lower, const GroupEdgePoints* edgePoints,
                     double allowance, SurfacePoint& farEnd, bool& more) {
  const uint8_t kind = tack ? KindRadialTack : KindRadialClew;
  PanelGroupRec* g = GetPanelGroup(kind, 2, k, 1, 0);
  const DataPointList& i5 = Layout.interfaces[4].points;
  CornerRun r;
  r.tack = tack;
  if (tack) {
    const SurfacePoint* start = k > 1 ? &farEnd : nullptr;
    SurfacePoint stop = i5.count > 0 ? i5.points[0] : LastPoint(lower.points);
    r.far = EdgeUpTo(lower.points, start, &stop);
  } else {
    SurfacePoint start = i5.count > 0 ? i5.points[0] : FirstPoint(lower.points);
    r.far = EdgeUpTo(lower.points, &start, k > 1 ? &farEnd : nullptr);
  }
  auto t = std::make_unique<Tables>();
  InterfaceCurve corner;
  Append(corner.points, SurfacePointAt(tack ? 0 : 1, 0));
  more = false;
  if (!EditRadialGroup(*g, corner, r.far, corner.points.points[0], false, true, k == 1, edgePoints,
                       t->corner, t->far)) {
    more = g->endMode && g->option;
    return FindPanel(kind, 2, k) != nullptr;
  }
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeletePanels(kind, 2, -k);
  DeletePanels(kind, 3, 0);
  if (tack && Layout.settings[4].tackEnd) DeletePanels(KindRadialClew, 3, 0);
  more = g->option != 0;
  farEnd = Division(t->far, t->far.count - 1);
  if (g->number < 1.5 && !g->twistSeams) return true;
  if (Layout.footCurve.points.count == 0) BuildFootSeam(false, Layout.footCurve.points);
  r.t = t.get();
  r.g = g;
  r.allowance = allowance;
  r.firstOfAll = k == 1;
  r.previous = k > 1 ? FindPanel(kind, 2, k - 1) : nullptr;
  FirstCornerPanels(r);
  return true;
}

bool FirstCornerGroups(bool tack, InterfaceCurve& lower, const GroupEdgePoints* edgePoints,
                       double allowance) {
  SurfacePoint end;
  bool any = false;
  for (int k = 1; k <= MaxGeneratedPanels; ++k) {
    bool more = false;
    const bool made = FirstCornerPass(tack, k, lower, edgePoints, allowance, end, more);
    if (k == 1) any = made;
    if (!made || !more) break;
  }
  return any;
}

// The seam end on interface 5 one roll further on from `walkFrom`: a panel of two seams, the
// previous panel's (from `seamEnd` to `footEnd`) and one from the slid end to the foot end,
// fitted in a single pass while its end slides along the interface. False when the end was
// held at the interface's end.
bool SlideSeamEnd(Panel3D* p, bool tack, InterfaceCurve& i5, const SurfacePoint& seamEnd,
                  const SurfacePoint& walkFrom, const SurfacePoint& footEnd, double width,
                  SurfacePoint& end) {
  // The clew's seams run from interface 5 to the foot, the tack's from the foot to it.
  const int onI5 = tack ? 2 : 1, atFoot = tack ? 1 : 2;
  p->bottomFirst = p->topFirst = 1;
  p->bottomLast = p->bottomCount = p->topLast = p->topCount = 2;
  BottomPt(p, onI5).surface = seamEnd;
  BottomPt(p, atFoot).surface = footEnd;
  InitInterfaceWalk(i5, 1);
  FindInterfacePt(walkFrom, true, 1, i5);
  if (!TopPtFromEdgeLength(i5, onI5, width) || TopPt(p, onI5).surface.v <= LastV(i5) + 1e-9) {
    end = LastPoint(i5.points);
    return false;
  }
  TopPt(p, atFoot).surface = footEnd;
  FitState& fit = PanelLayout.fit;
  fit.onePass = 1;
  uint8_t stopped = 0;
  FitCurrent(stopped);
  fit.onePass = 0;
  end = TopPt(p, onI5).surface;
  return !stopped && end.v > LastV(i5) + 1e-9;
}

// The further groups of a corner: seams from interface 5's divisions to the corner, each
// panel on the top row of the one before.
// `lower` is the lower interface, which the clew's lead-in follows.
// `footClose`: a clew group whose interface 5 ends at the luff closes its last panel along
// the foot; otherwise every last panel is closed as a corner panel.
void FurtherCornerGroups(const InterfaceCurve* lower, bool tack, uint8_t withHollows,
                         double allowance, double leftOuter, double leftInner, double tackSeam,
                         bool footClose = true) {
  const uint8_t kind = tack ? KindRadialTack : KindRadialClew;
  Panel3D* newest = FindPanel(kind, 2, 0);
  PanelGroupRec* firstGroup = nullptr;
  if (!newest || !FindPanelGroup(kind, 2, 1, firstGroup)) return;
  InterfaceCurve& i5 = Layout.interfaces[4];
  if (i5.points.count < 2) return;
  // A first group that stopped one seam short of interface 5 (last-to-the-edge 0) leaves the
  // piece of the lower interface between its last seam and interface 5 to the first further
  // panel.
  PanelGroupRec* newestGroup = nullptr;
  const bool shortFirstGroup =
      FindPanelGroup(kind, 2, newest->key, newestGroup) && !newestGroup->twistSeams;
  InterfaceCurve& foot = Layout.footCurve;
  InitInterfaceWalk(foot, tack ? 1 : -1);
  FindInterfacePt(tack ? TopPt(newest, 1).surface : TopPt(newest, newest->topLast).surface, false,
                  tack ? 1 : -1, foot);
  Panel3D* previous = newest;
  SurfacePoint start = i5.points.points[0];
  bool veryFirst = true;
  for (int m = 1; m <= MaxGeneratedPanels; ++m) {
    PanelGroupRec* g = GetPanelGroup(kind, 3, m, 1, 0);
    InterfaceCurve far;
    for (int i = 0; i < i5.points.count; ++i)
      if (m == 1 || i5.points.points[i].v < start.v - 1e-9) Append(far.points, i5.points.points[i]);
    if (m > 1) {
      far.points.count = std::min<int16_t>(far.points.count, DataPointListSize - 1);
      std::copy_backward(far.points.points, far.points.points + far.points.count,
                         far.points.points + far.points.count + 1);
      far.points.points[0] = start;
      ++far.points.count;
    }
    RecomputeLengths(far.points);
    InterfaceCurve corner;
    Append(corner.points, SurfacePointAt(tack ? 0 : 1, 0));
    auto t = std::make_unique<Tables>();
    // The further groups divide interface 5 from its upper end.
    g->subtype = 3;
    if (!EditRadialGroup(*g, corner, far, corner.points.points[0], true, false, false, nullptr,
                         t->corner, t->far))
      return;
    DeletePanels(kind, 3, -m);
    // Without end mode the seam ends slide along interface 5 until each panel fills the roll;
    // the run ends when an end reaches the interface's end.
    const bool sliding = !g->endMode;
    const int number = t->far.count - 1;
    bool ended = false;
    for (int tt = 1; (sliding || tt <= number) && tt <= g->limitWord; ++tt) {
      if (tt > MaxGeneratedPanels) {
        CapMessage(tack ? "MakeTackSubGroups" : "MakeClewSubGroups");
        return;
      }
      Panel3D* p = NewPanel(40, *g);
      SurfacePoint slid;
      bool slidToEnd = false;
      if (sliding) {
        const SurfacePoint& seamEnd =
            TopPt(previous, tack ? previous->topLast : previous->topFirst).surface;
        const SurfacePoint& footEnd =
            TopPt(previous, tack ? previous->topFirst : previous->topLast).surface;
        // The very first end is a roll width on from interface 5's start, also when the first
        // group's last seam stopped short of it.
        const SurfacePoint walkFrom = veryFirst ? i5.points.points[0] : seamEnd;
        slidToEnd = !SlideSeamEnd(p, tack, i5, seamEnd, walkFrom, footEnd, StepWidth(*g), slid);
      } else {
        // Seams by number keep the ends the dialog divided: the fit lays the rows between
        // them.
        p->endMode = 1;
      }
      p->hollows = withHollows;
      if (tack) {
        p->allowances[AllowRightOuter] = tackSeam;
        if (veryFirst) p->allowances[AllowRightRunOutOuter] = allowance;
      } else {
        p->allowances[AllowLeftOuter] = leftOuter;
        p->allowances[AllowLeftInner] = leftInner;
        if (veryFirst) p->allowances[AllowLeftRunOutOuter] = allowance;
      }
      if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g->seamWidth;
      SetTopRow(p, 20);
      const SurfacePoint a =
          !sliding ? Division(t->far, tt) : (slidToEnd ? LastPoint(far.points) : slid);
      const SurfacePoint& i5Start = i5.points.points[0];
      if (veryFirst && shortFirstGroup && !tack && lower) {
        JoinBottomToPrevTop(i5Start, *lower, previous);
      } else {
        getTopPts(previous);
        if (veryFirst && shortFirstGroup && tack) BottomRunOut(p, i5Start, "MakeTackSubGroups");
      }
      const SurfacePoint bottomCorner =
          tack ? BottomPt(p, p->bottomFirst).surface : BottomPt(p, p->bottomLast).surface;
      const SurfacePoint footEnd = SeamFootEnd(*g, foot, bottomCorner);
      const bool last = sliding ? slidToEnd : tt == number;
      // The last panel takes the rest as its ends lie: nothing fits it.
      if (last) p->endMode = 1;
      // In the clew-and-tack corner the very first panel's top row runs on along interface 5
      // to its bottom row's end there, so that the panel closes on the interface.
      const bool closeOnInterface =
          veryFirst && !withHollows && PanelRowsFit(p, p->bottomCount, 23, "MakeClewSubGroups");
      if (closeOnInterface && !tack) {
        p->topFirst = 4;
        p->topLast = p->topCount = 23;
      }
      if (tack)
        CornerTopRow(footEnd, a);
      else
        CornerTopRow(a, footEnd);
      if (closeOnInterface && !tack) {
        TopPt(p, 1).surface = BottomPt(p, 1).surface;
        InterpSurfacePoint(TopPt(p, 1).surface, TopPt(p, 4).surface, 0, 0.33, TopPt(p, 2).surface);
        InterpSurfacePoint(TopPt(p, 1).surface, TopPt(p, 4).surface, 0, 0.67, TopPt(p, 3).surface);
      } else if (closeOnInterface) {
        const SurfacePoint end = BottomPt(p, p->bottomCount).surface;
        const SurfacePoint from = TopPt(p, p->topLast).surface;
        p->topCount = static_cast<int16_t>(p->topLast + 3);
        TopPt(p, p->topLast + 3).surface = end;
        InterpSurfacePoint(from, end, 0, 1.0 / 3, TopPt(p, p->topLast + 1).surface);
        InterpSurfacePoint(from, end, 0, 2.0 / 3, TopPt(p, p->topLast + 2).surface);
      }
      veryFirst = false;
      if (last && (!g->endMode || !g->option)) {
        Turnover(p, EdgeFoot, AllowTopOuter, AllowTopInner);
        if (!tack && footClose && LastPoint(i5.points).u < 0.01) {
          p->endMode = 1;
          FinishFootPanel(PanelLayout.fit, false);
        } else {
          GetLastTackClew();
          Panel3D* c = CurrentPanel();
          FinishPanel(PanelLayout.fit, c);
        }
        ended = true;
        break;
      }
      uint8_t stopped = 0;
      FitCurrent(stopped);
      previous = CurrentPanel();
      if (stopped) return;
    }
    start = Division(t->far, number);
    if (ended || !g->endMode || !g->option) return;
  }
}

// The runs of the corner groups, rounded as their ends follow the edges.
void CornerRounds(uint8_t kind, uint8_t subtype) {
  Panel3D* first = FindPanel(kind, subtype, 0);
  Panel3D* last = FindLastPanel(kind, subtype, 0);
  if (!first || !last) return;
  const bool clew = kind == KindRadialClew;
  if (subtype == 2) {
    const EndRoundSpec a{clew ? 2 : -3, false}, z{clew ? 0 : -1, true};
    ExtendRoundBetween(first, last, a, a, z);
  } else {
    const EndRoundSpec a{clew ? 0 : -1, true}, z{clew ? 1 : -2, false};
    ExtendRoundBetween(first, last, a, a, z);
  }
}

} // namespace

bool MakeHeadGroup(uint8_t first, double allowance) {
  InterfaceCurve corner;
  GetSurfaceLine(10, 1, true, 0, 1, 1, 1, corner.points);
  corner.points.count = std::min<int16_t>(corner.points.count, 10);
  InterfaceCurve& i1 = Layout.interfaces[0];
  if (i1.points.count < 2) {
    ShowMsg("1 in MakeHeadGroup");
    return false;
  }
  PanelGroupRec* partGroup = nullptr;
  uint8_t s = FindPanelGroup(KindRadialHead, 7, 1, partGroup) ? 7 : 0;
  SurfacePoint farEnd, cornerEnd;
  bool more = false;
  bool result = HeadPass(1, s, first, allowance, corner, farEnd, cornerEnd, more);
  int k = 2;
  if (result && s == 7 && more && FindPanel(KindRadialHead, 7, 1)) {
    // The further part-leech groups share the head edge up to the part-leech corner.
    PanelGroupRec* g = nullptr;
    FindPanelGroup(KindRadialHead, 7, 1, g);
    const InterfaceCurve saved = corner;
    if (g) CutHeadEdgeAtCorner(corner, 1 - g->referenceSeam);
    while (result && g && g->option && k <= MaxGeneratedPanels) {
      uint8_t s7 = 7;
      result = HeadPass(k++, s7, first, allowance, corner, farEnd, cornerEnd, more);
      if (!FindPanelGroup(KindRadialHead, 7, k - 1, g)) g = nullptr;
    }
    corner = saved;
    // The full-leech groups that follow reach the whole of interface 1.
    farEnd = LastPoint(i1.points);
  }
  for (; result && more && k <= MaxGeneratedPanels; ++k) {
    uint8_t s0 = 0;
    result = HeadPass(k, s0, first, allowance, corner, farEnd, cornerEnd, more);
  }
  return result;
}

bool MakeClewGroup(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance) {
  return FirstCornerGroups(false, lower, edgePoints, allowance);
}

void SailMakeClewSubGroup(InterfaceCurve& lower, uint8_t withHollows, double allowance,
                          double leftOuter, double leftInner) {
  FurtherCornerGroups(&lower, false, withHollows, allowance, leftOuter, leftInner, 0);
}

void MakeClewSubGroupClosedAtCorner(InterfaceCurve& lower, uint8_t withHollows, double allowance,
                                    double leftOuter, double leftInner) {
  FurtherCornerGroups(&lower, false, withHollows, allowance, leftOuter, leftInner, 0, false);
}

bool MakeTackGroup(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance) {
  return FirstCornerGroups(true, lower, edgePoints, allowance);
}

void MakeTackSubGroups(double allowance, double tackSeam) {
  FurtherCornerGroups(nullptr, true, 0, allowance, 0, 0, tackSeam);
}

void MakeClewCorner(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance) {
  if (Layout.footCurve.points.count == 0) BuildFootSeam(false, Layout.footCurve.points);
  if (lower.points.count < 2) return;
  InterfaceCurve& i5 = Layout.interfaces[4];
  GetSurfaceLine(10, 1, true, 0, lower.points.points[0].v, 0, 0, i5.points);
  i5.points.count = std::min<int16_t>(i5.points.count, 10);
  if (!MakeClewGroup(lower, edgePoints, allowance)) return;
  const TurnoverSettings& t = PanelLayout.turnovers;
  MakeClewSubGroup(lower, 1, allowance, t.luffOuter, t.luffInnerInUse);
  CornerRounds(KindRadialClew, 2);
  CornerRounds(KindRadialClew, 3);
}

void MakeClewTackCorner(InterfaceCurve& lower, const GroupEdgePoints* edgePoints,
                        double allowance) {
  if (Layout.footCurve.points.count == 0) BuildFootSeam(false, Layout.footCurve.points);
  if (lower.points.count < 2) return;
  double tackSeam = 0, clewSeam = 0;
  LayoutBuildSteps& steps = BuildSteps();
  if (!steps.VInterface || !steps.VInterface(lower, tackSeam, clewSeam)) return;
  InterfaceCurve& i5 = Layout.interfaces[4];
  if (Layout.settings[4].tackEnd) {
    if (!MakeTackGroup(lower, edgePoints, allowance)) return;
    CornerRounds(KindRadialTack, 2);
    Panel3D* tack = FindPanel(KindRadialTack, 2, 0);
    if (tack) {
      i5.points.count = 0;
      for (int i = tack->topLast; i >= tack->topFirst; --i)
        Append(i5.points, TopPt(tack, i).surface);
      RecomputeLengths(i5.points);
      tack->allowances[AllowTopOuter] = tackSeam;
    }
    if (!MakeClewGroup(lower, edgePoints, allowance)) return;
    MakeClewSubGroup(lower, 0, allowance, clewSeam, 0);
    CornerRounds(KindRadialClew, 2);
    CornerRounds(KindRadialClew, 3);
    return;
  }
  if (!MakeClewGroup(lower, edgePoints, allowance)) return;
  MakeClewSubGroup(lower, 0, allowance, clewSeam, 0);
  CornerRounds(KindRadialClew, 2);
  CornerRounds(KindRadialClew, 3);
  if (!MakeTackGroup(lower, edgePoints, allowance)) return;
  MakeTackSubGroups(allowance, tackSeam);
  CornerRounds(KindRadialTack, 2);
  CornerRounds(KindRadialTack, 3);
}

// ---- The sketches.

namespace {

struct SketchView {
  ViewRec view;
  SketchView(platform::Canvas* canvas, int w, int h) { InterfacePictureView(canvas, w, h, view); }
  ~SketchView() { KillDisplayList(&view); }
  SketchView(const SketchView&) = delete;
  SketchView& operator=(const SketchView&) = delete;
};

} // namespace

void DrawDivisionSketch(platform::Canvas& canvas, int w, int h, const EdgeDivisionTable& far,
                        const EdgeDivisionTable& near, int highlighted) {
  canvas.SetSize(w, h);
  canvas.SetBrushColor(WindowColour.get());
  canvas.FillRect({0, 0, w, h});
  SketchView s(&canvas, w, h);
  canvas.SetPenColor(ShadeColor(LineColour.get(), false, 30));
  DrawLayoutOutline(&s.view);
  DrawDisplayList(&s.view);
  ViewRec line = s.view;
  line.displayList = nullptr;
  const int n = std::min(far.count, near.count);
  for (int i = 2; i <= n; ++i) {
    canvas.SetPenColor(i == highlighted ? 0x000000 : LineColour.get());
    DrawTo3D(&line, far.entries[i - 1].seam.point, false);
    DrawTo3D(&line, near.entries[i - 1].seam.point, true);
  }
}

Point3D SketchPoint(int w, int h, IntPoint click) {
  SketchView s(nullptr, w, h);
  Point2D p;
  ScreenToWorld(&s.view, click, p);
  return {p.x, p.y, 0};
}

int NearestDivision(int w, int h, const EdgeDivisionTable& table, IntPoint click) {
  SketchView s(nullptr, w, h);
  int best = 0;
  double bestDistance = 10000;
  for (int i = 1; i <= table.count; ++i) {
    IntPoint q;
    WorldToScreen3D(&s.view, table.entries[i - 1].seam.point, q);
    const double dx = q.x - click.x, dy = q.y - click.y;
    if (dx * dx + dy * dy < bestDistance) {
      bestDistance = dx * dx + dy * dy;
      best = i;
    }
  }
  return best;
}
