// The problem report: what a written report holds, section by section against each document
// written on its own; the read back into the open documents; and reports of other programs,
// damaged or cut short, or written onto a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/ProblemReport.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternFile.h"
#include "design/pattern/PatternRegions.h"
#include "design/tests/ProblemReportBytes.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "platform/ui/Form.h"
#include "sail/LayoutState.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FileSizeLimit.h"
#include "testing/FixtureBytes.h"

using sailtest::MessageLog;
using testsupport::Bytes;

namespace {

using reporttest::HeaderSize;
using reporttest::Section;
using reporttest::SetWordAt;
using reporttest::WalkReport;
using reporttest::WordAt;

// What the stand-in for the nesting window writes as its section.
const Bytes NestBody = {'n', 'e', 's', 't'};

class ProblemReport : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/report-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetDataFolderForTest(folder_, folder_);
    {
      MessageLog quiet;
      DefaultPrefs();
      sailtest::DefaultSailOfType(SailTypeJib);
      RecalcSailShape();
    }
    InitDesignView(nullptr);
    DesignView.clientWidth = DesignView.clientHeight = 402;
    DesignView.shape1.bounds = IntRect{0, 0, 402, 402};
    SetDrawClip();
    DesignView.visible = DesignView.ready = true;
    ReportLink = {};
  }
  void TearDown() override {
    ReportLink = {};
    SetDebugOn(false);
    KillAllRegions();
    InitPanelLayout();
    FreePatches();
    KillDisplayList(&DesignView.view);
    SetDataFolderForTest("", "");
  }

  // Every document the report can hold: a cross-cut layout, the four corner patches, a
  // pattern of one region and, when `nest`, a nest that the stand-in writes.
  void OpenEveryDocument(bool nest) {
    {
      layouttest::ScriptedDialogs dialogs;
      MessageLog quiet;
      ASSERT_TRUE(StartPanelLayout(1));
    }
    NewPatches();
    Patches.Tack()->firstSize = 0.2;
    AppendRegion(NewRegion(0));
    Pattern.comment = "report pattern";
    if (nest) {
      NestList = NewPanel2D();
      ReportLink.nestSection = [] {
        Bytes b = NestBody;
        ReadWriteBlock(b.data(), static_cast<uint16_t>(b.size()));
        return FileError == 0;
      };
    }
  }

  // What `write` puts in a file of its own: the body its section must have.
  Bytes Alone(const std::function<void()>& write) {
    return reporttest::WrittenAlone(folder_ + "/alone.bin", write);
  }

  // Only of the documents that exist: the patch writer, for one, makes a set to write.
  std::map<uint16_t, Bytes> ExpectedBodies() {
    std::map<uint16_t, Bytes> bodies;
    bodies[ReportPrefsTag] = Alone(ReadWritePrefsBlock);
    bodies[ReportFabricTag] = Alone(ReadWriteFabricBlock);
    bodies[ReportJoinsTag] = Alone(ReadWriteCutList);
    Sail.docStatus.reserved = 0;
    bodies[ReportSailTag] = Alone([] { WriteSail(); });
    if (PanelLayout.groups) bodies[ReportLayoutTag] = Alone(WriteConfig);
    if (Patches.Exists()) bodies[ReportPatchesTag] = Alone([] { WritePatches(); });
    if (PatternExists()) bodies[ReportPatternTag] = Alone([] { ReadWritePattern(); });
    bodies[ReportNestTag] = NestBody;
    return bodies;
  }

  Bytes Write(MessageLog& log) {
    EXPECT_TRUE(WriteProblemReport());
    EXPECT_TRUE(log.Saw("This will create a file that can be sent to Qel"));
    EXPECT_EQ("The following file has been created : \"" + folder_ +
                  "/Bugger.dat\".   This can be e-mailed to \"" + SupportEmailAddress +
                  "\" for fault finding.",
              log.texts().back());
    return testsupport::ReadFileBytes(BugReportPath());
  }

  // The sections of a report, each body checked against the document written on its own.
  std::vector<Section> Walk(const Bytes& file) {
    return WalkReport(file, SailReportKind, ExpectedBodies());
  }

  static std::vector<uint16_t> Tags(const std::vector<Section>& sections) {
    std::vector<uint16_t> tags;
    for (const Section& s : sections)
      tags.push_back(s.tag);
    return tags;
  }

  // A report of every document but the nest, written and then left as the test found it.
  Bytes EveryDocumentReport() {
    OpenEveryDocument(false);
    MessageLog log;
    return Write(log);
  }

  bool ReadBack(const Bytes& file, MessageLog& log) {
    testsupport::WriteFileBytes(BugReportPath(), file);
    log.Clear();
    return ReadProblemReport();
  }

  std::string folder_;
};

TEST_F(ProblemReport, WithoutFurtherDocumentsTheReportHoldsSettingsAndSailThenTheEndWord) {
  {
    MessageLog log;
    const Bytes file = Write(log);
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 5, 0}), Tags(Walk(file)));
  }
  // The joins come between the fabric and the sail once there are any.
  CutList = new JoinNode{1, 2500, 5, nullptr};
  MessageLog log;
  const Bytes file = Write(log);
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 4, 5, 0}), Tags(Walk(file)));
}

TEST_F(ProblemReport, WithEveryDocumentOpenTheNestEndsTheReport) {
  OpenEveryDocument(true);
  MessageLog log;
  Sail.docStatus.reserved = 7;
  const Bytes file = Write(log);
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 5, 6, 7, 8, 3}), Tags(Walk(file)));
  EXPECT_EQ(0, Sail.docStatus.reserved) << "the owner word is written as 0";
}

TEST_F(ProblemReport, ReadBackWithDiagnosticsRestoresEveryDocument) {
  OpenEveryDocument(true);
  Sail.luffLength = 9876;
  Sail.docStatus.modified = 1;
  FullScreenStart.set(1);
  const uint8_t code = Layout.layoutCode;
  int groups = 0;
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    ++groups;
  {
    MessageLog log;
    Write(log);
  }
  // Everything changed after the report was written.
  {
    MessageLog quiet;
    sailtest::DefaultSailOfType(SailTypeJib);
  }
  InitPanelLayout();
  FreePatches();
  KillAllRegions();
  FullScreenStart.set(0);
  int titles = 0;
  ReportLink.setWindowTitle = [&] { ++titles; };

  SetDebugOn(true);
  MessageLog log({{"read it", platform::mrYes}});
  RunBugReportCommand();
  EXPECT_FALSE(log.Saw("has been created")) << "reading writes no report";
  std::vector<std::string> steps;
  for (const std::string& t : log.texts())
    if (t.rfind("reading ", 0) == 0) steps.push_back(t);
  EXPECT_EQ((std::vector<std::string>{"reading sail", "reading config", "reading patches",
                                      "reading pattern"}),
            steps);
  EXPECT_TRUE(log.Saw("Program Version")) << "the service report follows with diagnostics on";
  EXPECT_DOUBLE_EQ(9876, Sail.luffLength);
  EXPECT_EQ(0, Sail.docStatus.modified);
  EXPECT_EQ(0, Sail.docStatus.untitled);
  EXPECT_EQ(1, FullScreenStart.get());
  EXPECT_EQ(code, Layout.layoutCode);
  int readGroups = 0;
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    ++readGroups;
  EXPECT_EQ(groups, readGroups);
  ASSERT_TRUE(Patches.Exists());
  EXPECT_NEAR(0.2, Patches.Tack()->firstSize, 1e-9);
  ASSERT_TRUE(PatternExists());
  EXPECT_EQ("report pattern", Pattern.comment);
  EXPECT_EQ(1, titles);
  EXPECT_TRUE(DesignView.ready);
}

// A report names the fabric file of the installation that wrote it, in its fabric block and in
// the preference record's slot; read with diagnostics on, as a support desk reads it, neither
// becomes the file the next fabric save writes.
TEST_F(ProblemReport, TheFabricFileAReportNamesIsNeverWritten) {
  const std::string outside = folder_ + "-outside";
  std::filesystem::remove_all(outside);
  std::filesystem::create_directories(outside);
  const std::string victim = outside + "/VICTIM.TXT";
  const Bytes kept = {'m', 'i', 'n', 'e'};
  testsupport::WriteFileBytes(victim, kept);
  FabricFileName.set(victim);
  Bytes file;
  {
    MessageLog log;
    file = Write(log);
  }
  const std::string own = folder_ + "/OWN.PST";
  FabricFileName.set(own);
  const std::string designPath = DocPathSlot(0).get();
  SetDebugOn(true);
  {
    MessageLog log({{"read it", platform::mrYes}});
    testsupport::WriteFileBytes(BugReportPath(), file);
    RunBugReportCommand();
    EXPECT_TRUE(log.Saw("Program Version"));
  }
  EXPECT_EQ(own, FabricFileName.get());
  EXPECT_EQ(designPath, DocPathSlot(0).get()) << "the caption names this installation's sail";
  EXPECT_TRUE(ReadWriteFabricFile(false));
  EXPECT_EQ(kept, testsupport::ReadFileBytes(victim));
  EXPECT_TRUE(std::filesystem::exists(own));
  std::filesystem::remove_all(outside);
}

// The report's settings blocks go through the checks of their own files: a frame factor below
// the dialogs' floor or a machine type that does not exist does not come back from it.
TEST_F(ProblemReport, TheSettingsBlocksAreCheckedAsTheirFilesAre) {
  const double keptFrame = FrameFactor.get();
  const struct {
    double written, read;
  } frames[] = {{1e-6, 0.01}, {0, 0.01}, {-1, 0.01}, {0.5, 0.5}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.written);
    FrameFactor.set(f.written);
    MachineType.set(200);
    Bytes file;
    {
      MessageLog log;
      file = Write(log);
    }
    FrameFactor.set(0.7);
    MachineType.set(13);
    MessageLog log;
    EXPECT_TRUE(ReadBack(file, log));
    EXPECT_NEAR(f.read, FrameFactor.get(), 1e-9); // a real of six bytes
    EXPECT_EQ(0, MachineType.get());
  }
  FrameFactor.set(keptFrame);
  MachineType.set(0);
}

TEST_F(ProblemReport, AReportOfAnotherProgramOrNoneChangesNothing) {
  Bytes file;
  {
    MessageLog log;
    file = Write(log);
  }
  const struct {
    int kind;
    const char* text;
  } kinds[] = {{0, "Saved from Nesting"},
               {2, "Saved from Corvell"},
               {3, "Saved from Zera"},
               {4, "Saved from Dorava"},
               {9, "Not saved from Quintar 9"}};
  const double luff = Sail.luffLength;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.text);
    Bytes other = file;
    SetWordAt(other, 2, k.kind);
    FullScreenStart.set(1);
    Sail.luffLength = luff + 1;
    MessageLog log;
    EXPECT_FALSE(ReadBack(other, log));
    EXPECT_EQ(std::vector<std::string>{k.text}, log.texts());
    EXPECT_EQ(1, FullScreenStart.get()) << "no defaults before the kind is checked";
    EXPECT_DOUBLE_EQ(luff + 1, Sail.luffLength);
    EXPECT_TRUE(DesignView.ready);
  }
  std::filesystem::remove(BugReportPath());
  MessageLog log;
  EXPECT_FALSE(ReadProblemReport());
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ(0u, log.texts()[0].find("I/O result : "));
  EXPECT_NE("I/O result : 0", log.texts()[0]);
  EXPECT_EQ(1, FullScreenStart.get());
}

TEST_F(ProblemReport, AnUnknownTagStopsTheReadAndKeepsWhatCameBefore) {
  Sail.luffLength = 7777;
  Bytes file;
  {
    MessageLog log;
    file = Write(log);
  }
  Sail.luffLength = 1111;
  SetWordAt(file, file.size() - 2, 9); // in place of the end word
  MessageLog log;
  EXPECT_FALSE(ReadBack(file, log));
  EXPECT_TRUE(log.Saw("undefined temp 9"));
  EXPECT_DOUBLE_EQ(7777, Sail.luffLength);
}

TEST_F(ProblemReport, AProgramWithoutPatchesOrPatternNeitherWritesNorReadsThem) {
  const DesignShell kept = CurrentDesignProgram();
  DesignShell shell = kept;
  shell.report.patches = false;
  shell.report.pattern = false;
  InstallDesignProgram(shell);
  const Bytes every = EveryDocumentReport();
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 5, 6, 0}), Tags(Walk(every)));
  // A report holding them, written by a program that has them, stops at the first.
  for (const uint16_t tag : {ReportPatchesTag, ReportPatternTag}) {
    SCOPED_TRACE(tag);
    Bytes file = every;
    SetWordAt(file, file.size() - 2, tag); // in place of the end word
    MessageLog log;
    EXPECT_FALSE(ReadBack(file, log));
    EXPECT_TRUE(log.Saw("undefined temp " + std::to_string(tag)));
    EXPECT_FALSE(log.Saw("reading pattern"));
  }
  InstallDesignProgram(kept);
}

TEST_F(ProblemReport, DamagedReportsAreEachReportedAndNeverCrash) {
  const Bytes good = EveryDocumentReport();
  const std::vector<Section> sections = Walk(good);
  ASSERT_EQ((std::vector<uint16_t>{1, 2, 5, 6, 7, 8, 0}), Tags(sections));
  struct Case {
    std::string what;
    Bytes bytes;
    std::string message; // a part of one of the messages shown
  };
  std::vector<Case> cases;
  auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + size); };
  for (const Section& s : sections) {
    const std::string name = "section " + std::to_string(s.tag);
    cases.push_back({name + " cut before its tag", cut(s.at), "Error "});
    if (s.tag == ReportEndTag) continue;
    cases.push_back({name + " cut after its tag", cut(s.at + 2), ""});
    cases.push_back({name + " cut in its body", cut(s.at + 2 + s.size / 2), ""});
  }
  Bytes longPrefs = good;
  SetWordAt(longPrefs, sections[0].at + 2, PrefRecSize + 1);
  cases.push_back({"a preference block longer than the record", longPrefs,
                   "The problem report is damaged: a block of " + std::to_string(PrefRecSize + 1)});
  Bytes longFabric = good;
  SetWordAt(longFabric, sections[1].at + 2 + 256, FabricRecSize + 1);
  cases.push_back({"a fabric block longer than the record", longFabric,
                   "where at most " + std::to_string(FabricRecSize) + " fit"});

  const Section& sail = sections[2];
  ASSERT_EQ(ReportSailTag, sail.tag);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sail.docStatus.modified = 1;
    MessageLog log;
    EXPECT_FALSE(ReadBack(c.bytes, log));
    EXPECT_FALSE(log.texts().empty()) << "a damaged report is reported";
    if (!c.message.empty()) {
      EXPECT_TRUE(log.Saw(c.message));
    }
    EXPECT_TRUE(DesignView.ready);
    // The open sail, unsaved, is not marked saved by a sail that was not read whole.
    if (c.bytes.size() < sail.at + 2 + sail.size) {
      EXPECT_EQ(1, Sail.docStatus.modified);
    }
  }

  // The pattern's reader gives up a pattern that breaks off, and leaves none: the one open
  // before the read does not stay.
  const Section& pattern = sections[5];
  ASSERT_EQ(ReportPatternTag, pattern.tag);
  ASSERT_TRUE(PatternExists());
  MessageLog log;
  EXPECT_FALSE(ReadBack(cut(pattern.at + 2 + pattern.size / 2), log));
  EXPECT_TRUE(log.Saw("Unable to read pattern"));
  EXPECT_FALSE(PatternExists());
}

TEST_F(ProblemReport, AShorterPreferenceBlockLeavesTheDefaultsForTheRest) {
  BattenEditorMaximised.set(1);
  Bytes good;
  {
    MessageLog log;
    good = Write(log);
  }
  const std::vector<Section> sections = Walk(good);
  ASSERT_EQ(ReportPrefsTag, sections.at(0).tag);
  const size_t body = sections[0].at + 2;
  const uint16_t full = WordAt(good, body);
  ASSERT_GT(full, 13431);
  // The first 1000 bytes of the record only.
  Bytes shorter(good.begin(), good.begin() + body);
  shorter.push_back(0);
  shorter.push_back(0);
  SetWordAt(shorter, body, 1000);
  shorter.insert(shorter.end(), good.begin() + body + 2, good.begin() + body + 2 + 1000);
  shorter.insert(shorter.end(), good.begin() + body + 2 + full, good.end());
  MessageLog log;
  EXPECT_TRUE(ReadBack(shorter, log));
  EXPECT_EQ(0, BattenEditorMaximised.get());
}

TEST_F(ProblemReport, OnAFullDiskNoReportIsSaidToBeCreated) {
  OpenEveryDocument(false);
  size_t whole = 0;
  {
    MessageLog log;
    whole = Write(log).size();
  }
  for (size_t limit : {size_t{60}, whole / 2, whole - 3}) {
    SCOPED_TRACE(limit);
    std::filesystem::remove(BugReportPath());
    MessageLog log;
    bool written = true;
    testsupport::WithFileSizeLimit(limit, [&] { written = WriteProblemReport(); });
    EXPECT_FALSE(written);
    EXPECT_FALSE(log.Saw("has been created"));
    EXPECT_FALSE(log.Saw("Unable to save sail")) << "the report is not the sail's file";
    EXPECT_TRUE(log.Saw("The problem report could not be saved to \"" + BugReportPath() +
                        "\": the disk is full"))
        << ::testing::PrintToString(log.texts());
  }
}

// The fuzz target's seeds are small reports made by hand: each must reach the step it was
// made for, or the fuzzing would start from nothing.
TEST_F(ProblemReport, TheHandMadeSeedsReachTheirSections) {
  const struct {
    const char* seed;
    bool whole;
    const char* message;
  } seeds[] = {{"settings", true, ""},
               {"sail", true, "reading sail"},
               {"zera", false, "Saved from Zera"},
               {"unknown", false, "undefined temp 9"}};
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.seed);
    KillCutList();
    const Bytes file = testsupport::ReadFileBytes(
        platform::testing::SourcePath(std::string("design/fuzz/ProblemReportFuzz/") + s.seed));
    ASSERT_FALSE(file.empty());
    MessageLog log;
    EXPECT_EQ(s.whole, ReadBack(file, log));
    if (*s.message) {
      EXPECT_TRUE(log.Saw(s.message));
    }
    if (std::string(s.seed) == "settings") {
      ASSERT_NE(nullptr, CutList);
      EXPECT_EQ(1, CutList->AcrossTable);
      EXPECT_NEAR(45, AngleLimit, 1e-9);
    }
    if (std::string(s.seed) == "sail") {
      EXPECT_EQ("sample mainsail", Sail.comment);
    }
  }
}

} // namespace
