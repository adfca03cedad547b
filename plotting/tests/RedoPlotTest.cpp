/*
 * Checks how a stopped plot is stepped through run by run and resumed from a chosen run. The
 * fixture builds a small global plot queue, and the tests work on it at three levels: the stepping
 * functions on a RedoState, the display list and strip position computed from the queue, and the
 * dialog itself. The dialog is reached directly through ShowScrollPlot or from a worker thread, in
 * which case the main thread must keep processing events until the answer is back.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "panels/NestDraw.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotList.h"
#include "plotting/RedoPlot.h"
#include "testing/FormControls.h"

using platform::Form;

namespace {

class RedoPlotTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    DefaultFabric();
    MachineType.set(13);
    CutLineTool.set(0); // cut lines with the pen
    PenSpeed.set(100);
    RotarySpeed.set(200);
    StraightSpeed.set(300);
    // Runs: 1 (lines 2, 3), 4 (line 5), circle 6, 7 (line 8).
    const uint8_t kinds[] = {PlotKindMove, PlotKindLine,   PlotKindLine, PlotKindMove,
                             PlotKindLine, PlotKindCircle, PlotKindMove, PlotKindLine};
    PlotItem* last = nullptr;
    auto* node = new PlotQueueNode;
    // Item i lies at x = 100 * i and has id i + 1, so run 1 covers x 0 to 200, run 4 covers 300 to
    // 400 and run 7 covers 600 to 700. The strip and highlight tests rely on these positions.
    for (int i = 0; i < 8; ++i) {
      PlotItem* item = NewPlotItem(kinds[i], {100.0 * i, 50}, {100.0 * i, 50});
      item->moveID = i + 1;
      (last ? last->next : node->list) = item;
      last = item;
    }
    node->cutFlag = 1;
    // The queue has this one node, so head and tail are the same. TearDown clears it through
    // KillPlotQueue, and the tests must not delete the node themselves.
    PlotQueueHead = PlotQueueTail = node;
    // Matches the last id handed out above.
    MoveIDCounter = 8;
    InstallRedoPlotDialog();
  }
  void TearDown() override {
    KillPlotQueue();
    RunScrollPlotHook = nullptr;
  }
  // The plot thread's call, answered on the main thread as the program does.
  int32_t FromPlotThread(int32_t id) {
    std::atomic<bool> done{false};
    // The worker writes the chosen run into id through the reference. The main thread reads it
    // only after join, so the two don't touch it at the same time.
    std::thread worker([&] {
      RunScrollPlotThread(id);
      done = true;
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The dialog runs on this thread, so joining at once would leave the worker waiting for an
    // answer that could not come.
    while (!done && std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return id;
  }
};

using testsupport::Child;

TEST_F(RedoPlotTest, SteppingRunsBetweenTheFirstAndTheStop) {
  RedoState s{7, 7, 0, 0};
  std::vector<int32_t> back;
  while (CanStepBack(s)) {
    StepBack(s);
    back.push_back(s.current);
  }
  EXPECT_EQ(back, (std::vector<int32_t>{6, 4, 1}));
  std::vector<int32_t> forward;
  while (CanStepForward(s)) {
    StepForward(s);
    forward.push_back(s.current);
  }
  EXPECT_EQ(forward, (std::vector<int32_t>{4, 6, 7}));
  // Id 5 is a line inside run 4: searching backwards finds that run's own start, searching
  // forwards finds the next run, the circle 6.
  EXPECT_EQ(RunStartID(5, true), 4);
  EXPECT_EQ(RunStartID(5, false), 6);
}

TEST_F(RedoPlotTest, TheChosenRunAndSpeedsReachThePlotThread) {
  uitest::Answer([](Form& f) {
    auto* back = Child<QPushButton>(f, "Back");
    auto* forward = Child<QPushButton>(f, "Forward");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    back->click(); // 6
    back->click(); // 4
    EXPECT_TRUE(forward->isEnabled());
    back->click(); // 1
    EXPECT_FALSE(back->isEnabled());
    forward->click(); // 4
    auto* knife = Child<QLineEdit>(f, "KnifeSpeed");
    EXPECT_EQ(knife->text().toStdString(), "200");
    knife->setText("250");
    // QLineEdit::setText clears the modified flag, so it is set by hand to make the text count as
    // typed by the user.
    knife->setModified(true);
    Child<QPushButton>(f, "Continue")->click();
  });
  EXPECT_EQ(FromPlotThread(7), 4);
  // The pen cuts at the rotary speed, so that is the speed edited.
  EXPECT_EQ(RotarySpeed.get(), 250);
  EXPECT_EQ(StraightSpeed.get(), 300);

  uitest::Answer([](Form& f) {
    auto* pen = Child<QLineEdit>(f, "PenSpeed");
    pen->setText("5000");
    pen->setModified(true);
    uitest::AnswerMessage("outside range");
    Child<QPushButton>(f, "Continue")->click();
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Child<QPushButton>(f, "Finish")->click();
  });
  // Finish hands -1 to the plot thread in place of a run, and the refused 5000 leaves the pen
  // speed at 100.
  EXPECT_EQ(FromPlotThread(7), -1);
  EXPECT_EQ(PenSpeed.get(), 100);
}

TEST_F(RedoPlotTest, TheStripsDisplayListHoldsTheRunsSentUpToTheStop) {
  std::vector<RedoEntry> list = BuildRedoDisplayList(7);
  // One entry per item, each tagged with the id that starts its run. A list up to run 4 includes
  // that whole run, ids 1 to 5, which gives the five entries checked below.
  ASSERT_EQ(list.size(), 8u);
  std::vector<int32_t> runs;
  std::vector<bool> down;
  for (const RedoEntry& e : list) {
    runs.push_back(e.moveID);
    down.push_back(e.penDown);
    EXPECT_EQ(e.colour, 0x0000FFu); // a cut list: red
  }
  EXPECT_EQ(runs, (std::vector<int32_t>{1, 1, 1, 4, 4, 6, 7, 7}));
  EXPECT_EQ(down, (std::vector<bool>{false, true, true, false, true, false, false, true}));
  EXPECT_EQ(BuildRedoDisplayList(4).size(), 5u);

  // A long job fills the list to its size and no further.
  KillPlotQueue();
  auto* node = new PlotQueueNode;
  PlotItem* last = nullptr;
  for (int i = 0; i < 1500; ++i) {
    // Every tenth item is a move, starting with the first, so the list begins with a proper run.
    PlotItem* item = NewPlotItem(i % 10 ? PlotKindLine : PlotKindMove, {1.0 * i, 0}, {1.0 * i, 0});
    item->moveID = i + 1;
    (last ? last->next : node->list) = item;
    last = item;
  }
  PlotQueueHead = PlotQueueTail = node;
  EXPECT_EQ(BuildRedoDisplayList(1500).size(), static_cast<size_t>(RedoDisplayListSize));
}

TEST_F(RedoPlotTest, TheStripFollowsTheCurrentRun) {
  std::vector<RedoEntry> list = BuildRedoDisplayList(7);
  // The origin is added to the scaled x. A run that has to be centred gets half the strip's width
  // less its own middle: for run 7 that is 250 - 650 = -400. A run already well inside keeps the
  // origin passed in.
  struct Case {
    int32_t run;
    double origin;
    double expected;
  } cases[] = {
      {1, 0, 150},     // x 0..200 at scale 1: 0 is at the strip's edge, centred at 250
      {4, 0, 0},       // 300..400 well inside a 500 pixel strip
      {7, 0, -400},    // 600..700 past the right end: centred at 250
      {4, -350, -100}, // 300..400 shown at -50..50: centred again
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RedoStripOrigin(list, c.run, c.origin, 1, 500), c.expected)
        << c.run << " " << c.origin;
}

// Stepping draws the new run yellow on the nest view and the run left in its own colour.
TEST_F(RedoPlotTest, SteppingHighlightsTheRunOnTheNestView) {
  platform::Canvas canvas(800, 200);
  PlotFrameWindow = PlotFrameState{};
  // NestView is global and will point to the canvas local to this test, so the old view is put
  // back before the canvas goes away.
  ViewRec kept = NestView;
  NestView = ViewRec{};
  // The items' y of 50 lands on pixel row 150 - 50 = 100, the row sampled below. The sampled
  // columns 350 and 650 are the middles of runs 4 and 7.
  NestView.originY = 150;
  NestView.canvas = &canvas;
  auto colour = [&](int x) {
    QRgb c = platform::CanvasImage(canvas).pixel(x, 100);
    return std::array<int, 3>{qRed(c), qGreen(c), qBlue(c)};
  };
  const std::array<int, 3> yellow{255, 255, 0}, red{255, 0, 0};
  uitest::Answer([&](Form& f) {
    Child<QPushButton>(f, "Back")->click(); // 6: a circle, nothing to draw; 7 back to red
    EXPECT_EQ(colour(650), red);
    Child<QPushButton>(f, "Back")->click(); // 4
    EXPECT_EQ(colour(350), yellow);
    Child<QPushButton>(f, "Forward")->click(); // 6
    EXPECT_EQ(colour(350), red);
    Child<QPushButton>(f, "Finish")->click();
  });
  RedoState s{7, 7, 100, 200};
  EXPECT_FALSE(ShowScrollPlot(s));
  EXPECT_EQ(s.current, -1);
  NestView = kept;
}

} // namespace
