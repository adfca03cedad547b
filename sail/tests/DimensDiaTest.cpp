/*
 * Drives the dimensions dialog through its controls and checks what reaches the global Sail. A
 * test prepares the sail, queues a handler with uitest::Answer and then calls RunDimensDia; the
 * handler runs while the dialog is open, so whatever it needs must be queued before that call.
 * Replies to message boxes are queued in the same way. An OK after an edit applies the typed value
 * and leaves the dialog open, and a further OK closes it, which explains the paired clicks. Tests
 * that change the sail end with a recalculation and file round trip.
 */
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/Battens.h"
#include "sail/DimensDia.h"
#include "sail/SailModel.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNo;
using platform::mrNone;
using platform::mrOk;
using sailtest::DefaultSailOfType;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class DimensDia : public ::testing::Test {
protected:
  // Expected texts such as "10307.76mm" depend on this unit and its two decimals.
  void SetUp() override { sailtest::ShowMillimetres(2); }
};

// Reads an edit or a label by name. The edit is tried first, and a null from findChild leads on to
// the label, so one helper serves both kinds.
std::string Text(Form& f, const char* name) {
  if (auto* e = f.findChild<QLineEdit*>(name)) return e->text().toStdString();
  return Child<QLabel>(f, name)->text().toStdString();
}
// isVisible is true only while the parents are visible too, so this has to be asked from inside
// the handler, with the dialog open.
bool Shown(Form& f, const char* name) {
  return Child<QWidget>(f, name)->isVisible();
}

TEST_F(DimensDia, JibLuffIsAFactorOfTheForestayAndTheFirstOkOnlyApplies) {
  DefaultSailOfType(SailTypeJib);
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Dimensions", f.windowTitle().toStdString());
        EXPECT_EQ("10307.76mm", Text(f, "LuffEdit"));
        EXPECT_EQ("mm", Child<QPushButton>(f, "Units")->text().toStdString());
        Type(f, "LuffEdit", "10000mm");
        Click(f, "Ok");
        EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK applies the typed luff";
        EXPECT_EQ("10000mm", Text(f, "LuffEdit"));
        Click(f, "Ok");
        EXPECT_EQ(mrOk, f.ModalResult());
      },
      "TDimensDia");
  EXPECT_TRUE(RunDimensDia());
  // The typed luff is stored as a factor and luffLength itself stays put: 10000 / 10307.764 is
  // about 0.9701. The tolerance allows for the rounding of displayed text.
  EXPECT_NEAR(10000 / 10307.764064, Sail.luffFactor, 1e-6);
  EXPECT_NEAR(10307.764064, Sail.luffLength, 1e-5);
  EXPECT_EQ(1, Sail.docStatus.modified);
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(DimensDia, LPModeEditsTheLPWithinAShareOfJ) {
  DefaultSailOfType(SailTypeJib);
  uitest::Answer([](Form& f) {
    EXPECT_EQ("Foot", Text(f, "footLabel"));
    Click(f, "LPIcon");
    EXPECT_EQ("Lp", Text(f, "footLabel"));
    EXPECT_EQ("4000mm", Text(f, "FootEdit")) << "dims[1]";
    // 7600 is above the upper limit and 24 is below the lower one, so both are refused with a
    // message and the dialog stays open. 7500, typed next, equals the upper limit and is accepted,
    // which shows that the limit is inclusive.
    Type(f, "FootEdit", "7600");
    Click(f, "Ok");
    Type(f, "FootEdit", "24");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult());
    Type(f, "FootEdit", "7500");
    Click(f, "Ok");
    Click(f, "Ok");
  });
  // One reply for each refused value, queued before the dialog runs.
  uitest::AnswerMessage("outside range");
  uitest::AnswerMessage("outside range");
  EXPECT_TRUE(RunDimensDia());
  std::vector<std::string> messages = uitest::ShownMessages();
  ASSERT_EQ(2u, messages.size());
  for (const std::string& m : messages) {
    EXPECT_NE(std::string::npos, m.find("25")) << m;
    EXPECT_NE(std::string::npos, m.find("7500")) << m;
  }
  // The foot edit now writes dims[1], and dims[0], the real foot, must come through untouched.
  EXPECT_EQ(1, Sail.modeFlag);
  EXPECT_EQ(7500, Sail.dims[1]);
  EXPECT_EQ(4000, Sail.dims[0]);
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(DimensDia, BoomDroopIsTheNegatedClewRise) {
  DefaultSailOfType(SailTypeMain);
  Sail.clewUpMode = 1;
  uitest::Answer([](Form& f) {
    EXPECT_EQ("Boom droop", Text(f, "leechLabel"));
    Type(f, "LeechEdit", "100");
    Click(f, "Ok");
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunDimensDia());
  // The dialog shows a droop as a positive number while the sail stores the rise, so 100 typed
  // becomes -100.
  EXPECT_EQ(-100, Sail.dims[3]);
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(DimensDia, GaffAngleThatDoesNotSuitTheAspectRatioIsQuestioned) {
  DefaultSailOfType(SailTypeGaff);
  uitest::Answer([](Form& f) {
    // Ticking this turns the leech edit into an angle edit, so the 15 typed below is a gaff angle
    // and not a length.
    Click(f, "gaffAngle");
    EXPECT_EQ("Gaff Angle", Text(f, "leechLabel"));
    Type(f, "LeechEdit", "15");
    Click(f, "Ok");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult()) << "No keeps the dialog open";
    Click(f, "Cancel");
  });
  // Answering No sends the user back to the dialog, and Cancel then drops the edit. That is why
  // the angle is still 90 and the mode still 0 at the end.
  uitest::AnswerMessage("\"high aspect ratio\" unticked?", mrNo);
  EXPECT_FALSE(RunDimensDia());
  EXPECT_EQ(1u, uitest::ShownMessages().size());
  EXPECT_EQ(90, Sail.gaffAngle);
  EXPECT_EQ(0, Sail.gaffAngleMode);
}

TEST_F(DimensDia, ANewMainsailFootScalesEAndTheBattenLengths) {
  DefaultSailOfType(SailTypeMain);
  // Gives the sail batten lengths to scale; they are saved now because the dialog overwrites them.
  // The array has four places so that it can be indexed from 1 like the records.
  InstallBattens(3, false);
  double lengths[4];
  for (int i = 1; i <= 3; ++i)
    lengths[i] = Sail.battens[i].length;
  // The foot goes from 4000 to 4400, a factor of 1.1, so a rise of -200 becomes -220 and is shown
  // as a droop of 220.
  Sail.dims[3] = -200;
  uitest::Answer([](Form& f) {
    Type(f, "FootEdit", "4400");
    Click(f, "Ok");
    EXPECT_EQ("220mm", Text(f, "LeechEdit")) << "the droop keeps its share of the foot";
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunDimensDia());
  EXPECT_DOUBLE_EQ(4400, Sail.dims[0]);
  // dims[9] follows the foot, and the batten lengths grow by the same factor.
  EXPECT_DOUBLE_EQ(4400, Sail.dims[9]);
  EXPECT_NEAR(-220, Sail.dims[3], 1e-9);
  for (int i = 1; i <= 3; ++i)
    EXPECT_DOUBLE_EQ(lengths[i] * 1.1, Sail.battens[i].length) << i;
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(DimensDia, CancelWritesNothing) {
  DefaultSailOfType(SailTypeMain);
  // A full copy to compare with. The modified flag is cleared so that a write by the dialog would
  // set it again.
  SailRec before = Sail;
  Sail.docStatus.modified = 0;
  uitest::Answer([](Form& f) {
    Type(f, "FootEdit", "4400");
    Type(f, "LuffEdit", "9000");
    // Mode and unit buttons are clicked as well as text typed, since a change of mode could reach
    // the sail without an OK.
    Click(f, "clewIcon");
    Click(f, "Units");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunDimensDia());
  EXPECT_EQ(0, Sail.docStatus.modified);
  for (int k = 0; k < 15; ++k)
    EXPECT_EQ(before.dims[k], Sail.dims[k]) << k;
  EXPECT_EQ(before.luffLength, Sail.luffLength);
  EXPECT_EQ(before.clewUpMode, Sail.clewUpMode);
}

TEST_F(DimensDia, ControlsAndLabelsFollowTheSailTypeAndModes) {
  // One row per combination: the sail state to set, then which groups of controls must be visible,
  // then the expected label texts. Rows with the same type and different modes show what depends
  // on the mode. For example, modeFlag 1 turns "Foot" into "Lp" on a jib but not on a mainsail.
  struct Case {
    uint8_t type, modeFlag, clewUpMode, gaffAngleMode, footAngleMode;
    bool IJ, diagonal, headboard, headAngle, luffIcons, footIcons, leechIcons, gaffBoxes;
    const char *foot, *head, *diagonalLabel, *leech, *luffNote, *leechNote;
  } const cases[] = {
      {SailTypeJib, 0, 0, 0, 0, true, false, false, false, false, true, true, false, "Foot", "Head",
       "Diagonal", "Head-Clew", "", "\"Head-Clew\" is length from Front of head to clew"},
      {SailTypeJib, 1, 1, 0, 0, true, false, false, false, false, true, true, false, "Lp", "Head",
       "Diagonal", "Clew up", "", ""},
      {SailTypeMain, 0, 1, 0, 0, false, false, false, true, false, false, true, false, "Foot",
       "Head", "Diagonal", "Boom droop", "", ""},
      {SailTypeMain, 1, 0, 0, 0, false, false, false, true, false, false, true, false, "Foot",
       "Head", "Diagonal", "Head-Clew", "", "\"Head-Clew\" is length from Front of head to clew"},
      {SailTypeGennaker, 0, 0, 0, 0, true, false, false, false, true, false, true, false, "Foot",
       "Head", "Diagonal", "Leech", "\"luff\" is forestay component of sail",
       "\"Leech\" is length around Leech"},
      {SailTypeGennaker, 1, 1, 0, 0, true, false, false, false, true, false, true, false, "Foot",
       "Head", "Diagonal", "Clew up", "\"luff\" is length around Luff", ""},
      {SailTypeGaff, 0, 0, 0, 0, false, true, false, false, false, false, false, true, "Foot",
       "Gaff", "Diagonal", "Leech", "", "\"Leech\" is length around Leech"},
      {SailTypeGaff, 1, 1, 1, 1, false, true, true, false, false, false, false, true, "Foot",
       "Gaff", "Foot Angle", "Gaff Angle", "", ""},
  };
  for (const Case& c : cases) {
    // The modes are set after this call, because it sets the sail up anew for the row.
    DefaultSailOfType(c.type);
    Sail.modeFlag = c.modeFlag;
    Sail.clewUpMode = c.clewUpMode;
    Sail.gaffAngleMode = c.gaffAngleMode;
    Sail.footAngleMode = c.footAngleMode;
    // Capturing c by reference is sound because the handler runs inside RunDimensDia, before the
    // loop moves on.
    uitest::Answer([&](Form& f) {
      SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " mode " << int(c.modeFlag));
      for (const char* n : {"IEdit", "JEdit", "ILabel", "JLabel"})
        EXPECT_EQ(c.IJ, Shown(f, n)) << n;
      EXPECT_EQ(c.diagonal, Shown(f, "diagonalEdit"));
      EXPECT_EQ(c.headboard, Shown(f, "headboardEdit"));
      EXPECT_EQ(c.headAngle, Shown(f, "headAngleEdit"));
      EXPECT_EQ(c.headAngle, Shown(f, "headAngleLabel"));
      for (const char* n : {"forestayIcon", "luffIcon"})
        EXPECT_EQ(c.luffIcons, Shown(f, n)) << n;
      for (const char* n : {"footIcon", "LPIcon"})
        EXPECT_EQ(c.footIcons, Shown(f, n)) << n;
      for (const char* n : {"leechIcon", "clewIcon"})
        EXPECT_EQ(c.leechIcons, Shown(f, n)) << n;
      for (const char* n : {"highAspect", "gaffAngle", "footAngle"})
        EXPECT_EQ(c.gaffBoxes, Shown(f, n)) << n;
      for (const char* n : {"LuffEdit", "FootEdit", "LeechEdit", "HeadEdit", "Units"})
        EXPECT_TRUE(Shown(f, n)) << n;
      EXPECT_EQ(c.foot, Text(f, "footLabel"));
      EXPECT_EQ(c.head, Text(f, "headLabel"));
      EXPECT_EQ(c.diagonalLabel, Text(f, "DiagonalLabel"));
      EXPECT_EQ(c.leech, Text(f, "leechLabel"));
      EXPECT_EQ(c.luffNote, Text(f, "LuffNote"));
      EXPECT_EQ(c.leechNote, Text(f, "LeechNote"));
      // Lets RunDimensDia return; the row is read without applying anything, hence the false
      // below.
      Click(f, "Cancel");
    });
    EXPECT_FALSE(RunDimensDia());
  }
}

} // namespace
