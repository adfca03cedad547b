/*
 * Drives the turnover dialog and the fabric check dialog the way a user would. A test first queues
 * a callback for a form class, then calls the function that opens that form. The callback types,
 * clicks and checks while the form is up, and the checks after the call look at what reached the
 * panel layout or the group record.
 */
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>

#include "dorava/DoravaModel.h"
#include "dorava/TurnFabricDia.h"
#include "dorava/tests/DimDiaTestUtil.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "testing/FormControls.h"

using dimdiatest::Text;
using platform::Form;
using platform::mrNone;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class TurnFabric : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(3);
    NewDefaultDorava();
    // PanelLayout outlives the test, so the settings overwritten below are kept for TearDown to
    // put back.
    turnovers_ = PanelLayout.turnovers;
    PanelLayout.status.modified = 0;
  }
  void TearDown() override {
    PanelLayout.turnovers = turnovers_;
    PanelLayout.status.modified = 0;
  }
  TurnoverSettings turnovers_;
};

std::string Caption(Form& f, const char* name) {
  return Child<QLabel>(f, name)->text().toStdString();
}

TEST_F(TurnFabric, TurnoverCaptionsFollowTheShapeAndBothEditTheSameTwoSettings) {
  struct Case {
    uint8_t shape;
    const char *luff, *leech;
  } const cases[] = {{DoravaGore, "centre", "outer"}, {DoravaHypar, "left", "right"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.luff);
    Dorava.ShapeKind = c.shape;
    PanelLayout.turnovers.luffOuter = 12;
    PanelLayout.turnovers.leechOuter = 34;
    // The dialog edits only the two settings above; 56 has to come through untouched.
    PanelLayout.turnovers.footOuter = 56;
    uitest::Answer(
        [&](Form& f) {
          EXPECT_EQ("Turnovers", f.windowTitle().toStdString());
          EXPECT_EQ(c.luff, Caption(f, "Label1"));
          EXPECT_EQ(c.leech, Caption(f, "Label2"));
          EXPECT_EQ("12mm", Text(f, "EditLeft"));
          EXPECT_EQ("34mm", Text(f, "EditRight"));
          // 1000 is still taken, as is 0; the next test shows 1001 refused.
          Type(f, "EditLeft", "1000");
          Type(f, "EditRight", "0");
          Click(f, "Ok");
          EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK takes the typed values";
          Click(f, "Ok");
        },
        "TTurnDia");
    EXPECT_TRUE(ShowDoravaTurnovers());
    EXPECT_EQ(1000, PanelLayout.turnovers.luffOuter);
    EXPECT_EQ(0, PanelLayout.turnovers.leechOuter);
    EXPECT_EQ(56, PanelLayout.turnovers.footOuter);
  }
}

TEST_F(TurnFabric, ATurnoverAbove1000IsRefusedAndCancelChangesNothing) {
  PanelLayout.turnovers.luffOuter = 20;
  uitest::Answer(
      [](Form& f) {
        Type(f, "EditLeft", "1001");
        Click(f, "Ok");
        EXPECT_EQ("20mm", Text(f, "EditLeft"));
        Click(f, "Cancel");
      },
      "TTurnDia");
  // The message comes up during the OK click inside the dialog's callback, so its answer has to be
  // queued before the dialog opens. The pending count of 0 afterwards shows that the message did
  // appear.
  uitest::AnswerMessage("outside range");
  EXPECT_FALSE(ShowDoravaTurnovers());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(20, PanelLayout.turnovers.luffOuter);
}

TEST_F(TurnFabric, FabricCheckTakesItsLimitsAndRefusesPastThem) {
  // Two cases on either side of each limit: a fabric of 9 is refused and leaves 914, 10 is taken;
  // a seam of 201 is refused and leaves 30, 200 is taken.
  struct Case {
    const char *edit, *typed;
    bool refused;
    double fabric, seam;
  } const cases[] = {
      {"fabric", "9", true, 914, 30},
      {"fabric", "10", false, 10, 30},
      {"seam", "201", true, 914, 30},
      {"seam", "200", false, 914, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    PanelLayout.status.modified = 0;
    // A fresh record for each case, so 914 and 30 are the values it starts with. The key of 7
    // shows that the dialog leaves it alone.
    PanelGroupRec G;
    G.key = 7;
    uitest::Answer(
        [&](Form& f) {
          EXPECT_EQ("check", f.windowTitle().toStdString());
          Type(f, c.edit, c.typed);
          Click(f, "Ok");
          EXPECT_EQ(mrNone, f.ModalResult());
          // The first OK only reads the edit back. This one closes the form, so the call answers
          // true even after a refusal.
          Click(f, "Ok");
        },
        "TfabricDia");
    if (c.refused) uitest::AnswerMessage("outside range");
    EXPECT_TRUE(ShowFabricCheck(G));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(c.fabric, G.fabricWidth);
    EXPECT_EQ(c.seam, G.seamWidth);
    EXPECT_EQ(7, G.key);
    // A value was read back, taken or not.
    EXPECT_EQ(1, PanelLayout.status.modified);
  }
  PanelGroupRec G;
  uitest::Answer(
      [](Form& f) {
        Type(f, "fabric", "500");
        Click(f, "Cancel");
      },
      "TfabricDia");
  EXPECT_FALSE(ShowFabricCheck(G));
  EXPECT_EQ(914, G.fabricWidth);
}

} // namespace
