#pragma once
// Puts the sail program's versions of the layout engine's shared routines into the sail set
// of the variants table (sail/ProgramVariants.h). Runs once, before the first panel exists.
bool FillSailLayoutVariants();
