// Any bytes as the preferences file: read as the programs read it at start (the file, the
// checks, the colour reset, the skew correction), written again, and read back as the
// record inside another file. Every message box is answered at once.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
std::string folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrOk), false);
  folder = fuzztarget::ScratchFile("prefsfuzz");
  std::filesystem::create_directories(folder);
  SetDataFolderForTest(folder, folder + "/home");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::remove(folder + "/UNTITLED2.QVR");
  fuzztarget::WriteInput(folder + "/UNTITLED.QVR", data, size);
  DefaultPrefs();
  // The start-up's steps but the joins and fabric files, whose names the file gives.
  ReadWritePrefsFile(true);
  CheckPrefs();
  NewVersionColourReset();
  SkewAdjustTableLength(true);
  const int32_t pen = CurrentPen.get();
  if (pen < 1 || pen > PenCount.get() || PenCount.get() > MaxPens || !(XScale.get() <= 40) ||
      !(ParkX.get() >= 0 && ParkX.get() <= 1))
    __builtin_trap();
  ReadWritePrefsFile(false);
  const std::string block = folder + "/BLOCK.DAT";
  FileReading = false;
  if (RewriteFileChecked(block, false)) {
    ReadWritePrefsBlock();
    CloseBinFile();
  }
  FileError = 0;
  FileReading = true;
  if (ResetFileChecked(block, false)) {
    ReadWritePrefsBlock();
    CloseBinFile();
  }
  FileError = 0;
  KillCutList();
  return 0;
}
