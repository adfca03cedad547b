#pragma once
// The rubber-band cursors of the shaping window: the zoom box and its cross-hair, the
// selection box, the outlines that follow a drag and the add tools' previews. They are drawn
// inverted over the window's kept image, so that drawing a cursor a second time at the same
// place takes it off again and nothing under it has to be redrawn while the mouse moves.
#include <vector>

#include "core/Globals.h"
#include "shape_editor/FitShap2.h"

// The modes of the view's drag cursor that the window uses.
constexpr int ShapeCursorOutlines = 0; // only the outlines
constexpr int ShapeCursorCross = 1;    // a cross-hair at a, then the outlines
constexpr int ShapeCursorZoomBox = 2;  // box a..b with a centre cross (Ctrl: centred on b)
constexpr int ShapeCursorLine = 11;    // the line b..a
constexpr int ShapeCursorBox = 20;     // box a..b

struct ShapeCursor {
  int mode = ShapeCursorOutlines;
  IntPoint a, b;
  // Screen polylines, drawn moved by `offset`.
  std::vector<std::vector<IntPoint>> outlines;
  IntPoint offset;
  // Centres of the snap guide circles.
  std::vector<IntPoint> guides;
};

// Takes off the cursor on show, if any, and draws `cursor` instead.
void ShowShapeCursor(const ShapeCursor& cursor);
// Takes the cursor off the image.
void HideShapeCursor();
// The image was drawn anew under the cursor: it is no longer on show.
void ForgetShapeCursor();
bool ShapeCursorShown();
const ShapeCursor& ShownShapeCursor();
// The curves as screen polylines through the window's view.
std::vector<std::vector<IntPoint>> ScreenOutlinesOf(const std::vector<Curve*>& curves);
// Paints a curve (and its end marker) over in the background colour.
void EraseCurveOnScreen(Curve* curve);
