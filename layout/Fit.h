#pragma once
// Fitting the current design panel (the list head) to the cloth: its top row's points are
// moved on the design surface until the developed, placed panel has its top edge on the
// edge of the roll (y = 0) or on a given shape. The ends slide along the luff, the leech, the
// foot or an interface; the inner points along their rungs. Also the seam-line builder that
// fits a temporary strip between two surface points, and the small top-row builders of the
// generators.
//
// The fit state (where the ends reached the foot, the one-pass mode, ...) is the caller's
// and is handed to every routine that reads or sets it.
#include <cstdint>

#include "core/Spline.h"
#include "layout/DesignPanel.h"

// The factors of one move, held to their ranges: the secant step's (0.5 .. 1.5), the ratio
// step's (0.7 .. 1.3) and an end move's (-1 .. 0.7; 0 when the two y are equal).
double SecantFactor(double previousY, double y, double target);
// Whether the secant's own factor lies in its range, so that the hold changes nothing.
bool SecantInRange(double previousY, double y, double target);
double RatioFactor(double facingBottomY, double y, double target);
double EndFactor(double topY, double bottomY);

void SpreadTopRowUV(const SurfacePoint& a, const SurfacePoint& b);
// Top point n goes to 2n - 1 and the places between take the midpoints; false (with a
// message) when the panel cannot hold the doubled row.
bool DoubleTopRow();
void FollowBottomTopRow(const SurfacePoint& a, const SurfacePoint& b);
bool TopPtFromEdgeLength(InterfaceCurve& curve, int i, double length);
void GetGeo(int i, double factor);
void GetGeoRow(FitState& fit, double factor);
// Both grow the rows by one entry; false (with a message) when the panel is full.
bool ClipFootFirstPoint();
bool ClipFootLastPoint();
void TopRowToCurve(const Panel3D* panel, DataPointList& list);
// Moves the curve's walk to its point at the u (or v) and returns that point; a curve not laid
// yet leaves the end where it is on the surface, at the new parameter.
SurfacePoint WalkCurveTo(InterfaceCurve& curve, bool byV, double value, const SurfacePoint& end);
// The current panel's top row replaced by a seam line fitted between its first and last top
// points (an up strip, orientation 2), and the panel developed again.
void RefitTopSeam(FitState& fit);
bool FlatPtTo3D(const Point2D& p, int i, Point3D& result);

// The sail program's versions of the shared routines (reached through the variants table).
void SailMoveluffPoint(const FitState& fit, int16_t& stuck);
void SailMoveleechPoint(const FitState& fit, int16_t& stuck);
void SailFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                      double tolerance);
void SailFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped);
void SailSpaceTopRowEvenly(bool gaffHead);
void SailSeamLineBetween(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                         SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                         int32_t count);
// The seam line's steps with its last ones chosen: a fineOffset above 0 fits the strip once
// more with that strip offset before its row is taken; pinKnots puts the shape's knots on the
// line for the developers (with the diagnostics on).
void SeamLineBetweenSteps(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                          SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                          int32_t count, double fineOffset, bool pinKnots);
