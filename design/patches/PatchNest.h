#pragma once
// The patch plies into the nest: each ply of a corner becomes a nest panel (a fan ply one
// panel per piece) appended to the nest list after the design panels.
#include <cstdint>

#include "design/patches/Patches.h"

struct Panel2D;
struct PlyOutline;

// The nest panel of one ply (plyIndex 0-based), appended after lastPanel, numbered plyNumber
// and named by the label, turned onto its cloth by (c, s), which are returned; `previous`
// and `previousOutline` are ply 1's panel and outline, or nil. Nil for a radial ply (it
// reaches the nest as a design panel), for a tack or clew ply while the foot curve is empty,
// and when nothing could be built.
Panel2D* PatchPlyToNest(PatchRec* rec, Panel2D*& lastPanel, int plyIndex, int& drawingOrder,
                        double scale, int plyNumber, char label, uint8_t weave, PlyOutline& made,
                        Panel2D* previous, const PlyOutline* previousOutline, double& c, double& s);
// The nest panels of one corner's plies, ply 1 first, named by the label; mirrored, each
// gets both mirror flags and a rotation of 180 degrees (the corner's mirror image).
void PatchesToNest(PatchRec* rec, Panel2D*& lastPanel, int& drawingOrder, bool mirrored,
                   uint8_t weave, char label);
// Puts the patches' routines into the step into the nest.
bool FillPatchNestLink();
