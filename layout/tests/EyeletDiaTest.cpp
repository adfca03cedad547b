/*
 * Drives the eyelet line dialog through its real form, with scripted answers in place of a user.
 * An answer is queued first and RunEyeDia then opens the dialog, which runs it; the chooser behind
 * Add needs its own answer queued before the click that opens it. While the dialog is up the
 * checks read the working state from EyeDia(), and after it closes they read the global
 * EyeletLines, the marks on the panels and the sail's modified flag. The fixture lays out a fresh
 * jib and picture for each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "core/PrefDisplay.h"
#include "core/View.h"
#include "layout/EyeletDia.h"
#include "layout/EyeletDiaForm.h"
#include "layout/tests/NestOutlines.h"
#include "platform/testing/ModalDriver.h"
#include "sail/SailModel.h"
#include "testing/FormControls.h"

using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

// The default jib laid out, with a design window whose picture the dialog copies.
class EyeletDiaTest : public ::testing::Test {
protected:
  // Percent display is switched on so that an edit of "35" means 0.35. The jib is laid out before
  // its dimensions are read for the picture, and the modified flag is cleared last, so a later 1
  // comes from the dialog.
  void SetUp() override {
    uitest::ResetModalDriver();
    PercentDisplay.set(1);
    layouttest::CrossCutJib();
    InitView(nullptr, mainView);
    NewDisplayList(&mainView, 10, true);
    AddDisplayPoint(&mainView, {0, 0}, false);
    AddDisplayPoint(&mainView, {Sail.dims[0], Sail.luffLength}, true);
    PanelLayout.mainView = &mainView;
    Sail.docStatus.modified = 0;
  }
  // An answer still queued here means that a dialog the test expected never opened.
  void TearDown() override {
    KillDisplayList(&mainView);
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // The cast is unchecked, so it suits only the form that RunEyeDia shows, not the chooser.
  static TEyeDia& Dia(platform::Form& f) { return static_cast<TEyeDia&>(f); }
  // Only queues the click: call it before the Add that opens the chooser.
  static void Choose(const char* button) {
    uitest::Answer([button](platform::Form& f) { Click(f, button); }, "TeyeDiaAdd");
  }
  static int MarksOfKind(uint8_t kind) {
    int n = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      for (PanelMark* m = p->marks; m; m = m->next)
        n += m->kind == kind;
    return n;
  }
  ViewRec mainView;
};

// A new line goes in at half the lowest position so far, whatever its kind: 0.2 for the first,
// then 0.1, then 0.05. With the list empty again the next one is back at 0.2.
TEST_F(EyeletDiaTest, AddedLinesTakeDefaultsOrHalfTheLowestAndDeletingStepsBack) {
  uitest::Answer([](platform::Form& f) {
    TEyeDia& d = Dia(f);
    EyeDiaState& s = EyeDia();
    EXPECT_EQ(0, s.current);
    EXPECT_TRUE(d.EditLuff->isHidden());
    Choose("AddReef");
    Click(f, "Add");
    ASSERT_EQ(1, s.count());
    EXPECT_EQ(0, s.Current()->kind);
    EXPECT_EQ(0.2, s.Current()->luffPos);
    EXPECT_EQ(0.2, s.Current()->leechPos);
    EXPECT_NE(nullptr, s.Current()->placed);
    // Differs from the default of 5, which lets the next Add show whether the number was copied
    // from this line or set afresh.
    s.Current()->number = 7;
    Choose("AddReef");
    Click(f, "Add");
    ASSERT_EQ(2, s.count());
    EXPECT_EQ(2, s.current);
    EXPECT_EQ(7, s.Current()->number); // a copy of the current reef line
    EXPECT_EQ(0.1, s.Current()->luffPos);
    EXPECT_EQ(0.1, s.Current()->leechPos);
    Choose("Add2Ply");
    Click(f, "Add");
    ASSERT_EQ(3, s.count());
    EXPECT_EQ(2, s.Current()->kind);
    EXPECT_EQ(5, s.Current()->number); // the defaults of a new kind
    EXPECT_EQ(0.05, s.Current()->luffPos);
    EXPECT_FALSE(d.lineRadio->isHidden());
    EXPECT_TRUE(d.EditNumber->isHidden());
    // Deleting the last of three lines makes the second current; two more deletions empty the
    // list, current falls to 0 and the edits are hidden.
    Click(f, "Delete");
    EXPECT_EQ(2, s.count());
    EXPECT_EQ(2, s.current);
    Click(f, "Delete");
    Click(f, "Delete");
    EXPECT_EQ(0, s.current);
    EXPECT_TRUE(d.EditLuff->isHidden());
    Choose("AddEyelet");
    Click(f, "Add");
    EXPECT_EQ(1, s.Current()->kind);
    EXPECT_EQ(0.2, s.Current()->luffPos);
    Click(f, "OK");
  });
  EXPECT_TRUE(RunEyeDia());
  ASSERT_EQ(1, EyeletLines.count);
  EXPECT_EQ(1, EyeletLines.lines[0].kind);
  EXPECT_EQ(1, Sail.docStatus.modified);
  // Mark kinds are numbered apart from line kinds: the line kept is of kind 1, yet its eyelets are
  // marks of kind 0.
  EXPECT_GT(MarksOfKind(0), 0);
}

// Three layer lines run downwards from 0.6 to 0.2. The lowest has two above it, so its captions
// name the 3rd layer and, for the one to be added, the 4th.
TEST_F(EyeletDiaTest, LayerCaptionsCountTheLayersAbove) {
  EyeletLines.count = 3;
  const double luff[] = {0.6, 0.4, 0.2};
  const int32_t option[] = {3, 3, 2};
  for (int i = 0; i < 3; ++i) {
    InitEyeletLine(EyeletLines.lines[i]);
    EyeletLines.lines[i].kind = 2;
    EyeletLines.lines[i].luffPos = luff[i];
    EyeletLines.lines[i].lineOption = option[i];
  }
  uitest::Answer([](platform::Form& f) {
    TEyeDia& d = Dia(f);
    struct Case {
      int current;
      const char* divide;
      const char* add;
    } cases[] = {{3, "divide layer-step out (3rd layer)", "add layer to leech (4th layer)"},
                 {2, "divide layer-step out (2nd layer)", "add layer to leech (3rd layer)"},
                 {1, "divide layer-step out (1st layer)", "add layer to leech (2nd layer)"}};
    // The dialog opens on the last line, so the cases go from 3 down to 1, with one Left press
    // after each.
    for (const Case& c : cases) {
      EXPECT_EQ(c.current, EyeDia().current);
      EXPECT_EQ(c.divide, d.lineItems[2]->text().toStdString());
      EXPECT_EQ(c.add, d.lineItems[3]->text().toStdString());
      uitest::PressKey(&f, Qt::Key_Left);
    }
    uitest::PressKey(&f, Qt::Key_PageDown); // from the highest luff position down by one
    EXPECT_EQ(2, EyeDia().current);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunEyeDia());
}

TEST_F(EyeletDiaTest, AClickInThePictureTakesTheNearestLine) {
  EyeletLines.count = 2;
  for (int i = 0; i < 2; ++i) {
    InitEyeletLine(EyeletLines.lines[i]);
    // Puts the two lines well apart, at 0.2 and 0.7.
    EyeletLines.lines[i].luffPos = EyeletLines.lines[i].leechPos = 0.2 + 0.5 * i;
  }
  uitest::Answer([](platform::Form& f) {
    TEyeDia& d = Dia(f);
    // The picture is fitted to the new size before the view is used to turn the eyelet's point
    // into screen coordinates; the other way round the click would use an outdated scale.
    d.resize(800, 600);
    d.FitPicture();
    EXPECT_EQ(2, EyeDia().current);
    const PanelMarkNode* first = EyeDia().work->lines[0].placed;
    ASSERT_NE(nullptr, first);
    IntPoint at;
    WorldToScreen3D(&d.view, first->point, at);
    // Two pixels off the eyelet, so the line has to be found by nearness and not by an exact hit.
    const QPointF p(at.x, at.y + 2);
    QMouseEvent press(QEvent::MouseButtonPress, p, d.Shape1->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the result can be checked on the next line.
    QApplication::sendEvent(d.Shape1, &press);
    EXPECT_EQ(1, EyeDia().current);
    EXPECT_EQ(0.2, EyeDia().Current()->luffPos);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunEyeDia());
}

// The first OK only takes over the typed value, 35 percent as 0.35, and leaves the modal result at
// mrNone. The second finds nothing left to apply and closes the dialog.
TEST_F(EyeletDiaTest, OkWithAModifiedEditAppliesItAndStaysOpen) {
  EyeletLines.count = 1;
  InitEyeletLine(EyeletLines.lines[0]);
  uitest::Answer([](platform::Form& f) {
    Type(f, "EditLuff", "35");
    Click(f, "OK");
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    EXPECT_NEAR(0.35, EyeDia().Current()->luffPos, 1e-12);
    Click(f, "OK");
  });
  EXPECT_TRUE(RunEyeDia());
  EXPECT_NEAR(0.35, EyeletLines.lines[0].luffPos, 1e-12);
}

TEST_F(EyeletDiaTest, CancelKeepsTheLinesAndPutsTheirMarksBack) {
  EyeletLines.count = 1;
  InitEyeletLine(EyeletLines.lines[0]);
  // The line is built and marked before the dialog opens, which gives Cancel five existing marks
  // to restore.
  BuildEyeletLines(EyeletLines);
  AddEyeletMarks(EyeletLines);
  const int eyelets = MarksOfKind(0);
  ASSERT_EQ(5, eyelets);
  uitest::Answer([](platform::Form& f) {
    // Both an edit and a deletion are thrown away: the line must return at 0.2 and the sail stay
    // unmodified.
    Type(f, "EditLuff", "50");
    Click(f, "Delete");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunEyeDia());
  ASSERT_EQ(1, EyeletLines.count);
  EXPECT_EQ(0.2, EyeletLines.lines[0].luffPos);
  EXPECT_EQ(eyelets, MarksOfKind(0));
  EXPECT_EQ(0, Sail.docStatus.modified);
}

TEST_F(EyeletDiaTest, AFullListAndAClosedChooserAddNothing) {
  EyeletLines.count = MaxEyeletLines;
  for (int i = 0; i < MaxEyeletLines; ++i)
    InitEyeletLine(EyeletLines.lines[i]);
  uitest::Answer([](platform::Form& f) {
    Click(f, "Add"); // no chooser: a shown one would find no answer
    EXPECT_EQ(MaxEyeletLines, EyeDia().count());
    // Frees one place so that the next Add gets as far as the chooser. Closing that without a
    // choice must leave the count at one below the maximum.
    Click(f, "Delete");
    uitest::Answer([](platform::Form& chooser) { chooser.close(); }, "TeyeDiaAdd");
    Click(f, "Add");
    EXPECT_EQ(MaxEyeletLines - 1, EyeDia().count());
    Click(f, "OK");
  });
  EXPECT_TRUE(RunEyeDia());
  EXPECT_EQ(MaxEyeletLines - 1, EyeletLines.count);
}

TEST_F(EyeletDiaTest, NoPanelsOrNoPictureShowNothing) {
  // Two refusals in turn: with panels but no picture a message appears and needs its answer, while
  // with the panels gone too RunEyeDia returns false and no answer is queued for a message.
  KillDisplayList(&mainView);
  uitest::AnswerMessage("1 in copysurface");
  EXPECT_FALSE(RunEyeDia());
  DisposeAllPanels();
  EXPECT_FALSE(RunEyeDia());
}

} // namespace
