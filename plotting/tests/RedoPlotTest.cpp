#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/FabricData.h"
#include "core/PrefData.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/PlotList.h"
#include "plotting/RedoPlot.h"

using platform::Form;

namespace {

class RedoPlotTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    DefaultFabric();
    MachineType.set(13);
    Pref15678.set(0); // cut lines with the pen
    PenSpeed.set(100);
    RotarySpeed.set(200);
    StraightSpeed.set(300);
    // Runs: 1 (lines 2, 3), 4 (line 5), circle 6, 7 (line 8).
    const uint8_t kinds[] = {PlotKindMove, PlotKindLine, PlotKindLine, PlotKindMove,
                             PlotKindLine, PlotKindCircle, PlotKindMove, PlotKindLine};
    PlotItem* last = nullptr;
    auto* node = new PlotQueueNode;
    for (int i = 0; i < 8; ++i) {
      PlotItem* item = NewPlotItem(kinds[i], {100.0 * i, 50}, {100.0 * i, 50});
      item->moveID = i + 1;
      (last ? last->next : node->list) = item;
      last = item;
    }
    node->cutFlag = 1;
    PlotQueueHead = PlotQueueTail = node;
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
    std::thread worker([&] {
      RunScrollPlotThread(id);
      done = true;
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return id;
  }
};

template <class T> T* Child(Form& f, const char* name) {
  T* w = f.findChild<T*>(name);
  EXPECT_NE(nullptr, w) << name;
  return w;
}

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
  EXPECT_EQ(FromPlotThread(7), -1);
  EXPECT_EQ(PenSpeed.get(), 100);
}

} // namespace
