#pragma once
// Contours: runs of curves that meet end to start. Numbering them, finding and orienting
// the outer one, merging smooth runs of line pieces, inside tests, and tracing closed
// shapes out of a tangle of loose curves. Unless a routine says otherwise the curves hold
// global points, so "first point" and "last point" are the ends of the point array.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

// One closed shape traced out of loose curves.
struct ClosedShape {
  Curve* curves = nullptr;
  uint8_t selfOverlap = 0; // its turning does not add up to one full turn
  RealRect box;            // cleared; filled by the caller
  ClosedShape* next = nullptr;
};

// Frees the shape records and the curves they hold.
void KillClosedShapeList(ClosedShape*& head);

int32_t NextContourNumber(const Panel2D* panel);
void CompactContourNumbers(Panel2D* panel);
void RenumberContours(Curve* first, int32_t start, double seamWidth);
bool IsContourClosed(Curve* list, int32_t contour, double tolerance, Curve*& first, Curve*& last);
bool GetContourBounds(int32_t contour, const Curve* list, Point2D& min, Point2D& max, double& area);
bool FindOuterContour(const Curve* list, int32_t& contour);
// The signed turns in degrees, each in (-180, 180], from each direction of a closed run to
// the next and from the last to the first: whole turns, anticlockwise positive.
double ClosedTurnSum(const Point2D* dirs, size_t count);
bool AntiClockwiseFirstCurve(const Curve* first, const Curve* last, bool useEnds);
void ReverseCurves(Curve*& head, Curve* last, bool useEnds);
bool FindNearestEnd(Curve* list, const Point2D& point, bool wantStart, double tolerance,
                    Curve*& curve);
void JoinCurvesIntoContours(Curve*& source, Curve*& target, int32_t& counter);
void ChainByNearestEnds(Curve*& source, Curve*& target);
void CombineLineCurves(Curve*& head, double angleDeg);
// The HP-GL flavour and seam width are preferences whose places in the preference record
// are not settled yet, so the reader hands them in.
void orderHPCurves(Curve* curves, Panel2D* panel, int flavour, double seamWidth);
void ShiftCurvesToOrigin(Curve* head);
bool NewInsidePanel(const Curve* list, const Point2D& point);
// NewInsidePanel's winding test over the points of a list laid out in one array, without
// its check of the list's first point.
bool PointsWindRound(const Point2D* points, size_t count, const Point2D& point);
bool PointInsideOutline(const Curve* list, const Point2D& point);
bool LineCurveMidpointInside(const Curve* curve, const Curve* contours, const Point2D& boxMin,
                             const Point2D& boxMax);

// Traces closed shapes out of `curves` (which ends empty): shapes go to the front of
// `shapes`, open chains and the rest to `target`. The curves that close in themselves are
// taken out of `target` at the end; they go to `dropped` when it is given, else they are
// freed.
void kivClosed(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance, Curve*& target,
               int32_t& counter, Curve** dropped = nullptr);
// The lists kivClosed takes and gives, as arrays in their order: a list of millions is then
// not walked again to find its curves.
struct KivOrders {
  std::vector<Curve*> source;  // given: the curves of `curves` in list order; used up
  std::vector<Curve*> target;  // made: the curves of `target` on return, in list order
  std::vector<Curve*> dropped; // made: the curves of `*dropped` on return, in list order
};
void kivClosed(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance, Curve*& target,
               int32_t& counter, Curve** dropped, KivOrders* orders);
// kivClosed with every search for nearby ends a walk over all the curves: the plain form
// that the tests hold kivClosed to.
void kivClosedByScan(Curve*& curves, bool cutOnly, ClosedShape*& shapes, double tolerance,
                     Curve*& target, int32_t& counter, Curve** dropped = nullptr);
