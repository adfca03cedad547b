/*
 * Runs the modal plot dialog against scripted answers and checks what it hands back. Each test
 * queues a callback with uitest::Answer and then calls Run, which opens the dialog; the callback
 * clicks and types while it is open. Results arrive in the fixture's fields and in the global
 * preferences, so the queue has to be filled first. Choices made in one run carry over to the next
 * within a test, and some tests rely on that.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Ui.h"
#include "plotting/PlotDialog.h"
#include "plotting/PlotJob.h"
#include "plotting/SpeedDialog.h"
#include "testing/FormControls.h"

using platform::Form;

namespace {

class PlotDialogTest : public ::testing::Test {
protected:
  // The defaults are loaded first because the settings below override some of them. Pens 1 and 2
  // get different x offsets, 70 and 35, so a test can tell whose offset was used.
  void SetUp() override {
    DefaultPrefs();
    DefaultFabric();
    KillPanelList(NestList);
    LengthUnit.set(0);
    Decimals.set(0);
    PercentDisplay.set(0);
    TableLength.set(10000);
    FrameFactor.set(1);
    CompletePanelsOnly.set(0);
    MachineType.set(6);
    PenCount.set(2);
    CurrentPen.set(2);
    PenXOffset(1).set(70);
    PenXOffset(2).set(35);
    // The panels span 7000 to 9000 and 23000 to 25000. With a table length of 10000 the furthest
    // edge lies in the third frame, hence the three frames the tests expect.
    for (double right : {9000.0, 25000.0}) {
      Panel2D* p = NewPanel2D();
      p->box = {right - 2000, 0, right, 1000};
      AddPanelToList(p, false);
    }
    InstallPlotDialog();
  }
  void TearDown() override {
    RunPlotDialogHook = nullptr;
    KillPanelList(NestList);
  }
  // Returns false when the dialog is cancelled; otherwise the chosen frames and their boundaries
  // are in the fields below.
  bool Run() { return RunPlotDialog(first, last, start, 0, back, 0, selectedOnly, end); }
  int32_t first = 0, last = 0;
  double start = -1, end = -1;
  uint8_t back = 0, selectedOnly = 0;
};

using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

// Frame n covers (n - 1) * 10000 to n * 10000, so choosing frame 2 alone must give 10000 and
// 20000.
TEST_F(PlotDialogTest, FramesFromAndToGiveTheirBoundaries) {
  uitest::Answer([](Form& f) {
    EXPECT_EQ(Child<QRadioButton>(f, "All")->text().toStdString(), "All   (3 frames)");
    EXPECT_FALSE(Child<QLineEdit>(f, "EditFrom")->isVisible());
    Click(f, "From");
    EXPECT_TRUE(Child<QLineEdit>(f, "EditFrom")->isVisible());
    Type(f, "EditFrom", "3");
    Type(f, "EditTo", "2");
    // Queued ahead of the click because the message comes up during it. A refused range leaves the
    // modal result at mrNone, so the dialog stays open for a correction.
    uitest::AnswerMessage(FromAfterToText);
    Click(f, "PlotButton");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Type(f, "EditFrom", "2");
    Click(f, "PlotButton");
  });
  ASSERT_TRUE(Run());
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(start, 10000);
  EXPECT_EQ(end, 20000);

  // The range choice is kept; the boundaries show in the length unit.
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QRadioButton>(f, "From")->isChecked());
    // Although the last run plotted frame 2 only, the numbers cover the full range again: the
    // start of frame 1 and the end of frame 3.
    EXPECT_EQ(Child<QLabel>(f, "fromMM")->text().toStdString(), "0mm");
    EXPECT_EQ(Child<QLabel>(f, "ToMM")->text().toStdString(), "30000mm");
    Type(f, "EditTo", "4");
    uitest::AnswerMessage("4 outside range");
    Click(f, "PlotButton");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Click(f, "All");
    Click(f, "PlotButton");
  });
  ASSERT_TRUE(Run());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
}

TEST_F(PlotDialogTest, ToolAndPenOfTheCutLines) {
  // Type 6 shows neither the pen list nor the cut line group and uses the pen; on type 13 the
  // clicked button decides.
  struct Case {
    int type;
    const char* tool; // button clicked, or none
    uint8_t usePen;
  } cases[] = {{6, nullptr, 1}, {13, "penBladeRadio", 1}, {13, "rotaryBladeRadio", 0}};
  for (const Case& c : cases) {
    MachineType.set(c.type);
    PlotCutLines.set(1);
    uitest::Answer([&c](Form& f) {
      bool cutter = c.type == 13;
      EXPECT_EQ(Child<QComboBox>(f, "PenList")->isVisible(), cutter);
      EXPECT_EQ(Child<QWidget>(f, "cutLinesGroup")->isVisible(), cutter);
      EXPECT_FALSE(Child<QRadioButton>(f, "straightBladeRadio")->isVisible());
      if (c.tool) Click(f, c.tool);
      // No pen chosen in the list: the first pen, never pen 0.
      Child<QComboBox>(f, "PenList")->setCurrentIndex(-1);
      Click(f, "PlotButton");
    });
    ASSERT_TRUE(Run()) << c.type;
    EXPECT_EQ(UsePenForKnife.get(), c.usePen) << c.type;
    EXPECT_EQ(CurrentPen.get(), 1) << c.type;
    // Pen 1 has the offset 70. Only type 13 takes it over; type 6 ends with 0.
    EXPECT_EQ(PenOffsetX.get(), c.type == 13 ? 70 : 0) << c.type;
  }
}

// Tool 2 is shown only when the flag is true, otherwise it becomes 1, as does the out-of-range 7,
// while 0 stays 0. ChosenPen turns a zero-based list index into a pen number from 1 to the pen
// count: index 5 of 3 pens gives 3, and an empty list still gives 1.
TEST_F(PlotDialogTest, ShownToolsAndPens) {
  EXPECT_EQ(ShownCutTool(2, false), 1);
  EXPECT_EQ(ShownCutTool(2, true), 2);
  EXPECT_EQ(ShownCutTool(7, true), 1);
  EXPECT_EQ(ShownCutTool(0, false), 0);
  EXPECT_EQ(ChosenPen(-1, 3), 1);
  EXPECT_EQ(ChosenPen(2, 3), 3);
  EXPECT_EQ(ChosenPen(5, 3), 3);
  EXPECT_EQ(ChosenPen(0, 0), 1);
  EXPECT_EQ(AllFramesCaption(1), "All");
}

TEST_F(PlotDialogTest, TurningCutOffOnAPlotterIsAskedAndCancelChangesNothing) {
  PlotCutLines.set(1);
  // Copied after PlotCutLines is set, so the test's own change does not count as a difference.
  // Comparing the whole record catches a change to any preference, not just the boxes clicked
  // here.
  std::vector<uint8_t> before(PrefRec, PrefRec + PrefRecSize);
  uitest::Answer([](Form& f) {
    uitest::AnswerMessage("cut is normally ticked even if using a pen plotter.", platform::mrNo);
    Click(f, "cut");
    EXPECT_TRUE(Child<QCheckBox>(f, "cut")->isChecked());
    Click(f, "screenplot");
    Click(f, "plot");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(Run());
  EXPECT_TRUE(std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize) == before);
}

// The dialog comes up where the mouse is, for every job; the plot options it opens stand
// 100 pixels right of and 200 below its corner, and are centred again afterwards.
TEST_F(PlotDialogTest, PlacesItselfAndThePlotOptions) {
  std::vector<QPoint> dialogAt;
  QPoint options, optionsAfter;
  for (platform::ScreenPoint mouse :
       {platform::ScreenPoint{300, 300}, platform::ScreenPoint{500, 400}}) {
    platform::SetMousePosForTest(mouse);
    uitest::Answer([&](Form& f) {
      dialogAt.push_back(f.frameGeometry().topLeft());
      if (dialogAt.size() == 1) {
        // Nested because the options open from inside the outer callback. Only the first pass
        // opens them, so only that pass may queue an answer for them.
        uitest::Answer([&](Form& o) {
          options = o.pos();
          Click(o, "Cancel");
        });
        Click(f, "PlotOptions");
      }
      Click(f, "Cancel");
    });
    EXPECT_FALSE(Run());
  }
  platform::ClearScreenOverridesForTest();
  ASSERT_EQ(dialogAt.size(), 2u);
  EXPECT_NE(dialogAt[0], dialogAt[1]);
  EXPECT_EQ(options, dialogAt[0] + QPoint(100, 200));
  uitest::Answer([&](Form& o) {
    optionsAfter = o.pos();
    Click(o, "Cancel");
  });
  EXPECT_FALSE(EditPlotOptions());
  EXPECT_NE(optionsAfter, options);
  // An answer left over would mean that a dialog expected above never opened.
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

} // namespace
