#pragma once
// The preference record: one fixed region of bytes whose layout is the preferences file.
// Fields are reached through typed accessors at fixed offsets; a 6-byte real is converted
// on every access and nothing is laid out by the compiler.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Filing.h"

constexpr int PrefRecSize = 46511;

extern uint8_t PrefRec[PrefRecSize];

namespace prefs {

inline uint8_t* At(int offset) { return PrefRec + offset; }

template <class T> struct Field {
  int offset;
  T get() const {
    T v;
    std::memcpy(&v, At(offset), sizeof(T));
    return v;
  }
  void set(T v) const { std::memcpy(At(offset), &v, sizeof(T)); }
  static constexpr int size = sizeof(T);
};

// A 6-byte real seen as a double.
struct RealField {
  int offset;
  double get() const { return Real48ToDouble(At(offset)); }
  void set(double v) const { DoubleToReal48(v, At(offset)); }
  static constexpr int size = 6;
};

// A length-prefixed string of at most N characters (N + 1 bytes).
template <int N> struct StringField {
  int offset;
  std::string get() const {
    int len = *At(offset);
    if (len > N) len = N;
    return std::string(reinterpret_cast<const char*>(At(offset + 1)), len);
  }
  void set(const std::string& s) const {
    int len = static_cast<int>(s.size() > N ? N : s.size());
    *At(offset) = static_cast<uint8_t>(len);
    std::memcpy(At(offset + 1), s.data(), len);
    std::memset(At(offset + 1 + len), 0, N - len);
  }
  static constexpr int size = N + 1;
};

using ByteField = Field<uint8_t>;
using WordField = Field<uint16_t>;
using SmallIntField = Field<int16_t>;
using LongField = Field<int32_t>;
using DoubleField = Field<double>;

} // namespace prefs

// Fields used by the core units.
inline constexpr prefs::ByteField PercentDisplay{2};
inline constexpr prefs::SmallIntField LengthUnit{3};
inline constexpr prefs::SmallIntField Decimals{5};
inline constexpr prefs::ByteField MachineType{10097};
inline constexpr prefs::ByteField DegreeChar{10427};
inline constexpr prefs::ByteField ZHomeAcrossTable{10593};
inline constexpr prefs::ByteField CentreAllWindows{15904};
