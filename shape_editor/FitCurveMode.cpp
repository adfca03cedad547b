// Curve mode of the shaping window: one spline, line or basis-fit line shown as a profile over
// its chord (t across, v up, magnified by the exaggeration), its control points picked and
// dragged, and the girth of the shown curve.
#include <algorithm>
#include <cmath>

#include "core/ControlPt.h"
#include "core/PrefDisplay.h"
#include "core/Spline.h"
#include "core/Units.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/fit.h"

namespace {

ShapeEditorState& S() {
  return ShapeEditor;
}

PointArrayHeader* Points() {
  return S().curve ? CurvePoints(S().curve) : nullptr;
}

// What a press in curve mode started.
enum class CurveDrag { None, Point, Baseline };
CurveDrag curveDrag = CurveDrag::None;
Point2D pressOffset;
// The control points as they were at the press. Scaling works from these on each move, so that
// factors do not pile up from one mouse event to the next.
std::vector<Point2D> scaleCopy;

IntPoint ToScreen(const Point2D& p) {
  IntPoint s;
  WorldToScreen(&S().view, p, s);
  return s;
}

void Tick(const Point2D& p) {
  ViewRec* v = &S().view;
  // Three pixels in graph units, from the vertical scale: at 200 pixels per unit it is 0.015. The
  // absolute value is needed as a mirrored view has a negated a22, and the floor avoids a division
  // by zero.
  double tick = 3 / std::max(std::fabs(v->a22), 1e-9);
  if (std::fabs(p.y) > tick) {
    DrawTo2D(v, p, false);
    DrawTo2D(v, {p.x, 0}, true);
  } else {
    DrawTo2D(v, {p.x, tick}, false);
    DrawTo2D(v, {p.x, -tick}, true);
  }
}

} // namespace

// Fits the range of t over the control points to the width of the drawing rectangle, so points
// beyond the chord's ends stay in view. SetGraphView makes the basic view, whose scales and
// horizontal origin are then adjusted here.
void SetCurveGraphView() {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  PointArrayHeader* a = Points();
  if (!c || !a || a->count < 1) return;
  platform::Canvas* canvas = st.view.canvas ? st.view.canvas : st.canvas;
  SetGraphView(st.view, st.drawRect, st.exaggeration, c->profileOffset());
  st.view.canvas = canvas;
  double tMin = a->points[0].x, tMax = a->points[0].x;
  for (int32_t i = 0; i < a->count; ++i) {
    tMin = std::min(tMin, a->points[i].x);
    tMax = std::max(tMax, a->points[i].x);
  }
  double width = st.drawRect.Right - st.drawRect.Left;
  double span = tMax - tMin > 1e-9 ? tMax - tMin : 1;
  st.graphMirrored = c->startPoint.x + 0.01 > c->endPoint.x;
  double scale = width / span;
  // A curve running right to left is shown turned half round: both scales change sign, and tMin
  // lands on the right edge instead of the left. The 0.01 makes a vertical chord count as mirrored
  // too.
  if (st.graphMirrored) {
    st.view.a11 = -scale;
    st.view.a22 = -st.view.a22;
    st.view.originX = st.drawRect.Right + tMin * scale;
  } else {
    st.view.a11 = scale;
    st.view.originX = st.drawRect.Left - tMin * scale;
  }
  // The vertical scale follows the horizontal one, so the exaggeration keeps its meaning.
  st.view.a22 *= scale / width;
}

// Records the profile in the view's display list in a fixed order: the curve from (0, 0), the run
// back along the chord, then the net of a basis-fit line and the ticks. ShowCurveGirth depends on
// the curve and the closing run coming first.
void DrawCurveGraph() {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  PointArrayHeader* a = Points();
  if (!c || !a || a->count < 2) return;
  if (!NewDisplayList(&st.view, 100, true)) return;
  platform::Canvas* canvas = st.view.canvas;
  if (canvas) canvas->SetPenColor(0xFFFFFF);
  ViewRec* v = &st.view;
  DrawTo2D(v, {0, 0}, false);
  if (c->curveType == SplineCurveType) {
    FitSpline(c->spline);
    for (int i = 1; i < 40; ++i)
      DrawTo2D(v, {i / 40.0, vToCoord(c->spline, i / 40.0)}, true);
    DrawTo2D(v, {1, vToCoord(c->spline, 1)}, true);
  } else if (c->curveType == BSplineCurveType) {
    for (int i = 1; i <= 40; ++i)
      DrawTo2D(v, FitBasis(a->points, a->count, i / 40.0), true);
  } else {
    for (int32_t i = 1; i < a->count; ++i)
      DrawTo2D(v, a->points[i], true);
  }
  DrawTo2D(v, {0, 0}, true);
  if (c->curveType == BSplineCurveType) {
    if (canvas) canvas->SetPenColor(0x000000);
    DrawTo2D(v, a->points[0], false);
    for (int32_t i = 1; i < a->count; ++i)
      DrawTo2D(v, a->points[i], true);
    if (canvas) canvas->SetPenColor(0xFFFFFF);
  }
  for (int32_t i = 1; i + 1 < a->count; ++i)
    Tick(a->points[i]);
  TransformDisplayList(v);
}

// Sums the recorded segments up to the first return to (0, 0), which leaves out net and ticks. The
// closing run has length 1 in chord units, hence the subtraction. For points (0, 0), (0.5, 0.1),
// (1, 0) and a chord of 300 the sum is 2.0198 and the girth 1.0198 * 300 = 305.9. Without a
// display list the result is 0.
double ShowCurveGirth() {
  ShapeEditorState& st = S();
  const DisplayList* list = st.view.displayList;
  if (!list || !st.curve) return 0;
  double sum = 0;
  for (int32_t i = 1; i < list->count; ++i) {
    const Point3D& p = list->items[i].world;
    const Point3D& q = list->items[i - 1].world;
    sum += std::hypot(p.x - q.x, p.y - q.y);
    if (p.x == 0 && p.y == 0) break;
  }
  // The closing run back along the chord is not part of the curve.
  double girth = (sum - 1) * Distance2D(st.curve->startPoint, st.curve->endPoint);
  LengthToStr(LengthUnit.get(), Decimals.get(), 0, girth, FitWin.status[3]);
  return girth;
}

void DrawCurveModeOverlay() {
  ShapeEditorState& st = S();
  platform::Canvas* canvas = st.view.canvas;
  PointArrayHeader* a = Points();
  if (!canvas || !a) return;
  canvas->SetPenMode(platform::PenMode::Copy);
  canvas->SetPenStyle(platform::PenStyle::Solid);
  DrawDisplayList(&st.view);
  // pointIndex counts from 1, so 0 means that no point is marked.
  int32_t i = st.pointIndex - 1;
  if (i < 0 || i >= a->count) return;
  IntPoint p = ToScreen(a->points[i]);
  if (ShapeCoordinateSystem.get() == 2 && i > 0 && i + 1 < a->count) {
    canvas->SetPenColor(0xFFFFFF);
    canvas->SetPenStyle(platform::PenStyle::Dot);
    IntPoint s = ToScreen(a->points[0]), e = ToScreen(a->points[a->count - 1]);
    canvas->MoveTo(s.x, s.y);
    canvas->LineTo(p.x, p.y);
    canvas->LineTo(e.x, e.y);
    canvas->SetPenStyle(platform::PenStyle::Solid);
  }
  canvas->SetPenColor(HighlightMarkerColour);
  canvas->SetBrushStyle(platform::BrushStyle::Clear);
  canvas->Ellipse(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
  canvas->SetBrushStyle(platform::BrushStyle::Solid);
}

// Selects the nearest control point however far away the press is, but starts a point drag only
// within 9 pixels of an inner point; the end points stay fixed. Otherwise a press within 5 pixels
// of the chord line's height starts moving the baseline.
void CurveModeMouseDown(int shift, int x, int y) {
  ShapeEditorState& st = S();
  PointArrayHeader* a = Points();
  curveDrag = CurveDrag::None;
  if (!a || a->count < 1) return;
  IntPoint m{x, y};
  int32_t best = st.pointIndex;
  double bestD = 1e18;
  for (int32_t i = 0; i < a->count; ++i) {
    IntPoint s = ToScreen(a->points[i]);
    double d = std::hypot(s.x - m.x, s.y - m.y);
    if (d < bestD) {
      bestD = d;
      best = i + 1;
    }
  }
  if (best != st.pointIndex) {
    st.pointIndex = best;
    NotifyControlsChanged();
  }
  int32_t i = st.pointIndex - 1;
  IntPoint s = ToScreen(a->points[i]);
  if (std::abs(s.x - x) <= 9 && std::abs(s.y - y) <= 9 && i > 0 && i + 1 < a->count) {
    curveDrag = CurveDrag::Point;
    Point2D w;
    ScreenToWorld(&st.view, m, w);
    pressOffset = Subtract2D(w, a->points[i]);
    scaleCopy.assign(a->points, a->points + a->count);
    (void)shift;
  } else {
    IntPoint base = ToScreen({a->points[0].x, 0});
    if (std::abs(base.y - y) <= 5) curveDrag = CurveDrag::Baseline;
  }
  RedrawShapeWindow();
}

void CurveModeMouseMove(int shift, int x, int y) {
  ShapeEditorState& st = S();
  PointArrayHeader* a = Points();
  if (!a || curveDrag == CurveDrag::None) return;
  if (curveDrag == CurveDrag::Baseline) {
    GraphRect = st.drawRect;
    st.curve->setProfileOffset(ScreenYToGraphValue(y));
    KillDisplayList(&st.view);
    RedrawShapeWindow();
    return;
  }
  int32_t i = st.pointIndex - 1;
  if (i <= 0 || i + 1 >= a->count) return;
  Point2D w;
  IntPoint m{x, y};
  ScreenToWorld(&st.view, m, w);
  w = Subtract2D(pressOffset, w); // the press kept its offset from the point
  // Needs at least two inner points. While scaling, Ctrl does not slide the point along the chord,
  // so index i keeps matching its entry in scaleCopy.
  bool scaling = FitWin.moveAllChecked && a->count > 3;
  if ((shift & ShapeCtrl) && !scaling) {
    int32_t index = i + 1;
    bool moved = st.curve->curveType == SplineCurveType
                     ? MoveSplinePoint(st.curve->spline, st.curve->curveType, index, w.x)
                     : MoveSplinePoint(*a, st.curve->curveType, index, w.x);
    if (moved) {
      st.pointIndex = index;
      i = index - 1;
    }
  }
  // A point dragged from height 0.10 to 0.15 gives the factor 1.5, so another at 0.04 goes to
  // 0.06. A point nearly on the chord would give a huge factor, so it is moved alone.
  if (scaling && std::fabs(scaleCopy[static_cast<size_t>(i)].y) > 1e-4) {
    double f = w.y / scaleCopy[static_cast<size_t>(i)].y;
    for (int32_t k = 1; k + 1 < a->count; ++k)
      a->points[k].y = scaleCopy[static_cast<size_t>(k)].y * f;
  } else {
    a->points[i].y = w.y;
  }
  if (st.curve->curveType == SplineCurveType) FitSpline(st.curve->spline);
  KillDisplayList(&st.view);
  RedrawShapeWindow();
}

void CurveModeMouseUp() {
  if (curveDrag == CurveDrag::None) return;
  bool point = curveDrag == CurveDrag::Point;
  curveDrag = CurveDrag::None;
  scaleCopy.clear();
  // A point drag becomes one undo step at release, not one for each mouse move; moving the
  // baseline adds none here.
  if (point) MarkChangedAndAddUndo();
  KillDisplayList(&S().view);
  RedrawShapeWindow();
  NotifyControlsChanged();
}

bool CurveModeDragRunning() {
  return curveDrag != CurveDrag::None;
}
