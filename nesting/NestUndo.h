#pragma once
// Undo and redo of the nesting window. Each of the window's two documents keeps a ring of
// up to 50 snapshots of the nest: a private copy of the whole panel list with the nest view,
// the fit-mode flag and the squash factor. Every command that changes the nest takes a
// snapshot after its change; undo and redo put a fresh copy of a snapshot back.
#include <cstdint>

#include "core/Panel2D.h"
#include "core/View.h"

constexpr int32_t NestUndoSlots = 50;

struct NestUndoSlot {
  Panel2D* panels = nullptr; // owned by the slot; envelopes and polygons are not kept
  // The view's transform only: its canvas and display list belong to the window and stay
  // nil here.
  ViewRec view;
  uint8_t fitMode = 0;
  double squash = 1;
};

struct NestUndoRing {
  int32_t redoLimit = 0;                 // the step count up to which redo may go
  int32_t stepCount = 0;                 // snapshots of the current line of history, 0..50
  int32_t currentSlot = 0;               // 1..50: the slot holding the state on screen; 0: empty
  NestUndoSlot snapshots[NestUndoSlots]; // slot k is snapshots[k - 1]
};

// The rings of "File 1" and "File 2".
extern NestUndoRing NestUndoFile1;
extern NestUndoRing NestUndoFile2;
// The ring of the document on screen.
extern NestUndoRing* CurrentNestUndo;

// Snapshot of NestList, NestView, NestFitMode and NestSquashFactor into the current ring;
// a new change ends what could be redone.
void PushNestUndo();
// Empties the current ring (a document was loaded: its first snapshot follows).
void ClearNestUndo();
// Empties both rings when the window closes; the current ring stays the one of the
// document on screen, so each document keeps its own ring when the window returns.
void ClearAllNestUndo();

// What the " Nest " menu enables "Undo" and "Redo" by.
bool CanUndoNest();
bool CanRedoNest();
// Step back or forward and put that state into NestList and the view; false when there is
// nothing to step to. After a restore the panels have no envelopes or polygons: the window
// clears its paint flag around the call and then refreshes itself (RefreshNestWindow), which
// rebuilds them.
bool UndoNest();
bool RedoNest();

// The document switch: the ring of the document leaving the screen goes with it into its
// slot (`otherDocumentRing`), and the ring held there becomes the current ring.
void SwapNestUndoRing(NestUndoRing*& otherDocumentRing);
