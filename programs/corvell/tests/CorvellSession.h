#pragma once
// The spinnaker program started as its main does, in a data folder of its own: each test's
// start is a new user's first start unless the test starts it again in the same folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignView.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/Corvell.h"
#include "programs/design/tests/DesignSession.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace corvelltest {

using designtest::ColourReset;
using designtest::DefaultsNote;
using designtest::NoPrefsFile;
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class CorvellProgram : public designtest::ProgramSession<CorvellStartup> {
protected:
  void ForgetModel() override {
    KillSpinSplines();
    Spinnaker = SpinnakerRecord{};
    SpinState = SpinModelState{};
    SpinFileName.clear();
  }

  std::string StartOnSample() { return StartOnSampleFile("spinnaker.SPN"); }
};

} // namespace corvelltest
