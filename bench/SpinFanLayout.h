#pragma once
// The spinnaker program's whole set of the variants table installed over the sail's, its
// model bound with the default spinnaker and its fan-cut layout (code 15) built with every
// dialog answered OK unchanged, for the life of a benchmark; the sail's set, model and
// layout back after.
#include "bench/AcceptAllDialogs.h"
#include "design/SailVersions.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"
#include "spinnaker/tests/SpinTestUtil.h"

namespace benchspin {

class SpinFanLayout {
public:
  SpinFanLayout() : layout_(Layout) {
    ProgramVariants set;
    FillSailVersions(set);
    FillCorvellLayoutVersions(set);
    FillCorvellDesignVersions(set);
    FillCorvellReportVersions(set);
    old_ = InstallProgramVariants(set);
    model_ = BindDesignModel(&SpinnakerDesignModel());
    spintest::NewFittedSpinnaker();
    dialogs_ = InstallLayoutDialogs(&accept_);
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = NoLayoutCode;
    BuildSpinLayout(15);
  }
  ~SpinFanLayout() {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    InstallLayoutDialogs(dialogs_);
    BindDesignModel(model_);
    Layout = layout_;
    InstallProgramVariants(old_);
  }
  SpinFanLayout(const SpinFanLayout&) = delete;
  SpinFanLayout& operator=(const SpinFanLayout&) = delete;

private:
  LayoutState layout_;
  ProgramVariants old_;
  DesignModel* model_ = nullptr;
  benchdialogs::AcceptAll accept_;
  LayoutDialogs* dialogs_ = nullptr;
  spintest::ScriptedSpinDialogs spin_;
};

} // namespace benchspin
