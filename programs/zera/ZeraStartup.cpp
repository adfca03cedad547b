#include "programs/zera/Zera.h"

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "design/SailVersions.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutForms.h"
#include "layout/RadialForms.h"
#include "programs/design/DesignStartup.h"
#include "sail/DesignModel.h"
#include "tent/TentDimensions.h"
#include "tent/TentModel.h"
#include "tent/TentPanels.h"
#include "tent/TentViewProgram.h"

namespace {

void ResetLayout() {
  InitPanelLayout();
  // The panels are drawn from the window's own view.
  PanelLayout.mainView = &DesignView.view;
}

// What is the tent program's own in the design programs' start-up.
DesignProgram ZeraProgram() {
  DesignProgram p;
  p.name = TentProgramName;
  p.fillVersions = [](ProgramVariants& set) {
    FillSailVersions(set);
    FillZeraVersions(set);
  };
  p.links = [] {
    BindDesignModel(&TentDesignModel());
    InstallTentWindow();
  };
  p.createWindows = [] {
    InstallLayoutDialogs(&LayoutForms());
    CreateTentDimensionDialogs();
  };
  p.prepareModel = [] {
    DesignView.zoomState = 0;
    SetDrawClip();
  };
  p.resetModel = ResetLayout;
  // The tent itself is left to the window's first show.
  p.finishStart = [] {
    ClearDocStatus(PanelLayout.status);
    ClearDocStatus(TentStatus);
  };
  p.maximised = {{WindowAt<&RadDia>, &LayoutDialogsMaximised}};
  p.yorvFollowsDiagnostics = false;
  return p;
}

} // namespace

void ZeraStartup(const std::vector<std::string>& arguments) {
  DesignStartup(ZeraProgram(), arguments);
}

int RunZera(int argc, char** argv) {
  return RunDesignProgram(ZeraProgram(), argc, argv);
}
