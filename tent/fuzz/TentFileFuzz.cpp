// Any bytes as a tent file, through the whole read and, when it reads, the tent's surface on
// a grid (every point a number: a tent read is one that can be drawn), a write of the tent
// again and a read of what was written, which must give the same bytes. Every message box
// is answered at once.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Form.h"
#include "tent/TentFile.h"
#include "tent/TentModel.h"
#include "testing/DesignFileIO.h"
#include "testing/FuzzTarget.h"

namespace {
using designfileio::Contents;
using designfileio::ReadWith;
using designfileio::WriteWith;

std::string path;
std::string outPath;
std::string againPath;

bool SurfaceDefined() {
  for (int i = -8; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      Point3D p;
      GetTentSurfacePoint(p, i / 8.0, j / 8.0);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
  return true;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  NewDefaultTent();
  path = fuzztarget::ScratchFile("tentfuzz", ".TNT");
  outPath = fuzztarget::ScratchFile("tentfuzz-out", ".TNT");
  againPath = fuzztarget::ScratchFile("tentfuzz-again", ".TNT");
  return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (ReadWith(path, ReadTentFile)) {
    if (!SurfaceDefined()) abort();
    if (!WriteWith(outPath, WriteTentFile) || !ReadWith(outPath, ReadTentFile) ||
        !WriteWith(againPath, WriteTentFile) || Contents(outPath) != Contents(againPath))
      abort();
  }
  return 0;
}
