// Any bytes as a native nest file (.PLT), through the open that the nesting window runs
// and, when it opens, a save of the nest again and a second open of what was saved. Every
// message box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/RWPanel.h"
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
  path = Scratch() + "/nestfuzz-" + std::to_string(getpid()) + ".PLT";
  outPath = Scratch() + "/nestfuzz-out-" + std::to_string(getpid()) + ".PLT";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (OpenNestingFile(path, false)) {
    FileReading = false;
    if (RewriteFileChecked(outPath, false)) {
      WriteNestingFile();
      CloseBinFile();
    }
    // What this program saved it opens again.
    if (FileError == 0 && !OpenNestingFile(outPath, false)) __builtin_trap();
  }
  FileError = 0;
  KillPanelList(NestList);
  return 0;
}
