#pragma once
// The panel colours dialog: colours the design panels, or the pattern's pieces, by clicking
// or dragging a box over a copy of the caller's picture; undo step by step, applied on OK.
//
// This is the dialog's logic: its state, `Routine` (one pass over every item), the undo
// stack of snapshots, the drag and copy modes, the rubber box and the storing of the colours
// per panel group or region after OK. The form (design/ColourDiaForm.h) holds the controls
// and hands their events here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Globals.h"
#include "core/View.h"
#include "platform/ui/Ui.h"

namespace platform {
class Canvas;
}
struct IntPolygon;
struct Panel3D;
struct PatternBoundary;

// True on OK, when the colours were applied and stored per panel group or region.
bool RunColourDialog(ViewRec* callerView, bool patternMode);

// The Window menu's "Colour Panels": the dialog over the design panels; on OK the design
// view is drawn again and the layout is marked modified. False when nothing was applied.
bool ColourPanelsCommand();

// `Routine`'s operations.
enum ColourOperation : int32_t {
  ColourApply = 1,         // colour := working colour, coloured
  ColourReset = 3,         // no dialog polygon; working colour := colour
  ColourPaintAt = 4,       // the items under the point take the colour, redrawn
  ColourBuildPolygons = 5, // each item's outline in the dialog's view
  ColourDrawAll = 6,       // filled in the working colour, outlined in black
  ColourDropPolygons = 8,
  ColourPaintAll = 9,     // every item takes the colour, redrawn
  ColourPick = 10,        // the colour := the working colour under the point
  ColourBoxPaint = 11,    // the box from the anchor to the point takes the colour
  ColourChanged = 12,     // true when an item differs from the top snapshot (or none)
  ColourSnapshotAdd = 13, // the working colours appended to the top snapshot
  ColourUndoTop = 14      // the working colours := the top snapshot's
};

// Drag states.
constexpr int ColourDragNone = 0;
constexpr int ColourDragPressed = 1;
constexpr int ColourDragBox = 2;

// The dialog's state while it is open (the form is made once and kept, and so is this).
struct ColourDiaState {
  ViewRec view; // the caller's transform and a copy of its display list, on the form's canvas
  bool patternMode = false;
  bool visible = false;
  IntRect drawRect{0, 0, 0, 0};
  platform::ScreenRect clip;
  // Each snapshot holds the working colours of all items, in item order, before an edit.
  std::vector<std::vector<uint32_t>> undo;
  int dragState = ColourDragNone;
  IntPoint anchor;
  IntPoint boxPoint; // where the rubber box now on the canvas ends
  bool copyMode = false;
  uint32_t currentColour = 0;
};
extern ColourDiaState ColourDia;

// The sail program's versions of the two routines the spinnaker program replaces (reached
// through the variants table as `Routine` and `ColourDiaShape1MouseMove`). An unknown
// operation shows "1 in Routine" (design) or "2 in Routine" (pattern) and gives false.
bool SailRoutine(int32_t operation, IntPoint point, uint32_t& colour);
void SailColourDiaShape1MouseMove(IntPoint point);

// One item the dialog colours: a design panel or a pattern piece, with the fields each
// keeps for the dialog.
struct ColourItem {
  Panel3D* panel = nullptr;
  PatternBoundary* piece = nullptr;

  uint32_t& Colour() const;
  uint32_t& Working() const;
  uint8_t& Coloured() const;
  IntPolygon* Polygon() const;
  void DropPolygon() const;
};
// The items of the dialog's mode in order: in pattern mode the pieces of the leaf regions
// that have an outline and a fill record, in design mode every design panel in list order.
void ForEachColourItem(const std::function<void(const ColourItem&)>& f);

// The steps of SailRoutine, for a program whose version differs in a step: whether the
// operation is one of the list (else the message, and false); the run's set-up (the undo
// snapshot on top, the box from the anchor to the point, the result before any item); the
// operation on item `index` of the run.
struct ColourRoutinePass {
  int32_t operation = 0;
  IntPoint point;
  uint32_t* colour = nullptr;
  std::vector<uint32_t>* top = nullptr;
  IntRect box{0, 0, 0, 0};
  bool result = false;
};
bool SailRoutineKnows(int32_t operation);
ColourRoutinePass SailRoutineStart(int32_t operation, IntPoint point, uint32_t& colour);
void SailRoutineItem(ColourRoutinePass& pass, size_t index, const ColourItem& item);

// The number of items the dialog colours in its mode.
int32_t ColourItemCount();

// Opening: the dialog's view on `canvas` with a copy of the caller's display list, fitted to
// the drawing rectangle; the working colours reset. False (the dialog is not shown) when
// there is no picture to copy.
bool StartColourDia(const ViewRec* callerView, bool patternMode, platform::Canvas* canvas,
                    const IntRect& drawRect);
// Closing: OK applies the working colours and stores them per group or region; in every
// case the polygons, the snapshots and the display list go.
void EndColourDia(bool ok);
// A new drawing rectangle: the view fitted again and the outlines rebuilt.
void ColourDiaResize(const IntRect& drawRect);
// The whole picture again: cleared, every item filled in its working colour.
void ColourDiaPaint();

// The handlers' logic. The form enables Undo after "make all", Undo and a finished press
// while the stack holds a snapshot.
void ColourDiaMakeAll();
void ColourDiaCopy();
// In copy mode: the colour under the point becomes the current colour and copy mode ends;
// otherwise a press starts: a snapshot, and the item under the point takes the colour.
void ColourDiaMouseDown(const IntPoint& point);
// False when no press was under way.
bool ColourDiaMouseUp();
void ColourDiaUndo();
// The last colour used, from and into the preferences.
void TakeLastColour();
void SetCurrentColour(uint32_t colour);

// Stores the applied colours of the items per panel group (design) or region (pattern), in
// the reversed order that ApplyGroupColours and ApplyRegionColours read them in.
void StoreColourDiaColours(bool patternMode);

// The rubber box: a dotted rectangle from the anchor to the point in the box state, a cross
// through the point before; drawn twice it leaves the picture as it was.
void DrawColourDiaBox(const IntPoint& point);
