#pragma once
// The tent's "Dimensions" dialog: the three plan corners and the five shape values, edited on
// a working copy that OK copies back.
#include <string>

#include "tent/TentModel.h"

// What the corner fields refuse although each coordinate lies in its range: a corner at the
// pole, where the surface has no direction to take (a radial corner) or the plan collapses to
// a sliver (the top right); empty when T's corners are taken.
std::string TentCornerProblem(const TentRecord& T);

// The Dimensions and plan-lengths dialogs, created once at start and kept.
void CreateTentDimensionDialogs();
// The Dimensions dialog centred on the mouse, as the window's command opens it.
void PlaceTentDimDia();
// True on OK: the tent has been replaced and marked modified; the caller redraws it.
bool RunTentDimDia();
