// The design main window's documents and commands, without its form: the sail and layout
// files through their save questions, the Panel commands' build, the area and the corner
// angles, the menus' enabling and the closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "core/Filing.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefFiles.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/DocPaths.h"
#include "design/fibre/Membranes.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "sail/LayoutState.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

// What the caption of an opened or saved sail begins with; a sail just made by the New command is
// captioned without it.
const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

class DesignWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets a folder named after itself, emptied first because TearDown leaves the files
    // in place. The data folder is pointed there too, so fallback paths and files written by the
    // close stay out of the user's own.
    folder_ = std::filesystem::absolute(uitest::TestOutputDir()).string() + "/window-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetDataFolderForTest(folder_, folder_);
    {
      // Takes up any messages from making the default sail, so that a test's own log starts with
      // what the test caused.
      MessageLog quiet;
      sailtest::DefaultSailOfType(SailTypeJib);
      RecalcSailShape();
    }
    InitDesignView(nullptr);
    DesignView.clientWidth = DesignView.clientHeight = 402;
    DesignView.shape1.bounds = IntRect{0, 0, 402, 402};
    SetDrawClip();
    DesignView.visible = DesignView.ready = true;
    DesignWindow = {};
    // The layout's flags are global. One left set by an earlier test would bring up a save
    // question that the next close does not expect.
    ClearDocStatus(PanelLayout.status);
  }
  void TearDown() override {
    InitPanelLayout();
    FreePatches();
    KillDisplayList(&DesignView.view);
    SetDataFolderForTest("", "");
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // The current sail written as the program writes it.
  std::string WriteSailFile(const std::string& name) {
    // SaveSailFile writes to the current sail's path, so the helper changes that path and leaves
    // the new file as the current document.
    SailFileName = Path(name);
    EXPECT_TRUE(SaveSailFile());
    return SailFileName;
  }

  std::string folder_;
};

TEST_F(DesignWindowTest, NewSailIsCaptionedByItsBareName) {
  MessageLog log;
  // A modified sail would bring up the save question before the new one is made.
  Sail.docStatus.modified = 0;
  ASSERT_TRUE(NewSailCommand(".MAN"));
  EXPECT_EQ("untitled.MAN", DesignWindow.caption);
  EXPECT_EQ(SailTypeMain, Sail.sailType);
  EXPECT_TRUE(Sail.needsRecalc);
}

TEST_F(DesignWindowTest, OpenOfAWrittenSailTakesItsNameStateAndRotation) {
  Sail.viewPositions[0] = 120;
  Sail.viewPositions[1] = -40;
  Sail.viewPositions[2] = 300;
  const std::string path = WriteSailFile("ROTATED.JIB");
  EXPECT_EQ(Prefix + "ROTATED.JIB", DesignWindow.caption);
  {
    MessageLog log;
    // Puts a fresh default sail in place, so that the rotation checked below has to come from the
    // file.
    sailtest::DefaultSailOfType(SailTypeJib);
  }
  // Set to show that OpenSailFile replaces a modified sail without asking, as the empty log
  // confirms, and clears the flag once the read succeeds.
  Sail.docStatus.modified = 1;
  MessageLog log;
  ASSERT_TRUE(OpenSailFile(path));
  EXPECT_TRUE(log.texts().empty());
  EXPECT_EQ(Prefix + "ROTATED.JIB", DesignWindow.caption);
  EXPECT_EQ(path, SailFileName);
  EXPECT_EQ(0, Sail.docStatus.modified);
  EXPECT_EQ(0, Sail.docStatus.untitled);
  EXPECT_EQ(120, DesignView.vScroll.Position);
  EXPECT_EQ(-40, DesignView.hScroll.Position);
  EXPECT_EQ(300, DesignView.tScroll.Position);
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(DesignWindowTest, OpenRefusesAWrongExtensionAndFallsBackOnAnUnreadableSail) {
  const double luff = Sail.luffLength;
  {
    MessageLog log;
    std::ofstream(Path("NOTES.TXT")) << "not a sail";
    // The extension is checked before anything is read, so a refusal leaves the current sail and
    // its name untouched.
    EXPECT_FALSE(OpenSailFile(Path("NOTES.TXT")));
    ASSERT_EQ(1u, log.texts().size());
    EXPECT_EQ("invalid extension : " + Path("NOTES.TXT"), log.texts()[0]);
    EXPECT_EQ(luff, Sail.luffLength);
    EXPECT_EQ("untitled.JIB", NamePart(SailFileName));
  }
  // A damaged sail: a default sail titled after the current extension.
  std::ofstream(Path("BROKEN.MAN"), std::ios::binary) << std::string(40, '\x7f');
  // A length no default sail is expected to have, used as a mark. Unlike a refused extension, a
  // failed read does not keep the old sail: a default one replaces it. The new title takes .JIB
  // from the sail that was current, not .MAN from the broken file.
  Sail.luffLength = 4321;
  MessageLog log;
  EXPECT_FALSE(OpenSailFile(Path("BROKEN.MAN")));
  EXPECT_FALSE(log.texts().empty());
  EXPECT_EQ(Prefix + "untitled.JIB", DesignWindow.caption);
  EXPECT_NE(4321, Sail.luffLength);
  EXPECT_TRUE(Sail.docStatus.untitled);
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(DesignWindowTest, DialogsStartInTheFileItsFolderOrTheFallback) {
  std::ofstream(Path("HERE.GEN")) << "x";
  // An existing file is passed as the full name with no folder. A missing file leaves its folder
  // if that exists, else the data folder. The filter follows the extension, .MAN 1, .JIB 2, .GEN 3
  // and .GAF 4, and .CNF, which is no sail, also gets 4.
  struct Case {
    std::string path;
    std::string dir, name;
    int index;
  } const cases[] = {
      {Path("HERE.GEN"), "", Path("HERE.GEN"), 3},
      {Path("GONE.MAN"), folder_ + "/", "", 1},
      {folder_ + "/nowhere/GONE.JIB", DataFolder(), "", 2},
      {folder_ + "/nowhere/GONE.GAF", DataFolder(), "", 4},
      {Path("GONE.CNF"), folder_ + "/", "", 4},
  };
  for (const Case& c : cases) {
    const OpenDialogStart s = SailOpenStart(c.path);
    EXPECT_EQ(c.dir, s.initialDir) << c.path;
    EXPECT_EQ(c.name, s.fileName) << c.path;
    EXPECT_EQ(c.index, s.filterIndex) << c.path;
  }
  // An untitled document is offered the given title in the folder of its path, and a titled one
  // its own bare name. When the folder is gone the dialog starts in the data folder with no name,
  // even for a titled document.
  OpenDialogStart s = SaveAsStart(Path("OLD.MAN"), true, "untitled");
  EXPECT_EQ(folder_ + "/", s.initialDir);
  EXPECT_EQ("untitled", s.fileName);
  s = SaveAsStart(Path("OLD.MAN"), false, "untitled");
  EXPECT_EQ("OLD.MAN", s.fileName);
  s = SaveAsStart(folder_ + "/removed/OLD.MAN", false, "untitled");
  EXPECT_EQ(DataFolder(), s.initialDir);
  EXPECT_EQ("", s.fileName);
}

// A save that cannot create or finish its file leaves the document modified and untitled,
// so the close that follows still asks.
TEST_F(DesignWindowTest, AFailedSaveKeepsTheDocumentModified) {
  MessageLog log;
  Sail.docStatus.modified = Sail.docStatus.untitled = 1;
  // The folder does not exist, so the file cannot be created.
  SailFileName = folder_ + "/missing/SAIL.JIB";
  DesignWindow.caption = "before";
  EXPECT_FALSE(SaveSailFile());
  EXPECT_EQ(1, Sail.docStatus.modified);
  EXPECT_EQ(1, Sail.docStatus.untitled);
  EXPECT_EQ("before", DesignWindow.caption);
  EXPECT_FALSE(log.texts().empty());

  ScriptedDialogs dialogs;
  ASSERT_TRUE(StartPanelLayout(1));
  PanelLayout.status.modified = PanelLayout.status.untitled = 1;
  log.Clear();
  // Slot 11 holds the layout document's path, which SaveLayoutFile writes to.
  DocPathSlot(11).set(folder_ + "/missing/LAYOUT.CNF");
  EXPECT_FALSE(SaveLayoutFile());
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(1, PanelLayout.status.untitled);
  EXPECT_FALSE(log.texts().empty());
  // Into the data folder it works.
  DocPathSlot(11).set(Path("LAYOUT.CNF"));
  EXPECT_TRUE(SaveLayoutFile());
  EXPECT_EQ(0, PanelLayout.status.modified);
  EXPECT_TRUE(FileExists(Path("LAYOUT.CNF")));
}

TEST_F(DesignWindowTest, AFailedLayoutOpenKeepsThePreviousLayoutAndSaysSo) {
  ScriptedDialogs dialogs;
  ASSERT_TRUE(StartPanelLayout(1));
  ASSERT_TRUE(PanelLayoutHasPanels());
  DocPathSlot(11).set(Path("KEPT.CNF"));
  PanelLayout.status.modified = 1;
  // Three bytes are too few for a layout, and ABSENT.CNF is not created at all, so the loop covers
  // both a read that fails and a file that will not open.
  std::ofstream(Path("BROKEN.CNF"), std::ios::binary) << std::string(3, '\0');
  const PanelGroupRec* groups = PanelLayout.groups;
  for (const char* name : {"BROKEN.CNF", "ABSENT.CNF"}) {
    MessageLog log;
    EXPECT_FALSE(OpenLayoutFile(Path(name)));
    EXPECT_TRUE(log.Saw("the previous layout is kept")) << name;
    // The group list's address is compared, not its contents: the layout in use must still be the
    // same one. Its path and modified flag stay as well, so a later Save still goes to KEPT.CNF.
    EXPECT_EQ(groups, PanelLayout.groups);
    EXPECT_TRUE(PanelLayoutHasPanels());
    EXPECT_EQ(Path("KEPT.CNF"), DocPathSlot(11).get());
    EXPECT_EQ(1, PanelLayout.status.modified);
  }
}

TEST_F(DesignWindowTest, ClosingAModifiedSailAsksAndCancelKeepsEverything) {
  ScriptedDialogs dialogs;
  ASSERT_TRUE(StartPanelLayout(1));
  SailFileName = Path("KEEP.JIB");
  Sail.docStatus.modified = 1;
  Sail.docStatus.untitled = 0;
  {
    MessageLog log({{"save sail : KEEP.JIB", platform::mrCancel}});
    EXPECT_FALSE(DesignFormClose());
    // One message shows that Cancel at the sail's question ends the close there, before another
    // document is asked about and before anything is freed.
    EXPECT_EQ(1u, log.texts().size());
  }
  EXPECT_TRUE(PanelLayoutHasPanels());
  EXPECT_GT(Sail.curves[SlotDepth].count, 0);
  EXPECT_FALSE(FileExists(Path("KEEP.JIB")));
  // Takes the layout out of the second close, so that the single scripted answer, for the sail, is
  // enough.
  PanelLayout.status.modified = 0;
  {
    MessageLog log({{"save sail : KEEP.JIB", platform::mrYes}});
    EXPECT_TRUE(DesignFormClose());
  }
  EXPECT_TRUE(FileExists(Path("KEEP.JIB")));
  EXPECT_FALSE(PanelLayoutHasPanels());
  EXPECT_TRUE(FileExists(DataFolder() + "/UNTITLED.QVR"));
}

// An unsaved fibre layout is offered for saving too: Cancel keeps the window, No closes.
TEST_F(DesignWindowTest, ClosingAsksAboutAModifiedFibreLayout) {
  // With the sail unmodified, the fibre layout's question is the first to come up.
  Sail.docStatus.modified = 0;
  MembraneDocStatus.modified = 1;
  MembraneDocStatus.untitled = 1;
  {
    MessageLog log({{"save membrane : untitled", platform::mrCancel}});
    EXPECT_FALSE(DesignFormClose());
    EXPECT_EQ(1u, log.texts().size());
  }
  {
    MessageLog log({{"save membrane : untitled", platform::mrNo}});
    EXPECT_TRUE(DesignFormClose());
    EXPECT_EQ(1u, log.texts().size());
  }
  // TearDown does not reset this global record, so the test does it here; otherwise a flag left
  // set would make later closes ask.
  MembraneDocStatus = DocStatus{};
}

TEST_F(DesignWindowTest, PanelMenuFollowsTheLayoutAndItsPanels) {
  struct Case {
    const char* what;
    bool layout, modified;
    bool save, saveAs, panelItems;
  } const cases[] = {
      {"no layout", false, false, false, false, false},
      {"built, saved", true, false, false, true, true},
      {"built, modified", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // Drops the layout of the case before, so that the first row really has none and the others
    // build afresh.
    InitPanelLayout();
    if (c.layout) {
      ScriptedDialogs dialogs;
      ASSERT_TRUE(StartPanelLayout(1));
    }
    PanelLayout.status.modified = c.modified;
    ShowPanelNumbers.set(1);
    MenuStates m = MenuOpening("Panel1");
    // Save needs a layout with changes to write, while Save As and the panel items need just a
    // layout. The caption names what the command will do, not the present state: with the numbers
    // shown it reads "Hide numbers".
    EXPECT_EQ(c.save, m["Save1"].enabled) << c.what;
    EXPECT_EQ(c.saveAs, m["SaveAs1"].enabled) << c.what;
    for (const char* item : {"Eyelets1", "DisplayPanelNumbers", "panelSave3D"})
      EXPECT_EQ(c.panelItems, m[item].enabled) << c.what << " " << item;
    EXPECT_EQ("Hide numbers", m["DisplayPanelNumbers"].caption);
    EXPECT_FALSE(m["panelSave3D"].visible);
  }
  ShowPanelNumbers.set(0);
  EXPECT_EQ("Show numbers", MenuOpening("Panel1")["DisplayPanelNumbers"].caption);
}

// Flat: every mould curve that gives the sail depth or twist at 0.
void FlattenSail() {
  for (int slot : {SlotDepth, SlotTwist, SlotMastBend, SlotForwardDepth, SlotAftDepth}) {
    SplineRec& c = Sail.curves[slot];
    for (int k = 0; k < c.count; ++k)
      c.points[k].y = 0;
    // The curve is evaluated from its fit, so changing the points has no effect until it is fitted
    // again. The flag set at the end makes the next reader of the shape recalculate it.
    FitSpline(c);
  }
  Sail.needsRecalc = 1;
}

// A new mainsail made flat: its luff stands square on its foot.
TEST_F(DesignWindowTest, TheAreaOfAFlatSailIsItsPlanAndTheTackIsSquare) {
  MessageLog log;
  ASSERT_TRUE(NewSail(".MAN"));
  PrepareSailModel();
  FlattenSail();
  const double area = MouldArea();
  // The plan: tack, clew, peak and head.
  const Point2D plan[] = {{0, 0}, Sail.clewPoint, Sail.peakPoint, Sail.headPoint};
  double twice = 0;
  for (int k = 0; k < 4; ++k) {
    const Point2D& a = plan[k];
    const Point2D& b = plan[(k + 1) % 4];
    // Sums the cross products of neighbouring corners, which gives twice the signed area; the sign
    // depends on the direction round the sail, hence the fabs. Lengths are in millimetres: a 2000
    // x 5000 rectangle sums to 20000000, and half of that over 1e6 is 10 sq.m.
    twice += a.x * b.y - b.x * a.y;
  }
  const double planArea = std::fabs(twice) / 2 / 1e6;
  EXPECT_NEAR(planArea, area, planArea * 0.005);
  // MouldArea brought the shape up to date itself, so a caller need not recalculate first.
  EXPECT_FALSE(Sail.needsRecalc);
  EXPECT_EQ("mould area = 10.00 sq.m , 107.64 sq.ft", MouldAreaText(10));
  const CornerAngles a = SailCornerAngles();
  EXPECT_NEAR(90, a.tack * 180 / std::numbers::pi, 0.01);
  // With the head's width the head angle is the turn from the luff to the leech, so the three
  // still add up to a half turn.
  EXPECT_NEAR(180, (a.tack + a.clew + a.head) * 180 / std::numbers::pi, 0.5);
}

TEST_F(DesignWindowTest, CancelInTheTurnoversChangesNothing) {
  ScriptedDialogs dialogs;
  ASSERT_TRUE(StartPanelLayout(1));
  const Panel3D* panels = PanelLayout.panels;
  DesignView.renderMode = true;
  SelectViewButton(ViewPanels);
  const uint8_t code = Layout.layoutCode;
  // Returning false is Cancel. The layout code asked for, 5, differs from the 1 the layout was
  // started with, so a code stored before the dialog was answered would show below.
  dialogs.turnovers = [](TurnoverSettings&) { return false; };
  ApplyPanelLayout(5);
  EXPECT_EQ(panels, PanelLayout.panels);
  EXPECT_EQ(code, Layout.layoutCode);
  EXPECT_TRUE(DesignView.renderMode);
  EXPECT_EQ(ViewPanels, DesignView.current);
  // OK builds, in 2-D, and shows the developed panels; the render mode comes back. The heap
  // may give a new panel the place of the one it replaces, so the old one is told by a mark
  // that no build makes.
  AddPanelMark(PanelLayout.panels, 10, {}, 0, -4242, 0, 0, 0, 0, 0, {});
  // With no answer scripted the turnovers are accepted, and the build goes ahead.
  dialogs.turnovers = nullptr;
  ApplyPanelLayout(1);
  ASSERT_TRUE(PanelLayoutHasPanels());
  for (const PanelMark* m = PanelLayout.panels->marks; m; m = m->next)
    EXPECT_NE(-4242, m->word1) << "the panels before the build are kept";
  EXPECT_EQ(ViewDeveloped, DesignView.current);
  EXPECT_TRUE(DesignView.renderMode);
}

} // namespace
