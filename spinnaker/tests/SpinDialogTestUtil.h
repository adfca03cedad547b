#pragma once
// What the tests of the spinnaker's dialogs read of a form.
#include <QLineEdit>

#include <string>

#include "platform/ui/Form.h"
#include "testing/FormControls.h"

namespace spintest {

inline std::string EditText(platform::Form& f, const char* name) {
  return testsupport::Child<QLineEdit>(f, name)->text().toStdString();
}
inline bool Shown(platform::Form& f, const char* name) {
  return testsupport::Child<QWidget>(f, name)->isVisible();
}

} // namespace spintest
