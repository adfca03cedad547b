#pragma once
// The unused part of the strip: an outer free polygon (from its first vertex at the far
// right along the lower edge to the profile of the panels placed so far, up the profile and
// back along the upper edge) and the closed cavities left behind the profile. Each placed
// variant is merged into the outer polygon where it touches it; pockets the merge closes
// off become closed cavities.
#include <vector>

#include "nesting/autonest/AutoNestShapes.h"

// A free-space polygon through absolute points (the last repeats the first).
EnvData* NewFreeSpacePolygon(const std::vector<Point2D>& points, const std::vector<intptr_t>& ids);
// The free space of the empty strip for the fabric start setting.
Rotated* NewFreeSpace(AutoReal reach);
// Appends a copy of a shape (no insets, no probes) to a record.
EnvData* CopyToList(const EnvData* shape, Rotated* record, bool freeSpace);
// Merges the placed variant into the outer polygon; the closed cavities it formed are
// returned as records of their own (the caller frees them).
void AutoFinishLeft(Rotated* freeSpace, Rotated* placed, std::vector<Rotated*>& closedCavities,
                    AutoReal reach);
// The outer polygon cut at the vertical line x, keeping the part right of it.
void CopyAndClipLeftData(Rotated* freeSpace, AutoReal x);
// The area of the outer polygon right of x.
AutoReal OuterAreaRightOf(const EnvData* outer, AutoReal x);
// The largest x of the outer polygon's profile vertices (all but the far ones).
AutoReal ProfileMaxX(const EnvData* outer);
