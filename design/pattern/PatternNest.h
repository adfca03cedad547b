#pragma once
// The pieces of the pattern's filled regions as nest panels: outline sides with their seam
// allowances, the cross-cut panels' lines inside each piece, turned along the fabric.
struct ViewRec;
struct PatternBoundary;

// Empties the nest list and fills it with one nest panel per piece; with draw set the
// clipped lines are drawn on the view as they are made. True when the nest holds a panel.
bool MakeNestFromPattern(ViewRec* view, bool draw);
// MakeNestFromPattern with every segment of every cross-cut line tried against every piece:
// the plain form that the tests hold it to.
bool MakeNestFromPatternByScan(ViewRec* view, bool draw);

// The seam allowance of a piece's side walked back from point a to point b: the divide seam
// width of the split that side lies on, given to the pieces on the split's seam side only.
double DivideSeamWidth(const PatternBoundary* piece, int a, int b);
