/*
 * Runs the nest window's commands against the global nest: new shapes, saving a copy or under a
 * new name, selection, fill styles, swapping, turning and compacting. Each test builds panels in
 * NestList, queues answers for the dialogs to come, calls the command directly or through the
 * window's menu, and then checks the panels, the document status and the undo steps. The status
 * and the undo history are shared globals as well, so the counts expected depend on the commands
 * run earlier in the same test.
 */
#include "nesting/tests/NestWindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CommentsForms.h"
#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/PrefFiles.h"
#include "core/PrefNesting.h"
#include "nesting/NestCommands.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestFileDialogForm.h"
#include "panels/NestList.h"
#include "panels/PanelDialogs.h"
#include "panels/PanelDialogsForm.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"

namespace {

namespace fs = std::filesystem;
using platform::mrCancel;
using platform::mrNo;

// Lists the panels in nest order. The pointers are borrowed from NestList and become invalid once
// a command or KillPanelList frees the panels.
std::vector<Panel2D*> Panels() {
  std::vector<Panel2D*> out;
  for (Panel2D* p = NestList; p; p = p->next)
    out.push_back(p);
  return out;
}

// The new-shape dialog confirmed with its "replace current panels" box as given.
void AnswerNewShape(bool replace) {
  uitest::Answer(
      [replace](platform::Form& f) {
        // The cast to a reference throws if another form opened, rather than letting the callback
        // work on the wrong dialog.
        auto& d = dynamic_cast<TAddToNestingDia&>(f);
        d.replaceBox->setChecked(replace);
        d.OK->click();
      },
      "TAddToNestingDia");
}

// The comment window is a top-level widget of its own, not the form handed to the answer, so it is
// searched for in the application. A null result also serves to show that it has gone.
TSaveMemo* VisibleSaveMemo() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* memo = dynamic_cast<TSaveMemo*>(w); memo && memo->isVisible()) return memo;
  return nullptr;
}

class NestCommandsTest : public NestWindowFixture {
protected:
  void SetUp() override {
    NestWindowFixture::SetUp();
    dir_ = UseFolderWithHome(OwnFolder("commands-"));
    Fabric1078.set(0);
    // One rectangle of 400 by 300 without a seam, which is where the box width of 400 expected
    // from New comes from.
    NewShapeX.set(400);
    NewShapeY.set(300);
    NewShapeXCount.set(1);
    NewShapeYCount.set(1);
    NewShapeSeam.set(0);
    NewShapeTab = RectangleTab;
    NestComment.clear();
    CreateWindow();
    LayoutDrawingArea();
  }
  void TearDown() override {
    NestComment.clear();
    // The menu handlers outlive the window, so those a test installed are taken out again before
    // the next one.
    for (const char* item : {"New2", "CopyTo", "SelectAll1", "subStyle0", "subStyle1", "subStyle2",
                             "subStyle3", "resetCompact1", "rotate1801", "swap1"})
      SetKorvidMenuHandler(item, nullptr);
    NestWindowFixture::TearDown();
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }

  std::string dir_;
};

TEST_F(NestCommandsTest, NewAddsOrReplacesAfterTheSaveQuestion) {
  // An empty nest: a new untitled nest of the one panel.
  AnswerNewShape(false);
  New2Click();
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_NEAR(NestList->box.xMax - NestList->box.xMin, 400, 1e-6);
  EXPECT_EQ(Korvid.Caption, "untitled");
  EXPECT_EQ(NestDocStatus.untitled, 1);
  EXPECT_EQ(NestDocStatus.modified, 1);
  EXPECT_TRUE(NestBackupPending);
  // Each New that goes through adds one undo step: this one, then a second when a panel is added.
  EXPECT_EQ(CurrentNestUndo->stepCount, 1);

  // Unticked: added to the panels there, without a question.
  NestComment = "kept";
  AnswerNewShape(false);
  New2Click();
  EXPECT_EQ(Panels().size(), 2u);
  EXPECT_EQ(uitest::ShownMessages().size(), 0u);
  EXPECT_EQ(NestComment, "kept");

  // Ticked and cancelled in the save question: nothing changes.
  std::vector<Panel2D*> before = Panels();
  AnswerNewShape(true);
  uitest::AnswerMessage("save nesting", mrCancel);
  New2Click();
  // Comparing the pointers shows that the same panel objects are still there, not equal ones made
  // afresh.
  EXPECT_EQ(Panels(), before);
  // Still the two steps of the earlier calls: a cancelled New records none.
  EXPECT_EQ(CurrentNestUndo->stepCount, 2);

  // Ticked and not saved: only the new panel.
  AnswerNewShape(true);
  uitest::AnswerMessage("save nesting", mrNo);
  New2Click();
  ASSERT_EQ(Panels().size(), 1u);
  // Replacing drops the comment along with the panels, while adding kept it.
  EXPECT_EQ(NestComment, "");
  EXPECT_EQ(NestDocStatus.untitled, 1);
}

// The panels being replaced are thrown away first: nobody is asked about their small ones.
TEST_F(NestCommandsTest, NewReplacingAsksNothingAboutTheOldSmallPanels) {
  Rect(0, 0, 20, 20); // 400 mm^2: a small panel
  AnswerNewShape(true);
  New2Click();
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_NEAR(NestList->box.xMax - NestList->box.xMin, 400, 1e-6);
  // No message at all may appear, so this also covers the save question.
  EXPECT_EQ(uitest::ShownMessages().size(), 0u);
}

TEST_F(NestCommandsTest, SaveACopyLeavesTheDocumentAsItWas) {
  Rect(0, 0, 300, 200);
  NestDocStatus.untitled = 1;
  NestDocStatus.modified = 1;
  NestFileName.set(dir_ + "/nest.PLT");
  Korvid.Caption = "untitled";
  fs::create_directories(dir_ + "/copies");
  // The folder of the last copy is where the dialog should start, though the name proposed comes
  // from the untitled document and not from OLD.PLT or nest.PLT.
  NestCopyPath.set(dir_ + "/copies/OLD.PLT");
  const std::string copy = dir_ + "/copies/COPY.PLT";
  std::string proposed;
  uitest::Answer(
      [&](platform::Form& f) {
        auto& d = dynamic_cast<TNestFileDialog&>(f);
        proposed = d.Dialog->selectedFiles().value(0).toStdString();
        d.Choose({copy});
      },
      "TNestFileDialog");
  CopyToClick();
  EXPECT_EQ(proposed, dir_ + "/copies/untitled.plt");
  EXPECT_TRUE(fs::exists(copy));
  // The path of the copy is remembered separately; the document's own name, caption and status
  // stay as they were set above.
  EXPECT_EQ(NestCopyPath.get(), copy);
  EXPECT_EQ(Korvid.Caption, "untitled");
  EXPECT_EQ(NestDocStatus.modified, 1);
  EXPECT_EQ(NestDocStatus.untitled, 1);
  EXPECT_EQ(NestFileName.get(), dir_ + "/nest.PLT");

  // Sets the original panels aside so that the copy is read into an empty nest; they are put back
  // once the copy's panels are freed.
  Panel2D* kept = NestList;
  NestList = nullptr;
  ASSERT_TRUE(OpenNestingFile(copy, false));
  EXPECT_EQ(Panels().size(), 1u);
  KillPanelList(NestList);
  NestList = kept;
}

TEST_F(NestCommandsTest, TheSaveCommentWindowKeepsLineBreaksAsCarriageReturns) {
  Rect(0, 0, 300, 200);
  NestComment = "first\rsecond";
  // An arbitrary nonzero value, so that the later check for 0 shows the save reset it.
  NestDocStatus.reserved = 7;
  std::string shown;
  uitest::Answer(
      [&](platform::Form& f) {
        TSaveMemo* memo = VisibleSaveMemo();
        ASSERT_NE(memo, nullptr);
        shown = memo->Memo1->toPlainText().toStdString();
        memo->Memo1->setPlainText("line one\nline two");
        dynamic_cast<TNestFileDialog&>(f).Choose({dir_ + "/COMMENT.PLT"});
      },
      "TNestFileDialog");
  FileSaveAsClick();
  // The stored comment separates lines with \r and the edit with \n, so the text is converted on
  // the way in and again on the way out.
  EXPECT_EQ(shown, "first\nsecond");
  EXPECT_EQ(NestComment, "line one\rline two");
  EXPECT_EQ(NestDocStatus.reserved, 0);
  EXPECT_EQ(VisibleSaveMemo(), nullptr);

  // Nest and comment are emptied first, so what is compared below can only have come from the
  // file.
  KillPanelList(NestList);
  NestComment.clear();
  ASSERT_TRUE(OpenNestingFile(dir_ + "/COMMENT.PLT", false));
  EXPECT_EQ(NestComment, "line one\rline two");
}

TEST_F(NestCommandsTest, SelectionAndStyleCommands) {
  Panel2D* a = Rect(0, 0, 100, 100);
  Panel2D* b = Rect(200, 0, 100, 100);
  Panel2D* c = Rect(400, 0, 100, 100);
  a->selected = 1;
  // Through the window's menu, as the window's creation gives it the commands.
  InstallNestCommands();
  // Despite its name the command inverts the selection: a was selected and is released, while b
  // and c become selected.
  KorvidMenuClick("SelectAll1");
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(c->selected, 1);
  EXPECT_EQ(CurrentNestUndo->stepCount, 1);

  // Fill styles set by subStyle0 to subStyle3; they do not follow the numbers of the menu items.
  const uint16_t fills[] = {0, 5, 7, 6};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // 9 is none of the four styles, so finding it afterwards proves that the unselected panel was
    // left alone.
    a->fillStyle = 9;
    NestDocStatus.modified = 0;
    KorvidMenuClick("subStyle" + std::to_string(i));
    EXPECT_EQ(b->fillStyle, fills[i]);
    EXPECT_EQ(c->fillStyle, fills[i]);
    EXPECT_EQ(a->fillStyle, 9);
    EXPECT_EQ(NestDocStatus.modified, 1);
    // One step came from the selection command and each style adds another, so the first style
    // makes it 2 and the last 5.
    EXPECT_EQ(CurrentNestUndo->stepCount, 2 + i);
  }

  // Same colour and style as the first selected panel.
  b->colour = 0x0000FF;
  b->fillStyle = 5;
  a->colour = 0x0000FF;
  a->fillStyle = 5;
  c->colour = 0x0000FF;
  c->fillStyle = 7;
  // With b alone selected it is the pattern: a matches in colour and style and is picked up, c
  // matches in colour but not in style.
  a->selected = 0;
  b->selected = 1;
  c->selected = 0;
  KorvidEventHandlers.SpeedButton3Click();
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(c->selected, 0);
}

TEST_F(NestCommandsTest, SwapExchangesPlacesAndRotate180AlsoTurns) {
  struct Case {
    void (*command)();
    double rotation;
  } cases[] = {{swap1Click, 0}, {rotate1801Click, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    Panel2D* wide = Rect(0, 0, 300, 100);
    Panel2D* tall = Rect(400, 0, 100, 200);
    Panel2D* other = Rect(700, 0, 50, 50);
    wide->selected = 1;
    tall->selected = 1;
    // A nonzero order, to show that moving the panel clears it.
    wide->compactOrder = 3;
    const RealRect otherBox = other->box;
    c.command();
    // Point reflection through the block's centre (250, 100).
    EXPECT_NEAR(tall->box.xMin, 0, 1e-6);
    EXPECT_NEAR(tall->box.yMin, 0, 1e-6);
    // The block of both panels spans 0 to 500 by 0 to 200. Reflected, wide's far edges at 300 and
    // 100 become its near ones: 500 - 300 = 200 and 200 - 100 = 100.
    EXPECT_NEAR(wide->box.xMin, 200, 1e-6);
    EXPECT_NEAR(wide->box.yMin, 100, 1e-6);
    // Adding 360 before fmod makes a turn of -180 count the same as 180.
    EXPECT_NEAR(std::fmod(wide->rotation + 360, 360), c.rotation, 1e-6);
    EXPECT_NEAR(std::fmod(tall->rotation + 360, 360), c.rotation, 1e-6);
    EXPECT_EQ(wide->group, 0);
    EXPECT_EQ(wide->compactOrder, 0);
    EXPECT_DOUBLE_EQ(other->box.xMin, otherBox.xMin);
    EXPECT_EQ(CurrentNestUndo->stepCount, 1);
    KillPanelList(NestList);
    // Clears the steps as well as the panels, so that the count of 1 holds for the second case
    // too.
    ClearNestUndo();
  }
}

TEST_F(NestCommandsTest, ResetCompactPlacesEveryPanelAfreshFromTheLeft) {
  Panel2D* a = Rect(500, 0, 300, 200);
  Panel2D* b = Rect(1200, 0, 100, 100);
  // The old orders would put b first, yet a is expected at 0 and b behind it at 300, the width of
  // a: the old orders are discarded.
  a->compactOrder = 2;
  b->compactOrder = 1;
  resetCompact1Click();
  EXPECT_NEAR(a->box.xMin, 0, 0.01);
  EXPECT_NEAR(b->box.xMin, 300, 0.01);
  EXPECT_EQ(NestDocStatus.modified, 1);
}

} // namespace
