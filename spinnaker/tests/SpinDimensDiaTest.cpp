/*
 * Checks the two dialogs that edit the spinnaker's main dimensions and its girth positions. A test
 * registers a handler with uitest::Answer, runs the dialog, and the handler types into fields and
 * clicks buttons while the call is still waiting; afterwards the test reads the global Spinnaker
 * record and the modified mark. The first OK takes changed fields and a later one closes the form,
 * while a value out of range brings a message and leaves the record as it was. Lengths may be
 * shown in millimetres or as percentages, depending on the global PercentDisplay.
 */
#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>

#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinDimensDia.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/SpinDialogTestUtil.h"
#include "spinnaker/tests/SpinTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using platform::mrOk;
using spintest::EditText;
using spintest::Shown;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class SpinDimensDia : public ::testing::Test {
protected:
  // The old curves go before the record is made anew, and the new ones are prepared after it. The
  // modified mark is cleared last, so that a test sees just what its dialog sets.
  void SetUp() override {
    sailtest::ShowMillimetres(2);
    KillSpinSplines();
    NewSpinnaker();
    PrepareSpinSplines();
    SpinState.docStatus.modified = 0;
  }
};

// Compares exactly, without a tolerance: Cancel is expected to put the stored numbers back, not to
// calculate them again.
bool SameChords(const ChordShape& a, const ChordShape& b) {
  return a.R2 == b.R2 && a.R3 == b.R3 && a.L1 == b.L1 && a.L2 == b.L2;
}

TEST_F(SpinDimensDia, ANewSpinnakerShowsItsDefaults) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Dimensions", f.windowTitle().toStdString());
        // Head-Luff is stored as a share of the luff: 55% of 9000 shows as 4950mm.
        const std::pair<const char*, const char*> fields[] = {
            {"EditLuff", "9000mm"},       {"EditHeadLuff", "4950mm"}, {"EditMidGirth", "6000mm"},
            {"EditFootGirth", "6000mm"},  {"EditHeadControl", "55%"}, {"EditFootControl", "50%"},
            {"EditLowerGirth", "6000mm"},
        };
        for (auto [name, text] : fields)
          EXPECT_EQ(text, EditText(f, name)) << name;
        for (auto [name, degrees] : {std::pair{"EditHeadEntry", "120"},
                                     {"EditFootEntry", "160"},
                                     {"EditFootRotate", "5"},
                                     {"EditHeadRotate", "10"}})
          EXPECT_EQ(0u, EditText(f, name).find(degrees)) << name << " " << EditText(f, name);
        EXPECT_FALSE(Child<QAbstractButton>(f, "LowerGirth")->isChecked());
        EXPECT_FALSE(Shown(f, "EditLowerGirth"));
        EXPECT_TRUE(Child<QAbstractButton>(f, "ChordSectors2")->isChecked());
        EXPECT_EQ("mm", Child<QAbstractButton>(f, "Units")->text().toStdString());
        Click(f, "Units");
        EXPECT_EQ("55%", EditText(f, "EditHeadLuff")) << "the percent display";
        EXPECT_EQ("9000mm", EditText(f, "EditLuff"));
        // Switched back because the display choice is global and outlives the dialog, even one
        // closed with Cancel.
        Click(f, "Units");
        Click(f, "Cancel");
      },
      "TSDimensDia");
  EXPECT_FALSE(RunSpinDimensDia());
  EXPECT_EQ(0, PercentDisplay.get());
}

TEST_F(SpinDimensDia, ValuesOutsideTheirRangesAreRefusedAndTheLimitsTaken) {
  struct Case {
    const char* field;
    const char* refused;
    const char* accepted;
    // A pointer to the member lets one loop check whichever dimension the case names. The stored
    // number may differ from the typed one: 10 in a percentage field is kept as 0.1.
    double SpinnakerRecord::*value;
    double stored;
  } const cases[] = {
      {"EditLuff", "0", "1", &SpinnakerRecord::Luff, 1},
      {"EditLuff", "60000", "50000", &SpinnakerRecord::Luff, 50000},
      {"EditHeadEntry", "5", "180", &SpinnakerRecord::HeadEntry, 180},
      {"EditFootRotate", "-60", "-50", &SpinnakerRecord::FootRotate, -50},
      {"EditHeadControl", "5", "10", &SpinnakerRecord::HeadControl, 0.1},
      {"EditFootControl", "95", "90", &SpinnakerRecord::FootControl, 0.9},
  };
  // Shows shares as percentages, so that the 95 and 90 typed into Head-Luff further down are read
  // as percentages and not as lengths.
  PercentDisplay.set(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.refused);
    const double before = Spinnaker.*c.value;
    uitest::Answer([&](Form& f) {
      const std::string shown = EditText(f, c.field);
      Type(f, c.field, c.refused);
      Click(f, "Ok");
      EXPECT_EQ(mrNone, f.ModalResult());
      EXPECT_EQ(shown, EditText(f, c.field)) << "the stored value again";
      EXPECT_EQ(before, Spinnaker.*c.value);
      Type(f, c.field, c.accepted);
      Click(f, "Ok");
      EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK only takes the value";
      Click(f, "Ok");
      EXPECT_EQ(mrOk, f.ModalResult());
    });
    uitest::AnswerMessage("outside range", platform::mrOk);
    // The list of shown messages grows over the cases, so its length beforehand is what the single
    // new message is counted from.
    const size_t messages = uitest::ShownMessages().size();
    EXPECT_TRUE(RunSpinDimensDia());
    EXPECT_EQ(messages + 1, uitest::ShownMessages().size());
    EXPECT_NEAR(c.stored, Spinnaker.*c.value, 1e-12);
    EXPECT_EQ(1, SpinState.docStatus.modified);
  }
  // Head-Luff is checked on its percentage, whatever the display shows.
  uitest::Answer([](Form& f) {
    Type(f, "EditHeadLuff", "95");
    Click(f, "Ok");
    Type(f, "EditHeadLuff", "90");
    Click(f, "Ok");
    Click(f, "Ok");
  });
  uitest::AnswerMessage("outside range", platform::mrOk);
  EXPECT_TRUE(RunSpinDimensDia());
  EXPECT_DOUBLE_EQ(0.9, Spinnaker.HeadLuff);
}

TEST_F(SpinDimensDia, HeadLuffIsAShareOfTheLuffAsThePassLeavesIt) {
  uitest::Answer([](Form& f) {
    Type(f, "EditLuff", "10000");
    Click(f, "Ok");
    // The stored share of 0.55 is kept when the luff changes, so the length becomes 10000 * 0.55 =
    // 5500.
    EXPECT_EQ("5500mm", EditText(f, "EditHeadLuff")) << "the share stays, the length follows";
    Type(f, "EditLuff", "8000");
    // Both fields change before one OK, so the luff has to be taken first: 4000 of the new 8000 is
    // 0.5, while against the old 10000 it would be 0.4.
    Type(f, "EditHeadLuff", "4000");
    Click(f, "Ok");
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunSpinDimensDia());
  EXPECT_EQ(8000, Spinnaker.Luff);
  EXPECT_DOUBLE_EQ(0.5, Spinnaker.HeadLuff);
}

TEST_F(SpinDimensDia, TwoChordSectorsCloseTheThirdArcAndCancelRestoresAll) {
  // Three sectors whose lengths do not add up to 1 in their first two arcs, so that switching to
  // two sectors visibly changes L2 in each section, for example from 0.2 to 0.7 at the head.
  Spinnaker.ChordSectors = 0;
  Spinnaker.headShape.L1 = 0.3;
  Spinnaker.headShape.L2 = 0.2;
  Spinnaker.midShape.L1 = 0.4;
  Spinnaker.midShape.L2 = 0.3;
  Spinnaker.footShape.L1 = 0.6;
  Spinnaker.footShape.L2 = 0.1;
  const SpinnakerRecord before = Spinnaker;
  bool fitted = false;
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QAbstractButton>(f, "ChordSectors3")->isChecked());
    Click(f, "ChordSectors2");
    EXPECT_EQ(1, Spinnaker.ChordSectors);
    for (const ChordShape* s : {&Spinnaker.headShape, &Spinnaker.midShape, &Spinnaker.footShape})
      EXPECT_DOUBLE_EQ(1 - s->L1, s->L2);
    Click(f, "ChordSectors3");
    EXPECT_EQ(0, Spinnaker.ChordSectors);
    EXPECT_DOUBLE_EQ(0.7, Spinnaker.headShape.L2) << "three sectors leave the lengths";
    Click(f, "ChordSectors2");
    Type(f, "EditMidGirth", "7000");
    // Takes the new girth into the record, which gives Cancel a changed dimension to undo as well
    // as the sector choice.
    Click(f, "Ok");
    Click(f, "LowerGirth");
    Click(f, "Flatten");
    Click(f, "Cancel");
  });
  // The flattened window comes up from inside the dimensions dialog.
  uitest::Answer([&](Form& f) {
    // Read while the flattened window is up, because the Cancel that follows undoes the fit.
    fitted = !SpinState.rescaleNeeded;
    EXPECT_EQ("Flattened", f.windowTitle().toStdString());
    f.SetModalResult(platform::mrCancel);
  });
  BindDesignModel(&SpinnakerDesignModel());
  // Set by hand, so that finding it cleared inside the flattened window proves that Flatten ran
  // the fit.
  SpinState.rescaleNeeded = true;
  EXPECT_FALSE(RunSpinDimensDia());
  EXPECT_TRUE(fitted) << "Flatten fits the spinnaker first";
  EXPECT_EQ(0, SpinState.docStatus.modified);
  EXPECT_EQ(0, Spinnaker.ChordSectors);
  EXPECT_EQ(0, Spinnaker.UseLowerGirth);
  EXPECT_EQ(6000, Spinnaker.MidGirth);
  // Cancel has to bring back the third arcs too. They could not be worked out from the two sector
  // shapes, whose L2 had been overwritten.
  EXPECT_TRUE(SameChords(before.headShape, Spinnaker.headShape));
  EXPECT_TRUE(SameChords(before.midShape, Spinnaker.midShape));
  EXPECT_TRUE(SameChords(before.footShape, Spinnaker.footShape));
  EXPECT_EQ(before.headPoint.y, Spinnaker.headPoint.y) << "the fit is undone";
  EXPECT_EQ(before.footCentre.y, Spinnaker.footCentre.y);
  EXPECT_EQ(before.midCentre.z, Spinnaker.midCentre.z);
}

TEST_F(SpinDimensDia, UntickingLowerGirthHidesItsFieldAndKeepsTheValue) {
  Spinnaker.UseLowerGirth = 1;
  Spinnaker.LowerGirth = 5500;
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Shown(f, "EditLowerGirth"));
    EXPECT_EQ("5500mm", EditText(f, "EditLowerGirth"));
    Click(f, "LowerGirth");
    EXPECT_FALSE(Shown(f, "EditLowerGirth"));
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunSpinDimensDia());
  EXPECT_EQ(0, Spinnaker.UseLowerGirth);
  // The tick decides whether the lower girth is used; the length survives, so ticking it again
  // would find 5500.
  EXPECT_EQ(5500, Spinnaker.LowerGirth);
}

// Gives the girth dialog a test suite name of its own with the same preparation.
class SpinGirthDia : public SpinDimensDia {};

TEST_F(SpinGirthDia, PositionsWithinTheirRangesAndCancelKeepsAll) {
  PercentDisplay.set(1);
  struct Case {
    const char* text;
    bool accepted;
  } const cases[] = {{"5", true}, {"99.99", true}, {"4", false}, {"100", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Mode 0 shows the luff field as well, so both positions can be typed in one pass. Set again
    // for each case together with the two positions, since an accepted case changes them.
    Spinnaker.girthMode = 0;
    Spinnaker.girthLeechPos = 0.5;
    Spinnaker.girthLuffPos = 0.5;
    uitest::Answer([&](Form& f) {
      EXPECT_EQ("girth", f.windowTitle().toStdString());
      EXPECT_TRUE(Shown(f, "EditLuff"));
      Type(f, "editLeech", c.text);
      Type(f, "EditLuff", c.text);
      Click(f, "Ok");
      Click(f, "Ok");
      // Refused values keep the form open through both OK clicks, so the handler has to cancel or
      // the dialog would not return.
      if (!c.accepted) Click(f, "Cancel");
    });
    if (!c.accepted) {
      uitest::AnswerMessage("outside range", platform::mrOk);
      uitest::AnswerMessage("outside range", platform::mrOk);
    }
    EXPECT_EQ(c.accepted, RunSpinGirthDia(9000, 8000));
    // An accepted text is stored as a share, 99.99 as 0.9999; a refused one leaves the 0.5 set
    // above.
    const double stored = c.accepted ? std::stod(c.text) / 100 : 0.5;
    EXPECT_NEAR(stored, Spinnaker.girthLeechPos, 1e-12);
    EXPECT_NEAR(stored, Spinnaker.girthLuffPos, 1e-12);
    EXPECT_EQ(c.accepted ? 1 : 0, SpinState.docStatus.modified);
    // Cleared so that the next case checks its own mark and not the one left by this case.
    SpinState.docStatus.modified = 0;
  }
}

TEST_F(SpinGirthDia, DownCentreChoosesTheCentreEndAndLengthsAreSharesOfTheirReferences) {
  uitest::Answer([](Form& f) {
    EXPECT_FALSE(Shown(f, "EditLuff")) << "a new spinnaker measures at the leech end's height";
    // The two arguments of the dialog are the reference lengths: a leech position of 0.5 on 9000
    // shows 4500mm, and a luff position of 0.5 on 8000 shows 4000mm.
    EXPECT_EQ("4500mm", EditText(f, "editLeech"));
    Click(f, "downCentre");
    EXPECT_TRUE(Shown(f, "EditLuff"));
    EXPECT_EQ("4000mm", EditText(f, "EditLuff"));
    Type(f, "EditLuff", "2000");
    Click(f, "Ok");
    // Hiding and showing the field again must not lose the 2000 already taken, which is stored as
    // 2000 / 8000 = 0.25.
    Click(f, "downCentre");
    EXPECT_FALSE(Shown(f, "EditLuff"));
    Click(f, "downCentre");
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunSpinGirthDia(9000, 8000));
  EXPECT_EQ(0, Spinnaker.girthMode);
  EXPECT_DOUBLE_EQ(0.25, Spinnaker.girthLuffPos);
  EXPECT_DOUBLE_EQ(0.5, Spinnaker.girthLeechPos);

  uitest::Answer([](Form& f) {
    Click(f, "downCentre");
    Type(f, "editLeech", "3000");
    // OK takes the 3000 into the record first, so Cancel has to undo a value already applied and
    // not just discard a typed text.
    Click(f, "Ok");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpinGirthDia(9000, 8000));
  EXPECT_EQ(0, Spinnaker.girthMode);
  EXPECT_DOUBLE_EQ(0.25, Spinnaker.girthLuffPos);
  EXPECT_DOUBLE_EQ(0.5, Spinnaker.girthLeechPos);
}

} // namespace
