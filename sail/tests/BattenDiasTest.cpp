/*
 * Runs the even-battens and backstay dialogs with scripted users. A test queues a handler with
 * uitest::Answer and then calls the Run function; the handler types and clicks while the dialog is
 * up, and the call returns 1 for OK and 0 for Cancel. The handler has to be queued before the
 * call, which doesn't return until the dialog is closed. Results are read from the reference
 * arguments and from the global Sail, so each table row sets its starting values anew.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/BattenDias.h"
#include "sail/SailModel.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using sailtest::DefaultSailOfType;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class BattenDias : public ::testing::Test {
protected:
  // Expected texts such as "40mm" depend on the display units set here.
  void SetUp() override { sailtest::ShowMillimetres(1); }
};

// Types the entries and presses OK, which applies them and stays open; when they were taken
// a second OK closes, when refused the range message is answered and the dialog cancelled.
void EnterAndOk(Form& f, const std::vector<std::pair<const char*, const char*>>& entries,
                bool accepted) {
  for (const auto& [name, text] : entries)
    Type(f, name, text);
  // Queued before the click, because the click on OK is what brings up the message.
  if (!accepted) uitest::AnswerMessage("outside range");
  Click(f, "Ok");
  EXPECT_EQ(mrNone, f.ModalResult());
  Click(f, accepted ? "Ok" : "Cancel");
}

TEST_F(BattenDias, EvenBattensTakeACountAndANudgedE) {
  // Refused rows expect the starting values, 7 battens and an E of 4000. In the row with "3" and
  // "4500" the bad E also keeps the new count from being stored. Counts of 0 and 16 are refused
  // and 15 is taken; for E, 3600 is taken and 3599 refused.
  struct Case {
    uint8_t type;
    const char* number;
    const char* E; // nullptr: not typed
    bool accepted;
    int32_t count;
    double storedE;
  } const cases[] = {
      {SailTypeMain, "5", "3600", true, 5, 3600},    {SailTypeMain, "15", "4400", true, 15, 4400},
      {SailTypeMain, "3", "4500", false, 7, 4000},   {SailTypeMain, "3", "3599", false, 7, 4000},
      {SailTypeMain, "16", nullptr, false, 7, 4000}, {SailTypeMain, "0", nullptr, false, 7, 4000},
      {SailTypeJib, "4", nullptr, true, 4, 4000},
  };
  for (const Case& c : cases) {
    DefaultSailOfType(c.type);
    int32_t count = 7;
    bool full = false;
    uitest::Answer(
        [&](Form& f) {
          EXPECT_EQ("Evenly spaced battens", f.windowTitle().toStdString());
          EXPECT_EQ("7", Child<QLineEdit>(f, "EditNumber")->text().toStdString());
          // A jib has no E field, so its row types none and dims[9] must stay at 4000.
          EXPECT_EQ(c.type == SailTypeMain, Child<QLineEdit>(f, "EditE")->isVisible());
          EXPECT_EQ(c.type == SailTypeMain, Child<QLabel>(f, "labelE")->isVisible());
          std::vector<std::pair<const char*, const char*>> entries{{"EditNumber", c.number}};
          if (c.E) entries.push_back({"EditE", c.E});
          EnterAndOk(f, entries, c.accepted);
        },
        "TIORDia");
    SCOPED_TRACE(testing::Message() << c.number << " " << (c.E ? c.E : ""));
    EXPECT_EQ(c.accepted ? 1 : 0, RunEvenBattensDia(count, full));
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(c.storedE, Sail.dims[9]);
    // A range message that never came up would leave its queued answer here.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    if (c.accepted) sailtest::ExpectRecalcAndFileRoundTrip();
    uitest::ResetModalDriver();
  }
}

TEST_F(BattenDias, FullLengthBoxKeepsItsStateFromTheLastUse) {
  DefaultSailOfType(SailTypeMain);
  int32_t count = 3;
  bool full = false;
  uitest::Answer([](Form& f) {
    Click(f, "fullLength");
    Click(f, "Ok");
  });
  ASSERT_EQ(1, RunEvenBattensDia(count, full));
  EXPECT_TRUE(full);
  full = false;
  uitest::Answer([](Form& f) {
    // The argument was set to false just before, so a ticked box can only come from the form's own
    // state.
    EXPECT_TRUE(Child<QCheckBox>(f, "fullLength")->isChecked());
    Click(f, "fullLength");
    Click(f, "Cancel");
  });
  EXPECT_EQ(0, RunEvenBattensDia(count, full));
  // Cancel leaves the caller's flag alone, though the box itself was changed.
  EXPECT_FALSE(full);
  uitest::Answer([](Form& f) { Click(f, "Ok"); });
  ASSERT_EQ(1, RunEvenBattensDia(count, full));
  EXPECT_FALSE(full) << "the box unticked before Cancel stays unticked";
}

TEST_F(BattenDias, BackstayClearances) {
  // The limit 10000 is taken and 10001 refused. One bad entry blocks both: the last row has a good
  // head value of 10, yet 40 and 20 both stay.
  struct Case {
    uint8_t fromBack;
    const char *head, *clew;
    bool accepted;
    double storedHead, storedClew;
  } const cases[] = {
      {0, "150", "0", true, 150, 0},
      {1, "10000", "2500.5", true, 10000, 2500.5},
      {0, "10001", "10", false, 40, 20},
      {1, "10", "-1", false, 40, 20},
  };
  for (const Case& c : cases) {
    DefaultSailOfType(SailTypeMain);
    Sail.roachFromBackOfHead = c.fromBack;
    Sail.backstayFromHead = 40;
    Sail.backstayFromClew = 20;
    uitest::Answer(
        [&](Form& f) {
          EXPECT_EQ("Backstay", f.windowTitle().toStdString());
          EXPECT_EQ(c.fromBack ? "From back of head" : "From front of head",
                    Child<QLabel>(f, "HeadLabel")->text().toStdString());
          EXPECT_EQ("40mm", Child<QLineEdit>(f, "EditHead")->text().toStdString());
          EnterAndOk(f, {{"EditHead", c.head}, {"EditClew", c.clew}}, c.accepted);
        },
        "TbackStayDia");
    SCOPED_TRACE(testing::Message() << c.head << " " << c.clew);
    EXPECT_EQ(c.accepted ? 1 : 0, RunBackstayDia());
    EXPECT_EQ(c.storedHead, Sail.backstayFromHead);
    EXPECT_EQ(c.storedClew, Sail.backstayFromClew);
    if (c.accepted) sailtest::ExpectRecalcAndFileRoundTrip();
    uitest::ResetModalDriver();
  }
}

} // namespace
