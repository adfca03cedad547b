#pragma once
// Pockets of the free space that the slide passes by: a convex corner of the variant is set
// into a corner of the free space that the slide did not visit, the variant is checked to
// lie inside the free space, and it is walked round inside the pocket, every position
// scored. The same search over all corners of a closed cavity fills closed cavities.
#include "nesting/AutoNestScore.h"
#include "nesting/AutoNestShapes.h"

// True when the variant lies inside the free space's first polygon and clear of every
// other shape of the record (obstacles, or closed cavities that are not its first shape).
bool NewAutoPolygonInPolygon(Rotated* variant, Rotated* freeSpace);
// Tries the marked corners of the free space (only its first shape when asked) with the
// variant; the best position found goes into `best`. True when a corner start succeeded.
bool AutoLeftMostUnclosedCavitys(Rotated* freeSpace, Rotated* variant, bool firstShapeOnly,
                                 bool lastPanel, AutoMinLeft& best, int kind);
