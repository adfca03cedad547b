/*
 * Drives the layout dialogs without a user. A test queues its answers first, because the call that
 * opens a form runs it modally; each answer then types and clicks on the live form, and the test
 * checks the returned value and the global layout state. Answers are used in the order queued, and
 * one form's answer can queue the replies to messages or forms that its own clicks bring up. In
 * the edit dialogs the first OK after typing applies the value, and a second one closes the form.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <utility>
#include <vector>

#include "core/MessagesForms.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutForms.h"
#include "platform/testing/ModalDriver.h"
#include "sail/Battens.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

// The forms installed as the build's dialogs for the life of a test, millimetres shown.
class LayoutFormsTest : public ::testing::Test {
protected:
  // The driver is reset first, so that nothing queued by an earlier test answers this one's forms.
  // The two display preferences are zeroed because the numbers typed and expected depend on them.
  void SetUp() override {
    uitest::ResetModalDriver();
    old = InstallLayoutDialogs(&LayoutForms());
    percent = PercentDisplay.get();
    unit = LengthUnit.get();
    PercentDisplay.set(0);
    LengthUnit.set(0);
    sailtest::DefaultSailOfType(SailTypeJib);
  }
  void TearDown() override {
    InstallLayoutDialogs(old);
    PercentDisplay.set(percent);
    LengthUnit.set(unit);
    // An answer still queued means that a form or message the test counted on did not come up.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  LayoutDialogs* old = nullptr;
  uint8_t percent = 0, unit = 0;
};

TEST_F(LayoutFormsTest, TheChooserShowsTheStoredCodeAndStoresThePressedOne) {
  // Code 16 leaves no button pressed when the chooser opens, which sets up the case of OK without
  // a choice.
  LayoutCodePref.set(16);
  uitest::Answer([](platform::Form& f) {
    for (int i = 0; i < LayoutButtonCount; ++i)
      EXPECT_FALSE(static_cast<TPanelSelDia&>(f).Buttons[i]->isChecked()) << i;
    Click(f, "OK");
  });
  EXPECT_FALSE(SelectPanelLayout()); // no button down: no layout
  LayoutCodePref.set(1);
  uitest::Answer([](platform::Form& f) {
    EXPECT_TRUE(Child<QPushButton>(f, "Layout1")->isChecked());
    Click(f, "Layout6");
    Click(f, "OK");
  });
  EXPECT_TRUE(SelectPanelLayout());
  EXPECT_EQ(6, LayoutCodePref.get());
  uitest::Answer([](platform::Form& f) {
    QPushButton* b = Child<QPushButton>(f, "Layout19");
    // The double click alone picks and accepts: this answer presses no OK, yet the call returns
    // true and 19 is stored.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &dbl);
  });
  EXPECT_TRUE(SelectPanelLayout());
  EXPECT_EQ(19, LayoutCodePref.get());
}

TEST_F(LayoutFormsTest, TurnoversWithInnerSeamsFollowingTheOuterOnes) {
  PanelLayout.turnovers = TurnoverSettings{};
  PanelLayout.turnovers.innerSeams = 1;
  // The luff is not edited in the dialog, so its own inner value, 7, must come out in use while
  // the leech's inner value follows the typed 25.
  PanelLayout.turnovers.luffInner = 7;
  InnerSeamsWithTurnovers.set(1);
  uitest::Answer([](platform::Form& f) {
    EXPECT_TRUE(Child<QLineEdit>(f, "leechIn")->isVisible());
    Type(f, "leechOut", "25");
    Click(f, "OK"); // applies the edit and stays open
    EXPECT_EQ("25", Child<QLineEdit>(f, "leechIn")->text().toStdString().substr(0, 2));
    Click(f, "OK");
  });
  EXPECT_TRUE(EditTurnovers());
  // The fixture restores only the two display preferences, so this one is switched off here.
  InnerSeamsWithTurnovers.set(0);
  EXPECT_EQ(25, PanelLayout.turnovers.leechOuter);
  EXPECT_EQ(25, PanelLayout.turnovers.leechInnerInUse);
  EXPECT_EQ(7, PanelLayout.turnovers.luffInnerInUse);
  EXPECT_EQ(1, PanelLayout.status.modified);
}

TEST_F(LayoutFormsTest, TheCrossCutDialogInMitreModeHidesTheTwistControls) {
  PanelGroupRec g;
  bool changed = false;
  uitest::Answer([](platform::Form& f) {
    EXPECT_FALSE(Child<QPushButton>(f, "WithTwist")->isVisible());
    EXPECT_FALSE(Child<QCheckBox>(f, "ShelfFoot")->isVisible());
    EXPECT_EQ("above mitre", Child<QLabel>(f, "LabelAbove")->text().toStdString());
    Type(f, "EditRotateHead", "15");
    Click(f, "OK");
    Click(f, "OK");
  });
  EXPECT_TRUE(CurrentLayoutDialogs().Cross(g, false, true, changed));
  EXPECT_TRUE(changed);
  EXPECT_NEAR(45, g.angleLimit, 1e-9); // shown 15 is stored 45
}

TEST_F(LayoutFormsTest, TheCrossCutMiddleDialogRefuses81Panels) {
  PanelGroupRec g;
  bool changed = false;
  uitest::Answer([](platform::Form& f) {
    EXPECT_EQ("cross-cut", f.windowTitle().toStdString());
    // The reply to the message is queued before the OK that raises it. The refusal of 81 leaves
    // the form open, so the same answer can go on to type 3.
    uitest::AnswerMessage("outside range");
    Type(f, "EditNum", "81");
    Click(f, "OK");
    Type(f, "EditNum", "3");
    Click(f, "OK");
    Click(f, "OK");
  });
  EXPECT_TRUE(CurrentLayoutDialogs().CrossMid(g, changed));
  EXPECT_EQ(3, g.number);
}

TEST_F(LayoutFormsTest, TwistSeamsAddedInTheDialogMakeTheirPanels) {
  // With percentages shown, the typed -50 is stored as the fraction -0.5.
  PercentDisplay.set(1);
  // Starting without seams makes the build open two forms, the horizontal one and then the twist
  // seams, and the two answers below are queued in that order.
  FreeTwistSeams();
  uitest::Answer([](platform::Form& f) {
    EXPECT_EQ("horizontal", f.windowTitle().toStdString());
    Click(f, "OK");
  });
  uitest::Answer([](platform::Form& f) {
    EXPECT_EQ("Twist seams", f.windowTitle().toStdString());
    EXPECT_FALSE(Child<QLineEdit>(f, "EditLuff")->isEnabled()); // the head node
    EXPECT_FALSE(Child<QPushButton>(f, "Delete")->isVisible());
    Click(f, "Add");
    Click(f, "Add");
    // Two added seams and the head node make three. Spacing them evenly puts the middle one at 2/3
    // on the leech, and the edit that follows moves only the last.
    Click(f, "Evenly");
    uitest::AnswerMessage("outside range");
    Type(f, "EditLeech", "-51");
    Click(f, "OK"); // refused: the dialog stays
    Type(f, "EditLeech", "-50");
    Click(f, "OK");
    Click(f, "OK");
  });
  BuildPanelLayout(0);
  std::vector<double> leech;
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
    leech.push_back(q->leech);
  ASSERT_EQ(3u, leech.size());
  EXPECT_NEAR(2.0 / 3, leech[1], 1e-9);
  EXPECT_NEAR(-0.5, leech[2], 1e-6);
  int twist = 0;
  // The comparison adds 1 for each twist panel; the three seams give three such panels.
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    twist += p->kind == KindTwist;
  EXPECT_EQ(3, twist);
}

// Takes the luff and leech fractions in list order, so that two placements can be compared as
// whole vectors, order included.
std::vector<std::pair<double, double>> SeamFractions() {
  std::vector<std::pair<double, double>> v;
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
    v.emplace_back(q->luff, q->leech);
  return v;
}

TEST_F(LayoutFormsTest, BattensReplaceTheSeamsWithOneSeamPerBattenOnceConfirmed) {
  sailtest::DefaultSailOfType(SailTypeMain);
  InstallBattens(4, false);
  PrepareSailModel();
  BuildLuffCurve(0);
  BuildLeechCurve();
  FreeTwistSeams();
  PanelLayout.twistSeams = NewTwistSeam();
  // The list now holds two seams, the count that must survive the cancelled question.
  AddTwistSeamAfter(PanelLayout.twistSeams);
  TwistDialogInput input;
  input.luffLength = input.leechLength = 1000;
  // Cancelled at the question: the seams stay.
  Layout.layoutCode = 0;
  bool changed = false;
  uitest::Answer([](platform::Form& f) {
    EXPECT_TRUE(Child<QPushButton>(f, "Battens")->isVisible());
    uitest::AnswerMessage("Remove current seams and replace them with seams at battens",
                          platform::mrCancel);
    Click(f, "Battens");
    Click(f, "OK");
  });
  EXPECT_TRUE(CurrentLayoutDialogs().Twist(input, changed));
  // The return value reports the OK and the flag reports an edit, so a cancelled replacement gives
  // true with the flag still false.
  EXPECT_FALSE(changed);
  EXPECT_EQ(2u, SeamFractions().size());
  // Confirmed, 50 mm below each batten.
  Layout.layoutCode = 18;
  uitest::Answer([](platform::Form& f) {
    uitest::AnswerMessage("Remove current seams", platform::mrOk);
    // Queued inside the outer answer because the Battens click brings up both the question and
    // this distance form, and both are finished before that click returns.
    uitest::Answer([](platform::Form& g) {
      TGetReal& d = static_cast<TGetReal&>(g);
      EXPECT_EQ("distance below batten", d.Label1->text().toStdString());
      Type(d.Edit1, "50");
      d.OK->click();
      d.OK->click();
    });
    Click(f, "Battens");
    // The lowest seam is the one being edited.
    EXPECT_TRUE(Child<QLineEdit>(f, "EditLuff")->isEnabled());
    Click(f, "OK");
  });
  EXPECT_TRUE(CurrentLayoutDialogs().Twist(input, changed));
  EXPECT_TRUE(changed);
  const auto made = SeamFractions();
  // Placing the seams directly with the same 50 must give the same fractions, which shows that the
  // typed distance reached the placement. Four battens give five seams, one more than the battens.
  PlaceSeamsAtBattens(50);
  EXPECT_EQ(SeamFractions(), made);
  EXPECT_EQ(5u, made.size());
}

TEST_F(LayoutFormsTest, TheBattensButtonOnlyForWholeSailTwistLayoutsWithBattens) {
  sailtest::DefaultSailOfType(SailTypeMain);
  struct Case {
    uint8_t code;
    int battens;
    bool shown;
  };
  // Codes 0 and 18 show the button when there are battens, codes 1 and 12 hide it in spite of
  // them, and code 0 hides it when there are none.
  const Case cases[] = {{0, 4, true}, {18, 4, true}, {1, 4, false}, {12, 4, false}, {0, 0, false}};
  for (const Case& c : cases) {
    // Code and batten count are packed into one number for the failure trace: code 18 with 4
    // battens reads 184.
    SCOPED_TRACE(int(c.code) * 10 + c.battens);
    if (c.battens > 0)
      InstallBattens(c.battens, false);
    else
      Sail.battenCount = 0;
    PrepareSailModel();
    FreeTwistSeams();
    // Each case starts from a single fresh seam, so the dialog has one to edit.
    PanelLayout.twistSeams = NewTwistSeam();
    Layout.layoutCode = c.code;
    const bool shown = c.shown;
    uitest::Answer([shown](platform::Form& f) {
      EXPECT_EQ(shown, Child<QPushButton>(f, "Battens")->isVisible());
      Click(f, "Cancel");
    });
    bool changed = false;
    TwistDialogInput input;
    CurrentLayoutDialogs().Twist(input, changed);
  }
}

} // namespace
