// Any bytes as a sail file, through the whole read and, when it reads, the model's
// preparation and a write of it again. Every message box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/PrefData.h"
#include "platform/ui/Form.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"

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
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  DefaultPrefs();
  InitSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  path = Scratch() + "/sailfuzz-" + std::to_string(getpid()) + ".MAN";
  outPath = Scratch() + "/sailfuzz-out-" + std::to_string(getpid()) + ".MAN";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
