#include <gtest/gtest.h>

#include <cmath>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/tests/SailTestUtil.h"
#include "tent/TentModel.h"
#include "tent/TentView.h"
#include "tent/tests/TentWindowFixture.h"

namespace {

constexpr uint32_t Line = 0x00FF00, Left = 0x0000FF, Right = 0xFF0000, Back = 0x000000;

// The default tent in a 402 x 402 drawing area, in colours the pictures tell apart.
class TentViewTest : public tenttest::TentWindowFixture<402> {
protected:
  void SetUp() override {
    TentWindowFixture::SetUp();
    LineColour.set(Line);
    LuffColour.set(Left);
    LeechColour.set(Right);
    BackColour.set(Back);
    WindowColour.set(Back);
  }
  static const DisplayList& List() { return *DesignView.view.displayList; }
  // The colour of the view's screen point of p on the window's canvas.
  uint32_t PixelAt(const Point3D& p) {
    IntPoint s;
    WorldToScreen3D(&DesignView.view, p, s);
    return canvas.Pixel(s.x, s.y);
  }
  static Point3D Between(const Point3D& a, const Point3D& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  }
  int Triangles() const {
    int n = 0;
    for (const GLRecordedPrimitive& p : gl.primitives)
      if (p.kind == GLPrimitive::Triangles || p.kind == GLPrimitive::TriangleStrip) ++n;
    return n;
  }

  sailtest::MessageLog messages;
};

TEST_F(TentViewTest, MouldAndGridListsHoldTheirLinesWithinTheirRoom) {
  TentGetSailSurface();
  EXPECT_EQ(DisplayMesh, DesignView.displayKind);
  ASSERT_EQ(7 * 26 + 6 * 25 + 2, List().count);
  // The line u = -1 in the left colour, u = +1 in the right, the others in the line colour.
  EXPECT_EQ(Left, List().items[0].color);
  EXPECT_EQ(Line, List().items[26].color);
  EXPECT_EQ(Right, List().items[6 * 26].color);
  EXPECT_EQ(0, List().items[0].isLine);
  EXPECT_EQ(1, List().items[25].isLine);
  // The lines of constant v start above the ground.
  EXPECT_NEAR(S(-1, 1 / 6.0).z, List().items[7 * 26].world.z, 1e-9);
  EXPECT_GT(List().items[7 * 26].world.z, 0);
  // The pole's ends as moves, so that a fit takes in the pole.
  const DisplayItem& foot = List().items[List().count - 2];
  const DisplayItem& top = List().items[List().count - 1];
  EXPECT_EQ(0, foot.isLine + top.isLine);
  EXPECT_EQ(0, foot.world.z);
  EXPECT_EQ(Tent.PoleHeight, top.world.z);

  TentGetGridSurface();
  EXPECT_EQ(DisplayGrid, DesignView.displayKind);
  ASSERT_EQ(21 * 26, List().count);
  EXPECT_EQ(Left, List().items[0].color);
  EXPECT_EQ(Right, List().items[20 * 26].color);
  EXPECT_NEAR(S(1, 0).x, List().items[20 * 26].world.x, 1e-9);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(TentViewTest, GridCrossCurvesJoinTheLinesAboveTheGroundOnly) {
  canvas.SetBrushColor(Back);
  canvas.FillRect(platform::ScreenRect{0, 0, 402, 402});
  DesignView.current = ViewGrid;
  PrepareView(true);
  DesignView.view.canvas = &canvas;
  DrawGridCrossLines();
  // Between the lines u = 0.1 and 0.2: joined at v = 1/25 and above, not on the ground.
  EXPECT_EQ(Line, PixelAt(Between(S(0.1, 1 / 25.0), S(0.2, 1 / 25.0))));
  EXPECT_EQ(Line, PixelAt(Between(S(0.1, 12 / 25.0), S(0.2, 12 / 25.0))));
  EXPECT_EQ(Back, PixelAt(Between(S(0.1, 0), S(0.2, 0))));
}

TEST_F(TentViewTest, RenderSurfaceIsTheWholeBayUnmirrored) {
  TentGetRenderSurface();
  EXPECT_EQ(2025, View3D.vertexCount);
  EXPECT_EQ(0, View3D.mirrored);
  EXPECT_EQ(44, View3D.columns);
  EXPECT_EQ(44, View3D.rows);
  const struct {
    int column, row;
    Point3D expected;
  } cases[] = {{0, 0, {1000, 0, 0}},
               {22, 0, {1000, 1000, 0}},
               {44, 0, {200, 1000, 0}},
               {30, 44, {0, 0, 500}}};
  for (const auto& c : cases) {
    const Point3D& p = GridVertex(c.column, c.row).world;
    EXPECT_NEAR(c.expected.x, p.x, 1e-9) << c.column << ", " << c.row;
    EXPECT_NEAR(c.expected.y, p.y, 1e-9) << c.column << ", " << c.row;
    EXPECT_NEAR(c.expected.z, p.z, 1e-9) << c.column << ", " << c.row;
  }
  // The normals are made with the surface.
  const Point3D& n = GridVertex(20, 20).worldNormal;
  EXPECT_NEAR(1, std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1e-6);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(TentViewTest, PlanViewShowsTheFrameAndTheEdgesInTheirColours) {
  canvas.SetBrushColor(0x123456);
  canvas.FillRect(platform::ScreenRect{0, 0, 402, 402});
  Tent.Radius = 100;
  const Point3D foot{0, 0, 0}, A = S(1, 0), B = S(0, 0), C = S(-1, 0);
  for (uint8_t view : {ViewMould, ViewGrid, ViewPanels}) {
    SCOPED_TRACE(static_cast<int>(view));
    DesignView.current = view;
    KillDisplayList(&DesignView.view);
    DesignView.displayKind = DisplayNone;
    PrepareView(true);
    RedrawView();
    // The ground edges; seen from above, the radial edges lie over the plan lines from the
    // pole's foot, in the left and right colours (the grid's cross curves end on them).
    if (view != ViewGrid) {
      EXPECT_EQ(Right, PixelAt(Between(foot, A)));
      EXPECT_EQ(Left, PixelAt(Between(foot, C)));
    }
    EXPECT_EQ(Line, PixelAt(Between(A, B)));
    EXPECT_EQ(Line, PixelAt(Between(B, C)));
    // Half way up the bay the surface's lines or the radial edges.
    const uint32_t inside = PixelAt(S(0, 12 / 25.0));
    EXPECT_EQ(view == ViewPanels ? Back : Line, inside);
  }
  // The panel views draw at once, without a list.
  EXPECT_EQ(nullptr, DesignView.view.displayList);
  // Turned on its side the plan lines and the pole show in the line colour.
  DesignView.vScroll.Position = 900;
  PrepareView(true);
  RedrawView();
  EXPECT_EQ(Line, PixelAt(Point3D{0, 0, Tent.PoleHeight / 2}));
}

TEST_F(TentViewTest, RenderedPictureHasThePoleAndFitsIt) {
  DesignView.renderMode = true;
  DesignView.vScroll.Position = 900; // seen from the side: the pole stands up
  TentGetRenderSurface();
  TentRenderView3D(gl, true);
  EXPECT_GT(Triangles(), 0) << "no pole and no surface";
  // The frame's three line strips: over the pole top, through its foot, along the ground.
  int strips = 0;
  for (const GLRecordedPrimitive& p : gl.primitives)
    if (p.kind == GLPrimitive::LineStrip && p.vertices.size() == 3) ++strips;
  EXPECT_EQ(3, strips);
  const Point3D top = RotateToView(DesignView.view, Point3D{0, 0, Tent.PoleHeight});
  const Point3D foot = RotateToView(DesignView.view, Point3D{0, 0, 0});
  for (const Point3D& p : {top, foot}) {
    EXPECT_LE(View3D.boundsYMin, p.y);
    EXPECT_GE(View3D.boundsYMax, p.y);
  }
}

TEST_F(TentViewTest, PrintedPageIsWhiteWithBlackLinesAndTheScreenKeepsItsColours) {
  DesignView.current = ViewMould;
  PrepareView(true);
  platform::Canvas page(800, 1000);
  page.SetBrushColor(0xFFFFFF);
  page.FillRect(platform::ScreenRect{0, 0, 800, 1000});
  PrintView2D(page, 800, 1000);
  int black = 0, screenLine = 0;
  for (int y = 100; y < 950; ++y)
    for (int x = 40; x < 760; ++x) {
      if (page.Pixel(x, y) == 0) ++black;
      if (page.Pixel(x, y) == Line) ++screenLine;
    }
  EXPECT_GT(black, 100);
  EXPECT_EQ(0, screenLine);
  EXPECT_EQ(0xFFFFFFu, page.Pixel(30, 500));
  EXPECT_EQ(Line, LineColour.get());
  EXPECT_EQ(Back, WindowColour.get());
  EXPECT_TRUE(DesignView.ready);
}

TEST_F(TentViewTest, ErasingPanelsReturnsToTheStartViewAndEmptiesTheEdgeCurves) {
  GridViewAtStart.set(1);
  DesignView.current = ViewDeveloped;
  DesignView.panelButtonsEnabled = true;
  Layout.luffCurve.points.count = 5;
  TentGetRenderSurface();
  ErasePanels();
  EXPECT_EQ(ViewGrid, DesignView.current);
  EXPECT_FALSE(DesignView.panelButtonsEnabled);
  EXPECT_TRUE(DesignView.panelFadeVisible);
  EXPECT_EQ(0, View3D.vertexCount);
  EXPECT_EQ(0, Layout.luffCurve.points.count);
}

} // namespace
