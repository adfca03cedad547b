#pragma once
// The strips of a pattern: top-level regions that each span whole cross-cut panels of the
// sail outline and are bounded by the cross-cut seams.
#include "design/pattern/PatternRegions.h"

// The number of cross-cut panels the pattern is laid on.
int CrossCutPanelCount();
// One strip per cross-cut panel, keyed 1, 2, 3 ...
void MakeStrips();
// Gives every strip its boundary, cut from the sail outline at the seams, and its top border.
bool FitStrips();
