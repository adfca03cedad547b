/*
 * Exercises the speed dialog and the nesting window's plot options, plus the window preferences,
 * against real files in a folder made for each test. A test sets the global records, queues its
 * answers in the order the windows will appear, opens the dialog, and then compares the records,
 * the files and the messages. ReadWriteFabricFile and ReadWritePrefsFile write when given false
 * and read when given true. Typed entries are first taken over and only then saved, so many tests
 * press Save twice.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialogForm.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/SpeedDialog.h"
#include "testing/FormControls.h"
#include "testing/PanelBuilders.h"

using platform::Form;

namespace {

class SpeedDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder carries the test's name and is emptied first, so files left by another test or an
    // earlier run can't satisfy a check.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(uitest::TestOutputDir()) / (std::string("Speed.") + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DefaultPrefs();
    DefaultFabric();
    SetDataFolderForTest(dir.string(), dir.string());
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    TableLength.set(20000);
    TableWidth.set(3000);
    MachineType.set(13);
    FabricFileName.set((dir / "CANVAS.PST").string());
    // Half of the 20000 table length, which the dialog shows as a frame length of 10000mm.
    FrameFactor.set(0.5);
    // The field shows this value plus 5, so 15 appears as 20 and an entry of 0 is stored as -5.
    Fabric1147.set(15);
    PlotSectionLength.set(800);
    CutSectionLength.set(300);
    // Writes CANVAS.PST from the values set above, so it has to come after them and after the file
    // name.
    ASSERT_TRUE(ReadWriteFabricFile(false));
    SetDebugOn(false);
  }
  void TearDown() override {
    SetDataFolderForTest("", "");
    SetDebugOn(false);
    // The file layer's direction as the tests after these expect it.
    FileReading = false;
  }
  // Reads in binary so that the bytes can be compared with the record exactly. A file that can't
  // be opened gives an empty string.
  std::string FileBytes(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir;
};

using testsupport::Child;
using testsupport::Click;
using testsupport::Type;
// The focus leaves the field, as a click on a button takes it: the entry is read.
void LeaveField(Form& f, const char* name) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  // sendEvent delivers the event before it returns, so the entry has been read by then and the
  // event can live on the stack.
  QApplication::sendEvent(Child<QLineEdit>(f, name), &out);
}
std::string Text(Form& f, const char* name) {
  return Child<QLineEdit>(f, name)->text().toStdString();
}

// Debug mode raises the limit for some types only: type 17 goes from 1200 to 2000, while type 16
// is expected at 1200 even with debug on.
TEST_F(SpeedDialogTest, SpeedLimitsByMachineType) {
  struct Case {
    int type;
    bool debug;
    uint16_t maximum;
  } cases[] = {{6, false, 2000}, {10, false, 2000}, {13, false, 1200}, {11, false, 800},
               {12, true, 1000}, {19, false, 800},  {22, true, 1000},  {17, false, 1200},
               {17, true, 2000}, {23, false, 2000}, {16, true, 1200}};
  for (const Case& c : cases) {
    MachineType.set(c.type);
    SetDebugOn(c.debug);
    // Starting from 0, which is no expected limit, shows up an output that was not set.
    uint16_t lo = 0, hi = 0;
    GetSpeedLimits(lo, hi);
    EXPECT_EQ(lo, 10) << c.type;
    EXPECT_EQ(hi, c.maximum) << c.type << " " << c.debug;
  }
}

TEST_F(SpeedDialogTest, EntriesAreShownAndStoredInTheirOwnForms) {
  uitest::Answer([](Form& f) {
    EXPECT_EQ(Text(f, "CuspAngle"), "20\xC2\xB0"); // stored 15, with the degree sign
    EXPECT_EQ(Text(f, "frameLength"), "10000mm");
    Type(f, "frameLength", "100"); // 0.5 % of the table
    uitest::AnswerMessage("100 outside range");
    Click(f, "Save");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    // Stored as a share of the table length: 5000 / 20000 = 0.25.
    Type(f, "frameLength", "5000");
    Type(f, "CuspAngle", "0");
    // Switching this off stores a plot section length of 0, while the cut section length keeps its
    // 300.
    Click(f, "PartialCutting"); // off
    EXPECT_FALSE(Child<QLineEdit>(f, "PlotLength")->isVisible());
    Click(f, "accel3");
    Click(f, "Save"); // takes the entries over
    Click(f, "Save");
  });
  ASSERT_TRUE(RunSpeedDialog());
  EXPECT_NEAR(FrameFactor.get(), 0.25, 1e-9);
  EXPECT_NEAR(Fabric1147.get(), -5, 1e-9);
  EXPECT_EQ(PlotSectionLength.get(), 0);
  EXPECT_NEAR(CutSectionLength.get(), 300, 1e-9);
  EXPECT_EQ(AccelStep.get(), 1);
  EXPECT_EQ(AccelHalf.get(), 1);
  // What was saved is what the file now holds.
  std::string file = FileBytes("CANVAS.PST");
  ASSERT_EQ(file.size(), static_cast<size_t>(FabricRecSize));
  // The file is a plain image of the fabric record, so size and bytes must both match.
  EXPECT_EQ(std::memcmp(file.data(), FabricRec, FabricRecSize), 0);
}

// A save that fails says why and keeps the dialog open with what was entered, in both the
// plot options dialog and the nesting window's; the file stays as it was.
TEST_F(SpeedDialogTest, AFailedSaveKeepsTheDialogOpen) {
  const std::string path = (dir / "CANVAS.PST").string();
  const std::string before = FileBytes("CANVAS.PST");
  // Takes away write permission, so both dialogs meet the same refusal. It is given back after the
  // loop.
  chmod(path.c_str(), 0444);
  for (bool nesting : {false, true}) {
    // Adds the loop's value to each failure message, which tells the two dialogs apart.
    SCOPED_TRACE(nesting);
    uitest::Answer([&](Form& f) {
      Type(f, "frameLength", "5000");
      uitest::AnswerMessage("This file is read-only and cannot be overwritten");
      Click(f, "Save");
      // A first press may only take the entries over.
      if (uitest::PendingAnswers() > 0) Click(f, "Save");
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      EXPECT_EQ(Text(f, "frameLength"), "5000mm");
      Click(f, "Cancel");
    });
    EXPECT_FALSE(nesting ? EditPlotOptions() : RunSpeedDialog());
    // An empty queue shows that the read-only message really came up in this pass.
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
    EXPECT_EQ(FileBytes("CANVAS.PST"), before);
  }
  chmod(path.c_str(), 0644);
}

TEST_F(SpeedDialogTest, APlotterThatDoesNotCutHasNoCutterPage) {
  // Closed on the cutter page ...
  uitest::Answer([](Form& f) {
    auto* pages = Child<QTabWidget>(f, "PageControl");
    EXPECT_TRUE(pages->isTabVisible(2));
    // The dialog opens on the page it was closed on. Leaving it on page 2 makes the next opening,
    // where that page is hidden, fall back to page 1.
    pages->setCurrentIndex(2);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpeedDialog());
  // ... it opens on the speeds for a plotter.
  MachineType.set(6);
  uitest::Answer([](Form& f) {
    auto* pages = Child<QTabWidget>(f, "PageControl");
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_FALSE(Child<QLineEdit>(f, "KnifeSpeed")->isVisible());
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpeedDialog());
}

TEST_F(SpeedDialogTest, CancelLeavesRecordsAndFilesAsTheyWere) {
  // Writes the preferences first, so that there is a file on disk to compare after the cancel.
  ASSERT_TRUE(ReadWritePrefsFile(false));
  std::vector<uint8_t> fabric(FabricRec, FabricRec + FabricRecSize);
  std::vector<uint8_t> prefs(PrefRec, PrefRec + PrefRecSize);
  std::string pst = FileBytes("CANVAS.PST");
  std::string qvr = FileBytes("UNTITLED.QVR");
  uitest::Answer([](Form& f) {
    Type(f, "MoveSpeed", "300");
    Type(f, "CuspAngle", "3");
    Click(f, "bounceDown");
    Click(f, "warnCutting");
    Child<QPlainTextEdit>(f, "Memo1")->setPlainText("stiff");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpeedDialog());
  EXPECT_TRUE(std::vector<uint8_t>(FabricRec, FabricRec + FabricRecSize) == fabric);
  EXPECT_TRUE(std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize) == prefs);
  EXPECT_EQ(FileBytes("CANVAS.PST"), pst);
  EXPECT_EQ(FileBytes("UNTITLED.QVR"), qvr);
}

TEST_F(SpeedDialogTest, NestingPlotOptionsShowThePagesOfTheMachine) {
  struct Case {
    int type;
    uint8_t straight;
    // One flag per tab, in tab order. Type 13 adds the fourth page, and the fifth appears only
    // when the straight blade is on as well.
    std::vector<bool> pages;
    bool cutterFields;
  } cases[] = {{0, 1, {true, false, false, false, false}, false},
               {6, 1, {true, true, true, false, false}, false},
               {13, 0, {true, true, true, true, false}, true},
               {13, 1, {true, true, true, true, true}, true}};
  for (const Case& c : cases) {
    MachineType.set(c.type);
    StraightBlade.set(c.straight);
    uitest::Answer([&c](Form& f) {
      auto* pages = Child<QTabWidget>(f, "PageControl");
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages->isTabVisible(i), c.pages[i]) << c.type << " page " << i;
      EXPECT_EQ(Child<QCheckBox>(f, "PartialCutting")->isVisible(), c.cutterFields) << c.type;
      EXPECT_EQ(Child<QLineEdit>(f, "ZHome")->isVisible(), c.cutterFields) << c.type;
      EXPECT_EQ(f.windowTitle().toStdString(), "plot options : CANVAS.PST");
      Click(f, "Cancel");
    });
    EXPECT_FALSE(EditPlotOptions());
  }
}

TEST_F(SpeedDialogTest, NestingPlotOptionsCheckWhatTheyStore) {
  MachineType.set(12);
  std::vector<uint8_t> fabric(FabricRec, FabricRec + FabricRecSize);
  uitest::Answer([](Form& f) {
    Type(f, "RotarySpeed", "1500");
    uitest::AnswerMessage("1500 outside range");
    Click(f, "Save");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Type(f, "RotarySpeed", "700");
    // The field holds the angle plus 1000, so 1045 stands for 45 and a bare 30 is refused.
    Type(f, "ZHome", "30");
    uitest::AnswerMessage("30");
    Click(f, "Save");
    Type(f, "ZHome", "1045");
    // The comments hold 1275 characters in all, so 1300 is 25 too many.
    Child<QPlainTextEdit>(f, "Memo1")->setPlainText(QString(1300, 'c'));
    Click(f, "Save"); // reads the entries
    // Queued only after the first Save, because that press just reads the entries and the length
    // is checked on the next one.
    uitest::AnswerMessage("sorry there are 25 too many characters in comments");
    Click(f, "Save");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(EditPlotOptions());
  // The valid entries, such as the rotary speed of 700, must not have reached the record either.
  EXPECT_TRUE(std::vector<uint8_t>(FabricRec, FabricRec + FabricRecSize) == fabric);

  MachineType.set(13);
  uitest::Answer([](Form& f) {
    Click(f, "PartialCutting");
    Child<QPlainTextEdit>(f, "Memo1")->setPlainText(QString(1100, 'c'));
    Type(f, "ZHome", "1045");
    Click(f, "Save");
    Click(f, "Save");
  });
  ASSERT_TRUE(EditPlotOptions());
  EXPECT_EQ(PlotSectionLength.get(), 0);
  EXPECT_NEAR(ZHomeAngle.get(), 45, 1e-9);
  // The text is split over five fields of 255 characters: 1100 - 4 * 255 leaves 80 for the fifth.
  EXPECT_EQ(FabricComment5.get().size(), 80u);
  EXPECT_EQ(FileBytes("CANVAS.PST").size(), static_cast<size_t>(FabricRecSize));
}

// Open reads another fabric file into the dialog; Save As stores the values under a new name
// in another folder, which the preferences then remember, and the dialog stays open.
TEST_F(SpeedDialogTest, OpenAndSaveAsChangeTheFabricFile) {
  // OTHER.PST is written first with 345 and CANVAS.PST last with 300, so the speed shown tells
  // which file is loaded.
  MoveSpeed.set(345);
  FabricFileName.set((dir / "OTHER.PST").string());
  ASSERT_TRUE(ReadWriteFabricFile(false));
  MoveSpeed.set(300);
  FabricFileName.set((dir / "CANVAS.PST").string());
  ASSERT_TRUE(ReadWriteFabricFile(false));
  std::filesystem::create_directories(dir / "sub");
  const std::string other = std::filesystem::absolute(dir / "OTHER.PST").string();
  const std::string copy = std::filesystem::absolute(dir / "sub" / "COPY.PST").string();
  for (bool nesting : {false, true}) {
    // The first pass ends with COPY.PST as the current file, so the second has to load CANVAS.PST
    // again.
    FabricFileName.set((dir / "CANVAS.PST").string());
    ASSERT_TRUE(ReadWriteFabricFile(true));
    // With the old copy gone, the size check below proves that this pass wrote the file.
    std::filesystem::remove(copy);
    uitest::Answer([&](Form& f) {
      EXPECT_EQ(Text(f, "MoveSpeed"), "300") << nesting;
      Click(f, "Open");
      EXPECT_EQ(Text(f, "MoveSpeed"), "345") << nesting;
      if (nesting) {
        EXPECT_EQ(f.windowTitle().toStdString(), "plot options : OTHER.PST");
      }
      Type(f, "MoveSpeed", "346");
      // Makes the dialog read 346 before Save As is pressed, so that this is the speed the copy
      // stores.
      LeaveField(f, "MoveSpeed");
      Click(f, "SaveAs");
      EXPECT_EQ(f.ModalResult(), platform::mrNone);
      if (nesting) {
        EXPECT_EQ(f.windowTitle().toStdString(), "plot options : COPY.PST");
      }
      Click(f, "Cancel");
    });
    // These two answers are used up in order: the first by Open, the second by Save As, both
    // pressed from inside the callback above.
    uitest::Answer([&](Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({other}); },
                   "TNestFileDialog");
    uitest::Answer([&](Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({copy}); },
                   "TNestFileDialog");
    EXPECT_FALSE(nesting ? EditPlotOptions() : RunSpeedDialog());
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
    // The dialog was left with Cancel, yet the name and the speed stay, because Save As had
    // already stored them.
    EXPECT_EQ(FabricFileName.get(), copy);
    EXPECT_EQ(MoveSpeed.get(), 346);
    EXPECT_EQ(std::filesystem::file_size(copy), static_cast<uintmax_t>(FabricRecSize));
    EXPECT_NE(FileBytes("UNTITLED.QVR").find("sub/COPY.PST"), std::string::npos);
    // Cancel in either file dialog changes nothing.
    std::vector<uint8_t> fabric(FabricRec, FabricRec + FabricRecSize);
    uitest::Answer([](Form& f) {
      Click(f, "Open");
      Click(f, "SaveAs");
      Click(f, "Cancel");
    });
    // One cancel for each file dialog, Open and then Save As.
    uitest::AnswerCancel();
    uitest::AnswerCancel();
    EXPECT_FALSE(nesting ? EditPlotOptions() : RunSpeedDialog());
    EXPECT_EQ(FabricFileName.get(), copy);
    EXPECT_TRUE(std::vector<uint8_t>(FabricRec, FabricRec + FabricRecSize) == fabric);
  }
}

// The option boxes, radio buttons and file buttons give the focus back to the field that
// last had it.
TEST_F(SpeedDialogTest, NestingPlotOptionsGiveTheFocusBack) {
  MachineType.set(13);
  uitest::Answer([](Form& f) {
    // A field on a hidden page can't take the keyboard focus, so the page is brought up before
    // PenDelay gets it.
    Child<QTabWidget>(f, "PageControl")->setCurrentIndex(1);
    QLineEdit* delay = Child<QLineEdit>(f, "PenDelay");
    delay->setFocus();
    Click(f, "accel2");
    EXPECT_EQ(f.focusWidget(), delay);
    Click(f, "stoprate1");
    EXPECT_EQ(f.focusWidget(), delay);
    uitest::AnswerCancel();
    Click(f, "Open");
    EXPECT_EQ(f.focusWidget(), delay);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(EditPlotOptions());
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST_F(SpeedDialogTest, WindowPreferences) {
  for (int result : {platform::mrOk, platform::mrCancel}) {
    // Set again in each pass, since the Ok pass swaps both values.
    DrawInternalCurves.set(1);
    RenameAfterDuplicate.set(0);
    uitest::Answer(
        [result](Form& f) {
          EXPECT_TRUE(Child<QCheckBox>(f, "internal")->isChecked());
          EXPECT_FALSE(Child<QCheckBox>(f, "Rename")->isChecked());
          Click(f, "internal");
          Click(f, "Rename");
          Click(f, result == platform::mrOk ? "OK" : "Cancel");
        },
        "TWinPref");
    EXPECT_EQ(RunWinPrefDialog(), result == platform::mrOk);
    EXPECT_EQ(DrawInternalCurves.get(), result == platform::mrOk ? 0 : 1);
    EXPECT_EQ(RenameAfterDuplicate.get(), result == platform::mrOk ? 1 : 0);
  }
}

// "Plot Options" of the nesting window: a fabric file of another width is offered as the new
// width (No keeps the old one and writes it), a changed gap asks whether to compact again.
TEST_F(SpeedDialogTest, NestPlotOptionsAskAboutWidthAndGap) {
  // WIDE.PST gets width 1200 and gap 20, then CANVAS.PST gets 1000 and 10, so opening the wide
  // file changes both values and leads to both questions.
  FabricWidth.set(1200);
  PanelGap.set(20);
  FabricFileName.set((dir / "WIDE.PST").string());
  ASSERT_TRUE(ReadWriteFabricFile(false));
  FabricWidth.set(1000);
  PanelGap.set(10);
  Fabric1078.set(5);
  FabricFileName.set((dir / "CANVAS.PST").string());
  ASSERT_TRUE(ReadWriteFabricFile(false));
  KillPanelList(NestList);
  testsupport::NestPolygon({{0, 0}, {300, 0}, {300, 200}, {0, 200}});
  const std::string wide = std::filesystem::absolute(dir / "WIDE.PST").string();
  // Nothing is typed here, so a single Save is enough to close the dialog.
  uitest::Answer([](Form& f) {
    Click(f, "Open");
    Click(f, "Save");
  });
  uitest::Answer([&](Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({wide}); },
                 "TNestFileDialog");
  // The width question comes before the gap question, and the answers must be queued in that
  // order.
  uitest::AnswerMessage("Use new fabric width: 1200", platform::mrNo);
  uitest::AnswerMessage("\"Gap between Panels\" has changed, do you want to recompact?",
                        platform::mrNo);
  RunNestPlotOptions();
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
  EXPECT_EQ(FabricWidth.get(), 1000);
  // The second No only declines the recompacting; the gap from the opened file stays.
  EXPECT_EQ(PanelGap.get(), 20);
  EXPECT_EQ(FabricFileName.get(), wide);
  FabricFileName.set(wide);
  ASSERT_TRUE(ReadWriteFabricFile(true));
  EXPECT_EQ(FabricWidth.get(), 1000); // the old width, written to the file

  // Cancel asks nothing.
  uitest::ResetModalDriver();
  uitest::Answer([](Form& f) { Click(f, "Cancel"); });
  RunNestPlotOptions();
  EXPECT_EQ(uitest::Shown().size(), 1u);
  KillPanelList(NestList);
}

} // namespace
