/*
 * Drives the calibration menu and the "Move to" command through scripted dialogs and a fake
 * plotter board. Each test queues its answers first and then clicks the menu, since the dialogs
 * open and are answered inside that click. The board's callbacks count the points sent or set the
 * job state, which shows whether anything was plotted. Preferences, the host, the event handlers
 * and the device are shared by the whole program, so what a test replaces has to be put back.
 */
#include "nesting/CalibrateMenu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/CalibrateDialogsForm.h"
#include "nesting/PlotMenu.h"
#include "nesting/korvidScreen.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/Korvid.h"
#include "plotting/PlotStart.h"

namespace {

using platform::Form;

class CalibrateMenu : public ::testing::Test {
protected:
  // The host and event handlers are saved before the form and menu are installed over them. The
  // table of 3000 by 1000 and the scales of 40 are the figures that the expected results below are
  // worked out from.
  void SetUp() override {
    uitest::ResetModalDriver();
    savedHost_ = GetKorvidHost();
    SetKorvidHost(nullptr);
    savedEvents_ = KorvidEventHandlers;
    InitKorvidLayout();
    KorvidFormCreate();
    InstallCalibrateMenu();
    TableLength.set(3000);
    TableWidth.set(1000);
    FrameFactor.set(1);
    XScale.set(40);
    YScale.set(40);
    LengthUnit.set(0);
  }
  // An answer still pending means that an expected dialog never opened, so a missing dialog fails
  // the test as well as a wrong one.
  void TearDown() override {
    ScreenOnlyFlag = 0;
    KorvidEventHandlers = savedEvents_;
    SetKorvidHost(savedHost_);
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  // It can't be -1, because -1 is a real result of ItemIndex, meaning that no item is offered.
  static constexpr int AnyItem = -2;
  // Answers the chooser: checks its items and the item offered, then picks one and a button.
  static void Choose(std::vector<std::string> items, int offered, int pick,
                     QPushButton* TCalibrateDialog::*button) {
    // The answer runs later, when the dialog opens, so it captures its arguments by value. The
    // size is asserted before the loop because the texts are compared by index. A negative pick
    // leaves the offered item as it is.
    uitest::Answer(
        [=](Form& f) {
          auto& d = static_cast<TCalibrateDialog&>(f);
          ASSERT_EQ(items.size(), d.itemButtons.size());
          for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i], d.itemButtons[i]->text().toStdString());
          if (offered != AnyItem) {
            EXPECT_EQ(offered, d.ItemIndex());
          }
          if (pick >= 0) d.itemButtons[static_cast<size_t>(pick)]->setChecked(true);
          (d.*button)->click();
        },
        "TCalibrateDialog");
  }

  KorvidHost* savedHost_ = nullptr;
  KorvidEvents savedEvents_;
};

// The chooser opens again after each procedure, with the item chosen last, until Cancel.
TEST_F(CalibrateMenu, TheChooserStartsTheChosenProcedureAndOpensAgain) {
  MachineType.set(17);
  KorvidMenuOpens("Setup1");
  EXPECT_TRUE(KorvidMenu("Calibrate1").enabled);
  const std::vector<std::string> items = {"XY scale", "Skew", "Zero Cutter", "Shift Cutter"};
  XScale.set(0.5); // the shift cutter procedure stops at once on such a scale
  Choose(items, AnyItem, 3, &TCalibrateDialog::BitBtn1);
  uitest::AnswerMessage("x-scale or y-scale are too small", platform::mrOk);
  // Item 3 was chosen in the first round, so the chooser must offer it again when it reopens.
  Choose(items, 3, -1, &TCalibrateDialog::BitBtn2);
  KorvidMenuClick("Calibrate1");

  // A plotter lists scale and skew only.
  MachineType.set(11);
  // The item chosen last was 3, which this list of two doesn't have, so nothing is offered.
  Choose({"XY scale", "Skew"}, -1, -1, &TCalibrateDialog::BitBtn2);
  KorvidMenuClick("Calibrate1");
}

// Counts the points sent to the fake boards; a test sets it to 0 before the step it wants to
// measure.
int FramePoints = 0;

// "XY scale" from the chooser: the frame plotted (by a recording board), the measurements
// asked in the table sketch and the X scale corrected by what was measured.
TEST_F(CalibrateMenu, XYScaleMeasuresThePlottedFrame) {
  KorvidDevice board;
  board.open = [](double, double) { return true; };
  board.sendPoint = [](const Point2D&, double) { ++FramePoints; };
  // The board is a local variable, so the previous device must be set again before the test
  // returns, or the program would be left with a pointer to a dead object.
  const KorvidDevice* saved = SetKorvidDevice(KorvidFamily::OwnBoards, &board);
  FramePoints = 0;
  MachineType.set(11);
  const std::vector<std::string> items = {"XY scale", "Skew"};
  Choose(items, AnyItem, 0, &TCalibrateDialog::BitBtn1);
  uitest::AnswerMessage("This will calibrate the plotter", platform::mrOk);
  uitest::AnswerMessage("Measure between the plotted marks", platform::mrOk);
  uitest::Answer(
      [](Form& f) {
        auto& d = static_cast<TCalib&>(f);
        EXPECT_EQ(1, d.kind);
        EXPECT_EQ("3000mm", d.Edit1->text().toStdString());
        d.Edit1->setText("3003");
        // Setting the text from code clears the modified flag of a Qt line edit, so it is raised
        // by hand to look like typed input.
        d.Edit1->setModified(true);
        d.OK->click();
        d.OK->click();
      },
      "TCalib");
  // The sketch opens a second time and must show the value just entered; this time it is
  // cancelled.
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("3003mm", static_cast<TCalib&>(f).Edit1->text().toStdString());
        static_cast<TCalib&>(f).Cancel->click();
      },
      "TCalib");
  uitest::AnswerCancel();
  Choose(items, 0, -1, &TCalibrateDialog::BitBtn2);
  KorvidMenuClick("Calibrate1");
  SetKorvidDevice(KorvidFamily::OwnBoards, saved);
  EXPECT_GT(FramePoints, 0);
  // The frame was meant to be 3000 long and measured 3003, so the scale shrinks by 3000/3003, from
  // 40 to about 39.96. The Y scale stays as it was.
  EXPECT_NEAR(40 * 3000.0 / 3003, XScale.get(), 1e-9);
  EXPECT_EQ(40, YScale.get());
}

TEST_F(CalibrateMenu, TheTestPlotsOfTheChooserAndTheMoveToWindow) {
  KorvidDevice board;
  board.open = [](double, double) { return true; };
  board.sendPoint = [](const Point2D&, double) { ++FramePoints; };
  const KorvidDevice* saved = SetKorvidDevice(KorvidFamily::OwnBoards, &board);
  MachineType.set(11);
  LMarkOption.set(1);
  FramePoints = 0;
  const std::vector<std::string> items = {"XY scale", "Skew"};
  Choose(items, AnyItem, -1, &TCalibrateDialog::DrawBound);
  uitest::AnswerMessage("This will draw the boundary of the table", platform::mrOk);
  Choose(items, AnyItem, -1, &TCalibrateDialog::BitBtn2);
  KorvidMenuClick("Calibrate1");
  EXPECT_GT(FramePoints, 0);

  // "Move to": the corner chosen is the target of that one run; Escape runs nothing.
  ParkX.set(0.25);
  ParkY.set(0.75);
  FramePoints = 0;
  // Both start at -1, which no corner gives, so the checks fail if the dialog's answer never runs.
  // They are read inside the answer because the park position is back at 0.25 and 0.75 once the
  // command returns.
  double along = -1, across = -1;
  uitest::Answer(
      [&](Form& f) {
        static_cast<TMoveToDia&>(f).endAcrossButton->click();
        along = ParkX.get();
        across = ParkY.get();
      },
      "TMoveToDia");
  Moveto1Click();
  EXPECT_EQ(1, along);
  EXPECT_EQ(1, across);
  EXPECT_GT(FramePoints, 0);
  EXPECT_EQ(0.25, ParkX.get());
  EXPECT_EQ(0.75, ParkY.get());
  FramePoints = 0;
  uitest::Answer([](Form& f) { uitest::PressKey(&f, Qt::Key_Escape); }, "TMoveToDia");
  Moveto1Click();
  EXPECT_EQ(0, FramePoints);
  SetKorvidDevice(KorvidFamily::OwnBoards, saved);

  MachineType.set(3);
  uitest::AnswerMessage("Sorry only available on Quintar machines", platform::mrOk);
  Moveto1Click();
}

// A calibration frame that could not be plotted (the board did not answer) or that the
// operator stopped ends the procedure: no measurements are asked and the scales stay.
TEST_F(CalibrateMenu, XYScaleEndsWhenItsFrameFailedOrWasStopped) {
  // The first pass has a board that refuses to open, the second one that opens but whose first
  // point sets the job state to 2.
  for (bool opens : {false, true}) {
    SCOPED_TRACE(opens);
    KorvidDevice board;
    if (opens)
      board.open = [](double, double) { return true; };
    else
      board.open = [](double, double) { return false; };
    board.sendPoint = [](const Point2D&, double) { SetJobStateWord(2); };
    const KorvidDevice* saved = SetKorvidDevice(KorvidFamily::OwnBoards, &board);
    MachineType.set(11);
    const std::vector<std::string> items = {"XY scale", "Skew"};
    Choose(items, AnyItem, 0, &TCalibrateDialog::BitBtn1);
    uitest::AnswerMessage("This will calibrate the plotter", platform::mrOk);
    // No measuring prompt or sketch is queued between the notice and this chooser: the procedure
    // must return straight here, with item 0 still offered.
    Choose(items, 0, -1, &TCalibrateDialog::BitBtn2);
    KorvidMenuClick("Calibrate1");
    SetKorvidDevice(KorvidFamily::OwnBoards, saved);
    EXPECT_EQ(40, XScale.get());
    EXPECT_EQ(40, YScale.get());
  }
}

} // namespace
