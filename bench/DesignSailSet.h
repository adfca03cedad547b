#pragma once
// The whole sail set of the variants table and the sail program's design window record
// installed as the sail program's start-up installs them, for a benchmark of the design
// workspace.
#include "design/DesignProgram.h"
#include "design/SailProgram.h"
#include "design/SailVersions.h"
#include "layout/LayoutVariants.h"
#include "sail/ProgramVariants.h"

namespace benchsail {

inline void InstallSailSet() {
  ProgramVariants set;
  FillSailVersions(set);
  InstallProgramVariants(set);
  LinkLayoutToMouldDialogs();
  DesignShell shell;
  FillSailProgram(shell);
  InstallDesignProgram(shell);
}

} // namespace benchsail
