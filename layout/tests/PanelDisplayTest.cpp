/*
 * Draws, numbers and fills small panels on a flat 300 by 300 model and checks what comes out:
 * recorded segments by their end points and colours, or the pixels of a canvas. Each test binds
 * the model before it makes its strips, and the strips join the global panel list that
 * DrawAllPanels and FillAllPanels work from. A panel has to be developed before it is drawn or
 * numbered, so the strips go through FlattenPanel or get their flat rows by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefDisplay.h"
#include "layout/Develop.h"
#include "layout/PanelDisplay.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/RecordingView.h"
#include "platform/ui/Canvas.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::RecordingView;
using layouttest::Segment;
using layouttest::StripPanel;
using sailtest::MessageLog;

namespace {

Panel3D* DevelopedStrip(uint8_t kind = KindCrossCut) {
  Panel3D* p = StripPanel({4, 4, 0.2, 0.6, 0, 1}, Group(kind));
  FlattenPanel(p);
  return p;
}

TEST(drawpanel, OutlineTriangulationAndInheritedRows) {
  sailtest::PlaneModel plane(300, 300);
  sailtest::BoundModel bound(plane);
  Panel3D* p = StripPanel({4, 4, 0.2, 0.6, 0, 1}, Group(KindCrossCut));
  RecordingView rec;
  // Not developed: nothing at all.
  drawpanel(&rec.view, p, PanelDrawTriangles | PanelDrawMarks);
  EXPECT_EQ(0, rec.Items());

  FlattenPanel(p);
  drawpanel(&rec.view, p, 0);
  const Point3D& b1 = BottomPt(p, 1).surface.point;
  const Point3D& b2 = BottomPt(p, 2).surface.point;
  const Point3D& t3 = TopPt(p, 3).surface.point;
  const Point3D& t4 = TopPt(p, 4).surface.point;
  EXPECT_TRUE(rec.Has(t3, t4));
  EXPECT_TRUE(rec.Has(b1, b2));
  // With no flags only the outline is drawn, so the inner rung at point 2 must be missing.
  EXPECT_FALSE(rec.Has(TopPt(p, 2).surface.point, BottomPt(p, 2).surface.point));
  for (const Segment& s : rec.Segments())
    EXPECT_EQ(LineColour.get(), s.colour);

  // The rungs of the triangulation, and no bottom edge once the row is the previous top row.
  KillDisplayList(&rec.view);
  // The drawing starts over with an empty list: b1-b2 from the first drawing would otherwise still
  // be found by the last check below.
  NewDisplayList(&rec.view, 100, false);
  p->bottomInherited = 1;
  drawpanel(&rec.view, p, PanelDrawTriangles);
  EXPECT_TRUE(rec.Has(TopPt(p, 2).surface.point, BottomPt(p, 2).surface.point));
  EXPECT_TRUE(rec.Has(TopPt(p, 4).surface.point, BottomPt(p, 4).surface.point));
  EXPECT_TRUE(rec.Has(t3, t4));
  EXPECT_FALSE(rec.Has(b1, b2));
}

TEST(drawpanel, HighlightedGroupStartsAndMarks) {
  sailtest::PlaneModel plane(300, 300);
  sailtest::BoundModel bound(plane);
  // The segments are told apart by colour alone, so the line, highlight and mark colours must all
  // differ.
  LineColour.set(0xFFFFFF);
  LeechColour.set(0x00FFFF);
  DevelopedStrip();
  Panel3D* newer = DevelopedStrip();
  // The mark of kind 9 is joined to the one of kind 8 before it, so two marks make one segment.
  AddPanelMark(newer, 8, {10, 10, 0}, 0, 0, 0, 0, 0, 0, 0x00AB00, {});
  AddPanelMark(newer, 9, {20, 10, 0}, 0, 0, 0, 0, 0, 0, 0x00AB00, {});
  RecordingView rec;
  DrawAllPanels(&rec.view, false, true, true);
  // Both panels have key 1: only the first of the list is a group start.
  const Point3D& nt1 = TopPt(newer, 1).surface.point;
  const Point3D& nt2 = TopPt(newer, 2).surface.point;
  int highlighted = 0, marks = 0;
  for (const Segment& s : rec.Segments()) {
    if (s.colour == LeechColour.get()) ++highlighted;
    if (s.colour == 0x00AB00u) ++marks;
  }
  EXPECT_EQ(3, highlighted); // the three segments of the newest panel's top edge
  EXPECT_EQ(1, marks);
  EXPECT_TRUE(rec.Has(nt1, nt2));
}

TEST(drawpanel, ARoundCountWithoutItsArrayIsReported) {
  MessageLog log;
  sailtest::PlaneModel plane(300, 300);
  sailtest::BoundModel bound(plane);
  Panel3D* p = DevelopedStrip(KindRadialHead);
  // A count is set with no points behind it, so drawing has to notice the mismatch before it reads
  // the array.
  p->leftRoundCount = 3;
  RecordingView rec;
  drawpanel(&rec.view, p, 0);
  // The whole log is compared, so a second message would fail the test as well.
  EXPECT_EQ(std::vector<std::string>{"1 in drawpanel"}, log.texts());
  // The end is still drawn, straight from the bottom row to the top row.
  EXPECT_TRUE(rec.Has(BottomPt(p, 1).surface.point, TopPt(p, 1).surface.point));
}

TEST(PanelNumber, PlacedByTheHeightsOfTheEnds) {
  sailtest::PlaneModel plane(300, 300);
  sailtest::BoundModel bound(plane);
  struct Case {
    double left, right; // developed heights of the ends
    int index;          // of the row points the number sits between
  } cases[] = {{100, 50, 6}, {100, 49, 3}, {50, 100, 6}, {50, 101, 9}, {70, 70, 6}};
  // The number stays in the middle, at point 6 of 11, until one end is less than half as high as
  // the other; then it moves towards the higher end. With 100 and 50 it stays, with 100 and 49 it
  // goes to point 3, and with 50 and 101 to point 9.
  for (const Case& c : cases) {
    Panel3D* p = StripPanel({11, 11, 0.2, 0.6, 0, 1}, Group(KindCrossCut));
    // Marked by hand, without FlattenPanel, so that the flat rows set below are the ones measured.
    p->developed = 1;
    for (int i = 1; i <= 11; ++i) {
      TopPt(p, i).flat = {double(i), 0};
      // The top row lies at y 0, so the bottom row's y is the height there: for 100 and 49 it
      // falls from 100 at point 1 through 74.5 at point 6 to 49 at point 11.
      BottomPt(p, i).flat = {double(i), c.left + (c.right - c.left) * (i - 1) / 10};
    }
    Point3D place;
    ASSERT_TRUE(PanelNumberPlace(p, place));
    Point3D expected =
        Interpolate3D(BottomPt(p, c.index).surface.point, TopPt(p, c.index).surface.point, 0.5);
    EXPECT_TRUE(Same3D(expected, place)) << c.left << " " << c.right;
  }
  Panel3D* raw = StripPanel({4, 4, 0.2, 0.6, 0, 1}, Group(KindCrossCut));
  Point3D place;
  EXPECT_FALSE(PanelNumberPlace(raw, place));
}

TEST(FillPanel, FillsInItsColourWithABlackOutline) {
  sailtest::PlaneModel plane(300, 300);
  sailtest::BoundModel bound(plane);
  Panel3D* p = DevelopedStrip();
  p->colour = 0x3070B0;
  ViewRec view;
  platform::Canvas canvas(400, 400);
  InitView(&canvas, view);
  // World (0, 0) falls on pixel (50, 350) and y runs upwards, so world (150, 120) is pixel (200,
  // 230).
  view.originX = 50;
  view.originY = 350;
  FillAllPanels(&view, false);
  ASSERT_NE(nullptr, p->screenPolygon);
  // The strip covers x 0..300 and y 60..180 of the world.
  EXPECT_EQ(0x3070B0u, canvas.Pixel(50 + 150, 350 - 120));
  // World y 250 is above the strip, where the canvas keeps its white ground; y 180 is the strip's
  // edge, where the outline covers the fill.
  EXPECT_EQ(0xFFFFFFu, canvas.Pixel(50 + 150, 350 - 250));
  EXPECT_EQ(0u, canvas.Pixel(50 + 150, 350 - 180));
  // The cached polygon is used as it stands until the view changes.
  IntPolygon* cached = p->screenPolygon;
  // Only the colour differs from the first fill, so the same polygon must be painted over in
  // green.
  FillPanel(&view, p, p->screenPolygon, 0x00FF00);
  EXPECT_EQ(cached, p->screenPolygon);
  EXPECT_EQ(0x00FF00u, canvas.Pixel(50 + 150, 350 - 120));
  FreePanelPolygons();
  EXPECT_EQ(nullptr, p->screenPolygon);
}

} // namespace
