#pragma once
// What the libFuzzer targets of the design programs' problem reports share: the program's set
// of the shared routines, its model and its window's description installed as its start-up
// installs them, the diagnostics on (a report is read as the support staff read it), and each
// input read as the report, the documents put back to their defaults after it. Every message
// box is answered at once.
#include <cstddef>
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
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Form.h"
#include "sail/ProgramVariants.h"
#include "testing/FuzzTarget.h"

namespace reportfuzz {

// The program's own documents back to their defaults (its design above all).
inline void (*resetDesign)() = nullptr;

inline void DefaultDocuments() {
  KillAllRegions();
  InitPanelLayout();
  FreePatches();
  KillCutList();
  if (resetDesign) resetDesign();
}

// `fill` fills the program's set, `links` binds its model and installs its window's
// description, `reset` puts its design back to the default.
inline void Start(int* argc, char*** argv, void (*fill)(ProgramVariants&), void (*links)(),
                  void (*reset)()) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel), false);
  ProgramVariants versions;
  fill(versions);
  InstallProgramVariants(versions);
  if (links) links();
  resetDesign = reset;
  const std::string folder = fuzztarget::ScratchFile("reportfuzz");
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
}

inline void ReadInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(BugReportPath(), data, size);
  ReadProblemReport();
  FileError = 0;
  KillDisplayList(&DesignView.view);
  DefaultDocuments();
  fuzztarget::Settle();
}

} // namespace reportfuzz
