#include "programs/corvell/Corvell.h"

#include "core/PrefDesign.h"
#include "core/PrefFiles.h"
#include "design/DesignView.h"
#include "design/SailVersions.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutForms.h"
#include "layout/RadialForms.h"
#include "programs/design/DesignStartup.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/CorvellViewProgram.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinDocument.h"
#include "spinnaker/SpinLayoutForms.h"
#include "spinnaker/SpinModel.h"

namespace {

void ResetModel() {
  ResetSpinnaker();
  SpinState.rescaleNeeded = false;
  InitPanelLayout();
  // The panels are drawn from the window's own view.
  PanelLayout.mainView = &DesignView.view;
}

// What is the spinnaker program's own in the design programs' start-up.
DesignProgram CorvellProgram() {
  DesignProgram p;
  p.name = CorvellProgramName;
  p.fillVersions = [](ProgramVariants& set) {
    FillSailVersions(set);
    FillCorvellLayoutVersions(set);
    FillCorvellReportVersions(set);
    FillCorvellDesignVersions(set);
  };
  p.links = [] {
    BindDesignModel(&SpinnakerDesignModel());
    InstallCorvellWindow();
  };
  // The spinnaker's layout forms, and the shared layout dialogs its builders reach.
  p.createWindows = [] {
    InstallSpinLayoutForms();
    InstallLayoutDialogs(&LayoutForms());
  };
  p.prepareModel = [] {
    DesignView.zoomState = 0;
    SetDrawClip();
  };
  p.resetModel = ResetModel;
  // The spinnaker itself is left to the window's first show.
  p.finishStart = [] {
    ClearDocStatus(PanelLayout.status);
    ClearDocStatus(Patches.status);
    ClearDocStatus(SpinState.docStatus);
    SpinFileName = DocPathSlot(SpinPathKind).get();
  };
  p.maximised = {{WindowAt<&RadDia>, &LayoutDialogsMaximised},
                 {WindowAt<&VertMidDia>, &LayoutDialogsMaximised}};
  return p;
}

} // namespace

void CorvellStartup(const std::vector<std::string>& arguments) {
  DesignStartup(CorvellProgram(), arguments);
}

int RunCorvell(int argc, char** argv) {
  return RunDesignProgram(CorvellProgram(), argc, argv);
}
