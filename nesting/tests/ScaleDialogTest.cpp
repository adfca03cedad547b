/*
 * Drives the scale dialog, and the panel scaling behind it, on a nest that starts with one
 * selected rectangle. A dialog test queues a callback with uitest::Answer and then calls
 * RunScaleDialog; the callback works the controls while the dialog is up, and the checks
 * afterwards read the panel's geometry and the settings. Unit, direction and nest list are globals
 * shared by the tests, so the fixture sets them up anew and clears the nest. The last two tests
 * call the scaling routines directly.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/PrefDisplay.h"
#include "core/PrefRecord.h"
#include "nesting/ScaleDialog.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FormControls.h"
#include "testing/PanelBuilders.h"

using platform::Form;

namespace {

// One selected panel 1000 mm along the fabric and 500 mm across it, its corner at (1000, 1000).
class ScaleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A run leaves the chosen direction in this global, where it selects the mode the next dialog
    // starts in; TearDown puts the old value back.
    direction = ScaleDirection;
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    FabricWidth.set(3000);
    PanelGap.set(0);
    panel = testsupport::RectanglePanel(1000, 1000, 1000, 500);
    panel->selected = 1;
    testsupport::AddToNest(panel);
  }
  void TearDown() override {
    KillPanelList(NestList);
    ScaleDirection = direction;
    ClearDocStatus(NestDocStatus);
    NestChanged = false;
    // An answer still queued means that a dialog or message the test expected never came up.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  static Point2D Centre(const Panel2D* p) {
    return {(p->box.xMin + p->box.xMax) / 2, (p->box.yMin + p->box.yMax) / 2};
  }
  // Lists both ends of each curve in list order, so a corner shared by two sides appears twice.
  // Comparing two lists by index is valid only while the number of curves stays the same.
  static std::vector<Point2D> Ends(const Panel2D* p) {
    std::vector<Point2D> v;
    for (const Curve* c = p->firstCurve; c; c = c->next) {
      v.push_back(c->startPoint);
      v.push_back(c->endPoint);
    }
    return v;
  }

  Panel2D* panel = nullptr;
  int32_t direction = 0;
};

using testsupport::Child;
using testsupport::Type;

// Finds the button by its visible text and clicks it, so that the form's own click handling runs.
// The units dialog is driven with it too; a text that matches no button clicks nothing.
void ChooseDirection(Form& f, const char* item) {
  for (QRadioButton* b : f.findChildren<QRadioButton*>())
    if (b->text().toStdString() == item) b->click();
}

std::string Caption(Form& f, const char* name) {
  return Child<QAbstractButton>(f, name)->text().toStdString();
}

TEST_F(ScaleTest, VerticalScalesTheCurveEndsAndHeightAboutTheCentre) {
  const std::vector<Point2D> before = Ends(panel);
  const Point2D centre = Centre(panel);
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("scale", f.windowTitle().toStdString());
        ChooseDirection(f, "vertical");
        Type(f, "upper", "110");
        Type(f, "lower", "100");
        Child<QPushButton>(f, "OK")->click();
      },
      "Tscaledia");
  ASSERT_TRUE(RunScaleDialog());
  EXPECT_EQ(1, ScaleDirection);
  const std::vector<Point2D> after = Ends(panel);
  ASSERT_EQ(before.size(), after.size());
  // The ratio is 110 / 100 = 1.1. Only y grows, and the curve points are simply multiplied, while
  // the box checks below show that the panel as a whole keeps its centre: 500 high becomes 550.
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_DOUBLE_EQ(before[i].x, after[i].x);
    EXPECT_DOUBLE_EQ(before[i].y * 1.1, after[i].y);
  }
  EXPECT_DOUBLE_EQ(1100, panel->heightRef);
  EXPECT_NEAR(550, panel->box.yMax - panel->box.yMin, 1e-9);
  EXPECT_NEAR(centre.x, Centre(panel).x, 1e-9);
  EXPECT_NEAR(centre.y, Centre(panel).y, 1e-9);
  EXPECT_TRUE(NestChanged);
}

TEST_F(ScaleTest, AreaModeScalesBothWaysByTheSquareRootInPlainNumbers) {
  // Area mode switches the global unit to 8 while the dialog is up. Starting from unit 4 and two
  // decimals shows that the user's own settings are back once it has closed.
  LengthUnit.set(4);
  Decimals.set(2);
  uitest::Answer([](Form& f) {
    ChooseDirection(f, "area");
    EXPECT_EQ(8, LengthUnit.get());
    EXPECT_TRUE(Child<QPushButton>(f, "Area")->isVisibleTo(&f));
    EXPECT_FALSE(Child<QPushButton>(f, "height")->isVisibleTo(&f));
    Type(f, "upper", "2");
    Type(f, "lower", "1");
    Child<QPushButton>(f, "OK")->click();
  });
  ASSERT_TRUE(RunScaleDialog());
  EXPECT_EQ(4, LengthUnit.get());
  EXPECT_EQ(2, Decimals.get());
  EXPECT_EQ(3, ScaleDirection);
  // The entries 2 and 1 are a ratio of areas, so each side grows by the square root of 2: 1000 to
  // about 1414.2 and 500 to about 707.1, which doubles the area.
  EXPECT_NEAR(1000 * std::sqrt(2.0), panel->box.xMax - panel->box.xMin, 1e-9);
  EXPECT_NEAR(500 * std::sqrt(2.0), panel->box.yMax - panel->box.yMin, 1e-9);

  // Remembered for the next run.
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QPushButton>(f, "Area")->isVisibleTo(&f));
    // The direction is remembered but the entries are not: the upper one is back at 100, not at
    // the 2 typed before.
    EXPECT_EQ("100", Child<QLineEdit>(f, "upper")->text().toStdString());
    f.ClickButtonWithResult(platform::mrCancel);
  });
  EXPECT_FALSE(RunScaleDialog());
  EXPECT_EQ(4, LengthUnit.get());
}

TEST_F(ScaleTest, MeasureButtonsCopyIntoTheLowerEntry) {
  uitest::Answer([](Form& f) {
    // Qt sends focus changes only to widgets of the active window, and the ratio below is
    // refreshed by such a change.
    f.activateWindow();
    ChooseDirection(f, "both");
    EXPECT_EQ("height= 500mm", Caption(f, "height"));
    EXPECT_EQ("width= 1000mm", Caption(f, "width"));
    EXPECT_EQ("100.0%", Child<QLabel>(f, "Label4")->text().toStdString());
    Child<QPushButton>(f, "height")->click();
    EXPECT_EQ("500mm", Child<QLineEdit>(f, "lower")->text().toStdString());
    EXPECT_EQ(Child<QLineEdit>(f, "upper"), f.focusWidget());
    // The height button put 500 into the lower entry, so 550 / 500 gives 110.0%.
    Type(f, "upper", "550");
    Child<QLineEdit>(f, "lower")->setFocus(); // leaving the entry refreshes the ratio
    EXPECT_EQ("110.0%", Child<QLabel>(f, "Label4")->text().toStdString());
    Child<QPushButton>(f, "Cancel")->click();
  });
  EXPECT_FALSE(RunScaleDialog());
  EXPECT_DOUBLE_EQ(1000, panel->heightRef);
}

TEST_F(ScaleTest, AreaShowsSquareFeetForTheImperialUnits) {
  // The panel covers 1 m x 0.5 m = 0.5 sqm; at 10.764 sqft to the square metre that is 5.382 sqft.
  struct Case {
    int16_t unit;
    const char* caption;
  } cases[] = {{0, "area= 0.5000 sqm"},
               {2, "area= 0.5000 sqm"},
               {3, "area= 5.382 sqft"},
               {4, "area= 5.382 sqft"},
               {5, "area= 5.382 sqft"}};
  ScaleDirection = 3;
  for (const Case& c : cases) {
    LengthUnit.set(c.unit);
    uitest::Answer([&](Form& f) {
      EXPECT_EQ(c.caption, Caption(f, "Area")) << c.unit;
      Child<QPushButton>(f, "Area")->click();
      Child<QPushButton>(f, "Cancel")->click();
    });
    EXPECT_FALSE(RunScaleDialog());
    EXPECT_EQ(c.unit, LengthUnit.get());
  }
}

TEST_F(ScaleTest, UnitsChosenInTheDialogStayAndAreaModeKeepsPlainNumbers) {
  ScaleDirection = 3;
  uitest::Answer([](Form& f) {
    EXPECT_EQ("area= 0.5000 sqm", Caption(f, "Area"));
    // Queued from inside the running answer, and before the click on "Units", because that click
    // does not return until the units dialog has closed.
    uitest::Answer([](Form& units) {
      EXPECT_EQ(0, LengthUnit.get()); // the units dialog sees the user's unit
      ChooseDirection(units, "in");
      units.ClickButtonWithResult(platform::mrOk);
    });
    Child<QPushButton>(f, "Units")->click();
    EXPECT_EQ("area= 5.382 sqft", Caption(f, "Area"));
    EXPECT_EQ(8, LengthUnit.get());
    Child<QPushButton>(f, "Cancel")->click();
  });
  EXPECT_FALSE(RunScaleDialog());
  // Cancel drops the scaling but not the unit: the inches picked in the units dialog are unit 4,
  // where the test began with 0.
  EXPECT_EQ(4, LengthUnit.get());
}

TEST_F(ScaleTest, AZeroEntryOrNoSelectionScalesNothing) {
  uitest::Answer([](Form& f) {
    // The lower entry is the divisor of the ratio. With 0 there OK still closes the dialog, but
    // the run reports false and the panel keeps its size.
    Type(f, "lower", "0");
    Child<QPushButton>(f, "OK")->click();
  });
  EXPECT_FALSE(RunScaleDialog());
  EXPECT_NEAR(1000, panel->box.xMax - panel->box.xMin, 1e-9);
  EXPECT_NEAR(500, panel->box.yMax - panel->box.yMin, 1e-9);

  panel->selected = 0;
  EXPECT_FALSE(RunScaleDialog()); // no dialog without a selection
  EXPECT_EQ(1u, uitest::Shown().size());
}

TEST_F(ScaleTest, OutOfRangeEntryKeepsTheDialogOpen) {
  uitest::Answer([](Form& f) {
    Type(f, "upper", "-5");
    // The message comes up during the click on OK, so its answer has to be waiting by then. The
    // result stays mrNone, which leaves the form open until Cancel ends it.
    uitest::AnswerMessage("-5 outside range");
    Child<QPushButton>(f, "OK")->click();
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    Child<QPushButton>(f, "Cancel")->click();
  });
  EXPECT_FALSE(RunScaleDialog());
}

TEST_F(ScaleTest, TextPanelsMoveBackToTheirCentreUnscaled) {
  Panel2D* text = testsupport::RectanglePanel(3000, 1000, 200, 100);
  text->panelKind = TextPanel;
  testsupport::AddToNest(text);
  text->selected = 1;
  const std::vector<Point2D> before = Ends(text);
  const Point2D centre = Centre(text);
  // The rectangle from SetUp is still selected, so this one call meets both a text panel and an
  // ordinary one.
  ScaleSelectedPanels(true, true, 2);
  const std::vector<Point2D> after = Ends(text);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].x, after[i].x);
    EXPECT_EQ(before[i].y, after[i].y);
  }
  EXPECT_NEAR(centre.x, Centre(text).x, 1e-9);
  EXPECT_NEAR(centre.y, Centre(text).y, 1e-9);
  EXPECT_NEAR(2000, panel->box.xMax - panel->box.xMin, 1e-9); // the other selected one grew
}

TEST_F(ScaleTest, ScalingReportsAnOutlineThatDoesNotCloseAndGoesOn) {
  // The first side still ends at the old corner while the second now starts 1 further on, which
  // gives message 1. Scaling continues after it: the first side's end goes from 1000 to 2000.
  panel->firstCurve->next->startPoint.x += 1; // a gap after the first side
  uitest::AnswerMessage("1 in scalePan", platform::mrCancel);
  scalePan(panel, true, false, 2);
  EXPECT_EQ((std::vector<std::string>{"1 in scalePan"}), uitest::ShownMessages());
  EXPECT_EQ(2000, panel->firstCurve->endPoint.x);

  findLastCurve(panel->firstCurve)->endPoint.y = 7; // the last side misses the first corner
  uitest::AnswerMessage("1 in scalePan", platform::mrCancel);
  uitest::AnswerMessage("2 in scalePan", platform::mrCancel);
  // Factor 1 leaves the points where they are, so both gaps are met: 1 between neighbouring sides,
  // 2 at the closing corner. TearDown's check for pending answers is what proves that both
  // messages came.
  scalePan(panel, false, true, 1);
}

} // namespace
