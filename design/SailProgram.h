#pragma once
// The sail program's design window as the shared design window takes it: the sail, its panel
// layout, the patches and the pattern with the nests, membranes and triangulation in the
// order the close asks for them; the seven menus and the drawing area's pop-up menu; the
// sail's view routines (its mould lines, grid and render surface, the rotation offset by the
// luff and sheeting angles).
#include "design/DesignProgram.h"

void FillSailProgram(DesignShell& shell);
