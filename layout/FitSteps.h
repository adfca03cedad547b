#pragma once
// The named steps of the sail program's long versions of shared routines, so that another
// program's version composes them and states only where it differs.
//
// The fit pass (SailFitPanelPass, layout/Fit.h): a pass starts, then each iteration matches
// the ends at the foot, moves the ends, moves the inner points along their rungs and
// reorders, until the end test stops it; its end counts the iterations.
#include <array>
#include <cstdint>

#include "layout/DesignPanel.h"
#include "sail/LayoutState.h"

struct SplineRec;

// What one pass over the current panel holds from step to step.
struct FitPass {
  Panel3D* panel = nullptr;
  SplineRec* shape = nullptr; // the top edge's target shape; nil: the edge of the roll
  double tolerance = 0;
  uint8_t kind = 0;
  uint8_t code = 0;     // the layout code
  bool ordered = true;  // the triangle order is kept as it stands
  double smallStep = 0; // an inner point nearer its target than this stays
  double respace = 0;   // an error above this spaces the top row evenly again
  int f0 = 0, l0 = 0;   // the top row's first and last index at the start
  int tf = 0, tl = 0;   // the same after the foot matching, for the iteration
  // The top points as they were before the last move, for the secant step.
  std::array<RowPoint, MaxPanelEntries> previous;
  int16_t stuck = 0;
  bool orderChanged = false;
  bool strip = false;
  bool rungOverSecant = false;
  // A vertical panel ending on the luff keeps its top row's u rising towards the luff.
  bool raiseVerticalU = true;
  int iteration = 0;
  double error = 0;
  uint8_t stopped = 0;
};

// The pass's start on the current panel: its kind and layout, whether its triangle order is
// kept, the step sizes, the top row spaced evenly; false when there is no current panel.
bool SailFitPassStart(FitPass& pass, SplineRec* shape, double tolerance);
// The start without moving anything: the kind, layout, kept order and step sizes.
bool SailFitPassSetup(FitPass& pass, SplineRec* shape, double tolerance);
// The top row's first and last index put back; with ends at the foot the top points take the
// foot curve's.
void SailFitFootMatch(const FitState& fit, FitPass& pass);
// Developed and placed; the error at the two ends; the ends moved along the luff and the
// leech (MoveluffPoint, MoveleechPoint), the pass stopped when they stick.
void SailFitEndMoves(FitState& fit, FitPass& pass);
// The inner top points along their rungs toward the target, by the secant or the ratio step;
// the error is the largest distance left.
void SailFitRungMoves(const FitState& fit, FitPass& pass);
// The top row spaced evenly again when far out, the triangle order made once near.
void SailFitReorder(FitPass& pass);
// The end test: true while the pass goes on (at least 3 iterations, at most 12).
bool SailFitGoesOn(const FitPass& pass);
// The iterations counted into the fit state; stopped when an end stuck.
void SailFitPassEnd(FitState& fit, FitPass& pass);

// The steps of the sail program's placement of the developed current panel
// (SailPlaceFlatPanel, layout/Finish.h): each orients a panel of its kinds and gives the top
// point whose developed y becomes 0, or 0 when the panel was aligned to the fabric instead.
// Cross-cut and fan panels (a fan panel on its right end, a cross-cut one along its bottom or
// at the cross-cut angle); vertical panels by their end mode; radial panels (by their top, or
// turned to the desired angle); across strips by their orientation. Up strips and twist
// panels are oriented by their top and placed on their first top point.
int SailPlaceCrossOrFan(const FitState& fit, Panel3D* panel);
int SailPlaceVertical(Panel3D* panel);
int SailPlaceRadial(Panel3D* panel);
int SailPlaceAcrossStrip(const FitState& fit, Panel3D* panel);

// The steps of the sail program's move of the luff end (SailMoveluffPoint, layout/Fit.h),
// which takes the end towards the point the end factor `f` gives between it and the bottom
// row's: whether a panel's luff end moves at all; along the luff (cross-cut, fan and across
// strip panels, on a gaff sail round the gaff corner); a vertical panel's, up the luff or
// along the foot; along the vertical interface (radial clew panels, and the leech end of
// radial tack panels). `stuck` counts the moves held at their limit.
bool SailLuffEndMoves(const Panel3D* panel);
void SailMoveLuffEndAlongLuff(const FitState& fit, Panel3D* panel, SurfacePoint& end,
                              const SurfacePoint& bottom, double f);
void SailMoveLuffEndVertical(Panel3D* panel, int i, SurfacePoint& end, const SurfacePoint& bottom,
                             double f, int16_t& stuck);
void SailMoveEndAlongInterface(SurfacePoint& end, const SurfacePoint& bottom, double f,
                               int16_t& stuck);

// The fit loop (SailFitPanelLoop): its rounds of passes, with the question from the fifth on;
// false when the caller ends there (no current panel, or one pass asked for). Its close: the
// top row's straightness tested and a fitted panel finished (FinishPanel).
bool SailFitLoopRounds(FitState& fit, SplineRec* shape, uint8_t& stopped);
void SailFitLoopClose(FitState& fit, Panel3D* panel, uint8_t stopped);

// The finishing (SailFinishPanel, layout/Finish.h) after its row ends are straightened and
// the end of the top row's active range is set: the placement on the cloth, the inflexions,
// the straight-row test, the fabric and angle limits and the drawing; then the row ends'
// developed points tidied.
void SailFinishChecks(Panel3D* panel);
void SailFinishRowEnds(Panel3D* panel);
