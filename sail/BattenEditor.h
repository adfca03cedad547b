#pragma once
// The batten editor: the battens and the roach of the sail edited over a sketch of the sail.
// The sketch shows the outline without its leech; over it the roach graph shows the roach
// curve in its own frame (x along the straight leech from the clew, y the roach as a share of
// the leech, drawn exaggerated), a point per batten and both ends, every batten line, and
// the backstay and IMS girth lines. The editor changes the sail in place and keeps a copy of
// everything it may change for Cancel. Its state lives while the window is open; the window
// calls these from its events.
#include <cstdint>

#include "core/Globals.h"
#include "core/Spline.h"
#include "core/View.h"
#include "core/maths.h"
#include "platform/ui/Canvas.h"
#include "sail/IMSGirths.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"

constexpr int32_t MaxEditorBattens = 15;

enum BattenMouseState : int32_t {
  MouseIdle = 0,
  MouseDragOne = 1, // one roach point follows the mouse
  MouseDragAll = 2, // every roach scales with the dragged point
  MousePlacing = 3, // a new batten goes where the next click is
};

struct BattenEditorState {
  uint8_t hollowMode = 0;
  int32_t mouseState = MouseIdle;
  // The rubber band of a batten being placed, in screen pixels, while it is drawn.
  bool bandDrawn = false;
  IntPoint bandFrom, bandTo;
  IntPoint dragOffset;
  uint8_t paintEnabled = 1;
  platform::Canvas* canvas = nullptr;
  IntRect area;
  ViewRec sailView;
  ViewRec roachView;
  DataPointList luffLine;
  IMSGirthLines girthLines;
  bool girthsShown = false;
  // The layout's interface curves were emptied for the girths dialog: the panels must be
  // built again whatever the editor's answer.
  bool interfacesEmptied = false;

  // The copy Cancel puts back.
  SplineRec savedRoach;
  uint8_t savedSmoothRoach = 0;
  BattenRec savedBattens[MaxBattens + 1];
  int32_t savedBattenCount = 0;
  double savedTopHollow = 0;
  SailRec savedLeading; // the record's leading part: type, dimensions, corners, flags
  InterfaceCurve savedLeechCurve;
  DataPointList savedLeechLine;
};

extern BattenEditorState BattenEd;

// Opening and closing. Open prepares the editor on the canvas the sketch is drawn on, the
// sketch filling `area`; Close frees the drawing and, without ok, puts back the copy. The
// result is what the editor's run routine answers.
void OpenBattenEditor(platform::Canvas* canvas, const IntRect& area);
bool CloseBattenEditor(bool ok);

// The batten selected (1-based), 0 when none: the profile editor's point less one.
int32_t SelectedBatten();
// The roach segment selected in hollow mode (k from point k to point k + 1), 0 when none.
int32_t SelectedSegment();
// The hollow of segment k: the batten above it carries it, the top segment topHollow.
double& SegmentHollow(int32_t k);

// Drawing.
void BuildBattenSketch();
void FitBattenViews();
void PaintBattenEditor();
void DrawRoachGraph();
// False when a full-length batten's line misses the luff.
bool BattenLine(int32_t i, Point2D& leechEnd, Point2D& innerEnd);
void DrawBatten(int32_t i, bool erase);
void DrawBattens(bool erase);
// Draws or takes off the rubber band through the point across the leech (inverting).
void DrawRubberBand(bool draw, const IntPoint& through);

// The mouse on the sketch. Down returns true when the selection or the battens changed.
bool BattenMouseDown(const IntPoint& p, bool scaleChecked);
void BattenMouseMove(const IntPoint& p);
bool BattenMouseUp(const IntPoint& p);

// Commands.
bool StartAddBatten(const IntPoint& bandAt);
void EndPendingAdd();
bool DeleteSelectedBatten();
void StepSelection(bool upTheLeech);
void SetHollowMode(bool on);
void InstallEvenBattens(int32_t count, bool fullLength);
void SetRoachScale(int position);
// Lengths of full-length battens are taken afresh; the selected one's at once.
void ResetFullLengthBattens();
void EmptyLayoutInterfaces();
// Switches the roach reference after the user agreed to it.
void SwitchRoachReference(bool toBack);

// Typed values of the selected batten or segment; false when refused.
bool SetBattenLeechPos(double x);
void SetBattenRoach(double roach, bool scaleAll);
void SetBattenFullLength(bool on);
void SetBattenPosMode(uint8_t mode);
