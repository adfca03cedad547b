/*
 * Carries out the shaping window's commands on curves and panels: duplicate, delete, copy and
 * paste, group, scale, rotate, reflect, seam options and new panels. They work on the shared
 * ShapeEditor state, taking the panel's curve list, the current curve and its current end as input
 * and leaving a valid current curve and selection behind. A command changes the curves first, then
 * discards stale display data, records the undo step and redraws. Some helpers, such as
 * RotateCurves and CopySeamWidthsToAllSides, only change the curves and leave those last steps to
 * their caller.
 */
#include "shape_editor/FitCommands.h"

#include <algorithm>
#include <cmath>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/PanelDialogs.h"
#include "platform/ui/Ui.h"
#include "shape_editor/FitAdd.h"
#include "shape_editor/FitCursor.h"
#include "shape_editor/FitDialogs.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/FitTools.h"
#include "shape_editor/fit.h"

// The curve clipboard owns its list of copies, which belong to no panel; the seam clipboard holds
// plain values.
CurveClipboardRec CurveClipboard;
SeamClipboardRec SeamClipboard;

namespace {

ShapeEditorState& S() {
  return ShapeEditor;
}

bool HasChord(const Curve* c) {
  return c && (c->curveType == SplineCurveType || c->curveType == LineCurveType ||
               c->curveType == BSplineCurveType);
}

void Append(Panel2D* panel, Curve* c) {
  Curve* last = findLastCurve(panel->firstCurve);
  if (last)
    InsertCurveAfter(c, last);
  else {
    panel->firstCurve = c;
    c->prev = c->next = nullptr;
  }
}

// Moving both ends is enough to move a curve, because its inner points are held relative to them.
void MoveEnds(Curve* c, double dx, double dy) {
  c->startPoint.x += dx;
  c->startPoint.y += dy;
  c->endPoint.x += dx;
  c->endPoint.y += dy;
}

void Finish(bool reselect = false) {
  ShapeEditorState& st = S();
  if (reselect && st.curve) {
    ClearSelection();
    SelectGroup(st.curve, true);
  }
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  fit::FocusModeEdit(FitEditId::EditX);
  NotifyControlsChanged();
}

Point2D Rotated(const Point2D& p, const Point2D& c, double cs, double sn) {
  double x = p.x - c.x, y = p.y - c.y;
  return {c.x + x * cs - y * sn, c.y + x * sn + y * cs};
}

int OutlineCount(const Panel2D* p) {
  int n = 0;
  for (const Curve* c = p->firstCurve; c; c = c->next)
    if (c->isOutline) ++n;
  return n;
}

// The duplicate record is cleared while the pointer is still valid, as DuplicateCurves later reads
// through lastDuplicate and duplicateSource.
void FreeCurve(Panel2D* panel, Curve* c) {
  ForgetDuplicate(c);
  TakeCurveOutOfList(panel->firstCurve, c);
  KillCurvePtr(c);
}

int AskAtMouse(const std::string& text) {
  platform::ScreenPoint m = platform::MousePos();
  return MessageBoxAt(text, false, true, 7, m.y, m.x);
}

} // namespace

// With several curves selected these are the selected ones; otherwise they are the whole contour
// of the current curve, whatever its flags. Without a panel or a current curve the result is
// empty.
std::vector<Curve*> CommandCurves() {
  ShapeEditorState& st = S();
  std::vector<Curve*> out;
  if (!st.panel || !st.curve) return out;
  bool multiple = MultipleSelected();
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (multiple ? c->selected != 0 : c->contour == st.curve->contour) out.push_back(c);
  return out;
}

void EmptyCurveClipboard() {
  KillCurveList(CurveClipboard.curves);
  CurveClipboard = CurveClipboardRec{};
}

// ---- Duplicate

void DuplicateCurves() {
  ShapeEditorState& st = S();
  Curve* cur = st.curve;
  if (!st.panel || !cur) return;
  // This is a reference, so the offset chosen here is remembered for the next duplicate.
  Point2D& offset = FitWin.duplicateOffset;
  double dx = cur->endPoint.x - cur->startPoint.x, dy = cur->endPoint.y - cur->startPoint.y;
  FitEditId focus = FitEditId::EditX;
  // A vertical curve is copied sideways only and a horizontal one up or down only. A remembered
  // step near zero becomes 100, so that the copy does not cover its source: {0, 40} gives {100, 0}
  // for a vertical curve, while {25, 7} gives {25, 0}.
  if (st.duplicateRightAngle && std::fabs(dx) < 0.001 && std::fabs(dy) > 0.001) {
    offset = {std::fabs(offset.x) < 0.001 ? 100 : offset.x, 0};
  } else if (st.duplicateRightAngle && std::fabs(dy) < 0.001 && std::fabs(dx) > 0.001) {
    offset = {0, std::fabs(offset.y) < 0.001 ? 100 : offset.y};
    focus = FitEditId::EditY;
  } else if (st.lastDuplicate && st.duplicateSource) {
    // Repeats the step between the last source and its copy, including any move made since. If a
    // curve starting at (0,0) has its copy at (30,10), duplicating that copy puts the next one at
    // (60,20).
    offset = {st.lastDuplicate->startPoint.x - st.duplicateSource->startPoint.x,
              st.lastDuplicate->startPoint.y - st.duplicateSource->startPoint.y};
  }
  std::vector<Curve*> sources;
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->selected || c == cur) sources.push_back(c);
  std::vector<Curve*> copies;
  Curve* currentCopy = nullptr;
  int32_t lastSourceContour = -1, contour = 0;
  for (Curve* c : sources) {
    Curve* copy = DuplicateCurve(c);
    if (!copy) continue;
    copy->next = copy->prev = nullptr;
    copy->selected = 0;
    copy->isOutline = 0;
    // A new number is taken whenever the source contour changes along the list, so sources
    // numbered 1, 1, 2 give two new groups and curves grouped before stay grouped.
    if (c->contour != lastSourceContour || contour == 0) {
      lastSourceContour = c->contour;
      contour = NextContourNumber(st.panel);
    }
    copy->contour = contour;
    MoveEnds(copy, offset.x, offset.y);
    Append(st.panel, copy);
    copies.push_back(copy);
    if (c == cur) currentCopy = copy;
  }
  if (copies.empty()) return;
  ClearSelection();
  for (Curve* c : copies)
    c->selected = 1;
  st.duplicateSource = cur;
  st.lastDuplicate = currentCopy ? currentCopy : copies.front();
  st.curve = st.lastDuplicate;
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  fit::FocusModeEdit(focus);
  NotifyControlsChanged();
}

void DuplClick() {
  ShapeEditorState& st = S();
  if (st.mode != PanelEditMode || !st.curve) return;
  if (st.curve->isOutline)
    InsertSide(true);
  else
    DuplicateCurves();
}

// ---- Cut and delete

bool DeleteSelectedCurves() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  // At least one curve has to stay in the panel, so the command is refused before anything is
  // freed.
  bool all = true;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (!c->selected) all = false;
  if (all) {
    InformationBox("unable to remove more curves");
    return false;
  }
  for (Curve* c = p->firstCurve; c;) {
    // The link is read first because FreeCurve destroys the curve that holds it.
    Curve* next = c->next;
    if (c->selected) FreeCurve(p, c);
    c = next;
  }
  // The old current curve may have just been freed, so the first remaining curve takes its place.
  st.curve = p->firstCurve;
  st.atStart = true;
  ClearSelection();
  if (st.curve) st.curve->selected = 1;
  fit::EnterPanelMode(false);
  KillDisplayList(&st.view);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  fit::FocusModeEdit(FitEditId::EditX);
  NotifyControlsChanged();
  return true;
}

bool DeleteCurrentCurve() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* cur = st.curve;
  if (!p || !cur) return false;
  if (cur->isOutline && OutlineCount(p) <= 3) {
    InformationBox("unable to remove more sides");
    return false;
  }
  ClearMarkFlags(p);
  Curve* n1 = HasChord(cur) ? NeighbourAt(cur, st.atStart) : nullptr;
  // A loop of three internal curves loses the current one and its neighbour; the third keeps
  // its two ends.
  if (!cur->isOutline && n1 && n1 != cur) {
    // Finds which end of n1 touches the current curve, so that n2 is sought at the other one. The
    // three form a closed loop when the far end of n2 meets the other end of the current curve.
    bool n1AtStart = Equal2DTol(n1->startPoint, st.atStart ? cur->startPoint : cur->endPoint, 1e-5);
    Curve* n2 = NeighbourAt(n1, !n1AtStart);
    if (n2 && n2 != cur && n2 != n1) {
      Point2D n2Far = Equal2DTol(n2->startPoint, n1AtStart ? n1->endPoint : n1->startPoint, 1e-5)
                          ? n2->endPoint
                          : n2->startPoint;
      Point2D curOther = st.atStart ? cur->endPoint : cur->startPoint;
      if (Equal2DTol(n2Far, curOther, 1e-5)) {
        FreeCurve(p, cur);
        FreeCurve(p, n1);
        st.curve = n2;
        ClearSelection();
        n2->selected = 1;
        ApplyPanelLineEndConditions(p);
        Finish();
        return true;
      }
    }
  }
  if (!p->firstCurve || !p->firstCurve->next) {
    InformationBox("unable to remove more curves");
    return false;
  }
  // The successor is chosen while the current curve is still linked: its neighbour at the current
  // end, else the next curve in the list, else the previous one.
  Curve* next = n1;
  if (!next) next = cur->next ? cur->next : cur->prev;
  // An outline side is removed by joining its neighbours, since merely unlinking it would leave a
  // gap in the outline.
  if (cur->isOutline)
    UnlinkCurveJoining(p, cur, st.atStart);
  else
    TakeCurveOutOfList(p->firstCurve, cur);
  ForgetDuplicate(cur);
  KillCurvePtr(cur);
  st.curve = next;
  ClearSelection();
  if (next) next->selected = 1;
  ApplyPanelLineEndConditions(p);
  KillDisplayList(&st.view);
  Finish();
  return true;
}

void DeleteCommand(bool copyFirst, bool single) {
  ShapeEditorState& st = S();
  if (!st.panel || !st.curve) return;
  if (st.mode == CurveEditMode) {
    PointArrayHeader* a = CurvePoints(st.curve);
    // pointIndex counts from 1 and i from 0. The first and last points can't be deleted: of five
    // points, index 3 gives i = 2 and moves the last two down, while 1 and 5 are refused.
    int32_t i = st.pointIndex - 1;
    if (!a || i <= 0 || i + 1 >= a->count) return;
    std::copy(a->points + i + 1, a->points + a->count, a->points + i);
    --a->count;
    // The fitted data of a spline depends on its points, so it is computed again after one is
    // removed.
    if (st.curve->curveType == SplineCurveType) FitSpline(st.curve->spline);
    st.pointIndex = std::min(st.pointIndex, a->count);
    InvalidateCurveDisplay(st.curve);
    MarkChangedAndAddUndo();
    RedrawShapeWindow();
    ShowCurveGirth();
    fit::FocusModeEdit(FitEditId::EditH);
    NotifyControlsChanged();
    return;
  }
  if (st.mode != PanelEditMode) return;
  // An outline side is not copied first: CopyCurves would then select every curve, and the
  // deletion below would be refused for leaving nothing.
  if (copyFirst && !st.curve->isOutline) CopyCurves();
  if (!single && MultipleSelected())
    DeleteSelectedCurves();
  else
    DeleteCurrentCurve();
}

// ---- Copy and paste

void CopyCurves() {
  ShapeEditorState& st = S();
  if (!st.panel || !st.curve) return;
  EmptyCurveClipboard();
  // Copying from an outline side takes the whole panel, internal curves included, and leaves all
  // of it selected.
  if (st.curve->isOutline)
    for (Curve* c = st.panel->firstCurve; c; c = c->next)
      c->selected = 1;
  Curve* last = nullptr;
  bool first = true;
  for (Curve* c = st.panel->firstCurve; c; c = c->next) {
    if (!c->selected && c != st.curve) continue;
    Curve* copy = DuplicateCurve(c);
    if (!copy) continue;
    copy->next = copy->prev = nullptr;
    copy->selected = 1;
    // Outline sides go onto the clipboard as internal curves drawn with the cut pen, so pasting
    // never adds sides to the target's outline.
    if (copy->isOutline) {
      copy->isOutline = 0;
      copy->penStyle = PenCut;
    }
    copy->contour += 1;
    if (last)
      InsertCurveAfter(copy, last);
    else
      CurveClipboard.curves = copy;
    last = copy;
    for (const Point2D& e : {copy->startPoint, copy->endPoint}) {
      if (first)
        CurveClipboard.box = {e.x, e.y, e.x, e.y};
      else
        ExtendRealRect(e, CurveClipboard.box);
      first = false;
    }
    if (c == st.curve) CurveClipboard.current = copy;
  }
}

void PasteCurves(int x, int y) {
  ShapeEditorState& st = S();
  if (!st.panel || !CurveClipboard.curves || st.mode != PanelEditMode) return;
  DrawSelection(false);
  ClearSelection();
  // The base is taken once, before any copy is added, so curves grouped on the clipboard stay
  // together. Contours 0 and 2 are stored as 1 and 3, and with a base of 5 they become 6 and 8
  // until the numbers are compacted.
  int32_t base = NextContourNumber(st.panel);
  Curve* current = nullptr;
  for (Curve* c = CurveClipboard.curves; c; c = c->next) {
    Curve* copy = DuplicateCurve(c);
    if (!copy) continue;
    copy->next = copy->prev = nullptr;
    copy->contour += base;
    Append(st.panel, copy);
    if (c == CurveClipboard.current || !current) current = copy;
  }
  st.curve = current;
  st.atStart = true;
  CompactContourNumbers(st.panel);
  // The pasted curves have no source in this panel, so the next duplicate must not measure its
  // step from an earlier pair.
  st.lastDuplicate = st.duplicateSource = nullptr;
  InvalidateCurveDisplay(st.curve);
  RedrawShapeWindow();
  StartSelectionMove(x, y);
}

void CopySeamWidths() {
  Curve* c = S().curve;
  if (!c) return;
  SeamClipboard.outer = c->outerSeam();
  SeamClipboard.inner = c->innerSeam();
  // The flag tells a side without a block from one whose block holds default values, because
  // pasting treats the two differently.
  SeamClipboard.hasEndStyle = c->nicks() != nullptr;
  SeamClipboard.endStyle = c->nicks() ? *c->nicks() : NickBlock{};
  SeamClipboard.valid = true;
}

void PasteSeamWidths() {
  ShapeEditorState& st = S();
  if (!SeamClipboard.valid || !st.curve || st.mode != SeamEditMode) return;
  st.curve->setOuterSeam(SeamClipboard.outer);
  st.curve->setInnerSeam(SeamClipboard.inner);
  // The side takes the copied side's end styles, or loses its own when that had none.
  if (SeamClipboard.hasEndStyle) {
    // The side owns its block, so one is allocated only when it has none; otherwise the existing
    // block is overwritten.
    if (!st.curve->nicks()) st.curve->setNicks(new NickBlock);
    *st.curve->nicks() = SeamClipboard.endStyle;
  } else if (NickBlock* own = st.curve->nicks()) {
    DisposePtr(own);
    st.curve->setNicks(nullptr);
  }
  KillDisplayList(&st.view);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  NotifyControlsChanged();
}

// ---- Grouping

void GroupSelected() {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  int32_t n = NextContourNumber(st.panel);
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->selected) c->contour = n;
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
}

void UngroupSelected() {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  // The number is asked for again for each curve, unlike in GroupSelected, so that each gets a
  // contour of its own.
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->selected) c->contour = NextContourNumber(st.panel);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
}

void GroupIfConnected() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  if (!p) return;
  std::vector<Curve*> sel;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (c->selected && !c->isOutline) {
      // Zero marks a curve as not yet placed in a group during the passes below.
      c->contour = 0;
      sel.push_back(c);
    }
  // Ends within 0.1 count as meeting, much looser than the 1e-5 used to find joined curves
  // elsewhere in these commands.
  auto meet = [](const Curve* a, const Curve* b) {
    for (const Point2D& x : {a->startPoint, a->endPoint})
      for (const Point2D& y : {b->startPoint, b->endPoint})
        if (Equal2DTol(x, y, 0.1)) return true;
    return false;
  };
  for (Curve* a : sel)
    for (Curve* b : sel) {
      if (a == b || (a->contour != 0 && a->contour == b->contour) || !meet(a, b)) continue;
      if (a->contour == 0 && b->contour == 0) {
        a->contour = b->contour = NextContourNumber(p);
      } else if (a->contour == 0) {
        a->contour = b->contour;
      } else if (b->contour == 0) {
        b->contour = a->contour;
      } else {
        // Two groups built separately turn out to touch and become one. For a chain A-B-C-D listed
        // as A, D, B, C, the pairs A-B and D-C are numbered first, then B meeting C renumbers C
        // and D. The numbers are held in locals because the loop changes b's own contour.
        int32_t keep = a->contour, other = b->contour;
        for (Curve* c : sel)
          if (c->contour == other) c->contour = keep;
      }
    }
  // Curves that met nothing each get their own number, so none is left at the working value 0.
  for (Curve* c : sel)
    if (c->contour == 0) c->contour = NextContourNumber(p);
  MarkChangedAndAddUndo();
  if (st.curve) {
    ClearSelection();
    SelectGroup(st.curve, true);
  }
  RedrawShapeWindow();
}

void PartialGroup() {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  int32_t n = NextContourNumber(st.panel);
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->selected) {
      // The old contour is kept so that PartialToFullGroup can put it back. There a stored 0 means
      // that nothing is held, and the store is cleared after use, so a repeated call changes no
      // contour.
      c->setGroupWork(c->contour);
      c->contour = n;
    }
  MarkChangedAndAddUndo();
}

void PartialToFullGroup() {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->groupWork() != 0) {
      c->contour = c->groupWork();
      c->setGroupWork(0);
    }
  MarkChangedAndAddUndo();
}

// ---- Scale and rotate

void ScaleCurves(double factor) {
  ShapeEditorState& st = S();
  if (!st.panel || !st.curve) return;
  // The centre is a copy, since the point it comes from may itself be scaled. With centre (10,0)
  // and factor 2 an end at (15,5) goes to (20,10).
  Point2D centre = HasChord(st.curve) && !st.atStart ? st.curve->endPoint : st.curve->startPoint;
  EditorPanel(st.panel).changed = 1;
  for (Curve* c : CommandCurves()) {
    for (Point2D* e : {&c->startPoint, &c->endPoint}) {
      e->x = centre.x + factor * (e->x - centre.x);
      e->y = centre.y + factor * (e->y - centre.y);
    }
    if (c->curveType == CircleCurveType) c->setRadius(c->radius() * factor);
  }
  Finish();
}

// Takes the middle of the box around the end points of the outline sides, or of the selected
// curves when the current one is internal. Bulges beyond the ends don't count, and with no curves
// the result is (0,0).
Point2D SelectionCentre() {
  ShapeEditorState& st = S();
  RealRect box{0, 0, 0, 0};
  bool first = true;
  bool outline = st.curve && st.curve->isOutline;
  for (Curve* c = st.panel ? st.panel->firstCurve : nullptr; c; c = c->next) {
    if (outline ? !c->isOutline : !c->selected) continue;
    for (const Point2D& e : {c->startPoint, c->endPoint}) {
      if (first)
        box = {e.x, e.y, e.x, e.y};
      else
        ExtendRealRect(e, box);
      first = false;
    }
  }
  return {(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
}

void RotateCurves(double angleDeg, const Point2D& centre) {
  ShapeEditorState& st = S();
  if (!st.panel || !st.curve) return;
  double a = angleDeg * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
  // An outline side as the current curve turns the whole panel, internal curves included. The
  // centre must not refer to an end of one of these curves, as it would move during the loop;
  // callers pass a local copy.
  bool whole = st.curve->isOutline != 0;
  for (Curve* c = st.panel->firstCurve; c; c = c->next) {
    if (!whole && !c->selected && c != st.curve) continue;
    c->startPoint = Rotated(c->startPoint, centre, cs, sn);
    c->endPoint = Rotated(c->endPoint, centre, cs, sn);
  }
}

// ---- Seam options and blue panels

void CopySeamWidthsToAllSides() {
  ShapeEditorState& st = S();
  if (!st.panel || !st.curve) return;
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->isOutline) {
      c->setOuterSeam(st.curve->outerSeam());
      c->setInnerSeam(st.curve->innerSeam());
    }
}

void MoveSidesToSeamLine(bool outward) {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  if (!p) return;
  // The seam lists are brought up to date first, because the sides below are paired with them by
  // position.
  UpdatePanelEnvelopes(p, 0);
  // The envelope (outward) or the inner seam lines hold one curve per outline side, in order,
  // in sheet points.
  auto toPanel = [p](Point2D q) {
    MirrorInPanel(p, q);
    q = Subtract2D(q, p->origin);
    if (p->rotation != 0) {
      double a = p->rotation * M_PI / 180;
      // One mirror reverses the sense of the rotation, while two cancel out.
      if ((p->mirrorX != 0) != (p->mirrorY != 0)) a = -a;
      Rotate2D(q, std::cos(a), std::sin(a));
    }
    return q;
  };
  Curve* partner = outward ? p->envelopeList : p->partnerList;
  for (Curve* c = p->firstCurve; c && c->isOutline && partner;
       c = c->next, partner = partner->next) {
    const PointArrayHeader* a = CurvePoints(partner);
    if (!a || a->count < 2) continue;
    c->startPoint = toPanel(a->points[0]);
    c->endPoint = toPanel(a->points[a->count - 1]);
    // The side now lies on its seam line, so a width left in place would be added a second time.
    if (outward)
      c->setOuterSeam(0);
    else
      c->setInnerSeam(0);
  }
}

void MakeBluePanel(Panel2D* panel) {
  if (!panel) return;
  panel->panelKind = BluePanel;
  panel->colour = 0xFF0000; // blue, red in the low byte
  // Taken before the sides are changed, so the former outline becomes one group apart from the
  // panel's existing contours.
  int32_t n = NextContourNumber(panel);
  for (Curve* c = panel->firstCurve; c && c->isOutline; c = c->next) {
    c->isOutline = 0;
    c->contour = n;
    c->penStyle = PenCut;
  }
}

// ---- New panels

void AdoptNewPanel(Panel2D* panel) {
  ShapeEditorState& st = S();
  if (!panel) return;
  UpdatePanelEnvelopes(panel, 0);
  EditorPanelData& d = EditorPanel(panel);
  d.changed = 0;
  d.hasSaved = false;
  st.panel = panel;
  st.curve = panel->firstCurve;
  st.atStart = false;
  ClearSelection();
  if (st.curve) st.curve->selected = 1;
  // The scroll bar counts the panels: its maximum grows by one and the new panel, as the last,
  // takes that position and order index.
  FitWin.PanelScroll.Max += 1;
  FitWin.PanelScroll.Position = FitWin.PanelScroll.Max;
  FitWin.PanelScroll.Enabled = FitWin.PanelScroll.Max > 1;
  d.orderIndex = FitWin.PanelScroll.Max;
  KillDisplayList(&st.view);
  st.zoomed = false;
  RedrawShapeWindow();
  MarkChangedAndAddUndo();
  // Cleared again after the undo step, so that a new panel does not start out marked as changed.
  EditorPanel(panel).changed = 0;
  fit::FocusModeEdit(FitEditId::EditX);
  fit::FitControlsChanged();
}

namespace {

// Returns a separate polyline of the curve in panel coordinates, leaving the source untouched; the
// caller frees it. Null means that no copy could be made.
Curve* GlobalLineOf(Curve* c, int32_t n) {
  Curve* copy;
  if (c->curveType == SplineCurveType) {
    copy = createLineCurve(c, n, false);
  } else {
    copy = DuplicateCurve(c);
    if (copy) {
      copy->next = copy->prev = nullptr;
      LineCurveToLineCurve(nullptr, copy, n);
      copy->curveType = LineCurveType;
    }
  }
  if (!copy) return nullptr;
  copy->next = copy->prev = nullptr;
  Point2D s, e, nn;
  GetCurveEnds(copy, s, e, nn);
  LocalToGlobalArray(copy, s, e, nn);
  return copy;
}

Curve* EdgeCurve(const std::vector<Point2D>& pts) {
  Curve* c =
      newCurvePtr(LineCurveType, 0, PenCut, 1, static_cast<int32_t>(pts.size()), 1, 0, 0, nullptr);
  c->next = c->prev = nullptr;
  c->line.count = static_cast<int32_t>(pts.size());
  std::copy(pts.begin(), pts.end(), c->line.points);
  // The ends have to be set before the conversion, which expresses the points relative to them.
  // The list must not be empty.
  c->startPoint = pts.front();
  c->endPoint = pts.back();
  GlobalToLocalArray(c);
  return c;
}

} // namespace

bool DevelopCells(double cellWidth, double lineLength) {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* third = p && p->firstCurve && p->firstCurve->next ? p->firstCurve->next->next : nullptr;
  if (!p || !st.curve || !third || !HasChord(st.curve) || !HasChord(third)) {
    InformationBox("Vazo needs a panel of three or more curves whose current and third curves are "
                   "lines or splines");
    return false;
  }
  Curve* a = GlobalLineOf(st.curve, 80);
  Curve* b = GlobalLineOf(third, 80);
  if (!a || !b) {
    KillCurvePtr(a);
    KillCurvePtr(b);
    return false;
  }
  std::vector<Point2D> pa(a->line.points, a->line.points + a->line.count);
  std::vector<Point2D> pb(b->line.points, b->line.points + b->line.count);
  KillCurvePtr(a);
  KillCurvePtr(b);
  std::reverse(pb.begin(), pb.end());
  // lineLength must exceed half of cellWidth, or the root has no real value. For 700 and 3000, s
  // is about 0.117 and c about 0.993.
  const double s = (cellWidth / 2) / lineLength, c = std::sqrt(1 - s * s);
  std::vector<Point3D> A, B;
  // Each curve is tilted about its starting level, keeping its own lengths since s² + c² = 1. With
  // 700 and 3000, a point 3000 below the start lands at 350 on both sides, where the two planes
  // meet in the middle of the cell.
  for (const Point2D& q : pa)
    A.push_back({q.x, -(q.y - pa.front().y) * s, (q.y - pa.front().y) * c});
  for (const Point2D& q : pb)
    B.push_back({q.x, (q.y - pb.front().y) * s + cellWidth, (q.y - pb.front().y) * c});
  // The zigzag A1B1, B1A2, A2B2, ... laid flat, each line taken from its A point to its B point.
  std::vector<Point2D> dA{{0, 0}}, dB;
  size_t ia = 0, ib = 0;
  Point3D prev = Subtract3D(B[0], A[0]);
  dB.push_back({0, Length3D(prev)});
  double dirCos = 0, dirSin = 1;
  bool advanceA = true;
  while (ia + 1 < A.size() || ib + 1 < B.size()) {
    // The two edges advance in turn; once one has run out of points, the other goes on alone.
    bool placeA = (advanceA && ia + 1 < A.size()) || ib + 1 >= B.size();
    if (placeA)
      ++ia;
    else
      ++ib;
    Point3D v = Subtract3D(B[ib], A[ia]);
    double l1 = Length3D(prev), l2 = Length3D(v);
    double cs = l1 > 0 && l2 > 0 ? std::clamp(Dot3D(prev, v) / (l1 * l2), -1.0, 1.0) : 1;
    double sn = std::sqrt(std::max(0.0, 1 - cs * cs));
    // Placing an A point swings the line about its B point, and the other way round. The opposite
    // signs make the flat strip grow towards the same side in both cases.
    if (placeA) sn = -sn;
    double nc, ns;
    AddCosSin(dirCos, dirSin, cs, sn, nc, ns);
    dirCos = nc;
    dirSin = ns;
    if (placeA)
      dA.push_back({dB.back().x - l2 * dirCos, dB.back().y - l2 * dirSin});
    else
      dB.push_back({dA.back().x + l2 * dirCos, dA.back().y + l2 * dirSin});
    prev = v;
    advanceA = !placeA;
  }
  // Turned round so that the outline runs along one edge, across, back along the other and across
  // to its start.
  std::reverse(dB.begin(), dB.end());
  Panel2D* np = NewPanel2D();
  Curve* e1 = EdgeCurve(dA);
  Curve* s1 = NewStraightLineCurve(dA.back(), dB.front());
  Curve* e2 = EdgeCurve(dB);
  Curve* s2 = NewStraightLineCurve(dB.back(), dA.front());
  np->firstCurve = e1;
  InsertCurveAfter(s1, e1);
  InsertCurveAfter(e2, s1);
  InsertCurveAfter(s2, e2);
  for (Curve* k = np->firstCurve; k; k = k->next) {
    k->isOutline = 1;
    k->penStyle = PenCut;
    k->contour = 0;
  }
  double cx = e1->endPoint.x - e1->startPoint.x, cy = e1->endPoint.y - e1->startPoint.y;
  double len = std::hypot(cx, cy);
  if (len > 1e-4) {
    // Turns the panel by minus the angle of the first edge's chord, which makes it horizontal.
    // Only the ends are turned, as the inner points follow them; a chord of almost no length has
    // no direction and is left alone.
    double cs = cx / len, sn = -cy / len;
    for (Curve* k = np->firstCurve; k; k = k->next) {
      k->startPoint = Rotated(k->startPoint, {0, 0}, cs, sn);
      k->endPoint = Rotated(k->endPoint, {0, 0}, cs, sn);
    }
  }
  AddPanelToList(np, true);
  AdoptNewPanel(np);
  return true;
}

namespace fit {

void ScalePanelClick() {
  if (S().mode != PanelEditMode) return;
  double factor = 1;
  S().painting = false;
  bool ok = AskScale(factor);
  S().painting = true;
  if (ok) ScaleCurves(factor);
  RedrawShapeWindow();
}

void rotatePanelClick() {
  ShapeEditorState& st = S();
  if (st.mode != PanelEditMode || !st.curve) return;
  double dx = st.curve->endPoint.x - st.curve->startPoint.x;
  double dy = st.curve->endPoint.y - st.curve->startPoint.y;
  // These are the turns offered for making the current curve horizontal or vertical. With dx and
  // dy both 10 they are -45 and 45; a zero divisor is replaced by a quarter turn.
  double horizontal = std::fabs(dx) <= 1e-5 ? -90 : -std::atan(dy / dx) * 180 / M_PI;
  double vertical = std::fabs(dy) <= 1e-5 ? -90 : -std::atan(-dx / dy) * 180 / M_PI;
  double angle = 0;
  st.painting = false;
  bool ok = AskRotation("angle(anticlockwise)", "", angle, vertical, horizontal, 360, -360);
  st.painting = true;
  if (ok) {
    Point2D centre = st.atStart || !HasChord(st.curve) ? st.curve->startPoint : st.curve->endPoint;
    if (RotateOriginPref.get() == 1)
      centre = {(st.curve->startPoint.x + st.curve->endPoint.x) / 2,
                (st.curve->startPoint.y + st.curve->endPoint.y) / 2};
    else if (RotateOriginPref.get() == 2)
      centre = SelectionCentre();
    RotateCurves(angle, centre);
    Finish();
  } else {
    RedrawShapeWindow();
  }
}

void ReflectpanelClick() {
  ShapeEditorState& st = S();
  Curve* cur = st.curve;
  if (!st.panel || !cur) return;
  double dx = cur->endPoint.x - cur->startPoint.x, dy = cur->endPoint.y - cur->startPoint.y;
  if (std::fabs(dx) < 0.001 && std::fabs(dy) < 0.001) {
    InformationBox("selected side is too small");
    return;
  }
  // The smaller turn to an axis is used, so a side with dx 10 and dy 2 is laid horizontal by about
  // 11.3 degrees and one with dx 2 and dy 10 upright.
  double theta = std::fabs(dx) > std::fabs(dy) ? std::atan(dy / dx) : std::atan(-dx / dy);
  theta *= 180 / M_PI;
  Point2D centre = cur->startPoint;
  RotateCurves(-theta, centre);
  bool done = Reflect();
  // RotateCurves chooses what to turn by the current curve, so that is settled before turning
  // back: the old one if nothing was reflected, otherwise the panel's first.
  st.curve = st.panel->firstCurve && !done ? st.curve : st.panel->firstCurve;
  if (!done) st.curve = cur;
  RotateCurves(theta, centre);
  if (done) {
    st.curve = st.panel->firstCurve;
    st.atStart = true;
  }
  KillDisplayList(&st.view);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  NotifyControlsChanged();
}

void OptionsClick() {
  ShapeEditorState& st = S();
  if (st.mode != SeamEditMode) return;
  int option = 0;
  st.painting = false;
  bool ok = AskSeamOption(option);
  st.painting = true;
  if (ok) {
    if (option == 1)
      CopySeamWidthsToAllSides();
    else
      MoveSidesToSeamLine(option == 2);
    KillDisplayList(&st.view);
    MarkChangedAndAddUndo();
  }
  RedrawShapeWindow();
  NotifyControlsChanged();
}

void BluePanel1Click() {
  ShapeEditorState& st = S();
  if (!st.panel) return;
  if (AskAtMouse("This can not be reversed.  Do you wish to proceed?") != platform::mrYes) return;
  MakeBluePanel(st.panel);
  st.curve = st.panel->firstCurve;
  MarkChangedAndAddUndo();
  EnterPanelMode(true);
}

void New1Click() {
  bool replace = false;
  S().painting = false;
  // Panels are only added here: the box that would replace the nest's panels is hidden, so
  // its value stays unchecked.
  bool ok = RunNewShapeDialog(replace, false);
  S().painting = true;
  if (!ok || replace) {
    RedrawShapeWindow();
    return;
  }
  Panel2D* made = nullptr;
  AddNewShapePanels(made);
  if (made) AdoptNewPanel(made);
}

void VazoClick() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* third = p && p->firstCurve && p->firstCurve->next ? p->firstCurve->next->next : nullptr;
  if (!p || !st.curve || !third || !HasChord(st.curve) || !HasChord(third)) {
    DevelopCells(700, 3000); // refuses with its message
    return;
  }
  double width = 700, length = 3000;
  if (!AskReal("cell width", "", 0, width, 0, 1000000, 8)) return;
  // The lower limit keeps the line longer than half the cell, as DevelopCells requires: a width of
  // 700 needs a length just above 350.
  if (!AskReal("line length", "", 0, length, width / 2 + 1e-6, 1000000, 8)) return;
  DevelopCells(width, length);
}

} // namespace fit
