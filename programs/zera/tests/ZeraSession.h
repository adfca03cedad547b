#pragma once
// The tent program started as its main does, in a data folder of its own: each test's start
// is a new user's first start unless the test starts it again in the same folder. The layout
// build's link to the window that the start-up fills is put back after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignView.h"
#include "dorava/DoravaLayout.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/DesignSession.h"
#include "programs/zera/Zera.h"
#include "tent/TentLayout.h"
#include "tent/TentModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace zeratest {

using designtest::ColourReset;
using designtest::DefaultsNote;
using designtest::NoPrefsFile;
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class ZeraProgram : public designtest::ProgramSession<ZeraStartup> {
protected:
  void SetUp() override {
    ProgramSession::SetUp();
    link_ = TentLayoutLink();
  }
  void TearDown() override {
    ProgramSession::TearDown();
    TentLayoutLink() = link_;
  }
  void ForgetModel() override {
    Tent = TentRecord{};
    TentStatus = DocStatus{};
  }

  std::string StartOnSample() { return StartOnSampleFile("tent.TNT"); }

private:
  DoravaLayoutWindow link_;
};

} // namespace zeratest
