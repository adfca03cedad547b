#pragma once
// Pockets of the free space that the slide passes by: a convex corner of the variant is set
// into a corner of the free space that the slide did not visit, the variant is checked to
// lie inside the free space, and it is walked round inside the pocket, every position
// scored. The same search over all corners of a closed cavity fills closed cavities.
#include "nesting/autonest/AutoNestScore.h"
#include "nesting/autonest/AutoNestShapes.h"
#include "nesting/autonest/AutoNestSlide.h"

// True when the variant lies inside the free space's first polygon and clear of every
// other shape of the record (obstacles, or closed cavities that are not its first shape).
bool NewAutoPolygonInPolygon(Rotated* variant, Rotated* freeSpace);
// Tries the marked corners of the free space (only its first shape when asked) with the
// variant; the best position found goes into `best`. True when a corner start succeeded.
bool AutoLeftMostUnclosedCavitys(Rotated* freeSpace, Rotated* variant, bool firstShapeOnly,
                                 bool lastPanel, AutoMinLeft& best, int kind);
// Puts vertex j of the variant's shape m on vertex v of the free-space shape f and slides
// along v's edge until the variant lies inside the free space; that position is scored and
// the state set to walk on from it. Where one of the nearest contacts leads straight back
// the variant is hemmed in: it stops at them, scored when inside. False when no position
// inside was found along the edge.
bool TestStartRightIsNode(Rotated* freeSpace, const FixedSide& fixed, EnvData* f, int v,
                          Rotated* variant, EnvData* m, int j, bool lastPanel, CompactState& state,
                          AutoMinLeft& best, int kind);
// Walks the variant round inside the pocket from a corner start, scoring every position.
// False when the walk left the free space.
bool AutoCompactCavity(Rotated* freeSpace, const FixedSide& fixed, Rotated* variant,
                       CompactState& state, bool lastPanel, AutoMinLeft& best, int kind);
