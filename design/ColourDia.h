#pragma once
// The panel colours dialog: colours the design panels, or the pattern's pieces, by clicking
// or dragging a box over a copy of the caller's picture; undo step by step, applied on OK.
struct ViewRec;

// True on OK, when the colours were applied and stored per panel group or region.
bool RunColourDialog(ViewRec* callerView, bool patternMode);
