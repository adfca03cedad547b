/*
 * Checks the dimensions report and the offsets report as lists of text lines, and the printing of
 * such lines on pages. Whole reports are compared with golden files, one for each length unit, and
 * single lines are checked where a rule is to be seen in the test itself. The reports read the
 * sail, the panels and the display preferences from global state, so a test sets these before it
 * asks for the lines. The printing test goes through a real PDF and needs pdftotext on the
 * machine.
 */
#include <gtest/gtest.h>

#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/PrefDisplay.h"
#include "core/PrefPlot.h"
#include "layout/DesignReports.h"
#include "layout/DesignReportsForm.h"
#include "layout/Develop.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelOffsets.h"
#include "layout/tests/GoldenLines.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::StripPanel;

namespace {

void ExpectGolden(const std::vector<std::string>& lines, const std::string& name) {
  layouttest::ExpectGoldenLines(lines, "layout/tests/data", name);
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Fixes what would make report lines differ between runs: the clock, the percent display and the
// decimals. LengthUnit is not set here, so a test that expects lengths must set it itself.
class DesignReportsTest : public ::testing::Test {
protected:
  // The clock is saved in the initializer list, before the body replaces it; the destructor puts
  // it back for the tests that follow.
  DesignReportsTest() : old(ReportClock) {
    uitest::ResetModalDriver();
    ReportClock = [] { return ReportStamp{"17/12/2026", "01:02:03"}; };
    PercentDisplay.set(0);
    Decimals.set(1);
  }
  ~DesignReportsTest() override {
    ReportClock = old;
    // An answer still waiting means that a dialog the test expected was never shown.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  std::function<ReportStamp()> old;
};

// A code for LengthUnit with the ending that names the golden file of that unit.
struct Unit {
  int code;
  const char* name;
};
const Unit Units[] = {{0, "mm"}, {1, "cm"}, {4, "in"}};

TEST_F(DesignReportsTest, TheDimensionsOfTheDefaultJib) {
  sailtest::DefaultSailOfType(SailTypeJib);
  for (const Unit& u : Units) {
    LengthUnit.set(static_cast<int16_t>(u.code));
    const std::vector<std::string> lines = DimensionsReportLines("", 12.3456, 45.4, 88.6, 20.2);
    ExpectGolden(lines, std::string("dimensions-jib-") + u.name + ".txt");
    EXPECT_EQ("Mould file : not named", lines[2]);
    EXPECT_TRUE(Has(lines, "Leech Hollow"));
    // The two blanks after the word pick out the heading of the batten table, so another line that
    // merely mentions a batten does not count.
    EXPECT_FALSE(Has(lines, "Batten  "));
  }
}

TEST_F(DesignReportsTest, BattensAreListedAndTheLeechHollowIsLeftOut) {
  sailtest::DefaultSailOfType(SailTypeMain);
  LengthUnit.set(0);
  Sail.battenCount = 2;
  // The batten records are used from index 1, and they lie at 0.3 and 0.6.
  for (int k = 1; k <= 2; ++k) {
    Sail.battens[k] = BattenRec{};
    Sail.battens[k].leechPos = Sail.battens[k].luffPos = 0.3 * k;
    Sail.battens[k].length = 1000;
    Sail.battens[k].roach = 50;
    Sail.battens[k].inUse = 1;
  }
  // Position mode 2 makes the report give this batten by its angle, where the other one shows its
  // luff position.
  Sail.battens[2].posMode = 2;
  Sail.battens[2].angle = 87.5;
  // With the flag set and the points at 0 the luff has no curve, which the report states as zero
  // under Mast-Bend.
  Sail.curves[SlotLuff].straightFlag = 1;
  for (int i = 0; i < Sail.curves[SlotLuff].count; ++i)
    Sail.curves[SlotLuff].points[i].y = 0;
  const std::vector<std::string> lines = DimensionsReportLines("/tmp/MAIN.QVR", 10, 1, 2, 3);
  EXPECT_EQ("Mould file : /tmp/MAIN.QVR", lines[2]);
  EXPECT_TRUE(
      Has(lines, "Batten        Leech          Roach         Length          Angle/Luff Pos."));
  EXPECT_FALSE(Has(lines, "Leech Hollow"));
  // Numbered from the last record: batten 1 is the upper one, given by its angle.
  auto at = std::find(lines.begin(), lines.end(),
                      "Batten        Leech          Roach         Length          Angle/Luff Pos.");
  ASSERT_NE(lines.end(), at);
  // Positions are printed from the other end: record 2 at 0.6 becomes 40.00% and is listed first,
  // record 1 at 0.3 becomes 70.00%. The roach of 50 on a length of 1000 gives 5.00%.
  EXPECT_EQ("1             40.00%          5.00%         1000mm   87.5 to luff", *(at + 1));
  EXPECT_EQ("2             70.00%          5.00%         1000mm    70.00% pos.", *(at + 2));
  auto bend = std::find(lines.begin(), lines.end(), "Mast-Bend");
  ASSERT_NE(lines.end(), bend);
  EXPECT_EQ("     zero", *(bend + 1));
}

// Two panels of a flat sail: a cross-cut panel with a sagging bottom seam, eyelets and a
// labelled batten, and a radial head panel with a straight bottom and a left round.
void OffsetsFixture() {
  Panel3D* cross = StripPanel({5, 5, 0, 0.2, 0, 1}, Group(KindCrossCut));
  for (int i = 2; i <= 4; ++i)
    BottomPt(cross, i).surface.point.y -= 20;
  // The seam has to sag before this call, since the flat outline is developed from the surface
  // points.
  FlattenPanel(cross);
  cross->number = 1;
  cross->fabricWidth = 1000;
  cross->allowances[AllowBottomOuter] = 15;
  // Middle point of the five on the bottom row. The marks are placed from it in flat coordinates,
  // where y grows from the top row to the bottom row, so taking 100 from y moves a mark into the
  // panel.
  const Point2D f = BottomPt(cross, 3).flat;
  AddPanelMark(cross, 0, {}, 0, 0, 0, 0, 0, 0, 0, {f.x, f.y - 100});
  AddPanelMark(cross, 0, {}, 0, 0, 0, 0, 0, 0, 0, {f.x + 250, f.y - 100});
  AddPanelMark(cross, 0, {}, 0, 0, 0, 0, 0, 0, 0, {f.x + 400, f.y - 100});
  AddPanelMark(cross, 1, {}, 1, 0, 0, 0, 0, 0, 0, {f.x, f.y - 50});
  AddPanelMark(cross, 3, {}, 0, 2, 0, 0, 0, 0, 0, {f.x + 100, f.y - 50});
  Panel3D* head = StripPanel({3, 3, 0.2, 0.4, 0, 1}, Group(KindRadialHead));
  FlattenPanel(head);
  head->number = 2;
  head->fabricWidth = 1000;
  head->bottomStraight = 1;
  // The count has to agree with the array allocated on the next line.
  head->leftRoundCount = 3;
  head->leftRound = NewRoundPointArray(3);
  for (int k = 0; k < 3; ++k)
    head->leftRound[k].flat = {-5.0 * k, 10.0 * k};
  // Exactly one inch, so that the report in inches shows 1.00 for the luff.
  PanelLayout.turnovers.luffOuter = 25.4;
}

TEST_F(DesignReportsTest, TheOffsetsOfTwoPanels) {
  sailtest::PlaneModel plane{1000, 1000};
  // The plane must be bound before the fixture runs, because the strips take their points from the
  // current sail surface.
  sailtest::BoundModel bound(plane);
  OffsetsFixture();
  OffsetPrefs prefs;
  prefs.number = 5;
  // OffsetsReportLines gets no preferences as an argument; it reads the stored ones, so a change
  // counts only once it is written.
  WriteOffsetPrefs(prefs);
  for (const Unit& u : Units) {
    LengthUnit.set(static_cast<int16_t>(u.code));
    ExpectGolden(OffsetsReportLines("not named"), std::string("offsets-") + u.name + ".txt");
  }
  LengthUnit.set(4);
  const std::vector<std::string> lines = OffsetsReportLines("not named");
  EXPECT_EQ("All units in DECIMAL INCHES", lines[4]);
  // Foot and leech keep the 20 mm they start with: 20 / 25.4 = 0.787, printed as 0.79.
  EXPECT_EQ("Turnovers :   luff= 1.00   foot= 0.79   leech= 0.79   head= 0.00", lines[6]);
  // Without the end pairs and the X positions the table is the end pair and the offsets.
  prefs.endsAsPairs = prefs.xPositions = false;
  WriteOffsetPrefs(prefs);
  LengthUnit.set(0);
  ExpectGolden(OffsetsReportLines("not named"), "offsets-plain-mm.txt");
}

TEST_F(DesignReportsTest, TheOffsetsReportNeedsPanels) {
  // No panel has been made, so the call has to return before it opens a form.
  ShowOffsetsReport("not named"); // a shown form would find no answer
  EXPECT_TRUE(uitest::Shown().empty());
}

// Printed to a PDF and read back by poppler's pdftotext: every line in order, the pages
// broken by the line height, the first page one line shorter.
TEST_F(DesignReportsTest, PrintingBreaksPagesByTheLineHeight) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 150; ++i)
    lines.push_back("line " + std::to_string(i));
  // The process number keeps test runs that share the output directory from writing over each
  // other's files.
  const std::string base = uitest::TestOutputDir() + "/report-" + std::to_string(::getpid());
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(base + ".pdf"));
  const int pages = PrintReportLines(printer, lines);
  ASSERT_GE(pages, 2);
  const std::string command = "pdftotext -layout '" + base + ".pdf' '" + base + ".txt'";
  ASSERT_EQ(0, std::system(command.c_str())) << "pdftotext (poppler-utils) is needed";
  std::ifstream in(base + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::vector<std::string>> onPage(1);
  std::string line;
  for (char c : text.str()) {
    // pdftotext ends each page with a form feed, so an empty page is left after the last one; the
    // loop further down removes it.
    if (c == '\f') {
      onPage.emplace_back();
    } else if (c == '\n') {
      // The -layout option turns the left margin into blanks. They are cut off, and lines with
      // nothing else are dropped.
      const size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) onPage.back().push_back(line.substr(start));
      line.clear();
    } else {
      line += c;
    }
  }
  while (!onPage.empty() && onPage.back().empty())
    onPage.pop_back();
  // Together with the check for at least two pages this makes onPage[1] below valid.
  ASSERT_EQ(static_cast<size_t>(pages), onPage.size());
  std::vector<std::string> all;
  for (const auto& p : onPage)
    all.insert(all.end(), p.begin(), p.end());
  // Comparing the joined pages shows that no line is lost, repeated or moved where a page breaks.
  EXPECT_EQ(lines, all);
  // This holds only if the second page is full. With N lines on a full page the first two take 2N
  // - 1, so 150 lines are enough up to N = 75.
  EXPECT_EQ(onPage[0].size() + 1, onPage[1].size());
  // Reached only if no ASSERT failed; otherwise the PDF and the text stay in the output directory.
  std::filesystem::remove(base + ".pdf");
  std::filesystem::remove(base + ".txt");
}

} // namespace
