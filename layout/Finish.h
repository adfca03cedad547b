#pragma once
// Placing a developed panel on the cloth and finishing it: the turns that give it its
// threadline, the slide across the roll so that it uses the roll's width, the shift to its
// left end and reference point, and the last steps of every fitted panel (side lengths,
// run-outs, batten points at the leech, inflexions, straight rows, the fabric and angle
// limits, drawing, the ends).
//
// The placement reads where the fit left the panel's ends (FitState); the fit and the
// finishing hand it on, so neither works from what the other left behind.
#include "layout/DesignPanel.h"

// Turns and shifts of the developed points of both rows and both round arrays.
void RotateFlatPanel(Panel3D* panel, double cos, double sin);
void ShiftFlatPanelX(Panel3D* panel, double d);
void ShiftFlatPanelY(Panel3D* panel, double d);
double MinFlatX(const Panel3D* panel);
void ShiftToZeroX(Panel3D* panel);
void MaxBottomY(const Panel3D* panel, double& y);
void MinTopY(const Panel3D* panel, double& y);

void OrientByBottom(Panel3D* panel);
void OrientByTop(Panel3D* panel);
void OrientByMiddle(Panel3D* panel);
void OrientByLeftEnd(Panel3D* panel);
// Degrees: the cross-cut rotation at the v of the panel's top last point.
double CrossRotateAngle(const Panel3D* panel);
// Degrees: the direction the cross-cut reference edge gives.
double CrossRefDirection(const FitState& fit, const Panel3D* panel);
void RotateCrossPanel(const FitState& fit, Panel3D* panel);

void OrientFlatPanel(Panel3D* panel);
void AlignPanelToFabric(Panel3D* panel, double margin);
void CheckPanelLimits(Panel3D* panel);
// While one lives, CheckPanelLimits keeps its findings on the panel instead of showing them:
// a panel has its number only when the layout is built (the newest is 1).
class DeferPanelLimits {
public:
  DeferPanelLimits();
  ~DeferPanelLimits();
  DeferPanelLimits(const DeferPanelLimits&) = delete;
  DeferPanelLimits& operator=(const DeferPanelLimits&) = delete;
};
// A fit that no longer gains left the panel `error` off its target and finished it as it
// stands: said at once, or with the limits when they wait.
void NoteUnfittedPanel(Panel3D* panel, double error);
// The panels of the list that passed a limit at their last check, in one message that names
// each by its number; the first time in a run a kind of panel passes the fabric width, the
// message also says which setting widens the cloth or narrows that panel. The panels a fit
// left off their target follow. Clears the findings. A program with dialogs of its own gives
// `advice`, the words for a too-wide panel: each text then follows every message that has a
// panel it names.
using PanelWidthAdvice = const char* (*)(const Panel3D* panel);
void ReportPanelLimits(PanelWidthAdvice advice = nullptr);
// row 0 the bottom row, 1 the top row.
void TestStraightRow(Panel3D* panel, int row);
void StraightenRowEnds(Panel3D* panel);
void InstallBattenPoints(Panel3D*& panel);

// The sail program's versions of the shared routines (reached through the variants table).
void SailOrientByRightEnd(const FitState& fit);
void SailDesiredAngle(Point2D& point);
void SailPlaceFlatPanel(const FitState& fit);
void SailRemoveInflexions(Panel3D* panel);
void SailFinishPanel(const FitState& fit, Panel3D*& panel);
