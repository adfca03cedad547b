// Any bytes as a Verarov cutting file, through the whole import: the line records, the run
// accumulator and the separation into panels. The first byte picks the units and the
// switches. Every message box is answered at once.
#include <cstdint>
#include <string>

#include "core/Panel2D.h"
#include "panels/import/ImportVerarov.h"
#include "panels/import/PltReadingForm.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrOk));
  fuzztarget::KeepOffScreen(pltReading());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t flags = data[0];
  VerarovSettings = VerarovImportSettings{};
  VerarovSettings.units = flags % 2;
  VerarovSettings.separateShapes = (flags >> 2) & 1;
  VerarovSettings.clipSeam = (flags & 8) ? 2.5 : 0;
  VerarovSettings.maxGap = (flags & 16) ? 1 : 0.1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  ReadVerarovText(text);
  if (ImportCurves) abort(); // the reader leaves the work list empty
  KillPanelList(NestList);
  fuzztarget::Settle();
  return 0;
}
