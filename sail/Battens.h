#pragma once
// The battens of the sail and the roach curve they define: each batten fixes one leech point
// (its position along the straight leech and its roach) and a straight batten line into the
// sail, for a length or all the way to the luff.
#include <cstdint>

#include "core/maths.h"

// The leech length that batten positions, roaches and the roach curve are fractions of.
double BattenLeechLength();
// Measures the surface leech for BattenLeechLength where the straight one does not serve;
// the batten editor takes it when it opens.
void TakeBattenLeechLength();
Point2D StraightLeechPoint(double x);
// Roach-curve point k (1-based) in the sail plane, its roach times factor.
Point2D RoachLeechPoint(int k, double factor);
void BattenToRoachSpline();
void RoachFromCurve(int k);
void RoachFromCurveAll();
void PositionFromCurve(int k);
// The inner end of batten i's line from its leech point and the luff height where that line
// meets the luff line; false when a full-length batten's line misses the luff.
bool BattenAngleToLuffPos(const DataPointList& luffLine, int i, const Point2D& leechPoint,
                          Point2D& innerEnd, double& luffV);
void FullLengthBattenLength(int i);
void UpdateFullLengthBattens();
void InsertBattenRecord(int i);
void DeleteBattenRecord(int i);
// The evenly spaced default set of n battens (1 to 15) that the evenly-spaced-battens dialog
// asks for.
void InstallBattens(int n, bool fullLength);
void ChangeRoachReference(bool toBack);
void ScaleBattenLengths(double factor);
double RoachSegmentLength(int k);
