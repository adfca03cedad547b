#include <gtest/gtest.h>

#include "core/PrefMachine.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/tests/fixture/FixtureFirmware.h"
#include "machine/tests/sim/Boards.h"
#include "platform/testing/ModalDriver.h"

namespace {

// The machine link's tests write the fixture images into the simulated boards, whether this
// build carries images of its own or not; a test that wants none puts them out of place.
struct FixtureImages : ::testing::Environment {
  void SetUp() override { SetFirmwareSource(sim::FixtureFirmware); }
  void TearDown() override { SetFirmwareSource(nullptr); }
};
[[maybe_unused]] const ::testing::Environment* const fixtureImages =
    ::testing::AddGlobalTestEnvironment(new FixtureImages);

constexpr int SimCom = 15;

struct Images : ::testing::Test {
  std::vector<uint8_t> savedPrefs = std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize);
  void SetUp() override {
    uitest::ResetModalDriver();
    ComPortIndex.set(SimCom - 1);
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    QuintarUSB.set(0);
  }
  void TearDown() override {
    CloseCommPort();
    std::copy(savedPrefs.begin(), savedPrefs.end(), PrefRec);
    SetJobStateWord(0);
  }
  // A session's connection and its close; `mode` 1 is "Load firmware".
  bool Session(sim::BoardSim& board, int mode = 0) {
    board.Start();
    bool ok;
    {
      sim::VirtualClock clock(board);
      ok = OpenController(mode);
      if (ok) CloseController();
    }
    board.Stop();
    return ok;
  }
};

std::string Notice(const char* board) {
  return std::string("No firmware update is offered for ") + board;
}

} // namespace

// Without its image a board that asks for an update keeps its program and is connected: the
// user is told why once a run, and nothing is written into the board.
TEST_F(Images, BoardsAskingForAnUpdateWithoutAnImageKeepTheirProgram) {
  sim::UseFirmware none(sim::NoFirmware);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const bool first = run == 0;
    {
      MachineType.set(13);
      sim::SerialBoardSim board(SimCom);
      board.major = 33;
      if (first) uitest::AnswerMessage(Notice("the controller"), platform::mrOk);
      EXPECT_TRUE(Session(board));
      EXPECT_EQ(0, board.Errors());
    }
    for (bool plexo : {false, true}) {
      sim::UsbConnectSim board(SimCom);
      MachineType.set(plexo ? 19 : 17);
      board.plexo = plexo;
      board.altWords = {static_cast<uint16_t>(plexo ? 1 : 3)};
      board.minor = plexo ? 1 : 5; // the PC expects 1.2 and 1.6
      board.imageSum = 0x1234;     // nothing to compare it with
      if (first) uitest::AnswerMessage(Notice(plexo ? "Plexo" : "the cutter"), platform::mrOk);
      EXPECT_TRUE(Session(board)) << plexo;
      EXPECT_EQ(0, board.decision) << plexo;
      EXPECT_TRUE(board.lines.empty()) << plexo;
      EXPECT_EQ(0, board.Errors()) << plexo;
    }
    for (bool digitiser : {false, true}) {
      MachineType.set(digitiser ? 21 : 22);
      sim::AdapterSim board(SimCom);
      board.minor = 3;
      board.plexoCanBoard = true;
      board.boardKind = digitiser ? 99 : 98;
      board.digitiser = digitiser;
      board.boardVersion = {1, 2, 0};
      if (first && !digitiser) uitest::AnswerMessage(Notice("the USB adapter"), platform::mrOk);
      if (first)
        uitest::AnswerMessage(Notice(digitiser ? "the Digitiser" : "Plexo"), platform::mrOk);
      EXPECT_TRUE(Session(board)) << digitiser;
      EXPECT_FALSE(board.updated);
      EXPECT_FALSE(board.canUpdated);
      EXPECT_TRUE(board.lines.empty());
      EXPECT_TRUE(board.canLines.empty());
      EXPECT_EQ(0, board.Errors()) << digitiser;
    }
    EXPECT_EQ(0u, uitest::PendingAnswers());
    if (!first) {
      EXPECT_TRUE(uitest::ShownMessages().empty());
    }
    uitest::ResetModalDriver();
  }
}

// "Load firmware" without the image says why every time and connects the board as it is,
// without resetting it into its loader; a board that waits in its loader cannot be connected.
TEST_F(Images, LoadFirmwareWithoutAnImageLeavesTheBoardAsItIs) {
  sim::UseFirmware none(sim::NoFirmware);
  for (int run = 0; run < 2; ++run) {
    sim::UsbConnectSim board(SimCom);
    MachineType.set(17);
    uitest::AnswerMessage(Notice("the cutter"), platform::mrOk);
    EXPECT_TRUE(Session(board, 1));
    EXPECT_EQ(0, board.resets);
    EXPECT_EQ(1, board.connections);
    EXPECT_TRUE(board.lines.empty());
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  ForgetFirmwareNotices();
  sim::UsbConnectSim board(SimCom);
  MachineType.set(17);
  board.altWords = {0};
  uitest::AnswerMessage(Notice("the cutter"), platform::mrOk);
  EXPECT_FALSE(Session(board));
  EXPECT_EQ(2, board.decision);
  EXPECT_TRUE(board.lines.empty());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

namespace {

int PartBlock() {
  return 895;
}
int NoBlocks() {
  return 0;
}
void AnyLine(int, std::string& text) {
  text = "00000000000000000000000000000000";
}
int (*badCount)() = NoBlocks;
FirmwareImage BadImages(BoardImage) {
  return {badCount, AnyLine};
}

} // namespace

// An update never starts from an image of no blocks or of a part block: it is refused with
// its message before the board is sent anything.
TEST_F(Images, UpdateRefusesAnImageOfNoBlocksOrAPartBlock) {
  sim::UseFirmware bad(BadImages);
  struct Case {
    const char* message;
    std::function<bool()> burn;
  } cases[] = {{"1 in BurnUSBCAN", [] { return BurnUSBCAN('2', 769); }},
               {"1 in BurnPlexoCan", [] { return BurnPlexoCan(769); }},
               {"1 in BurnDigitise", [] { return BurnDigitise(769); }},
               {"1 in BurnPic16", [] { return BurnPic16(609, false); }},
               {"1 in BurnPicPlexo", [] { return BurnPicPlexo(1025, false); }}};
  // 895 lines are a part block of both 8 and 16 lines.
  for (int (*count)() : {NoBlocks, PartBlock}) {
    badCount = count;
    for (const Case& c : cases) {
      uitest::ResetModalDriver();
      MachineType.set(22);
      sim::AdapterSim board(SimCom);
      board.jobOnly = true;
      board.Start();
      ASSERT_TRUE(OpenCommPort(SimCom - 1));
      uitest::AnswerMessage(c.message, platform::mrOk);
      {
        sim::VirtualClock clock(board);
        EXPECT_FALSE(c.burn()) << c.message;
      }
      CloseCommPort();
      board.Stop();
      EXPECT_EQ(0u, uitest::PendingAnswers()) << c.message;
      EXPECT_TRUE(board.Received().empty()) << c.message;
    }
  }
  badCount = NoBlocks;
}

namespace {

// The adapter's fixture image with line 390's first word out of place.
void ShiftedLine(int line, std::string& text) {
  sim::FixtureFirmware(BoardImage::usbCan).line(line == 390 ? 391 : line, text);
}
FirmwareImage ShiftedAdapterImage(BoardImage which) {
  if (which != BoardImage::usbCan) return sim::FixtureFirmware(which);
  return {sim::FixtureFirmware(which).lineCount, ShiftedLine};
}

} // namespace

// The simulated adapter holds what it is sent against its skeleton: a program whose fixed
// words are not where the image has them is an error of the update.
TEST_F(Images, SimulatorTellsAProgramThatDisagreesWithTheSkeleton) {
  sim::UseFirmware shifted(ShiftedAdapterImage);
  MachineType.set(22);
  sim::AdapterSim board(SimCom);
  board.minor = 3;
  board.image = &sim::SkeletonOf(BoardImage::usbCan);
  board.Start();
  uitest::AnswerMessage("Press OK to update USB firmware", platform::mrYes);
  bool updated = false;
  {
    sim::VirtualClock clock(board);
    EXPECT_TRUE(ConnectUSBAdapter(false, updated, 5));
  }
  CloseCommPort();
  board.Stop();
  EXPECT_TRUE(updated);
  EXPECT_EQ(1, board.Errors());
}
