#pragma once
// The designers draw one half of a symmetric membrane and mirror it about the centre line
// (x = 0) in the view's display list, so that the whole shape is shown.
#include <cstdint>

#include "core/View.h"

// Appends a copy, x negated, of every item from `first` (1-based) to the list's count when
// the call starts, each with its own move or line flag and the canvas's current pen. Nothing
// without a display list or with `first` beyond the count.
void AddMirroredDisplayPoints(ViewRec* view, int32_t first);
