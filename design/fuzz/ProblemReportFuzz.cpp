// Any bytes as the problem report, read back as with the diagnostics on: the settings, the
// joins, the sail, the panel layout, the patches and the pattern in turn, then the view
// rebuilt as after opening a sail. Every message box is answered at once.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/ProblemReport.h"
#include "design/SailVersions.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Form.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "testing/FuzzTarget.h"

namespace {
std::string folder;

void DefaultDocuments() {
  KillAllRegions();
  InitPanelLayout();
  FreePatches();
  KillCutList();
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  RecalcSailShape();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel), false);
  // The sail's versions of the shared routines, as the sail program's start-up installs them.
  ProgramVariants versions;
  FillSailVersions(versions);
  InstallProgramVariants(versions);
  folder = fuzztarget::ScratchFile("reportfuzz");
  std::filesystem::create_directories(folder);
  SetDataFolderForTest(folder, folder);
  SetDebugOn(true);
  DefaultPrefs();
  DefaultDocuments();
  InitDesignView(nullptr);
  DesignView.clientWidth = DesignView.clientHeight = 402;
  DesignView.shape1.bounds = IntRect{0, 0, 402, 402};
  SetDrawClip();
  DesignView.visible = DesignView.ready = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(BugReportPath(), data, size);
  ReadProblemReport();
  FileError = 0;
  KillDisplayList(&DesignView.view);
  DefaultDocuments();
  fuzztarget::Settle();
  return 0;
}
