#pragma once
// The drawing area of the design main window: one of four views (mould, grid, panels,
// developed panels), rotated by three scroll bars, drawn in 2-D through the main view's
// display list into an off-screen bitmap or rendered in 3-D (GL.h) in render mode; the view
// buttons, stored views, zoom box, rotation and light toolboxes, keys, the layout of the
// scroll bars and printing the picture. The main window hosts it: it hands its controls'
// events to the handlers below and shows what the state says.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/View.h"

class GLSink;
struct DesignMenu;
struct DesignMenuItem;
namespace platform {
class Canvas;
}

enum DesignViewKind : uint8_t { ViewMould = 1, ViewGrid = 2, ViewPanels = 3, ViewDeveloped = 4 };
// The display list the main view holds.
enum DisplayKind : uint8_t { DisplayNone = 0, DisplayMesh = 1, DisplayGrid = 2 };

// Where a control of the view sits in the window's client area.
struct ControlPlace {
  IntRect bounds;
  bool visible = true;
};

struct DesignViewState {
  ViewRec view; // the main view
  platform::Canvas* windowCanvas = nullptr;
  uint8_t current = ViewGrid; // the view button that is down
  uint8_t displayKind = DisplayNone;
  // Preference flags of the view.
  bool renderMode = false;
  bool lastViewGrid = true;
  bool lastPanelDeveloped = true;
  bool lightWindowWanted = true;
  bool lightWindowShown = false;
  bool ready = false;
  bool visible = false;
  ScrollBarState vScroll, hScroll, tScroll;
  // The view icons: mould, grid, wire/solid, panels, developed, the two faded ones.
  bool mouldIconVisible = true, gridIconVisible = true, renderIconVisible = true;
  bool panelIconVisible = false, develIconVisible = false;
  bool panelFadeVisible = true, develFadeVisible = true;
  bool panelButtonsEnabled = false;
  bool renderIconPressed = false;        // the wire/solid icon drawn pressed
  int clientWidth = 0, clientHeight = 0; // the window's client area
  ControlPlace shape1, vBar, hBar, tBar, bitBtn1, o;
  // The program's status bar (where it has one) goes with the scroll bars.
  bool statusBarVisible = false;
  IntRect drawRect; // shape1 inset by 1
  uint8_t pendingRedraw = 0;
  int32_t zoomState = 0; // 0 idle, 1 armed, 2 rubber band
  IntPoint rubberStart, cursor;
  // Where the picture is rendered in render mode: the view widget or a recorder.
  GLSink* gl = nullptr;
  int32_t renderCount = 0; // renders so far
  // What the hosting window does for the view.
  std::function<void()> repaint;             // repaint the drawing area
  std::function<void(bool)> showLightWindow; // the 3-D light window
  std::function<void(bool swap)> render;     // render now; unset: RenderView3D on gl
  std::function<void()> focusOffBars;
};

extern DesignViewState DesignView;

// Starts the view: no display list, the 3-D state at its start.
void InitDesignView(platform::Canvas* windowCanvas);

// The routines a design program may replace (DesignShell::view); each runs the installed
// program's version, or the shared one below when the program gives none.
void RedrawView();
void PrepareView(bool zoom);
// The current view drawn on the view's canvas (the program's DrawDesign).
void DrawView2D();
void ErasePanels();
// The model derived again, the view prepared with fitting.
void RebuildView();
// The mould's display list.
void GetSailSurface();
// The shared DrawDesign: the render, the mould and grid lists as they stand, the panels.
void SharedDrawDesign();
// Whether the 2-D picture of the panels is their fill in their colours (front view, the
// colours setting on, the panels coloured) rather than their outlines.
bool PanelsDrawnFilled();
// The shared RedrawView: the render, or the 2-D picture through a bitmap of the window's size.
void SharedRedrawView();
// The shared ErasePanels: the panels freed, a mould view again, the lists and interfaces gone.
void SharedErasePanels();
void ClearViewData();
void ResetViewCaches();
// The rotation from the scroll bars (the program's ReadViewAngles).
void ApplyScrollAngles();
// The bars' positions kept in the design's three view angles (so that its file saves them),
// and the view's rotation from them, added to nothing.
void ReadScrollAnglesInto(int32_t (&angles)[3]);
void SetDrawClip();

void GetGridSurface(int n, int m, double v0);
bool GetGridPoint(int m, int j, int i, Point3D& p);
void GetRenderSurface();

void ShowViewIcons(bool visible, bool panels);
bool PanelLayoutHasPanels();
void SelectViewButton(uint8_t button);
void SetRotationRanges();
void ArrangeViewControls(int newWidth, int windowLeft = 0, int screenWidth = 1 << 20);
void StoreView(int n);
void RecallStoredView(int n);
struct StoredViewItem {
  bool enabled = false;
  bool checked = false;
};
StoredViewItem UpdateStoredViewItem(int n);
// The drawing area's right-click menu ("PopupMenu1": the light, the toolbox, animate, the
// five stored views and the "Store View" submenu) and that submenu, as the dorava's and the
// spinnaker's windows have them; `lightingItem` names the light's item.
std::vector<DesignMenu> DrawingAreaMenus(const std::string& lightingItem);
// The View menu of the dorava's and the spinnaker's windows, shown only with OpenGL, by the
// names its items have in each.
struct ViewMenuNames {
  std::string menu, animate, toolbox, light, nextView, nextViewCaption, scrolls;
};
DesignMenu DesignViewMenu(const ViewMenuNames& names);
// Panel > "Show numbers" / "Hide numbers" ("DisplayPanelNumbers"): the panel numbers shown or
// hidden, offered while design panels exist; `caption` is the one before the menu first opens.
DesignMenuItem PanelNumbersItem(const std::string& caption);
// "file not named" for an untitled sail, else its path.
std::string PrintTitle();
// The picture on a page of w x h pixels, with its margins and the sail's file name.
void PrintView2D(platform::Canvas& canvas, int width, int height);

// Event handlers.
void FormPaint(const IntRect& clip);
void MyIdleHandler();
void FormResize();
// Ctrl with a key; the virtual key codes of ArrowKeyRotate.
void FormKeyDown(int key, bool ctrl);
void Shape1MouseDown(int x, int y, bool right);
void Shape1MouseMove(int x, int y);
void Shape1MouseUp(int x, int y, bool right);
// Scroll code and position of the bar's event; bar 0 vertical, 1 horizontal, 2 turn.
void ScrollBarScroll(int bar, int scrollCode, int position);
void oClick();
void BitBtn1Click();
void sailIconClick(uint8_t button);
void ImageClick(uint8_t button);
// The wire/solid icon pressed for a tenth of a second, then the render mode toggled.
void Image5MouseDown();
void RenderButtonClick();
void Zoom1Click(const IntPoint& mouse);
void unzoom1Click();
void AnimateClick();
void lightFromClick();
void ToolBoxClick();
void nextViewClick();
void ShowHideScrollsClick();
