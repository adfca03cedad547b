/*
 * Draws small nests on a canvas in memory and reads pixels back, so that fills, hatches, labels,
 * inner curves, flaws and curve text are judged by what reaches the screen. The fixture sets the
 * global NestView up on its own canvas; a test then builds panels into the global NestList,
 * redraws, and compares colours at positions worked out from the view's scale. Later steps of a
 * test often build on panels and flags left by earlier ones, so their order matters. Some checks
 * skip the pixels and look at the computed polygon, spline basis, letter places or shade directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Polygons.h"
#include "core/PrefDisplay.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "testing/PanelBuilders.h"

namespace {

// Colours are laid out as 0xBBGGRR with red in the lowest byte, so Teal is blue and green at 0x80
// each.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Lime = 0x00FF00;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Teal = 0x808000;
constexpr uint32_t Silver = 0xC0C0C0;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;

// A 400 x 300 canvas showing the fabric at 4 mm a pixel, y = 0 on the bottom row.
class NestDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    FabricWidth.set(1000);
    PanelGap.set(0);
    DisplayFlag.set(0);
    DrawInternalCurves.set(0);
    NestList = nullptr;
    InitView(&canvas_, NestView);
    // Set after InitView, over what it leaves. A point (x, y) in mm lands on column x / 4 and row
    // 299 - y / 4: the centre (300, 300) of a panel is looked up at (75, 224), and the 1000 mm of
    // fabric reach up to row 49.
    NestView.a11 = NestView.a22 = 0.25;
    NestView.originY = 299;
    NestDrawingArea = {0, 0, 399, 299};
  }
  // These globals outlive the fixture, while canvas_, on which NestView was set up, does not, so
  // the view is reset along with the nest and the colours.
  void TearDown() override {
    KillPanelList(NestList);
    NestView = ViewRec{};
    NestDrawingArea = {0, 0, 0, 0};
    NestBackgroundColour = Teal;
    NestDefaultPanelColour = 0x008000;
    NestFitMode = false;
    NestSquashFactor = 1;
    NestShowMarks = true;
    FreeBSplineBasis();
  }

  // The panel goes into NestList, which TearDown frees, so a test must not free it as well. A
  // colour of 0 stands for the default panel colour, not for black.
  static Panel2D* Rect(double x, double y, double w, double h, int32_t colour) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->colour = colour;
    return testsupport::AddToNest(p);
  }

  // Takes sheet coordinates. Curve points are relative to their panel, so its origin is added
  // first: with the origin at (100, 100), the curve point (0, 400) is looked up as (100, 500).
  static IntPoint Screen(const Point2D& p) {
    IntPoint s;
    WorldToScreen(&NestView, p, s);
    return s;
  }

  void RedrawAll() { RedrawPanelsInRect(NestDrawingArea, true); }

  uint32_t At(int x, int y) const { return canvas_.Pixel(x, y); }

  // Both corners are included, so a window from at.x - 10 to at.x + 10 is 21 pixels wide.
  int CountIn(int x0, int y0, int x1, int y1, uint32_t colour) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (At(x, y) == colour) ++n;
    return n;
  }

  // The size is tied to SetUp: the origin on row 299 and the drawing area's corner (399, 299) are
  // the last pixels of this canvas.
  platform::Canvas canvas_{400, 300};
};

TEST_F(NestDrawTest, ViewScalesFollowTheFabricWidthAndTheMode) {
  NestDrawingArea = {0, 0, 399, 300};
  NestFitMode = true;
  NestSquashFactor = 1;
  CalcNestViewScale();
  // 299 pixels over the 1000 mm of fabric.
  EXPECT_DOUBLE_EQ(0.299, NestView.a22);
  EXPECT_DOUBLE_EQ(0.299, NestView.a11);
  // A nest too long for the area at that scale is shrunk along both axes alike.
  NestSquashFactor = 0.5;
  CalcNestViewScale();
  EXPECT_DOUBLE_EQ(0.1495, NestView.a22);
  EXPECT_DOUBLE_EQ(0.1495, NestView.a11);
  NestFitMode = false;
  NestZoomNumber.set(3);
  // NestSquashFactor is still 0.5, yet the result is the full 3 x 0.299 = 0.897, so the factor
  // counts in fit mode but not here.
  CalcNestViewScale();
  EXPECT_DOUBLE_EQ(0.897, NestView.a22);
  EXPECT_DOUBLE_EQ(0.897, NestView.a11);
}

TEST_F(NestDrawTest, PanelsAreFilledInTheirColourTheDefaultOrBlackWhenSelected) {
  NestDefaultPanelColour = Lime;
  Rect(100, 100, 400, 400, Red);
  Rect(600, 100, 400, 400, 0);
  Panel2D* c = Rect(1100, 100, 400, 400, static_cast<int32_t>(Blue));
  // The field is set directly, so nothing shows until RedrawAll; then black has to win over the
  // panel's own blue.
  c->selected = 1;
  RedrawAll();
  EXPECT_EQ(Red, At(75, 224));
  EXPECT_EQ(Lime, At(200, 224));
  EXPECT_EQ(Black, At(325, 224));
  EXPECT_EQ(Teal, At(5, 5));
  // The outline is drawn in the fill colour.
  EXPECT_EQ(Red, At(25, 224));

  // Selecting redraws the panels it changes.
  SelectAllPanels(true);
  EXPECT_EQ(Black, At(75, 224));
  EXPECT_EQ(Black, At(200, 224));
  // All three panels are selected by now, so inverting clears every one and the first gets its red
  // back.
  InvertPanelSelection();
  EXPECT_EQ(Red, At(75, 224));
}

TEST_F(NestDrawTest, HatchedStylesLayTheShadedBrushOverTheFill) {
  // Each component moves by 0x28: FF falls to D7 and 00 rises to 28.
  const uint32_t shade = ShadeColour(Red);
  ASSERT_EQ(0x2828D7u, shade);
  Panel2D* p = Rect(100, 100, 400, 400, Red);
  // A 24 x 24 block well inside the panel: count shaded pixels, rows and columns that are
  // shaded all along, and whether the shaded pixels run up to the right.
  struct Pattern {
    int pixels = 0;
    int fullRows = 0;
    int fullColumns = 0;
    bool risingOnly = true;
  };
  // Redraws the panel in the given style and measures the block. The checks inside are EXPECT
  // because ASSERT returns without a value, which a lambda returning a Pattern cannot do.
  auto sample = [&](uint16_t style) {
    p->fillStyle = style;
    KillPolygon(p->polygon);
    RedrawAll();
    Pattern pattern;
    for (int y = 200; y < 224; ++y) {
      int row = 0;
      for (int x = 60; x < 84; ++x) {
        uint32_t c = At(x, y);
        EXPECT_TRUE(c == Red || c == shade) << std::hex << c;
        if (c != shade) continue;
        ++pattern.pixels;
        ++row;
        // Rows count downwards, so (x + 1, y - 1) is the neighbour up and to the right. The last
        // column and the first row are left out because theirs would lie outside the block.
        if (x + 1 < 84 && y > 200 && At(x + 1, y - 1) != shade) pattern.risingOnly = false;
      }
      if (row == 24) ++pattern.fullRows;
    }
    for (int x = 60; x < 84; ++x)
      if (CountIn(x, 200, x, 223, shade) == 24) ++pattern.fullColumns;
    return pattern;
  };
  Pattern solid = sample(0);
  EXPECT_EQ(0, solid.pixels);
  Pattern back = sample(5);
  EXPECT_GT(back.pixels, 0);
  EXPECT_EQ(0, back.fullRows);
  EXPECT_TRUE(back.risingOnly);
  Pattern cross = sample(6);
  EXPECT_GT(cross.fullRows, 0);
  EXPECT_GT(cross.fullColumns, 0);
  Pattern diagonal = sample(7);
  EXPECT_EQ(0, diagonal.fullRows);
  EXPECT_FALSE(diagonal.risingOnly);
  // Two sets of diagonals shade nearly twice as many pixels as one, less the crossings they share,
  // hence a bound of one and a half.
  EXPECT_GT(diagonal.pixels, back.pixels * 3 / 2);
}

TEST_F(NestDrawTest, DrawingOrderOneIsOnTopAndIsPickedFirst) {
  Panel2D* a = Rect(100, 100, 400, 400, Red);
  Panel2D* b = Rect(300, 300, 400, 400, Lime);
  // The panel added last takes order 1. The overlap runs from 300 to 500 mm both ways, which is
  // columns 75 to 125 and rows 174 to 224, with (100, 199) in the middle.
  ASSERT_EQ(1, b->drawingOrder);
  RedrawAll();
  EXPECT_EQ(Lime, At(100, 199)); // the overlap
  Panel2D* found = nullptr;
  ASSERT_TRUE(PanelAtPoint({100, 199}, found));
  EXPECT_EQ(b, found);

  // Drawing and picking have to follow the same order: once a is in front, it covers the overlap
  // and is also the panel found there.
  PanelToFirstDrawingOrder(a);
  RedrawAll();
  EXPECT_EQ(Red, At(100, 199));
  ASSERT_TRUE(PanelAtPoint({100, 199}, found));
  EXPECT_EQ(a, found);
  ASSERT_TRUE(PanelAtPoint({160, 150}, found)); // b alone
  EXPECT_EQ(b, found);
  // This pixel stands for (1560, 1156) mm, clear of both panels.
  EXPECT_FALSE(PanelAtPoint({390, 10}, found));
}

TEST_F(NestDrawTest, LabelsContrastWithThePanelAndAreWhiteWhenSelected) {
  Panel2D* p = Rect(100, 100, 800, 400, Red);
  p->panelNumber = 7;
  IntPoint at = Screen(p->labelPoint);
  // Green and blue at full: neither the red fill nor the teal background has this colour, so it
  // tells the label apart.
  const uint32_t ink = ContrastColor(Red, false);
  ASSERT_EQ(0xFFFF00u, ink);
  RedrawAll();
  EXPECT_GT(CountIn(at.x - 10, at.y - 10, at.x + 10, at.y + 10, ink), 0);
  EXPECT_EQ(0, CountIn(30, 180, 60, 270, ink)); // only at the label

  p->selected = 1;
  RedrawAll();
  EXPECT_EQ(0, CountIn(at.x - 10, at.y - 10, at.x + 10, at.y + 10, ink));
  EXPECT_GT(CountIn(at.x - 10, at.y - 10, at.x + 10, at.y + 10, White), 0);

  // Cleared before the black label is looked for, because a selected panel is filled in black and
  // the count would pass without any label.
  p->selected = 0;
  p->colour = 0; // the default colour takes black labels
  RedrawAll();
  EXPECT_GT(CountIn(at.x - 10, at.y - 10, at.x + 10, at.y + 10, Black), 0);
}

TEST_F(NestDrawTest, ALeadingZeroOfTheLabelIsBlankedAndAMirrorIsFramed) {
  Panel2D* p = Rect(100, 100, 800, 400, Red);
  p->name = new std::string("05");
  const uint32_t ink = ContrastColor(Red, false);
  IntPoint at = Screen(p->labelPoint);
  // Measured with a blank in place of the zero: the blank still takes up width, so the text
  // centred on the label point is two characters wide and its first cell must stay free of ink.
  int w = canvas_.TextWidth(" 5");
  int h = canvas_.TextHeight(" 5");
  int x = at.x - w / 2;
  int y = at.y - h / 2;
  int blank = canvas_.TextWidth(" ");
  RedrawAll();
  EXPECT_EQ(0, CountIn(x, y, x + blank - 1, y + h - 1, ink));
  EXPECT_GT(CountIn(x + blank, y, x + w, y + h - 1, ink), 0);
  EXPECT_NE(Black, At(x - 2, at.y));

  // Mirrored across the origin's vertical line: the panel lies to the left of it.
  p->mirrorX = 1;
  // Moving the origin by the panel's width, from 100 to 900, lets the mirrored panel cover the
  // same 100 to 900 mm as before. The label point is read again once the envelopes are updated.
  p->origin.x += 800;
  UpdatePanelEnvelopes(p, 0);
  at = Screen(p->labelPoint);
  x = at.x - w / 2;
  y = at.y - h / 2;
  RedrawAll();
  EXPECT_EQ(Black, At(x - 2, at.y));
  EXPECT_EQ(Black, At(at.x, y - 2));
  // The text fills columns x to x + w - 1, so x - 2 and x + w + 1 both lie two pixels beyond it.
  EXPECT_EQ(Black, At(x + w + 1, at.y));
}

TEST_F(NestDrawTest, TheOutlineDisplayShowsBlackOutlinesOnWhite) {
  DisplayFlag.set(1);
  Panel2D* p = Rect(100, 100, 800, 400, Red);
  p->panelNumber = 3;
  RedrawAll();
  EXPECT_EQ(White, At(5, 5));
  // This is (240, 156) mm, inside the panel, so the fill is white like the background.
  EXPECT_EQ(White, At(60, 260));
  EXPECT_EQ(Black, At(25, 224)); // the left edge
  IntPoint at = Screen(p->labelPoint);
  EXPECT_GT(CountIn(at.x - 10, at.y - 10, at.x + 10, at.y + 10, Black), 0);
  EXPECT_EQ(0, CountIn(0, 0, 399, 299, Red));
}

TEST_F(NestDrawTest, ThePolygonStepDoublesUntilTheOutlineHasFewerThan20000Points) {
  NestView.a11 = NestView.a22 = 1;
  Panel2D* p = NewPanel2D();
  // 50,000 points 3 pixels apart, and the way back.
  Curve* along = newCurvePtr(LineCurveType, 0, 0, 1, 50000, 0, 0, 0, nullptr);
  for (int i = 0; i < 50000; ++i)
    AddPtToLineCurve(along->line, {3.0 * i, 0}, true);
  Curve* back = NewStraightLineCurve({3.0 * 49999, 0}, {0, 0});
  back->line.points[0] = {3.0 * 49999, 0};
  back->line.points[1] = {0, 0};
  p->envelopeList = along;
  InsertCurveAfter(back, along);
  CalcPanel2DPolyPoints(p);
  ASSERT_NE(nullptr, p->polygon);
  const IntPolygon& polygon = *p->polygon;
  // Step 2 keeps all 50,000, step 4 every second, step 8 every third point.
  EXPECT_EQ(16667 + 2, polygon.count);
  const IntPoint* pts = PolygonPoints(&polygon);
  for (int i = 1; i < 16667; ++i)
    ASSERT_EQ(9, pts[i].x - pts[i - 1].x) << i;
  EXPECT_EQ(pts[0].x, pts[polygon.count - 1].x); // closed
  EXPECT_EQ(0, polygon.bounds.Left);
  EXPECT_EQ(149997, polygon.bounds.Right);
  // The panel was never added to NestList, so TearDown would not free it. The reference polygon
  // must not be used after this.
  KillPanelPtr(p);

  // Without an envelope there is nothing to draw, and the message says so.
  Panel2D* bare = NewPanel2D();
  // The answer is queued before the call, because the message comes up and waits inside it.
  uitest::AnswerMessage("1 in CalcPanel2DPolyPoints");
  CalcPanel2DPolyPoints(bare);
  ASSERT_NE(nullptr, bare->polygon);
  EXPECT_EQ(0, bare->polygon->count);
  // No answer left over proves that the message was really shown.
  EXPECT_EQ(0u, uitest::PendingAnswers());
  KillPanelPtr(bare);

  // A small outline keeps every corner at the finest step.
  Panel2D* r = Rect(0, 0, 100, 40, Red);
  CalcPanel2DPolyPoints(r);
  // Four corners, and the first one again to close the outline.
  EXPECT_EQ(5, r->polygon->count);
}

TEST_F(NestDrawTest, FabricStartMarkerAndFlawsAreDrawnOverTheBackground) {
  NestBackgroundColour = Silver;
  FabricStartMode.set(1);
  FabricStartUp.set(400);
  FabricStartAcross.set(800);
  RepaintRect(NestDrawingArea);
  EXPECT_EQ(Teal, At(10, 290));
  // The marker is a triangle in the near corner, 800 mm along and 400 mm up. Its slanted edge
  // passes through (400, 200) mm, which is this pixel.
  EXPECT_EQ(Black, At(100, 249)); // the slanted edge
  EXPECT_EQ(Silver, At(150, 150));

  // Mode 2 moves the triangle to the far edge: row 60 is 956 mm up, and the near corner shows the
  // background again.
  FabricStartMode.set(2);
  RepaintRect(NestDrawingArea);
  EXPECT_EQ(Teal, At(10, 60));
  EXPECT_EQ(Silver, At(10, 290));

  FabricStartMode.set(0);
  FlawCount.set(1);
  // A Real48 takes six bytes, so the four values sit at offsets 0, 6, 12 and 18: the place along
  // and across the fabric, then two extents.
  uint8_t* flaw = FlawTable.ptr();
  DoubleToReal48(1200, flaw);
  DoubleToReal48(500, flaw + 6);
  DoubleToReal48(40, flaw + 12);
  DoubleToReal48(40, flaw + 18);
  // Drawn after the panels, over them.
  Rect(1000, 0, 600, 1000, Lime);
  // The panel spans the whole fabric width from column 250 on, so red found there was drawn over
  // it. The flaw at 1200 mm gives a line on columns 299 to 301.
  RedrawAll();
  for (int x : {299, 300, 301})
    EXPECT_EQ(Red, At(x, 100)) << x;
  EXPECT_EQ(Lime, At(303, 100));
  // 20 mm along and 24 mm down from the flaw's place; column 315 is 60 mm along and already
  // outside.
  EXPECT_EQ(Red, At(305, 180)); // inside the flaw's rectangle
  EXPECT_EQ(Lime, At(315, 180));
}

TEST_F(NestDrawTest, ErasePanelPaintsTheBackgroundAndGrowsTheRectangle) {
  Panel2D* p = Rect(100, 100, 400, 400, Red);
  RedrawAll();
  ASSERT_EQ(Red, At(75, 224));
  // Growing from EmptyRect has to give exactly the polygon's bounds, with no corner contributed by
  // the empty rectangle.
  IntRect dirty = EmptyRect;
  ErasePanel(p, dirty, false);
  EXPECT_EQ(Teal, At(75, 224));
  EXPECT_TRUE(RectEquals(p->polygon->bounds, dirty));

  NestDrawingArea = {10, 20, 399, 299};
  IntRect shifted = EmptyRect;
  // With the last argument true, the rectangle is shifted by the corner of the drawing area, here
  // 10 and 20 pixels, while the polygon keeps its own bounds.
  ErasePanel(p, shifted, true);
  EXPECT_EQ(p->polygon->bounds.Left + 10, shifted.Left);
  EXPECT_EQ(p->polygon->bounds.Top + 20, shifted.Top);
}

TEST_F(NestDrawTest, InnerCurvesAndMarksAreDrawnWhenCurvesAreShown) {
  Panel2D* p = Rect(100, 100, 800, 800, Red);
  // An inner line across the middle, a cross and a circle.
  Curve* last = findLastCurve(p->firstCurve);
  Curve* line = NewStraightLineCurve({0, 400}, {800, 400});
  line->isOutline = 0;
  InsertCurveAfter(line, last);
  Curve* cross = newCurvePtr(CrossCurveType, 0, 0, 0, 0, 0, 0, 0, line);
  cross->startPoint = cross->endPoint = {200, 200};
  InsertCurveAfter(cross, line);
  Curve* circle = newCurvePtr(CircleCurveType, 0, 0, 0, 0, 0, 0, 0, cross);
  circle->startPoint = circle->endPoint = {600, 200};
  circle->setRadius(80);
  InsertCurveAfter(circle, cross);
  const uint32_t ink = ContrastColor(Red, false);
  IntPoint mid = Screen({500, 500});
  IntPoint mark = Screen({300, 300});
  IntPoint ring = Screen({700, 300});

  RedrawAll();
  EXPECT_EQ(Red, At(mid.x - 40, mid.y)); // not shown

  DrawInternalCurves.set(1);
  RedrawAll();
  EXPECT_EQ(ink, At(mid.x - 40, mid.y));
  // The arms of the cross reach two pixels from the centre; the third pixel is fill again.
  for (int d : {-2, 0, 2}) {
    EXPECT_EQ(ink, At(mark.x + d, mark.y)) << d;
    EXPECT_EQ(ink, At(mark.x, mark.y + d)) << d;
  }
  EXPECT_EQ(Red, At(mark.x + 3, mark.y));
  // The radius of 80 mm is 20 pixels at this scale.
  EXPECT_EQ(ink, At(ring.x + 20, ring.y));
  EXPECT_EQ(Red, At(ring.x, ring.y)); // an outline only

  // The outline's own curves show only where they have a seam.
  EXPECT_EQ(Red, At(mid.x, Screen({500, 100}).y));

  // Selected panels show no curves.
  p->selected = 1;
  RedrawAll();
  EXPECT_EQ(Black, At(mid.x - 40, mid.y));
}

TEST_F(NestDrawTest, BasisFitLinesTakeFewerSamplesWhenShortOnTheScreen) {
  DrawInternalCurves.set(1);
  Panel2D* p = Rect(100, 100, 1200, 800, Red);
  // The points zigzag by 20 mm, but the first and the last both lie at 100, so the ends are
  // exactly length apart.
  auto addBasisLine = [&](double length) {
    Curve* c = newCurvePtr(BSplineCurveType, 0, 0, 0, 5, 0, 0, 0, nullptr);
    for (int i = 0; i < 5; ++i)
      AddPtToLineCurve(c->line, {length * i / 4, 100.0 + (i % 2) * 20}, true);
    GlobalToLocalArray(c);
    InsertCurveAfter(c, findLastCurve(p->firstCurve));
  };
  struct Case {
    double length; // mm, at 4 mm a pixel
    int samples;
  };
  // On the screen these lengths are 3, 8, 50 and 250 pixels.
  for (const Case& k : {Case{12, 3}, Case{32, 5}, Case{200, 10}, Case{1000, 40}}) {
    addBasisLine(k.length);
    RedrawAll();
    ASSERT_NE(nullptr, BSplineBasis);
    EXPECT_EQ(k.samples, BSplineBasis->samples) << k.length;
    EXPECT_EQ(5, BSplineBasis->order);
    Curve* c = findLastCurve(p->firstCurve);
    // The redraw leaves its basis in the global BSplineBasis, so each spline is taken out before
    // the next; with two on the panel the figures could belong to the wrong one.
    RemoveCurve(p->firstCurve, c);
  }
}

TEST_F(NestDrawTest, CurveTextIsLaidAlongTheCurveByItsStyle) {
  Panel2D* p = NewPanel2D();
  AddPanelToList(p, false);
  Curve* c = NewStraightLineCurve({0, 0}, {100, 0});
  c->isOutline = 0;
  p->firstCurve = c;
  SetCurveText(c, "ABC");
  // The first letter is centred at 5 + 10 / 2 = 10, the next ones a height further on at 20 and
  // 30. Counted from the other end that makes 90, 80 and 70.
  c->textStyle()->height = 10;
  c->textStyle()->along = 5;
  c->textStyle()->across = 3;

  struct Case {
    const char* what;
    uint8_t otherEnd, rotate180, otherSide, mirrorY;
    double x0, step, y, direction;
  };
  // Each row has the four flags in the order of the struct, then the first centre, the step, the
  // offset and the way the letters face. Rotating by 180 turns each letter on the spot and keeps
  // their sequence.
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, 10, 10, 3, 1},       {"other end", 1, 0, 0, 0, 90, -10, -3, -1},
      {"other side", 0, 0, 1, 0, 10, 10, -3, 1}, {"rotate 180", 0, 1, 0, 0, 10, 10, 3, -1},
      {"mirrored", 0, 0, 0, 1, 10, 10, -3, -1},
  };
  for (const Case& k : cases) {
    c->textStyle()->otherEnd = k.otherEnd;
    c->textStyle()->rotate180 = k.rotate180;
    c->textStyle()->otherSide = k.otherSide;
    p->mirrorY = k.mirrorY;
    std::vector<GlyphPlace> places = LayoutCurveText(p, c, "ABC");
    ASSERT_EQ(3u, places.size()) << k.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ("ABC"[i], places[i].character);
      EXPECT_NEAR(k.x0 + i * k.step, places[i].centre.x, 1e-9) << k.what << i;
      EXPECT_NEAR(k.y, places[i].centre.y, 1e-9) << k.what << i;
      EXPECT_NEAR(k.direction, places[i].direction.x, 1e-9) << k.what << i;
    }
  }
  p->mirrorY = 0;
  // The limit is a count of 100 letters, not the length of the line, which at 10 a letter has room
  // for about nine.
  EXPECT_EQ(100u, LayoutCurveText(p, c, std::string(150, 'x')).size());
  c->textStyle()->height = 0.0005;
  EXPECT_TRUE(LayoutCurveText(p, c, "ABC").empty());
  Curve* circle = newCurvePtr(CircleCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr);
  SetCurveText(circle, "ABC");
  EXPECT_TRUE(LayoutCurveText(p, circle, "ABC").empty());
  // The circle was not put into a panel, so it is freed by hand.
  KillCurvePtr(circle);

  // A text curve shows its text instead of its line.
  c->textStyle()->height = 40;
  c->textStyle()->across = 0;
  DrawInternalCurves.set(1);
  p->colour = static_cast<int32_t>(Lime);
  p->origin = {200, 200};
  // Calling DrawPanelCurves alone paints no fill, so the canvas around the text stays white. The
  // blue pen set beforehand must not show: blue lacks the red component and would fail the check
  // below.
  canvas_.SetPenColor(Blue);
  DrawPanelCurves(p);
  // The canvas smooths its text; the ink is fuchsia, so red and blue stay full on white.
  IntPoint first = Screen({200 + 5 + 20, 200});
  int inked = 0;
  for (int y = first.y - 6; y <= first.y + 6; ++y)
    for (int x = first.x - 6; x <= first.x + 6; ++x)
      if (At(x, y) != White) {
        ++inked;
        EXPECT_EQ(0xFF00FFu, At(x, y) & 0xFF00FF) << x << ", " << y;
      }
  EXPECT_GT(inked, 5);
}

TEST_F(NestDrawTest, ShadeColourMovesEachComponentTowardTheMiddle) {
  struct Case {
    uint32_t colour, shade;
  };
  // The direction of the move changes between 7F, which rises to A7, and 80, which falls to 58.
  for (const Case& k : {Case{0x0000FF, 0x2828D7}, Case{0x808080, 0x585858},
                        Case{0x7F7F7F, 0xA7A7A7}, Case{0x000000, 0x282828}})
    EXPECT_EQ(k.shade, ShadeColour(k.colour)) << std::hex << k.colour;
}

} // namespace
