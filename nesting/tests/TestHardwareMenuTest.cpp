/*
 * Checks the hardware test item and the developer menu's PID item: which machines or settings let
 * them run, and that a refused click opens no form. The accepted case runs against a simulated
 * serial board.
 */
#include "nesting/TestHardwareMenu.h"

#include <gtest/gtest.h>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/setup/TestHardwareForm.h"
#include "machine/tests/sim/Boards.h"
#include "nesting/DeveloperMenu.h"
#include "nesting/korvidScreen.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int SimCom = 43;

struct TestHardwareMenu : ::testing::Test {
  void SetUp() override { uitest::ResetModalDriver(); }
  // The work area and mouse position are global overrides that would otherwise place later
  // dialogs.
  void TearDown() override { platform::ClearScreenOverridesForTest(); }
};

} // namespace

TEST_F(TestHardwareMenu, OwnBoardsGetTheDialogAtTheMouseOthersAreRefused) {
  InstallTestHardwareMenu();
  EXPECT_TRUE(KorvidMenu("TestHardware").enabled);

  MachineType.set(6);
  uitest::AnswerMessage("sorry - only available on Quintar Plotters and Plotter/Cutters");
  TestHardwareClick();
  EXPECT_EQ(0u, uitest::PendingAnswers());

  // Forgets what the refused click showed, so the count of 1 below covers the second click alone.
  uitest::ResetModalDriver();
  MachineType.set(13);
  ComPortIndex.set(SimCom - 1);
  platform::SetWorkAreaForTest({0, 0, 1600, 1200});
  platform::SetMousePosForTest({700, 500});
  // Zeroed so that a non-zero value afterwards can only come from this run.
  TestHardDia().placed = 0;
  sim::SerialBoardSim board(SimCom);
  board.Start();
  {
    sim::VirtualClock clock(board);
    uitest::AnswerCancel(); // closed without OK: no status window
    TestHardwareClick();
  }
  board.Stop();
  ASSERT_EQ(1u, uitest::Shown().size());
  EXPECT_EQ("TTestHardDia", uitest::Shown()[0].className);
  EXPECT_NE(0, TestHardDia().placed);
  EXPECT_EQ(nullptr, ComHandle());
}

TEST_F(TestHardwareMenu, DeveloperMenuPidItemIsEnabledAndNeedsDiagnostics) {
  InstallDeveloperMenu();
  EXPECT_TRUE(KorvidMenu("PID1").enabled);
  // The setting is global, so an earlier test may have left it on.
  SetDebugOn(false);
  PID1Click(); // nothing without diagnostics
  EXPECT_TRUE(uitest::Shown().empty());
}
