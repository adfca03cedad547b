#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/BoardSimProgram.h"
#include "platform/testing/ModalDriver.h"

namespace {

constexpr int SimCom = 14;

// The simulator program as a loft runs it by hand.
struct BoardSimProgram : sim::BoardSimProgram {
  explicit BoardSimProgram(const char* family, const char* link = nullptr)
      : sim::BoardSimProgram(LOFT_BOARDSIM, family, link) {}
};

struct BoardSimByHand : ::testing::Test {
  // The program's own firmware, as the simulator program has it (not the tests' fixtures).
  FirmwareSource savedFirmware = SetFirmwareSource(nullptr);
  HomingSteps savedHoming =
      SetHomingSteps({[] { return true; }, [] { return true; }, [](double, double) {}});
  void SetUp() override {
    ComPortIndex.set(SimCom - 1);
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    QuintarUSB.set(0);
    PrefRec[221] = 0;
  }
  void TearDown() override {
    CloseCommPort();
    SetComPortDevice(SimCom, "");
    SetJobStateWord(0);
    SetHomingSteps(savedHoming);
    SetFirmwareSource(savedFirmware);
  }
};

// Each family's simulator, started by hand, is connected to without a word of trouble; it
// stays up after a session and a quiet spell longer than its read time-out, and takes the
// next connection, until it is interrupted.
TEST_F(BoardSimByHand, EachFamilyConnectsAgainAfterAQuietSpellUntilInterrupted) {
  struct Case {
    const char* family;
    uint8_t type;
  } cases[] = {{"cutter", 17}, {"plexo", 19}, {"serial", 13}, {"adapter", 22}, {"drives", 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    uitest::ResetModalDriver();
    MachineType.set(c.type);
    BoardSimProgram board(c.family);
    ASSERT_EQ(0u, board.SlavePath().rfind("/dev/", 0)) << board.SlavePath();
    SetComPortDevice(SimCom, board.SlavePath());
    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(session);
      if (c.type == 24) {
        InitCarrDrive();
        ASSERT_TRUE(CarrOpen(false, false));
        CloseCarrDrive();
      } else {
        ASSERT_TRUE(PicOpen(false, 0, 0, 0));
        PicClosePlotter();
      }
      EXPECT_TRUE(uitest::ShownMessages().empty())
          << ::testing::PrintToString(uitest::ShownMessages());
      // Longer than the simulator's two seconds of waiting for the PC (once is enough).
      if (session == 0 && c.type == 17)
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      // The serial board takes the PC's goodbye followed by a quiet line as the end of a
      // session; a person connects again only after a moment, and on a loaded machine a
      // connection at once can reach the board before it has seen the line fall quiet.
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(0, board.Interrupt());
  }
}

// Given a fixed path, the simulator makes it a link to its pseudo-terminal, so that the port
// table is written once: a link an earlier run left there is taken over, the program connects
// through the link, and the link is gone when the simulator ends.
TEST_F(BoardSimByHand, AFixedPathLinksToTheBoardWhileItRuns) {
  const std::string link = uitest::TestOutputDir() + "/boardsim-link";
  unlink(link.c_str());
  ASSERT_EQ(0, symlink("/dev/null", link.c_str())); // left by an earlier run
  MachineType.set(17);
  {
    BoardSimProgram board("cutter", link.c_str());
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(board.SlavePath(), target);
    SetComPortDevice(SimCom, link);
    ASSERT_TRUE(PicOpen(false, 0, 0, 0));
    PicClosePlotter();
    EXPECT_TRUE(uitest::ShownMessages().empty())
        << ::testing::PrintToString(uitest::ShownMessages());
    EXPECT_EQ(0, board.Interrupt());
  }
  EXPECT_NE(0, access(link.c_str(), F_OK));
  // A path that is not a link is never replaced.
  {
    FILE* f = fopen(link.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    BoardSimProgram board("cutter", link.c_str());
    EXPECT_EQ("", board.SlavePath());
  }
  char target[8];
  EXPECT_LT(readlink(link.c_str(), target, sizeof target), 0);
  unlink(link.c_str());
}

} // namespace
