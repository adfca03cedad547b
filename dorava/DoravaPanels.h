#pragma once
// The dorava program's versions of the layout engine's panel-construction routines, for its
// set of the variants table (sail/ProgramVariants.h). Each keeps the shared routine's
// contract; they differ where a gore or a hypar has no foot to clip to, no gaff and no
// battens, and where its panels end on rounds of their own. The tent program finishes its
// panels with the dorava's FinishPanel.
#include <cstdint>
#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "sail/LayoutState.h"

struct FitPass;
struct ProgramVariants;
struct SplineRec;
struct ViewRec;

// The ends of a panel are drawn exactly when it has end-round points of that side, and the
// newest panel (the list head) has no top seam yet.
void Doravadrawpanel(ViewRec* view, Panel3D* panel, uint32_t flags);
// Cross-cut, fan and across-strip panels slide their luff end with no lower limit on v; a
// vertical panel's luff end is taken as lying on the luff whatever its u.
void DoravaMoveluffPoint(const FitState& fit, int16_t& stuck);
// The leech end is always the panel's last top index.
void DoravaMoveleechPoint(const FitState& fit, int16_t& stuck);
// The fit state with no lower limit on a luff end's v.
FitState NoFootLimit(const FitState& fit);
// The pass's end moves: developed and placed, the larger of the two end errors (neither left
// out for an end at the foot), then the ends moved along the luff and the leech.
void DoravaFitEndMoves(FitState& fit, FitPass& pass);
// A started pass's iterations (end moves, rung moves, reorder) to its end test, and its end.
void DoravaFitIterations(FitState& fit, FitPass& pass, uint8_t& stopped, double& error);
// No clipping at the foot: both end errors always count, and the ends move for every kind.
void DoravaFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                        double tolerance);
void DoravaFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped);
// The row ends straightened and the top row's active range ended at its last index for
// every kind; no batten step.
void DoravaFinishPanel(const FitState& fit, Panel3D*& panel);
// The current panel's top row laid along the foot (v = 0), straight above the bottom points
// when both rows share their first and last indices, else evenly in u; then developed and
// finished, and its developed flag cleared for its next use.
void FootTopRow(const FitState& fit);

// The offsets report with the newest panel's seam width where the sail shows its turnovers.
void DoravaFillOffsetsReport(const std::string& fileName, std::vector<std::string>& lines);

// Puts the dorava's versions in place of the entries the set holds; a start-up fills the
// sail's set first.
void FillDoravaVersions(ProgramVariants& set);
