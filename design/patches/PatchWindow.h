#pragma once
// What the Patches window does, apart from its controls: which record it shows, the copy it
// puts back on Cancel, the drags of the control points and of the orientation handle, the
// two pictures and the file commands. The form (PatchForms.h) calls these and shows the
// result.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/View.h"
#include "design/DesignProgram.h"
#include "design/patches/Patches.h"

namespace platform {
class Canvas;
}

struct PatchWindowState {
  PatchRec* current = nullptr;
  int dragIndex = -1; // -1 none, 0 the orientation handle, 1..3 a control point
  Point2D dragOffset;
  Point2D dragAt; // the flat point under the mouse while dragging
  double firstLength = 0, secondLength = 0;
  ViewRec sketchView; // the corner picker
  ViewRec patchView;  // the flat patch
  int sketchWidth = 200, sketchHeight = 200;
  int patchWidth = 400, patchHeight = 400;
  std::string caption;
  // The corner picker shows the sail's mirror image beside it, and the head patch both its
  // halves (a sail modelled as one half).
  bool bothHalves = false;
  // The colour the two pictures are filled with; the sail's lines are drawn in the line
  // colour over it.
  uint32_t background = 0xFFFFFF;
  // Put back by Cancel.
  PatchRec saved[PatchSetSize];
  std::string savedPath;
  DocStatus savedStatus;
  uint8_t savedCorner = 0;
  int16_t savedCounts[3] = {};
};
extern PatchWindowState PatchWindow;

// The luff, the leech and the foot each have more than one point.
bool PatchEdgesUsable();
// Opening: the set made when there is none ("untitled"), the frames rebuilt, the copy
// taken, the current record chosen and set up. False (nothing to show) when the edges are
// unusable; EndPatchWindow must follow in every case.
bool BeginPatchWindow();
// Closing: Cancel puts the four records, the path and the document status back; the edge
// curves' counts are restored and the marks laid again.
void EndPatchWindow(bool ok);

PatchRec* ChooseCurrentPatch();
// The edge lengths of the current corner; false when either is below 0.1.
bool SetCurrentPatch();
// A corner picked in the sketch: the record becomes current; false when none is in reach.
bool PickCornerAt(IntPoint screen);

// The drags in the flat patch view, in its screen coordinates.
bool PatchMouseDown(IntPoint screen);
void PatchMouseMove(IntPoint screen);
void PatchMouseUp(IntPoint screen);
// The screen position of a flat point of the patch view.
IntPoint PatchScreenPoint(const Point2D& flat);

// A change of the current record's values: marks laid again, modified.
void PatchChanged();

// The pictures.
void FitPatchViews();
void DrawPatchView(platform::Canvas& canvas);

// The sail program's versions of the Patches window's routines of the variants table
// (sail/ProgramVariantList.h), reached there under their own names: the run of the window,
// modal, true on OK (not shown, false, when the luff, the leech or the foot has fewer than
// two points); the ties between the records, none in the sail; the values and the controls
// that apply to the current record; the first length's edit read back or shown; an
// orientation item chosen; a click in the corner picker; the control polygon and its markers
// (with the orientation handle) in the flat patch view; the corner picker's picture.
bool SailRunPatchDia();
void SailConstrainPatches();
void SailShowPatchValues();
void SailShowPatchControls();
void SailSyncPatchFootEdit(bool show, bool& untouched, bool& valid);
void SailPatchDiaOrientateChange(int32_t item);
void SailPatchDiaShape2MouseDown(IntPoint point);
void SailDrawPatchControlLine(platform::Canvas& canvas, PatchRec* rec);
void SailDrawPatchControlMarks(platform::Canvas& canvas, PatchRec* rec);
void SailDrawPatchSketch(platform::Canvas& canvas);

// The patches as the shared File commands take them.
const DesignDocument& PatchDocument();
// The file commands of the window (dialogs included). AskSavePatches: false is Cancel.
bool AskSavePatches();
void PatchOpenCommand();
bool PatchSaveCommand();
bool PatchSaveAsCommand();
std::string PatchCaption();
