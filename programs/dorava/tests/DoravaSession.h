#pragma once
// The dorava program started as its main does, in a data folder of its own: each test's
// start is a new user's first start unless the test starts it again in the same folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "programs/dorava/Dorava.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include <QApplication>

namespace doravatest {

inline constexpr const char* NoPrefsFile =
    "Was unable to read your preferences file and so will create a default.";
inline constexpr const char* DefaultsNote =
    "This will reset all your preferences to default values.";
inline constexpr const char* ColourReset = "resetting colour and font preferences for new version";
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class DoravaProgram : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
    ASSERT_EQ(0, chdir(folder_.c_str()));
    SetDataFolderForTest(folder_, folder_);
    shell_ = CurrentDesignProgram();
    variants_ = InstalledVariants();
    model_ = BindDesignModel(nullptr);
    BindDesignModel(model_);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->hide();
    Restart(false);
    EXPECT_EQ(0, chdir(cwd_));
    SetDataFolderForTest("", "");
    InstallDesignProgram(shell_);
    InstallProgramVariants(variants_);
    BindDesignModel(model_);
  }

  // The program's state as a new process has it; `again`: started again in the same folder.
  void Restart(bool again = true) {
    if (ViewScreenExists()) {
      viewScreen().hide();
      delete &viewScreen();
    }
    korvidForm().hide();
    InstallNestDocuments();
    QApplication::processEvents();
    InitPanelLayout();
    FreePatternNest();
    KillAllRegions();
    KillPanelList(NestList);
    KorvidMenu("Yorv").visible = false;
    std::memset(PrefRec, 0, PrefRecSize);
    Dorava = DoravaRecord{};
    DoravaStatus = DocStatus{};
    if (again) SetDataFolderForTest(folder_, folder_);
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

  std::string folder_;
  char cwd_[4096] = {};
  DesignShell shell_;
  ProgramVariants variants_;
  DesignModel* model_ = nullptr;
};

} // namespace doravatest
