// Any bytes as the tent program's problem report, read back as with the diagnostics on: the
// settings, the joins, the tent, its panel layout and the pattern in turn, then the view
// rebuilt as after opening a tent.
#include <cstddef>
#include <cstdint>

#include "design/SailVersions.h"
#include "sail/DesignModel.h"
#include "tent/TentModel.h"
#include "tent/TentPanels.h"
#include "tent/TentViewProgram.h"
#include "testing/ReportFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  reportfuzz::Start(
      argc, argv,
      [](ProgramVariants& set) {
        FillSailVersions(set);
        FillZeraVersions(set);
      },
      [] {
        BindDesignModel(&TentDesignModel());
        InstallTentWindow();
      },
      NewDefaultTent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reportfuzz::ReadInput(data, size);
  return 0;
}
