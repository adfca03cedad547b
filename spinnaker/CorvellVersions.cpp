/*
 * Puts the spinnaker's routines into a table of program variants, so that code calling through the
 * table runs these. Each function overwrites just the entries it names and leaves the others as
 * they were, so the table has to be filled before them. No entry is written by two of the
 * functions, so they can run in any order among themselves, and running one again changes nothing.
 */
#include "spinnaker/CorvellVersions.h"

#include "sail/ProgramVariants.h"
#include "spinnaker/SpinLayoutOptions.h"
#include "spinnaker/SpinNest.h"
#include "spinnaker/SpinPanelDrawing.h"
#include "spinnaker/SpinPanels.h"
#include "spinnaker/SpinPatches.h"
#include "spinnaker/SpinReports.h"

void FillCorvellLayoutVersions(ProgramVariants& set) {
  // A reference, as a copy would take the assignments and leave the caller's set unchanged.
  EngineVariants& e = set.engine;
  e.OrientByRightEnd = SpinOrientByRightEnd;
  e.DesiredAngle = SpinDesiredAngle;
  e.PlaceFlatPanel = SpinPlaceFlatPanel;
  e.MoveluffPoint = SpinMoveluffPoint;
  e.MoveleechPoint = SpinMoveleechPoint;
  e.FitPanelPass = SpinFitPanelPass;
  e.FitPanelLoop = SpinFitPanelLoop;
  e.FinishPanel = SpinFinishPanel;
  e.SeamLineBetween = SpinSeamLineBetween;
  e.getTwoTopPts = SpingetTwoTopPts;
  e.getTopPts = SpingetTopPts;
  e.HeadBottomRow = SpinHeadBottomRow;
  e.RemoveInflexions = SpinRemoveInflexions;
  e.MakeClewSubGroup = SpinMakeClewSubGroup;
  e.VertMidGroupPass = SpinVertMidGroupPass;
  e.SelectPanelLayout = SpinSelectPanelLayout;
  e.RunPanelPrefDia = SpinRunPanelPrefDia;
  e.EditTurnovers = SpinEditTurnovers;
  e.EditOffsetPrefs = SpinEditOffsetPrefs;
  DrawingVariants& d = set.drawing;
  d.drawpanel = Spindrawpanel;
  d.DrawPanelInView = SpinDrawPanelInView;
  d.DrawPanelNumber = SpinDrawPanelNumber;
  d.DrawDataCurve = SpinDrawDataCurve;
  d.DrawInterfaces = SpinDrawInterfaces;
  d.FillPanel = SpinFillPanel;
  d.GetPanelOffsets = SpinGetPanelOffsets;
  d.LocatePointsInPanel = SpinLocatePointsInPanel;
  d.DrawPanelOffsetOutline = SpinDrawPanelOffsetOutline;
  d.ShowPanelOffsetValues = SpinShowPanelOffsetValues;
}

// Reaches into three parts of the table, engine, drawing and nest, because a patch is worked out,
// drawn and nested by separate code. Replacing only some of these entries would mix the
// spinnaker's patches with routines meant for another sail.
void FillCorvellDesignVersions(ProgramVariants& set) {
  EngineVariants& e = set.engine;
  e.GetPatchDirection = SpinGetPatchDirection;
  e.GetPlyLines = SpinGetPlyLines;
  e.MakeHeadPatchPly = SpinMakeHeadPatchPly;
  e.MarkPatchPly = SpinMarkPatchPly;
  e.MarkPatchPlies = SpinMarkPatchPlies;
  e.MarkAllPatchPlies = SpinMarkAllPatchPlies;
  e.FindPatchCorner = SpinFindPatchCorner;
  e.RunPatchDia = SpinRunPatchDia;
  e.ShowPatchValues = SpinShowPatchValues;
  e.ConstrainPatches = SpinConstrainPatches;
  e.ShowPatchControls = SpinShowPatchControls;
  e.SyncPatchFootEdit = SpinSyncPatchFootEdit;
  e.PatchDiaOrientateChange = SpinPatchDiaOrientateChange;
  DrawingVariants& d = set.drawing;
  d.DrawFanPlyOutline = SpinDrawFanPlyOutline;
  d.DrawPatchPly = SpinDrawPatchPly;
  d.DrawPatchControlMarks = SpinDrawPatchControlMarks;
  d.DrawPatchControlLine = SpinDrawPatchControlLine;
  d.DrawPatchSketch = SpinDrawPatchSketch;
  NestVariants& n = set.nest;
  n.MakeNestList = SpinMakeNestList;
  n.Routine = SpinRoutine;
  n.ColourDiaShape1MouseMove = SpinColourDiaShape1MouseMove;
}

// A routine has to fit the type of its entry, so a change to the parameters of a report shows up
// here when compiling.
void FillCorvellReportVersions(ProgramVariants& set) {
  ReportVariants& r = set.reports;
  r.FillDimensionsReport = SpinFillDimensionsReport;
  r.PrintPanelOffsets = SpinPrintPanelOffsets;
  r.PrintRowOffsets = SpinPrintRowOffsets;
  r.PrintBattenOffsets = SpinPrintBattenOffsets;
  r.PrintTurnoverLine = SpinPrintTurnoverLine;
}
