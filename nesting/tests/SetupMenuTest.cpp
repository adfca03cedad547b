#include "nesting/SetupMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "machine/ComPort.h"
#include "machine/ComThread.h"
#include "machine/FirmwareImages.h"
#include "machine/HardwareForm.h"
#include "machine/PVCDialogForm.h"
#include "machine/PortScan.h"
#include "machine/UsbLink.h"
#include "machine/tests/sim/Boards.h"
#include "nesting/korvidScreen.h"
#include "platform/testing/ModalDriver.h"

namespace {

namespace fs = std::filesystem;

constexpr int SimCom = 16;

class SetupMenu : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    std::memcpy(savedPrefs_, PrefRec, PrefRecSize);
    savedHost_ = GetKorvidHost();
    SetKorvidHost(nullptr);
    folder_ = fs::absolute(uitest::TestOutputDir()) /
              (std::string("setup-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    SetDataFolderForTest(folder_.string(), folder_.string());
    savedPorts_ = SetPortEnumerator([] { return std::vector<int>{1}; });
    savedRunner_ = SetComDialogRunner({});
    SetDebugOn(false);
    InstallSetupMenu();
  }
  void TearDown() override {
    EXPECT_EQ(0u, uitest::PendingAnswers());
    CloseCommPort();
    SetComDialogRunner(savedRunner_);
    SetPortEnumerator(savedPorts_);
    std::memcpy(PrefRec, savedPrefs_, PrefRecSize);
    SetDataFolderForTest("", "");
    SetKorvidHost(savedHost_);
  }

  uint8_t savedPrefs_[PrefRecSize];
  KorvidHost* savedHost_ = nullptr;
  PortEnumerator savedPorts_;
  ComDialogRunner savedRunner_;
  fs::path folder_;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  return std::vector<uint8_t>(v.begin(), v.end());
}

} // namespace

TEST_F(SetupMenu, ItemsAreEnabledWhereTheMachineAllowsThem) {
  struct Case {
    int type;
    bool firmware, joins;
  } cases[] = {{3, false, false}, {11, true, false}, {17, true, true}, {22, true, false},
               {23, true, false}, {24, true, true},  {10, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MachineType.set(static_cast<uint8_t>(c.type));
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
  uitest::Answer([](platform::Form& f) { static_cast<THardwareDia&>(f).Cancel->click(); },
                 "THardwareDia");
  KorvidMenuClick("Hardware1");
  uitest::Answer([](platform::Form& f) {
    auto& d = static_cast<TPVC&>(f);
    d.Add->click();
    d.Ok->click();
  }, "TPVC");
  KorvidMenuClick("PVCJoins");
  ASSERT_NE(nullptr, CutList);
  EXPECT_DOUBLE_EQ(100, CutList->JoinPosition);
  EXPECT_TRUE(fs::exists(folder_ / "UNTITLED.CUT"));
  KillCutList();
}

// "Load firmware" opens the board without homing, so that identifying it offers the update
// of its program, and closes it again; other machines are left alone.
TEST_F(SetupMenu, LoadFirmwareConnectsTheOwnBoardWithoutHoming) {
  MachineType.set(23);
  KorvidMenuClick("Loadfirmware1");
  EXPECT_EQ(nullptr, ComHandle());

  for (bool current : {true, false}) {
    SCOPED_TRACE(current);
    uitest::ResetModalDriver();
    MachineType.set(17);
    ComPortIndex.set(SimCom - 1);
    QuintarUSB.set(0);
    DontHome.set(0);
    SetJobStateWord(0);
    sim::UsbConnectSim board(SimCom);
    board.imageSum = ImageSum({CutterImageLineCount, GetCutterImageLine}, 609, 2688);
    if (!current) {
      board.minor = 5;
      uitest::AnswerMessage("Press OK to update cutter firmware", platform::mrNo);
    }
    board.Start();
    {
      sim::VirtualClock clock(board);
      KorvidMenuClick("Loadfirmware1");
    }
    board.Stop();
    EXPECT_EQ(1, board.connections);
    EXPECT_EQ(nullptr, ComHandle());
    if (current) {
      ASSERT_GE(board.after.size(), 4u);
      // The homing byte is 0; the board is sent the end of the session.
      EXPECT_EQ(0, board.after[3]);
      EXPECT_EQ(Bytes({0, 50}),
                std::vector<uint8_t>(board.after.end() - 2, board.after.end()));
    } else {
      EXPECT_EQ(2, board.decision);
    }
  }
}
