/*
 * Runs the tent's panel commands from their dialogs through to the built panels, the seams, the
 * status flags and the problem report. A test queues its answers in the order in which the dialogs
 * will open, then makes the call that opens them; each answer runs while its form is open and
 * checks it, types into it or closes it. The commands work on globals such as Layout.layoutCode,
 * PanelLayout and the twist seams, so the fixture clears or puts these back after each test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "design/DesignProgram.h"
#include "design/ProblemReport.h"
#include "design/pattern/PatternFile.h"
#include "design/pattern/PatternRegions.h"
#include "dorava/tests/DimDiaTestUtil.h"
#include "dorava/tests/TwistSeamsTestUtil.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutForms.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "tent/TentLayout.h"
#include "tent/TentLayoutDocument.h"
#include "tent/TentModel.h"
#include "tent/TentPanels.h"
#include "tent/tests/TentSetFixture.h"
#include "testing/FixtureBytes.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using sailtest::MessageLog;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;
using twisttest::AcceptFabricCheck;
using twisttest::AcceptTwistSeams;
using twisttest::Panels;
using twisttest::Seams;
using twisttest::SetSeams;

namespace {

class TentLayout : public tenttest::TentSet {
protected:
  void SetUp() override {
    TentSet::SetUp();
    uitest::ResetModalDriver();
    sailtest::ShowMillimetres(3);
    // Installing returns the dialogs that were there before, which TearDown needs to put back.
    oldDialogs_ = InstallLayoutDialogs(&LayoutForms());
    turnovers_ = PanelLayout.turnovers;
    code_ = Layout.layoutCode;
    PanelLayout.status.modified = 0;
  }
  void TearDown() override {
    // An answer still waiting means that an expected dialog never opened. This must be checked
    // before the reset below, which clears the driver.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    uitest::ResetModalDriver();
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
    InstallLayoutDialogs(oldDialogs_);
    PanelLayout.turnovers = turnovers_;
    PanelLayout.status.modified = 0;
    Layout.layoutCode = code_;
    TentSet::TearDown();
  }
  LayoutDialogs* oldDialogs_ = nullptr;
  TurnoverSettings turnovers_;
  uint8_t code_ = 0;
};

// Queues an OK for one dialog. A radial build asks once for each half, so a full build needs two
// of these.
void AcceptVertMid() {
  uitest::Answer([](Form& f) { Click(f, "OK"); }, "TVertMidDia");
}

TEST_F(TentLayout, ChoiceOpensOnTheCurrentLayoutAndFreesThePanelsOnlyWhenItChanges) {
  struct Case {
    uint8_t code;
    bool opensRadial;
    bool chooseRadial;
    // Accepting stores 0 for cross cut and 3 for radial, whatever code stood there. Code 5 opens
    // as cross cut, so a plain OK turns it into 0; that counts as a change and the panels go.
    uint8_t stored;
    bool panelsKept;
  } const cases[] = {{0, false, false, 0, true},
                     {3, true, true, 3, true},
                     {0, false, true, 3, false},
                     {3, true, false, 0, false},
                     {5, false, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    // A case that keeps its panels leaves them in the list. Without this, the check for kept
    // panels could be met by those of the case before.
    DisposeAllPanels();
    layouttest::StripPanel({4, 4, 0.2, 0.4, -0.5, 0.5}, layouttest::Group(KindVertical));
    Layout.layoutCode = c.code;
    uitest::Answer(
        [&](Form& f) {
          EXPECT_EQ("Panel", f.windowTitle().toStdString());
          EXPECT_EQ(c.opensRadial, Child<QRadioButton>(f, "Radial")->isChecked());
          EXPECT_EQ(!c.opensRadial, Child<QRadioButton>(f, "CrossCut")->isChecked());
          Child<QRadioButton>(f, c.chooseRadial ? "Radial" : "CrossCut")->setChecked(true);
          Click(f, "Ok");
        },
        "TTentPan");
    // True tells that the dialog was accepted, not that the layout changed: the first two cases
    // change nothing and still return it.
    EXPECT_TRUE(SelectTentLayout());
    EXPECT_EQ(c.stored, Layout.layoutCode);
    EXPECT_EQ(c.panelsKept, PanelLayout.panels != nullptr);
  }
  // Cancel changes nothing.
  layouttest::StripPanel({4, 4, 0.2, 0.4, -0.5, 0.5}, layouttest::Group(KindVertical));
  Layout.layoutCode = 3;
  uitest::AnswerCancel();
  EXPECT_FALSE(SelectTentLayout());
  EXPECT_EQ(3, Layout.layoutCode);
  EXPECT_NE(nullptr, PanelLayout.panels);
}

TEST_F(TentLayout, TurnoversMarkTheLayoutModifiedOnlyWhenAnEditWasReadBack) {
  TurnoverSettings& t = PanelLayout.turnovers;
  // Four different values, so that an edit field tied to the wrong turnover shows up in the texts
  // below.
  t.luffOuter = 11;
  t.leechOuter = 22;
  t.footOuter = 33;
  t.headOuter = 44;
  // OK without typing.
  for (const uint8_t before : {uint8_t{0}, uint8_t{1}}) {
    // Tried from both states because an OK without typing must neither set the flag nor clear it.
    PanelLayout.status.modified = before;
    uitest::Answer(
        [](Form& f) {
          EXPECT_EQ("Turnovers", f.windowTitle().toStdString());
          EXPECT_EQ("22mm", dimdiatest::Text(f, "leechOut"));
          EXPECT_EQ("11mm", dimdiatest::Text(f, "luffOut"));
          EXPECT_EQ("33mm", dimdiatest::Text(f, "footOut"));
          EXPECT_EQ("44mm", dimdiatest::Text(f, "headOut"));
          Click(f, "Ok");
        },
        "TTurnoverD");
    EXPECT_TRUE(EditTentTurnovers());
    EXPECT_EQ(before, PanelLayout.status.modified);
  }
  // The same value typed: the first OK reads it back, the second closes, and the layout is
  // modified. 1,001 mm is refused, 1,000 taken.
  PanelLayout.status.modified = 0;
  uitest::Answer(
      [](Form& f) {
        Type(f, "leechOut", "22");
        Click(f, "Ok");
        // The form is still open after the first OK, which only read the value back.
        EXPECT_EQ(mrNone, f.ModalResult());
        Click(f, "Ok");
      },
      "TTurnoverD");
  EXPECT_TRUE(EditTentTurnovers());
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(22, t.leechOuter);
  // Here OK is pressed three times: 1001 is refused with a message, 1000 is read back, and the
  // last press closes the form.
  uitest::Answer(
      [](Form& f) {
        Type(f, "headOut", "1001");
        Click(f, "Ok");
        EXPECT_EQ(mrNone, f.ModalResult());
        Type(f, "headOut", "1000");
        Click(f, "Ok");
        Click(f, "Ok");
      },
      "TTurnoverD");
  // The message opens while the form's answer is still running, so its answer stands second in the
  // queue, and it must be queued before the command is called.
  uitest::AnswerMessage("outside range");
  EXPECT_TRUE(EditTentTurnovers());
  EXPECT_EQ(1000, t.headOuter);
  // Cleared because the edit above set it; otherwise the check after the cancel could not tell who
  // did.
  PanelLayout.status.modified = 0;
  uitest::AnswerCancel();
  EXPECT_FALSE(EditTentTurnovers());
  EXPECT_EQ(0, PanelLayout.status.modified);
}

TEST_F(TentLayout, CrossCutBuildKeepsTheSeamListAndMakesCrossCutPanels) {
  struct Case {
    // Each pair is a seam's two fractions, luff first. The list after a build has the corner seams
    // in front of the main ones, so {1, 1} and {0.5, 0.5} become {-1, 1}, {1, 1}, {0.5, 0.5}.
    std::vector<std::pair<double, double>> before, after;
  } const cases[] = {
      // Corner seams (negative luff fractions) first, then the main seams.
      {{{-0.6, 0.6}, {-0.3, 0.3}, {1, 1}, {0.6, 0.6}, {0.3, 0.4}},
       {{-0.6, 0.6}, {-0.3, 0.3}, {1, 1}, {0.6, 0.6}, {0.3, 0.4}}},
      // Corner seams only: the main pass starts from an empty list and adds its seam.
      {{{-0.6, 0.6}}, {{-0.6, 0.6}, {1, 1}}},
      // Main seams only: so does the corner pass, whose seam is a corner seam.
      {{{1, 1}, {0.5, 0.5}}, {{-1, 1}, {1, 1}, {0.5, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.size());
    SetSeams(c.before);
    Layout.layoutCode = TentCrossCutCode;
    PanelLayout.turnovers.footOuter = 25;
    // A copy, not a reference: the build works on PanelLayout, and the turnovers must come out of
    // it as they went in.
    const TurnoverSettings before = PanelLayout.turnovers;
    AcceptFabricCheck();
    // The seams dialog is answered twice, once for the corner pass and once for the main pass,
    // while the fabric check comes up once.
    AcceptTwistSeams();
    AcceptTwistSeams();
    MakeTentPanels();
    // Compared exactly, unlike in the filing tests, because these seams never pass through Real48.
    EXPECT_EQ(c.after, Seams());
    EXPECT_EQ(TentCrossCutCode, Layout.layoutCode);
    EXPECT_EQ(before.footOuter, PanelLayout.turnovers.footOuter);
    EXPECT_EQ(before.luffOuter, PanelLayout.turnovers.luffOuter);
    const std::vector<Panel3D*> panels = Panels();
    ASSERT_FALSE(panels.empty());
    for (Panel3D* p : panels)
      EXPECT_TRUE(p->kind == KindCrossCut || p->kind == KindTwist) << int(p->kind);
    EXPECT_EQ(1, panels.front()->number);
    // The newest panel ends at the outer corner, B, on the ground.
    FreePanelGroups();
  }
}

TEST_F(TentLayout, RadialHalvesHaveTwentyOnePointRowsAndCancellingTheFirstBuildsNothing) {
  Layout.layoutCode = TentRadialCode;
  PanelLayout.turnovers.luffOuter = 17;
  // One cancel is enough: the build stops at the first half's dialog and does not ask for the
  // second.
  uitest::AnswerCancel();
  MakeTentPanels();
  EXPECT_EQ(nullptr, PanelLayout.panels);
  EXPECT_EQ(17, PanelLayout.turnovers.luffOuter);
  EXPECT_EQ(TentRadialCode, Layout.layoutCode);

  AcceptVertMid();
  AcceptVertMid();
  MakeTentPanels();
  const std::vector<Panel3D*> panels = Panels();
  ASSERT_GE(panels.size(), 2u);
  // A panel belongs to one half only, by its subtype, 2 for the first and 3 for the second. The
  // flags gather over the loop, so one panel of each is enough.
  bool firstHalf = false, secondHalf = false;
  for (Panel3D* p : panels) {
    SCOPED_TRACE(p->number);
    EXPECT_EQ(KindVertical, p->kind);
    EXPECT_EQ(21, p->bottomCount);
    EXPECT_EQ(21, p->topCount);
    firstHalf |= p->subtype == 2;
    secondHalf |= p->subtype == 3;
  }
  EXPECT_TRUE(firstHalf);
  EXPECT_TRUE(secondHalf);
  EXPECT_EQ(17, PanelLayout.turnovers.luffOuter);
}

TEST_F(TentLayout, VertMidDialogShowsOneSideAndStoresShapeBothSides) {
  Layout.layoutCode = TentRadialCode;
  ShapeBothSides.set(0);
  uitest::Answer(
      [](Form& f) {
        EXPECT_TRUE(Child<QLineEdit>(f, "EditUpperNumber")->isVisibleTo(&f));
        EXPECT_TRUE(Child<QLineEdit>(f, "EditUpperRatio")->isVisibleTo(&f));
        // The fields of the second side are hidden, not absent: the build still takes their
        // values, as the number copied further down shows.
        for (const char* hidden : {"EditLowerNumber", "EditLowerRatio", "EditLowerReduce"})
          EXPECT_FALSE(Child<QWidget>(f, hidden)->isVisibleTo(&f)) << hidden;
        EXPECT_FALSE(Child<QComboBox>(f, "spikes")->isVisibleTo(&f));
        EXPECT_FALSE(Child<QLabel>(f, "TwoSides")->isVisibleTo(&f));
        EXPECT_FALSE(Child<QLabel>(f, "UpperLeech")->isVisibleTo(&f));
        // A find result of 0 means that the text begins with the word; the figures after it are
        // left open.
        EXPECT_EQ(0u, Child<QLabel>(f, "LowerLuff")->text().toStdString().find("start="));
        EXPECT_EQ(0u, Child<QLabel>(f, "LowerLeech")->text().toStdString().find("finish="));
        QCheckBox* shape = Child<QCheckBox>(f, "ShapeBoth");
        EXPECT_TRUE(shape->isVisibleTo(&f));
        EXPECT_FALSE(shape->isChecked());
        // The second side follows the first, reduce or not.
        Type(f, "EditUpperNumber", "3");
        // This first OK reads the typed 3 and copies it to the hidden lower field while the form
        // stays open. The second OK, after the box is ticked, closes it.
        Click(f, "OK");
        EXPECT_EQ("3", dimdiatest::Text(f, "EditLowerNumber"));
        shape->click();
        Click(f, "OK");
      },
      "TVertMidDia");
  // Answers the dialog of the second half.
  uitest::AnswerCancel();
  MakeTentPanels();
  // The setting was stored when the first dialog closed, so cancelling the second does not take it
  // back.
  EXPECT_EQ(1, ShapeBothSides.get());
  // The first half, in the three panels typed; the second half was cancelled.
  EXPECT_EQ(3u, Panels().size());
}

TEST_F(TentLayout, NewLayoutIsAnUntitledModifiedDocumentBuiltOnlyAfterBothDialogs) {
  Layout.layoutCode = TentRadialCode;
  PanelLayout.status.untitled = 0;
  // The choice cancelled: no turnovers asked.
  uitest::AnswerCancel();
  NewTentLayoutCommand();
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(1, PanelLayout.status.untitled);
  // Only the choice was shown. A second entry would mean that the turnovers were asked after a
  // cancel.
  EXPECT_EQ(1u, uitest::Shown().size());
  // The turnovers cancelled: nothing built.
  uitest::Answer([](Form& f) { Click(f, "Ok"); }, "TTentPan");
  uitest::AnswerCancel();
  NewTentLayoutCommand();
  // The list of shown dialogs runs on over both commands: one from the first, then the choice and
  // the turnovers from the second, which is why the turnovers stand at index 2.
  ASSERT_EQ(3u, uitest::Shown().size());
  EXPECT_EQ("TTurnoverD", uitest::Shown()[2].className);
  EXPECT_EQ(nullptr, PanelLayout.panels);
}

TEST_F(TentLayout, RemoveInflexionsIsTheSameAfterABuild) {
  Layout.layoutCode = TentRadialCode;
  for (const uint8_t setting : {uint8_t{0}, uint8_t{1}}) {
    RemoveInflexionsPref.set(setting);
    uitest::Answer([](Form& f) { Click(f, "Ok"); }, "TTurnoverD");
    // Cancels the dialog that follows the turnovers, so the build ends early, and the setting must
    // come through on that path too.
    uitest::AnswerCancel();
    GenerateTentPanels();
    EXPECT_EQ(setting, RemoveInflexionsPref.get());
  }
}

// What `write` puts in a file of its own.
testsupport::Bytes Alone(const std::string& path, void (*write)()) {
  // The writers take no file argument and write to the one opened here.
  EXPECT_TRUE(RewriteFileChecked(path, false));
  FileReading = false;
  write();
  // Closed before reading, so that everything written has reached the file.
  CloseBinFile();
  return testsupport::ReadFileBytes(path);
}

// Words lie in the file low byte first: 0x0102 is appended as 02 01.
void AppendWord(testsupport::Bytes& b, uint16_t w) {
  b.push_back(static_cast<uint8_t>(w & 0xFF));
  b.push_back(static_cast<uint8_t>(w >> 8));
}

TEST_F(TentLayout, ProblemReportHoldsTheTentAndItsLayoutButNeverAPattern) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-tent-report"))
          .string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  SetDataFolderForTest(folder, folder);
  // The installed program is global, so the one in force is kept to be put back at the end.
  const DesignShell kept = CurrentDesignProgram();
  DesignShell shell = kept;
  shell.reportKind = 3;
  shell.report = TentReportSections();
  int restored = 0;
  // The counter is a local held by reference, so this shell must be replaced before the test
  // returns.
  shell.report.restoreView = [&restored] { ++restored; };
  InstallDesignProgram(shell);

  // A cross-cut layout with its corner seam, and a pattern of one region beside it.
  SetSeams({{-0.6, 0.6}});
  Layout.layoutCode = TentCrossCutCode;
  AcceptFabricCheck();
  AcceptTwistSeams();
  AcceptTwistSeams();
  MakeTentPanels();
  ASSERT_NE(nullptr, PanelLayout.groups);
  // With a region present, a report without a pattern section shows that the tent leaves it out,
  // not that there was nothing to write.
  AppendRegion(NewRegion(0));
  ASSERT_TRUE(PatternExists());
  Tent.PoleHeight = 777;
  // Taken after the build, which added the main seam: the list is now {-0.6, 0.6}, {1, 1}, and
  // that is what the report holds.
  const std::vector<std::pair<double, double>> seams = Seams();
  testsupport::Bytes report;
  {
    MessageLog log;
    ASSERT_TRUE(WriteProblemReport());
    report = testsupport::ReadFileBytes(BugReportPath());
  }
  // The kind word, then after the settings the tent, the layout and the end word.
  ASSERT_GE(report.size(), 4u);
  // The kind is the word in bytes 2 and 3, low byte first; the shift binds tighter than the or.
  EXPECT_EQ(3, report[2] | report[3] << 8);
  // The expected end of the report is put together from the same writers, each run alone, with the
  // tags between them. Comparing from the back leaves out the settings in front, whose length then
  // does not matter.
  testsupport::Bytes tail;
  AppendWord(tail, ReportSailTag);
  const testsupport::Bytes tent = Alone(folder + "/tent.bin", WriteReportTent);
  tail.insert(tail.end(), tent.begin(), tent.end());
  AppendWord(tail, ReportLayoutTag);
  const testsupport::Bytes layout = Alone(folder + "/layout.bin", [] { WriteConfig(); });
  tail.insert(tail.end(), layout.begin(), layout.end());
  AppendWord(tail, ReportEndTag);
  // Must come before the comparison, which steps back from the end by the tail's size and would
  // otherwise leave the buffer.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(tail, testsupport::Bytes(report.end() - static_cast<long>(tail.size()), report.end()));

  // Read back: the tent untitled, the corner seam through the tent's reader.
  Tent.PoleHeight = 500;
  TentStatus.untitled = 0;
  FreeTwistSeams();
  {
    MessageLog log;
    EXPECT_TRUE(ReadProblemReport());
    EXPECT_TRUE(log.Saw("reading config"));
  }
  EXPECT_EQ(777, Tent.PoleHeight);
  EXPECT_EQ(1, TentStatus.untitled);
  // Counts over both the write and the read: the view is restored once in all.
  EXPECT_EQ(1, restored);
  const std::vector<std::pair<double, double>> read = Seams();
  ASSERT_EQ(seams.size(), read.size());
  for (size_t i = 0; i < seams.size(); ++i)
    EXPECT_NEAR(seams[i].first, read[i].first, 1e-10) << i;

  // A pattern section, as a program with one writes it, is an unknown tag to the tent.
  testsupport::Bytes withPattern = report;
  // The end word is the last two bytes, so this is its low byte. Changing that alone is enough as
  // long as both tags have the same high byte.
  withPattern[withPattern.size() - 2] = ReportPatternTag;
  testsupport::WriteFileBytes(BugReportPath(), withPattern);
  {
    MessageLog log;
    EXPECT_FALSE(ReadProblemReport());
    EXPECT_TRUE(log.Saw("undefined temp 8"));
    EXPECT_FALSE(log.Saw("reading pattern"));
  }
  // TentLayout::TearDown itself does not put back the regions, the program or the data folder, so
  // the test does it here.
  KillAllRegions();
  InstallDesignProgram(kept);
  SetDataFolderForTest("", "");
  std::filesystem::remove_all(folder);
}

} // namespace
