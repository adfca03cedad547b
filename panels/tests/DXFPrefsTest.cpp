// The DXF preferences dialog and its help, and both dialogs in the import: units and their
// recommendation, the number fields and their decimals, batches, and the printed help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFLayers.h"
#include "panels/dxf/DXFPrefs.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/tests/DXFDialogsTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "testing/FormControls.h"

using namespace dxftest;
using platform::Form;
using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;
using platform::mrYes;

namespace {

// Runs each test with the real dialogs installed in the import and with all shared state cleared:
// the layer preview, the layer table and the two batch flags, which would otherwise make a later
// import skip its dialogs.
class DXFPrefsTest : public ImportTest {
protected:
  void SetUp() override {
    ImportTest::SetUp();
    LayerPreview = LayerPreviewState{};
    ClearDXFLayers();
    ImportOkToAll = ImportCancelToAll = false;
    // Saved before the dialogs are installed, so that TearDown puts back the routine that was
    // there before the test.
    oldPick_ = PickFromList;
    InstallDXFImportDialogs();
  }
  void TearDown() override {
    SetDXFImportDialogs({});
    PickFromList = oldPick_;
    ImportOkToAll = ImportCancelToAll = false;
    LayerPreview = LayerPreviewState{};
    ClearDXFLayers();
    ImportTest::TearDown();
  }

private:
  PickListRoutine oldPick_ = nullptr;
};

using testsupport::Type;

// The click is handled before this returns, including any modal window it opens; an answer for
// such a window must already be queued.
void Press(Form& f, const char* button) {
  Child<QPushButton>(f, button)->click();
}

// Only the pointer is captured, so the name must live until the window opens; a string literal
// does.
void AnswerPreview(const char* button = "OK") {
  uitest::Answer([button](Form& f) { Press(f, button); }, "TlayerDXFPreviewDia");
}

// The answer runs later, when the dialog opens, so whatever the lambda captures by reference must
// still exist then.
void AnswerPrefs(std::function<void(Form&)> act) {
  uitest::Answer(std::move(act), "TDXFPrefDia4");
}

// The class names of the windows in the order they appeared, so one comparison checks both which
// dialogs came up and that no others did.
std::vector<std::string> ShownClasses() {
  std::vector<std::string> out;
  for (const uitest::ShownForm& s : uitest::Shown())
    out.push_back(s.className);
  return out;
}

TEST_F(DXFPrefsTest, TheFilesUnitsAreRecommendedAndCancelRestoresTheUsersUnits) {
  // Unit 0 is mm and 1 is inch. In the first two rows the user's unit differs from the file's, so
  // the unit shown must come from the file. Code "6" matches neither entry: the user's inch stays
  // and no label appears.
  struct Case {
    const char* insunits;
    uint8_t userUnits;
    const char* shown;
    const char* label;
  } cases[] = {
      {"1", 0, "inch", "recommended"}, {"4", 1, "mm", "recommended"}, {"6", 1, "inch", ""}};
  for (const Case& c : cases) {
    DXFUnits.set(c.userUnits);
    // Queued ahead of the preferences because the import shows the layer preview first.
    AnswerPreview();
    AnswerPrefs([&c](Form& f) {
      QComboBox* units = Child<QComboBox>(f, "UnitList");
      QLabel* label = Child<QLabel>(f, "Recommended");
      EXPECT_EQ(units->currentText().toStdString(), c.shown) << c.insunits;
      EXPECT_EQ(label->text().toStdString(), c.label) << c.insunits;
      // The label follows the choice, and the choice is the units at once.
      int other = 1 - units->currentIndex();
      units->setCurrentIndex(other);
      EXPECT_EQ(DXFUnits.get(), other);
      EXPECT_EQ(label->text().toStdString(), "") << c.insunits;
      units->setCurrentIndex(1 - other);
      EXPECT_EQ(label->text().toStdString(), c.label) << c.insunits;
      Press(f, "Cancel");
    });
    EXPECT_FALSE(ReadDXFDrawing(Header(c.insunits) + Entities(Square("0", 0, 0, 10)),
                                "/x/UNITS.DXF", false));
    // The choices above changed the units while the dialog was open; Cancel has to undo both those
    // and the recommendation.
    EXPECT_EQ(DXFUnits.get(), c.userUnits) << c.insunits;
    EXPECT_EQ(NestList, nullptr);
  }
}

TEST_F(DXFPrefsTest, OkStoresEveryChoiceAndHiddenFieldsKeepTheirValues) {
  // Starts with separate shapes on, which shows the gap, seam and multi-colour controls, and with
  // the smoothing angle off, which hides its field.
  importSeparateShapes.set(1);
  dxfUseSmoothAngle.set(0);
  AnswerPrefs([](Form& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "P.DXF");
    QLineEdit* smooth = Child<QLineEdit>(f, "SmoothEdit");
    QLineEdit* gap = Child<QLineEdit>(f, "GapEdit");
    EXPECT_FALSE(smooth->isVisibleTo(&f));
    // The buttons for a whole batch belong to a batch only, and this dialog is run for a single
    // drawing.
    EXPECT_FALSE(Child<QPushButton>(f, "OkToAll")->isVisibleTo(&f));
    EXPECT_FALSE(Child<QPushButton>(f, "CancelAll")->isVisibleTo(&f));
    Child<QCheckBox>(f, "SmoothBox")->click();
    EXPECT_TRUE(smooth->isVisibleTo(&f));
    Type(smooth, "25");
    EXPECT_TRUE(gap->isVisibleTo(&f));
    Type(gap, "0.5");
    Type(Child<QLineEdit>(f, "SeamEdit"), "-2");
    // Clicked while it can still be seen: turning SeparateBox off on the next line hides it
    // together with the two number fields.
    Child<QCheckBox>(f, "MultiBox")->click();
    Child<QCheckBox>(f, "SeparateBox")->click();
    for (const char* name : {"GapEdit", "SeamEdit", "MultiBox"})
      EXPECT_FALSE(Child<QWidget>(f, name)->isVisibleTo(&f)) << name;
    Child<QCheckBox>(f, "TextNameBox")->click();
    Child<QCheckBox>(f, "FileNameBox")->click();
    Press(f, "OK");
  });
  EXPECT_EQ(RunDXFPrefDialog("P.DXF", false, -1), mrOk);
  EXPECT_EQ(dxfUseSmoothAngle.get(), 1);
  EXPECT_DOUBLE_EQ(importSmoothAngle.get(), 25);
  EXPECT_EQ(importSeparateShapes.get(), 0);
  // The gap, seam and multi-colour choices were hidden when OK was pressed, yet they are stored as
  // entered.
  EXPECT_NEAR(importMaxGap.get(), 0.5, 1e-9);
  EXPECT_NEAR(importClipSeam.get(), -2, 1e-9);
  EXPECT_EQ(importMultiColourShapes.get(), 1);
  EXPECT_EQ(dxfTextAsPanelName.get(), 1);
  EXPECT_EQ(importNameFromFile.get(), 1);
}

TEST_F(DXFPrefsTest, AnAngleOutOfRangeKeepsTheFocusAndOkWaitsForAValidOne) {
  dxfUseSmoothAngle.set(1);
  importSmoothAngle.set(10);
  AnswerPrefs([](Form& f) {
    // The window needs to be active and its events handled before moving the focus has its real
    // effect.
    f.activateWindow();
    QApplication::processEvents();
    QLineEdit* smooth = Child<QLineEdit>(f, "SmoothEdit");
    smooth->setFocus();
    Type(smooth, "70");
    // Queued before the focus moves, because the message is modal and appears during that very
    // call.
    uitest::AnswerMessage("70 outside range");
    Child<QLineEdit>(f, "GapEdit")->setFocus();
    EXPECT_EQ(f.focusWidget(), smooth);
    // Entered again so that OK certainly meets 70, whatever the refusal left in the field.
    Type(smooth, "70");
    uitest::AnswerMessage("70 outside range");
    Press(f, "OK");
    // No result means that the dialog is still open and waiting for a valid angle.
    EXPECT_EQ(f.ModalResult(), mrNone);
    Type(smooth, "59");
    Press(f, "OK");
  });
  EXPECT_EQ(RunDXFPrefDialog("A.DXF", false, -1), mrOk);
  EXPECT_DOUBLE_EQ(importSmoothAngle.get(), 59);
  // One message for the focus change and one for OK; a third would mean that a single refusal is
  // reported twice or that 59 is refused.
  EXPECT_EQ(uitest::ShownMessages().size(), 2u);
}

TEST_F(DXFPrefsTest, SixDecimalsOnlyWhileTheGapAndSeamAreShownOrRead) {
  // Each row leaves the dialog by another way, and the setting for decimals must come back on all
  // of them. The "refused" rows first try a button with a bad gap and then cancel.
  struct Case {
    const char* path;
    bool batch;
    int result;
    bool okToAll, cancelAll;
  } cases[] = {
      {"OK", false, mrOk, false, false},
      {"Cancel", false, mrCancel, false, false},
      {"CancelAll", true, mrCancel, false, true},
      {"OkToAll", true, mrOk, true, false},
      {"ViewLayers", false, mrYes, false, false},
      {"refused OK", false, mrCancel, false, false},
      {"refused OkToAll", true, mrCancel, false, false},
  };
  for (const Case& c : cases) {
    // The rows for OkToAll and CancelAll leave these set, so they are cleared for the next row.
    ImportOkToAll = ImportCancelToAll = false;
    // With two decimals the gap would read 0.12, and storing that text would lose the rest of
    // 0.123456.
    Decimals.set(2);
    importSeparateShapes.set(1);
    importMaxGap.set(0.123456);
    DXFUnits.set(1);
    AnswerPrefs([&c](Form& f) {
      EXPECT_EQ(Child<QLineEdit>(f, "GapEdit")->text().toStdString(), "0.123456mm") << c.path;
      // Already back to two while the dialog is still open: six decimals apply only during the
      // filling of the fields.
      EXPECT_EQ(Decimals.get(), 2) << c.path;
      // Changes the units from 1 to 0, so that Cancel has something to restore and the other ways
      // out have something to keep.
      Child<QComboBox>(f, "UnitList")->setCurrentIndex(0);
      std::string path = c.path;
      if (path.rfind("refused ", 0) == 0) {
        Type(Child<QLineEdit>(f, "GapEdit"), "20");
        uitest::AnswerMessage("outside range");
        // Cuts off "refused ", which is 8 characters long: "refused OkToAll" presses OkToAll.
        Press(f, path.substr(8).c_str());
        EXPECT_EQ(f.ModalResult(), mrNone) << c.path;
        path = "Cancel";
      }
      Press(f, path.c_str());
    });
    EXPECT_EQ(RunDXFPrefDialog("D.DXF", c.batch, -1), c.result) << c.path;
    EXPECT_EQ(Decimals.get(), 2) << c.path;
    EXPECT_EQ(ImportOkToAll, c.okToAll) << c.path;
    EXPECT_EQ(ImportCancelToAll, c.cancelAll) << c.path;
    EXPECT_EQ(DXFUnits.get(), c.result == mrCancel ? 1 : 0) << c.path;
    EXPECT_NEAR(importMaxGap.get(), 0.123456, 1e-9) << c.path;
  }
}

TEST_F(DXFPrefsTest, OkToAllShowsTheDialogsOnceAndLaterDrawingsKeepTheirLayers) {
  const std::string ab =
      LayerTable({{0, "A"}, {0, "B"}}) + Entities(Square("A", 0, 0, 10) + Square("B", 100, 0, 10));
  uitest::Answer(
      [](Form& f) {
        Child<QListWidget>(f, "CheckListBox1")->item(1)->setCheckState(Qt::Unchecked);
        Press(f, "OK");
      },
      "TlayerDXFPreviewDia");
  AnswerPrefs([](Form& f) {
    EXPECT_TRUE(Child<QPushButton>(f, "OkToAll")->isVisibleTo(&f));
    Press(f, "OkToAll");
  });
  EXPECT_TRUE(ReadDXFDrawing(ab, "1.DXF", true));
  // B was unticked, so only the square on A becomes a panel.
  EXPECT_EQ(CountPanels(), 1);
  // The same layers: the same choice, without asking.
  EXPECT_TRUE(ReadDXFDrawing(ab, "2.DXF", true));
  EXPECT_EQ(CountPanels(), 2);
  // Other layers are taken as a fresh list would take them, not by their place in the list.
  EXPECT_TRUE(ReadDXFDrawing(LayerTable({{0, "C"}, {0, "D"}}) +
                                 Entities(Square("C", 0, 0, 10) + Square("D", 100, 0, 10)),
                             "3.DXF", true));
  // The count runs on over the drawings: 2 so far, plus both C and D. Had the untick gone by
  // position, D would be missing and the count would be 3.
  EXPECT_EQ(CountPanels(), 4);
  EXPECT_EQ(ShownClasses(), (std::vector<std::string>{"TlayerDXFPreviewDia", "TDXFPrefDia4"}));
}

TEST_F(DXFPrefsTest, ViewLayersShowsThePreviewAgainAndCancelAllEndsTheBatch) {
  // The answers are used in the order queued: preview, preferences, then both again because of
  // ViewLayers.
  AnswerPreview();
  AnswerPrefs([](Form& f) { Press(f, "ViewLayers"); });
  AnswerPreview("Cancel"); // its result does not count
  AnswerPrefs([](Form& f) { Press(f, "CancelAll"); });
  const std::string text = Entities(Square("0", 0, 0, 10));
  EXPECT_FALSE(ReadDXFDrawing(text, "1.DXF", true));
  // CancelAll has ended the batch, so this drawing is refused without showing a window; no answer
  // is left for one.
  EXPECT_FALSE(ReadDXFDrawing(text, "2.DXF", true));
  EXPECT_EQ(NestList, nullptr);
  EXPECT_EQ(ShownClasses(), (std::vector<std::string>{"TlayerDXFPreviewDia", "TDXFPrefDia4",
                                                      "TlayerDXFPreviewDia", "TDXFPrefDia4"}));
}

TEST_F(DXFPrefsTest, TheHelpPrintsOverSeveralPages) {
  const std::vector<std::string>& lines = DXFHelpLines();
  ASSERT_EQ(lines.size(), 124u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1] + " " + lines[2], "There are 2 ways to read DXF files depending upon whether "
                                       "\"SEPARATE CLOSED SHAPES\" is ON or OFF.");

  QPrinter& printer = HelpPrintDialog().printer;
  // The printer belongs to the shared print dialog and outlives this test, so its settings are
  // kept here and put back at the end.
  const QPrinter::OutputFormat format = printer.outputFormat();
  const QString file = printer.outputFileName();
  const QPageLayout page = printer.pageLayout();
  // Absolute: the print dialog takes a relative name from the home folder.
  const std::string pdf =
      std::filesystem::absolute(uitest::TestOutputDir() + "/dxfhelp.pdf").string();
  // A file from an earlier run could otherwise pass for this one's output.
  std::filesystem::remove(pdf);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(platform::ToQString(pdf));
  // A small page, so that the 124 lines need several of them.
  printer.setPageSize(QPageSize(QSizeF(100, 60), QPageSize::Millimeter));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

  // The three answers nest: Help opens the help window from inside this one, and Print opens the
  // print dialog from inside that. This answer goes on to Cancel only when both have closed.
  AnswerPrefs([](Form& f) {
    Press(f, "Help");
    Press(f, "Cancel");
  });
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "dxfHelpDia");
        QString text = Child<QPlainTextEdit>(f, "Memo1")->toPlainText();
        for (const char* heading :
             {"IF \"SEPARATE CLOSED SHAPES\" is OFF :", "IF \"SEPARATE CLOSED SHAPES\" is ON :",
              "\"SEPARATE CLOSED SHAPES\" ON OR OFF :", "PROBLEMS (with closed shapes) :",
              "RECOMMENDATIONS (with closed shapes) :", "Tolvenrand"})
          EXPECT_TRUE(text.contains(heading)) << heading;
        Press(f, "Print");
        Press(f, "OK");
      },
      "TdxfHelpDia");
  uitest::Answer([](Form& f) { static_cast<ThpPrintDia&>(f).OK->click(); }, "ThpPrintDia");
  EXPECT_EQ(RunDXFPrefDialog("H.DXF", false, -1), mrCancel);
  // Nothing left over proves that each of the three windows really opened.
  EXPECT_EQ(uitest::PendingAnswers(), 0u);

  std::ifstream in(pdf, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  int pages = 0;
  // The line break in the search text keeps the "/Type /Pages" node of the PDF page tree from
  // being counted as a page.
  for (size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
       at = bytes.find("/Type /Page\n", at + 1))
    ++pages;
  // 12 points in printer pixels: at 300 dots per inch, 12 * 300 / 72 = 50.
  const int fontHeight = static_cast<int>(std::lround(12.0 * printer.resolution() / 72.0));
  const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  std::vector<PrintedLine> layout = HelpPrintLayout(124, fontHeight, pageHeight);
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  EXPECT_GT(pages, 2);
  // Pages in the layout count from zero, hence the + 1 on the page of the last line.
  EXPECT_EQ(pages, layout.back().page + 1);

  printer.setOutputFormat(format);
  printer.setOutputFileName(file);
  printer.setPageLayout(page);
}

} // namespace
