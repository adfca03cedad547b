/*
 * Checks the calibration dialogs by running them with scripted answers. An answer is queued first,
 * then the call that shows the window runs it against the live form, and the test checks the
 * result and the values left behind. The table sketch is tested differently, by painting the form
 * into an image and looking at single pixels. Preferences such as the machine type are global, so
 * each test sets the ones it depends on.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/setup/CalibrateDialogs.h"
#include "machine/setup/CalibrateDialogsForm.h"
#include "platform/testing/ModalDriver.h"

namespace {

using Items = std::vector<std::string>;

struct CalibrateDialogs : ::testing::Test {
  void SetUp() override {
    uitest::ResetModalDriver();
    // The texts expected below, such as "3000mm", depend on this unit.
    LengthUnit.set(0);
  }
  // An answer still queued means that an expected window did not appear, which would otherwise
  // pass unnoticed.
  void TearDown() override { EXPECT_EQ(0u, uitest::PendingAnswers()); }
};

TEST_F(CalibrateDialogs, TheChoosersItemsByMachineType) {
  const Items cutter = {
      "XY scale",     "Skew",         "Zero Cutter (stage I)", "   Zero Cutter (stage II)",
      "Shift Cutter", "Cutter Bounce"};
  struct Case {
    int type;
    Items items;
  } cases[] = {
      {17, {"XY scale", "Skew", "Zero Cutter", "Shift Cutter"}},
      {13, cutter},
      {24, cutter},
      // Plotters, and cutters the own boards do not drive, only scale and skew.
      {11, {"XY scale", "Skew"}},
      {19, {"XY scale", "Skew"}},
      {23, {"XY scale", "Skew"}},
      {5, {"XY scale", "Skew"}},
  };
  for (const Case& c : cases) {
    MachineType.set(static_cast<uint8_t>(c.type));
    EXPECT_EQ(c.items, CalibrateItems()) << c.type;
  }

  struct Step {
    int type, index;
    // The same index means different steps on different machines: item 3 is ShiftCutter on type
    // 17, whose list has a single zeroing entry, but ZeroCutterStage2 on type 13.
    CalibrateStep step;
  } steps[] = {
      {17, 2, CalibrateStep::ZeroCutterStage1}, {17, 3, CalibrateStep::ShiftCutter},
      {13, 3, CalibrateStep::ZeroCutterStage2}, {13, 4, CalibrateStep::ShiftCutter},
      {13, 5, CalibrateStep::CutterBounce},     {11, 1, CalibrateStep::Skew},
  };
  for (const Step& s : steps) {
    MachineType.set(static_cast<uint8_t>(s.type));
    EXPECT_EQ(s.step, CalibrateStepOfItem(s.index)) << s.type << " " << s.index;
  }
}

TEST_F(CalibrateDialogs, TheChooserReturnsTheButtonAndTheItem) {
  struct Case {
    QPushButton* TCalibrateDialog::*button;
    int result;
  } cases[] = {
      {&TCalibrateDialog::BitBtn1, platform::mrOk},
      {&TCalibrateDialog::DrawL, DrawLMarkResult},
      {&TCalibrateDialog::DrawBound, DrawBoundaryResult},
      {&TCalibrateDialog::BitBtn2, platform::mrCancel},
  };
  const Items items = {"XY scale", "Skew", "Zero Cutter", "Shift Cutter"};
  for (const Case& c : cases) {
    // Queued before RunCalibrateDialog, because that call does not return until the dialog has
    // been answered.
    uitest::Answer(
        [&c](platform::Form& f) {
          auto& d = static_cast<TCalibrateDialog&>(f);
          ASSERT_EQ(4u, d.itemButtons.size());
          EXPECT_EQ("Shift Cutter", d.itemButtons[3]->text().toStdString());
          // The index passed in, 1, must arrive as the checked item. Checking item 3 must then
          // come back through the same variable, for Cancel as well as for the other buttons.
          EXPECT_TRUE(d.itemButtons[1]->isChecked());
          d.itemButtons[3]->setChecked(true);
          (d.*c.button)->click();
        },
        "TCalibrateDialog");
    int index = 1;
    EXPECT_EQ(c.result, RunCalibrateDialog(items, index));
    EXPECT_EQ(3, index);
  }
}

void Type(TCalib& d, const char* text) {
  d.Edit1->setText(text);
  // QLineEdit clears its modified flag in setText, so the flag is set by hand to make the text
  // count as typed by the user.
  d.Edit1->setModified(true);
}

TEST_F(CalibrateDialogs, AMeasurementOutOfRangeIsRefused) {
  // 250 mm away from the proposed 3000 is refused with the range message; 199 mm is taken.
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TCalib&>(f);
        EXPECT_EQ("3000mm", d.Edit1->text().toStdString());
        Type(d, "3250");
        // The answer to the range message has to be waiting before OK is clicked, as the message
        // appears during that click.
        uitest::AnswerMessage("outside range", platform::mrOk);
        d.OK->click();
        // The refused value, 50 above the limit of 3200, must leave the dialog open so that
        // another can be typed.
        EXPECT_EQ(platform::mrNone, d.ModalResult());
        Type(d, "3199");
        d.OK->click();
        d.OK->click();
      },
      "TCalib");
  double value = 0;
  EXPECT_TRUE(AskTableMeasurement(1, value, 3200, 2800, 3000));
  EXPECT_EQ(3199, value);

  uitest::AnswerCancel();
  value = 5;
  EXPECT_FALSE(AskTableMeasurement(2, value, 3030, 2970, 3000));
  // Cancelling must leave the caller's variable alone, so the 5 set beforehand is still there.
  EXPECT_EQ(5, value);
}

// The dimension to measure is drawn in red below, above or left of the table sketch.
TEST_F(CalibrateDialogs, TheSketchMarksTheDimensionOfItsKind) {
  TCalib& d = Calib();
  d.show();
  struct Case {
    // Kind 1 is looked for 40 right of the left edge and 12 below the bottom, kind 3 at 12 left of
    // it and 40 above the bottom. Kind 2 is measured from the top edge instead, so its dy is not
    // used.
    int kind;
    int dx, dy; // from the sketch's bottom left corner, where the red line must be
  } cases[] = {{1, 40, 12}, {2, 40, 0}, {3, -12, -40}};
  for (const Case& c : cases) {
    d.kind = c.kind;
    // The grab paints the form anew with the kind just set. Widget coordinates serve as pixel
    // coordinates, which holds at a device pixel ratio of 1.
    const QImage image = d.grab().toImage();
    const QRect r = d.Shape1->geometry();
    const int y = c.kind == 2 ? r.top() - 12 : r.bottom() + c.dy;
    const QColor at = image.pixelColor(r.left() + c.dx, y);
    EXPECT_EQ(QColor(Qt::red), at) << c.kind;
    // The other kinds' places stay unmarked.
    for (const Case& other : cases) {
      if (other.kind == c.kind) continue;
      const int oy = other.kind == 2 ? r.top() - 12 : r.bottom() + other.dy;
      EXPECT_NE(QColor(Qt::red), image.pixelColor(r.left() + other.dx, oy)) << c.kind;
    }
  }
  // Calib() hands out a form that this test showed itself, so it is hidden again for whatever runs
  // next.
  d.hide();
}

TEST_F(CalibrateDialogs, TheMoveToWindowPicksACornerOrNothing) {
  struct Case {
    QPushButton* TMoveToDia::*button;
    double along, across;
  } cases[] = {
      {&TMoveToDia::HomeButton, 0, 0},
      {&TMoveToDia::acrossButton, 0, 1},
      {&TMoveToDia::endButton, 1, 0},
      {&TMoveToDia::endAcrossButton, 1, 1},
  };
  const platform::ScreenRect view{100, 200, 700, 260};
  for (const Case& c : cases) {
    // Starts from a value no button produces, so a button that wrote nothing would be caught, even
    // the home corner with its zeros.
    ParkX.set(0.5);
    ParkY.set(0.5);
    uitest::Answer(
        [&](platform::Form& f) {
          // The window takes its place and width from the view, 700 - 100 = 600, but not its
          // height: the view is 60 high and the window 110.
          EXPECT_EQ(QRect(100, 200, 600, 110), f.geometry());
          (static_cast<TMoveToDia&>(f).*c.button)->click();
        },
        "TMoveToDia");
    EXPECT_TRUE(RunMoveToWindow(view));
    EXPECT_EQ(c.along, ParkX.get());
    EXPECT_EQ(c.across, ParkY.get());
  }
  // Escape runs nothing and leaves the fractions as they were.
  uitest::Answer([](platform::Form& f) { uitest::PressKey(&f, Qt::Key_Escape); }, "TMoveToDia");
  EXPECT_FALSE(RunMoveToWindow(view));
  // The 1 and 1 are left from the last button of the loop, the far corner, and show that Escape
  // wrote nothing.
  EXPECT_EQ(1, ParkX.get());
  EXPECT_EQ(1, ParkY.get());
}

} // namespace
