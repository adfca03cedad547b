#pragma once
// The tent program's versions of the layout engine's panel-construction routines, for its set
// of the variants table (sail/ProgramVariants.h). Each keeps the shared routine's contract. A
// tent has no foot to clip to, no gaff and no battens; its vertical panels run from the ring
// round the pole top down to the ground and may be shaped on both seams; its panels are
// finished, laid in twist seams, reported and nested with the dorava's versions.
#include <cstdint>
#include <vector>

#include "layout/DesignPanel.h"
#include "sail/LayoutState.h"

struct EdgeDivisionTable;
struct PanelGroupRec;
struct ProgramVariants;
struct SplineRec;
struct ViewRec;

// The left end only for radial-head panels; the right end always.
void Tentdrawpanel(ViewRec* view, Panel3D* panel, uint32_t flags);
// Without the flag vertical panels get equal v steps, as radial-head panels do.
void TentSpaceTopRowEvenly(bool flag);
// A vertical panel's luff end stays; cross-cut, fan and across-strip ends slide with no lower
// limit on v.
void TentMoveluffPoint(const FitState& fit, int16_t& stuck);
// Always the last top index. Vertical and radial-head ends walk the first interface curve in
// u and stop at u = 0, the stall count rising each time.
void TentMoveleechPoint(const FitState& fit, int16_t& stuck);
// The dorava's pass (no foot clipping), with vertical panels keeping their triangle order and
// the sail's step limits, no order rebuilt at the start and no u raised along the row.
void TentFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                      double tolerance);
// With "shape both sides" a vertical panel's round refits its top seam instead of a pass.
void TentFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped);
// The sail's seam line fitted once more with the strip offset 0.1 before its row is taken.
void TentSeamLineBetween(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                         SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                         int32_t count);
// Both without a triangle-order rebuild, finished with the dorava's FinishPanel.
void TentSetTopRowToPoint(double u, double v);
void TentVerticalTopRow(double u, double firstV, double lastV);
// Does nothing.
void TentParallelTopRow();
// Radial-clew panels: the inner top points keep their v and take the blended bottom-row u
// plus the weighted end offset.
void TentRadialTopRow(const SurfacePoint& a, const SurfacePoint& b);

// The tent's group record has one side: the second side's number and ratio are always the
// first's.
void TentCopyToSecondSide(PanelGroupRec& group);
// The "Vertical middle" dialog with the second side's widths captioned "start=" and "finish=".
bool TentEditVertMid(PanelGroupRec* group, InterfaceCurve* upper, InterfaceCurve* lower,
                     EdgeDivisionTable* upperTable, EdgeDivisionTable* lowerTable);
// The shared pass with 21-point rows, each bottom row the previous top row, the top row laid
// by RadialTopRow and a ring of no radius handled.
bool TentVertMidGroupPass(int32_t key, uint8_t subtype, InterfaceCurve& upper,
                          InterfaceCurve& lower, const std::vector<SurfacePoint>* edgePoints,
                          double upperAllowance, double lowerAllowance, uint8_t closeAtLuff,
                          bool& more);
// With "shape both sides" a vertical panel's top row is magnified like its bottom row.
void TentDrawPanelOffsetOutline(ViewRec* view, const Panel3D* panel, double scale, bool triangles);
// The dialog's controls of one side (the form file defines it).
void TentShowVertMidControls();

// Puts the tent's versions in place of the entries the set holds; a start-up fills the
// sail's set first.
void FillZeraVersions(ProgramVariants& set);
