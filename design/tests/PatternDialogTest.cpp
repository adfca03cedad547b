/*
 * Drives the pattern dialogs as a user would and checks both what the widgets show and what ends
 * up in the pattern's records. Each test queues a callback with uitest::Answer and then runs a
 * dialog; the callback gets the open form, types, clicks and closes it, so it must be queued
 * before the Run call. The pattern under test is the global Pattern, built anew by the fixture,
 * and expectations are read from its regions during the dialog and after it. Display preferences
 * are global too, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "core/View.h"
#include "design/pattern/PatternDialogForms.h"
#include "design/pattern/PatternDialogs.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternStrips.h"
#include "design/tests/PatternTestSupport.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "testing/FormControls.h"
#include "testing/PatternSail.h"

using namespace patterntest;
using testsupport::Type;

namespace {

// Positions are in the widget's own pixels. sendEvent delivers synchronously, so the widget's
// handler has run by the time this returns and a test may check the result on its next line.
void MouseTo(QWidget* w, IntPoint p, QEvent::Type type) {
  const QPointF at(p.x, p.y);
  // Qt's buttons argument is the state after the event, hence no button on a release, while a move
  // during a drag still reports the left one as held.
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Press(QWidget* w, IntPoint p) {
  MouseTo(w, p, QEvent::MouseButtonPress);
}

// Three strips over panels 1,000 wide and 500 high; the middle one split at x = 500 with
// two pieces in each half, the bottom one filled by edge division with four.
class PatternDialogs : public PatternTest {
protected:
  void SetUp() override {
    PatternTest::SetUp();
    // Saved before anything can fail: TearDown runs even when an ASSERT ends SetUp early, and it
    // writes these two values back.
    percent_ = PercentDisplay.get();
    unit_ = LengthUnit.get();
    PercentDisplay.set(0);
    // With unit 0 the number typed for a length is the number stored, which the tests rely on: a
    // seam typed as 35 is expected as 35.
    LengthUnit.set(0);
    testsupport::MakeStackedSail(3, 1000, 500);
    MakeStrips();
    ASSERT_TRUE(FitStrips());
    int32_t corners[4];
    testsupport::StripCorners(2, 3, corners);
    testsupport::FillWith(Strip(2), corners, 0);
    // The strips stack upwards, so strip 2 spans y 500 to 1000 and the line at x = 500 cuts it
    // from edge to edge into halves of 500 by 500.
    ASSERT_TRUE(testsupport::SplitAcross(Strip(2), 500, 500, 1000, 2));
    testsupport::StripCorners(1, 3, corners);
    testsupport::FillWith(Strip(1), corners, 4);
    Rebuild();
    ASSERT_EQ(4, PieceCount(Strip(1)->pattern));
  }
  void TearDown() override {
    PercentDisplay.set(percent_);
    LengthUnit.set(unit_);
    PatternTest::TearDown();
  }
  // Counts from 1 at the bottom strip along the region list, and gives null when the list is
  // shorter than k. Strips 1 and 2 have a pattern record after SetUp; strip 3 is left without one.
  static PatternRegion* Strip(int k) {
    PatternRegion* r = Pattern.regions;
    for (int i = 1; r && i < k; ++i)
      r = r->next;
    return r;
  }
  static double Area(const PatternBoundary* b) { return bg::area(ToPolygon(b)); }

private:
  uint8_t percent_ = 0;
  int16_t unit_ = 0;
};

TEST_F(PatternDialogs, FabricWidthKeepsTheTopOrientation) {
  PatternRec* rec = Strip(1)->pattern;
  rec->fillMode = FillFabricWidth;
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TpatDia&>(form);
    // Exactly one message is expected. Clicking the orientation already chosen must not use it up;
    // clicking the middle one does, and the choice springs back to top.
    uitest::AnswerMessage(TopOnlyMessage, platform::mrOk);
    EXPECT_TRUE(f.EditFabric->isVisible());
    EXPECT_FALSE(f.EditNum->isVisible());
    f.OrientateTop->click(); // nothing to say
    // The open dialog itself counts as shown, so 1 here means no message has appeared yet.
    EXPECT_EQ(1u, uitest::Shown().size());
    f.OrientateMid->click();
    EXPECT_TRUE(f.OrientateTop->isChecked());
    EXPECT_FALSE(f.OrientateMid->isChecked());
    f.OK->click();
  });
  EXPECT_TRUE(RunRegionDialog(Strip(1)));
  EXPECT_EQ(0, rec->orientation);
  EXPECT_EQ(1u, uitest::ShownMessages().size());
}

TEST_F(PatternDialogs, SwitchingToFabricWidthTurnsBottomBackToTop) {
  PatternRec* rec = Strip(1)->pattern;
  rec->orientation = 2;
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TpatDia&>(form);
    uitest::AnswerMessage(TopOnlyMessage, platform::mrOk);
    EXPECT_TRUE(f.OrientateBot->isChecked());
    f.IconFabric->click();
    EXPECT_TRUE(f.OrientateTop->isChecked());
    EXPECT_TRUE(f.EditFabric->isVisible());
    f.OK->click();
  });
  EXPECT_TRUE(RunRegionDialog(Strip(1)));
  EXPECT_EQ(FillFabricWidth, rec->fillMode);
  EXPECT_EQ(0, rec->orientation);
  // Zero pending answers proves that the queued message really came up when the fill mode was
  // switched.
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(PatternDialogs, TheRatioIsAPercentageFromTenToAThousand) {
  PatternRec* rec = Strip(1)->pattern;
  struct Case {
    const char* typed;
    bool refused;
    double stored;
  } cases[] = {{"5", true, 1}, {"1000", false, 10}, {"10", false, 0.1}};
  // The field holds a percentage and the record a factor: 1000 becomes 10 and 10 becomes 0.1. The
  // refused 5 leaves the 1 set at the start of the round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rec->ratio = 1;
    uitest::Answer([&](platform::Form& form) {
      auto& f = dynamic_cast<TpatDia&>(form);
      if (c.refused) uitest::AnswerMessage("outside range", platform::mrOk);
      Type(f.EditRatio, c.typed);
      f.OK->click(); // reads the field and stays
      EXPECT_TRUE(f.isVisible());
      EXPECT_DOUBLE_EQ(c.stored, rec->ratio);
      f.OK->click();
    });
    EXPECT_TRUE(RunRegionDialog(Strip(1)));
    EXPECT_DOUBLE_EQ(c.stored, rec->ratio);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    uitest::ResetModalDriver();
  }
}

TEST_F(PatternDialogs, EnterAppliesAFieldAndASecondEnterCloses) {
  PatternRec* rec = Strip(1)->pattern;
  uitest::Answer([&](platform::Form& form) {
    auto& f = dynamic_cast<TpatDia&>(form);
    // Five letters go in, but the record is expected to keep the first three.
    Type(f.EditName, "MAINS");
    Type(f.EditNum, "2");
    uitest::PressKey(f.EditNum, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_DOUBLE_EQ(2, rec->number);
    EXPECT_EQ(2, PieceCount(rec)); // the preview
    // Two panels of equal width over the bottom strip's 1,000 mm edges.
    EXPECT_EQ(LengthToText(500, 0), platform::FromQString(f.outEdge->text()));
    uitest::PressKey(f.EditNum, Qt::Key_Return);
  });
  EXPECT_TRUE(RunRegionDialog(Strip(1)));
  EXPECT_EQ("MAI", rec->name);
  EXPECT_DOUBLE_EQ(2, rec->number);
}

TEST_F(PatternDialogs, CancelPutsTheRegionBackAndRebuilds) {
  PatternRec* rec = Strip(1)->pattern;
  uitest::Answer([&](platform::Form& form) {
    auto& f = dynamic_cast<TpatDia&>(form);
    f.IconAngle->click();
    Type(f.EditNum, "7");
    // The first OK applies the edit and rebuilds, so seven pieces really exist before Cancel.
    // Cancel therefore has to restore the mode and number and also rebuild the four pieces; rec is
    // read again afterwards, so the record must be restored in place.
    f.OK->click();
    EXPECT_EQ(7, PieceCount(rec));
    f.Cancel->click();
  });
  EXPECT_FALSE(RunRegionDialog(Strip(1)));
  EXPECT_EQ(FillEdgeDivision, rec->fillMode);
  EXPECT_DOUBLE_EQ(4, rec->number);
  EXPECT_EQ(4, PieceCount(rec));
  ExpectPartition(Strip(1)->boundary, rec->pieces);
  // A region without a record has no dialog.
  EXPECT_FALSE(RunRegionDialog(Strip(3)));
  // Only the first dialog was shown; the call for strip 3 returned false without opening one.
  EXPECT_TRUE(uitest::Shown().size() == 1);
}

TEST_F(PatternDialogs, APositionOfAHundredPercentIsTheNextKeyPoint) {
  PatternRegion* r = Strip(2);
  PercentDisplay.set(1);
  uitest::Answer([&](platform::Form& form) {
    auto& f = dynamic_cast<TinterDial&>(form);
    EXPECT_FALSE(f.EditPos->isVisible()); // a new split line lines up
    f.distIcon->click();
    EXPECT_TRUE(f.EditPos->isVisible());
    Type(f.EditPos, "100");
    uitest::PressKey(f.EditPos, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    uitest::PressKey(f.EditPos, Qt::Key_Return);
  });
  // The dialog is opened with a child, but the split line's ends, seam width and seam side are
  // held by the parent region, which is what the checks read.
  EXPECT_TRUE(RunInterfaceDialog(r->firstChild));
  EXPECT_DOUBLE_EQ(1, r->endA.fraction);
  int previous = 0, next = 0;
  double length = 0;
  // Fills in the index of the next key point, which the distance check below needs. A fraction of
  // 1 must land on that point exactly.
  ASSERT_TRUE(KeyPointDistance(r->boundary, r->endA, previous, next, length));
  Point2D at;
  int edge = 0;
  ASSERT_TRUE(EndPosition(r, r->endA, at, edge));
  EXPECT_NEAR(0, Distance2D(at, r->boundary->at(next).p), 1e-9);
  // A region that is no split line's holder has no dialog.
  EXPECT_FALSE(RunInterfaceDialog(Strip(1)));
}

TEST_F(PatternDialogs, TheSeamPickerGivesTheAllowanceToTheSidePressed) {
  PatternRegion* r = Strip(2);
  struct Case {
    Point2D press;
    uint8_t side;
  } cases[] = {{{250, 750}, 0}, {{750, 750}, 1}, {{750, 600}, 1}, {{100, 950}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press.x);
    // Starts from the opposite side, so the check passes only if the press changes it.
    r->seamSide = 1 - c.side;
    uitest::Answer([&](platform::Form& form) {
      auto& f = dynamic_cast<TinterDial&>(form);
      IntPoint s;
      WorldToScreen(&f.pickView, c.press, s);
      Press(f.seam1, s);
      EXPECT_EQ(c.side, r->seamSide);
      f.OK->click();
    });
    EXPECT_TRUE(RunInterfaceDialog(r->firstChild));
    EXPECT_EQ(c.side, r->seamSide);
    // Bit 1 gives the allowance to the first child's pieces: the half that was pressed.
    const PatternRegion* given = r->seamSide ? r->firstChild : r->secondChild;
    EXPECT_TRUE(PointInBoundary(c.press, given->boundary));
  }
}

TEST_F(PatternDialogs, PressingChoosesAnEndAndDraggingMovesIt) {
  PatternRegion* r = Strip(2);
  const double left = Area(r->secondChild->boundary);
  uitest::Answer([&](platform::Form& form) {
    auto& f = dynamic_cast<TinterDial&>(form);
    auto at = [&](const Point2D& w) {
      IntPoint s;
      WorldToScreen(&f.view, w, s);
      return s;
    };
    // This point is 100 from the top end at y = 1000 and 400 from the bottom end at y = 500, so B
    // becomes current.
    Press(f.Shape1, at({500, 900})); // nearer the top end (B)
    EXPECT_FALSE(f.state.currentA);
    Press(f.Shape1, at({500, 500})); // on end A: a drag
    EXPECT_TRUE(f.dragging);
    EXPECT_TRUE(f.state.currentA);
    // The drag runs at y = 495, just below the strip's lower edge, so the end has to be brought
    // back onto the boundary.
    MouseTo(f.Shape1, at({400, 495}), QEvent::MouseMove);
    MouseTo(f.Shape1, at({300, 495}), QEvent::MouseButtonRelease);
    EXPECT_FALSE(f.dragging);
    // The second child is the left half, 250,000 at first. With end A at x = 300 and B still at
    // 500 it is (300 + 500) / 2 * 500 = 200,000, far past the margin of 1,000.
    EXPECT_LT(Area(r->secondChild->boundary), left - 1000);
    f.OK->click();
  });
  EXPECT_TRUE(RunInterfaceDialog(r->firstChild));
  for (const PatternRegion* half : {r->firstChild, r->secondChild})
    ExpectPartition(half->boundary, half->pattern->pieces);
  // Whatever the drag did, the halves still add up to the whole strip, 1,000 * 500.
  EXPECT_NEAR(500000, Area(r->firstChild->boundary) + Area(r->secondChild->boundary), 1e-6);
}

TEST_F(PatternDialogs, InterfaceCancelRestoresTheSplitLine) {
  PatternRegion* r = Strip(2);
  const InterfaceEnd endA = r->endA;
  const double left = Area(r->secondChild->boundary);
  uitest::Answer([&](platform::Form& form) {
    auto& f = dynamic_cast<TinterDial&>(form);
    uitest::AnswerMessage("outside range", platform::mrOk);
    f.distIcon->click();
    // PercentDisplay is 0 here, unlike in the percentage test, and only a change of area is
    // checked.
    Type(f.EditPos, "100");
    f.OK->click();
    EXPECT_NE(left, Area(r->secondChild->boundary)); // previewed
    Type(f.EditSeam, "600");                         // above 500 mm: refused
    f.OK->click();
    EXPECT_DOUBLE_EQ(20, r->divideSeamWidth);
    Type(f.EditSeam, "35");
    f.OK->click();
    EXPECT_DOUBLE_EQ(35, r->divideSeamWidth);
    IntPoint s;
    WorldToScreen(&f.pickView, {750, 750}, s);
    Press(f.seam1, s);
    // By now position, seam width and seam side have all been changed in the region, so Cancel
    // must undo each of them and rebuild the halves.
    f.Cancel->click();
  });
  EXPECT_FALSE(RunInterfaceDialog(r->firstChild));
  EXPECT_EQ(endA.lineUp, r->endA.lineUp);
  EXPECT_DOUBLE_EQ(endA.fraction, r->endA.fraction);
  EXPECT_DOUBLE_EQ(20, r->divideSeamWidth);
  EXPECT_EQ(0, r->seamSide);
  EXPECT_NEAR(left, Area(r->secondChild->boundary), 1e-6);
  ExpectPartition(r->secondChild->boundary, r->secondChild->pattern->pieces);
}

TEST_F(PatternDialogs, TheSeamsDialogMovesOnlyTheDivideWidthsThatFollowedTheDefault) {
  PatternRegion* two = Strip(2);
  // Both new lines overshoot their strip by 100 at each end. This one splits the right half of
  // strip 2, giving a split nested inside another.
  ASSERT_TRUE(SplitByLine(two->firstChild, {800, 400}, {800, 1100}));
  PatternRegion* three = Strip(3);
  ASSERT_TRUE(SplitByLine(three, {500, 900}, {500, 1600}));
  // Differs from the default of 20, which marks this width as set by hand; the new default must
  // leave it alone.
  three->divideSeamWidth = 35;
  Rebuild();
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatternSeamDia&>(form);
    Type(f.DivideSeam, "30");
    uitest::PressKey(f.DivideSeam, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    uitest::PressKey(f.DivideSeam, Qt::Key_Return);
  });
  EXPECT_TRUE(RunSeamsDialog());
  EXPECT_DOUBLE_EQ(30, Pattern.defaultDivideSeamWidth);
  // The panel seam width is also 20, yet it must not follow the divide default.
  EXPECT_DOUBLE_EQ(20, Pattern.panelSeamWidth);
  EXPECT_DOUBLE_EQ(30, two->divideSeamWidth);             // a split strip
  EXPECT_DOUBLE_EQ(30, two->firstChild->divideSeamWidth); // a split inside it
  EXPECT_DOUBLE_EQ(35, three->divideSeamWidth);
  // Cancel changes nothing.
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatternSeamDia&>(form);
    Type(f.panelSeam, "40");
    f.Cancel->click();
  });
  EXPECT_FALSE(RunSeamsDialog());
  EXPECT_DOUBLE_EQ(20, Pattern.panelSeamWidth);
}

TEST_F(PatternDialogs, PreferencesShowAndStoreTheThreeSettings) {
  // The fixture does not save these three settings, so the test keeps them itself and restores
  // them at the end.
  const uint8_t kept[3] = {ShowPanelNumbers.get(), DisplayPanelColours.get(),
                           ClipRadialSeams.get()};
  ShowPanelNumbers.set(1);
  DisplayPanelColours.set(0);
  ClipRadialSeams.set(1);
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatternPrefDia&>(form);
    EXPECT_TRUE(f.PanelNumbers->isChecked());
    EXPECT_FALSE(f.PanelColours->isChecked());
    f.PanelNumbers->setChecked(false);
    f.PanelColours->setChecked(true);
    f.OK->click();
  });
  EXPECT_TRUE(RunPatternPreferences());
  EXPECT_EQ(0, ShowPanelNumbers.get());
  EXPECT_EQ(1, DisplayPanelColours.get());
  // Its box was not touched, so OK must store it unchanged.
  EXPECT_EQ(1, ClipRadialSeams.get());
  ShowPanelNumbers.set(kept[0]);
  DisplayPanelColours.set(kept[1]);
  ClipRadialSeams.set(kept[2]);
}

} // namespace
