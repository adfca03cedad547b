/*
 * Starts the cutting program inside the test process, each time in the fixture's own folder, and
 * checks what start-up, the first show and closing leave behind. The dialogs are modal, so a test
 * queues its answers before the step that raises them and then checks that none is left pending.
 * Start-up takes the settings messages; the head question and the opening of a nest wait for the
 * window's show. Settings, lists and menu handlers are globals shared by the tests, so a test puts
 * back what the fixture's TearDown does not.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "design/Splash.h"
#include "design/boatcover/BoatCover.h"
#include "nesting/DigitiseMenu.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/NestDraw.h"
#include "panels/RWPanel.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "platform/ui/Hints.h"
#include "programs/design/tests/RoadSteps.h"
#include "programs/tolvenrand/Tolvenrand.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "core/MessagesForms.h"
#include "design/SplashForms.h"
#include "machine/setup/DigitiseDiaForm.h"
#include "nesting/korvidScreenForm.h"
#include "programs/tolvenrand/tests/TolvenrandSession.h"
#include "testing/PanelBuilders.h"
#include <QAction>
#include <QApplication>

namespace {

using namespace tolvenrandtest;

TEST_F(Tolvenrand, AFirstRunResetsTheColoursOnceAndShowsTheSplashWithItsStage) {
  int64_t start = platform::ClockHundredths();
  FirstStart();
  // The clock counts hundredths of a second, so the start-up, splash included, has to take at
  // least 0.4 s.
  EXPECT_GE(platform::ClockHundredths() - start, 40);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_FALSE(SplashVisible());
  EXPECT_EQ("4", RedoroVuvuz().Label1->text());
  EXPECT_EQ("Tolvenrand", QApplication::applicationDisplayName());
  EXPECT_EQ("Calibri", DialogFont.name);
  EXPECT_EQ(folder_, DataFolder());
  EXPECT_TRUE(KorvidIsMainWindow);
  EXPECT_TRUE(KorvidMenu("Vazo").visible);
  EXPECT_FALSE(KorvidMenu("Yorv").visible);
  QApplication::processEvents();
  EXPECT_TRUE(korvidForm().menus.at("Vazo")->menuAction()->isVisible());
  EXPECT_FALSE(korvidForm().menus.at("Yorv")->menuAction()->isVisible());

  // With the record in memory zeroed, the values checked below can only come from the file that
  // the start-up wrote.
  std::memset(PrefRec, 0, PrefRecSize);
  ReadBackPrefs();
  EXPECT_EQ(1, ColoursResetDone.get());
  EXPECT_EQ(0xC0C0C0u, WindowColour.get());
  EXPECT_EQ(0xFF0000u, LuffColour.get());
  EXPECT_EQ(0x00FFFFu, LeechColour.get());
  EXPECT_EQ(0xFFFFFFu, LineColour.get());
  EXPECT_EQ(0x008C00u, ShapeEditorLineColour.get());
  EXPECT_EQ(0xDC00DCu, ShapeEditorGroupColour.get());

  // The second run finds the reset done.
  uitest::ResetModalDriver();
  // Nothing is queued and the driver was reset, so the empty message list speaks for this second
  // start alone.
  TolvenrandStartup({});
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

// Edit > Shaping opens the shaping window over the whole work area, as the digitiser's does.
TEST_F(Tolvenrand, TheShapingAndDigitiserWindowsOpenMaximised) {
  const std::string path = WriteNest();
  FirstStart({path});
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  AnswerFabricWidth();
  ShowMainWindow();
  ASSERT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(Encoder().windowState() & Qt::WindowMaximized);
  bool maximised = false;
  QSize size;
  // The answer runs while the dialog is open, so it copies the state and size out by reference;
  // the checks follow once trigger() has returned. Events are processed first to let the window
  // reach its final size.
  uitest::Answer(
      [&](platform::Form& f) {
        QApplication::processEvents();
        maximised = f.isMaximized();
        size = f.size();
        f.SetModalResult(platform::mrCancel);
      },
      "Tfitshap");
  QAction* shaping = korvidForm().findChild<QAction*>("Shaping1");
  ASSERT_NE(nullptr, shaping);
  shaping->trigger();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(maximised);
  EXPECT_NE(QSize(820, 560), size);
}

TEST_F(Tolvenrand, StoredSettingsApplyAtStartWithTheTableLengthAsStored) {
  DefaultPrefs();
  ShowHints.set(0);
  // Marks the colour reset as done; otherwise the start would show its message and the check for
  // no messages would fail.
  ColoursResetDone.set(1);
  TableLength.set(3000);
  TableWidth.set(1500);
  SkewAngle.set(3);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  std::memset(PrefRec, 0, PrefRecSize);
  TolvenrandStartup({});
  EXPECT_TRUE(uitest::ShownMessages().empty());
  EXPECT_FALSE(platform::HintsShown());
  // The stored 3000 has to come back unchanged, although a skew angle of 3 and a width of 1500
  // were stored with it.
  EXPECT_EQ(3000, TableLength.get());
  // The hint switch belongs to the whole process and TearDown leaves it alone, so it is turned on
  // again for later tests.
  platform::SetHintsShown(true);
}

TEST_F(Tolvenrand, TheNamedNestIsOpenedAndDrawnAtTheFirstShow) {
  const std::string path = WriteNest();
  FirstStart({path});
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  AnswerFabricWidth();
  ShowMainWindow();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_NE(nullptr, NestList);
  EXPECT_EQ("two panels.PLT", korvidForm().windowTitle());
  EXPECT_TRUE(NestFitMode);

  QImage shot = korvidForm().client->grab().toImage();
  IntPoint centre;
  // The panels were built from (0, 100) and (1500, 100), so both test points lie 200 along and 150
  // up. Their colour 0x0000FF keeps red in the low byte, which is why the pixels must be qRgb(255,
  // 0, 0).
  WorldToScreen(&NestView, {200, 250}, centre);
  EXPECT_EQ(qRgb(255, 0, 0), shot.pixel(centre.x, centre.y));
  WorldToScreen(&NestView, {1700, 250}, centre);
  EXPECT_EQ(qRgb(255, 0, 0), shot.pixel(centre.x, centre.y));
  shot.save(QString::fromStdString(uitest::TestOutputDir() + "/tolvenrand-window.png"));

  // Showing the window again keeps what it holds.
  KillPanelList(NestList);
  korvidForm().hide();
  // The head question returns with each show, but no fabric width answer is queued, as the nest
  // file must not be read again.
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  ShowMainWindow();
  EXPECT_EQ(nullptr, NestList);
}

// The README's sample nest, opened on a first start, nests automatically on the roll the
// first start's settings give.
TEST_F(Tolvenrand, TheSampleNestNestsAutomaticallyOnAFirstStartsRoll) {
  const std::string sample = folder_ + "/mainsail-nest.PLT";
  // The test works on a copy in its own folder, so the sample in the source tree stays as it is.
  std::filesystem::copy_file(platform::testing::SourcePath("samples/mainsail-nest.PLT"), sample);
  FirstStart({sample});
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  AnswerFabricWidth();
  ShowMainWindow();
  ASSERT_EQ(0u, uitest::PendingAnswers());
  EXPECT_NEAR(914.4, FabricWidth.get(), 1e-9);
  // Taken before and after nesting: equal lists mean that none of the seven panels was lost, added
  // or renumbered.
  std::vector<int> numbers = designtest::NestNumbers();
  ASSERT_EQ(7u, numbers.size());
  designtest::AutoNestAFewRounds(korvidForm());
  EXPECT_EQ(numbers, designtest::NestNumbers());
  for (const std::string& m : uitest::ShownMessages())
    EXPECT_EQ(std::string::npos, m.find("outside fabric width")) << m;
}

TEST_F(Tolvenrand, WithoutAFileTheOpenCommandRunsAtOnce) {
  FirstStart();
  static int opened;
  // The handler captures nothing and so needs a static counter, which is zeroed here because it
  // would keep its value if the test were repeated in one process.
  opened = 0;
  KorvidHandler designed = KorvidMenuItems()[KorvidMenuIndex("Open1")].handler;
  SetKorvidMenuHandler("Open1", [] { ++opened; });
  uitest::AnswerMessage("Head Up/Down?", platform::mrYes);
  ShowMainWindow();
  SetKorvidMenuHandler("Open1", designed);
  EXPECT_EQ(1, opened);
  EXPECT_EQ(1, KnifeHeadUpDown);
}

TEST_F(Tolvenrand, ClosingAsksFirstAndThenFreesTheNestAndWritesTheSettings) {
  const std::string path = WriteNest();
  FirstStart({path});
  // One node is enough to show that a refused close keeps the cut list and an accepted one frees
  // it.
  CutList = new JoinNode;
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  AnswerFabricWidth();
  ShowMainWindow();
  ASSERT_NE(nullptr, NestList);
  static bool answer;
  answer = false;
  // Stands in for the save question: false refuses the close, true lets it go on. TearDown's
  // InstallNestDocuments puts the program's own routine back.
  KorvidDocuments.AskSaveNests = [](bool both) {
    EXPECT_TRUE(both);
    return answer;
  };
  myMessD().placed = 1;
  korvidForm().close();
  EXPECT_TRUE(korvidForm().isVisible());
  EXPECT_NE(nullptr, NestList);
  EXPECT_NE(nullptr, CutList);
  EXPECT_EQ(1, CurrentNestUndo->stepCount);
  EXPECT_EQ(0, myMessD().placed); // the next message is placed at the mouse again

  answer = true;
  // Taken just before the close, so the saved time read back from the file must fall between this
  // moment and now.
  double before = platform::NowAsDateTime();
  korvidForm().close();
  EXPECT_FALSE(korvidForm().isVisible());
  EXPECT_EQ(nullptr, NestList);
  EXPECT_EQ(nullptr, CutList);
  EXPECT_EQ(0, CurrentNestUndo->stepCount);
  std::memset(PrefRec, 0, PrefRecSize);
  ReadBackPrefs();
  EXPECT_GE(LastSavedTime.get(), before);
  EXPECT_LE(LastSavedTime.get(), platform::NowAsDateTime());
}

TEST_F(Tolvenrand, AModifiedTriangulationIsAskedForWhenTheProgramCloses) {
  FirstStart();
  // As the window's creation did: an earlier test's tear-down may have taken it away.
  InstallDigitiseMenu();
  KorvidHandler open = KorvidMenuItems()[KorvidMenuIndex("Open1")].handler;
  // Without a file the first show runs Open1, so an empty handler keeps a file dialog from
  // appearing; the real one is restored afterwards.
  SetKorvidMenuHandler("Open1", [] {}); // the open dialog offered at once
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  ShowMainWindow();
  SetKorvidMenuHandler("Open1", open);
  EXPECT_TRUE(KorvidMenu("TriangulateMenu").enabled);
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrCancel); }, "TboatCover");
  KorvidMenuClick("TriangulateMenu");
  ASSERT_NE(nullptr, Cover);
  EXPECT_EQ(0, CoverDocStatus.modified);
  // Cancelling the dialog left an unmodified cover in place; this change makes the close ask about
  // saving.
  CoverRowsChanged();

  uitest::AnswerMessage("save triangulation : untitled", platform::mrCancel);
  korvidForm().close();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(korvidForm().isVisible());

  // Cancel above kept the window open with the change still unsaved, so the question comes again,
  // and No closes without saving.
  uitest::AnswerMessage("save triangulation : untitled", platform::mrNo);
  korvidForm().close();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_FALSE(korvidForm().isVisible());
}

} // namespace
