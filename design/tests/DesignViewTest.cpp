/*
 * Drives the design view by the calls its window would make (clicks, keys, paints, the idle) and
 * reads the results back from global state. The fixture puts a default jib in a 400 x 400 drawing
 * area with a recorder as the render target. A case changes DesignView, View3D, Sail or a
 * preference, calls a handler, then checks positions, flags or the display list. In 2-D,
 * PrepareView builds the list that RedrawView draws; in render mode GetRenderSurface fills the
 * vertices and a paint is carried out later, by the idle handler. The last two cases draw to a
 * page and look at its pixels.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <string>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/DesignViewForm.h"
#include "design/GL.h"
#include "design/GLViewForm.h"
#include "design/tests/DesignViewTestUtil.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::MessageLog;
using viewtest::HandPanel;
using viewtest::Near;

namespace {

class View2D : public viewtest::ViewTest {};

TEST_F(View2D, GridSurfaceHoldsItsRowsOfPoints) {
  // Fifteen divisions each way need 16 points each way, so the list holds 16 x 16 = 256. Valid
  // column and row indices run from 0 to 15, which is why row 16 below is refused.
  GetGridSurface(15, 15, 0);
  ASSERT_NE(DesignView.view.displayList, nullptr);
  EXPECT_EQ(DesignView.view.displayList->count, 256);
  EXPECT_EQ(DesignView.displayKind, DisplayGrid);
  Point3D p, q;
  ASSERT_TRUE(GetGridPoint(15, 15, 15, p));
  GetSailSurfacePoint(q, 1, 1);
  EXPECT_TRUE(Near(p, q, 1e-6));
  EXPECT_FALSE(GetGridPoint(15, 0, 16, p));

  // The shelf foot adds points to the same grid: 336 - 256 = 80, as many as five more rows of 16.
  Sail.shelfFoot = 1;
  GetGridSurface(15, 15, 0);
  EXPECT_EQ(DesignView.view.displayList->count, 336);
}

TEST_F(View2D, GaffGridPutsOneRowAtTheGaffCorner) {
  sailtest::DefaultSailOfType(SailTypeGaff);
  // The gaff corner's height as a fraction of the luff plus the fifth dimension. It has to be
  // below 1, or the corner would be the head and the last row would meet it in any case. Rows
  // spaced evenly at r / 15 would meet it just by luck, so a match shows that a row was moved
  // there.
  double limit = Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
  ASSERT_LT(limit, 1);
  GetGridSurface(15, 15, 0);
  Point3D corner;
  GetSailSurfacePoint(corner, 0, limit);
  int atCorner = 0;
  for (int r = 0; r <= 15; ++r) {
    Point3D p;
    ASSERT_TRUE(GetGridPoint(15, 0, r, p));
    if (Near(p, corner, 1e-6)) ++atCorner;
  }
  EXPECT_EQ(atCorner, 1);
}

TEST_F(View2D, RenderSurfaceIs45By69Points) {
  GetRenderSurface();
  EXPECT_EQ(View3D.vertexCount, 45 * 69);
  // Columns and rows count intervals, one less than the points: 44 and 68 for 45 x 69. They are
  // therefore also the last valid indices, and vertex (44, 68) is the head.
  EXPECT_EQ(View3D.columns, 44);
  EXPECT_EQ(View3D.rows, 68);
  Point3D head;
  GetSailSurfacePoint(head, 1, 1);
  EXPECT_TRUE(Near(GridVertex(44, 68).world, head, 1e-9));
  EXPECT_NEAR(Length3D(GridVertex(20, 30).worldNormal), 1, 1e-9);
}

TEST_F(View2D, DisplayListIsRebuiltOnlyWhenTheViewChanges) {
  DesignView.current = ViewGrid;
  PrepareView(true);
  // The list's address stands for its identity: if the later PrepareView and redraws leave the
  // pointer as it is, the list was reused. Choosing the mould view then needs another kind of
  // list, a mesh in place of the grid.
  const DisplayList* grid = DesignView.view.displayList;
  ASSERT_NE(grid, nullptr);
  RedrawView();
  PrepareView(true);
  RedrawView();
  EXPECT_EQ(DesignView.view.displayList, grid);
  EXPECT_EQ(DesignView.displayKind, DisplayGrid);
  ImageClick(ViewMould);
  EXPECT_EQ(DesignView.displayKind, DisplayMesh);
  EXPECT_FALSE(DesignView.lastViewGrid);
}

TEST_F(View2D, PaintsInRenderModeWaitForTheIdle) {
  DesignView.renderMode = true;
  // The three paints are no more than requests. The first idle draws once for them together and
  // the second finds nothing left to do, so the count and the buffer swaps both stop at 1.
  GetRenderSurface();
  for (int i = 0; i < 3; ++i)
    FormPaint(DesignView.drawRect);
  EXPECT_EQ(DesignView.renderCount, 0);
  MyIdleHandler();
  MyIdleHandler();
  EXPECT_EQ(DesignView.renderCount, 1);
  EXPECT_EQ(gl.swaps, 1);
  // A paint outside the drawing area asks for nothing.
  FormPaint(IntRect{500, 500, 600, 600});
  MyIdleHandler();
  EXPECT_EQ(DesignView.renderCount, 1);
}

TEST_F(View2D, ErasePanelsLeavesNoPanelView) {
  // Something of each kind that the erase must clear: a panel, render vertices and leech points.
  // The second pass of the loop starts with no panels left, so it also shows that the view falls
  // back correctly when there is nothing to erase. lastViewGrid decides where it falls back to,
  // the grid or the mould.
  HandPanel({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}, {1, 0});
  GetRenderSurface();
  leechLine.count = 3;
  Sail.needsRecalc = 0;
  for (bool grid : {true, false}) {
    DesignView.current = ViewDeveloped;
    DesignView.lastViewGrid = grid;
    ErasePanels();
    EXPECT_EQ(PanelLayout.panels, nullptr);
    EXPECT_EQ(DesignView.current, grid ? ViewGrid : ViewMould);
  }
  EXPECT_FALSE(DesignView.panelButtonsEnabled);
  EXPECT_FALSE(DesignView.panelIconVisible);
  EXPECT_TRUE(DesignView.panelFadeVisible);
  EXPECT_EQ(View3D.vertexCount, 0);
  EXPECT_EQ(leechLine.count, 0);
  EXPECT_EQ(Sail.needsRecalc, 1);
}

TEST_F(View2D, ScrollAnglesTurnTheMainView) {
  struct Case {
    uint8_t type;
    int v, h, t;
    double sheeting;
  };
  for (const Case& c : {Case{SailTypeJib, 100, 200, 300, 0}, Case{SailTypeJib, 0, -450, 0, 7.5},
                        Case{SailTypeMain, -50, 0, 120, 0}}) {
    sailtest::DefaultSailOfType(c.type);
    Sail.sheetingAngle = c.sheeting;
    DesignView.vScroll.Position = c.v;
    DesignView.hScroll.Position = c.h;
    DesignView.tScroll.Position = c.t;
    ApplyScrollAngles();
    ViewRec expected;
    // Bar positions are tenths of a degree. The sheeting angle is added to the horizontal turn and
    // the luff angle is taken off the third: h = -450 with 7.5 degrees of sheeting turns the view
    // by -45 + 7.5 = -37.5 degrees.
    SetViewAngles(expected, c.v / 10.0, c.h / 10.0 + c.sheeting,
                  c.t / 10.0 - GetLuffangle() / DegreeFactor);
    EXPECT_DOUBLE_EQ(DesignView.view.a11, expected.a11) << int(c.type);
    EXPECT_DOUBLE_EQ(DesignView.view.a23, expected.a23);
    EXPECT_DOUBLE_EQ(DesignView.view.a32, expected.a32);
    // The sail keeps the raw bar positions, without the sheeting or luff corrections. Storing
    // corrected angles would apply the corrections a second time when the positions go back into
    // the bars.
    EXPECT_EQ(Sail.viewPositions[0], c.v);
    EXPECT_EQ(Sail.viewPositions[1], c.h);
    EXPECT_EQ(Sail.viewPositions[2], c.t);
  }
}

TEST_F(View2D, RotationRangesAndTheResetButtons) {
  struct Case {
    uint8_t full;
    int min, page, max;
  };
  // A bar's highest reachable position is Max - PageSize + 1, so Max is set beyond the wanted
  // limit: 1099 - 200 + 1 = 900 and 2199 - 400 + 1 = 1800. That makes the ranges symmetrical, 90
  // or 180 degrees either way.
  for (const Case& c : {Case{0, -900, 200, 1099}, Case{1, -1800, 400, 2199}}) {
    ScrollBars360.set(c.full);
    SetRotationRanges();
    for (const ScrollBarState* b :
         {&DesignView.vScroll, &DesignView.hScroll, &DesignView.tScroll}) {
      EXPECT_EQ(b->Min, c.min);
      EXPECT_EQ(b->PageSize, c.page);
      EXPECT_EQ(b->Max, c.max);
    }
  }
  int repaints = 0;
  DesignView.repaint = [&] { ++repaints; };
  DesignView.vScroll.Position = DesignView.hScroll.Position = DesignView.tScroll.Position = 300;
  // Both buttons zero the vertical and turn bars and differ in the horizontal one: this one sets
  // 900, a quarter turn, and the other sets 0. Each asks for one repaint, not one per bar.
  BitBtn1Click();
  EXPECT_EQ(DesignView.vScroll.Position, 0);
  EXPECT_EQ(DesignView.hScroll.Position, 900);
  EXPECT_EQ(DesignView.tScroll.Position, 0);
  oClick();
  EXPECT_EQ(DesignView.hScroll.Position, 0);
  EXPECT_EQ(repaints, 2);
}

TEST_F(View2D, StoredViews) {
  MessageLog log;
  // None stored: "next view" says how to store one, and recalling changes nothing.
  nextViewClick();
  EXPECT_TRUE(
      log.Saw("There are no stored views.  To store a view, right click in the viewing window"));
  DesignView.vScroll.Position = 40;
  RecallStoredView(3);
  EXPECT_EQ(DesignView.vScroll.Position, 40);
  EXPECT_FALSE(UpdateStoredViewItem(3).enabled);

  Sail.docStatus.modified = 0;
  DesignView.hScroll.Position = 50;
  DesignViews.lightAzimuth = 30;
  StoreView(3);
  EXPECT_EQ(Sail.docStatus.modified, 1);
  // An item is checked while the current view equals the stored one, and enabled as long as its
  // slot holds a view. Moving a bar and the light therefore clears the check but leaves the item
  // enabled.
  EXPECT_TRUE(UpdateStoredViewItem(3).checked);
  DesignView.vScroll.Position = 0;
  DesignViews.lightAzimuth = 0;
  EXPECT_FALSE(UpdateStoredViewItem(3).checked);
  EXPECT_TRUE(UpdateStoredViewItem(3).enabled);
  View3D.storedIndex = 4;
  nextViewClick(); // 5, 1, 2 are empty: on to 3
  EXPECT_EQ(View3D.storedIndex, 3);
  EXPECT_EQ(DesignView.vScroll.Position, 40);
  EXPECT_DOUBLE_EQ(DesignViews.lightAzimuth, 30);
  // The recall also renews the light's direction from the azimuth: 30 degrees gives a first
  // component of sin 30 = 0.5.
  EXPECT_NEAR(View3D.light[0], 0.5, 1e-6);
}

TEST_F(View2D, ZoomStates) {
  PrepareView(true);
  ViewRec before = DesignView.view;
  // A 2-D box under 6 pixels changes nothing.
  Zoom1Click({100, 100});
  EXPECT_EQ(DesignView.zoomState, 1);
  Shape1MouseDown(100, 100, false);
  EXPECT_EQ(DesignView.zoomState, 2);
  Shape1MouseMove(104, 104);
  Shape1MouseUp(104, 104, false);
  EXPECT_EQ(DesignView.zoomState, 0);
  EXPECT_DOUBLE_EQ(DesignView.view.a11, before.a11);
  EXPECT_DOUBLE_EQ(DesignView.view.originX, before.originX);
  // A real box zooms.
  Zoom1Click({100, 100});
  Shape1MouseDown(100, 100, false);
  Shape1MouseMove(200, 200);
  Shape1MouseUp(200, 200, false);
  EXPECT_EQ(DesignView.zoomState, 0);
  // The box is 100 pixels of a 400 pixel area, so the scale should grow well beyond double. The
  // loose bound keeps the test clear of how the box is fitted to the area.
  EXPECT_GT(std::fabs(DesignView.view.a11), std::fabs(before.a11) * 2);

  // Render mode: a box of 4 pixels leaves the 3-D view alone.
  DesignView.renderMode = true;
  GetRenderSurface();
  RedrawView();
  // In render mode the zoom lives in View3D, not in the 2-D view record: fit stays 1 while the
  // whole sail is shown, and a real box clears it and narrows halfWidth.
  double half = View3D.halfWidth;
  Zoom1Click({100, 100});
  Shape1MouseDown(100, 100, false);
  Shape1MouseMove(104, 104);
  Shape1MouseUp(104, 104, false);
  EXPECT_EQ(View3D.fit, 1);
  EXPECT_DOUBLE_EQ(View3D.halfWidth, half);
  Zoom1Click({100, 100});
  Shape1MouseDown(100, 100, false);
  Shape1MouseMove(200, 200);
  Shape1MouseUp(200, 200, false);
  EXPECT_EQ(View3D.fit, 0);
  EXPECT_LT(View3D.halfWidth, half);
  unzoom1Click();
  EXPECT_EQ(View3D.fit, 1);
}

TEST_F(View2D, CtrlTogglesTheAxisWhileDraggingAndTheCentredBoxWhileZooming) {
  AnimateClick();
  ASSERT_EQ(View3D.dragMode, 1);
  // Key 17 is Ctrl. What it does depends on what is under way: here a toolbox drag, so it switches
  // the axis; with a zoom box open, further down, it switches the centred box and leaves the axis
  // alone.
  FormKeyDown(17, true);
  EXPECT_EQ(View3D.axisFlag, 0);
  EXPECT_NE(View3D.toolbox.Left, -1000); // the toolbox started again
  // Mouse down ends the drag.
  Shape1MouseDown(10, 10, false);
  EXPECT_EQ(View3D.dragMode, 0);

  Zoom1Click({100, 100});
  Shape1MouseDown(100, 100, false);
  FormKeyDown(17, true);
  EXPECT_TRUE(CentredZoomBox);
  FormKeyDown(17, true);
  EXPECT_FALSE(CentredZoomBox);
  EXPECT_EQ(View3D.axisFlag, 0);
}

TEST_F(View2D, HiddenBarsLeaveTheDrawingAreaTheWholeWindow) {
  DesignView.clientWidth = 600;
  DesignView.clientHeight = 400;
  ScrollBarsHidden.set(1);
  ArrangeViewControls(600);
  EXPECT_FALSE(DesignView.vBar.visible || DesignView.hBar.visible || DesignView.tBar.visible);
  EXPECT_TRUE(RectEquals(DesignView.shape1.bounds, IntRect{0, 0, 600, 400}));
  // With the bars hidden the two reset buttons stay in use, moved into the bottom corners over the
  // drawing area.
  EXPECT_EQ(DesignView.bitBtn1.bounds.Right, 600);
  EXPECT_EQ(DesignView.bitBtn1.bounds.Bottom, 400);
  EXPECT_EQ(DesignView.o.bounds.Left, 0);
  EXPECT_EQ(DesignView.o.bounds.Bottom, 400);
  EXPECT_TRUE(DesignView.bitBtn1.visible && DesignView.o.visible);

  ShowHideScrollsClick();
  EXPECT_EQ(ScrollBarsHidden.get(), 0);
  EXPECT_TRUE(DesignView.vBar.visible);
  EXPECT_EQ(DesignView.shape1.bounds.Right, DesignView.vBar.bounds.Left);
  EXPECT_EQ(DesignView.shape1.bounds.Bottom, DesignView.hBar.bounds.Top);
  // The drawing area lies one pixel inside the shape's edge, as in the fixture, where a 402 pixel
  // shape holds a 400 pixel area.
  EXPECT_EQ(DesignView.drawRect.Right, DesignView.shape1.bounds.Right - 1);
}

TEST_F(View2D, PrintingKeepsTheMarginsAndNamesTheFile) {
  ASSERT_EQ(Sail.docStatus.untitled, 1);
  // A filled panel on the screen: its polygon is cached in the window's pixels.
  Point3D a, b, c, e;
  GetSurfacePoint(a, 0.2, 0.2);
  GetSurfacePoint(b, 0.6, 0.2);
  GetSurfacePoint(c, 0.2, 0.4);
  GetSurfacePoint(e, 0.5, 0.4);
  Panel3D* filled = HandPanel({a, b}, {c, e}, {1, 0});
  filled->coloured = filled->developed = 1;
  filled->colour = 0x00FF00;
  DisplayPanelColours.set(1);
  DesignView.current = ViewPanels;
  PrepareView(true);
  RedrawView();
  ASSERT_NE(filled->screenPolygon, nullptr);
  EXPECT_EQ(PrintTitle(), "file not named");
  const int w = 800, h = 1000;
  platform::Canvas page(w, h);
  page.SetBrushColor(0xFFFFFF);
  page.FillRect({0, 0, w, h});
  // Printing draws through the same DesignView, with its drawing area set to the page for the time
  // being. If it were not put back, the window would go on drawing in page pixels.
  IntRect kept = DesignView.drawRect;
  PrintView2D(page, w, h);
  EXPECT_TRUE(RectEquals(DesignView.drawRect, kept));
  // ... and is made again for the screen, not kept from the page.
  EXPECT_EQ(filled->screenPolygon, nullptr);
  // The title's band at the top, the picture within 5 % margins below it.
  const int band = h / 20;
  int title = 0, inside = 0, outside = 0;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      if (page.Pixel(x, y) == 0xFFFFFF) continue;
      if (y < band) {
        ++title;
        continue;
      }
      // On this page the margins are 40 pixels at the sides and 50 at the foot, and the title's
      // band is the top 50. Every second pixel each way is enough to find stray ink.
      bool inMargins = x >= w / 20 && x <= w - w / 20 && y <= h - h / 20;
      (inMargins ? inside : outside)++;
    }
  EXPECT_GT(title, 10);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);

  QTemporaryDir dir;
  std::string pdf = dir.filePath("view.pdf").toStdString();
  ASSERT_TRUE(Screen1Click(nullptr, pdf));
  QFile f(QString::fromStdString(pdf));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST_F(View2D, RenderedPictureIsPrintedWhereTheSailIs) {
  // The sail fills the middle half of a square picture's height (y aspect 0.5): only that
  // band reaches the page, inside its margins, at its own aspect.
  QImage picture(400, 400, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  for (int y = 100; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      picture.setPixel(x, y, qRgb(255, 0, 0));
  QImage page(1000, 1400, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    PrintGLView(painter, page.rect(), picture, picture.rect(), 0.5, 1);
  }
  int red = 0, other = 0, top = 1400, bottom = 0;
  for (int y = 0; y < 1400; ++y)
    for (int x = 0; x < 1000; ++x) {
      QRgb c = page.pixel(x, y);
      if (c == qRgb(255, 255, 255)) continue;
      // Blue is the picture outside the sail's band, so finding it on the page means the crop
      // failed. The test is a range and not an exact colour because scaling can mix red and blue
      // along the band's edge.
      bool isBlue = qBlue(c) > 200 && qRed(c) < 50;
      if (!isBlue) ++red;
      if (isBlue || x < 50 || x >= 950 || y < 70) ++other;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // The band should cover about 900 x 450 = 405000 pixels, so this bound just rules out an empty
  // or badly shrunken picture.
  EXPECT_GT(red, 100000);
  EXPECT_EQ(other, 0);
  // 900 wide at the band's aspect of 2: 450 high.
  EXPECT_NEAR(bottom - top + 1, 450, 2);
}

} // namespace
