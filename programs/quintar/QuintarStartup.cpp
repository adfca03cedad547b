#include "programs/quintar/Quintar.h"

#include "core/PrefDesign.h"
#include "design/DesignWindow.h"
#include "design/SailProgram.h"
#include "design/SailVersions.h"
#include "layout/EyeletDiaForm.h"
#include "layout/InterfaceForms.h"
#include "layout/LayoutForms.h"
#include "layout/LayoutVariants.h"
#include "layout/RadialForms.h"
#include "programs/design/DesignStartup.h"
#include "sail/BattenEditorDia.h"
#include "sail/GirthDia.h"
#include "sail/ShapeDia.h"

namespace {

// What is the sail program's own in the design programs' start-up.
DesignProgram SailProgram() {
  DesignProgram p;
  p.name = "Quintar";
  p.fillVersions = FillSailVersions;
  p.links = [] {
    LinkLayoutToMouldDialogs();
    DesignShell shell;
    FillSailProgram(shell);
    InstallDesignProgram(shell);
  };
  p.createWindows = [] { InstallLayoutDialogs(&LayoutForms()); };
  p.prepareModel = InitDesignProgram;
  // The batten editor, girth and eyelet windows each keep their own byte; the radial,
  // interface and vertical-middle dialogs share one. The shaping window's graphs want the
  // whole screen.
  p.maximised = {
      {WindowAt<&BattenEditorWindow>, &BattenEditorMaximised},
      {WindowAt<&GirthWindow>, &GirthWindowMaximised},
      {WindowAt<&EyeDiaForm>, &EyeletWindowMaximised},
      {WindowAt<&RadDia>, &LayoutDialogsMaximised},
      {WindowAt<&HorizInter>, &LayoutDialogsMaximised},
      {WindowAt<&VertInter>, &LayoutDialogsMaximised},
      {WindowAt<&HorizCrossDia>, &LayoutDialogsMaximised},
      {WindowAt<&VertMidDia>, &LayoutDialogsMaximised},
      {WindowAt<&ShapingWindow>},
  };
  return p;
}

} // namespace

void QuintarStartup(const std::vector<std::string>& arguments) {
  DesignStartup(SailProgram(), arguments);
}

int RunQuintar(int argc, char** argv) {
  return RunDesignProgram(SailProgram(), argc, argv);
}
