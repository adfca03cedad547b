/*
 * Starts the shared layout state and serves its curves: one call sets where a walk along a curve
 * begins, another cuts a curve's polyline with a plane and records the cut as the curve's found
 * position.
 */
#include "sail/LayoutState.h"

#include "core/Messages.h"

LayoutState Layout;

void InitLayoutState() {
  Layout = LayoutState{};
  const double positions[5] = {0.5, 0.7, 0.85, 0.9, 0.5};
  for (int i = 0; i < 5; ++i) {
    Layout.settings[i].luffPosition = positions[i];
    Layout.settings[i].leechPosition = positions[i];
  }
}

void InitInterfaceWalk(InterfaceCurve& curve, int32_t direction) {
  int count = curve.points.count;
  if (count <= 0) return;
  curve.direction = direction;
  // Entries count from 1 and the array from 0, hence the index - 1 below.
  int index = direction > 0 ? 1 : count;
  curve.walkIndex = curve.foundIndex = static_cast<uint16_t>(index);
  curve.walkPoint = curve.foundPoint = curve.points.points[index - 1].point;
}

bool FindCurvePlaneIntersect(InterfaceCurve& curve, const Point3D& normal,
                             const Point3D& planePoint, SurfacePoint& result) {
  const DataPointList& list = curve.points;
  if (list.count < 2) {
    ShowMsg("1 in FindCurve PlaneIntersect");
    if (list.count == 1) result = list.points[0];
    return false;
  }
  int i = 2;
  // i is the 1-based end of the segment; stopping at list.count leaves the last segment when no
  // earlier end is positive.
  while (i < list.count && DotDiff3D(normal, planePoint, list.points[i - 1].point) <= 0)
    ++i;
  const SurfacePoint& a = list.points[i - 2];
  const SurfacePoint& b = list.points[i - 1];
  double t = 0;
  bool crossed = PlaneCrossParam3D(a.point, b.point, normal, 4, planePoint, t);
  if (!crossed) t = 0;
  result.u = a.u + t * (b.u - a.u);
  result.v = a.v + t * (b.v - a.v);
  result.length = a.length + t * (b.length - a.length);
  result.point = Interpolate3D(a.point, b.point, t);
  curve.foundIndex = static_cast<uint16_t>(i - 1);
  curve.foundPoint = result.point;
  return crossed;
}
