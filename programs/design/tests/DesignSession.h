#pragma once
// A design program started as its main does, in a data folder of its own: each test's start
// is a new user's first start unless the test starts it again in the same folder. A
// program's own session derives from it and forgets its model's file in `ForgetModel`.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "design/DesignProgram.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "layout/LayoutBuild.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace designtest {

// What a first start without settings files shows, in its order.
inline constexpr const char* NoPrefsFile =
    "Was unable to read your preferences file and so will create a default.";
inline constexpr const char* DefaultsNote =
    "This will reset all your preferences to default values.";
inline constexpr const char* ColourReset = "resetting colour and font preferences for new version";

class DesignSession : public ::testing::Test {
protected:
  void SetUp() override {
    // The session under Xvfb starts in the folder of the test that runs it, so it takes one
    // of its own instead of removing the one it stands in.
    const char* child = XvfbChildFlag();
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() +
              (child && std::getenv(child) ? "-xvfb" : "");
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
    ASSERT_EQ(0, chdir(folder_.c_str()));
    SetDataFolderForTest(folder_, folder_);
  }
  void TearDown() override {
    // What a test left open (the nesting window, the add-on designers) goes with the start.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->hide();
    Restart(false);
    EXPECT_EQ(0, chdir(cwd_));
    SetDataFolderForTest("", "");
  }

  // The variable set in the session a test runs again under Xvfb, if it does.
  virtual const char* XvfbChildFlag() const { return nullptr; }
  // The program's own model as a new process has it.
  virtual void ForgetModel() {}

  // The program's state as a new process has it; `again`: started again in the same folder.
  void Restart(bool again = true) {
    if (ViewScreenExists()) {
      viewScreen().hide();
      delete &viewScreen();
    }
    Tkorvid& k = korvidForm();
    k.hide();
    // A new process has the nest documents' routines from the window's creation.
    InstallNestDocuments();
    QApplication::processEvents();
    InitPanelLayout();
    FreePatches();
    FreePatternNest();
    KillAllRegions();
    KillPanelList(NestList);
    // A process starts with the nesting window's developer menu hidden.
    KorvidMenu("Yorv").visible = false;
    std::memset(PrefRec, 0, PrefRecSize);
    ForgetModel();
    if (again) SetDataFolderForTest(folder_, folder_);
  }

  std::string folder_;
  char cwd_[4096] = {};
};

// One program's session, started through the start-up its main calls: the window's record,
// the variants set and the bound model the start-up installs are put back after each test.
template <void (*Startup)(const std::vector<std::string>&)>
class ProgramSession : public DesignSession {
protected:
  void SetUp() override {
    DesignSession::SetUp();
    shell_ = CurrentDesignProgram();
    variants_ = InstalledVariants();
    model_ = BindDesignModel(nullptr);
    BindDesignModel(model_);
  }
  void TearDown() override {
    DesignSession::TearDown();
    InstallDesignProgram(shell_);
    InstallProgramVariants(variants_);
    BindDesignModel(model_);
  }

  // A start: the settings, then the first show with its Open dialog cancelled.
  static void Start(const std::vector<std::string>& arguments = {}) {
    Startup(arguments);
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

  // A first start on a copy of the sample of samples/, given as the argument.
  std::string StartOnSampleFile(const std::string& name) {
    const std::string sample = folder_ + "/" + name;
    std::filesystem::copy_file(platform::testing::SourcePath("samples/" + name), sample);
    FirstStart({sample});
    EXPECT_EQ(0u, uitest::PendingAnswers());
    return sample;
  }

  // Panel > New with every dialog of the build answered OK on its defaults (a layout choice,
  // the turnovers, the fabric check and the twist seams of each pass); what was shown is
  // returned.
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
  ProgramVariants variants_;
  DesignModel* model_ = nullptr;
};

} // namespace designtest
