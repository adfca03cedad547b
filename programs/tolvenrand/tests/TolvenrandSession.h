#pragma once
// The cutting program started as its main does, in a data folder of its own: each test's
// start is a new user's first start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "design/boatcover/BoatCover.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/tolvenrand/Tolvenrand.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "nesting/korvidScreenForm.h"
#include "testing/PanelBuilders.h"
#include <QApplication>

namespace tolvenrandtest {

inline constexpr const char* NoPrefsFile =
    "Was unable to read your preferences file and so will create a default.";
inline constexpr const char* DefaultsNote =
    "This will reset all your preferences to default values.";
inline constexpr const char* ColourReset = "resetting colour and font preferences for new version";

// The program started in a folder of its own: that folder is the data folder.
class Tolvenrand : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
    ASSERT_EQ(0, chdir(folder_.c_str()));
    SetDataFolderForTest(folder_, folder_);
  }
  void TearDown() override {
    // What a test left open goes with the start.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->hide();
    FreeCover();
    Tkorvid& f = korvidForm();
    f.hide();
    // A new process has the nest documents' routines from the window's creation.
    InstallNestDocuments();
    QApplication::processEvents();
    ClearAllNestUndo();
    KillPanelList(NestList);
    KillCutList();
    // The next test starts from the window as it was created.
    InitKorvidLayout();
    KorvidFormCreate();
    f.SyncControls();
    KorvidCommandLine.clear();
    EXPECT_EQ(0, chdir(cwd_));
    SetDataFolderForTest("", "");
  }

  // The preferences file a run leaves, as settings.
  void ReadBackPrefs() { ASSERT_TRUE(ReadWritePrefsFile(true)); }

  // A first run: no settings files yet.
  void FirstStart(const std::vector<std::string>& arguments = {}) {
    uitest::AnswerMessage(NoPrefsFile);
    uitest::AnswerMessage(DefaultsNote);
    uitest::AnswerMessage(ColourReset);
    TolvenrandStartup(arguments);
  }

  // A nest file of two panels.
  std::string WriteNest() {
    std::string path = folder_ + "/two panels.PLT";
    FabricWidth.set(914.4);
    for (double x : {0.0, 1500.0}) {
      Panel2D* p = testsupport::RectanglePanel(x, 100, 1200, 600);
      p->colour = 0x0000FF;
      AddPanelToList(p, true);
    }
    EXPECT_TRUE(RewriteFileChecked(path, false));
    WriteNestingFile();
    CloseBinFile();
    KillPanelList(NestList);
    return path;
  }

  // A nest read from its file asks for the fabric width: OK keeps the one in use.
  static void AnswerFabricWidth() {
    uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrOk); }, "TFabricWidthDia");
  }

  static void ShowMainWindow() {
    korvidForm().show();
    QApplication::processEvents();
    QApplication::processEvents();
  }

  std::string folder_;
  char cwd_[4096] = {};
};

} // namespace tolvenrandtest
