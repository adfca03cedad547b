/*
 * Each paint lets onPaint draw on the canvas before the canvas is copied to the widget, and each
 * resize gives the canvas its new size before onResize runs, so both callbacks work on a canvas
 * that is ready.
 */
#include "sail/SketchAreaForms.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/CanvasImage.h"

namespace {

IntPoint At(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

} // namespace

TSketchArea::TSketchArea(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(240, 320);
  canvas.SetSize(240, 320);
}

IntRect TSketchArea::Rect() const {
  // The far corner is inclusive: a 240 by 320 canvas gives {0, 0, 239, 319}.
  return {0, 0, canvas.Width() - 1, canvas.Height() - 1};
}

void TSketchArea::paintEvent(QPaintEvent*) {
  if (onPaint) onPaint();
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

void TSketchArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  canvas.SetSize(width(), height());
  if (onResize) onResize();
}

void TSketchArea::mousePressEvent(QMouseEvent* event) {
  // A middle button is reported as 1 too.
  if (onMouseDown) onMouseDown(At(event), event->button() == Qt::RightButton ? 2 : 1);
}

void TSketchArea::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) onMouseMove(At(event));
}

void TSketchArea::mouseReleaseEvent(QMouseEvent* event) {
  if (onMouseUp) onMouseUp(At(event));
}
