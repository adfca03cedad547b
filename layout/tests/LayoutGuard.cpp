// The layout state and the sail's layout records, as every test finds them: panels, groups
// and twist seams a test made, and its eyelet lines, are freed after it.
#include "layout/DesignPanel.h"
#include "layout/EyeletMarks.h"
#include "platform/testing/GlobalGuard.h"
#include "sail/DesignModel.h"

namespace {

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
