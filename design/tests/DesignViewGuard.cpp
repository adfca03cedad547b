// The design view, its 3-D state, the stored views and the layout's panels and curves, as
// every test finds them.
#include "design/DesignView.h"
#include "design/GL.h"
#include "layout/DesignPanel.h"
#include "platform/testing/GlobalGuard.h"
#include "sail/DesignModel.h"
#include "sail/StoredViews.h"

namespace {

[[maybe_unused]] const bool DesignViewGuarded = uitest::GuardGlobalRecord("design view", [] {
  return uitest::RestoreRoutine([layout = Layout, views = DesignViews] {
    KillDisplayList(&DesignView.view);
    DesignView = DesignViewState{};
    View3D = View3DState{};
    DesignViews = views;
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
    PanelLayout = PanelLayoutState{};
    Layout = layout;
    BindDesignModel(nullptr);
    CentredZoomBox = false;
  });
});

} // namespace
