// Any bytes as the tent program's panel-layout file (.TCN), through its reader (the shared
// one, taking the corner seams' negated luff fractions) and, when it reads, a write of the
// layout again and a read of what was written (testing/LayoutFuzz.h).

#include <cstddef>
#include <cstdint>

#include "design/SailVersions.h"
#include "sail/DesignModel.h"
#include "tent/TentLayoutDocument.h"
#include "tent/TentModel.h"
#include "tent/TentPanels.h"
#include "testing/LayoutFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  layoutfuzz::Start(
      argc, argv,
      [](ProgramVariants& set) {
        FillSailVersions(set);
        FillZeraVersions(set);
      },
      [] {
        BindDesignModel(&TentDesignModel());
        NewDefaultTent();
      },
      ReadTentLayout, ".TCN");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  layoutfuzz::ReadInput(data, size);
  return 0;
}
