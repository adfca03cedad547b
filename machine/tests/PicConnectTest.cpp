/*
 * Tests opening and closing a job's connection to the controller, mostly against a simulated
 * serial board that records what it receives. PicOpen opens the port, checks the board, sends its
 * configuration and, when homing is asked for, runs the limit, knife and home steps;
 * PicClosePlotter ends the session. The homing steps are replaceable callbacks, which the tests
 * use to pass, fail or cut off the board at a chosen moment. Messages are answered from a queue
 * filled beforehand, and a failed open must leave no port handle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/boards/PathPlan.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PicHome.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/Boards.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"

namespace {

constexpr int SimCom = 12;

// The passing steps are put in while the fixture is built, before SetUp, and the earlier ones are
// kept for TearDown.
struct Connect : ::testing::Test {
  // The homing exchanges themselves are the homing unit's and are tested there; here they pass.
  HomingSteps savedHoming =
      SetHomingSteps({[] { return true; }, [] { return true; }, [](double, double) {}});
  void SetUp() override {
    ComPortIndex.set(SimCom - 1);
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    PrefRec[221] = 0;
  }
  void TearDown() override {
    // Also covers a test that stopped at a failed assertion with the port still open.
    CloseCommPort();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    SetHomingSteps(savedHoming);
  }
};

} // namespace

TEST_F(Connect, SerialBoardGetsItsConfigurationAndWithHomingItsStartUpBytes) {
  // The rows with homing have five more bytes, the start-up settings; the others end after the
  // three bytes of the configuration.
  struct Case {
    int type;
    bool homing;
    std::vector<uint8_t> after;
  } cases[] = {
      {11, true, {9, 20, 50, 0, 63, 0, 4, 150}}, {12, false, {8, 20, 50}},
      {13, true, {1, 20, 50, 0, 63, 0, 4, 150}}, {14, false, {0, 20, 50}},
      {15, true, {1, 20, 30, 0, 63, 0, 4, 150}},
  };
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(c.type));
    sim::SerialBoardSim board(SimCom);
    board.Start();
    sim::VirtualClock clock(board);
    ASSERT_TRUE(PicOpen(c.homing, 0, 0, 0)) << c.type;
    DelayHundredths(20); // lets the last bytes arrive
    // Closing sends bytes too, so it comes before the board stops and the stream is compared.
    PicClosePlotter();
    board.Stop();
    EXPECT_EQ(0, board.Errors()) << c.type;
    // The configuration, then (flash2's question went before) the start-up settings, then
    // the closing 0, 50.
    std::vector<uint8_t> want = c.after;
    want.insert(want.end(), {0, 50});
    EXPECT_EQ(want, board.stream) << c.type;
    EXPECT_TRUE(uitest::ShownMessages().empty()) << c.type;
    EXPECT_EQ(nullptr, ComHandle());
  }
}

TEST_F(Connect, SerialBoardThatAnswersACommandItMustNotIsNotConnected) {
  MachineType.set(13);
  sim::SerialBoardSim board(SimCom);
  // The board replies to a command that has to stay unanswered, which is enough to refuse it;
  // PicOpen reports this and shuts the port itself.
  board.answerTo46 = 46;
  board.Start();
  sim::VirtualClock clock(board);
  uitest::AnswerMessage("comm error1", platform::mrOk);
  EXPECT_FALSE(PicOpen(true, 0, 0, 0));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, ComHandle());
}

TEST_F(Connect, DeclinedUpdateEndsTheConnection) {
  MachineType.set(13);
  sim::SerialBoardSim board(SimCom);
  // The version is shown as 0.33, below the 0.34 that is offered. Answering No is no way to go on
  // with the old firmware: the open fails.
  board.major = 33;
  board.Start();
  sim::VirtualClock clock(board);
  uitest::AnswerMessage("firmware version : 0.33.  Press OK to update firmware to version : 0.34.",
                        platform::mrNo);
  EXPECT_FALSE(PicOpen(true, 0, 0, 0));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, ComHandle());
}

TEST_F(Connect, SilentPortIsReportedWithThePortNumber) {
  MachineType.set(13);
  sim::SerialBoardSim board(SimCom);
  board.faults.silent = true;
  board.Start();
  sim::VirtualClock clock(board);
  // The message names the port counted from one: the stored index 11 is shown as COM12.
  uitest::AnswerMessage("Please check controller power is on and serial cable connected to COM12",
                        platform::mrOk);
  EXPECT_FALSE(PicOpen(true, 0, 0, 0));
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// A job whose connection failed is still closed: with the port already shut, nothing is
// written and nothing reported.
TEST_F(Connect, ClosingAfterAFailedConnectionWritesNothing) {
  for (int type : {13, 17, 19, 20, 22}) {
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    CloseCommPort();
    PicClosePlotter();
    EXPECT_TRUE(uitest::ShownMessages().empty()) << type;
    EXPECT_EQ(nullptr, ComHandle()) << type;
  }
}

TEST_F(Connect, ScreenOnlyConnectsWithoutThePort) {
  MachineType.set(13);
  ComPortIndex.set(250); // nothing there
  ScreenOnlyFlag = 1;
  EXPECT_TRUE(PicOpen(true, 0, 0, 0));
  EXPECT_EQ(nullptr, ComHandle());
  // Quarter degrees from 0 to 360 with both ends make 4 * 360 + 1 = 1441 entries, so entry 360 is
  // 90 degrees, whose cosine is 0.
  EXPECT_EQ(1441u, ArcCosTable.size());
  EXPECT_NEAR(0.0, ArcCosTable[360], 1e-7); // 90 degrees, with the quarter degree as given
  PicClosePlotter();
  // Closing gives the table up even though no port was ever open.
  EXPECT_TRUE(ArcCosTable.empty());
}

TEST_F(Connect, StartUpBytesPerBoard) {
  // Points into the port that the serial layer owns, so it is valid only until CloseCommPort; the
  // written bytes are compared before that.
  FakeSerialPort* fake = nullptr;
  PortOpener saved = SetPortOpener([&](int) {
    auto p = std::make_unique<FakeSerialPort>();
    fake = p.get();
    return p;
  });
  // For type 22 the first byte counts those after it, 4 or 7. With both flags at 1, generation 3
  // packs them into 1 + 2 = 3.
  struct Case {
    int type;
    uint8_t generation;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {17, 0, {0, 63, 0, 70, 2, 0, 69, 2, 0, 71, 200}},
      {19, 0, {0, 63, 0, 4, 100}},
      {22, 2, {4, 30, 0, 4, 100}},
      {22, 3, {7, 30, 0, 4, 1 + 2 * 1, 0, 200, 100}},
      {13, 0, {0, 63, 0, 4, 150}},
  };
  for (const auto& c : cases) {
    MachineType.set(static_cast<uint8_t>(c.type));
    PlexoCanGeneration = c.generation;
    PlexoCanFlag14 = 1;
    PlexoCanFlag15 = 1;
    ASSERT_TRUE(OpenCommPort(0));
    // Starts with nothing staged, so that only the start-up bytes are written.
    ClearStaging();
    PicSendStartupSettings();
    EXPECT_EQ(c.bytes, fake->written) << c.type;
    CloseCommPort();
  }
  // The generation and the opener are global and would otherwise reach the tests that follow.
  PlexoCanGeneration = 0;
  SetPortOpener(saved);
}

TEST_F(Connect, SessionSettingsAreRestoredAtTheEnd) {
  MachineType.set(19);
  uint8_t echo = QuintarUSB.get(), mirror = NegativeHomeOption.get();
  // Both start at 0 so that the change to 1 can be seen; the operator's own values are put back at
  // the end.
  QuintarUSB.set(0);
  NegativeHomeOption.set(0);
  ApplySessionSettings();
  EXPECT_EQ(1, QuintarUSB.get());
  EXPECT_EQ(1, NegativeHomeOption.get());
  RestoreSessionSettings();
  EXPECT_EQ(0, QuintarUSB.get());
  EXPECT_EQ(0, NegativeHomeOption.get());
  QuintarUSB.set(echo);
  NegativeHomeOption.set(mirror);
}

TEST_F(Connect, PicOpenRunsTheHomingStepsOnlyWithHoming) {
  uint8_t savedSensor = KnifeUpSensorOption.get();
  uint16_t savedSpeed = MoveSpeed.get();
  double savedX = XScale.get(), savedY = YScale.get();
  KnifeUpSensorOption.set(1);
  MoveSpeed.set(200);
  XScale.set(40);
  YScale.set(40);
  // The steps run in the order limits, knife, home, and the first failure ends the open, so later
  // names are missing from ran. Without homing none of them runs.
  struct Case {
    bool homing;
    bool limitsClear, knifeUp, stopAsked;
    bool opens;
    std::vector<std::string> ran;
  } cases[] = {
      {false, true, true, false, true, {}},
      {true, true, true, false, true, {"limits", "knife", "home"}},
      {true, false, true, false, false, {"limits"}},
      {true, true, false, false, false, {"limits", "knife"}},
      // The operator asked to stop: the sensor is left alone and the connection goes on.
      {true, true, false, true, true, {"limits", "knife", "home"}},
  };
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    MachineType.set(13);
    std::vector<std::string> ran;
    double xTravel = 0;
    HomingSteps saved = SetHomingSteps({[&] {
                                          ran.push_back("limits");
                                          return c.limitsClear;
                                        },
                                        [&] {
                                          // The operator may press stop while the message stands.
                                          ran.push_back("knife");
                                          // Set inside the step so that the request stands by the
                                          // time PicOpen deals with the failed knife check.
                                          OperatorStopRequest = c.stopAsked ? 1 : 0;
                                          return c.knifeUp;
                                        },
                                        [&](double x, double) {
                                          ran.push_back("home");
                                          xTravel = x;
                                        }});
    // Queued only when the knife step fails; otherwise it would be left over and fail the pending
    // check below.
    if (!c.knifeUp)
      uitest::AnswerMessage("Knife is not up. Please check that power and compressor are on",
                            platform::mrOk);
    sim::SerialBoardSim board(SimCom);
    board.Start();
    sim::VirtualClock clock(board);
    bool opened = PicOpen(c.homing, 0, 0, 0);
    EXPECT_EQ(c.opens, opened) << c.homing << c.limitsClear << c.knifeUp;
    EXPECT_EQ(c.ran, ran);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    if (opened) {
      // The acceleration table is built with or without homing.
      EXPECT_FALSE(PicPath.accel.empty());
      if (c.homing) {
        // The homing move may go 100 mm further than the table is long.
        EXPECT_DOUBLE_EQ(TableLength.get() + 100.0, xTravel);
      }
      PicClosePlotter();
    }
    // Checked for both outcomes: a refused open has to close the port without PicClosePlotter.
    EXPECT_EQ(nullptr, ComHandle());
    // The callbacks refer to locals of this pass, so they are taken out before those go.
    SetHomingSteps(saved);
    board.Stop();
    // Left set, the request would carry over into the next row.
    OperatorStopRequest = 0;
  }
  KnifeUpSensorOption.set(savedSensor);
  MoveSpeed.set(savedSpeed);
  XScale.set(savedX);
  YScale.set(savedY);
}

// A board lost before the job (a cable pulled, the machine switched off), in its homing or in
// the limit and stop-button queries before it, is asked for again as one lost in the job:
// brought back (a board on a new line under the same port), with the operator's Yes, it is
// connected, queried and homed again and the job begins. Not brought back, the open fails with
// the port closed.
TEST_F(Connect, ABoardLostBeforeTheJobIsAskedForAgain) {
  struct Case {
    bool inQueries; // else in the homing
    bool broughtBack;
    const char* said;
  } cases[] = {
      {false, true, "no reply from the controller while homing"},
      {false, false, "no reply from the controller while homing"},
      {true, true, "no reply from the controller to the stop button and limit queries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    SCOPED_TRACE(c.broughtBack);
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    MachineType.set(13);
    sim::SerialBoardSim lost(SimCom);
    lost.parseBlocks = true;
    lost.Start();
    sim::VirtualClock clock(lost);
    // Filled only when the operator's answer brings a board back, so that the new one takes the
    // port after the first has stopped.
    std::unique_ptr<sim::SerialBoardSim> back;
    std::optional<sim::VirtualClock> backClock;
    int queries = 0, homings = 0;
    HomingSteps saved = SetHomingSteps({[&] {
                                          // Cuts the board off at the first query only, then runs
                                          // the real query against the silent line. The second
                                          // attempt finds the new board and passes.
                                          if (++queries == 1 && c.inQueries) lost.Stop();
                                          return LimitsClear();
                                        },
                                        [] { return true; },
                                        [&](double x, double y) {
                                          // The same for homing: the real routine runs into the
                                          // lost board once and homes the new one the next time.
                                          if (++homings == 1 && !c.inQueries) lost.Stop();
                                          int32_t a = 0, b = 0, z = 0, d = 0;
                                          lowlevelhome(a, b, z, d, x, y);
                                        }});
    // Two messages come in this order, the report of the loss and then the question whether to go
    // on.
    uitest::AnswerMessage(c.said, platform::mrOk);
    uitest::Answer([&](platform::Form& form) {
      EXPECT_EQ("Continue plotting?", form.MessageText());
      if (c.broughtBack) {
        back = std::make_unique<sim::SerialBoardSim>(SimCom);
        back->parseBlocks = true;
        back->Start();
        backClock.emplace(*back);
      }
      // The new board is already running when Yes is given, since the connection is tried again
      // right after it.
      form.ClickButtonWithResult(c.broughtBack ? platform::mrYes : platform::mrNo);
    });
    const bool opened = PicOpen(true, 0, 0, 0);
    EXPECT_EQ(c.broughtBack, opened);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(2u, uitest::ShownMessages().size())
        << ::testing::PrintToString(uitest::ShownMessages());
    EXPECT_EQ(c.broughtBack ? 2 : 1, queries);
    // Lost in homing and brought back makes 1 + 1 = 2 runs, not brought back 0 + 1 = 1. Lost in
    // the queries, the first attempt never gets to homing, so only the second counts.
    EXPECT_EQ((c.broughtBack ? 1 : 0) + (c.inQueries ? 0 : 1), homings);
    if (back) {
      // The loss must leave no mark in the job state, or the job would not begin as a fresh one.
      EXPECT_EQ(0, JobStateWord());
      EXPECT_EQ(1, back->connections);
      // The board that came back was homed on both axes.
      std::string homed;
      // Runs that homed no axis hold zero here and are passed over; the rest spell the axes in the
      // order they were homed.
      for (const sim::DoneRun& r : back->done)
        if (r.homed) homed += r.homed;
      EXPECT_EQ("xy", homed);
      PicClosePlotter();
      // The clock works on this board, so it goes before the board is stopped.
      backClock.reset();
      back->Stop();
    }
    EXPECT_EQ(nullptr, ComHandle());
    // These callbacks also refer to the locals of this pass, the lost board among them.
    SetHomingSteps(saved);
  }
}
