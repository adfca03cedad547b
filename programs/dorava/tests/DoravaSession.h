#pragma once
// The dorava program started as its main does, in a data folder of its own: each test's
// start is a new user's first start unless the test starts it again in the same folder. The
// window's record, the layout command's link, the variants set and the bound model the
// start-up installs are put back after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "programs/design/tests/DesignSession.h"
#include "programs/dorava/Dorava.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace doravatest {

using designtest::ColourReset;
using designtest::DefaultsNote;
using designtest::NoPrefsFile;
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class DoravaProgram : public designtest::DesignSession {
protected:
  void SetUp() override {
    DesignSession::SetUp();
    shell_ = CurrentDesignProgram();
    link_ = DoravaLayoutLink();
    variants_ = InstalledVariants();
    model_ = BindDesignModel(nullptr);
    BindDesignModel(model_);
  }
  void TearDown() override {
    DesignSession::TearDown();
    InstallDesignProgram(shell_);
    DoravaLayoutLink() = link_;
    InstallProgramVariants(variants_);
    BindDesignModel(model_);
  }
  void ForgetModel() override {
    Dorava = DoravaRecord{};
    DoravaStatus = DocStatus{};
  }

  // A start: the settings, then the first show with its Open dialog cancelled.
  static void Start(const std::vector<std::string>& arguments = {}) {
    DoravaStartup(arguments);
    if (arguments.empty()) uitest::AnswerCancel();
    viewScreen().show();
    QApplication::processEvents();
  }

  static void FirstStart(const std::vector<std::string>& arguments = {}) {
    uitest::AnswerMessage(NoPrefsFile);
    uitest::AnswerMessage(DefaultsNote);
    uitest::AnswerMessage(ColourReset);
    Start(arguments);
  }

  // A first start on a copy of the sample, given as the argument.
  std::string StartOnSample() {
    const std::string sample = folder_ + "/hypar.PGD";
    std::filesystem::copy_file(platform::testing::SourcePath("samples/hypar.PGD"), sample);
    FirstStart({sample});
    EXPECT_EQ(0u, uitest::PendingAnswers());
    return sample;
  }

  // Panel > New with every dialog of the build answered OK on its defaults (the turnovers,
  // the fabric check and the twist seams of each half); what was shown is returned.
  static std::vector<uitest::ShownForm> NewLayout(TviewScreen& w) {
    uitest::ResetModalDriver();
    for (int i = 0; i < 8; ++i)
      uitest::Answer(testsupport::ClickOk);
    w.Click("New1");
    QApplication::processEvents();
    std::vector<uitest::ShownForm> shown = uitest::Shown();
    uitest::ResetModalDriver();
    return shown;
  }

private:
  DesignShell shell_;
  DoravaLayoutWindow link_;
  ProgramVariants variants_;
  DesignModel* model_ = nullptr;
};

} // namespace doravatest
