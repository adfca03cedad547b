#pragma once
// Test helpers of the plot dialogs' tests: a form's controls found by name, typed into and
// clicked as the user does.
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "platform/ui/Form.h"

namespace plottest {

template <class T> T* Child(platform::Form& f, const char* name) {
  T* w = f.findChild<T*>(name);
  EXPECT_NE(nullptr, w) << name;
  return w;
}
inline void Type(platform::Form& f, const char* name, const char* text) {
  QLineEdit* e = Child<QLineEdit>(f, name);
  e->setText(text);
  e->setModified(true);
}
inline void Click(platform::Form& f, const char* name) {
  Child<QAbstractButton>(f, name)->click();
}

} // namespace plottest
