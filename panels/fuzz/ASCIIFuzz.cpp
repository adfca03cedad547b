// Any bytes as a SailMaker ASCII file, through the whole import with its panel building. The
// first byte picks the settings: separation per panel or for the whole file, the clip seam,
// the gap and the diagnostics. The import dialog is confirmed, every other box answered at
// once.

#include <cstdint>
#include <fstream>
#include <string>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefImport.h"
#include "panels/import/ImportASCII.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/import/PltReadingForm.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, [](platform::Form& f) {
    return dynamic_cast<TASCIIDialog*>(&f) ? platform::mrOk : platform::mrCancel;
    fuzztarget::KeepOffScreen(pltReading());
  });
  path = fuzztarget::ScratchFile("asciifuzz", ".DAT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t flags = data[0];
  asciiSeparateShapes.set(flags & 1);
  asciiClipSeam.set((flags & 2) ? 2.5 : 0);
  asciiMaxGap.set((flags & 4) ? 5 : 0.3);
  SetDebugOn(flags & 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  if (ResetFileChecked(path, true)) {
    ImportSailMakerASCII(ImportRequest{path, ".DAT", false});
    CloseTxtFile();
  }
  KillPanelList(NestList);
  KillCurveList(ImportCurves);
  fuzztarget::Settle();
  return 0;
}
