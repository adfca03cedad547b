#pragma once
// The sail program's set of the variants table installed as its start-up installs it: the
// layout engine's versions alone for a benchmark without the design workspace, or the whole
// set.
#include "layout/LayoutVariants.h"
#include "sail/ProgramVariants.h"

namespace benchsail {

inline void InstallSailLayoutSet() {
  ProgramVariants set;
  FillSailLayoutVersions(set);
  InstallProgramVariants(set);
  LinkLayoutToMouldDialogs();
}

} // namespace benchsail
