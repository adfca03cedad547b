/*
 * Checks the dialog that sets how a panel is cut into cloth-width pieces, then the whole divide
 * command in the main window. Scripted answers are queued by window name before the call that
 * opens the window, and run while it is modal. What they type or click is then read back from the
 * divide preferences. The dialog tests need just a nest with one panel; the window test builds on
 * the same fixture and goes through the menu items, including undo and redo.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "nesting/DividePanels.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "nesting/korvidScreenForm.h"
#include "testing/FormControls.h"
#include "testing/PanelBuilders.h"
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using platform::Form;
using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

using testsupport::Child;
using testsupport::Type;

// Follows the next links from NestList, so an empty nest gives 0.
int PanelCount() {
  int n = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    ++n;
  return n;
}

class DivideDialog : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    // The tests type numbers as text, so the unit and decimals are fixed: "1500" has to come back
    // as 1500.
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    FabricWidth.set(3000);
    PanelGap.set(0);
    // The width of 1000 and seam of 30 are the values a cancelled dialog has to bring back, so the
    // tests type different ones.
    divideClothWidth.set(1000);
    divideSeam.set(30);
    divideShapeSeams.set(0);
    divideSeamBothSides.set(0);
    divideSymmetry.set(0);
    divideMoveSeam.set(0);
    divideCutLinesPage.set(0);
    divideVersion.set(2);
    panel = testsupport::RectanglePanel(0, 0, 2000, 2500);
    panel->selected = 1;
    testsupport::AddToNest(panel);
  }
  void TearDown() override {
    // The nest, its status and NestChanged are globals that outlive the fixture, so they are reset
    // for the next test.
    KillPanelList(NestList);
    ClearDocStatus(NestDocStatus);
    NestChanged = false;
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // Points at the panel in the nest list; not to be used once KillPanelList has run.
  Panel2D* panel = nullptr;
};

} // namespace

// The windows come in the order dialog, preview, dialog, so the two "TCutDia" answers must stay in
// this order.
TEST_F(DivideDialog, OrdinaryPanelsUseVersion2AndCancelPutsTheValuesBack) {
  bool hidden = false, second = false;
  uitest::Answer(
      [&](Form& f) {
        hidden = Child<QGroupBox>(f, "RadioGroupVersion")->isHidden();
        second = Child<QRadioButton>(f, "version2")->isChecked();
        Type(f, "WidthEdit", "1500");
        Type(f, "SeamEdit", "40");
        Child<QCheckBox>(f, "ShapeDiv")->click();
        Child<QCheckBox>(f, "seamBothSides")->click();
        EXPECT_TRUE(Child<QCheckBox>(f, "seamBothSides2")->isChecked()); // its twin
        Child<QPushButton>(f, "Ok")->click();
      },
      "TCutDia");
  // The version-2 preview is cancelled: the dialog comes back with the values just entered.
  uitest::Answer([](Form& f) { f.SetModalResult(mrCancel); }, "TdisplayCut2");
  double widthShown = 0;
  uitest::Answer(
      [&](Form& f) {
        // The first OK has already stored 1500, so it is read here, before the Cancel below undoes
        // it.
        widthShown = divideClothWidth.get();
        EXPECT_TRUE(Child<QCheckBox>(f, "ShapeDiv")->isChecked());
        Child<QPushButton>(f, "Cancel")->click();
      },
      "TCutDia");
  EXPECT_FALSE(DividePanels(panel));
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(second);
  EXPECT_DOUBLE_EQ(1500, widthShown);
  // Cancel goes back to the values from before the first OK, not to those the second dialog opened
  // with: 1000, not 1500.
  EXPECT_DOUBLE_EQ(1000, divideClothWidth.get());
  EXPECT_DOUBLE_EQ(30, divideSeam.get());
  EXPECT_EQ(0, divideShapeSeams.get());
  EXPECT_EQ(0, divideSeamBothSides.get());
  EXPECT_EQ(1, PanelCount());
}

TEST_F(DivideDialog, SymmetryClearsMoveSeamAndBlueNeedsVersion1) {
  uitest::Answer(
      [](Form& f) {
        QCheckBox* move = Child<QCheckBox>(f, "MoveSeam2");
        // Clicking one twin must also tick the other, so both are checked before symmetry clears
        // and disables the option.
        move->click();
        EXPECT_TRUE(move->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(f, "MoveSeam")->isChecked());
        Child<QCheckBox>(f, "symmetry")->click();
        EXPECT_FALSE(move->isEnabled());
        EXPECT_FALSE(move->isChecked());
        Child<QPushButton>(f, "Ok")->click();
      },
      "TCutDia");
  ASSERT_TRUE(RunCutDialog());
  EXPECT_EQ(1, divideSymmetry.get());
  EXPECT_EQ(0, divideMoveSeam.get());

  // A blue panel: the version is offered, and OK does nothing while version 2 is chosen.
  panel->panelKind = BluePanel;
  // Starts as mrOk so that the mrNone check below fails if the answer never gets to record a
  // result.
  int openAfterFirstOk = mrOk;
  uitest::Answer(
      [&](Form& f) {
        EXPECT_FALSE(Child<QGroupBox>(f, "RadioGroupVersion")->isHidden());
        Child<QRadioButton>(f, "version2")->click();
        Child<QPushButton>(f, "Ok")->click();
        // mrNone means the refused OK left the dialog open, so the same answer can go on to choose
        // version 1.
        openAfterFirstOk = f.ModalResult();
        Child<QRadioButton>(f, "version1")->click();
        EXPECT_FALSE(Child<QCheckBox>(f, "diffcolour")->isHidden());
        EXPECT_TRUE(Child<QCheckBox>(f, "rename")->isHidden());
        Child<QPushButton>(f, "Ok")->click();
      },
      "TCutDia");
  ASSERT_TRUE(RunCutDialog());
  EXPECT_EQ(mrNone, openAfterFirstOk);
  EXPECT_EQ(1, divideVersion.get());
}

TEST_F(DivideDialog, NumberFieldsAreHeldToTheirRanges) {
  uitest::Answer(
      [](Form& f) {
        Type(f, "WidthEdit", "5"); // below 10 mm
        // The message is modal and opens inside the OK click, so its answer has to be queued
        // before that click.
        uitest::AnswerCancel();    // the range message
        Child<QPushButton>(f, "Ok")->click();
        EXPECT_EQ(mrNone, f.ModalResult());
        Type(f, "WidthEdit", "1200");
        Child<QCheckBox>(f, "ShapeDiv")->click();
        Type(f, "DepthEdit", "10");
        Type(f, "NumEdit", "7");
        Child<QPushButton>(f, "Ok")->click();
      },
      "TCutDia");
  ASSERT_TRUE(RunCutDialog());
  EXPECT_DOUBLE_EQ(1200, divideClothWidth.get());
  // The depth is stored as a hundredth of the number typed: 10 becomes 0.1. The tolerance allows
  // for rounding.
  EXPECT_NEAR(0.1, divideDepth.get(), 1e-9);
  EXPECT_EQ(7, dividePoints.get());
  EXPECT_EQ(1, divideShapeSeams.get());
}

// ---- In the program

namespace {

// Adds the main window to the one-panel nest, so that dividing can be started from its menu.
class DivideInWindow : public DivideDialog {
protected:
  void SetUp() override {
    DivideDialog::SetUp();
    DisplayFlag.set(0);
    MachineType.set(0);
    Tkorvid& f = korvidForm();
    // The form is made the host before the layout and form creation run, and the panel commands
    // are installed before SyncControls and show.
    SetKorvidHost(&f);
    InitKorvidLayout();
    KorvidFormCreate();
    InstallPanelCommands();
    f.SyncControls();
    f.show();
    // Lets Qt handle the show before the drawing area is laid out.
    QApplication::processEvents();
    NestFitMode = true;
    NestSquashFactor = 1;
    LayoutDrawingArea();
    RefreshNestWindow();
  }
  void TearDown() override {
    Tkorvid& f = korvidForm();
    // The documents and event handlers go back to empty ones, so nothing installed for this test
    // is called by the next. The form itself is only hidden.
    KorvidDocuments = {};
    KorvidEventHandlers = KorvidEvents{};
    Korvid.paintReady = 1;
    f.hide();
    QApplication::processEvents();
    ClearAllNestUndo();
    NestFitMode = false;
    NestSquashFactor = 1;
    DivideDialog::TearDown();
  }
};

} // namespace

TEST_F(DivideInWindow, TheDivideItemDividesShowsThePreviewAndUndoesInOneStep) {
  // The history is emptied and the undivided nest is pushed as its starting state, which the
  // single undo below returns to.
  ClearNestUndo();
  PushNestUndo();
  Tkorvid& f = korvidForm();
  f.SyncControls();
  ASSERT_TRUE(f.items.at("Divide1")->isEnabled());
  uitest::Answer([](Form& d) { Child<QPushButton>(d, "Ok")->click(); }, "TCutDia");
  bool drawn = false;
  uitest::Answer(
      [&](Form& d) {
        QWidget* frame = d.findChild<QWidget*>("Shape1");
        // Gives the preview a known size to render. The scan then stops at the first pure black
        // pixel, since both loops also test `drawn`.
        frame->resize(400, 300);
        QImage shot = frame->grab().toImage();
        for (int y = 0; y < shot.height() && !drawn; ++y)
          for (int x = 0; x < shot.width() && !drawn; ++x)
            drawn = shot.pixel(x, y) == qRgb(0, 0, 0); // the pieces' outlines
        d.SetModalResult(mrOk);
      },
      "TdisplayCut2");
  f.items.at("Divide1")->trigger();
  EXPECT_TRUE(drawn);
  // With 30 lost at each join, two widths of 1000 cover 1970 and three cover 2940. Either side of
  // the 2000 by 2500 panel therefore takes three pieces.
  EXPECT_EQ(3, PanelCount());
  // One undo must take the nest from three pieces straight back to one panel, and one redo must
  // restore all three.
  f.items.at("Undo1")->trigger();
  EXPECT_EQ(1, PanelCount());
  f.items.at("Redo1")->trigger();
  EXPECT_EQ(3, PanelCount());
}
