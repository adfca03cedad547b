// Any bytes as a fibre-layout file, through the read and, when it reads, the sampling of
// every line and path, the marks on a sail's panels and a write of it again. Every message
// box is answered at once.

#include <cstdint>
#include <string>

#include "core/Filing.h"
#include "design/fibre/Membranes.h"
#include "panels/import/PltReadingForm.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
// Kept over the inputs, as the program keeps its one layout: a read that succeeds replaces
// it whole, and after one that fails it is not used.
MembraneLayout layout;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  fuzztarget::KeepOffScreen(pltReading());
  path = fuzztarget::ScratchFile("membranefuzz", ".MEM");
  outPath = fuzztarget::ScratchFile("membranefuzz-out", ".MEM");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (ResetFileChecked(path, false)) {
    const bool read = ReadMembranes(layout);
    CloseBinFile();
    FileError = 0;
    if (read) {
      SetMembraneEnds(layout);
      for (int32_t i = 0; i < layout.count; ++i)
        ForEachMembranePath(layout.membranes[i], MembraneDrawSamples,
                            [](const std::vector<Point2D>&, int, int) {});
      LayMembraneMarks(layout);
      if (RewriteFileChecked(outPath, false)) {
        WriteMembranes(layout);
        CloseBinFile();
      }
      FileError = 0;
    }
  }
  fuzztarget::Settle();
  return 0;
}
