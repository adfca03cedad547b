#pragma once
// The graph of the curve-profile editor as a host window embeds it: it shows the canvas the
// editor draws on and turns the mouse and keys into the editor's operations. Left button:
// select the nearest point and drag it (with Shift: scale every value so that the selected
// point follows the mouse); right button: add a point; Delete: delete the selected point;
// Left and Right: step the selection.
#include <QWidget>

#include <functional>

#include "core/ControlPt.h"
#include "platform/ui/Canvas.h"

class TprofileGraph : public QWidget {
public:
  explicit TprofileGraph(QWidget* parent = nullptr);
  ~TprofileGraph() override;

  // Makes this graph the editor's graph view on `profile` and draws it.
  void StartEditing(PointArrayHeader* profile, int32_t kind, double aspect, double offset,
                    int32_t selected = 2, int32_t mode = 1);
  // Refits (through `refit`), rebuilds the drawing and shows it.
  void ProfileChanged();
  void Redraw();

  // The host's typed entry of the selected point; false when refused.
  bool TypeValue(double x, double value, bool setX, bool scale);

  platform::Canvas canvas;
  ViewRec view;
  // What the host allows.
  bool movableFirst = false;
  bool endsSelectable = false;
  bool allowEnds = false;
  bool withEnds = false;
  bool ticks = false;
  // Refits the profile after a change; unset, a spline profile is fitted with FitSpline.
  std::function<void()> refit;
  // Called after every change of the profile.
  std::function<void()> onChange;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void SetView();

  double aspect_ = 1;
  double offset_ = 0;
  bool dragging_ = false;
  bool scaling_ = false;
  IntPoint grab_; // mouse less marker when the drag began
};
