#pragma once
// Panels and curves the tests build by hand, made the way the program makes them: outline
// sides through corners, the new-panel rectangle, line curves over given points. Builders that
// say "in the nest" append the panel to NestList and build its envelopes; the others leave the
// panel unlinked, for the caller to set its fields first (panelKind decides the envelopes).
#include <cstdint>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

namespace testsupport {

struct SideStyle {
  uint8_t pen = PenPlot;
  double outerSeam = 0;
  double innerSeam = 0;
};
// Straight sides through the corners in order, closing back to the first, in the panel's own
// coordinates: outline sides as NewStraightLineCurve makes them (plotted, no seam) unless
// `style` says otherwise.
Panel2D* PolygonPanel(const std::vector<Point2D>& corners, const SideStyle& style = {});
// The new-panel rectangle (MakeShapeCurves' kind 0): w along and h across, its own (0, 0)
// at (x, y) on the sheet.
Panel2D* RectanglePanel(double x, double y, double w, double h);
// The new-panel circle (MakeShapeCurves' round kind): four spline quarters round the panel's
// own (0, 0).
Panel2D* CirclePanel(double radius);

// A panel of only an envelope: straight outline sides through the sheet corners, closing back
// to the first, their points the sheet points as they stand (no curves, not in the nest), as
// the plot job finds a panel once the nest has built its envelopes.
Panel2D* EnvelopePanel(const std::vector<Point2D>& corners);

// Appends the panel to the nest (`renumber`: it takes a free panel number) and builds its
// envelopes.
Panel2D* AddToNest(Panel2D* panel, bool renumber = false);
// RectanglePanel, in the nest.
Panel2D* NestRectangle(double x, double y, double w, double h, bool renumber = false);
// PolygonPanel, in the nest.
Panel2D* NestPolygon(const std::vector<Point2D>& corners, bool renumber = false,
                     const SideStyle& style = {});

// Links the curve at the end of the panel's curve list.
Curve* AppendCurve(Panel2D* panel, Curve* curve);
// Gives every curve of the panel the same contour.
void SetContour(Panel2D* panel, int32_t contour);

struct LineStyle {
  uint8_t pen = PenPlot;
  uint8_t outline = 0;
  uint8_t curved = 0;
  int32_t contour = 0;
};
// A line curve holding the points as they stand (as an importer leaves its curves), its ends
// the first and the last point.
Curve* PointLine(const std::vector<Point2D>& points, const LineStyle& style = {});
// The same line in chord-local form, as a panel keeps its curves.
Curve* ChordLine(const std::vector<Point2D>& points, const LineStyle& style = {});

// The panels in the nest.
int CountPanels();

} // namespace testsupport
