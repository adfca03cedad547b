// Any bytes as an NTV file, through the whole import. The first byte answers the question
// about origins and switches the diagnostics, whose extra checks read the file differently.
// Every other box is answered at once.

#include <cstdint>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "panels/import/ImportNTV.h"
#include "panels/import/PltReadingForm.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
int originAnswer = platform::mrNo;
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, [](platform::Form&) { return originAnswer; });
  fuzztarget::KeepOffScreen(pltReading());
  path = fuzztarget::ScratchFile("ntvfuzz", ".NTV");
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
  fuzztarget::Settle();
  return 0;
}
