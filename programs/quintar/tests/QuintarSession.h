#pragma once
// The sail program started as its main does, in a data folder of its own: each test's start
// is a new user's first start unless the test starts it again in the same folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "design/DesignWindow.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "programs/quintar/Quintar.h"
#include "sail/SailModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "layout/LayoutForms.h"
#include "nesting/korvidScreenForm.h"
#include <QApplication>
#include <QPushButton>

namespace quintartest {

inline constexpr const char* NoPrefsFile =
    "Was unable to read your preferences file and so will create a default.";
inline constexpr const char* DefaultsNote =
    "This will reset all your preferences to default values.";
inline constexpr const char* ColourReset = "resetting colour and font preferences for new version";
inline constexpr const char* BSpline = "use B-Spline chords?";
inline constexpr const char* ChildFlag = "LOFT_QUINTAR_SMOKE_CHILD";
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class Quintar : public ::testing::Test {
protected:
  void SetUp() override {
    // The session under Xvfb starts in the folder of the test that runs it, so it takes one
    // of its own instead of removing the one it stands in.
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() +
              (std::getenv(ChildFlag) ? "-xvfb" : "");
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
    SailFileName.clear();
    if (again) SetDataFolderForTest(folder_, folder_);
  }

  // A start: the settings, then the first show with its Open dialog cancelled.
  static void Start(const std::vector<std::string>& arguments = {}) {
    QuintarStartup(arguments);
    if (arguments.empty()) uitest::AnswerCancel();
    viewScreen().show();
    QApplication::processEvents();
  }

  static void FirstStart() {
    uitest::AnswerMessage(NoPrefsFile);
    uitest::AnswerMessage(DefaultsNote);
    uitest::AnswerMessage(ColourReset);
    Start();
  }

  // A first start on a copy of the sample (the walk saves it), given as the argument.
  std::string StartOnSample() {
    const std::string sample = folder_ + "/mainsail.MAN";
    std::filesystem::copy_file(platform::testing::SourcePath("samples/mainsail.MAN"), sample);
    uitest::AnswerMessage(NoPrefsFile);
    uitest::AnswerMessage(DefaultsNote);
    uitest::AnswerMessage(ColourReset);
    Start({sample});
    EXPECT_EQ(0u, uitest::PendingAnswers());
    return sample;
  }

  std::string folder_;
  char cwd_[4096] = {};
};

// OK as the user clicks it, on whatever the form shows.
inline void ClickOk(platform::Form& f) {
  for (QPushButton* b : f.findChildren<QPushButton*>())
    if (b->isVisibleTo(&f) && b->isEnabled() && b->text().compare("OK", Qt::CaseInsensitive) == 0) {
      b->click();
      if (f.ModalResult() != platform::mrNone) return;
    }
  if (!f.ClickButtonWithResult(platform::mrOk)) f.SetModalResult(platform::mrOk);
}

// Panel > New: the cross-cut layout, every dialog of the build answered OK on its defaults.
// The build's own messages (none on the default sail, or a note of a setting) are answered
// as they come; what was shown is returned.
inline std::vector<uitest::ShownForm> NewCrossCutLayout(TviewScreen& w) {
  uitest::ResetModalDriver();
  uitest::Answer(
      [](platform::Form& f) {
        dynamic_cast<TPanelSelDia&>(f).Press(LayoutButtonOf(1));
        ClickOk(f);
      },
      "TPanelSelDia");
  for (int i = 0; i < 8; ++i)
    uitest::Answer(ClickOk);
  w.items.at("New1")->trigger();
  QApplication::processEvents();
  std::vector<uitest::ShownForm> shown = uitest::Shown();
  uitest::ResetModalDriver();
  return shown;
}

using platform::mrCancel;
using platform::mrNo;
} // namespace quintartest
