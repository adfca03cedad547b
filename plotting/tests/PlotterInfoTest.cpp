/*
 * Drives the modal plotter info dialog. Each test queues a callback with uitest::Answer, then
 * calls ShowPlotterInfo, which runs that callback on the open form and returns whether it was
 * confirmed. What the dialog stored is then read from the global preferences, which the fixture
 * resets before each test.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/PlotterInfo.h"
#include "testing/FormControls.h"

using platform::Form;

namespace {

class PlotterInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    OutputXScale.set(1);
    OutputYScale.set(1);
    // The Ok test expects exactly this length at its end, because it types a table length only
    // into the dialog it cancels.
    OutputTableLength.set(12000);
    AamaOutput.set(0);
    SetDebugOn(false);
  }
};

using testsupport::Child;
using testsupport::Type;

TEST_F(PlotterInfoTest, ShowsWhatEachMachineTypeUses) {
  struct Case {
    int type;
    bool debug;
    const char* caption;
    bool aama, table, selected;
  } cases[] = {{6, false, "Plotter info.", false, false, false},
               {7, false, "Verarov output", false, true, false},
               {8, true, "Verarov output", false, true, true},
               {10, false, "DXF output", true, false, false},
               {9, false, "Plotter info.", false, false, false}};
  for (const Case& c : cases) {
    SetDebugOn(c.debug);
    // Capturing the case by reference works because ShowPlotterInfo runs the callback before this
    // pass of the loop ends.
    uitest::Answer([&c](Form& f) {
      EXPECT_EQ(f.windowTitle().toStdString(), c.caption);
      EXPECT_TRUE(Child<QLineEdit>(f, "XScale")->isVisible());
      EXPECT_TRUE(Child<QLineEdit>(f, "YScale")->isVisible());
      EXPECT_EQ(Child<QCheckBox>(f, "AAMA")->isVisible(), c.aama) << c.type;
      EXPECT_EQ(Child<QLineEdit>(f, "TableLength")->isVisible(), c.table) << c.type;
      EXPECT_EQ(Child<QCheckBox>(f, "PlotSelected")->isVisible(), c.selected) << c.type;
      EXPECT_EQ(f.focusWidget(), Child<QLineEdit>(f, "XScale"));
      f.ClickButtonWithResult(platform::mrCancel);
    });
    EXPECT_FALSE(ShowPlotterInfo(c.type));
  }
}

TEST_F(PlotterInfoTest, OkStoresTheCheckedValuesAndCancelNothing) {
  // A copy of the whole record reveals a change to any preference, not just to the three edited
  // here.
  std::vector<uint8_t> before(PrefRec, PrefRec + PrefRecSize);
  uitest::Answer([](Form& f) {
    Type(f, "XScale", "25.4");
    Type(f, "TableLength", "9000");
    Child<QCheckBox>(f, "AAMA")->click();
    f.ClickButtonWithResult(platform::mrCancel);
  });
  EXPECT_FALSE(ShowPlotterInfo(10));
  EXPECT_TRUE(std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize) == before);

  uitest::Answer([](Form& f) {
    Type(f, "XScale", "2000");
    // The answer has to be queued before the click, since the click itself brings up the message.
    uitest::AnswerMessage("2000 outside range");
    Child<QPushButton>(f, "Ok")->click();
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Type(f, "XScale", "25.4");
    Type(f, "YScale", "25.4");
    Child<QCheckBox>(f, "AAMA")->click();
    Child<QPushButton>(f, "Ok")->click(); // takes the typed values over and stays open
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Child<QPushButton>(f, "Ok")->click();
  });
  ASSERT_TRUE(ShowPlotterInfo(10));
  EXPECT_NEAR(OutputXScale.get(), 25.4, 1e-9);
  EXPECT_NEAR(OutputYScale.get(), 25.4, 1e-9);
  EXPECT_EQ(AamaOutput.get(), 1);
  // The 9000 typed into the cancelled dialog must not turn up here.
  EXPECT_DOUBLE_EQ(OutputTableLength.get(), 12000);
}

} // namespace
