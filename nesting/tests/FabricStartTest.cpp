/*
 * Exercises the fabric start and its flaws at two levels: directly on a FabricStartEdit working
 * copy, and through the modal dialogs, which a queued callback operates while the Run function
 * waits. An answer has to be queued before the call that consumes it, and the fixture fails a test
 * that leaves one over. Settings and the flaw table are globals shared by the tests, so each test
 * starts by putting them back to known values. The last test follows the stored values on into the
 * nest drawing.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "nesting/FabricStart.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "testing/FormControls.h"

using platform::Form;

namespace {

class FabricStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Expected texts such as "3000mm", without decimals, depend on these display settings.
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    TableLength.set(30000);
    // The width is the upper limit for a flaw's up position: the dialog accepts 3000 and refuses
    // 3001.
    TableWidth.set(3000);
    FabricStartMode.set(0);
    FabricStartAcross.set(0);
    FabricStartUp.set(0);
    FabricDialogPage.set(0);
    FlawCount.set(0);
    // The bytes are cleared along with the count, since some tests read records straight from the
    // table without looking at the count.
    std::memset(FlawTable.ptr(), 0, FlawTable.size);
  }
  void TearDown() override { EXPECT_EQ(0u, uitest::PendingAnswers()); }

  // The edit copy numbers its flaws from 1, so the loop includes e.count; the stored table below
  // is addressed from 0.
  static std::vector<double> Acrosses(const FabricStartEdit& e) {
    std::vector<double> v;
    for (int i = 1; i <= e.count; ++i)
      v.push_back(FlawValue(e, i, FlawAcross));
    return v;
  }
  // Reads the raw table: record i begins at i * FlawRecordSize, and FlawAcross is the byte offset
  // of a Real48 within the record.
  static std::vector<double> StoredAcrosses() {
    std::vector<double> v;
    for (int i = 0; i < FlawCount.get(); ++i)
      v.push_back(Real48ToDouble(FlawTable.ptr() + i * FlawRecordSize + FlawAcross));
    return v;
  }
};

using testsupport::Child;
using testsupport::Type;

std::string Text(Form& f, const char* name) {
  return Child<QLineEdit>(f, name)->text().toStdString();
}

using testsupport::Click;

TEST_F(FabricStartTest, FlawsAreAddedAlongTheTableUpToTen) {
  FabricStartEdit e;
  LoadFabricStartEdit(e);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(AddFlaw(e));
  // Each flaw is placed 1000 beyond the one before it, and the flaw just added becomes the current
  // one.
  EXPECT_EQ((std::vector<double>{1000, 2000, 3000}), Acrosses(e));
  EXPECT_EQ(3, e.current);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(100, FlawValue(e, i, FlawUp));
    EXPECT_EQ(50, FlawValue(e, i, FlawAcrossTol));
    EXPECT_EQ(50, FlawValue(e, i, FlawUpTol));
  }
  while (e.count < MaxFlaws)
    ASSERT_TRUE(AddFlaw(e));
  // The refused call shows a message, so its answer must be waiting beforehand. The count then
  // stays at MaxFlaws.
  uitest::AnswerMessage("cannot add any more locations");
  EXPECT_FALSE(AddFlaw(e));
  EXPECT_EQ(MaxFlaws, e.count);
  EXPECT_EQ((std::vector<std::string>{"cannot add any more locations"}), uitest::ShownMessages());
}

TEST_F(FabricStartTest, AnEditedFlawMovesToItsPlaceAlongTheTable) {
  // Every case starts from flaws at 1000, 2000 and 3000. Flaw number current is moved to across,
  // and place is its number afterwards, counted from 1. In the first case 1000 becomes 2500, which
  // belongs between 2000 and 3000, so flaw 1 becomes flaw 2.
  struct Case {
    int current;
    double across;
    std::vector<double> order;
    int place;
  } cases[] = {
      {1, 2500, {2000, 2500, 3000}, 2},
      {1, 3000, {2000, 3000, 3000}, 3}, // after flaws at the same place
      {3, 500, {500, 1000, 2000}, 1},
      {2, 2000, {1000, 2000, 3000}, 2},
      {2, 0, {0, 1000, 3000}, 1},
  };
  for (const Case& c : cases) {
    FabricStartEdit e;
    LoadFabricStartEdit(e);
    for (int i = 0; i < 3; ++i)
      AddFlaw(e);
    // Marks the record with an up value of 701 to 703, which no other flaw has as the rest keep
    // 100, so it can be recognised after the move.
    DoubleToReal48(700 + c.current, FlawRecord(e, c.current) + FlawUp);
    e.current = c.current;
    DoubleToReal48(c.across, FlawRecord(e, c.current) + FlawAcross);
    // The result tells whether the flaw changed its number. Flaw 2 left at 2000 keeps place 2, so
    // false is expected there.
    EXPECT_EQ(c.place != c.current, ResortCurrentFlaw(e)) << c.current << " " << c.across;
    EXPECT_EQ(c.order, Acrosses(e)) << c.current << " " << c.across;
    EXPECT_EQ(c.place, e.current);
    // The whole record moved, not only its position.
    EXPECT_EQ(700 + c.current, FlawValue(e, e.current, FlawUp));
  }
}

TEST_F(FabricStartTest, DeletingMovesLaterFlawsUp) {
  FabricStartEdit e;
  LoadFabricStartEdit(e);
  // With no flaws there is nothing to delete, and the call reports that by returning false.
  EXPECT_FALSE(DeleteFlaw(e));
  for (int i = 0; i < 3; ++i)
    AddFlaw(e);
  e.current = 2;
  ASSERT_TRUE(DeleteFlaw(e));
  EXPECT_EQ((std::vector<double>{1000, 3000}), Acrosses(e));
  // The number stays 2 but now means the flaw at 3000, which was the third.
  EXPECT_EQ(2, e.current);
  ASSERT_TRUE(DeleteFlaw(e));
  EXPECT_EQ(1, e.current); // it lay beyond the new count
  ASSERT_TRUE(DeleteFlaw(e));
  EXPECT_EQ(0, e.count);
  EXPECT_EQ(0, e.current);
}

TEST_F(FabricStartTest, ACorruptFlawCountIsKeptWithinTheTable) {
  // Loading clamps the stored count at both ends: 400 becomes MaxFlaws and -3 becomes 0, with
  // current 0 standing for no flaw.
  FlawCount.set(400);
  FabricStartEdit e;
  LoadFabricStartEdit(e);
  EXPECT_EQ(MaxFlaws, e.count);
  FlawCount.set(-3);
  LoadFabricStartEdit(e);
  EXPECT_EQ(0, e.count);
  EXPECT_EQ(0, e.current);
}

TEST_F(FabricStartTest, FabricDialogAddsEditsResortsAndStoresTheFlaws) {
  // Starts out true so that the check after the dialog proves it was cleared: editing flaws alone
  // does not count as a changed start.
  bool changed = true;
  uitest::Answer(
      [](Form& f) {
        Child<QTabWidget>(f, "PageControl")->setCurrentIndex(1);
        QScrollBar* bar = Child<QScrollBar>(f, "ScrollBar1");
        // Qt reports a control on a tab page that is not current as not visible, so the flaw page
        // has to be selected before these checks.
        EXPECT_FALSE(bar->isVisibleTo(&f));
        EXPECT_FALSE(Child<QPushButton>(f, "Del")->isVisibleTo(&f));
        EXPECT_TRUE(Child<QPushButton>(f, "Add")->isVisibleTo(&f));
        for (int i = 0; i < 3; ++i)
          Click(f, "Add");
        EXPECT_TRUE(bar->isVisibleTo(&f));
        // The bar's maximum is the number of flaws and its value is the number of the current one.
        EXPECT_EQ(3, bar->maximum());
        EXPECT_EQ(3, bar->value());
        EXPECT_EQ("3000mm", Text(f, "EditAcross"));
        // Up and Down walk the edits of the page shown, round from the last to the first.
        f.activateWindow();
        Child<QLineEdit>(f, "EditXTol")->setFocus();
        uitest::PressKey(f.focusWidget(), Qt::Key_Down);
        EXPECT_EQ(Child<QLineEdit>(f, "EditYTol"), f.focusWidget());
        uitest::PressKey(f.focusWidget(), Qt::Key_Down);
        EXPECT_EQ(Child<QLineEdit>(f, "EditAcross"), f.focusWidget());
        // Moving the bar loads another flaw into the edits, here the first.
        bar->setValue(1);
        EXPECT_EQ("1000mm", Text(f, "EditAcross"));
        Type(f, "EditAcross", "2500");
        Click(f, "OK"); // reads the change back and shows where it went
        EXPECT_EQ(platform::mrNone, f.ModalResult());
        // 2500 sorts between 2000 and 3000, so the edited flaw is now number 2 and the bar follows
        // it. The dialog is still open, hence the second OK.
        EXPECT_EQ(2, bar->value());
        EXPECT_EQ("2500mm", Text(f, "EditAcross"));
        Click(f, "OK");
      },
      "TFabricStart2");
  ASSERT_TRUE(RunFabricDialog(changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ((std::vector<double>{2000, 2500, 3000}), StoredAcrosses());
  EXPECT_EQ(1, FabricDialogPage.get());
}

TEST_F(FabricStartTest, FabricDialogDeletesTheLastFlawAndHidesTheFlawControls) {
  FabricStartEdit e;
  LoadFabricStartEdit(e);
  AddFlaw(e);
  // Puts one flaw into the stored table without a dialog, because the dialog loads its own copy
  // from there.
  StoreFabricFlaws(e);
  FabricDialogPage.set(1);
  bool changed = true;
  uitest::Answer([](Form& f) {
    EXPECT_EQ(1, Child<QTabWidget>(f, "PageControl")->currentIndex());
    Click(f, "Del");
    for (const char* name : {"EditAcross", "EditUp", "EditXTol", "EditYTol"})
      EXPECT_FALSE(Child<QLineEdit>(f, name)->isVisibleTo(&f)) << name;
    EXPECT_FALSE(Child<QScrollBar>(f, "ScrollBar1")->isVisibleTo(&f));
    EXPECT_FALSE(Child<QPushButton>(f, "Del")->isVisibleTo(&f));
    // Leaves from page 0, so that the page stored on OK differs from the 1 set before.
    Child<QTabWidget>(f, "PageControl")->setCurrentIndex(0);
    Click(f, "OK");
  });
  ASSERT_TRUE(RunFabricDialog(changed));
  EXPECT_EQ(0, FlawCount.get());
  EXPECT_EQ(0, FabricDialogPage.get());
}

TEST_F(FabricStartTest, FabricDialogRefusesAFlawBeyondTheTableWidth) {
  FabricStartEdit e;
  LoadFabricStartEdit(e);
  AddFlaw(e);
  StoreFabricFlaws(e);
  bool changed = true;
  uitest::Answer([](Form& f) {
    Type(f, "EditUp", "3001");
    uitest::AnswerMessage("3001 outside range 0mm to 3000mm");
    Click(f, "OK");
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    // The refused entry is replaced by the flaw's previous value.
    EXPECT_EQ("100mm", Text(f, "EditUp"));
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunFabricDialog(changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(100, Real48ToDouble(FlawTable.ptr() + FlawUp));
}

TEST_F(FabricStartTest, FabricDialogReportsAChangedStart) {
  FabricStartMode.set(3); // shown as no offsets
  bool changed = false;
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QToolButton>(f, "SpeedButton1")->isChecked());
    EXPECT_FALSE(Child<QLineEdit>(f, "Edit1")->isVisibleTo(&f));
    Click(f, "OK");
  });
  ASSERT_TRUE(RunFabricDialog(changed));
  // The unknown mode 3 is stored as 0 on OK, yet that is not reported as a change of start.
  EXPECT_FALSE(changed);
  EXPECT_EQ(0, FabricStartMode.get());

  uitest::Answer([](Form& f) {
    // The third button gives mode 2 and the first gave mode 0; the two offsets appear once a mode
    // that uses them is chosen.
    Click(f, "SpeedButton3");
    EXPECT_TRUE(Child<QLineEdit>(f, "Edit1")->isVisibleTo(&f));
    Type(f, "Edit1", "500");
    Type(f, "Edit2", "300");
    Click(f, "OK");
    EXPECT_EQ(platform::mrNone, f.ModalResult()); // the entries were still unread
    Click(f, "OK");
  });
  ASSERT_TRUE(RunFabricDialog(changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(2, FabricStartMode.get());
  EXPECT_EQ(500, FabricStartAcross.get());
  EXPECT_EQ(300, FabricStartUp.get());
}

TEST_F(FabricStartTest, FabricStartDialogStoresOnOkOnly) {
  FabricStartMode.set(1);
  FabricStartAcross.set(200);
  FabricStartUp.set(100);
  uitest::Answer([](Form& f) {
    EXPECT_EQ("Fabric Start", f.windowTitle().toStdString());
    EXPECT_EQ("200mm", Text(f, "EditAcross"));
    Click(f, "SpeedButton1");
    EXPECT_FALSE(Child<QLineEdit>(f, "EditAcross")->isVisibleTo(&f));
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunFabricStartDialog());
  // The first button was clicked before Cancel, so a mode still at 1 shows that the choice was
  // dropped.
  EXPECT_EQ(1, FabricStartMode.get());

  uitest::Answer([](Form& f) {
    Click(f, "SpeedButton2");
    Type(f, "EditUp", "10001"); // above the table width
    uitest::AnswerMessage("outside range");
    Click(f, "OK");
    Type(f, "EditAcross", "750");
    Type(f, "EditUp", "250");
    // The first OK reads the typed entries and the second closes the dialog.
    Click(f, "OK");
    Click(f, "OK");
  });
  ASSERT_TRUE(RunFabricStartDialog());
  EXPECT_EQ(1, FabricStartMode.get());
  EXPECT_EQ(750, FabricStartAcross.get());
  EXPECT_EQ(250, FabricStartUp.get());
}

TEST_F(FabricStartTest, WhatTheDialogStoresIsDrawnOnTheFabric) {
  FabricWidth.set(1000);
  DisplayFlag.set(0);
  // Kept for restoring at the end, as the colour is a global that other drawing uses.
  const uint32_t background = NestBackgroundColour;
  NestBackgroundColour = 0xC0C0C0;
  // 10 mm a pixel, y = 0 on the bottom row.
  platform::Canvas canvas(400, 300);
  InitView(&canvas, NestView);
  // At 0.1 pixel a millimetre, 2000 mm along falls on column 200, and 100 mm up on row 299 - 10 =
  // 289.
  NestView.a11 = NestView.a22 = 0.1;
  NestView.originY = 299;
  NestDrawingArea = {0, 0, 399, 299};

  bool changed = false;
  uitest::Answer([](Form& f) {
    Click(f, "SpeedButton3");
    Type(f, "Edit1", "800");
    Type(f, "Edit2", "400");
    Child<QTabWidget>(f, "PageControl")->setCurrentIndex(1);
    Click(f, "Add");
    Type(f, "EditAcross", "2000");
    Click(f, "OK");
    Click(f, "OK");
  });
  ASSERT_TRUE(RunFabricDialog(changed));
  RedrawPanelsInRect(NestDrawingArea, true);

  EXPECT_EQ(0x0000FFu, canvas.Pixel(200, 10));  // the flaw's line across the fabric
  EXPECT_EQ(0x0000FFu, canvas.Pixel(203, 289)); // its box, 100 mm up, +-50 mm
  // Column 210 is 2100 mm along, outside the flaw's box, which ends at 2050.
  EXPECT_EQ(0xC0C0C0u, canvas.Pixel(210, 289));
  EXPECT_EQ(0x808000u, canvas.Pixel(2, 205)); // the start cut off at the far edge
  EXPECT_EQ(0xC0C0C0u, canvas.Pixel(2, 289));

  // The view was set up with the local canvas, whose life ends with this test, so it must not be
  // left in place for later drawing.
  NestView = ViewRec{};
  NestDrawingArea = {0, 0, 0, 0};
  NestBackgroundColour = background;
}

} // namespace
