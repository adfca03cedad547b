/*
 * Connects the sail program's own functions to the tables and hooks through which shared code
 * calls them. FillSailLayoutVersions writes the engine, drawing, report and nesting entries into
 * the caller's set, and LinkLayoutToMouldDialogs hands over two local functions, one that supplies
 * an edge's round as points and one that makes a panel from a chord. Both steps only store
 * functions; the geometry is worked out when a function is called.
 */
#include "layout/LayoutVariants.h"

#include <algorithm>
#include <cmath>

#include "layout/Chain.h"
#include "layout/DesignReports.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "layout/PanelLines.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "layout/Radial.h"
#include "layout/VertMid.h"
#include "sail/DesignModel.h"
#include "sail/MouldDias.h"
#include "sail/ProgramVariants.h"

namespace {

// The round display's edge: each point's distance along the edge's chord and its offset
// from it, the leech's negated so that a round shows the same way on both edges.
int LayoutRoundEdge(bool luff, bool flattened, Point2D* points, int capacity) {
  EdgeRecords r;
  // The caller's array limits the points written, but the edge itself is still worked out in full.
  int n = std::min(capacity, EdgeRecordCount);
  if (flattened) {
    DevelopedEdgeCurve(r, luff);
    for (int i = 0; i < n; ++i)
      points[i] = {r[i].x, r[i].y};
    return n;
  }
  int throat = 0;
  FlattenEdgeStrip(luff, 0.1, throat, r);
  // The chord runs to the last record, not to the last point returned, so a small capacity does
  // not change the offsets.
  Point2D d{r[EdgeRecordCount - 1].x - r[0].x, r[EdgeRecordCount - 1].y - r[0].y};
  double l = std::hypot(d.x, d.y);
  // Ends that coincide give no direction to measure from and would mean dividing by zero, so no
  // points are returned.
  if (l <= 0) return 0;
  d = {d.x / l, d.y / l};
  for (int i = 0; i < n; ++i) {
    Point2D q{r[i].x - r[0].x, r[i].y - r[0].y};
    // The cross product with the unit chord gives the offset and the dot product the distance
    // along it. For a chord from (0, 0) to (0, 10), the point (2, 5) lies 5 along with an offset
    // of -2, so the luff gives (5, -2) and the leech (5, 2).
    double offset = d.x * q.y - d.y * q.x;
    points[i] = {d.x * q.x + d.y * q.y, luff ? offset : -offset};
  }
  return n;
}

// The chord window's diagnostics panel: the chord at v as a strip of no width, laid flat,
// with the luff's place on it marked, so the developed chord can be looked at in the views.
void LayoutChordPanel(double v) {
  constexpr int n = 48;
  PanelGroupRec group;
  group.kind = KindUpStrip;
  group.key = 1;
  Panel3D* p = NewPanel(n, group);
  p->bottomCount = p->bottomLast = p->topCount = p->topLast = n;
  // Rows count from 1, so u runs from 0 at point 1 to 1 at point 48. The top row is a copy of the
  // bottom one, which gives the strip no width.
  for (int i = 1; i <= n; ++i) {
    RowPoint& b = BottomPt(p, i);
    b.surface.u = double(i - 1) / (n - 1);
    b.surface.v = v;
    GetSurfacePoint(b.surface.point, b.surface.u, v);
    TopPt(p, i) = b;
  }
  EvenTriangleOrderOf(p);
  FlattenPanel(p);
  // Point 1 has u = 0, the luff end. The mark uses its flat position, so the panel has to be
  // flattened first.
  const RowPoint& luff = BottomPt(p, 1);
  AddPanelMark(p, 0, luff.surface.point, 0, 0, 0, 0, 0, 0, 0, luff.flat);
}

} // namespace

// Only the entries named here are set; anything else in the set keeps the value it came with.
void FillSailLayoutVersions(ProgramVariants& set) {
  EngineVariants& e = set.engine;
  e.OrientByRightEnd = SailOrientByRightEnd;
  e.DesiredAngle = SailDesiredAngle;
  e.PlaceFlatPanel = SailPlaceFlatPanel;
  e.MoveluffPoint = SailMoveluffPoint;
  e.MoveleechPoint = SailMoveleechPoint;
  e.FitPanelPass = SailFitPanelPass;
  e.FitPanelLoop = SailFitPanelLoop;
  e.FinishPanel = SailFinishPanel;
  e.SeamLineBetween = SailSeamLineBetween;
  e.getTwoTopPts = SailgetTwoTopPts;
  e.getTopPts = SailgetTopPts;
  e.HeadBottomRow = SailHeadBottomRow;
  e.SpaceTopRowEvenly = SailSpaceTopRowEvenly;
  e.SetTopRowToPoint = SailSetTopRowToPoint;
  e.VerticalTopRow = SailVerticalTopRow;
  e.ParallelTopRow = SailParallelTopRow;
  e.RadialTopRow = SailRadialTopRow;
  e.RemoveInflexions = SailRemoveInflexions;
  e.MakeClewSubGroup = SailMakeClewSubGroup;
  e.VertMidGroupPass = SailVertMidGroupPass;
  e.getTwistseam = SailgetTwistseam;
  e.ShowTwistSeams = SailShowTwistSeams;
  e.SelectPanelLayout = SailSelectPanelLayout;
  e.RunPanelPrefDia = SailRunPanelPrefDia;
  e.EditTurnovers = SailEditTurnovers;
  e.EditOffsetPrefs = SailEditOffsetPrefs;
  e.ShowVertMidControls = SailShowVertMidControls;
  e.CopyToSecondSide = SailCopyToSecondSide;
  e.EditVertMid = SailEditVertMid;
  DrawingVariants& d = set.drawing;
  d.drawpanel = Saildrawpanel;
  d.DrawPanelInView = SailDrawPanelInView;
  d.DrawPanelNumber = SailDrawPanelNumber;
  d.DrawDataCurve = SailDrawDataCurve;
  d.DrawInterfaces = SailDrawInterfaces;
  d.FillPanel = SailFillPanel;
  d.GetPanelOffsets = SailGetPanelOffsets;
  d.LocatePointsInPanel = SailLocatePointsInPanel;
  d.DrawPanelOffsetOutline = SailDrawPanelOffsetOutline;
  d.ShowPanelOffsetValues = SailShowPanelOffsetValues;
  ReportVariants& r = set.reports;
  r.FillDimensionsReport = SailFillDimensionsReport;
  r.FillOffsetsReport = SailFillOffsetsReport;
  r.PrintPanelOffsets = SailPrintPanelOffsets;
  r.PrintRowOffsets = SailPrintRowOffsets;
  r.PrintBattenOffsets = SailPrintBattenOffsets;
  r.PrintTurnoverLine = SailPrintTurnoverLine;
  set.nest.AskGenerateNesting = SailAskGenerateNesting;
  set.nest.MakeNestList = SailMakeNestList;
}

void LinkLayoutToMouldDialogs() {
  RoundEdgeSource = LayoutRoundEdge;
  ChordPanelSource = LayoutChordPanel;
}
