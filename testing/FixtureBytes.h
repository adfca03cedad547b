#pragma once
// Fixture files written byte by byte from a format's tables: little-endian words, 6-byte
// reals, zero runs and 256-byte strings, chained as the fields follow one another. A format
// with records of its own derives from FieldWriter<itself> so that its own fields chain on
// from the common ones.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Filing.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

template <class Self> struct FieldWriter {
  Bytes b;
  Self& u8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return self();
  }
  Self& u16(int v) {
    u8(v & 0xFF);
    return u8((v >> 8) & 0xFF);
  }
  Self& u32(int64_t v) {
    for (int i = 0; i < 4; ++i)
      u8(static_cast<int>((v >> (8 * i)) & 0xFF));
    return self();
  }
  Self& real(double x) {
    uint8_t r[6];
    DoubleToReal48(x, r);
    b.insert(b.end(), r, r + 6);
    return self();
  }
  Self& point(double x, double y) { return real(x).real(y); }
  Self& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return self();
  }
  Self& chars(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return self();
  }
  // A 256-byte string field: its length byte, the text, zeros to the end.
  Self& str256(const std::string& s) {
    u8(static_cast<int>(s.size())).chars(s);
    return zeros(255 - s.size());
  }
  int32_t pos() const { return static_cast<int32_t>(b.size()); }
  void patch32(size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  }

private:
  Self& self() { return static_cast<Self&>(*this); }
};

struct ByteWriter : FieldWriter<ByteWriter> {};

// A whole file's bytes; empty when it cannot be read.
inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The three words a PlexoCan board keeps a calibration value in: the magnitude in units of
// 1e-11, low word first, the sign in the top bit of the third.
inline std::vector<uint16_t> CanLongWords(double v) {
  long long m = std::llround(std::fabs(v) * 1e11);
  return {static_cast<uint16_t>(m & 0xFFFF), static_cast<uint16_t>((m >> 16) & 0xFFFF),
          static_cast<uint16_t>(((m >> 32) & 0x7FFF) | (v < 0 ? 0x8000 : 0))};
}

} // namespace testsupport
