/*
 * Gives the layout engine the tent's way of building, fitting, drawing and editing panels, through
 * the function table filled at the end. The row and fit routines work on the current panel and
 * branch on its kind, doing the tent's own step or handing over to the sail's or dorava's. The
 * ShapeBothSides setting changes how vertical panels are both fitted and drawn.
 */
#include "tent/TentPanels.h"

#include <algorithm>
#include <cmath>

#include "core/PrefDesign.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaNest.h"
#include "dorava/DoravaPanels.h"
#include "dorava/TwistDia.h"
#include "layout/Chain.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/FitSteps.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelOffsets.h"
#include "layout/VertMid.h"
#include "sail/DesignModel.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"
#include "tent/TentLayout.h"

namespace {

// False for a null panel, which TentFitPanelLoop relies on to pass a missing panel to the sail's
// loop.
bool ShapedVertical(const Panel3D* p) {
  return p && p->kind == KindVertical && ShapeBothSides.get() != 0;
}

} // namespace

void Tentdrawpanel(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (!view || !p || !p->developed) return;
  SailDrawPanelTriangles(view, p, flags);
  if (p->kind == KindRadialHead) SailDrawLeftEnd(view, p);
  // A vertical or radial-head row that ends on the centre line is still the seam with the
  // next panel: the tent's centre line is no edge.
  DrawTopSeamRow(view, p, flags);
  SailDrawBottomRows(view, p);
  SailDrawRightEnd(view, p);
  SailDrawPanelMarks(view, p, flags);
}

void TentSpaceTopRowEvenly(bool flag) {
  Panel3D* p = CurrentPanel();
  if (flag || !p || p->kind != KindVertical) {
    SailSpaceTopRowEvenly(flag);
    return;
  }
  // The sail's equal v steps of a radial-head panel.
  p->kind = KindRadialHead;
  SailSpaceTopRowEvenly(false);
  // The kind was changed only for the call above. Left as radial-head, the panel would be drawn
  // and fitted as one from here on.
  p->kind = KindVertical;
}

void TentMoveluffPoint(const FitState& fit, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p || p->kind == KindVertical) return;
  SailMoveluffPoint(NoFootLimit(fit), stuck);
}

void TentMoveleechPoint(const FitState& fit, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  if (p->kind != KindVertical && p->kind != KindRadialHead) {
    DoravaMoveleechPoint(fit, stuck);
    return;
  }
  const int i = p->topLast;
  SurfacePoint& end = TopPt(p, i).surface;
  const RowPoint& bottom = BottomPt(p, p->bottomLast);
  const double f = EndFactor(TopPt(p, i).flat.y, bottom.flat.y);
  // Moves the end the share f of the way to the bottom row's last u. From 0.4 towards 0.1, f = 0.5
  // gives 0.25, which clears the stall count; f = 2 gives -0.2, which is held at 0 and counted as
  // a stall.
  double u = end.u + f * (bottom.surface.u - end.u);
  if (u > 0) {
    stuck = 0;
  } else {
    u = 0;
    ++stuck;
  }
  end = WalkCurveTo(Layout.interfaces[0], false, u, end);
}

void TentFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                      double tolerance) {
  stopped = 0;
  error = 0;
  FitPass pass;
  if (!SailFitPassSetup(pass, shape, tolerance)) return;
  Panel3D* p = pass.panel;
  if (p->kind == KindVertical) {
    pass.ordered = true;
    pass.respace = 500 * tolerance;
  }
  pass.raiseVerticalU = false;
  if (p->topLast > 2) SpaceTopRowEvenly(false);
  DoravaFitIterations(fit, pass, stopped, error);
}

void TentFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped) {
  Panel3D* p = CurrentPanel();
  if (!ShapedVertical(p)) {
    if (SailFitLoopRounds(fit, shape, stopped)) SailFitLoopClose(fit, CurrentPanel(), stopped);
    return;
  }
  // The seam line is fitted between the row's two end points, which a refit does not move: a
  // second round would lay the same line again, and it has no progress to test.
  stopped = 0;
  p->unfitted = 0;
  RefitTopSeam(fit);
  // Recorded as one round without error, since no pass measured any. With onePass set, the closing
  // step is left out.
  fit.passes = 1;
  fit.error = 0;
  if (fit.onePass) return;
  SailFitLoopClose(fit, p, stopped);
}

void TentSeamLineBetween(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                         SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                         int32_t count) {
  SeamLineBetweenSteps(fit, a, b, shape, list, orientation, kind, count, 0.1, false);
}

void TentSetTopRowToPoint(double u, double v) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const SurfacePoint s = SurfacePointAt(u, v);
  for (int i = p->topFirst; i <= p->topLast; ++i)
    TopPt(p, i).surface = s;
  FlattenPanel(p);
  // Both ends stand for the same surface point, so they must share one flat point too. This has to
  // follow FlattenPanel and come before the panel is finished.
  TopPt(p, p->topFirst).flat = TopPt(p, p->topLast).flat;
  DoravaFinishPanel(FitState{}, p);
}

void TentVerticalTopRow(double u, double firstV, double lastV) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // At least 1, so that a row of one point takes firstV instead of dividing by zero. Five points
  // from v = 1 to 0 get 1, 0.75, 0.5, 0.25 and 0.
  const int span = std::max(p->topLast - p->topFirst, 1);
  for (int i = p->topFirst; i <= p->topLast; ++i)
    TopPt(p, i).surface = SurfacePointAt(u, firstV + (lastV - firstV) * (i - p->topFirst) / span);
  FlattenPanel(p);
  DoravaFinishPanel(FitState{}, p);
  if (p) p->topStraight = 0;
}

void TentParallelTopRow() {}

void TentRadialTopRow(const SurfacePoint& a, const SurfacePoint& b) {
  Panel3D* p = CurrentPanel();
  if (!p || p->kind != KindRadialClew) {
    SailRadialTopRow(a, b);
    return;
  }
  // Copied first, because a and b are references and could point into the row that is overwritten
  // next.
  const SurfacePoint ca = a, cb = b;
  const int tf = p->topFirst, tl = p->topLast, bf = p->bottomFirst, bl = p->bottomLast;
  TopPt(p, tf).surface = ca;
  TopPt(p, tl).surface = cb;
  if (tl - tf < 2) return;
  // The bottom row's u at a given v, by linear interpolation; v must fall along the row. Between
  // (u 0.2, v 0.8) and (u 0.6, v 0.4), v = 0.5 gives frac 0.25 and u = 0.5. Past the row's end the
  // last segment is extended.
  auto bottomUAt = [&](double wanted) {
    int k = bf + 1;
    while (k < bl && BottomPt(p, k).surface.v > wanted)
      ++k;
    const double vk = BottomPt(p, k).surface.v, vj = BottomPt(p, k - 1).surface.v;
    const double diff = vj - vk;
    // For points almost level in v the tiny difference itself serves as the fraction, which avoids
    // the division and stays practically at point k.
    const double frac = std::fabs(diff) <= 0.001 ? diff : (wanted - vk) / diff;
    return BottomPt(p, k).surface.u +
           frac * (BottomPt(p, k - 1).surface.u - BottomPt(p, k).surface.u);
  };
  const double base = bottomUAt(ca.v);
  for (int i = tf + 1; i < tl; ++i) {
    // Falls from 1 at the first point to 0 at the last, fading out the first end's offset from the
    // bottom row. At the second of five points g = 0.75: with ca.u = 0.3, base = 0.1 and ca.v =
    // 0.8, u is 0.15 plus the bottom row's u at v = 0.6.
    const double g = 1 - double(i - tf) / (tl - tf);
    SurfacePoint& s = TopPt(p, i).surface;
    s = SurfacePointAt(g * (ca.u - base) + bottomUAt(g * ca.v), s.v);
  }
}

void TentCopyToSecondSide(PanelGroupRec& g) {
  // Despite its name ratioB takes a number here; the ratio goes into ratioC.
  g.ratioB = ShownUpperNumber(g);
  g.ratioC = g.ratioA;
}

bool TentEditVertMid(PanelGroupRec* group, InterfaceCurve* upper, InterfaceCurve* lower,
                     EdgeDivisionTable* upperTable, EdgeDivisionTable* lowerTable) {
  return EditVertMidPrepared(group, upper, lower, upperTable, lowerTable, [](VertMidDialog& d) {
    d.lowerLuffCaption = "start=";
    d.lowerLeechCaption = "finish=";
  });
}

bool TentVertMidGroupPass(int32_t key, uint8_t subtype, InterfaceCurve& upper,
                          InterfaceCurve& lower, const std::vector<SurfacePoint>* edgePoints,
                          double upperAllowance, double lowerAllowance, uint8_t closeAtLuff,
                          bool& more) {
  VertMidPassRules rules;
  rules.rowPoints = 21;
  rules.leadIn = false;
  rules.radialTopRow = true;
  rules.pointUpperEdge = true;
  return VertMidGroupPassWith(rules, key, subtype, upper, lower, edgePoints, upperAllowance,
                              lowerAllowance, closeAtLuff, more);
}

void TentDrawPanelOffsetOutline(ViewRec* view, const Panel3D* p, double scale, bool triangles) {
  // A factor of 1 leaves the top row unmagnified. With scale 5, a vertical panel shaped on both
  // sides gets 5 for both rows, other panels 5 and 1.
  const double top = p && p->kind == KindVertical && ShapeBothSides.get() ? scale : 1.0;
  DrawPanelOffsetOutlineScaled(view, p, scale, top, triangles);
}

// Replaces only the entries named here, so a new tent routine has no effect in the engine until it
// is entered too.
void FillZeraVersions(ProgramVariants& set) {
  EngineVariants& e = set.engine;
  e.MoveluffPoint = TentMoveluffPoint;
  e.MoveleechPoint = TentMoveleechPoint;
  e.FitPanelPass = TentFitPanelPass;
  e.FitPanelLoop = TentFitPanelLoop;
  e.FinishPanel = DoravaFinishPanel;
  e.SeamLineBetween = TentSeamLineBetween;
  e.SpaceTopRowEvenly = TentSpaceTopRowEvenly;
  e.SetTopRowToPoint = TentSetTopRowToPoint;
  e.VerticalTopRow = TentVerticalTopRow;
  e.ParallelTopRow = TentParallelTopRow;
  e.RadialTopRow = TentRadialTopRow;
  e.VertMidGroupPass = TentVertMidGroupPass;
  e.getTwistseam = DoravagetTwistseam;
  e.ShowTwistSeams = DoravaShowTwistSeams;
  e.SelectPanelLayout = SelectTentLayout;
  e.EditTurnovers = EditTentTurnovers;
  e.ShowVertMidControls = TentShowVertMidControls;
  e.CopyToSecondSide = TentCopyToSecondSide;
  e.EditVertMid = TentEditVertMid;
  set.drawing.drawpanel = Tentdrawpanel;
  set.drawing.DrawPanelOffsetOutline = TentDrawPanelOffsetOutline;
  set.reports.FillOffsetsReport = DoravaFillOffsetsReport;
  set.nest.AskGenerateNesting = DoravaAskGenerateNesting;
  set.nest.MakeNestList = DoravaMakeNestList;
}
