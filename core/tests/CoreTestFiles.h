#pragma once
// Test helpers of the settings and file tests: whole files as bytes, and the program-wide
// state of the settings put back as it is before the program starts.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "platform/files/RtlFile.h"

namespace coretest {

using Bytes = std::vector<uint8_t>;

inline Bytes Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The permission bits of a file (-1 when it cannot be seen).
inline int Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The preference and fabric records, the joins and the file state as before the start.
inline void ForgetSettings() {
  BinFile.Discard();
  KillCutList();
  SetDebugOn(false);
  FileReading = true;
  FileError = 0;
  platform::IOResult();
  std::memset(PrefRec, 0, PrefRecSize);
  std::memset(FabricRec, 0, FabricRecSize);
  PrefSize = PrefDefaultSize;
  FabricSize = FabricOldSize;
  AngleLimit = 5.0;
  AngleLimitTan = 0;
  AllJoins = 0;
  SetDataFolderForTest("", "");
}

} // namespace coretest
