// The spinnaker program's problem report: the sections it writes and in what order, the read
// back into the spinnaker, its layout and its patches, reports of other programs, and a
// damaged spinnaker section that leaves the open spinnaker whole.
#include <gtest/gtest.h>

#include <cmath>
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
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/ProblemReport.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternFile.h"
#include "design/pattern/PatternRegions.h"
#include "design/tests/ProblemReportBytes.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutFile.h"
#include "layout/tests/ScriptedDialogs.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinProblemReport.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"
#include "testing/FixtureBytes.h"

using sailtest::MessageLog;
using testsupport::Bytes;

namespace {

using reporttest::HeaderSize;
using reporttest::SetWordAt;
using reporttest::WordAt;

class SpinProblemReport : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/spin-report-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetDataFolderForTest(folder_, folder_);
    {
      MessageLog quiet;
      DefaultPrefs();
    }
    InitDesignView(nullptr);
    DesignView.visible = DesignView.ready = true;
    ReportLink = {};
    // The window's part: the spinnaker as the first document, its view rebuilt from the
    // model as it stands.
    DesignShell shell;
    shell.reportKind = SpinReportKind;
    shell.report = SpinReportSections();
    DesignDocument spinnaker;
    spinnaker.kind = "spinnaker";
    spinnaker.path = [] { return SpinFileName; };
    spinnaker.setPath = [](const std::string& p) { SpinFileName = p; };
    spinnaker.status = []() -> DocStatus& { return SpinState.docStatus; };
    shell.documents.push_back(spinnaker);
    shell.view.rebuildView = [this] {
      ++rebuilt_;
      MessageLog quiet;
      ScaleSpinnaker();
      Point3D p;
      GetSurfacePoint(p, 1, 0.5);
      rebuiltFinite_ = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    shell.view.erasePanels = [] { DisposeAllPanels(); };
    old_ = CurrentDesignProgram();
    InstallDesignProgram(shell);
  }
  void TearDown() override {
    InstallDesignProgram(old_);
    ReportLink = {};
    SetDebugOn(false);
    KillAllRegions();
    FreePatches();
    KillPanelList(NestList);
    KillCutList();
    SetDataFolderForTest("", "");
  }

  // The table joins, a layout of the head group and the clews, the four corner patches, a pattern
  // of one region (which the spinnaker never reports) and a nest that a stand-in writes.
  void OpenEveryDocument() {
    {
      spintest::ScriptedSpinDialogs spin;
      layouttest::ScriptedDialogs shared;
      MessageLog quiet;
      Layout.layoutCode = NoLayoutCode;
      BuildSpinLayout(3);
    }
    ASSERT_NE(nullptr, PanelLayout.groups);
    CutList = new JoinNode{1, 2500, 5, nullptr};
    NewPatches();
    Patches.Tack()->firstSize = 0.2;
    AppendRegion(NewRegion(0));
    NestList = NewPanel2D();
    ReportLink.nestSection = [] {
      Bytes b = {'n', 'e', 's', 't'};
      ReadWriteBlock(b.data(), static_cast<uint16_t>(b.size()));
      return FileError == 0;
    };
  }

  Bytes Write() {
    MessageLog log;
    EXPECT_TRUE(WriteProblemReport());
    EXPECT_TRUE(log.Saw("The following file has been created : "));
    return testsupport::ReadFileBytes(BugReportPath());
  }

  // What `write` puts in a file of its own: the body its section must have.
  Bytes Alone(const std::function<void()>& write) {
    return reporttest::WrittenAlone(folder_ + "/alone.bin", write);
  }

  // The section tags in order, each body checked against its document written on its own.
  std::vector<uint16_t> Tags(const Bytes& file) {
    std::map<uint16_t, Bytes> bodies;
    bodies[ReportPrefsTag] = Alone(ReadWritePrefsBlock);
    bodies[ReportFabricTag] = Alone(ReadWriteFabricBlock);
    bodies[ReportJoinsTag] = Alone(ReadWriteCutList);
    bodies[ReportSailTag] = Alone([] { WriteSpin(); });
    if (PanelLayout.groups) bodies[ReportLayoutTag] = Alone(WriteConfig);
    if (Patches.Exists()) bodies[ReportPatchesTag] = Alone([] { WritePatches(); });
    bodies[ReportNestTag] = {'n', 'e', 's', 't'};
    std::vector<uint16_t> tags;
    for (const reporttest::Section& section : reporttest::WalkReport(file, SpinReportKind, bodies))
      tags.push_back(section.tag);
    return tags;
  }
  // Where the spinnaker's section starts: after the two settings blocks.
  size_t SpinnakerAt() {
    return HeaderSize + 2 + Alone(ReadWritePrefsBlock).size() + 2 +
           Alone(ReadWriteFabricBlock).size();
  }

  bool ReadBack(const Bytes& file, MessageLog& log) {
    testsupport::WriteFileBytes(BugReportPath(), file);
    log.Clear();
    return ReadProblemReport();
  }

  spintest::CorvellSet corvell;
  std::string folder_;
  DesignShell old_;
  int rebuilt_ = 0;
  bool rebuiltFinite_ = false;
};

TEST_F(SpinProblemReport, TheSpinnakerComesAfterTheSettingsAndThePatternIsNeverWritten) {
  {
    const Bytes file = Write();
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 5, 0}), Tags(file));
  }
  OpenEveryDocument();
  SpinState.docStatus.reserved = 7;
  const Bytes file = Write();
  EXPECT_EQ(0, SpinState.docStatus.reserved) << "the owner word is written as 0";
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 4, 5, 6, 7, 3}), Tags(file));
}

TEST_F(SpinProblemReport, ReadBackRestoresTheSpinnakerItsLayoutAndPatchesUntitled) {
  OpenEveryDocument();
  Spinnaker.Luff = 9876;
  int groups = 0;
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    ++groups;
  const Bytes file = Write();
  // Everything changed after the report was written; the user's spinnaker was saved.
  Spinnaker.Luff = 8000;
  SpinState.docStatus.modified = 0;
  SpinState.docStatus.untitled = 0;
  SpinFileName = folder_ + "/MINE.SPN";
  DisposeAllPanels();
  FreePanelGroups();
  FreePatches();
  MessageLog log;
  EXPECT_TRUE(ReadBack(file, log));
  std::vector<std::string> steps;
  for (const std::string& t : log.texts())
    if (t.rfind("reading ", 0) == 0) steps.push_back(t);
  EXPECT_EQ((std::vector<std::string>{"reading sail", "reading config", "reading patches"}), steps);
  EXPECT_DOUBLE_EQ(9876, Spinnaker.Luff);
  int readGroups = 0;
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    ++readGroups;
  EXPECT_EQ(groups, readGroups);
  ASSERT_TRUE(Patches.Exists());
  EXPECT_NEAR(0.2, Patches.Tack()->firstSize, 1e-9);
  // The reporter's spinnaker is not this machine's file: a Save asks for a name.
  EXPECT_EQ(1, SpinState.docStatus.untitled);
  EXPECT_EQ(0, SpinState.docStatus.modified);
  EXPECT_EQ(1, rebuilt_);
  EXPECT_TRUE(rebuiltFinite_);
  EXPECT_EQ("untitled", DesignWindow.caption.substr(DesignWindow.caption.size() - 8));
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(SpinProblemReport, AReportOfAnotherProgramChangesNothing) {
  const Bytes file = Write();
  const struct {
    int kind;
    const char* text;
  } kinds[] = {{0, "Saved from Nesting"},
               {1, "Saved from Quintar"},
               {3, "Saved from Zera"},
               {4, "Saved from Dorava"},
               {9, "Not saved from Corvell 9"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.text);
    Bytes other = file;
    SetWordAt(other, 2, k.kind);
    Spinnaker.Luff = 8123;
    SpinState.docStatus.modified = 1;
    MessageLog log;
    EXPECT_FALSE(ReadBack(other, log));
    EXPECT_EQ(std::vector<std::string>{k.text}, log.texts());
    EXPECT_DOUBLE_EQ(8123, Spinnaker.Luff);
    EXPECT_EQ(1, SpinState.docStatus.modified);
    EXPECT_EQ(0, rebuilt_);
    EXPECT_TRUE(DesignView.ready);
  }
}

// A section tag the spinnaker never writes (the sail's pattern, say) stops the read; what came
// before it stays.
TEST_F(SpinProblemReport, AnUnknownTagStopsTheReadAndKeepsWhatCameBefore) {
  Spinnaker.Luff = 7777;
  Bytes file = Write();
  Spinnaker.Luff = 1111;
  for (int tag : {8, 9}) {
    SetWordAt(file, file.size() - 2, tag); // in place of the end word
    MessageLog log;
    EXPECT_FALSE(ReadBack(file, log));
    EXPECT_TRUE(log.Saw("undefined temp " + std::to_string(tag)));
    EXPECT_DOUBLE_EQ(7777, Spinnaker.Luff);
  }
}

// A spinnaker section that cannot be read (another version, cut short) leaves the open
// spinnaker with its curves and its flags, and the view is built from it.
TEST_F(SpinProblemReport, ADamagedSpinnakerSectionKeepsTheOpenSpinnaker) {
  Spinnaker.Luff = 7777;
  const Bytes good = Write();
  const size_t at = SpinnakerAt();
  ASSERT_EQ(ReportSailTag, WordAt(good, at));
  Bytes version = good;
  SetWordAt(version, at + 2, 7);
  const struct {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {{"another version", version, "incorrect version"},
               {"cut short", Bytes(good.begin(), good.begin() + at + 40), "Unable to read sail"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spinnaker.Luff = 8500;
    SpinState.docStatus.modified = 1;
    SpinState.docStatus.untitled = 0;
    const int count = Spinnaker.LowerCentreShape.count;
    ASSERT_NE(nullptr, Spinnaker.LowerCentreShape.points);
    rebuilt_ = 0;
    MessageLog log;
    EXPECT_FALSE(ReadBack(c.bytes, log));
    EXPECT_TRUE(log.Saw(c.message));
    EXPECT_DOUBLE_EQ(8500, Spinnaker.Luff);
    EXPECT_NE(nullptr, Spinnaker.LowerCentreShape.points);
    EXPECT_EQ(count, Spinnaker.LowerCentreShape.count);
    EXPECT_EQ(1, SpinState.docStatus.modified) << "the user's changes are not marked saved";
    EXPECT_EQ(0, SpinState.docStatus.untitled);
    EXPECT_EQ(1, rebuilt_);
    EXPECT_TRUE(rebuiltFinite_);
  }
}

} // namespace
