/*
 * Builds panels and curves as linked lists for tests. The panel builders start from NewPanel2D and
 * hang curves on it, either as outline sides or directly as an envelope. AddToNest then links a
 * finished panel into the global nest and derives its envelopes, so side styles and other fields
 * must be set before that call.
 */
#include "testing/PanelBuilders.h"

#include "core/CurveConvert.h"
#include "panels/Envelopes.h"

namespace testsupport {

// The modulo closes the outline: with four corners, side 3 runs from corner 3 back to corner 0. An
// empty list skips the loop and gives a panel without curves.
Panel2D* PolygonPanel(const std::vector<Point2D>& corners, const SideStyle& style) {
  Panel2D* panel = NewPanel2D();
  for (size_t i = 0; i < corners.size(); ++i) {
    Curve* side = NewStraightLineCurve(corners[i], corners[(i + 1) % corners.size()]);
    side->penStyle = style.pen;
    side->setOuterSeam(style.outerSeam);
    side->setInnerSeam(style.innerSeam);
    AppendCurve(panel, side);
  }
  return panel;
}

Panel2D* RectanglePanel(double x, double y, double w, double h) {
  Panel2D* panel = NewPanel2D();
  MakeShapeCurves(panel, 0, w, h);
  panel->origin = {x, y};
  return panel;
}

Panel2D* CirclePanel(double radius) {
  Panel2D* panel = NewPanel2D();
  MakeShapeCurves(panel, 1, radius, 0);
  return panel;
}

Panel2D* EnvelopePanel(const std::vector<Point2D>& corners) {
  Panel2D* panel = NewPanel2D();
  Curve* last = nullptr;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Point2D& a = corners[i];
    const Point2D& b = corners[(i + 1) % corners.size()];
    Curve* side = NewStraightLineCurve(a, b);
    // Both points are overwritten with the sheet corners, so the envelope holds them exactly,
    // whatever form the new curve stored.
    side->line.points[0] = a;
    side->line.points[1] = b;
    if (last) {
      last->next = side;
      side->prev = last;
    } else {
      panel->envelopeList = side;
    }
    last = side;
  }
  return panel;
}

Panel2D* AddToNest(Panel2D* panel, bool renumber) {
  AddPanelToList(panel, renumber);
  UpdatePanelEnvelopes(panel, 0);
  return panel;
}

Panel2D* NestRectangle(double x, double y, double w, double h, bool renumber) {
  return AddToNest(RectanglePanel(x, y, w, h), renumber);
}

Panel2D* NestPolygon(const std::vector<Point2D>& corners, bool renumber, const SideStyle& style) {
  return AddToNest(PolygonPanel(corners, style), renumber);
}

Curve* AppendCurve(Panel2D* panel, Curve* curve) {
  // Drops any old successor, so a curve that becomes the first one also ends the list.
  curve->next = nullptr;
  if (panel->firstCurve)
    InsertCurveAfter(curve, findLastCurve(panel->firstCurve));
  else
    panel->firstCurve = curve;
  return curve;
}

void SetContour(Panel2D* panel, int32_t contour) {
  for (Curve* c = panel->firstCurve; c; c = c->next)
    c->contour = contour;
}

Curve* PointLine(const std::vector<Point2D>& points, const LineStyle& style) {
  Curve* c = newCurvePtr(LineCurveType, 0, style.pen, style.outline,
                         static_cast<int32_t>(points.size()), style.curved, 0, 0, nullptr);
  for (const Point2D& p : points)
    AddPtToLineCurve(c->line, p, true);
  // front() and back() are undefined on an empty vector, so without points the ends stay as
  // newCurvePtr left them.
  if (!points.empty()) {
    c->startPoint = points.front();
    c->endPoint = points.back();
  }
  c->contour = style.contour;
  return c;
}

Curve* ChordLine(const std::vector<Point2D>& points, const LineStyle& style) {
  Curve* c = PointLine(points, style);
  // Converts in place, after PointLine has set the ends that define the chord.
  GlobalToLocalArray(c);
  return c;
}

int CountPanels() {
  int n = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    ++n;
  return n;
}

} // namespace testsupport
