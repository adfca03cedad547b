/*
 * Measures the modelled half of the sail by walking its centre line and edge and laying a seam
 * line between the points found. The girth functions first rebuild the layout's luff and leech
 * curves through HeadWalkedEdges, so whatever those curves held before is replaced. Lengths are in
 * mm, measured from the head. GetMouldArea needs no curves, as it samples the surface directly.
 */
#include "spinnaker/SpinGirths.h"

#include "core/Messages.h"
#include "core/Spline.h"
#include "layout/DesignPanel.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinModel.h"

namespace {

constexpr int GirthPoints = 20;

// The centre line and the edge as the layout's luff and leech curves, with running lengths,
// each walked from the head; their lengths.
void HeadWalkedEdges(double& centreLength, double& edgeLength) {
  // The centre line is u = 0 and the edge u = 1, both laid from v = 0 to v = 1. The total is the
  // running length of the last point, or 0 for an empty curve.
  GetSpinSurfaceLine(15, 0, true, 0, 0, 0, 1, Layout.luffCurve.points);
  GetSpinSurfaceLine(25, 0, true, 1, 0, 1, 1, Layout.leechCurve.points);
  const DataPointList& c = Layout.luffCurve.points;
  const DataPointList& e = Layout.leechCurve.points;
  centreLength = c.count > 0 ? c.points[c.count - 1].length : 0;
  edgeLength = e.count > 0 ? e.points[e.count - 1].length : 0;
  InitInterfaceWalk(Layout.luffCurve, -1);
  InitInterfaceWalk(Layout.leechCurve, -1);
}

double LineLength(SurfacePoint centre, SurfacePoint edge, uint8_t orientation,
                  DataPointList& line) {
  FitState fit;
  SeamLineBetween(fit, centre, edge, nullptr, line, orientation, KindAcrossStrip, GirthPoints);
  double length = 0;
  for (int i = 1; i < line.count; ++i)
    length += Distance3D(line.points[i - 1].point, line.points[i].point);
  return length;
}

} // namespace

void SpinEdgeLengths(double& centreLength, double& edgeLength) {
  HeadWalkedEdges(centreLength, edgeLength);
}

double GetMouldArea() {
  Point3D grid[11][21];
  // 200 cells cover the half, each split into two triangles along the same diagonal.
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 20; ++j)
      GetSurfacePoint(grid[i][j], i / 10.0, j / 20.0);
  double area = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 20; ++j)
      area += TriangleArea3D(grid[i][j], grid[i][j + 1], grid[i + 1][j]) +
              TriangleArea3D(grid[i + 1][j + 1], grid[i][j + 1], grid[i + 1][j]);
  // The foot round lies below the modelled foot.
  if (Spinnaker.FootRound.points) {
    // The spline's mean is taken as a fraction of the half foot: with a foot girth of 4000 and a
    // mean of 0.1, 2000 * 2000 * 0.1 adds 400,000 mm², which the doubling below makes 0.8 m².
    const double half = Spinnaker.FootGirth / 2;
    area += half * half * SplineMeanValue(Spinnaker.FootRound);
  }
  return 2 * area / 1e6;
}

double GetHalfGirth() {
  double centreLength = 0, edgeLength = 0;
  HeadWalkedEdges(centreLength, edgeLength);
  SurfacePoint edge, centre;
  if (!InterfaceLengthToUVPt(Layout.leechCurve, false, edge, edgeLength / 2))
    ShowMsg("1 in GetHalfGirth");
  if (!InterfaceLengthToUVPt(Layout.luffCurve, false, centre, centreLength / 2))
    ShowMsg("2 in GetHalfGirth");
  DataPointList line;
  return 2 * LineLength(centre, edge, 5, line);
}

double MeasureSpinGirth(DataPointList& line) {
  double centreLength = 0, edgeLength = 0;
  HeadWalkedEdges(centreLength, edgeLength);
  SurfacePoint edge, centre;
  // The position is a fraction of the edge: 0.25 of a 12,000 mm edge is 3,000 mm from the head.
  if (!InterfaceLengthToUVPt(Layout.leechCurve, false, edge, Spinnaker.girthLeechPos * edgeLength))
    ShowMsg("1 in GetHInterface");
  uint8_t orientation = 5;
  if (Spinnaker.girthMode) {
    // In this mode the centre end takes the edge point's v, so the centre line is not walked and
    // girthLuffPos has no effect.
    centre.u = 0;
    centre.v = edge.v;
    GetSurfacePoint(centre.point, centre.u, centre.v);
    orientation = 6;
  } else if (!InterfaceLengthToUVPt(Layout.luffCurve, false, centre,
                                    Spinnaker.girthLuffPos * centreLength)) {
    ShowMsg("2 in GetHInterface");
  }
  return LineLength(centre, edge, orientation, line);
}

std::string SpinAreaText(double mouldArea, double halfGirth) {
  constexpr double FeetPerMetre = 3.2808333333333333;
  // The half girth counts four times and the foot once: a luff of 15,000, half girth 8,000 and
  // foot 7,000 give 39,000 / 5 = 7,800, times 15,000 times 0.83, or 97.11 m².
  const double rated = 0.83 * Spinnaker.Luff * (4 * halfGirth + Spinnaker.FootGirth) / 5 / 1e6;
  return "\rmould area = " + RealToStr(2, mouldArea) + " sq.m, " +
         RealToStr(2, mouldArea * FeetPerMetre * FeetPerMetre) +
         " sq.ft  IRC area = " + RealToStr(2, rated) + " sq.m";
}
