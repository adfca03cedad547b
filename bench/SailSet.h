#pragma once
// The sail program's set of the variants table installed as its start-up installs it, with
// the layout engine's versions alone, for a benchmark without the design workspace
// (bench/DesignSailSet.h installs the whole set).
#include "layout/LayoutVariants.h"
#include "sail/ProgramVariants.h"

namespace benchsail {

inline void InstallSailLayoutSet() {
  ProgramVariants set;
  FillSailLayoutVersions(set);
  // The patches' marks live above the layout engine: without them a build lays none.
  set.engine.MarkAllPatchPlies = [] {};
  InstallProgramVariants(set);
  LinkLayoutToMouldDialogs();
}

} // namespace benchsail
