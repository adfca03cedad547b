/*
 * Checks the canvas by drawing on small pictures and reading the pixels back, singly through Pixel
 * or as a whole through CanvasImage. The expected colours come from three sources: fixed points at
 * the edges of a figure, a second canvas drawn another way, and PlainThinLine, which walks a line
 * one pixel at a time. The XOR tests start from noise or a flat colour, so that a pixel hit twice
 * differs from one hit once. Pen, brush and clip settings stay on a canvas between calls, so the
 * order of the setters matters within a test.
 */
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"

using namespace platform;

namespace {

// Canvas colours are 0xBBGGRR: Aqua, 0xFFFF00, has full blue and green and no red.
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Aqua = 0xFFFF00;

// A background in which every pixel differs from its neighbours, so that an XOR that misses
// or doubles a pixel shows.
void PaintNoise(Canvas& c) {
  // Writes to the image directly, past pen, brush and clip. Pixel (0,0) gets (0,0,0), its right
  // neighbour (37,5,1) and the one below it (11,53,1).
  QImage& image = CanvasImage(c);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x ^ y) & 0xFF));
}

// The far edges x2 and y2 are left out. Comparing the whole set with the expected one catches a
// stray colour as well as a missing one.
std::set<uint32_t> ColoursIn(const Canvas& c, int x1, int y1, int x2, int y2) {
  std::set<uint32_t> colours;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      colours.insert(c.Pixel(x, y));
  return colours;
}

// Compares the pictures only; pens, brushes and clips may differ.
bool SameImage(const Canvas& a, const Canvas& b) {
  return CanvasImage(a) == CanvasImage(b);
}

} // namespace

TEST(Canvas, ColoursKeepRedInTheLowByte) {
  Canvas c(20, 20);
  EXPECT_EQ(White, c.Pixel(5, 5)); // a new canvas is white
  c.SetBrushColor(Red);
  c.FillRect({0, 0, 10, 10});
  EXPECT_EQ(Red, c.Pixel(5, 5));
  EXPECT_EQ(qRgb(255, 0, 0), CanvasImage(c).pixel(5, 5));
  c.SetBrushColor(0x123456);
  c.FillRect({0, 0, 10, 10});
  // The low byte 0x56 is red, 0x34 green and 0x12 blue, while qRgb takes red first.
  EXPECT_EQ(qRgb(0x56, 0x34, 0x12), CanvasImage(c).pixel(5, 5));
  // Column 20 is the first one outside. The answer 0xFFFFFFFF has its top byte set, so it can't be
  // mistaken for a 24-bit colour such as White.
  EXPECT_EQ(0xFFFFFFFFu, c.Pixel(20, 0));
  EXPECT_EQ(0xFFFFFFFFu, c.Pixel(-1, 3));
}

TEST(Canvas, FiguresCoverTheirBoxLessTheFarEdges) {
  Canvas c(40, 40);
  c.SetBrushStyle(BrushStyle::Clear);
  c.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(Black, c.Pixel(10, 10));
  EXPECT_EQ(Black, c.Pixel(19, 19));
  EXPECT_EQ(Black, c.Pixel(19, 15));
  EXPECT_EQ(White, c.Pixel(20, 15));
  EXPECT_EQ(White, c.Pixel(15, 20));
  EXPECT_EQ(White, c.Pixel(15, 15)); // clear brush

  Canvas e(40, 40);
  e.SetBrushColor(Red);
  // The box spans columns 10 to 19 and rows 10 to 29, so row 20 is near its middle, where the
  // outline touches the left and right sides.
  e.Ellipse(10, 10, 20, 30);
  EXPECT_EQ(Black, e.Pixel(10, 20));
  EXPECT_EQ(Black, e.Pixel(19, 20));
  EXPECT_EQ(White, e.Pixel(20, 20));
  EXPECT_EQ(Red, e.Pixel(15, 20));
  EXPECT_EQ(White, e.Pixel(10, 10)); // the corners of the box stay out

  Canvas l(40, 40);
  l.MoveTo(5, 5);
  l.LineTo(15, 5);
  EXPECT_EQ(Black, l.Pixel(5, 5));
  EXPECT_EQ(Black, l.Pixel(14, 5));
  EXPECT_EQ(White, l.Pixel(15, 5)); // joined lines do not draw their common point twice
  // The pen stops at the end point although that pixel is not drawn; the next LineTo starts there
  // and draws it.
  EXPECT_EQ(15, l.PenPos().x);
}

TEST(Canvas, XorTwiceRestoresThePixels) {
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
  };
  // The sixth point repeats the first: Polyline needs it to come back to its start, while Polygon
  // is given only the first five.
  const ScreenPoint star[] = {{10, 50}, {70, 5}, {60, 75}, {5, 20}, {75, 30}, {10, 50}};
  std::vector<Case> cases = {
      {"dotted line",
       [](Canvas& c) {
         c.SetPenStyle(PenStyle::Dot);
         c.MoveTo(3, 7);
         c.LineTo(71, 60);
       }},
      {"wide line",
       [](Canvas& c) {
         c.SetPenWidth(5);
         c.MoveTo(10, 70);
         c.LineTo(60, 12);
       }},
      {"box of lines",
       [](Canvas& c) {
         c.MoveTo(10, 10);
         c.LineTo(50, 10);
         c.LineTo(50, 40);
         c.LineTo(10, 40);
         c.LineTo(10, 10);
       }},
      {"self-crossing polygon, solid brush", [&](Canvas& c) { c.Polygon(star, 5); }},
      {"polyline", [&](Canvas& c) { c.Polyline(star, 6); }},
      {"rectangle, clear brush",
       [](Canvas& c) {
         c.SetBrushStyle(BrushStyle::Clear);
         c.Rectangle(5, 5, 60, 45);
       }},
      {"ellipse, hatched opaque",
       [](Canvas& c) {
         c.SetBrushStyle(BrushStyle::DiagCross);
         c.SetBackgroundMode(BackgroundMode::Opaque);
         c.Ellipse(8, 4, 66, 70);
       }},
      {"inverting rectangle",
       [](Canvas& c) {
         c.SetPenMode(PenMode::Invert);
         c.Rectangle(20, 20, 50, 50);
       }},
  };
  // Each case runs twice on the same canvas. Its styles persist into the second run, and line
  // cases begin with MoveTo, so both runs draw the same pixels.
  for (const Case& k : cases) {
    Canvas before(80, 80);
    PaintNoise(before);
    Canvas c(80, 80);
    PaintNoise(c);
    c.SetPenColor(Aqua);
    c.SetBrushColor(0x3377AA);
    // Set before the case runs, so that a case can choose another mode, as the inverting rectangle
    // does.
    c.SetPenMode(PenMode::Xor);
    k.draw(c);
    // Without this check a figure that draws nothing at all would pass the test below.
    EXPECT_FALSE(SameImage(before, c)) << k.name << ": drew nothing";
    k.draw(c);
    EXPECT_TRUE(SameImage(before, c)) << k.name;
  }
}

// White XOR white is black, and a second hit would turn the pixel white again. Black at a corner
// thus means that just one of the two lines meeting there drew it: the line that starts there,
// since a line leaves out its end.
TEST(Canvas, XorBoxOfLinesChangesEveryCornerOnce) {
  Canvas c(30, 30);
  c.SetPenColor(White);
  c.SetPenMode(PenMode::Xor);
  c.MoveTo(5, 5);
  c.LineTo(20, 5);
  c.LineTo(20, 15);
  c.LineTo(5, 15);
  c.LineTo(5, 5);
  for (ScreenPoint p : {ScreenPoint{5, 5}, {20, 5}, {20, 15}, {5, 15}, {12, 5}, {20, 10}})
    EXPECT_EQ(Black, c.Pixel(p.x, p.y)) << p.x << "," << p.y;
  EXPECT_EQ(White, c.Pixel(12, 10));
}

TEST(Canvas, XorFillMatchesACopyFill) {
  // On black, XOR with a colour gives the colour: the XOR path must lay its hatch exactly
  // where a copy does, also at offsets that are not multiples of the hatch.
  Canvas copy(40, 40);
  Canvas xored(40, 40);
  for (Canvas* c : {&copy, &xored}) {
    // The black ground is laid before the XOR mode is set, so both canvases start from the same
    // picture.
    c->SetBrushColor(Black);
    c->FillRect({0, 0, 40, 40});
    c->SetPenColor(Aqua);
    c->SetBrushColor(0x00FF00);
    c->SetBrushStyle(BrushStyle::BDiagonal);
    c->SetBackgroundColor(Red);
    c->SetBackgroundMode(BackgroundMode::Opaque);
  }
  copy.Rectangle(3, 5, 33, 29);
  xored.SetPenMode(PenMode::Xor);
  xored.Rectangle(3, 5, 33, 29);
  EXPECT_TRUE(SameImage(copy, xored));
}

TEST(Canvas, ClipStopsDrawingOutside) {
  for (PenMode mode : {PenMode::Copy, PenMode::Xor}) {
    Canvas c(50, 50);
    // The clip lets through columns 10 to 29 and rows 10 to 19; its right and bottom edges are
    // outside.
    c.SetClipRect({10, 10, 30, 20});
    EXPECT_TRUE(c.HasClip());
    c.SetPenMode(mode);
    c.SetPenColor(Red);
    c.SetBrushColor(Red);
    c.Rectangle(0, 0, 50, 50);
    c.SetPenWidth(4);
    c.MoveTo(0, 25);
    c.LineTo(49, 5);
    c.SetBrushColor(Black);
    c.FillRect({0, 0, 50, 50});
    c.TextOut(0, 30, "Outside");
    // In the Xor round the red rectangle turns white into 0xFFFF00, and XOR with black would leave
    // that as it is. Finding only Black shows that FillRect overwrites whatever the pen mode.
    std::set<uint32_t> inside = ColoursIn(c, 10, 10, 30, 20);
    EXPECT_EQ(std::set<uint32_t>{Black}, inside);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x)
        if (x < 10 || x >= 30 || y < 10 || y >= 20) {
          ASSERT_EQ(White, c.Pixel(x, y)) << x << "," << y;
        }
    // With no clip set, ClipRect gives the whole canvas, and the fill reaches the corner that was
    // kept out before.
    c.ClearClip();
    EXPECT_EQ(0, c.ClipRect().left);
    EXPECT_EQ(50, c.ClipRect().right);
    c.FillRect({0, 0, 50, 50});
    EXPECT_EQ(Black, c.Pixel(0, 0));
  }
}

TEST(Canvas, HatchLeavesTheBackgroundBetweenItsLines) {
  for (BrushStyle style : {BrushStyle::BDiagonal, BrushStyle::Cross, BrushStyle::DiagCross}) {
    Canvas c(32, 32);
    c.SetBrushColor(Black);
    c.SetBrushStyle(style);
    EXPECT_EQ(BackgroundMode::Transparent, c.GetBackgroundMode()); // set by the brush
    c.FillRect({0, 0, 32, 16});
    c.SetBackgroundColor(Red);
    // Has to follow SetBrushStyle, which switches a hatch to Transparent. The upper half keeps
    // white between the lines, the lower half gets red there.
    c.SetBackgroundMode(BackgroundMode::Opaque);
    c.FillRect({0, 16, 32, 32});
    EXPECT_EQ((std::set<uint32_t>{Black, White}), ColoursIn(c, 0, 0, 32, 16));
    EXPECT_EQ((std::set<uint32_t>{Black, Red}), ColoursIn(c, 0, 16, 32, 32));
  }
  Canvas c(16, 16);
  c.SetBrushColor(Black);
  c.SetBrushStyle(BrushStyle::BDiagonal);
  c.FillRect({0, 0, 16, 16});
  // Back diagonal: lines rising from left to right.
  for (int x = 0; x < 15; ++x)
    if (c.Pixel(x + 1, 8) == Black) {
      // Row 9 lies below row 8, so a line that rises to the right through (x + 1, 8) also passes
      // (x, 9). The loop ends at 14 to keep x + 1 inside the canvas.
      EXPECT_EQ(Black, c.Pixel(x, 9)) << x;
    }
}

TEST(Canvas, PenStylesAndWidths) {
  Canvas c(100, 30);
  c.SetPenStyle(PenStyle::Dot);
  c.MoveTo(0, 5);
  c.LineTo(99, 5);
  // The range stops before column 99, the end point, which the line leaves white.
  std::set<uint32_t> dotted = ColoursIn(c, 0, 5, 99, 6);
  EXPECT_EQ((std::set<uint32_t>{Black, White}), dotted);

  c.SetBackgroundColor(Red);
  c.SetBackgroundMode(BackgroundMode::Opaque);
  c.SetPenStyle(PenStyle::Dash);
  c.MoveTo(0, 10);
  c.LineTo(99, 10);
  EXPECT_EQ((std::set<uint32_t>{Black, Red}), ColoursIn(c, 0, 10, 99, 11));

  // A clear pen leaves the gaps undrawn too, even though the background is still opaque red.
  c.SetPenStyle(PenStyle::Clear);
  c.MoveTo(0, 15);
  c.LineTo(99, 15);
  EXPECT_EQ(std::set<uint32_t>{White}, ColoursIn(c, 0, 15, 99, 16));

  c.SetPenStyle(PenStyle::Dash); // wider pens draw solid
  c.SetPenWidth(3);
  c.MoveTo(10, 23);
  c.LineTo(90, 23);
  // A width of 3 around row 23 covers rows 22 to 24. The background is still opaque red, so a dash
  // gap would show up as Red.
  EXPECT_EQ(std::set<uint32_t>{Black}, ColoursIn(c, 10, 22, 90, 25));
  EXPECT_EQ(White, c.Pixel(50, 20));
  EXPECT_EQ(White, c.Pixel(50, 26));
}

// A thin line pixel by pixel, as the canvas steps it: from its start, without its end, the
// style's runs counted along it, every pixel tested against the clip.
void PlainThinLine(std::vector<uint32_t>& px, int width, const ScreenRect& clip, int x0, int y0,
                   int x1, int y1, uint32_t pen, uint32_t background, bool opaque, PenMode mode,
                   const std::vector<int>& pattern) {
  // Stays 0 for an empty pattern, which means a solid line; {18, 6} gives 24.
  int period = 0;
  for (int run : pattern)
    period += run;
  auto plot = [&](int x, int y, uint32_t colour) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    uint32_t& p = px[size_t(y) * width + x];
    // Any mode other than Copy and Xor inverts and ignores the colour, so with an opaque
    // background the gaps are inverted like the dashes.
    p = mode == PenMode::Copy ? colour : mode == PenMode::Xor ? p ^ colour : p ^ 0xFFFFFF;
  };
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // The error term picks the next pixel. From (0,0) to (3,1) it starts at 2 and the walk plots
  // (0,0), (1,0) and (2,1), then stops at the end point without plotting it.
  int err = dx - dy, step = 0;
  for (int x = x0, y = y0; x != x1 || y != y1;) {
    bool on = true;
    if (period > 0) {
      // Even runs are drawn, odd runs are gaps. With {9, 3, 3, 3, 3, 3}, step 10 leaves 1 in run
      // 1, a gap, and step 12 leaves 0 in run 2, a dot. Since at is below the period, i stays
      // inside the pattern.
      int at = step % period;
      size_t i = 0;
      while (at >= pattern[i])
        at -= pattern[i++];
      on = i % 2 == 0;
    }
    // Counts clipped pixels too, so a clip does not shift the dashes.
    ++step;
    if (on)
      plot(x, y, pen);
    else if (opaque)
      plot(x, y, background);
    // Both tests use the value from before either update, so one step can move in x and y
    // together.
    int e2 = 2 * err;
    if (e2 > -dy) err -= dy, x += sx;
    if (e2 < dx) err += dx, y += sy;
  }
}

TEST(Canvas, ThinLinesMatchAPlainPixelWalk) {
  // Random lines in every mode and thin style, inside, across and outside the canvas and a
  // clip, over a noisy picture, against the same walk done pixel by pixel.
  const int w = 90, h = 70;
  Canvas c(w, h);
  PaintNoise(c);
  std::vector<uint32_t> want(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      want[size_t(y) * w + x] = c.Pixel(x, y);
  const std::pair<PenStyle, std::vector<int>> styles[] = {
      {PenStyle::Solid, {}}, {PenStyle::Dash, {18, 6}}, {PenStyle::DashDotDot, {9, 3, 3, 3, 3, 3}}};
  // The fixed seed gives the same lines on each run, so a failing line number can be reproduced.
  // The shift drops the low bits, which repeat quickly in such a generator.
  uint32_t seed = 12345;
  auto next = [&](int range) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 8) % uint32_t(range));
  };
  for (int k = 0; k < 1000; ++k) {
    const auto& [style, pattern] = styles[next(3)];
    const PenMode mode = static_cast<PenMode>(next(3));
    const uint32_t pen = static_cast<uint32_t>(next(0x1000000));
    const uint32_t background = static_cast<uint32_t>(next(0x1000000));
    const bool opaque = next(2) == 0;
    ScreenRect clip{0, 0, w, h};
    if (next(4) == 0) {
      // Left is 0 to 44 and right 45 to 89, top 0 to 34 and bottom 35 to 69, so the clip is never
      // empty.
      clip = {next(w / 2), next(h / 2), w / 2 + next(w / 2), h / 2 + next(h / 2)};
      c.SetClipRect(clip);
    } else {
      c.ClearClip();
    }
    c.SetPenStyle(style);
    c.SetPenMode(mode);
    c.SetPenColor(pen);
    c.SetBackgroundColor(background);
    c.SetBackgroundMode(opaque ? BackgroundMode::Opaque : BackgroundMode::Transparent);
    // Gives x from -20 to 109 and y from -20 to 89, up to 20 pixels beyond each side of the
    // canvas.
    const int x0 = next(w + 40) - 20, y0 = next(h + 40) - 20;
    const int x1 = next(w + 40) - 20, y1 = next(h + 40) - 20;
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
    // Neither picture is reset between lines, so Xor and Invert work on what earlier lines left.
    // The comparison stops at the first difference, because later lines would inherit it.
    PlainThinLine(want, w, clip, x0, y0, x1, y1, pen, background, opaque, mode, pattern);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(want[size_t(y) * w + x], c.Pixel(x, y))
            << "line " << k << " from " << x0 << "," << y0 << " to " << x1 << "," << y1 << " at "
            << x << "," << y;
  }
}

TEST(Canvas, TextIsDrawnInItsCell) {
  Canvas c(200, 60);
  c.SetFontName("Carlito");
  c.SetFontSize(12);
  int w1 = c.TextWidth("W");
  int w2 = c.TextWidth("WW");
  int h = c.TextHeight("W");
  EXPECT_GT(w1, 0);
  EXPECT_EQ(2 * w1, w2);
  EXPECT_GT(h, 12);
  c.SetFontSize(24);
  EXPECT_GT(c.TextWidth("W"), w1);
  // Back to the size at which w1, w2 and h were measured; the cells below depend on them.
  c.SetFontSize(12);

  c.SetFontColor(Red);
  c.SetBrushStyle(BrushStyle::Clear); // transparent text
  c.TextOut(10, 5, "WW");
  std::set<uint32_t> cell = ColoursIn(c, 10, 5, 10 + w2, 5 + h);
  EXPECT_TRUE(cell.count(Red));
  EXPECT_EQ(std::set<uint32_t>{White}, ColoursIn(c, 0, 0, 200, 5));
  EXPECT_EQ(std::set<uint32_t>{White}, ColoursIn(c, 0, 5, 10, 60));
  EXPECT_EQ(std::set<uint32_t>{White}, ColoursIn(c, 10 + w2 + 1, 0, 200, 60));
  // TextOut moves the pen to the right edge of the text.
  EXPECT_EQ(10 + w2, c.PenPos().x);

  c.SetBrushColor(0x00FF00); // a solid brush makes the cell opaque in its colour
  c.SetBrushStyle(BrushStyle::Solid);
  c.TextOut(100, 30, "W");
  EXPECT_EQ(0x00FF00u, c.Pixel(100, 30));
  // The last pixel of the cell, which spans w1 columns and h rows from (100, 30).
  EXPECT_EQ(0x00FF00u, c.Pixel(100 + w1 - 1, 30 + h - 1));
  EXPECT_EQ(White, c.Pixel(100 + w1, 30));
}

TEST(Canvas, ResizeKeepsWhatFits) {
  Canvas c(10, 10);
  c.SetBrushColor(Red);
  c.FillRect({0, 0, 10, 10});
  c.SetClipRect({0, 0, 2, 2});
  // Wider but lower: columns 10 to 19 are new and white, rows 5 to 9 are lost, and the clip set
  // just before is dropped.
  c.SetSize(20, 5);
  EXPECT_EQ(20, c.Width());
  EXPECT_EQ(5, c.Height());
  EXPECT_FALSE(c.HasClip());
  EXPECT_EQ(Red, c.Pixel(9, 4));
  EXPECT_EQ(White, c.Pixel(10, 4));
  Canvas empty;
  empty.MoveTo(0, 0);
  empty.LineTo(5, 5); // nothing to draw on, nothing drawn
  empty.TextOut(0, 0, "x");
  EXPECT_EQ(0, empty.Width());
}

namespace {

TEST(Canvas, DrawCopiesAnotherCanvasInsideTheClip) {
  Canvas source(20, 10);
  source.SetBrushColor(Red);
  source.FillRect({0, 0, 20, 10});
  Canvas target(50, 50);
  target.SetBrushColor(White);
  target.FillRect({0, 0, 50, 50});
  target.SetClipRect({0, 0, 25, 50});
  // The copy would cover columns 10 to 29 and rows 5 to 14; the clip ends it after column 24.
  target.Draw(10, 5, source);
  EXPECT_EQ(target.Pixel(10, 5), Red);
  EXPECT_EQ(target.Pixel(24, 14), Red);
  EXPECT_EQ(target.Pixel(9, 5), White);
  EXPECT_EQ(target.Pixel(10, 15), White);
  // The clip keeps the right part of the copy out.
  EXPECT_EQ(target.Pixel(25, 5), White);
}

} // namespace
