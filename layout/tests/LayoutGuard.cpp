// The layout state and the sail's layout records, as every test finds them: panels, groups
// and twist seams a test made, and its eyelet lines, are freed after it.
#include <gtest/gtest.h>

#include "layout/DesignPanel.h"
#include "layout/EyeletMarks.h"
#include "layout/LayoutVariants.h"
#include "platform/testing/GlobalGuard.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

// The sail program's layout versions in the installed set and the mould dialogs' links, as
// its start-up puts them; a test that installs a set of its own puts this one back. Added to
// what is installed, so that the design tests' fuller set may come first or after. The
// patches' marks live above the layout engine: without them a build lays none.
class SailLayoutSet final : public ::testing::Environment {
public:
  void SetUp() override {
    ProgramVariants set = InstalledVariants();
    FillSailLayoutVersions(set);
    if (!set.engine.MarkAllPatchPlies) set.engine.MarkAllPatchPlies = [] {};
    InstallProgramVariants(set);
    LinkLayoutToMouldDialogs();
  }
};
[[maybe_unused]] ::testing::Environment* const SailLayoutSetUp =
    ::testing::AddGlobalTestEnvironment(new SailLayoutSet);

[[maybe_unused]] const bool LayoutGuarded = uitest::GuardGlobalRecord("panel layout", [] {
  return uitest::RestoreRoutine([layout = Layout] {
    FreeAllEyeletPoints(EyeletLines);
    EyeletLines.count = 0;
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
    PanelLayout = PanelLayoutState{};
    Layout = layout;
    BindDesignModel(nullptr);
  });
});

} // namespace
