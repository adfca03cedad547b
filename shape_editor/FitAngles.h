#pragma once
// The Angle button of the shaping window: the angle between the current curve and the curve
// joined at its current end, or, with nothing joined there, the direction of the current
// curve. Lines, splines and basis-fit lines only.
#include "core/Curves.h"

// The corner at the current end.
struct CornerAngle {
  Curve* current = nullptr;
  Curve* neighbour = nullptr;
  double chordAngle = 0; // degrees, 180 less the turn from side 1's chord to side 2's
  double deviation = 0;  // dev1 + dev2: what the curved sides add at the corner
};
// False when the current curve has no joined neighbour at its current end or no chord.
bool FindCornerAngle(CornerAngle& corner);
// The corner given the chord angle theta: "selected point" turns the current curve about the
// corner, "other end" moves the corner so both far ends stay. False (with the message when
// no triangle reaches the angle) when nothing changed.
bool SetCornerAngle(const CornerAngle& corner, double thetaDeg, bool otherEnd);

struct EndDirection {
  Curve* current = nullptr;
  double chordAngle = 0; // LineAngleDeg from the current end to the far end
  double deviation = 0;  // of the curve's direction at the current end from its chord
};
bool FindEndDirection(EndDirection& end);
// Turns the far end about the current end so that the chord points at angleDeg.
bool SetEndDirection(const EndDirection& end, double chordAngleDeg);

// The dialogs' run routines (true when the curve was changed).
bool changeAngle();
bool AskEndAngle();

namespace fit {
void AngleClick();
}
