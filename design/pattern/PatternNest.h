#pragma once
// The pieces of the pattern's filled regions as nest panels: outline sides with their seam
// allowances, the cross-cut panels' lines inside each piece, turned along the fabric.
struct ViewRec;

// Empties the nest list and fills it with one nest panel per piece; with draw set the
// clipped lines are drawn on the view as they are made.
bool MakeNestFromPattern(ViewRec* view, bool draw);
