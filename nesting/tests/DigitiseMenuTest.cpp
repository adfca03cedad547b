/*
 * Drives the two digitising menu items through the real nesting window and checks where the
 * resulting panels land. A test first queues an answer for a modal window, then clicks the item;
 * the answer runs while the window is open and closes it, so control comes back to the test.
 * Traced points come from a simulated digitiser board, and results are read back from the NestList
 * chain, NestDocStatus and the preferences. Those are globals, so the looping tests empty the nest
 * and its status before each pass.
 */
#include "nesting/DigitiseMenu.h"
// Before Qt's headers: the toolkit defines some of its names as words.
#include "nesting/tests/NestWindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "design/boatcover/BoatCover.h"
#include "design/boatcover/BoatCoverForms.h"
#include "machine/boards/Digitiser.h"
#include "machine/boards/PicConnect.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/DigitiseDiaForm.h"
#include "machine/tests/sim/DigitiserSim.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
#include "platform/ui/Ui.h"

namespace {

namespace fs = std::filesystem;

// The simulated board's port number. DigitiserPortPref holds one less, so 16 is set as 15.
constexpr int DigitiserCom = 16;

class DigitiseMenu : public NestWindowFixture {
protected:
  // The preferences are set before the window and its menu are built, so both start from known
  // values whatever an earlier test left behind.
  void SetUp() override {
    NestWindowFixture::SetUp();
    UseFolder(OwnFolder("digitise-"));
    TableLength.set(3000);
    TableWidth.set(1500);
    ScreenOnlyFlag = 0;
    QuintarUSB.set(0);
    // At a scale of 10 the counts are divided by ten: a traced side of 1000 comes out as 100 mm.
    DigitiserXScalePref.set(10);
    DigitiserYScalePref.set(10);
    DigitiserSkewPref.set(0);
    DigitiserGapPref.set(1);
    CreateWindow();
    InstallDigitiseMenu();
  }
  // The cover and the port are released before the base class cleans up. An answer still pending
  // at the end means that a window the test expected did not open, so that fails too.
  void TearDown() override {
    FreeCover();
    CloseCommPort();
    NestWindowFixture::TearDown();
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  // A closed clockwise square of `side` counts traced from (x, y), then a second hold that
  // ends the panel.
  static void TraceSquare(sim::DigitiserSim& board, int32_t x, int32_t y, int32_t side) {
    // The path goes up y first, then along x. The first 4 returns to the start corner and the
    // second is the ending hold, which makes six entries per square.
    board.Add(1, x, y);
    board.Add(1, x, y + side);
    board.Add(1, x + side, y + side);
    board.Add(1, x + side, y);
    board.Add(4, x, y);
    board.Add(4, x, y);
  }

  // Answers the digitiser window once the reader has taken the whole path.
  static void AnswerWindow(sim::DigitiserSim& board, bool store) {
    // The answer runs later, inside the modal window, so `store` is copied, while `board` is held
    // by reference and must outlive the window.
    uitest::Answer(
        [&board, store](platform::Form& f) {
          // The equality check after the wait catches both a path cut short by the time limit and
          // packets beyond its end. Two squares need 12.
          uitest::WaitUntil(
              [&] { return Digitise.packetsHandled >= static_cast<int>(board.path.size()); }, 2000);
          EXPECT_EQ(static_cast<int>(board.path.size()), Digitise.packetsHandled.load());
          auto& window = static_cast<TEncoder&>(f);
          if (store)
            window.StoreClick();
          else
            window.SetModalResult(platform::mrCancel);
        },
        "TEncoder");
  }
};

} // namespace

TEST_F(DigitiseMenu, BothItemsAreBuilt) {
  EXPECT_TRUE(KorvidMenu("Digitise2").enabled);
  EXPECT_TRUE(KorvidMenu("TriangulateMenu").enabled);
}

TEST_F(DigitiseMenu, TheTriangulatedCoverIsCompactedBehindTheNest) {
  for (bool add : {false, true}) {
    SCOPED_TRACE(add);
    // Each pass starts without the cover, panels and modified flag of the one before, since the
    // counts below assume exactly three squares.
    FreeCover();
    KillPanelList(NestList);
    ClearDocStatus(NestDocStatus);
    for (int i = 0; i < 3; ++i)
      Square(110.0 * i, 0, 100);
    double nestEnd = 0;
    for (Panel2D* p = NestList; p; p = p->next)
      nestEnd = std::max(nestEnd, p->envelopeBox.xMax);
    platform::SetMousePosForTest({600, 500});
    uitest::Answer(
        [add](platform::Form& f) {
          auto& w = dynamic_cast<TboatCover&>(f);
          EXPECT_NE(0, w.placed);
          EXPECT_EQ("Digitise", w.windowTitle().toStdString());
          // A quadrilateral: the base and two triangles of 100 mm sides.
          w.Add1->trigger();
          w.Add1->trigger();
          // The side is written straight into the cover's row, so CoverRowsChanged is called by
          // hand to pass the change on.
          Cover->rows[3].side = 100;
          CoverRowsChanged();
          EXPECT_EQ(3, Cover->count);
          if (add)
            w.AddToNesting->click();
          else
            w.SetModalResult(platform::mrCancel);
        },
        "TboatCover");
    KorvidMenuClick("TriangulateMenu");
    EXPECT_EQ(0u, uitest::PendingAnswers());
    std::vector<Panel2D*> panels;
    for (Panel2D* p = NestList; p; p = p->next)
      panels.push_back(p);
    // A wrong count stops the test here, because panels[3] is read next.
    ASSERT_EQ(add ? 4u : 3u, panels.size());
    EXPECT_EQ(add ? 1 : 0, NestDocStatus.modified);
    if (!add) continue;
    const RealRect& b = panels[3]->envelopeBox;
    EXPECT_GT(b.xMax - b.xMin, 50);
    // Three squares 110 apart and 100 wide end near 320, so the new panel must end before about
    // 570.
    EXPECT_LT(b.xMax, nestEnd + 250);
    for (int k = 0; k < 3; ++k) {
      const RealRect& o = panels[k]->envelopeBox;
      // A negative overlap is a gap: spans 330 to 430 and 220 to 320 give 320 - 330 = -10. Panels
      // collide only if both axes overlap by more than 0.01, so touching edges pass.
      const double overlapX = std::min(b.xMax, o.xMax) - std::max(b.xMin, o.xMin);
      const double overlapY = std::min(b.yMax, o.yMax) - std::max(b.yMin, o.yMin);
      EXPECT_FALSE(overlapX > 0.01 && overlapY > 0.01) << k;
    }
    EXPECT_TRUE(NestBackupPending);
    EXPECT_FALSE(fs::is_empty(folder_));
    // The cover is kept, modified, for the close's question.
    EXPECT_EQ(1, CoverDocStatus.modified);
  }
}

TEST_F(DigitiseMenu, TracedPanelsAreCompactedBehindTheNestAndTheSettingsComeBack) {
  // The cases are a filled nest, an empty one, which must end up untitled, and a cancelled trace,
  // which must leave the nest as it was.
  struct Case {
    int existing; // panels in the nest before
    bool store;
  } cases[] = {{5, true}, {0, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing);
    uitest::ResetModalDriver();
    KillPanelList(NestList);
    ClearDocStatus(NestDocStatus);
    for (int i = 0; i < c.existing; ++i)
      Square(110.0 * i, 0, 100);
    std::vector<Point2D> origins;
    for (Panel2D* p = NestList; p; p = p->next)
      origins.push_back(p->origin);
    double nestEnd = 0;
    for (Panel2D* p = NestList; p; p = p->next)
      nestEnd = std::max(nestEnd, p->envelopeBox.xMax);

    // The click must leave these four settings as it found them; they are compared once the window
    // has closed.
    MachineType.set(17);
    ComPortIndex.set(2);
    ScreenPlotOnly.set(1);
    DigitiserPortPref.set(DigitiserCom - 1);
    sim::DigitiserSim board(DigitiserCom);
    // The second square starts 1000 counts above the top edge of the first, so the two outlines
    // stay apart.
    TraceSquare(board, 0, 0, 1000);   // 100 mm
    TraceSquare(board, 0, 2000, 500); // 50 mm
    board.Start();
    AnswerWindow(board, c.store);
    {
      // The click holds control until the window closes, so the board is already running and the
      // answer queued. The inner scope ends the virtual clock before the board it was given is
      // stopped.
      sim::VirtualClock clock(board);
      Digitise2Click();
    }
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.Errors());

    EXPECT_EQ(17, MachineType.get());
    EXPECT_EQ(2, ComPortIndex.get());
    EXPECT_EQ(1, ScreenPlotOnly.get());
    EXPECT_EQ(DigitiserCom - 1, DigitiserPortPref.get());

    std::vector<Panel2D*> panels;
    for (Panel2D* p = NestList; p; p = p->next)
      panels.push_back(p);
    ASSERT_EQ(static_cast<size_t>(c.existing + (c.store ? 2 : 0)), panels.size());
    for (int i = 0; i < c.existing; ++i) {
      EXPECT_DOUBLE_EQ(origins[i].x, panels[i]->origin.x) << i;
      EXPECT_DOUBLE_EQ(origins[i].y, panels[i]->origin.y) << i;
    }
    if (!c.store) {
      EXPECT_EQ(0, NestDocStatus.modified);
      continue;
    }
    EXPECT_EQ(1, NestDocStatus.modified);
    EXPECT_TRUE(NestBackupPending);
    EXPECT_EQ(c.existing == 0 ? 1 : 0, NestDocStatus.untitled);
    // The new panels were compacted up to the nest from a million millimetres on, and lie
    // clear of every panel that was there.
    for (size_t i = c.existing; i < panels.size(); ++i) {
      const RealRect& b = panels[i]->envelopeBox;
      EXPECT_EQ(OrdinaryPanel, panels[i]->panelKind);
      // For the empty nest nestEnd is 0, so both new squares must end before x = 200.
      EXPECT_LT(b.xMax, nestEnd + 200) << i;
      // The inner loop covers the new panels as well, so the two traced squares are also checked
      // against each other. A panel overlaps itself, hence the skip.
      for (size_t k = 0; k < panels.size(); ++k) {
        if (k == i) continue;
        const RealRect& o = panels[k]->envelopeBox;
        const double overlapX = std::min(b.xMax, o.xMax) - std::max(b.xMin, o.xMin);
        const double overlapY = std::min(b.yMax, o.yMax) - std::max(b.yMin, o.yMin);
        EXPECT_FALSE(overlapX > 0.01 && overlapY > 0.01) << i << " and " << k;
      }
    }
    // The preferences file is written into the data folder.
    EXPECT_FALSE(fs::is_empty(folder_));
  }
}
