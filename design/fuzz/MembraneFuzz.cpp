// Any bytes as a fibre-layout file, through the read and, when it reads, the sampling of
// every line and path, the marks on a sail's panels and a write of it again. Every message
// box is answered at once.
#include <QApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/Filing.h"
#include "core/PrefData.h"
#include "design/fibre/Membranes.h"
#include "platform/ui/Form.h"

namespace {
std::string path;
std::string outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  DefaultPrefs();
  path = "/tmp/membranefuzz-" + std::to_string(getpid()) + ".MEM";
  outPath = "/tmp/membranefuzz-out-" + std::to_string(getpid()) + ".MEM";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto layout = std::make_unique<MembraneLayout>();
  if (ResetFileChecked(path, false)) {
    const bool read = ReadMembranes(*layout);
    CloseBinFile();
    FileError = 0;
    if (read) {
      SetMembraneEnds(*layout);
      for (int32_t i = 0; i < layout->count; ++i)
        ForEachMembranePath(layout->membranes[i], MembraneDrawSamples,
                            [](const std::vector<Point2D>&, int, int) {});
      LayMembraneMarks(*layout);
      if (RewriteFileChecked(outPath, false)) {
        WriteMembranes(*layout);
        CloseBinFile();
      }
      FileError = 0;
    }
  }
  return 0;
}
