// Any bytes as the dorava program's problem report, read back as with the diagnostics on:
// the settings, the joins, the dorava, its panel layout and the pattern in turn, then the
// view rebuilt as after opening a dorava.
#include <cstddef>
#include <cstdint>

#include "design/SailVersions.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "dorava/DoravaViewProgram.h"
#include "sail/DesignModel.h"
#include "testing/ReportFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  reportfuzz::Start(
      argc, argv,
      [](ProgramVariants& set) {
        FillSailVersions(set);
        FillDoravaVersions(set);
      },
      [] {
        BindDesignModel(&DoravaDesignModel());
        InstallDoravaWindow();
      },
      [] {
        NewDefaultDorava();
        SetupShape(Dorava);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reportfuzz::ReadInput(data, size);
  return 0;
}
