#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BoardJobFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/PicFinish.h"
#include "machine/boards/QelPic.h"

// A nest plotted from the nesting window's Plot command to each family of the own controller
// boards, simulated on a pseudo-terminal: through the plot window's worker, the dispatch
// layer, the driver and the communication thread. The board's reading of the stream must come
// back to the nest (mirrored to the rail side, the knife shifted by the pen's offset), every
// trace must retire once and in order, and a pulled cable must end the job with a message.

using namespace boardjob;

namespace {

struct Family {
  const char* name;
  int type;
  bool cutter; // the outline is cut with the knife, shifted by the pen offset
};

const Family Families[] = {
    {"serial board", 13, true},
    {"cutter", 17, true},
    {"Plexo", 19, false},
    {"PlexoCan", 22, false},
};

class OwnBoardJob : public BoardJobFixture {
protected:
  void SetUp() override {
    BoardJobFixture::SetUp();
    DontHome.set(1);
  }
};

} // namespace

TEST_F(OwnBoardJob, TheNestReachesEachBoardStepForStep) {
  for (const Family& f : Families) {
    SCOPED_TRACE(f.name);
    retired.clear();
    cuts.clear();
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(f.type));
    PenOffsetX.set(f.cutter ? PenDx : 0);
    PenOffsetY.set(f.cutter ? PenDy : 0);
    Board board(f.type);
    Plot(*board.sim);
    // Complete, with what the board reported done.
    EXPECT_EQ("finished plotting : complete, " + DoneText(), finishText);
    EXPECT_NE("nothing cut", DoneText());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    if (board.serial) {
      EXPECT_EQ(0, board.serial->checksumErrors);
    }
    sim::MotionDecoder d(f.type == 17);
    d.Feed(board.JobBytes());
    ASSERT_FALSE(d.blocks.empty());
    ExpectPassesTheNest(Trajectory(d), f.cutter);
    // Each trace retired once, in the order it was sent; none is left.
    EXPECT_FALSE(retired.empty());
    EXPECT_TRUE(std::is_sorted(retired.begin(), retired.end()));
    ExpectNothingLeft();
  }
}

// The cable pulled in the middle of the job: the job ends with the link's message, the plot
// window finishes and nothing waits on. The boards that answer each block or frame lose it
// while the PC waits for that answer, so the PC's read is what fails; the PlexoCan board's
// stream meets it in the PC's next write, or, pulled while the PC waits, in the board's
// silence.
TEST_F(OwnBoardJob, ACablePulledMidJobEndsTheJobWithAMessage) {
  struct Case {
    int type;
    bool onceThePcWaits;
    const char* message;
  };
  const Case cases[] = {
      {13, true, "unable to read serial port"},
      {17, true, "cutter not responding"},
      {19, true, LostBoardText}, // its echoes stop
      {22, false, LostBoardText},
      {22, true, "PlexoCAN not responding"},
  };
  for (const auto& [type, onceThePcWaits, message] : cases) {
    SCOPED_TRACE(std::to_string(type) + " " + message);
    retired.clear();
    cuts.clear();
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    Board board(type);
    board.sim->faults.pullCableAfter = 3000;
    board.sim->faults.pullOncePcWaits = onceThePcWaits;
    auto real0 = std::chrono::steady_clock::now();
    AnswerPlotWindow();
    AnswerAnyMessages(12, "No");
    RunPlot(*board.sim);
    EXPECT_TRUE(board.sim->CablePulled());
    EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(60));
    // The window says the job failed and what of it the board had reported done.
    EXPECT_EQ("plotting failed : " + DoneText(), finishText);
    const std::vector<std::string> shown = uitest::ShownMessages();
    bool said = false;
    for (const std::string& m : shown)
      said |= m.find(message) != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(shown);
    uitest::ResetModalDriver(); // the answers the link's end did not need
    EXPECT_FALSE(ThreadRunning.load());
    EXPECT_FALSE(CommThreadExists());
  }
}

// A board that never answers: the connection fails with its messages, nothing is run, and
// the window says the job failed with nothing cut.
TEST_F(OwnBoardJob, ABoardThatNeverAnswersFailsTheJob) {
  for (const Family& f : Families) {
    SCOPED_TRACE(f.name);
    uitest::ResetModalDriver();
    cuts.clear();
    MachineType.set(static_cast<uint8_t>(f.type));
    Board board(f.type);
    board.sim->faults.silent = true;
    AnswerPlotWindow();
    AnswerAnyMessages(12, "No");
    RunPlot(*board.sim);
    EXPECT_FALSE(uitest::ShownMessages().empty());
    EXPECT_EQ("plotting failed : nothing cut", finishText);
    uitest::ResetModalDriver(); // the answers the failed connection did not need
    ExpectNothingLeft();
  }
}

// The board stops in the middle of the job: the driver decodes its stop and shows why, in the
// order the board reports it and in one box, whatever further bytes come with it, connects again,
// homes and sends the rest from the first block the board had not finished: the serial board's stop
// codes with their further bytes, and the cutter's stop words. The board homes as the job begins
// and again after the stop. The operator's Stop reaches the serial board as a dropped RTS and the
// cutter in the next frame's sum, and the board's stop reply ends the job like its own stops.
TEST_F(OwnBoardJob, AStopResumesFromTheFirstUnfinishedBlock) {
  struct Case {
    int type;
    // serial board: the block it stops in (2 and 0 are lead-in moves, the rest cuts); cutter:
    // its frames before the stop
    int stopAt;
    std::vector<uint8_t> report;       // serial board: the stop code, its further bytes, the blade
    int stopWord;                      // cutter
    std::vector<std::string> messages; // in this order
    bool byOperator = false;           // the plot window's Stop pressed in that block or frame
  };
  const Case cases[] = {
      {13,
       2,
       {4, 9, 0x10, 0},
       0,
       {"on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)"}},
      {13, 5, {81, 1, 2, 3, 4, 5, 6, 0, 0}, 0, {"\nbuff size 1\nH 2\naxis 3\nL 4\nyl 5\nyh 6"}},
      {13, 3, {56, 7, 8, 9, 0, 0}, 0, {"\na 7\nb 8\nc 9"}},
      {13, 4, {84, 0x0C, 0, 0}, 0, {"following error : both X & Y-axes"}},
      // The further bytes are for service staff (diagnostics on).
      {13, 6, {17, 9, 0, 0}, 0, {"buffer overflow"}},
      {13,
       3,
       {99, 5, 0, 0},
       0,
       {"The machine stopped with a report the program does not know (99)."}},
      {13, 4, {2, 0, 0}, 0, {"stop button pressed, please release"}, true},
      {17, 80, {}, 0x300, {"PC stop\nStop button pressed, please release", "Continue plotting?"}},
      {17,
       120,
       {},
       0x1800,
       {"on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)\n"
        "knife not coming up",
        "Continue plotting?"}},
      {17, 100, {}, 0x100, {"PC stop", "Continue plotting?"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.messages.front());
    retired.clear();
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(c.type));
    PenOffsetX.set(PenDx);
    PenOffsetY.set(PenDy);
    DontHome.set(0);
    Board board(c.type);
    if (board.serial) {
      std::vector<uint8_t> statuses(c.stopAt + 1, 7);
      statuses.back() = static_cast<uint8_t>(126 + c.report.size());
      if (c.byOperator)
        board.serial->operatorStopBlock = c.stopAt;
      else
        board.serial->statuses = statuses;
      board.serial->stopReport = c.report;
    } else {
      if (c.byOperator) {
        board.cutter->operatorStopFrame = c.stopAt;
        board.cutter->stopPressed = [] { return OperatorStopRequest.load() != 0; };
      } else {
        board.cutter->stopAfterFrames = c.stopAt;
      }
      board.cutter->stopWord = c.stopWord;
      board.cutter->countBlocks = true;
    }
    RunScrollPlotHook = GoOnWhereStopped;
    Plot(*board.sim, c.messages, [&board] {
      return (board.serial ? board.serial->awaitingStop : board.cutter->awaitingStop).load();
    });
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(2, board.Connections());
    ExpectShownInOrder(c.messages);
    // Homed at the start and again before the rest: X then Y, on the cutter Y then X.
    EXPECT_EQ(c.type == 17 ? "yxyx" : "xyxy", Homings(board.Done()));
    // The board's path passes the nest's corners and ends within one step.
    const std::pair<int64_t, int64_t> home{std::llround(-20 * Scale - Scale * PenDx),
                                           std::llround(-10 * Scale)};
    ExpectPassesTheNest(DoneTrajectory(board.Done(), c.type, home), true);
    ExpectResumedWithEveryPanelOnce(true);
    ExpectNothingLeft();
  }
}

// A block answered by a status the serial board never sends (one stray byte, a burst of noise,
// a flood): the job stops with a message naming the byte, the board is connected again and the
// job goes on from the first block it had not reported done, so every panel is cut once.
TEST_F(OwnBoardJob, AStrayStatusStopsWithItsNameAndResumes) {
  std::mt19937 rng(35);
  std::vector<uint8_t> noise(64);
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>(rng());
  noise[0] = 8;
  std::vector<uint8_t> flood(65536);
  for (uint8_t& b : flood)
    b = static_cast<uint8_t>(rng());
  flood[0] = 1;
  const std::vector<std::vector<uint8_t>> replies = {{0}, {5}, {64}, {128}, noise, flood};
  for (const auto& reply : replies) {
    SCOPED_TRACE(std::to_string(reply.size()) + " bytes from " + std::to_string(reply[0]));
    retired.clear();
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(13);
    PenOffsetX.set(PenDx);
    PenOffsetY.set(PenDy);
    DontHome.set(0);
    Board board(13);
    board.serial->strayAt = 4;
    board.serial->strayReply = reply;
    RunScrollPlotHook = GoOnWhereStopped;
    const std::vector<std::string> messages{UnexpectedStatusText(reply[0])};
    Plot(*board.sim, messages);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(2, board.Connections());
    ExpectShownInOrder(messages);
    EXPECT_EQ("xyxy", Homings(board.Done()));
    const std::pair<int64_t, int64_t> home{std::llround(-20 * Scale - Scale * PenDx),
                                           std::llround(-10 * Scale)};
    ExpectPassesTheNest(DoneTrajectory(board.Done(), 13, home), true);
    ExpectResumedWithEveryPanelOnce(true);
    ExpectNothingLeft();
  }
}

// The operator stops the serial board while it runs the job's closing fillers: its run ends as
// if nothing had happened, and the board's stop comes after it, read within 2 s. The driver
// shows it and connects again; with nothing left unfinished the job ends there without
// offering to go on (which could only cut it all again), and every panel was cut once.
TEST_F(OwnBoardJob, AnOperatorStopAfterTheLastBlockIsReadAfterTheRun) {
  MachineType.set(13);
  PenOffsetX.set(PenDx);
  PenOffsetY.set(PenDy);
  DontHome.set(0);
  Board board(13);
  board.serial->operatorStopAtEnd = true;
  board.serial->stopReport = {2, 0, 0};
  static std::atomic<int32_t> offered{-2};
  offered = -2;
  RunScrollPlotHook = [](int32_t& id) {
    offered = id;
    id = -1;
  };
  sim::SerialBoardSim* serial = board.serial;
  Plot(*board.sim, {"stop button pressed, please release"},
       [serial] { return serial->awaitingStop.load(); });
  EXPECT_EQ("plotting stopped : " + DoneText(), finishText);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(0, board.sim->Errors());
  EXPECT_EQ(2, board.serial->connections);
  EXPECT_EQ(-2, offered.load());
  double cut = 0;
  for (const Cut& k : cuts)
    cut += k.length;
  EXPECT_NEAR(NestLength(), cut, 0.5);
  EXPECT_TRUE(std::is_sorted(retired.begin(), retired.end()));
  ExpectNothingLeft();
}

// The operator stops the job just as its last block is about to be queued: the run ends on
// the board's stop before the job's end is queued. The end must not start a new run, which
// would send the rest to the stopped board and replace its stop with its own end, so that the
// job ended as if done with part of it uncut: the stop is reported, the link connected again
// and the job goes on from the first block the board had not finished.
TEST_F(OwnBoardJob, AStopAsTheLastBlockIsQueuedIsReportedAndResumed) {
  struct Case {
    int type;
    int stopAt; // serial board: the block it stops in; PlexoCan: the blocks done before
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {13, 4, {"stop button pressed, please release"}},
      {22, 2, {"PC stop", "Continue plotting?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    retired.clear();
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(c.type));
    const bool serial = c.type == 13;
    PenOffsetX.set(serial ? PenDx : 0);
    PenOffsetY.set(serial ? PenDy : 0);
    DontHome.set(0);
    Board board(c.type);
    std::atomic<bool>* awaiting = nullptr;
    if (serial) {
      board.serial->operatorStopBlock = c.stopAt;
      board.serial->stopReport = {2, 0, 0};
      awaiting = &board.serial->awaitingStop;
    } else {
      board.adapter->answerHoming = true;
      board.adapter->countBlocks = true;
      board.adapter->operatorStopAfterBlocks = c.stopAt;
      board.adapter->stopPressed = [] { return OperatorStopRequest.load() != 0; };
      awaiting = &board.adapter->awaitingStop;
    }
    // The first job's end waits there, its run started if too little was queued to start it,
    // until the run has ended on the stop pressed meanwhile.
    std::atomic<bool> atJobEnd{false};
    const FinalBlockHook savedHook = SetFinalBlockHook([&atJobEnd] {
      if (atJobEnd.exchange(true)) return;
      if (!CommThreadExists()) StartCommThread();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (ThreadRunning && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    RunScrollPlotHook = GoOnWhereStopped;
    Plot(*board.sim, c.messages, [&] { return atJobEnd && awaiting->load(); });
    SetFinalBlockHook(savedHook);
    EXPECT_TRUE(atJobEnd.load());
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(2, board.Connections());
    ExpectShownInOrder(c.messages);
    ExpectResumedWithEveryPanelOnce(true);
    ExpectNothingLeft();
  }
}

// With the end-of-job homing on, the board homes once more after the last panel, the driver
// finds it where it expected (no accuracy message, nothing logged) and parks it.
TEST_F(OwnBoardJob, TheJobEndsByHomingAndParking) {
  for (int type : {13, 17}) {
    SCOPED_TRACE(type);
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    PenOffsetX.set(PenDx);
    PenOffsetY.set(PenDy);
    DontHome.set(0);
    NoEndOfJobHoming.set(0);
    ParkX.set(0.5);
    ParkY.set(0.25);
    const int32_t checks = AccuracyCheckCount.get(), logged = AccuracyLogCount.get();
    Board board(type);
    if (board.cutter) board.cutter->countBlocks = true; // so it keeps what it ran
    Plot(*board.sim);
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(1, board.Connections());
    EXPECT_EQ(type == 17 ? "yxyx" : "xyxy", Homings(board.Done()));
    EXPECT_EQ(checks + 1, AccuracyCheckCount.get());
    EXPECT_EQ(logged, AccuracyLogCount.get());
    const std::pair<int64_t, int64_t> home{std::llround(-20 * Scale - Scale * PenDx),
                                           std::llround(-10 * Scale)};
    const auto path = DoneTrajectory(board.Done(), type, home);
    ASSERT_FALSE(path.empty());
    EXPECT_NEAR(0.5 * 3000 * Scale, path.back().first, 1);
    EXPECT_NEAR(0.25 * Width * Scale, path.back().second, 1);
    ExpectNothingLeft();
  }
}

// The board's X motor slipped in the job: the homing at the job's end finds the switch that
// much sooner than the driver expects, and the operator is told by how much, once, on every
// family; the finding is logged.
TEST_F(OwnBoardJob, StepsLostInTheJobAreReportedByTheHomingAtItsEnd) {
  for (const Family& f : Families) {
    SCOPED_TRACE(f.name);
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(f.type));
    PenOffsetX.set(f.cutter ? PenDx : 0);
    PenOffsetY.set(f.cutter ? PenDy : 0);
    DontHome.set(0);
    NoEndOfJobHoming.set(0);
    AccuracyLogCount.set(0);
    Board board(f.type);
    sim::StepCounters& counters = board.serial   ? board.serial->counters
                                  : board.cutter ? board.cutter->counters
                                  : board.plexo  ? board.plexo->counters
                                                 : board.adapter->counters;
    if (board.plexo) board.plexo->answerDirect = true;
    if (board.adapter) board.adapter->answerHoming = true;
    counters.slipX = std::lround(2.5 * Scale);
    const std::string accuracy = "accuracy : x=2.5mm , y=0.0mm";
    Plot(*board.sim, {accuracy});
    EXPECT_EQ("finished plotting : complete", finishText.substr(0, 28));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(0, counters.undecoded); // the board counted all it ran
    // The blade, where there is one, was found where it was left; the box comes from the
    // communication thread.
    const std::vector<std::string> expected = {accuracy + (f.cutter ? " , z=0.0degrees" : "")};
    EXPECT_EQ(expected, uitest::ShownMessages());
    ASSERT_EQ(1, AccuracyLogCount.get());
    EXPECT_EQ(counters.slipX, GetAccuracyEntry(0).xError);
    EXPECT_EQ(0, GetAccuracyEntry(0).yError);
  }
}

// The early plotters (types 11 and 12) run their X the other way: the driver sends their X
// steps reversed and homes X forward. The board counts its steps back as they come, so the
// homing at the job's end finds the switch where the driver expects it: no accuracy box.
TEST_F(OwnBoardJob, AnEarlyPlotterIsFoundWhereItWasLeft) {
  for (int type : {11, 12}) {
    SCOPED_TRACE(type);
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    DontHome.set(0);
    NoEndOfJobHoming.set(0);
    AccuracyLogCount.set(0);
    Board board(type);
    Plot(*board.sim);
    EXPECT_EQ("finished plotting : complete", finishText.substr(0, 28));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(std::vector<std::string>{}, uitest::ShownMessages());
    EXPECT_EQ(0, board.serial->counters.undecoded);
    EXPECT_EQ(0, AccuracyLogCount.get());
  }
}
