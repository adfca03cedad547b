#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/PlexoAccel.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/CarrSim.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"

namespace {

constexpr int SimCom = 14;

// The records a carriage-drive session reads, put back after each test.
struct CarrSettings : ::testing::Test {
  uint8_t type = MachineType.get();
  int32_t port = ComPortIndex.get();
  double xs = XScale.get(), ys = YScale.get(), skew = SkewAngle.get(), xdiff = XDiff.get();
  uint16_t length = TableLength.get(), width = TableWidth.get(), options = MachineOptions.get();
  double cusp = Fabric1147.get();
  uint16_t step = AccelStep.get();
  uint8_t half = AccelHalf.get(), dontHome = DontHome.get();
  void SetUp() override {
    uitest::ResetModalDriver();
    MachineType.set(23);
    ComPortIndex.set(SimCom - 1);
    XScale.set(40);
    YScale.set(40);
    SkewAngle.set(0);
    XDiff.set(0);
    TableLength.set(3000);
    TableWidth.set(2000);
    MachineOptions.set(0);
    Fabric1147.set(15); // a cusp angle of 20 degrees
    AccelStep.set(0);
    AccelHalf.set(0);
    DontHome.set(0);
    ScreenOnlyFlag = 0;
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    InitCarrDrive();
  }
  void TearDown() override {
    CloseCommPort();
    FreeCanQueue();
    FreeDrawnSegmentQueue();
    InitCarrDrive();
    SetJobStateWord(0);
    MachineType.set(type);
    ComPortIndex.set(port);
    XScale.set(xs);
    YScale.set(ys);
    SkewAngle.set(skew);
    XDiff.set(xdiff);
    TableLength.set(length);
    TableWidth.set(width);
    MachineOptions.set(options);
    Fabric1147.set(cusp);
    AccelStep.set(step);
    AccelHalf.set(half);
    DontHome.set(dontHome);
  }
};

// A session opened against the simulated drives (handshake and configuration included). It
// runs on the real clock: the producer goes on planning while the communication thread
// waits for frames, and a clock that jumps whenever the line is quiet would take that pause
// for drives that do not answer.
struct CarrSession : CarrSettings {
  sim::CarrSim board{SimCom};
  void SetUp() override {
    CarrSettings::SetUp();
    board.Start();
    ASSERT_TRUE(CarrOpen(false, false));
  }
  void Finish() {
    int32_t count = 0;
    Point2D p;
    EXPECT_FALSE(CarrFinishJob(count, p));
  }
  void TearDown() override {
    CloseCarrDrive();
    board.Stop();
    EXPECT_EQ("", board.Records().error);
    CarrSettings::TearDown();
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& c : board.Records().commands)
      codes.push_back(c.code);
    return codes;
  }
};

int CountOf(const std::vector<int>& codes, int code) {
  return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

} // namespace

TEST(CarrEncoding, WordsBytesAndTheClampedWord) {
  struct Case {
    int32_t value;
    uint16_t word;
  } words[] = {{-1, 0x8001}, {0, 0}, {32767, 0x7FFF}, {-1000, 0x83E8}, {1000, 0x03E8}};
  for (auto c : words)
    EXPECT_EQ(c.word, CarrSignedWordOf(c.value)) << c.value;
  EXPECT_EQ(0x81, CarrSignedByteOf(-1));
  EXPECT_EQ(0x7F, CarrSignedByteOf(127));
  struct Clamp {
    int64_t value;
    uint16_t word;
  } clamps[] = {{0, 1},         {-5, 1},        {1, 1},        {300, 300},
                {65535, 65535}, {65536, 65535}, {70000, 65535}};
  for (auto c : clamps)
    EXPECT_EQ(c.word, CarrClampedWordOf(c.value)) << c.value;
}

TEST_F(CarrSettings, ShortThenLongLineFillThreeFramesAndLeaveOneByte) {
  FreeCanQueue();
  QueuedValues = 0;
  CanBuffer.count = 0;
  // A 9-byte short line and a 16-byte line: the 25th byte waits in the buffer.
  for (int i = 0; i < 9; ++i)
    CanBufferAddByte(static_cast<uint8_t>(i));
  for (int i = 0; i < 16; ++i)
    CanBufferAddByte(static_cast<uint8_t>(i));
  EXPECT_EQ(24, QueuedValues.load());
  EXPECT_EQ(1, CanBuffer.count);
  EXPECT_FALSE(ThreadRunning.load());
  FreeCanQueue();
  QueuedValues = 0;
  CanBuffer.count = 0;
}

TEST_F(CarrSettings, ALongLineIsSentInPiecesTheWordsHold) {
  BuildCarrAccelTable();
  CarrSessionValues();
  // Planning only: the pending list is looked at before anything is sent.
  CarrSendPoint({2000, 0}, 300);
  std::vector<double> ends;
  for (CarrMove* m = Carr.head; m; m = m->next) {
    ends.push_back(m->end.x);
    EXPECT_NEAR(2000.0 / 3, m->length, 1e-9);
  }
  ASSERT_EQ(3u, ends.size());
  EXPECT_NEAR(666.667, ends[0], 1e-3);
  EXPECT_NEAR(1333.333, ends[1], 1e-3);
  EXPECT_EQ(2000, ends[2]);
  // A line too short for one step makes no record.
  InitCarrDrive();
  CarrSendPoint({0.001, 0}, 300);
  EXPECT_EQ(nullptr, Carr.head);
  InitCarrDrive();
}

TEST_F(CarrSettings, GetDiffZTakesTheShortestTurn) {
  BladeStepsPerDegree.set(40.0 / 9);
  struct Case {
    double from, to, turn;
  } cases[] = {{170, -170, 20}, {-170, 170, -20}, {10, 30, 20}, {0, 190, -170}, {90, -90, 180}};
  for (auto c : cases) {
    Carr.zSteps = static_cast<int32_t>(std::lround(c.from * 40 / 9));
    double turn = GetDiffZ(c.to) * 9 / 40.0;
    EXPECT_NEAR(std::fabs(c.turn), std::fabs(turn), 0.25) << c.from << " -> " << c.to;
    if (std::fabs(c.turn) < 180) {
      EXPECT_EQ(c.turn > 0, turn > 0) << c.from << " -> " << c.to;
    }
  }
  Carr.zSteps = 0;
}

TEST_F(CarrSession, ConfigurationFramesAfterConnecting) {
  Finish();
  // Axis 1 only by default; the acceleration divisor 1 twice.
  std::vector<std::vector<uint8_t>> want = {
      {31, 0, 1, 12, 12, 10, 20}, {31, 1, 1, 0x07, 0xD0, 0, 240}, {31, 5, 1, 1, 1, 0, 0}};
  const sim::CarrRecords r = board.Records();
  ASSERT_LE(want.size(), r.directFrames.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(want[i], r.directFrames[i]) << i;
  EXPECT_EQ(1, r.connections);
}

TEST_F(CarrSession, HomingFramesAndTheErrorsTheyReturn) {
  // The drive stands 30 steps from where the driver thinks it is; the long axis, without a
  // drive card of its own, is not homed and has no error to report wherever the job left it.
  Carr.ySteps = 0;
  Carr.xSteps = 2000;
  board.Change([](sim::CarrRecords& r) { r.y = -30; });
  int32_t ex = 0, ey = 0, ez = 0;
  ASSERT_TRUE(CarrHomeAxes(ex, ey, ez, 120100, 80100));
  EXPECT_EQ(0, ex);
  const auto homings = board.Records().homings;
  ASSERT_EQ(1u, homings.size());
  // Axis 1 with the Y travel as a 24-bit value, its three parameters and a back-off of -1000.
  EXPECT_EQ((std::vector<uint8_t>{1, 0x01, 0x38, 0xE4, 2, 10, 100, 0x83, 0xE8}), homings[0]);
  EXPECT_EQ(30, ey);
  EXPECT_EQ(-160, Carr.ySteps);
  EXPECT_NEAR(-4, Carr.current.y, 1e-9);
}

TEST_F(CarrSession, AHomingTravelBeyondTwentyFourBitsIsRefused) {
  struct Case {
    int64_t x, y;
    const char* message;
  } cases[] = {{int64_t(1) << 24, 1000, "home x too large 16777216"},
               {1000, (int64_t(1) << 24) + 5, "home y too large 16777221"}};
  for (auto c : cases) {
    SetJobStateWord(0);
    uitest::AnswerMessage(c.message, platform::mrOk);
    int32_t ex, ey, ez;
    EXPECT_FALSE(CarrHomeAxes(ex, ey, ez, c.x, c.y));
    EXPECT_EQ(2, JobStateWord());
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // The largest travel that fits is still sent.
  SetJobStateWord(0);
  int32_t ex, ey, ez;
  EXPECT_TRUE(CarrHomeAxes(ex, ey, ez, 1000, CarrMaxHomingTravel));
  const auto homings = board.Records().homings;
  ASSERT_EQ(1u, homings.size());
  EXPECT_EQ(0xFF, homings[0][1]);
}

TEST_F(CarrSession, AFailedHomingNotContinuedStopsTheJob) {
  board.homingFails = true;
  uitest::AnswerMessage("homing1", platform::mrOk);
  uitest::AnswerMessage("unable to find home on axis: 1", platform::mrOk);
  uitest::AnswerMessage("continue homing?", platform::mrCancel);
  int32_t ex, ey, ez;
  EXPECT_FALSE(CarrHomeAxes(ex, ey, ez, 1000, 1000));
  EXPECT_EQ(2, JobStateWord());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, ComHandle());
}

TEST_F(CarrSession, LimitQueriesReportTheAxisOnItsLimit) {
  EXPECT_TRUE(CarrCheckLimits());
  board.onYLimit = true;
  uitest::AnswerMessage("machine is over y limits, please push off", platform::mrOk);
  EXPECT_FALSE(CarrCheckLimits());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  board.onYLimit = false;
}

TEST_F(CarrSession, ACuspTurnLiftsTurnsAndLowersTheKnifeASmallerOneKeepsItDown) {
  BladeStepsPerDegree.set(40.0 / 9);
  struct Case {
    double turn;
    bool lifted;
  } cases[] = {{25, true}, {15, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.turn);
    board.Change([](sim::CarrRecords& r) { r.commands.clear(); });
    SetJobStateWord(0);
    CarrSendPoint({50, 50}, 300);
    CarrWantToolDown();
    CarrSendPoint({150, 50}, 300);
    const double a = c.turn * 3.14159265358979 / 180;
    CarrSendPoint({150 + 100 * std::cos(a), 50 + 100 * std::sin(a)}, 300);
    CarrWantToolUp();
    CarrSendPoint({0, 0}, 300);
    Finish();
    std::vector<int> codes = Codes();
    // Knife down once at the start of the cut; with the lift a second time after the turn.
    EXPECT_EQ(c.lifted ? 2 : 1, CountOf(codes, 8));
    auto down = std::find(codes.begin(), codes.end(), 8);
    auto up = std::find(down, codes.end(), 9);
    ASSERT_NE(codes.end(), up);
    const int turn = static_cast<int>(std::lround(c.turn * 40 / 9));
    if (c.lifted) {
      ASSERT_LE(up + 3, codes.end());
      EXPECT_EQ((std::vector<int>{9, 18, 3, 8}), std::vector<int>(up, up + 4));
      EXPECT_EQ(turn, board.Records().z);
    } else {
      // The head turns during the first line of the cut, which leads to the second: only
      // lines and block ends lie between knife down and up.
      for (auto it = down + 1; it != up; ++it)
        EXPECT_TRUE(*it == 0 || *it == 1 || *it == 3) << *it;
      EXPECT_EQ(turn, board.Records().z);
    }
  }
}

TEST_F(CarrSession, ArcsAsPolylinesOrDriveArcsByRadius) {
  struct Case {
    double radius, sweep;
    int arcs; // code 16 commands, 0 for a polyline
  } cases[] = {{1000, 90, 0}, {500, 90, 16}, {20, 180, 4}, {20, 60, 1}};
  for (auto c : cases) {
    SCOPED_TRACE(c.radius);
    board.Change([](sim::CarrRecords& r) { r.commands.clear(); });
    const Point2D centre{1200, 1100};
    const Point2D start{centre.x + c.radius, centre.y};
    const double a = c.sweep * 3.14159265358979323846 / 180;
    const Point2D end{centre.x + c.radius * std::cos(a), centre.y + c.radius * std::sin(a)};
    CarrSendPoint(start, 300);
    CarrWantPenDown();
    CarrSendArc(end, centre, 1, 300);
    CarrWantPenUp();
    Finish();
    std::vector<int> codes = Codes();
    EXPECT_EQ(c.arcs, CountOf(codes, 16));
    if (c.arcs == 0) {
      EXPECT_GE(CountOf(codes, 0) + CountOf(codes, 1), int(c.sweep * 4) - 1);
    }
    const sim::CarrRecords r = board.Records();
    EXPECT_NEAR(end.x * 40, r.x, 1);
    EXPECT_NEAR(end.y * 40, r.y, 1);
  }
}

TEST_F(CarrSettings, TheZHomeOffsetIsTakenUntilCancel) {
  double zOffset = ZOffset.get();
  uint8_t backup = BackupPlot.get(), knifeActive = KnifeActiveFlag.get();
  BackupPlot.set(1);
  {
    sim::CarrSim board(SimCom);
    board.Start();
    uitest::AnswerMessage("The following \"Z-home offset\" dialogue will repeatedly appear",
                          platform::mrOk);
    for (double v : {30.0, 42.0}) {
      uitest::Answer([v](platform::Form& form) {
        auto& d = dynamic_cast<TGetReal&>(form);
        d.Edit1->setText(QString::number(v));
        d.Edit1->setModified(true);
        d.OK->click(); // takes the value over
        d.OK->click();
      });
    }
    uitest::AnswerCancel();
    CarrZHomeOffset();
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(42, ZOffset.get());
    EXPECT_EQ(1, BackupPlot.get());
    // Each value: knife up, then down again to show where the blade points.
    int downs = 0;
    for (const auto& c : board.Records().commands)
      downs += c.code == 8 && c.operands[0] == 1;
    EXPECT_EQ(2, downs);
  }
  MachineType.set(11);
  uitest::AnswerMessage("sorry - only used on Quintar Carr cutters", platform::mrOk);
  CarrZHomeOffset();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ZOffset.set(zOffset);
  BackupPlot.set(backup);
  KnifeActiveFlag.set(knifeActive);
}

namespace {

// The drives of one run, configured before they start (the drives' thread reads its settings
// as it goes), with both table axes and the head on drive cards.
struct CarrRun {
  sim::CarrSim board{SimCom};
  explicit CarrRun(const std::function<void(sim::CarrSim&)>& configure = {}) {
    for (int axis : {1, 2, 3})
      CarrAxes[axis].present = true;
    if (configure) configure(board);
    board.Start();
  }
  ~CarrRun() {
    CloseCarrDrive();
    board.Stop();
    EXPECT_EQ("", board.Records().error);
  }
};

} // namespace

// The check between frames counts every time; it logs and shows its errors with diagnostics
// (then with each drive's temperature from the status at the end of the park move) or when
// they exceed 2 mm.
TEST_F(CarrSettings, TheReHomeCheckCountsLogsAndShowsTheTemperatures) {
  const double zOffset = ZOffset.get(), parkX = ParkX.get(), parkY = ParkY.get();
  const int32_t checks = AccuracyCheckCount.get(), logged = AccuracyLogCount.get();
  const uint8_t knife = KnifeActiveFlag.get(), offFabric = HomeOffFabric.get();
  ZOffset.set(0);
  ParkX.set(0.1);
  ParkY.set(0.1);
  KnifeActiveFlag.set(0);
  HomeOffFabric.set(0);
  struct Case {
    bool diagnostics;
    int yOff;            // steps the drives stand off the driver's position in y before the check
    const char* message; // "" for none
    bool withoutStatus = false; // the drives end their jobs without their status frames
  } cases[] = {
      {true, 0, "accuracy : x=0.00mm , y=0.00mm , z=0.00degrees \r temperature = 40C , 41C , 42C"},
      // After the check above: the drives' earlier temperatures are not shown as new ones.
      {true, 0,
       "accuracy : x=0.00mm , y=0.00mm , z=0.00degrees \r temperature = not reported , not "
       "reported , not reported",
       true},
      {false, 0, ""},
      {false, 80, ""}, // exactly 2 mm
      {false, 120, "accuracy : x=0.0mm , y=-3.0mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    InitCarrDrive();
    uitest::ResetModalDriver();
    AccuracyCheckCount.set(7);
    AccuracyLogCount.set(0);
    {
      CarrRun run([&c](sim::CarrSim& b) {
        b.endWithoutStatus = c.withoutStatus;
        b.temperatureWords[1] = 124; // 39.96 degrees
        b.temperatureWords[2] = 127;
        b.temperatureWords[3] = 130;
      });
      ASSERT_TRUE(CarrOpen(false, false));
      SetDebugOn(c.diagnostics);
      run.board.Change([&](sim::CarrRecords& r) { r.y += c.yOff; });
      if (*c.message) uitest::AnswerMessage(c.message, platform::mrOk);
      CarrReHomeAccuracyCheck(1, true);
      EXPECT_EQ(0u, uitest::PendingAnswers());
      EXPECT_EQ(0, JobStateWord());
      SetDebugOn(false);
    }
    EXPECT_EQ(8, AccuracyCheckCount.get());
    EXPECT_EQ(*c.message ? 1 : 0, AccuracyLogCount.get());
  }
  ZOffset.set(zOffset);
  ParkX.set(parkX);
  ParkY.set(parkY);
  AccuracyCheckCount.set(checks);
  AccuracyLogCount.set(logged);
  KnifeActiveFlag.set(knife);
  HomeOffFabric.set(offFabric);
}

// With diagnostics on, a drive's status with an arc error above 40 and the drives'
// diagnostic frames are shown as they come; without, nothing is.
TEST_F(CarrSettings, TheDrivesStatusAndDiagnosticLinesWithDiagnosticsOnly) {
  for (bool diagnostics : {true, false}) {
    SCOPED_TRACE(diagnostics);
    InitCarrDrive();
    uitest::ResetModalDriver();
    CarrRun run([](sim::CarrSim& b) {
      b.statusWord2 = 1234;
      b.statusWord3 = 41;
      b.diagnosticFrames = {{5, 7, 0x10, 0x27, 0xFF, 0xFF}}; // two words: 10,000 and 65,535
    });
    ASSERT_TRUE(CarrOpen(false, false));
    SetDebugOn(diagnostics);
    if (diagnostics) {
      uitest::AnswerMessage("count,DRIVE,w1,w2,w3,w4,w5 :2,2,10000,65535,0,0,0", platform::mrOk);
      // Drives 1 and 2 (the head's drive 3 is not looked at for it).
      uitest::AnswerMessage("shaftAngle, arcError :1234 , 41", platform::mrOk);
      uitest::AnswerMessage("shaftAngle, arcError :1234 , 41", platform::mrOk);
    }
    int32_t count = 0;
    Point2D p;
    EXPECT_FALSE(CarrFinishJob(count, p));
    SetDebugOn(false);
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
}

// The producer's tail stays while the thread sends what is queued; a frame that has to begin
// the queue while a run's thread is still about means the queue was freed under that run.
TEST_F(CarrSettings, AFrameBeginningTheQueueUnderARunIsReported) {
  FreeCanQueue();
  QueuedValues = 0;
  CanBuffer.count = 0;
  // A run that ends at once (the job is stopped) but is not yet joined.
  SetJobStateWord(2);
  StartCarrCommThread();
  uitest::WaitUntil([] { return !ThreadRunning; }, 1000);
  ASSERT_FALSE(ThreadRunning.load());
  SetJobStateWord(0);
  ASSERT_TRUE(CommThreadExists());
  uitest::AnswerMessage("FlushCanSid commThread <> NIL", platform::mrOk);
  CanBufferAddByte(1);
  FlushCanSid();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // Behind the tail: nothing to report.
  CanBufferAddByte(2);
  FlushCanSid();
  FinishCommThread();
  // With the run joined and the queue freed, the next frame begins the queue quietly.
  CanBufferAddByte(3);
  FlushCanSid();
  FreeCanQueue();
  QueuedValues = 0;
  CanBuffer.count = 0;
}

// The drives stop on a limit after the job's last block was queued but before its end was:
// the stop is reported, the link is connected again and the job goes on from the first block
// the drives did not finish, as it does when the stop comes while blocks are still queued. A
// stop word without any of the flags the drives give reasons by is reported all the same.
TEST_F(CarrSettings, AStopBeforeTheJobEndIsQueuedIsReportedAndResumed) {
  struct Case {
    int stopWord;
    const char* message;
  } cases[] = {
      {0x20, "on limits, please push off"},
      {0x100, "The carriage drives stopped the job (stop word 256)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    InitCarrDrive();
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    sim::CarrSim board(SimCom);
    board.stopAfterBlocks = 2;
    board.stopWord = c.stopWord;
    board.Start();
    ASSERT_TRUE(CarrOpen(false, false));
    // A square with the pen, a block per side after the move to its corner, each with its own
    // resume count. Too little is queued for the run to start by itself: it starts once all but
    // the last side are queued and ends on the stop before the job's end is.
    const Point2D corners[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}};
    for (int i = 0; i < 5; ++i) {
      CarrSetStart(i + 1, corners[i]);
      CarrSendPoint(corners[i], 300);
      if (i == 0) CarrWantPenDown();
    }
    ASSERT_FALSE(ThreadRunning.load());
    StartCarrCommThread();
    uitest::WaitUntil([] { return !ThreadRunning; }, 6000);
    ASSERT_FALSE(ThreadRunning.load());
    ASSERT_EQ(c.stopWord, StopWord.load());

    uitest::AnswerMessage(c.message, platform::mrOk);
    uitest::AnswerMessage("Continue plotting?", platform::mrOk);
    int32_t count = 0;
    Point2D point;
    EXPECT_TRUE(CarrFinishJob(count, point));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    // The move and the first side were done: the second side is the first to cut again.
    EXPECT_EQ(3, count);
    EXPECT_EQ(corners[2].x, point.x);
    EXPECT_EQ(corners[2].y, point.y);
    CloseCarrDrive();
    board.Stop();
    const sim::CarrRecords r = board.Records();
    EXPECT_EQ("", r.error);
    EXPECT_EQ(2, r.blocksReported);
    EXPECT_EQ(2, r.connections);
  }
}

// On a machine whose x runs against the table's, lines go out with their x steps negated and
// so do arcs: each cut is the mirror image of the one on a plain machine, and the drives end
// where the driver thinks they are.
TEST_F(CarrSession, AnArcOnAnInvertedXIsTheMirrorImage) {
  struct Case {
    double radius, sweep;
    uint8_t direction;
  } cases[] = {{500, 90, 1}, {20, 180, 1}, {60, 120, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.radius);
    std::vector<sim::CarrCut> cuts[2];
    for (int inverted = 0; inverted < 2; ++inverted) {
      MachineOptions.set(inverted ? 0x10 : 0);
      CarrSessionValues();
      SetJobStateWord(0);
      board.Change([](sim::CarrRecords& r) { r.cuts.clear(); });
      const Point2D centre{1200, 1100};
      const Point2D start{centre.x + c.radius, centre.y};
      const double a = (c.direction ? 1 : -1) * c.sweep * 3.14159265358979323846 / 180;
      const Point2D end{centre.x + c.radius * std::cos(a), centre.y + c.radius * std::sin(a)};
      CarrSendPoint(start, 300);
      CarrWantPenDown();
      CarrSendArc(end, centre, c.direction, 300);
      CarrWantPenUp();
      CarrSendPoint({0, 0}, 300);
      Finish();
      const sim::CarrRecords r = board.Records();
      cuts[inverted] = r.cuts;
      EXPECT_EQ(0, r.x);
      EXPECT_EQ(0, r.y);
    }
    ASSERT_FALSE(cuts[0].empty());
    ASSERT_EQ(cuts[0].size(), cuts[1].size());
    for (size_t i = 0; i < cuts[0].size(); ++i) {
      EXPECT_TRUE(cuts[0][i].arc);
      EXPECT_NEAR(-cuts[0][i].x1, cuts[1][i].x1, 1) << i;
      EXPECT_NEAR(cuts[0][i].y1, cuts[1][i].y1, 1) << i;
    }
  }
  MachineOptions.set(0);
}
