/*
 * Runs the panel shape editor: opening and closing it, its three modes (panel, seam, curve), keys,
 * mouse, zoom, view filters, curve type, text and nicks, and printing. Window events come in
 * through the functions of namespace fit, which change the shared ShapeEditor, ShapeMouse and
 * FitWin state and then usually redraw and call FitControlsChanged. ShapeMouse.clickState says
 * which multi-step click is under way, so mouse handlers test it before passing an event on by
 * mode. EditPanelShape brackets a session: OpenShapeEditor must set the state up before the window
 * runs, and CloseShapeEditor takes it down for OK and Cancel alike.
 */
#include "shape_editor/fit.h"

#include <algorithm>
#include <cmath>

#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/StrokeFont.h"
#include "shape_editor/FitAdd.h"
#include "shape_editor/FitCommands.h"
#include "shape_editor/FitCursor.h"
#include "shape_editor/FitDialogs.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/RoundCorner.h"

// Holds what the window's controls show as plain data. Code here writes the fields and then
// announces them through FitControlsChanged, so a field changed after that call waits for the next
// one.
FitWindowState FitWin;

namespace {

// The corner where the mouse went down, fixed for the whole drag; zoomOther follows the mouse.
// Both are in window pixels.
IntPoint zoomCorner;
IntPoint zoomOther;

// The zoom box being dragged, or the cross-hair before its first corner.
void ShowZoomCursor() {
  ShapeCursor cursor;
  if (ShapeMouse.clickState == ClickZoomBox) {
    cursor.mode = ShapeCursorZoomBox;
    cursor.a = zoomOther;
    cursor.b = zoomCorner;
  } else {
    cursor.mode = ShapeCursorCross;
    cursor.a = ShapeMouse.lastPoint;
  }
  ShowShapeCursor(cursor);
}

ShapeEditorState& S() {
  return ShapeEditor;
}

// Accepts null, so callers can pass the current curve unchecked. The same test guards curve mode,
// the type dialog and the nick dialog.
bool HasChord(const Curve* c) {
  return c && (c->curveType == SplineCurveType || c->curveType == LineCurveType ||
               c->curveType == BSplineCurveType);
}

// Keeps a size left from earlier use when it lies within 1 to 10000, both ends included; a value
// of 0 with fallback 100 becomes 100.
void ResetAddToolSize(double& value, double fallback) {
  if (value < 1 || value > 10000) value = fallback;
}

void ShowPanelLabel() {
  Panel2D* p = S().panel;
  FitWin.PanelNum = p ? GetPanelLabel(p) : std::string();
  FitWin.PanelNumBlue = p && p->panelKind == BluePanel;
}

void SnapStatus() {
  FitWin.status[3] = ShapeSnapToPoints.get() ? "F9 : snap On" : "F9 : snap Off";
}

} // namespace

// Edits not listed, None among them, count as belonging to panel mode, so callers that care about
// None must test for it themselves.
int ModeOfEdit(FitEditId edit) {
  switch (edit) {
  case FitEditId::EditOut:
  case FitEditId::EditIn:
    return SeamEditMode;
  case FitEditId::EditH:
  case FitEditId::EditV:
    return CurveEditMode;
  default:
    return PanelEditMode;
  }
}

namespace fit {

void SetEditTabStops(bool on) {
  // The edit is remembered only on the change from on to off. A second call with false would
  // otherwise overwrite it with an edit focused during the wait.
  if (!on && FitWin.editTabStops) FitWin.editBeforeWait = FitWin.lastFocusedEdit;
  FitWin.editTabStops = on;
}

void EnableEditorMenus(bool on) {
  FitWin.menusEnabled = on;
}

// A request for an edit of another mode is dropped, so set the mode before calling this. The focus
// is only requested here, through focusRequest.
void FocusModeEdit(FitEditId edit) {
  if (edit == FitEditId::None || ModeOfEdit(edit) != S().mode) return;
  FitWin.lastFocusedEdit = edit;
  FitWin.focusRequest = edit;
}

void NoteFocusedEdit(FitEditId edit) {
  if (edit != FitEditId::None) FitWin.lastFocusedEdit = edit;
}

void ReselectActiveEdit() {
  FitEditId e = FitWin.lastFocusedEdit;
  auto addEdit = [](FitEditId id) {
    return id == FitEditId::EditAdd1 || id == FitEditId::EditAdd2 || id == FitEditId::EditAdd3;
  };
  // The toolbar's edits went with it: back to the edit the user had before it opened.
  if (addEdit(e) && !FitWin.addToolbarOpen) e = FitWin.editBeforeWait;
  // An edit left over from another mode can't take the focus, so the mode's own default stands in
  // for it: EditOut, EditH or EditX.
  if (ModeOfEdit(e) != S().mode || (addEdit(e) && !FitWin.addToolbarOpen)) {
    e = S().mode == SeamEditMode    ? FitEditId::EditOut
        : S().mode == CurveEditMode ? FitEditId::EditH
                                    : FitEditId::EditX;
  }
  FocusModeEdit(e);
}

// Clear addToolbarOpen before calling this if the toolbar is closing, because ReselectActiveEdit
// reads it to choose between the toolbar's edit and the one used before. Call FitControlsChanged
// afterwards, as its show-all flag depends on menusEnabled.
void EndClickWait() {
  SetEditTabStops(true);
  EnableEditorMenus(true);
  ReselectActiveEdit();
}

// Turns the bar upside down: its low end gives the strongest exaggeration, maximum + 1, and its
// far end gives 1. With Max 100, PageSize 1 and maximum 10 the span is 100, so position 0 gives
// 11, position 50 gives 6 and position 100 gives 1. A bar without travel gives 1.
double ExaggerationFromScroll(const FitScrollBar& bar, double maximum) {
  double span = bar.Max - bar.PageSize + 1;
  if (span <= 0) return 1;
  return (bar.Max - bar.PageSize - bar.Position + 1) * maximum / span + 1;
}

void FitControlsChanged() {
  FitWin.ShowAllVisible = FitWin.menusEnabled && S().mode != CurveEditMode && OtherPanelsSelected();
  ShowPanelLabel();
  NotifyControlsChanged();
}

// With redraw false the caller must drop the display list and repaint itself, as OpenShapeEditor
// does.
void EnterPanelMode(bool redraw) {
  ShapeEditorState& st = S();
  // The old mode is tested before it is overwritten, since leaving curve mode is what calls for
  // the end conditions around the edited curve.
  if (st.mode == CurveEditMode) ApplyEndConditionsAround(st.curve);
  st.mode = PanelEditMode;
  SnapStatus();
  FitWin.status[2].clear();
  FitWin.moveAllChecked = FitWin.moveAllPanel;
  if (redraw) {
    ApplyEndConditionsAround(st.curve);
    KillDisplayList(&st.view);
    RedrawShapeWindow();
    FocusModeEdit(FitEditId::EditX);
  }
  FitControlsChanged();
}

void EnterSeamMode() {
  ShapeEditorState& st = S();
  st.mode = SeamEditMode;
  ClearSelection();
  // Seam mode works on outline curves, so an inner curve can't stay current; the panel's first
  // curve takes its place.
  if (st.curve && !st.curve->isOutline) st.curve = st.panel->firstCurve;
  if (st.curve) st.curve->selected = 1;
  FitWin.status[2].clear();
  FitWin.status[3].clear();
  KillDisplayList(&st.view);
  RedrawShapeWindow();
  FocusModeEdit(FitEditId::EditOut);
  FitControlsChanged();
}

void EnterCurveMode() {
  ShapeEditorState& st = S();
  // A missing curve or one of another type leaves the present mode untouched.
  if (!HasChord(st.curve)) return;
  st.mode = CurveEditMode;
  const PointArrayHeader* a = CurvePoints(st.curve);
  // Point numbers are 1-based. The inner max keeps the upper bound at 1 or more for an empty or
  // missing array, because std::clamp needs its bounds in order.
  st.pointIndex = std::clamp(st.pointIndex, 1, std::max(1, a ? a->count : 1));
  // The 0.01 makes a vertical chord count as mirrored: start and end both at x = 100 give 100.01 >
  // 100. A chord running from 0 to 50 is not mirrored.
  st.graphMirrored = st.curve->startPoint.x + 0.01 > st.curve->endPoint.x;
  FitWin.status[2] = "girth=";
  FitWin.moveAllChecked = FitWin.scaleCurve;
  KillDisplayList(&st.view);
  RedrawShapeWindow();
  ShowCurveGirth();
  FocusModeEdit(FitEditId::EditH);
  FitControlsChanged();
}

namespace {

// Callers switch mode first, so the entry records the curve and point that the new mode settled
// on.
void PushModeSnapshot() {
  addUndo(S().panel, S().curve, S().atStart, S().pointIndex);
}

} // namespace

void panelIconClick() {
  EnterPanelMode(true);
  PushModeSnapshot();
}

void seamIconClick() {
  EnterSeamMode();
  PushModeSnapshot();
}

void curveIconClick() {
  if (HasChord(S().curve)) EnterCurveMode();
  PushModeSnapshot();
}

void scrollPanel(int index) {
  ShapeEditorState& st = S();
  st.zoomed = false;
  // Counts the outline curves ahead of the current one, so that the next panel can open on the
  // side with the same number.
  int sides = 0;
  if (st.panel)
    for (Curve* c = st.panel->firstCurve; c && c != st.curve; c = c->next)
      if (c->isOutline) ++sides;
  Panel2D* next = PanelWithOrderIndex(index);
  // An index without a panel is reported and the head of the list used instead; with an empty nest
  // there is nothing to show and the editor state keeps its panel.
  if (!next) {
    ShowMsg("2 in scrollPanel");
    next = NestList;
  }
  if (!next) return;
  st.panel = next;
  Curve* c = next->firstCurve;
  // Stops early when the new panel has fewer sides. Coming from the fourth side (sides = 3) to a
  // panel of three, the walk ends on the first inner curve, or on the third side if nothing
  // follows it. In seam mode EnterSeamMode then moves an inner curve back to the first one.
  for (int k = 0; k < sides && c && c->isOutline && c->next; ++k)
    c = c->next;
  st.curve = c;
  st.atStart = true;
  FitWin.PanelScroll.Position = index;
  if (st.mode == SeamEditMode) {
    EnterSeamMode();
  } else {
    ClearSelection();
    if (c) SelectGroup(c, true);
    ShowPanelLabel();
  }
  KillDisplayList(&st.view);
  RedrawShapeWindow();
  FitControlsChanged();
}

void PanelScrollChange(int position) {
  if (position < FitWin.PanelScroll.Min || position > FitWin.PanelScroll.Max) return;
  scrollPanel(position);
}

void ShowAllCheckClick(bool checked) {
  ShapeEditorState& st = S();
  st.showAllChecked = checked;
  FitWin.PanelScroll.Position = 1;
  int n = CountOfferedPanels();
  if (n == 0) {
    FitWin.PanelScroll.Enabled = false;
    FitControlsChanged();
    return;
  }
  FitWin.PanelScroll.Max = n;
  FitWin.PanelScroll.Enabled = n > 1;
  SortPanels();
  // The current panel stays open if all panels are on show or it is selected itself, and only the
  // bar moves to its place, read after SortPanels. Otherwise the editor switches to the first
  // offered panel.
  if (checked || (st.panel && st.panel->selected))
    FitWin.PanelScroll.Position = EditorPanel(st.panel).orderIndex;
  else
    scrollPanel(1);
  FitControlsChanged();
}

void CloseAddToolbar() {
  HideShapeCursor();
  // Cleared before EndClickWait, so that the focus returns to the edit used before the toolbar
  // opened.
  FitWin.addToolbarOpen = false;
  FitWin.instructions.clear();
  ShapeMouse.clickState = ClickIdle;
  EndClickWait();
  FitControlsChanged();
}

// Returns true when the key was used up. Ctrl is claimed only while a zoom box is being dragged;
// Escape is claimed even when there is nothing to close.
bool FormKeyDown(ShapeKey key, int shift) {
  ShapeEditorState& st = S();
  switch (key) {
  case ShapeKey::Delete:
    DeleteCommand(false, false);
    return true;
  case ShapeKey::F9:
    ShapeSnapToPoints.set(ShapeSnapToPoints.get() ? 0 : 1);
    SnapStatus();
    FitControlsChanged();
    return true;
  case ShapeKey::Escape:
    if (FitWin.addToolbarOpen) {
      CloseAddToolbar();
    } else if (FitWin.zoomPanelOpen) {
      HideShapeCursor();
      FitWin.zoomPanelOpen = false;
      FitWin.instructions.clear();
      ShapeMouse.clickState = ClickIdle;
      EndClickWait();
      FitControlsChanged();
    }
    return true;
  case ShapeKey::Ctrl:
    if (ShapeMouse.clickState != ClickZoomBox) return false;
    // The box on show was drawn in the old form: take it off in that form first.
    HideShapeCursor();
    CentredZoomBox = !CentredZoomBox;
    ShowZoomCursor();
    return true;
  case ShapeKey::PageUp:
  case ShapeKey::PageDown: {
    int pos = FitWin.PanelScroll.Position + (key == ShapeKey::PageUp ? -1 : 1);
    if (pos >= 1 && pos <= CountOfferedPanels()) scrollPanel(pos);
    return true;
  }
  case ShapeKey::Left:
  case ShapeKey::Right:
    if (st.mode == CurveEditMode) {
      const PointArrayHeader* a = CurvePoints(st.curve);
      // Right normally steps to the next point, but with the local origin at the curve's end the
      // two arrows swap: Right then goes from point 3 to point 2.
      bool forward = (key == ShapeKey::Right) != st.localOriginAtEnd;
      if (a) st.pointIndex = std::clamp(st.pointIndex + (forward ? 1 : -1), 1, a->count);
      FitControlsChanged();
    } else {
      StepCurrent((shift & 4) != 0, key == ShapeKey::Left);
    }
    return true;
  default:
    return false;
  }
}

void FormMouseWheel(int delta, int shift, int x, int y) {
  ShapeEditorState& st = S();
  if (st.mode == CurveEditMode || ShapeDragRunning() || delta == 0) return;
  double f = (shift & 4) ? 1.02 : 1.2;
  // Only the sign of delta counts, not its size. Using the reciprocal makes one step back undo one
  // step forward.
  if (delta < 0) f = 1 / f;
  ViewRec& v = st.view;
  // Scaling the origin's distance from the mouse keeps the world point under the pointer in place.
  // With x = 300, originX = 100 and f = 1.2 the origin moves to 60, and a point drawn 200 pixels
  // from it is now 240 away, still at 300.
  v.originX = x - (x - v.originX) * f;
  v.originY = y - (y - v.originY) * f;
  v.a11 *= f;
  v.a22 *= f;
  v.scale *= f;
  st.zoomed = true;
  st.zoomView = v;
  // The stored view must not share the live view's display list, or it would keep a pointer to a
  // list that is freed through st.view.
  st.zoomView.displayList = nullptr;
  TransformDisplayList(&v);
  RedrawShapeWindow();
}

// Starts the wait: the mouse press turns ClickZoomFirst into ClickZoomBox, and the release or
// Escape ends it through EndClickWait.
void zoom2Click() {
  if (ShapeMouse.clickState != ClickIdle) return;
  ShapeMouse.clickState = ClickZoomFirst;
  FitWin.zoomPanelOpen = true;
  FitWin.instructions = "click and hold mouse down while dragging rectangle";
  SetEditTabStops(false);
  EnableEditorMenus(false);
  ShowZoomCursor();
  FitControlsChanged();
}

void unzoom2Click() {
  S().zoomed = false;
  S().exaggeration = ExaggerationFromScroll(FitWin.scaleScroll, S().exaggerationMax);
  KillDisplayList(&S().view);
  RedrawShapeWindow();
}

namespace {

void AfterFilterChange(bool nowShown) {
  ShapeEditorState& st = S();
  // Hiding a pen may hide the current curve, so the selection is cleared and the first curve still
  // shown becomes current; if none is shown, the panel's first curve does. Showing a pen leaves
  // the current curve alone.
  if (!nowShown && st.panel) {
    ClearSelection();
    Curve* first = nullptr;
    for (Curve* c = st.panel->firstCurve; c && !first; c = c->next)
      if (PenShown(c)) first = c;
    st.curve = first ? first : st.panel->firstCurve;
  }
  RedrawShapeWindow();
  FitControlsChanged();
}

} // namespace

void viewplotClick() {
  S().viewPlot = !S().viewPlot;
  AfterFilterChange(S().viewPlot);
}

void viewplotbackClick() {
  S().viewPlotBack = !S().viewPlotBack;
  AfterFilterChange(S().viewPlotBack);
}

void Add1Click() {
  ShapeEditorState& st = S();
  if (ShapeMouse.clickState != ClickIdle || !st.panel) return;
  if (st.mode == CurveEditMode) {
    // The zoom panel also serves to show this instruction, and because its flag is set, Escape
    // cancels this wait by the same branch as a zoom.
    FitWin.zoomPanelOpen = true;
    FitWin.instructions = "click at desired position";
    SetEditTabStops(false);
    EnableEditorMenus(false);
    ShapeMouse.clickState = ClickCurveAdd;
    FitControlsChanged();
    return;
  }
  if (st.mode != PanelEditMode) return;
  st.guides = {{-1000, -1000}, {-1000, -1000}};
  FitWin.quarterTurns = 0;
  FitWin.toolButtonsShown = true;
  BuildSnapPoints(false);
  if (FitWin.addTool < 0 || FitWin.addTool >= AddToolCount) FitWin.addTool = AddCrossTool;
  AddToolButtonClick(FitWin.addTool);
  FitWin.toolButtonsShown = true;
  FitControlsChanged();
}

void TypeButtonClick() {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (!HasChord(c)) return;
  uint8_t type = c->curveType;
  int32_t count = 0;
  // Painting is held off while the dialog runs and must be switched on again on both outcomes.
  st.painting = false;
  bool ok = AskCurveType(c, type, count);
  st.painting = true;
  if (!ok) {
    RedrawShapeWindow();
    return;
  }
  if (c->firstDxfLayer) DebugWarn("currCurve.firstDxfLayer <> NIL");
  // A count of 0 from the dialog means that the curve keeps its present number of points.
  int32_t n = count ? count : CurvePoints(c)->count;
  Curve* before = c;
  if (type == SplineCurveType && c->curveType != SplineCurveType) {
    // A B-spline is relabelled first so that the conversion is handed a line curve.
    if (c->curveType == BSplineCurveType) c->curveType = LineCurveType;
    LineCurveToSplineCurve(st.panel->firstCurve, c, n);
  } else if (type != SplineCurveType && c->curveType == SplineCurveType) {
    // Goes by way of a line curve whichever type was asked for; the line below then sets the
    // wanted one, which may be B-spline.
    ConvertToLineCurve(st.panel->firstCurve, c, n, false);
    c->curveType = type;
  } else if (count) {
    LineCurveToLineCurve(st.panel, c, n);
    c->curveType = type;
  } else {
    c->curveType = type;
  }
  // If the conversion left another curve in c, the editor follows it, unless st.curve has already
  // been moved elsewhere.
  if (st.curve == before) st.curve = c;
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  FitControlsChanged();
}

void TextButtonClick() {
  ShapeEditorState& st = S();
  if (!st.curve) return;
  st.painting = false;
  bool ok = EditCurveText(st.curve);
  st.painting = true;
  if (ok) {
    InvalidateCurveDisplay(st.curve);
    MarkChangedAndAddUndo();
  }
  RedrawShapeWindow();
  FitControlsChanged();
}

void nickClick() {
  ShapeEditorState& st = S();
  Curve* c = st.curve;
  if (st.mode != SeamEditMode || !HasChord(c)) return;
  // The dialog gets a separate line curve in global coordinates, whatever the original's type. It
  // is unlinked from the panel's list and freed on OK as well as on Cancel, so edits that are to
  // last must be made in c.
  Curve* copy = c->curveType == LineCurveType ? DuplicateCurve(c) : createLineCurve(c, 0, true);
  if (!copy) return;
  copy->next = copy->prev = nullptr;
  Point2D s, e, n;
  GetCurveEnds(copy, s, e, n);
  LocalToGlobalArray(copy, s, e, n);
  bool ok = EditNicks(c, copy, st.exaggeration, c->outerSeam());
  KillCurvePtr(copy);
  if (ok) {
    KillDisplayList(&st.view);
    MarkChangedAndAddUndo();
  }
  RedrawShapeWindow();
  FitControlsChanged();
}

void cornerButtonClick() {
  AddToolButtonClick(AddRoundTool);
}

// With the toolbar open, Cancel closes just that and returns false; true means that nothing was
// left to close first.
bool CancelClick() {
  if (FitWin.addToolbarOpen) {
    CloseAddToolbar();
    return false;
  }
  return true;
}

void Shape1MouseDown(int button, int shift, int x, int y) {
  ShapeMouseState& m = ShapeMouse;
  // The order of the tests is the order of priority: an add tool first, then a waiting zoom, then
  // the double click into curve mode, and only then the mode's ordinary handling.
  if (AddMouseDown(button, shift, x, y)) return;
  if (m.clickState == ClickZoomFirst) {
    zoomCorner = {x, y};
    zoomOther = zoomCorner;
    m.clickState = ClickZoomBox;
    ShowZoomCursor();
    return;
  }
  if ((shift & ShapeDouble) && S().mode != CurveEditMode) {
    curveIconClick();
    return;
  }
  if (S().mode == CurveEditMode) {
    CurveModeMouseDown(shift, x, y);
    return;
  }
  ShapeMouseDown(button, shift, x, y);
}

void Shape1MouseMove(int shift, int x, int y) {
  ShapeEditorState& st = S();
  if (ShapeMouse.clickState == ClickZoomBox) {
    zoomOther = {x, y};
    KeepBoxAspect(zoomCorner, st.drawRect, zoomOther);
    LastMousePoint = zoomOther;
    ShowZoomCursor();
    return;
  }
  if (ShapeMouse.clickState == ClickZoomFirst) {
    ShapeMouse.lastPoint = {x, y};
    ShowZoomCursor();
    return;
  }
  if (AddMouseMove(shift, x, y)) return;
  if (st.mode == PanelEditMode && ShapeMouse.dragState == NoDrag &&
      ShapeMouse.clickState == ClickIdle) {
    Point2D w;
    IntPoint p{x, y};
    ScreenToWorld(&st.view, p, w);
    // With the axes upside down, y is measured down from the panel's reference height: heightRef
    // 500 and w.y 120 show 380.
    double yShown = ShapeUpsideDownAxes.get() && st.panel ? st.panel->heightRef - w.y : w.y;
    LengthToStr(LengthUnit.get(), Decimals.get(), 0, w.x, FitWin.status[0]);
    LengthToStr(LengthUnit.get(), Decimals.get(), 0, yShown, FitWin.status[1]);
  }
  if (st.mode == CurveEditMode)
    CurveModeMouseMove(shift, x, y);
  else
    ShapeMouseMove(shift, x, y);
}

void Shape1MouseUp(int button, int shift, int x, int y) {
  ShapeEditorState& st = S();
  ShapeMouseState& m = ShapeMouse;
  if (m.clickState == ClickZoomBox) {
    zoomOther = {x, y};
    KeepBoxAspect(zoomCorner, st.drawRect, zoomOther);
    LastMousePoint = zoomOther;
    // The box is taken off before ZoomToBox can change the view. If that call returns false the
    // zoom state stays as it was, but the wait still ends below.
    HideShapeCursor();
    // Centred, the box runs from the mouse's mirror about the first corner to the mouse.
    if (ZoomToBox(&st.view, st.drawRect, CentredZoomBox ? zoomOther : zoomCorner, true,
                  zoomCorner)) {
      st.zoomed = true;
      st.zoomView = st.view;
      st.zoomView.displayList = nullptr;
      TransformDisplayList(&st.view);
    }
    m.clickState = ClickIdle;
    FitWin.zoomPanelOpen = false;
    FitWin.instructions.clear();
    EndClickWait();
    RedrawShapeWindow();
    FitControlsChanged();
    return;
  }
  if (AddMouseUp(button, shift, x, y)) return;
  if (st.mode == CurveEditMode) {
    CurveModeMouseUp();
    ShowCurveGirth();
    FitControlsChanged();
    return;
  }
  // Decided before ShapeMouseUp runs, because that call may end a drag, and a right click that
  // finished one would then look like a plain click.
  bool popup = button == ShapeRightButton && st.mode == PanelEditMode && m.dragState == NoDrag &&
               m.clickState == ClickIdle;
  ShapeMouseUp(button, shift, x, y);
  if (popup) {
    RedrawShapeWindow();
    FitWin.popupRequested = true;
    FitWin.popupAt = {x, y};
  }
}

void PopupItemsEnabled(bool& cut, bool& copy, bool& paste) {
  const ShapeEditorState& st = S();
  bool panelMode = st.mode == PanelEditMode;
  cut = panelMode;
  copy = panelMode || st.mode == SeamEditMode;
  // In panel mode a clipboard whose current curve is an outline side can't be pasted; seam mode
  // has a clipboard of its own.
  paste = (panelMode && CurveClipboard.curves &&
           !(CurveClipboard.current && CurveClipboard.current->isOutline)) ||
          (st.mode == SeamEditMode && SeamClipboard.valid);
}

bool UndoEnabled() {
  return CanUndo();
}

bool RedoEnabled() {
  return CanRedo();
}

namespace {

// True millimetres on the page, less the printers' usual stretch of 126 to 122, about the
// centre of the fitted panel.
void ScaleViewForPrint(double pixelsPerInch) {
  ShapeEditorState& st = S();
  // At 300 pixels per inch this is 11.81 pixels per millimetre, brought down to about 11.44 by the
  // 122/126 correction.
  const double perMm = pixelsPerInch / 25.4 * 122.0 / 126.0;
  IntPoint centre{(st.drawRect.Left + st.drawRect.Right) / 2,
                  (st.drawRect.Top + st.drawRect.Bottom) / 2};
  Point2D world;
  ScreenToWorld(&st.view, centre, world);
  // Only the size is replaced. The sign holds the direction of the axis and must survive, or the
  // print would come out mirrored.
  st.view.a11 = st.view.a11 < 0 ? -perMm : perMm;
  st.view.a22 = st.view.a22 < 0 ? -perMm : perMm;
  // Solves x = originX + a11 * wx and y = originY - a22 * wy for the origin, so the world point at
  // the centre of the page stays there at the new scale.
  st.view.originX = centre.x - st.view.a11 * world.x;
  st.view.originY = centre.y + st.view.a22 * world.y;
}

int AskAtMouse(const std::string& text) {
  platform::ScreenPoint m = platform::MousePos();
  return MessageBoxAt(text, false, true, 0, m.y, m.x);
}

} // namespace

void PrintPanelOn(platform::Canvas& canvas, const IntRect& page, double pixelsPerInch) {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  // Drawing works through the shared editor state, so canvas, rectangle, view and zoom flag are
  // borrowed here and put back at the end. A return added in between would leave the editor
  // drawing on the printer's canvas.
  platform::Canvas* keptCanvas = st.canvas;
  IntRect keptRect = st.drawRect;
  ViewRec keptView = st.view;
  bool keptZoom = st.zoomed;
  // The screen's list now belongs to keptView alone, so the KillDisplayList calls below free only
  // lists built for printing.
  st.view.displayList = nullptr;
  InitView(&canvas, st.view);
  st.canvas = &canvas;
  int w = page.Right - page.Left;
  int h = page.Bottom - page.Top;
  // Leaves a twentieth of the page free at the left, right and bottom and nothing at the top: a
  // page of 2000 by 3000 gets margins of 100, 100 and 150.
  st.drawRect = {page.Left + w / 20, page.Top, page.Right - w / 20, page.Bottom - h / 20};
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(0xFFFFFF);
  canvas.FillRect({page.Left, page.Top, page.Right, page.Bottom});
  canvas.SetClipRect(
      {st.drawRect.Left, st.drawRect.Top, st.drawRect.Right + 1, st.drawRect.Bottom + 1});
  if (st.mode == SeamEditMode) {
    BuildSeamDisplayList(st.panel, 0x000000, st.exaggeration);
    FitViewToPanel();
    DrawDisplayList(&st.view);
  } else {
    // The list is built for fitting the view and dropped at once, since the curves are drawn
    // directly in the passes below.
    BuildPanelDisplayList(st.panel);
    FitViewToPanel();
    KillDisplayList(&st.view);
    if (DebugOn() && AskAtMouse("print to scale?") == platform::mrYes)
      ScaleViewForPrint(pixelsPerInch);
    const int lineWidth = 2;
    // Draws the curves that wanted accepts in one colour, text before line; a text-only curve gets
    // no line. The passes run from light grey to black, so darker lines lie on top where curves
    // cross.
    auto pass = [&](auto wanted, uint32_t colour) {
      for (Curve* c = st.panel->firstCurve; c; c = c->next) {
        if (!wanted(c)) continue;
        bool textOnly = false;
        if (c->hasText() && c->text() && c->textStyle()) {
          canvas.SetPenColor(0x000000);
          canvas.SetPenWidth(4);
          DrawCurveTextStrokes(&st.view, st.panel, c, *c->text());
          textOnly = c->textStyle()->textOnly != 0;
        }
        if (textOnly) continue;
        canvas.SetPenWidth(colour == 0x000000 && DebugOn() ? 4 : lineWidth);
        canvas.SetPenColor(colour);
        DrawEditorCurve(&st.view, c, false, 1);
      }
    };
    auto back = [](const Curve* c) {
      return !c->isOutline && (c->penStyle == PenPlotBack || c->penStyle == PenCutBack);
    };
    auto plot = [](const Curve* c) { return !c->isOutline && c->penStyle == PenPlot; };
    pass(back, 0x909090);
    pass(plot, 0x404040);
    pass([&](const Curve* c) { return !back(c) && !plot(c); }, 0x000000);
  }
  canvas.ClearClip();
  KillDisplayList(&st.view);
  st.view = keptView;
  st.canvas = keptCanvas;
  st.drawRect = keptRect;
  st.zoomed = keptZoom;
  RedrawShapeWindow();
}

} // namespace fit

// The panel must not be null. The maximum exaggeration is set before the scroll bar is read, and
// SortPanels runs before orderIndex is used.
void OpenShapeEditor(Panel2D* panel) {
  ShapeEditorState& st = S();
  st.painting = true;
  ResetAddToolSize(st.addRadius, 100);
  ResetAddToolSize(st.addWidth, 100);
  ResetAddToolSize(st.addHeight, 50);
  ResetAddToolSize(st.addThickness, 20);
  FitWin.addToolbarOpen = false;
  if (FitWin.addTool < 0 || FitWin.addTool >= AddToolCount) FitWin.addTool = AddCrossTool;
  FitWin.quarterTurns = 0;
  FitWin.zoomPanelOpen = false;
  FitWin.instructions.clear();
  KillDisplayList(&st.view);
  InitView(st.canvas, st.view);
  st.exaggerationMax = DebugOn() ? 100 : 10;
  st.exaggeration = fit::ExaggerationFromScroll(FitWin.scaleScroll, st.exaggerationMax);
  ShapeMouse = ShapeMouseState{};
  st.snapPoints.clear();
  st.pointIndex = 2;
  st.panel = panel;
  st.mode = PanelEditMode;
  SortPanels();
  FitWin.moveAllChecked = false;
  st.zoomed = false;
  st.localOriginAtEnd = false;
  for (Panel2D* p = NestList; p; p = p->next)
    for (Curve* c = p->firstCurve; c; c = c->next)
      c->selected = 0;
  FitWin.duplicateOffset = {100, 100};
  // Taken after the selection flags are cleared and before the user can change anything, so both
  // records hold the panels as they were on opening.
  SnapshotAllPanels();
  InitUndoAllPanels();
  st.curve = nullptr;
  // Starts on the first curve not hidden by the two plot filters; when they hide all of them, the
  // first curve is current even though it is not shown.
  for (Curve* c = panel->firstCurve; c && !st.curve; c = c->next)
    if ((c->penStyle != PenPlot || st.viewPlot) && (c->penStyle != PenPlotBack || st.viewPlotBack))
      st.curve = c;
  if (!st.curve) st.curve = panel->firstCurve;
  st.atStart = true;
  int offered = CountOfferedPanels();
  if (offered > 1) {
    FitWin.PanelScroll = {1, offered, EditorPanel(panel).orderIndex, 0, true};
  } else {
    FitWin.PanelScroll = {1, 1, 1, 0, false};
  }
  fit::EnterPanelMode(false);
  fit::FitControlsChanged();
  RedrawShapeWindow();
}

void CloseShapeEditor(bool ok) {
  ShapeEditorState& st = S();
  if (ok) {
    // OK pressed in curve mode skips EnterPanelMode, so the end conditions around the edited curve
    // are applied here before the editor is left.
    if (st.mode == CurveEditMode) ApplyEndConditionsAround(st.curve);
    LeaveShapeEditor(false);
  } else {
    st.painting = false;
    LeaveShapeEditor(true);
  }
  FitWin.addToolbarOpen = false;
  KillDisplayList(&st.view);
  FreeBSplineBasis();
  // Cleared last, since the steps above still work with them. Later calls such as PrintPanelOn and
  // Add1Click test the panel for null and do nothing.
  st.panel = nullptr;
  st.curve = nullptr;
}

bool EditPanelShape(Panel2D* panel) {
  if (!panel) return false;
  OpenShapeEditor(panel);
  bool ok = RunShapingWindow() == platform::mrOk;
  CloseShapeEditor(ok);
  return ok;
}

// The nesting window's Shaping command: the panel last picked in the nest when it is still
// selected, else the first selected panel, else the first panel that can be edited.
void Shaping1Click() {
  Panel2D* panel = nullptr;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p == Korvid.rotationPanel && p->selected && p->panelKind != TextPanel) panel = p;
  // No selection and a text panel both lead to the search below, so a text panel found first gives
  // the first other panel in the nest, selected or not. The reset to null is needed because panel
  // may still hold that text panel.
  if (!panel && (!FirstSelectedPanel(panel) || !panel || panel->panelKind == TextPanel)) {
    panel = nullptr;
    for (Panel2D* p = NestList; p && !panel; p = p->next)
      if (p->panelKind != TextPanel) panel = p;
  }
  if (!panel) return;
  // The panels' screen polygons went with their envelopes; the nest rebuilds them as it draws.
  if (EditPanelShape(panel)) PushNestUndo();
  InvalidateShape1();
  KorvidControlsChanged();
}

void InstallShapeEditorCommands() {
  SetKorvidMenuHandler("Shaping1", Shaping1Click);
}
