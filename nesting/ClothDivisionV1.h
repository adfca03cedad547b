#pragma once
// Cloth division, version 1: the selected panels are cut along straight cut lines one line at
// a time, the lowest line of a panel first. Each cut splits the outline where the line
// crosses it and closes both sides with seam edges carrying the seam allowance; the internal
// lines go to the pieces they lie on, and every piece after the first becomes a panel of its
// own with the same number, the next letter in its name and, on request, a colour of its own.
// The load-time passes of the nesting window cut panels along marked lines with two of
// these steps (PrepareSelectedPanels and CutAlongLowestLines).
#include <cstdint>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

// One cut, taken from its line after the panel was turned so that the line is horizontal.
struct CutRecord {
  double y = 0;  // height of the line
  double x0 = 0; // its start and end
  double x1 = 0;
  Curve* line = nullptr;
  // -1: the allowance comes from the line's own seam widths.
  double seam = 0;
  bool seamBothSides = false;
};

// Crossings of one cut line that are followed; a line crossing the outline more often is
// dropped whole rather than cut into loops that no longer close.
constexpr int MaxCutCrossings = 22;

bool DividePanelsV1(Panel2D* panel, bool seamBothSides);
void PrepareSelectedPanels();
void AddCutLinesV1(double seam, double clothWidth);
void CutAlongLowestLines(double seam, bool seamBothSides);
// A curve of the panel that cuts: not outline, cut pen, marked, with points, its ends free.
bool IsCutLine(Curve* curve);
Curve* FindLowestCutLine(Panel2D* panel);
void RotatePanelPlain(Panel2D* panel, double angle);
// The caller turned the panel by `turnedBy` degrees so that the line lies along x; the pieces
// are turned back by as much.
bool DividePanelAlongLine(Panel2D* panel, Curve* line, double seam, bool seamBothSides,
                          double turnedBy);
// Splits the outline at the line: the panel keeps one closed loop, `pieces` get the others
// (each a list of curves), `internals` the panel's inner curves. False, with the panel as it
// was, for fewer than two crossings, an odd number or more than MaxCutCrossings.
bool cutcurvelist(Panel2D* panel, const CutRecord& cut, std::vector<Curve*>& pieces,
                  Curve*& internals, int& pieceCount);
// Splits a copy of the curve where it first crosses the cut's height; the two pieces are
// linked, in chord-local form. Side: 0 coming from above, 1 from below.
bool CurveDivide(const Curve* curve, const CutRecord& cut, Curve*& first, Curve*& second, int& side,
                 Point2D& crossing);
Curve* MakeSeamEdge(const Point2D& from, const Point2D& to, bool reverse, const CutRecord& cut);
void AddInternals(Curve*& piece, const Curve* internals, const CutRecord& cut);
// The box of the global points of a list's curves, without `leaveOut`.
RealRect GetPanelFrame(const Curve* list, const Curve* leaveOut);
void RemoveShortCurves(Panel2D* panel);
// The colour cycle of new cloths; the cycle position is program-wide.
extern int32_t DivideColourCycle;
void NextDivideColour(int32_t& colour);

// The passes over a freshly loaded nest for the lines an importer marked with pen style 4
// (cut the panel there, a copy keeps the lines as plot lines), 5 (cut there) or 6 (cut a copy
// there): the marked panels are divided along them with the user's settings untouched.
void DivideMarkedPanelsAfterLoad();
