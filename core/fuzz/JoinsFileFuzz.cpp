// Any bytes as the table joins file: read into the list, written again, read back. A file
// that is refused leaves the joins read before it as they were. Every message box is
// answered at once.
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
#include "platform/ui/Form.h"

namespace {
// The folder of the target's files: TMPDIR, which scripts/fuzz points at a memory file
// system, since every save is flushed to its disk.
std::string Scratch() {
  return std::filesystem::temp_directory_path().string();
}
std::string folder;

size_t CountJoins() {
  size_t n = 0;
  for (JoinNode* j = CutList; j != nullptr; j = j->next)
    ++n;
  return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook([](platform::Form&) { return platform::mrOk; });
  folder = Scratch() + "/joinsfuzz-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  SetDataFolderForTest(folder, folder + "/home");
  DefaultPrefs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = folder + "/UNTITLED.CUT";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  KillCutList();
  CutList = new JoinNode{0, 100, 5, nullptr};
  if (!ReadWriteCutListFile(true)) {
    if (CountJoins() != 1 || CutList->JoinPosition != 100) __builtin_trap();
    FileError = 0;
    return 0;
  }
  const size_t read = CountJoins();
  FileError = 0;
  if (ReadWriteCutListFile(false)) {
    KillCutList();
    if (!ReadWriteCutListFile(true) || CountJoins() != read) __builtin_trap();
  }
  FileError = 0;
  KillCutList();
  return 0;
}
