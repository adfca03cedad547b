#pragma once
// The "Hypar" dialog: the poles of a hypar edited on a plan sketch. One edit (two in the
// (x, y) mode) shows the quantity of the mode for the selected side or pole; a click on the
// sketch or the Left and Right keys choose which. The dialog's state lives here while it is
// open; its form hands its events to these routines.
#include <string>

#include "core/Globals.h"
#include "core/View.h"
#include "dorava/DoravaModel.h"

namespace platform {
class Canvas;
}

enum HyparModes : int {
  HyparLength = 1,
  HyparHeight = 2,
  HyparHollow = 3,
  HyparLink = 4,
  HyparXY = 5
};

struct HyparDiaState {
  DoravaRecord W; // the working copy
  int HyparMode = HyparLength;
  int HyparIndex = 1; // a side 1 to 4, or 0 for the diagonal; a pole 1 to 4
  bool valid = false; // the last FitHypar
  ViewRec view;       // the sketch's, in plan millimetres
  IntRect drawRect;   // the sketch area inset by 1 pixel, also the clip
  platform::Canvas* canvas = nullptr;
};
extern HyparDiaState HyparDia;

// The working copy from the design, made a hypar when it was not; selection 1, not yet
// fitted, and the sketch's view on `canvas` over the sketch area `shape`.
void OpenHyparSketch(const DoravaRecord& design, int mode, platform::Canvas* canvas,
                     const IntRect& shape);
void SetHyparClipRegion(const IntRect& shape);
// The diagonal is only a selection of the Length mode.
void SetHyparEditLabel();
std::string HyparEditCaption(int mode);

// What the edit of the mode holds for the selection: a value of W with its reference (for a
// hollow, the side's length) and its range; `fraction` for the hollow.
struct HyparField {
  double* value = nullptr;
  double reference = 0;
  double min = 0, max = 0;
  bool fraction = false;
};
HyparField HyparEditField(HyparDiaState& d);
// The two edits of the (x, y) mode for the selected pole: pole 1 stands fixed at the origin
// (its values point at `fixedOrigin`, ranges 0 to 0), pole 3 on the x axis.
struct HyparPoleFields {
  HyparField x, y;
};
HyparPoleFields HyparPositionFields(HyparDiaState& d, Point2D& fixedOrigin);

// Draws the sketch: the plan with the selection thick, the links in the Link mode, a ring
// round the selected pole in the pole modes, and "Invalid Dimensions" when the fit failed.
void PaintHypar();
// One candidate of a click at Q: the item becomes the selection when its measure beats best.
void PickHyparItem(int item, const Point2D& A, const Point2D& B, const Point2D& Q, double& best);
// The selection under a click at a point of the sketch area.
void HyparMouseSelect(const IntPoint& at);
// Left (back) or Right (on) through the four sides or poles, never to the diagonal.
void HyparArrowStep(bool right);

// True on OK: the design has been replaced and marked modified, whether its dimensions fit or
// not. The caller erases the panels, sets the shape up and redraws.
bool ShowHyparDimensions();
