/*
 * Runs the plot preferences dialog against the global preference record and checks what is stored
 * afterwards. Each test queues a callback before opening the dialog; the callback works the
 * controls while the form is up, and the test then checks the dialog's result and the record.
 * Expected message boxes must be queued before the click that raises them.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/PlotPrefs.h"
#include "testing/FormControls.h"

using platform::Form;

namespace {

class PlotPrefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Defaults come first, since the settings below override some of them.
    DefaultPrefs();
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    TableLength.set(20000);
    TableWidth.set(3000);
    MachineType.set(13);
    PlotIndividually.set(0);
    CutInternalFirst.set(0);
    EliminateDoubleCut.set(0);
  }
  std::vector<uint8_t> Record() const {
    return std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize);
  }
};

using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

TEST_F(PlotPrefsTest, CurrentReduceIsOfferedOnlyOnItsMachine) {
  for (int type : {12, 13}) {
    MachineType.set(type);
    uitest::Answer([type](Form& f) {
      EXPECT_EQ(Child<QCheckBox>(f, "current")->isVisible(), type == 12);
      // Cancelling closes the form, which is why the dialog returns false below.
      f.ClickButtonWithResult(platform::mrCancel);
    });
    EXPECT_FALSE(RunPlotPrefDialog());
  }
}

TEST_F(PlotPrefsTest, CutInternalFirstAndPanelsOneByOneGoTogether) {
  uitest::Answer([](Form& f) {
    // Cut internal first depends on plotting panels individually, so the first click is refused
    // and the box stays clear.
    uitest::AnswerMessage("\"plot panels individually\" needs to be ticked first.");
    Click(f, "CutInternalFirst");
    EXPECT_FALSE(Child<QCheckBox>(f, "CutInternalFirst")->isChecked());
    Click(f, "individual");
    Click(f, "CutInternalFirst");
    EXPECT_TRUE(Child<QCheckBox>(f, "CutInternalFirst")->isChecked());
    // The dependency also holds in reverse: the box it relies on cannot be cleared while cut
    // internal first is ticked.
    uitest::AnswerMessage("\"cut internal first\" needs to be deselected first.");
    Click(f, "individual");
    EXPECT_TRUE(Child<QCheckBox>(f, "individual")->isChecked());
    Click(f, "EliminateDoubleCut");
    // This pair is only warned about, and not until OK: the dialog still closes and both settings
    // are stored as 1.
    uitest::AnswerMessage(
        "\"eliminate double cutting\" and \"plot panels individually\" should not both be ticked.");
    Click(f, "OK");
  });
  ASSERT_TRUE(RunPlotPrefDialog());
  EXPECT_EQ(PlotIndividually.get(), 1);
  EXPECT_EQ(CutInternalFirst.get(), 1);
  EXPECT_EQ(EliminateDoubleCut.get(), 1);
  EXPECT_EQ(uitest::ShownMessages().size(), 3u);
}

TEST_F(PlotPrefsTest, NumbersAreCheckedAndANewEntryIsShownBeforeOkCloses) {
  PercentDisplay.set(1);
  uitest::Answer([](Form& f) {
    Type(f, "parkX", "150");
    uitest::AnswerMessage("150 outside range 0.0% to 100.0%");
    Click(f, "OK");
    // The refused value keeps the form open, so the entry can be corrected in the same run.
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Type(f, "parkX", "50");
    Click(f, "OK");
    EXPECT_EQ(f.ModalResult(), platform::mrNone); // first OK shows the value as read
    EXPECT_EQ(Child<QLineEdit>(f, "parkX")->text().toStdString(), "50%");
    Click(f, "checkmarks");
    EXPECT_TRUE(Child<QLineEdit>(f, "checkNum")->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(f, "minCheck")->isVisible());
    Type(f, "checkNum", "7");
    Child<QRadioButton>(f, "numsize1")->click();
    // The new count of 7 needs two presses as well: the first shows the value as read, the second
    // closes the form.
    Click(f, "OK");
    Click(f, "OK");
  });
  ASSERT_TRUE(RunPlotPrefDialog());
  // Percentages are stored as fractions, so an entry of 50 becomes 0.5.
  EXPECT_DOUBLE_EQ(ParkX.get(), 0.5);
  EXPECT_EQ(CheckMarkCount.get(), 7);
  EXPECT_EQ(CheckMarks.get(), 1);
  EXPECT_EQ(NumberSize.get(), 1);
}

TEST_F(PlotPrefsTest, CancelLeavesTheRecordAsItWas) {
  // Copies the whole record, so a change to any preference, not just those edited here, fails the
  // final comparison.
  std::vector<uint8_t> before = Record();
  uitest::Answer([](Form& f) {
    for (const char* box : {"Optimise", "smooth", "complete", "individual", "outward", "backup",
                            "NumSeams", "NumCorner", "endOfTable"})
      Click(f, box);
    Type(f, "outwardDist", "120");
    Type(f, "parkY", "20");
    Click(f, "PercentButton");
    Click(f, "PercentButton");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunPlotPrefDialog());
  EXPECT_TRUE(Record() == before);
}

} // namespace
