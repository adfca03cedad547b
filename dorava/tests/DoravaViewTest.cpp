/*
 * Checks what the dorava's views draw, from the display list through the render surface to the
 * pixels on the canvas. The list and the vertices are built from the record and kept in globals,
 * so a test that changes the shape or a setting has to have them built again before it looks.
 * PrepareView does this and fits the picture, and RedrawView or DoravaRenderView3D then paints it.
 * Most expectations are exact item counts, which tell a gore, drawn with its mirror half, from a
 * hypar with its poles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"
#include "dorava/tests/DoravaWindowFixture.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/tests/SailTestUtil.h"

namespace {

// The default hypar (or the default gore) in a 402 x 402 drawing area, the poles shown and
// the diagnostics on.
class DoravaViewTest : public doravatest::DoravaWindowFixture<402> {
protected:
  // With the diagnostics on, the drawing code's own checks report through messages, so an empty
  // log at the end of a test means that none of them objected.
  void SetUp() override {
    DoravaWindowFixture::SetUp();
    ShowHyparPoles.set(1);
    SetDebugOn(true);
  }
  void TearDown() override {
    SetDebugOn(false);
    DoravaWindowFixture::TearDown();
  }

  static void MakeGore() {
    // A default record is a gore, but its corners are not worked out until SetupShape has run.
    Dorava = DoravaRecord{};
    SetupShape(Dorava);
  }
  static int Items() {
    return DesignView.view.displayList ? DesignView.view.displayList->count : 0;
  }
  // Lines from a pole top to its foot in the list.
  static int PoleItems() {
    // A line item runs from the item before it to its own point, so the start is looked up at i -
    // 1 and the loop begins at 1. Tops are compared exactly, as the list holds their coordinates
    // unchanged.
    int n = 0;
    const DisplayList* list = DesignView.view.displayList;
    for (int i = 1; list && i < list->count; ++i) {
      const DisplayItem& a = list->items[i - 1];
      const DisplayItem& b = list->items[i];
      for (const Point3D& top : Dorava.PoleTops)
        if (b.isLine && a.world.x == top.x && a.world.y == top.y && a.world.z == top.z) ++n;
    }
    return n;
  }
  int Cylinders() const {
    int n = 0;
    for (const GLRecordedPrimitive& p : gl.primitives)
      if (p.kind == GLPrimitive::Triangles) ++n;
    return n;
  }

  // As a member it exists before SetUp and outlasts TearDown, so messages from the window fixture
  // are caught too.
  sailtest::MessageLog messages;
};

TEST_F(DoravaViewTest, MouldListsHoldTheirSurfaceLinesPolesAndOutline) {
  ASSERT_EQ(Dorava.ShapeKind, DoravaHypar);
  DoravaGetSailSurface();
  EXPECT_EQ(DesignView.displayKind, DisplayMesh);
  // Surface lines have 17 points each: 16 lines make 272. The poles add 21 items and the outline
  // 6.
  EXPECT_EQ(Items(), 272 + 21 + 6);
  EXPECT_GE(PoleItems(), 8); // each pole top to its foot and to its corner

  ShowHyparPoles.set(0);
  DoravaGetSailSurface();
  EXPECT_EQ(Items(), 272 + 6);
  EXPECT_EQ(PoleItems(), 0);

  // A gore has no poles whatever the setting, and every line comes with its mirror.
  ShowHyparPoles.set(1);
  MakeGore();
  DoravaGetSailSurface();
  // 15 lines of 17 points, each followed by its mirror, make 510. That is why item 17 below is the
  // mirror of item 0. The outline has 10 items in place of 6.
  EXPECT_EQ(Items(), 510 + 10);
  const DisplayList& list = *DesignView.view.displayList;
  EXPECT_DOUBLE_EQ(list.items[17].world.x, -list.items[0].world.x);
  EXPECT_DOUBLE_EQ(list.items[17].world.z, list.items[0].world.z);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(DoravaViewTest, GridStaysWithinItsCapacity) {
  MakeGore();
  DoravaGetGridSurface();
  EXPECT_EQ(DesignView.displayKind, DisplayGrid);
  // The gore's grid is 651 items and the same again mirrored; the hypar below has the 651 once.
  EXPECT_EQ(Items(), 1302 + 10);
  NewDefaultDorava();
  // NewDefaultDorava leaves the pole tops of the former plan, so the shape must be set up before
  // it is drawn.
  SetupShape(Dorava);
  DoravaGetGridSurface();
  EXPECT_EQ(Items(), 651 + 21 + 6);
  ShowHyparPoles.set(0);
  DoravaGetGridSurface();
  EXPECT_EQ(Items(), 651 + 6);
  EXPECT_EQ(PoleItems(), 0);
  // With the diagnostics on, neither check of the grid spoke.
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(DoravaViewTest, OutlineShowsTheGoresLegsBelowBothApexes) {
  MakeGore();
  DoravaGetSailSurface();
  const DisplayList& list = *DesignView.view.displayList;
  Point3D apex;
  GetShape(apex, 1, 0);
  // The last ten items: hips, leg, mirrored hips, mirrored leg.
  const DisplayItem* edge = list.items + list.count - 10;
  EXPECT_DOUBLE_EQ(edge[3].world.x, apex.x);
  EXPECT_FALSE(edge[3].isLine);
  EXPECT_NEAR(edge[4].world.z, apex.z - 0.1 * Dorava.LowApex, 1e-9);
  EXPECT_DOUBLE_EQ(edge[8].world.x, -apex.x);
  EXPECT_NEAR(edge[9].world.z, apex.z - 0.1 * Dorava.LowApex, 1e-9);
}

TEST_F(DoravaViewTest, RenderSurfaceIsMirroredOnlyForAGore) {
  DoravaGetRenderSurface();
  // 44 rows of cells need 45 vertices each way, and 45 * 45 = 2025; the last vertex is therefore
  // (44, 44).
  EXPECT_EQ(View3D.vertexCount, 2025);
  EXPECT_EQ(View3D.mirrored, 0);
  EXPECT_EQ(View3D.rows, 44);
  Point3D corner3;
  lowLevelGetShape(corner3, 1, 1);
  EXPECT_EQ(GridVertex(44, 44).world.x, corner3.x);
  EXPECT_NEAR(
      std::hypot(GridVertex(20, 20).worldNormal.x,
                 std::hypot(GridVertex(20, 20).worldNormal.y, GridVertex(20, 20).worldNormal.z)),
      1, 1e-9);
  MakeGore();
  DoravaGetRenderSurface();
  // The count does not double for a gore: one half is stored, and the mirrored flag stands for the
  // other.
  EXPECT_EQ(View3D.vertexCount, 2025);
  EXPECT_EQ(View3D.mirrored, 1);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(DoravaViewTest, PolesAreRenderedOnlyWhileShown) {
  DesignView.renderMode = true;
  DesignView.current = ViewMould;
  PrepareView(true);
  DoravaRenderView3D(gl, true);
  // Each pole comes as one triangles primitive, so four poles count as four.
  EXPECT_EQ(Cylinders(), 4);
  EXPECT_EQ(gl.swaps, 1);
  // The recorder adds up across drawings and has to be emptied before the next count.
  gl.Reset();
  ShowHyparPoles.set(0);
  DoravaRenderView3D(gl, true);
  EXPECT_EQ(Cylinders(), 0);
  for (const GLRecordedPrimitive& p : gl.primitives)
    EXPECT_NE(p.kind, GLPrimitive::Lines) << "a link was drawn";
  // The gore's legs are drawn as two lines whatever the setting.
  MakeGore();
  // Clearing the count keeps the hypar's vertices from being taken for the gore's when the view is
  // prepared again.
  View3D.vertexCount = 0;
  PrepareView(true);
  gl.Reset();
  DoravaRenderView3D(gl, false);
  int legs = 0;
  for (const GLRecordedPrimitive& p : gl.primitives)
    if (p.kind == GLPrimitive::Lines) legs += static_cast<int>(p.vertices.size()) / 2;
  EXPECT_EQ(legs, 2);
  // The buffers are swapped only when the second argument asks for it, as in the first drawing.
  EXPECT_EQ(gl.swaps, 0);
}

TEST_F(DoravaViewTest, ViewAnglesAreTheDesignsAndPrepareFitsTheDrawingArea) {
  DesignView.vScroll.Position = 300;
  DesignView.hScroll.Position = -150;
  DesignView.tScroll.Position = 20;
  DesignView.current = ViewGrid;
  PrepareView(true);
  EXPECT_EQ(Dorava.viewAngles[0], 300);
  EXPECT_EQ(Dorava.viewAngles[1], -150);
  EXPECT_EQ(Dorava.viewAngles[2], 20);
  IntRect box;
  ASSERT_TRUE(GetDisplayListBounds(&DesignView.view, box));
  EXPECT_GE(box.Left, DesignView.drawRect.Left);
  EXPECT_LE(box.Right, DesignView.drawRect.Right);
  EXPECT_GE(box.Top, DesignView.drawRect.Top);
  EXPECT_LE(box.Bottom, DesignView.drawRect.Bottom);
  EXPECT_EQ(DesignView.displayKind, DisplayGrid);
}

TEST_F(DoravaViewTest, RedrawPaintsTheOutlineOnTheBackground) {
  // Fills the canvas with a colour that no setting below uses, so any pixel still holding it was
  // not repainted.
  canvas.SetBrushColor(0x123456);
  canvas.FillRect(platform::ScreenRect{0, 0, 402, 402});
  BackColour.set(0x000000);
  WindowColour.set(0x000000);
  LeechColour.set(0x00FFFF);
  DesignView.current = ViewMould;
  PrepareView(true);
  RedrawView();
  int leech = 0, other = 0;
  for (int y = 2; y < 400; ++y)
    for (int x = 2; x < 400; ++x) {
      const uint32_t c = canvas.Pixel(x, y);
      if (c == 0x00FFFF) ++leech;
      if (c == 0x123456) ++other;
    }
  EXPECT_GT(leech, 50);
  EXPECT_EQ(other, 0) << "the drawing area kept the old picture";
}

// The hollow of side 1-2 in the outline of the mould and grid views: with none the outline
// runs through the straight side's middle; with 0.1 it runs inside it, towards the roof's
// middle, as the panels' ends are cut.
TEST_F(DoravaViewTest, AHollowedSideIsDrawnBowedIntoTheRoof) {
  BackColour.set(0x000000);
  WindowColour.set(0x000000);
  LuffColour.set(0x00FFFF);
  // Poles and links are left out so that only the outline is searched for.
  ShowHyparPoles.set(0);
  for (int view : {ViewMould, ViewGrid})
    for (double hollow : {0.0, 0.1}) {
      SCOPED_TRACE(testing::Message() << view << " hollow " << hollow);
      Dorava.poles[0].SideHollow = hollow;
      SetupShape(Dorava);
      // The list still holds the shape of the round before; dropping it and its kind makes
      // PrepareView build a new one.
      KillDisplayList(&DesignView.view);
      DesignView.displayKind = DisplayNone;
      DesignView.current = view;
      PrepareView(true);
      RedrawView();
      // Looks at a block of 3 by 3 pixels, since rounding may put the drawn line one pixel beside
      // the computed point.
      auto luffNear = [&](const IntPoint& at) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (canvas.Pixel(at.x + dx, at.y + dy) == 0x00FFFF) return true;
        return false;
      };
      const Point3D& c1 = Dorava.Corners[0];
      const Point3D& c2 = Dorava.Corners[1];
      IntPoint straight, middle;
      WorldToScreen3D(&DesignView.view,
                      Point3D{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2, (c1.z + c2.z) / 2}, straight);
      Point3D m;
      lowLevelGetShape(m, 0.5, 0.5);
      WorldToScreen3D(&DesignView.view, m, middle);
      // The luff sides' lines in the list: one each when straight, 16 for the hollowed one.
      int luffLines = 0;
      const DisplayList* list = DesignView.view.displayList;
      for (int i = 0; list && i < list->count; ++i)
        if (list->items[i].isLine && list->items[i].color == 0x00FFFF) ++luffLines;
      EXPECT_EQ(hollow == 0 ? 2 : 17, luffLines);
      // The grid view draws its lines of constant s, which run beside side 1-2, over the
      // outline: the picture is read in the mould view.
      if (view == ViewGrid) continue;
      EXPECT_EQ(hollow == 0, luffNear(straight));
      // Along the way to the roof's middle the outline is met a few pixels in.
      int metAt = -1;
      const int steps = 200;
      // Stays at -1 if the outline is never met, which fails both expectations below. A bowed side
      // must be met after more than 5 of the 200 steps, that is over 2.5 percent of the way in.
      for (int k = 0; k <= steps && metAt < 0; ++k) {
        const IntPoint at{straight.x + (middle.x - straight.x) * k / steps,
                          straight.y + (middle.y - straight.y) * k / steps};
        if (luffNear(at)) metAt = k;
      }
      if (hollow == 0)
        EXPECT_EQ(0, metAt);
      else
        EXPECT_GT(metAt, 5);
    }
  // The record is global, so the hollow is taken out again for whatever runs next.
  Dorava.poles[0].SideHollow = 0;
}

TEST_F(DoravaViewTest, ErasingPanelsReturnsToTheStartView) {
  // With this setting at 1 the start view is the grid.
  GridViewAtStart.set(1);
  DesignView.current = ViewPanels;
  DesignView.panelButtonsEnabled = true;
  // Gives the luff curve some points and the render surface its vertices, so that the zeros below
  // come from the erasing.
  Layout.luffCurve.points.count = 5;
  DoravaGetRenderSurface();
  DoravaErasePanels();
  EXPECT_EQ(DesignView.current, ViewGrid);
  EXPECT_FALSE(DesignView.panelButtonsEnabled);
  EXPECT_TRUE(DesignView.panelFadeVisible);
  EXPECT_EQ(View3D.vertexCount, 0);
  EXPECT_EQ(Layout.luffCurve.points.count, 0);
  EXPECT_EQ(DesignView.view.displayList, nullptr);
}

TEST_F(DoravaViewTest, PrintedPageNamesTheFileOrSaysItIsNotNamed) {
  // The untitled flag decides, not the file name: the name appears once the flag is cleared.
  EXPECT_EQ(PrintTitle(), "file not named");
  DoravaStatus.untitled = 0;
  SetDoravaFileName("/tmp/roof.PGD");
  EXPECT_EQ(PrintTitle(), "/tmp/roof.PGD");

  DesignView.current = ViewMould;
  PrepareView(true);
  // Printing goes through the same drawing state as the window, so the drawing area and line
  // colour are noted here and must be the same afterwards.
  const IntRect kept = DesignView.drawRect;
  const uint32_t line = LineColour.get();
  platform::Canvas page(800, 1000);
  page.SetBrushColor(0xFFFFFF);
  page.FillRect(platform::ScreenRect{0, 0, 800, 1000});
  PrintView2D(page, 800, 1000);
  int black = 0;
  // Counts pure black well inside the page, so marks near its borders do not count as the picture.
  for (int y = 100; y < 950; ++y)
    for (int x = 40; x < 760; ++x)
      if (page.Pixel(x, y) == 0) ++black;
  EXPECT_GT(black, 100);
  EXPECT_EQ(DesignView.drawRect.Right, kept.Right);
  EXPECT_EQ(LineColour.get(), line);
  EXPECT_TRUE(DesignView.ready);
  EXPECT_FALSE(DesignView.renderMode);
}

} // namespace
