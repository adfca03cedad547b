// Any bytes as the problem report, read back as with the diagnostics on: the settings, the
// joins, the sail, the panel layout, the patches and the pattern in turn, then the view
// rebuilt as after opening a sail. Every message box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/ProblemReport.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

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
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  const char* tmp = std::getenv("TMPDIR");
  folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/reportfuzz-" + std::to_string(getpid());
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
  std::ofstream(BugReportPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ReadProblemReport();
  FileError = 0;
  KillDisplayList(&DesignView.view);
  DefaultDocuments();
  return 0;
}
