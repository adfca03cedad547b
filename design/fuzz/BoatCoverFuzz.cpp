// Any bytes as a boat-cover file, through the read and, when it reads, the layout, the
// picture, the nest panel and a write of it again. Every message box is answered at once.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "design/boatcover/BoatCover.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  path = fuzztarget::ScratchFile("coverfuzz", ".BTC");
  outPath = fuzztarget::ScratchFile("coverfuzz-out", ".BTC");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  auto doc = std::make_unique<CoverDoc>();
  if (ResetFileChecked(path, false)) {
    const bool read = ReadCover(*doc);
    CloseBinFile();
    FileError = 0;
    if (read) {
      CoverWindowState window;
      window.view = ComputeCoverView(*doc, 400, 300);
      // Made once: the drawing sets the pen and brush it draws with and fills the whole
      // canvas first, as it does for the second mode of each input. A canvas made for every
      // input, its image mapped afresh and filled, was a third of the target's time.
      static platform::Canvas canvas(400, 300);
      for (int mode : {CoverEditMode, CoverCornerMode}) {
        window.mode = mode;
        DrawCover(canvas, *doc, window);
      }
      MakeCoverNestPanel(*doc, window.view);
      KillPanelList(NestList);
      if (RewriteFileChecked(outPath, false)) {
        WriteCover(*doc);
        CloseBinFile();
      }
      FileError = 0;
    }
  }
  return 0;
}
