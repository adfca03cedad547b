/*
 * Drives the panel dialogs the way a user would and checks what they leave in the preferences, the
 * nest and the fabric file. A script for each dialog is queued with uitest::Answer before the call
 * that opens it; it runs on the open form, types, clicks and closes it. Answers are queued in the
 * order in which forms and messages will appear, so a message raised by a click inside a script is
 * queued after that script. The new shapes are also tested without their dialog, straight from the
 * preferences it stores.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "core/Units.h"
#include "panels/PanelDialogs.h"
#include "panels/PanelDialogsForm.h"
#include "panels/tests/PanelFileBytes.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "testing/FormControls.h"

namespace {

// Keeps the two plain globals that the dialogs change and puts them back afterwards. The other
// preferences are not restored, so each test sets those it depends on.
class PanelDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedTab = NewShapeTab;
    savedOnlyForNesting = RotateOnlyForNesting;
    // The number and position of a new panel follow from the panels already in the nest, so each
    // test starts with none.
    KillPanelList(NestList);
  }
  void TearDown() override {
    KillPanelList(NestList);
    NewShapeTab = savedTab;
    RotateOnlyForNesting = savedOnlyForNesting;
  }

  int savedTab = 0;
  bool savedOnlyForNesting = false;
};

struct Line {
  Point2D a, b;
};

// Collects the inner cut lines in the order of the panel's curve list, leaving out the outline.
// The rectangle test relies on that order: horizontal cuts come first, then vertical ones.
std::vector<Line> CutLines(const Panel2D* p) {
  std::vector<Line> lines;
  for (const Curve* c = p->firstCurve; c; c = c->next)
    if (!c->isOutline && c->penStyle == PenCut) lines.push_back({c->startPoint, c->endPoint});
  return lines;
}

// Types into an edit as the user would, so that the binding reads it back.
using testsupport::Type;

// Turns a script for one form class into one that takes the base form, which is what the driver
// calls. If another form opens, the cast gives null and the assertion ends the script before it
// touches a control. The script is captured by value, because it runs after On has returned.
template <class Form> std::function<void(platform::Form&)> On(std::function<void(Form&)> act) {
  return [act](platform::Form& f) {
    auto* form = dynamic_cast<Form*>(&f);
    ASSERT_NE(nullptr, form);
    act(*form);
  };
}

} // namespace

TEST_F(PanelDialogsTest, RectanglesRepeatOrDivideTheirSizeWithCutLines) {
  // A positive count repeats the size and a negative one divides it. With 1000 by 500 and counts 3
  // and -2, the panel is 3 × 1000 = 3000 long with cuts at 1000 and 2000, and stays 500 high with
  // one cut at 250. Counts of 0, 1 and -1 give one piece without cuts.
  struct Case {
    int16_t xCount, yCount;
    double length, height;
    std::vector<Line> lines;
  } cases[] = {
      {3,
       -2,
       3000,
       500,
       {{{0, 250}, {3000, 250}}, {{1000, 0}, {1000, 500}}, {{2000, 0}, {2000, 500}}}},
      {0, 0, 1000, 500, {}},
      {2, 2, 2000, 1000, {{{0, 500}, {2000, 500}}, {{1000, 0}, {1000, 1000}}}},
      {-1, 1, 1000, 500, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xCount * 100 + c.yCount);
    KillPanelList(NestList);
    NewShapeTab = RectangleTab;
    NewShapeX.set(1000);
    NewShapeY.set(500);
    NewShapeSeam.set(15);
    NewShapeXCount.set(c.xCount);
    NewShapeYCount.set(c.yCount);
    Panel2D* panel = nullptr;
    EXPECT_EQ(panel, nullptr);
    // The new panel comes back twice, as the result and through the reference argument, and both
    // must be the panel now in the nest.
    Panel2D* made = AddNewShapePanels(panel);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(made, panel);
    EXPECT_EQ(NestList, panel);
    EXPECT_EQ(1, panel->panelNumber);
    EXPECT_EQ(1, panel->selected);
    EXPECT_DOUBLE_EQ(110, panel->origin.x); // 10 mm after an empty nest's 100 mm
    // The four sides, bottom, right, top and left, carry the seam.
    const Curve* side = panel->firstCurve;
    // The sides run anticlockwise from the origin, so each start point is the next corner. The
    // corners use the full size after repeating, not the size of one piece.
    const Point2D corners[4] = {{0, 0}, {c.length, 0}, {c.length, c.height}, {0, c.height}};
    for (int i = 0; i < 4; ++i, side = side->next) {
      ASSERT_NE(nullptr, side);
      EXPECT_EQ(1, side->isOutline);
      EXPECT_DOUBLE_EQ(15, side->outerSeam());
      EXPECT_DOUBLE_EQ(corners[i].x, side->startPoint.x);
      EXPECT_DOUBLE_EQ(corners[i].y, side->startPoint.y);
    }
    std::vector<Line> lines = CutLines(panel);
    ASSERT_EQ(c.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_DOUBLE_EQ(c.lines[i].a.x, lines[i].a.x);
      EXPECT_DOUBLE_EQ(c.lines[i].a.y, lines[i].a.y);
      EXPECT_DOUBLE_EQ(c.lines[i].b.x, lines[i].b.x);
      EXPECT_DOUBLE_EQ(c.lines[i].b.y, lines[i].b.y);
    }
    // A count of 0 is one piece, also in the stored value.
    EXPECT_EQ(c.xCount == 0 ? 1 : c.xCount, NewShapeXCount.get());
    EXPECT_EQ(c.yCount == 0 ? 1 : c.yCount, NewShapeYCount.get());
  }
}

TEST_F(PanelDialogsTest, CirclesAndPanelsAfterTheNest) {
  NewShapeTab = CircleTab;
  NewShapeRadius.set(200);
  NewShapeSeam.set(5);
  Panel2D* existing = NewPanel2D();
  // The box is set by hand, as this panel has no curves to compute it from. Its right edge at 2500
  // plus 10 gives the new panel's origin of 2510.
  existing->box = {0, 0, 2500, 300};
  AddPanelToList(existing, true);
  existing->panelNumber = 1;

  Panel2D* panel = nullptr;
  AddNewShapePanels(panel);
  EXPECT_EQ(existing->next, panel);
  EXPECT_EQ(2, panel->panelNumber);
  // List order and drawing order differ: the new panel goes to the end of the list but takes
  // drawing order 1, which moves the existing one to 2.
  EXPECT_EQ(1, panel->drawingOrder);
  EXPECT_EQ(2, existing->drawingOrder);
  EXPECT_DOUBLE_EQ(2510, panel->origin.x);
  // The circle is four spline quarters around the panel's origin, starting at 0, 90, 180 and 270
  // degrees.
  const Point2D starts[4] = {{200, 0}, {0, 200}, {-200, 0}, {0, -200}};
  int n = 0;
  for (const Curve* c = panel->firstCurve; c; c = c->next, ++n) {
    // Fatal, since a fifth curve would read past the end of starts.
    ASSERT_LT(n, 4);
    EXPECT_EQ(SplineCurveType, c->curveType);
    EXPECT_DOUBLE_EQ(5, c->outerSeam());
    EXPECT_NEAR(starts[n].x, c->startPoint.x, 1e-9);
    EXPECT_NEAR(starts[n].y, c->startPoint.y, 1e-9);
  }
  EXPECT_EQ(4, n);
}

TEST_F(PanelDialogsTest, RotateRefusesAnglesBeyondAWholeTurnAndKeepsItsCheckBox) {
  RotateOnlyForNesting = false;
  uitest::Answer(On<TRotateDia>([](TRotateDia& f) {
    EXPECT_EQ("Rotate", platform::FromQString(f.windowTitle()));
    EXPECT_FALSE(f.onlyForNesting->isChecked());
    Type(f.Angle, "400");
    f.OK->click();
    EXPECT_EQ(platform::mrNone, f.ModalResult()); // refused: the dialog stays open
    Type(f.Angle, "-45");
    f.onlyForNesting->click();
    f.OK->click(); // reads the entry back and shows it
    f.OK->click();
  }));
  // Answers the message raised by the 400 typed in the script above. It has to be queued before
  // AskRotateAngle, which does not return until the dialog is closed.
  uitest::AnswerMessage("outside range");
  double angle = 10;
  EXPECT_TRUE(AskRotateAngle(angle));
  EXPECT_DOUBLE_EQ(-45, angle);
  EXPECT_TRUE(RotateOnlyForNesting);

  uitest::Answer(On<TRotateDia>([](TRotateDia& f) {
    EXPECT_TRUE(f.onlyForNesting->isChecked()); // remembered
    // Only the number is compared, not what the edit shows after it.
    EXPECT_EQ("-45", platform::FromQString(f.Angle->text()).substr(0, 3));
    f.Cancel->click();
  }));
  // Cancel returns false and leaves the caller's angle as it was.
  EXPECT_FALSE(AskRotateAngle(angle));
  EXPECT_DOUBLE_EQ(-45, angle);
}

TEST_F(PanelDialogsTest, PositionKeepsThePanelOnTheFabric) {
  FabricWidth.set(1000);
  LengthUnit.set(0);
  Decimals.set(0);
  PercentDisplay.set(0);
  const RealRect box{100, 50, 1300, 450}; // 1200 long, 400 high
  // The largest y for the panel's lower edge: the fabric width of 1000 less the panel's height of
  // 400.
  EXPECT_DOUBLE_EQ(600, PanelPositionYLimit(box));
  uitest::Answer(On<TPanelXY>([](TPanelXY& f) {
    EXPECT_EQ("position", platform::FromQString(f.windowTitle()));
    // The labels show the far edges of the panel and follow an accepted entry: x 2000 + 1200 gives
    // 3200, y 600 + 400 gives 1000.
    EXPECT_EQ("1300mm", platform::FromQString(f.Label3->text()));
    EXPECT_EQ("450mm", platform::FromQString(f.Label4->text()));
    Type(f.EditX, "2000");
    Type(f.EditY, "601"); // its top would lie beyond the fabric
    f.OK->click();
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    Type(f.EditY, "600");
    // The first OK after a change takes the entry in and refreshes the labels; the second one
    // closes the dialog.
    f.OK->click();
    EXPECT_EQ("3200mm", platform::FromQString(f.Label3->text()));
    EXPECT_EQ("1000mm", platform::FromQString(f.Label4->text()));
    f.OK->click();
  }));
  uitest::AnswerMessage("outside range");
  Point2D shift;
  EXPECT_TRUE(AskPanelPosition(shift, box));
  // The dialog asks for a position but hands back a shift from the old lower corner: 2000 - 100
  // and 600 - 50.
  EXPECT_DOUBLE_EQ(1900, shift.x);
  EXPECT_DOUBLE_EQ(550, shift.y);
}

TEST_F(PanelDialogsTest, FabricWidthFromAButtonOrTheEditIsSavedInTheFabricFile) {
  plt::TempDir dir;
  std::string fabricFile = dir.File("CLOTH.PST");
  FabricFileName.set(fabricFile);
  LengthUnit.set(0);
  Decimals.set(1);
  PercentDisplay.set(0);
  FabricWidth.set(914.4);

  AskFabricWidth(800, 900); // an empty nest: nothing is shown
  EXPECT_TRUE(uitest::Shown().empty());

  Panel2D* first = NewPanel2D();
  // The width kept in this panel is what the dialog offers on LastBtn.
  first->fabricWidth = 1370;
  AddPanelToList(first, false);
  uitest::Answer(On<TFabricWidthDia>([](TFabricWidthDia& f) {
    EXPECT_EQ("Fabric width", platform::FromQString(f.windowTitle()));
    EXPECT_EQ("800mm", platform::FromQString(f.largestBtn->text()));
    EXPECT_EQ("900mm", platform::FromQString(f.NestBtn->text()));
    EXPECT_EQ("1370mm", platform::FromQString(f.LastBtn->text()));
    EXPECT_EQ("914.4mm", platform::FromQString(f.widthEdit->text()));
    f.LastBtn->click();
  }));
  AskFabricWidth(800, 900);
  EXPECT_DOUBLE_EQ(1370, FabricWidth.get());
  plt::Bytes saved = plt::ReadBytes(fabricFile);
  // The width is a six-byte Real48 at offset 1072, so the file must hold at least 1078 bytes
  // before it is read.
  ASSERT_GE(saved.size(), 1078u);
  EXPECT_DOUBLE_EQ(1370, Real48ToDouble(saved.data() + 1072));

  uitest::Answer(On<TFabricWidthDia>([](TFabricWidthDia& f) {
    Type(f.widthEdit, "1500");
    f.WidthReturn(); // Return in the edit closes with the entry
  }));
  AskFabricWidth(800, 900);
  EXPECT_DOUBLE_EQ(1500, FabricWidth.get());

  // Widths have nothing to be a percent of: they stay lengths while percents are shown.
  PercentDisplay.set(1);
  uitest::Answer(On<TFabricWidthDia>([](TFabricWidthDia& f) {
    EXPECT_EQ("800mm", platform::FromQString(f.largestBtn->text()));
    EXPECT_EQ("900mm", platform::FromQString(f.NestBtn->text()));
    EXPECT_EQ("1370mm", platform::FromQString(f.LastBtn->text()));
    EXPECT_EQ("1500mm", platform::FromQString(f.widthEdit->text()));
    f.Cancel->click();
  }));
  AskFabricWidth(800, 900);
  PercentDisplay.set(0);

  // A width typed but then cancelled is dropped, and the 1500 of the earlier entry stays.
  uitest::Answer(On<TFabricWidthDia>([](TFabricWidthDia& f) {
    Type(f.widthEdit, "2000");
    f.Cancel->click();
  }));
  AskFabricWidth(800, 900);
  EXPECT_DOUBLE_EQ(1500, FabricWidth.get());
}

// A width the fabric file cannot take brings the dialog back with the width entered, until
// it is saved; Cancel then leaves the nest on the width the file still holds.
TEST_F(PanelDialogsTest, AFabricWidthThatCannotBeSavedKeepsTheDialogOpen) {
  plt::TempDir dir;
  const std::string fabricFile = dir.File("CLOTH.PST");
  FabricFileName.set(fabricFile);
  LengthUnit.set(0);
  Decimals.set(1);
  PercentDisplay.set(0);
  Panel2D* first = NewPanel2D();
  first->fabricWidth = 1370;
  AddPanelToList(first, false);
  const char* readOnly = "This file is read-only and cannot be overwritten";
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "saved");
    uitest::ResetModalDriver();
    FabricWidth.set(914.4);
    // Puts 914.4 into the file before it is made read-only. In the second round it replaces the
    // 1500 saved in the first, which works because that round's script made the file writable
    // again.
    ASSERT_TRUE(ReadWriteFabricFile(false));
    chmod(fabricFile.c_str(), 0444);
    uitest::Answer(On<TFabricWidthDia>([](TFabricWidthDia& f) {
      Type(f.widthEdit, "1500");
      f.WidthReturn();
    }));
    uitest::AnswerMessage(readOnly, platform::mrOk);
    // The file becomes writable in both rounds, so in the cancelled one it is Cancel, not a second
    // failure, that keeps 914.4. Capturing by reference is fine here, as the script runs inside
    // AskFabricWidth while these locals still exist.
    uitest::Answer(On<TFabricWidthDia>([&](TFabricWidthDia& f) {
      EXPECT_EQ("1500mm", platform::FromQString(f.widthEdit->text()));
      chmod(fabricFile.c_str(), 0644);
      if (cancelled)
        f.Cancel->click();
      else
        f.OK->click();
    }));
    AskFabricWidth(800, 900);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    // The dialog, the read-only message and the dialog again.
    EXPECT_EQ(3u, uitest::Shown().size());
    const double kept = cancelled ? 914.4 : 1500;
    // 914.4 has no exact Real48 form, so the values are compared with a tolerance, unlike the
    // whole-number widths in the test before.
    EXPECT_NEAR(kept, FabricWidth.get(), 1e-6);
    plt::Bytes saved = plt::ReadBytes(fabricFile);
    ASSERT_GE(saved.size(), 1078u);
    EXPECT_NEAR(kept, Real48ToDouble(saved.data() + 1072), 1e-6);
  }
}

// Follows the preferences through three showings: an entry stored on OK, the replace box once the
// nest has a panel, and an entry dropped on Cancel.
TEST_F(PanelDialogsTest, NewShapeDialogStartsFromThePreferencesAndStoresThemOnOk) {
  LengthUnit.set(0);
  Decimals.set(0);
  PercentDisplay.set(0);
  NewShapeX.set(700);
  NewShapeY.set(300);
  NewShapeRadius.set(250);
  NewShapeSeam.set(12);
  NewShapeXCount.set(0);
  NewShapeYCount.set(-3);
  NewShapeTab = CircleTab;
  uitest::Answer(On<TAddToNestingDia>([](TAddToNestingDia& f) {
    EXPECT_EQ("New", platform::FromQString(f.windowTitle()));
    EXPECT_EQ(CircleTab, f.PageControl1->currentIndex());
    EXPECT_EQ("700mm", platform::FromQString(f.XEdit->text()));
    EXPECT_EQ("1", platform::FromQString(f.XDivisionsEdit->text())); // a stored 0 is one piece
    EXPECT_EQ("-3", platform::FromQString(f.YDivisionsEdit->text()));
    // Both tabs have a seam edit, but there is one seam preference behind them. The 20 entered for
    // the rectangle therefore appears in the circle's edit at the next showing.
    EXPECT_EQ("12mm", platform::FromQString(f.seamRectEdit->text()));
    EXPECT_EQ("12mm", platform::FromQString(f.seamCircleEdit->text()));
    EXPECT_FALSE(f.replaceBox->isEnabled()); // nothing to replace
    EXPECT_FALSE(f.replaceBox->isChecked());
    EXPECT_EQ("if +ve, X distance is replicated.  If -ve, X distance is divided",
              platform::FromQString(f.XDivisionsEdit->toolTip()));
    f.PageControl1->setCurrentIndex(RectangleTab);
    Type(f.XEdit, "1200");
    Type(f.XDivisionsEdit, "4");
    Type(f.seamRectEdit, "20000"); // beyond 10,000
    // Refused because of the seam. After the correction, one OK reads the entries back and the
    // next closes the dialog.
    f.OK->click();
    Type(f.seamRectEdit, "20");
    f.OK->click();
    f.OK->click();
  }));
  uitest::AnswerMessage("outside range");
  // Starts as true to show that the dialog clears it when the box is disabled and unticked.
  bool replace = true;
  EXPECT_TRUE(RunNewShapeDialog(replace));
  EXPECT_FALSE(replace);
  EXPECT_EQ(RectangleTab, NewShapeTab);
  EXPECT_DOUBLE_EQ(1200, NewShapeX.get());
  EXPECT_DOUBLE_EQ(300, NewShapeY.get());
  EXPECT_EQ(4, NewShapeXCount.get());
  EXPECT_EQ(-3, NewShapeYCount.get());
  EXPECT_DOUBLE_EQ(20, NewShapeSeam.get());

  // With panels in the nest the box is offered, unticked at each show.
  AddPanelToList(NewPanel2D(), false);
  uitest::Answer(On<TAddToNestingDia>([](TAddToNestingDia& f) {
    EXPECT_EQ(RectangleTab, f.PageControl1->currentIndex());
    EXPECT_TRUE(f.replaceBox->isEnabled());
    EXPECT_FALSE(f.replaceBox->isChecked());
    EXPECT_EQ("20mm", platform::FromQString(f.seamCircleEdit->text()));
    f.replaceBox->setChecked(true);
    f.OK->click();
  }));
  EXPECT_TRUE(RunNewShapeDialog(replace));
  EXPECT_TRUE(replace);
  uitest::Answer(On<TAddToNestingDia>([](TAddToNestingDia& f) {
    EXPECT_FALSE(f.replaceBox->isChecked());
    Type(f.XEdit, "5");
    f.Cancel->click();
  }));
  EXPECT_FALSE(RunNewShapeDialog(replace));
  EXPECT_DOUBLE_EQ(1200, NewShapeX.get());
}
