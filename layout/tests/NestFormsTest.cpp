/*
 * Checks the question asked before nest panels are made, first through the function that asks it
 * and then through the nesting command. Queued answers work the form while it is open. Yes writes
 * the choices back to the caller's variables or the preference, and No leaves them as they were.
 * The command shows the nest window either way and refreshes the nest only after Yes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutVariants.h"
#include "layout/NestForms.h"
#include "layout/PanelsToNest.h"
#include "platform/testing/ModalDriver.h"
#include "sail/ProgramVariants.h"
#include "testing/FormControls.h"

using testsupport::Child;
using testsupport::Click;

namespace {

// Holds the four values that the question reads as its starting state and writes back on Yes; the
// defaults tick patches, warp and fan seams.
struct Choices {
  uint8_t generate = 1, weave = 1, markBase = 0, fanSeams = 1;
  bool Ask(bool patchesExist) {
    return AskGenerateNesting(patchesExist, generate, weave, markBase, fanSeams);
  }
};

TEST(CreateNest, NewPanelsWritesTheChoicesBack) {
  uitest::ResetModalDriver();
  Choices c;
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TCreateNest&>(f);
        EXPECT_TRUE(d.CreatePatches->isEnabled());
        EXPECT_TRUE(d.CreatePatches->isChecked());
        EXPECT_TRUE(d.Warp->isChecked());
        EXPECT_FALSE(d.MarkBase->isChecked());
        EXPECT_TRUE(d.FanSeams->isChecked());
        EXPECT_FALSE(d.RadioGroup1->isHidden());
        // Choosing Fill is what brings weave back as 0; Warp stands for 1.
        d.Fill->setChecked(true);
        d.MarkBase->setChecked(true);
        // Leaving patches out hides their options.
        Click(f, "CreatePatches");
        EXPECT_TRUE(d.RadioGroup1->isHidden());
        EXPECT_TRUE(d.MarkBase->isHidden());
        EXPECT_TRUE(d.FanSeams->isHidden());
        Click(f, "Yes");
      },
      "TCreateNest");
  EXPECT_TRUE(c.Ask(true));
  EXPECT_EQ(0, c.generate);
  EXPECT_EQ(0, c.weave);
  EXPECT_EQ(1, c.markBase);
  // Hiding an option does not clear it: the fan seams keep their 1, and the base mark ticked
  // before hiding is still written.
  EXPECT_EQ(1, c.fanSeams);
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST(CreateNest, NoChangesNothingAndASailWithoutPatchesCannotMakeThem) {
  uitest::ResetModalDriver();
  Choices c;
  c.weave = 0;
  uitest::Answer([](platform::Form& f) {
    auto& d = static_cast<TCreateNest&>(f);
    EXPECT_TRUE(d.Fill->isChecked());
    d.Warp->setChecked(true);
    Click(f, "No");
  });
  EXPECT_FALSE(c.Ask(true));
  EXPECT_EQ(1, c.generate);
  // Warp was chosen on the form, but No discards it and weave stays 0.
  EXPECT_EQ(0, c.weave);

  uitest::Answer([](platform::Form& f) {
    auto& d = static_cast<TCreateNest&>(f);
    EXPECT_FALSE(d.CreatePatches->isEnabled());
    EXPECT_FALSE(d.CreatePatches->isChecked());
    EXPECT_TRUE(d.RadioGroup1->isHidden());
    Click(f, "Yes");
  });
  EXPECT_TRUE(c.Ask(false));
  // Generate went in as 1 and comes back 0, because without patches the box is unticked and
  // disabled.
  EXPECT_EQ(0, c.generate);
  EXPECT_EQ(0, c.weave);
}

} // namespace

namespace {

TEST(CreateNest, TheNestingCommandRebuildsTheNestOnlyOnNewPanels) {
  uitest::ResetModalDriver();
  // Static, so that the lambdas below can use it without a capture.
  static std::vector<std::string> calls;
  calls.clear();
  NestHandOverLink saved = NestHandOver;
  NestHandOver.show = [] { calls.push_back("show"); };
  NestHandOver.refreshAfterLoad = [](bool, bool) { calls.push_back("refresh"); };
  // No design panels: the window only.
  NestingCommand();
  EXPECT_EQ(std::vector<std::string>{"show"}, calls);

  PanelGroupRec group;
  // One design panel is enough to make the command ask its question.
  NewPanel(2, group);
  GenerateWeave.set(1);
  calls.clear();
  uitest::Answer([](platform::Form& f) {
    static_cast<TCreateNest&>(f).Fill->setChecked(true);
    Click(f, "No");
  });
  NestingCommand();
  EXPECT_EQ(std::vector<std::string>{"show"}, calls);
  EXPECT_EQ(1, GenerateWeave.get());

  calls.clear();
  uitest::Answer([](platform::Form& f) {
    static_cast<TCreateNest&>(f).Fill->setChecked(true);
    Click(f, "Yes");
  });
  NestingCommand();
  // The real links go back before the checks, so a failed check cannot leave the recording ones
  // installed.
  NestHandOver = saved;
  EXPECT_EQ((std::vector<std::string>{"show", "refresh"}), calls);
  EXPECT_EQ(0, GenerateWeave.get());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

} // namespace
