/*
 * Turns mouse events of the drawing area, the window and the ruler into picking, rubber band
 * selection, dragging and turning of panels. The state of a gesture lives in Korvid, and zoom
 * picking is tested first, then rotation, the band and dragging; the window and ruler handlers
 * convert coordinates and pass events on. Previews are drawn in XOR, so drawing one again in the
 * same place removes it, and firstDraw tells that no outline has been drawn yet. A drag ends in
 * MoveSelection, which moves the real panels and pushes the undo step.
 */
#include "nesting/NestMouse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "core/View.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"

namespace {

// Beyond this many pixels outside the fabric strip a dragged outline goes back to where
// it started.
constexpr int ResetDistance = 80;
// The strip below the drawing area (and at the bottom of the ruler) that still belongs to
// the drawing area's mouse work.
constexpr int EdgeStrip = 15;

// Shape1MouseDown writes the button code at each press, so it can still be read while the release
// is handled.
bool RightDrag() {
  return Korvid.buttonCode == 2;
}

int AreaTop() {
  return Korvid.drawingArea.Top;
}

// The rotation panel, as long as it is still a panel of the nest: a delete, an undo or a
// load may have freed it since the mouse went down on it.
Panel2D* RotationPanel() {
  // The stored pointer is compared and not followed, as the panel it points to may already be
  // freed.
  for (Panel2D* p = NestList; p; p = p->next)
    if (p == Korvid.rotationPanel) return p;
  Korvid.rotationPanel = nullptr;
  return nullptr;
}

void EnsurePolygon(Panel2D* panel) {
  if (panel && !panel->polygon) CalcPanel2DPolyPoints(panel);
}

IntPolygon* CopyOfPolygon(const IntPolygon* polygon) {
  IntPolygon* copy = NewPolygon(PolygonRoom(*polygon));
  if (!copy) NoMemory();
  // The number of points is held to the room of the copy, so memcpy cannot write past its end. The
  // copy starts unlinked, because the source may stand in a list of its own.
  int32_t room = PolygonRoom(*copy);
  int32_t count = polygon->count < room ? polygon->count : room;
  std::memcpy(PolygonPoints(copy), PolygonPoints(polygon), sizeof(IntPoint) * count);
  copy->count = count;
  copy->bounds = polygon->bounds;
  copy->next = nullptr;
  return copy;
}

void KillPolygonList(IntPolygon*& first) {
  while (first) {
    IntPolygon* next = first->next;
    KillPolygon(first);
    first = next;
  }
}

// The panel's outline alone, in XOR.
void DrawOutline(IntPolygon* polygon) {
  // The link is taken off for the call, so that the drawing routine does not run on to the
  // polygons that follow, and is put back afterwards.
  if (!polygon) return;
  IntPolygon* next = polygon->next;
  polygon->next = nullptr;
  DrawPreviewPolygons(polygon, false);
  polygon->next = next;
}

IntPoint LabelScreenPoint(const Panel2D* panel) {
  // The label point is kept in sheet coordinates.
  IntPoint s;
  WorldToScreen(&NestView, panel->labelPoint, s);
  return s;
}

double ScreenAngle(const IntPoint& from, const IntPoint& to) {
  return LineAngleDeg(Point2D{static_cast<double>(from.x), static_cast<double>(from.y)},
                      Point2D{static_cast<double>(to.x), static_cast<double>(to.y)});
}

void ShowCursorPosition() {
  if (!NestList) {
    Korvid.Status[7].Text.clear();
    Korvid.Status[9].Text.clear();
    KorvidControlsChanged();
    return;
  }
  Point2D world;
  ScreenToWorld(&NestView, Korvid.currentPoint, world);
  // Status field 7 shows the length and field 9 the width position; a point before the origin
  // reads as 0.
  std::string text;
  LengthToStr(LengthUnit.get(), Decimals.get(), 0, world.x < 0 ? 0 : world.x, text);
  Korvid.Status[7].Text = text;
  text.clear();
  LengthToStr(LengthUnit.get(), Decimals.get(), 0, world.y < 0 ? 0 : world.y, text);
  Korvid.Status[9].Text = text;
  KorvidControlsChanged();
}

// Cuts one component of a move so that the span lo..hi, moved, stays within min..max; a
// span already outside is not pushed further out.
int CutMove(int move, int lo, int hi, int min, int max) {
  // With min = 0, lo = 5 and move = -8, the move is cut to -5. With lo = -3 the span is already
  // outside, and the move becomes 0 instead of turning round.
  if (move < 0 && lo + move < min) move = std::min(0, min - lo);
  if (move > 0 && hi + move > max) move = std::max(0, max - hi);
  return move;
}

// Copies the outlines of the selected panels into dragList, which the drag moves in place of the
// panels. No list arises when nothing is selected, and each later move then starts here again.
void StartDrag(bool snap) {
  IntPolygon* last = nullptr;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    EnsurePolygon(p);
    if (!p->polygon) continue;
    IntPolygon* copy = CopyOfPolygon(p->polygon);
    if (last)
      last->next = copy;
    else
      Korvid.dragList = copy;
    last = copy;
  }
  if (!Korvid.dragList) return;
  IntPoint s;
  WorldToScreen(&NestView, Point2D{0, 0}, s);
  // The fabric strip in pixels: world y grows upwards and screen y downwards, so the strip lies
  // above the origin. The right side is left practically open, as a nest may grow in length; the
  // extra pixel leaves room for panels lying on the edge.
  int width = ClampToScreen(FabricWidth.get() * NestView.a22);
  Korvid.dragBounds = {s.x - 1, s.y - width - 1, 32000, s.y + 1};
  Korvid.originPoint = Korvid.currentPoint;
  // A snap drag follows the one panel under the mouse, whose place is saved so that each step can
  // start from it. Without such a panel the drag goes on as a plain one.
  Panel2D* panel = snap ? RotationPanel() : nullptr;
  if (panel) {
    EnsurePolygon(panel);
    SavePanelPlace(panel, Korvid.snapPlace);
    Korvid.snapSaved = true;
  }
  Korvid.contactOutline = nullptr;
  Korvid.firstDraw = true;
}

void DrawDragOutlines() {
  DrawPreviewPolygons(Korvid.dragList, RightDrag());
}

// Puts the snap-dragged panel back as it was and gives the move it ended with.
bool EndSnapDrag(Point2D& move) {
  // Both outlines are removed from the screen first. With a contact outline the move is the one
  // that led to contact; otherwise it is the distance the panel itself has gone.
  Panel2D* panel = RotationPanel();
  if (panel && !Korvid.firstDraw) DrawOutline(panel->polygon);
  if (Korvid.contactOutline) {
    DrawOutline(Korvid.contactOutline);
    KillPolygon(Korvid.contactOutline);
    move = Korvid.contactVector;
  } else if (panel) {
    move = Subtract2D(Korvid.snapPlace.origin, panel->origin);
  }
  // The panel goes back to its saved place, because MoveSelection will move it together with the
  // rest of the selection; without this it would move twice.
  if (panel) MovePanelFromSaved(panel, Korvid.snapPlace, 0, 0);
  KillSavedPanelPlace(Korvid.snapPlace);
  Korvid.snapSaved = false;
  return panel != nullptr;
}

void MoveSelection(const Point2D& move) {
  SetNestModified();
  NestBackupPending = true;
  NestDirtyRect = EmptyRect;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    ErasePanel(p, NestDirtyRect, false);
    // The old outline is dropped after the panel has been erased with it, and a new one is made
    // when the move and the view are settled.
    KillPolygon(p->polygon);
    MovePanel(p, move.x, move.y);
    p->compactOrder = 0;
  }
  KeepSelectedPanelsOnFabric();
  // A moved panel can change the length of the nest and so the scale. This must come before the
  // new outlines, which are calculated in screen points.
  if (NestFitMode) FitNestView();
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    EnsurePolygon(p);
    if (p->polygon) UnionRectWith(p->polygon->bounds, NestDirtyRect);
  }
  RedrawPanelsInRect(NestDirtyRect, true);
  NestDirtyRect = EmptyRect;
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  UpdateNestStatusBar();
  PushNestUndo();
}

// Both limits are excluded: with a bottom of 500, the rows 501 to 514 belong to the strip.
bool InEdgeStrip(int y) {
  return Korvid.drawingArea.Bottom < y && y < Korvid.drawingArea.Bottom + EdgeStrip;
}

void MoveRotateLine(int x, int y) {
  // The line is drawn over itself to remove it, then the point changes, then it is drawn anew. The
  // rotation step needs the new point, so it stands between the two.
  DrawRotateLine(Korvid.currentPoint);
  Korvid.currentPoint = {x, y};
  if (Korvid.mouseMode == 2) MouseRotationStep();
  DrawRotateLine(Korvid.currentPoint);
}

void MoveZoomBox(int x, int y) {
  DrawZoomBox(Korvid.currentPoint);
  Korvid.currentPoint = {x, y};
  DrawZoomBox(Korvid.currentPoint);
}

} // namespace

// ---- Shape1

void Shape1MouseDown(int button, int shift, int x, int y) {
  KorvidWindow& k = Korvid;
  k.buttonCode = button == KorvidLeftButton ? 1 : button == KorvidRightButton ? 2 : 0;
  // The point is kept in window coordinates, the same for events from the drawing area, the window
  // and the ruler.
  k.currentPoint = {x, y + AreaTop()};
  if (k.zoomPick) {
    ZoomAtPoint();
    return;
  }
  if (k.mouseMode == 1) {
    StartMouseRotation();
    return;
  }
  Panel2D* panel = nullptr;
  if (PanelAtPoint(k.currentPoint, panel)) {
    k.rotationPanel = panel;
    if (!(shift & KorvidDouble)) {
      if (shift & KorvidShift) {
        SelectPanelGroup(panel, 2);
      } else if (!panel->selected) {
        // A selected panel keeps the others, so that a drag moves the whole selection.
        SelectAllPanels(false);
        SelectPanelGroup(panel, 1);
      }
    }
    UpdateColourSwatch();
    // A double click opens the panel in the shaping window.
    if (shift & KorvidDouble) KorvidMenuClick("Shaping1");
    return;
  }
  // A panel picked earlier is not kept for a later gesture on empty fabric.
  k.rotationPanel = nullptr;
  // A second button pressed during a band does not restart it, and with Shift held the selection
  // is left as it is.
  if (k.bandActive || (shift & KorvidShift)) return;
  SelectAllPanels(false);
  UpdateColourSwatch();
  k.originPoint = k.currentPoint;
  k.bandActive = true;
  DrawRubberBand(k.currentPoint);
}

void Shape1MouseMove(int shift, int x, int y) {
  KorvidWindow& k = Korvid;
  if (k.zoomPick) {
    MoveZoomBox(x, y + AreaTop());
  } else if (k.mouseMode > 0) {
    MoveRotateLine(x, y + AreaTop());
  } else if (k.bandActive) {
    // The band is off the screen while the selection changes, as panels redrawn under it would
    // otherwise spoil its removal.
    DrawRubberBand(k.currentPoint);
    k.currentPoint = {x, y + AreaTop()};
    UpdateBandSelection();
    DrawRubberBand(k.currentPoint);
  } else if (shift & (KorvidLeftHeld | KorvidRightHeld)) {
    DragStep((shift & KorvidCtrl) != 0, x, y);
  } else {
    k.currentPoint = {x + k.Shape1.Left, y + k.Shape1.Top};
    ShowCursorPosition();
  }
}

void Shape1MouseUp(int button, int /*shift*/, int x, int y) {
  KorvidWindow& k = Korvid;
  if (k.bandActive) {
    DrawRubberBand(k.currentPoint);
    UpdateColourSwatch();
    k.bandActive = false;
  }
  bool ended = false;
  // Mode 1 does not end here: rotation is armed by the command, begins with the next press and
  // ends with the release after it.
  if (k.mouseMode == 2) {
    EndMouseRotation();
    ended = true;
  } else if (k.dragList) {
    Point2D move;
    bool moved = false;
    if (k.snapSaved) {
      moved = EndSnapDrag(move);
    } else {
      // Outlines are removed if a step has drawn them. Without a distance between the two points
      // the nest is not touched and no undo step arises.
      if (!k.firstDraw) DrawDragOutlines();
      if (k.currentPoint.x != k.originPoint.x || k.currentPoint.y != k.originPoint.y) {
        moved = true;
        // Pixels are divided by the scale to give millimetres: with a11 = 0.5, 50 pixels are 100
        // mm. The y difference is reversed because screen rows count downwards, and a right drag
        // moves along the length alone.
        move = {(k.currentPoint.x - k.originPoint.x) / NestView.a11,
                RightDrag() ? 0 : (k.originPoint.y - k.currentPoint.y) / NestView.a22};
      }
    }
    if (moved) MoveSelection(move);
    KillPolygonList(k.dragList);
    ended = true;
  }
  // The popup menu belongs to a right click that ended no gesture; a drag that was begun
  // suppresses it even if nothing moved.
  if (!ended && button == KorvidRightButton && CountSelectedPanels() > 0) {
    if (KorvidHost* host = GetKorvidHost())
      host->Popup("PopupMenu1", host->ClientToScreen({x + k.Shape1.Left, y + k.Shape1.Top}));
  }
}

// ---- The window and the ruler

void FormMouseDown(int button, int shift, int x, int y) {
  KorvidWindow& k = Korvid;
  if (k.zoomPick) {
    ZoomAtPoint();
  } else if (k.mouseMode > 0) {
    StartMouseRotation();
  } else if (InEdgeStrip(y)) {
    Shape1MouseDown(button, shift, x, y - AreaTop());
  }
}

void FormMouseMove(int shift, int x, int y) {
  KorvidWindow& k = Korvid;
  if (k.zoomPick) {
    MoveZoomBox(x, y);
  } else if (k.mouseMode > 0) {
    MoveRotateLine(x, y);
  } else if (k.bandActive) {
    // The band is followed beyond the drawing area, with the row converted back to the area's own
    // coordinates.
    Shape1MouseMove(shift, x, y - AreaTop());
  } else {
    if (RightDrag()) Shape1MouseMove(shift, x, y - AreaTop());
    // Outside the drawing area there is no position to show, so the two fields are emptied again,
    // also after a drag step.
    k.Status[7].Text.clear();
    k.Status[9].Text.clear();
    KorvidControlsChanged();
  }
}

void formMouseUp(int button, int shift, int x, int y) {
  KorvidWindow& k = Korvid;
  if (k.mouseMode > 0) {
    EndMouseRotation();
    PushNestUndo();
  } else if (k.bandActive || RightDrag() || InEdgeStrip(y)) {
    Shape1MouseUp(button, shift, x, y - AreaTop());
  }
}

void rulerMouseDown(int button, int shift, int x, int y) {
  const KorvidControl& ruler = Korvid.ruler;
  // The last 15 rows of the ruler act as part of the drawing area: with a height of 40 these are
  // the rows from 26 on. Adding ruler.Top gives window rows, and subtracting AreaTop gives rows of
  // the area.
  if (y > ruler.Height - EdgeStrip)
    Shape1MouseDown(button, shift, x, y + ruler.Top - AreaTop());
  else
    FormMouseDown(button, shift, x, y + ruler.Top);
}

void rulerMouseMove(int shift, int x, int y) {
  const KorvidControl& ruler = Korvid.ruler;
  if (y > ruler.Height - EdgeStrip && RightDrag())
    Shape1MouseMove(shift, x, y + ruler.Top - AreaTop());
  else
    FormMouseMove(shift, x, y + ruler.Top);
}

void rulerMouseUp(int button, int shift, int x, int y) {
  Shape1MouseUp(button, shift, x, y + Korvid.ruler.Top - AreaTop());
}

// ---- Rotation

void ArmMouseRotation(int x, int y) {
  // One panel is turned at a time: several selected ones give a message, and none ends the command
  // silently.
  int selected = CountSelectedPanels();
  if (selected > 1) {
    ShowMsg("more than one panel selected");
    return;
  }
  Panel2D* panel = nullptr;
  if (!FirstSelectedPanel(panel)) return;
  KorvidWindow& k = Korvid;
  k.rotationPanel = panel;
  k.mouseMode = 1;
  k.currentPoint = {x, y};
  // The rectangle starts with the outline before the turn; EndMouseRotation adds the final one, so
  // that one redraw covers both places.
  k.rotationRect = EmptyRect;
  EnsurePolygon(panel);
  if (panel->polygon) UnionRectWith(panel->polygon->bounds, k.rotationRect);
  DrawRotateLine(k.currentPoint);
  EnableToolImages(false);
}

void StartMouseRotation() {
  KorvidWindow& k = Korvid;
  Panel2D* panel = RotationPanel();
  // The panel may be gone between arming and pressing; the mode is then left and the tool pictures
  // are enabled again.
  if (!panel) {
    k.mouseMode = 0;
    EnableToolImages(true);
    return;
  }
  k.startPanelRotation = panel->rotation;
  k.startMouseAngle = ScreenAngle(LabelScreenPoint(panel), k.currentPoint);
  k.mouseMode = 2;
  // The turning outline is drawn from the first step on.
  k.firstDraw = true;
}

void MouseRotationStep() {
  KorvidWindow& k = Korvid;
  Panel2D* panel = RotationPanel();
  if (!panel) return;
  // The angle is measured from the start of the gesture and not from the last step, so errors do
  // not add up and the panel does not jump at the press. With a start rotation of 170 and the
  // mouse going from 20 to 50 degrees, a is 200, which is folded to -160.
  double a = ScreenAngle(LabelScreenPoint(panel), k.currentPoint) - k.startMouseAngle +
             k.startPanelRotation;
  if (a > 180)
    a -= 360;
  else if (a < -180)
    a += 360;
  if (!k.firstDraw) DrawOutline(panel->polygon);
  RotateSelectedPanels(true, false, a, false);
  KillPolygon(panel->polygon);
  CalcPanel2DPolyPoints(panel);
  DrawOutline(panel->polygon);
  k.firstDraw = false;
}

void EndMouseRotation() {
  KorvidWindow& k = Korvid;
  k.mouseMode = 0;
  Panel2D* panel = RotationPanel();
  if (panel) {
    DrawRotateLine(k.currentPoint);
    EnsurePolygon(panel);
    if (panel->polygon) UnionRectWith(panel->polygon->bounds, k.rotationRect);
  }
  // An empty rectangle means that there was no outline before or after the turn, and so nothing to
  // redraw.
  if (!RectEquals(k.rotationRect, EmptyRect)) RedrawPanelsInRect(k.rotationRect, true);
  k.rotationRect = EmptyRect;
  k.firstDraw = true;
  EnableToolImages(true);
  k.rotationPanel = nullptr;
  PushNestUndo();
}

// ---- Dragging

void DragStep(bool snap, int x, int y) {
  KorvidWindow& k = Korvid;
  // The first move with a button held sets the drag up and moves nothing, so a drag needs at least
  // two move events to show an outline.
  if (!k.dragList) {
    StartDrag(snap);
    return;
  }
  // The kind of drag is fixed by its first step: a snap drag has the panel's place saved.
  if (k.snapSaved) {
    DragSnapStep(x, y);
    return;
  }
  int yy = y + AreaTop();
  IntPoint move;
  if (yy < k.dragBounds.Top - ResetDistance || yy > k.dragBounds.Bottom + ResetDistance) {
    // Leads the outline back to the point where the drag began, which makes the whole move zero if
    // the button is released there.
    move = {k.originPoint.x - k.currentPoint.x, k.originPoint.y - k.currentPoint.y};
  } else {
    move = {x - k.currentPoint.x, RightDrag() ? 0 : yy - k.currentPoint.y};
    for (const IntPolygon* p = k.dragList; p; p = p->next) {
      // The move is cut by each outline in turn. A cut can shorten it but not lengthen or reverse
      // it, so the result suits all of them.
      move.x =
          CutMove(move.x, p->bounds.Left, p->bounds.Right, k.dragBounds.Left, k.dragBounds.Right);
      move.y =
          CutMove(move.y, p->bounds.Top, p->bounds.Bottom, k.dragBounds.Top, k.dragBounds.Bottom);
    }
  }
  // The point advances by the cut move and not to the mouse, so it stays with the outline. At the
  // release its distance from originPoint is the move for the panels.
  k.currentPoint.x += move.x;
  k.currentPoint.y += move.y;
  if (move.x == 0 && move.y == 0) return;
  if (!k.firstDraw) DrawDragOutlines();
  OffsetPolygonList(k.dragList, move.x, move.y);
  DrawDragOutlines();
  k.firstDraw = false;
}

void DragSnapStep(int x, int y) {
  KorvidWindow& k = Korvid;
  Panel2D* panel = RotationPanel();
  if (!panel) return;
  const SavedPanelPlace& saved = k.snapPlace;
  Point2D d{(x - k.originPoint.x) / NestView.a11,
            -(AreaTop() + y - k.originPoint.y) / NestView.a22};
  // The panel is held on the fabric: its box may not pass the start, nor its envelope the two
  // edges. If the envelope does not fit the width, the last test wins and the upper edge counts.
  if (d.x < -saved.box.xMin) d.x = -saved.box.xMin;
  if (d.y < -saved.envelopeBox.yMin) d.y = -saved.envelopeBox.yMin;
  if (saved.envelopeBox.yMax + d.y > FabricWidth.get())
    d.y = FabricWidth.get() - saved.envelopeBox.yMax;

  if (!k.firstDraw) DrawOutline(panel->polygon);
  // Each step places the panel from its saved place with the whole distance, so nothing adds up
  // and the shift made below to find the contact is undone by the next step.
  MovePanelFromSaved(panel, saved, d.x, d.y);
  EnsurePolygon(panel);
  DrawOutline(panel->polygon);

  Panel2D* other = nullptr;
  if (!FindOverlappingPanel(panel, NestList, true, other)) {
    // Once the panel is free of others again, the contact is dropped, and a release leaves the
    // panel where the mouse has it.
    if (k.contactOutline) {
      DrawOutline(k.contactOutline);
      KillPolygon(k.contactOutline);
    }
  } else if (!k.contactOutline) {
    // Back along the drag to where the compaction envelopes touch: the gap between panels
    // is kept as compaction keeps it.
    Point2D back;
    GetSlideVector(saved.origin, panel->origin, panel, back, true);
    // The outline on screen is kept aside while the panel is moved to the contact and a second
    // outline is made there. It must come back unchanged, as the next step removes it by drawing
    // it again.
    IntPolygon* former = panel->polygon;
    panel->polygon = nullptr;
    MovePanel(panel, back.x, back.y);
    k.contactVector = Subtract2D(saved.origin, panel->origin);
    CalcPanel2DPolyPoints(panel);
    k.contactOutline = panel->polygon;
    panel->polygon = former;
    DrawOutline(k.contactOutline);
  }
  k.firstDraw = false;
}

// ---- The rubber band

void UpdateBandSelection() {
  IntRect band;
  RectOfPoints(Korvid.originPoint, Korvid.currentPoint, band);
  // Selecting brings panels to the front, which renumbers the drawing order: take the order
  // as it stands first.
  std::vector<Panel2D*> panels;
  for (int order = GetMaxDrawingOrder(); order >= 1; --order)
    if (Panel2D* p = DrawingOrderToPanel2D(order)) panels.push_back(p);
  // The first pass finds the groups with at least one panel in the band, and the second selects by
  // that result; so a group is selected or released as a whole, whichever of its panels is met.
  std::map<int32_t, bool> groupHit;
  for (Panel2D* p : panels) {
    EnsurePolygon(p);
    bool meets = PolygonMeetsRect(p->polygon, band);
    if (p->group != 0 && meets) groupHit[p->group] = true;
  }
  for (Panel2D* p : panels) {
    bool hit = p->group != 0 ? groupHit.count(p->group) > 0 : PolygonMeetsRect(p->polygon, band);
    // Panels already in the right state are passed over, so a small mouse move does not select and
    // redraw everything again.
    if (hit != (p->selected != 0)) SelectPanelGroup(p, hit ? 1 : 0);
  }
}

void DrawRubberBand(const IntPoint& point) {
  DrawPreviewRect(Korvid.originPoint, point);
}

void DrawRotateLine(const IntPoint& point) {
  // Without a panel nothing is drawn, so the calls that draw and remove the line need no test of
  // their own.
  Panel2D* panel = RotationPanel();
  if (!panel) return;
  DrawPreviewLine(LabelScreenPoint(panel), point);
}

void InstallNestMouse() {
  KorvidEvents& events = KorvidEventHandlers;
  events.Shape1MouseDown = Shape1MouseDown;
  events.Shape1MouseMove = Shape1MouseMove;
  events.Shape1MouseUp = Shape1MouseUp;
  events.FormMouseDown = FormMouseDown;
  events.FormMouseMove = FormMouseMove;
  events.formMouseUp = formMouseUp;
  events.rulerMouseDown = rulerMouseDown;
  events.rulerMouseMove = rulerMouseMove;
  events.rulerMouseUp = rulerMouseUp;
}
