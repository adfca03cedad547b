#pragma once
// Measuring and walking along lines on the design surface (the luff, the leech, interface
// curves, girth lines): the point at a u or v, plane crossings, the point a length along a
// curve from its walk position, and the division of an edge into panels whose widths grow by
// a ratio. Every surface evaluation goes through the design-model routines.
#include <cstdint>

#include "core/maths.h"
#include "sail/LayoutState.h"

constexpr int EdgeDivisionSize = 200;

struct EdgeDivisionEntry {
  SurfacePoint seam; // the seam point
  Point3D curvePos;  // the curve's found point when the entry was made
  int16_t index = 0; // the curve entry passed
  double width = 0;  // of the panel that ends here; -1 for the first entry
};

struct EdgeDivisionTable {
  int16_t count = 0; // panels + 1
  EdgeDivisionEntry entries[EdgeDivisionSize];
};

// The point of the list whose v (byV) or u is a; k is the lower entry of the pair used.
void LineInterpInterData(const DataPointList& list, bool byV, bool straight, SurfacePoint& r,
                         int& k, double a);
// The last crossing of the list's polyline with the plane through p with normal n.
bool InterDataPlaneIntersectPt(const DataPointList& list, const Point3D& n, const Point3D& p,
                               Point3D& x);
// The first crossing, as a surface point with its running length.
bool FindCurveInterDataPlaneIntersect(const DataPointList& list, const Point3D& n, const Point3D& p,
                                      SurfacePoint& r);
bool InterfaceLengthToUVPt(InterfaceCurve& curve, bool straight, SurfacePoint& r, double length);
// The point between a and b whose 3-D distance from a is t |ab|.
void ExactUVPtFromLength(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode,
                         SurfacePoint& r, double t);
double FirstPanelWidth(double ratio, double n, double total);
double LastPanelWidth(double ratio, double n, double first, double total);
double RemainingLength(const InterfaceCurve& curve);
// Divides the curve from its found position into n panels graded by ratio, with fixedCount
// panels of no width at `position` (a fraction of the length); at most 199 panels.
void edgeCalc(const InterfaceCurve& curve, int fixedCount, EdgeDivisionTable& table,
              double position, double ratio, double n);
void GetGirthLength(const DataPointList& list, int i, int j, const Point3D& p, const Point3D& q,
                    double& length);
