#pragma once
// Taking in the cross-cut panels a pattern is laid on: from the design's cross-cut, fan and
// twist-seam panels or from a panel file, checked, flattened into global coordinates and
// stacked one above the other; and a new pattern of one strip per panel.
#include <string>

// Replaces the cross-cut panels and lays the pattern on them again; false, with the old
// panels and the nest list kept, when the new ones do not pass the checks.
bool LoadCrossCutPanels(bool fromFile);
// Clears the mirror flags, turns every outline curve into global-coordinate lines and stacks
// the panels; false when there are none or they do not pass `CheckCrossCutPanels`.
// Afterwards the panels' curves hold sheet points as they stand, in the frame of their
// envelopes, so their envelopes must not be computed again.
bool PrepareCrossCutPanels();
// A new pattern on the current cross-cut panels: one strip per panel, fitted and rebuilt, or
// "2803" when the strips cannot be fitted.
void NewPattern();

// What a load asks of the pattern window, filled in by the window: forget the corners picked
// so far, and fit its view to the new sail outline.
extern void (*PatternWindowClearPicks)();
extern void (*PatternWindowFitView)();

// The panel file the cross-cut panels were last taken from (empty: none yet); the open
// dialog starts there, else in the folder of the nest file.
extern std::string CrossCutFileName;
// The open dialog's filter.
extern const char* const CrossCutFilter;
