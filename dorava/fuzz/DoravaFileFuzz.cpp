// Any bytes as a dorava file, through the whole read and, when it reads, the design's
// surface on a grid (every point a number: a design read is one that can be drawn), a write
// of the design again and a read of what was written, which must give the same bytes.
// Every message box is answered at once.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Filing.h"
#include "dorava/DoravaFile.h"
#include "dorava/DoravaModel.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
std::string againPath;

bool Read(const std::string& from) {
  if (!ResetFileChecked(from, false)) return false;
  const bool read = ReadDorava();
  CloseBinFile();
  FileError = 0;
  return read;
}

bool Write(const std::string& to) {
  if (!RewriteFileChecked(to, false)) return false;
  const bool written = WriteDorava();
  CloseBinFile();
  FileError = 0;
  return written;
}

std::string Contents(const std::string& from) {
  std::ifstream f(from, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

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
  if (Read(path)) {
    if (!SurfaceDefined()) abort();
    if (!Write(outPath) || !Read(outPath) || !Write(againPath) ||
        Contents(outPath) != Contents(againPath))
      abort();
  }
  return 0;
}
