#pragma once
// One design file through its reader or writer, as the tests and the fuzz targets of the
// dorava and tent files run them: the file opened, the routine run, the file closed and the
// file state left clear for the next one.
#include <fstream>
#include <iterator>
#include <string>

#include "core/Filing.h"

namespace designfileio {

// False when the file cannot be opened or the reader refuses it.
inline bool ReadWith(const std::string& path, bool (*reader)()) {
  if (!ResetFileChecked(path, false)) return false;
  const bool read = reader();
  CloseBinFile();
  FileError = 0;
  return read;
}

// False when the file cannot be created, the writer fails or the close does (the old file
// then stays).
inline bool WriteWith(const std::string& path, bool (*writer)()) {
  if (!RewriteFileChecked(path, false)) return false;
  const bool written = writer();
  CloseBinFile();
  const bool closed = FileError == 0;
  FileError = 0;
  return written && closed;
}

inline std::string Contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace designfileio
