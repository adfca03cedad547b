// The spinnaker program started as its main does, in a data folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/Splash.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "sail/StoredViews.h"
#include "spinnaker/SpinDesignModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/SplashForms.h"
#include "layout/RadialForms.h"
#include "nesting/korvidScreenForm.h"
#include "testing/DesignWindowInput.h"
#include "testing/FormControls.h"
#include <QImage>
#include <QMenu>
#include <QToolButton>

namespace {

using namespace corvelltest;

// The window state is a set of flags, so the maximised bit is masked out; comparing the whole
// state would fail for a window that is maximised and active at once.
bool Maximised(QWidget& w) {
  return (w.windowState() & Qt::WindowMaximized) != 0;
}

// Runs two starts in one folder. The first must leave an untitled, fitted spinnaker and the reset
// colours in the preferences file; the second must find the reset recorded there and not announce
// it again.
TEST_F(CorvellProgram, FirstStartResetsTheColoursOnceAndCancelGivesAnUntitledSpinnaker) {
  FirstStart();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("4", RedoroVuvuz().Label1->text());
  EXPECT_EQ("Spinnaker", QApplication::applicationDisplayName());
  TviewScreen& w = viewScreen();
  EXPECT_EQ(Prefix + "untitled", w.windowTitle().toStdString());
  EXPECT_EQ(1, SpinState.docStatus.untitled);
  EXPECT_EQ(9000, Spinnaker.Luff);
  EXPECT_FALSE(SpinState.rescaleNeeded) << "the new spinnaker is fitted";
  EXPECT_EQ(&SpinnakerDesignModel(), BindDesignModel(&SpinnakerDesignModel()));
  // Full height, 100 px in from the left and 200 px narrower than the work area.
  const platform::ScreenRect area = platform::WorkArea();
  // The margins are equal on both sides: with a work area 1920 wide the window is 1720 wide and
  // starts 100 in, which leaves 100 on the right.
  EXPECT_FALSE(Maximised(w));
  EXPECT_EQ(area.left + 100, w.geometry().left());
  // The offscreen platform keeps a window's frame on the screen: it may come down a pixel or two.
  EXPECT_NEAR(area.top, w.geometry().top(), 2);
  EXPECT_EQ(area.Width() - 200, w.geometry().width());
  EXPECT_EQ(area.Height(), w.geometry().height());
  EXPECT_EQ(0, DesignViews.lightAzimuth);
  EXPECT_EQ(-80, DesignViews.lightElevation);
  // Offscreen there is no OpenGL: no render button and no View menu.
  EXPECT_FALSE(View3D.hasContext);
  EXPECT_FALSE(w.menus.at("ViewMenu")->menuAction()->isVisible());
  EXPECT_FALSE(w.WireSolidIcon->isVisible());
  EXPECT_FALSE(DesignView.renderMode);

  // The record in memory is zeroed before the file is read, so the values checked next can come
  // from the file alone and not from the session still running.
  std::memset(PrefRec, 0, PrefRecSize);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(1, ColoursResetDone.get());
  EXPECT_EQ(0xFFFFFFu, LineColour.get());
  EXPECT_EQ(0xFF0000u, LuffColour.get());
  EXPECT_EQ(0x00FFFFu, LeechColour.get());
  EXPECT_EQ(0xC0C0C0u, WindowColour.get());

  Restart();
  // Forgets the messages of the first start, so the loop below judges the second start by itself.
  uitest::ResetModalDriver();
  Start();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  for (const std::string& m : uitest::ShownMessages())
    EXPECT_EQ(std::string::npos, m.find(ColourReset)) << m;
}

// The settings are written to the file before the restart, because the second start has to take
// them from there to open its window and the two layout dialogs maximised.
TEST_F(CorvellProgram, SettingsOfTheRecordShapeTheStartAndDiagnosticsShowYorv) {
  FirstStart();
  EXPECT_FALSE(KorvidMenu("Yorv").visible) << "diagnostics are off";
  FullScreenStart.set(1);
  LayoutDialogsMaximised.set(1);
  SetDebugOn(true);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  // The diagnostics switch is carried across the restart by hand, so Start runs with it on
  // whatever Restart does to it.
  const bool debug = DebugOn();
  Restart();
  SetDebugOn(debug);
  Start();
  EXPECT_TRUE(Maximised(viewScreen()));
  EXPECT_TRUE(Maximised(RadDia()));
  EXPECT_TRUE(Maximised(VertMidDia()));
  EXPECT_TRUE(KorvidMenu("Yorv").visible);
  // The switch and the two dialogs are reached through global functions, so they are put back for
  // tests that run later in the same process.
  SetDebugOn(false);
  RadDia().setWindowState(Qt::WindowNoState);
  VertMidDia().setWindowState(Qt::WindowNoState);
}

// Start shortens the table length it works with, while the file must keep the stored 5000. Two
// runs are made because a shortened value written back at close would be shortened again by the
// next start.
TEST_F(CorvellProgram, StartingAndClosingLeavesTheStoredTableLength) {
  FirstStart();
  TableLength.set(5000);
  TableWidth.set(2000);
  SkewAngle.set(3);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  for (int run = 0; run < 2; ++run) {
    Restart();
    Start();
    EXPECT_LT(TableLength.get(), 5000) << "the working length is shortened";
    // The new spinnaker counts as modified, so closing asks about saving; No lets the window close
    // without a file name.
    uitest::AnswerMessage("save sail : untitled", platform::mrNo);
    EXPECT_TRUE(viewScreen().close());
  }
  std::memset(PrefRec, 0, PrefRecSize);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(5000, TableLength.get());
}

TEST_F(CorvellProgram, DimensionsOkFitsTheNewLuffAndDrawsItCancelChangesNothing) {
  FirstStart();
  TviewScreen& w = viewScreen();
  const double girth = SpinState.centreLineLength;
  const QImage before = walktest::Picture(w);
  // The answer is queued before the click, since the dialog is modal and has to be answered while
  // Click is still running.
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Cancel"); }, "TSDimensDia");
  w.Click("Dimensions1");
  EXPECT_EQ(9000, Spinnaker.Luff);
  // Compared exactly, without a tolerance: after Cancel the girth must be the very same number.
  EXPECT_EQ(girth, SpinState.centreLineLength);

  AnswerDimensionsWithLuff("12000");
  w.Click("Dimensions1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(12000, Spinnaker.Luff);
  EXPECT_FALSE(SpinState.rescaleNeeded) << "fitted to the new luff";
  EXPECT_GT(SpinState.centreLineLength, girth);
  EXPECT_EQ(1, SpinState.docStatus.modified);
  EXPECT_NE(nullptr, DesignView.view.displayList);
  EXPECT_NE(before, walktest::Picture(w)) << "drawn again";
  EXPECT_FALSE(w.statusPanels.at(3)->text().isEmpty());
}

// The sample is read unfitted, so the area command has to fit it before measuring. The girth part
// then compares counts of black pixels on the view's canvas.
TEST_F(CorvellProgram, AreaFitsTheSpinnakerFirstAndGirthsDrawTheGirthPlaced) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  ASSERT_TRUE(SpinState.rescaleNeeded);
  uitest::AnswerMessage("\rmould area = ");
  w.Click("Area1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_FALSE(SpinState.rescaleNeeded);
  const std::string text = uitest::ShownMessages().back();
  EXPECT_NE(std::string::npos, text.find(" sq.m, ")) << text;
  EXPECT_NE(std::string::npos, text.find(" sq.ft  IRC area = ")) << text;

  // Cancel draws nothing; OK draws the girth over the picture, its length written in black.
  const auto black = [] {
    // The canvas is looked up at each call, so the count is taken from the one in use at that
    // moment.
    const platform::Canvas& c = *DesignView.windowCanvas;
    int n = 0;
    for (int y = 0; y < c.Height(); ++y)
      for (int x = 0; x < c.Width(); ++x)
        if (c.Pixel(x, y) == 0x000000) ++n;
    return n;
  };
  // Draws the fitted spinnaker afresh, so the starting count holds nothing but the plain picture.
  RedrawView();
  const int before = black();
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Cancel"); }, "TgirthDia");
  w.Click("Girths1");
  EXPECT_EQ(before, black());
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Ok"); }, "TgirthDia");
  w.Click("Girths1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // The margin asks for more than a stray pixel: from 300 black pixels, at least 321 are needed.
  EXPECT_GT(black(), before + 20) << "the girth's length";
  EXPECT_EQ(1, SpinState.docStatus.modified);
}

// What the user sees after Girths OK: the girth line and its length on the picture shown,
// and they stay there when the window paints itself again.
TEST_F(CorvellProgram, GirthsOkShowsTheGirthInTheWindow) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  // Fitted before the first picture is taken, so a change of shape from fitting is not counted as
  // the girth line.
  w.Click("Rescale1");
  const QImage before = walktest::Picture(w);
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Ok"); }, "TgirthDia");
  w.Click("Girths1");
  ASSERT_EQ(0u, uitest::PendingAnswers());
  auto changed = [&before](const QImage& after) {
    int n = 0;
    // Only the area common to both pictures is compared, as reading a pixel outside an image is
    // invalid.
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
      for (int x = 0; x < std::min(before.width(), after.width()); ++x)
        n += before.pixel(x, y) != after.pixel(x, y);
    return n;
  };
  EXPECT_GT(changed(walktest::Picture(w)), 100);
  // Asks for a fresh paint, which would wipe out a girth drawn on the window but not kept in its
  // picture.
  w.client->update();
  EXPECT_GT(changed(walktest::Picture(w)), 100) << "painted again";
}

} // namespace
