#include "sail/ProgramVariants.h"

#include <optional>
#include <string>

#include "core/Messages.h"

namespace {

// Until a program installs a set, the sail set is the one reached, as it stands.
std::optional<ProgramVariants> installed;

} // namespace

ProgramVariants& SailProgramVariants() {
  static ProgramVariants sail;
  return sail;
}

ProgramVariants InstallProgramVariants(const ProgramVariants& set) {
  ProgramVariants old = InstalledVariants();
  installed = set;
  return old;
}

const ProgramVariants& InstalledVariants() {
  return installed ? *installed : SailProgramVariants();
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
