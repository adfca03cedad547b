// The sail program's whole set of the variants table and its design window's record
// installed, as its start-up installs them, for every design test; a test that installs a set of
// its own puts this one back. Added to what is installed, so that the layout tests' guard may come
// first or after.
#include <gtest/gtest.h>

#include "design/DesignProgram.h"
#include "design/SailProgram.h"
#include "design/SailVersions.h"
#include "sail/ProgramVariants.h"

namespace {

class SailSet final : public ::testing::Environment {
public:
  void SetUp() override {
    ProgramVariants set = InstalledVariants();
    FillSailVersions(set);
    InstallProgramVariants(set);
    DesignShell shell;
    FillSailProgram(shell);
    InstallDesignProgram(shell);
  }
};
[[maybe_unused]] ::testing::Environment* const SailSetUp =
    ::testing::AddGlobalTestEnvironment(new SailSet);

} // namespace
