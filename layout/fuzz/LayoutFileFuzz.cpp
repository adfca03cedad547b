// Any bytes as a panel-layout file, through the whole read and, when it reads, a write of the
// layout again and a read of what was written, which must give the same bytes. Every message
// box is answered at once.

#include <cstdint>
#include <iterator>
#include <string>

#include "core/Filing.h"
#include "layout/LayoutFile.h"
#include "platform/ui/Form.h"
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  InitSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  path = fuzztarget::ScratchFile("layoutfuzz", ".CNF");
  outPath = fuzztarget::ScratchFile("layoutfuzz-out", ".CNF");
  againPath = fuzztarget::ScratchFile("layoutfuzz-again", ".CNF");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (Read(path) && Write(outPath)) {
    // What the program wrote it reads again, to the same layout.
    if (!Read(outPath) || !Write(againPath) || Contents(outPath) != Contents(againPath)) abort();
  }
  return 0;
}
