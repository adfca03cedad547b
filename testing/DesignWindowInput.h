#pragma once
// What a test of a design program's window does as a user does: the drawing area's picture
// as the window shows it, and a drag over it with the left button.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "design/DesignWindowForm.h"

namespace walktest {

inline QImage Picture(TviewScreen& w) {
  QApplication::processEvents();
  return w.client->grab().toImage();
}

// The pixels of a picture that are not the background colour of its corner.
inline int DrawnPixels(const QImage& picture) {
  const QRgb back = picture.pixel(1, 1);
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != back) ++n;
  return n;
}

inline void Drag(TviewScreen& w, QPoint from, QPoint to) {
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(w.client->mapToGlobal(p)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w.client, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace walktest
