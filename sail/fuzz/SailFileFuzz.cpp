// Any bytes as a sail file, through the whole read and, when it reads, the model's
// preparation and a write of it again. Every message box is answered at once.

#include <cstdint>
#include <string>

#include "core/Filing.h"
#include "platform/ui/Form.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  InitSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  path = fuzztarget::ScratchFile("sailfuzz", ".MAN");
  outPath = fuzztarget::ScratchFile("sailfuzz-out", ".MAN");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  SailFileName = path;
  if (ResetFileChecked(path, false)) {
    bool read = ReadSail();
    CloseBinFile();
    FileError = 0;
    if (read) {
      SailFileName = path;
      PrepareSailModel();
      if (RewriteFileChecked(outPath, false)) {
        WriteSail();
        CloseBinFile();
      }
      FileError = 0;
    }
  }
  return 0;
}
