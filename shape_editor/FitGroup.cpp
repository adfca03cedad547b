/*
 * Moves points between the neighbouring line curves of the edited panel, turns line curves into
 * splines or B-spline corners, and merges nearly straight runs. The functions work on the shared
 * ShapeEditor state: the panel, the current curve and which of its ends is current. Point arrays
 * rest in chord-local form, so code that passes points between curves converts them to global
 * first and back afterwards. Conversions may replace a curve object, which is why the current
 * curve is set again after them. SegmentClick runs the dialog and records one snapshot when
 * something was done.
 */
#include "shape_editor/FitGroup.h"

#include <algorithm>
#include <cmath>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "panels/EndSegments.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/fit.h"

namespace {

ShapeEditorState& S() {
  return ShapeEditor;
}

// Pair each call with GlobalToLocalArray before the curve is used again, on early returns too,
// since the other code expects local points.
void ToGlobal(Curve* c) {
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  LocalToGlobalArray(c, s, e, n);
}

Point2D At(Curve* c, double t) {
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  return UVToPoint2D(EvalCurve(c, t), s, e, n);
}

// The conversion can hand back another curve through c; the editor's current curve follows it only
// if it was the one converted.
void AsLine(Curve*& c) {
  if (c && c->curveType == SplineCurveType) {
    Curve* before = c;
    ConvertToLineCurve(S().panel->firstCurve, c, 0, true);
    if (S().curve == before) S().curve = c;
  }
}

} // namespace

// Takes the neighbour's point next to the joint into the current curve, so the joint itself moves
// one point along.
bool IncreaseCurve() {
  ShapeEditorState& st = S();
  Curve* cur = st.curve;
  if (!st.panel || !cur || !HasPointArray(cur)) return false;
  Curve* n = FindConnectedCurve(cur, st.atStart, 1e-5);
  if (!n || !HasPointArray(n)) return false;
  // A loop of two curves: the neighbour's other end comes back to the current curve.
  const bool nEndAtJoint = st.atStart; // the neighbour's end meets the current start
  if (FindConnectedCurve(n, nEndAtJoint, 1e-5) == cur) return false;
  AsLine(cur);
  AsLine(n);
  ToGlobal(cur);
  ToGlobal(n);
  PointArrayHeader& a = *CurvePoints(cur);
  PointArrayHeader& b = *CurvePoints(n);
  // The count is known only after AsLine, so a refusal must first restore both arrays to local
  // form. A curve of 101 points still passes and grows to 102.
  if (a.count > MaxIncreasePoints) {
    GlobalToLocalArray(cur);
    GlobalToLocalArray(n);
    InformationBox("Can not add more points to curve");
    return false;
  }
  // The joint is the neighbour's last or first point, so the next one inwards is taken: of five
  // points, index 3 or index 1.
  Point2D moved = nEndAtJoint ? b.points[b.count - 2] : b.points[1];
  AddPtToLineCurve(a, moved, !st.atStart);
  GlobalToLocalArray(cur);
  // A two-point neighbour has given its only other point and has no segment left. It leaves the
  // list and the duplicate bookkeeping before it is freed, so that neither points at it.
  if (b.count < 3) {
    TakeCurveOutOfList(st.panel->firstCurve, n);
    ForgetDuplicate(n);
    KillCurvePtr(n);
  } else {
    if (nEndAtJoint)
      --b.count;
    else {
      // The copy shifts down over its own range, which std::copy allows because the destination
      // begins before the source.
      std::copy(b.points + 1, b.points + b.count, b.points);
      --b.count;
    }
    GlobalToLocalArray(n);
  }
  InvalidateCurveDisplay(cur);
  return true;
}

bool DecreaseCurve() {
  ShapeEditorState& st = S();
  Curve* cur = st.curve;
  if (!st.panel || !cur || cur->curveType != LineCurveType || cur->line.count <= 2) return false;
  SplitOffEndSegment(st.panel, cur, st.atStart);
  st.curve = cur;
  InvalidateCurveDisplay(cur);
  return true;
}

// Splits from the start until two points remain; DecreaseCurve sets the current curve again on
// each pass, so the loop reads it from the state.
void DecreaseCurveFully() {
  ShapeEditorState& st = S();
  if (!st.curve || st.curve->curveType != LineCurveType || st.curve->line.count <= 2) return;
  st.atStart = true;
  while (st.curve->line.count > 2 && DecreaseCurve()) {
  }
}

// Splitting changes the list, so the search starts again from the head after each curve and ends
// when no line curve has three points or more.
void DecreaseAllCurves() {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  for (;;) {
    Curve* c = st.panel->firstCurve;
    while (c && !(c->curveType == LineCurveType && c->line.count >= 3))
      c = c->next;
    if (!c) break;
    st.curve = c;
    st.atStart = true;
    DecreaseCurveFully();
  }
}

// A B-spline is relabelled as a line curve first, so its control points become the points that the
// spline is fitted to.
bool SplineCurrentCurve() {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (!c || (c->curveType != LineCurveType && c->curveType != BSplineCurveType)) return false;
  if (c->curveType == BSplineCurveType) c->curveType = LineCurveType;
  Curve* before = c;
  LineCurveToSplineCurve(st.panel->firstCurve, c, 0);
  FitSpline(c->spline);
  if (st.curve == before) st.curve = c;
  InvalidateCurveDisplay(c);
  return true;
}

bool MakeBSplineCorner(Curve* c) {
  ShapeEditorState& st = S();
  if (!st.panel || !c || (c->curveType != LineCurveType && c->curveType != BSplineCurveType))
    return false;
  if (c->line.count > 2) {
    InformationBox("Sorry - you need to remove the points in this curve first");
    return false;
  }
  Curve* before = FindConnectedCurve(c, true, 1e-5);
  Curve* after = FindConnectedCurve(c, false, 1e-5);
  if (!before || !after) return false;
  const Point2D s = c->startPoint, e = c->endPoint;
  // A neighbour that is not a spline gives the direction of its whole chord, not of its last
  // segment.
  auto farEnd = [](const Curve* k, const Point2D& joint) {
    return Equal2DTol(k->startPoint, joint, 1e-5) ? k->endPoint : k->startPoint;
  };
  // Directions: into the start as the neighbour arrives, out of the end as the other leaves.
  Point2D dStart = before->curveType == SplineCurveType
                       ? Point2D{s.x - At(before, 0.95).x, s.y - At(before, 0.95).y}
                       : Point2D{s.x - farEnd(before, s).x, s.y - farEnd(before, s).y};
  Point2D dEnd = after->curveType == SplineCurveType
                     ? Point2D{e.x - At(after, 0.05).x, e.y - At(after, 0.05).y}
                     : Point2D{e.x - farEnd(after, e).x, e.y - farEnd(after, e).y};
  // The direction points, in chord-local terms.
  Point2D n{-(e.y - s.y), e.x - s.x};
  Point2D p1 = PointToUV2D({s.x + dStart.x, s.y + dStart.y}, s, e, n);
  Point2D p2 = PointToUV2D({e.x + dEnd.x, e.y + dEnd.y}, s, e, n);
  // Both directions point away from the neighbours. With ends (0,0) and (10,0), directions (2,2)
  // and (-2,2) lie on one side, and a single middle point can serve both tangents; (2,2) and
  // (-2,-2) need an S shape with two inner points.
  const bool sameSide = p1.y * p2.y >= 0;
  const int32_t want = sameSide ? 3 : 4;
  c->curveType = BSplineCurveType;
  if (c->line.count != want) {
    Curve* k = c;
    LineCurveToLineCurve(st.panel, k, want);
    if (st.curve == c) st.curve = k;
    c = k;
  }
  st.curve = c;
  Point2D* pts = c->line.points;
  const double chord = Distance2D(s, e);
  if (chord <= 0) return true;
  // Each inner point lies a third of the chord from its end along the tangent: 3 units for a chord
  // of 9. A neighbour direction that is almost zero leaves its point where the conversion put it.
  if (want == 4) {
    double l1 = std::hypot(dStart.x, dStart.y), l2 = std::hypot(dEnd.x, dEnd.y);
    if (l1 > 1e-5 * chord) {
      Point2D q{s.x + dStart.x / l1 * chord / 3, s.y + dStart.y / l1 * chord / 3};
      pts[1] = PointToUV2D(q, s, e, n);
    }
    if (l2 > 1e-5 * chord) {
      Point2D q{e.x + dEnd.x / l2 * chord / 3, e.y + dEnd.y / l2 * chord / 3};
      pts[2] = PointToUV2D(q, s, e, n);
    }
  } else {
    // The middle point goes where the two tangents cross, (5,5) for the one-sided case above;
    // without a crossing it stays as converted.
    double ta = 0, tb = 0;
    Point2D a2{s.x + dStart.x, s.y + dStart.y};
    if (IntersectLines2D(s, a2, e, {e.x + dEnd.x, e.y + dEnd.y}, 5, 5, ta, tb))
      pts[1] = PointToUV2D({s.x + ta * dStart.x, s.y + ta * dStart.y}, s, e, n);
  }
  InvalidateCurveDisplay(c);
  return true;
}

// All line curves are global while CombineLineCurves runs, because chord-local points of different
// curves can't be compared. The curve counts before and after tell whether anything merged.
bool MergeFlatSections(double maxTurnDeg) {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  if (!p) return false;
  bool any = false;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (c->curveType == LineCurveType) {
      ToGlobal(c);
      any = true;
    }
  int before = 0;
  for (Curve* c = p->firstCurve; c; c = c->next)
    ++before;
  if (any) CombineLineCurves(p->firstCurve, maxTurnDeg);
  int after = 0;
  for (Curve* c = p->firstCurve; c; c = c->next) {
    ++after;
    if (c->curveType == LineCurveType) GlobalToLocalArray(c);
  }
  if (!any) return false;
  // Merging can remove curves, so the current curve and both duplicate pointers are reset instead
  // of being kept.
  st.curve = p->firstCurve;
  st.atStart = true;
  st.lastDuplicate = st.duplicateSource = nullptr;
  KillDisplayList(&st.view);
  return after < before;
}

bool MergeFlatSections() {
  ShapeEditorState& st = S();
  bool hasLine = false;
  for (Curve* c = st.panel ? st.panel->firstCurve : nullptr; c; c = c->next)
    if (c->curveType == LineCurveType) hasLine = true;
  if (!hasLine) {
    InformationBox("There are no flat sections");
    return false;
  }
  // The accepted angle is stored and offered next time; a cancelled dialog leaves it as it was.
  double angle = st.maxSmoothAngle;
  if (!AskReal("max. smooth angle", "", 0, angle, 0, 30, 7)) return false;
  st.maxSmoothAngle = angle;
  return MergeFlatSections(angle);
}

namespace fit {

// Painting is off while the dialog runs. The window and controls are refreshed even after a
// cancel, but only a real change gets a snapshot.
void SegmentClick() {
  ShapeEditorState& st = S();
  if (!st.curve) return;
  int code = 0;
  st.painting = false;
  bool ok = AskGroup(code);
  st.painting = true;
  if (ok && code != GroupNothing) {
    InvalidateCurveDisplay(st.curve);
    MarkChangedAndAddUndo();
  }
  RedrawShapeWindow();
  FitControlsChanged();
}

} // namespace fit
