#pragma once
// What the tests of the dorava's and the tent's dimension dialogs share: the text an edit of
// the open form shows.
#include <QLineEdit>

#include <string>

#include "platform/ui/Form.h"
#include "testing/FormControls.h"

namespace dimdiatest {

inline std::string Text(platform::Form& f, const char* name) {
  return testsupport::Child<QLineEdit>(f, name)->text().toStdString();
}

} // namespace dimdiatest
