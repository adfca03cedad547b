/*
 * Drives the dorava's window through its commands and checks the design state they leave: menu
 * items, dimension dialogs, rotation bars, file questions, mouse drags and stored views. The
 * commands work on globals, mainly DesignView, Dorava and DoravaStatus, which the window fixture
 * prepares. Dialog answers and message replies are queued before the command that will ask for
 * them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/Filing.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"
#include "dorava/DoravaViewProgram.h"
#include "dorava/tests/DoravaWindowFixture.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

namespace {

// Builds the view once after the window is up, so that the tests start with a display list; the
// drag tests further down use the window fixture without this step.
class DoravaWindowTest : public doravatest::DoravaWindowFixture<302> {
protected:
  void SetUp() override {
    DoravaWindowFixture::SetUp();
    DoravaRebuildView();
  }
};

TEST_F(DoravaWindowTest, PolesItemShowsOnlyForAHyparWithTheSettingsCaption) {
  ShowHyparPoles.set(1);
  EXPECT_TRUE(PolesItemState().visible);
  EXPECT_EQ(PolesItemState().caption, "Hide Poles");
  // The command flips the setting and rebuilds the picture, and the caption names what the next
  // click will do.
  ShowHidePolesCommand();
  EXPECT_EQ(ShowHyparPoles.get(), 0);
  EXPECT_EQ(PolesItemState().caption, "Show Poles");
  EXPECT_NE(DesignView.view.displayList, nullptr);
  Dorava.ShapeKind = DoravaGore;
  EXPECT_FALSE(PolesItemState().visible);
}

TEST_F(DoravaWindowTest, DimensionOkErasesThePanelsEvenWithoutAChange) {
  // The order counts: OK in the hypar dialog keeps a hypar, OK in the gore dialog then turns it
  // into a gore, and the checks after the loop build on that.
  for (void (*command)() : {HyparDimensionsCommand, DoravaDimensionsCommand}) {
    DesignView.current = ViewPanels;
    DesignView.panelButtonsEnabled = true;
    // With this setting at 0, erasing the panels goes back to the mould view, which is drawn as a
    // mesh.
    GridViewAtStart.set(0);
    uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Ok"); });
    command();
    EXPECT_EQ(DesignView.current, ViewMould);
    EXPECT_FALSE(DesignView.panelButtonsEnabled);
    EXPECT_TRUE(DesignView.ready);
    EXPECT_EQ(DesignView.displayKind, DisplayMesh);
  }
  // The last OK made the hypar a gore; Cancel of the hypar dialog keeps it.
  EXPECT_EQ(Dorava.ShapeKind, DoravaGore);
  DesignView.current = ViewPanels;
  // Cancel must leave both the shape kind and the panel view alone, unlike an OK without changes.
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Cancel"); });
  HyparDimensionsCommand();
  EXPECT_EQ(Dorava.ShapeKind, DoravaGore);
  EXPECT_EQ(DesignView.current, ViewPanels);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST_F(DoravaWindowTest, BottomRightZeroResetsOnlyTheHorizontalRotation) {
  DesignView.vScroll.Position = 100;
  DesignView.hScroll.Position = 200;
  DesignView.tScroll.Position = 300;
  DoravaBitBtn1Click();
  EXPECT_EQ(DesignView.vScroll.Position, 100);
  EXPECT_EQ(DesignView.hScroll.Position, 0);
  EXPECT_EQ(DesignView.tScroll.Position, 300);
  // The stored view angles follow the bars; index 1 belongs to the horizontal one.
  EXPECT_EQ(Dorava.viewAngles[1], 0);
}

TEST_F(DoravaWindowTest, DesignFilesAreKnownByTheirFirstFourExtensionCharacters) {
  const DesignDocument doc = DoravaDesignDocument();
  // The dot counts as one of the four characters and case does not matter, so ".PGDX" is cut to
  // ".PGD" and fits, while ".PG" is too short.
  for (const char* name : {"/d/roof.pgd", "/d/roof.PGD", "/d/roof.PGDX"})
    EXPECT_TRUE(DocumentExtensionFits(doc, name)) << name;
  for (const char* name : {"/d/roof.PG", "/d/roof.TNT", "/d/roof"})
    EXPECT_FALSE(DocumentExtensionFits(doc, name)) << name;
  sailtest::MessageLog messages;
  EXPECT_FALSE(OpenDocumentFile(doc, "/d/roof.PG"));
  EXPECT_TRUE(messages.Saw("invalid extension : /d/roof.PG"));
}

TEST_F(DoravaWindowTest, SaveQuestionIsNotAnsweredByAFailedSave) {
  const DesignDocument doc = DoravaDesignDocument();
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dorava-save-" + std::to_string(::getpid()));
  // Without its folder the file cannot be written, so the Yes below leads to a failed save.
  // AskSave must then return false, or the caller would go on and lose the changes.
  std::filesystem::remove_all(folder);
  SetDoravaFileName((folder / "roof.PGD").string());
  DoravaStatus.untitled = 0;
  DoravaStatus.modified = 1;
  {
    sailtest::MessageLog messages({{"save mould : roof.PGD", platform::mrYes}});
    EXPECT_FALSE(AskSave(doc));
    EXPECT_TRUE(messages.Saw("save mould : roof.PGD"));
  }
  // The error state is global and is cleared here so that the second attempt does not start with
  // that of the first.
  FileError = 0;
  EXPECT_EQ(DoravaStatus.modified, 1);
  // Once the folder exists the same answer saves and the question is answered.
  std::filesystem::create_directories(folder);
  {
    sailtest::MessageLog messages({{"save mould : roof.PGD", platform::mrYes}});
    EXPECT_TRUE(AskSave(doc));
  }
  EXPECT_EQ(DoravaStatus.modified, 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "roof.PGD"));
  std::filesystem::remove_all(folder);
}

TEST_F(DoravaWindowTest, ProgramDescriptionTurnsWithTheMouseAndLightsFromItsAngles) {
  const DesignShell p = DoravaWindowProgram();
  EXPECT_FALSE(p.turnDragReversed);
  EXPECT_EQ(p.lightAzimuth, 0);
  EXPECT_EQ(p.lightElevation, -150);
  EXPECT_EQ(p.reportKind, 4);
  // An ASSERT, because front() on an empty list is undefined.
  ASSERT_FALSE(p.documents.empty());
  // The file's name without its folder is added to this text, which gives the "save mould :
  // roof.PGD" seen above.
  EXPECT_EQ(p.documents.front().question, "save mould : ");
}

} // namespace

namespace {

class DoravaDragTest : public doravatest::DoravaWindowFixture<402> {};

TEST_F(DoravaDragTest, DraggingRightRaisesTheTurnPosition) {
  // The axis flag chooses the bar that a sideways drag moves: 1 the turn bar, 0 the horizontal
  // one. StartDragBox has to come before the first DragBoxX.
  View3D.axisFlag = 1;
  StartDragBox(false);
  const IntRect& r = DesignView.drawRect;
  DragBoxX(r.Left + 120);
  const int left = DesignView.tScroll.Position;
  DragBoxX(r.Right - 120);
  EXPECT_GT(DesignView.tScroll.Position, left);
  // The horizontal bar still moves against the mouse.
  View3D.axisFlag = 0;
  DragBoxX(r.Left + 120);
  const int h = DesignView.hScroll.Position;
  DragBoxX(r.Right - 120);
  EXPECT_LT(DesignView.hScroll.Position, h);
  // View3D outlives the test, so the drag is ended by hand.
  View3D.dragMode = 0;
}

} // namespace

namespace {

TEST_F(DoravaDragTest, StoringAViewMarksTheDesignModified) {
  DoravaStatus.modified = 0;
  DesignView.vScroll.Position = 120;
  // Storing a view changes the design, since its views belong to it; hence the modified flag.
  StoreView(2);
  EXPECT_EQ(DoravaStatus.modified, 1);
  EXPECT_TRUE(UpdateStoredViewItem(2).checked);
  // Moving the bar away first shows that the 120 comes from the stored view, and recalling it also
  // writes the angle back to the record.
  DesignView.vScroll.Position = 0;
  RecallStoredView(2);
  EXPECT_EQ(DesignView.vScroll.Position, 120);
  EXPECT_EQ(Dorava.viewAngles[0], 120);
}

} // namespace
