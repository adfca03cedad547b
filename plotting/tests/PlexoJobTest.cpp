#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BoardJobFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/PathPlan.h"
#include "machine/boards/StepCode.h"
#include "platform/testing/WaitUntil.h"

// The Plexo and PlexoCan boards stop in the middle of a job plotted from the nesting window's
// Plot: through the plot window's worker, the dispatch layer, the driver and the communication
// thread to the board simulated on a pseudo-terminal, and back after the reconnection from the
// first block the board had not finished.

using namespace boardjob;

namespace {

class PlexoJob : public BoardJobFixture {
protected:
  void SetUp() override {
    BoardJobFixture::SetUp();
    DontHome.set(0);
    RunScrollPlotHook = GoOnWhereStopped;
  }
};

} // namespace

// The board stops in the middle of the job with its stop word, on its own or at the plot
// window's Stop: the driver shows each reason in the board's order, connects again, homes and,
// once the operator goes on, sends the rest from the first block the board had not finished.
// The board homes as the job begins and again after the stop.
TEST_F(PlexoJob, AStopResumesFromTheFirstUnfinishedBlock) {
  struct Case {
    int type;
    int stopAt; // Plexo: the frames of the job before the stop; PlexoCan: its whole blocks
    int stopWord;
    std::vector<std::string> messages; // in this order
    // The operator presses Stop there: the Plexo board must then get a frame flagged stop,
    // the PlexoCan board the stop byte, and each answers with its stop word.
    bool byOperator = false;
  };
  // Each board stops once in its first drawn block (the internal line), once further on and
  // once at the operator's Stop.
  const Case cases[] = {
      {19, 8, 0x200, {"Stop button pressed, please release", "Continue plotting?"}},
      {19,
       100,
       0x320,
       {"blade angle inaccuracy\nPC stop\nStop button pressed, please release",
        "Continue plotting?"}},
      {22, 1, 0x1000, {"knife not coming up", "Continue plotting?"}},
      {22,
       4,
       0x820,
       {"encoder detected inaccuracy\n"
        "on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)",
        "Continue plotting?"}},
      {19, 40, 0x100, {"PC stop", "Continue plotting?"}, true},
      {22, 2, 0x100, {"PC stop", "Continue plotting?"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.stopAt));
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(c.type));
    Board board(c.type);
    auto pressed = [] { return OperatorStopRequest != 0; };
    std::function<bool()> stopWhen;
    if (board.plexo) {
      sim::PlexoSim* b = board.plexo;
      b->answerDirect = true;
      b->countBlocks = true;
      (c.byOperator ? b->operatorStopAfterFrames : b->stopAfterFrames) = c.stopAt;
      (c.byOperator ? b->operatorStopWord : b->midJobStopWord) = c.stopWord;
      b->stopPressed = pressed;
      if (c.byOperator) stopWhen = [b] { return b->awaitingStop.load(); };
    } else {
      sim::AdapterSim* b = board.adapter;
      b->answerHoming = true;
      b->countBlocks = true;
      (c.byOperator ? b->operatorStopAfterBlocks : b->stopAfterBlocks) = c.stopAt;
      (c.byOperator ? b->operatorStopWord : b->midJobStopWord) = c.stopWord;
      b->stopPressed = pressed;
      if (c.byOperator) stopWhen = [b] { return b->awaitingStop.load(); };
    }
    Plot(*board.sim, c.messages, stopWhen);
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(2, board.Connections());
    ExpectShownInOrder(c.messages);
    // Homed at the start and again before the rest, X then Y.
    EXPECT_EQ("xyxy", Homings(board.Done()));
    // The board's path passes the nest's corners and the ends of its line within one step.
    const std::pair<int64_t, int64_t> home{std::llround(-5 * Scale), std::llround(-5 * Scale)};
    ExpectPassesTheNest(DoneTrajectory(board.Done(), c.type, home), false);
    if (board.adapter) {
      // No knife command reaches the PlexoCan board.
      sim::MotionDecoder d = sim::MotionDecoder::ForType(c.type);
      d.Feed(board.JobBytes());
      for (const sim::DecodedCommand& k : d.commands)
        EXPECT_TRUE(k.code != 8 && k.code != 9 && k.code != 46 && k.code != 47) << int(k.code);
    }
    ExpectResumedWithEveryPanelOnce(false);
    ExpectNothingLeft();
  }
}

// The board stops only once it has done the whole job: the driver shows why and connects
// again, and with nothing left unfinished the job ends there without offering to go on, which
// could only cut it all again.
TEST_F(PlexoJob, AStopAfterTheLastBlockEndsTheJob) {
  for (int type : {19, 22}) {
    SCOPED_TRACE(type);
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    Board board(type);
    if (board.plexo) {
      board.plexo->answerDirect = true;
      board.plexo->countBlocks = true;
      board.plexo->stopWord = 0x200;
    } else {
      board.adapter->answerHoming = true;
      board.adapter->countBlocks = true;
      board.adapter->endStopWord = 0x200;
    }
    Plot(*board.sim, {"Stop button pressed, please release"});
    // Stopped at the machine, after all of it was done.
    EXPECT_EQ("plotting stopped : " + DoneText(), finishText);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(2, board.Connections());
    EXPECT_EQ(-1, resumedFrom.load());
    EXPECT_EQ("xy", Homings(board.Done()));
    double cut = 0;
    for (const Cut& k : cuts)
      cut += k.length;
    EXPECT_NEAR(NestLength(), cut, 0.5);
    ExpectNothingLeft();
  }
}

// The board stops with every block it was sent done, while the producer still holds the next
// path and items of the list are not sent yet: the job goes on from the first of them, so what
// the board did is kept and nothing is left out. (Resuming from the start would cut it all
// again.)
TEST_F(PlexoJob, AStopWithEverySentBlockDoneGoesOnFromTheFirstItemNotSent) {
  struct Restore {
    ~Restore() { PicPath.send = nullptr; }
  } restore;
  for (int held : {2, 5}) {
    SCOPED_TRACE(held);
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(22);
    Board board(22);
    sim::AdapterSim* b = board.adapter;
    b->answerHoming = true;
    b->countBlocks = true;
    b->stopAfterBlocks = held;
    b->midJobStopWord = 0x200;
    // The producer hands its next path over only once the board has stopped (at most 10 s).
    auto paths = std::make_shared<std::atomic<int>>(0);
    PicPath.send = [paths, held](PicPathState& st, std::vector<MotionSegment>& path) {
      if (++*paths == held + 1) {
        uitest::WaitUntil([] { return JobStateWord() == 2; }, 1000);
      }
      sendlines(st, path);
    };
    Plot(*board.sim, {"Stop button pressed, please release", "Continue plotting?"});
    PicPath.send = nullptr;
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, b->Errors());
    EXPECT_EQ(1, b->stops);
    EXPECT_EQ(2, board.Connections());
    EXPECT_EQ("xyxy", Homings(board.Done()));
    ExpectResumedWithEveryPanelOnce(true);
    // Nothing the board did before the stop is done again.
    double cut = 0, again = 0;
    for (const Cut& k : cuts) {
      cut += k.length;
      if (!k.resumed && k.count >= resumedFrom) again += k.length;
    }
    EXPECT_NEAR(0, again, 0.5);
    EXPECT_NEAR(NestLength(), cut, 0.5);
    ExpectNothingLeft();
  }
}

// A nest longer than the table goes in two frames. Between them the board is homed again and
// found where the driver expects it (no accuracy message, nothing logged), parked, and once the
// operator goes on to the next frame, homed once more; every panel is done once.
TEST_F(PlexoJob, BetweenFramesTheBoardIsHomedAndChecked) {
  TableLength.set(600);
  for (int type : {19, 22}) {
    SCOPED_TRACE(type);
    cuts.clear();
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    const int32_t checks = AccuracyCheckCount.get(), logged = AccuracyLogCount.get();
    Board board(type);
    if (board.plexo) {
      board.plexo->answerDirect = true;
      board.plexo->countBlocks = true;
    } else {
      board.adapter->answerHoming = true;
      board.adapter->countBlocks = true;
    }
    AnswerPlotWindow();
    uitest::AnswerMessage("Continue next frame (frame 2)", platform::mrYes);
    RunPlot(*board.sim);
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(1, board.Connections());
    EXPECT_EQ("xyxyxy", Homings(board.Done()));
    EXPECT_EQ(checks + 1, AccuracyCheckCount.get());
    EXPECT_EQ(logged, AccuracyLogCount.get());
    double cut = 0;
    for (const Cut& k : cuts)
      cut += k.length;
    EXPECT_NEAR(NestLength(), cut, 0.5);
    ExpectNothingLeft();
  }
}
