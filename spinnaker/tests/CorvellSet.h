#pragma once
// The spinnaker program's set of the variants table installed as its start-up will install
// it (the sail's set with the spinnaker's versions in their place), the spinnaker model bound
// and the default spinnaker made, for the life of a test; the set and the layout state put
// back after (the spinnaker guard rebinds the sail model).
#include "design/SailVersions.h"
#include "layout/DesignPanel.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/tests/SpinTestUtil.h"

namespace spintest {

class CorvellSet {
public:
  CorvellSet() : layout_(Layout) {
    ProgramVariants set = InstalledVariants();
    FillSailVersions(set);
    FillCorvellLayoutVersions(set);
    FillCorvellReportVersions(set);
    FillCorvellDesignVersions(set);
    old_ = InstallProgramVariants(set);
    BindDesignModel(&SpinnakerDesignModel());
    NewFittedSpinnaker();
  }
  ~CorvellSet() {
    DisposeAllPanels();
    FreePanelGroups();
    PanelLayout = PanelLayoutState{};
    Layout = layout_;
    InstallProgramVariants(old_);
  }
  CorvellSet(const CorvellSet&) = delete;
  CorvellSet& operator=(const CorvellSet&) = delete;

private:
  LayoutState layout_;
  ProgramVariants old_;
};

} // namespace spintest
