#include <gtest/gtest.h>

#include <algorithm>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PicFinish.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "platform/testing/ModalDriver.h"

namespace {

struct EndOfJob : ::testing::Test {
  PicPathState saved = PicPath;
  PortOpener savedOpener;
  FakeSerialPort* port = nullptr;
  void SetUp() override {
    uitest::ResetModalDriver();
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    PicPath = PicPathState{};
  }
  void TearDown() override {
    CloseCommPort();
    if (savedOpener) SetPortOpener(savedOpener);
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
    PicPath = saved;
  }
  void OpenFake(uint8_t type, PicBoard board, std::vector<uint8_t> replies = {}) {
    MachineType.set(type);
    PicPath.settings.board = board;
    savedOpener = SetPortOpener([this](int) {
      auto p = std::make_unique<FakeSerialPort>();
      port = p.get();
      return p;
    });
    ASSERT_TRUE(OpenCommPort(0));
    port->input = replies; // after the purge of the open
  }
};

// One box for a stop, however many reasons its word gives: a damaged word cannot bring a box
// per bit.
TEST_F(EndOfJob, StopWordBitsAreShownInTheirOrder) {
  uitest::AnswerMessage("PC stop", platform::mrOk);
  DecodeStopWord(0x300);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  auto shown = uitest::ShownMessages();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("PC stop\nStop button pressed, please release", shown[0]);
  // The inaccuracy bit is named by the board.
  for (auto [board, text] : {std::pair{PicBoard::PlexoCan, "encoder detected inaccuracy"},
                             std::pair{PicBoard::Cutter, "blade angle inaccuracy"}}) {
    uitest::ResetModalDriver();
    PicPath.settings.board = board;
    uitest::AnswerMessage(text, platform::mrOk);
    DecodeStopWord(0x20);
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
}

TEST_F(EndOfJob, StopBytesOfTheSerialBoards) {
  OpenFake(13, PicBoard::Serial, {0x0C});
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {{4, "on limits, please push off"},
               {22, "communications check sum error"},
               {84, "following error : both X & Y-axes"}};
  for (auto c : cases) {
    uitest::AnswerMessage(c.text, platform::mrOk);
    int32_t count = 3;
    DecodeStopByte(c.code, count);
  }
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// Noise read as a stop report: each code's further bytes are read in its one box, however many
// there are; the bytes themselves are shown to service staff only (diagnostics on), and a
// code the program does not know is said in words.
TEST_F(EndOfJob, AStopCodesFurtherBytesShareItsBox) {
  const std::string unknown = "The machine stopped with a report the program does not know (63). "
                              "The line may be disturbed: check the cable, then go on.";
  struct Case {
    uint8_t code;
    bool diagnostics;
    std::string shown;
  } cases[] = {
      {63, false, unknown},
      {63, true, unknown + "\nother stop 63\nplus 206\nplus 206"},
      {17, false, "buffer overflow"},
      {17, true, "buffer overflow\nplus 206\nplus 206"},
      {81, false, "overrun error 0\nbuff size 206\nH 206\naxis 206\nL 206\nyl 206\nyh 206"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    uitest::ResetModalDriver();
    SetDebugOn(c.diagnostics);
    OpenFake(13, PicBoard::Serial, std::vector<uint8_t>(200, 206));
    uitest::AnswerMessage(c.shown, platform::mrOk);
    int32_t count = 129;
    DecodeStopByte(c.code, count);
    SetDebugOn(false);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    ASSERT_EQ(1u, uitest::ShownMessages().size());
    if (c.diagnostics)
      EXPECT_EQ(0u, uitest::ShownMessages()[0].rfind(c.shown, 0)) << uitest::ShownMessages()[0];
    else
      EXPECT_EQ(c.shown, uitest::ShownMessages()[0]);
    CloseCommPort();
    SetPortOpener(savedOpener);
  }
}

TEST_F(EndOfJob, AccuracyLogKeepsFortyNineEntriesAndDropsTheOldest) {
  AccuracyLogCount.set(0);
  for (int i = 0; i < MaxAccuracyEntries; ++i)
    LogAccuracy(i, -i, 0);
  EXPECT_EQ(MaxAccuracyEntries, AccuracyLogCount.get());
  EXPECT_EQ(0, GetAccuracyEntry(0).xError);
  LogAccuracy(1000, 0, 0);
  EXPECT_EQ(MaxAccuracyEntries, AccuracyLogCount.get());
  EXPECT_EQ(1, GetAccuracyEntry(0).xError);
  EXPECT_EQ(1000, GetAccuracyEntry(MaxAccuracyEntries - 1).xError);
  AccuracyLogCount.set(0);
}

TEST_F(EndOfJob, ErrorsOfExactlyTwoMillimetresAndThreeDegreesAreWithinTolerance) {
  PicPath.settings.scaleX = PicPath.settings.scaleY = 40;
  PicPath.settings.bladeStepsPerDegree = 10;
  PicPath.settings.knifeActive = true;
  EXPECT_EQ("", AccuracyMessage(80, -80, 30));
  EXPECT_EQ("accuracy : x=2.1mm , y=0.0mm , z=0.0degrees", AccuracyMessage(84, 0, 0));
  EXPECT_NE("", AccuracyMessage(0, 0, 31));
  PicPath.settings.knifeActive = false;
  EXPECT_EQ("accuracy : x=0.0mm , y=-3.0mm", AccuracyMessage(0, -120, 0));
}

TEST_F(EndOfJob, TemperatureReadingsPerBoard) {
  // Cutter: one byte b gives (b + 512) / 1024 * 500 - 273.
  OpenFake(17, PicBoard::Cutter, {100});
  double t = -1;
  ReadTemperature(t);
  EXPECT_NEAR((100 + 512) / 1024.0 * 500 - 273, t, 1e-9);
  const std::vector<uint8_t> asked = {0, 73, 0, 75};
  EXPECT_EQ(asked, port->written);
  CloseCommPort();
  // Other serial boards have no thermometer.
  PicPath.settings.board = PicBoard::Serial;
  ReadTemperature(t);
  EXPECT_EQ(0, t);
}

TEST_F(EndOfJob, AJobThatQueuedNothingDoesNotContinue) {
  MachineType.set(19);
  PicPath.settings.board = PicBoard::Plexo;
  int32_t count = 5;
  Point2D p{3, 4};
  EXPECT_FALSE(PicFinishJob(count, p));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, p.x);
  EXPECT_FALSE(CommThreadExists());
}

} // namespace

#include "machine/boards/PicHome.h"
#include "machine/tests/sim/Boards.h"
#include "machine/tests/sim/MotionDecoder.h"

namespace {

constexpr int SimCom = 9;

// A 1 x 0.5 m rectangle with one round corner and one internal line, drawn through the
// motion operations and sent by the thread to the simulated Plexo board, whose reading of
// the frames must come back to every corner of the drawing.
TEST(PlexoJob, ARectangleWithARoundCornerReachesTheBoardStepForStep) {
  uint8_t savedType = MachineType.get();
  PicPathState saved = PicPath;
  ClearStaging();
  FreeSendQueue();
  FreeDrawnSegmentQueue();
  SetJobStateWord(0);
  OperatorStopRequest = 0;
  std::vector<int32_t> retired;
  SegmentDrawer savedDrawer = SetSegmentDrawer([&](const DrawnSegment& s, bool pending) {
    if (!pending) retired.push_back(s.resumeCount);
  });
  sim::PlexoSim board(SimCom);
  board.finishedSegmentsPerFrame = 8; // the board runs ahead of the frames it reports
  board.Start();
  sim::VirtualClock clock(board);
  MachineType.set(19);
  ASSERT_TRUE(OpenCommPort(SimCom - 1));
  PicPath = PicPathState{};
  PicPath.settings.board = PicBoard::Plexo;
  BuildPicAccelTable(PicPath, 400, 400);
  ResetPicMotionState();
  PicSetPenLoc({0, 0});
  PicSetStart(1, {0, 0});
  PicSendPoint({100, 100}, 300);
  PicPenDown();
  PicSendPoint({1100, 100}, 300);
  PicSendPoint({1100, 550}, 300);
  PicSendArc({1050, 600}, {1050, 550}, 1, 300);
  PicSendPoint({100, 600}, 300);
  PicSendPoint({100, 100}, 300);
  PicPenUp();
  PicSetStart(2, {0, 0});
  PicSendPoint({200, 350}, 300);
  PicPenDown();
  PicSendPoint({1000, 350}, 300);
  PicPenUp();
  const int blocks = PicPath.blocksSent;
  int32_t count = 0;
  Point2D p;
  EXPECT_FALSE(PicFinishJob(count, p));
  board.Stop();
  CloseCommPort();
  EXPECT_EQ(0, board.badSums);
  std::vector<uint8_t> data;
  for (const auto& f : board.frames)
    data.insert(data.end(), f.begin(), f.begin() + 127);
  sim::MotionDecoder d(false);
  d.Feed(data);
  // The stream ends with fillers that the last frame repeats: only its own part is read.
  EXPECT_EQ(1000 * 40, d.xPosition());
  EXPECT_EQ(350 * 40, d.yPosition());
  EXPECT_EQ(blocks, static_cast<int>(d.blocks.size()));
  // Every trace was retired, in order (the travels are retired without being drawn).
  EXPECT_EQ(blocks, LastCommRunStats().segmentsRetired);
  ASSERT_FALSE(retired.empty());
  EXPECT_EQ(1, retired.front());
  EXPECT_EQ(2, retired.back());
  EXPECT_TRUE(std::is_sorted(retired.begin(), retired.end()));
  // Where each block ends, the board stands on a point of the drawing.
  std::vector<std::pair<int64_t, int64_t>> corners = {{4000, 4000},   {44000, 4000}, {44000, 22000},
                                                      {42000, 24000}, {4000, 24000}, {4000, 4000},
                                                      {8000, 14000},  {40000, 14000}};
  int64_t x = 0, y = 0;
  for (const auto& b : d.blocks) {
    for (const auto& s : b.x.steps)
      x += s.dir;
    for (const auto& s : b.y.steps)
      y += s.dir;
    bool onDrawing = false;
    for (auto [cx, cy] : corners)
      onDrawing |= std::llabs(cx - x) <= 1 && std::llabs(cy - y) <= 1;
    // The arc's chords end between the corners; every other block ends on one.
    if (std::llabs(y - 22000) > 2000 || x < 42000) {
      EXPECT_TRUE(onDrawing) << x << " " << y;
    }
  }
  SetSegmentDrawer(savedDrawer);
  FreeDrawnSegmentQueue();
  ClearStaging();
  MachineType.set(savedType);
  PicPath = saved;
}

} // namespace
