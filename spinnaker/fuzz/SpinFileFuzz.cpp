// Any bytes as a spinnaker file, through the whole read and, when it reads, File > Open's
// set-up of the spinnaker read and a write of it again, which must succeed and, read and
// written once more, give the same bytes: a file the program opens is one it can save as it
// opened it. Then Rescale: a spinnaker the fit scales must save, read again and, fitted and
// saved once more, give the same bytes, so that its file stays as it is however often it is
// opened, fitted and saved. One the fit cannot scale may have its save refused; what it does
// save must read again. Every message box is answered at once.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Form.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinModel.h"
#include "testing/DesignFileIO.h"
#include "testing/FuzzTarget.h"

namespace {
using designfileio::Contents;
using designfileio::ReadWith;
using designfileio::WriteWith;

std::string path;
std::string outPath;
std::string againPath;

// As File > Open reads it: the spinnaker set up as the window shows it.
bool Open(const std::string& from) {
  SpinState.rescaleNeeded = true;
  if (!ReadWith(from, ReadSpin)) return false;
  PrepareSpinSplines();
  SetupSpinnaker();
  return true;
}

// As Mould > Rescale fits it; true when it fits.
bool Rescale() {
  PrepareSpinSplines();
  ScaleSpinnaker();
  return !SpinState.rescaleNeeded;
}

bool Write(const std::string& to) {
  return WriteWith(to, SaveSpin);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  ResetSpinnaker();
  NewSpinnaker();
  PrepareSpinSplines();
  ScaleSpinnaker();
  path = fuzztarget::ScratchFile("spinfuzz", ".SPN");
  outPath = fuzztarget::ScratchFile("spinfuzz-out", ".SPN");
  againPath = fuzztarget::ScratchFile("spinfuzz-again", ".SPN");
  return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (!Open(path)) return 0;
  if (!Write(outPath)) abort();
  if (!Open(outPath) || !Write(againPath)) abort();
  if (Contents(outPath) != Contents(againPath)) abort();
  const bool fits = Rescale();
  if (!Write(outPath)) {
    if (fits) abort();
    return 0;
  }
  if (!Open(outPath)) abort();
  if (!fits) return 0;
  Rescale();
  if (!Write(againPath) || Contents(outPath) != Contents(againPath)) abort();
  return 0;
}
