#pragma once
// How one design panel starts where the previous one ended, and the rows of the panels that
// do not come from a fit: the bottom row taken from the previous panel's top row or laid on
// the head or the leech, bottom points snapped to the leech's batten points, the top rows of
// vertical, radial and corner panels, the last panel that closes a group on the foot, the
// foot seam, walks along the interface curves, and the numbering of the finished list.
//
// Every builder works on the current panel (the list head); "previous" is the panel it was
// chained to.
#include <cstdint>

#include "layout/DesignPanel.h"
// SurfacePointAt, the surface point at (u, v) as the builders lay it.
#include "sail/Girths.h"

// Chaining.
void JoinBottomToPrevTop(const SurfacePoint& a, const InterfaceCurve& curve,
                         const Panel3D* previous);
// Numbers the list from its head (the newest panel is 1) and returns the count.
int NumberPanels();

// Row builders.
void BottomRowOnLeech(double firstV, double lastV);
void GetSquareHeadTopPts(double vEnd);
// The first bottom point after `low + 1` that lies below the leech point's v, or its nearer
// neighbour before it, becomes the leech point and carries the batten mark; nothing when
// the point is not strictly between vLow and vHigh or no bottom point lies below it.
void SnapBottomToLeechPoint(const SurfacePoint& leechPoint, int low, int high, double vLow,
                            double vHigh);
void CornerTopRow(const SurfacePoint& a, const SurfacePoint& b);
void GetLastTackClew();
void BuildFootSeam(bool noFootRound, DataPointList& list);
// The seam's points that run below the foot (a hair, near a gaff sail's tack) taken onto it.
void KeepFootSeamOnSail(DataPointList& list);
void FinishFootPanel(const FitState& fit, bool noFootRound);

// Walks. direction > 0 starts at the curve's first point, otherwise at its last.
bool FindInterfacePt(const SurfacePoint& p, bool byV, int32_t direction, InterfaceCurve& curve);
// The walk goes on from where the last search ended.
void UpdateCurveCursor(InterfaceCurve& curve);

// The sail program's versions of the shared routines (reached through the variants table).
void SailgetTopPts(Panel3D* previous);
void SailgetTwoTopPts(Panel3D* previous);
void SailHeadBottomRow();
void SailSetTopRowToPoint(double u, double v);
void SailVerticalTopRow(double u, double firstV, double lastV);
void SailParallelTopRow();
void SailRadialTopRow(const SurfacePoint& a, const SurfacePoint& b);
