/*
 * Keeps undo and redo for the nest as rings of full snapshots, each with panels, view and fit
 * settings. The snapshot in the current slot matches the nest on screen, so a push belongs after a
 * change, and undo steps to the slot before it. Two rings exist, and swapping the pointer changes
 * which one the functions work on.
 */
#include "nesting/NestUndo.h"

#include <utility>

#include "panels/NestDraw.h"

NestUndoRing NestUndoFile1;
NestUndoRing NestUndoFile2;
NestUndoRing* CurrentNestUndo = &NestUndoFile1;

namespace {

// Slots run from 1 to NestUndoSlots. 0 marks an empty ring, so the first push lands in slot 1.
int32_t NextSlot(int32_t slot) {
  return slot >= NestUndoSlots ? 1 : slot + 1;
}

int32_t PreviousSlot(int32_t slot) {
  return slot <= 1 ? NestUndoSlots : slot - 1;
}

NestUndoSlot& SlotOf(NestUndoRing& ring, int32_t slot) {
  return ring.snapshots[slot - 1];
}

// A stored view must not keep the window's canvas or display list: both may have been
// replaced by the time the snapshot comes back.
ViewRec TransformOnly(const ViewRec& view) {
  ViewRec copy = view;
  copy.canvas = nullptr;
  copy.displayList = nullptr;
  return copy;
}

void RestoreView(const ViewRec& stored) {
  platform::Canvas* canvas = NestView.canvas;
  DisplayList* list = NestView.displayList;
  NestView = stored;
  NestView.canvas = canvas;
  NestView.displayList = list;
}

void RestoreFromSlot(const NestUndoSlot& slot) {
  KillPanelList(NestList);
  // The nest gets its own copy, so later edits leave the snapshot intact for another undo or redo.
  NestList = CopyPanelList(slot.panels, false);
  RestoreView(slot.view);
  NestFitMode = slot.fitMode != 0;
  NestSquashFactor = slot.squash;
}

void ClearRing(NestUndoRing& ring) {
  ring.redoLimit = 0;
  ring.stepCount = 0;
  ring.currentSlot = 0;
  for (NestUndoSlot& slot : ring.snapshots)
    KillPanelList(slot.panels);
}

} // namespace

void PushNestUndo() {
  NestUndoRing& ring = *CurrentNestUndo;
  ring.currentSlot = NextSlot(ring.currentSlot);
  if (ring.stepCount < NestUndoSlots) ++ring.stepCount;
  // Drops the redo steps. After three pushes and one undo stepCount is 2 and redoLimit 3; the next
  // push overwrites slot 3 and makes both 3. In a full ring the oldest snapshot is overwritten.
  ring.redoLimit = ring.stepCount;
  NestUndoSlot& slot = SlotOf(ring, ring.currentSlot);
  KillPanelList(slot.panels);
  slot.panels = CopyPanelList(NestList, false);
  slot.view = TransformOnly(NestView);
  slot.fitMode = NestFitMode ? 1 : 0;
  slot.squash = NestSquashFactor;
}

void ClearNestUndo() {
  ClearRing(*CurrentNestUndo);
}

void ClearAllNestUndo() {
  ClearRing(NestUndoFile1);
  ClearRing(NestUndoFile2);
}

bool CanUndoNest() {
  // One snapshot is only the present state; going back takes a second.
  return CurrentNestUndo->stepCount >= 2;
}

bool CanRedoNest() {
  return CurrentNestUndo->stepCount < CurrentNestUndo->redoLimit;
}

bool UndoNest() {
  if (!CanUndoNest()) return false;
  NestUndoRing& ring = *CurrentNestUndo;
  --ring.stepCount;
  ring.currentSlot = PreviousSlot(ring.currentSlot);
  RestoreFromSlot(SlotOf(ring, ring.currentSlot));
  return true;
}

bool RedoNest() {
  if (!CanRedoNest()) return false;
  NestUndoRing& ring = *CurrentNestUndo;
  ++ring.stepCount;
  ring.currentSlot = NextSlot(ring.currentSlot);
  RestoreFromSlot(SlotOf(ring, ring.currentSlot));
  return true;
}

void SwapNestUndoRing(NestUndoRing*& otherDocumentRing) {
  std::swap(CurrentNestUndo, otherDocumentRing);
}
