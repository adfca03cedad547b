// Any bytes as the dorava program's panel-layout file (.PCN), through its reader (the shared
// one, taking the hypar's negated lower-half seams) and, when it reads, a write of the layout
// again and a read of what was written (testing/LayoutFuzz.h).

#include <cstddef>
#include <cstdint>

#include "design/SailVersions.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "sail/DesignModel.h"
#include "testing/LayoutFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  layoutfuzz::Start(
      argc, argv,
      [](ProgramVariants& set) {
        FillSailVersions(set);
        FillDoravaVersions(set);
      },
      [] {
        BindDesignModel(&DoravaDesignModel());
        NewDefaultDorava();
        SetupShape(Dorava);
      },
      ReadDoravaLayout, ".PCN");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  layoutfuzz::ReadInput(data, size);
  return 0;
}
