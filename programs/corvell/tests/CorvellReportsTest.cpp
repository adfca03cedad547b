// The spinnaker program's Print, Preferences and Bug Report commands as a user chooses them
// in its window: the dimensions report with the mould area and its print read back from a
// PDF, the offsets report's title, the problem report written and read back, and the colour
// preferences re-fitting the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "design/DesignView.h"
#include "design/ProblemReport.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "layout/tests/PrintedReport.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "spinnaker/SpinGirths.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinProblemReport.h"
#include "spinnaker/SpinReports.h"
#include "testing/FixtureBytes.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "core/DisplayPrefsForms.h"
#include "layout/DesignReportsForm.h"
#include <QAction>
#include <QMenu>
#include <QString>

namespace {

using namespace corvelltest;

std::vector<std::string> MemoLines(TReportForm& f) {
  std::vector<std::string> lines;
  for (const QString& l : f.memo->toPlainText().split('\n'))
    lines.push_back(platform::FromQString(l));
  return lines;
}

class CorvellReports : public CorvellProgram {};

// Print > Dimensions marks the dimensions report as the last one prepared and shows the
// spinnaker's report with the mould area the window measures; its Print > Print goes to the
// printer, here a PDF that poppler's pdftotext reads back line by line.
TEST_F(CorvellReports, PrintDimensionsShowsTheSpinnakersReportAndPrintsIt) {
  const std::string sample = StartOnSample();
  std::vector<std::string> shown;
  const std::string pdf = folder_ + "/dimensions.pdf";
  ReportPdfPath = pdf;
  uitest::Answer(
      [&](platform::Form& f) {
        auto& d = dynamic_cast<TPrintDim&>(f);
        shown = MemoLines(d);
        d.Print2Click();
        f.SetModalResult(platform::mrCancel);
      },
      "TPrintDim");
  viewScreen().Click("Dimensions2");
  ReportPdfPath.clear();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(PanelLayout.dimensionsReported);
  ASSERT_GT(shown.size(), 7u);
  EXPECT_EQ("Program    : Spinnaker   Created : " + GetVersionDate(), shown[1]);
  EXPECT_EQ("Mould file : " + sample, shown[2]);
  EXPECT_EQ("mould area = " + RealToStr(1, GetMouldArea()) + " sq.m", shown[4]);
  EXPECT_EQ(PrintDimensionValue("Luff", LengthUnit.get(), Decimals.get(), Spinnaker.Luff),
            shown[6]);

  layouttest::ExpectPrintedAs(pdf, shown, static_cast<char>(DegreeChar.get()));
}

// Print > Offsets is offered once there are panels; it names the spinnaker by its path, or
// "not named" while it is untitled, and the dimensions report is no longer the last one.
TEST_F(CorvellReports, PrintOffsetsNeedsPanelsAndNamesTheSpinnaker) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  auto offered = [&w] {
    emit w.menus.at("Print1")->aboutToShow();
    return w.items.at("Offsets1")->isEnabled();
  };
  EXPECT_FALSE(offered());
  LayoutCodePref.set(12);
  {
    TakeTheDefaults defaults;
    w.Click("New1");
  }
  ASSERT_NE(nullptr, PanelLayout.panels);
  EXPECT_TRUE(offered());
  auto title = [&w] {
    std::vector<std::string> shown;
    uitest::Answer(
        [&](platform::Form& f) {
          shown = MemoLines(dynamic_cast<TPrintOff&>(f));
          f.SetModalResult(platform::mrCancel);
        },
        "TPrintOff");
    w.Click("Offsets1");
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_GT(shown.size(), 6u);
    return shown.size() > 6 ? shown[2] + " | " + shown[6] : std::string();
  };
  PanelLayout.dimensionsReported = true;
  EXPECT_EQ("Mould file : " + sample + " | " +
                "Turnovers :   butt= " + FormatOffsetValue(PanelLayout.turnovers.luffOuter) +
                "   foot= " + FormatOffsetValue(PanelLayout.turnovers.footOuter) +
                "   leech= " + FormatOffsetValue(PanelLayout.turnovers.leechOuter),
            title());
  EXPECT_FALSE(PanelLayout.dimensionsReported);
  SpinState.docStatus.untitled = 1;
  EXPECT_EQ(0u, title().find("Mould file : not named | "));
}

// About > Bug Report writes the spinnaker program's report; with the diagnostics on it is
// read back instead, and the spinnaker read is untitled, so Save asks for a name.
TEST_F(CorvellReports, BugReportWritesTheSpinnakerAndReadsItBackUntitled) {
  const std::string sample = StartOnSample();
  TviewScreen& w = viewScreen();
  const double luff = Spinnaker.Luff;
  uitest::AnswerMessage("This will create a file");
  uitest::AnswerMessage("The following file has been created : ");
  w.Click("BugReport");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  const testsupport::Bytes file = testsupport::ReadFileBytes(BugReportPath());
  ASSERT_GT(file.size(), 106u);
  EXPECT_EQ(SpinReportKind, file[2] | file[3] << 8);

  Spinnaker.Luff = luff + 500;
  SetDebugOn(true);
  uitest::AnswerMessage("read it", platform::mrYes);
  for (const char* step : {"reading sail"})
    uitest::AnswerMessage(step);
  for (const std::string& text : ServiceReportTexts(true))
    uitest::AnswerMessage(text.substr(0, 20));
  w.Click("BugReport");
  SetDebugOn(false);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_DOUBLE_EQ(luff, Spinnaker.Luff);
  EXPECT_EQ(1, SpinState.docStatus.untitled);
  EXPECT_EQ(Prefix + "untitled", w.windowTitle().toStdString());
  EXPECT_TRUE(DesignView.ready);
  // Save is Save As on an untitled spinnaker: the sample is not overwritten.
  MarkDesignModified();
  uitest::AnswerCancel();
  w.Click("Save");
  EXPECT_EQ("TNestFileDialog", uitest::Shown().back().className);
}

// File > Preferences runs the colour preferences with the spinnaker's captions; OK fits the
// view to the drawing area again.
TEST_F(CorvellReports, PreferencesOkFitsTheViewAgain) {
  StartOnSample();
  const ViewRec fitted = DesignView.view;
  DesignView.view.a11 *= 3;
  DesignView.view.a22 *= 3;
  std::string luff, leech;
  uitest::Answer(
      [&](platform::Form& f) {
        auto& d = dynamic_cast<TColorPrefDia&>(f);
        luff = d.luff->text().toStdString();
        leech = d.leech->text().toStdString();
        d.OK->click();
      },
      "TColorPrefDia");
  viewScreen().Click("ColorPref");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("luff color", luff);
  EXPECT_EQ("leech color", leech);
  EXPECT_DOUBLE_EQ(fitted.a11, DesignView.view.a11);
  EXPECT_DOUBLE_EQ(fitted.a22, DesignView.view.a22);
  EXPECT_TRUE(DesignView.ready);
}

} // namespace
