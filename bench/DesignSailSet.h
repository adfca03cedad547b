#pragma once
// The whole sail set of the variants table installed as the sail program's start-up
// installs it, for a benchmark of the design workspace.
#include "design/SailVersions.h"
#include "layout/LayoutVariants.h"
#include "sail/ProgramVariants.h"

namespace benchsail {

inline void InstallSailSet() {
  ProgramVariants set;
  FillSailVersions(set);
  InstallProgramVariants(set);
  LinkLayoutToMouldDialogs();
}

} // namespace benchsail
