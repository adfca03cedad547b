/*
 * Carries out the nesting window's editing commands on the panels of NestList that are marked
 * selected. A command typically checks for a selection, changes the panels, gathers the touched
 * area in NestDirtyRect, redraws that rectangle and empties it, then pushes an undo snapshot of
 * the finished state. Entering an angle and duplicating leave the snapshot to the tool-picture
 * wrappers, which call the command first and push afterwards. InstallPanelCommands writes the
 * routines into the window's event tables, from where clicks and keys reach them.
 */
#include "nesting/PanelCommands.h"

#include <array>
#include <cmath>
#include <utility>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefData.h"
#include "core/PrefNesting.h"
#include "core/UnitsDia.h"
#include "core/maths.h"
#include "nesting/Compact.h"
#include "nesting/FabricStart.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestMouse.h"
#include "nesting/NestUndo.h"
#include "nesting/ScaleDialog.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/PanelDialogs.h"
#include "platform/ui/Ui.h"

// The list is owned here: N41Click frees the old one before storing a new copy, and N51Click adds
// copies of it to the nest, so it can be pasted repeatedly.
Panel2D* PanelClipboard = nullptr;

namespace {

constexpr int KeySpace = 0x20;
constexpr int KeyLeft = 0x25;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDown = 0x28;
constexpr int KeyDelete = 0x2E;
constexpr int KeyNumpad0 = 0x60;
// How far each paste lands beyond the one before.
constexpr double PasteStep = 100;

// Turns the result-plus-out-parameter form of FirstSelectedPanel into one pointer, null when
// nothing is selected, so that callers can test and use it in one step.
Panel2D* FirstSelected() {
  Panel2D* panel = nullptr;
  return FirstSelectedPanel(panel) ? panel : nullptr;
}

Point2D BoxCentre(const RealRect& r) {
  return {(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
}

// Redraws what the command erased together with the selected panels where they are now.
void RedrawDirtyAndSelection() {
  // The erased places must already be in NestDirtyRect; this loop adds the present ones. A panel
  // without a polygon gets one computed first, because the polygon's bounds are what widens the
  // rectangle.
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    if (!p->polygon) CalcPanel2DPolyPoints(p);
    if (p->polygon) UnionRectWith(p->polygon->bounds, NestDirtyRect);
  }
  // The rectangle is emptied after the redraw so that this command's area does not leak into the
  // next one's.
  if (!RectEquals(NestDirtyRect, EmptyRect)) RedrawPanelsInRect(NestDirtyRect, true);
  NestDirtyRect = EmptyRect;
}

void DrawRuler() {
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
}

int AskAtMouse(const std::string& question) {
  platform::ScreenPoint mouse = platform::MousePos();
  return MessageBoxAt(question, false, true, 7, mouse.y, mouse.x);
}

// The sheet position of a curve's start or end.
Point2D SheetPoint(const Panel2D* panel, Point2D p) {
  PanelPointToSheet(panel, p);
  return p;
}

// The chord's dy / dx when it is longer than 1 mm along the fabric.
bool ChordSlope(const Point2D& a, const Point2D& b, double& slope) {
  // The limit also keeps the division away from zero, and a refused chord leaves slope as the
  // caller set it. From (0, 0) to (200, 10) the slope is 10 / 200 = 0.05.
  double dx = b.x - a.x;
  if (std::fabs(dx) <= 1) return false;
  slope = (b.y - a.y) / dx;
  return true;
}

// The curve whose end meets the curve's start: its contour neighbour, or else any curve of
// the panel.
Curve* CurveBefore(const Panel2D* panel, Curve* curve) {
  // The contour link is tried first. The fallback uses the same tolerance and skips the curve
  // itself, so that a curve ending at its own start does not become its own neighbour; null means
  // no curve ends there.
  if (Curve* c = FindConnectedCurve(curve, true, 0.00001)) return c;
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (c != curve && HasPointArray(c) && Equal2DTol(c->endPoint, curve->startPoint, 0.00001))
      return c;
  return nullptr;
}

void RotateSelection(double angle) {
  if (!FirstSelected()) return;
  // Emptied before the rotation so that it holds only what this command touches; the snapshot
  // comes last because it has to record the turned panels.
  NestDirtyRect = EmptyRect;
  RotateSelectedPanels(true, true, angle, true);
  RedrawDirtyAndSelection();
  PushNestUndo();
}

void FlipSelection(bool flipY, bool flipX) {
  if (!FirstSelected()) return;
  FlipSelectedPanels(flipY, flipX);
  PushNestUndo();
}

void GroupSelection(bool group) {
  SetSelectedPanelsGroup(group);
  PushNestUndo();
}

// ---- The tool pictures

// The pressed look while the mouse is down on a picture.
template <int N> void PressImage() {
  PressToolPanel(N);
}
template <int N> void ReleaseImage() {
  ReleaseToolPanel(N);
}
// The handlers take no argument, so the picture number has to be built into the function: each N
// gets its own instance, and the table makes the instances selectable by a run-time index.
template <size_t... N> constexpr auto PressTable(std::index_sequence<N...>) {
  return std::array<void (*)(), sizeof...(N)>{PressImage<N>...};
}
template <size_t... N> constexpr auto ReleaseTable(std::index_sequence<N...>) {
  return std::array<void (*)(), sizeof...(N)>{ReleaseImage<N>...};
}
// One entry more than KorvidToolPanelCount, so that a picture's number is its index without an
// offset.
constexpr auto PressAt = PressTable(std::make_index_sequence<KorvidToolPanelCount + 1>());
constexpr auto ReleaseAt = ReleaseTable(std::make_index_sequence<KorvidToolPanelCount + 1>());

void Image8Click() {
  korvid::rotateAngleClick();
  PushNestUndo();
}

void Image9Click() {
  ArmMouseRotation(Korvid.Panel[9].Left, Korvid.Panel[9].Top);
  PushNestUndo();
}

void Image14Click() {
  korvid::duplicateClick();
  PushNestUndo();
}

} // namespace

// ---- Selecting

void korvid::selectAllClick() {
  SelectAllPanels(true);
  UpdateColourSwatch();
}

void korvid::selectColorClick() {
  SelectSameColourAndStyle();
}

bool MarkNonOrdinaryPanels(int& count) {
  count = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    // Written for each panel, not only the matching ones, so an earlier selection is replaced and
    // not extended.
    p->selected = p->panelKind != OrdinaryPanel ? 1 : 0;
    if (p->selected) ++count;
  }
  return count > 0;
}

// ---- Deleting, numbering, labelling

void korvid::deleteClick() {
  if (!FirstSelected()) return;
  // Painting is held off while panels are being taken out of the list and allowed again once the
  // list is whole.
  Korvid.paintReady = 0;
  NestDirtyRect = EmptyRect;
  DeleteSelectedPanels();
  Korvid.paintReady = 1;
  UpdateNestStatusBar();
  // The same rectangle is drawn twice, before and after FitNestView may change the view, so it can
  // be emptied only after the second call.
  RedrawPanelsInRect(NestDirtyRect, false);
  FitNestView();
  DrawRuler();
  RedrawPanelsInRect(NestDirtyRect, true);
  NestDirtyRect = EmptyRect;
  UpdateColourSwatch();
  PushNestUndo();
}

void korvid::numberPanClick() {
  Panel2D* first = FirstSelected();
  // The snapshot hangs on the dialog returning true; otherwise no step enters the undo ring.
  if (first && AskPanelNumber(first)) PushNestUndo();
}

void korvid::letterPanClick() {
  Panel2D* first = FirstSelected();
  if (first && AskPanelText(first)) PushNestUndo();
}

// ---- Rotating and flipping

void korvid::rotate90Click() {
  RotateSelection(90);
}

void korvid::rotate180Click() {
  RotateSelection(180);
}

void korvid::rotateAngleClick() {
  Panel2D* first = FirstSelected();
  if (!first) return;
  double firstAngle = first->rotation;
  double angle = firstAngle;
  if (!AskRotateAngle(angle)) return;
  NestDirtyRect = EmptyRect;
  // With RotateOnlyForNesting the entry is the angle wanted for the first selected panel, and the
  // selection is turned by the difference: going from 30 to 45 passes 15. Otherwise the entered
  // angle itself is passed on.
  if (RotateOnlyForNesting)
    RotateSelectedPanels(true, true, angle - firstAngle, true);
  else
    RotateSelectedPanels(false, true, angle, true);
  RedrawDirtyAndSelection();
}

bool FindEdgeSlope(Panel2D* panel, bool bottom, Curve*& curve, double& slope) {
  curve = nullptr;
  // 1 is both the value left behind on failure and the bar to beat: only a chord flatter than 45
  // degrees, with a slope below 1 in size, replaces it.
  slope = 1;
  if (!panel || !panel->firstCurve) return false;
  if (panel->panelKind == BluePanel) {
    ShowMsg("can not rotate HPGL/DXF panels");
    return false;
  }
  curve = panel->firstCurve;
  Point2D start = SheetPoint(panel, curve->startPoint);
  // Starting from the first curve as candidate, this looks for the outline curve whose start lies
  // lowest or highest. Points are compared in sheet position, so the panel's present rotation
  // counts, and on a tie the earlier curve stays.
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    Point2D s = SheetPoint(panel, c->startPoint);
    if (bottom ? s.y < start.y : s.y > start.y) {
      curve = c;
      start = s;
    }
  }
  bool found = false;
  double chord = 0;
  if (ChordSlope(start, SheetPoint(panel, curve->endPoint), chord) && std::fabs(chord) < 1) {
    slope = chord;
    found = true;
  }
  // The second chord leaves the same corner the other way, to the start of the preceding curve,
  // and wins only when flatter. With 0.3 on one side and -0.1 on the other, 0.1 is less than 0.3
  // and slope becomes -0.1.
  if (Curve* before = CurveBefore(panel, curve)) {
    if (ChordSlope(start, SheetPoint(panel, before->startPoint), chord) &&
        std::fabs(chord) < std::fabs(slope)) {
      slope = chord;
      found = true;
    }
  }
  return found;
}

void LevelSelectedEdges(bool bottom) {
  NestDirtyRect = EmptyRect;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    Curve* curve = nullptr;
    double slope = 0;
    if (!FindEdgeSlope(p, bottom, curve, slope)) continue;
    // Stored before the turn, because the box of a turned panel can have a different centre; the
    // difference between the two centres is what MovePanel takes back below.
    p->rotateCentre = BoxCentre(p->box);
    SetNestModified();
    NestBackupPending = true;
    // Has to come before the rotation, while the panel still has the place that is to be erased.
    ErasePanel(p, NestDirtyRect, false);
    // The slope becomes an angle: a slope of 0.1 gives atan(0.1), about 0.0997 radians, which
    // DegreeFactor converts to the unit RotatePanel takes.
    RotatePanel(p, true, true, std::atan(slope) / DegreeFactor);
    Point2D now = BoxCentre(p->box);
    MovePanel(p, p->rotateCentre.x - now.x, p->rotateCentre.y - now.y);
  }
  RedrawDirtyAndSelection();
  PushNestUndo();
}

void korvid::rotateTopEdgeClick() {
  LevelSelectedEdges(false);
}

void korvid::rotateBotEdgeClick() {
  LevelSelectedEdges(true);
}

void korvid::flipHorizClick() {
  FlipSelection(false, true);
}

void korvid::flipVertClick() {
  FlipSelection(true, false);
}

void korvid::duplicateClick() {
  if (!FirstSelected()) return;
  DuplicateSelectedPanels();
  // Emptied after the duplication; RedrawDirtyAndSelection then builds the rectangle from the
  // polygons of the panels selected by now.
  NestDirtyRect = EmptyRect;
  if (NestFitMode) FitNestView();
  RedrawDirtyAndSelection();
  DrawRuler();
  UpdateNestStatusBar();
}

// ---- Colour and groups

void korvid::Colour1Click() {
  std::vector<std::string> custom;
  SetCustomColors(custom);
  Panel2D* first = FirstSelected();
  if (first) {
    uint32_t colour = static_cast<uint32_t>(first->colour);
    if (AskPanelColour(colour, custom)) {
      // Replaced before the comparison below, so that panels already in the substitute colour
      // count as unchanged and do not mark the nest as modified.
      if (colour == 0) colour = PanelBlackReplacement;
      for (Panel2D* p = NestList; p; p = p->next) {
        if (!p->selected || p->colour == static_cast<int32_t>(colour)) continue;
        p->colour = static_cast<int32_t>(colour);
        SetNestModified();
      }
      PushNestUndo();
    }
  }
  UpdateColourSwatch();
}

void korvid::Group1Click() {
  GroupSelection(true);
}

void korvid::Ungroup1Click() {
  GroupSelection(false);
}

void ClearSelectedCompactOrder() {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) p->compactOrder = 0;
}

// Puts the selected panels into one unused group and keeps each one's own number in savedGroup.
// RestoreSelectedGroups finds them by the selected flag, so the selection must stay the same in
// between, and a second call before the restore would overwrite the saved numbers.
void TemporaryGroupSelected() {
  int32_t group = 0;
  FindFreeGroupNumber(2, group);
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    p->savedGroup = p->group;
    p->group = group;
  }
}

void RestoreSelectedGroups() {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) p->group = p->savedGroup;
}

// ---- Scale

void korvid::Scale1Click() {
  if (!FirstSelected()) return;
  // A cancelled dialog changed nothing and leaves no undo step behind.
  if (!RunScaleDialog()) return;
  FitNestView();
  // A new view can shift every panel, so the whole drawing area joins the rectangle and not just
  // the scaled panels.
  UnionRectWith(Korvid.drawingArea, NestDirtyRect);
  RedrawPanelsInRect(NestDirtyRect, true);
  NestDirtyRect = EmptyRect;
  DrawRuler();
  UpdateNestStatusBar();
  PushNestUndo();
}

// ---- Compacting and placing

void korvid::compactClick() {
  CompactAllLeft(NestList);
  FitNestView();
  SetNestModified();
  NestBackupPending = true;
  // Polygon bounds share the coordinates of the drawing area, so the polygons are computed only
  // after FitNestView has settled the view.
  CalcAllPanel2DPolyPoints();
  UpdateNestStatusBar();
  RedrawPanelsInRect(Korvid.drawingArea, true);
  NestDirtyRect = EmptyRect;
  DrawRuler();
  PushNestUndo();
}

void CompactSelectedToward(Panel2D* panel, bool alongFabric, bool forward) {
  if (!panel) return;
  NestDirtyRect = EmptyRect;
  if (PushPanel(panel, alongFabric, forward)) {
    SetNestModified();
    // FitNestView runs only in fit mode. When it reports a changed view, the dirty rectangle is no
    // longer enough and the whole area and the ruler are redrawn.
    bool rescaled = NestFitMode && FitNestView();
    RedrawPanelsInRect(rescaled ? Korvid.drawingArea : NestDirtyRect, true);
    if (rescaled) DrawRuler();
  }
  NestDirtyRect = EmptyRect;
}

void PositionSelection() {
  Panel2D* first = FirstSelected();
  if (!first) return;
  // The union starts from a real panel's box and not from zeros, which would draw the origin into
  // it.
  RealRect box = first->envelopeBox;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) UnionRealRect(p->envelopeBox, box);
  Point2D shift;
  if (!AskPanelPosition(shift, box)) return;
  NestDirtyRect = EmptyRect;
  SetNestModified();
  NestBackupPending = true;
  const int32_t group = first->group;
  std::vector<Panel2D*> moved;
  for (Panel2D* p = NestList; p; p = p->next) {
    // The group of the first selected panel moves along even where its members are not selected.
    // If that group is 3, an unselected panel of group 3 moves too; group 0 matches nobody, so
    // then only selected panels move.
    if (p != first && !p->selected && (group == 0 || p->group != group)) continue;
    ErasePanel(p, NestDirtyRect, false);
    // The polygon describes the old place. It goes after the erasing, and the loop below computes
    // a new one when the panel has its final position.
    KillPolygon(p->polygon);
    MovePanel(p, shift.x, shift.y);
    moved.push_back(p);
  }
  // Kept on the fabric once all have moved, so that a group is never kept half moved.
  KeepAllPanelsOnFabric();
  for (Panel2D* p : moved) {
    p->compactOrder = 0;
    if (!p->polygon) CalcPanel2DPolyPoints(p);
    if (p->polygon) UnionRectWith(p->polygon->bounds, NestDirtyRect);
  }
  if (NestFitMode && FitNestView())
    InvalidateShape1();
  else
    RedrawPanelsInRect(NestDirtyRect, true);
  NestDirtyRect = EmptyRect;
}

void korvid::SpeedButton1Click() {
  PositionSelection();
}

// ---- Fabric and settings

void korvid::fabricEdgeClick() {
  bool changed = false;
  // The conditions are tested left to right, so the question appears only after a confirmed change
  // and with panels in the nest.
  if (RunFabricDialog(changed) && changed && NestList &&
      AskAtMouse("Do you want to recompact?") == platform::mrYes)
    compactClick();
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
}

void korvid::Width1Click() {
  if (!KorvidShowing()) return;
  double yMin = 0, yMax = 0, height = 0;
  GetNestWidthExtents(yMin, yMax, height);
  // Read before the dialog, which stores its result in FabricWidth itself; the comparison below
  // needs the earlier value, and so does the re-laying.
  double oldWidth = FabricWidth.get();
  AskFabricWidth(height, yMax - yMin);
  // OK with the width as it was would re-lay the nest onto the same fabric: nothing moves.
  if (FabricWidth.get() != oldWidth) ApplyNewFabricWidth(yMax, yMin, oldWidth);
}

void korvid::Units1Click() {
  RunUntilSaved([] {
    if (!ShowUnitsDialog()) return false;
    UpdateNestStatusBar();
    DrawRuler();
    return true;
  });
}

// ---- Keyboard

bool korvid::FormKeyDown(int key, int shift) {
  // The order of the tests decides which use of a key wins: space and delete come first, and while
  // zoomPick is on no key reaches the arrow commands. Only space and delete report the key as
  // consumed; the others act and still return false.
  if (key == KeySpace) {
    ToggleDocument();
    return true;
  }
  if (key == KeyDelete) {
    deleteClick();
    return true;
  }
  KorvidWindow& k = Korvid;
  if (k.zoomPick) {
    int digit = -1;
    if (key >= KeyNumpad0 && key <= KeyNumpad0 + 9)
      digit = key - KeyNumpad0;
    else if (key >= '0' && key <= '9')
      digit = key - '0';
    int zoom = 0;
    // With DebugOn, digit 0 gives 1 and the others five times their value, so 7 gives 35. Without
    // it only 1 to 5 count, as they stand; a zoom of 0 means the key was no usable digit.
    if (digit >= 0 && DebugOn())
      zoom = digit == 0 ? 1 : 5 * digit;
    else if (digit >= 1 && digit <= 5)
      zoom = digit;
    if (zoom == 0) return false;
    // The box is drawn once with the old zoom number and once with the new, so NestZoomNumber has
    // to change between the two calls.
    DrawZoomBox(k.currentPoint);
    NestZoomNumber.set(static_cast<int16_t>(zoom));
    DrawZoomBox(k.currentPoint);
    return false;
  }
  if (shift & KorvidCtrl) {
    Panel2D* first = FirstSelected();
    if (!first) return false;
    // Right and left are forward and back along the fabric, up and down forward and back across
    // it.
    if (key == KeyLeft)
      CompactSelectedToward(first, true, false);
    else if (key == KeyRight)
      CompactSelectedToward(first, true, true);
    else if (key == KeyUp)
      CompactSelectedToward(first, false, true);
    else if (key == KeyDown)
      CompactSelectedToward(first, false, false);
    return false;
  }
  if (key == KeyLeft || key == KeyRight) {
    SelectNeighbourPanel(FirstSelected(), key == KeyRight);
    UpdateColourSwatch();
  }
  return false;
}

// ---- The panel clipboard

void korvid::N41Click() {
  KillPanelList(PanelClipboard);
  PanelClipboard = CopyPanelList(NestList, true);
}

void korvid::N31Click() {
  // The copy comes first, because deleteClick takes the panels out of the list that is copied. The
  // undo snapshot is the one deleteClick takes.
  N41Click();
  deleteClick();
}

void korvid::N51Click() {
  if (!PanelClipboard) return;
  // The old selection is dropped before the copies arrive, so that RegroupSelectedPanels below
  // does not take in panels selected earlier.
  SelectAllPanels(false);
  // The clipboard itself moves on, so that each paste lands beside the one before.
  for (Panel2D* p = PanelClipboard; p; p = p->next)
    MovePanel(p, PasteStep, 0);
  // Copied after the move: the first paste lies 100 beyond the copied panels, the second 200.
  Panel2D* copies = CopyPanelList(PanelClipboard, false);
  while (copies) {
    // Read before AddPanelToList, which links the panel into another list and may change its next
    // pointer.
    Panel2D* next = copies->next;
    AddPanelToList(copies, false);
    copies = next;
  }
  SetNestModified();
  NestBackupPending = true;
  RegroupSelectedPanels();
  PushNestUndo();
  UpdateColourSwatch();
  RefreshNestWindow();
}

// ---- The window's events

void InstallPanelCommands() {
  KorvidEvents& events = KorvidEventHandlers;
  events.FormKeyDown = korvid::FormKeyDown;
  events.selectColorClick = korvid::selectColorClick;
  struct Picture {
    int panel;
    void (*click)();
    void (*dblClick)();
  };
  // A double click delivers a click first: the pictures that repeat their command on it act
  // twice.
  const Picture pictures[] = {
      {1, korvid::compactClick, nullptr},
      {2, korvid::flipVertClick, korvid::flipVertClick},
      {5, korvid::flipHorizClick, korvid::flipHorizClick},
      {6, korvid::rotate90Click, korvid::rotate90Click},
      {7, korvid::rotate180Click, korvid::rotate180Click},
      {8, Image8Click, nullptr},
      {9, Image9Click, nullptr},
      {10, korvid::rotateTopEdgeClick, nullptr},
      {11, korvid::rotateBotEdgeClick, nullptr},
      {12, PositionSelection, nullptr},
      {13, korvid::fabricEdgeClick, nullptr},
      {14, Image14Click, Image14Click},
      {15, korvid::deleteClick, nullptr},
      {19, korvid::numberPanClick, nullptr},
      {20, korvid::letterPanClick, nullptr},
  };
  // A picture's number indexes the event tables as well as PressAt and ReleaseAt, so it must not
  // exceed KorvidToolPanelCount. Pictures without a row are left untouched, and a null dblClick is
  // stored as it is.
  for (const Picture& p : pictures) {
    events.ImageClick[p.panel] = p.click;
    events.ImageDblClick[p.panel] = p.dblClick;
    events.ImageMouseDown[p.panel] = PressAt[p.panel];
    events.ImageMouseUp[p.panel] = ReleaseAt[p.panel];
  }
}
