// The 6-byte real of every binary file: exponent byte biased by 129 (0 means zero), 39
// fraction bits behind a hidden 1, sign in the top bit of the last byte.
#include <bit>
#include <cmath>
#include <cstring>

#include "core/Filing.h"
#include "platform/Errors.h"

void DoubleToReal48(double x, uint8_t out[6]) {
  std::memset(out, 0, 6);
  if (std::isnan(x) || std::isinf(x)) throw platform::OverflowError();
  uint64_t bits = std::bit_cast<uint64_t>(x);
  uint64_t sign = bits >> 63;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) return; // zero, negative zero and denormals lie far below 2^-128
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  int exponent = biased - 1023;
  uint64_t kept = frac >> 13;
  if ((frac >> 12) & 1) { // round on the first dropped bit: ties go away from zero
    ++kept;
    if (kept == (uint64_t{1} << 39)) {
      kept = 0;
      ++exponent;
    }
  }
  int e = exponent + 129;
  if (e <= 0) return;
  if (e >= 256) throw platform::OverflowError();
  out[0] = static_cast<uint8_t>(e);
  for (int i = 0; i < 4; ++i)
    out[1 + i] = static_cast<uint8_t>(kept >> (8 * i));
  out[5] = static_cast<uint8_t>(((kept >> 32) & 0x7F) | (sign << 7));
}

double Real48ToDouble(const uint8_t in[6]) {
  if (in[0] == 0) return 0.0;
  // Every 6-byte real is a normal double: its exponent (bias 129) moves to the double's (bias
  // 1023) and its 39 fraction bits to the top of the double's 52, exactly.
  uint64_t f = 0;
  for (int i = 0; i < 4; ++i)
    f |= uint64_t{in[1 + i]} << (8 * i);
  f |= uint64_t{in[5] & 0x7Fu} << 32;
  const uint64_t bits =
      (uint64_t{in[5] & 0x80u} << 56) | ((uint64_t{in[0]} + 894) << 52) | (f << 13);
  return std::bit_cast<double>(bits);
}
