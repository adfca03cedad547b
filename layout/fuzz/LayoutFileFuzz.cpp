// Any bytes as the sail program's panel-layout file (.CNF), through the whole read and, when
// it reads, a write of the layout again and a read of what was written (testing/LayoutFuzz.h).

#include <cstddef>
#include <cstdint>

#include "layout/LayoutFile.h"
#include "layout/LayoutVariants.h"
#include "sail/SailModel.h"
#include "testing/LayoutFuzz.h"

namespace {
bool ReadSailLayout() {
  return ReadConfig();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The sail's versions of the layout engine's shared routines, as the sail program's
  // start-up installs them.
  layoutfuzz::Start(
      argc, argv, FillSailLayoutVersions,
      [] {
        InitSailCurves();
        NewDefaultSail();
        PrepareSailModel();
      },
      ReadSailLayout, ".CNF");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  layoutfuzz::ReadInput(data, size);
  return 0;
}
