// Any bytes as a fabric file: read, checked, and written again. Whatever was read, the
// record must hold what the plot options dialogs allow, so that no job runs for ever or
// sends nothing on a damaged file. Every message box is answered at once.

#include <cstdint>
#include <string>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefFiles.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrOk));
  path = fuzztarget::ScratchFile("fabricfuzz", ".PST");
  outPath = fuzztarget::ScratchFile("fabricfuzz-out", ".PST");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  DefaultFabric();
  FabricFileName.set(path);
  ReadWriteFabricFile(true);
  const double frame = FrameFactor.get();
  if (!(frame >= 0.01 && frame <= 1) || MoveSpeed.get() < 10 || PenSpeed.get() < 10 ||
      RotarySpeed.get() < 10 || StraightSpeed.get() < 10 || !(PenLift.get() <= 1000) ||
      !(FabricWidth.get() >= 0 && FabricWidth.get() <= 100000) || StopRate.get() > 2)
    __builtin_trap();
  FabricFileName.set(outPath);
  ReadWriteFabricFile(false);
  FileError = 0;
  return 0;
}
