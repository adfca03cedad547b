// Any bytes as the spinnaker program's problem report, read back as with the diagnostics on:
// the settings, the joins, the spinnaker, its panel layout and its patches in turn, then the
// view rebuilt as after opening a spinnaker.
#include <cstddef>
#include <cstdint>

#include "design/SailVersions.h"
#include "sail/DesignModel.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/CorvellViewProgram.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinModel.h"
#include "testing/ReportFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  reportfuzz::Start(
      argc, argv,
      [](ProgramVariants& set) {
        FillSailVersions(set);
        FillCorvellLayoutVersions(set);
        FillCorvellReportVersions(set);
        FillCorvellDesignVersions(set);
      },
      [] {
        BindDesignModel(&SpinnakerDesignModel());
        InstallCorvellWindow();
      },
      [] {
        ResetSpinnaker();
        NewSpinnaker();
        PrepareSpinSplines();
        ScaleSpinnaker();
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reportfuzz::ReadInput(data, size);
  return 0;
}
