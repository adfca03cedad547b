/*
 * Runs small plotter texts through ReadVerarovText and checks the panels and curves that end up in
 * the global NestList. The result also depends on the global VerarovSettings, chiefly units and
 * separateShapes, so tests set these before reading. A test that checks several imports in turn
 * frees NestList between them, which keeps its counts to one text. The dispatch test goes through
 * a real file and the VerarovDialog hook instead, and the scale and point parsers are also called
 * directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/ImportVerarov.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/ui/Form.h"

namespace {

// The second and fourth arguments are the global objects themselves, not types, so the base is
// bound to the same settings and dialog hook that the tests change.
class VerarovTest : public ReaderSettingsTest<VerarovImportSettings, VerarovSettings,
                                              VerarovDialogRoutine, VerarovDialog> {};

// A closed square cut with tool 3, between pen-up lines.
std::string Square(double x, double side) {
  // std::to_string writes six decimals, so 100 becomes "100.000000" and anything finer than a
  // millionth is lost.
  auto p = [](double a, double b) {
    return std::to_string(a) + " " + std::to_string(b) + " acut\n";
  };
  // The first point is reached with the pen up and repeated at the end, which gives four cut
  // edges. The closing penup keeps the move to a following square from drawing.
  return "1 penup\n" + p(x, 0) + "3 pendown\n" + p(x + side, 0) + p(x + side, side) + p(x, side) +
         p(x, 0) + "3 penup\n";
}

// Direction does not matter, but the pen must match exactly.
bool HasLine(const std::vector<Curve*>& curves, Point2D a, Point2D b, uint8_t pen) {
  for (const Curve* c : curves) {
    bool forward = Equal2DTol(c->startPoint, a, 1e-9) && Equal2DTol(c->endPoint, b, 1e-9);
    bool backward = Equal2DTol(c->startPoint, b, 1e-9) && Equal2DTol(c->endPoint, a, 1e-9);
    if ((forward || backward) && c->penStyle == pen) return true;
  }
  return false;
}

// Separation is off so that the lines stay together in NestList. In the scale case, inches give
// 25.4 / 2.0 = 12.7 for x and 25.4 / 0.5 = 50.8 for y, so point 1 1 lands on (12.7, 50.8). Cases
// that start with the pen down draw from the origin, and a first point of 0 0 must add no line of
// zero length.
TEST_F(VerarovTest, PenLinesAndToolsMakeLines) {
  VerarovSettings.separateShapes = false;
  struct Case {
    const char* name;
    int units;
    std::string text;
    std::vector<std::pair<Point2D, Point2D>> lines;
    uint8_t pen;
  } cases[] = {
      {"plot tool, broken at the corner",
       0,
       "1 pendown\n0 0 acut\n100 0 acut\n100 100 acut\n1 penup\n",
       {{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}},
       PenPlot},
      {"cut tool",
       0,
       "3 pendown\n0 0 acut\n100 0 acut\n100 100 acut\n3 penup\n",
       {{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}},
       PenCut},
      {"points with the pen up move the start",
       0,
       "1 penup\n5 5 acut\n7 -2 acut\n2 pendown\n17 -2 acut\n",
       {{{7, -2}, {17, -2}}},
       PenPlot},
      {"scale comments and inches",
       1,
       "/* xscale: 2.0  YSCALE:0.5 */\n1 penup\n1 1 acut\n1 pendown\n2 1 acut\n",
       {{{12.7, 50.8}, {25.4, 50.8}}},
       PenPlot},
      {"a scale of nothing is ignored",
       0,
       "/* XSCALE:0.000001 */\n1 pendown\n10 0 acut\n",
       {{{0, 0}, {10, 0}}},
       PenPlot},
      {"other lines are ignored",
       0,
       "1 pendown \n10 0 acut \nacut\n1 pendown\n10 0 acut\n",
       {{{0, 0}, {10, 0}}},
       PenPlot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VerarovSettings.units = c.units;
    ReadVerarovText(c.text);
    EXPECT_EQ(ImportCurves, nullptr);
    ASSERT_NE(NestList, nullptr);
    auto curves = Curves(NestList);
    // HasLine only finds expected lines; the count is what catches extra ones.
    EXPECT_EQ(curves.size(), c.lines.size());
    for (const auto& [a, b] : c.lines)
      EXPECT_TRUE(HasLine(curves, a, b, c.pen)) << a.x << "," << a.y << " " << b.x << "," << b.y;
    KillPanelList(NestList);
  }
}

// The factor becomes the unit divided by the number found, whatever surrounds it: 25.4 / 0.5 =
// 50.8 for "X.5".
TEST_F(VerarovTest, ScaleRule) {
  double factor = 1;
  ParseVerarovScale(factor, 25.4, "2.0*/");
  EXPECT_DOUBLE_EQ(factor, 12.7);
  ParseVerarovScale(factor, 25.4, "X.5");
  EXPECT_DOUBLE_EQ(factor, 50.8);
  // Zero cannot be a divisor, so the factor keeps the 50.8 from the call before; the order of
  // these calls matters.
  ParseVerarovScale(factor, 25.4, "0");
  EXPECT_DOUBLE_EQ(factor, 50.8);
  Point2D p;
  EXPECT_TRUE(ParseVerarovPoint("-12.5 40 acut", p));
  EXPECT_EQ(p.x, -12.5);
  EXPECT_EQ(p.y, 40);
  EXPECT_FALSE(ParseVerarovPoint("acut", p));
}

TEST_F(VerarovTest, ObjectsEndByCommentAndWithTheFile) {
  // With separation on, every object becomes panels numbered by its comment; what follows the
  // last end-of-object comment is finished with the file, not dropped.
  const std::string file = Square(0, 100) + "/* End Of Object # 7 */\n" + Square(200, 100) +
                           "/*ENDOFOBJECT#8*/\n" + Square(400, 100);
  // The two end comments differ in case and spacing, and both must be recognised.
  ReadVerarovText(file);
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  // Stops the test here on a wrong count, since the lines below index three panels.
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[0]->panelNumber, 7);
  EXPECT_EQ(panels[1]->panelNumber, 8);
  EXPECT_NE(panels[2]->panelNumber, 8);
  for (Panel2D* p : panels)
    EXPECT_EQ(p->panelKind, OrdinaryPanel);
  KillPanelList(NestList);

  // A file without such comments is one object.
  ReadVerarovText(Square(0, 100) + Square(200, 100));
  EXPECT_EQ(Panels().size(), 2u);
  KillPanelList(NestList);

  // Without separation the comments end nothing: one blue panel at the end.
  VerarovSettings.separateShapes = false;
  ReadVerarovText(file);
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(NestList->colour, BluePanelColour);
  // Three squares of four edges each.
  EXPECT_EQ(Curves(NestList).size(), 12u);
}

TEST_F(VerarovTest, DispatchEntry) {
  // In the test's own output folder: runs of other checkouts side by side must not share it.
  auto dir = std::filesystem::path(uitest::TestOutputDir()) / "verarov_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "CUT.UC").string();
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before it is opened for reading.
  std::ofstream(path) << Square(0, 50);
  ImportRequest request{path, ".UC", false};

  // Cancelling must return false and leave no panel behind.
  VerarovDialog = [](const ImportRequest&) { return platform::mrCancel; };
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_FALSE(ReadVerarovFile(request));
  CloseTxtFile();
  EXPECT_EQ(NestList, nullptr);

  // With no dialog set, the import goes ahead without asking. The file is opened again so that
  // reading starts from its first line.
  VerarovDialog = nullptr;
  ASSERT_TRUE(ResetFileChecked(path, true));
  EXPECT_TRUE(ReadVerarovFile(request));
  CloseTxtFile();
  EXPECT_EQ(Panels().size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST_F(VerarovTest, CutFromAFarPointEnds) {
  // Inches a hundred million miles out: the point just past a crossing rounds back onto the
  // outline, and the pieces of the path cut there must not be cut again for ever.
  VerarovSettings.units = 1;
  // 188889888000 inches is about 4.8e12 after scaling by 25.4, where neighbouring doubles lie
  // about 0.001 apart, so a smaller step along the path can vanish in rounding.
  ReadVerarovText("3 pendown\n188889888000 8888898880 acut\n0 1 acut\n"
                  "188889888000 8888898880 acut\n0 88000 acut\n");
  EXPECT_EQ(ImportCurves, nullptr);
  size_t curves = 0;
  for (Panel2D* p : Panels())
    curves += Curves(p).size();
  // The text draws just four lines; the loose limit shows that cutting stopped without fixing the
  // exact number of pieces.
  EXPECT_LT(curves, 100u);
  KillPanelList(NestList);
}

TEST_F(VerarovTest, BadInputImportsWithoutHarm) {
  // The last end comment has no number after its #, so even the undamaged text holds an incomplete
  // field.
  const std::string fixture = "/* XSCALE: 2 YSCALE: 3 */\n" + Square(0, 100) +
                              "/* ENDOFOBJECT#1 */\n" + Square(300, 100) + "/* ENDOFOBJECT# */\n";
  // These characters come from the format's own words, numbers and comment signs, so text built
  // from them can still resemble real lines.
  const std::string letters = "/*acutpendownupXSCALE:#0123456789 \n-.";
  ExpectHarmlessReads(DamagedCopies(fixture, 9, letters, 3), VerarovSettings.separateShapes,
                      [](const std::string& in) { ReadVerarovText(in); });
}

} // namespace
