#pragma once
// What the chord window and the sheeting dialog compute: the sheeting angle against the
// clew's distance from the centre line, the chord window's heights, its adjustment points
// and its drag rule.
#include <cstdint>
#include <string>

#include "core/Spline.h"

// The foot chord in the sail plane, tack to clew.
double SheetingFootChord();
// The clew's distance from the centre line at the sheeting angle (degrees).
double FromCentreLine(double footChord, double angleDegrees);
// The angle (degrees) that puts the clew at `distance`; false (the angle left alone) when
// the foot chord is 1 mm or less.
bool SheetingAngleFor(double footChord, double distance, double& angleDegrees);

// Chord window heights: 21 steps of 5 % from the head (position 0) to the foot (20).
constexpr int ChordPositions = 20;
double ChordHeight(int position);
// "(100 - 5 x position)%"
std::string ChordHeightLabel(int position);
// Page Up (-1) and Page Down (+1); false when already at the end.
bool StepChordHeight(int& position, int step);

// The point a drag at height v changes: every point when the curve is constant (index 0),
// else the point within 0.2 of v. Without one the user is asked to add a point there; the
// drag starts only with the next press, so the answer is false either way.
bool PickAdjustmentPoint(SplineRec& curve, double v, int32_t& index);
// start + (delta / height) x gain, clamped.
double ChordDragValue(double start, double delta, double height, double gain, double lo, double hi);
// The new value at the picked point (index 0: the whole constant curve); false when it is
// the value the point has.
bool MoveAdjustmentPoint(SplineRec& curve, int32_t index, double value);
