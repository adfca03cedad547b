// Any bytes as an HP-GL plot or an .EIN strip file, through the whole import: the parser, the
// run accumulator, the panels by section and pen, and both ways of separating closed shapes.
// The first byte picks the flavour, the units and the switches, so that each path is reached.
// Every message box is answered at once.
#include <cstdint>
#include <string>

#include "core/Panel2D.h"
#include "core/PrefImport.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/import/PltReadingForm.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrOk));
  fuzztarget::KeepOffScreen(pltReading());
  fuzztarget::KeepOffScreen(&hpdisplay());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t flags = data[0];
  uint8_t more = data[1];
  HPSettings = HPImportSettings{};
  HPSettings.flavour = flags % 7;
  HPSettings.units = (flags >> 3) & 3;
  HPSettings.unitsPerMm = 0.5 + (more & 15);
  HPSettings.useSavedUnits = (flags >> 5) & 1;
  HPSettings.oneColourPerPanel = (flags >> 6) & 1;
  HPSettings.ignoreFrame = (flags >> 7) & 1;
  HPSettings.internalCutLines = (more >> 4) & 1;
  HPSettings.cutPen = 1 + ((more >> 5) & 3);
  HPSettings.readerVersion = 1 + ((more >> 6) & 1);
  HPSettings.seamWidth = (more & 0x80) ? 5 : 0;
  importSeparateShapes.set((more >> 2) & 1);
  importMultiColourShapes.set((more >> 3) & 1);
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  bool strips = (flags & 7) == 7;
  if (HPSettings.flavour == HPExtended)
    ReadExtendedHPGLFile(text, "FUZZ.IGL");
  else
    ReadHPGLFile(text, strips ? ".EIN" : ".IGL");
  if (ImportCurves) abort(); // every reader leaves the work list empty
  KillPanelList(NestList);
  fuzztarget::Settle();
  return 0;
}
