#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "nesting/NestUndo.h"
#include "panels/NestDraw.h"

namespace {

// The nest's state is told by its one panel's x; each "change" moves it.
class NestUndo : public ::testing::Test {
protected:
  void SetUp() override {
    savedView = NestView;
    savedFit = NestFitMode;
    savedSquash = NestSquashFactor;
    Load(0);
  }
  void TearDown() override {
    ClearAllNestUndo();
    CurrentNestUndo = &NestUndoFile1;
    KillPanelList(NestList);
    KillPanelList(otherList);
    NestView = savedView;
    NestFitMode = savedFit;
    NestSquashFactor = savedSquash;
  }

  // A document comes into the window: its ring restarts with the loaded state.
  void Load(double x) {
    KillPanelList(NestList);
    NestList = NewPanel2D();
    NestList->origin.x = x;
    ClearNestUndo();
    PushNestUndo();
  }
  void Change(double x) {
    NestList->origin.x = x;
    PushNestUndo();
  }
  static double State() { return NestList ? NestList->origin.x : -1; }

  // What the window's document switch does with the list and the ring.
  void SwitchDocument() {
    std::swap(NestList, otherList);
    SwapNestUndoRing(otherRing);
  }

  Panel2D* otherList = nullptr;
  NestUndoRing* otherRing = &NestUndoFile2;
  ViewRec savedView;
  bool savedFit = true;
  double savedSquash = 1;
};

TEST_F(NestUndo, OneChangeUndoesToTheLoadedStateOnly) {
  EXPECT_FALSE(CanUndoNest());
  EXPECT_FALSE(UndoNest());
  Change(5);
  ASSERT_TRUE(CanUndoNest());
  EXPECT_TRUE(UndoNest());
  EXPECT_EQ(0, State());
  EXPECT_FALSE(UndoNest());
  EXPECT_EQ(0, State());
  ASSERT_TRUE(CanRedoNest());
  EXPECT_TRUE(RedoNest());
  EXPECT_EQ(5, State());
  EXPECT_FALSE(RedoNest());
}

TEST_F(NestUndo, RingKeepsTheLatestFiftyStatesAcrossItsEnd) {
  for (int i = 1; i <= 60; ++i)
    Change(i);
  EXPECT_EQ(11, CurrentNestUndo->currentSlot); // 61 snapshots went round once
  // 61 states were pushed; the ring holds 11..60, so 49 steps back reach 11.
  int undos = 0;
  while (UndoNest())
    ++undos;
  EXPECT_EQ(49, undos);
  EXPECT_EQ(11, State());
  EXPECT_EQ(1, CurrentNestUndo->stepCount);

  // Forward again through slots 50 and 1: every state in order, then no further.
  std::vector<double> forward;
  while (RedoNest())
    forward.push_back(State());
  ASSERT_EQ(49u, forward.size());
  for (int i = 0; i < 49; ++i)
    EXPECT_EQ(12 + i, forward[i]);
  EXPECT_FALSE(RedoNest());

  // Back over the wrap point and forward again: the same states in the same order.
  std::vector<double> back;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(UndoNest());
    back.push_back(State());
  }
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(59 - i, back[i]);
  for (int i = 28; i >= 0; --i) {
    ASSERT_TRUE(RedoNest());
    EXPECT_EQ(back[i], State());
  }
  ASSERT_TRUE(RedoNest());
  EXPECT_EQ(60, State());
  EXPECT_FALSE(RedoNest());
}

TEST_F(NestUndo, ThreeUndosAndThreeRedosAndANewChangeEndsRedo) {
  for (int i = 1; i <= 5; ++i)
    Change(i);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(UndoNest());
  EXPECT_EQ(2, State());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(RedoNest());
  EXPECT_EQ(5, State());
  EXPECT_FALSE(RedoNest());

  ASSERT_TRUE(UndoNest());
  ASSERT_TRUE(UndoNest());
  Change(100);
  EXPECT_FALSE(CanRedoNest());
  EXPECT_FALSE(RedoNest());
  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(3, State());
}

TEST_F(NestUndo, RestoredNestIsAFreshCopyOfTheSnapshot) {
  Change(7);
  ASSERT_TRUE(UndoNest());
  // Editing the restored nest must not reach into the ring.
  NestList->origin.x = 999;
  ASSERT_TRUE(RedoNest());
  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(0, State());
}

TEST_F(NestUndo, ViewComesBackWithEachStateAndKeepsTheWindowsCanvas) {
  NestView.displayList = nullptr;
  ASSERT_TRUE(NewDisplayList(&NestView, 16, true));
  NestView.scale = 0.5;
  NestView.originX = 10;
  NestView.originY = 400;
  NestFitMode = true;
  NestSquashFactor = 0.75;
  Change(1);
  NestView.scale = 3;
  NestView.originX = -250;
  NestView.originY = 120;
  NestFitMode = false;
  NestSquashFactor = 1;
  // The window rebuilt its display list meanwhile; the old one is gone.
  ViewRec rebuilt;
  ASSERT_TRUE(NewDisplayList(&rebuilt, 16, true));
  KillDisplayList(&NestView);
  NestView.displayList = rebuilt.displayList;
  Change(2);

  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(0.5, NestView.scale);
  EXPECT_EQ(10, NestView.originX);
  EXPECT_EQ(400, NestView.originY);
  EXPECT_TRUE(NestFitMode);
  EXPECT_EQ(0.75, NestSquashFactor);
  EXPECT_EQ(rebuilt.displayList, NestView.displayList);
  ASSERT_TRUE(RedoNest());
  EXPECT_EQ(3, NestView.scale);
  EXPECT_EQ(-250, NestView.originX);
  EXPECT_FALSE(NestFitMode);
  EXPECT_EQ(1, NestSquashFactor);
  KillDisplayList(&NestView);
}

TEST_F(NestUndo, EachDocumentKeepsItsOwnHistory) {
  Change(1);
  Change(2);
  SwitchDocument();
  Load(100);
  Change(101);
  // "copy to": the copy lands in this document and its snapshot in this document's ring.
  Panel2D* copy = DuplicatePanel(otherList);
  copy->next = NestList;
  NestList = copy;
  PushNestUndo();

  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(101, State());
  EXPECT_EQ(nullptr, NestList->next);
  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(100, State());
  EXPECT_FALSE(UndoNest());

  SwitchDocument();
  EXPECT_EQ(2, State());
  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(1, State());
  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(0, State());
  EXPECT_FALSE(UndoNest());
}

TEST_F(NestUndo, ClosingTheWindowLeavesEachDocumentItsOwnRing) {
  SwitchDocument();
  Load(100);
  SwitchDocument();
  Change(1);
  ClearAllNestUndo();
  EXPECT_EQ(&NestUndoFile1, CurrentNestUndo);
  EXPECT_EQ(0, NestUndoFile1.stepCount);
  EXPECT_EQ(0, NestUndoFile2.stepCount);
  for (const NestUndoSlot& slot : NestUndoFile1.snapshots)
    EXPECT_EQ(nullptr, slot.panels);

  // Shown again with File 1 on screen.
  PushNestUndo();
  Change(2);
  SwitchDocument();
  PushNestUndo();
  Change(102);
  ASSERT_TRUE(UndoNest());
  EXPECT_EQ(100, State());
  EXPECT_FALSE(UndoNest());
  EXPECT_EQ(100, State());
}

} // namespace
