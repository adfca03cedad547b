/*
 * Drives the batten editor through its dialog with queued handlers, and in one test directly on a
 * canvas. ShowBattenDialog runs the handler while the dialog is open; checks inside it see the
 * edited state, and checks after it see what OK kept or Cancel put back. Sail, Layout and BattenEd
 * are globals shared by the editor and the tests. Batten i, counted from 1, belongs to points[i]
 * of the roach curve, whose first and last points are the ends, so the curve holds two points more
 * than there are battens.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/ControlPt.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/BattenEditor.h"
#include "sail/BattenEditorDia.h"
#include "sail/Battens.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using platform::mrOk;
using sailtest::DefaultSailOfType;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

// The globals outlive a test, so each test starts from a freshly made and recalculated main sail.
// The leech curve is emptied afterwards as well, so that points left in it don't reach tests
// outside this fixture.
class BattenEditor : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(1);
    BattenDisplayMould.set(1);
    DefaultSailOfType(SailTypeMain);
    RecalcSailShape();
    Layout.leechCurve.points.count = 0;
  }
  void TearDown() override { Layout.leechCurve.points.count = 0; }
};

// The result counts from 0 and the battens from 1: entry 2 is batten 3.
std::vector<double> Roaches() {
  std::vector<double> r;
  for (int i = 1; i <= Sail.battenCount; ++i)
    r.push_back(Sail.battens[i].roach);
  return r;
}

// The screen point of roach-curve point k in the sketch.
IntPoint RoachPointOnScreen(int k) {
  // k counts from 1, so batten i is asked for as k = i + 1, and k = 1 is the lower end of the
  // curve. The position follows the current roachView and has to be asked for again after an edit.
  IntPoint s;
  WorldToScreen(&BattenEd.roachView, Sail.curves[SlotRoach].points[k - 1], s);
  return s;
}

void Mouse(Form& f, QEvent::Type type, IntPoint at) {
  sailtest::MouseOnShape(f, type, at);
}

// The editor gets a move halfway before the final one: a drag from x 100 to 130 passes 115.
void Drag(Form& f, IntPoint from, IntPoint to) {
  Mouse(f, QEvent::MouseButtonPress, from);
  Mouse(f, QEvent::MouseMove, IntPoint{(from.x + to.x) / 2, (from.y + to.y) / 2});
  Mouse(f, QEvent::MouseMove, to);
  Mouse(f, QEvent::MouseButtonRelease, to);
}

bool Shown(Form& f, const char* name) {
  return Child<QWidget>(f, name)->isVisible();
}
std::string Text(Form& f, const char* name) {
  return Child<QLineEdit>(f, name)->text().toStdString();
}

TEST_F(BattenEditor, WithoutBattensOnlyAddInstallAndTheViewsWork) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Battens", f.windowTitle().toStdString());
        for (const char* n : {"Add", "Install", "straightIcon", "smoothIcon", "Ok", "Cancel"})
          EXPECT_TRUE(Shown(f, n)) << n;
        for (const char* n :
             {"HollowIcon", "Delete", "EditLeech", "EditRoach", "EditLength", "FullLength", "Scale",
              "IMSGirths", "GeneralGirths", "RoachFrom", "radioLuffPos", "EditAngle"})
          EXPECT_FALSE(Shown(f, n)) << n;
        // Clicks and keys on the sketch find nothing to select or move.
        Drag(f, {100, 100}, {130, 100});
        uitest::PressKey(&f, Qt::Key_Left);
        EXPECT_EQ(0, Sail.battenCount);
        // Only the two ends of the curve are there.
        EXPECT_EQ(2, Sail.curves[SlotRoach].count);
        // Add places the first batten where the next click is.
        Click(f, "Add");
        // Without battens, points 1 and 2 are the two ends, so the click lands midway between
        // them.
        IntPoint mid = RoachPointOnScreen(1);
        IntPoint top = RoachPointOnScreen(2);
        Mouse(f, QEvent::MouseButtonPress, {(mid.x + top.x) / 2, (mid.y + top.y) / 2});
        // The press alone adds the batten; no release is sent.
        EXPECT_EQ(1, Sail.battenCount);
        EXPECT_TRUE(Shown(f, "HollowIcon"));
        EXPECT_TRUE(Shown(f, "EditLeech"));
        Click(f, "Cancel");
      },
      "TBattenDia");
  EXPECT_FALSE(ShowBattenDialog());
  // Cancel takes back both the batten and its curve point.
  EXPECT_EQ(0, Sail.battenCount);
  EXPECT_EQ(2, Sail.curves[SlotRoach].count);
}

TEST_F(BattenEditor, AddDoesNothingWithFifteenBattens) {
  InstallBattens(15, false);
  uitest::Answer([](Form& f) {
    Click(f, "Add");
    // Add didn't arm the mouse, so the press below, three pixels from an existing point, is an
    // ordinary click and not a placement.
    EXPECT_EQ(MouseIdle, BattenEd.mouseState);
    IntPoint p = RoachPointOnScreen(3);
    Mouse(f, QEvent::MouseButtonPress, {p.x, p.y + 3});
    Mouse(f, QEvent::MouseButtonRelease, {p.x, p.y + 3});
    EXPECT_EQ(15, Sail.battenCount);
    Click(f, "Ok");
  });
  EXPECT_TRUE(ShowBattenDialog());
  EXPECT_EQ(15, Sail.battenCount);
  // Fifteen battens and the two ends.
  EXPECT_EQ(17, Sail.curves[SlotRoach].count);
}

TEST_F(BattenEditor, DraggingMovesOneRoachOrScalesThemAll) {
  InstallBattens(5, false);
  std::vector<double> before = Roaches();
  uitest::Answer([&](Form& f) {
    IntPoint p = RoachPointOnScreen(4); // batten 3
    Drag(f, p, {p.x + 25, p.y});
    EXPECT_EQ(3, SelectedBatten());
    std::vector<double> after = Roaches();
    for (int i = 0; i < 5; ++i) {
      // Index 2 is batten 3, the one dragged; its neighbours must keep their values.
      if (i == 2)
        EXPECT_NE(before[i], after[i]);
      else
        EXPECT_DOUBLE_EQ(before[i], after[i]) << i + 1;
    }
    before = after;
    Click(f, "Scale");
    p = RoachPointOnScreen(4);
    Drag(f, p, {p.x - 15, p.y});
    after = Roaches();
    // The dragged batten gives the factor, and the other four must have changed by the same one.
    // The division needs every roach in before to be nonzero.
    double factor = after[2] / before[2];
    EXPECT_NE(1, factor);
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(factor, after[i] / before[i], 1e-9) << i + 1;
    // The form keeps its boxes from one show to the next: the next test finds Scale off.
    Click(f, "Scale");
    Click(f, "Ok");
  });
  // The curve holds the roach as a fraction of the leech length and the batten record holds it as
  // a length: y = 0.02 on a leech of 10000 is a roach of 200. Both must agree after the edits.
  EXPECT_TRUE(ShowBattenDialog());
  for (int i = 1; i <= 5; ++i)
    EXPECT_NEAR(BattenLeechLength() * Sail.curves[SlotRoach].points[i].y, Sail.battens[i].roach,
                1e-9);
  EXPECT_EQ(1, Sail.docStatus.modified);
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(BattenEditor, ALeechPositionTypedPastANeighbourReordersTheList) {
  InstallBattens(4, false);
  Sail.battens[1].length = 777; // marks the record that moves
  uitest::Answer([](Form& f) {
    // From the top batten down to batten 1 with the keys.
    for (int k = 0; k < 3; ++k)
      uitest::PressKey(&f, Qt::Key_Right);
    ASSERT_EQ(1, SelectedBatten());
    EXPECT_EQ("777mm", Text(f, "EditLength"));
    // Between batten 3 (x 0.6) and batten 4 (x 0.8): 0.3 of the leech from the top.
    double down = 0.3 * BattenLeechLength();
    Type(f, "EditLeech", std::to_string(down).c_str());
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult());
    // The positions were 0.2, 0.4, 0.6 and 0.8. With the first moved to 1 - 0.3 = 0.7 the order is
    // 0.4, 0.6, 0.7, 0.8, so the record goes from place 1 to place 3 and the selection goes with
    // it.
    EXPECT_EQ(3, SelectedBatten());
    Click(f, "Ok");
  });
  EXPECT_TRUE(ShowBattenDialog());
  ASSERT_EQ(4, Sail.battenCount);
  // The length shows that the whole record moved, not just its position.
  EXPECT_EQ(777, Sail.battens[3].length);
  EXPECT_NEAR(0.7, Sail.battens[3].leechPos, 1e-9);
  const SplineRec& r = Sail.curves[SlotRoach];
  for (int i = 1; i <= 4; ++i) {
    // Compared exactly: the list and the curve must hold the same number, not two separately
    // rounded ones.
    EXPECT_EQ(r.points[i].x, Sail.battens[i].leechPos) << i;
    if (i > 1) {
      EXPECT_LT(Sail.battens[i - 1].leechPos, Sail.battens[i].leechPos) << i;
    }
  }
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(BattenEditor, HollowModeShowsTheHollowOfEachSegment) {
  InstallBattens(3, false);
  for (int i = 1; i <= 3; ++i)
    Sail.battens[i].hollow = 0.01 * i;
  Sail.topHollow = 0.04;
  uitest::Answer([](Form& f) {
    PercentDisplay.set(1);
    Click(f, "HollowIcon");
    EXPECT_EQ("Hollow", Child<QLabel>(f, "LabelRoach")->text().toStdString());
    for (const char* n : {"Backstay", "Install", "Add", "IMS", "EditLeech", "EditLength"})
      EXPECT_FALSE(Shown(f, n)) << n;
    EXPECT_TRUE(Shown(f, "smoothRoach"));
    // Segment k runs from curve point k to k + 1: its hollow is batten k's, the top one's
    // topHollow.
    const char* expected[] = {"", "1%", "2%", "3%", "4%"};
    for (int k = 1; k <= 4; ++k) {
      // Setting SelectedPt directly doesn't refresh the form. The two clicks on Units do, and they
      // end in the percent display they started from.
      SelectedPt = k;
      Click(f, "Units");
      Click(f, "Units");
      EXPECT_EQ(k, SelectedSegment());
      EXPECT_EQ(expected[k], Text(f, "EditRoach")) << k;
    }
    // Segment 4 is the top one, so the typed values are meant for topHollow. The 5 is taken by the
    // first OK, 51 is refused with the range message, and Cancel must then undo the 5 as well.
    SelectedPt = 4;
    Type(f, "EditRoach", "5");
    Click(f, "Ok");
    Type(f, "EditRoach", "51");
    uitest::AnswerMessage("outside range");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult());
    Click(f, "Cancel");
  });
  EXPECT_FALSE(ShowBattenDialog());
  EXPECT_EQ(0.04, Sail.topHollow) << "Cancel puts the hollow back";
}

TEST_F(BattenEditor, CancelAfterTheGirthAndBackstayDialogsRestoresTheSail) {
  InstallBattens(4, false);
  // Gives the interface some points, so that the count of 0 checked at the end shows they were
  // dropped.
  Layout.interfaces[1].points.count = 3;
  SailRec before = Sail;
  std::vector<double> roachY;
  // The vector holds its own copy of the heights, which later edits of the curve can't reach.
  for (int k = 0; k < Sail.curves[SlotRoach].count; ++k)
    roachY.push_back(Sail.curves[SlotRoach].points[k].y);
  // This handler works the batten dialog. Each of its first three clicks opens a further dialog,
  // which is served by the handler queued below under that dialog's class name, in the same order
  // as the clicks.
  uitest::Answer([](Form& f) {
    Click(f, "Backstay");
    Click(f, "GeneralGirths");
    Click(f, "IMSGirths");
    Type(f, "EditLeech", "2000");
    Click(f, "Cancel");
  });
  uitest::Answer(
      [](Form& f) {
        Type(f, "EditHead", "300");
        Type(f, "EditClew", "200");
        Click(f, "Ok");
        Click(f, "Ok");
      },
      "TbackStayDia");
  uitest::Answer(
      [](Form& f) {
        Click(f, "CheckBox1");
        Click(f, "Ok");
      },
      "TgirthDia");
  uitest::Answer(
      [](Form& f) {
        Click(f, "Units");
        Type(f, "EditMGM", "95");
        Click(f, "Ok");
        Click(f, "Ok");
      },
      "TBGirth");
  // Cancel after the interfaces were emptied still answers true: the panels are rebuilt.
  EXPECT_TRUE(ShowBattenDialog());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(0, Layout.interfaces[1].points.count);
  // EXPECT_EQ on doubles asks for the identical value, so recomputing a dimension with a rounding
  // difference would not pass as restoring it.
  for (int k = 0; k < 15; ++k)
    EXPECT_EQ(before.dims[k], Sail.dims[k]) << k;
  EXPECT_EQ(before.headPoint.x, Sail.headPoint.x);
  EXPECT_EQ(before.headPoint.y, Sail.headPoint.y);
  EXPECT_EQ(before.clewPoint.x, Sail.clewPoint.x);
  EXPECT_EQ(before.peakPoint.x, Sail.peakPoint.x);
  EXPECT_EQ(before.backstayFromHead, Sail.backstayFromHead);
  EXPECT_EQ(before.backstayFromClew, Sail.backstayFromClew);
  EXPECT_EQ(before.girthEnabled[0], Sail.girthEnabled[0]);
  ASSERT_EQ(before.battenCount, Sail.battenCount);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(before.battens[i].roach, Sail.battens[i].roach);
    EXPECT_EQ(before.battens[i].leechPos, Sail.battens[i].leechPos);
  }
  for (size_t k = 0; k < roachY.size(); ++k)
    EXPECT_EQ(roachY[k], Sail.curves[SlotRoach].points[k].y) << k;
}

// The answer follows the button even when nothing was edited. The exception is the case above,
// where Cancel answers true because the interfaces were emptied.
TEST_F(BattenEditor, OkWithoutChangesAnswersTrueAndCancelFalse) {
  InstallBattens(2, false);
  uitest::Answer([](Form& f) { Click(f, "Cancel"); });
  EXPECT_FALSE(ShowBattenDialog());
  uitest::Answer([](Form& f) { Click(f, "Ok"); });
  EXPECT_TRUE(ShowBattenDialog());
}

TEST_F(BattenEditor, RubberBandTakenOffLeavesThePixelsAsTheyWere) {
  InstallBattens(3, false);
  platform::Canvas canvas(300, 400);
  // The editor keeps the pointer to this local canvas, as the later paint calls don't pass it, so
  // it must be closed before the test returns. The rectangle has inclusive corners: 299 and 399
  // for a canvas of 300 by 400.
  OpenBattenEditor(&canvas, {0, 0, 299, 399});
  PaintBattenEditor();
  auto pixels = [&] {
    std::vector<uint32_t> p;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        p.push_back(canvas.Pixel(x, y));
    return p;
  };
  std::vector<uint32_t> clean = pixels();
  IntPoint at = RoachPointOnScreen(3);
  // The steps below need an add in progress, hence the assertion that stops the test.
  ASSERT_TRUE(StartAddBatten(at));
  EXPECT_NE(clean, pixels());
  // The band is moved away from its starting place first, so ending the add has to clear it from
  // where it was last drawn.
  DrawRubberBand(true, {at.x + 7, at.y - 4});
  EXPECT_NE(clean, pixels());
  EndPendingAdd();
  EXPECT_EQ(clean, pixels());
  EXPECT_FALSE(CloseBattenEditor(false));
}

} // namespace

namespace {

TEST_F(BattenEditor, CommandButtonsKeepTheListAndTheRoachCurveTogether) {
  InstallBattens(3, false);
  uitest::Answer([](Form& f) {
    // Delete takes the selected (top) batten; the selection moves to the one below.
    Click(f, "Delete");
    EXPECT_EQ(2, Sail.battenCount);
    EXPECT_EQ(2, SelectedBatten());
    // The roach reference asked about and cancelled changes nothing.
    Click(f, "backOfHead");
    // The click raises the message answered below, and the refusal must leave both the stored flag
    // and the radio button as they were.
    EXPECT_EQ(0, Sail.roachFromBackOfHead);
    EXPECT_TRUE(Child<QAbstractButton>(f, "frontOfHead")->isChecked());
    // Install asks for the even set and replaces the list.
    Click(f, "Install");
    // The six new battens replace the two that were left; they are not added to them.
    EXPECT_EQ(6, Sail.battenCount);
    EXPECT_EQ(1, SelectedBatten());
    // The IMS girths shown come back with the girth lines.
    Click(f, "IMSGirths");
    EXPECT_TRUE(BattenEd.girthsShown);
    Click(f, "Ok");
  });
  // Queued after the main handler but before the dialog opens, so the answers are waiting when the
  // clicks need them.
  uitest::AnswerMessage("This will change the location and angle of battens.");
  uitest::Answer(
      [](Form& f) {
        Type(f, "EditNumber", "6");
        Click(f, "Ok");
        // The first OK applies the typed count and leaves the dialog open; the second closes it.
        Click(f, "Ok");
      },
      "TIORDia");
  uitest::Answer(
      [](Form& f) {
        Click(f, "Enforce");
        Click(f, "Ok");
      },
      "TBGirth");
  EXPECT_TRUE(ShowBattenDialog());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  const SplineRec& r = Sail.curves[SlotRoach];
  ASSERT_EQ(6, Sail.battenCount);
  ASSERT_EQ(8, r.count);
  for (int i = 1; i <= 6; ++i) {
    // Six battens divide the leech into seven equal parts: batten 1 is at 1/7, batten 6 at 6/7.
    EXPECT_NEAR(i / 7.0, Sail.battens[i].leechPos, 1e-12);
    EXPECT_EQ(r.points[i].x, Sail.battens[i].leechPos);
    EXPECT_NEAR(BattenLeechLength() * r.points[i].y, Sail.battens[i].roach, 1e-9);
  }
  sailtest::ExpectRecalcAndFileRoundTrip();
}

} // namespace

namespace {

TEST_F(BattenEditor, TypedBattenValuesAndTheirLimits) {
  // The member pointer lets one loop check different fields of the record. For refused rows stored
  // is not used; the value from before the dialog is expected instead.
  struct Case {
    const char* radio; // position mode chosen first, or nullptr
    const char* edit;
    const char* text;
    bool accepted;
    double BattenRec::*field;
    double stored;
  } const cases[] = {
      {nullptr, "EditLength", "1500", true, &BattenRec::length, 1500},
      {nullptr, "EditLength", "-1", false, &BattenRec::length, 0},
      {"radioLeechAngle", "EditAngle", "95", true, &BattenRec::angle, 95},
      {"radioLeechAngle", "EditAngle", "171", false, &BattenRec::angle, 0},
      {"RadioLuffAngle", "EditLuffAngle", "30", true, &BattenRec::angle, 30},
      {nullptr, "EditRoach", "250", true, &BattenRec::roach, 250},
      {nullptr, "EditRoach", "4001", false, &BattenRec::roach, 0},
  };
  for (const Case& c : cases) {
    // Accepted rows change the global sail, so each row builds its own.
    DefaultSailOfType(SailTypeMain);
    RecalcSailShape();
    InstallBattens(3, false);
    // Batten 3 is the top one of three, which is the one selected when the dialog opens.
    BattenRec before = Sail.battens[3];
    uitest::Answer([&](Form& f) {
      if (c.radio) Click(f, c.radio);
      Type(f, c.edit, c.text);
      if (!c.accepted) uitest::AnswerMessage("outside range");
      Click(f, "Ok");
      EXPECT_EQ(mrNone, f.ModalResult());
      Click(f, c.accepted ? "Ok" : "Cancel");
    });
    SCOPED_TRACE(testing::Message() << c.edit << " " << c.text);
    EXPECT_EQ(c.accepted, ShowBattenDialog());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_NEAR(c.accepted ? c.stored : before.*c.field, Sail.battens[3].*c.field, 1e-9);
    if (c.radio) {
      // The names differ in their first letter: "RadioLuffAngle" gives mode 2 and
      // "radioLeechAngle" mode 1. After a refusal Cancel must also undo the mode chosen by the
      // radio click.
      EXPECT_EQ(c.accepted ? (c.radio[0] == 'R' ? 2 : 1) : before.posMode, Sail.battens[3].posMode);
    }
    uitest::ResetModalDriver();
  }
}

} // namespace
