#pragma once
// The "Plan view lengths" dialog: the tent's three corners rebuilt from the four sides and one
// diagonal of the plan quadrilateral of the pole foot (the origin) and the corners.
#include "tent/TentModel.h"

// In the dialog's order: Top, Left, Right, Bottom, Origin to Top Right.
struct TentPlanLengths {
  double top = 0, left = 0, right = 0, bottom = 0, diagonal = 0;
};
// The lengths of T's plan, each at least 1 (the fields' minimum).
TentPlanLengths TentPlanLengthsOf(const TentRecord& T);
// The corners of the plan with these lengths, top left on the positive y axis and the plan
// turning clockwise from it; false, T untouched, when the lengths make no two triangles.
bool TriangulateTentCorners(const TentPlanLengths& L, TentRecord& T);

// True when new corners were stored in T; "Invalid dimensions" when the lengths did not fit.
bool RunTentTriangDia(TentRecord& T);
