#pragma once
// The shaping window's logic: opening the editor on a nest panel and leaving it with OK or
// Cancel, the three modes, stepping between the offered panels, the keys, the mouse wheel,
// the zoom, the add toolbar's round tool and printing. The form (fitForm.h) holds the widgets,
// shows the control states kept here and passes its events in.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/Panel2D.h"
#include "platform/ui/Canvas.h"
#include "shape_editor/FitShap2.h"

// Keys as the form passes them.
enum class ShapeKey {
  Other,
  F9,
  Escape,
  Delete,
  Enter,
  PageUp,
  PageDown,
  Left,
  Right,
  Up,
  Down,
  Ctrl
};

// The window's number edits; each belongs to one mode (the add tool's to panel mode).
enum class FitEditId {
  None,
  EditX,
  EditY,
  EditR,
  EditL,
  EditOut,
  EditIn,
  EditH,
  EditV,
  EditAdd1,
  EditAdd2,
  EditAdd3
};
// 0 panel, 1 curve, 2 seam mode.
int ModeOfEdit(FitEditId edit);

struct FitScrollBar {
  int Min = 1;
  int Max = 1;
  int Position = 1;
  int PageSize = 0;
  bool Enabled = false;
};

// The control states of the window that the logic decides.
struct FitWindowState {
  FitScrollBar PanelScroll;
  FitScrollBar scaleScroll{0, 199, 100, 100, true};
  std::string PanelNum;
  bool PanelNumBlue = false;
  bool ShowAllVisible = false;
  bool addToolbarOpen = false;  // Panel2
  bool zoomPanelOpen = false;   // Panel1
  int addTool = 0;              // the tool last used (FitAdd.h)
  bool toolButtonsShown = true; // all nine, until one is chosen
  int quarterTurns = 0;
  std::string status[5] = {"x", "y", "girth =", "", ""};
  std::string instructions;
  bool moveAllPanel = false; // the move-All box as remembered in panel mode
  bool scaleCurve = false;   // the same box as "scale" in curve mode
  bool moveAllChecked = false;
  Point2D duplicateOffset{100, 100};
  // While the zoom box or an add tool waits for a click the edits leave the tab order and the
  // menus are disabled; afterwards the edit focused last gets the focus back.
  bool editTabStops = true;
  bool menusEnabled = true;
  FitEditId lastFocusedEdit = FitEditId::EditX;
  FitEditId editBeforeWait = FitEditId::EditX; // the mode's edit focused when the wait began
  FitEditId focusRequest = FitEditId::None;    // for the form to carry out
  // A right-button release in panel mode with nothing armed or dragged asks the form for the
  // Cut/Copy/Paste popup at that point.
  bool popupRequested = false;
  IntPoint popupAt{0, 0};
};
extern FitWindowState FitWin;

// The only entry: true when the user left with OK.
bool EditPanelShape(Panel2D* panel);
// The two halves of it around the modal show.
void OpenShapeEditor(Panel2D* panel);
void CloseShapeEditor(bool ok);
// The form's run routine: shows the window modally and returns its modal result.
int RunShapingWindow();

// Handlers of the window; their names are the window's own, so they live in a namespace of
// the unit.
namespace fit {
void SetEditTabStops(bool on);
void EnableEditorMenus(bool on);
// Focuses an edit of the current mode; an edit of another mode is left alone.
void FocusModeEdit(FitEditId edit);
// The user put the focus into an edit.
void NoteFocusedEdit(FitEditId edit);
// Gives the focus back to the edit focused last (the mode's first edit when that one belongs
// to another mode).
void ReselectActiveEdit();
// Both on again and the last edit refocused, once nothing waits for a click.
void EndClickWait();
void EnterPanelMode(bool redraw);
void EnterSeamMode();
void EnterCurveMode();
void panelIconClick();
void seamIconClick();
void curveIconClick();
void scrollPanel(int index);
void PanelScrollChange(int position);
void ShowAllCheckClick(bool checked);
// true when consumed.
bool FormKeyDown(ShapeKey key, int shift);
void FormMouseWheel(int delta, int shift, int x, int y);
void zoom2Click();
void unzoom2Click();
void viewplotClick();
void viewplotbackClick();
void Add1Click();
void TypeButtonClick();
void TextButtonClick();
void nickClick();
// The developer arc tool: the stored centre, and an arc (with a curved slot when the current
// curve is a circle) from the current point round it.
void N1centre1Click();
void N2circle1Click();
bool AddArcAboutCentre(double angleDeg);
extern Point2D ArcCentre;
void cornerButtonClick();
void CloseAddToolbar();
// False when the window stays open.
bool CancelClick();
void Shape1MouseDown(int button, int shift, int x, int y);
void Shape1MouseMove(int shift, int x, int y);
void Shape1MouseUp(int button, int shift, int x, int y);
// Which of the popup's Cut, Copy and Paste are enabled (the popup opens in panel mode only).
void PopupItemsEnabled(bool& cut, bool& copy, bool& paste);
// Whether Undo and Redo are enabled.
bool UndoEnabled();
bool RedoEnabled();
// Draws the panel for printing on `canvas` within `page`; diagnostics-only scaling aside, the
// panel is fitted to the page less its margins. `pixelsPerInch` is the canvas's resolution,
// used only when printing to scale.
void PrintPanelOn(platform::Canvas& canvas, const IntRect& page, double pixelsPerInch = 96);
// The exaggeration from the scale bar.
double ExaggerationFromScroll(const FitScrollBar& bar, double maximum);
void FitControlsChanged();
} // namespace fit

// The nesting window's Shaping command, and its hand-over to the window at start-up.
void Shaping1Click();
void InstallShapeEditorCommands();
