#pragma once
// Which entries of a program's set of the variants table disagree with the programs the list
// flags for each routine.
#include <string>
#include <vector>

#include "sail/ProgramVariants.h"

namespace sailtest {

struct VariantFlagMismatches {
  std::vector<std::string> filledUnflagged; // filled, though the list does not flag the program
  std::vector<std::string> flaggedEmpty;    // flagged for the program, but left empty
};

inline VariantFlagMismatches FlagMismatches(const ProgramVariants& set, uint8_t program) {
  VariantFlagMismatches m;
#define LOFT_ENTRY(group, name, programs)                                                          \
  if (set.group.name && !((programs)&program)) m.filledUnflagged.push_back(#name);                 \
  if (!set.group.name && ((programs)&program)) m.flaggedEmpty.push_back(#name);
#define LOFT_ENGINE(name, signature, programs) LOFT_ENTRY(engine, name, programs)
#define LOFT_DRAWING(name, signature, programs) LOFT_ENTRY(drawing, name, programs)
#define LOFT_REPORTS(name, signature, programs) LOFT_ENTRY(reports, name, programs)
#define LOFT_NEST(name, signature, programs) LOFT_ENTRY(nest, name, programs)
#include "sail/ProgramVariantList.h"
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
#undef LOFT_ENTRY
  return m;
}

} // namespace sailtest
