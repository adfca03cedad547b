/*
 * Clicks and opens the setup menu's items by name and checks which are offered for a machine type,
 * which dialogs they run and what a firmware update does to a simulated board. The fixture swaps
 * the host, port list, dialog runner and data folder for its own before InstallSetupMenu, and
 * TearDown undoes this. Dialog answers are queued before the click that needs them, since a click
 * returns only when its dialogs are done.
 */
#include "nesting/SetupMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/PortScan.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/HardwareForm.h"
#include "machine/setup/PVCDialogForm.h"
#include "machine/tests/fixture/FixtureFirmware.h"
#include "machine/tests/sim/Boards.h"
#include "nesting/korvidScreen.h"
#include "platform/testing/ModalDriver.h"

namespace {

namespace fs = std::filesystem;

// Port number of the simulated adapter. ComPortIndex counts from zero, so 16 is stored as 15.
constexpr int SimCom = 16;

class SetupMenu : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    savedHost_ = GetKorvidHost();
    SetKorvidHost(nullptr);
    // Each test gets a folder of its own name, emptied first, so that a file from an earlier run,
    // such as UNTITLED.CUT, cannot satisfy a check.
    folder_ =
        fs::absolute(uitest::TestOutputDir()) /
        (std::string("setup-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    SetDataFolderForTest(folder_.string(), folder_.string());
    savedPorts_ = SetPortEnumerator([] { return std::vector<int>{1}; });
    // Cleared before InstallSetupMenu, so that the runner found at the end of the first test must
    // have been set after this point.
    savedRunner_ = SetComDialogRunner({});
    SetDebugOn(false);
    InstallSetupMenu();
  }
  void TearDown() override {
    EXPECT_EQ(0u, uitest::PendingAnswers());
    CloseCommPort();
    SetComDialogRunner(savedRunner_);
    SetPortEnumerator(savedPorts_);
    SetDataFolderForTest("", "");
    SetKorvidHost(savedHost_);
  }

  KorvidHost* savedHost_ = nullptr;
  PortEnumerator savedPorts_;
  ComDialogRunner savedRunner_;
  fs::path folder_;
};

} // namespace

TEST_F(SetupMenu, ItemsAreEnabledWhereTheMachineAllowsThem) {
  // Load firmware is hidden where it does not apply but stays enabled in every row, while the
  // joins item is greyed out instead.
  struct Case {
    int type;
    bool firmware, joins;
  } cases[] = {{3, false, false}, {11, true, false}, {17, true, true},  {22, true, false},
               {23, true, false}, {24, true, true},  {10, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MachineType.set(static_cast<uint8_t>(c.type));
    // The rules run as a menu opens and read MachineType, so the type has to be set before these
    // calls.
    KorvidMenuOpens("Plot");
    KorvidMenuOpens("Setup1");
    EXPECT_TRUE(KorvidMenu("Hardware1").enabled);
    EXPECT_EQ(c.firmware, KorvidMenu("Loadfirmware1").visible);
    EXPECT_TRUE(KorvidMenu("Loadfirmware1").enabled);
    EXPECT_EQ(c.joins, KorvidMenu("PVCJoins").enabled);
  }
  // A port that does not answer the handshake now asks through the Communication dialog.
  EXPECT_TRUE(static_cast<bool>(SetComDialogRunner({})));
}

TEST_F(SetupMenu, HardwareAndJoinsItemsRunTheirDialogs) {
  MachineType.set(13);
  // The cast is valid only for the form class named in the second argument.
  uitest::Answer([](platform::Form& f) { static_cast<THardwareDia&>(f).Cancel->click(); },
                 "THardwareDia");
  KorvidMenuClick("Hardware1");
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TPVC&>(f);
        d.Add->click();
        d.Ok->click();
      },
      "TPVC");
  KorvidMenuClick("PVCJoins");
  ASSERT_NE(nullptr, CutList);
  // Add creates the join at 100, and Ok writes the list to the test's data folder.
  EXPECT_DOUBLE_EQ(100, CutList->JoinPosition);
  EXPECT_TRUE(fs::exists(folder_ / "UNTITLED.CUT"));
  // CutList is a global that outlives the dialog; left in place it would reach the next test.
  KillCutList();
}

// "Load firmware" opens the own board in the firmware menu's mode, which takes the board
// through its program update, and closes it again; other machines are left alone.
TEST_F(SetupMenu, LoadFirmwareUpdatesTheOwnBoard) {
  sim::UseFirmware images(sim::FixtureFirmware);
  // The menu shows the item for type 23, yet the click opens neither a port nor a dialog.
  MachineType.set(23);
  KorvidMenuClick("Loadfirmware1");
  EXPECT_EQ(nullptr, ComHandle());
  EXPECT_TRUE(uitest::Shown().empty());

  // The CAN plotter behind the adapter: the adapter's and the board's programs are offered
  // although both are current.
  MachineType.set(22);
  ComPortIndex.set(SimCom - 1);
  SetJobStateWord(0);
  sim::AdapterSim board(SimCom);
  board.plexoCanBoard = true;
  board.boardVersion = {1, 4, 0};
  for (const char* text :
       {"Press OK to update USB firmware", "Press OK to update Plexo firmware", "successful"})
    uitest::AnswerMessage(text, platform::mrYes);
  board.Start();
  {
    // The clock refers to the running board, so its scope lies inside Start and Stop; the results
    // are read after the board has stopped.
    sim::VirtualClock clock(board);
    KorvidMenuClick("Loadfirmware1");
  }
  board.Stop();
  EXPECT_EQ(0, board.Errors());
  EXPECT_TRUE(board.updated);
  EXPECT_TRUE(board.canUpdated);
  EXPECT_EQ(nullptr, ComHandle());
}
