/*
 * Edits the current panel's curves, both by typed values and by mouse, through the shared
 * ShapeEditor state. A press picks the nearest curve and chooses a drag state in ShapeMouse, moves
 * act on that state, and the release finishes the edit. Inner points are stored relative to the
 * chord between a curve's ends, so moving an end carries them along. Typed edits and drags of an
 * end share SetCurrentPoint, which keeps a joined neighbour attached, and ReapplyEndConditions,
 * which then restores tangent and right angle conditions. Finished edits invalidate the display,
 * record an undo step and redraw.
 */
#include "shape_editor/FitEdit.h"

#include <cmath>

#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "platform/ui/Ui.h"
#include "shape_editor/FitCursor.h"
#include "shape_editor/fit.h"

ShapeMouseState ShapeMouse;

namespace {

ShapeEditorState& S() {
  return ShapeEditor;
}

// Returns a reference, so assigning to the result moves the curve's end. The current curve must
// not be null here or in FarEndPoint.
Point2D& CurrentEndPoint() {
  return S().atStart ? S().curve->startPoint : S().curve->endPoint;
}

// Returns a copy, so the value stays put when the curve is changed afterwards.
Point2D FarEndPoint() {
  return S().atStart ? S().curve->endPoint : S().curve->startPoint;
}

// Curves of other types are positioned by startPoint alone when the current point is set.
bool HasChord(const Curve* c) {
  return c->curveType == SplineCurveType || c->curveType == LineCurveType ||
         c->curveType == BSplineCurveType;
}

// The outline side before or after a side in the list, wrapping to the last or first.
Curve* OutlineNeighbour(Curve* side, bool atStart) {
  Panel2D* p = S().panel;
  if (atStart) {
    for (Curve* c = side->prev; c; c = c->prev)
      if (c->isOutline) return c;
    // Reached when no outline side comes before this one. The scan keeps the last outline side of
    // the list; if that is the side itself, the outline has no other side and the result is null.
    Curve* last = nullptr;
    for (Curve* c = p->firstCurve; c; c = c->next)
      if (c->isOutline) last = c;
    return last != side ? last : nullptr;
  }
  for (Curve* c = side->next; c; c = c->next)
    if (c->isOutline) return c;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (c->isOutline) return c != side ? c : nullptr;
  return nullptr;
}

// Outline sides are joined by their order in the list, whereas internal curves rely on
// NeighbourAt. Null means that the end can move without dragging another curve along.
Curve* JoinedNeighbour(Curve* curve, bool atStart) {
  if (!HasChord(curve)) return nullptr;
  if (curve->isOutline) return OutlineNeighbour(curve, atStart);
  return NeighbourAt(curve, atStart);
}

int AskAtMouse(const std::string& text) {
  platform::ScreenPoint m = platform::MousePos();
  return MessageBoxAt(text, false, true, 0, m.y, m.x);
}

// The absolute value allows for a mirrored view. A zero scale becomes 1, because FindNearestCurve
// divides by the result.
double PixelsPerMm() {
  double s = std::fabs(S().view.a11);
  return s > 0 ? s : 1;
}

} // namespace

// ---- Moving points

void SetCurrentPoint(const Point2D& p) {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (!c) return;
  // A curve without a chord has no second end to choose, so atStart is ignored and the start point
  // moves.
  if (!HasChord(c)) {
    c->startPoint = p;
    return;
  }
  // The neighbour is looked up before the end is written, while the two curves still meet at the
  // joint.
  Curve* n = JoinedNeighbour(c, st.atStart);
  CurrentEndPoint() = p;
  if (n) {
    if (st.atStart)
      n->endPoint = p;
    else
      n->startPoint = p;
  }
}

// Shifting both ends is enough, since inner points are held relative to the chord and follow it.
void MovePanelCurves(double dx, double dy) {
  for (Curve* c = S().panel->firstCurve; c; c = c->next) {
    c->startPoint.x += dx;
    c->startPoint.y += dy;
    c->endPoint.x += dx;
    c->endPoint.y += dy;
  }
}

void MoveCurves(double dx, double dy) {
  for (Curve* c = S().panel->firstCurve; c; c = c->next) {
    // The current curve moves even when it is not selected.
    if (!c->selected && c != S().curve) continue;
    c->startPoint.x += dx;
    c->startPoint.y += dy;
    c->endPoint.x += dx;
    c->endPoint.y += dy;
  }
}

// Applies the conditions to the current curve, then to the neighbour at each end, and one curve
// further where that neighbour has a condition of its own. Call it after the ends have been moved.
// It records an undo step only if some curve changed.
void ReapplyEndConditions() {
  Curve* c = S().curve;
  if (!c) return;
  bool changed = ApplyLineEndConditions(c);
  for (bool atStart : {true, false}) {
    Curve* n = NeighbourAt(c, atStart);
    if (!n) continue;
    changed |= ApplyLineEndConditions(n);
    // The neighbour's own end condition at the joint carries the change one curve further.
    if (HasLineEndCondition(n, atStart))
      if (Curve* beyond = NeighbourAt(n, atStart)) changed |= ApplyLineEndConditions(beyond);
  }
  if (changed) {
    InvalidateCurveDisplay(c);
    MarkChangedAndAddUndo();
  }
}

// With moveAll the new position becomes a shift: going from (10, 20) to (15, 18) moves everything
// by (5, -2). An outline side takes the whole panel with it, so the outline keeps its shape; an
// internal curve takes only the selection.
void SetPointXY(const Point2D& p, bool moveAll) {
  ShapeEditorState& st = S();
  if (!st.curve) return;
  Point2D from = HasChord(st.curve) ? CurrentEndPoint() : st.curve->startPoint;
  if (moveAll) {
    if (st.curve->isOutline)
      MovePanelCurves(p.x - from.x, p.y - from.y);
    else
      MoveCurves(p.x - from.x, p.y - from.y);
  } else {
    SetCurrentPoint(p);
    ReapplyEndConditions();
  }
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
}

// Finds where the current end must go so that this side gets newLength while the neighbour keeps
// its own length. The end can then only travel on a circle about the neighbour's far end, so the
// search is for one angle, by Newton steps. The result is written only on success; false means no
// neighbour or no solution found.
bool RetainAdjacentLength(double newLength, Point2D& result) {
  ShapeEditorState& st = S();
  Curve* n = JoinedNeighbour(st.curve, st.atStart);
  if (!n) return false;
  Point2D pivot = st.atStart ? n->startPoint : n->endPoint;
  Point2D moving = CurrentEndPoint();
  Point2D fixed = FarEndPoint();
  double r = Distance2D(pivot, moving);
  auto at = [&](double a) { return Point2D{pivot.x + r * std::cos(a), pivot.y + r * std::sin(a)}; };
  auto f = [&](double a) { return Distance2D(at(a), fixed) - newLength; };
  double angle = std::atan2(moving.y - pivot.y, moving.x - pivot.x);
  for (int step = 0; step < 30; ++step) {
    double value = f(angle);
    if (std::fabs(value) < 0.001) {
      result = at(angle);
      return true;
    }
    // The slope is estimated by a step of 0.01 radian. With value 2 and diff -0.5 the angle grows
    // by 0.04. Steps are limited to 0.1 so that a shallow slope cannot throw the search far round
    // the circle, and a nearly zero slope is not divided by.
    double diff = f(angle + 0.01) - value;
    if (std::fabs(diff) > 1e-6) angle -= std::clamp(value * 0.01 / diff, -0.1, 0.1);
  }
  // The last pass may have changed the angle after testing it, so the final angle needs its own
  // test.
  if (std::fabs(f(angle)) < 0.001) {
    result = at(angle);
    return true;
  }
  return false;
}

bool SetSideLength(double newLength) {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (!c || !HasChord(c)) return false;
  double old = Distance2D(c->startPoint, c->endPoint);
  // A very short side gives no dependable direction, and the division by the old length would
  // magnify it.
  if (old < 0.1) return false;
  Point2D target;
  // Without a joined neighbour there is no adjacent length to retain, so the side keeps its
  // direction.
  bool sameDir = st.lengthSameDir || !JoinedNeighbour(c, st.atStart);
  if (!sameDir && !RetainAdjacentLength(newLength, target)) {
    // Any answer but 6 leaves the curve as it was and refreshes the controls, which still hold the
    // rejected length.
    if (AskAtMouse("Unable to retain adjacent length. Continue anyway?") != 6) {
      NotifyControlsChanged();
      return false;
    }
    sameDir = true;
  }
  if (sameDir) {
    Point2D far = FarEndPoint();
    Point2D d = Subtract2D(far, CurrentEndPoint());
    Scale2D(d, newLength / old);
    target = Add2D(far, d);
  }
  SetCurrentPoint(target);
  ReapplyEndConditions();
  InvalidateCurveDisplay(c);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  return true;
}

// Height of an arc above its chord at position t, with all lengths in units of the chord: b is
// radius over chord. It is the circle's height at t less its height at the chord's ends. For b = 1
// and t = 0.5 that is 1 - 0.866 = 0.134. Negative roots are clamped to 0, which matters when the
// radius is below half the chord. The sign picks the side of the chord.
double ArcOffsetForRadius(double b, double t, double sign) {
  double inner = b * b - (t - 0.5) * (t - 0.5);
  double v = std::sqrt(std::max(inner, 0.0)) - std::sqrt(std::max(b * b - 0.25, 0.0));
  return sign < 0 ? -v : v;
}

bool SetRadiusValue(double r, bool moveAll) {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (!c) return false;
  if (c->curveType == CircleCurveType) {
    c->setRadius(r);
    if (moveAll)
      for (Curve* o = st.panel->firstCurve; o; o = o->next)
        if (o->selected && o->curveType == CircleCurveType) o->setRadius(r);
  } else if (c->curveType == CrossCurveType) {
    // A cross keeps its size in the outer seam field.
    c->setOuterSeam(r);
  } else if (CurrentCurveIsArc()) {
    double chord = Distance2D(c->startPoint, c->endPoint);
    if (chord <= 0) return false;
    Point2D& mid = c->spline.points[1];
    // The old offset is passed as the sign, so the arc goes on bulging to the same side. The
    // spline must be refitted once its middle point has changed.
    mid.y = ArcOffsetForRadius(r / chord, mid.x, mid.y);
    FitSpline(c->spline);
    ReapplyEndConditions();
  } else {
    return false;
  }
  InvalidateCurveDisplay(c);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  return true;
}

bool SetSeamWidth(bool outer, double value) {
  ShapeEditorState& st = S();
  if (!st.curve) return false;
  // This case also returns true, so a true result does not prove that a width was stored.
  if (st.panel->panelKind == BluePanel) {
    ShowMsg(outer ? "cannot change seam widths on this panel"
                  : "cannot change seam widths on this panels");
    return true;
  }
  if (outer)
    st.curve->setOuterSeam(value);
  else
    st.curve->setInnerSeam(value);
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  return true;
}

// Turns distances a and b from the two chord ends, with chord length c, into chord-relative
// coordinates by the law of cosines. For 3, 4 and 5, t = (9 - 16 + 25) / 50 = 0.36 and v = 2.4 / 5
// = 0.48. With originAtEnd, a is measured from the end, so t becomes 0.64. Distances cannot tell
// the two sides of the chord apart, so the sign of oldV decides.
bool TriangleToLocal(double a, double b, double c, bool originAtEnd, double oldV, double& t,
                     double& v) {
  // Distances that together do not exceed the chord form no triangle, and a zero chord cannot be
  // divided by.
  if (a + b <= c || c <= 0) return false;
  t = (a * a - b * b + c * c) / (2 * c * c);
  double root = a * a - (t * c) * (t * c);
  v = root > 0 ? std::sqrt(root) / c : 0;
  if (originAtEnd) t = 1 - t;
  if (oldV < 0) v = -v;
  return true;
}

void KeepNarrowerSeams(Curve* target, const Curve* a, const Curve* b) {
  target->setOuterSeam(std::min(a->outerSeam(), b->outerSeam()));
  target->setInnerSeam(std::min(a->innerSeam(), b->innerSeam()));
}

// Acts on the selected curves if several are selected, otherwise on every curve sharing the
// current curve's contour. An index outside 0 to 2 is ignored.
void PenStyleChange(int index) {
  ShapeEditorState& st = S();
  if (!st.curve || index < 0 || index > 2) return;
  uint8_t style = static_cast<uint8_t>(index);
  if (MultipleSelected()) {
    for (Curve* c = st.panel->firstCurve; c; c = c->next)
      if (c->selected) c->penStyle = style;
  } else {
    for (Curve* c = st.panel->firstCurve; c; c = c->next)
      if (c->contour == st.curve->contour) c->penStyle = style;
  }
  st.lastPenStyle = style;
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
}

void TangentStyleChange(int index) {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (!c) return;
  // The two conditions exclude each other: index 1 sets tangent, 2 sets right angle, and any other
  // value clears both at the current end.
  const uint8_t tangent = index == 1 ? 1 : 0;
  const uint8_t right = index == 2 ? 1 : 0;
  if (st.atStart) {
    c->setTangentAtStart(tangent);
    c->setRightAngleAtStart(right);
  } else {
    c->setTangentAtEnd(tangent);
    c->setRightAngleAtEnd(right);
  }
  if (ApplyLineEndConditions(c)) {
    InvalidateCurveDisplay(c);
    MarkChangedAndAddUndo();
  }
  RedrawShapeWindow();
}

// ---- Picking

bool FindNearestCurve(const IntPoint& mouse, bool allowInner, CurvePick& pick) {
  // Candidates are tried in passes of falling priority, and a later pass runs only while nothing
  // lies within the pick tolerance. True means only that some curve was found, however distant, so
  // callers must compare pick.pixels themselves.
  ShapeEditorState& st = S();
  pick = CurvePick{};
  if (!st.panel) return false;
  Point2D w;
  IntPoint m = mouse;
  ScreenToWorld(&st.view, m, w);
  double scale = PixelsPerMm();
  // Distances are compared squared, in world units. A tolerance of 6 pixels at scale 2 would be 3
  // units, so 9.
  double tol = (PickPixels / scale) * (PickPixels / scale);
  double best = 1e9;
  auto consider = [&](Curve* c, double d2, bool atStart, bool body, bool inner, int32_t index) {
    // The strict comparison lets the first candidate win a tie. That keeps the current end picked
    // where another curve's end lies on the same spot.
    if (d2 < best) {
      best = d2;
      pick.curve = c;
      pick.atStart = atStart;
      pick.bodyHit = body;
      pick.innerPoint = inner;
      pick.index = index;
    }
  };
  auto sq = [&](const Point2D& p) {
    double dx = p.x - w.x, dy = p.y - w.y;
    return dx * dx + dy * dy;
  };
  auto bodyOf = [&](Curve* c) {
    double d2;
    SegmentDistanceSq2D(c->startPoint, c->endPoint, w, d2);
    consider(c, d2, sq(c->startPoint) <= sq(c->endPoint), true, false, 0);
  };
  auto pointsOf = [&](Curve* c) {
    if (c->curveType == CircleCurveType) {
      double d = std::sqrt(sq(c->startPoint));
      double rim = std::fabs(d - c->radius());
      // The rim counts only when it is nearer than the centre. For radius 10 and a mouse 7 from
      // the centre, the rim is 3 away and wins.
      if (rim < d) consider(c, rim * rim, true, true, false, 0);
      consider(c, d * d, true, false, false, 0);
      return;
    }
    consider(c, sq(c->startPoint), true, false, false, 0);
    if (c->curveType != CrossCurveType) consider(c, sq(c->endPoint), false, false, false, 0);
    bool inner = allowInner && (c->curveType == LineCurveType ||
                                (c->curveType == BSplineCurveType && ShapeShowNet.get()));
    if (inner) {
      Point2D s, e, n;
      GetCurveEnds(c, s, e, n);
      for (int32_t i = 1; i + 1 < c->line.count; ++i) {
        Point2D l = c->line.points[i];
        // The offset is exaggerated before the distance is measured, matching the drag code, which
        // divides by the same factor when it stores the point. The index passed on counts from 1.
        Point2D g = UVToPoint2D({l.x, l.y * st.exaggeration}, s, e, n);
        consider(c, sq(g), Distance2D(g, s) <= Distance2D(g, e), false, true, i + 1);
      }
    }
  };
  // Seam mode works on whole sides, so only the bodies of shown outline sides are candidates.
  if (st.mode == SeamEditMode) {
    for (Curve* c = st.panel->firstCurve; c; c = c->next)
      if (c->isOutline && PenShown(c)) bodyOf(c);
  } else {
    if (st.curve) {
      Curve* c = st.curve;
      Point2D cur = st.atStart ? c->startPoint : c->endPoint;
      consider(c, sq(cur), st.atStart, false, false, 0);
      if (HasChord(c)) {
        Point2D other = st.atStart ? c->endPoint : c->startPoint;
        consider(c, sq(other), !st.atStart, false, false, 0);
      }
    }
    if (best > tol)
      for (Curve* c = st.panel->firstCurve; c; c = c->next)
        if (c->selected) pointsOf(c);
    if (best > tol)
      for (Curve* c = st.panel->firstCurve; c; c = c->next)
        pointsOf(c);
    if (best > tol)
      for (Curve* c = st.panel->firstCurve; c; c = c->next)
        if (HasChord(c) && PenShown(c)) bodyOf(c);
  }
  pick.pixels = std::sqrt(best) * scale;
  return pick.curve != nullptr;
}

// ---- Snapping

void BuildSnapPoints(bool forDrag) {
  ShapeEditorState& st = S();
  st.snapPoints.clear();
  if (!st.panel) return;
  Point2D current = st.curve ? (st.atStart ? st.curve->startPoint : st.curve->endPoint) : Point2D{};
  std::vector<Point2D> pts;
  auto add = [&](const Point2D& p) {
    // The point being dragged must not be a target, or it would snap to its own old place.
    if (forDrag && st.curve && Equal2D(p, current)) return;
    pts.push_back(p);
  };
  for (Curve* c = st.panel->firstCurve; c; c = c->next) {
    if (!PenShown(c) && !c->isOutline) continue;
    add(c->startPoint);
    add(c->endPoint);
    if (c->curveType == BSplineCurveType && c->line.count > 2 && ShapeShowNet.get()) {
      Point2D s, e, n;
      GetCurveEnds(c, s, e, n);
      for (int32_t i = 1; i + 1 < c->line.count; ++i)
        add(UVToPoint2D(c->line.points[i], s, e, n));
    }
  }
  // Adds the origin of the displayed axes. With upside-down axes the shown height is heightRef -
  // y, so zero lies at y = heightRef.
  add({0, ShapeUpsideDownAxes.get() ? st.panel->heightRef : 0.0});
  if (st.curve) {
    Curve* n = HasChord(st.curve) ? JoinedNeighbour(st.curve, st.atStart) : nullptr;
    // With a neighbour, its far end is added, to let the joint line up with it. Otherwise the
    // current point is added, which a drag filters out again.
    if (n)
      add(st.atStart ? n->startPoint : n->endPoint);
    else
      add(current);
    if (HasChord(st.curve)) add(FarEndPoint());
  }
  // Newest first.
  for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
    SnapPoint sp;
    sp.world = *it;
    WorldToScreen(&st.view, sp.world, sp.screen);
    st.snapPoints.push_back(sp);
  }
}

void SnapScreenPoint(IntPoint& screen, Point2D& world) {
  ShapeEditorState& st = S();
  // The value -1000 in both coordinates marks a guide as absent, and SnapGuideCentres leaves such
  // guides out.
  st.guides = {{-1000, -1000}, {-1000, -1000}};
  if (!ShapeSnapToPoints.get() || st.snapPoints.empty()) {
    ScreenToWorld(&st.view, screen, world);
    return;
  }
  SnapToPoints(st.snapPoints.data(), static_cast<int32_t>(st.snapPoints.size()), &st.view,
               st.drawRect, st.guides, world, screen);
}

// The circles that show which points gave x and y, as part of the drag's cursor.
static std::vector<IntPoint> SnapGuideCentres() {
  std::vector<IntPoint> out;
  for (const IntPoint& g : {S().guides.vertical, S().guides.horizontal})
    if (g.x != -1000 || g.y != -1000) out.push_back(g);
  return out;
}

// The curves that move with a drag, taken off the image when the drag starts and shown
// inverted while it runs.
static std::vector<Curve*> dragCurves;
static std::vector<std::vector<IntPoint>> dragOutline; // the selection, at its press place

// ---- Mouse

bool ShapeDragRunning() {
  // A pending selection box has no drag state, so the click state has to be tested as well.
  return CurveModeDragRunning() || ShapeMouse.dragState != NoDrag ||
         ShapeMouse.clickState == ClickSelectionBox || ShapeMouse.clickState == ClickZoomBox;
}

// Starts a move that needs no press. The centre of the selection's screen box stands in for the
// press point, so the outline hangs centred on the mouse: a box from 100 to 200 with the mouse at
// 180 gives an offset of 30. Setting moved skips the drag threshold, and pasteMove keeps the next
// press from resetting the state.
void StartSelectionMove(int x, int y) {
  ShapeEditorState& st = S();
  ShapeMouseState& m = ShapeMouse;
  if (!st.panel) return;
  std::vector<Curve*> selected;
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->selected || c == st.curve) selected.push_back(c);
  dragOutline = ScreenOutlinesOf(selected);
  IntRect box{0, 0, 0, 0};
  bool first = true;
  for (const auto& line : dragOutline)
    for (const IntPoint& p : line) {
      if (first) box = {p.x, p.y, p.x, p.y};
      box.Left = std::min(box.Left, p.x);
      box.Right = std::max(box.Right, p.x);
      box.Top = std::min(box.Top, p.y);
      box.Bottom = std::max(box.Bottom, p.y);
      first = false;
    }
  // With no outline points to measure, the centre of the drawing area is used.
  if (first) box = st.drawRect;
  m.pressPoint = {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
  m.lastPoint = {x, y};
  m.dragState = DragSelection;
  m.moved = true;
  m.pasteMove = true;
  dragCurves.clear();
  ShapeCursor cursor;
  cursor.outlines = dragOutline;
  cursor.offset = {x - m.pressPoint.x, y - m.pressPoint.y};
  ShowShapeCursor(cursor);
}

void ShapeMouseDown(int /*button*/, int shift, int x, int y) {
  ShapeEditorState& st = S();
  ShapeMouseState& m = ShapeMouse;
  // During a paste move the press is ignored; the release that follows drops the curves.
  if (m.pasteMove) return;
  m.pressPoint = m.lastPoint = {x, y};
  m.moved = false;
  m.dragState = NoDrag;
  if (!st.panel) return;
  if (st.mode == SeamEditMode) {
    CurvePick pick;
    if (FindNearestCurve(m.pressPoint, false, pick)) {
      st.curve = pick.curve;
      st.atStart = pick.atStart;
      NotifyControlsChanged();
      RedrawShapeWindow();
    }
    return;
  }
  if (st.mode != PanelEditMode) return;
  bool ctrl = (shift & ShapeCtrl) != 0;
  bool shiftHeld = (shift & ShapeShift) != 0;
  // Dragging points needs Ctrl only when ctrlRequired is set.
  bool adjust = ctrl || !st.ctrlRequired;
  CurvePick pick;
  if (!FindNearestCurve(m.pressPoint, adjust, pick)) {
    DebugWarn("1 in DownInPanelMode");
    return;
  }
  st.curve = pick.curve;
  st.atStart = pick.atStart;
  // Outline sides are excluded, so Ctrl on the body of one does not start a selection drag.
  bool internalBody = pick.bodyHit && pick.pixels < PickPixels && !pick.curve->isOutline;
  // The order of these branches matters: an inner point goes first, then a Ctrl drag of an
  // internal curve or circle. Shift, a distant press or a press on a body starts a selection box,
  // and only what remains drags a curve end.
  if (adjust && !shiftHeld && pick.innerPoint) {
    m.dragState = DragInnerPoint;
    m.innerIndex = pick.index;
  } else if (ctrl && !shiftHeld && (internalBody || pick.curve->curveType == CircleCurveType)) {
    m.dragState = DragSelection;
    if (!pick.curve->selected) SelectGroup(pick.curve, true);
    DropOutlineFromSelection();
  } else if (!adjust || shiftHeld || pick.pixels >= PickPixels || pick.bodyHit) {
    // Shift keeps the existing selection so that the box can work on top of it.
    if (!shiftHeld) ClearSelection();
    SaveSelection();
    m.clickState = ClickSelectionBox;
  } else {
    m.dragState = DragCurveEnd;
  }
  if (m.clickState != ClickSelectionBox) BuildSnapPoints(true);
  NotifyControlsChanged();
  RedrawShapeWindow();
}

void ShapeMouseMove(int /*shift*/, int x, int y) {
  ShapeEditorState& st = S();
  ShapeMouseState& m = ShapeMouse;
  IntPoint p{x, y};
  m.lastPoint = p;
  if (m.clickState == ClickSelectionBox) {
    ShapeCursor box;
    box.mode = ShapeCursorBox;
    box.a = m.pressPoint;
    box.b = p;
    ShowShapeCursor(box);
    return;
  }
  if (m.dragState == NoDrag || !st.curve) return;
  if (!m.moved) {
    // Small movements count as a click, so a shaky press does not shift anything. The distance is
    // the sum of both axes: 3 across and 2 down counts as 5.
    if (std::abs(x - m.pressPoint.x) + std::abs(y - m.pressPoint.y) <= PickPixels) return;
    m.moved = true;
    dragCurves.clear();
    if (m.dragState == DragSelection) {
      // The selection's outline (BuildDragOutline) follows the mouse until the release moves it.
      std::vector<Curve*> selected;
      for (Curve* c = st.panel->firstCurve; c; c = c->next)
        if (c->selected || c == st.curve) selected.push_back(c);
      dragOutline = ScreenOutlinesOf(selected);
    } else {
      dragCurves.push_back(st.curve);
      // The neighbour shares the dragged joint and changes shape too, so it must be erased and
      // redrawn along with the curve.
      if (m.dragState == DragCurveEnd)
        if (Curve* n = NeighbourAt(st.curve, st.atStart)) dragCurves.push_back(n);
      for (Curve* c : dragCurves)
        EraseCurveOnScreen(c);
    }
  }
  Point2D w;
  SnapScreenPoint(p, w);
  ShapeCursor cursor;
  if (m.dragState == DragInnerPoint) {
    Curve* c = st.curve;
    PointArrayHeader* a = CurvePoints(c);
    int32_t i = m.innerIndex - 1;
    // The first and last points are the curve's ends and are not moved here.
    if (a && i > 0 && i + 1 < a->count) {
      Point2D s, e, n;
      GetCurveEnds(c, s, e, n);
      Point2D uv = PointToUV2D(w, s, e, n);
      // Takes the display exaggeration out again: at a factor of 4, a shown offset of 0.2 is
      // stored as 0.05.
      uv.y /= st.exaggeration;
      a->points[i] = uv;
    }
    InvalidateCurveDisplay(c);
    cursor.outlines = ScreenOutlinesOf(dragCurves);
  } else if (m.dragState == DragCurveEnd) {
    // Changes the curve and its neighbour during the drag itself; the end conditions wait for the
    // release.
    SetCurrentPoint(w);
    InvalidateCurveDisplay(st.curve);
    cursor.outlines = ScreenOutlinesOf(dragCurves);
  } else if (m.dragState == DragSelection) {
    // Only the outline moves on screen here; the curves keep their coordinates until ShapeMouseUp
    // shifts them.
    cursor.outlines = dragOutline;
    cursor.offset = {x - m.pressPoint.x, y - m.pressPoint.y};
  }
  cursor.guides = SnapGuideCentres();
  ShowShapeCursor(cursor);
}

void ShapeMouseUp(int /*button*/, int /*shift*/, int x, int y) {
  ShapeEditorState& st = S();
  ShapeMouseState& m = ShapeMouse;
  IntPoint p{x, y};
  HideShapeCursor();
  dragCurves.clear();
  dragOutline.clear();
  if (m.clickState == ClickSelectionBox) {
    m.clickState = ClickIdle;
    // When BoxSelect returns false the release is treated as a click, which toggles the group of
    // the curve picked at the press.
    if (!BoxSelect(m.pressPoint, p, false)) {
      if (st.curve) SelectGroup(st.curve, !st.curve->selected);
    }
    DropOutlineFromSelection();
    // If the current curve has ended up unselected, another current curve is sought among the
    // selected ones.
    if (st.curve && !st.curve->selected) SelectFirstSelected();
    ExtendSelectionToGroups();
    NotifyControlsChanged();
    RedrawShapeWindow();
    return;
  }
  int drag = m.dragState;
  m.dragState = NoDrag;
  m.pasteMove = false;
  if (drag == DragSelection) {
    if (m.moved) {
      Point2D a, b;
      IntPoint pa = m.pressPoint;
      // Both points go through the same view, so their difference is the shift in world units. It
      // is also kept as the offset for duplicates.
      ScreenToWorld(&st.view, pa, a);
      ScreenToWorld(&st.view, p, b);
      MoveCurves(b.x - a.x, b.y - a.y);
      FitWin.duplicateOffset = {b.x - a.x, b.y - a.y};
      InvalidateCurveDisplay(st.curve);
    }
    MarkChangedAndAddUndo();
    RedrawShapeWindow();
  } else if (drag == DragInnerPoint || drag == DragCurveEnd) {
    st.snapPoints.clear();
    if (m.moved) ReapplyEndConditions();
    MarkChangedAndAddUndo();
    NotifyControlsChanged();
    RedrawShapeWindow();
  }
}

// ---- Curve mode values

namespace {

// Gives the current curve's point array and converts pointIndex, which counts from 1, to an array
// index. Use a and i only if the result is true.
bool CurrentControlPoint(PointArrayHeader*& a, int32_t& i) {
  Curve* c = S().curve;
  a = c ? CurvePoints(c) : nullptr;
  i = S().pointIndex - 1;
  return a && a->points && i >= 0 && i < a->count;
}

} // namespace

// Gives the current point in the chosen coordinate system: 0 is global, 2 is the distances to the
// two ends, and anything else is local to the chord. Both values are 0 when there is no current
// point.
void CurvePointValues(double& h, double& v) {
  h = v = 0;
  PointArrayHeader* a;
  int32_t i;
  if (!CurrentControlPoint(a, i)) return;
  Curve* c = S().curve;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  Point2D local = a->points[i];
  Point2D g = UVToPoint2D(local, s, e, n);
  switch (ShapeCoordinateSystem.get()) {
  case 0:
    h = g.x;
    v = ShapeUpsideDownAxes.get() ? S().panel->heightRef - g.y : g.y;
    break;
  case 2:
    h = Distance2D(g, S().localOriginAtEnd ? e : s);
    v = Distance2D(g, S().localOriginAtEnd ? s : e);
    break;
  default:
    // Measuring from the end turns the axes round, so a local point (0.3, 0.1) reads as 0.7 and
    // -0.1.
    h = S().localOriginAtEnd ? 1 - local.x : local.x;
    v = S().localOriginAtEnd ? -local.y : local.y;
    break;
  }
}

bool SetCurvePointValue(bool isH, double value, bool scaleChecked) {
  ShapeEditorState& st = S();
  PointArrayHeader* a;
  int32_t i;
  if (!CurrentControlPoint(a, i)) return false;
  int system = ShapeCoordinateSystem.get();
  if (scaleChecked && system != 1) {
    ShowMsg("if \"scale\" is ticked, \"coords\" must be set to \"local\"");
    return false;
  }
  Curve* c = st.curve;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  Point2D old = a->points[i];
  // Both coordinates are read in the current system and one is replaced, so the user's other value
  // stays as it was.
  double h, v;
  CurvePointValues(h, v);
  (isH ? h : v) = value;
  Point2D uv;
  if (system == 0) {
    Point2D g{h, ShapeUpsideDownAxes.get() ? st.panel->heightRef - v : v};
    uv = PointToUV2D(g, s, e, n);
  } else if (system == 2) {
    if (!TriangleToLocal(h, v, Distance2D(s, e), st.localOriginAtEnd, old.y, uv.x, uv.y))
      return false;
  } else {
    uv = st.localOriginAtEnd ? Point2D{1 - h, -v} : Point2D{h, v};
    // On a spline, a new position along the chord takes its offset from the curve as it stands,
    // through vToCoord.
    if (isH && c->curveType == SplineCurveType) uv.y = vToCoord(c->spline, uv.x);
    // Scaling multiplies the offsets of all inner points: changing 0.2 to 0.3 applies 1.5 to each.
    // An old offset near zero would give a huge factor, so then only this point is set.
    if (!isH && scaleChecked && std::fabs(old.y) > 1e-4) {
      double f = uv.y / old.y;
      for (int32_t k = 1; k + 1 < a->count; ++k)
        a->points[k].y *= f;
      uv.x = old.x;
    }
  }
  int32_t index = i + 1;
  bool moved = c->curveType == SplineCurveType
                   ? MoveSplinePoint(c->spline, c->curveType, index, uv.x)
                   : MoveSplinePoint(*a, c->curveType, index, uv.x);
  if (!moved) {
    a->points[i] = old;
    return false;
  }
  // The index is taken from the variable handed to MoveSplinePoint, and the offset is written at
  // that index. A spline is refitted only after this, as the fit depends on the offset.
  st.pointIndex = index;
  a->points[index - 1].y = uv.y;
  if (c->curveType == SplineCurveType) FitSpline(c->spline);
  InvalidateCurveDisplay(c);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  return true;
}
