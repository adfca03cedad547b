#include "layout/LayoutVariants.h"

#include <algorithm>
#include <cmath>

#include "layout/Chain.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "layout/PanelLines.h"
#include "layout/PanelsToNest.h"
#include "layout/VertMid.h"
#include "sail/MouldDias.h"
#include "sail/ProgramVariants.h"

namespace {

// The round display's edge: each point's distance along the edge's chord and its offset
// from it, the leech's negated so that a round shows the same way on both edges.
int LayoutRoundEdge(bool luff, bool flattened, Point2D* points, int capacity) {
  EdgeRecords r;
  int n = std::min(capacity, EdgeRecordCount);
  if (flattened) {
    DevelopedEdgeCurve(r, luff);
    for (int i = 0; i < n; ++i)
      points[i] = {r[i].x, r[i].y};
    return n;
  }
  int throat = 0;
  FlattenEdgeStrip(luff, 0.1, throat, r);
  Point2D d{r[EdgeRecordCount - 1].x - r[0].x, r[EdgeRecordCount - 1].y - r[0].y};
  double l = std::hypot(d.x, d.y);
  if (l <= 0) return 0;
  d = {d.x / l, d.y / l};
  for (int i = 0; i < n; ++i) {
    Point2D q{r[i].x - r[0].x, r[i].y - r[0].y};
    double offset = d.x * q.y - d.y * q.x;
    points[i] = {d.x * q.x + d.y * q.y, luff ? offset : -offset};
  }
  return n;
}

} // namespace

bool FillSailLayoutVariants() {
  static const bool filled = [] {
    ProgramVariants& sail = SailProgramVariants();
    EngineVariants& e = sail.engine;
    e.OrientByRightEnd = SailOrientByRightEnd;
    e.DesiredAngle = SailDesiredAngle;
    e.PlaceFlatPanel = SailPlaceFlatPanel;
    e.MoveluffPoint = SailMoveluffPoint;
    e.MoveleechPoint = SailMoveleechPoint;
    e.FitPanelPass = SailFitPanelPass;
    e.FitPanelLoop = SailFitPanelLoop;
    e.FinishPanel = SailFinishPanel;
    e.SeamLineBetween = SailSeamLineBetween;
    e.SpaceTopRowEvenly = SailSpaceTopRowEvenly;
    e.RemoveInflexions = SailRemoveInflexions;
    e.getTwoTopPts = SailgetTwoTopPts;
    e.getTopPts = SailgetTopPts;
    e.HeadBottomRow = SailHeadBottomRow;
    e.SetTopRowToPoint = SailSetTopRowToPoint;
    e.VerticalTopRow = SailVerticalTopRow;
    e.ParallelTopRow = SailParallelTopRow;
    e.RadialTopRow = SailRadialTopRow;
    e.getTwistseam = SailgetTwistseam;
    e.SelectPanelLayout = SailSelectPanelLayout;
    e.EditTurnovers = SailEditTurnovers;
    e.EditVertMid = SailEditVertMid;
    RoundEdgeSource = LayoutRoundEdge;
    DrawingVariants& d = sail.drawing;
    d.drawpanel = Saildrawpanel;
    d.DrawPanelInView = SailDrawPanelInView;
    d.DrawPanelNumber = SailDrawPanelNumber;
    d.DrawDataCurve = SailDrawDataCurve;
    d.DrawInterfaces = SailDrawInterfaces;
    d.FillPanel = SailFillPanel;
    d.GetPanelOffsets = SailGetPanelOffsets;
    d.LocatePointsInPanel = SailLocatePointsInPanel;
    sail.nest.MakeNestList = SailMakeNestList;
    sail.nest.AskGenerateNesting = SailAskGenerateNesting;
    return true;
  }();
  return filled;
}
