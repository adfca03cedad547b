/*
 * Holds the one set of routine versions that calls go through, and builds the table that names
 * each replaceable routine with its group and programs.
 */
#include "sail/ProgramVariants.h"

#include <string>

#include "core/Messages.h"

namespace {

// Built on first use, so even a call during static initialization finds a set.
ProgramVariants& Installed() {
  static ProgramVariants installed;
  return installed;
}

} // namespace

ProgramVariants InstallProgramVariants(const ProgramVariants& set) {
  // Copied before the overwrite, so a caller can later reinstall it.
  ProgramVariants old = Installed();
  Installed() = set;
  return old;
}

const ProgramVariants& InstalledVariants() {
  return Installed();
}

void ReportUnboundVariant(const char* name) {
  ShowMsg(std::string("0 in ") + name);
}

#define LOFT_ENGINE(name, signature, programs) {#name, "engine", programs},
#define LOFT_DRAWING(name, signature, programs) {#name, "drawing", programs},
#define LOFT_REPORTS(name, signature, programs) {#name, "reports", programs},
#define LOFT_NEST(name, signature, programs) {#name, "nest", programs},
const VariantRoutine VariantRoutines[] = {
#include "sail/ProgramVariantList.h"
};
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
const int VariantRoutineCount = sizeof(VariantRoutines) / sizeof(VariantRoutines[0]);
