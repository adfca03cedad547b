// The sail program started as its main does, in a data folder of its own: offscreen for the
// start-up's settings and first show, and once under Xvfb as a new user runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefRecord.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/Splash.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "layout/tests/ScriptedDialogs.h"
#include "nesting/korvidScreen.h"
#include "panels/NestFileDialogForm.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "platform/testing/XvfbRerun.h"
#include "platform/ui/Hints.h"
#include "programs/quintar/Quintar.h"
#include "sail/BattenEditorDia.h"
#include "sail/DimensDia.h"
#include "sail/GirthDia.h"
#include "sail/MouldDias.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/ShapeDia.h"
#include "sail/tests/SailTestUtil.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "design/SplashForms.h"
#include "layout/EyeletDiaForm.h"
#include "layout/InterfaceForms.h"
#include "layout/NestForms.h"
#include "layout/RadialForms.h"
#include "nesting/korvidScreenForm.h"
#include "programs/quintar/tests/QuintarSession.h"
#include "shape_editor/fitForm.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStyle>

using sailtest::MessageLog;

namespace {

using namespace quintartest;

TEST_F(Quintar, FirstStartResetsTheColoursOnceAndCancelGivesAnUntitledJib) {
  FirstStart();

  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("4", RedoroVuvuz().Label1->text());
  EXPECT_FALSE(SplashVisible());
  EXPECT_EQ("Quintar", QApplication::applicationDisplayName());
  EXPECT_EQ(folder_, DataFolder());
  TviewScreen& w = viewScreen();
  EXPECT_EQ(Prefix + "untitled.JIB", w.windowTitle().toStdString());
  EXPECT_EQ(ViewGrid, DesignView.current);
  EXPECT_TRUE(w.GridIcon->isChecked());
  EXPECT_FALSE(w.isMaximized());
  EXPECT_FALSE(w.items.at("panelSave3D")->isVisible());
  EXPECT_FALSE(KorvidMenu("Yorv").visible);

  std::memset(PrefRec, 0, PrefRecSize);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(1, ColoursResetDone.get());
  EXPECT_EQ(0xC0C0C0u, WindowColour.get());
  EXPECT_EQ(0xFF0000u, LuffColour.get());
  EXPECT_EQ(0x00FFFFu, LeechColour.get());
  EXPECT_EQ(0xFFFFFFu, LineColour.get());
  EXPECT_EQ(0x008C00u, ShapeEditorLineColour.get());
  EXPECT_EQ(0xDC00DCu, ShapeEditorGroupColour.get());

  // The second start finds the reset done and says nothing of it.
  Restart();
  uitest::ResetModalDriver();
  Start();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  for (const std::string& m : uitest::ShownMessages())
    EXPECT_EQ(std::string::npos, m.find(ColourReset)) << m;
}

// Started without a file, the Open dialog shows the user's sails of every kind the program
// reads; the kind of the settings' last sail leads the filter.
TEST_F(Quintar, AStartWithoutAFileOffersEverySailKind) {
  const std::vector<std::string> kinds = {"SAIL.GAF", "SAIL.GEN", "SAIL.JIB", "SAIL.MAN"};
  for (const std::string& name : kinds)
    std::ofstream(folder_ + "/" + name) << "x";
  std::ofstream(folder_ + "/NOTES.TXT") << "x";
  struct Offered {
    QString filter;
    QStringList shown;
  };
  auto offered = [this](Offered& o) {
    uitest::Answer(
        [this, &o](platform::Form& f) {
          o.filter = dynamic_cast<TNestFileDialog&>(f).Dialog->selectedNameFilter();
          const QString patterns = o.filter.section('(', 1).section(')', 0, 0);
          o.shown =
              QDir(QString::fromStdString(folder_))
                  .entryList(patterns.split(' ', Qt::SkipEmptyParts), QDir::Files, QDir::Name);
          f.SetModalResult(platform::mrCancel);
        },
        "TNestFileDialog");
  };
  QStringList all;
  for (const std::string& name : kinds)
    all << QString::fromStdString(name);

  uitest::AnswerMessage(NoPrefsFile);
  uitest::AnswerMessage(DefaultsNote);
  uitest::AnswerMessage(ColourReset);
  Offered first;
  offered(first);
  QuintarStartup({});
  viewScreen().show();
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(all, first.shown) << first.filter.toStdString();
  // A first start's settings name a headsail.
  EXPECT_TRUE(first.filter.startsWith("Sails (*.JIB ")) << first.filter.toStdString();

  // The settings of an earlier session hold a gennaker.
  DocPathSlot(0).set(folder_ + "/SAIL.GEN");
  ASSERT_TRUE(ReadWritePrefsFile(false));
  Restart();
  Offered again;
  offered(again);
  QuintarStartup({});
  viewScreen().show();
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(all, again.shown) << again.filter.toStdString();
  EXPECT_TRUE(again.filter.startsWith("Sails (*.GEN ")) << again.filter.toStdString();
  EXPECT_EQ(Prefix + "untitled.JIB", viewScreen().windowTitle().toStdString());
}

// Each program's start-up installs a set whose filled entries are exactly the routines
// flagged for the program; the sail's versions are the shared routines, so the sail
// program's set fills every listed routine. The mould dialogs' diagnostics are linked too.
TEST_F(Quintar, TheStartUpInstallsTheSailVersionOfEveryListedRoutine) {
  struct Emptied {
    ProgramVariants old = InstallProgramVariants(ProgramVariants{});
    RoundEdgeRoutine round = std::exchange(RoundEdgeSource, nullptr);
    ChordPanelRoutine chord = std::exchange(ChordPanelSource, nullptr);
    ~Emptied() {
      InstallProgramVariants(old);
      RoundEdgeSource = round;
      ChordPanelSource = chord;
    }
  } emptied;
  FirstStart();
  const ProgramVariants& set = InstalledVariants();
  std::vector<std::string> listed, filled;
#define LOFT_ENTRY(group, name)                                                                    \
  listed.push_back(#name);                                                                         \
  if (set.group.name) filled.push_back(#name);
#define LOFT_ENGINE(name, signature, programs) LOFT_ENTRY(engine, name)
#define LOFT_DRAWING(name, signature, programs) LOFT_ENTRY(drawing, name)
#define LOFT_REPORTS(name, signature, programs) LOFT_ENTRY(reports, name)
#define LOFT_NEST(name, signature, programs) LOFT_ENTRY(nest, name)
#include "sail/ProgramVariantList.h"
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
#undef LOFT_ENTRY
  EXPECT_EQ(listed, filled);
  EXPECT_NE(nullptr, RoundEdgeSource);
  EXPECT_NE(nullptr, ChordPanelSource);
}

TEST_F(Quintar, SettingsOfTheRecordShapeTheStart) {
  FirstStart();
  // Full screen and diagnostics, as a user sets them, for the next start.
  FullScreenStart.set(1);
  SetDebugOn(true);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  const bool debug = DebugOn();
  Restart();
  SetDebugOn(debug);
  Start();
  TviewScreen& w = viewScreen();
  EXPECT_TRUE(w.isMaximized());
  EXPECT_TRUE(KorvidMenu("Yorv").visible);
  EXPECT_TRUE(w.items.at("panelSave3D")->isVisible());
  SetDebugOn(false);

  // The about box names the program and its version.
  uitest::Answer([](platform::Form& f) {
    auto& box = dynamic_cast<TVivoraZivezDia&>(f);
    EXPECT_EQ("Quintar", box.programName->text().toStdString());
    EXPECT_EQ("version: " + GetVersionString() + "-sx", box.LabelVersion->text().toStdString());
    f.SetModalResult(platform::mrCancel);
  });
  w.Click("Quintar1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// The windows closed maximised open maximised at the next start; the shaping and fitting
// windows always do. The hints come up after 100 ms and stay for 20 s.
TEST_F(Quintar, ClosedMaximisedWindowsStartMaximised) {
  const std::vector<QWidget*> recorded = {
      &BattenEditorWindow(), &GirthWindow(), &EyeDiaForm(),    &RadDia(),
      &HorizInter(),         &VertInter(),   &HorizCrossDia(), &VertMidDia()};
  auto maximised = [](QWidget* w) { return (w->windowState() & Qt::WindowMaximized) != 0; };
  FirstStart();
  for (QWidget* w : recorded)
    EXPECT_FALSE(maximised(w)) << w->metaObject()->className();
  EXPECT_TRUE(maximised(&ShapingWindow()));
  EXPECT_TRUE(maximised(&fitshap()));
  EXPECT_EQ(100, QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
  EXPECT_EQ(20000, platform::HintHidePause());

  BattenEditorMaximised.set(1);
  LayoutDialogsMaximised.set(1);
  GirthWindowMaximised.set(1);
  EyeletWindowMaximised.set(1);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  Restart();
  Start();
  for (QWidget* w : recorded) {
    EXPECT_TRUE(maximised(w)) << w->metaObject()->className();
    w->setWindowState(Qt::WindowNoState);
  }
}

// The sample of samples/ is the program's own new mainsail, made a dinghy's size in its
// Dimensions dialog (every length 0.45 of the new sail's: 4.6 m luff, 1.8 m foot) and written
// by its writer (set LOFT_WRITE_SAMPLES to write it again): the new sail's foot panel is
// wider than a first start's roll, the sample's layouts lie on it. Given as the argument it
// is opened without asking.
TEST_F(Quintar, TheSampleMainsailOpensFromTheCommandLine) {
  const std::string sample = platform::testing::SourcePath("samples/mainsail.MAN");
  if (std::getenv("LOFT_WRITE_SAMPLES")) {
    MessageLog quiet;
    FreeSailCurves();
    InitSailCurves();
    NewDefaultSail();
    ASSERT_TRUE(NewSail(".MAN"));
    DimensCopies size = TakeDimensCopies();
    const double scale = 0.45;
    for (double* length : {&size.I, &size.J, &size.luffLength, &size.enteredLuff, &size.foot,
                           &size.LP, &size.leech, &size.clewRise, &size.head, &size.diagonal})
      *length *= scale;
    StoreDimensCopies(size);
    PrepareSailModel();
    Sail.comment = "sample mainsail";
    SailFileName = sample;
    ASSERT_TRUE(SaveSailFile());
  }
  uitest::AnswerMessage(NoPrefsFile);
  uitest::AnswerMessage(DefaultsNote);
  uitest::AnswerMessage(ColourReset);
  QuintarStartup({sample});
  viewScreen().show();
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(Prefix + "mainsail.MAN", viewScreen().windowTitle().toStdString());
  EXPECT_EQ(SailTypeMain, Sail.sailType);
  EXPECT_EQ(0, Sail.docStatus.modified);
  // The size the generator gives it.
  EXPECT_NEAR(0.45 * std::hypot(10000.0, 2500.0), Sail.luffLength, 0.01);
  EXPECT_NEAR(0.45 * 4000, Sail.dims[0], 0.01);
}

// ---- As a new user, under Xvfb.

void ChooseFile(const std::string& path) {
  uitest::Answer([path](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({path}); },
                 "TNestFileDialog");
}

TEST_F(Quintar, NewUserSession) {
  if (!uitest::InXvfbChild(ChildFlag)) {
    uitest::XvfbRerun run;
    run.childFlag = ChildFlag;
    uitest::RunUnderXvfb(run);
    return;
  }
  FirstStart();
  TviewScreen& w = viewScreen();
  // File > New > Mainsail (the default sail is not kept), Panel > New with a cross-cut layout.
  uitest::AnswerMessage("save sail : untitled", platform::mrNo);
  uitest::AnswerMessage(BSpline, platform::mrNo);
  w.Click("Mainsail1");
  EXPECT_EQ("untitled.MAN", w.windowTitle().toStdString());
  {
    layouttest::ScriptedDialogs dialogs;
    dialogs.chooser = [](int& button) {
      button = LayoutButtonOf(1);
      return true;
    };
    // The default fabric is narrower than the widest panel: the build says so.
    uitest::AnswerMessage("exceeded fabric limit");
    w.Click("New1");
  }
  ASSERT_TRUE(PanelLayoutHasPanels());
  int panels = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++panels;
  const double luff = Sail.luffLength;

  // Window > Nesting: new panels into the nesting window.
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrYes); }, "TCreateNest");
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrOk); }, "TFabricWidthDia");
  w.Click("Nesting1");
  QApplication::processEvents();
  EXPECT_TRUE(korvidForm().isVisible());
  int nested = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    ++nested;
  EXPECT_EQ(panels, nested);

  // Save the sail and the layout, then quit.
  const std::string sail = folder_ + "/FIRST.MAN";
  const std::string layout = folder_ + "/FIRST.CNF";
  ChooseFile(sail);
  w.Click("Save");
  ChooseFile(layout);
  w.Click("SaveAs1");
  uitest::AnswerMessage("save nesting", platform::mrNo);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(0u, uitest::PendingAnswers());

  // Start again and open both.
  Restart();
  ChooseFile(sail);
  QuintarStartup({});
  viewScreen().show();
  QApplication::processEvents();
  EXPECT_EQ(Prefix + "FIRST.MAN", viewScreen().windowTitle().toStdString());
  EXPECT_NEAR(luff, Sail.luffLength, 1e-6);
  ChooseFile(layout);
  uitest::AnswerMessage("exceeded fabric limit");
  {
    layouttest::ScriptedDialogs dialogs;
    viewScreen().Click("Open1");
  }
  int reopened = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++reopened;
  EXPECT_EQ(panels, reopened);
  EXPECT_EQ(1, Layout.layoutCode);
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// Mould > Shaping on a laid-out sail: a button of the window pressed (its own dialog, if it
// opens one, cancelled) and then Cancel leaves the panel layout as it was.
TEST_F(Quintar, ShapingCancelledAfterAnyButtonKeepsThePanelLayout) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  NewCrossCutLayout(w);
  ASSERT_TRUE(PanelLayoutHasPanels());
  int panels = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++panels;
  const DocStatus status = PanelLayout.status;
  for (const char* button :
       {"Add", "Delete", "Chords", "luffRound", "leechRound", "Default", "Units"})
    for (bool escape : {false, true}) {
      SCOPED_TRACE(std::string(button) + (escape ? " Escape" : " Cancel"));
      uitest::ResetModalDriver();
      uitest::Answer(
          [button, escape](platform::Form& f) {
            for (int i = 0; i < 4; ++i)
              uitest::AnswerCancel();
            testsupport::MouseClick(f, button);
            QApplication::processEvents();
            if (escape)
              uitest::PressKey(&f, Qt::Key_Escape);
            else
              testsupport::MouseClick(f, "Cancel");
            if (f.ModalResult() == platform::mrNone) f.SetModalResult(platform::mrCancel);
          },
          "TshapeDia");
      w.Click("Shaping1");
      QApplication::processEvents();
      EXPECT_TRUE(PanelLayoutHasPanels());
      int after = 0;
      for (Panel3D* p = PanelLayout.panels; p; p = p->next)
        ++after;
      EXPECT_EQ(panels, after);
      EXPECT_EQ(status.modified, PanelLayout.status.modified);
    }
  uitest::ResetModalDriver();
}

} // namespace
