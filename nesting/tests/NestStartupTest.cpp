/*
 * Writes bug reports through the menu handler, reads them back and checks what is restored, kept
 * or refused, then checks the advice on preferences and two dialogs. Settings, panels and joins
 * are globals, so the fixture gives them known values before a test and clears some of them after
 * it. The answers to message boxes are queued before the call that opens them, in the order the
 * boxes appear. Tests that read a report back mostly change the settings in between, so that a
 * restored value can be told from one that never changed.
 */
#include "nesting/tests/NestWindowFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/DisplayPrefsForms.h"
#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "design/SplashForms.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestStartup.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "plotting/SpeedDialog.h"
#include "testing/FormControls.h"
#include "testing/PanelBuilders.h"

namespace {

namespace fs = std::filesystem;
using platform::mrCancel;
using platform::mrNo;
using platform::mrYes;

// Reads the raw bytes, white space included. A file that cannot be opened gives an empty vector,
// so check the size before indexing into the result.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The low byte comes first: 0x34 0x12 gives 0x1234. Nothing checks the range, so the caller must
// know that at + 1 lies inside the vector.
uint16_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

using testsupport::CountPanels;

class NestStartupTest : public NestWindowFixture {
protected:
  void SetUp() override {
    NestWindowFixture::SetUp();
    dir_ = UseFolderWithHome(OwnFolder("startup-"));
    DefaultPrefs();
    // Set after DefaultPrefs, so that the defaults cannot replace these values.
    FabricWidth.set(1000);
    PanelGap.set(0);
    NestComment.clear();
    LastNestName.clear();
    CreateWindow();
    LayoutDrawingArea();
  }
  void TearDown() override {
    KillCutList();
    NestComment.clear();
    LastNestName.clear();
    NestWindowFixture::TearDown();
    // An answer left in the queue means that a message box the test expected never opened, which
    // no other check may have noticed.
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }

  // Puts the join at the head, so the list runs in reverse order of the calls: 1500 and then 3000
  // leaves 3000 first. CutList owns the node from here on, and KillCutList disposes of it.
  static void AddJoin(double at) {
    auto* j = new JoinNode;
    j->JoinPosition = at;
    j->JoinTolerance = 5;
    j->next = CutList;
    CutList = j;
  }

  // Writes the report through "Bug Report" as the user does.
  void WriteReport() {
    // No to this question chooses writing; the tests that want the report read answer Yes.
    uitest::AnswerMessage("read it", mrNo);
    uitest::AnswerMessage("This will create a file that can be sent to Qel for fault finding.");
    uitest::AnswerMessage("The following file has been created : \"" + dir_ +
                          "/Bugger.dat\".   This "
                          "can be e-mailed to \"" +
                          SupportEmailAddress + "\" for fault finding.");
    BugReportClick();
  }

  std::string dir_;
};

TEST_F(NestStartupTest, AReportOfNoNestHoldsThePreferencesTheFabricAndTheEnd) {
  WriteReport();
  std::vector<uint8_t> b = Bytes(BugReportPath());
  // Makes sure that the fixed part of the report is there before WordAt indexes into it.
  ASSERT_GT(b.size(), 110u);
  EXPECT_EQ(WordAt(b, 0), 0);
  EXPECT_EQ(WordAt(b, 2), NestingReportCode);
  for (size_t i = 4; i < 104; ++i)
    ASSERT_EQ(b[i], 0) << i;
  // From here on the report is a row of sections that begin with a tag word: 1 for the
  // preferences, 2 for the fabric, 0 for the end. The preferences carry their length in the word
  // after the tag, so their data starts at 108 and the fabric tag stands at 108 + prefsLength.
  EXPECT_EQ(WordAt(b, 104), 1);
  size_t prefsLength = WordAt(b, 106);
  size_t fabric = 108 + prefsLength;
  ASSERT_LT(fabric + 2 + 256 + 2, b.size());
  EXPECT_EQ(WordAt(b, fabric), 2);
  // The fabric section has a block of 256 bytes between its tag and the length of its record, so
  // the record starts 260 bytes after the tag.
  EXPECT_EQ(WordAt(b, fabric + 2 + 256), FabricRecSize);
  size_t end = fabric + 2 + 256 + 2 + FabricRecSize;
  // The exact size shows that nothing stands between the fabric record and the end tag when there
  // are no panels or joins.
  ASSERT_EQ(b.size(), end + 2);
  EXPECT_EQ(WordAt(b, end), 0);
}

TEST_F(NestStartupTest, AReportReadBackRestoresSettingsJoinsAndNest) {
  Rect(0, 0, 300, 200);
  Rect(400, 100, 100, 100);
  AddJoin(1500);
  AddJoin(3000);
  FabricWidth.set(1234);
  XScale.set(37.5);
  // A damaged value comes back through the fabric file's own check.
  const double keptFrame = FrameFactor.get();
  FrameFactor.set(1e-6);
  NestFileName.set(dir_ + "/MINE.PLT");
  WriteReport();
  std::vector<uint8_t> b = Bytes(BugReportPath());
  // One message box is answered per service text when the report is read, so the number of texts
  // decides how many answers to queue.
  const size_t services = ServiceReportTexts(true).size();

  // Everything changes before the report is read back.
  KillPanelList(NestList);
  // A single panel of another size: if the reading added to the nest instead of replacing it, the
  // count below would be 3, not 2.
  Rect(0, 0, 50, 50);
  // An unsaved change is what brings up the save question answered below.
  NestDocStatus.modified = 1;
  KillCutList();
  FabricWidth.set(900);
  XScale.set(1);

  uitest::AnswerMessage("read it", mrYes);
  uitest::AnswerMessage("save nesting", mrNo);
  for (size_t i = 0; i < services; ++i)
    uitest::AnswerMessage("");
  uitest::AnswerCancel(); // the fabric width
  BugReportClick();

  EXPECT_EQ(CountPanels(), 2);
  EXPECT_DOUBLE_EQ(FabricWidth.get(), 1234);
  EXPECT_DOUBLE_EQ(XScale.get(), 37.5);
  // The report was written with 1e-6, so 0.01 can only come from the check made on reading.
  EXPECT_NEAR(FrameFactor.get(), 0.01, 1e-9);
  // FrameFactor is a global that outlives this test, so its earlier value is put back.
  FrameFactor.set(keptFrame);
  int joins = 0;
  for (JoinNode* j = CutList; j; j = j->next)
    ++joins;
  // The list was emptied before the reading, so both joins come from the report.
  EXPECT_EQ(joins, 2);
  // The report was written under the name MINE.PLT, which must not become the name of the nest
  // again.
  EXPECT_EQ(NestFileName.get(), "untitled.plt");
  EXPECT_EQ(Korvid.Caption, "untitled.plt");
  // The nest came from the report: a Save asks where it goes.
  EXPECT_EQ(NestDocStatus.untitled, 1);
  EXPECT_EQ(Korvid.paintReady, 1);
}

// A report is another installation's: the fabric file it names, in its fabric block and in
// the preference record's slot, is never written by the fabric saves that follow (Plot Options
// Save, and the routine that the acceleration cut at plot time and the cutter calibration
// call); this installation's own fabric file takes them.
TEST_F(NestStartupTest, TheFabricFileAReportNamesIsNeverWritten) {
  // The folder lies beside the test's own folder, not inside it, and takes its name from it so
  // that different test folders do not share one. It is removed first in case an interrupted run
  // left it behind.
  const fs::path outside =
      fs::path(dir_).parent_path() / (fs::path(dir_).filename().string() + "-outside");
  fs::remove_all(outside);
  fs::create_directories(outside);
  const std::string victim = (outside / "VICTIM.TXT").string();
  const std::string kept = "the user's own file, not fabric settings\n";
  { std::ofstream(victim, std::ios::binary) << kept; }
  FabricFileName.set(victim);
  WriteReport();
  const std::vector<uint8_t> report = Bytes(BugReportPath());
  // Looks for the first 200 characters only, so a long path need not be held in full. Without this
  // check the test could pass merely because the name never got into the report.
  const std::string name = victim.substr(0, 200);
  ASSERT_NE(std::search(report.begin(), report.end(), name.begin(), name.end()), report.end());
  // The name in force before the reading must still be in force after it, both in FabricFileName
  // and in path slot 4.
  const std::string own = dir_ + "/OWN.PST";
  FabricFileName.set(own);

  const size_t services = ServiceReportTexts(true).size();
  // There is no nest with unsaved changes here, so no save question follows.
  uitest::AnswerMessage("read it", mrYes);
  for (size_t i = 0; i < services; ++i)
    uitest::AnswerMessage("");
  BugReportClick();
  EXPECT_EQ(own, FabricFileName.get());
  EXPECT_EQ(own, DocPathSlot(4).get());

  // Queued before EditPlotOptions, which does not return until its dialog is closed.
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Save"); });
  EXPECT_TRUE(EditPlotOptions());
  EXPECT_TRUE(ReadWriteFabricFile(false));
  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(kept, std::string(std::istreambuf_iterator<char>(in), {}));
  // The size proves that a save really took place; otherwise the other file could be unchanged
  // simply because nothing was written.
  EXPECT_EQ(size_t(FabricRecSize), fs::file_size(own)) << "the fabric settings went to our file";
  fs::remove_all(outside);
}

TEST_F(NestStartupTest, AReportIsOnlyReadAfterTheSaveQuestionAndFromTheNestingWindow) {
  // Written while the nest is empty and the width is still the fixture's 1000, so reading it by
  // mistake would show in both the width and the panel count.
  WriteReport();
  const std::vector<uint8_t> ours = Bytes(BugReportPath());
  Rect(0, 0, 300, 200);
  NestDocStatus.modified = 1;
  VersionText.set("1153");
  FabricWidth.set(900);

  // Cancel in the save question: nothing is read.
  uitest::AnswerMessage("read it", mrYes);
  // Cancel has to stop the reading before any setting is touched: the width stays 900 instead of
  // going back to 1000.
  uitest::AnswerMessage("save nesting", mrCancel);
  BugReportClick();
  EXPECT_DOUBLE_EQ(FabricWidth.get(), 900);

  struct Case {
    uint16_t code;
    std::string message;
  } cases[] = {{1, "Saved from Quintar"},
               {2, "Saved from Corvell"},
               {4, "Saved from Dorava"},
               {3, "Not saved from Zera 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<uint8_t> other = ours;
    // Changes the low byte of the code word at offset 2, which is enough for these codes; the rest
    // of the report stays valid, so the code alone causes the refusal.
    other[2] = static_cast<uint8_t>(c.code);
    std::ofstream(BugReportPath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()),
               static_cast<std::streamsize>(other.size()));
    // A refused report leaves the nest modified, so the save question returns in each round and
    // needs a new answer.
    uitest::AnswerMessage("save nesting", mrNo);
    uitest::AnswerMessage(c.message);
    ReadBugReport(true);
    EXPECT_EQ(uitest::ShownMessages().back(), c.message);
    EXPECT_EQ(VersionText.get(), "1153");
    EXPECT_DOUBLE_EQ(FabricWidth.get(), 900);
    // Answering No to saving does not yet drop the panels: they must survive when the report turns
    // out to be unusable.
    EXPECT_EQ(CountPanels(), 1);
    EXPECT_EQ(Korvid.paintReady, 1);
  }

  // With the file gone the reading fails after the save question, and again the nest must stay as
  // it was.
  fs::remove(BugReportPath());
  uitest::AnswerMessage("save nesting", mrNo);
  uitest::AnswerMessage("I/O result : 2");
  ReadBugReport(false);
  EXPECT_EQ(CountPanels(), 1);
}

TEST_F(NestStartupTest, AnUnknownSectionStopsTheReadingWithWhatWasReadKept) {
  FabricWidth.set(1234);
  WriteReport();
  std::vector<uint8_t> b = Bytes(BugReportPath());
  // The preferences' data starts at 108 and its length stands at 106, as in the layout test above,
  // so this is the offset of the next section's tag.
  size_t fabric = 108 + WordAt(b, 106);
  b[fabric] = 9; // the fabric section's tag
  std::ofstream(BugReportPath(), std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // Differs from the value in the report, so that the preferences can be seen to come back.
  XScale.set(3);
  const size_t services = ServiceReportTexts(false).size();
  uitest::AnswerMessage("undefined temp 9");
  // The service texts are still shown after a reading that stopped early, so their answers are
  // needed here too.
  for (size_t i = 0; i < services; ++i)
    uitest::AnswerMessage("");
  ReadBugReport(false);
  // The preferences were read before the unknown section; the fabric settings were not.
  EXPECT_NE(XScale.get(), 3);
  // The width was still 1234 when the reading began, so another value now shows that the reader
  // had replaced the fabric settings before it reached their section, and that the section itself
  // was not applied.
  EXPECT_NE(FabricWidth.get(), 1234);
}

// The settings that make every advice apply to a cutter with its own boards.
void EveryCutterAdvice() {
  MachineType.set(20);
  // Above the 1000 mm/s that the advice on acceleration names.
  MoveSpeed.set(1200);
  AccelStep.set(2);
  AccelHalf.set(0);
  BounceDown.set(0);
  Fabric1078.set(2);
  // Below the 10 mm that the advice on the panel gap asks for.
  PanelGap.set(2);
  RotaryStartUnder.set(0);
  // The start stays at 0, so a value at one end is enough to bring the "Cut Under" advice.
  RotaryEndUnder.set(-0.2);
  LargeWindowText.set(0);
  XScale.set(3);
  YScale.set(3.5);
  PlotSectionLength.set(1);
  // The advice on double cutting is about a clash, so it needs this option and PlotIndividually
  // together.
  EliminateDoubleCut.set(1);
  PlotIndividually.set(1);
  PanelsInPanels.set(1);
  KnifeUpSensorOption.set(0);
  LengthUnit.set(2);
  Decimals.set(2);
  BackupPlot.set(1);
}

TEST_F(NestStartupTest, CheckPreferencesGivesTheAdviceThatApplies) {
  const std::string bounce = "To find out what value to use for your machine, go to \"Calibrate\" "
                             "from \"Setup\" from the \"Plot\" menu and run \"Cutter Bounce\".";
  EveryCutterAdvice();
  // The backup's folder is the data folder: the advice comes when that folder is missing.
  SetDataFolderForTest(dir_ + "/gone", dir_ + "/home");
  // Each piece of advice is one or more lines closed by an empty line, and the pieces come in a
  // fixed order. The whole list is compared, so a change to a text, the order or the blank lines
  // in the program must be made here too.
  std::vector<std::string> expected = {
      "If you set Speeds greater than 1000mm/s in \"Plot Options\" from the \"Fabric\" menu, it is "
      "recommended you lower the acceleration to 2.0 otherwise the cutter could loose accuracy.",
      "",
      "\"Cutter Bounce down\" has not been ticked in \"Plot Options\" from the \"Fabric\" menu.  "
      "Ticking this (and specifying a value) will prolong the life of your table surface and "
      "blades.",
      bounce,
      "",
      "When cutting, most people find it is best to have a gap between panels of at least 10mm.",
      "It is recommended you go to \"Plot Options\" from the \"Fabric\" menu and specify an "
      "\"Envelope Gap Between panels\" of at least 10mm.  \"Horizontal\" is an old method and can "
      "be set to 0.",
      "",
      "A value has been set for \"Cut Under\" in \"Plot Options\" from the \"Fabric\" menu.",
      "This is ok but please note that when one curve joins smoothly to another curve without "
      "forming a corner(parallel to each other where they join), the cutting head can go up and "
      "down unecessarily.",
      "This can be avoided by setting \"Cut Under\" to 0 for both \"start\" and \"end\".",
      "",
      "If you want larger text (easier to read) in all dialogues, tick \"large window text\" in "
      "\"Preferences\" from the \"File\" menu",
      "",
      "\"x-scale\" in \"Hardware\" from \"Setup\" from the \"Plot\" menu is too low.",
      "",
      "\"y-scale\" in \"Hardware\" from \"Setup\" from the \"Plot\" menu is too low.",
      "",
      "\"partial cutting\" has been ticked in \"Plot Options\" from the \"Fabric\" menu.  This is "
      "an unusual feature to use.",
      "",
      "both \"eliminate double cutting\" and \"plot panels individually\" are ticked in "
      "\"Preferences\" from the \"Plot\" menu.  \"Eliminate double cutting\" will not work if "
      "\"plot panels individually\" is also ticked.",
      "",
      "\"allow panels inside other panels to be plotted\" is ticked in \"Preferences\" from the "
      "\"Plot\" menu.  This is usually not ticked.  If it is ticked, Quintar will allow a small "
      "panel that has been placed on top of a larger panel to be plotted.",
      "",
      "The knife sensor has not been enabled.  You may have turned it off because of a problem "
      "with it.  If there is no problem with it you should enable it by ticking \"knife sensor\" "
      "in \"Hardware\" from \"Setup\" from the \"Plot\" menu.",
      "",
      "The number of decimal places is probably too small for the current units.  This can be "
      "changed in \"Units\" from the \"File\" menu.",
      "",
      "\"Save backup plot\" has been selected in \"preferences\" from the \"plot\" menu but there "
      "is no folder called \"C:\\QUINTARW\" to save it in.",
      "",
  };
  EXPECT_EQ(CheckPrefLines(), expected);

  // The data folder exists again, so the backup advice drops out and the z-home advice can be
  // looked for at the end of the list.
  SetDataFolderForTest(dir_, dir_ + "/home");

  // The cutter mkIII: its own bounce and z-home advice, no knife sensor advice.
  EveryCutterAdvice();
  MachineType.set(17);
  BounceDown.set(1);
  // Ticked but with a value of zero, which brings a different text from the unticked case above.
  BounceDownValue.set(0);
  ZHomeAngle.set(3000);
  std::vector<std::string> lines = CheckPrefLines();
  // Guards the fixed indexes below, which would otherwise read past the end of a short list.
  ASSERT_GE(lines.size(), 5u);
  // The acceleration advice and its empty line take indexes 0 and 1, so the bounce advice starts
  // at 2.
  EXPECT_EQ(lines[2], "\"Cutter Bounce down\" is zero in \"Plot Options\" from the \"Fabric\" "
                      "menu.  A value greater than zero will prolong the life of your table "
                      "surface and blades.");
  EXPECT_EQ(lines[3], bounce);
  // The last line is the empty one that closes the piece, so the advice itself is the one before
  // it.
  EXPECT_EQ(lines[lines.size() - 2], " \"z-home Angle\" in \"Plot Options\" from the \"Fabric\" "
                                     "menu is unnecessarily small.  The cutter mkIII can have "
                                     "values greater than 5000.");
  // EveryCutterAdvice leaves the sensor off, which brought the advice for machine type 20, so its
  // absence here comes from the machine type.
  for (const std::string& l : lines)
    EXPECT_EQ(l.find("knife sensor"), std::string::npos);

  // A plotter with the defaults (backup on) in an existing data folder, with no fixed folder
  // in the home: at most the text-size advice.
  DefaultPrefs();
  MachineType.set(0);
  LargeWindowText.set(0);
  // Both conditions are checked first: with the backup option off, the missing backup advice would
  // prove nothing about the folder.
  ASSERT_TRUE(BackupPlot.get());
  ASSERT_FALSE(fs::exists(FixedDataFolder()));
  lines = CheckPrefLines();
  // One advice and its closing empty line.
  ASSERT_EQ(lines.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests how the line begins.
  EXPECT_EQ(lines[0].rfind("If you want larger text", 0), 0u);
  LargeWindowText.set(1);
  EXPECT_TRUE(CheckPrefLines().empty());
}

TEST_F(NestStartupTest, TheCheckDialogShowsTheAdviceAndTheAboutBoxNamesTheProgram) {
  EveryCutterAdvice();
  const std::vector<std::string> lines = CheckPrefLines();
  std::string memo;
  uitest::Answer(
      [&memo](platform::Form& f) {
        // The text is copied while the dialog is open, as the form belongs to the caller. The cast
        // to a reference throws if another kind of form opens.
        memo = platform::FromQString(dynamic_cast<TCheckPrefD&>(f).Memo1->toPlainText());
        f.SetModalResult(mrCancel);
      },
      "TCheckPrefD");
  checkPrefClick();
  // Line breaks go between the lines, not after the last: "a", "" and "b" become "a\n\nb".
  std::string expected;
  for (size_t i = 0; i < lines.size(); ++i)
    expected += (i ? "\n" : "") + lines[i];
  EXPECT_EQ(memo, expected);

  std::string name;
  bool contact = false;
  uitest::Answer(
      [&](platform::Form& f) {
        auto& box = dynamic_cast<TVivoraZivezDia&>(f);
        name = platform::FromQString(box.programName->text());
        // Qt reports a child as visible only while its window is shown, so this has to be read
        // before the dialog is closed.
        contact = box.Memo1->isVisible();
        f.SetModalResult(platform::mrOk);
      },
      "TVivoraZivezDia");
  About1Click();
  EXPECT_EQ(name, "Tolvenrand");
  EXPECT_TRUE(contact);
}

} // namespace
