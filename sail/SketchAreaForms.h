#pragma once
// The drawing area of the sail dialogs: it shows the canvas the dialog draws its sketch on,
// keeps the canvas the size of the area, and hands the mouse to the dialog.
#include <QWidget>

#include <functional>

#include "core/Globals.h"
#include "platform/ui/Canvas.h"

class TSketchArea : public QWidget {
public:
  explicit TSketchArea(QWidget* parent = nullptr);

  platform::Canvas canvas;
  // The area's own rectangle, in the canvas's pixels.
  IntRect Rect() const;

  std::function<void()> onResize;
  std::function<void()> onPaint;
  // Button: 1 left, 2 right.
  std::function<void(IntPoint, int)> onMouseDown;
  std::function<void(IntPoint)> onMouseMove;
  std::function<void(IntPoint)> onMouseUp;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
