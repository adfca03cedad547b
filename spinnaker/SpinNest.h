#pragma once
// The spinnaker's designed panels into the nest, and its panel colours dialog's worker,
// reached through the variants table. The spinnaker is modelled as one half: a panel that
// lies on that half only reaches the nest twice, as designed and as its mirror image, and so
// do the clew's patch plies; the colours picture shows both halves, and a click on the
// mirrored half paints the panel it shows.
#include <cstdint>

#include "core/Globals.h"

struct Panel3D;

// The allowance a panel's mirrored copy leaves out when seams lie on one side only (the
// seam the copy shares with the panel): the top row's of a radial head or vertical panel,
// the luff side's of a fan panel or of a radial clew panel of subtype 3; -1 for none. False
// when the kind gets no mirrored copy (cross-cut panels are laid full width).
bool MirroredCopyAllowance(const Panel3D* panel, int& allowance);
void SpinMakeNestList(bool onlyStripKinds, bool generatePatches, uint8_t weave);

// The screen x of the centre line in the colours dialog's picture.
int CentreLineX();
bool SpinRoutine(int32_t operation, IntPoint point, uint32_t& colour);
// A box never crosses the centre line: the point stays on the anchor's side of it.
void SpinColourDiaShape1MouseMove(IntPoint point);

// Window > "Colour Panels": the dialog over the design panels in the picture of the mould
// (made when the view has none); on OK the view is drawn again and the layout is modified.
// False when nothing was applied.
bool SpinColourPanelsCommand();
