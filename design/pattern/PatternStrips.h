#pragma once
// The strips of a pattern: top-level regions that each span whole cross-cut panels of the
// sail outline and are bounded by the cross-cut seams.
#include "design/pattern/PatternRegions.h"

struct Curve;

// The far end of the sail is straightened when its ends lie further apart than this.
constexpr double FarEndStraightenLength = 300;

// The number of cross-cut panels the pattern is laid on.
int CrossCutPanelCount();
// One strip per cross-cut panel, keyed 1, 2, 3 ...
void MakeStrips();
// Gives every strip its boundary, cut from the sail outline at the seams, and its top border.
bool FitStrips();

// Envelope curve `index` of a cross-cut panel (its outline curves in outline order); a panel
// with fewer curves gives its last one.
const Curve* GetCurve(const Panel2D* panel, int index);
// The index of the panel's last envelope curve and of its top curve: the last one marked 3,
// else the one before the last.
void TopCurveIndex(const Panel2D* panel, int& last, int& top);
// The outline of the whole sail from the stacked cross-cut panels, with the keys of its base
// (2, 1), its far end (3, 4) and the ends of each seam (-i climbing, -(i + 1000) descending).
void BuildSailOutline();
// Every outline curve of every cross-cut panel: each panel but the last needs a seam on its
// top (the line before its last side); spline sides become 25-point lines; sides of any
// other kind but lines refuse the panels.
bool CheckCrossCutPanels();
