// Any bytes as a spinnaker file, through the whole read and, when it reads, the fit of the
// spinnaker read as File > Open and Rescale fit it and a write of it again, which must
// succeed: a file the program opens is one it can save. What was written must read again
// and, fitted and saved once more, give the same bytes: a spinnaker saved and opened again
// fits as it stands, so that its file stays as it is however often it is opened, fitted and
// saved. Every message box is answered at once.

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

// As File > Open reads it: the spinnaker rescaled and its curves prepared.
bool ReadAndFit(const std::string& from) {
  SpinState.rescaleNeeded = true;
  if (!ReadWith(from, ReadSpin)) return false;
  PrepareSpinSplines();
  ScaleSpinnaker();
  return true;
}

bool Write(const std::string& to) {
  return WriteWith(to, WriteSpin);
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
  if (ReadAndFit(path)) {
    if (!Write(outPath)) abort();
    if (!ReadAndFit(outPath) || !Write(againPath)) abort();
    if (Contents(outPath) != Contents(againPath)) abort();
  }
  return 0;
}
