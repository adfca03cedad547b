#pragma once
// Drawing a pattern on a view: the pieces (filled with their colours or outlined, with
// their labels), the cross-cut seams, the split lines, and the markers of the selection.
#include "core/Globals.h"

struct ViewRec;

struct PatternDrawOptions {
  IntRect drawRect;    // regions wholly outside it are skipped
  bool labels = true;  // piece numbers, when the preferences show them
  bool markers = true; // the selected region's key points, the selected interface's ends
};
void DrawPattern(ViewRec* view, const PatternDrawOptions& options);
