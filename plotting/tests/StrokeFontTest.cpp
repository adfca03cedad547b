#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlotFixture.h"
#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "panels/StrokeFont.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotterInfo.h"
#include "testing/PanelBuilders.h"

namespace {

using StrokeFontTest = PlotFixture;

TEST(StrokeFontTable, TheQuotedRowsDecodeAsGiven) {
  struct Row {
    int code;
    const char* glyph;
  };
  const Row rows[] = {
      {'!', "MWRFRT RRYQZR[SZRY"},           {'"', "JZNFNM RVFVM"},
      {'A', "I[RFJ[ RRFZ[ RMTWT"},           {'0', "H\\QFNGLJKOKRLWNZQ[S[VZXWYRYOXJVGSFQF"},
      {127, "KYQFOGNINKOMQNSNUMVKVIUGSFQF"},
  };
  for (const Row& r : rows) {
    int index = r.code == 127 ? HersheyGlyphCount - 1 : r.code - '!';
    EXPECT_STREQ(r.glyph, HersheyGlyphs[index]) << r.code;
  }
  // "!" is a stroke from (0, -12) to (0, 2), then the dot's loop.
  auto strokes = HersheyStrokes('!');
  ASSERT_EQ(2u, strokes.size());
  EXPECT_EQ(0, strokes[0][0].x);
  EXPECT_EQ(-12, strokes[0][0].y);
  EXPECT_EQ(2, strokes[0][1].y);
}

TEST(StrokeFontTable, HexFontFoldsCaseAndHasADefault) {
  EXPECT_EQ(HexStrokes('A').size(), HexStrokes('a').size());
  EXPECT_EQ(HexStrokes('a')[0][1].x, HexStrokes('A')[0][1].x);
  // "A": a two-segment stroke from (-5, -5), then the bar from (3, -1) to (-3, -1).
  auto a = HexStrokes('A');
  ASSERT_EQ(2u, a.size());
  EXPECT_EQ(3u, a[0].size());
  EXPECT_EQ(3, a[1][0].x);
  EXPECT_EQ(-3, a[1][1].x);
  EXPECT_EQ(HexStrokes('#').size(), HexStrokes('%').size());
  EXPECT_TRUE(HexStrokes(' ').empty());
}

// The moves of a text plotted to the pen list, as x positions of each glyph's first move.
std::vector<double> GlyphStarts() {
  std::vector<double> xs;
  for (PlotItem* p = PlotPenList; p; p = p->next)
    if (p->kind == PlotKindMove) xs.push_back(p->target.x);
  return xs;
}

TEST_F(StrokeFontTest, LeadingZeroIsDroppedAndMinusXMirrors) {
  MachineType.set(6); // hex font
  FabricWidth.set(1000);
  PenLift.set(0);
  NegativeXOption.set(0);
  BeginFrame(1, 1, "", 0, 1000);
  PlotText(nullptr, "0", {100, 100}, 0, 10, {1, 0});
  EXPECT_EQ(nullptr, PlotPenList);
  PlotText(nullptr, "012", {100, 100}, 0, 10, {1, 0});
  std::vector<double> twelve = GlyphStarts();
  KillPlotList(PlotPenList);
  BeginFrame(1, 1, "", 0, 1000);
  PlotText(nullptr, "12", {95, 100}, 0, 10, {1, 0}); // where "12" of "012" sits
  EXPECT_EQ(twelve, GlyphStarts());
  KillPlotList(PlotPenList);
  // With "-ve X" the machine's glyphs are mirrored along the text.
  BeginFrame(1, 1, "", 0, 1000);
  PlotGlyph(nullptr, {100, 100}, '1', 0, {10, 0});
  double plain = PlotPenList->target.x;
  KillPlotList(PlotPenList);
  NegativeXOption.set(1);
  BeginFrame(1, 1, "", 0, 1000);
  PlotGlyph(nullptr, {100, 100}, 'L', 0, {11, 0});
  double mirrored = PlotPenList->target.x;
  KillPlotList(PlotPenList);
  NegativeXOption.set(0);
  BeginFrame(1, 1, "", 0, 1000);
  PlotGlyph(nullptr, {100, 100}, 'L', 0, {11, 0});
  EXPECT_NEAR(200 - PlotPenList->target.x, mirrored, 1e-9);
  (void)plain;
}

// With the DXF output's line text set, the strokes go to the frame file as LINE entities in
// inches, each axis by its own scale, and none reaches the plot list.
TEST_F(StrokeFontTest, DxfLineTextWritesLines) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(uitest::TestOutputDir()) / "dxftext";
  fs::create_directories(dir);
  fs::remove(dir / "TEXT-1.DXF");
  DocPathSlot(18).set((dir / "TEXT").string());
  MachineType.set(10);
  AamaOutput.set(1);
  OutputXScale.set(1);
  OutputYScale.set(2);
  NegativeXOption.set(0);
  FabricWidth.set(1000);
  PenLift.set(0);
  PlotFrameWindow.rangeEnd = 1000;
  FileReading = true; // as after reading a file: the frame file is still written
  ASSERT_TRUE(BeginFrame(1, 1, "", 0, 1000));
  // The simplex "1" starts with a stroke from (-4, -8) to (-2, -9) in its own units.
  PlotGlyph(nullptr, {254, 254}, '1', 0, {21, 0});
  EXPECT_EQ(nullptr, PlotPenList);
  EXPECT_FALSE(BeginFrame(0, 2, "", 1000, 2000));
  std::ifstream in(dir / "TEXT-1.DXF", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  EXPECT_NE(std::string::npos, text.find("  0\nLINE\n  8\nDRAW\n 62\n5\n 10\n9.843\n 20\n20.512\n"
                                         " 11\n9.921\n 21\n20.591\n"))
      << text;
}

// A 200 mm square envelope, anticlockwise from the origin; its second side has the widest
// seam, so it carries the label.
Panel2D* SquareEnvelope(double side = 200) {
  Panel2D* p = testsupport::EnvelopePanel({{0, 0}, {side, 0}, {side, side}, {0, side}});
  p->panelNumber = 1;
  int i = 0;
  for (Curve* s = p->envelopeList; s; s = s->next, ++i)
    s->setOuterSeam(i == 1 ? 30 : 20);
  return p;
}

// The label's centre: the middle of the one stroke of the hex font's "1".
TEST_F(StrokeFontTest, PanelLabelsSitInTheSeamAtTheSideOrFromTheCorner) {
  MachineType.set(6);
  FabricWidth.set(1000);
  PenLift.set(0);
  NumberSeamedPanels.set(1);
  NumberSize.set(0);
  MoveNumbersInside.set(0);
  Panel2D* panel = SquareEnvelope();
  const double labelLength = 5.0 * GetPanelLabel(panel).size();
  struct Case {
    uint8_t corner;
    Point2D centre;
  };
  // In the seam's middle (15 mm in); at 0.2 of the side, or from where the label's band
  // meets the side before it.
  const Case cases[] = {{0, {185, 40}}, {1, {185, labelLength / 2}}};
  for (const Case& c : cases) {
    NumberInCorner.set(c.corner);
    KillPlotList(PlotPenList);
    BeginFrame(1, 1, "", 0, 1000);
    ASSERT_TRUE(PlotPanelLabel(nullptr, panel, 0));
    ASSERT_NE(nullptr, PlotPenList);
    ASSERT_NE(nullptr, PlotPenList->next);
    Point2D mid = Interpolate2D(PlotPenList->target, PlotPenList->next->target, 0.5);
    EXPECT_NEAR(c.centre.x, mid.x, 1e-9) << int(c.corner);
    EXPECT_NEAR(c.centre.y, mid.y, 1e-9) << int(c.corner);
  }
  KillPanelPtr(panel);
}

// Near the fabric's edge the label moves inside pen lift + 1 mm; a side of 10 mm or less
// gets no side label.
TEST_F(StrokeFontTest, LabelsKeepOffTheEdgeAndShortSidesGetNone) {
  MachineType.set(6);
  PenLift.set(0);
  NumberSeamedPanels.set(1);
  NumberSize.set(0);
  NumberInCorner.set(0);
  MoveNumbersInside.set(1);
  FabricWidth.set(40); // the side label would reach 42.5 mm
  Panel2D* panel = SquareEnvelope();
  BeginFrame(1, 1, "", 0, 1000);
  ASSERT_TRUE(PlotPanelLabel(nullptr, panel, 0));
  ASSERT_NE(nullptr, PlotPenList);
  EXPECT_NEAR(40 - 1 - 2.5, PlotPenList->target.y, 1e-9);
  KillPlotList(PlotPenList);
  KillPanelPtr(panel);
  FabricWidth.set(1000);
  panel = SquareEnvelope(10);
  BeginFrame(1, 1, "", 0, 1000);
  EXPECT_FALSE(PlotPanelLabel(nullptr, panel, 0));
  EXPECT_EQ(nullptr, PlotPenList);
  KillPanelPtr(panel);
}

} // namespace
