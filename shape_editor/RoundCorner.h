#pragma once
// Rounding and chamfering a corner of a panel: the end of one curve meeting the start of the
// next is replaced by an arc, a B-spline corner or a straight chamfer, both curves cut back to
// where the new piece meets them. The geometry runs on line curves in panel coordinates; the
// curves get their chord-local form back at the end.
#include <cstdint>
#include <vector>

#include "core/Curves.h"
#include "core/maths.h"

constexpr int CornerChamfer = 0;
constexpr int CornerArc = 1;
constexpr int CornerBSpline = 2;

// What the radius dialog is shown with and gives back.
struct RadiusDialogRequest {
  int kind = CornerArc;
  int measure = 0;
  double size = 100;
  // Largest arc radius, tangent distance, arc depth, chamfer length and chamfer depth.
  double largest[5] = {0, 0, 0, 0, 0};
  bool withDelete = true;
  bool deletePressed = false;
};
// The largest of the five that belongs to a kind and measure.
double LargestCornerSize(const RadiusDialogRequest& r, int kind, int measure);
// The radius dialog's run routine: true on OK.
bool ShowRadiusDialog(RadiusDialogRequest& request);

// Where a circle touches the joined points before and after the corner; segments 1-based.
struct CircleContact {
  int32_t segment1 = 0;
  double param1 = 0;
  int32_t segment2 = 0;
  double param2 = 0;
  Point2D touch1;
  Point2D touch2;
  Point2D centre;
};

// The corner at the current end of the current curve (curve1 ends where curve2 starts).
bool FindCorner(Curve* current, bool atStart, Curve*& curve1, Curve*& curve2);
// The five largest sizes of the corner between two chord-local curves.
void CornerLargestSizes(const Curve* curve1, const Curve* curve2, double largest[5],
                        double& bulgeSign);

bool RoundCorner(Curve* current, bool atStart, bool narrowSeams);

// The geometry below works on curves whose points are global (PrepareSideForRound).
// The points of curve1 and then those of curve2 after the corner, steps of 0.1 mm or less
// left out; cornerIndex is the corner's 1-based place. Sized to hold both curves.
void GetEnvelopeCurveOfNonZeroLengths(const Curve* curve1, const Curve* curve2, int32_t& capacity,
                                      int32_t& cornerIndex, int32_t& count,
                                      std::vector<Point2D>& points);
bool slideCircle(const std::vector<Point2D>& points, int32_t count, int32_t cornerIndex, int side,
                 double radius, CircleContact& contact);
void truncateArray(const std::vector<Point2D>& points, int32_t count, const CircleContact& c,
                   Curve* curve2, Curve* curve1);
bool ArcCornerByRadius(Curve* curve1, Curve* curve2, double radius, CircleContact& contact);
bool ArcTwoCurves(Curve* curve1, Curve* curve2, bool byDepth, double target, double& radius,
                  CircleContact& contact);
bool ChamferBySideLength(Curve* curve1, Curve* curve2, double length);
bool ChamferByMeasure(Curve* curve1, Curve* curve2, bool byDepth, double target);
// segment: the 1-based number of the first point of the segment the point lies on.
bool PointAlongCurve(const Curve* curve, bool fromStart, double distance, int32_t& segment,
                     Point2D& point, double& fraction, double& length);
void truncateCurves(int32_t index1, int32_t index2, const Point2D& cut1, Curve* curve2,
                    Curve* curve1, const Point2D& cut2);
// The signed radius of a three-point arc side (0 for other curves); chord-local points.
double ArcSideRadius(const Curve* curve);
double PrepareSideForRound(Curve*& head, Curve*& curve);
void RestoreArcSide(Curve*& head, Curve*& curve, double radius);
