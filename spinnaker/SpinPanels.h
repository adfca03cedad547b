#pragma once
// The spinnaker's versions of the layout engine's panel construction, reached through the
// variants table once the program's set holds them. The layout works on the modelled half:
// the luff curve is the centre line, the leech curve the edge, and at v = 1 every u gives
// the head point. Each version keeps the shared routine's contract (layout/Fit.h,
// layout/Finish.h, layout/Chain.h) and composes the shared steps where it can.
#include <cstdint>

#include "core/Spline.h"
#include "layout/DesignPanel.h"
#include "sail/LayoutState.h"

void SpinOrientByRightEnd(const FitState& fit);
void SpinDesiredAngle(Point2D& point);
void SpinPlaceFlatPanel(const FitState& fit);
void SpinMoveluffPoint(const FitState& fit, int16_t& stuck);
void SpinMoveleechPoint(const FitState& fit, int16_t& stuck);
void SpinFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                      double tolerance);
// The pass of a radial head panel: both rows fitted straight in the plane, each inner point
// onto its row's chord; at most 15 cycles. The first panel of its group keeps its bottom row.
void StraightenPanelPass(double& error, double tolerance);
void SpinFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped);
void SpinFinishPanel(const FitState& fit, Panel3D*& panel);
void SpinSeamLineBetween(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                         SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                         int32_t count);
void SpingetTwoTopPts(Panel3D* previous);
void SpingetTopPts(Panel3D* previous);
void SpinHeadBottomRow();
// A clew panel between the leech and a seam that meets the leech before the clew and runs
// on beside it ends where the seam meets the leech: the panel across the seam takes the
// leech from there to the clew, its row there laid on the leech. Every other panel is left
// as it is.
void EndClewPanelsAtLeech();
