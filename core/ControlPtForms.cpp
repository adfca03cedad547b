/*
 * Turns Qt events into calls on the program-wide editing state and redraws from that state.
 * StartEditing claims the state by making this widget's view the GraphView; the press, key and
 * resize handlers edit or redraw only while that still holds. An operation that reports a change
 * leads to ProfileChanged, which refits, redraws the canvas and notifies the host. A drag or
 * scaling runs from press to release, between OpenDragControlPt and CloseDragControlPt.
 */
#include "core/ControlPtForms.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/CanvasImage.h"

namespace {

IntPoint MousePoint(const QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  return IntPoint{p.x(), p.y()};
}

} // namespace

TprofileGraph::TprofileGraph(QWidget* parent) : QWidget(parent) {
  InitView(&canvas, view);
  setFocusPolicy(Qt::StrongFocus);
}

TprofileGraph::~TprofileGraph() {
  // The saved points are program-wide, so a drag cut short by destruction must still be closed.
  if (dragging_ || scaling_) CloseDragControlPt();
  // GraphView would otherwise keep pointing into the destroyed widget.
  if (GraphView == &view) GraphView = nullptr;
  KillDisplayList(&view);
}

void TprofileGraph::StartEditing(PointArrayHeader* profile, int32_t kind, double aspect,
                                 double offset, int32_t selected, int32_t mode) {
  EditedProfile = profile;
  ProfileKind = kind;
  SelectedPt = selected;
  SelectMode = mode;
  aspect_ = aspect;
  offset_ = offset;
  // SetView makes this view the GraphView, and Redraw draws the profile only when that holds, so
  // the order matters.
  SetView();
  Redraw();
}

void TprofileGraph::SetView() {
  int w = width();
  int h = height();
  if (canvas.Width() != w || canvas.Height() != h) canvas.SetSize(w, h);
  SetGraphView(view, IntRect{0, 0, w, h}, aspect_, offset_);
  MarkerRegion = platform::ScreenRect{0, 0, w, h};
  TickStripRegion = platform::ScreenRect{0, 0, w, 10};
}

void TprofileGraph::ProfileChanged() {
  // The fit comes before the redraw, which samples the spline; onChange comes last so that the
  // host sees the refitted profile.
  if (refit) {
    refit();
  } else if (ProfileKind == ProfileSpline && EditedProfile) {
    FitSpline(*static_cast<SplineRec*>(EditedProfile));
  }
  Redraw();
  if (onChange) onChange();
}

void TprofileGraph::Redraw() {
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(0xFFFFFF);
  canvas.FillRect(platform::ScreenRect{0, 0, canvas.Width(), canvas.Height()});
  // A graph that is not the active one stays blank white.
  if (GraphView != &view || !EditedProfile) {
    update();
    return;
  }
  ClearGraph();
  canvas.SetPenColor(0);
  canvas.SetPenWidth(1);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  if (ProfileKind == ProfileSpline || ProfileKind == ProfileArcs) {
    CurveProfileToDisplayList(*static_cast<SplineRec*>(EditedProfile), ticks, false, SelectedPt,
                              &view);
  } else {
    CurveProfileToDisplayList(*EditedProfile, ticks, SelectedPt, &view);
  }
  TransformDisplayList(&view);
  DrawDisplayList(&view);
  DrawControlPtMarker(true);
  update();
}

bool TprofileGraph::TypeValue(double x, double value, bool setX, bool scale) {
  if (!SetControlPtValue(x, value, setX, allowEnds, withEnds, scale)) return false;
  ProfileChanged();
  return true;
}

void TprofileGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

void TprofileGraph::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (GraphView != &view) return;
  SetView();
  Redraw();
}

void TprofileGraph::mousePressEvent(QMouseEvent* event) {
  if (GraphView != &view || !EditedProfile) return;
  IntPoint p = MousePoint(event);
  if (event->button() == Qt::RightButton) {
    if (AddControlPt(p)) ProfileChanged();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (event->modifiers() & Qt::ShiftModifier) {
    // Neither the start handle (0) nor an empty selection (-1) can lead a scaling.
    if (SelectedPt < 1) return;
    OpenDragControlPt();
    scaling_ = true;
    return;
  }
  // The marker already selected wins when within reach; otherwise the nearest point is selected,
  // and a drag starts only if that one is within reach too.
  if (!NearControlPt(p, grab_)) {
    if (SelectNearestControlPt(p, true, endsSelectable)) Redraw();
    if (!NearControlPt(p, grab_)) return;
  }
  OpenDragControlPt();
  dragging_ = true;
}

void TprofileGraph::mouseMoveEvent(QMouseEvent* event) {
  IntPoint p = MousePoint(event);
  if (dragging_) {
    // Subtracting the grab offset keeps the marker from jumping to the mouse: pressed 3 px right
    // of it, a mouse at x 103 drags it to 100.
    if (DragControlPt(IntPoint{p.x - grab_.x, p.y - grab_.y}, movableFirst)) ProfileChanged();
  } else if (scaling_) {
    Point2D world;
    ScreenToWorld(&view, p, world);
    ScaleControlPts(withEnds, world.y);
    ProfileChanged();
  }
}

void TprofileGraph::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging_ && !scaling_) return;
  dragging_ = false;
  scaling_ = false;
  CloseDragControlPt();
}

void TprofileGraph::keyPressEvent(QKeyEvent* event) {
  if (GraphView != &view || !EditedProfile) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
  case Qt::Key_Delete:
    if (DeleteControlPt()) ProfileChanged();
    break;
  case Qt::Key_Left:
  case Qt::Key_Right:
    if (SelectNextControlPt(event->key() == Qt::Key_Right, endsSelectable, endsSelectable))
      Redraw();
    break;
  default:
    QWidget::keyPressEvent(event);
  }
}
