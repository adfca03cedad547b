#pragma once
// The dorava program started as its main does, in a data folder of its own: each test's
// start is a new user's first start unless the test starts it again in the same folder. The
// window's record, the layout command's link, the variants set and the bound model the
// start-up installs are put back after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignView.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/DesignSession.h"
#include "programs/dorava/Dorava.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace doravatest {

using designtest::ColourReset;
using designtest::DefaultsNote;
using designtest::NoPrefsFile;
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class DoravaProgram : public designtest::ProgramSession<DoravaStartup> {
protected:
  void SetUp() override {
    ProgramSession::SetUp();
    link_ = DoravaLayoutLink();
  }
  void TearDown() override {
    ProgramSession::TearDown();
    DoravaLayoutLink() = link_;
  }
  void ForgetModel() override {
    Dorava = DoravaRecord{};
    DoravaStatus = DocStatus{};
  }

  std::string StartOnSample() { return StartOnSampleFile("hypar.PGD"); }

private:
  DoravaLayoutWindow link_;
};

} // namespace doravatest
