// Any bytes as a spinnaker file, through the whole read and, when it reads, the fit of the
// spinnaker read as File > Open fits it and a write of it again, which must succeed: a file
// the program opens is one it can save. What was written is read and fitted again and, when
// it reads, saved again, which must succeed too. (Each open fits the spinnaker afresh from
// the centres saved, so a second save may differ from the first in the last bit of a real,
// and a file saved after a few opens may no longer fit: the reader tries two rounds of the
// fit.) Every message box is answered at once.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Form.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinModel.h"
#include "testing/DesignFileIO.h"
#include "testing/FuzzTarget.h"

namespace {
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
    if (ReadAndFit(outPath) && !Write(againPath)) abort();
  }
  return 0;
}
