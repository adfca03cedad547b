/*
 * Covers how nest documents are opened, merged, added to, saved, switched and closed. Files
 * written to the test's own folder go through a scripted file dialog into the global NestList, and
 * the tests compare the panels, name, caption, status and undo with what the operation should
 * leave. Two documents share the window: the one on screen lives in the globals, the other waits
 * in its slot until ToggleDocument exchanges them. Answers must be queued in the order in which
 * the questions appear, and one left over fails the test.
 */
#include "nesting/tests/NestWindowFixture.h"
#include "platform/testing/SourceTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "core/CommentsForms.h"
#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefImport.h"
#include "core/PrefNesting.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestFileDialogForm.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportPrefs.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Ui.h"
#include "testing/PanelBuilders.h"

namespace {

namespace fs = std::filesystem;
using platform::mrCancel;
using platform::mrNo;
using platform::mrYes;

// Reads a whole file for exact comparison. A file that cannot be opened gives an empty vector, not
// an error.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The default argument is evaluated at each call, so Panels() follows whichever document is on
// screen; a slot's list can be passed to look at the other one.
std::vector<Panel2D*> Panels(Panel2D* list = NestList) {
  std::vector<Panel2D*> out;
  for (Panel2D* p = list; p; p = p->next)
    out.push_back(p);
  return out;
}

// Answers the next file dialog with these files (and first the filter, when given).
void AnswerFiles(const std::vector<std::string>& paths, int filter = 0,
                 std::string* proposed = nullptr) {
  // Paths and filter are captured by value because the callback runs after this function has
  // returned. The string behind proposed belongs to the caller and must live until the dialog has
  // been answered.
  uitest::Answer(
      [paths, filter, proposed](platform::Form& f) {
        auto& d = dynamic_cast<TNestFileDialog&>(f);
        // The proposal has to be read before the choice below replaces it.
        if (proposed) {
          QStringList now = d.Dialog->selectedFiles();
          *proposed = now.isEmpty() ? std::string() : now.front().toStdString();
        }
        if (filter) d.ChooseFilter(filter);
        d.Choose(paths);
      },
      "TNestFileDialog");
}

// The window's documents alone (no form), a fabric 1000 mm wide, files in a folder of the
// test's own.
class NestDocumentsTest : public NestWindowFixture {
protected:
  void SetUp() override {
    NestWindowFixture::SetUp();
    dir_ = UseFolderWithHome(OwnFolder("docs-"));
    Fabric1078.set(0);
    LengthUnit.set(0);
    NestZoomNumber.set(2);
    NestComment.clear();
    LastNestName.clear();
    NestFileName.set(dir_ + "/none.PLT");
    CreateWindow();
    LayoutDrawingArea();
  }
  void TearDown() override {
    // Undo is cleared for both documents and the current history set back to the first, since a
    // test may end with the second on screen.
    ClearAllNestUndo();
    CurrentNestUndo = &NestUndoFile1;
    // A document off screen has its panels in its slot; they must be freed before the slots are
    // overwritten, or the last pointer to them is lost.
    for (NestDocumentSlot* s : {&NestFile1Slot, &NestFile2Slot})
      KillPanelList(s->list);
    NestFile1Slot = NestDocumentSlot{};
    // The second document starts out empty and named "untitled", with an undo history of its own.
    NestFile2Slot = NestDocumentSlot{nullptr, {}, "untitled", &NestUndoFile2};
    NestComment.clear();
    LastNestName.clear();
    KorvidDocuments = {};
    NestWindowFixture::TearDown();
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static Panel2D* Rect(double x, double y, double w, double h) {
    return testsupport::NestRectangle(x, y, w, h);
  }

  // A native panel file of rectangles (x, y, w, h), with a comment; the nest is empty after.
  std::string WritePlt(const std::string& name, const std::vector<std::vector<double>>& rects,
                       const std::string& comment = "two rectangles") {
    // The fabric width is written with each panel, and one test reads it back from there to set
    // the fabric before opening.
    for (const auto& r : rects)
      Rect(r[0], r[1], r[2], r[3])->fabricWidth = FabricWidth.get();
    NestComment = comment;
    std::string path = Path(name);
    // This opens the global binary file that WriteNestingFile writes to, so the three calls belong
    // together in this order, with FileError read at the end.
    EXPECT_TRUE(RewriteFileChecked(path, false));
    WriteNestingFile();
    CloseBinFile();
    EXPECT_EQ(FileError, 0);
    // Panels and comment are dropped so that whatever a test sees later has been read from the
    // file.
    KillPanelList(NestList);
    NestComment.clear();
    return path;
  }

  std::string WriteText(const std::string& name, const std::string& text) {
    std::string path = Path(name);
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // An NTV file with one square of 10 inches.
  std::string WriteNtv(const std::string& name) {
    // Read back, the square measures 10 * 25.4 = 254 mm, the figure used in the merge test.
    return WriteText(name, "1A P 1 R\nP 5 (0,0) (10,0) (10,10) (0,10) (0,0) 0 0\n0\n");
  }

  // Opens one file through "Open" as the user does; a load asks for the fabric width.
  void Open(const std::string& path, int filter = 0) {
    // For loads that succeed. A refused file never gets as far as the fabric width question, so
    // tests of failures queue their own answers.
    AnswerFiles({path}, filter);
    uitest::AnswerCancel(); // the fabric width
    Open1Click();
  }

  static double MinX(const std::vector<Panel2D*>& panels) {
    // Starts beyond any coordinate in use so that the first panel replaces it; an empty list
    // returns this value unchanged.
    double x = 1e300;
    for (Panel2D* p : panels)
      x = std::min(x, p->box.xMin);
    return x;
  }
  static double MaxX(const std::vector<Panel2D*>& panels) {
    double x = -1e300;
    for (Panel2D* p : panels)
      x = std::max(x, p->box.xMax);
    return x;
  }

  std::string dir_;
};

TEST_F(NestDocumentsTest, OpenedNestIsSavedBackByteIdenticalAndTheCaptionFollowsTheFile) {
  const std::string sample = Path("MAINSAIL.PLT");
  // Works on a copy, because the test saves over the file it opens.
  fs::copy_file(platform::testing::SourcePath("samples/mainsail-nest.PLT"), sample);
  struct Case {
    std::string path;
    bool savedHere; // written by this program: the sample's generator left the boxes empty
  } cases[] = {
      {WritePlt("TWO.PLT", {{0, 0, 300, 200}, {400, 100, 250, 150}}), true},
      {sample, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The nest is shown on the fabric it was laid out for.
    ASSERT_TRUE(OpenNestingFile(c.path, false));
    // Taken from the first panel, so that the later open and save happen with the width the file
    // was written for.
    FabricWidth.set(NestList->fabricWidth);
    const size_t count = Panels().size();
    const std::string comment = NestComment;
    KillPanelList(NestList);
    // The sample goes through one open and save first, so that the bytes compared below are this
    // program's own output and not the generator's.
    if (!c.savedHere) {
      Open(c.path);
      SetNestModified();
      FileSaveClick();
      KillPanelList(NestList);
    }
    const std::vector<uint8_t> original = Bytes(c.path);

    Open(c.path);
    ASSERT_EQ(Panels().size(), count);
    EXPECT_EQ(NestComment, comment);
    EXPECT_EQ(Korvid.Caption, fs::path(c.path).filename().string());
    EXPECT_EQ(NestFileName.get(), c.path);
    EXPECT_EQ(LastNestName, c.path);
    EXPECT_EQ(NestDocStatus.importing, 0);
    EXPECT_EQ(NestDocStatus.modified, 0);
    EXPECT_EQ(NestDocStatus.untitled, 0);
    EXPECT_TRUE(NestFitMode);
    // Opening records the loaded nest as the first undo step.
    EXPECT_EQ(CurrentNestUndo->stepCount, 1);

    // Sets the modified state, so that the cleared flags after the save are the save's own doing.
    SetNestModified();
    FileSaveClick();
    EXPECT_EQ(Bytes(c.path), original);
    EXPECT_EQ(NestDocStatus.modified, 0);
    EXPECT_FALSE(NestBackupPending);
    KillPanelList(NestList);
  }
}

TEST_F(NestDocumentsTest, SaveOfAnUntitledNestAsksForANameStartingWithUntitledPlt) {
  Rect(0, 0, 300, 200);
  NestDocStatus.untitled = 1;
  NestDocStatus.modified = 1;
  // An old name is present on purpose: an untitled document must not be saved to it or propose it.
  NestFileName.set(Path("old.PLT"));
  const std::string target = Path("NEW.PLT");
  std::string proposed;
  AnswerFiles({target}, 0, &proposed);
  FileSaveClick();
  EXPECT_EQ(fs::path(proposed).filename(), "untitled.plt");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(NestFileName.get(), target);
  EXPECT_EQ(LastNestName, target);
  EXPECT_EQ(Korvid.Caption, "NEW.PLT");
  EXPECT_EQ(NestDocStatus.untitled, 0);
  EXPECT_EQ(NestDocStatus.modified, 0);
}

TEST_F(NestDocumentsTest, AFailedWriteLeavesTheNestModified) {
  Rect(0, 0, 300, 200);
  // Every write to this device fails with a full disk, after the file was created.
  NestFileName.set("/dev/full");
  NestDocStatus.modified = 1;
  NestBackupPending = true;
  Korvid.Caption = "before";
  uitest::AnswerMessage("101");
  // A failed save returns false and keeps the modified state, the pending backup and the caption,
  // so the nest still counts as unsaved.
  EXPECT_FALSE(SaveNest());
  EXPECT_EQ(NestDocStatus.modified, 1);
  EXPECT_TRUE(NestBackupPending);
  EXPECT_EQ(Korvid.Caption, "before");
  EXPECT_NE(LastNestName, "/dev/full");
}

TEST_F(NestDocumentsTest, AFailedOpenKeepsTheNestWithItsNameSoSaveWritesTheOldFile) {
  const std::string good = WritePlt("GOOD.PLT", {{0, 0, 300, 200}});
  // 300 characters of plain text are not a nest file, and the reader rejects them by version.
  const std::string bad = WriteText("BAD.PLT", std::string(300, 'x'));
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {bad, "incorrect version"},
      {Path("MISSING.NTV"), "file error reset: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Open(good);
    ASSERT_EQ(Panels().size(), 1u);
    const std::vector<uint8_t> badBytes = Bytes(bad);

    // No answer for the fabric width is queued, since the open fails before that question; a spare
    // one would fail the teardown.
    AnswerFiles({c.file});
    uitest::AnswerMessage(c.message);
    Open1Click();
    ASSERT_EQ(Panels().size(), 1u);
    EXPECT_EQ(NestFileName.get(), good);
    EXPECT_EQ(LastNestName, good);
    EXPECT_EQ(NestDocStatus.importing, 0);
    EXPECT_EQ(NestDocStatus.untitled, 0);
    EXPECT_EQ(Korvid.Caption, "GOOD.PLT");

    // Changes the nest and saves it, to show that the write does not go to the file that failed:
    // BAD.PLT keeps its bytes and MISSING.NTV is not created.
    MovePanel(NestList, 50, 0);
    SetNestModified();
    FileSaveClick();
    EXPECT_EQ(Bytes(bad), badBytes);
    EXPECT_FALSE(fs::exists(Path("MISSING.NTV")));
    KillPanelList(NestList);
    // The next case opens GOOD.PLT again and must start from an empty, unmodified document.
    ClearDocStatus(NestDocStatus);
  }
}

TEST_F(NestDocumentsTest, AnUnknownExtensionIsRefusedAndTheDocumentKeepsItsName) {
  const std::string good = WritePlt("GOOD.PLT", {{0, 0, 300, 200}});
  Open(good);
  const std::string notes = WriteText("notes.abc", "hello");
  AnswerFiles({notes});
  uitest::AnswerMessage("\".abc\" is not a valid extension.");
  Open1Click();
  // The extension is refused before the nest is touched, so the panel opened earlier is still
  // there.
  EXPECT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestFileName.get(), good);
}

TEST_F(NestDocumentsTest, SeveralFilesMergeOneAfterAnotherEachReadInItsOwnMode) {
  const std::string ntv = WriteNtv("FIRST.NTV");
  const std::string plt = WritePlt("SECOND.PLT", {{0, 0, 300, 200}, {400, 0, 100, 100}});
  AnswerFiles({ntv, plt});
  // The origin question comes while the files are read; the fabric width is asked once for the
  // whole merge, after it.
  uitest::AnswerMessage("use origin information?", mrNo);
  uitest::AnswerCancel(); // the fabric width
  Open1Click();

  std::vector<Panel2D*> all = Panels();
  ASSERT_EQ(all.size(), 3u);
  std::vector<Panel2D*> first(all.begin(), all.begin() + 1);
  std::vector<Panel2D*> second(all.begin() + 1, all.end());
  EXPECT_NEAR(MinX(first), 0, 1e-6);
  EXPECT_NEAR(MaxX(first), 254, 1e-6);
  // The second file's panels start where the first file's end.
  EXPECT_NEAR(MinX(second), 254, 1e-6);
  // In its own file the second nest spans 0 to 500. Moved right by the 254 of the first, it ends
  // at 754.
  EXPECT_NEAR(MaxX(second), 254 + 500, 1e-6);
  EXPECT_EQ(all[0]->selected, 0);
  // The panels of the last file stay selected as a group and the first file's are released.
  EXPECT_EQ(all[1]->selected, 1);
  EXPECT_EQ(all[2]->selected, 1);
  // A merged nest has no single source, so its comment lists the file names and the document
  // becomes untitled and modified.
  EXPECT_EQ(NestComment, "FIRST.NTV\rSECOND.PLT");
  EXPECT_EQ(Korvid.Caption, "untitled");
  EXPECT_EQ(NestDocStatus.untitled, 1);
  EXPECT_EQ(NestDocStatus.modified, 1);
  EXPECT_EQ(CurrentNestUndo->stepCount, 1);
}

TEST_F(NestDocumentsTest, SeveralHpglFilesAreReadOneAtATimeUnlessExtended) {
  // Neither file exists: the loop ends after the first one whatever became of it.
  hpFlavour.set(0);
  AnswerFiles({Path("A.IGL"), Path("B.IGL")}, HpglFilter);
  // The missing first file is reported and then the limit to one file. B.IGL gets no message of
  // its own, as it is never tried.
  uitest::AnswerMessage("file error reset: 2 " + Path("A.IGL"));
  uitest::AnswerMessage("sorry - only one file at a time");
  Open1Click();
  EXPECT_EQ(uitest::ShownMessages().size(), 2u);
}

TEST_F(NestDocumentsTest, SmallPanelsAreOfferedForRemovalInTheDisplayUnit) {
  struct Case {
    int unit;
    int answer;
    std::string question;
  } cases[] = {
      {0, mrYes,
       "There are 2 small panel(s) with an area of 400 sq mm. Do you wish to remove "
       "them?"},
      {4, mrNo,
       "There are 2 small panel(s) with an area of 0.62 sq inches. Do you wish to remove "
       "them?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    LengthUnit.set(static_cast<int16_t>(c.unit));
    Panel2D* big = Rect(0, 0, 300, 200);
    // 20 x 20 = 400 and 10 x 30 = 300 sq mm both count as small, while the 300 x 200 panel does
    // not. In inches 400 / 645.16 gives the 0.62 of the second question.
    Rect(400, 0, 20, 20);
    Rect(500, 0, 10, 30);
    // The big panel starts selected, to show that declining the removal moves the selection to the
    // small ones.
    big->selected = 1;
    uitest::AnswerMessage(c.question, c.answer);
    // Declining leads to a second message, which needs an answer of its own.
    if (c.answer == mrNo) uitest::AnswerMessage("They have been highlighted in black.");
    EXPECT_EQ(OfferSmallPanelRemoval(), c.answer == mrYes);
    std::vector<Panel2D*> left = Panels();
    if (c.answer == mrYes) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0], big);
      EXPECT_EQ(NestDocStatus.modified, 1);
    } else {
      ASSERT_EQ(left.size(), 3u);
      EXPECT_EQ(left[0]->selected, 0);
      EXPECT_EQ(left[1]->selected, 1);
      EXPECT_EQ(left[2]->selected, 1);
    }
    KillPanelList(NestList);
  }
}

TEST_F(NestDocumentsTest, AddedPanelsAreCompactedUpToTheNestWhichKeepsItsPlacesAndName) {
  const std::string mine = WritePlt("MINE.PLT", {{0, 0, 300, 200}});
  const std::string more = WritePlt("MORE.PLT", {{0, 0, 100, 100}});
  Open(mine);
  Panel2D* old = NestList;
  old->selected = 1;
  const RealRect oldBox = old->box;
  // Unlike Open, adding to a nest does not ask for the fabric width, so the file dialog is the one
  // answer needed.
  AnswerFiles({more});
  Add1Click();
  std::vector<Panel2D*> all = Panels();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], old);
  EXPECT_DOUBLE_EQ(old->box.xMin, oldBox.xMin);
  EXPECT_EQ(old->selected, 0);
  EXPECT_EQ(all[1]->selected, 1);
  // Pushed left until it touches the old panel.
  EXPECT_NEAR(all[1]->box.xMin, 300, 0.01);
  EXPECT_EQ(NestFileName.get(), mine);
  EXPECT_EQ(NestComment, "two rectangles");
  EXPECT_EQ(NestDocStatus.modified, 1);
  EXPECT_TRUE(NestBackupPending);

  const std::string bad = WriteText("BAD.PLT", std::string(300, 'x'));
  AnswerFiles({bad});
  // Two messages follow in this order, the reader's reason and then the failure to add. The nest
  // keeps the same panel objects and its name.
  uitest::AnswerMessage("incorrect version");
  uitest::AnswerMessage("unable to add these panels");
  Add1Click();
  EXPECT_EQ(Panels(), all);
  EXPECT_EQ(NestFileName.get(), mine);
}

TEST_F(NestDocumentsTest, TheTwoDocumentsKeepTheirPanelsNamesStatusAndUndo) {
  // Installed first because the test goes on to call the window's radFile1MouseUp handler.
  InstallNestDocuments();
  Rect(0, 0, 300, 200);
  NestFileName.set(Path("ONE.PLT"));
  NestDocStatus.modified = 1;
  PushNestUndo();
  Panel2D* one = NestList;

  // Puts the first document into its slot and shows the second, which is still empty. Name,
  // caption and undo history change with the panels; a radFile1Tag of 0 marks the second document
  // as shown.
  ToggleDocument();
  EXPECT_EQ(Korvid.radFile1Tag, 0);
  EXPECT_TRUE(Korvid.radFile2Checked);
  EXPECT_EQ(NestList, nullptr);
  EXPECT_EQ(NestFileName.get(), "untitled");
  EXPECT_EQ(Korvid.Caption, "untitled");
  EXPECT_EQ(CurrentNestUndo, &NestUndoFile2);
  EXPECT_EQ(NestFile1Slot.list, one);
  EXPECT_TRUE(NestBackupPending);

  Rect(0, 0, 100, 100);
  NestFileName.set(Path("TWO.PLT"));
  Panel2D* two = NestList;
  // The click stores the second document with its panels and name, and brings back the first with
  // the modified flag and the one undo step it had.
  KorvidEventHandlers.radFile1MouseUp();
  EXPECT_EQ(NestList, one);
  EXPECT_EQ(NestFileName.get(), Path("ONE.PLT"));
  EXPECT_EQ(NestDocStatus.modified, 1);
  EXPECT_EQ(Korvid.Caption, "ONE.PLT");
  EXPECT_EQ(CurrentNestUndo, &NestUndoFile1);
  EXPECT_EQ(CurrentNestUndo->stepCount, 1);
  EXPECT_EQ(NestFile2Slot.list, two);
  EXPECT_EQ(NestFile2Slot.fileName, Path("TWO.PLT"));
  // A click on the document already shown changes nothing.
  KorvidEventHandlers.radFile1MouseUp();
  EXPECT_EQ(NestList, one);
}

TEST_F(NestDocumentsTest, CopyToPlacesTheSelectionAfterTheOtherDocumentsPanels) {
  struct Case {
    std::vector<double> otherEnds; // right ends of the panels already in the other document
    double expectedStart;
  } cases[] = {{{}, 0}, {{500, 800}, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedStart);
    // The other document.
    ToggleDocument();
    // Each panel is 100 wide and ends at the given position, so 500 and 800 make 800 the rightmost
    // edge, where the copies should start. They are selected to show that copying releases them.
    for (double end : c.otherEnds)
      Rect(end - 100, 0, 100, 100)->selected = 1;
    ToggleDocument();
    Rect(1000, 0, 300, 200)->selected = 1;
    Rect(1500, 300, 100, 100)->selected = 1;
    // Left unselected, so it must not be copied.
    Rect(2000, 0, 100, 100);

    copy1Click();
    // The copies are on screen now, in the other document, and only they are selected.
    EXPECT_EQ(Korvid.radFile1Tag, 0);
    std::vector<Panel2D*> shown = Panels();
    ASSERT_EQ(shown.size(), c.otherEnds.size() + 2);
    // The copies are appended, which makes them the last two of the list.
    std::vector<Panel2D*> copies(shown.end() - 2, shown.end());
    EXPECT_NEAR(MinX(copies), c.expectedStart, 1e-6);
    // The originals stood at 1000 and 1500. The distance of 500 survives, so the selection is
    // moved as one block.
    EXPECT_NEAR(copies[1]->box.xMin - copies[0]->box.xMin, 500, 1e-6);
    for (Panel2D* p : shown)
      EXPECT_EQ(p->selected, std::find(copies.begin(), copies.end(), p) != copies.end());
    EXPECT_EQ(NestDocStatus.modified, 1);
    EXPECT_EQ(CurrentNestUndo->stepCount, 1);
    // All three panels remain in the first document, now in its slot: the selection is copied, not
    // moved.
    EXPECT_EQ(Panels(NestFile1Slot.list).size(), 3u);

    ToggleDocument();
    KillPanelList(NestList);
    // Back on the first document, the second one's panels sit in its slot and are freed there. Its
    // status is reset too, so the next case does not inherit a modified document.
    KillPanelList(NestFile2Slot.list);
    NestFile2Slot.status = {};
    ClearAllNestUndo();
  }
}

TEST_F(NestDocumentsTest, ClosingAsksAboutEachModifiedDocumentAndCancelKeepsTheWindow) {
  InstallNestDocuments();
  Rect(0, 0, 300, 200);
  NestFileName.set(Path("ONE.PLT"));
  NestDocStatus.modified = 1;
  ToggleDocument();
  Rect(0, 0, 100, 100);
  NestDocStatus.modified = 1;
  NestDocStatus.untitled = 1;
  // Returns to the first document, so that closing begins with ONE.PLT and has to switch to the
  // other.
  ToggleDocument();

  // The document on screen is asked about first. One with a file name is quoted with (REPLACE), an
  // untitled one gets the plain question.
  uitest::AnswerMessage("save nesting (REPLACE): ONE.PLT", mrNo);
  uitest::AnswerMessage("save nesting", mrCancel);
  EXPECT_FALSE(KorvidFormClose());
  // The second document came on screen for its question; both are still there.
  EXPECT_EQ(Korvid.radFile1Tag, 0);
  // Answering no for ONE.PLT did not discard its panels: nothing is thrown away until both
  // questions are settled.
  EXPECT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Panels(NestFile1Slot.list).size(), 1u);
  // The whole text is compared, to tell the plain question from the one that names a file.
  EXPECT_EQ(uitest::ShownMessages().back(), "save nesting");
  EXPECT_FALSE(fs::exists(Path("ONE.PLT")));

  // The second document is on screen now and is asked about first.
  uitest::AnswerMessage("save nesting", mrNo);
  uitest::AnswerMessage("save nesting (REPLACE): ONE.PLT", mrNo);
  // With both questions answered no, the window may close and both documents are emptied.
  EXPECT_TRUE(KorvidFormClose());
  EXPECT_EQ(NestList, nullptr);
  EXPECT_EQ(NestFile1Slot.list, nullptr);
}

TEST_F(NestDocumentsTest, TheSelectionGoesToAFileOfItsOwnWithItsOrigin) {
  NestFileName.set(Path("NEST.PLT"));
  NestComment = "mine";
  Rect(0, 0, 300, 200)->selected = 1;
  Rect(400, 0, 100, 100);
  const std::string target = Path("CABINET.PLT");
  AnswerFiles({target});
  fileCabinetClick();
  // The selected panel has left the nest for the file, and the unselected one remains with the
  // nest's own comment.
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestComment, "mine");

  Panel2D* kept = NestList;
  NestList = nullptr;
  ASSERT_TRUE(OpenNestingFile(target, false));
  EXPECT_EQ(Panels().size(), 1u);
  // rfind from position 0 finds the text at the very start or not at all, so this checks that the
  // file's comment begins with its origin.
  EXPECT_EQ(NestComment.rfind("from : " + Path("NEST.PLT") + "\r", 0), 0u);
  KillPanelList(NestList);
  NestList = kept;
}

// The comment window visible beside a file dialog, of either kind.
template <class Memo> Memo* VisibleMemo() {
  // Returns the first visible window of the requested type, or null, which callers must check
  // before using it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* memo = dynamic_cast<Memo*>(w); memo && memo->isVisible()) return memo;
  return nullptr;
}

// Sends one key press per character with the text but no key code, so that the edit inserts it
// through its keyboard handling rather than by a direct set. Suitable for single-byte characters.
void Type(QWidget* w, const std::string& text) {
  for (char c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(w, &press);
  }
}

// A comment window stands clear of its dialog and belongs to it, so that the modal dialog
// leaves it the keyboard; the open dialog shows the proposed file's comment at once.
TEST_F(NestDocumentsTest, CommentWindowsStandBesideTheirDialogsAndTakeTyping) {
  // A fixed screen size makes the placement independent of the machine. It is an application-wide
  // override, so the end of the test clears it.
  platform::SetWorkAreaForTest({0, 0, 1280, 1024});
  Rect(0, 0, 300, 200);
  const std::string path = Path("TYPED.PLT");
  uitest::Answer(
      [&](platform::Form& f) {
        auto* memo = VisibleMemo<TSaveMemo>();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->parentWidget(), &f);
        // Both are top-level windows, so their geometries are in the same screen coordinates and
        // can be compared directly.
        EXPECT_FALSE(memo->geometry().intersects(f.geometry()));
        memo->Memo1->clear();
        Type(memo->Memo1, "typed here");
        dynamic_cast<TNestFileDialog&>(f).Choose({path});
      },
      "TNestFileDialog");
  FileSaveAsClick();
  KillPanelList(NestList);
  // Emptied so that the text shown by the open dialog must come from TYPED.PLT.
  NestComment.clear();

  std::string shown;
  uitest::Answer(
      [&](platform::Form& f) {
        auto* memo = VisibleMemo<TOpenMem>();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->parentWidget(), &f);
        EXPECT_FALSE(memo->geometry().intersects(f.geometry()));
        // Read before Choose, so this is the comment of the file the dialog proposed by itself,
        // the one just saved.
        shown = memo->Memo1->toPlainText().toStdString();
        dynamic_cast<TNestFileDialog&>(f).Choose({path});
      },
      "TNestFileDialog");
  uitest::AnswerCancel(); // the fabric width
  Open1Click();
  EXPECT_EQ(shown, "typed here");
  EXPECT_EQ(NestComment, "typed here");
  platform::ClearScreenOverridesForTest();
}

} // namespace
