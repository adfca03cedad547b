// Any bytes as a spinnaker file, through the whole read and, when it reads, the fit of the
// spinnaker read and a write of it again. Every message box is answered at once.

#include <cstdint>
#include <string>

#include "core/Filing.h"
#include "platform/ui/Form.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinModel.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  ResetSpinnaker();
  NewSpinnaker();
  PrepareSpinSplines();
  ScaleSpinnaker();
  path = fuzztarget::ScratchFile("spinfuzz", ".SPN");
  outPath = fuzztarget::ScratchFile("spinfuzz-out", ".SPN");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (ResetFileChecked(path, false)) {
    SpinState.rescaleNeeded = true;
    bool read = ReadSpin();
    CloseBinFile();
    FileError = 0;
    if (read) {
      PrepareSpinSplines();
      ScaleSpinnaker();
      if (RewriteFileChecked(outPath, false)) {
        WriteSpin();
        CloseBinFile();
      }
      FileError = 0;
    }
  }
  return 0;
}
