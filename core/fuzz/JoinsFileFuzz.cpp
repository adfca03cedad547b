// Any bytes as the table joins file: read into the list, written again, read back. A file
// that is refused leaves the joins read before it as they were. Every message box is
// answered at once.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefData.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string folder;

size_t CountJoins() {
  size_t n = 0;
  for (JoinNode* j = CutList; j != nullptr; j = j->next)
    ++n;
  return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrOk), false);
  folder = fuzztarget::ScratchFile("joinsfuzz");
  std::filesystem::create_directories(folder);
  SetDataFolderForTest(folder, folder + "/home");
  DefaultPrefs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = folder + "/UNTITLED.CUT";
  fuzztarget::WriteInput(path, data, size);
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
