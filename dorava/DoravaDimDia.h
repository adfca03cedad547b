#pragma once
// The "Dorava" dialog (the four dimensions of a dorava gore) and its "Plan" dialog (the gore's
// size by its plan side). Both work on a copy of the whole design; OK copies it back.
#include <string>

#include "dorava/DoravaModel.h"

// The copy the dorava dialog edits: the design as it stands, made a gore when it was not.
DoravaRecord DoravaDimCopy(const DoravaRecord& design);
// OK's rule: a high apex shorter than the low one is refused with this message; empty when
// the apexes are in order (equal lengths are).
std::string DoravaApexProblem(const DoravaRecord& R);
// What the leg-angle field refuses although it lies in the field's range; empty when the
// angle is taken.
std::string DoravaLegAngleProblem(double legAngle);

// The plan length of the edge from the apex point to the tack corner. A leg angle past 180
// leans that edge back over the luff: its plan length is still the distance, never negative.
double DoravaPlanSide(const DoravaRecord& R);
// The longest plan side the field takes: the one that brings the longer apex to the apex
// fields' limit, so that a scaled design stays one the dialogs and the file take.
double DoravaPlanSideMax(const DoravaRecord& R);
// R scaled so that its plan side is `planSide`: both apex lengths in proportion, the leg
// angle and the height as they were.
void SetDoravaPlanSide(DoravaRecord& R, double planSide);

// True on OK: the design has been replaced (a changed field marks the panel layout
// modified). The caller erases the panels, sets the shape up and redraws.
bool ShowDoravaDimensions();
// True on OK: R's apex lengths were scaled.
bool ShowPlanSide(DoravaRecord& R);
