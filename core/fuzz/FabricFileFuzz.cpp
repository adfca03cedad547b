// Any bytes as a fabric file: read, checked, and written again. Whatever was read, the
// record must hold what the plot options dialogs allow, so that no job runs for ever or
// sends nothing on a damaged file. Every message box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "platform/ui/Form.h"

namespace {
// The folder of the target's files: TMPDIR, which scripts/fuzz points at a memory file
// system, since every save is flushed to its disk.
std::string Scratch() {
  return std::filesystem::temp_directory_path().string();
}
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook([](platform::Form&) { return platform::mrOk; });
  DefaultPrefs();
  path = Scratch() + "/fabricfuzz-" + std::to_string(getpid()) + ".PST";
  outPath = Scratch() + "/fabricfuzz-out-" + std::to_string(getpid()) + ".PST";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
