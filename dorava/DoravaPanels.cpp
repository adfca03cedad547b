#include "dorava/DoravaPanels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dorava/DoravaLayout.h"
#include "dorava/DoravaNest.h"
#include "dorava/TurnFabricDia.h"
#include "dorava/TwistDia.h"
#include "layout/Chain.h"
#include "layout/DesignReports.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/FitSteps.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelOffsets.h"
#include "sail/DesignModel.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"

namespace {

bool CrossOrFan(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut;
}

} // namespace

// A gore's luff runs into its foot corner, and the dorava model has no gaff, so the sail's gaff
// step never runs.
FitState NoFootLimit(const FitState& fit) {
  FitState free = fit;
  free.footLimitV = -std::numeric_limits<double>::infinity();
  return free;
}

void DoravaFitEndMoves(FitState& fit, FitPass& pass) {
  Panel3D* p = pass.panel;
  FlattenPanel(p);
  PlaceFlatPanel(fit);
  pass.tf = p->topFirst;
  pass.tl = p->topLast;
  pass.error = std::max(std::fabs(TopPt(p, pass.tf).flat.y), std::fabs(TopPt(p, pass.tl).flat.y));
  if (p->endMode == 0 || p->endMode == 3 || p->endMode == 4 || pass.strip) {
    MoveluffPoint(fit, pass.stuck);
    if (p->endMode != 3) MoveleechPoint(fit, pass.stuck);
    if (pass.stuck > 1 && !pass.strip) pass.stopped = 1;
  }
}

void DoravaFitIterations(FitState& fit, FitPass& pass, uint8_t& stopped, double& error) {
  do {
    ++pass.iteration;
    pass.panel->topFirst = pass.f0;
    pass.panel->topLast = pass.l0;
    DoravaFitEndMoves(fit, pass);
    SailFitRungMoves(fit, pass);
    SailFitReorder(pass);
  } while (SailFitGoesOn(pass));
  SailFitPassEnd(fit, pass);
  stopped = pass.stopped;
  error = pass.error;
}

void Doravadrawpanel(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (!view || !p || !p->developed) return;
  SailDrawPanelTriangles(view, p, flags);
  if (p->leftRoundCount > 0) SailDrawLeftEnd(view, p);
  if (p != PanelLayout.panels) SailDrawTopSeam(view, p, flags);
  SailDrawBottomRows(view, p);
  if (p->rightRoundCount > 0) SailDrawRightEnd(view, p);
  SailDrawPanelMarks(view, p, flags);
}

void DoravaMoveluffPoint(const FitState& fit, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p || p->kind != KindVertical) {
    SailMoveluffPoint(NoFootLimit(fit), stuck);
    return;
  }
  // The sail's branch for an end on the luff, taken whatever the end's u: the branch reads
  // u only to choose itself, and the end keeps its u on the surface.
  SurfacePoint& end = TopPt(p, p->topFirst).surface;
  const double u = end.u;
  end.u = 0;
  SailMoveluffPoint(fit, stuck);
  end.u = u;
  GetSurfacePoint(end.point, end.u, end.v);
}

void DoravaMoveleechPoint(const FitState& fit, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p || !CrossOrFan(p)) {
    SailMoveleechPoint(fit, stuck);
    return;
  }
  // The sail takes a cross-cut or fan panel's leech end at the top row's count.
  const int count = p->topCount;
  p->topCount = p->topLast;
  SailMoveleechPoint(fit, stuck);
  p->topCount = count;
}

void DoravaFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                        double tolerance) {
  stopped = 0;
  error = 0;
  FitPass pass;
  if (!SailFitPassStart(pass, shape, tolerance)) return;
  DoravaFitIterations(fit, pass, stopped, error);
}

void DoravaFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped) {
  if (SailFitLoopRounds(fit, shape, stopped)) SailFitLoopClose(fit, CurrentPanel(), stopped);
}

void DoravaFinishPanel(const FitState&, Panel3D*& p) {
  if (!p) return;
  ScaleRadialEdge(p);
  StraightenRowEnds(p);
  p->topEdgeEnd = p->topLast;
  SailFinishChecks(p);
  SailFinishRowEnds(p);
}

void FootTopRow(const FitState& fit) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const int first = p->topFirst, last = p->topLast;
  const bool sameRange = first == p->bottomFirst && last == p->bottomLast;
  const int span = std::max(last - first, 1);
  for (int i = first; i <= last; ++i) {
    const double u = sameRange ? BottomPt(p, i).surface.u : double(i - first) / span;
    TopPt(p, i).surface = SurfacePointAt(u, 0);
  }
  EvenTriangleOrder();
  FlattenPanel(p);
  FinishPanel(fit, p);
}

void DoravaFillOffsetsReport(const std::string& fileName, std::vector<std::string>& lines) {
  SailOffsetsReportHead(fileName, lines);
  // The report opens only with design panels, so the newest is there.
  const Panel3D* newest = PanelLayout.panels;
  lines.push_back("seam width :   " +
                  FormatOffsetValue(newest ? newest->allowances[AllowBottomOuter] : 0));
  SailOffsetsReportPanels(lines);
}

void FillDoravaVersions(ProgramVariants& set) {
  EngineVariants& e = set.engine;
  e.MoveluffPoint = DoravaMoveluffPoint;
  e.MoveleechPoint = DoravaMoveleechPoint;
  e.FitPanelPass = DoravaFitPanelPass;
  e.FitPanelLoop = DoravaFitPanelLoop;
  e.FinishPanel = DoravaFinishPanel;
  // The sail's head row has no gaff case left to differ by on a model without a gaff.
  e.HeadBottomRow = SailHeadBottomRow;
  // The main window asks for the turnovers before it lays the panels.
  e.EditTurnovers = ShowDoravaTurnovers;
  e.getTwistseam = DoravagetTwistseam;
  e.ShowTwistSeams = DoravaShowTwistSeams;
  set.drawing.drawpanel = Doravadrawpanel;
  set.reports.FillOffsetsReport = DoravaFillOffsetsReport;
  set.nest.AskGenerateNesting = DoravaAskGenerateNesting;
  set.nest.MakeNestList = DoravaMakeNestList;
}
