#include "layout/LayoutVariants.h"

#include "layout/Chain.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "layout/PanelLines.h"
#include "layout/PanelsToNest.h"
#include "sail/ProgramVariants.h"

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
