/*
 * Checks what the pattern drawing code puts on a canvas by reading back single pixels, counts
 * within a rectangle or whole images. The fixture builds three stacked strips, splits the middle
 * one, fills the bottom one and fixes the view, so a test can work out which pixel a point in
 * millimetres falls on. The display preferences and Pattern are global: the fixture saves the
 * preferences before changing them and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/pattern/PatternDraw.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternStrips.h"
#include "design/tests/PatternTestSupport.h"
#include "platform/ui/Canvas.h"
#include "testing/PanelBuilders.h"
#include "testing/PatternSail.h"

using namespace patterntest;

namespace {

constexpr int W = 240, H = 340;
constexpr uint32_t Background = 0xEEEEEE;
constexpr uint32_t Outline = 0x00AA00;

// The pattern of the dialog tests, drawn at 0.2 px per mm with the sail's base at y = 320.
class PatternDraw : public PatternTest {
protected:
  void SetUp() override {
    PatternTest::SetUp();
    // Saved before anything can fail, since TearDown runs even after a fatal failure in SetUp and
    // would otherwise store zeros. The order matches the fields of kept_.
    kept_ = {WindowColour.get(), LineColour.get(), ShowPanelNumbers.get(),
             DisplayPanelColours.get()};
    WindowColour.set(Background);
    LineColour.set(Outline);
    ShowPanelNumbers.set(0);
    DisplayPanelColours.set(0);
    testsupport::MakeStackedSail(3, 1000, 500);
    MakeStrips();
    ASSERT_TRUE(FitStrips());
    int32_t corners[4];
    testsupport::StripCorners(2, 3, corners);
    testsupport::FillWith(Strip(2), corners, 0);
    ASSERT_TRUE(testsupport::SplitAcross(Strip(2), 500, 500, 1000, 2));
    testsupport::StripCorners(1, 3, corners);
    testsupport::FillWith(Strip(1), corners, 4);
    Rebuild();
    InitView(&canvas, view);
    // Set after InitView so that these values stand. A point maps to x = 20 + 0.2 X and y = 320 -
    // 0.2 Y: strip 1 covers rows 220 to 320, strip 2 120 to 220 and strip 3 20 to 120, between
    // columns 20 and 220.
    view.originX = 20;
    view.originY = 320;
    view.a11 = view.a22 = 0.2;
  }
  void TearDown() override {
    WindowColour.set(kept_.window);
    LineColour.set(kept_.line);
    ShowPanelNumbers.set(kept_.numbers);
    DisplayPanelColours.set(kept_.colours);
    PatternTest::TearDown();
  }
  static PatternRegion* Strip(int k) {
    PatternRegion* r = Pattern.regions;
    for (int i = 1; r && i < k; ++i)
      r = r->next;
    return r;
  }
  void Draw(const PatternDrawOptions& options) {
    // Clears the canvas first, so that a second draw in one test shows no ink of the one before.
    canvas.SetBrushColor(Background);
    canvas.FillRect({0, 0, W, H});
    DrawPattern(&view, options);
  }
  // The split made the split line the selected interface: its markers only where asked.
  static PatternDrawOptions Whole(bool markers = false) {
    PatternDrawOptions o;
    o.drawRect = {0, 0, W, H};
    o.markers = markers;
    return o;
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        out.push_back(canvas.Pixel(x, y));
    return out;
  }
  int Count(uint32_t colour, const IntRect& r) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        n += canvas.Pixel(x, y) == colour;
    return n;
  }

  platform::Canvas canvas{W, H};
  ViewRec view;

private:
  struct {
    uint32_t window, line;
    uint8_t numbers, colours;
  } kept_{};
};

TEST_F(PatternDraw, OutlinesSplitLinesAndTheDrawingRectangle) {
  Draw(Whole());
  EXPECT_EQ(Outline, canvas.Pixel(20, 70));     // the bare top strip's left side
  EXPECT_EQ(Outline, canvas.Pixel(20, 270));    // a piece of the bottom strip
  EXPECT_EQ(0xFF0000u, canvas.Pixel(120, 170)); // the split line, blue over the pieces
  EXPECT_EQ(Background, canvas.Pixel(45, 170)); // inside a piece
  // Only the top strip meets a rectangle round it.
  PatternDrawOptions top = Whole();
  // Strip 3 ends at row 120, where strip 2 begins, so a rectangle ending at 110 leaves out both
  // lower strips.
  top.drawRect = {0, 0, W, 110};
  Draw(top);
  EXPECT_EQ(Outline, canvas.Pixel(20, 70));
  EXPECT_EQ(Background, canvas.Pixel(20, 270));
}

TEST_F(PatternDraw, TheCrossCutSeamsAreDotted) {
  // The strips' solid outlines run along the same rows as the seams and would hide the dots, so
  // the regions go first.
  KillAllRegions();
  KillPanelList(Pattern.crossCutPanels);
  Panel2D** link = &Pattern.crossCutPanels;
  for (int i = 0; i < 3; ++i) {
    const double y0 = i * 500.0, y1 = y0 + 500;
    *link = testsupport::EnvelopePanel({{0, y0}, {1000, y0}, {1000, y1}, {0, y1}});
    link = &(*link)->next;
  }
  Draw(Whole());
  const int row = 220; // the seam at 500 mm; the first panel's bottom is no seam
  // The row is 198 pixels wide, so a solid line would fail the upper bound.
  const int inked = Count(Outline, {21, row, 219, row + 1});
  EXPECT_GT(inked, 40);
  EXPECT_LT(inked, 160);
  EXPECT_GT(Count(Outline, {21, 120, 219, 121}), 40);
  // These rows hold the lowest 100 mm of the bottom panel, so neither its base at row 320 nor its
  // sides may be drawn.
  EXPECT_EQ(0, Count(Outline, {0, 300, W, H}));
}

TEST_F(PatternDraw, ColouredPiecesAreFilledAndLabelledInTheInverseColour) {
  DisplayPanelColours.set(1);
  ShowPanelNumbers.set(1);
  PatternBoundary* first = Strip(1)->pattern->pieces;
  first->coloured = 1;
  first->colour = 0x3366CC;
  // Four pieces of 250 mm are 50 px wide each: the first spans columns 20 to 70, and the box keeps
  // one pixel clear of its outline.
  const IntRect box{21, 221, 69, 319}; // the first piece of four across the bottom strip
  PatternDrawOptions dialog = Whole();
  dialog.cachePolygons = false;
  Draw(dialog);
  EXPECT_EQ(nullptr, first->screenPolygon);
  Draw(Whole());
  ASSERT_NE(nullptr, first->screenPolygon);
  EXPECT_GT(Count(0x3366CC, box), 1000);
  EXPECT_GT(Count(0x3366CC ^ 0xFFFFFF, box), 0);                   // its number
  EXPECT_GT(Count(Background ^ 0xFFFFFF, {71, 221, 119, 319}), 0); // the next piece's
  ShowPanelNumbers.set(0);
  Draw(Whole());
  EXPECT_EQ(0, Count(0x3366CC ^ 0xFFFFFF, box));
  EXPECT_EQ(0, Count(Background ^ 0xFFFFFF, {71, 221, 119, 319}));

  DropPieceScreenPolygons();
  EXPECT_EQ(nullptr, first->screenPolygon);
  // A rebuild frees the pieces with the polygons cached on them.
  Draw(Whole());
  Rebuild();
}

TEST_F(PatternDraw, MarkersAreDrawnInXorAndRemovedByDrawingThemAgain) {
  Draw(Whole());
  const std::vector<uint32_t> without = Pixels();
  Pattern.selectedRegion = Strip(3);
  // The line of a split is held by its first child, not by the split region.
  Pattern.selectedInterface = Strip(2)->firstChild;
  Draw(Whole(true));
  EXPECT_NE(without, Pixels());
  // XOR with the same shapes a second time restores each pixel, whatever lay beneath.
  DrawRegionMarkers(&view, Pattern.selectedRegion);
  DrawInterfaceMarkers(&view, Pattern.selectedInterface);
  EXPECT_EQ(without, Pixels());
}

TEST_F(PatternDraw, AMarkerOnTheOneBeforeIsLeftOut) {
  PatternRegion region;
  // At 0.2 px per mm the second point is 2 px from the first and gets no square; the third is 98
  // px further on and does. The last has key 0 and gets none.
  region.boundary = MakeBoundary({{{0, 0}, 1}, {{10, 0}, 2}, {{500, 0}, 3}, {{500, 500}, 0}});
  canvas.SetBrushColor(Background);
  canvas.FillRect({0, 0, W, H});
  DrawRegionMarkers(&view, &region);
  const std::vector<uint32_t> drawn = Pixels();
  canvas.FillRect({0, 0, W, H});
  DrawFocusSquare(&view, {0, 0});
  DrawFocusSquare(&view, {500, 0});
  EXPECT_EQ(drawn, Pixels());
  DisposeBoundary(region.boundary);
}

TEST_F(PatternDraw, ALabelLeansTowardsTheWiderEnd) {
  ShowPanelNumbers.set(1);
  // The share of the way from side 1-3 (length a) to side 2-4 (length b) is b / (a + b), pulled
  // back a quarter of its distance from the middle. For 200 and 800 that is 0.8 - (0.8 - 0.5) / 4
  // = 0.725, so x = 725; equal sides give 0.5.
  struct Case {
    std::vector<Corner> outline; // keys -1 to -4: the corners
    Point2D centre;              // where the label's ink is centred
  } cases[] = {
      // A rectangle: the middle.
      {{{{0, 0}, -1}, {{1000, 0}, -2}, {{1000, 500}, -4}, {{0, 500}, -3}}, {500, 250}},
      // Side -1 to -3 is 200 long, -2 to -4 800: t = 0.8 - 0.3 / 4.
      {{{{0, 300}, -1}, {{1000, 0}, -2}, {{1000, 800}, -4}, {{0, 500}, -3}}, {725, 400}},
  };
  for (const Case& c : cases) {
    PatternRec record;
    record.name = "";
    PatternBoundary* piece = MakeBoundary(c.outline);
    ASSERT_TRUE(GetBoundCorner(piece));
    piece->labelNumber = 8;
    canvas.SetBrushColor(Background);
    canvas.FillRect({0, 0, W, H});
    DrawRegionLabel(&view, &record, piece, Background);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (canvas.Pixel(x, y) == (Background ^ 0xFFFFFF)) {
          sx += x;
          sy += y;
          ++n;
        }
    ASSERT_GT(n, 0);
    IntPoint expected;
    // The mean of the inked pixels stands for the label's centre, here pixel (165, 240) for (725,
    // 400); the tolerance allows for a glyph's uneven ink.
    WorldToScreen(&view, c.centre, expected);
    EXPECT_NEAR(expected.x, sx / n, 2.5);
    EXPECT_NEAR(expected.y, sy / n, 2.5);
    DisposeBoundary(piece);
  }
}

} // namespace
