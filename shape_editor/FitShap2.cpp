/*
 * Runs an editing session on the nest's panels: per-panel data kept beside the panels, undo
 * snapshots, selection, stepping between curves, offering order and drawing. SnapshotAllPanels and
 * then InitUndoAllPanels set a session up, changes are recorded through MarkChangedAndAddUndo, and
 * LeaveShapeEditor keeps or reverts the result and releases the session's data. The global
 * ShapeEditor state (panel, current curve, end, mode, view) is shared by nearly everything here.
 * Drawing hangs on the view's display list: code that changes geometry kills the list, and
 * RedrawShapeWindow rebuilds a missing one before drawing the overlay of the current mode.
 */
#include "shape_editor/FitShap2.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/StrokeFont.h"
#include "shape_editor/FitCursor.h"

ShapeEditorState ShapeEditor;
ShapeEditorHooks ShapeEditorEvents;

namespace {

// Entries are keyed by panel address, so an entry must go before its panel's memory can be reused,
// or a new panel at that address would inherit it. References to entries stay valid while others
// are inserted, as unordered_map guarantees.
std::unordered_map<const Panel2D*, EditorPanelData>& PanelTable() {
  static std::unordered_map<const Panel2D*, EditorPanelData> table;
  return table;
}

ShapeEditorState& S() {
  return ShapeEditor;
}

void Repaint() {
  if (ShapeEditorEvents.Repaint) ShapeEditorEvents.Repaint();
}

// Frees the snapshot together with the curve list it owns and nulls the caller's pointer. Callers
// that go on along the list must read next beforehand.
void KillSnapshot(UndoSnapshot*& s) {
  if (!s) return;
  KillCurveList(s->curves);
  delete s;
  s = nullptr;
}

// Gives the panel's untyped undo field as a typed reference, so that assigning to the result
// changes the panel itself.
UndoSnapshot*& HeadOf(Panel2D* panel) {
  return reinterpret_cast<UndoSnapshot*&>(panel->undoFirst);
}
UndoSnapshot*& CurrentOf(Panel2D* panel) {
  return reinterpret_cast<UndoSnapshot*&>(panel->undoCurrent);
}

void SetPen(uint32_t colour, platform::PenStyle style = platform::PenStyle::Solid) {
  platform::Canvas* c = S().canvas;
  if (!c) return;
  c->SetPenMode(platform::PenMode::Copy);
  c->SetPenWidth(1);
  c->SetPenStyle(style);
  c->SetPenColor(colour);
}

// Treats Right and Bottom as the last pixels inside and turns them into exclusive bounds: 0 to 99
// becomes 0 to 100.
platform::ScreenRect ClipOf(const IntRect& r) {
  return {r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

// A global line copy of a curve with points (the caller frees it).
Curve* GlobalLineCopy(Curve* curve) {
  if (!HasPointArray(curve)) return nullptr;
  // A line curve is duplicated as it is; the other kinds with points are first converted to a
  // line, so callers can rely on the copy's line array.
  Curve* copy =
      curve->curveType == LineCurveType ? DuplicateCurve(curve) : createLineCurve(curve, 0, true);
  if (!copy) return nullptr;
  // The copy must not keep links into the panel's list, since it is offset and freed on its own.
  copy->next = copy->prev = nullptr;
  Point2D s, e, n;
  GetCurveEnds(copy, s, e, n);
  LocalToGlobalArray(copy, s, e, n);
  return copy;
}

} // namespace

// Looking a panel up creates an empty entry when there is none. Code that must tell a known panel
// from a new one asks HasEditorPanel first.
EditorPanelData& EditorPanel(Panel2D* panel) {
  return PanelTable()[panel];
}

bool HasEditorPanel(const Panel2D* panel) {
  return PanelTable().count(panel) != 0;
}

// The entry owns its saved curves, so they are freed before the entry is erased. A panel without
// an entry is left alone.
void ForgetEditorPanel(const Panel2D* panel) {
  auto& t = PanelTable();
  auto it = t.find(panel);
  if (it == t.end()) return;
  KillCurveList(it->second.savedCurves);
  t.erase(it);
}

// Shifts the pair along by one: after making A and then B, the source is A and the last duplicate
// is B.
void NoteLastDuplicate(Curve* made) {
  S().duplicateSource = S().lastDuplicate;
  S().lastDuplicate = made;
}

// Clears whichever of the two remembered pointers refers to this curve, so that neither is left
// pointing at a curve about to disappear.
void ForgetDuplicate(const Curve* curve) {
  if (S().lastDuplicate == curve) S().lastDuplicate = nullptr;
  if (S().duplicateSource == curve) S().duplicateSource = nullptr;
}

void NotifyControlsChanged() {
  if (ShapeEditorEvents.ControlsChanged) ShapeEditorEvents.ControlsChanged();
}

// ---- Snapshots of the nest

void SnapshotAllPanels() {
  // The order indexes of SortPanels stay; everything else starts afresh.
  std::unordered_map<const Panel2D*, int32_t> order;
  // The order indexes go into a side map because the table is cleared below. Clearing also drops
  // entries of panels that are no longer in the nest.
  for (auto& entry : PanelTable()) {
    order[entry.first] = entry.second.orderIndex;
    KillCurveList(entry.second.savedCurves);
  }
  PanelTable().clear();
  for (Panel2D* p = NestList; p; p = p->next) {
    EditorPanelData& d = EditorPanel(p);
    if (auto it = order.find(p); it != order.end()) d.orderIndex = it->second;
    d.hasSaved = true;
    d.savedCurves = DuplicateCurveList(p->firstCurve, nullptr);
    d.savedKind = p->panelKind;
    d.savedColour = p->colour;
    d.changed = 0;
    // The undo fields are only reset here, so a panel's earlier list must already have been
    // released with FreeUndoList.
    p->undoFirst = nullptr;
    p->undoCurrent = nullptr;
    p->undoCount = 0;
  }
}

// Gives each panel a base snapshot. CanUndo needs a snapshot older than the current one, so with
// the base alone there is nothing to undo, and after the first recorded change there is one step
// back.
void InitUndoAllPanels() {
  for (Panel2D* p = NestList; p; p = p->next)
    addUndo(p, nullptr, true, 2);
}

void FreeUndoList(Panel2D* panel) {
  if (!panel) return;
  UndoSnapshot*& head = HeadOf(panel);
  while (head) {
    UndoSnapshot* next = head->next;
    KillSnapshot(head);
    head = next;
  }
  panel->undoCurrent = nullptr;
  panel->undoCount = 0;
}

// Swaps and negates the two seams of an outline curve when their sum is negative. Outer 2 and
// inner -5 give 5 > 2, so outer becomes 5 and inner -2. Both new values are computed before either
// is stored, as each depends on the other's old value.
void NormaliseOutlineWidths(Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline) continue;
    if (-c->innerSeam() > c->outerSeam()) {
      double outer = -c->innerSeam();
      double inner = -c->outerSeam();
      c->setOuterSeam(outer);
      c->setInnerSeam(inner);
    }
  }
}

// Ends the session. Cancelling puts back the saved curves, kind and colour and deletes panels that
// have no saved state, since they were made during the session. Otherwise the saved copies are
// dropped and the changed panels are tidied and kept on the fabric.
void LeaveShapeEditor(bool cancelled) {
  S().lastDuplicate = S().duplicateSource = nullptr;
  std::vector<Panel2D*> made;
  for (Panel2D* p = NestList; p; p = p->next) {
    FreeUndoList(p);
    // Must be asked before EditorPanel, which would create the entry and make every panel look
    // known.
    bool known = HasEditorPanel(p);
    EditorPanelData& d = EditorPanel(p);
    if (cancelled) {
      if (known && d.hasSaved) {
        KillCurveList(p->firstCurve);
        p->firstCurve = d.savedCurves;
        // The saved list now belongs to the panel; without this the sweep at the end would free
        // the panel's live curves.
        d.savedCurves = nullptr;
        p->panelKind = d.savedKind;
        p->colour = d.savedColour;
        UpdatePanelEnvelopes(p, 0);
      } else {
        made.push_back(p);
      }
    } else {
      KillCurveList(d.savedCurves);
      if (d.changed) {
        SetNestModified();
        NormaliseOutlineWidths(p);
        // Recomputing the envelopes may shift the box, so its lower left corner is remembered and
        // the panel moved back. With xMin 100 before and 98 after, the move is +2 in x.
        Point2D corner{p->box.xMin, p->box.yMin};
        UpdatePanelEnvelopes(p, 0);
        MovePanel(p, corner.x - p->box.xMin, corner.y - p->box.yMin);
        KeepPanelOnFabric(p);
      }
    }
  }
  // Deleted only after the loop above, which still needs their next pointers.
  for (Panel2D* p : made)
    DeletePanel(p);
  for (auto& entry : PanelTable())
    KillCurveList(entry.second.savedCurves);
  PanelTable().clear();
}

// ---- Undo

int32_t CurvePosition(const Panel2D* panel, const Curve* curve) {
  // Counts from 0 and gives -1 for a curve that is not in the panel's list.
  int32_t n = 0;
  for (const Curve* c = panel->firstCurve; c; c = c->next, ++n)
    if (c == curve) return n;
  return -1;
}

// Returns null for a position past the end. A negative position, such as the -1 of CurvePosition,
// gives the first curve.
Curve* CurveAtPosition(Panel2D* panel, int32_t position) {
  Curve* c = panel->firstCurve;
  for (int32_t i = 0; c && i < position; ++i)
    c = c->next;
  return c;
}

UndoSnapshot* UndoHead(const Panel2D* panel) {
  return static_cast<UndoSnapshot*>(panel->undoFirst);
}

UndoSnapshot* UndoCurrent(const Panel2D* panel) {
  return static_cast<UndoSnapshot*>(panel->undoCurrent);
}

// Puts a copy of the panel's present state at the head of its undo list, which runs from newest to
// oldest through next. The snapshot becomes the current one.
void addUndo(Panel2D* panel, Curve* curve, bool atStart, int32_t pointIndex) {
  if (!panel) return;
  UndoSnapshot*& head = HeadOf(panel);
  UndoSnapshot*& current = CurrentOf(panel);
  // Snapshots newer than the current one are the redo steps, and a new change discards them. With
  // D C B A and B current, D and C go and the new E leads E B A.
  while (head && head != current) {
    UndoSnapshot* next = head->next;
    KillSnapshot(head);
    head = next;
    --panel->undoCount;
  }
  if (!current) {
    FreeUndoList(panel);
  }
  // The test comes before the new snapshot is counted, so the list can hold MaxUndoSteps + 1
  // entries: the present state and MaxUndoSteps steps back. The oldest, at the tail, is the one
  // dropped.
  if (panel->undoCount > MaxUndoSteps) {
    UndoSnapshot* prev = nullptr;
    UndoSnapshot* last = head;
    while (last && last->next) {
      prev = last;
      last = last->next;
    }
    if (prev) prev->next = nullptr;
    if (last == head) head = nullptr;
    KillSnapshot(last);
    --panel->undoCount;
  }
  ++panel->undoCount;
  auto* s = new UndoSnapshot;
  s->curvePosition = 0;
  // The current curve is stored as a position, not a pointer, because restoring a snapshot
  // replaces the panel's curves with new copies. A curve missing from the list stores the list's
  // length, which newdisplay answers by falling back to the first curve.
  if (curve) {
    int32_t n = 0;
    const Curve* c = panel->firstCurve;
    while (c && c != curve) {
      c = c->next;
      ++n;
    }
    if (!c) ShowMsg("1 in addUndo");
    s->curvePosition = n;
  }
  s->end = atStart ? 1 : 0;
  s->curves = DuplicateCurveList(panel->firstCurve, nullptr);
  s->pointIndex = pointIndex;
  // The editing mode is known only for the panel being edited; others are recorded in panel mode.
  s->mode = panel == S().panel ? S().mode : PanelEditMode;
  s->kind = panel->panelKind;
  s->colour = panel->colour;
  s->next = head;
  head = s;
  current = s;
}

// Call this after the change is made. The newest snapshot stands for what is on screen, and
// UndoClick goes to the one behind it, so a snapshot taken before the change would make undo go
// one state too far. The changed mark is what makes LeaveShapeEditor process the panel.
void MarkChangedAndAddUndo() {
  if (!S().panel) return;
  EditorPanel(S().panel).changed = 1;
  addUndo(S().panel, S().curve, S().atStart, S().pointIndex);
}

// Makes a snapshot the panel's present state. It only moves the current pointer along the undo
// list, so newer snapshots remain available for redo.
void newdisplay(UndoSnapshot* snapshot) {
  ShapeEditorState& st = S();
  Panel2D* panel = st.panel;
  if (!panel || !snapshot) return;
  CurrentOf(panel) = snapshot;
  // These point into the curve list that is freed next.
  st.lastDuplicate = st.duplicateSource = nullptr;
  KillCurveList(panel->firstCurve);
  // The panel gets its own copy, so later editing cannot alter the snapshot and it can be restored
  // again.
  panel->firstCurve = DuplicateCurveList(snapshot->curves, nullptr);
  panel->panelKind = snapshot->kind;
  panel->colour = snapshot->colour;
  st.pointIndex = snapshot->pointIndex;
  Curve* c = panel->firstCurve;
  int32_t i = 0;
  while (c && i < snapshot->curvePosition) {
    c = c->next;
    ++i;
  }
  if (!c) {
    DebugWarn("1 in newdisplay");
    c = panel->firstCurve;
  }
  st.curve = c;
  st.atStart = snapshot->end != 0;
  KillDisplayList(&st.view);
  st.mode = snapshot->mode;
  // With a ControlsChanged hook set, no redraw is made here and it is left to the hook; without
  // one, the window is redrawn directly.
  if (ShapeEditorEvents.ControlsChanged) {
    NotifyControlsChanged();
  } else {
    RedrawShapeWindow();
  }
}

bool CanUndo() {
  Panel2D* p = S().panel;
  return p && UndoCurrent(p) && UndoCurrent(p)->next;
}

bool CanRedo() {
  Panel2D* p = S().panel;
  return p && UndoHead(p) && UndoCurrent(p) && UndoCurrent(p) != UndoHead(p);
}

void UndoClick() {
  if (!CanUndo()) return;
  newdisplay(UndoCurrent(S().panel)->next);
}

// The list is linked only from newer to older, so the step to redo is found by walking from the
// head to the snapshot whose next is the current one. With D C B A and B current, that is C.
void RedoClick() {
  if (!CanRedo()) return;
  Panel2D* p = S().panel;
  UndoSnapshot* s = UndoHead(p);
  while (s && s->next != UndoCurrent(p))
    s = s->next;
  if (!s) return;
  ClearSelection();
  if (S().curve) S().curve->selected = 1;
  newdisplay(s);
}

// ---- Selection

void ClearSelection() {
  if (!S().panel) return;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    c->selected = 0;
}

// Makes the first selected curve in list order the current one. When nothing is selected, the
// current curve stays as it was.
bool SelectFirstSelected() {
  if (!S().panel) return false;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    if (c->selected) {
      S().curve = c;
      return true;
    }
  return false;
}

// Counts internal curves only: two selected outline curves, or one outline and one internal curve,
// do not make a multiple selection.
bool MultipleSelected() {
  if (!S().panel) return false;
  int n = 0;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    if (c->selected && !c->isOutline) ++n;
  return n > 1;
}

bool CurrentCurveHasPoints() {
  return S().curve && HasPointArray(S().curve);
}

// A spline with exactly three points counts as an arc.
bool CurrentCurveIsArc() {
  Curve* c = S().curve;
  return c && c->curveType == SplineCurveType && c->spline.count == 3;
}

void SelectGroup(Curve* curve, bool on) {
  if (!curve || !S().panel) return;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    if (c->contour == curve->contour) c->selected = on ? 1 : 0;
}

// Curves sharing a contour number form a group. Curves selected along the way belong to a contour
// already covered, so the selection never spreads to further groups.
void ExtendSelectionToGroups() {
  if (!S().panel) return;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    if (c->selected)
      for (Curve* d = S().panel->firstCurve; d; d = d->next)
        if (d->contour == c->contour) d->selected = 1;
}

// Outline curves lose their selection only when an internal curve is selected too; a selection of
// outline curves alone is kept.
void DropOutlineFromSelection() {
  if (!S().panel) return;
  bool internal = false;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    if (c->selected && !c->isOutline) internal = true;
  if (!internal) return;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    if (c->isOutline) c->selected = 0;
}

// The saved-selection flag is the curve's scratch mark.
void SaveSelection() {
  if (!S().panel) return;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    c->workMark = c->selected;
}

// Depends on workMark being untouched since SaveSelection. After ClearMarkFlags, for instance,
// this would deselect everything.
void RestoreSelection() {
  if (!S().panel) return;
  for (Curve* c = S().panel->firstCurve; c; c = c->next)
    c->selected = c->workMark;
}

Curve* NeighbourAt(Curve* curve, bool atStart) {
  return FindConnectedCurve(curve, atStart, 1e-5);
}

// A joined neighbour's end conditions depend on this curve as well, so both neighbours are
// refreshed with it.
void ApplyEndConditionsAround(Curve* curve) {
  if (!curve) return;
  ApplyLineEndConditions(curve);
  if (Curve* a = NeighbourAt(curve, true)) ApplyLineEndConditions(a);
  if (Curve* b = NeighbourAt(curve, false)) ApplyLineEndConditions(b);
}

// Closes the gap before taking the curve out. With a neighbour from A to B and the curve from B to
// C, atStart stretches the neighbour to run from A to C; otherwise the following curve is pulled
// back to the curve's start. The neighbour has to be found while the curve's ends still touch it.
void UnlinkCurveJoining(Panel2D* panel, Curve* curve, bool atStart) {
  if (!panel || !curve) return;
  if (atStart) {
    if (Curve* n = NeighbourAt(curve, true)) n->endPoint = curve->endPoint;
  } else {
    if (Curve* n = NeighbourAt(curve, false)) n->startPoint = curve->startPoint;
  }
  TakeCurveOutOfList(panel->firstCurve, curve);
}

// The run is followed forwards from the given curve only. With contours 1 1 2 2 3 and the first 2
// given, it ends at the second 2. Curves of the same contour elsewhere in the list are not
// reached.
void FindContourRun(Panel2D* panel, Curve* curve, Curve*& lastOfList, Curve*& lastOfRun) {
  lastOfList = findLastCurve(panel->firstCurve);
  lastOfRun = curve;
  while (lastOfRun && lastOfRun->next && lastOfRun->next->contour == curve->contour)
    lastOfRun = lastOfRun->next;
}

void ClearMarkFlags(Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c; c = c->next)
    c->workMark = 0;
}

bool PenShown(const Curve* curve) {
  if (curve->penStyle == PenPlot) return S().viewPlot;
  if (curve->penStyle == PenPlotBack || curve->penStyle == PenCutBack) return S().viewPlotBack;
  return true;
}

namespace {

// The step's erase and redraw of markers happen in the redraw that follows a change of the
// current curve; the end only moves here.
void AfterCurrentChanged() {
  NotifyControlsChanged();
  RedrawShapeWindow();
}

} // namespace

// Moves the current position one step. Through the list, an internal curve passes to its previous
// or next one, staying put at the list's end and stopping before an outline curve. Otherwise it
// follows joined curves: the first step may only carry the marker to the wanted end, and the next
// one passes on to the neighbour there.
void StepCurrent(bool throughList, bool towardStart) {
  ShapeEditorState& st = S();
  Curve* cur = st.curve;
  if (!cur) return;
  if (throughList && !cur->isOutline) {
    Curve* target = towardStart ? cur->prev : cur->next;
    if (!target) target = cur;
    if (target->isOutline) {
      RedrawShapeWindow();
      return;
    }
    st.curve = target;
    target->selected = 1;
    DrawSelection(true);
    AfterCurrentChanged();
    return;
  }
  // The tolerance of 1.0 is far wider than the 1e-5 of NeighbourAt, so stepping also crosses small
  // gaps.
  Curve* target = FindConnectedCurve(cur, towardStart, 1.0);
  if (!target) {
    if (st.atStart != towardStart) st.atStart = towardStart;
    AfterCurrentChanged();
    return;
  }
  if (st.atStart == towardStart) {
    // An outline curve is deselected when it is left; internal curves stay selected, so stepping
    // over them gathers a selection.
    if (cur->isOutline) cur->selected = 0;
    st.curve = target;
    target->selected = 1;
  } else {
    st.atStart = towardStart;
  }
  AfterCurrentChanged();
}

// ---- Offered panels

bool PanelOffered(const Panel2D* panel) {
  // Text panels are never offered, not even when all panels are shown.
  if (!panel || panel->panelKind == TextPanel) return false;
  return S().showAllChecked || panel->selected;
}

int CountOfferedPanels() {
  int n = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    if (PanelOffered(p)) ++n;
  return n;
}

bool OtherPanelsSelected() {
  if (S().mode == CurveEditMode) return false;
  int count = 0;
  bool selected = false;
  for (Panel2D* p = NestList; p; p = p->next) {
    ++count;
    if (p->selected) selected = true;
  }
  return count > 1 && selected;
}

namespace {

std::string NameOf(const Panel2D* p) {
  return p->name ? *p->name : std::string();
}

// Whether a goes before b among the offered panels.
bool OfferedBefore(const Panel2D* a, const Panel2D* b, bool aLater) {
  // Higher panel numbers come first. Among equal numbers a named panel precedes an unnamed one,
  // names run in descending order, and full ties go to the panel later in the nest.
  if (a->panelNumber != b->panelNumber) return a->panelNumber > b->panelNumber;
  std::string na = NameOf(a), nb = NameOf(b);
  if (!na.empty() || !nb.empty()) {
    if (na.empty() != nb.empty()) return !na.empty();
    if (na != nb) return na > nb;
  }
  return aLater;
}

} // namespace

// Numbers the offered panels from 1 by repeatedly picking the best one still at index 0. Unnamed
// panels numbered 3, 5, 5 in nest order get the indexes 3, 2, 1. Panels not offered keep 0, which
// PanelWithOrderIndex refuses to look up.
int SortPanels() {
  std::vector<Panel2D*> offered;
  for (Panel2D* p = NestList; p; p = p->next) {
    EditorPanel(p).orderIndex = 0;
    if (PanelOffered(p)) offered.push_back(p);
  }
  int given = 0;
  for (;;) {
    Panel2D* best = nullptr;
    size_t bestAt = 0;
    for (size_t i = 0; i < offered.size(); ++i) {
      Panel2D* p = offered[i];
      if (EditorPanel(p).orderIndex != 0) continue;
      if (!best || OfferedBefore(p, best, i > bestAt)) {
        best = p;
        bestAt = i;
      }
    }
    if (!best) break;
    EditorPanel(best).orderIndex = ++given;
  }
  if (given != static_cast<int>(offered.size())) {
    ShowMsg("1 in Sort Panels");
    ShowMsg(std::to_string(given));
    ShowMsg(std::to_string(offered.size()));
  }
  return given;
}

Panel2D* PanelWithOrderIndex(int index) {
  for (Panel2D* p = NestList; p; p = p->next)
    if (HasEditorPanel(p) && EditorPanel(p).orderIndex == index && index > 0) return p;
  return nullptr;
}

// ---- Drawing

void InvalidateCurveDisplay(Curve* curve) {
  KillDisplayList(&S().view);
  if (curve && curve->curveType == LineCurveType && S().mode != SeamEditMode) {
    // The flag is kept with the curve's geometry flag of the line.
    curve->isCurved = LineCurveAnglesWithin(curve, 5) ? 1 : 0;
  }
}

// Draws a curve through the view. Points of a curve are local: x runs along the chord from start
// to end and y across it, and only y is scaled by the exaggeration. Crosses and circles are drawn
// without it.
void DrawEditorCurve(ViewRec* view, Curve* curve, bool net, double exaggeration) {
  if (!view || !curve) return;
  Point2D s, e, n;
  GetCurveEnds(curve, s, e, n);
  auto at = [&](const Point2D& local) {
    return UVToPoint2D({local.x, local.y * exaggeration}, s, e, n);
  };
  switch (curve->curveType) {
  case SplineCurveType: {
    SplineRec& rec = curve->spline;
    DrawTo2D(view, s, false);
    if (rec.count > 2) {
      FitSpline(rec);
      // Takes 39 inner samples at steps of 1/40; the ends are drawn from the curve's own end
      // points, so joined curves meet exactly.
      for (int i = 1; i < 40; ++i) {
        double t = i / 40.0;
        DrawTo2D(view, at({t, vToCoord(rec, t)}), true);
      }
    }
    DrawTo2D(view, e, true);
    break;
  }
  case LineCurveType: {
    DrawTo2D(view, s, false);
    // The first and last array points are skipped in favour of the curve's ends: of 5 points, 1 to
    // 3 are drawn here.
    for (int32_t i = 1; i + 1 < curve->line.count; ++i)
      DrawTo2D(view, at(curve->line.points[i]), true);
    DrawTo2D(view, e, true);
    break;
  }
  case BSplineCurveType: {
    const LineArray& a = curve->line;
    DrawTo2D(view, s, false);
    if (a.count > 2) {
      for (int i = 1; i < 40; ++i)
        DrawTo2D(view, at(FitBasis(a.points, a.count, i / 40.0)), true);
    }
    DrawTo2D(view, e, true);
    if (net && a.count > 2) {
      DrawTo2D(view, s, false);
      for (int32_t i = 1; i < a.count; ++i)
        DrawTo2D(view, at(a.points[i]), true);
    }
    break;
  }
  case CrossCurveType: {
    // The outer seam field holds a cross's full size: 10 gives arms of 5 each way.
    double h = curve->outerSeam() / 2;
    DrawTo2D(view, {s.x - h, s.y}, false);
    DrawTo2D(view, {s.x + h, s.y}, true);
    DrawTo2D(view, {s.x, s.y - h}, false);
    DrawTo2D(view, {s.x, s.y + h}, true);
    break;
  }
  case CircleCurveType: {
    double r = curve->radius();
    DrawTo2D(view, {s.x + r, s.y}, false);
    for (int i = 1; i <= 72; ++i) {
      double a = i * 5 * M_PI / 180;
      DrawTo2D(view, {s.x + r * std::cos(a), s.y + r * std::sin(a)}, true);
    }
    break;
  }
  default:
    break;
  }
}

// A highlight takes precedence: first the current curve, then the other members of a multiple
// selection. After that an outline curve has the cut colour whatever its pen style.
uint32_t CurveColour(const Curve* curve, bool highlighted) {
  if (highlighted) {
    if (curve == S().curve) return ShapeEditorLineColour.get();
    if (MultipleSelected() && curve->selected) return ShapeEditorGroupColour.get();
  }
  if (curve->isOutline) return ShapeCutColour;
  switch (curve->penStyle) {
  case PenCut:
    return ShapeCutColour;
  case PenPlotBack:
  case PenCutBack:
    return ShapePlotBackColour;
  default:
    return ShapePlotColour;
  }
}

void BuildPanelDisplayList(Panel2D* panel) {
  ViewRec& v = S().view;
  if (!NewDisplayList(&v, 100, true)) return;
  SetPen(0xFFFFFF);
  bool net = ShapeShowNet.get() != 0;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    // Outside a blue panel, internal curves enter the list only as unconnected points; their lines
    // are drawn by DrawEditorInternalCurves, which can leave out hidden pen styles.
    if (c->isOutline || panel->panelKind == BluePanel) {
      DrawEditorCurve(&v, c, net, 1);
    } else if (c->curveType == CircleCurveType) {
      // Opposite corners of the circle's bounding square, since its start point is just the
      // centre.
      AddDisplayPoint(&v, {c->startPoint.x - c->radius(), c->startPoint.y - c->radius()}, false);
      AddDisplayPoint(&v, {c->startPoint.x + c->radius(), c->startPoint.y + c->radius()}, false);
    } else {
      AddDisplayPoint(&v, c->startPoint, false);
    }
  }
}

namespace {

// A side's seam offset: the line copy made global, nicked, offset and drawn with its joins.
void DrawSeamOffset(ViewRec* view, Curve* side, bool withNicks, double width, uint32_t colour,
                    double exaggeration) {
  if (std::fabs(width) <= 1e-4) return;
  Curve* copy = GlobalLineCopy(side);
  if (!copy) return;
  if (view->canvas) view->canvas->SetPenColor(width > 0 ? colour : 0x000000);
  // Nicks are placed along the unshifted line, so they must be drawn before OffsetLineCurve
  // changes the copy.
  if (withNicks && side->nicks())
    DrawNicks(view, copy, side->nicks()->balance, side->nicks()->anglePerNick, side->nicks()->size,
              width * exaggeration);
  OffsetLineCurve(copy, width * exaggeration);
  const LineArray& a = copy->line;
  if (a.count >= 2) {
    DrawTo2D(view, a.points[0], false);
    for (int32_t i = 1; i < a.count; ++i)
      DrawTo2D(view, a.points[i], true);
    // Two short lines join the offset's ends to the side's own ends.
    DrawTo2D(view, side->startPoint, false);
    DrawTo2D(view, a.points[0], true);
    DrawTo2D(view, side->endPoint, false);
    DrawTo2D(view, a.points[a.count - 1], true);
  }
  KillCurvePtr(copy);
}

} // namespace

void BuildSeamDisplayList(Panel2D* panel, uint32_t colour, double exaggeration) {
  ViewRec& v = S().view;
  if (!NewDisplayList(&v, 100, true)) return;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline) continue;
    SetPen(colour);
    DrawEditorCurve(&v, c, false, 1);
    if (!HasPointArray(c) || Distance2D(c->startPoint, c->endPoint) <= 0.1) continue;
    DrawSeamOffset(&v, c, c->outerSeam() > 1e-4, c->outerSeam(), colour, exaggeration);
    // The inner seam is passed negated so that it falls on the other side: an inner seam of 5
    // gives width -5, which is drawn in black.
    if (std::fabs(c->innerSeam()) > 1e-4)
      DrawSeamOffset(&v, c, false, -c->innerSeam(), colour, exaggeration);
  }
}

// Spreads nicks evenly over the line's accumulated weight and returns pairs of a point on the line
// and a point `width` away from it.
std::vector<std::pair<Point2D, Point2D>> NickPositions(const Curve* globalLine, double mix,
                                                       double anglePerNick, double width) {
  std::vector<std::pair<Point2D, Point2D>> out;
  if (std::fabs(width) < 1e-4 || std::fabs(anglePerNick) < 1e-4) return out;
  int32_t count = 0;
  std::vector<Point2D> pts;
  std::vector<double> weights;
  double length = 0, total = 0, angle = 0;
  if (!ThinCurvePoints(globalLine, count, pts, length, total, angle, weights, mix)) return out;
  if (total < 0.001 || count < 2) return out;
  // The angle is in radians and becomes a number of equal parts. A turn of 40 degrees at 10 per
  // nick gives 4 parts and so 3 nicks; 14 degrees rounds to 1 part and gives none.
  long n = std::lround(angle / (M_PI / 180) / anglePerNick);
  if (n < 2) return out;
  double sum = 0;
  long k = 1;
  for (size_t i = 0; i + 1 < pts.size() && k < n; ++i) {
    double w = weights[i];
    // A loop, as one heavy segment may carry several nicks. With total 10 and 4 parts the first
    // lies at 2.5; in a first segment of weight 4 the excess is 1.5, so f = 1 - 1.5 / 4 = 0.625 of
    // the way along.
    while (k < n && sum + w >= k * (total / n)) {
      double over = sum + w - k * (total / n);
      double f = w > 0 ? 1 - over / w : 0;
      Point2D p = Interpolate2D(pts[i], pts[i + 1], f);
      Point2D d = Subtract2D(pts[i], pts[i + 1]);
      double len = Length2D(d);
      // A unit vector across the segment: for one running towards +x, d points to -x and the
      // result is (0, 1). A segment of no length gives a zero vector, so both points coincide.
      Point2D right = len > 0 ? Point2D{d.y / len, -d.x / len} : Point2D{};
      out.push_back({p, {p.x + right.x * width, p.y + right.y * width}});
      ++k;
    }
    sum += w;
  }
  return out;
}

void DrawNicks(ViewRec* view, const Curve* globalLine, double mix, double anglePerNick, double size,
               double width) {
  // The mark starts at the offset end and covers the fraction `size` of the way back to the line.
  for (auto& [on, off] : NickPositions(globalLine, mix, anglePerNick, width)) {
    DrawTo2D(view, off, false);
    DrawTo2D(view, Interpolate2D(off, on, size), true);
  }
}

void FitViewToPanel() {
  ShapeEditorState& st = S();
  IntRect r = st.drawRect;
  // Leaves 6 pixels free on each side, so that a curve at the edge is not drawn against the
  // border.
  ShrinkRect(r, 6);
  ZoomToFit(&st.view, r);
  TransformDisplayList(&st.view);
}

void DrawEndMarker(Curve* curve, bool atStart, bool on) {
  ShapeEditorState& st = S();
  if (!curve || !st.canvas) return;
  if (!PenShown(curve) && !curve->isOutline) return;
  platform::Canvas& c = *st.canvas;
  IntPoint p;
  WorldToScreen(&st.view, atStart ? curve->startPoint : curve->endPoint, p);
  // Switching a marker off means drawing the same shape in the background colour.
  uint32_t colour = on ? CurveColour(curve, true) : ShapeBackgroundColour;
  SetPen(colour);
  c.SetBrushStyle(platform::BrushStyle::Clear);
  switch (curve->curveType) {
  case CrossCurveType:
    c.MoveTo(p.x - 4, p.y);
    c.LineTo(p.x + 5, p.y);
    c.MoveTo(p.x, p.y - 4);
    c.LineTo(p.x, p.y + 5);
    break;
  case CircleCurveType: {
    IntPoint centre;
    WorldToScreen(&st.view, curve->startPoint, centre);
    int r = static_cast<int>(std::lround(curve->radius() * std::fabs(st.view.a11)));
    // A circle is drawn by this marker alone, so switching it off repaints it in its plain colour
    // instead of wiping it out.
    if (!on) colour = CurveColour(curve, false);
    SetPen(on ? CurveColour(curve, true) : colour);
    c.SetBrushStyle(platform::BrushStyle::Clear);
    c.Ellipse(centre.x - 2, centre.y - 2, centre.x + 3, centre.y + 3);
    c.Ellipse(centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1);
    break;
  }
  default:
    c.Ellipse(p.x - 11, p.y - 11, p.x + 12, p.y + 12);
    break;
  }
  c.SetBrushStyle(platform::BrushStyle::Solid);
}

void DrawCurveTextFiltered(Curve* curve) {
  ShapeEditorState& st = S();
  if (!curve || !st.canvas || !st.panel || !curve->hasText() || !curve->text()) return;
  if (!curve->isOutline && !PenShown(curve)) return;
  // Works on a copy of the view without a display list, so that the strokes are not added to the
  // list kept for redrawing.
  ViewRec v = st.view;
  v.displayList = nullptr;
  DrawCurveTextStrokes(&v, st.panel, curve, *curve->text());
}

void DrawCurveInMode(Curve* curve, bool highlighted) {
  ShapeEditorState& st = S();
  if (!curve || !st.canvas || st.mode == CurveEditMode) return;
  if (!curve->isOutline && !PenShown(curve)) return;
  ViewRec v = st.view;
  v.displayList = nullptr;
  SetPen(CurveColour(curve, highlighted));
  if (st.mode == PanelEditMode) {
    if (curve->curveType != CircleCurveType)
      DrawEditorCurve(&v, curve, ShapeShowNet.get() != 0, 1);
    else
      DrawEndMarker(curve, true, highlighted);
    DrawCurveTextFiltered(curve);
  } else {
    DrawEditorCurve(&v, curve, false, 1);
  }
  st.canvas->SetPenStyle(platform::PenStyle::Solid);
}

void DrawEditorInternalCurves() {
  Panel2D* p = S().panel;
  if (!p) return;
  for (Curve* c = p->firstCurve; c; c = c->next) {
    // A blue panel's display list is not drawn in panel mode, so its outline curves are drawn here
    // with the others.
    if (c->isOutline && p->panelKind != BluePanel) continue;
    if (!PenShown(c)) continue;
    DrawCurveInMode(c, false);
  }
}

void DrawSelection(bool on) {
  ShapeEditorState& st = S();
  if (!st.panel || !st.curve) return;
  if (MultipleSelected()) {
    for (Curve* c = st.panel->firstCurve; c; c = c->next)
      if (c->selected && c != st.curve) DrawCurveInMode(c, on);
  }
  // The current curve comes after the rest of the selection, so it lies on top where they cross.
  DrawCurveInMode(st.curve, on);
  if (st.mode == PanelEditMode) DrawEndMarker(st.curve, st.atStart, on);
}

namespace {

void DrawPanelModeOverlay() {
  ShapeEditorState& st = S();
  platform::Canvas& c = *st.canvas;
  if (!st.view.displayList) BuildPanelDisplayList(st.panel);
  // The global axes.
  Point2D origin{0, ShapeUpsideDownAxes.get() ? st.panel->heightRef : 0.0};
  IntPoint o;
  WorldToScreen(&st.view, origin, o);
  SetPen(0x000000, platform::PenStyle::Dot);
  // The axes are simply drawn 1000 pixels long; the clip set by RedrawShapeWindow cuts them at the
  // drawing area.
  c.MoveTo(o.x, o.y);
  c.LineTo(o.x + 1000, o.y);
  c.MoveTo(o.x, o.y);
  c.LineTo(o.x, ShapeUpsideDownAxes.get() ? o.y + 1000 : o.y - 1000);
  SetPen(0xFFFFFF);
  if (st.panel->panelKind != BluePanel) DrawDisplayList(&st.view);
  DrawEditorInternalCurves();
  for (Curve* t = st.panel->firstCurve; t; t = t->next) {
    if (!t->hasText()) continue;
    SetPen(CurveColour(t, false));
    DrawCurveTextFiltered(t);
  }
  DrawSelection(true);
}

void DrawSeamModeOverlay() {
  ShapeEditorState& st = S();
  platform::Canvas& c = *st.canvas;
  if (st.panel->panelKind == BluePanel) {
    c.SetFontColor(0xFF0000);
    c.SetBrushStyle(platform::BrushStyle::Clear);
    std::string text = "blue panel";
    c.TextOut((st.drawRect.Left + st.drawRect.Right - c.TextWidth(text)) / 2,
              (st.drawRect.Top + st.drawRect.Bottom) / 2, text);
    c.SetBrushStyle(platform::BrushStyle::Solid);
    return;
  }
  DrawDisplayList(&st.view);
  DrawCurveInMode(st.curve, true);
}

} // namespace

// Does nothing unless there is a canvas, a panel and painting is on. An existing display list is
// reused with its view; only a missing one is rebuilt and fitted, so a geometry change must kill
// the list to become visible.
void RedrawShapeWindow() {
  ShapeEditorState& st = S();
  if (!st.canvas || !st.panel || !st.painting) return;
  ForgetShapeCursor();
  platform::Canvas& c = *st.canvas;
  c.SetClipRect(ClipOf(st.drawRect));
  c.SetBrushStyle(platform::BrushStyle::Solid);
  c.SetBrushColor(ShapeBackgroundColour);
  c.FillRect(ClipOf(st.drawRect));
  if (st.mode == CurveEditMode) {
    if (!st.view.displayList) {
      st.view.canvas = st.canvas;
      SetCurveGraphView();
      DrawCurveGraph();
    }
    DrawCurveModeOverlay();
    c.ClearClip();
    Repaint();
    return;
  }
  ViewRec kept = st.view;
  bool hadList = st.view.displayList != nullptr;
  if (!hadList) {
    InitView(st.canvas, st.view);
    if (st.mode == SeamEditMode)
      BuildSeamDisplayList(st.panel, 0xFFFFFF, st.exaggeration);
    else
      BuildPanelDisplayList(st.panel);
    if (st.zoomed) {
      // The zoomed view replaces the whole view record, so the list just built is carried over by
      // hand and transformed to the zoom.
      DisplayList* list = st.view.displayList;
      st.view = st.zoomView;
      st.view.canvas = st.canvas;
      st.view.displayList = list;
      TransformDisplayList(&st.view);
    } else {
      FitViewToPanel();
    }
  } else {
    (void)kept;
  }
  if (st.mode == SeamEditMode)
    DrawSeamModeOverlay();
  else
    DrawPanelModeOverlay();
  c.ClearClip();
  Repaint();
}

bool BoxSelect(const IntPoint& pressPoint, const IntPoint& point, bool withGroups) {
  ShapeEditorState& st = S();
  // The drag is measured as the sum of both distances: 6 across and 3 down make 9, which is still
  // a click.
  if (std::abs(point.x - pressPoint.x) + std::abs(point.y - pressPoint.y) < 10) return false;
  if (!st.panel) return false;
  // Starts again from the selection stored by SaveSelection, so that repeated calls during one
  // drag do not build on each other.
  RestoreSelection();
  Point2D a, b;
  IntPoint pa = pressPoint, pb = point;
  ScreenToWorld(&st.view, pa, a);
  ScreenToWorld(&st.view, pb, b);
  RealRect box = RealRectOfPoints(a, b);
  for (Curve* c = st.panel->firstCurve; c; c = c->next) {
    if (c->isOutline) continue;
    if (PointInRealRect(c->startPoint, box) || PointInRealRect(c->endPoint, box)) {
      // Toggles against the saved mark, not the live flag. Two curves of an unselected group
      // inside the box therefore both switch the group on, where the live flag would make the
      // second switch it off.
      bool on = !c->workMark;
      if (withGroups)
        SelectGroup(c, on);
      else
        c->selected = on ? 1 : 0;
    }
  }
  bool changed = false;
  for (Curve* c = st.panel->firstCurve; c; c = c->next)
    if (c->selected != c->workMark) changed = true;
  RedrawShapeWindow();
  return changed;
}

// Shifts the curve ends inside the dragged box by dx, dy. The shift adds to the present positions,
// so a second call moves them again.
bool StretchBox(const IntPoint& pressPoint, const IntPoint& point, double dx, double dy) {
  ShapeEditorState& st = S();
  if (std::abs(point.x - pressPoint.x) + std::abs(point.y - pressPoint.y) < 10) return false;
  if (!st.panel) return false;
  RestoreSelection();
  Point2D a, b;
  IntPoint pa = pressPoint, pb = point;
  ScreenToWorld(&st.view, pa, a);
  ScreenToWorld(&st.view, pb, b);
  RealRect box = RealRectOfPoints(a, b);
  for (Curve* c = st.panel->firstCurve; c; c = c->next) {
    // An outline curve's start is not moved here but through the curve ending there, so a shared
    // corner is shifted once and stays joined.
    if (!c->isOutline && PointInRealRect(c->startPoint, box)) {
      c->startPoint.x += dx;
      c->startPoint.y += dy;
    }
    if (PointInRealRect(c->endPoint, box)) {
      // The joined curve is looked up by touching ends, so it has to be found before this end
      // moves away.
      Curve* joined = c->isOutline ? FindConnectedCurve(c, false, 1e-3) : nullptr;
      c->endPoint.x += dx;
      c->endPoint.y += dy;
      if (joined) joined->startPoint = c->endPoint;
    }
  }
  KillDisplayList(&st.view);
  RedrawShapeWindow();
  return true;
}
