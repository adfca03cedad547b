#pragma once
// The sail program's set of the variants table (sail/ProgramVariants.h): each entry filled
// with the sail's version of the routine. A design program's start-up fills its own set from
// this one, puts its versions in place of the sail's, and installs it before any window
// exists.
struct ProgramVariants;

// The entries whose sail versions live in the design workspace: the patches and the panel
// colours dialog.
void FillSailDesignVersions(ProgramVariants& set);
// The whole sail set: the layout engine's entries (layout/LayoutVariants.h) and the design
// workspace's.
void FillSailVersions(ProgramVariants& set);
