#pragma once
// What the libFuzzer targets of the panel-layout files (.CNF, .PCN, .TCN) share: any bytes
// through the program's reader and, when it reads, a write of the layout again and a read of
// what was written, which must give the same bytes (once the read's one correction on purpose
// is made). Every message box is answered at once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Filing.h"
#include "layout/LayoutFile.h"
#include "platform/ui/Form.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "testing/FuzzTarget.h"

namespace layoutfuzz {

inline std::string path, outPath, againPath;
inline bool (*reader)() = nullptr;

inline bool Read(const std::string& from) {
  if (!ResetFileChecked(from, false)) return false;
  const bool read = reader();
  CloseBinFile();
  FileError = 0;
  return read;
}

inline bool Write(const std::string& to) {
  if (!RewriteFileChecked(to, false)) return false;
  WriteConfig();
  CloseBinFile();
  const bool written = FileError == 0;
  FileError = 0;
  return written;
}

inline std::string Contents(const std::string& from) {
  std::ifstream f(from, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// `fill` fills the program's set of the shared routines and `prepare` makes its default
// design, as its start-up does; `read` is the program's layout reader, `ext` its files'
// extension.
inline void Start(int* argc, char*** argv, void (*fill)(ProgramVariants&), void (*prepare)(),
                  bool (*read)(), const std::string& ext) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  ProgramVariants versions;
  fill(versions);
  InstallProgramVariants(versions);
  prepare();
  reader = read;
  path = fuzztarget::ScratchFile("layoutfuzz", ext);
  outPath = fuzztarget::ScratchFile("layoutfuzz-out", ext);
  againPath = fuzztarget::ScratchFile("layoutfuzz-again", ext);
}

// A layout of codes 16 and 17 keeps interface 1 only in a version-3 file's trailer, so one
// read from an older file keeps the interface of the layout open before it; with no leech
// position there, a read of what is written warns and takes seam width 30, on purpose.
inline bool CorrectedOnRead() {
  return (Layout.layoutCode == 16 || Layout.layoutCode == 17) &&
         std::fabs(Layout.settings[0].leechPosition) < 1e-6 && Layout.settings[0].seamWidth != 30;
}

inline void ReadInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  if (Read(path) && Write(outPath)) {
    // What the program wrote it reads again, to the same layout (after the correction).
    if (CorrectedOnRead() &&
        (!Read(outPath) || Layout.settings[0].seamWidth != 30 || !Write(outPath)))
      abort();
    if (!Read(outPath) || !Write(againPath) || Contents(outPath) != Contents(againPath)) abort();
  }
}

} // namespace layoutfuzz
