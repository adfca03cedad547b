// Any bytes as a panel-layout file, through the whole read and, when it reads, a write of the
// layout again and a read of what was written, which must give the same bytes. Every message
// box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Filing.h"
#include "core/PrefData.h"
#include "layout/LayoutFile.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"

namespace {
// The folder of the target's files: TMPDIR, which scripts/fuzz points at a memory file
// system, since every save is flushed to its disk.
std::string Scratch() {
  return std::filesystem::temp_directory_path().string();
}
std::string path;
std::string outPath;
std::string againPath;

bool Read(const std::string& from) {
  if (!ResetFileChecked(from, false)) return false;
  const bool read = ReadConfig();
  CloseBinFile();
  FileError = 0;
  return read;
}

bool Write(const std::string& to) {
  if (!RewriteFileChecked(to, false)) return false;
  WriteConfig();
  CloseBinFile();
  const bool written = FileError == 0;
  FileError = 0;
  return written;
}

std::string Contents(const std::string& from) {
  std::ifstream f(from, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  DefaultPrefs();
  InitSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  const std::string id = std::to_string(getpid());
  path = Scratch() + "/layoutfuzz-" + id + ".CNF";
  outPath = Scratch() + "/layoutfuzz-out-" + id + ".CNF";
  againPath = Scratch() + "/layoutfuzz-again-" + id + ".CNF";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (Read(path) && Write(outPath)) {
    // What the program wrote it reads again, to the same layout.
    if (!Read(outPath) || !Write(againPath) || Contents(outPath) != Contents(againPath)) abort();
  }
  return 0;
}
