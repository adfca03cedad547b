// The spinnaker's dimensions report against golden texts typed from its layout, and its steps
// of the offsets report on a real layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/PrefDisplay.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "layout/tests/GoldenLines.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinDimensDia.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinReports.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"

namespace {

using layouttest::JoinedLines;

void ExpectGolden(const std::vector<std::string>& lines, const std::string& name) {
  layouttest::ExpectGoldenLines(lines, "spinnaker/tests/data", name);
}

// Fixes what would make the report text vary between runs: the clock, the program title, the
// degree character, the units and the decimals. The constructor's initialisers copy the old clock,
// title and degree character before the body overwrites them, and the destructor puts those three
// back.
class SpinReports : public ::testing::Test {
protected:
  SpinReports() : clock_(ReportClock), title_(DesignProgramTitle), degree_(DegreeChar.get()) {
    uitest::ResetModalDriver();
    DegreeChar.set(248);
    // A constant stamp in place of the real clock keeps the golden texts the same on any day.
    ReportClock = [] { return ReportStamp{"17/12/2026", "01:02:03"}; };
    DesignProgramTitle = "Spinnaker";
    PercentDisplay.set(0);
    Decimals.set(1);
    LengthUnit.set(0);
  }
  ~SpinReports() override {
    ReportClock = clock_;
    DesignProgramTitle = title_;
    DegreeChar.set(degree_);
    // Every scripted answer must have been used by the end of the test, so a dialog that was
    // expected but did not open is reported here.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }

  // Lays out the spinnaker from the state of having no layout. Scripted dialogs must be installed
  // before the call, because the build may ask the user.
  void Build(uint8_t code) {
    Layout.layoutCode = NoLayoutCode;
    sailtest::MessageLog log;
    BuildSpinLayout(code);
  }

  spintest::CorvellSet corvell;
  std::function<ReportStamp()> clock_;
  std::string title_;
  uint8_t degree_;
};

// The default spinnaker (two chord sectors, no lower girth, a foot round of nothing) in three
// units, and with three sectors, the lower girth and a foot round in centimetres.
TEST_F(SpinReports, TheDimensionsReportOfTheDefaultSpinnaker) {
  const struct {
    int unit;
    const char* golden;
  } units[] = {{0, "dimensions-mm.txt"}, {2, "dimensions-m.txt"}, {4, "dimensions-in.txt"}};
  // The spinnaker and the area of 53.16 stay the same through the loop, so the three goldens
  // differ through the unit alone.
  for (const auto& u : units) {
    LengthUnit.set(static_cast<int16_t>(u.unit));
    ExpectGolden(SpinDimensionsReportLines("", 53.16), u.golden);
  }
  SetChordSectors(Spinnaker, 0);
  Spinnaker.headShape.L2 = 0.3;
  Spinnaker.UseLowerGirth = 1;
  Spinnaker.LowerGirth = 6543.21;
  // Heights other than 0 at both ends give the foot round a shape to print, where the default
  // prints "zero".
  Spinnaker.FootRound.points[0].y = 0.05;
  Spinnaker.FootRound.points[1] = {1, 0.125};
  LengthUnit.set(1);
  Decimals.set(2);
  ExpectGolden(SpinDimensionsReportLines("/loft/BIG.SPN", 53.16), "dimensions-three-arcs-cm.txt");
}

// The lines the settings change, looked at one by one.
TEST_F(SpinReports, TheDimensionsLinesFollowTheSettings) {
  // Returns the line that follows the first line equal to the title. A missing title fails the
  // test and yields an empty string, so the read past the end never happens.
  auto after = [](const std::vector<std::string>& lines, const std::string& title) {
    auto at = std::find(lines.begin(), lines.end(), title);
    EXPECT_NE(lines.end(), at) << title;
    return at == lines.end() || at + 1 == lines.end() ? std::string() : *(at + 1);
  };
  std::vector<std::string> lines = SpinDimensionsReportLines("", 1);
  EXPECT_EQ("Mould file : not named", lines[2]);
  EXPECT_EQ("mould area = 1.0 sq.m", lines[4]);
  // With the lower girth off an empty line follows the head rotation. Once UseLowerGirth is set
  // below, the girth line takes that place.
  EXPECT_EQ("", after(lines, "Head Rotation    = 10" + std::string(1, char(DegreeChar.get()))));
  EXPECT_EQ("     zero", after(lines, "Foot Round"));
  // One percentage for each chord sector: the default spinnaker has two, each half of the chord.
  EXPECT_EQ("  length      50.0%     50.0%", after(lines, "Mid Chord"));
  // Only the heights are cleared; the points remain. A curve with points but no height must still
  // print as "zero".
  for (int i = 0; i < Spinnaker.LowerCentreShape.count; ++i)
    Spinnaker.LowerCentreShape.points[i].y = 0;
  Spinnaker.UseLowerGirth = 1;
  lines = SpinDimensionsReportLines("", 1);
  EXPECT_EQ("     zero", after(lines, "Lower Butt"));
  EXPECT_EQ("Lower Girth      = 6000mm",
            after(lines, "Head Rotation    = 10" + std::string(1, char(DegreeChar.get()))));
}

// The rows of a panel block: their "Y" line and the end pair line before it, if any.
struct RowLines {
  // The Y lines are kept as text so that a test can count their fields and measure their width,
  // while pair lines and X lines are only counted.
  std::vector<std::string> y;
  int pairs = 0;
  int xs = 0;
};

// Every block of the kind's title in the report, from "panel No." to the next empty line.
std::vector<RowLines> Blocks(const std::vector<std::string>& lines, const std::string& title) {
  // A single pass with two pieces of state: whether the current kind is the wanted one, and the
  // block last opened. A block collects lines until the next "panel No. " line or the title of
  // another kind.
  std::vector<RowLines> blocks;
  bool inKind = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Every kind title has to be recognised here, not just the wanted one, because a different
    // title is what switches collecting off. With "RADIAL-HEAD" wanted, "RADIAL-CLEW" sets inKind
    // to false.
    if (l == "CROSS-CUT" || l == "FAN-CUT" || l == "VERTICAL-CUT" || l.rfind("RADIAL-", 0) == 0)
      inKind = l == title;
    if (!inKind) continue;
    if (l.rfind("panel No. ", 0) == 0)
      blocks.emplace_back();
    else if (blocks.empty())
      continue;
    else if (l.rfind("Y", 0) == 0)
      blocks.back().y.push_back(l);
    else if (l.rfind("X", 0) == 0)
      ++blocks.back().xs;
    else if (l.rfind("(X= ", 0) == 0)
      ++blocks.back().pairs;
  }
  return blocks;
}

// Drops the leading letter and splits the rest at white space, so "Y  0.0  12.5" gives "0.0" and
// "12.5". The line must not be empty, since substr(1) would throw.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line.substr(1));
  std::vector<std::string> out;
  for (std::string f; in >> f;)
    out.push_back(f);
  return out;
}

// Head panels take the "Head offsets" group whatever the "Offsets" group says; the others
// keep it. No battens are ever listed, and the turnovers line names the butt.
TEST_F(SpinReports, HeadPanelsAreListedByTheHeadOffsetsGroup) {
  // The two groups get opposite or different values (5 against 7 offsets, X positions on against
  // off), so a head panel listed by the wrong group cannot pass by chance.
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;
  Build(3);
  OffsetPrefs prefs;
  prefs.number = 5;
  prefs.xPositions = true;
  prefs.endsAsPairs = true;
  prefs.headNumber = 7;
  prefs.headXPositions = false;
  prefs.headYMode = 1;
  // The report call takes only a file name, so the settings have to be stored before it runs.
  WriteOffsetPrefs(prefs);
  std::vector<std::string> lines = OffsetsReportLines("not named");
  std::vector<RowLines> head = Blocks(lines, "RADIAL-HEAD");
  ASSERT_FALSE(head.empty());
  for (const RowLines& b : head) {
    EXPECT_EQ(0, b.xs);
    for (const std::string& y : b.y) {
      const std::vector<std::string> f = Fields(y);
      ASSERT_EQ(7u, f.size()) << y;
      // In this mode the row itself starts and ends at 0.0, and a separate pair line stands before
      // it.
      EXPECT_EQ("0.0", f.front()) << y;
      EXPECT_EQ("0.0", f.back()) << y;
      // Seven columns of 8 characters make 56, and the letter Y is counted within that width.
      EXPECT_EQ(8u * 7, y.size()) << "8-character columns: " << y;
    }
    EXPECT_EQ(b.y.size(), size_t(b.pairs)) << "an end pair before each row";
  }
  // The clew panels show that the general group still holds: 5 offsets, not the head's 7.
  for (const RowLines& b : Blocks(lines, "RADIAL-CLEW"))
    for (const std::string& y : b.y)
      EXPECT_EQ(5u, Fields(y).size()) << y;
  EXPECT_EQ(std::string::npos, JoinedLines(lines).find("Battens :"));

  // Mode 2 drops the pair lines for the head although endsAsPairs is still true in the general
  // group, and each Y row now has its own X line.
  prefs.headYMode = 2;
  prefs.headXPositions = true;
  WriteOffsetPrefs(prefs);
  lines = OffsetsReportLines("not named");
  head = Blocks(lines, "RADIAL-HEAD");
  ASSERT_FALSE(head.empty());
  for (const RowLines& b : head) {
    EXPECT_EQ(0, b.pairs);
    EXPECT_EQ(b.y.size(), size_t(b.xs));
  }
}

TEST_F(SpinReports, TheTurnoversLineNamesTheButtFootAndLeech) {
  // The turnovers are held in millimetres whatever unit is shown: 25.4 prints as 2.54 in
  // centimetres and 1.00 in inches, and 12 / 25.4 = 0.472 prints as 0.47. Decimals stays at 1
  // throughout, yet centimetres and inches get two places.
  PanelLayout.turnovers.luffOuter = 25.4;
  PanelLayout.turnovers.footOuter = 12;
  PanelLayout.turnovers.leechOuter = 30;
  // The head turnover has a value of its own so that it would show if it were printed; the
  // expected lines leave it out.
  PanelLayout.turnovers.headOuter = 7;
  const struct {
    int unit;
    const char* line;
  } cases[] = {{0, "Turnovers :   butt= 25.4   foot= 12.0   leech= 30.0"},
               {1, "Turnovers :   butt= 2.54   foot= 1.20   leech= 3.00"},
               {4, "Turnovers :   butt= 1.00   foot= 0.47   leech= 1.18"}};
  for (const auto& c : cases) {
    LengthUnit.set(static_cast<int16_t>(c.unit));
    std::vector<std::string> lines;
    PrintTurnoverLine(lines);
    EXPECT_EQ(std::vector<std::string>{c.line}, lines);
  }
}

} // namespace
