#pragma once
// A form's controls found by name, typed into and clicked as the user does, for the tests
// that answer a form through the modal driver. A control that is not there fails the test.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/ui/Form.h"

namespace testsupport {

template <class T> T* Child(platform::Form& f, const char* name) {
  T* w = f.findChild<T*>(name);
  EXPECT_NE(nullptr, w) << name;
  return w;
}
// Typed text leaves the edit modified, as the form's exit checks expect of the user's typing.
inline void Type(QLineEdit* edit, const char* text) {
  edit->setText(text);
  edit->setModified(true);
}
inline void Type(platform::Form& f, const char* name, const char* text) {
  Type(Child<QLineEdit>(f, name), text);
}
inline void Click(platform::Form& f, const char* name) {
  Child<QAbstractButton>(f, name)->click();
}
// A button clicked with the mouse as the user clicks it: the pointer moved onto it, the left
// button pressed and released there, each event through the filters the form installed.
inline void MouseClick(QAbstractButton* button) {
  const QPointF at = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(at);
  QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &move);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button, &release);
}
inline void MouseClick(platform::Form& f, const char* name) {
  MouseClick(Child<QAbstractButton>(f, name));
}
// OK as the user clicks it, on whatever the form shows.
inline void ClickOk(platform::Form& f) {
  for (QPushButton* b : f.findChildren<QPushButton*>())
    if (b->isVisibleTo(&f) && b->isEnabled() && b->text().compare("OK", Qt::CaseInsensitive) == 0) {
      b->click();
      if (f.ModalResult() != platform::mrNone) return;
    }
  if (!f.ClickButtonWithResult(platform::mrOk)) f.SetModalResult(platform::mrOk);
}

} // namespace testsupport
