// The shared start-up with a program's own record: each of the program's steps runs in its
// place among the shared ones, the program's colour reset stands in for the shared one, and
// a program that keeps the developer menu hidden keeps it so with diagnostics on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "design/DesignWindow.h"
#include "design/SailVersions.h"
#include "nesting/korvidScreen.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/DesignStartup.h"
#include "programs/design/tests/DesignSession.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace {

class SharedStartup : public designtest::DesignSession {};

int ownColourResets = 0;

TEST_F(SharedStartup, RunsTheProgramsStepsInTheirPlaces) {
  std::vector<std::string> steps;
  auto step = [&steps](const char* name, bool inPlace) {
    steps.push_back(std::string(name) + (inPlace ? "" : " (out of place)"));
  };
  DesignProgram p;
  p.name = "Probe";
  p.fillVersions = FillSailVersions;
  p.links = [&] { step("links", !ViewScreenExists()); };
  p.createWindows = [&] { step("windows", ViewScreenExists()); };
  // Before the defaults the record is still all zero; the defaults switch the hints on.
  p.prepareModel = [&] {
    InitDesignProgram();
    step("prepare", ShowHints.get() == 0);
  };
  p.resetModel = [&] { step("reset", ShowHints.get() == 1 && ownColourResets == 0); };
  // Diagnostics on once the settings are read (before, each missing file would say so too).
  p.finishStart = [&] {
    step("finish", ownColourResets == 1);
    SetDebugOn(true);
  };
  p.colourReset = [] { ++ownColourResets; };
  p.yorvFollowsDiagnostics = false;

  const QString name = QApplication::applicationDisplayName();
  const bool debug = DebugOn();
  ownColourResets = 0;
  uitest::ResetModalDriver();
  // No settings files yet; the shared colour reset would ask a third question.
  uitest::AnswerMessage(designtest::NoPrefsFile);
  uitest::AnswerMessage(designtest::DefaultsNote);
  DesignStartup(p, {});
  SetDebugOn(debug);

  EXPECT_EQ((std::vector<std::string>{"links", "windows", "prepare", "reset", "finish"}), steps);
  EXPECT_EQ(1, ownColourResets);
  EXPECT_EQ(0, ColoursResetDone.get());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_FALSE(KorvidMenu("Yorv").visible);
  EXPECT_EQ("Probe", QApplication::applicationDisplayName());
  QApplication::setApplicationDisplayName(name);
}

} // namespace
