/*
 * Checks how the dorava hands its design panels to the nest: which panel kinds go over, in what
 * order, and that patches are never asked for. It also drives the dialog that precedes the
 * hand-over. Both tests rely on the dorava's variants being installed by the base fixture, and the
 * nest list and the patch step are globals that the fixture restores.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <gtest/gtest.h>

#include <vector>

#include "core/Panel2D.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "dorava/tests/DoravaSetFixture.h"
#include "layout/Develop.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "testing/FormControls.h"

using layouttest::Group;
using layouttest::StripPanel;
using platform::Form;
using testsupport::Child;
using testsupport::Click;

namespace {

// The nest and the hand-over's patch step put back after the test.
class DoravaNest : public doravatest::DoravaSet {
protected:
  void SetUp() override {
    DoravaSet::SetUp();
    patches_ = NestHandOver.patchesToNest;
  }
  void TearDown() override {
    // The nest list goes first, while the dorava's variants are still installed; the base class
    // takes them out last.
    KillPanelList(NestList);
    NestHandOver.patchesToNest = patches_;
    DoravaSet::TearDown();
  }

  decltype(NestHandOver.patchesToNest) patches_ = nullptr;
};

// Kept outside the test because the counting lambda captures nothing; it is set to zero before
// use.
int PatchCalls = 0;

TEST_F(DoravaNest, OneNestPanelPerDesignPanelAndNeverAPatch) {
  int number = 0;
  for (uint8_t kind : {KindCrossCut, KindVertical, KindTwist, KindRadialHead}) {
    // Each strip starts where the one before it ends: 0.1 to 0.3, 0.3 to 0.5 and so on up to 0.9.
    Panel3D* p = StripPanel({4, 4, 0.1 + 0.2 * number, 0.3 + 0.2 * number, 0, 1}, Group(kind));
    FlattenPanel(p);
    p->number = ++number;
  }
  PatchCalls = 0;
  NestHandOver.patchesToNest = [](char, Panel2D*&, int&, uint8_t) { ++PatchCalls; };
  struct Case {
    bool onlyStripKinds;
    // Newest panel first. With the strip kinds alone, the cross-cut panel 1 and the twist panel 3
    // remain.
    std::vector<int> numbers; // of the nest panels, in list order
  } const cases[] = {{false, {4, 3, 2, 1}}, {true, {3, 1}}};
  for (const Case& c : cases) {
    MakeNestList(c.onlyStripKinds, true, 1);
    std::vector<int> numbers;
    for (Panel2D* p = NestList; p; p = p->next)
      numbers.push_back(p->panelNumber);
    EXPECT_EQ(c.numbers, numbers) << c.onlyStripKinds;
  }
  EXPECT_EQ(0, PatchCalls);
}

TEST_F(DoravaNest, TheGenerateDialogOffersNoPatchesAndTouchesNoChoice) {
  for (const char* button : {"Yes", "No"}) {
    // The answer has to be queued before the call, which does not return until the dialog is
    // closed. That no answer is pending afterwards proves the dialog was opened.
    uitest::Answer(
        [&](Form& f) {
          EXPECT_FALSE(Child<QCheckBox>(f, "CreatePatches")->isVisible());
          EXPECT_FALSE(Child<QGroupBox>(f, "RadioGroup1")->isVisible());
          EXPECT_FALSE(Child<QCheckBox>(f, "MarkBase")->isVisible());
          EXPECT_FALSE(Child<QCheckBox>(f, "FanSeams")->isVisible());
          Click(f, button);
        },
        "TCreateNest");
    // All four start at 1, so a hidden control that wrote its state back as 0 would show, after
    // Yes as well as after No.
    uint8_t generate = 1, weave = 1, markBase = 1, fanSeams = 1;
    EXPECT_EQ(std::string(button) == "Yes",
              AskGenerateNesting(true, generate, weave, markBase, fanSeams));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(1, generate);
    EXPECT_EQ(1, weave);
    EXPECT_EQ(1, markBase);
    EXPECT_EQ(1, fanSeams);
  }
}

} // namespace
