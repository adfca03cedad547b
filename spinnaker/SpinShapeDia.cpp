/*
 * Runs an editing session on two spinnaker curves, with its state in SpinShapeEd and in the shared
 * control-point editor's globals such as EditedProfile and SelectedPt. OpenSpinShapeEditor has to
 * come first and CloseSpinShapeEditor last, since the copies that Cancel needs live between them.
 * Mouse events either drag the selected point, while dragging is set, or move a cursor line, while
 * mouseMode is not ShapeIdle. Edits go straight into the Spinnaker record, and RedrawShapeGraph
 * then fits the curve again and repaints it.
 */
#include "spinnaker/SpinShapeDia.h"

#include <cmath>
#include <cstdlib>

#include "core/ControlPt.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "platform/ui/Canvas.h"
#include "spinnaker/SpinModel.h"

SpinShapeEditorState SpinShapeEd;

namespace {

constexpr int32_t GraphListItems = 280;
constexpr uint32_t Aqua = 0xFFFF00;
// Half of this length lies on each side of the mouse, and the clip rectangle cuts the line to the
// graph, so it crosses the whole graph wherever the mouse is.
constexpr int CursorLength = 20000;

// Entry 0 places the zero line and entry 1 is the scale. The pointer leads into the Spinnaker
// record, so a write lasts beyond the session, and Cancel does not undo it.
double* GraphSettings(int profile) {
  return Spinnaker.graphViews[profile];
}

Point2D ToGraph(const IntPoint& p) {
  Point2D w;
  ScreenToWorld(&SpinShapeEd.graph, p, w);
  return w;
}

int32_t PointCount() {
  return ShapeProfile(SpinShapeEd.profile).count;
}

} // namespace

// Returns the live curve, not a copy; a value other than ShapeFootRound selects the lower centre
// shape.
SplineRec& ShapeProfile(int profile) {
  return profile == ShapeFootRound ? Spinnaker.FootRound : Spinnaker.LowerCentreShape;
}

double ShapeReference(int profile) {
  return profile == ShapeFootRound ? Spinnaker.FootGirth / 2 : std::fabs(Spinnaker.footCentre.y);
}

int LastShapingProfile() {
  return LastShapingCurve.get() == 1 ? ShapeFootRound : ShapeLowerCentre;
}

// Positions are whole tenths of scale, counted downwards from 0: a scale of 3.5 gives -25, and
// 2.34 gives -13, which comes back as 2.3.
int ShapeScrollPosition(double scale) {
  return -static_cast<int>(std::lround((scale - 1) * 10));
}

double ShapeScaleOfPosition(int position) {
  return 1 - position / 10.0;
}

void SetShapeGraphView() {
  const double* g = GraphSettings(SpinShapeEd.profile);
  SetGraphView(SpinShapeEd.graph, SpinShapeEd.graphRect, g[1], g[0]);
}

void ScrollShapeScale(int position) {
  double* g = GraphSettings(SpinShapeEd.profile);
  g[1] = ShapeScaleOfPosition(position);
  const IntRect& r = SpinShapeEd.graphRect;
  const double span = r.Bottom - r.Top - 30;
  // Reads the zero line's screen position before SetShapeGraphView replaces the view, so the line
  // stays put while the scale changes. The share runs from 20 above the bottom to 10 below the
  // top: with top 0, bottom 330 and originY 160 it is 150 / 300 = 0.5. A graph 30 high or less
  // keeps its stored offset.
  if (span > 0) g[0] = (r.Bottom - 20 - SpinShapeEd.graph.originY) / span;
  SetShapeGraphView();
}

// The graph view is not recomputed here, so SetShapeGraphView has to follow; at opening
// SelectShapeProfile sees to that.
void SetShapeRects(const IntRect& graph, const IntRect& strip) {
  SpinShapeEd.graphRect = graph;
  SpinShapeEd.stripRect = strip;
  MarkerRegion = {graph.Left, graph.Top, graph.Right + 1, graph.Bottom + 1};
  TickStripRegion = {strip.Left, strip.Top, strip.Right + 1, strip.Bottom + 1};
}

void SelectShapeProfile(int profile) {
  // Set first, because PointCount and SetShapeGraphView below look up the profile through it.
  SpinShapeEd.profile = profile;
  EditedProfile = &ShapeProfile(profile);
  ProfileKind = ProfileSpline;
  // The upper limit is applied before the lower one, so an empty curve still leaves index 1, not
  // 0. With point 6 selected, a switch to a curve of 4 points selects point 4.
  if (SelectedPt > PointCount()) SelectedPt = PointCount();
  if (SelectedPt < 1) SelectedPt = 1;
  SetShapeGraphView();
}

void OpenSpinShapeEditor(platform::Canvas* canvas, const IntRect& graph, const IntRect& strip) {
  SpinShapeEditorState& e = SpinShapeEd;
  e.canvas = canvas;
  e.scale = e.move2d = e.dragging = false;
  e.mouseMode = ShapeIdle;
  for (int p : {ShapeLowerCentre, ShapeFootRound})
    CopySpline(ShapeProfile(p), e.copies[p]);
  InitView(canvas, e.graph);
  SetShapeRects(graph, strip);
  SelectMode = 0;
  SelectedPt = 2;
  SelectShapeProfile(LastShapingProfile());
  NewDisplayList(&e.graph, GraphListItems, true);
}

void CloseSpinShapeEditor(bool ok) {
  SpinShapeEditorState& e = SpinShapeEd;
  // Both profiles are settled, not just the one shown, because a session can switch between them
  // and edit both. Cancel frees the edited curve before the copy takes its place, then empties the
  // copy's slot and fits the restored curve.
  for (int p : {ShapeLowerCentre, ShapeFootRound}) {
    if (ok) {
      KillSpline(e.copies[p]);
    } else {
      KillSpline(ShapeProfile(p));
      ShapeProfile(p) = e.copies[p];
      e.copies[p] = SplineRec{};
      FitSpline(ShapeProfile(p));
    }
  }
  if (ok) SpinState.docStatus.modified = 1;
  // Also ends a scaled drag that was still under way when the window closed.
  CloseDragControlPt();
  KillDisplayList(&e.graph);
  LastShapingCurve.set(static_cast<int16_t>(e.profile));
  EditedProfile = nullptr;
  GraphView = nullptr;
}

void RedrawShapeGraph() {
  SpinShapeEditorState& e = SpinShapeEd;
  SplineRec& c = ShapeProfile(e.profile);
  // Fitted before the canvas check, so the curve follows its changed points even when there is
  // nothing to draw on.
  FitSpline(c);
  if (!e.canvas) return;
  platform::Canvas& cv = *e.canvas;
  const IntRect& r = e.graphRect;
  cv.SetClipRect({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
  cv.SetPenColor(LineColour.get());
  cv.SetPenMode(platform::PenMode::Copy);
  CurveProfileToDisplayList(c, false, false, SelectedPt, &e.graph);
  cv.SetBrushColor(WindowColour.get());
  cv.SetBrushStyle(platform::BrushStyle::Solid);
  // The fill wipes out a cursor line as well. Callers therefore redraw with no cursor showing, or
  // the next DrawShapeCursor would draw a line where it was meant to erase one.
  cv.FillRect({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
  DrawDisplayList(&e.graph);
  cv.ClearClip();
  ClearGraph();
  DrawControlPtMarker(true);
}

// Drawn in Xor mode, so a second call with the same mouse position and mode erases the line. Call
// it before changing either of them, or the old line stays on the graph. The zero line's cursor is
// horizontal; those for adding and for the strip are vertical.
void DrawShapeCursor() {
  SpinShapeEditorState& e = SpinShapeEd;
  if (!e.canvas) return;
  platform::Canvas& c = *e.canvas;
  const IntRect& r = e.graphRect;
  c.SetClipRect({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
  c.SetPenMode(platform::PenMode::Xor);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetPenColor(Aqua);
  const IntPoint m = e.mouse;
  if (e.mouseMode == ShapeZeroLine) {
    c.MoveTo(m.x - CursorLength / 2, m.y);
    c.LineTo(m.x + CursorLength / 2, m.y);
  } else {
    c.MoveTo(m.x, m.y - CursorLength / 2);
    c.LineTo(m.x, m.y + CursorLength / 2);
  }
  c.SetPenMode(platform::PenMode::Copy);
  c.ClearClip();
}

// The first and last points keep their x: of 5 points, 2 to 4 can move sideways.
bool ShapeXEditable() {
  return SelectedPt > 1 && SelectedPt < PointCount();
}

bool ShapeYEditable() {
  return SelectedPt >= 1 && SelectedPt < PointCount();
}

bool TypeShapeX(double x) {
  // This check also keeps the index into points below within the curve.
  if (!ShapeXEditable()) return false;
  const double y = ShapeProfile(SpinShapeEd.profile).points[SelectedPt - 1].y;
  if (!SetControlPtValue(x, y, true, false, true, false)) return false;
  RedrawShapeGraph();
  return true;
}

bool TypeShapeY(double y) {
  if (!ShapeYEditable()) return false;
  const double x = ShapeProfile(SpinShapeEd.profile).points[SelectedPt - 1].x;
  if (!SetControlPtValue(x, y, false, false, true, SpinShapeEd.scale)) return false;
  RedrawShapeGraph();
  return true;
}

void StartShapeAdding() {
  SpinShapeEd.mouseMode = ShapeAdding;
  // A first line is drawn at this position so that the first mouse move has one to erase.
  SpinShapeEd.mouse = {0, 0};
  DrawShapeCursor();
}

bool AddShapePoint(const IntPoint& p) {
  SpinShapeEditorState& e = SpinShapeEd;
  // Erases the cursor while the mode still says adding. The mode ends even if no point is added,
  // so another try needs StartShapeAdding again.
  DrawShapeCursor();
  e.mouseMode = ShapeIdle;
  if (!AddControlPt(p)) {
    RedrawShapeGraph();
    return false;
  }
  RedrawShapeGraph();
  return true;
}

bool ShapeGraphMouseDown(const IntPoint& p) {
  SpinShapeEditorState& e = SpinShapeEd;
  if (e.dragging) return false;
  if (e.mouseMode == ShapeAdding) return AddShapePoint(p);
  bool changed = SelectNearestControlPt(p, false, true);
  // The redraw comes before the zero line can be picked up below, as it would wipe out that
  // cursor.
  if (changed) RedrawShapeGraph();
  IntPoint offset;
  // A point takes precedence over the zero line, so a click near the last point starts neither a
  // drag nor a move of the line, even where the two meet.
  if (NearControlPt(p, offset)) {
    // The last point stays where the curve ends.
    if (SelectedPt != PointCount()) {
      e.dragging = true;
      e.dragOffset = offset;
      if (e.scale) OpenDragControlPt();
    }
  } else if (std::abs(p.y - static_cast<int>(std::lround(e.graph.originY))) <= 5) {
    e.mouseMode = ShapeZeroLine;
    e.mouse = p;
    DrawShapeCursor();
  }
  return changed;
}

void ShapeGraphMouseMove(const IntPoint& p) {
  SpinShapeEditorState& e = SpinShapeEd;
  if (e.mouseMode != ShapeIdle) {
    DrawShapeCursor();
    e.mouse = p;
    DrawShapeCursor();
    return;
  }
  if (!e.dragging) return;
  SplineRec& c = ShapeProfile(e.profile);
  // The offset noted at mouse down is taken off, so the point does not jump to the mouse: with an
  // offset of 3, a mouse at 103 puts the point at 100.
  const Point2D at = ToGraph({p.x - e.dragOffset.x, p.y - e.dragOffset.y});
  if (e.scale && c.count > 2) {
    ScaleControlPts(true, at.y);
  } else {
    int32_t i = SelectedPt;
    // An end point, or a sideways move that is refused, still follows the mouse in y. The index is
    // taken over before y is written, so that y goes to the point that was moved.
    if (e.move2d && i > 1 && i < c.count && MoveSplinePoint(c, 0, i, at.x)) SelectedPt = i;
    c.points[SelectedPt - 1].y = at.y;
  }
  RedrawShapeGraph();
}

// Releasing the zero line stores its new offset and returns false, since no point changed.
bool ShapeGraphMouseUp(const IntPoint& p) {
  SpinShapeEditorState& e = SpinShapeEd;
  if (e.mouseMode == ShapeZeroLine) {
    DrawShapeCursor();
    GraphSettings(e.profile)[0] = ScreenYToGraphValue(p.y);
    e.mouseMode = ShapeIdle;
    SetShapeGraphView();
    RedrawShapeGraph();
    return false;
  }
  if (!e.dragging) return false;
  e.dragging = false;
  CloseDragControlPt();
  return true;
}

void ShapeStripMouseDown(const IntPoint& p) {
  SpinShapeEditorState& e = SpinShapeEd;
  if (e.mouseMode != ShapeIdle || e.dragging) return;
  IntPoint at;
  // Just x is compared, as the strip lies below the graph: a marker at 300 is picked up from 295
  // to 305.
  if (!ControlPtToScreen(at) || std::abs(p.x - at.x) > 5) return;
  e.mouseMode = ShapeStrip;
  e.mouse = p;
  DrawShapeCursor();
}

bool ShapeStripMouseUp(const IntPoint& p) {
  SpinShapeEditorState& e = SpinShapeEd;
  if (e.mouseMode != ShapeStrip) return false;
  DrawShapeCursor();
  e.mouseMode = ShapeIdle;
  // The point moves on release; until then the strip drag shifts nothing but the cursor line.
  const bool moved = DragControlPt(p, false);
  RedrawShapeGraph();
  return moved;
}
