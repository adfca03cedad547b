#pragma once
// The curves of one panel made ready for the frame layer: polylines in sheet coordinates,
// true arcs, the fixed marks of crosses, check marks and edge marks along the outline, and
// point runs cut with the blade rules (cut under at corners, partial cutting).
#include <cstdint>
#include <vector>

#include "core/maths.h"
#include "panels/ReduceRuns.h"

struct Curve;
struct Panel2D;

constexpr uint8_t PlotCurveArc = 1;
constexpr uint8_t PlotCurvePolyline = 2;
constexpr uint8_t PlotCurveCross = 3;
constexpr uint8_t PlotCurveCircle = 4;

// A point run entry: the point, a segment kind (0 = cut with the blade rules) and a corner
// marker (negative = corner; -2 = the blade lifts and turns there).
using PlotRun = std::vector<RunEntry>;

// The curve's sheet points (panel points taken to the sheet), for line, spline and
// basis-fit curves.
std::vector<Point2D> SheetPointsOfCurve(const Panel2D* panel, Curve* curve);
// A line curve (type 2) holding these global points.
Curve* NewPlotLineCurve(const std::vector<Point2D>& points, const Curve* like);

// A spline of the arc kind (three points, the middle one off the chord) is a circular arc;
// its centre in sheet coordinates (panel points taken to the sheet when a panel is given).
bool SplineArcCentre(const Panel2D* panel, const Curve* curve, Point2D& centre);
// With allowArcs, a spline arc comes back as kind 1 (its centre, start and end, no plot
// curve) and a circle as kind 4; otherwise both as polylines.
void GetPlotCurve(const Panel2D* panel, Curve* curve, Curve*& plotCurve, uint8_t allowArcs,
                  double& speedFactor, Point2D& arcCentre, Point2D& end, Point2D& start,
                  uint8_t& kind);
// Rounds the bends of a smoothed line curve (its points global) with a few points on the
// parabola through each bend and its neighbours; the curve's points are replaced.
void InterpolateSmoothArray(Curve*& curve);
// The number of segments a circle of this radius is plotted with.
int CircleSegments(double radius);
bool TruncateCurve(Curve*& head, Curve*& rest, double& lengthReached, double length);
void kivplotCurve(const Panel2D* panel, Curve* curve, uint8_t knife);
// The run lightened and its bends rounded for the pen or blade, as the tool's settings ask;
// a closed run is turned to begin at its first corner.
void ReducePlotRun(PlotRun& run, bool blade);
void PlotPointRun(PlotRun& run, int32_t& count, uint8_t knife, uint8_t internal);
void PlotPolyline(const PlotRun& run, int first, int last);
void CutPiece(PlotRun& run, int first, int last, uint8_t internal);
void PartialCut(const PlotRun& run, int first, int last);
void PlotCheckMarks(const Panel2D* panel);
void PlotEdgeMarks(const Panel2D* panel);
