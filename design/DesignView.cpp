/*
 * Keeps the one design view, held in the global DesignView, and turns mouse, key, scroll bar and
 * menu events into changes of it. A change usually runs the same way: state is set, the display
 * list is dropped where it no longer fits, PrepareView builds and fits it again, and RedrawView
 * paints it or the host is asked to repaint. Several steps first look for a routine of the
 * installed program and run that instead of the shared code. InitDesignView has to come first, and
 * ArrangeViewControls before SetDrawClip, since the drawing rectangle is taken from the arranged
 * bounds.
 */
#include "design/DesignView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "design/DesignProgram.h"
#include "design/GL.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/StoredViews.h"

DesignViewState DesignView;

namespace {

platform::ScreenRect ToScreenRect(const IntRect& r) {
  return platform::ScreenRect{r.Left, r.Top, r.Right, r.Bottom};
}

void Repaint() {
  if (DesignView.repaint) DesignView.repaint();
}

// The host's own render routine wins over the plain GL sink; with neither set, nothing is drawn.
void RenderNow(bool swap) {
  if (DesignView.render)
    DesignView.render(swap);
  else if (DesignView.gl)
    RenderView3D(*DesignView.gl, swap);
}

// Called on both sides of a cursor change, once for the old place and once for the new, so cursor,
// rubberStart and zoomState must still hold their old values at the first call. In zoom state 2
// the figure runs from rubberStart to the cursor; before that both ends are the cursor itself.
void ClearRubberBand() {
  DesignViewState& d = DesignView;
  if (!d.windowCanvas) return;
  DrawDragCursor(*d.windowCanvas, ToScreenRect(d.drawRect), false, d.zoomState == 2 ? 2 : 0,
                 nullptr, d.zoomState == 2 ? d.rubberStart : d.cursor, d.cursor);
}

const DesignViewRoutines& Routines() {
  return CurrentDesignProgram().view;
}

// 0 is the vertical bar, 1 the horizontal one, and every other number gives the third bar.
ScrollBarState& Bar(int bar) {
  return bar == 0 ? DesignView.vScroll : bar == 1 ? DesignView.hScroll : DesignView.tScroll;
}

} // namespace

// The display list is freed before the state is overwritten, because the assignment would lose its
// pointer. The assignment also drops the host's callbacks (repaint, render, showLightWindow,
// focusOffBars), so a host sets them after this call.
void InitDesignView(platform::Canvas* windowCanvas) {
  DesignViewState& d = DesignView;
  KillDisplayList(&d.view);
  d = DesignViewState{};
  d.windowCanvas = windowCanvas;
  InitView(windowCanvas, d.view);
  InitView3D();
  SetRotationRanges();
}

// Bar positions are tenths of a degree: 900 becomes 90.0. An installed readViewAngles replaces all
// of this, the rotated mark included.
void ApplyScrollAngles() {
  if (const auto& own = Routines().readViewAngles) {
    own();
    return;
  }
  DesignViewState& d = DesignView;
  SetViewAngles(d.view, d.vScroll.Position / 10.0, d.hScroll.Position / 10.0,
                d.tScroll.Position / 10.0);
  d.view.rotated = 1;
}

// Hands out the raw positions in tenths and sets the view's angles without asking for the
// program's own routine, so a readViewAngles routine can call it, where a call to
// ApplyScrollAngles would come back to itself.
void ReadScrollAnglesInto(int32_t (&angles)[3]) {
  DesignViewState& d = DesignView;
  angles[0] = d.vScroll.Position;
  angles[1] = d.hScroll.Position;
  angles[2] = d.tScroll.Position;
  SetViewAngles(d.view, d.vScroll.Position / 10.0, d.hScroll.Position / 10.0,
                d.tScroll.Position / 10.0);
  d.view.rotated = 1;
}

// The panels' filling polygons are kept in pixels of an earlier view, so they are freed whenever
// the rotation or the scale is about to change; the zeroed mark makes the list count as not yet
// transformed.
void ResetViewCaches() {
  ApplyScrollAngles();
  if (DesignView.view.displayList) DesignView.view.displayList->transformed = 0;
  FreePanelPolygons();
}

void ClearViewData() {
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  ResetViewCaches();
}

void SetDrawClip() {
  DesignViewState& d = DesignView;
  d.drawRect = d.shape1.bounds;
  ShrinkRect(d.drawRect, 1);
}

// Without a grid of the program's own the view is left with no list and kind DisplayNone, so the
// next PrepareView on the grid asks again.
void GetGridSurface(int n, int m, double v0) {
  if (const auto& own = Routines().getGridSurface) {
    own(n, m, v0);
    return;
  }
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
}

// There is no shared mesh: without an installed routine the view keeps no list, and PrepareView
// records DisplayNone.
void GetSailSurface() {
  if (const auto& own = Routines().getSailSurface) own();
}

// Points lie row by row, m + 1 to a row, and the index counts from 1. With m = 15, i = 2 and j = 3
// it is 3 + 2 * 16 + 1 = 36, which is items[35]. Only the combined index is checked, so the caller
// keeps j within 0 to m. On false, p is untouched.
bool GetGridPoint(int m, int j, int i, Point3D& p) {
  const DisplayList* list = DesignView.view.displayList;
  int index = j + i * (m + 1) + 1;
  if (!list || index > list->count || index < 1) return false;
  p = list->items[index - 1].world;
  return true;
}

// A vertex count of 0 means that no surface is built; PrepareView and SharedRedrawView call here
// when they find it.
void GetRenderSurface() {
  if (const auto& own = Routines().getRenderSurface) {
    own();
    return;
  }
  View3D.vertexCount = 0;
}

void DrawView2D() {
  if (const auto& own = Routines().drawDesign) {
    own();
    return;
  }
  SharedDrawDesign();
}

// Filling is kept for the unrotated panel views: one bar off zero is enough to fall back to
// outlines. The test for panels must stay ahead of the last line, which reads through the
// PanelLayout.panels pointer.
bool PanelsDrawnFilled() {
  const DesignViewState& d = DesignView;
  if (d.renderMode || d.current == ViewMould || d.current == ViewGrid) return false;
  if (!PanelLayoutHasPanels()) return false;
  const bool unrotated =
      d.vScroll.Position == 0 && d.hScroll.Position == 0 && d.tScroll.Position == 0;
  return unrotated && DisplayPanelColours.get() && PanelLayout.panels->coloured;
}

void SharedDrawDesign() {
  DesignViewState& d = DesignView;
  ViewRec* view = &d.view;
  if (d.renderMode) {
    RenderNow(true);
    return;
  }
  switch (d.current) {
  case ViewMould:
  case ViewGrid:
    DrawDisplayList(view);
    break;
  default: {
    // Panels and interfaces are drawn straight from the layout, not from the list. The kind is
    // cleared with the list, so the next PrepareView builds the mesh again.
    KillDisplayList(view);
    d.displayKind = DisplayNone;
    DrawInterfaces(view);
    if (!PanelLayoutHasPanels()) break;
    if (PanelsDrawnFilled())
      FillAllPanels(view, ShowPanelNumbers.get() != 0);
    else
      DrawAllPanels(view, d.current == ViewDeveloped, true, true);
    break;
  }
  }
}

// In render mode this only makes sure of a surface and ignores zoom. Otherwise the grid view gets
// the grid list and every other view, the panel views included, gets the mesh. Without zoom the
// scroll bars are not read and the present scale stays, which is what a caller needs just after
// zooming to a box.
void PrepareView(bool zoom) {
  if (const auto& own = Routines().prepareView) {
    own(zoom);
    return;
  }
  DesignViewState& d = DesignView;
  if (d.renderMode) {
    if (View3D.vertexCount == 0) GetRenderSurface();
    return;
  }
  ViewRec* view = &d.view;
  if (d.current == ViewGrid) {
    if (d.displayKind != DisplayGrid || !view->displayList) GetGridSurface(15, 15, 0);
  } else if (d.displayKind != DisplayMesh || !view->displayList) {
    KillDisplayList(view);
    GetSailSurface();
    // The kind is taken from what the routine really left behind; claiming a mesh without a list
    // would hide that nothing was built.
    d.displayKind = view->displayList ? DisplayMesh : DisplayNone;
  }
  if (zoom) {
    // Comes after the list is built, so that the new list is the one marked untransformed, and
    // before the fit, which has to see the bars' present angles.
    ResetViewCaches();
    IntRect r = d.drawRect;
    ShrinkRect(r, 4);
    ZoomToFit(view, r);
  }
  TransformDisplayList(view);
}

void RedrawView() {
  if (const auto& own = Routines().redrawView) {
    own();
    return;
  }
  SharedRedrawView();
}

// The 2-D views are painted on a bitmap and copied to the window in one step, so no half-drawn
// design shows. Render mode goes past the bitmap and straight to the renderer.
void SharedRedrawView() {
  DesignViewState& d = DesignView;
  if (d.renderMode) {
    if (View3D.vertexCount == 0) GetRenderSurface();
    DrawView2D();
  } else {
    if (d.current == ViewGrid) {
      if (!d.view.displayList || d.displayKind != DisplayGrid) {
        GetGridSurface(15, 15, 0);
        TransformDisplayList(&d.view);
      }
    } else if (d.current == ViewMould && (!d.view.displayList || d.displayKind != DisplayMesh)) {
      PrepareView(false);
    }
    platform::Canvas* window = d.windowCanvas;
    int w = window ? window->Width() : d.clientWidth;
    int h = window ? window->Height() : d.clientHeight;
    // The bitmap has the size of the whole window, so view coordinates hold on both and the copy
    // goes to 0, 0. The lower limit of 1 covers a window whose width or height is 0.
    platform::Canvas bitmap(std::max(w, 1), std::max(h, 1));
    d.view.canvas = &bitmap;
    bitmap.SetBrushColor(GetBackgroundColor());
    bitmap.FillRect(ToScreenRect(d.drawRect));
    bitmap.SetClipRect(ToScreenRect(d.drawRect));
    DrawView2D();
    // The bitmap lives only in this block; the view's canvas must be set back before it ends, or
    // the view would keep a dangling pointer.
    d.view.canvas = window;
    if (window) {
      // Only drawRect was filled on the bitmap; the clip keeps the rest of it from being copied
      // over the controls around the drawing area.
      window->SetClipRect(ToScreenRect(d.drawRect));
      window->Draw(0, 0, bitmap);
    }
  }
  // A Left of -1000 means that no drag box is on the screen. The box goes on last, straight onto
  // the window, because the copy above would cover it.
  if (View3D.toolbox.Left != -1000 && d.windowCanvas) DrawDragBox(*d.windowCanvas);
}

void ErasePanels() {
  if (const auto& own = Routines().erasePanels) {
    own();
    return;
  }
  SharedErasePanels();
}

// A panel view cannot stay chosen without panels, so the choice returns to the grid or the mould,
// whichever was used last. List, render surface and interfaces are dropped as well, but nothing is
// rebuilt or painted: that is left to the caller.
void SharedErasePanels() {
  DesignViewState& d = DesignView;
  if (PanelLayoutHasPanels()) {
    DisposeAllPanels();
  }
  if (d.current == ViewPanels || d.current == ViewDeveloped)
    SelectViewButton(d.lastViewGrid ? ViewGrid : ViewMould);
  d.panelButtonsEnabled = false;
  ShowViewIcons(true, false);
  KillDisplayList(&d.view);
  d.displayKind = DisplayNone;
  View3D.vertexCount = 0;
  ClearInterfaces();
}

// The caches are reset here as well as in PrepareView, which returns early in render mode before
// it reads the bars. Painting is left to the caller.
void RebuildView() {
  if (const auto& own = Routines().rebuildView) {
    own();
    return;
  }
  ResetViewCaches();
  PrepareView(true);
}

bool PanelLayoutHasPanels() {
  return PanelLayout.panels != nullptr;
}

void ShowViewIcons(bool visible, bool panels) {
  DesignViewState& d = DesignView;
  d.mouldIconVisible = d.gridIconVisible = d.renderIconVisible = visible;
  d.panelIconVisible = d.develIconVisible = visible && panels;
  d.panelFadeVisible = d.develFadeVisible = visible && !panels;
}

void SelectViewButton(uint8_t button) {
  DesignView.current = button;
}

// A scroll bar's thumb stops at Max - PageSize + 1, so Max is raised by the page to let the thumb
// reach -min. For the half range Max is 200 + 900 - 1 = 1099, and 1099 - 200 + 1 = 900. The clamp
// pulls a position of 1200 back to 900 when the range is narrowed.
void SetRotationRanges() {
  int min = ScrollBars360.get() ? -1800 : -900;
  int page = ScrollBars360.get() ? 400 : 200;
  for (int b = 0; b < 3; ++b) {
    ScrollBarState& bar = Bar(b);
    bar.Min = min;
    bar.PageSize = page;
    bar.Max = page - min - 1;
    bar.Position = std::clamp(bar.Position, min, -min);
  }
}

// Lays out the controls from the client size already in the state. SetDrawClip must follow, since
// drawRect does not move by itself.
void ArrangeViewControls(int newWidth, int windowLeft, int screenWidth) {
  DesignViewState& d = DesignView;
  constexpr int BarThickness = 16;
  constexpr int Button = 16;
  int width = d.clientWidth;
  int height = d.clientHeight;
  d.statusBarVisible = !ScrollBarsHidden.get() && !CurrentDesignProgram().statusBar.empty();
  // With the bars hidden the drawing area takes the whole client area, and the two corner buttons
  // lie on top of it.
  if (ScrollBarsHidden.get()) {
    d.vBar.visible = d.hBar.visible = d.tBar.visible = false;
    d.shape1.bounds = IntRect{0, 0, width, height};
    d.bitBtn1.bounds = IntRect{width - Button, height - Button, width, height};
    d.o.bounds = IntRect{0, height - Button, Button, height};
    d.bitBtn1.visible = d.o.visible = true;
    return;
  }
  int a = newWidth + windowLeft - screenWidth;
  // Measures how far the window's right edge is from the screen's. Width 800 at left 100 on a 1024
  // screen gives -124, so 16 pixels are given up; a window ending within 30 pixels of the edge
  // keeps its full width.
  if (std::abs(a) >= 30) width -= 16;
  d.tBar.bounds = IntRect{0, 0, BarThickness, height - Button};
  d.vBar.bounds = IntRect{width - BarThickness, 0, width, height - Button};
  // The horizontal bar lies above the row of corner buttons. At height 400 it runs from 368 to
  // 384, the buttons from 384 to 400, and the drawing area ends at 368.
  d.hBar.bounds =
      IntRect{BarThickness, height - Button - BarThickness, width - BarThickness, height - Button};
  d.shape1.bounds = IntRect{d.tBar.bounds.Right, 0, d.vBar.bounds.Left, d.hBar.bounds.Top};
  d.bitBtn1.bounds = IntRect{d.vBar.bounds.Left, height - Button, width, height};
  d.o.bounds = IntRect{d.tBar.bounds.Left, height - Button, d.tBar.bounds.Left + Button, height};
  d.vBar.visible = d.hBar.visible = d.tBar.visible = d.bitBtn1.visible = d.o.visible = true;
}

// Slots count from 1, and a filled slot is overwritten without a question. The light is stored
// with the three bar positions.
void StoreView(int n) {
  if (n < 1 || n > StoredViewCount) return;
  StoredView& v = DesignViews.views[n - 1];
  v.scroll[0] = DesignView.vScroll.Position;
  v.scroll[1] = DesignView.hScroll.Position;
  v.scroll[2] = DesignView.tScroll.Position;
  v.lightAzimuth = DesignViews.lightAzimuth;
  v.lightElevation = DesignViews.lightElevation;
  View3D.storedIndex = n;
  MarkDesignModified();
}

void RecallStoredView(int n) {
  if (n < 1 || n > StoredViewCount) return;
  const StoredView& v = DesignViews.views[n - 1];
  // An empty slot is known by its first angle alone; the test stands before any change, so
  // recalling one leaves view and light as they were.
  if (v.scroll[0] == EmptyViewSlot) return;
  View3D.storedIndex = n;
  DesignView.vScroll.Position = v.scroll[0];
  DesignView.hScroll.Position = v.scroll[1];
  DesignView.tScroll.Position = v.scroll[2];
  DesignViews.lightAzimuth = v.lightAzimuth;
  DesignViews.lightElevation = v.lightElevation;
  // The vector is derived from the two light angles just set, so it has to be renewed before the
  // redraw.
  UpdateLightVector();
  PrepareView(true);
  RedrawView();
}

// The tick compares the three bar positions only, not the light, so slots stored at the same
// rotation are ticked together. A slot number out of range gives a default item.
StoredViewItem UpdateStoredViewItem(int n) {
  StoredViewItem item;
  if (n < 1 || n > StoredViewCount) return item;
  const StoredView& v = DesignViews.views[n - 1];
  item.enabled = v.scroll[0] != EmptyViewSlot;
  item.checked = item.enabled && v.scroll[0] == DesignView.vScroll.Position &&
                 v.scroll[1] == DesignView.hScroll.Position &&
                 v.scroll[2] == DesignView.tScroll.Position;
  return item;
}

// Returns two menus that belong together: the pop-up menu's last entry finds the second one by the
// name "StoreView", so both must go into the program's list.
std::vector<DesignMenu> DrawingAreaMenus(const std::string& lightingItem) {
  DesignMenu m;
  m.name = "PopupMenu1";
  m.inMenuBar = false;
  m.popup = true;
  const auto inRenderMode = [] { return EnabledState(DesignView.renderMode); };
  DesignMenuItem light = MenuItem(lightingItem, "Light from", [] { lightFromClick(); });
  light.state = inRenderMode;
  m.items.push_back(light);
  DesignMenuItem toolbox = MenuItem("showToolbox2", "toolbox", [] { ToolBoxClick(); });
  toolbox.state = inRenderMode;
  m.items.push_back(toolbox);
  m.items.push_back(MenuItem("animate3", "animate", [] { AnimateClick(); }));
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n) {
    // The handlers run long after the loop has ended, so n is captured by value.
    DesignMenuItem view = MenuItem(recall[n - 1], captions[n - 1], [n] { RecallStoredView(n); });
    view.checkable = true;
    view.state = [n] {
      const StoredViewItem v = UpdateStoredViewItem(n);
      MenuItemState s = EnabledState(v.enabled);
      s.checked = v.checked;
      return s;
    };
    m.items.push_back(view);
  }
  DesignMenuItem submenu = MenuItem("StoreView1", "Store View", {});
  submenu.submenu = "StoreView";
  m.items.push_back(submenu);
  DesignMenu views;
  views.name = "StoreView";
  views.caption = "Store View";
  views.inMenuBar = false;
  for (int n = 1; n <= 5; ++n)
    // The views are kept in the design's file: storing one marks the design modified.
    views.items.push_back(MenuItem(store[n - 1], captions[n - 1], [n] { StoreView(n); }));
  return {m, views};
}

DesignMenu DesignViewMenu(const ViewMenuNames& names) {
  DesignMenu m;
  m.name = names.menu;
  m.caption = "View";
  m.needsGL = true;
  const auto inRenderMode = [] { return EnabledState(DesignView.renderMode); };
  m.items.push_back(MenuItem(
      names.animate, "Animate", [] { AnimateClick(); }, "F1"));
  DesignMenuItem toolbox = MenuItem(names.toolbox, "toolbox", [] { ToolBoxClick(); });
  toolbox.checkable = true;
  // The tick follows whether the light window is wanted, not whether it is on the screen: a drag
  // hides it for a while and the tick stays.
  toolbox.state = [] {
    MenuItemState s = EnabledState(DesignView.renderMode);
    s.checked = DesignView.lightWindowWanted;
    return s;
  };
  m.items.push_back(toolbox);
  DesignMenuItem light = MenuItem(names.light, "light from", [] { lightFromClick(); });
  light.state = inRenderMode;
  m.items.push_back(light);
  m.items.push_back(MenuItem(
      names.nextView, names.nextViewCaption, [] { nextViewClick(); }, "F2"));
  // The item's name also serves as its first caption; the state replaces it each time the menu
  // opens.
  DesignMenuItem scrolls = MenuItem(names.scrolls, names.scrolls, [] { ShowHideScrollsClick(); });
  scrolls.state = [] {
    MenuItemState s;
    s.caption = ScrollBarsHidden.get() ? "show scrollbars" : "hide scrollbars";
    return s;
  };
  m.items.push_back(scrolls);
  return m;
}

DesignMenuItem PanelNumbersItem(const std::string& caption) {
  DesignMenuItem i = MenuItem("DisplayPanelNumbers", caption, [] {
    ShowPanelNumbers.set(ShowPanelNumbers.get() ? 0 : 1);
    RedrawView();
  });
  i.state = [] {
    MenuItemState s = EnabledState(PanelLayoutHasPanels());
    s.caption = ShowPanelNumbers.get() ? "Hide numbers" : "Show numbers";
    return s;
  };
  return i;
}

// The first document stands for the design. Without documents, without a status routine or while
// untitled there is no path to show.
std::string PrintTitle() {
  if (const auto& own = Routines().printTitle) return own();
  const std::vector<DesignDocument>& docs = CurrentDesignProgram().documents;
  if (docs.empty() || !docs.front().status || docs.front().status().untitled)
    return "file not named";
  return DocumentPath(docs.front());
}

// Borrows the window's view for the page: canvas, rectangle, colours and render mode are swapped,
// the design is drawn through the usual PrepareView and DrawView2D, and everything is put back. An
// early return added in between would leave the window with the page's settings.
void PrintView2D(platform::Canvas& canvas, int width, int height) {
  if (const auto& own = Routines().drawDesignForPrint) {
    own(canvas, width, height);
    return;
  }
  DesignViewState& d = DesignView;
  // While this is false, FormPaint only fills the background and FormResize does nothing, so
  // neither works on the borrowed state.
  d.ready = false;
  canvas.SetPenColor(0x000000);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetBrushColor(0xFFFFFF);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  // The list is freed before the view is copied, so the copy does not hold a second pointer to it.
  KillDisplayList(&d.view);
  ViewRec keptView = d.view;
  IntRect keptRect = d.drawRect;
  uint32_t keptWindow = WindowColour.get(), keptLine = LineColour.get();
  bool keptRender = d.renderMode;
  d.displayKind = DisplayNone;
  d.renderMode = false;
  std::string title = PrintTitle();
  int mx = width * 5 / 100, my = height * 5 / 100;
  canvas.SetFontSize(10);
  // The margins are 5 percent of the page: 2000 by 3000 pixels leave 100 at the sides and 150 at
  // the bottom. The top also makes room for the title's line and 3 pixels more.
  d.drawRect = IntRect{mx, canvas.TextHeight(title) + 3 + my, width - mx, height - my};
  WindowColour.set(0xFFFFFF);
  LineColour.set(0x000000);
  d.view.canvas = &canvas;
  PrepareView(true);
  // The title's height is given in pixels of the page.
  canvas.SetFontSize(std::max(1, static_cast<int>(std::lround(0.015 * height * 72 / 96))));
  canvas.SetFontColor(0x000000);
  canvas.TextOut(1, 1, title);
  // A thousandth of the page height, at least 1: a page 3000 pixels high gets a pen of 3.
  canvas.SetPenWidth(std::max(1, static_cast<int>(std::lround(0.001 * height))));
  canvas.SetClipRect(ToScreenRect(d.drawRect));
  canvas.SetBrushColor(0x000000);
  DrawView2D();
  KillDisplayList(&d.view);
  // The panels' filling polygons are in the page's pixels now.
  FreePanelPolygons();
  d.view = keptView;
  // The page's list is gone; null and DisplayNone make the next preparation build one for the
  // window.
  d.view.displayList = nullptr;
  d.displayKind = DisplayNone;
  d.drawRect = keptRect;
  d.renderMode = keptRender;
  WindowColour.set(keptWindow);
  LineColour.set(keptLine);
  canvas.SetBrushColor(0xFFFFFF);
  canvas.ClearClip();
  d.ready = true;
}

// In render mode a paint only leaves a mark for MyIdleHandler, so several paints in a row cost one
// rendering. The 2-D views are painted at once.
void FormPaint(const IntRect& clip) {
  DesignViewState& d = DesignView;
  if (!d.visible || !RectsOverlap(clip, d.drawRect)) return;
  if (d.ready) {
    if (d.renderMode)
      d.pendingRedraw = 1;
    else
      RedrawView();
  } else if (d.windowCanvas) {
    d.windowCanvas->SetBrushColor(GetBackgroundColor());
    d.windowCanvas->FillRect(ToScreenRect(d.drawRect));
  }
}

void MyIdleHandler() {
  if (!DesignView.pendingRedraw) return;
  RedrawView();
  DesignView.pendingRedraw = 0;
}

// Reads the bounds ArrangeViewControls left, so the controls must be arranged first.
void FormResize() {
  if (!DesignView.ready || !DesignView.visible) return;
  SetDrawClip();
  PrepareView(true);
}

void FormKeyDown(int key, bool ctrl) {
  DesignViewState& d = DesignView;
  if (ctrl) {
    // During a drag Ctrl switches the axis flag and starts the drag box afresh; the old box is
    // taken off first so that the redraw does not show it.
    if (View3D.dragMode) {
      View3D.axisFlag = View3D.axisFlag ? 0 : 1;
      View3D.toolbox.Left = -1000;
      RedrawView();
      AnimateClick();
    } else if (d.zoomState == 2) {
      // The old box has to be handled before the flag flips and the new one after the redraw,
      // which paints over whatever was there.
      ClearRubberBand();
      CentredZoomBox = !CentredZoomBox;
      RedrawView();
      ClearRubberBand();
    }
  }
  if (ArrowKeyRotate(key)) {
    ApplyScrollAngles();
    // In render mode the angles are enough; RedrawView makes sure of the surface itself.
    if (!d.renderMode) PrepareView(true);
    RedrawView();
  }
}

void Shape1MouseDown(int x, int y, bool right) {
  DesignViewState& d = DesignView;
  if (right) return;
  // A left press during a drag only ends the drag and is used up by that; the light window comes
  // back if it was wanted and had been hidden.
  if (View3D.dragMode && d.zoomState != 2) {
    if (View3D.toolbox.Left != -1000 || View3D.lightMode) {
      View3D.toolbox.Left = -1000;
      View3D.lightMode = 0;
      RedrawView();
    }
    View3D.dragMode = 0;
    if (d.lightWindowWanted && !d.lightWindowShown && d.renderMode && d.showLightWindow) {
      d.lightWindowShown = true;
      d.showLightWindow(true);
    }
    return;
  }
  if (d.zoomState == 1) {
    // Runs while the state is still 1, for the figure at the old cursor; the call at the end, in
    // state 2, is for the new box.
    ClearRubberBand();
    if (d.renderMode) RenderNow(true);
    d.cursor = IntPoint{x, y};
    d.rubberStart = d.cursor;
    d.zoomState = 2;
    KeepBoxAspect(d.rubberStart, d.drawRect, d.cursor);
    ClearRubberBand();
  }
}

void Shape1MouseMove(int x, int y) {
  DesignViewState& d = DesignView;
  if (View3D.dragMode) {
    View3DState& s = View3D;
    if (s.toolbox.Left != -1000) {
      IntPoint m{x, y};
      // Moving the pointer into the box picks it up, with no press needed. The offsets are taken
      // from the box's centre: with a box from 100 to 140 and x = 110 the offset is -10. Setting
      // Left to -1000 makes the following moves turn the design.
      if (PointInRect(m, s.toolbox)) {
        s.dragOffsetX = x - (s.toolbox.Left + s.toolbox.Right) / 2;
        s.dragOffsetY = y - (s.toolbox.Top + s.toolbox.Bottom) / 2;
        s.toolbox.Left = -1000;
        if (d.showLightWindow) d.showLightWindow(false);
        d.lightWindowShown = false;
      }
    } else {
      DragBoxY(y);
      DragBoxX(x);
      if (!d.renderMode) PrepareView(true);
      RedrawView();
    }
    return;
  }
  if (d.zoomState > 0) {
    ClearRubberBand();
    d.cursor = IntPoint{x, y};
    LastMousePoint = d.cursor;
    if (d.zoomState == 2) KeepBoxAspect(d.rubberStart, d.drawRect, d.cursor);
    ClearRubberBand();
  }
}

void Shape1MouseUp(int x, int y, bool right) {
  DesignViewState& d = DesignView;
  (void)x;
  (void)y;
  if (right || d.zoomState != 2) return;
  ClearRubberBand();
  d.zoomState = 0;
  if (d.renderMode) {
    if (ZoomIn3D(d.cursor, d.rubberStart)) {
      KillDisplayList(&d.view);
      d.displayKind = DisplayNone;
      // No fitting here, in either mode: a PrepareView(true) would undo the zoom just made.
      PrepareView(false);
    }
    RedrawView();
    return;
  }
  LastMousePoint = d.cursor;
  IntPoint corner = CentredZoomBox ? d.cursor : d.rubberStart;
  // A box that ZoomToBox refuses changes nothing, so there is no rebuild or redraw.
  if (ZoomToBox(&d.view, d.drawRect, corner, false, d.rubberStart)) {
    KillDisplayList(&d.view);
    d.displayKind = DisplayNone;
    PrepareView(false);
    RedrawView();
  }
}

void ScrollBarScroll(int bar, int scrollCode, int position) {
  ScrollBarState& b = Bar(bar);
  int old = b.Position;
  SetScrollBarPos(b, scrollCode, position);
  if (b.Position == old) return;
  PrepareView(true);
  RedrawView();
}

namespace {

void ResetRotation(int v, int h, int t) {
  DesignViewState& d = DesignView;
  d.vScroll.Position = v;
  d.hScroll.Position = h;
  d.tScroll.Position = t;
  PrepareView(true);
  Repaint();
  if (d.focusOffBars) d.focusOffBars();
}

} // namespace

void oClick() {
  ResetRotation(0, 0, 0);
}

void BitBtn1Click() {
  if (const auto& own = CurrentDesignProgram().bitBtn1Click) {
    own();
    return;
  }
  // 900 is 90.0 degrees on the horizontal bar, a position that both rotation ranges allow.
  ResetRotation(0, 900, 0);
}

void sailIconClick(uint8_t button) {
  DesignViewState& d = DesignView;
  View3D.fit = 1;
  // The last choice within each pair is remembered apart; SharedErasePanels returns to the one
  // kept here.
  if (button == ViewMould || button == ViewGrid) d.lastViewGrid = button == ViewGrid;
  if (button == ViewPanels || button == ViewDeveloped)
    d.lastPanelDeveloped = button == ViewDeveloped;
  d.current = button;
  KillDisplayList(&d.view);
  d.displayKind = DisplayNone;
  PrepareView(true);
  RedrawView();
}

void ImageClick(uint8_t button) {
  SelectViewButton(button);
  sailIconClick(button);
}

void Image5MouseDown() {
  DesignViewState& d = DesignView;
  d.renderIconPressed = true;
  Repaint();
  // The press must be seen even while a test holds the program's clock.
  platform::SleepUntilRealHundredths(platform::RealClockHundredths() + 10);
  d.renderIconPressed = false;
  RenderButtonClick();
}

void RenderButtonClick() {
  DesignViewState& d = DesignView;
  d.renderMode = !d.renderMode;
  if (d.showLightWindow) {
    if (!d.renderMode)
      d.showLightWindow(false);
    else if (d.lightWindowWanted)
      d.showLightWindow(true);
  }
  // lightWindowWanted outlives render mode, so the window returns the next time rendering is
  // switched on.
  d.lightWindowShown = d.renderMode && d.lightWindowWanted;
  KillDisplayList(&d.view);
  d.displayKind = DisplayNone;
  PrepareView(true);
  Repaint();
}

// Zoom states: 0 is none, 1 waits for the press that starts the box, 2 stretches it until the
// release. A zoom under way is not started again.
void Zoom1Click(const IntPoint& mouse) {
  DesignViewState& d = DesignView;
  if (d.zoomState != 0) return;
  d.zoomState = 1;
  d.cursor = mouse;
  ClearRubberBand();
}

void unzoom1Click() {
  DesignViewState& d = DesignView;
  View3D.fit = 1;
  KillDisplayList(&d.view);
  d.displayKind = DisplayNone;
  PrepareView(true);
  RedrawView();
}

namespace {

// A drag still running is ended and its box painted away before the new one starts, so there is
// never more than one.
void StartToolbox(bool light) {
  DesignViewState& d = DesignView;
  if (View3D.dragMode) {
    View3D.lightMode = 0;
    View3D.toolbox.Left = -1000;
    RedrawView();
  }
  View3D.lightMode = 0;
  StartDragBox(light);
  if (d.repaint) d.repaint();
}

} // namespace

void AnimateClick() {
  StartToolbox(false);
}

void lightFromClick() {
  StartToolbox(true);
}

// Puts the light window away only when it is really on the screen. Wanted but hidden, it is shown
// again; outside render mode, rendering is switched on first.
void ToolBoxClick() {
  DesignViewState& d = DesignView;
  // The item is ticked while the window is wanted: chosen then, it puts the window away.
  if (d.renderMode && d.lightWindowWanted && d.lightWindowShown) {
    d.lightWindowWanted = false;
    d.lightWindowShown = false;
    if (d.showLightWindow) d.showLightWindow(false);
    return;
  }
  if (!d.renderMode) RenderButtonClick();
  d.lightWindowWanted = true;
  d.lightWindowShown = true;
  if (d.showLightWindow) d.showLightWindow(true);
}

void nextViewClick() {
  if (NextStoredView())
    RecallStoredView(View3D.storedIndex);
  else
    ShowMsg("There are no stored views.  To store a view, right click in the viewing window");
}

// ready stays false while the controls move, so a paint or resize arriving meanwhile does not use
// a half-arranged view. The clip follows the arrangement and the fit follows the clip, each
// reading what the step before it set.
void ShowHideScrollsClick() {
  DesignViewState& d = DesignView;
  ScrollBarsHidden.set(ScrollBarsHidden.get() ? 0 : 1);
  d.ready = false;
  ArrangeViewControls(d.clientWidth);
  SetDrawClip();
  KillDisplayList(&d.view);
  d.displayKind = DisplayNone;
  PrepareView(true);
  d.ready = true;
  RedrawView();
}
