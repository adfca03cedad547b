#pragma once
// The Segment button's dialog: how the points of the panel's line curves are grouped into
// curves. Points move from the neighbour into the current curve or are split off it, line
// curves become splines, two-point curves become B-spline corners that leave their
// neighbours tangentially, and runs of nearly straight line curves are merged.
#include <cstdint>

#include "core/Curves.h"

// Result codes of the dialog.
constexpr int GroupNothing = 0, GroupIncrease = 1, GroupDecrease = 2, GroupDecreaseCurrent = 3,
              GroupDecreaseAll = 4, GroupSpline = 5, GroupBSplineCurrent = 6, GroupBSplineAll = 7,
              GroupMerge = 8;

// A curve takes no more points past this many.
constexpr int32_t MaxIncreasePoints = 101;

// False when nothing moved.
bool IncreaseCurve();
bool DecreaseCurve();
void DecreaseCurveFully();
void DecreaseAllCurves();
bool SplineCurrentCurve();
// False (and nothing changed) unless both ends have a joined neighbour; a curve of three
// points or more is refused with a warning.
bool MakeBSplineCorner(Curve* curve);
// With the angle asked for: true when line curves were merged.
bool MergeFlatSections(double maxTurnDeg);
bool MergeFlatSections();

// The dialog's run routine: true with the code when something was done.
bool AskGroup(int& code);

namespace fit {
void SegmentClick();
}
