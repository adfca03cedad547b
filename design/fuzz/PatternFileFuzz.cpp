// Any bytes as a pattern file, through the read and, when it reads, the whole rebuild on a
// sail of five stacked panels (strips, splits from the stored ends, fills, numbering,
// colours) and a write of it again. Every message box is answered at once.

#include <cstdint>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternFile.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;

// Five cross-cut panels 3 m wide and 1 m high, stacked: the outline climbs the left side
// and descends the right, with the keys of the base, the far end and the seam ends.
void FiveStackedPanels() {
  NewBoundary(Pattern.sailOutline);
  PatternBoundary* o = Pattern.sailOutline;
  AddBoundaryPoint(o, {3000, 0}, 1, 0, 2);
  AddBoundaryPoint(o, {0, 0}, 1, 0, 1);
  for (int i = 2; i <= 5; ++i)
    AddBoundaryPoint(o, {0, (i - 1) * 1000.0}, 1, 0, -i);
  AddBoundaryPoint(o, {0, 5000}, 1, 0, 3);
  AddBoundaryPoint(o, {3000, 5000}, 1, 0, 4);
  for (int i = 5; i >= 2; --i)
    AddBoundaryPoint(o, {3000, (i - 1) * 1000.0}, 1, 0, -(i + 1000));
  for (int i = 0; i < 5; ++i) {
    Panel2D* panel = NewPanel2D();
    panel->next = Pattern.crossCutPanels;
    Pattern.crossCutPanels = panel;
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  FiveStackedPanels();
  path = fuzztarget::ScratchFile("patternfuzz", ".PTN");
  outPath = fuzztarget::ScratchFile("patternfuzz-out", ".PTN");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (ResetFileChecked(path, false)) {
    const bool read = ReadPattern();
    CloseBinFile();
    FileError = 0;
    if (read && Pattern.regions) {
      RebuildAll();
      if (RewriteFileChecked(outPath, false)) {
        WritePattern();
        CloseBinFile();
      }
    }
  }
  FileError = 0;
  KillAllRegions();
  return 0;
}
