// The dorava program started as its main does, in a data folder of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include <cstring>
#include <string>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "design/Splash.h"
#include "dorava/DoravaModel.h"
#include "platform/ui/Ui.h"
#include "programs/dorava/tests/DoravaSession.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/SplashForms.h"
#include "layout/DesignPanel.h"
#include "layout/RadialForms.h"
#include "panels/NestFileDialogForm.h"
#include "shape_editor/fitForm.h"
#include "testing/DesignWindowInput.h"

namespace {

using namespace doravatest;

// The window state is a set of flags, so the bit is masked out: a window that is maximised and
// also active still counts.
bool Maximised(QWidget& w) {
  return (w.windowState() & Qt::WindowMaximized) != 0;
}

TEST_F(DoravaProgram, FirstStartResetsTheColoursOnceAndCancelGivesAnUntitledHypar) {
  FirstStart();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("4", RedoroVuvuz().Label1->text());
  EXPECT_EQ("Dorava/Hypar", QApplication::applicationDisplayName());
  TviewScreen& w = viewScreen();
  EXPECT_EQ(Prefix + "untitled.pgd", w.windowTitle().toStdString());
  EXPECT_EQ(DoravaHypar, Dorava.ShapeKind);
  EXPECT_EQ(1, DoravaStatus.untitled);
  EXPECT_FALSE(Maximised(w));
  const platform::ScreenRect area = platform::WorkArea();
  // The window keeps 50 pixels clear above and below: in a work area 1000 high it starts 50 down
  // and is 900 high, which leaves 50 at the bottom.
  EXPECT_EQ(area.top + 50, w.geometry().top());
  EXPECT_EQ(area.Height() - 100, w.geometry().height());
  EXPECT_TRUE(Maximised(fitshap()));
  EXPECT_FALSE(Maximised(RadDia()));
  EXPECT_EQ(&DoravaDesignModel(), BindDesignModel(&DoravaDesignModel()));

  // The record in memory is zeroed before the read, so the values checked next can only come from
  // what the first start left in the preferences file.
  std::memset(PrefRec, 0, PrefRecSize);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(1, ColoursResetDone.get());
  EXPECT_EQ(0xFFFFFFu, LineColour.get());
  EXPECT_EQ(0xFF0000u, LuffColour.get());
  EXPECT_EQ(0x00FFFFu, LeechColour.get());
  EXPECT_EQ(0xC0C0C0u, WindowColour.get());

  Restart();
  // Drops the messages recorded during the first start; otherwise the loop below would find its
  // colour reset notice and fail.
  uitest::ResetModalDriver();
  Start();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  for (const std::string& m : uitest::ShownMessages())
    EXPECT_EQ(std::string::npos, m.find(ColourReset)) << m;
}

TEST_F(DoravaProgram, SettingsOfTheRecordShapeTheStartButNeverShowYorv) {
  FirstStart();
  FullScreenStart.set(1);
  LayoutDialogsMaximised.set(1);
  SetDebugOn(true);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  // The debug state is carried across Restart by hand, so the second start runs with it on and the
  // menu has to stay hidden even then.
  const bool debug = DebugOn();
  Restart();
  SetDebugOn(debug);
  Start();
  EXPECT_TRUE(Maximised(viewScreen()));
  EXPECT_TRUE(Maximised(RadDia()));
  EXPECT_FALSE(KorvidMenu("Yorv").visible);
  SetDebugOn(false);
  RadDia().setWindowState(Qt::WindowNoState);
}

TEST_F(DoravaProgram, StartingAndClosingLeavesTheStoredTableLength) {
  FirstStart();
  TableLength.set(5000);
  TableWidth.set(2000);
  SkewAngle.set(3);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  // The second run starts from whatever the first left in the file, so a shortened length stored
  // at close would be carried into it and show in the final read.
  for (int run = 0; run < 2; ++run) {
    Restart();
    Start();
    EXPECT_LT(TableLength.get(), 5000) << "the working length is shortened";
    // A new design counts as modified, so closing asks about saving; the answer has to be queued
    // before close() is called.
    uitest::AnswerMessage("save mould : untitled", platform::mrNo);
    EXPECT_TRUE(viewScreen().close());
  }
  std::memset(PrefRec, 0, PrefRecSize);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(5000, TableLength.get());
}

TEST_F(DoravaProgram, TheSampleHyparOpensFromTheCommandLine) {
  StartOnSample();
  EXPECT_EQ(Prefix + "hypar.PGD", viewScreen().windowTitle().toStdString());
  EXPECT_EQ(DoravaHypar, Dorava.ShapeKind);
  EXPECT_EQ(0, DoravaStatus.modified);
  EXPECT_NE(nullptr, DesignView.view.displayList);
}

TEST_F(DoravaProgram, TheOpenDialogOfAVanishedFolderStartsInTheDataFolder) {
  FirstStart();
  DocPathSlot(DoravaPathKind).set(folder_ + "/gone/roof.PGD");
  ASSERT_TRUE(ReadWritePrefsFile(false));
  Restart();
  std::string shown;
  // Queued before the start-up because the dialog is modal. The folder is read while the dialog is
  // still open, then Cancel leads to the untitled design checked at the end.
  uitest::Answer(
      [&shown](platform::Form& f) {
        shown = dynamic_cast<TNestFileDialog&>(f).Dialog->directory().absolutePath().toStdString();
        f.SetModalResult(platform::mrCancel);
      },
      "TNestFileDialog");
  DoravaStartup({});
  viewScreen().show();
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(QDir(QString::fromStdString(folder_)).absolutePath().toStdString(), shown);
  EXPECT_EQ(Prefix + "untitled.pgd", viewScreen().windowTitle().toStdString());
}

TEST_F(DoravaProgram, CancelAtCloseKeepsTheWindowAndAsksNothingMore) {
  FirstStart();
  ASSERT_EQ(1, DoravaStatus.modified); // a new design is modified
  // Clears what the start-up showed, so the count of one below covers this close alone.
  uitest::ResetModalDriver();
  uitest::AnswerMessage("save mould : untitled", platform::mrCancel);
  EXPECT_FALSE(viewScreen().close());
  EXPECT_TRUE(viewScreen().isVisible());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(1u, uitest::ShownMessages().size());
  // No: the design is not saved and the window closes.
  uitest::AnswerMessage("save mould : untitled", platform::mrNo);
  EXPECT_TRUE(viewScreen().close());
}

// Coloured panels are filled while the view looks straight down (all three rotations 0) and
// drawn as outlines once it is turned.
TEST_F(DoravaProgram, ColouredPanelsAreFilledOnlyInThePlanView) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  ASSERT_FALSE(NewLayout(w).empty());
  ASSERT_NE(nullptr, PanelLayout.panels);
  constexpr uint32_t Green = 0x00FF00;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    p->coloured = 1;
    p->colour = Green;
  }
  DisplayPanelColours.set(1);
  DesignView.current = ViewPanels;
  // Only the horizontal bar takes the turn; the other two are held at 0, so greenPixels(0) is the
  // plan view. The view is prepared again before the redraw so that the new positions take effect.
  // Only exact green counts, so edge pixels blended with the background are left out.
  const auto greenPixels = [&w](int turn) {
    DesignView.vScroll.Position = DesignView.tScroll.Position = 0;
    DesignView.hScroll.Position = turn;
    PrepareView(true);
    RedrawView();
    const QImage picture = walktest::Picture(w);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y) == QColor(0, 255, 0)) ++n;
    return n;
  };
  const int plan = greenPixels(0);
  const int turned = greenPixels(300);
  EXPECT_GT(plan, 1000);
  // Outlines must cover less than a fifth of the filled area: with 1001 green pixels in plan, 200
  // turned pass (1000 < 1001) and 201 fail (1005).
  EXPECT_LT(turned * 5, plan);
}

} // namespace
