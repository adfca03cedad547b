/*
 * Feeds short cutter texts to the Eastman reader and checks what lands in the nest: curve ends,
 * pen styles, panel numbers and colours. Most tests pass a string straight to ReadEastmanText and
 * then inspect NestList, while DispatchEntry goes through a file on disk, the dialog and
 * ReadEastmanFile. The tests steer the reader through the shared EastmanSettings and the
 * replaceable EastmanDialog. Where one test reads twice it empties NestList in between, because
 * the checks count from the head of the nest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "panels/import/ImportEastman.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/ui/Form.h"

namespace {

class EastmanTest : public ReaderSettingsTest<EastmanImportSettings, EastmanSettings,
                                              EastmanDialogRoutine, EastmanDialog> {};

// Direction matters here: a curve running from b to a does not match, so a caller that accepts
// both directions has to ask twice.
bool SameEnds(const Curve* c, const Point2D& a, const Point2D& b) {
  return Equal2DTol(c->startPoint, a, 1e-9) && Equal2DTol(c->endPoint, b, 1e-9);
}

// A closed square as one cut segment.
std::string Square(double x, double side) {
  // The cast drops fractions, so positions and sides must be whole numbers.
  auto p = [](double a, double b) {
    return std::to_string(static_cast<int>(a)) + " " + std::to_string(static_cast<int>(b));
  };
  // The first corner is repeated at the end to close the outline, so five points give four sides.
  // Continuation lines start with a space.
  return "<SEGA " + p(x, 0) + "\n " + p(x + side, 0) + "\n " + p(x + side, side) + "\n " +
         p(x, side) + "\n " + p(x, 0) + "\n";
}

TEST_F(EastmanTest, PointText) {
  struct Case {
    const char* line;
    bool reads;
    Point2D p;
  } cases[] = {
      {"<SEGP X12.5 Y40", true, {12.5, 40}},
      {"<SEGP X-12.5 Y40", true, {-12.5, 40}}, // the sign is kept
      {" X12.5 Y-40", true, {12.5, -40}},
      {"<PNC 3.5", true, {3.5, 0}},
      {"<SEGA .5 7", true, {0.5, 7}},
      {" X1.2.3 Y4", true, {0, 4}}, // a value that does not read is 0
      {"no numbers", true, {0, 0}},
      {"", false, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Starting from 9 shows that the parser writes both coordinates itself, even for the empty
    // line, where it returns false and still leaves 0, 0.
    Point2D p{9, 9};
    EXPECT_EQ(ParseEastmanPoint(c.line, p), c.reads);
    EXPECT_EQ(p.x, c.p.x);
    EXPECT_EQ(p.y, c.p.y);
  }
}

TEST_F(EastmanTest, PanelRecordsNumberTheirPanels) {
  const std::string file = "HEADER\n<PANO>12\n" + Square(0, 100) + "<PANO>13\n" + Square(200, 100);
  ReadEastmanText(file);
  // With separation on, no curve may be left waiting once the text is read.
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->panelNumber, 12);
  EXPECT_EQ(panels[1]->panelNumber, 13);
  EXPECT_EQ(panels[0]->panelKind, OrdinaryPanel);
  KillPanelList(NestList);

  // Without separation every curve waits for the end of the file and its last label.
  EastmanSettings.separateShapes = false;
  ReadEastmanText(file);
  panels = Panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0]->panelNumber, 13);
  EXPECT_EQ(panels[0]->colour, BluePanelColour);
  // Two squares of four sides share the one panel, and label 13 has replaced 12.
  EXPECT_EQ(Curves(panels[0]).size(), 8u);
}

TEST_F(EastmanTest, NotchesSegmentsAndUnits) {
  EastmanSettings.separateShapes = false;
  // This shift explains the second case: the 4 mm segment from x 10 to 14 is expected at 7 to 11.
  EastmanSettings.shiftNotches = 3;
  struct Case {
    const char* name;
    int units;
    std::string text;
    // Start and end of each curve, and its pen style.
    std::vector<std::pair<Point2D, Point2D>> lines;
    // Runs parallel to lines: pens[i] belongs to lines[i].
    std::vector<uint8_t> pens;
  } cases[] = {
      {"notch in cm",
       1,
       "<PNC X100 Y50\n",
       {{{995, 500}, {1005, 500}}, {{1000, 495}, {1000, 505}}},
       {PenCut, PenCut}},
      {"short plotted segment moves back",
       0,
       "<SEGP X10 Y0\n X14 Y0\n",
       {{{7, 0}, {11, 0}}},
       {PenCut}},
      {"a 7 mm segment stays, plotted",
       0,
       "<SEGP X10 Y0\n X17 Y0\n",
       {{{10, 0}, {17, 0}}},
       {PenPlot}},
      {"inches", 2, "<SEGA 1 0\n 2 0\n", {{{25.4, 0}, {50.8, 0}}}, {PenCut}},
      {"a record line ends a segment and is read",
       0,
       "<SEGA 0 0\n 10 0\n<PNC 50 50\n",
       {{{0, 0}, {10, 0}}, {{45, 50}, {55, 50}}, {{50, 45}, {50, 55}}},
       {PenCut, PenCut, PenCut}},
      {"an empty line ends a segment", 0, "<SEGA 0 0\n\n 10 0\n", {}, {}},
      {"a plotted segment broken at a corner",
       0,
       "<SEGP 0 0\n 10 0\n 10 10\n",
       {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}},
       {PenPlot, PenPlot}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EastmanSettings.units = c.units;
    ReadEastmanText(c.text);
    // The empty-line case yields no curves and may leave no panel, so a null head counts as an
    // empty list.
    std::vector<Curve*> curves = NestList ? Curves(NestList) : std::vector<Curve*>{};
    ASSERT_EQ(curves.size(), c.lines.size());
    // The blue panel may hold its lines in another order or direction.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      auto [a, b] = c.lines[i];
      int found = 0;
      for (Curve* curve : curves) {
        bool forward = SameEnds(curve, a, b), backward = SameEnds(curve, b, a);
        if (forward || backward) {
          ++found;
          EXPECT_EQ(curve->penStyle, c.pens[i]) << i;
        }
      }
      // Exactly one match per expected line, together with the equal sizes above, rules out both
      // missing and doubled curves.
      EXPECT_EQ(found, 1) << i;
    }
    KillPanelList(NestList);
  }
}

TEST_F(EastmanTest, DispatchEntry) {
  // In the test's own output folder: runs of other checkouts side by side must not share it.
  auto dir = std::filesystem::path(uitest::TestOutputDir()) / "eastman_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "CUT.TXT").string();
  // The unnamed stream closes at the end of this statement, so the text is on disk before it is
  // opened for reading. The label line ends in CR LF, the others in LF.
  std::ofstream(path) << "<PANO>4\r\n" << Square(0, 50);
  ImportRequest request{path, ".TXT", false};

  EastmanDialog = [](const ImportRequest&) { return platform::mrCancel; };
  // The caller opens the file before ReadEastmanFile and closes it afterwards, so the second run
  // has to open it again.
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_FALSE(ReadEastmanFile(request));
  CloseTxtFile();
  EXPECT_EQ(NestList, nullptr);

  EastmanDialog = [](const ImportRequest&) { return platform::mrOk; };
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_TRUE(ReadEastmanFile(request));
  CloseTxtFile();
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->panelNumber, 4);
  std::filesystem::remove_all(dir);
}

TEST_F(EastmanTest, BadInputImportsWithoutHarm) {
  // Mixes good records with a label that is not a number, so the damage falls on notches, short
  // segments and labels alike.
  const std::string fixture = "<PANO>12\n" + Square(0, 100) +
                              "<PNC X50 Y50\n<SEGP X10 Y0\n X14 Y0\n<PANO>x\n" + Square(300, 100);
  // Drawn from the characters of real records, so a damaged copy can still resemble a valid one.
  const std::string letters = "<PANOSEGPANC>XY-.0123456789 \n";
  ExpectHarmlessReads(DamagedCopies(fixture, 7, letters, 5), EastmanSettings.separateShapes,
                      [](const std::string& in) { ReadEastmanText(in); });
}

} // namespace
