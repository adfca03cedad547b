// The tent program started as its main does, in a data folder of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "design/GL.h"
#include "layout/DesignPanel.h"
#include "platform/testing/WaitUntil.h"
#include "platform/ui/Ui.h"
#include "programs/zera/tests/ZeraSession.h"
#include "sail/DesignModel.h"
#include "sail/StoredViews.h"
#include "tent/TentModel.h"
#include "testing/FormControls.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/SplashForms.h"
#include "layout/RadialForms.h"
#include "panels/NestFileDialogForm.h"
#include "shape_editor/fitForm.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>

namespace {

using namespace zeratest;

// windowState() is a set of flags, so the one bit is tested instead of comparing the whole value:
// a maximised window that is also active still counts.
bool Maximised(QWidget& w) {
  return (w.windowState() & Qt::WindowMaximized) != 0;
}

// Sends the event straight to the client widget and returns only when its handlers have run, so a
// check right after it already sees the result. The point is in client coordinates.
void Press(TviewScreen& w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
  // The buttons argument is what is still held after the event, so a release carries none while a
  // press carries its own button.
  QMouseEvent e(type, QPointF(p), QPointF(w.client->mapToGlobal(p)), button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                Qt::NoModifier);
  QApplication::sendEvent(w.client, &e);
}

// Two starts in one folder: the first has to reset the colours and store that it did so, and the
// second must then say nothing of it.
TEST_F(ZeraProgram, FirstStartResetsTheColoursOnceAndCancelGivesAnUntitledTent) {
  FirstStart();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("4", RedoroVuvuz().Label1->text());
  EXPECT_EQ("Zera", QApplication::applicationDisplayName());
  TviewScreen& w = viewScreen();
  EXPECT_EQ(Prefix + "untitled.tnt", w.windowTitle().toStdString());
  EXPECT_EQ(500, Tent.PoleHeight);
  EXPECT_EQ(1, TentStatus.untitled);
  EXPECT_FALSE(Maximised(w));
  // The window stands 50 below the top and is 100 shorter than the work area, so 50 stay free
  // below it too: an area from 0 to 1000 gives a top of 50 and a height of 900.
  const platform::ScreenRect area = platform::WorkArea();
  EXPECT_EQ(area.top + 50, w.geometry().top());
  EXPECT_EQ(area.Height() - 100, w.geometry().height());
  EXPECT_TRUE(Maximised(fitshap()));
  EXPECT_FALSE(Maximised(RadDia()));
  EXPECT_EQ(&TentDesignModel(), BindDesignModel(&TentDesignModel()));
  // The tent's light comes from its own angle.
  EXPECT_EQ(0, DesignViews.lightAzimuth);
  EXPECT_EQ(-120, DesignViews.lightElevation);

  // The record in memory is emptied first, so the values checked below can only have come from the
  // file.
  std::memset(PrefRec, 0, PrefRecSize);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(1, ColoursResetDone.get());
  EXPECT_EQ(0xFFFFFFu, LineColour.get());
  EXPECT_EQ(0xFF0000u, LuffColour.get());
  EXPECT_EQ(0x00FFFFu, LeechColour.get());
  EXPECT_EQ(0xC0C0C0u, WindowColour.get());

  Restart();
  // Drops what the first start showed, so that the loop below looks at the second start's messages
  // alone.
  uitest::ResetModalDriver();
  Start();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  for (const std::string& m : uitest::ShownMessages())
    EXPECT_EQ(std::string::npos, m.find(ColourReset)) << m;
}

TEST_F(ZeraProgram, TheSampleTentOpensFromTheCommandLineAsItWasLeft) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  EXPECT_EQ(Prefix + "tent.TNT", w.windowTitle().toStdString());
  EXPECT_EQ(60, Tent.Radius);
  EXPECT_EQ(0, TentStatus.modified);
  // The view comes back with the file. The bars count tenths of a degree, so -300 is a turn of -30
  // degrees.
  EXPECT_EQ(-300, w.vScroll->value());
  EXPECT_EQ(250, w.hScroll->value());
  EXPECT_NE(nullptr, DesignView.view.displayList);
  EXPECT_EQ("sample tent bay", Tent.comment);
}

// File > Open with a name typed in part, its completion list showing, then the sample chosen:
// nothing of the file dialog stays on screen, and the keys go to the window again.
TEST_F(ZeraProgram, NothingOfAClosedFileDialogStaysBehind) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  ASSERT_EQ(0, TentStatus.modified);
  // Kept outside the answer so that the list can be looked at after the dialog has closed; this
  // relies on the dialog object outliving its closing.
  QWidget* list = nullptr;
  uitest::Answer(
      [&](platform::Form& f) {
        // A failed ASSERT in here leaves only the lambda, not the test; the check of list against
        // null further down is what then stops the test.
        auto* edit = f.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nullptr, edit);
        QCompleter* completer = edit->completer();
        ASSERT_NE(nullptr, completer);
        list = completer->popup();
        edit->setFocus();
        edit->setText("te");
        // Text set by code does not start a QLineEdit's completion as typed keys do, so the prefix
        // is given and the list opened by hand.
        completer->setCompletionPrefix("te");
        completer->complete();
        EXPECT_TRUE(uitest::WaitUntil([list] {
          QApplication::processEvents();
          return list->isVisible();
        })) << "the completion list did not show";
        // The cast is to a reference, so a form of another class throws instead of being passed
        // over.
        dynamic_cast<TNestFileDialog&>(f).Choose({sample});
      },
      "TNestFileDialog");
  w.Click("Open");
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_NE(nullptr, list);
  EXPECT_FALSE(list->isVisible()) << "the completion list stays on screen";
  // An open popup takes the keyboard, so none may be left if the keys are to reach the window.
  EXPECT_EQ(nullptr, QApplication::activePopupWidget());
}

TEST_F(ZeraProgram, RotationBarsRunToNinetyOrAHundredAndEightyDegrees) {
  FirstStart();
  TviewScreen& w = viewScreen();
  EXPECT_EQ(-900, w.vScroll->minimum());
  EXPECT_EQ(200, DesignView.vScroll.PageSize);
  // Max includes the page: 1099 - 200 + 1 = 900 is the last position that can be reached, ninety
  // degrees in tenths. With the wider setting it is 2199 - 400 + 1 = 1800.
  EXPECT_EQ(1099, DesignView.vScroll.Max);
  // The widget's range is the positions a user reaches: the maximum less the page.
  EXPECT_EQ(900, w.hScroll->maximum());
  // The setting alone moves nothing; SetRotationRanges carries it over to the three bars.
  ScrollBars360.set(1);
  SetRotationRanges();
  for (const ScrollBarState* bar :
       {&DesignView.vScroll, &DesignView.hScroll, &DesignView.tScroll}) {
    EXPECT_EQ(-1800, bar->Min);
    EXPECT_EQ(400, bar->PageSize);
    EXPECT_EQ(2199, bar->Max);
  }
  // The setting is global, so it is put back for whatever runs after this test.
  ScrollBars360.set(0);
}

TEST_F(ZeraProgram, StoredViewsAreTheTentsAndAnEmptyOneCannotBeRecalled) {
  FirstStart();
  TviewScreen& w = viewScreen();
  // A new tent starts out modified, so the flag is cleared to let the check after View22 show that
  // storing a view sets it.
  TentStatus.modified = 0;
  uitest::AnswerMessage(
      "There are no stored views.  To store a view, right click in the viewing window");
  w.Click("NextView1");
  EXPECT_EQ(0u, uitest::PendingAnswers());

  w.vScroll->setValue(-200);
  QApplication::processEvents();
  // View22 stores the second view: it is kept in views[1], recalled from the menu by View21 and by
  // number as 2.
  w.Click("View22");
  EXPECT_EQ(1, TentStatus.modified) << "a stored view is saved with the tent";
  // The menu's entries are brought up to date as it is about to show, so the signal is sent by
  // hand and no menu has to open.
  emit w.PopupMenu1->aboutToShow();
  EXPECT_TRUE(w.items.at("View21")->isEnabled());
  EXPECT_TRUE(w.items.at("View21")->isChecked());
  EXPECT_FALSE(w.items.at("View1")->isEnabled());
  // 10000 in the first position marks a view empty, whatever the others hold.
  DesignViews.views[1].scroll[0] = EmptyViewSlot;
  emit w.PopupMenu1->aboutToShow();
  EXPECT_FALSE(w.items.at("View21")->isEnabled());
  // The bar is moved away from the stored -200, so a recall that went through would be seen.
  w.vScroll->setValue(0);
  RecallStoredView(2);
  EXPECT_EQ(0, w.vScroll->value());
}

TEST_F(ZeraProgram, TheRightButtonOpensThePopupAndNeverZooms) {
  FirstStart();
  TviewScreen& w = viewScreen();
  const QPoint c = w.client->rect().center();
  // Zooming is armed first, since only then could a right press be taken for the start of a zoom.
  Zoom1Click(IntPoint{c.x(), c.y()});
  ASSERT_EQ(1, DesignView.zoomState);
  Press(w, QEvent::MouseButtonPress, c, Qt::RightButton);
  Press(w, QEvent::MouseButtonRelease, c, Qt::RightButton);
  EXPECT_TRUE(w.PopupMenu1->isVisible());
  EXPECT_EQ(1, DesignView.zoomState) << "the right button took part in the zoom";
  // An open popup would hold on to the mouse and the keys in later tests.
  w.PopupMenu1->hide();
}

TEST_F(ZeraProgram, HiddenScrollBarsTakeTheStatusBarWithThem) {
  FirstStart();
  TviewScreen& w = viewScreen();
  ASSERT_EQ(3u, w.statusPanels.size());
  EXPECT_EQ(100, w.statusPanels[0]->width());
  EXPECT_TRUE(w.statusPanels[0]->alignment() & Qt::AlignRight);
  EXPECT_EQ(60, w.statusPanels[1]->width());
  EXPECT_TRUE(w.statusBar()->isVisible());
  w.Click("showHideScrolls");
  QApplication::processEvents();
  EXPECT_FALSE(w.statusBar()->isVisible());
  EXPECT_FALSE(w.vScroll->isVisible());
  // With the bars gone the drawing area spans the full client width.
  EXPECT_EQ(DesignView.clientWidth, DesignView.shape1.bounds.Right - DesignView.shape1.bounds.Left);
  w.Click("showHideScrolls");
  QApplication::processEvents();
  EXPECT_TRUE(w.statusBar()->isVisible());
  EXPECT_TRUE(w.vScroll->isVisible());
}

TEST_F(ZeraProgram, TheTwoZeroButtonsResetOneAndThreeRotations) {
  FirstStart();
  TviewScreen& w = viewScreen();
  // Three different values other than zero, so each bar tells by itself whether a button reset it.
  auto turn = [&w] {
    w.vScroll->setValue(100);
    w.hScroll->setValue(200);
    w.tScroll->setValue(300);
    QApplication::processEvents();
  };
  turn();
  w.BitBtn1->click();
  QApplication::processEvents();
  EXPECT_EQ(100, w.vScroll->value());
  EXPECT_EQ(0, w.hScroll->value());
  EXPECT_EQ(300, w.tScroll->value());
  // Turned again, because the first button has already zeroed one bar and the second must be seen
  // to reset all three.
  turn();
  w.o->click();
  QApplication::processEvents();
  EXPECT_EQ(0, w.vScroll->value());
  EXPECT_EQ(0, w.hScroll->value());
  EXPECT_EQ(0, w.tScroll->value());
  // The tent's own angle has to follow the bar, not just the widget.
  EXPECT_EQ(0, Tent.viewAngles[2]);
}

TEST_F(ZeraProgram, DimensionsConfirmedFreeThePanelsEvenWhenNothingChanged) {
  FirstStart();
  TviewScreen& w = viewScreen();
  // Any panel will do: the layout only has to be non-empty before the dialog is confirmed.
  PanelGroupRec group;
  NewPanel(2, group);
  ASSERT_NE(nullptr, PanelLayout.panels);
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Ok"); }, "TTentDimDia");
  w.Click("Dimensions1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, PanelLayout.panels);
  EXPECT_TRUE(DesignView.ready);
  EXPECT_NE(nullptr, DesignView.view.displayList);
}

TEST_F(ZeraProgram, FullScreenSettingMaximisesTheWindowAtTheNextStart) {
  FirstStart();
  // Set in memory and then written out, as the next start takes its settings from the file.
  FullScreenStart.set(1);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  Restart();
  Start();
  EXPECT_TRUE(Maximised(viewScreen()));
  EXPECT_TRUE(Maximised(fitshap()));
}

TEST_F(ZeraProgram, OpenAsksForTheModifiedTentFirstAndSaveAsProposesTheUntitledName) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  // 640 differs from the sample's 500, so the height tells whether the file was read again. The
  // flag is set by hand because a plain assignment does not mark the tent.
  Tent.PoleHeight = 640;
  TentStatus.modified = 1;
  // Cancel: everything as it was, no dialog.
  uitest::AnswerMessage("save tent : tent.TNT", platform::mrCancel);
  // No answer for a file dialog is queued here: Cancel must end the command before one opens.
  w.Click("Open");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(640, Tent.PoleHeight);
  // No: the file is opened without saving the change.
  uitest::AnswerMessage("save tent : tent.TNT", platform::mrNo);
  uitest::Answer(
      [sample](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({sample}); },
      "TNestFileDialog");
  w.Click("Open");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(500, Tent.PoleHeight);
  EXPECT_EQ(0, TentStatus.modified);

  // After New2 the title is the bare name, without the prefix it carries after a start.
  w.Click("New2");
  EXPECT_EQ("untitled.tnt", w.windowTitle().toStdString());
  std::string proposed;
  uitest::Answer(
      [&proposed](platform::Form& f) {
        // The proposed name has to be read while the dialog is still open; an empty selection
        // gives an empty string and fails the comparison below.
        const QStringList chosen = dynamic_cast<TNestFileDialog&>(f).Dialog->selectedFiles();
        proposed = chosen.isEmpty() ? std::string() : chosen.front().toStdString();
        // Cancelled, so nothing is written and the new tent stays modified.
        f.SetModalResult(platform::mrCancel);
      },
      "TNestFileDialog");
  w.Click("Save");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(folder_ + "/untitled.tnt", proposed);
  EXPECT_EQ(1, TentStatus.modified);
}

TEST_F(ZeraProgram, CancelAtCloseKeepsTheWindowAndAsksNothingMore) {
  FirstStart();
  ASSERT_EQ(1, TentStatus.modified); // a new tent is modified
  // Clears the messages of the start, so that the count of one below is the question at closing
  // alone.
  uitest::ResetModalDriver();
  uitest::AnswerMessage("save tent : untitled", platform::mrCancel);
  // close() returns false when the window refuses the close event.
  EXPECT_FALSE(viewScreen().close());
  EXPECT_TRUE(viewScreen().isVisible());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(1u, uitest::ShownMessages().size());
  // No lets the window go without saving, which also shows that the earlier Cancel left it able to
  // close.
  uitest::AnswerMessage("save tent : untitled", platform::mrNo);
  EXPECT_TRUE(viewScreen().close());
}

} // namespace
