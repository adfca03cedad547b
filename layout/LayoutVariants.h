#pragma once
// The sail program's versions of the layout engine's shared routines, for a program's set of
// the variants table (sail/ProgramVariants.h); design/SailVersions.h fills the rest.
struct ProgramVariants;

// Puts the sail's versions of the layout engine's, drawing, report and nest routines into
// the set.
void FillSailLayoutVersions(ProgramVariants& set);
// The mould dialogs' two diagnostics (the round edge and the chord panel) drawn by the layout
// engine: a link up the folder order, put in place by the start-up.
void LinkLayoutToMouldDialogs();
