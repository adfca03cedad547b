#include <string>

#include "PlotFixture.h"
#include "plotting/PlotFrame.h"
#include "plotting/StrokeFont.h"

namespace {

using StrokeFontTest = PlotFixture;

TEST(StrokeFontTable, TheQuotedRowsDecodeAsGiven) {
  struct Row {
    int code;
    const char* glyph;
  };
  const Row rows[] = {
      {'!', "MWRFRT RRYQZR[SZRY"},
      {'"', "JZNFNM RVFVM"},
      {'A', "I[RFJ[ RRFZ[ RMTWT"},
      {'0', "H\\QFNGLJKOKRLWNZQ[S[VZXWYRYOXJVGSFQF"},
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

} // namespace
