// The developer arc tool of the shaping window: circular arcs about a stored centre, and the
// outline of a curved slot as wide as the current circle.
#include <cmath>

#include "core/Contours.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/fit.h"

namespace fit {
Point2D ArcCentre{0, 0};
}

namespace {

Point2D CurrentPointOf(const ShapeEditorState& st) {
  const Curve* c = st.curve;
  if (c->curveType == CircleCurveType || c->curveType == CrossCurveType || st.atStart)
    return c->startPoint;
  return c->endPoint;
}

// A three-point spline from a to b whose middle point lies v chord lengths to the left.
Curve* Arc(const Point2D& a, const Point2D& b, double v, int32_t contour) {
  Curve* c = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 1, 10, 0, nullptr);
  c->next = c->prev = nullptr;
  c->startPoint = a;
  c->endPoint = b;
  c->spline.count = 3;
  c->spline.points[0] = {0, 0};
  c->spline.points[1] = {0.5, v};
  c->spline.points[2] = {1, 0};
  FitSpline(c->spline);
  c->contour = contour;
  return c;
}

Point2D Along(const Point2D& c, const Point2D& p, double f) {
  return {c.x + (p.x - c.x) * f, c.y + (p.y - c.y) * f};
}

// The middle offset of an arc of that radius turning through a (degrees) over the chord.
double ArcV(const Point2D& a, const Point2D& b, double radius, double angleDeg) {
  double chord = Distance2D(a, b);
  if (chord <= 0) return 0;
  double s = (1 - std::cos(angleDeg * M_PI / 360)) * radius;
  if (angleDeg < 0) s = -s;
  return -s / chord;
}

} // namespace

namespace fit {

void N1centre1Click() {
  if (ShapeEditor.curve) ArcCentre = CurrentPointOf(ShapeEditor);
}

bool AddArcAboutCentre(double a) {
  ShapeEditorState& st = ShapeEditor;
  Panel2D* panel = st.panel;
  if (!panel || !st.curve) return false;
  const Point2D P = CurrentPointOf(st);
  const Point2D C = ArcCentre;
  const double r = Distance2D(P, C);
  // No chord to draw along: nothing is added.
  if (r <= 1e-6 || std::fabs(a) <= 1e-9) return false;
  const Point2D Q = PointOnCircle2D(C, LineAngleDeg(C, P) + a, r);
  DrawEndMarker(st.curve, st.atStart, false);
  DrawCurveInMode(st.curve, false);
  const int32_t contour = NextContourNumber(panel);
  std::vector<Curve*> made{Arc(P, Q, ArcV(P, Q, r, a), contour)};
  if (st.curve->curveType == CircleCurveType) {
    const double c = st.curve->radius();
    const Point2D p = Along(C, P, (r - c) / r), q = Along(C, P, (r + c) / r);
    const Point2D e = Along(C, Q, (r + c) / r), f = Along(C, Q, (r - c) / r);
    const double half = a >= 0 ? -0.5 : 0.5;
    made.push_back(Arc(p, q, half, contour));
    made.push_back(Arc(q, e, ArcV(q, e, r + c, a), contour));
    made.push_back(Arc(e, f, half, contour));
    made.push_back(Arc(f, p, -ArcV(f, p, r - c, a), contour));
  }
  Curve* last = findLastCurve(panel->firstCurve);
  for (Curve* k : made) {
    InsertCurveAfter(k, last);
    last = k;
  }
  st.duplicateSource = st.curve;
  st.curve = made.back();
  st.atStart = false;
  ClearSelection();
  SelectGroup(st.curve, true);
  CompactContourNumbers(panel);
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  NotifyControlsChanged();
  return true;
}

void N2circle1Click() {
  if (!DebugOn()) return;
  double a = 0;
  if (!AskReal("angle(anticlockwise)", "", 0, a, -360, 360, 7)) return;
  AddArcAboutCentre(a);
}

} // namespace fit
