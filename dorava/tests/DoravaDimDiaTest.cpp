/*
 * Drives the dimension dialogs of the gore and the hypar as a user would, and checks what reaches
 * the global design and its modified marks. The answers are queued before a dialog is run, because
 * the call that shows it returns only when it closes; the checks inside an answer see the open
 * form, those after the call see the stored design. Typed values need one OK to be read back and
 * another to close, which is why many answers press OK twice. The sketch tests read pixels from
 * the canvas that HyparDia draws on, and HyparDia is shared state that keeps its mode from run to
 * run.
 */
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dorava/DoravaDimDia.h"
#include "dorava/HyparDimDia.h"
#include "dorava/tests/DimDiaTestUtil.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "testing/FormControls.h"

using dimdiatest::Text;
using platform::Form;
using platform::mrNone;
using platform::mrOk;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

// Each test starts from a new default design with clear modified marks, since the design and the
// panel layout are globals that an earlier test may have changed. Expected texts such as
// 1179.178mm rely on the millimetre display with three decimals set here.
class DoravaDims : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(3);
    NewDefaultDorava();
    DoravaStatus.modified = 0;
    PanelLayout.status.modified = 0;
  }
  void TearDown() override { PanelLayout.status.modified = 0; }
};

TEST_F(DoravaDims, PlanSideScalesBothApexesAndKeepsTheLegAngle) {
  // The plan side is the low apex times the size of the sine of the leg angle: 1000 x sin 122 =
  // 848.048. Setting it to 1000 scales both apexes by 1000 / 848.048, so 1000 becomes 1179.178 and
  // 1200 becomes 1415.014. At 185 degrees the sine is negative, and its size gives 87.156.
  struct Case {
    double legAngle, shown, entered, low, high;
  } const cases[] = {
      {122, 848.048, 1000, 1179.178, 1415.014},
      // Past 180 the low edge leans back over the luff; its plan length is still a distance.
      {185, 87.156, 100, 1147.371, 1376.846},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legAngle);
    DoravaRecord R;
    R.LegAngle = c.legAngle;
    EXPECT_NEAR(c.shown, DoravaPlanSide(R), 5e-4);
    SetDoravaPlanSide(R, c.entered);
    EXPECT_NEAR(c.low, R.LowApex, 5e-4);
    EXPECT_NEAR(c.high, R.HighApex, 5e-4);
    // Reading the side back must return the entered value, so the setter and the getter are held
    // to the same formula. The angle and the height must not move.
    EXPECT_NEAR(c.entered, DoravaPlanSide(R), 1e-9);
    EXPECT_EQ(c.legAngle, R.LegAngle);
    EXPECT_EQ(0.7, R.Height);
  }
}

TEST_F(DoravaDims, PlanDialogTakesTheTypedSideOnTheFirstOkAndClosesOnTheSecond) {
  // Two answers are queued, each for the form class it names. The click on Plan opens the second
  // dialog from within the first answer, so the lines after that click run only once the plan
  // dialog has closed with its new side.
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Dorava", f.windowTitle().toStdString());
        EXPECT_TRUE(Child<QWidget>(f, "Plan")->isVisible());
        Click(f, "Plan");
        EXPECT_EQ("1179.178mm", Text(f, "EditLow"));
        EXPECT_EQ("1415.014mm", Text(f, "EditHigh"));
        EXPECT_EQ("122", Text(f, "EditLeg").substr(0, 3));
        // One OK is enough here: the new apexes came from the plan dialog, so no edit of this form
        // holds typed text.
        Click(f, "Ok");
      },
      "TDoravaDimDia");
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Plan", f.windowTitle().toStdString());
        EXPECT_EQ("848.048mm", Text(f, "PlanSide"));
        // The longest side that keeps the high apex within its field.
        Type(f, "PlanSide", "80000");
        Click(f, "Ok");
        // A refused side leaves the dialog open and puts the old text back. The upper limit
        // follows from the high apex: 70670.675 x 1200 / 848.048 is 100000.
        EXPECT_EQ(mrNone, f.ModalResult());
        EXPECT_EQ("848.048mm", Text(f, "PlanSide"));
        Type(f, "PlanSide", "1000");
        Click(f, "Ok");
        EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK takes the typed side";
        EXPECT_EQ("1000mm", Text(f, "PlanSide"));
        Click(f, "Ok");
      },
      "TDoravaPlanDia");
  // Queued after the forms but before the run, as the message appears in the middle of it. The
  // check on PendingAnswers below proves that the message and both dialogs really came up.
  uitest::AnswerMessage("80000 outside range 1mm to 70670.675mm");
  EXPECT_TRUE(ShowDoravaDimensions());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(DoravaGore, Dorava.ShapeKind);
  EXPECT_NEAR(1179.178, Dorava.LowApex, 5e-4);
  EXPECT_NEAR(1415.014, Dorava.HighApex, 5e-4);
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(1, DoravaStatus.modified) << "the close must ask to save the new size";
}

TEST_F(DoravaDims, FieldsAreReadBackCheckedAndShownBeforeOkCloses) {
  // Rows with a message are refused and must leave the field at its default, such as 1000 for the
  // low apex. A null shown leaves the text unchecked. Height is typed in percent and stored as a
  // fraction: 50 gives 0.5. The angles 190 and 180 are refused by different messages.
  struct Case {
    const char *edit, *typed, *message, *shown;
    double DoravaRecord::*field;
    double value;
  } const cases[] = {
      {"EditHigh", "1300", nullptr, "1300mm", &DoravaRecord::HighApex, 1300},
      {"EditLow", "0.5", "outside range", "1000mm", &DoravaRecord::LowApex, 1000},
      {"EditLeg", "120", nullptr, nullptr, &DoravaRecord::LegAngle, 120},
      {"EditLeg", "190", "outside range", nullptr, &DoravaRecord::LegAngle, 122},
      {"EditLeg", "180", "Leg Angle of 180", nullptr, &DoravaRecord::LegAngle, 122},
      {"EditHeight", "50", nullptr, "50%", &DoravaRecord::Height, 0.5},
      {"EditHeight", "0", "outside range", "70%", &DoravaRecord::Height, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    NewDefaultDorava();
    uitest::Answer([&](Form& f) {
      Type(f, c.edit, c.typed);
      // Enter presses the default button.
      uitest::PressKey(Child<QLineEdit>(f, c.edit), Qt::Key_Return);
      // The first Enter only reads the field back, whether the value is taken or refused. Either
      // way the edit must lose its modified mark, or the second Enter would read it again instead
      // of closing.
      EXPECT_EQ(mrNone, f.ModalResult());
      if (c.shown) {
        EXPECT_EQ(c.shown, Text(f, c.edit));
      }
      EXPECT_FALSE(Child<QLineEdit>(f, c.edit)->isModified());
      uitest::PressKey(Child<QLineEdit>(f, c.edit), Qt::Key_Return);
      EXPECT_EQ(mrOk, f.ModalResult());
    });
    if (c.message) uitest::AnswerMessage(c.message);
    EXPECT_TRUE(ShowDoravaDimensions());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    // The member pointer picks the field that the row is about, so one loop covers all four
    // fields.
    EXPECT_NEAR(c.value, Dorava.*c.field, 1e-9);
    EXPECT_TRUE(DoravaValuesAllowed(Dorava));
  }
}

TEST_F(DoravaDims, OkRefusesALowApexLongerThanTheHighOneAndTakesEqualOnes) {
  // The high apex is 1200 by default, so 1300 is refused and 1200 is the boundary: equal apexes
  // pass.
  struct Case {
    const char* low;
    bool refused;
  } const cases[] = {{"1300", true}, {"1200", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    NewDefaultDorava();
    uitest::Answer([&](Form& f) {
      Type(f, "EditLow", c.low);
      Click(f, "Ok");
      Click(f, "Ok");
      EXPECT_EQ(c.refused ? mrNone : mrOk, f.ModalResult());
      // The refused form is still open and would keep the run from returning, so it is cancelled;
      // the design then keeps its low apex of 1000.
      if (f.ModalResult() == mrNone) Click(f, "Cancel");
    });
    if (c.refused) uitest::AnswerMessage("Low Apex can not be greater than High Apex", mrOk);
    EXPECT_EQ(!c.refused, ShowDoravaDimensions());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(c.refused ? 1000 : 1200, Dorava.LowApex);
  }
}

TEST_F(DoravaDims, OkTurnsTheDesignIntoTheDialogsShapeAndCancelKeepsIt) {
  // The dialog that is run decides the shape, not the design it starts from: OK in the gore dialog
  // turns a hypar into a gore. The modified mark follows a real change, so OK on a gore left as it
  // was does not set it.
  struct Case {
    bool (*run)();
    uint8_t from, to;
    bool ok, modified;
  } const cases[] = {
      {ShowDoravaDimensions, DoravaHypar, DoravaGore, true, true},
      {ShowDoravaDimensions, DoravaHypar, DoravaHypar, false, false},
      {ShowDoravaDimensions, DoravaGore, DoravaGore, true, false}, // nothing changed
      {ShowHyparDimensions, DoravaGore, DoravaHypar, true, true},
      {ShowHyparDimensions, DoravaGore, DoravaGore, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << " ok " << c.ok);
    NewDefaultDorava();
    Dorava.ShapeKind = c.from;
    SetupShape(Dorava);
    // Cleared after the shape is set up, so that the mark tested below can come only from the
    // dialog.
    DoravaStatus.modified = 0;
    uitest::Answer([&](Form& f) { Click(f, c.ok ? "Ok" : "Cancel"); });
    EXPECT_EQ(c.ok, c.run());
    EXPECT_EQ(c.to, Dorava.ShapeKind);
    EXPECT_EQ(c.modified, DoravaStatus.modified == 1);
  }
}

// The hypar sketch's point of a plan position, as the open dialog last drew it.
IntPoint OnSketch(const Point2D& p) {
  // Valid only after the sketch has been drawn, because the conversion uses the view in HyparDia.
  IntPoint at;
  WorldToScreen(&HyparDia.view, p, at);
  return at;
}

void ClickSketch(Form& f, const Point2D& p) {
  // Press and release fall on the same pixel, so this is a plain click without a drag.
  sailtest::MouseOnShape(f, QEvent::MouseButtonPress, OnSketch(p));
  sailtest::MouseOnShape(f, QEvent::MouseButtonRelease, OnSketch(p));
}

TEST_F(DoravaDims, ClicksAndArrowKeysChooseTheSideOrPole) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Hypar", f.windowTitle().toStdString());
        EXPECT_TRUE(Child<QWidget>(f, "RadioXY")->isVisible());
        Click(f, "RadioLength"); // the mode a run before left stays
        EXPECT_EQ("Length between top of poles", Child<QLabel>(f, "Label1")->text().toStdString());
        const Point2D middle{HyparDia.W.Pole3.x / 2, 0};
        // Halfway along the line from the origin to pole 3, which lies on the x axis, so the click
        // lands on the diagonal itself.
        ClickSketch(f, middle);
        EXPECT_EQ(0, HyparDia.HyparIndex) << "the diagonal";
        EXPECT_EQ("1000mm", Text(f, "Edit1"));
        QLineEdit* edit = Child<QLineEdit>(f, "Edit1");
        uitest::PressKey(edit, Qt::Key_Right);
        EXPECT_EQ(1, HyparDia.HyparIndex) << "Right from the diagonal";
        // The arrows go round the sides and skip the diagonal: Left from side 1 gives 4, not 0.
        // Only a click brings the diagonal back.
        uitest::PressKey(edit, Qt::Key_Left);
        EXPECT_EQ(4, HyparDia.HyparIndex) << "Left from side 1";

        Click(f, "RadioHollow");
        EXPECT_EQ("Hollow", Child<QLabel>(f, "Label1")->text().toStdString());
        ClickSketch(f, middle);
        EXPECT_NE(0, HyparDia.HyparIndex) << "no diagonal in Hollow mode";
        // Five steps pass all four sides and wrap round once, so the step from side 4 back to side
        // 1 is covered as well.
        for (int k = 0; k < 5; ++k) {
          uitest::PressKey(edit, Qt::Key_Right);
          EXPECT_NE(0, HyparDia.HyparIndex);
        }
        // Near pole 3 the side from pole 2 to 3 is the nearer.
        ClickSketch(f, {HyparDia.W.Pole3.x - 30, 40});
        EXPECT_EQ(2, HyparDia.HyparIndex);

        Click(f, "RadioHeight");
        // In this mode the index means a pole, not a side: a click on pole 4 gives 4, and one a
        // little off the origin still finds pole 1.
        ClickSketch(f, HyparDia.W.Pole4);
        EXPECT_EQ(4, HyparDia.HyparIndex);
        EXPECT_EQ("300mm", Text(f, "Edit1"));
        ClickSketch(f, {5, -5});
        EXPECT_EQ(1, HyparDia.HyparIndex) << "pole 1 stands at the origin";
        Click(f, "Cancel");
      },
      "THyparDimDia");
  EXPECT_FALSE(ShowHyparDimensions());
}

TEST_F(DoravaDims, XYModeFixesPoleOneKeepsPoleThreeOnTheAxisAndRecomputesTheLengths) {
  // Kept to show what the move of pole 2 leaves alone, its y, and what it changes, the length of
  // side 1.
  const DoravaRecord before = Dorava;
  uitest::Answer([](Form& f) {
    Click(f, "RadioXY");
    EXPECT_FALSE(Child<QWidget>(f, "Edit1")->isVisible());
    for (const char* shown : {"EditX", "EditY", "LabelX", "LabelY", "LabelNote"})
      EXPECT_TRUE(Child<QWidget>(f, shown)->isVisible()) << shown;
    QLineEdit* x = Child<QLineEdit>(f, "EditX");
    // Pole 1 is chosen at first and is the origin of the plan, so its range is 0 to 0 and even 5
    // is refused.
    Type(x, "5");
    Click(f, "Ok");
    EXPECT_EQ("0mm", Text(f, "EditX")) << "pole 1";
    uitest::PressKey(x, Qt::Key_Right);
    // Two steps lead from pole 1 to pole 3. Its x may vary but its y is held at 0, which keeps the
    // diagonal on the axis.
    uitest::PressKey(x, Qt::Key_Right);
    EXPECT_EQ(3, HyparDia.HyparIndex);
    Type(f, "EditY", "10");
    Click(f, "Ok");
    EXPECT_EQ("0mm", Text(f, "EditY")) << "pole 3";
    // One step back selects pole 2, the only pole this test moves.
    uitest::PressKey(x, Qt::Key_Left);
    Type(x, "450");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult());
    Click(f, "Ok");
  });
  uitest::AnswerMessage("5 outside range 0mm to 0mm");
  uitest::AnswerMessage("10 outside range 0mm to 0mm");
  EXPECT_TRUE(ShowHyparDimensions());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(450, Dorava.Pole2.x);
  EXPECT_EQ(before.Pole2.y, Dorava.Pole2.y);
  EXPECT_EQ(0, Dorava.Pole3.y);
  const PoleRec* p = Dorava.poles;
  const double h1 = p[0].TopHeight, h2 = p[1].TopHeight, h3 = p[2].TopHeight;
  const double h4 = p[3].TopHeight;
  const Point2D P2 = Dorava.Pole2, P3 = Dorava.Pole3, P4 = Dorava.Pole4;
  // The lengths run between the pole tops, so the difference in height counts as well as the plan
  // distance. Entry k of poles holds side k + 1, which starts at pole k + 1; side 4 closes the
  // ring back to pole 1.
  EXPECT_NEAR(Length3D({P3.x, 0, h3 - h1}), Dorava.Diagonal, 1e-9);
  EXPECT_NEAR(Length3D({P2.x, P2.y, h2 - h1}), p[0].SideLength, 1e-9);
  EXPECT_NEAR(Length3D({P3.x - P2.x, P3.y - P2.y, h3 - h2}), p[1].SideLength, 1e-9);
  EXPECT_NEAR(Length3D({P3.x - P4.x, P3.y - P4.y, h4 - h3}), p[2].SideLength, 1e-9);
  EXPECT_NEAR(Length3D({P4.x, P4.y, h1 - h4}), p[3].SideLength, 1e-9);
  EXPECT_NE(before.poles[0].SideLength, p[0].SideLength);
  EXPECT_EQ(1, DoravaStatus.modified);
}

// True when every pixel the text puts at the sketch's "Invalid Dimensions" place is dark there.
bool SketchSaysInvalid() {
  // The same words are drawn on an empty canvas of equal size with the sketch's own font, and the
  // result serves as a stencil. Other dark pixels in the sketch do not matter, as only the
  // stencil's black ones are compared.
  const platform::Canvas& sketch = *HyparDia.canvas;
  platform::Canvas words(sketch.Width(), sketch.Height());
  words.SetFont(sketch.Font());
  words.SetFontColor(0);
  words.TextOut(HyparDia.drawRect.Left, HyparDia.drawRect.Top + 10, "Invalid Dimensions");
  int inked = 0;
  const int top = HyparDia.drawRect.Top + 10, left = HyparDia.drawRect.Left;
  for (int y = top; y < std::min(words.Height(), top + 40); ++y)
    for (int x = left; x < std::min(words.Width(), left + 300); ++x) {
      if (words.Pixel(x, y) != 0) continue;
      ++inked;
      if (sketch.Pixel(x, y) != 0) return false;
    }
  // Without a least number of black pixels, a stencil that came out empty would match every
  // sketch.
  return inked > 20;
}

TEST_F(DoravaDims, SketchSaysWhenTheFitFailsAndOkStillTakesTheDesign) {
  uitest::Answer([](Form& f) {
    Click(f, "RadioLength"); // the mode a run before left stays
    // Repaints at once, so the canvas is up to date before its pixels are read.
    f.repaint();
    EXPECT_TRUE(HyparDia.valid);
    EXPECT_FALSE(SketchSaysInvalid());
    ClickSketch(f, {HyparDia.W.Pole3.x / 2, 0});
    ASSERT_EQ(0, HyparDia.HyparIndex);
    // Longer than the two sides round pole 2 together.
    Type(f, "Edit1", "2500");
    // The first OK takes 2500 and fits the shape again. No triangle has one side longer than the
    // other two together, so the fit fails; the second OK closes all the same.
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult());
    EXPECT_FALSE(HyparDia.valid);
    f.repaint();
    EXPECT_TRUE(SketchSaysInvalid());
    Click(f, "Ok");
    EXPECT_EQ(mrOk, f.ModalResult());
  });
  EXPECT_TRUE(ShowHyparDimensions());
  EXPECT_EQ(2500, Dorava.Diagonal);
  EXPECT_FALSE(FitHypar(Dorava, true));
}

TEST_F(DoravaDims, UnitsButtonTogglesThePercentDisplayOfTheHollow) {
  // Entry 1 is side 2, which one Right from side 1 selects. The hollow is stored as a fraction of
  // the side's length: 0.05 shows as 50mm on a side of 1000, or as 5%.
  Dorava.poles[1].SideHollow = 0.05;
  uitest::Answer([](Form& f) {
    Click(f, "RadioHollow");
    QLineEdit* edit = Child<QLineEdit>(f, "Edit1");
    uitest::PressKey(edit, Qt::Key_Right);
    EXPECT_EQ("50mm", Text(f, "Edit1"));
    Click(f, "Units");
    EXPECT_EQ("%", Child<QPushButton>(f, "Units")->text().toStdString());
    EXPECT_EQ("5%", Text(f, "Edit1"));
    Click(f, "Units");
    EXPECT_EQ("50mm", Text(f, "Edit1"));
    // The mode outlasts the dialog, so Length is chosen again before leaving.
    Click(f, "RadioLength");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(ShowHyparDimensions());
}

TEST_F(DoravaDims, SketchDrawsTheSelectionThickAndTheDiagonalOnlyInLengthMode) {
  // The selected and the plain pen differ by a single step of blue, which the eye cannot see but a
  // pixel comparison can.
  constexpr uint32_t Face = 0xF0F0F0, Plain = 0x000000, Selected = 0x000001;
  auto middle = [](const Point2D& a, const Point2D& b) {
    return Point2D{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  struct Case {
    int mode, index;
    uint32_t side1, side2, diagonal;
  } const cases[] = {
      {HyparLength, 1, Selected, Plain, Plain},
      {HyparLength, 0, Plain, Plain, Selected},
      {HyparHollow, 2, Plain, Selected, Face},
      {HyparHeight, 1, Plain, Plain, Face}, // a pole mode: the sides all plain
  };
  platform::Canvas canvas(400, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.index);
    OpenHyparSketch(Dorava, c.mode, &canvas, {0, 0, 399, 299});
    // Set after the sketch is opened and before it is painted, so that the painting uses the row's
    // selection.
    HyparDia.HyparIndex = c.index;
    HyparDia.valid = FitHypar(HyparDia.W, true);
    PaintHypar();
    const DoravaRecord& W = HyparDia.W;
    const Point2D origin{0, 0};
    // Across the line at its middle: the thick pen covers a pixel either side, the thin one
    // only its own.
    auto across = [&](const Point2D& p, int dy) {
      // The offset dy is in pixels, added after the conversion to the screen.
      IntPoint at = OnSketch(p);
      return canvas.Pixel(at.x, at.y + dy);
    };
    const Point2D m1 = middle(origin, W.Pole2), m2 = middle(W.Pole2, W.Pole3);
    const Point2D m0 = middle(origin, W.Pole3);
    EXPECT_EQ(c.side1, across(m1, 0));
    EXPECT_EQ(c.side2, across(m2, 0));
    EXPECT_EQ(c.diagonal, across(m0, 0));
    for (const Point2D& m : {m1, m2, m0}) {
      bool thick = across(m, 0) == Selected;
      // Checked both ways: a selected line must cover the pixel above and the one below its
      // middle, and a line that is not selected must not do so in the selected colour.
      EXPECT_EQ(thick, across(m, 1) == Selected && across(m, -1) == Selected);
    }
    EXPECT_EQ(Face, canvas.Pixel(1, 1)) << "the sketch's ground";
  }
  // The canvas is local to the test, so the shared pointer must not outlive it.
  HyparDia.canvas = nullptr;
}

// A hollowed side bows into the roof in the sketch as the panels' ends are cut: its middle
// stands the hollow times the side's length inside the straight line, which the other sides
// keep.
TEST_F(DoravaDims, SketchBowsAHollowedSideIntoTheRoof) {
  constexpr uint32_t Face = 0xF0F0F0, Plain = 0x000000;
  platform::Canvas canvas(400, 300);
  DoravaRecord design = Dorava;
  design.poles[0].SideHollow = 0.1;
  OpenHyparSketch(design, HyparHollow, &canvas, {0, 0, 399, 299});
  // Side 3 is selected so that sides 1 and 2, which are looked at below, are drawn in the plain
  // colour.
  HyparDia.HyparIndex = 3;
  HyparDia.valid = FitHypar(HyparDia.W, true);
  PaintHypar();
  const DoravaRecord& W = HyparDia.W;
  // Looks at the nine pixels round the point, which allows for rounding on the way to the screen.
  auto near = [&](const Point2D& p, uint32_t colour) {
    const IntPoint at = OnSketch(p);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (canvas.Pixel(at.x + dx, at.y + dy) == colour) return true;
    return false;
  };
  const Point2D straight{W.Pole2.x / 2, W.Pole2.y / 2};
  const double chord = std::hypot(W.Pole2.x, W.Pole2.y);
  // Into the roof: from side 1 towards pole 3's side of it.
  Point2D in{W.Pole2.y / chord, -W.Pole2.x / chord};
  // A side has two normals, and the one leaning towards pole 3 points into the roof. For example,
  // with pole 2 at (300, 400) and pole 3 at (1000, 0) the first normal is (0.8, -0.6); its product
  // with pole 3 is 800, so it is kept.
  if (in.x * W.Pole3.x + in.y * W.Pole3.y < 0) in = {-in.x, -in.y};
  const Point2D bowed{straight.x + 0.1 * chord * in.x, straight.y + 0.1 * chord * in.y};
  EXPECT_FALSE(near(straight, Plain)) << "the straight side is no longer drawn";
  EXPECT_TRUE(near(straight, Face));
  EXPECT_TRUE(near(bowed, Plain)) << "the hollow's middle";
  EXPECT_TRUE(near({(W.Pole2.x + W.Pole3.x) / 2, (W.Pole2.y + W.Pole3.y) / 2}, Plain))
      << "a side without hollow stays straight";
  HyparDia.canvas = nullptr;
}

} // namespace
