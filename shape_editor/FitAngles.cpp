/*
 * Measures and changes the angle between the current curve and its neighbour, or the direction of
 * a curve with no neighbour at its current end. The find functions fill a record with an angle
 * taken between chords and, separately, what the curvature adds. The set functions take that
 * record back but read the current end from ShapeEditor again, so the end must not be switched
 * between the two calls. AngleClick picks the dialog and records the change.
 */
#include "shape_editor/FitAngles.h"

#include <algorithm>
#include <cmath>

#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/fit.h"

namespace {

bool Shaped(const Curve* c) {
  return c && (c->curveType == SplineCurveType || c->curveType == LineCurveType ||
               c->curveType == BSplineCurveType);
}

// The signed turn in degrees from direction u to direction v (anticlockwise positive).
double Turn(const Point2D& u, const Point2D& v) {
  return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y) * 180 / M_PI;
}

Point2D Minus(const Point2D& a, const Point2D& b) {
  return {a.x - b.x, a.y - b.y};
}

Point2D At(Curve* c, double t) {
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  return UVToPoint2D(EvalCurve(c, t), s, e, n);
}

Point2D Turned(const Point2D& p, const Point2D& about, double deg) {
  double a = deg * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
  double x = p.x - about.x, y = p.y - about.y;
  return {about.x + x * cs - y * sn, about.y + x * sn + y * cs};
}

// Moves the end of `c` that lies at `from` to `to`.
void MoveJoinedEnd(Curve* c, const Point2D& from, const Point2D& to) {
  // A null curve is accepted, so callers can pass on a failed search. At most one end moves, the
  // start being tried first.
  if (!c) return;
  if (Equal2DTol(c->startPoint, from, 1e-5))
    c->startPoint = to;
  else if (Equal2DTol(c->endPoint, from, 1e-5))
    c->endPoint = to;
}

} // namespace

bool FindCornerAngle(CornerAngle& k) {
  ShapeEditorState& st = ShapeEditor;
  Curve* cur = st.curve;
  if (!Shaped(cur)) return false;
  Curve* nb = FindConnectedCurve(cur, st.atStart, 1e-5);
  if (!nb || !Shaped(nb)) return false;
  k.current = cur;
  k.neighbour = nb;
  // Side 1 ends at the corner, side 2 starts there.
  Curve* side1 = st.atStart ? nb : cur;
  Curve* side2 = st.atStart ? cur : nb;
  const Point2D a = side1->startPoint, b = st.atStart ? cur->startPoint : cur->endPoint,
                c = side2->endPoint;
  // With a (0,0), b (10,0) and c (10,10) the turn is 90 and the angle 90; with c at (10,-10) the
  // turn is -90 and the angle 270.
  k.chordAngle = 180 - Turn(Minus(b, a), Minus(c, b));
  // The last and first hundredth of each curve stand in for its tangent at the corner. The turn
  // between the curves is the chord turn plus dev1 and dev2.
  double dev1 = -Turn(Minus(b, a), Minus(b, At(side1, 0.99)));
  double dev2 = -Turn(Minus(At(side2, 0.01), b), Minus(c, b));
  k.deviation = dev1 + dev2;
  return true;
}

bool SetCornerAngle(const CornerAngle& k, double theta, bool otherEnd) {
  ShapeEditorState& st = ShapeEditor;
  Curve* cur = k.current;
  Curve* nb = k.neighbour;
  if (!cur || !nb) return false;
  const bool atStart = st.atStart;
  const Point2D B = atStart ? cur->startPoint : cur->endPoint;
  const Point2D F = atStart ? cur->endPoint : cur->startPoint;
  const Point2D N = Equal2DTol(nb->startPoint, B, 1e-5) ? nb->endPoint : nb->startPoint;
  if (!otherEnd) {
    // The two cases turn opposite ways because the far end lies on opposite sides of the corner;
    // either way a positive delta opens the angle.
    double delta = theta - k.chordAngle;
    Point2D f2 = Turned(F, B, atStart ? -delta : delta);
    Curve* joined = FindConnectedCurve(cur, !atStart, 1e-5);
    if (!joined && cur->isOutline) return false;
    MoveJoinedEnd(joined, F, f2);
    (atStart ? cur->endPoint : cur->startPoint) = f2;
    return true;
  }
  // The cosine rule d² = s² + len² - 2·s·len·cos(theta) is solved for len, the neighbour's new
  // chord, taking the larger root. With s 3, d 5 and theta 90, disc is 64 and len 4.
  const double s = Distance2D(F, B), d = Distance2D(N, F);
  const double ct = std::cos(theta * M_PI / 180);
  const double disc = (2 * s * ct) * (2 * s * ct) + 4 * (d * d - s * s);
  if (disc < 0) {
    InformationBox("Can not retain length of adjacent side.  Try selecting adjacent side");
    return false;
  }
  const double len = (2 * s * ct + std::sqrt(disc)) / 2;
  if (len < 0) {
    InformationBox("1 in changeAngle");
    return false;
  }
  if (s <= 0 || d <= 0) return false;
  // The angle at F opposite the new side of length len in the triangle (len, d, s).
  double cf = std::clamp((s * s + d * d - len * len) / (2 * s * d), -1.0, 1.0);
  double phi = std::acos(cf) * 180 / M_PI;
  Point2D toN = Minus(N, F), toB = Minus(B, F);
  if (toN.x * toB.y - toN.y * toB.x < 0) phi = -phi; // on the side where the corner was
  Point2D unit{toN.x / d, toN.y / d};
  Point2D b2 = Turned({F.x + s * unit.x, F.y + s * unit.y}, F, phi);
  (atStart ? cur->startPoint : cur->endPoint) = b2;
  MoveJoinedEnd(nb, B, b2);
  return true;
}

bool FindEndDirection(EndDirection& e) {
  ShapeEditorState& st = ShapeEditor;
  Curve* cur = st.curve;
  if (!Shaped(cur)) return false;
  if (!FindConnectedCurve(cur, !st.atStart, 1e-5) && cur->isOutline) return false;
  const Point2D P = st.atStart ? cur->startPoint : cur->endPoint;
  const Point2D Q = st.atStart ? cur->endPoint : cur->startPoint;
  e.current = cur;
  e.chordAngle = LineAngleDeg(P, Q);
  e.deviation = -Turn(Minus(Q, P), Minus(At(cur, st.atStart ? 0.01 : 0.99), P));
  return true;
}

bool SetEndDirection(const EndDirection& e, double angleDeg) {
  ShapeEditorState& st = ShapeEditor;
  Curve* cur = e.current;
  if (!cur) return false;
  const Point2D P = st.atStart ? cur->startPoint : cur->endPoint;
  const Point2D Q = st.atStart ? cur->endPoint : cur->startPoint;
  Point2D q2 = Turned(Q, P, angleDeg - e.chordAngle);
  // The neighbour is looked up while the curve still ends at Q, since curves are joined only by
  // coinciding ends.
  Curve* joined = FindConnectedCurve(cur, !st.atStart, 1e-5);
  MoveJoinedEnd(joined, Q, q2);
  (st.atStart ? cur->endPoint : cur->startPoint) = q2;
  return true;
}

namespace fit {

void AngleClick() {
  ShapeEditorState& st = ShapeEditor;
  if (!Shaped(st.curve)) return;
  // Painting stays off while the dialog is open and must be on again before the redraw below,
  // which also runs after a cancel.
  st.painting = false;
  bool changed = FindConnectedCurve(st.curve, st.atStart, 1e-5) ? changeAngle() : AskEndAngle();
  st.painting = true;
  if (changed) {
    ApplyEndConditionsAround(st.curve);
    InvalidateCurveDisplay(st.curve);
    MarkChangedAndAddUndo();
  }
  RedrawShapeWindow();
  FitControlsChanged();
}

} // namespace fit
