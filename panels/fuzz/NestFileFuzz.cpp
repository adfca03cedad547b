// Any bytes as a native nest file (.PLT), through the open that the nesting window runs
// and, when it opens, a save of the nest again and a second open of what was saved. Every
// message box is answered at once.

#include <cstdint>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "panels/RWPanel.h"
#include "panels/import/PltReadingForm.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrOk));
  fuzztarget::KeepOffScreen(pltReading());
  path = fuzztarget::ScratchFile("nestfuzz", ".PLT");
  outPath = fuzztarget::ScratchFile("nestfuzz-out", ".PLT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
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
  fuzztarget::Settle();
  return 0;
}
