// Any bytes as an NTV file, through the whole import. The first byte answers the question
// about origins and switches the diagnostics, whose extra checks read the file differently.
// Every other box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/import/ImportNTV.h"
#include "platform/ui/Form.h"

namespace {
// The folder of the target's files: TMPDIR, which scripts/fuzz points at a memory file
// system, since every save is flushed to its disk.
std::string Scratch() {
  return std::filesystem::temp_directory_path().string();
}
int originAnswer = platform::mrNo;
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook([](platform::Form&) { return originAnswer; });
  DefaultPrefs();
  path = Scratch() + "/ntvfuzz-" + std::to_string(getpid()) + ".NTV";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  originAnswer = data[0] & 1 ? platform::mrYes : platform::mrNo;
  SetDebugOn(data[0] & 2);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  if (ResetFileChecked(path, true)) {
    ImportNTV(ImportRequest{path, ".NTV", false});
    CloseTxtFile();
  }
  KillPanelList(NestList);
  return 0;
}
