#pragma once
// Cloth division, version 2: every selected panel is divided at once. Working copies of the
// selected panels are cut along their cut lines (generated across the fabric at the cloth
// pitch, or drawn) with the closed-shape tracing of the importers: each cut makes two large
// regions on either side of the line, the outline clipped to each region and the part of the
// line inside the panel close into the pieces. The result is shown for confirmation; only
// then does it replace the selected panels.
#include <cstdint>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

namespace platform {
class Canvas;
}

// False when the preview was cancelled (the nest is then as it was).
bool DividePanelsVersion2(bool seamBothSides, bool symmetry);
void AddCutLinesV2(Panel2D* panel, bool symmetry, double seam, double clothWidth);
// The cross positions (along the fabric's cross direction, in panel coordinates) of the cut
// lines of a panel whose points span lo..hi.
std::vector<double> CutPositionsV2(double lo, double hi, bool symmetry, double seam,
                                   double clothWidth);
// False when the gap question was cancelled: then no panel was divided.
bool kivDividePanels(bool seamBothSides, double seam);
// The routines with a list divide (or name) the panels of that list; without, the nest's.
bool kivDividePanels(Panel2D*& list, bool seamBothSides, double seam);
void DividePanelAlongCurve(Panel2D* panel, Curve* cut, bool seamBothSides, double seam);
void DividePanelAlongCurve(Panel2D*& list, Panel2D* panel, Curve* cut, bool seamBothSides,
                           double seam);
void ClipCurvesToEnvelope(Curve*& curves, const Curve* envelope, const RealRect& box,
                          bool shapeFlag, Curve*& out);
Curve* MakeCutRegion(const Curve* cut, int side);
bool BuildPiecePanels(Curve*& internals, Panel2D* panel, bool& selfOverlap);
bool BuildPiecePanels(Panel2D*& list, Curve*& internals, Panel2D* panel, bool& selfOverlap);
// An outline curve's end farther than 0.00001 from the start of the next (the last compared
// with the first); `local`: the curves are in chord-local form, else they hold global points.
bool HasOutlineGap(const Panel2D* panel, bool local);
void CloseOutlineGaps(Curve* outline, bool local);
void ShapeCutSeam(Curve*& list, Curve* curve);
void RenamePanels(int32_t sourceCount);
void RenamePanels(Panel2D* list, int32_t sourceCount);
// The letter that follows `c` in the renaming of pieces.
char NextRenameLetter(char c);

// The gap question: Yes, No, Cancel or All.
constexpr int GapAnswerAll = 8;
int AskGapQuestion();
// The division's preview window; true on OK.
bool ShowDivisionPreview();
void DrawDivisionPreview(platform::Canvas& canvas, int w, int h);
