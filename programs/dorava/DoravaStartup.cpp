#include "programs/dorava/Dorava.h"

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "design/SailVersions.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "dorava/DoravaViewProgram.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutForms.h"
#include "layout/RadialForms.h"
#include "programs/design/DesignStartup.h"
#include "sail/DesignModel.h"

namespace {

void ResetLayout() {
  InitPanelLayout();
  // The panels are drawn from the window's own view.
  PanelLayout.mainView = &DesignView.view;
}

// What is the dorava program's own in the design programs' start-up.
DesignProgram DoravaProgram() {
  DesignProgram p;
  p.name = DoravaProgramName;
  p.fillVersions = [](ProgramVariants& set) {
    FillSailVersions(set);
    FillDoravaVersions(set);
  };
  p.links = [] {
    BindDesignModel(&DoravaDesignModel());
    InstallDoravaWindow();
  };
  p.createWindows = [] { InstallLayoutDialogs(&LayoutForms()); };
  p.prepareModel = [] {
    DesignView.zoomState = 0;
    SetDrawClip();
  };
  p.resetModel = ResetLayout;
  // The design itself is left to the window's first show.
  p.finishStart = [] {
    ClearDocStatus(PanelLayout.status);
    ClearDocStatus(DoravaStatus);
  };
  p.maximised = {{WindowAt<&RadDia>, &LayoutDialogsMaximised}};
  p.yorvFollowsDiagnostics = false;
  return p;
}

} // namespace

void DoravaStartup(const std::vector<std::string>& arguments) {
  DesignStartup(DoravaProgram(), arguments);
}

int RunDorava(int argc, char** argv) {
  return RunDesignProgram(DoravaProgram(), argc, argv);
}
