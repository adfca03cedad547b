/*
 * Checks the chord section shapes of the spinnaker, first the calculations and then the dialog
 * that edits them. The calculations step between foot, mid and head sections, draw a section into
 * a display list and fit its radii to a wanted depth, leaving the depth in the global ChordDepth.
 * The dialog tests register a handler with uitest::Answer and then call RunSpinChordsDia, which
 * returns when the handler has closed the form. Dialog and tests share the global Spinnaker
 * record, which the fixture makes anew before each test.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "spinnaker/SpinChordsDia.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/SpinDialogTestUtil.h"
#include "spinnaker/tests/SpinTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using platform::mrOk;
using spintest::EditText;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class SpinChords : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(2);
    spintest::NewFittedSpinnaker();
  }
};

// Sends a left press to the middle of the sketch at a height counted from its bottom row, where 0
// is the last pixel line. The event is delivered before the function returns, so the caller can
// read the fields at once.
void PressInSketch(Form& f, int heightFromBottom) {
  QWidget* sketch = Child<QWidget>(f, "Shape2");
  QPoint p(sketch->width() / 2, sketch->height() - 1 - heightFromBottom);
  QMouseEvent e(QEvent::MouseButtonPress, p, sketch->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(sketch, &e);
}

TEST(ChordSections, StepAndSketchChoiceKeepToTheThreeSections) {
  int s = ChordFoot;
  EXPECT_TRUE(StepChordShape(s, true));
  EXPECT_EQ(ChordMid, s);
  EXPECT_TRUE(StepChordShape(s, true));
  EXPECT_EQ(ChordHead, s);
  // A step past the head returns false and must leave the section as it was; the foot does the
  // same in the other direction.
  EXPECT_FALSE(StepChordShape(s, true));
  EXPECT_EQ(ChordHead, s);
  s = ChordFoot;
  EXPECT_FALSE(StepChordShape(s, false));
  EXPECT_EQ(ChordFoot, s);
  // The pairs sit on both sides of the limits: 63 is the head and 62 the mid section, 28 is still
  // the mid section and 27 the foot.
  const std::pair<int, int> clicks[] = {{88, ChordHead}, {63, ChordHead}, {62, ChordMid},
                                        {45, ChordMid},  {28, ChordMid},  {27, ChordFoot},
                                        {0, ChordFoot}};
  for (auto [h, section] : clicks)
    EXPECT_EQ(section, ChordSectionAtSketchHeight(h)) << h;
}

TEST_F(SpinChords, TheSectionIsDrawnWholeWithItsChordOnTheBaseLine) {
  ViewRec view;
  BuildChordSection(&view, Spinnaker.midShape, ChordTurnAngle(ChordMid));
  ASSERT_NE(nullptr, view.displayList);
  const DisplayList& list = *view.displayList;
  ASSERT_EQ(0, list.count % 2);
  // The right half comes first and its mirror image after it in the same order, so item i and item
  // half + i differ just in the sign of x.
  const int half = list.count / 2;
  EXPECT_EQ(19, half) << "13 curve points, chord, depth line and two arc boundaries";
  for (int i = 0; i < half; ++i) {
    EXPECT_EQ(-list.items[i].world.x, list.items[half + i].world.x) << i;
    EXPECT_EQ(list.items[i].world.y, list.items[half + i].world.y) << i;
  }
  // Items 0 to 12 are the curve, from its deepest point on the centre line to the edge. E.x is
  // half the chord, hence the depth ratio C.y / (2 * E.x).
  const Point3D C = list.items[0].world, E = list.items[12].world;
  EXPECT_EQ(0, E.y) << "the edge on the chord line";
  EXPECT_EQ(0, list.items[13].world.x) << "the chord ends on the centre line";
  EXPECT_NEAR(ChordDepth, C.y / (2 * E.x), 1e-12);
  EXPECT_NEAR(ChordSectionDepth(Spinnaker.midShape, ChordTurnAngle(ChordMid)), ChordDepth, 0);
  for (int i : {16, 18})
    EXPECT_NEAR(0, list.items[i].world.y, 1e-9) << "an arc boundary ends on the chord";
  KillDisplayList(&view);
}

TEST_F(SpinChords, TheDepthFitReachesItsTargetOrStopsAtALimit) {
  const double turn = ChordTurnAngle(ChordMid);
  struct Case {
    double target;
    ChordDepthFit fit;
  } const cases[] = {{0.18, ChordDepthFit::Reached},
                     {0.22, ChordDepthFit::Reached},
                     {0.01, ChordDepthFit::TooSmall},
                     {1.0, ChordDepthFit::TooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ChordShape s = Spinnaker.midShape;
    s.R3 = 0.25; // the ratio R3 / R2 of 0.5 stays
    const ChordDepthFit fit = FitChordDepth(s, turn, c.target);
    EXPECT_EQ(c.fit, fit);
    // The fit moves both outer radii together, so R3 stays half of R2 even where the fit stops at
    // a limit.
    EXPECT_NEAR(0.5 * s.R2, s.R3, 1e-12);
    EXPECT_EQ(ChordSectionDepth(s, turn), ChordDepth);
    if (fit == ChordDepthFit::Reached)
      EXPECT_NEAR(c.target, ChordDepth, 0.0001);
    else
      EXPECT_EQ(fit == ChordDepthFit::TooSmall ? 0.01 : 2.0, s.R2);
  }
  EXPECT_EQ("depth is too small", ChordDepthFitMessage(ChordDepthFit::TooSmall));
  EXPECT_EQ("depth is too large", ChordDepthFitMessage(ChordDepthFit::TooLarge));
}

TEST_F(SpinChords, ADepthThatNoLongerFollowsTheRadiiStopsTheFitWithoutANaN) {
  // All of the half girth on the first arc: the outer radii change nothing.
  ChordShape s{0.5, 0.25, 1, 0};
  const double turn = ChordTurnAngle(ChordMid);
  ChordShape moved = s;
  moved.R2 += 0.001;
  moved.R3 += 0.0005;
  // Proves the premise first: moving R2 and R3 in their ratio leaves the depth as it was. A fit
  // that divides by the change in depth would divide by zero here.
  ASSERT_NEAR(ChordSectionDepth(s, turn), ChordSectionDepth(moved, turn), 1e-14);
  const ChordDepthFit fit = FitChordDepth(s, turn, ChordSectionDepth(s, turn) + 0.05);
  EXPECT_NE(ChordDepthFit::Reached, fit);
  EXPECT_EQ(0.5, s.R2) << "stopped where it was";
  EXPECT_TRUE(std::isfinite(ChordDepth));
}

TEST_F(SpinChords, OpensOnTheMidSectionWithTwoSectorsAndKeepsTheLengthsTogether) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("50%", EditText(f, "EditL1"));
        EXPECT_EQ("50%", EditText(f, "EditL2"));
        EXPECT_EQ("50%", EditText(f, "EditR2"));
        EXPECT_FALSE(Child<QWidget>(f, "EditL3")->isVisible());
        EXPECT_FALSE(Child<QWidget>(f, "EditR3")->isVisible());
        // With two sectors the second length is 1 - L1, so its field is shown but cannot be
        // edited.
        EXPECT_FALSE(Child<QWidget>(f, "EditL2")->isEnabled());
        Type(f, "EditL1", "60");
        Click(f, "default");
        EXPECT_EQ(mrNone, f.ModalResult()) << "Enter applies and stays";
        EXPECT_EQ("40%", EditText(f, "EditL2"));
        Type(f, "EditL1", "99.5");
        // The answer is registered before the click because the message comes up while the click
        // is still being handled.
        uitest::AnswerMessage("outside range", mrOk);
        Click(f, "default");
        // The refused 99.5 is replaced by the last value taken, 60%. The next step shows that 99
        // is still accepted.
        EXPECT_EQ("60%", EditText(f, "EditL1"));
        Type(f, "EditL1", "99");
        Click(f, "default");
        Type(f, "EditR2", "201");
        uitest::AnswerMessage("outside range", mrOk);
        Click(f, "Ok");
        EXPECT_EQ(mrNone, f.ModalResult());
        Type(f, "EditR2", "200");
        // An OK that finds a changed field takes the value and keeps the form open; the next one,
        // with nothing left to take, closes it.
        Click(f, "Ok");
        EXPECT_EQ(mrNone, f.ModalResult());
        Click(f, "Ok");
        EXPECT_EQ(mrOk, f.ModalResult());
      },
      "TchordsDia");
  EXPECT_TRUE(RunSpinChordsDia());
  EXPECT_DOUBLE_EQ(0.99, Spinnaker.midShape.L1);
  EXPECT_NEAR(0.01, Spinnaker.midShape.L2, 1e-12);
  EXPECT_DOUBLE_EQ(2, Spinnaker.midShape.R2);
}

TEST_F(SpinChords, ThreeSectorsLimitEachLengthByTheOther) {
  // A value of 0 means three sectors, where L1 and L2 are both free and the third length is what
  // they leave: 1 - 0.5 - 0.3 shows as 20%.
  Spinnaker.ChordSectors = 0;
  Spinnaker.midShape.L2 = 0.3;
  Spinnaker.midShape.L1 = 0.5;
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QWidget>(f, "EditL3")->isVisible());
    EXPECT_TRUE(Child<QWidget>(f, "EditL2")->isEnabled());
    EXPECT_EQ("20%", EditText(f, "EditL3"));
    // With L2 at 30%, 71 would bring the two lengths to 101% of the half girth.
    Type(f, "EditL1", "71");
    uitest::AnswerMessage("outside range", mrOk);
    Click(f, "default");
    Type(f, "EditL1", "40");
    Click(f, "default");
    EXPECT_EQ("30%", EditText(f, "EditL3"));
    Type(f, "EditL2", "20");
    Click(f, "default");
    EXPECT_EQ("40%", EditText(f, "EditL3"));
    // One OK is enough here, since the default button has already taken the typed values.
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunSpinChordsDia());
  EXPECT_EQ(1u, uitest::ShownMessages().size());
  EXPECT_DOUBLE_EQ(0.4, Spinnaker.midShape.L1);
  EXPECT_DOUBLE_EQ(0.2, Spinnaker.midShape.L2);
}

TEST_F(SpinChords, PagesAndTheSketchChooseTheSectionAndCancelRestoresAllThree) {
  // A copy taken before the dialog changes the mid section to 30, the foot to 80 and the head to
  // 10, so that Cancel has something to undo in all three.
  const SpinnakerRecord before = Spinnaker;
  uitest::Answer([](Form& f) {
    Type(f, "EditR2", "30");
    Click(f, "default");
    uitest::PressKey(&f, Qt::Key_PageDown);
    EXPECT_EQ("70%", EditText(f, "EditR2")) << "the foot";
    Type(f, "EditR2", "80");
    Click(f, "default");
    uitest::PressKey(&f, Qt::Key_PageDown);
    EXPECT_EQ("80%", EditText(f, "EditR2")) << "nothing below the foot";
    uitest::PressKey(&f, Qt::Key_PageUp);
    // Two steps up from the foot pass the mid section and reach the head.
    uitest::PressKey(&f, Qt::Key_PageUp);
    EXPECT_EQ("20%", EditText(f, "EditR2")) << "the head";
    uitest::PressKey(&f, Qt::Key_PageUp);
    EXPECT_EQ("20%", EditText(f, "EditR2"));
    PressInSketch(f, 45);
    // The 30% typed before the first page change is still there, so moving between sections keeps
    // what was applied.
    EXPECT_EQ("30%", EditText(f, "EditR2")) << "the mid section";
    PressInSketch(f, 78);
    EXPECT_EQ("20%", EditText(f, "EditR2"));
    Type(f, "EditR2", "10");
    Click(f, "default");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpinChordsDia());
  for (auto shape :
       {&SpinnakerRecord::headShape, &SpinnakerRecord::midShape, &SpinnakerRecord::footShape})
    EXPECT_EQ((before.*shape).R2, (Spinnaker.*shape).R2);
}

TEST_F(SpinChords, TheDepthButtonAsksAndReportsALimit) {
  uitest::Answer([](Form& f) {
    // The depth question is a second form opened from inside the first, so its handler is
    // registered before the Depth button is clicked.
    uitest::Answer([](Form& ask) {
      auto& d = dynamic_cast<TGetReal&>(ask);
      // The question opens with the present depth as a percentage; find returning 0 means the text
      // starts with its whole part.
      EXPECT_EQ(0u, d.Edit1->text().toStdString().find(
                        std::to_string(int(std::floor(ChordDepth * 100)))));
      Type(d.Edit1, "1");
      d.OK->click();
      d.OK->click();
    });
    uitest::AnswerMessage("depth is too small", mrOk);
    Click(f, "Depth");
    // A depth of 1% is out of reach, so the fit stops with R2 at its lower limit of 0.01, shown as
    // 1%. That value is kept when the dialog closes with OK.
    EXPECT_EQ("1%", EditText(f, "EditR2"));
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunSpinChordsDia());
  EXPECT_EQ(0.01, Spinnaker.midShape.R2);
  EXPECT_EQ(1u, uitest::ShownMessages().size());
}

} // namespace
