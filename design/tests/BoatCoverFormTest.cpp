/*
 * Drives the boat cover's table and window as a user would and checks the rows they leave in the
 * global Cover. The dialogs are modal, so each test first queues a lambda with uitest::Answer()
 * and then calls RunCoverTable() or ShowBoatCover(); the lambda works the open dialog and closes
 * it, and the checks after the call see the result. The fixture gives each test a new cover and
 * afterwards frees it together with the nesting list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>

#include "core/Panel2D.h"
#include "design/boatcover/BoatCover.h"
#include "design/boatcover/BoatCoverForms.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FormControls.h"

namespace {

// A strip of equilateral triangles of side 100.
void Strip(int32_t count) {
  // NewCover() supplies row 1, the base, so the loop starts at 2 and count includes the base:
  // Strip(2) is the base and one triangle.
  NewCover(*Cover);
  for (int32_t k = 2; k <= count; ++k) {
    Cover->rows[k] = CoverRow{};
    Cover->rows[k].side = Cover->rows[k].diagonal = 100;
  }
  Cover->count = count;
  RecomputeCover();
}

// Types into a cell of the grid as the user does: the first key opens the cell's editor,
// the rest go to it, Return takes the text.
void TypeIntoCell(QTableWidget* grid, int row, int column, const std::string& text) {
  grid->setFocus();
  grid->setCurrentCell(row, column);
  // For "-80" the minus sign opens the editor and 8 and 0 are sent to it. The text must have at
  // least one character.
  uitest::PressKey(grid, Qt::Key_unknown, QString(QChar(text[0])));
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : grid->findChildren<QLineEdit*>())
    if (e->isVisibleTo(grid)) editor = e;
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_NE(nullptr, editor);
  for (size_t i = 1; i < text.size(); ++i)
    uitest::PressKey(editor, Qt::Key_unknown, QString(QChar(text[i])));
  uitest::PressKey(editor, Qt::Key_Return);
}

class BoatCoverForm : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    Cover = new CoverDoc;
    NewCover(*Cover);
    CoverDocStatus.untitled = 1;
  }
  void TearDown() override {
    FreeCover();
    KillPanelList(NestList);
    // An answer still queued means that an expected dialog or message never appeared.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
};

} // namespace

TEST_F(BoatCoverForm, ANegativeDiagonalTypedInTheTableMakesAFanRow) {
  Strip(2);
  uitest::Answer(
      [](platform::Form& f) {
        auto& t = dynamic_cast<TboatCoverIn&>(f);
        QTableWidget* g = t.StringGrid1;
        EXPECT_EQ("Table", t.windowTitle().toStdString());
        EXPECT_EQ(0, g->currentRow());
        EXPECT_EQ(2, g->currentColumn());
        // Grid rows count from 0 and cover rows from 1, so grid row 0 is the base and grid row 2
        // below becomes Cover->rows[3]. Column 1 is the side, column 2 the diagonal.
        EXPECT_EQ(Qt::NoItemFlags, g->item(0, 1)->flags()); // the base has no side
        EXPECT_EQ("100.0", g->item(1, 2)->text().toStdString());
        TypeIntoCell(g, 2, 1, "90");
        TypeIntoCell(g, 2, 2, "-80");
        t.OK->click();
      },
      "TboatCoverIn");
  EXPECT_TRUE(RunCoverTable());
  ASSERT_EQ(3, Cover->count);
  // The minus sign is only the way to enter a fan: -80 is stored as fan = 1 with diagonal 80, and
  // the table puts the sign back when shown again.
  EXPECT_EQ(1, Cover->rows[3].fan);
  EXPECT_DOUBLE_EQ(90, Cover->rows[3].side);
  EXPECT_DOUBLE_EQ(80, Cover->rows[3].diagonal);
  EXPECT_EQ(1, Cover->rows[3].smooth);
  EXPECT_EQ(1, CoverDocStatus.modified);

  // Shown again, negative; Escape leaves the rows alone.
  uitest::Answer(
      [](platform::Form& f) {
        auto& t = dynamic_cast<TboatCoverIn&>(f);
        EXPECT_EQ("-80.0", t.StringGrid1->item(2, 2)->text().toStdString());
        TypeIntoCell(t.StringGrid1, 2, 2, "70");
        // Sent to the dialog itself, so that it cancels the table and not a cell editor. The 70
        // already taken by the cell must not reach the cover.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&t, &escape);
      },
      "TboatCoverIn");
  EXPECT_FALSE(RunCoverTable());
  EXPECT_DOUBLE_EQ(80, Cover->rows[3].diagonal);
}

TEST_F(BoatCoverForm, RowsBeyondTheOldTableSurviveItsOk) {
  Strip(250);
  // A side of 99 among sides of 100 marks the last row, so its loss or replacement by a default
  // would show.
  Cover->rows[250].side = 99;
  RecomputeCover();
  uitest::Answer([](platform::Form& f) { dynamic_cast<TboatCoverIn&>(f).OK->click(); },
                 "TboatCoverIn");
  EXPECT_TRUE(RunCoverTable());
  EXPECT_EQ(250, Cover->count);
  EXPECT_DOUBLE_EQ(99, Cover->rows[250].side);
}

TEST_F(BoatCoverForm, TheWindowEditsRowsAndRefusesToDeleteTheBase) {
  // Starts with no cover at all, so ShowBoatCover() has to make one with just the base.
  FreeCover();
  uitest::Answer(
      [](platform::Form& f) {
        auto& w = dynamic_cast<TboatCover&>(f);
        EXPECT_EQ(1, CoverWindow.currentRow);
        EXPECT_TRUE(w.EditDiag->isVisibleTo(&w));
        EXPECT_FALSE(w.EditSide->isVisibleTo(&w));
        EXPECT_FALSE(w.Save1->isEnabled());
        w.Delete1->trigger();
        EXPECT_EQ(1, Cover->count);
        w.Add1->trigger();
        EXPECT_EQ(2, Cover->count);
        EXPECT_EQ(2, CoverWindow.currentRow);
        EXPECT_TRUE(w.EditSide->isVisibleTo(&w));
        EXPECT_TRUE(w.Save1->isEnabled());
        // A diagonal typed and taken with Enter.
        testsupport::Type(w.EditDiag, "120");
        w.Default->click();
        EXPECT_DOUBLE_EQ(120, Cover->rows[2].diagonal);
        // Marking corners hides the edits and the row commands.
        w.ImageInsert->click();
        EXPECT_FALSE(w.EditDiag->isVisibleTo(&w));
        EXPECT_FALSE(w.Delete1->isEnabled());
        // Triggering a disabled QAction does nothing, so the count stays 2.
        w.Delete1->trigger();
        EXPECT_EQ(2, Cover->count);
        w.ImageAdd->click();
        uitest::PressKey(&w, Qt::Key_Left);
        EXPECT_EQ(1, CoverWindow.currentRow);
        w.Exit1->trigger();
      },
      "TboatCover");
  EXPECT_FALSE(ShowBoatCover());
  ASSERT_NE(nullptr, Cover);
  EXPECT_EQ(2, Cover->count);
  EXPECT_EQ(nullptr, NestList);
}

TEST_F(BoatCoverForm, AnInvalidRowIsShownWithItsDiagonalSelected) {
  Strip(3);
  // Sides 10 and 50 add up to 60, too short to close a triangle on the neighbour's edge of 100.
  Cover->rows[3].side = 10;
  Cover->rows[3].diagonal = 50;
  uitest::Answer(
      [](platform::Form& f) {
        auto& w = dynamic_cast<TboatCover&>(f);
        // Queued before the click, because the message opens while click() is still running.
        uitest::AnswerMessage("The highlighted trangle lengths are not valid.");
        w.AddToNesting->click();
        EXPECT_TRUE(w.InModalShow());
        EXPECT_EQ(3, CoverWindow.currentRow);
        EXPECT_EQ("50", w.EditDiag->text().toStdString().substr(0, 2));
        // With 100 the triangle closes, as 10 + 100 exceeds 100. The row is changed behind the
        // window's back, so CoverRowsChanged() must follow before the second try.
        Cover->rows[3].diagonal = 100;
        CoverRowsChanged();
        w.AddToNesting->click();
      },
      "TboatCover");
  EXPECT_TRUE(ShowBoatCover());
  ASSERT_NE(nullptr, NestList);
  // The accepted cover arrives in the nesting list as exactly one panel.
  EXPECT_EQ(nullptr, NestList->next);
}
