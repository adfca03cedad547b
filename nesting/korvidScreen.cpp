/*
 * Runs the nesting window: it holds the window's state in one shared record, lays out its
 * controls, draws ruler, frames and previews on one canvas, and answers menus, scrolling, zooming,
 * loading and closing. A change of view generally passes through the same steps: set the mode or
 * origin, recompute the scale, discard the cached panel polygons, fit the view and its scroll
 * bars, then redraw or invalidate. The initial layout replaces the whole record, so it has to come
 * before the create and show handlers. A host, which may be absent, is told which parts need
 * repainting.
 */
#include "nesting/korvidScreen.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/FabricData.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/Units.h"
#include "layout/PanelsToNest.h"
#include "nesting/CanopyOrder.h"
#include "nesting/DividePanels.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestStartup.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/RWPanel.h"
#include "platform/clock/Clock.h"
#include "plotting/NestWindowLink.h"

KorvidWindow Korvid;

namespace {

// Plotting reaches the window through its link from the moment the window is part of the
// program, before any plot can start.
[[maybe_unused]] const bool PlotNestWindowSet = [] {
  PlotNestWindow.refresh = RefreshNestWindow;
  PlotNestWindow.canvasChanged = [] {
    if (GetKorvidHost()) GetKorvidHost()->CanvasChanged();
  };
  // While this is 1, KorvidFormPaint returns without drawing.
  PlotNestWindow.setPlotRunning = [](bool running) { Korvid.plotRunning = running ? 1 : 0; };
  PlotNestWindow.applyFabricWidth = ApplyNewFabricWidth;
  PlotNestWindow.compact = korvid::compactClick;
  PlotNestWindow.efficiencyText = NestEfficiencyText;
  return true;
}();

// The design side hands its panels over through its link; showing the window is the
// program start-up's, which owns it.
[[maybe_unused]] const bool NestHandOverSet = [] {
  NestHandOver.setPaintReady = [](bool ready) { Korvid.paintReady = ready ? 1 : 0; };
  NestHandOver.refreshAfterLoad = RefreshNestAfterLoad;
  NestHandOver.invalidate = [] {
    InvalidateShape1();
    InvalidateRuler();
  };
  return true;
}();

} // namespace
platform::Canvas KorvidCanvas;
bool KorvidIsMainWindow = false;
std::vector<std::string> KorvidCommandLine;
uint8_t KnifeHeadUpDown = 0;
KorvidEvents KorvidEventHandlers;
KorvidDocumentRoutines KorvidDocuments;

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t LightGrey = 0xCCCCCC;
constexpr uint32_t Panel17Colour = 0xC0C0C0;
constexpr int ToolPanelSize = 36;
constexpr double Foot = 304.8006096012192;

// Not owned here, and null when no host is attached, so it is tested before each use.
KorvidHost* host = nullptr;
// The part of the client area a paint is for; drawing routines clip to it as well while it
// is set, as drawing inside a paint only ever reaches the area being painted.
bool painting = false;
// Right and bottom lie inside this rectangle, unlike a clip region's; SelectClip adds 1 to both to
// convert it.
IntRect paintClip;
// The command line names the nest of the first show only: a later show must not replace
// what the window holds by then.
bool commandLineTaken = false;

int Round(double v) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(v));
}

platform::ScreenRect ToScreenRect(const IntRect& r) {
  return {r.Left, r.Top, r.Right, r.Bottom};
}

// Selects a clip region: the rectangle (right and bottom outside it), cut to the area being
// painted.
void SelectClip(platform::Canvas& canvas, const IntRect& region) {
  IntRect r = region;
  // Drawing on another canvas has nothing to do with the paint in progress and keeps its full
  // region.
  if (painting && &canvas == &KorvidCanvas) {
    IntRect p{paintClip.Left, paintClip.Top, paintClip.Right + 1, paintClip.Bottom + 1};
    r.Left = std::max(r.Left, p.Left);
    r.Top = std::max(r.Top, p.Top);
    r.Right = std::min(r.Right, p.Right);
    r.Bottom = std::min(r.Bottom, p.Bottom);
    // Two areas that do not meet would give a rectangle turned inside out; it is collapsed to an
    // empty one instead.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
  }
  canvas.SetClipRect(ToScreenRect(r));
}

void FillWithFormColour(platform::Canvas& canvas, const IntRect& r) {
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(Korvid.Colour);
  canvas.FillRect(ToScreenRect(r));
}

// The window's own font, for the ruler's numbers.
void FormFont(platform::Canvas& canvas) {
  platform::FontSpec f;
  f.name = "Calibri";
  f.size = 9;
  canvas.SetFont(f);
  canvas.SetFontColor(Black);
}

// A control held on both sides stretches, one held only on the far side moves, and one without the
// far anchor stays put. With dw = 100, left and right anchors add 100 to Width, while a right
// anchor alone adds 100 to Left.
void ApplyAnchors(KorvidControl& c, int dw, int dh) {
  if (c.Anchors & AnchorRight) {
    if (c.Anchors & AnchorLeft)
      c.Width += dw;
    else
      c.Left += dw;
  }
  if (c.Anchors & AnchorBottom) {
    if (c.Anchors & AnchorTop)
      c.Height += dh;
    else
      c.Top += dh;
  }
}

// Puts an unfinished drag, rotation, band or zoom pick back to the idle state. The pointers are
// only let go, not freed.
void ClearMouseState() {
  Korvid.buttonCode = 0;
  Korvid.currentPoint = {};
  Korvid.originPoint = {};
  Korvid.mouseMode = 0;
  Korvid.rotationPanel = nullptr;
  Korvid.rotationRect = EmptyRect;
  Korvid.bandActive = false;
  Korvid.zoomPick = false;
  Korvid.dragList = nullptr;
  Korvid.firstDraw = true;
  Korvid.snapSaved = false;
  Korvid.contactOutline = nullptr;
  Korvid.contactVector = {};
}

void BeginPreview(platform::Canvas& c) {
  c.SetClipRect(ToScreenRect(Korvid.drawingArea));
  // With an Xor pen, drawing the same figure a second time removes it and restores what was
  // beneath. Callers rely on this to move a preview without repainting the nest.
  c.SetPenMode(platform::PenMode::Xor);
  c.SetPenStyle(platform::PenStyle::Dot);
  c.SetPenWidth(1);
  c.SetPenColor(KorvidAqua);
  c.SetBrushStyle(platform::BrushStyle::Clear);
}

// Must follow each BeginPreview: if the Xor pen, the dotted style or the clip stayed set, later
// drawing on the shared canvas would come out wrong.
void EndPreview(platform::Canvas& c) {
  c.ClearClip();
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetPenColor(Black);
  c.SetBrushStyle(platform::BrushStyle::Solid);
  if (host) host->CanvasChanged();
}

void DrawShapeFrame(const KorvidControl& shape, uint32_t pen) {
  if (!shape.Visible) return;
  platform::Canvas& c = KorvidCanvas;
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetPenWidth(1);
  c.SetPenColor(pen);
  // The frame goes over a finished picture, so the rectangle must not fill its inside.
  c.SetBrushStyle(platform::BrushStyle::Clear);
  IntRect b = shape.Bounds();
  c.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
  c.SetBrushStyle(platform::BrushStyle::Solid);
}

std::string FileNamePart(const std::string& path) {
  // Both kinds of separator count, so "jobs\a/b.igl" gives "b.igl"; a path without any is returned
  // whole.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Menus

int SelectedCount() {
  return CountSelectedPanels();
}

bool OwnBoardsOrCarriage() {
  const MachineKind t = CurrentMachine();
  return IsPicMachine(t) || IsCarrMachine(t);
}

// Declared ahead because the menu table below takes their addresses.
void File1Click();
void Edit1Click();
void Nest1Click();
void Fabric1Click();
void PrintClick();
void PlotClick();
void Setup1Click();
void PopupMenu1Popup();
void Undo1Click();
void Redo1Click();

// clang-format off
// The items of the window, in the order the menus show them. To give a command to the
// window, put its routine in the item's handler column, or hand it over at start-up with
// SetKorvidMenuHandler from the unit that builds it.
const KorvidMenuItem MenuItems[] = {
  // name                parent        caption                  shortcut   handler           visible
  {"File1",              nullptr,      " File ",                "",        File1Click,       true},
  {"New2",               "File1",      "New",                   "Ctrl+N",  nullptr,          true},
  {"Open1",              "File1",      "Open",                  "Ctrl+O",  Open1Click,          true},
  {"Add1",               "File1",      "Add",                   "F2",      Add1Click,          true},
  {"FileSave",           "File1",      "Save",                  "Ctrl+S",  FileSaveClick,          true},
  {"FileSaveAs",         "File1",      "Save As...",            "",        FileSaveAsClick,          true},
  {"CopyTo",             "File1",      "Save a Copy...",        "",        nullptr,          true},
  {"Zoom1",              "File1",      "Zoom",                  "F4",      nullptr,          true},
  {"Unzoom1",            "File1",      "Unzoom",                "F5",      nullptr,          true},
  {"Units1",             "File1",      "Units",                 "",        korvid::Units1Click, true},
  {"ColorPref",          "File1",      "Preferences",           "",        ColorPrefClick,          true},
  {"Quit1",              "File1",      "Quit",                  "Ctrl+Q",  Quit1Click,          true},
  {"Edit1",              nullptr,      " Edit ",                "",        Edit1Click,       true},
  {"Shaping1",           "Edit1",      "Shaping",               "Ctrl+F",  nullptr,          true},
  {"Scale1",             "Edit1",      "Scale",                 "",        korvid::Scale1Click, true},
  {"Divide1",            "Edit1",      "Divide",                "",        korvid::Divide1Click, true},
  {"Nest1",              nullptr,      " Nest ",                "",        Nest1Click,       true},
  {"Group1",             "Nest1",      "Group",                 "Ctrl+G",  korvid::Group1Click, true},
  {"Ungroup1",           "Nest1",      "Ungroup",               "",        korvid::Ungroup1Click, true},
  {"Colour1",            "Nest1",      "Colour",                "",        korvid::Colour1Click, true},
  {"Style",              "Nest1",      "Style",                 "",        nullptr,          true},
  {"subStyle0",          "Style",      "",                      "",        nullptr,          true},
  {"subStyle1",          "Style",      "",                      "",        nullptr,          true},
  {"subStyle2",          "Style",      "",                      "",        nullptr,          true},
  {"subStyle3",          "Style",      "",                      "",        nullptr,          true},
  {"SelectAll1",         "Nest1",      "Select All/Invert",     "Ctrl+A",  nullptr,          true},
  {"Undo1",              "Nest1",      "Undo",                  "Ctrl+Z",  Undo1Click,       true},
  {"Redo1",              "Nest1",      "Redo",                  "",        Redo1Click,       true},
  {"resetCompact1",      "Nest1",      "Reset Compact",         "",        nullptr,          true},
  {"WindowPref",         "Nest1",      "Preferences",           "",        nullptr,          true},
  {"Fabric1",            nullptr,      "Fabric",                "",        Fabric1Click,     true},
  {"Speed1",             "Fabric1",    "Plot Options",          "",        nullptr,          true},
  {"Width1",             "Fabric1",    "Width",                 "Ctrl+W",  korvid::Width1Click, true},
  {"Print",              nullptr,      "Print",                 "",        PrintClick,       true},
  {"Offsets1",           "Print",      "Offsets",               "",        nullptr,          true},
  {"Screen2",            "Print",      "Screen",                "",        nullptr,          true},
  {"Plot",               nullptr,      " Plot ",                "",        PlotClick,        false},
  {"PlotItem",           "Plot",       "Plot",                  "",        nullptr,          true},
  {"Moveto1",            "Plot",       "Move to",               "",        nullptr,          true},
  {"Setup1",             "Plot",       "Setup",                 "",        Setup1Click,      true},
  {"Calibrate1",         "Setup1",     "Calibrate",             "",        nullptr,          true},
  {"Hardware1",          "Setup1",     "Hardware",              "",        nullptr,          true},
  {"Loadfirmware1",      "Setup1",     "Load firmware",         "",        nullptr,          true},
  {"PVCJoins",           "Setup1",     "PVCJoins",              "",        nullptr,          true},
  {"TestHardware",       "Setup1",     "Test Hardware",         "",        nullptr,          true},
  {"PlotPref1",          "Plot",       "Preferences",           "",        nullptr,          true},
  {"PlotOther",          "Plot",       "Plot Other : NTV",      "",        nullptr,          false},
  {"PlotOtherDXF1",      "Plot",       "Plot Other : DXF",      "",        nullptr,          false},
  {"PlotOtherVerarov",   "Plot",       "Plot Other : Verarov",  "",        nullptr,          false},
  {"Digitise1",          nullptr,      "Digitise",              "",        nullptr,          true},
  {"Digitise2",          "Digitise1",  "Digitiser",             "",        nullptr,          true},
  {"TriangulateMenu",    "Digitise1",  "Triangulate",           "",        nullptr,          true},
  {"About",              nullptr,      "About",                 "",        nullptr,          true},
  {"About1",             "About",      "About...",              "",        About1Click,          true},
  {"BugReport",          "About",      "Bug Report",            "",        BugReportClick,          true},
  {"checkPref",          "About",      "check Preferences",     "",        checkPrefClick,          false},
  {"Yorv",               nullptr,      "Yorv",                  "",        nullptr,          false},
  {"yorv1",              "Yorv",       "1",                     "",        nullptr,          true},
  {"Yorv2",              "Yorv",       "2",                     "",        nullptr,          true},
  {"Yorv3",              "Yorv",       "random plot",           "",        nullptr,          true},
  {"randomCut",          "Yorv",       "random cut",            "",        nullptr,          true},
  {"kivPref1",           "Yorv",       "kiv Pref",              "",        nullptr,          true},
  {"dxfDraw",            "Yorv",       "dxf draw grouping",     "",        nullptr,          true},
  {"addsquare1",         "Yorv",       "add square",            "",        nullptr,          true},
  {"PID1",               "Yorv",       "PID",                   "",        nullptr,          true},
  {"ultraSound1",        "Yorv",       "ultraSound",            "",        nullptr,          true},
  {"wav",                "Yorv",       "wav",                   "",        nullptr,          true},
  {"groupid1",           "Yorv",       "groupid",               "",        nullptr,          true},
  {"N31",                "Yorv",       "3",                     "Ctrl+X",  korvid::N31Click, true},
  {"N41",                "Yorv",       "4",                     "Ctrl+C",  korvid::N41Click, true},
  {"N51",                "Yorv",       "5",                     "Ctrl+V",  korvid::N51Click, true},
  {"Vazo",               nullptr,      "Vazo",                  "",        nullptr,          false},
  {"Vazo2",              "Vazo",       "Vazo",                  "",        korvid::Vazo2Click, true},
  {"PopupMenu1",         nullptr,      "",                      "",        PopupMenu1Popup,  true},
  {"rotate1801",         "PopupMenu1", "rotate180",             "",        nullptr,          true},
  {"swap1",              "PopupMenu1", "swap",                  "",        nullptr,          true},
  {"copy1",              "PopupMenu1", "copy to",               "",        copy1Click,          false},
};
// clang-format on
constexpr int MenuItemCount = static_cast<int>(std::size(MenuItems));

// Needed here already, since the first call of MenuStates asks it before its definition.
bool IsSubmenu(int index);

// The routine each item runs: the table's, or one a unit gave it since.
std::vector<KorvidHandler>& Handlers() {
  // Filled from the table on the first call only. InitKorvidLayout resets the menu states but
  // leaves this list alone, so handlers given at start-up survive it.
  static std::vector<KorvidHandler> handlers = [] {
    std::vector<KorvidHandler> h(MenuItemCount);
    for (int i = 0; i < MenuItemCount; ++i)
      h[i] = MenuItems[i].handler;
    return h;
  }();
  return handlers;
}

KorvidHandler HandlerOf(int i) {
  return Handlers()[i];
}

std::vector<KorvidMenuState>& MenuStates() {
  static std::vector<KorvidMenuState> states = [] {
    std::vector<KorvidMenuState> s(MenuItemCount);
    for (int i = 0; i < MenuItemCount; ++i) {
      s[i].visible = MenuItems[i].visible;
      s[i].shortcut = MenuItems[i].shortcut;
      // Top-level menus and submenus can be opened without a command of their own; any other item
      // needs a handler.
      s[i].enabled = MenuItems[i].parent == nullptr || HandlerOf(i) != nullptr || IsSubmenu(i);
    }
    return s;
  }();
  return states;
}

bool IsSubmenu(int index) {
  // Held as a string so that the comparison is by text and not by pointer.
  const std::string name = MenuItems[index].name;
  for (const KorvidMenuItem& item : MenuItems)
    if (item.parent && name == item.parent) return true;
  return false;
}

// An item is enabled when its command is part of the program and the rule of its menu
// allows it; a submenu follows its rule alone.
void SetEnabled(const char* name, bool rule) {
  int i = KorvidMenuIndex(name);
  // A name that is not in the table is ignored.
  if (i < 0) return;
  bool built = HandlerOf(i) != nullptr || IsSubmenu(i);
  // The rule's own answer is kept apart from enabled, which also depends on the command being
  // built.
  MenuStates()[i].allowed = rule;
  MenuStates()[i].enabled = built && rule;
}

// Items whose menus give no rule are enabled exactly when their command is built.
void EnableBuiltItems(const std::string& menu) {
  for (int i = 0; i < MenuItemCount; ++i)
    if (MenuItems[i].parent && menu == MenuItems[i].parent) SetEnabled(MenuItems[i].name, true);
}

void File1Click() {
  // Has to come first: it allows each item of the menu, and the rules below then narrow that down.
  // Run last, it would undo them. The other menu routines follow the same order.
  EnableBuiltItems("File1");
  bool panels = NestHasPanels();
  SetEnabled("FileSave", NestDocStatus.modified != 0 && panels);
  SetEnabled("FileSaveAs", panels);
  SetEnabled("CopyTo", panels);
  // Zoom and Unzoom exclude each other: the first needs the fitted view, the second the zoomed
  // one, and both need a nest.
  SetEnabled("Zoom1", panels && NestFitMode);
  SetEnabled("Unzoom1", panels && !NestFitMode);
}

void Edit1Click() {
  EnableBuiltItems("Edit1");
  Panel2D* first = nullptr;
  // Only the result is used here; the panel it finds does not matter.
  bool selected = FirstSelectedPanel(first);
  SetEnabled("Shaping1", NestHasPanels());
  SetEnabled("Scale1", selected);
  SetEnabled("Divide1", selected);
}

void Nest1Click() {
  EnableBuiltItems("Nest1");
  Panel2D* first = nullptr;
  bool selected = FirstSelectedPanel(first);
  // Grouping and ungrouping both ask for at least two selected panels.
  bool several = SelectedCount() > 1;
  SetEnabled("Group1", several);
  SetEnabled("Ungroup1", several);
  SetEnabled("Colour1", selected);
  SetEnabled("Style", selected);
  SetEnabled("Undo1", CanUndoNest());
  SetEnabled("Redo1", CanRedoNest());
  SetEnabled("resetCompact1", NestHasPanels());
}

void Fabric1Click() {
  EnableBuiltItems("Fabric1");
  SetEnabled("Width1", NestHasPanels());
}

void PrintClick() {
  EnableBuiltItems("Print");
  SetEnabled("Offsets1", NestHasPanels());
  SetEnabled("Screen2", NestHasPanels());
}

void PlotClick() {
  EnableBuiltItems("Plot");
  bool panels = NestHasPanels();
  bool machine = CurrentMachine() != MachineKind::NoPlotter;
  SetEnabled("PlotItem", panels);
  SetEnabled("Moveto1", machine);
  SetEnabled("Setup1", machine);
  SetEnabled("PlotOther", panels);
  SetEnabled("PlotOtherDXF1", panels);
  SetEnabled("PlotOtherVerarov", panels);
  // This changes whether the item is shown, not whether it is enabled. Its enabled state was
  // already settled by EnableBuiltItems above.
  KorvidMenu("Loadfirmware1").visible = OwnBoardsOrCarriage();
}

void Setup1Click() {
  EnableBuiltItems("Setup1");
  // Both conditions must hold: the right kind of machine, and one that cuts.
  SetEnabled("PVCJoins", OwnBoardsOrCarriage() && IsCutter());
}

void PopupMenu1Popup() {
  EnableBuiltItems("PopupMenu1");
  SetEnabled("swap1", SelectedCount() > 1);
  KorvidMenu("copy1").visible = true;
}

void Undo1Click() {
  // The panel list is replaced during the call. With paintReady at 0, a paint arriving in between
  // blanks the ruler and does not draw panels from a half-restored list.
  Korvid.paintReady = 0;
  bool restored = UndoNest();
  Korvid.paintReady = 1;
  // When there was nothing to go back to, the picture is still right and is left alone.
  if (restored) RefreshNestWindow();
}

void Redo1Click() {
  Korvid.paintReady = 0;
  bool restored = RedoNest();
  Korvid.paintReady = 1;
  if (restored) RefreshNestWindow();
}

} // namespace

// ---- Host

void SetKorvidHost(KorvidHost* h) {
  host = h;
}

KorvidHost* GetKorvidHost() {
  return host;
}

bool KorvidShowing() {
  // Without a host the window counts as showing, so that resize and paint still do their work on
  // the canvas.
  return host == nullptr || host->Showing();
}

void InvalidateShape1() {
  if (host) host->Invalidate(Korvid.Shape1.Bounds());
}

void InvalidateNestRect(const IntRect& r) {
  if (host) host->Invalidate(r);
}

void InvalidateStatusBar() {
  // The status bar has no rectangle to invalidate; the host learns of it as a change of controls.
  KorvidControlsChanged();
}

void InvalidateRuler() {
  if (host) host->Invalidate(Korvid.ruler.Bounds());
}

void KorvidControlsChanged() {
  if (host) host->ControlsChanged();
}

bool NestHasPanels() {
  return NestList != nullptr;
}

// ---- Layout

void InitKorvidLayout() {
  // Every field goes back to its default, view areas and mouse state included. The positions below
  // belong to the default client size, and ApplyClientSize moves the controls on from there.
  Korvid = KorvidWindow{};
  KorvidWindow& k = Korvid;
  k.Shape1 = {0, 94, 763, 249, true, true, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom};
  k.ruler = {0, 61, 796, 33, true, true, AnchorLeft | AnchorTop | AnchorRight};
  k.HControl.Left = 0;
  k.HControl.Top = 344;
  k.HControl.Width = 763;
  k.HControl.Height = 20;
  k.HControl.Enabled = false;
  k.HControl.Anchors = AnchorLeft | AnchorRight | AnchorBottom;
  k.VControl.Left = 764;
  k.VControl.Top = 95;
  k.VControl.Width = 20;
  k.VControl.Height = 248;
  k.VControl.Enabled = false;
  k.VControl.Anchors = AnchorTop | AnchorRight | AnchorBottom;
  k.StatusBar1 = {
      0,    k.ClientHeight - KorvidStatusBarHeight, k.ClientWidth, KorvidStatusBarHeight, true,
      true, AnchorLeft | AnchorRight | AnchorBottom};
  k.scale = {744, 16, 40, 40, true, true, AnchorTop | AnchorRight};
  k.SpeedButton2 = {744, 16, 40, 40, false, true, AnchorTop | AnchorRight};
  // 344 + 34 = 378: the top of the lower row of tools. ShowToolPanelBelowH uses the same distance
  // and has to stay in step.
  int belowH = k.HControl.Top + 34;
  k.SpeedButton3 = {
      10, belowH, ToolPanelSize, ToolPanelSize, true, true, AnchorLeft | AnchorBottom};
  k.selectColor = {50, belowH, ToolPanelSize, ToolPanelSize, true, true, AnchorLeft | AnchorBottom};
  k.radFile1 = {15, 12, 80, 20, false, true, AnchorLeft | AnchorTop};
  k.radFile2 = {15, 40, 80, 20, false, true, AnchorLeft | AnchorTop};

  // Tool panels: 1, 2 and 5 to 11 along the top from the left, 3 and 4 (zoom and squash) at
  // the top right, 12 to 20 in the row below the horizontal scroll bar.
  const int topRow[] = {1, 2, 5, 6, 7, 8, 9, 10, 11};
  // Places are 40 apart and go by position in the list, not by panel number: panel 1 is at 10,
  // panel 5, third in the list, at 90, and panel 11 at 330.
  for (int j = 0; j < 9; ++j) {
    KorvidToolPanel& p = k.Panel[topRow[j]];
    p.LayoutLeft = 10 + 40 * j;
    p.LayoutTop = 14;
    p.Anchors = AnchorLeft | AnchorTop;
  }
  // Both share one place, because ShowZoomOrSquashButton shows just one of them at a time.
  for (int i : {3, 4}) {
    k.Panel[i].LayoutLeft = 700;
    k.Panel[i].LayoutTop = 14;
    k.Panel[i].Anchors = AnchorTop | AnchorRight;
  }
  const int lowRow[] = {12, 13, 14, 15, 16, 18, 19, 20};
  // Panel 17 is not in this row: panel 16 stands at 250 and panel 18 follows directly at 290.
  for (int j = 0; j < 8; ++j) {
    KorvidToolPanel& p = k.Panel[lowRow[j]];
    p.LayoutLeft = 90 + 40 * j;
    p.LayoutTop = belowH;
    p.Anchors = AnchorLeft | AnchorBottom;
  }
  k.Panel[17].LayoutLeft = 50;
  k.Panel[17].LayoutTop = belowH;
  k.Panel[17].Anchors = AnchorLeft | AnchorBottom;
  k.Panel[17].Colour = Panel17Colour;
  // Panels are numbered from 1. Left and Top are where a panel stands now, while LayoutLeft and
  // LayoutTop keep the place that KorvidFormShow works from.
  for (int i = 1; i <= KorvidToolPanelCount; ++i) {
    KorvidToolPanel& p = k.Panel[i];
    p.Left = p.LayoutLeft;
    p.Top = p.LayoutTop;
    p.Width = p.Height = ToolPanelSize;
    p.Visible = i == 3;
  }

  const struct {
    const char* text;
    int width;
    bool right;
  } status[KorvidStatusPanelCount] = {
      {"fabric=", 55, true},     {"", 95, false}, {"length=", 55, true}, {"", 95, false},
      {"efficiency=", 85, true}, {"", 75, false}, {"X=", 50, true},      {"", 95, false},
      {"Y=", 30, true},          {"", 95, false}, {"", 50, false}};
  for (int i = 0; i < KorvidStatusPanelCount; ++i) {
    k.Status[i].Text = status[i].text;
    k.Status[i].Width = status[i].width;
    k.Status[i].AlignRight = status[i].right;
    // Right-aligned fields are captions and stay flat; the others hold values and get a bevel.
    k.Status[i].Bevel = !status[i].right;
  }
  k.Swatch = {platform::BrushStyle::Solid, Panel17Colour, Panel17Colour};
  k.drawingArea = EmptyRect;
  k.rulerArea = EmptyRect;
  k.rotationRect = EmptyRect;
  k.dragBounds = EmptyRect;
  KorvidCanvas.SetSize(k.ClientWidth, k.ClientHeight);
  // A newly laid out window may take the command line's nest again on its first show.
  commandLineTaken = false;
  std::vector<KorvidMenuState>& menus = MenuStates();
  // Puts back what earlier menu openings and KorvidFormShow changed, such as visibility and
  // shortcuts.
  for (int i = 0; i < MenuItemCount; ++i) {
    menus[i].visible = MenuItems[i].visible;
    menus[i].shortcut = MenuItems[i].shortcut;
    menus[i].allowed = true;
    menus[i].enabled = MenuItems[i].parent == nullptr || HandlerOf(i) != nullptr || IsSubmenu(i);
  }
}

void ApplyClientSize(int width, int height) {
  KorvidWindow& k = Korvid;
  // Controls move by the difference from the last size, not from the design size, so ClientWidth
  // and ClientHeight must match the size the controls are laid out for at this moment.
  int dw = width - k.ClientWidth;
  int dh = height - k.ClientHeight;
  k.ClientWidth = width;
  k.ClientHeight = height;
  if (dw != 0 || dh != 0) {
    for (KorvidControl* c : {&k.Shape1, &k.ruler, static_cast<KorvidControl*>(&k.HControl),
                             static_cast<KorvidControl*>(&k.VControl), &k.scale, &k.SpeedButton2,
                             &k.SpeedButton3, &k.selectColor, &k.radFile1, &k.radFile2})
      ApplyAnchors(*c, dw, dh);
    for (int i = 1; i <= KorvidToolPanelCount; ++i) {
      KorvidToolPanel& p = k.Panel[i];
      int left = p.Left;
      int top = p.Top;
      ApplyAnchors(p, dw, dh);
      // The layout place shifts by as much as the panel did. Otherwise KorvidFormShow, which
      // starts from LayoutLeft, would put a right-anchored panel back where it stood before the
      // resize.
      p.LayoutLeft += p.Left - left;
      p.LayoutTop += p.Top - top;
    }
  }
  // Placed directly from the new size, which is why it is missing from the anchored controls
  // above.
  k.StatusBar1.Left = 0;
  k.StatusBar1.Width = width;
  k.StatusBar1.Top = height - k.StatusBar1.Height;
  // A window shrunk to nothing still gets a canvas of one pixel.
  KorvidCanvas.SetSize(std::max(width, 1), std::max(height, 1));
}

int KorvidFormWidth() {
  return Korvid.ClientWidth + 2 * KorvidBorderWidth;
}

void LayoutDrawingArea() {
  KorvidWindow& k = Korvid;
  // The fitted view has no scroll bars and takes their room as well. With the design positions the
  // area is 344 + 20 - 94 = 270 high when fitted and 344 - 94 = 250 when zoomed.
  if (NestFitMode) {
    k.Shape1.Width = k.ClientWidth;
    k.Shape1.Height = k.HControl.Top + k.HControl.Height - k.Shape1.Top;
  } else {
    k.Shape1.Width = k.VControl.Left;
    k.Shape1.Height = k.HControl.Top - k.Shape1.Top;
  }
  // Keeps the rectangle from turning inside out when the scroll bar ends up left of the window.
  if (k.Shape1.Width < 0) k.Shape1.Width = 200;
  k.drawingArea = k.Shape1.Bounds();
  // Leaves the outermost line to the frame that KorvidFormPaint draws round the shape.
  ShrinkRect(k.drawingArea, 1);
  k.rulerArea = k.ruler.Bounds();
  ShrinkRect(k.rulerArea, 1);
  // A second copy of the area, renewed with each layout so that the two agree.
  NestDrawingArea = k.drawingArea;
  KorvidControlsChanged();
}

// Returns true only when the fitted view had to be squashed anew. Leaving the squash in the zoomed
// view gives false, although the scale was recomputed there too. An empty nest returns at once and
// leaves the scroll bars as they were.
bool FitNestView() {
  if (!NestList) return false;
  const IntRect& area = Korvid.drawingArea;
  bool changed = false;
  if (NestFitMode) {
    double xMin = 0, xMax = 0;
    GetNestLengthExtents(xMin, xMax);
    double length = xMax * NestView.a11;
    double w = area.Right - area.Left;
    // The view may stay if the nest fits, starts at the left edge, and is either unsquashed or
    // fills the width to within 10 pixels.
    bool asItIs = w >= length && (NestSquashFactor == 1 || w - 10 <= length) &&
                  std::fabs(NestView.originX - area.Left) <= 0.0001;
    if (!asItIs && length > 0.001) {
      // With w = 1000, factor 1 and a nest 1980 pixels long, the factor becomes 990 / 1980 = 0.5.
      // If the nest later shrinks to 495 pixels at that factor, 990 * 0.5 / 495 brings it back to
      // 1, the upper limit.
      NestSquashFactor = std::min(1.0, (w - 10) * NestSquashFactor / length);
      CalcNestViewScale();
      KillAllPanelPolygons();
      NestDirtyRect = area;
      changed = true;
    }
  } else if (NestSquashFactor != 1) {
    NestSquashFactor = 1;
    CalcNestViewScale();
    KillAllPanelPolygons();
  }
  // The bars come last because their ranges are worked out from the scale settled above.
  UpdateHScroll();
  UpdateVScroll();
  return changed;
}

void UpdateHScroll() {
  KorvidScrollBar& bar = Korvid.HControl;
  const IntRect& area = Korvid.drawingArea;
  if (NestFitMode) {
    bar.Enabled = false;
    bar.Visible = false;
    NestView.originX = area.Left;
    KorvidControlsChanged();
    return;
  }
  double xMin = 0, xMax = 0;
  GetNestLengthExtents(xMin, xMax);
  int c = Round(xMax * NestView.a11);
  int over = c + area.Left - area.Right;
  // One step of the bar is 50 pixels, and two steps are added for room past the end. A nest 1230
  // pixels long in an area 1000 wide gives over = 230, 230 / 50 = 4 and max = 6.
  int max = over / 50;
  max = max < -2 ? 0 : max + 2;
  bar.Max = max;
  int position = 0;
  // The condition is the same as over > 0, so the division cannot be by zero. With max = 6, over =
  // 230 and originX = -120, 5 * 120 / 230 = 2.6 gives position 3.
  if (area.Right - area.Left < c) position = -Round((max - 1) * NestView.originX / over);
  bar.Position = std::clamp(position, 0, max);
  bar.Enabled = true;
  bar.Visible = true;
  double f = -50.0 * bar.Position;
  // The origin is snapped to whole steps, here from -120 to -150. Cached polygons are discarded
  // only if that really moved the view.
  if (f != NestView.originX) {
    NestView.originX = f;
    KillAllPanelPolygons();
    UnionRectWith(area, NestDirtyRect);
  }
  KorvidControlsChanged();
}

void UpdateVScroll() {
  KorvidScrollBar& bar = Korvid.VControl;
  const IntRect& area = Korvid.drawingArea;
  if (NestFitMode) {
    bar.Enabled = false;
    bar.Visible = false;
    NestView.originY = area.Bottom - 1;
    KorvidControlsChanged();
    return;
  }
  double width = FabricWidth.get();
  int h = area.Bottom - area.Top - 1;
  int c = Round(width * NestView.a22);
  // One step is about 10 pixels: a fabric 800 pixels high in a view of 500 gives 30 steps, and one
  // that fits gives none.
  int max = std::max(0, (c - h) / 10);
  bar.Max = max;
  int position = 0;
  // The bar runs from the top, while originY is measured for the fabric's lower edge, so the
  // position counts backwards: at max the lower edge is in view, at 0 the upper one.
  if (h < c) position = max - Round(max * (NestView.originY - area.Bottom - 1) / (c - h));
  bar.Position = std::clamp(position, 0, max);
  bar.Enabled = true;
  bar.Visible = true;
  // Is 1 at the top and 0 at the bottom. With 800 pixels of fabric, 500 of view and position 15 of
  // 30 it is 0.5, which puts originY 150 below its lowest-scroll value.
  double a = max == 0 ? 0 : static_cast<double>(max - bar.Position) / max;
  NestView.originY = (width * NestView.a22 - h) * a + area.Bottom - 1;
  KillAllPanelPolygons();
  UnionRectWith(area, NestDirtyRect);
  KorvidControlsChanged();
}

void DrawNestRuler(platform::Canvas& canvas, const IntRect& rect, bool erase, bool noClip) {
  if (!noClip) SelectClip(canvas, Korvid.rulerArea);
  if (erase) FillWithFormColour(canvas, rect);
  // Another canvas keeps the font its caller chose; the label widths below are measured with
  // whichever is set.
  if (&canvas == &KorvidCanvas) FormFont(canvas);
  int unit = LengthUnit.get();
  double step = unit == 3 || unit == 4 || unit == 5 ? Foot : 1000;
  double xMin = 0, xMax = 0;
  GetNestLengthExtents(xMin, xMax);
  // The room for a label grows a little before the numbers do: from just over 95 steps four digits
  // are allowed for, from just over 950 five.
  const char* widest = xMax / step > 950 ? "99999" : xMax / step > 95 ? "9999" : "999";
  int labelWidth = canvas.TextWidth(widest);
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(Black);
  canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
  // The tick whose world x is at or before the screen column: the ticks up to it lie at or
  // left of that column. The ruler steps over such runs, so that a nest of any length, however
  // far squashed, draws in as many steps as the ruler has room for labels; a tick right of
  // the ruler and its label's room ends it.
  auto tickBefore = [&](int column) -> long long {
    Point2D w;
    ScreenToWorld(&NestView, {column, 0}, w);
    // One tick further back than the division says, so that rounding cannot make the ruler jump
    // over a tick it should consider.
    const double k = std::floor(w.x / step) - 1;
    // Limited before the cast, because converting a double that is too large for a long long is
    // undefined.
    return k < 1 ? 0 : k > 9e15 ? 9000000000000000LL : static_cast<long long>(k);
  };
  int last = 0;
  // There is no tick at 0, nor at or beyond the end of the nest.
  for (long long k = std::max(1LL, tickBefore(0)); k * step < xMax; ++k) {
    IntPoint s;
    WorldToScreen(&NestView, {static_cast<double>(k) * step, 0}, s);
    if (s.x > rect.Right + labelWidth) break;
    // A tick is drawn only if it lies more than a label's width right of the last one. With labels
    // 24 wide and ticks 10 pixels apart, those at 30, 60 and 90 are drawn.
    if (labelWidth >= s.x - last) {
      // The jump goes forward only, as max keeps k from falling back, and the loop's own ++k then
      // guarantees progress.
      k = std::max(k, tickBefore(last + labelWidth + 1));
      continue;
    }
    canvas.MoveTo(s.x, rect.Bottom);
    canvas.LineTo(s.x, rect.Top + 10);
    std::string label = std::to_string(k);
    canvas.TextOut(s.x - canvas.TextWidth(label) / 2, rect.Top + 5, label);
    last = s.x;
  }
  // With noClip the clip region is the caller's and is left as it was.
  if (!noClip) canvas.ClearClip();
  if (&canvas == &KorvidCanvas && host) host->CanvasChanged();
}

void ClearRulerArea() {
  SelectClip(KorvidCanvas, Korvid.rulerArea);
  FillWithFormColour(KorvidCanvas, Korvid.rulerArea);
  KorvidCanvas.ClearClip();
  if (host) host->CanvasChanged();
}

double UsedFabricArea(double x) {
  // Starts from the full rectangle; the two start modes then take off the corner that the cloth's
  // slanted beginning does not have.
  double used = FabricWidth.get() * x;
  int mode = FabricStartMode.get();
  if (mode != 1 && mode != 2) return used;
  double startLength = FabricStartAcross.get();
  double startWidth = FabricStartUp.get();
  double a = 0;
  // For x = 400 and a slant 1000 long, a = 0.6 and d = 0.8 * 400 = 320: the mean of the full and
  // the remaining height times the length. From the end of the slant on, a is 0 and d is half of
  // it, the area of a triangle. A slant of length 0 skips the division.
  if (x < startLength) {
    a = 1 - x / startLength;
  } else {
    x = startLength;
  }
  double d = (1 + a) / 2 * x;
  // With width 1500, startWidth 500, startLength 1000 and x = 2000, mode 1 gives 3,000,000 - 500 *
  // 500 = 2,750,000. Mode 2 takes off the rest of the width instead, 1000 * 500.
  return used - (mode == 1 ? startWidth : FabricWidth.get() - startWidth) * d;
}

std::string NestEfficiencyText() {
  double xMin = 0, xMax = 0;
  GetNestLengthExtents(xMin, xMax);
  // A nest without length would divide by zero below; its efficiency text is empty.
  if (xMax <= 0.000001) return {};
  double area = 0;
  // A panel wider than the fabric, or over its edge, takes cloth beyond the fabric width
  // (a wider roll, or cloths sewn on): that cloth is used too.
  const double width = FabricWidth.get();
  // Starting from the fabric's own edges means that panels lying within them add nothing extra.
  double yMin = 0, yMax = width;
  for (const Panel2D* p = NestList; p; p = p->next) {
    area += p->area;
    yMin = std::min(yMin, p->box.yMin);
    yMax = std::max(yMax, p->box.yMax);
  }
  // A panel reaching to 1600 on fabric 1500 wide adds 100 * xMax to the cloth used.
  const double used = UsedFabricArea(xMax) + (yMax - yMin - width) * xMax;
  // Panels lying over one another would count their cloth twice.
  return RealToStr(1, std::min(100.0, area * 100 / used)) + "%";
}

void UpdateNestStatusBar() {
  int unit = LengthUnit.get();
  std::string text;
  LengthToStr(unit, Decimals.get(), 0, FabricWidth.get(), text);
  // Fields 1, 3 and 5 are the values behind the captions in fields 0, 2 and 4 that
  // InitKorvidLayout set.
  Korvid.Status[1].Text = text;
  double xMin = 0, xMax = 0;
  GetNestLengthExtents(xMin, xMax);
  // The length has its own number of decimals by unit, while the fabric width above follows the
  // Decimals preference.
  int decimals = unit == 0 ? 0 : unit == 4 || unit == 5 ? 1 : 3;
  text.clear();
  LengthToStr(unit, decimals, 0, xMax, text);
  Korvid.Status[3].Text = text;
  Korvid.Status[5].Text = NestEfficiencyText();
  KorvidControlsChanged();
}

void UpdateColourSwatch() {
  Panel2D* p = nullptr;
  if (FirstSelectedPanel(p)) {
    uint32_t colour = static_cast<uint32_t>(p->colour);
    // These three values are passed on directly as brush styles, with a shade of the panel's
    // colour as well; any other fill style shows as solid.
    if (p->fillStyle >= 5 && p->fillStyle <= 7)
      Korvid.Swatch = {static_cast<platform::BrushStyle>(p->fillStyle), ShadeColour(colour),
                       colour};
    else
      Korvid.Swatch = {platform::BrushStyle::Solid, colour, colour};
  } else {
    uint32_t colour = Korvid.Panel[17].Colour;
    Korvid.Swatch = {platform::BrushStyle::Solid, colour, colour};
  }
  KorvidControlsChanged();
}

void ShowZoomOrSquashButton() {
  Korvid.Panel[3].Visible = NestFitMode;
  Korvid.Panel[4].Visible = !NestFitMode;
  // Releases the button that is now hidden, so that it does not come back looking pressed.
  ReleaseToolPanel(NestFitMode ? 4 : 3);
}

void EnableToolImages(bool enabled) {
  // Panel 17 shows the colour and not a tool, so it keeps its state.
  for (int i = 1; i <= KorvidToolPanelCount; ++i)
    if (i != 17) Korvid.Panel[i].ImageEnabled = enabled;
  KorvidControlsChanged();
}

bool ToolPictureBuilt(int panel) {
  if (panel < 1 || panel > KorvidToolPanelCount) return false;
  const KorvidEvents& h = KorvidEventHandlers;
  if (panel == 17) return h.selectColorClick != nullptr;
  // Either a click or a double click routine is enough to count the tool as built.
  return h.ImageClick[panel] != nullptr || h.ImageDblClick[panel] != nullptr;
}

void PressToolPanel(int panel) {
  Korvid.Panel[panel].Lowered = true;
  // One pixel further in than the 2 of a released panel, which makes the picture seem pushed down.
  Korvid.Panel[panel].ImageX = Korvid.Panel[panel].ImageY = 3;
  KorvidControlsChanged();
}

void ReleaseToolPanel(int panel) {
  Korvid.Panel[panel].Lowered = false;
  Korvid.Panel[panel].ImageX = Korvid.Panel[panel].ImageY = 2;
  KorvidControlsChanged();
}

void ShowToolPanelAtTop(int panel) {
  KorvidToolPanel& p = Korvid.Panel[panel];
  p.Top = 14;
  p.Visible = true;
  p.ImageX = p.ImageY = 1;
  KorvidControlsChanged();
}

void ShowToolPanelBelowH(int panel) {
  KorvidToolPanel& p = Korvid.Panel[panel];
  // Taken from the scroll bar's present place, so the row is right after a resize too.
  p.Top = Korvid.HControl.Top + 34;
  p.Visible = true;
  p.ImageX = p.ImageY = 1;
  KorvidControlsChanged();
}

IntRect ZoomBoxAt(const IntPoint& point) {
  const IntRect& area = Korvid.drawingArea;
  // A zoom preference of 0 or less would divide by zero or turn the box round.
  int zoom = std::max<int>(1, NestZoomNumber.get());
  // The part of the fitted picture the zoomed view will show; the fit's scale is the same
  // along both axes.
  int halfWidth = Round((area.Right - area.Left) * NestSquashFactor) / (2 * zoom);
  int halfHeight = Round((area.Bottom - area.Top) * NestSquashFactor) / (2 * zoom);
  IntRect box{point.x - halfWidth, point.y - halfHeight, point.x + halfWidth, point.y + halfHeight};
  int screenWidth = platform::WorkArea().Width();
  // The box is moved, not cut, so it keeps its size near an edge. Sideways it is held within the
  // work area's width, up and down within the drawing area; if it sticks out on both sides, the
  // left or top edge wins.
  if (box.Left < 0)
    MoveRect(box, -box.Left, 0);
  else if (box.Right > screenWidth)
    MoveRect(box, screenWidth - box.Right, 0);
  if (box.Top < area.Top)
    MoveRect(box, 0, area.Top - box.Top);
  else if (box.Bottom > area.Bottom)
    MoveRect(box, 0, area.Bottom - box.Bottom);
  return box;
}

void DrawZoomBox(const IntPoint& point) {
  IntRect box = ZoomBoxAt(point);
  // Drawn with the preview's Xor pen: a second call with the same point, and the same view, takes
  // the box away.
  DrawPreviewRect({box.Left, box.Top}, {box.Right, box.Bottom});
}

void ZoomAtPoint() {
  // Must be worked out before the mode and layout change, since it is measured in the fitted
  // view's area and squash. The old height and bottom below are saved for the same reason.
  IntRect box = ZoomBoxAt(Korvid.currentPoint);
  NestFitMode = false;
  int oldHeight = Korvid.drawingArea.Bottom - Korvid.drawingArea.Top;
  int oldBottom = Korvid.drawingArea.Bottom;
  LayoutDrawingArea();
  const IntRect& area = Korvid.drawingArea;
  // The scroll bars make the zoomed area lower, and the origins shrink by the same ratio.
  double x = oldHeight != 0 ? static_cast<double>(area.Bottom - area.Top) / oldHeight : 1;
  double zoom = std::max<int>(1, NestZoomNumber.get());
  // With zoom 4, box.Left 300, squash 0.5 and x = 1 the origin becomes -4 * 300 / 0.5 = -2400. The
  // squash has to be read here, because FitNestView sets it back to 1.
  NestView.originX = -zoom * box.Left * x / NestSquashFactor;
  NestView.originY = x * zoom * (oldBottom - box.Bottom) / NestSquashFactor + area.Bottom - 1;
  CalcNestViewScale();
  KillAllPanelPolygons();
  FitNestView();
  // Ends the state in which scaleMouseUp left the tools disabled during the pick.
  EnableToolImages(true);
  RedrawPanelsInRect(area, true);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  Korvid.zoomPick = false;
  PushNestUndo();
  if (host) host->CanvasChanged();
}

void ApplyNewFabricWidth(double maxY, double minY, double /*oldWidth*/) {
  // The panels remember the width they were laid out for; that is the old width here.
  CalcNestViewScale();
  ApplyFabricWidth(maxY, minY);
  KillAllPanelPolygons();
  FitNestView();
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
}

// The order matters: envelopes give the nest's extents, the scale and fit settle the view, and
// only then are the panels' screen points computed for it.
void RefreshNestWindow() {
  UpdateAllPanelEnvelopes();
  CalcNestViewScale();
  FitNestView();
  CalcAllPanel2DPolyPoints();
  UpdateColourSwatch();
  ShowZoomOrSquashButton();
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
}

void DrawPreviewRect(const IntPoint& a, const IntPoint& b) {
  platform::Canvas& c = KorvidCanvas;
  BeginPreview(c);
  IntRect r;
  RectOfPoints(a, b, r);
  c.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  EndPreview(c);
}

void DrawPreviewLine(const IntPoint& a, const IntPoint& b) {
  platform::Canvas& c = KorvidCanvas;
  BeginPreview(c);
  c.MoveTo(a.x, a.y);
  c.LineTo(b.x, b.y);
  EndPreview(c);
}

void DrawPreviewPolygons(const IntPolygon* first, bool marker) {
  platform::Canvas& c = KorvidCanvas;
  BeginPreview(c);
  DrawPolygonList(c, first, marker);
  EndPreview(c);
}

// ---- Handlers

void KorvidFormCreate() {
  KorvidWindow& k = Korvid;
  k.plotRunning = 0;
  platform::ScreenRect screen = platform::WorkArea();
  if (screen.Width() < 800 || screen.Height() < 600) {
    InformationBox("Screen size is too small : " + std::to_string(screen.Width()) + " x " +
                   std::to_string(screen.Height()));
    // Only a warning; the window is created all the same.
    InformationBox("Quintar needs at least 800 x 600");
  }
  // Makes KorvidFormWidth come to exactly the work area's width plus 4.
  ApplyClientSize(screen.Width() + 4 - 2 * KorvidBorderWidth, k.ClientHeight);
  k.MinHeight = 280;
  // The scroll bar is placed from the form's right edge, and the two widths below are measured up
  // to it, so it has to be set first.
  k.VControl.Left = KorvidFormWidth() - k.VControl.Width - 17;
  k.HControl.Width = k.VControl.Left - k.HControl.Left;
  k.Shape1.Width = k.VControl.Left - k.Shape1.Left;
  k.SpeedButton2.Left = k.scale.Left;
  k.stopKey = 0;
  k.lastKey = 0;
  InitView(&KorvidCanvas, NestView);
  // Allowed only now that the canvas and view are set up; paints before this would draw panels
  // with an unset view.
  k.paintReady = 1;
  ClearMouseState();
  KorvidControlsChanged();
}

void KorvidFormResize() {
  if (!KorvidShowing()) return;
  if (host) Korvid.clientOrigin = host->ClientToScreen({0, 0});
  LayoutDrawingArea();
  KillAllPanelPolygons();
  double oldScale = NestView.a11;
  CalcNestViewScale();
  // The old scale may be zero or not finite; dividing by it would spoil the origin for good.
  if (oldScale != 0 && std::isfinite(oldScale)) {
    double f = NestView.a11 / oldScale;
    // Keeps the same part of the nest in view: if the scale goes from 0.2 to 0.3, f is 1.5 and an
    // origin of -200 becomes -300. FitNestView afterwards adjusts this to whole scroll steps.
    NestView.originX *= f;
    NestView.originY *= f;
  }
  FitNestView();
  if (NestFitMode) DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  KorvidControlsChanged();
}

void KorvidFormPaint(const IntRect& clip) {
  if (!KorvidShowing() || Korvid.plotRunning) return;
  platform::Canvas& c = KorvidCanvas;
  // From here to the reset at the end, SelectClip cuts the window's clip regions to this paint. An
  // early return in between would leave later drawing limited to an old area.
  painting = true;
  paintClip = clip;
  c.SetClipRect({clip.Left, clip.Top, clip.Right + 1, clip.Bottom + 1});
  FillWithFormColour(c, {clip.Left, clip.Top, clip.Right + 1, clip.Bottom + 1});
  c.ClearClip();
  if (RectsOverlap(clip, Korvid.rulerArea)) {
    if (Korvid.paintReady)
      DrawNestRuler(c, Korvid.rulerArea, true, false);
    else
      ClearRulerArea();
  }
  if (RectsOverlap(clip, Korvid.drawingArea)) {
    // While the nest is being replaced the panels are not drawn; the area is only repainted, and
    // the status values stay as they are.
    if (Korvid.paintReady) {
      RedrawPanelsInRect(clip, true);
      UpdateNestStatusBar();
    } else {
      RepaintRect(clip);
    }
  }
  // The frames go last, so that neither the ruler nor the nest covers them.
  SelectClip(c, {clip.Left, clip.Top, clip.Right + 1, clip.Bottom + 1});
  DrawShapeFrame(Korvid.Shape1, White);
  DrawShapeFrame(Korvid.ruler, KorvidTeal);
  c.ClearClip();
  painting = false;
}

void HControlScroll(int code, int position) {
  if (code < 0 || code > 4 || NestFitMode) return;
  KorvidScrollBar& bar = Korvid.HControl;
  // Code 4 is carried out even when the position has not changed; the other codes then have
  // nothing to do.
  if (code != 4 && position == bar.Position) return;
  bar.Position = std::clamp(position, 0, bar.Max);
  // Uses the same 50 pixels a step as UpdateHScroll; if the two differed, the next fit would move
  // the view.
  NestView.originX = -50.0 * bar.Position;
  KillAllPanelPolygons();
  RedrawPanelsInRect(Korvid.drawingArea, true);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  KorvidControlsChanged();
}

void VControlScroll(int code, int position) {
  if (code < 0 || code > 4 || NestFitMode) return;
  KorvidScrollBar& bar = Korvid.VControl;
  if (code != 4 && position == bar.Position) return;
  bar.Position = std::clamp(position, 0, bar.Max);
  const IntRect& area = Korvid.drawingArea;
  int h = area.Bottom - area.Top - 1;
  // The same reversed share as in UpdateVScroll: 0 scrolls to the top of the fabric, Max to the
  // bottom. A range of 0 would divide by zero.
  double a = bar.Max == 0 ? 0 : static_cast<double>(bar.Max - bar.Position) / bar.Max;
  NestView.originY = area.Bottom - 1 + (FabricWidth.get() * NestView.a22 - h) * a;
  KillAllPanelPolygons();
  RedrawPanelsInRect(area, true);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  KorvidControlsChanged();
}

void scaleClick() {
  if (NestFitMode) return;
  NestFitMode = true;
  CalcNestViewScale();
  KillAllPanelPolygons();
  // Works out the squash again for the whole nest, since the zoomed view ran without one.
  FitNestView();
  RedrawPanelsInRect(Korvid.drawingArea, true);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  KorvidControlsChanged();
}

void scaleMouseUp() {
  if (!NestFitMode) return;
  // A box still showing from an earlier pick would stay behind on the nest.
  if (Korvid.zoomPick) DrawZoomBox(Korvid.currentPoint);
  Korvid.zoomPick = true;
  // The box first appears at the zoom button. currentPoint has to name the place where it was
  // drawn, because the next draw at that point is what erases it.
  Korvid.currentPoint = {Korvid.scale.Left, Korvid.scale.Top};
  DrawZoomBox(Korvid.currentPoint);
  // The other tools stay off until ZoomAtPoint ends the pick.
  EnableToolImages(false);
}

bool KorvidKeyDown(int key, int shift) {
  // Set for any key, before the handler runs and whether or not there is one.
  Korvid.stopKey = 1;
  Korvid.lastKey = static_cast<int16_t>(key);
  if (KorvidEventHandlers.FormKeyDown) return KorvidEventHandlers.FormKeyDown(key, shift);
  return false;
}

void KorvidFormShow() {
  KorvidWindow& k = Korvid;
  if (KorvidDocuments.ResetDocumentSlots) KorvidDocuments.ResetDocumentSlots();
  k.radFile1.Visible = true;
  k.radFile2.Visible = true;
  k.StatusFontHeight = 16;
  // The table leaves these three shortcuts empty; they are filled in on showing, and
  // InitKorvidLayout clears them again.
  KorvidMenu("Redo1").shortcut = "Ctrl+Shift+Z";
  KorvidMenu("Ungroup1").shortcut = "Ctrl+Shift+G";
  KorvidMenu("FileSaveAs").shortcut = "Ctrl+Shift+S";

  // The image toolbar takes the place of the speed buttons; the top row leaves room for the
  // two document buttons at the left.
  for (int i = 1; i <= 11; ++i) {
    KorvidToolPanel& p = k.Panel[i];
    // Counted from LayoutLeft and not from Left, so that showing the window again does not shift
    // the row twice. Panel 1 goes from 10 to 90.
    p.Left = p.LayoutLeft + (i == 3 || i == 4 ? 0 : 80);
    ShowToolPanelAtTop(i);
  }
  for (int i = 12; i <= KorvidToolPanelCount; ++i) {
    if (i == 17) continue;
    k.Panel[i].Left = k.Panel[i].LayoutLeft;
    ShowToolPanelBelowH(i);
  }
  k.scale.Visible = false;
  k.SpeedButton2.Visible = false;
  k.Panel[2].Colour = LightGrey;
  // The loop above made panel 4 visible along with panel 3, in the same place, so it is hidden
  // again afterwards.
  k.Panel[4].Visible = false;
  k.Panel[17].Visible = false;
  k.selectColor.Visible = false;
  k.SpeedButton3.Top = k.HControl.Top + 34;
  k.SpeedButton3.Visible = true;

  if (KorvidIsMainWindow) {
    platform::ScreenPoint mouse = platform::MousePos();
    KnifeHeadUpDown =
        MessageBoxAt("Head Up/Down?", false, true, 7, mouse.y, mouse.x) == platform::mrYes ? 1 : 0;
  } else {
    KnifeHeadUpDown = 0;
  }

  // The table starts these hidden; the top-level Plot menu is among them.
  for (const char* item : {"PlotOther", "PlotOtherDXF1", "PlotOtherVerarov", "Plot", "checkPref"})
    KorvidMenu(item).visible = true;
  KorvidControlsChanged();

  if (commandLineTaken) return;
  // Set before loading, so that a show happening during the load does not start a second one.
  commandLineTaken = true;
  if (!KorvidCommandLine.empty()) {
    // A file that cannot be read must not stay the nest's name: a later save would write the
    // nest on screen over it.
    const std::string previous = NestFileName.get();
    NestFileName.set(KorvidCommandLine[0]);
    std::string ext = NestFileExt(NestFileName.get());
    bool shift = ext == ".IGL" || ext == ".DXF";
    // A document routine that has been handed over takes precedence over the plain loading in
    // LoadNamedNest.
    bool loaded =
        KorvidDocuments.LoadNestFile ? KorvidDocuments.LoadNestFile(shift) : LoadNamedNest(shift);
    if (!loaded) NestFileName.set(previous);
  } else if (KorvidIsMainWindow) {
    KorvidMenuClick("Open1");
  }
}

bool KorvidFormClose() {
  // Both questions come before anything is freed, so a refusal leaves the window fully usable. A
  // routine that was not handed over counts as consent.
  if (KorvidDocuments.AskSaveNests && !KorvidDocuments.AskSaveNests(true)) return false;
  if (KorvidDocuments.AskSaveTriangulation && !KorvidDocuments.AskSaveTriangulation()) return false;
  // Stops paints from drawing panels while the list is being freed.
  Korvid.paintReady = 0;
  KillPanelList(NestList);
  FreeBSplineBasis();
  ClearAllNestUndo();
  KillPanelList(PanelClipboard);
  if (KorvidDocuments.FreeOtherDocument) KorvidDocuments.FreeOtherDocument();
  // The design programs go on running after this window closes and use the joins again.
  if (KorvidIsMainWindow) KillCutList();
  LastSavedTime.set(platform::NowAsDateTime());
  ReadWritePrefsFile(false);
  return true;
}

bool LoadNamedNest(bool shiftToStart) {
  const std::string path = NestFileName.get();
  // Kept so that a failed load can put back the status of the nest that was open before.
  const DocStatus previous = NestDocStatus;
  Korvid.paintReady = 0;
  NestDocStatus.importing = IsImportExtension(NestFileExt(path)) ? 1 : 0;
  NestDocStatus.modified = 0;
  NestDocStatus.untitled = 0;
  bool loaded = OpenNestingFile(path, false);
  if (loaded) {
    RepaintRect(Korvid.drawingArea);
    ClearRulerArea();
    UpdateAllPanelEnvelopes();
    if (shiftToStart) {
      double xMin = 0, xMax = 0;
      GetNestLengthExtents(xMin, xMax);
      // A nest starting at -120 is moved by +120 so that it begins at 0. Moving changes the
      // panels' places, hence the second envelope update.
      if (std::fabs(xMin) > 0.00001) {
        MoveAllPanels(-xMin, 0);
        UpdateAllPanelEnvelopes();
      }
    }
    NestView.originX = Korvid.drawingArea.Left;
    // The loaded nest is shown fitted and unsquashed. The layout must follow the mode, as the area
    // depends on it, and FitNestView comes after the scale and fabric width because it uses both.
    NestFitMode = true;
    NestSquashFactor = 1;
    LayoutDrawingArea();
    double yMin = 0, yMax = 0, height = 0;
    GetNestWidthExtents(yMin, yMax, height);
    CalcNestViewScale();
    ApplyFabricWidth(yMax, yMin);
    FitNestView();
    CalcAllPanel2DPolyPoints();
    Korvid.Caption = FileNamePart(path);
    UpdateColourSwatch();
    ShowZoomOrSquashButton();
    InvalidateShape1();
    InvalidateStatusBar();
    InvalidateRuler();
  } else {
    NestDocStatus = previous;
  }
  Korvid.paintReady = 1;
  // Done after a failed load too. The single entry pushed next is the state that the first undo
  // returns to.
  ClearNestUndo();
  PushNestUndo();
  KorvidControlsChanged();
  return loaded;
}

// ---- Menus

std::span<const KorvidMenuItem> KorvidMenuItems() {
  return {MenuItems, static_cast<size_t>(MenuItemCount)};
}

int KorvidMenuIndex(const std::string& name) {
  // Built once on first use. Names are compared with case, and -1 stands for a name that is not in
  // the table.
  static const std::map<std::string, int> index = [] {
    std::map<std::string, int> m;
    for (int i = 0; i < MenuItemCount; ++i)
      m[MenuItems[i].name] = i;
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

void SetKorvidMenuHandler(const std::string& name, KorvidHandler handler) {
  int i = KorvidMenuIndex(name);
  if (i < 0) return;
  Handlers()[i] = handler;
  // Menus and submenus stay enabled without a handler, since they can still be opened; a plain
  // item goes by its handler until its menu's rule is applied again.
  if (MenuItems[i].parent && !IsSubmenu(i)) MenuStates()[i].enabled = handler != nullptr;
}

KorvidMenuState& KorvidMenu(const std::string& name) {
  static KorvidMenuState none;
  int i = KorvidMenuIndex(name);
  if (i < 0) {
    none = {};
    return none;
  }
  return MenuStates()[i];
}

void KorvidMenuOpens(const std::string& menu) {
  int i = KorvidMenuIndex(menu);
  if (i < 0) return;
  if (HandlerOf(i))
    HandlerOf(i)();
  else
    EnableBuiltItems(menu);
  KorvidControlsChanged();
}

void KorvidMenuClick(const std::string& name) {
  int i = KorvidMenuIndex(name);
  // A submenu's handler sets up its items when it opens and is not a command, so a click does not
  // run it.
  if (i < 0 || !HandlerOf(i) || IsSubmenu(i)) return;
  HandlerOf(i)();
  KorvidControlsChanged();
  if (host) host->CanvasChanged();
}
