// Any bytes as a DXF drawing, through the whole import: reading, inserts, the stand-in
// curves, separation into panels. The first byte picks the import settings, so that each
// path of the separation is reached. Every message box is answered at once.
#include <cstdint>
#include <string_view>

#include "core/Panel2D.h"
#include "core/PrefImport.h"
#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/PltReadingForm.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  fuzztarget::KeepOffScreen(pltReading());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t flags = data[0];
  importSeparateShapes.set(flags & 1);
  importMultiColourShapes.set((flags >> 1) & 1);
  DXFUnits.set((flags >> 2) & 1);
  importClipSeam.set((flags & 8) ? 2.5 : 0);
  dxfUseSmoothAngle.set((flags >> 4) & 1);
  dxfTextAsPanelName.set((flags >> 5) & 1);
  importNameFromFile.set((flags >> 6) & 1);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ReadDXFDrawing(text, "FUZZ.DXF", false);
  KillPanelList(NestList);
  KillCurveList(ImportCurves);
  // Each read starts its own layer list; emptied here, the input leaves nothing behind.
  ClearDXFLayers();
  fuzztarget::Settle();
  return 0;
}
