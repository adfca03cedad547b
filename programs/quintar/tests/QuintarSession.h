#pragma once
// The sail program started as its main does, in a data folder of its own: each test's start
// is a new user's first start unless the test starts it again in the same folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "design/DesignWindow.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "programs/design/tests/DesignSession.h"
#include "programs/quintar/Quintar.h"
#include "sail/SailModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "layout/LayoutForms.h"
#include "nesting/korvidScreenForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QPushButton>

namespace quintartest {

using designtest::ColourReset;
using designtest::DefaultsNote;
using designtest::NoPrefsFile;
inline constexpr const char* BSpline = "use B-Spline chords?";
inline constexpr const char* ChildFlag = "LOFT_QUINTAR_SMOKE_CHILD";
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class Quintar : public designtest::DesignSession {
protected:
  const char* XvfbChildFlag() const override { return ChildFlag; }
  void ForgetModel() override { SailFileName.clear(); }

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
};

using testsupport::ClickOk;

// Panel > New: the layout of the code, every dialog of the build answered OK on its
// defaults. The build's own messages (a note of a setting, a panel wider than the roll) are
// answered as they come; what was shown is returned.
inline std::vector<uitest::ShownForm> NewLayoutOfCode(TviewScreen& w, int code) {
  uitest::ResetModalDriver();
  uitest::Answer(
      [code](platform::Form& f) {
        dynamic_cast<TPanelSelDia&>(f).Press(LayoutButtonOf(code));
        ClickOk(f);
      },
      "TPanelSelDia");
  // The radial layouts ask for each of their corners' groups too.
  for (int i = 0; i < 16; ++i)
    uitest::Answer(ClickOk);
  w.items.at("New1")->trigger();
  QApplication::processEvents();
  std::vector<uitest::ShownForm> shown = uitest::Shown();
  uitest::ResetModalDriver();
  return shown;
}

// Panel > New: the cross-cut layout.
inline std::vector<uitest::ShownForm> NewCrossCutLayout(TviewScreen& w) {
  return NewLayoutOfCode(w, 1);
}

using platform::mrCancel;
using platform::mrNo;
} // namespace quintartest
