#pragma once
// The nesting window: the nest on its strip of fabric, the drawing area with the length ruler
// above it, the fit and zoom views with their scroll bars, the status bar, the colour swatch,
// the look of the tool panels and the menus with their enabling. The window's state and
// drawing live here, free of the toolkit; the form (korvidScreenForm.h) holds the widgets,
// gives them the bounds and texts kept here and passes its events in.
//
// Window coordinates are pixels of the client area, (0, 0) its top left corner. The whole
// client area is one canvas (KorvidCanvas) that the nest view draws on; the form shows it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "panels/NestList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"

struct IntPolygon;

constexpr uint32_t KorvidTeal = 0x808000;
constexpr uint32_t KorvidAqua = 0xFFFF00;

// Sides a control keeps its distance to when the client area is resized.
constexpr uint8_t AnchorLeft = 1;
constexpr uint8_t AnchorTop = 2;
constexpr uint8_t AnchorRight = 4;
constexpr uint8_t AnchorBottom = 8;

// A control of the window as laid out here; the form gives its widget these bounds.
struct KorvidControl {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Visible = true;
  bool Enabled = true;
  uint8_t Anchors = AnchorLeft | AnchorTop;
  // Right and bottom lie just outside, as the window system's rectangles have them.
  IntRect Bounds() const { return {Left, Top, Left + Width, Top + Height}; }
};

struct KorvidScrollBar : KorvidControl {
  int Max = 0;
  int Position = 0;
};

// A tool panel of the image toolbar: a bevelled panel with its picture (panel 17 has none:
// the panel itself is the button).
struct KorvidToolPanel : KorvidControl {
  int LayoutLeft = 0; // where the layout puts it; the show step places the panels from these
  int LayoutTop = 0;
  bool Lowered = false; // the pressed look
  int ImageX = 2;
  int ImageY = 2;
  bool ImageEnabled = true;
  uint32_t Colour = 0xF0F0F0;
};

struct KorvidStatusPanel {
  std::string Text;
  int Width = 0;
  bool AlignRight = false;
  bool Bevel = true;
};

// The colour swatch's fill: a solid colour or a hatch over a background colour.
struct KorvidSwatch {
  platform::BrushStyle Style = platform::BrushStyle::Solid;
  uint32_t Colour = 0;
  uint32_t Background = 0;
};

constexpr int KorvidStatusPanelCount = 11;
constexpr int KorvidToolPanelCount = 20;
// The form's frame on either side: the form's width is the client width plus twice this.
constexpr int KorvidBorderWidth = 8;
constexpr int KorvidStatusBarHeight = 23;

// Mouse buttons and shift states as the events pass them.
constexpr int KorvidLeftButton = 0;
constexpr int KorvidRightButton = 1;
constexpr int KorvidMiddleButton = 2;
constexpr int KorvidShift = 1;
constexpr int KorvidAlt = 2;
constexpr int KorvidCtrl = 4;
constexpr int KorvidDouble = 64;

// The one nesting window.
struct KorvidWindow {
  // Fields of the form. paintReady 0 while the nest list is replaced or rebuilt: a paint
  // then only clears. plotRunning 1 while a plot job runs: the window does not paint.
  uint8_t paintReady = 1;
  uint8_t plotRunning = 0;

  // The form.
  std::string Caption = "nesting";
  int Tag = 100;
  int ClientWidth = 791;
  int ClientHeight = 463;
  int MinWidth = 790; // of the form
  int MinHeight = 300;
  uint32_t Colour = KorvidTeal;
  bool KeyPreview = true;

  // The controls.
  KorvidControl Shape1;
  KorvidControl ruler;
  KorvidScrollBar HControl;
  KorvidScrollBar VControl;
  KorvidControl StatusBar1;
  KorvidStatusPanel Status[KorvidStatusPanelCount];
  int StatusFontHeight = 16;
  KorvidControl scale;        // "zoom view of panels"
  KorvidControl SpeedButton2; // "squash view of panels to fit on screen"
  KorvidControl SpeedButton3; // the colour swatch
  KorvidSwatch Swatch;
  KorvidToolPanel Panel[KorvidToolPanelCount + 1]; // Panel[1] .. Panel[20]; Panel[0] unused
  KorvidControl selectColor;                       // the speed button that Panel17 replaces
  KorvidControl radFile1;
  KorvidControl radFile2;
  bool radFile1Checked = true;
  int radFile1Tag = 1;
  bool radFile2Checked = false;

  // Where the drawing routines may draw: the bounds of Shape1 and of the ruler shrunk by 1
  // pixel; each drawing routine clips to one of them.
  IntRect drawingArea;
  IntRect rulerArea;

  // Every key press sets these; the machine layer polls and clears them while a job runs.
  uint8_t stopKey = 0;
  int16_t lastKey = 0;
  // Screen position of the client area's top left corner, taken at every resize.
  platform::ScreenPoint clientOrigin;

  // The mouse. buttonCode: 1 left, 2 right, 0 middle, of the last mouse-down.
  int buttonCode = 0;
  IntPoint currentPoint;
  IntPoint originPoint;
  int mouseMode = 0; // 0 none, 1 rotation armed, 2 rotating
  Panel2D* rotationPanel = nullptr;
  double startMouseAngle = 0;
  double startPanelRotation = 0;
  IntRect rotationRect;
  bool bandActive = false;
  bool zoomPick = false;
  IntPolygon* dragList = nullptr;
  IntRect dragBounds;
  bool firstDraw = true;
  bool snapSaved = false;
  SavedPanelPlace snapPlace;
  IntPolygon* contactOutline = nullptr;
  Point2D contactVector;
};

extern KorvidWindow Korvid;
extern platform::Canvas KorvidCanvas;

// In the cutting program the window is the main window: its show offers the open dialog
// when no file is named, asks "Head Up/Down?", and its close frees the table joins.
extern bool KorvidIsMainWindow;
// The program's arguments after its name; the first names the nest to open at the first show.
extern std::vector<std::string> KorvidCommandLine;
// The answer to "Head Up/Down?" (1 Yes) for the controller driver; 0 when not asked.
extern uint8_t KnifeHeadUpDown;

// What the logic needs of the form. Without a host (tests of the logic alone) nothing is
// shown and the window counts as visible.
class KorvidHost {
public:
  virtual ~KorvidHost() = default;
  virtual bool Showing() const = 0;
  // Part of the client area is to be painted again (KorvidFormPaint runs for it).
  virtual void Invalidate(const IntRect& r) = 0;
  // The canvas was drawn on outside a paint.
  virtual void CanvasChanged() = 0;
  // Bounds, visibility, texts, the caption or the menus changed.
  virtual void ControlsChanged() = 0;
  virtual platform::ScreenPoint ClientToScreen(const platform::ScreenPoint& p) const = 0;
  // Closes the window as the user would (the close step runs).
  virtual void CloseWindow() = 0;
  // Opens a popup menu of the window at a screen point (its opening routine runs first).
  virtual void Popup(const std::string& menu, const platform::ScreenPoint& p) = 0;
};
void SetKorvidHost(KorvidHost* host);
KorvidHost* GetKorvidHost();
bool KorvidShowing();
void InvalidateShape1();
// Only this part of the window (screen pixels) is drawn again.
void InvalidateNestRect(const IntRect& r);
void InvalidateStatusBar();
void InvalidateRuler();
void KorvidControlsChanged();

// ---- The layout and the view.
// The layout as designed: client 791 x 463, the controls in their places.
void InitKorvidLayout();
// The client area took a new size: anchored controls follow it and the canvas is resized.
void ApplyClientSize(int width, int height);
int KorvidFormWidth();

void LayoutDrawingArea();
bool FitNestView();
void UpdateHScroll();
void UpdateVScroll();
void DrawNestRuler(platform::Canvas& canvas, const IntRect& rect, bool erase, bool noClip);
void ClearRulerArea();
void UpdateNestStatusBar();
// The fabric a nest of length x uses, less the unusable start.
double UsedFabricArea(double x);
std::string NestEfficiencyText();
void UpdateColourSwatch();
void ShowZoomOrSquashButton();
void EnableToolImages(bool enabled);
// A picture whose command is not part of the program yet is shown disabled, as its menu item is.
bool ToolPictureBuilt(int panel);
void PressToolPanel(int panel);
void ReleaseToolPanel(int panel);
void ShowToolPanelAtTop(int panel);
void ShowToolPanelBelowH(int panel);
// The zoom box about `point`, drawn (or, drawn again at the same place, removed).
IntRect ZoomBoxAt(const IntPoint& point);
void DrawZoomBox(const IntPoint& point);
void ZoomAtPoint();
void ApplyNewFabricWidth(double maxY, double minY, double oldWidth);
void RefreshNestWindow();

// The previews: dotted aqua in XOR mode, clipped to the drawing area, so that a figure drawn
// twice is gone. Each leaves the pen solid black in copy mode.
void DrawPreviewRect(const IntPoint& a, const IntPoint& b);
void DrawPreviewLine(const IntPoint& a, const IntPoint& b);
void DrawPreviewPolygons(const IntPolygon* first, bool marker);

// ---- Handlers.
// Creation: the screen-size warnings, the width from the screen, the view on the canvas.
void KorvidFormCreate();
void KorvidFormResize();
// Paints the part of the client area; nothing while hidden or while a plot runs.
void KorvidFormPaint(const IntRect& clip);
// Scroll codes: 0 line up, 1 line down, 2 page up, 3 page down, 4 position; others ignored.
void HControlScroll(int code, int position);
void VControlScroll(int code, int position);
void scaleClick();
void scaleMouseUp();
// A key pressed anywhere in the window (Windows key codes); true when it was consumed.
bool KorvidKeyDown(int key, int shift);
// The show step (each show; the named file is opened at the first show only) and the close
// step (false: the window stays open).
void KorvidFormShow();
bool KorvidFormClose();

// ---- Menus. Each item of the window with its caption and shortcut as the menus show them,
// and the routine its click runs. A nil routine means the command is not part of the program
// yet: the item stays disabled. Top-level menus (no parent) run theirs when they open.
using KorvidHandler = void (*)();
struct KorvidMenuItem {
  const char* name;
  const char* parent; // the menu it is in; nil for a top-level menu or the popup menu
  const char* caption;
  const char* shortcut; // "Ctrl+N", "F2", ...; "" for none
  KorvidHandler handler;
  bool visible; // as designed
};
std::span<const KorvidMenuItem> KorvidMenuItems();
int KorvidMenuIndex(const std::string& name);
// Gives an item its routine from the unit that builds the command (instead of the table's
// column); nil takes it away again.
void SetKorvidMenuHandler(const std::string& name, KorvidHandler handler);
// The state the form shows.
struct KorvidMenuState {
  bool enabled = true;
  bool allowed = true; // what the menu's rule says, whether or not the command is built
  bool visible = true;
  std::string shortcut;
};
KorvidMenuState& KorvidMenu(const std::string& name);
// The enabling of the items of one menu, as it runs when the menu opens.
void KorvidMenuOpens(const std::string& menu);
void KorvidMenuClick(const std::string& name);

// ---- Events of controls; a nil routine is not handled yet.
struct KorvidEvents {
  // Mouse events of Shape1 (coordinates relative to it), of the window and of the ruler.
  void (*Shape1MouseDown)(int button, int shift, int x, int y) = nullptr;
  void (*Shape1MouseMove)(int shift, int x, int y) = nullptr;
  void (*Shape1MouseUp)(int button, int shift, int x, int y) = nullptr;
  void (*FormMouseDown)(int button, int shift, int x, int y) = nullptr;
  void (*FormMouseMove)(int shift, int x, int y) = nullptr;
  void (*formMouseUp)(int button, int shift, int x, int y) = nullptr;
  void (*rulerMouseDown)(int button, int shift, int x, int y) = nullptr;
  void (*rulerMouseMove)(int shift, int x, int y) = nullptr;
  void (*rulerMouseUp)(int button, int shift, int x, int y) = nullptr;
  // The keys after the stop-key flag; true when consumed.
  bool (*FormKeyDown)(int key, int shift) = nullptr;
  // The window became the active one.
  void (*FormActivate)() = nullptr;
  void (*radFile1MouseUp)() = nullptr;
  void (*radFile2MouseUp)() = nullptr;
  void (*SpeedButton3Click)() = nullptr;
  // "select all panels of this colour": Panel17 and the speed button it replaces.
  void (*selectColorClick)() = nullptr;
  // The pictures of the tool panels, by panel number.
  void (*ImageClick[KorvidToolPanelCount + 1])() = {};
  void (*ImageDblClick[KorvidToolPanelCount + 1])() = {};
  void (*ImageMouseDown[KorvidToolPanelCount + 1])() = {};
  void (*ImageMouseUp[KorvidToolPanelCount + 1])() = {};
};
extern KorvidEvents KorvidEventHandlers;

// ---- What the show and close steps need of the window's documents and of the design
// workspace. The units that own them fill these in; a nil routine asks nothing.
struct KorvidDocumentRoutines {
  // Before the window closes; false when the user cancelled.
  bool (*AskSaveNests)(bool both) = nullptr;
  bool (*AskSaveTriangulation)() = nullptr;
  // Opens NestFileName into the shown document; false when the file could not be read.
  bool (*LoadNestFile)(bool shiftToStart) = nullptr;
  // Both documents start empty and untitled.
  void (*ResetDocumentSlots)() = nullptr;
  // The panel list kept for the document not on screen.
  void (*FreeOtherDocument)() = nullptr;
};
extern KorvidDocumentRoutines KorvidDocuments;

// Opens NestFileName when no loader of the documents is part of the program: the file is
// read, shown in fit mode on the fabric (an import moved to the fabric start) and becomes the
// first undo state. A file that cannot be read leaves the nest as it was: false.
bool LoadNamedNest(bool shiftToStart);

// The enabling rules, for the tests and the form.
bool NestHasPanels();
