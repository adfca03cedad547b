// Any bytes as a panel-layout file, through the whole read and, when it reads, a write of the
// layout again and a read of what was written, which must give the same bytes (once the read's
// one correction on purpose is made). Every message box is answered at once.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/Filing.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutVariants.h"
#include "platform/ui/Form.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;
std::string againPath;

bool Read(const std::string& from) {
  if (!ResetFileChecked(from, false)) return false;
  const bool read = ReadConfig();
  CloseBinFile();
  FileError = 0;
  return read;
}

bool Write(const std::string& to) {
  if (!RewriteFileChecked(to, false)) return false;
  WriteConfig();
  CloseBinFile();
  const bool written = FileError == 0;
  FileError = 0;
  return written;
}

std::string Contents(const std::string& from) {
  std::ifstream f(from, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  // The sail's versions of the layout engine's shared routines, as the sail program's
  // start-up installs them.
  ProgramVariants versions;
  FillSailLayoutVersions(versions);
  InstallProgramVariants(versions);
  InitSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  path = fuzztarget::ScratchFile("layoutfuzz", ".CNF");
  outPath = fuzztarget::ScratchFile("layoutfuzz-out", ".CNF");
  againPath = fuzztarget::ScratchFile("layoutfuzz-again", ".CNF");
  return 0;
}

// A layout of codes 16 and 17 keeps interface 1 only in a version-3 file's trailer, so one
// read from an older file keeps the interface of the layout open before it; with no leech
// position there, a read of what is written warns and takes seam width 30, on purpose.
bool CorrectedOnRead() {
  return (Layout.layoutCode == 16 || Layout.layoutCode == 17) &&
         std::fabs(Layout.settings[0].leechPosition) < 1e-6 && Layout.settings[0].seamWidth != 30;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (Read(path) && Write(outPath)) {
    // What the program wrote it reads again, to the same layout (after the correction).
    if (CorrectedOnRead() &&
        (!Read(outPath) || Layout.settings[0].seamWidth != 30 || !Write(outPath)))
      abort();
    if (!Read(outPath) || !Write(againPath) || Contents(outPath) != Contents(againPath)) abort();
  }
  return 0;
}
