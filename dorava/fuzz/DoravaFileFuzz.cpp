// Any bytes as a dorava file, through the whole read and, when it reads, the design's
// surface on a grid (every point a number: a design read is one that can be drawn), a write
// of the design again and a read of what was written, which must give the same bytes.
// Every message box is answered at once.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dorava/DoravaFile.h"
#include "dorava/DoravaModel.h"
#include "platform/ui/Form.h"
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
  SetupShape(Dorava);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      Point3D p;
      GetShape(p, i / 8.0, j / 8.0);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
  return true;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  NewDefaultDorava();
  SetupShape(Dorava);
  path = fuzztarget::ScratchFile("doravafuzz", ".PGD");
  outPath = fuzztarget::ScratchFile("doravafuzz-out", ".PGD");
  againPath = fuzztarget::ScratchFile("doravafuzz-again", ".PGD");
  return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (ReadWith(path, ReadDorava)) {
    if (!SurfaceDefined()) abort();
    if (!WriteWith(outPath, WriteDorava) || !ReadWith(outPath, ReadDorava) ||
        !WriteWith(againPath, WriteDorava) || Contents(outPath) != Contents(againPath))
      abort();
  }
  return 0;
}
