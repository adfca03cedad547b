#include "spinnaker/SpinPanels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/maths.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/FitSteps.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Ui.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/ProgramVariants.h"

namespace {

bool CrossOrFan(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut;
}

void Evaluate(SurfacePoint& s) {
  GetSurfacePoint(s.point, s.u, s.v);
}

// The end taken to the curve's point at v, the curve's walk left there. A curve not laid yet
// leaves the end where it is on the surface, at the new v.
void WalkByV(InterfaceCurve& curve, SurfacePoint& end, double v) {
  if (curve.points.count < 2) {
    end.v = v;
    Evaluate(end);
    return;
  }
  int k = 0;
  LineInterpInterData(curve.points, true, false, end, k, v);
  if (k >= 1) {
    curve.walkIndex = static_cast<uint16_t>(k);
    curve.walkPoint = end.point;
  }
}

// Above the head there is no more surface: the end stops there and the pass counts it.
double HeldBelowHead(double v, int16_t& stuck) {
  if (v > 1) {
    ++stuck;
    return 1;
  }
  stuck = 0;
  return v;
}

bool EndsInHead(uint8_t code) {
  return code == 1 || code == 15 || code == 16 || code == 17;
}

// The first panel of its group lies on what was laid before it, which it must not move.
bool FirstOfGroup(const Panel3D* p) {
  return !p->next || p->next->key != p->key;
}

// The placed panel and its ends moved: as the sail's step, without the foot's exceptions;
// against a shape the panel lies by its left end with its last top point on the roll's edge.
void SpinFitEndMoves(FitState& fit, FitPass& pass) {
  Panel3D* p = pass.panel;
  FlattenPanel(p);
  PlaceFlatPanel(fit);
  pass.tf = p->topFirst;
  pass.tl = p->topLast;
  if (pass.shape) {
    OrientByLeftEnd(p);
    ShiftFlatPanelY(p, -TopPt(p, p->topLast).flat.y);
    pass.error = 0;
  } else {
    pass.error = std::max(std::fabs(TopPt(p, pass.tf).flat.y), std::fabs(TopPt(p, pass.tl).flat.y));
  }
  if (p->endMode == 0 || p->endMode == 3 || p->endMode == 4 || pass.strip) {
    MoveluffPoint(fit, pass.stuck);
    if (p->endMode != 3) MoveleechPoint(fit, pass.stuck);
    if (pass.stuck > 1 && !pass.strip) pass.stopped = 1;
  }
}

// A seam strip fitted against a shape: its first top point, which the shared step only ever
// draws in towards the bottom row, is also pushed out from it.
void SpinStripFirstPoint(const FitState& fit, FitPass& pass) {
  Panel3D* p = pass.panel;
  if (!pass.strip || !pass.shape || pass.l0 <= pass.f0) return;
  const int j = pass.f0;
  RowPoint& t = TopPt(p, j);
  const RowPoint& before = pass.previous[j - 1];
  if (t.surface.u != before.surface.u || t.surface.v != before.surface.v) return;
  const int b = std::clamp(p->bottomLast + j - pass.tl, 1, p->bottomCount);
  const RowPoint& facing = BottomPt(p, b);
  const double span = TopPt(p, pass.l0).flat.x - t.flat.x;
  const double target = span > 0 ? -vToCoord(*pass.shape, 0) * span : 0;
  if (std::fabs(t.flat.y - target) <= pass.smallStep || facing.flat.y == t.flat.y) return;
  const double r = RatioFactor(facing.flat.y, t.flat.y, target);
  if (r <= 1) return;
  t.surface.u = r * t.surface.u + (1 - r) * facing.surface.u;
  t.surface.v = r * t.surface.v + (1 - r) * facing.surface.v;
  Evaluate(t.surface);
  GetGeo(j, fit.stripOffsetFactor);
}

// One row of a radial head panel moved onto its chord (developed y = 0) by the secant from
// each point's previous state; the row lies along x after the turn before it.
void StraightenRow(Panel3D* p, bool top, bool firstMode, std::vector<RowPoint>& saved,
                   double& error) {
  for (int s = p->topFirst + 1; s <= p->topLast - 1; ++s) {
    RowPoint& q = top ? TopPt(p, s) : BottomPt(p, s);
    const double y = q.flat.y;
    error = std::max(error, std::fabs(y));
    const RowPoint previous = firstMode ? (top ? BottomPt(p, s) : TopPt(p, s)) : saved[s];
    saved[s] = q;
    const double yp = previous.flat.y;
    if (std::fabs(yp - y) <= 1e-5) continue;
    double r = yp / (yp - y);
    r = firstMode ? std::clamp(r, 0.7, 1.3) : std::clamp(std::clamp(r, -2.0, 2.0), -0.5, 1.5);
    q.surface.u = previous.surface.u + (q.surface.u - previous.surface.u) * r;
    q.surface.v = previous.surface.v + (q.surface.v - previous.surface.v) * r;
    Evaluate(q.surface);
  }
}

// The index of the previous panel's top row where a copy starts: its first top index, or
// the middle of a reflected full-width cross-cut row, which is the centre line.
int CopyStart(const Panel3D* previous, bool fromMiddle) {
  return fromMiddle ? (previous->topLast + 1) / 2 : previous->topFirst;
}

} // namespace

void SpinOrientByRightEnd(const FitState&) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  int t = p->topLast, b = p->bottomLast;
  while (Equal2D(TopPt(p, t).flat, BottomPt(p, b).flat)) {
    if (t <= p->topFirst || b <= p->bottomFirst) return;
    --t;
    --b;
  }
  // The line from the top point to the bottom point turned to 90 + the cross-cut angle.
  const Point2D d = Direction2D(TopPt(p, t).flat, BottomPt(p, b).flat);
  const double w = (90 + CrossRotateAngle(p)) * M_PI / 180;
  const double cw = std::cos(w), sw = std::sin(w);
  RotateFlatPanel(p, cw * d.x + sw * d.y, sw * d.x - cw * d.y);
}

void SpinDesiredAngle(Point2D& point) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // A head panel here is measured as the sail measures a clew panel, in full.
  const uint8_t kind = p->kind;
  if (kind == KindRadialHead) p->kind = KindRadialClew;
  SailDesiredAngle(point);
  p->kind = kind;
}

void SpinPlaceFlatPanel(const FitState& fit) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  int reference = 1;
  switch (p->kind) {
  case KindCrossCut:
  case KindFanCut:
    if (p->kind == KindCrossCut)
      OrientByLeftEnd(p);
    else
      OrientByRightEnd(fit);
    if (p->subtype != 1) {
      AlignPanelToFabric(p, p->allowances[AllowTopOuter]);
      reference = 0;
    }
    break;
  case KindVertical:
    reference = SailPlaceVertical(p);
    break;
  case KindRadialHead:
  case KindRadialClew:
  case KindRadialTack:
    if (p->endMode == 0) {
      reference = SailPlaceRadial(p);
      break;
    }
    if (p->kind == KindRadialHead)
      OrientByMiddle(p);
    else
      OrientByTop(p);
    reference = p->topFirst;
    break;
  case KindAcrossStrip:
    reference = SailPlaceAcrossStrip(fit, p);
    break;
  case KindUpStrip:
  case KindTwist:
    OrientByTop(p);
    break;
  default:
    return;
  }
  if (reference > 0) ShiftFlatPanelY(p, -TopPt(p, reference).flat.y);
}

void SpinMoveluffPoint(const FitState&, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p || !SailLuffEndMoves(p)) return;
  const uint8_t k = p->kind;
  const int i = CrossOrFan(p) ? 1 : p->topFirst;
  SurfacePoint& end = TopPt(p, i).surface;
  const SurfacePoint& bottom = BottomPt(p, i).surface;
  const double f = EndFactor(TopPt(p, i).flat.y, BottomPt(p, i).flat.y);
  if (CrossOrFan(p) || k == KindAcrossStrip) {
    end.v = HeldBelowHead(end.v + (bottom.v - end.v) * f, stuck);
    Evaluate(end);
    WalkByV(Layout.luffCurve, end, end.v);
  } else if (k == KindVertical) {
    // Every vertical panel's luff end lies on the centre line, whatever its u says.
    SurfacePoint onLuff = end;
    onLuff.u = 0;
    SailMoveLuffEndVertical(p, i, onLuff, bottom, f, stuck);
    end.v = onLuff.v;
    Evaluate(end);
  } else if (k == KindRadialClew) {
    SailMoveEndAlongInterface(end, bottom, f, stuck);
  } else {
    ShowMsg("1 in MoveluffPoint");
  }
  if (k == KindAcrossStrip) GetGeo(1, 1);
}

void SpinMoveleechPoint(const FitState& fit, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  if (!CrossOrFan(p)) {
    SailMoveleechPoint(fit, stuck);
    return;
  }
  SurfacePoint& end = TopPt(p, p->topLast).surface;
  const SurfacePoint& bottom = BottomPt(p, p->bottomLast).surface;
  const double f = EndFactor(TopPt(p, p->topLast).flat.y, BottomPt(p, p->bottomLast).flat.y);
  const double v = HeldBelowHead(std::max(end.v + f * (bottom.v - end.v), 0.0), stuck);
  WalkByV(Layout.leechCurve, end, v);
}

void SpinFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                      double tolerance) {
  stopped = 0;
  error = 0;
  FitPass pass;
  if (!SailFitPassStart(pass, shape, tolerance)) return;
  Panel3D* p = pass.panel;
  do {
    ++pass.iteration;
    // Nothing is clipped at the foot: the top row's range is only put back.
    p->topFirst = pass.f0;
    p->topLast = pass.l0;
    SpinFitEndMoves(fit, pass);
    SailFitRungMoves(fit, pass);
    SpinStripFirstPoint(fit, pass);
    SailFitReorder(pass);
  } while (SailFitGoesOn(pass));
  SailFitPassEnd(fit, pass);
  stopped = pass.stopped;
  error = pass.error;
  // The ends ran into the head: in the layouts that close there the top row is the head.
  if (stopped && CrossOrFan(p) && EndsInHead(pass.code)) {
    for (int i = p->topFirst; i <= p->topLast; ++i) {
      SurfacePoint& s = TopPt(p, i).surface;
      s.u = 0;
      s.v = 1;
      Evaluate(s);
    }
    FlattenPanel(p);
    FinishPanel(fit, p);
  }
}

void StraightenPanelPass(double& error, double tolerance) {
  error = 0;
  Panel3D* p = CurrentPanel();
  if (!p) return;
  SpaceTopRowEvenly(false);
  const bool keepBottom = FirstOfGroup(p);
  std::vector<RowPoint> savedTop(p->topLast + 1), savedBottom(p->topLast + 1);
  bool firstMode = true;
  for (int cycle = 1;; ++cycle) {
    FlattenPanel(p);
    error = 0;
    ShiftFlatPanelX(p, -BottomPt(p, 1).flat.x);
    OrientByTop(p);
    StraightenRow(p, true, firstMode, savedTop, error);
    OrientByBottom(p);
    if (!keepBottom) StraightenRow(p, false, firstMode, savedBottom, error);
    // A far first guess keeps the cautious step one cycle more.
    firstMode = cycle == 1 && error >= 10;
    if (error < tolerance || cycle >= 15) break;
  }
  p->topStraight = 0;
}

void SpinFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped) {
  Panel3D* p = CurrentPanel();
  stopped = 0;
  fit.passes = 0;
  fit.iterations = 0;
  if (!p) return;
  const bool head = p->kind == KindRadialHead;
  const double tolerance = p->topLast > 2 ? 0.1 : 2.0;
  const int tf = p->topFirst, tl = p->topLast;
  double error = 0, before = 0;
  p->unfitted = 0;
  for (int pass = 1;; ++pass) {
    p->topFirst = tf;
    p->topLast = tl;
    if (head)
      StraightenPanelPass(error, tolerance);
    else
      FitPanelPass(fit, shape, stopped, error, tolerance);
    fit.passes = pass;
    fit.error = error;
    if (fit.onePass) return;
    if (stopped || error < tolerance) break;
    // As the shared loop: a pass that no longer halves what is left finishes the panel as
    // it stands, and the question comes only while the fit still gains.
    const bool gaining = pass > 1 && error < 0.5 * before;
    before = error;
    if (pass < 5) continue;
    if (p->quiet) break;
    if (!gaining) {
      NoteUnfittedPanel(p, error);
      break;
    }
    if (pass < 12) continue;
    if (DebugOn()) DrawPanelInView(PanelLayout.mainView, p, PanelDrawTriangles);
    if (InformationBox("progress = " + RealToStr(1, error) + "mm", true) != platform::mrOk) break;
  }
  const bool finish =
      p->topLast > 2 && p->kind != KindAcrossStrip && p->kind != KindUpStrip && !stopped;
  // A fit given up is finished as it stands: the cloth must be the development of the points
  // the last pass moved after it developed the panel, which the next panel takes for its seam.
  // (A head panel is developed again when its group's seams are joined.)
  if (finish && !head && error >= tolerance) {
    FlattenPanel(p);
    PlaceFlatPanel(fit);
  }
  p->topStraight = 0;
  if (!head) TestStraightRow(p, 1);
  if (finish) FinishPanel(fit, p);
}

void SpinFinishPanel(const FitState&, Panel3D*& p) {
  if (!p) return;
  ScaleRadialEdge(p);
  StraightenRowEnds(p);
  p->topEdgeEnd = p->topLast;
  OrientFlatPanel(p);
  RemoveInflexions(p);
  TestStraightRow(p, 0);
  CheckPanelLimits(p);
  DrawPanelInView(PanelLayout.mainView, p, PanelDrawTriangles | PanelDrawMarks);
  const uint8_t code = Layout.layoutCode;
  const bool corner3 = (p->kind == KindRadialClew || p->kind == KindRadialTack) && p->subtype == 3;
  if (!corner3 && code != 2 && code != 19) {
    if (p->bottomFirst > 1) BottomPt(p, 1).flat = TopPt(p, 1).flat;
    if (p->bottomLast < p->bottomCount)
      BottomPt(p, p->bottomCount).flat = TopPt(p, p->topCount).flat;
  }
  if (p->bottomFirst > 1 &&
      Same3D(BottomPt(p, 1).surface.point, BottomPt(p, p->bottomFirst).surface.point))
    BottomPt(p, 1).flat = BottomPt(p, p->bottomFirst).flat;
  if (!ClipRadialSeams.get()) return;
  // The corner a radial panel's rows run into (the head, the tack or the clew) is a point of
  // the surface: the clipped corner is nudged in the flat only. Raised in 3-D it would leave
  // the surface, a tenth more at every finish the panel is given, and the end laid along the
  // edge there would run out to the raised point and back, cutting the cloth's corner open.
  RowPoint* q = nullptr;
  if (p->kind == KindRadialHead) {
    q = &BottomPt(p, p->bottomFirst);
    q->flat = TopPt(p, p->topFirst).flat;
  } else if (p->kind == KindRadialTack) {
    q = &BottomPt(p, p->bottomFirst);
  } else if (p->kind == KindRadialClew) {
    q = &BottomPt(p, p->bottomCount);
  }
  if (q) {
    q->flat.y += 0.01;
    Evaluate(q->surface);
  }
}

void SpinSeamLineBetween(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                         SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                         int32_t count) {
  // The shared seam line, whose one difference (the developers' reshaping of the fitted top
  // row by the shape's knots) runs only with the diagnostics on: the spinnaker has none.
  const bool diagnostics = DebugOn();
  SetDebugOn(false);
  SailSeamLineBetween(fit, a, b, shape, list, orientation, kind, count);
  SetDebugOn(diagnostics);
}

void SpingetTwoTopPts(Panel3D* previous) {
  Panel3D* p = CurrentPanel();
  if (!previous) {
    InformationBox("2 in getTwoTopPts");
    return;
  }
  if (!p) return;
  const int a = CopyStart(previous, previous->kind == KindCrossCut);
  BottomPt(p, 1).surface = TopPt(previous, a).surface;
  BottomPt(p, 2).surface = TopPt(previous, previous->topLast).surface;
}

void SpingetTopPts(Panel3D* previous) {
  Panel3D* p = CurrentPanel();
  if (!previous) {
    ShowMsg("2 in getTopPts");
    return;
  }
  if (!p) return;
  // A half cross-cut panel takes the edge half of the reflected full-width row.
  const int a = CopyStart(previous, p->kind == KindCrossCut);
  const int m = previous->topLast - a + 1;
  if (m < 1 || !PanelRowsFit(p, m, p->topCount, "getTopPts")) return;
  for (int i = 1; i <= m; ++i)
    BottomPt(p, i).surface = TopPt(previous, a + i - 1).surface;
  p->bottomLast = p->bottomCount = m;
  p->bottomInherited = 1;
}

void SpinHeadBottomRow() {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // Both halves, every point the head point.
  const int span = std::max(p->bottomLast - p->bottomFirst, 1);
  for (int i = p->bottomFirst; i <= p->bottomLast; ++i) {
    SurfacePoint& s = BottomPt(p, i).surface;
    s.u = 2.0 * (i - p->bottomFirst) / span - 1;
    s.v = 1;
    Evaluate(s);
  }
}

namespace {

// A seam point this close to the leech point at its v lies on the leech (mm).
constexpr double OnLeech = 2.0;

SurfacePoint LeechAt(double v) {
  SurfacePoint s;
  int k = 0;
  LineInterpInterData(Layout.leechCurve.points, true, false, s, k, v);
  return s;
}

bool BesideLeech(const SurfacePoint& s) {
  return s.u >= 1 - 1e-9 || Distance3D(s.point, LeechAt(s.v).point) < OnLeech;
}

// The first point of the panel's top row from which the row runs on beside the leech to
// its end, or 0 when the row reaches the leech only at its end.
int MeetsLeechAt(Panel3D* p) {
  int at = 0;
  for (int k = p->topLast; k >= p->topFirst && BesideLeech(TopPt(p, k).surface); --k)
    at = k;
  return at > p->topFirst && at < p->topLast ? at : 0;
}

// The panel whose bottom row holds the top row of p from its first point, and the index of
// that point in it.
Panel3D* AcrossTopRow(Panel3D* p, int& first) {
  const Point3D& start = TopPt(p, p->topFirst).surface.point;
  for (Panel3D* q = PanelLayout.panels; q; q = q->next) {
    if (q == p) continue;
    for (int m = q->bottomFirst; m <= q->bottomLast; ++m) {
      const Point3D& b = BottomPt(q, m).surface.point;
      if (b.x == start.x && b.y == start.y && b.z == start.z &&
          m + (p->topLast - p->topFirst) <= q->bottomLast) {
        first = m;
        return q;
      }
    }
  }
  return nullptr;
}

void Refinish(Panel3D* p) {
  FlattenPanel(p);
  Panel3D* finished = p;
  FinishPanel(PanelLayout.fit, finished);
}

} // namespace

void EndClewPanelsAtLeech() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind != KindRadialClew || p->topCount != p->topLast || p->topEdgeEnd != p->topLast ||
        p->bottomFirst >= p->bottomLast)
      continue;
    bool onLeech = true;
    for (int k = p->bottomFirst; k <= p->bottomLast && onLeech; ++k)
      onLeech = BottomPt(p, k).surface.u >= 1 - 1e-9;
    if (!onLeech) continue;
    const int meet = MeetsLeechAt(p);
    if (!meet) continue;
    int first = 0;
    Panel3D* q = AcrossTopRow(p, first);
    if (!q) continue;
    // The seam ends on the leech; from there to the clew the panel across runs along it.
    const SurfacePoint end = LeechAt(TopPt(p, meet).surface.v);
    const int offset = first - p->topFirst;
    for (int k = meet; k <= p->topLast; ++k) {
      SurfacePoint& s = BottomPt(q, k + offset).surface;
      const double length = s.length;
      s = k == meet ? end : LeechAt(s.v);
      s.length = length;
    }
    TopPt(p, meet).surface = BottomPt(q, meet + offset).surface;
    p->topLast = p->topEdgeEnd = p->topCount = meet;
    // The panel's side on the leech, from its first point down to the seam's end.
    const double top = BottomPt(p, p->bottomFirst).surface.v;
    const int span = p->bottomLast - p->bottomFirst;
    for (int k = p->bottomFirst; k <= p->bottomLast; ++k) {
      BottomPt(p, k).surface =
          k == p->bottomLast ? end : LeechAt(top + (end.v - top) * (k - p->bottomFirst) / span);
    }
    Refinish(q);
    // Its rows have new counts: the strip between them is cut afresh.
    CalcTriangleOrder(p);
    Refinish(p);
  }
}
