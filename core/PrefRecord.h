#pragma once
// The preference record: one fixed region of bytes whose layout is the preferences file.
// Fields are reached through typed accessors at fixed offsets; a 6-byte real is converted
// on every access and nothing is laid out by the compiler. Every offset is both the offset
// in memory and in the file, so none of them may ever move.
//
// The fields themselves are declared by subsystem, so that a change to one part rebuilds
// only its users: PrefDisplay.h, PrefMachine.h, PrefPlot.h, PrefNesting.h, PrefImport.h,
// PrefShapeEditor.h, PrefDesign.h, PrefFiles.h and PrefReserved.h. PrefData.h holds the
// record's routines (defaults, the file, validation).
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/Filing.h"

constexpr int PrefRecSize = 46511;
// The part of the record that every save holds at least; the flaw table ends there.
constexpr int PrefDefaultSize = 16511;
// The plot job's copy of the settings: the record up to the two values at its end.
constexpr int PrefJobCopySize = 46508;

extern uint8_t PrefRec[PrefRecSize];
// Bytes saved: 16,511, or the size of the file last read (at most the record's).
extern uint16_t PrefSize;
// What the start-up took off `TableLength` for the skew of the table's arm; every save
// adds it back, so the stored length stays the measured one.
extern uint16_t SkewCorrection;

namespace prefs {

using RecordBase = uint8_t* (*)();
inline uint8_t* PrefBase() {
  return PrefRec;
}

inline uint8_t* At(int offset) {
  return PrefRec + offset;
}

// Each accessor reaches the live record, or with `rec` a copy of it that a dialog edits.
template <class T, RecordBase Base = PrefBase> struct Field {
  int offset;
  T get() const { return get(Base()); }
  T get(const uint8_t* rec) const {
    T v;
    std::memcpy(&v, rec + offset, sizeof(T));
    return v;
  }
  void set(T v) const { set(Base(), v); }
  void set(uint8_t* rec, T v) const { std::memcpy(rec + offset, &v, sizeof(T)); }
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = sizeof(T);
};

// A 6-byte real seen as a double.
template <RecordBase Base = PrefBase> struct RealFieldOf {
  int offset;
  double get() const { return get(Base()); }
  double get(const uint8_t* rec) const { return Real48ToDouble(rec + offset); }
  void set(double v) const { set(Base(), v); }
  void set(uint8_t* rec, double v) const { DoubleToReal48(v, rec + offset); }
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = 6;
};
using RealField = RealFieldOf<>;

// A length-prefixed string of at most N characters (N + 1 bytes).
template <int N, RecordBase Base = PrefBase> struct StringField {
  int offset;
  std::string get() const { return get(Base()); }
  std::string get(const uint8_t* rec) const {
    int len = rec[offset];
    if (len > N) len = N;
    return std::string(reinterpret_cast<const char*>(rec + offset + 1), len);
  }
  void set(const std::string& s) const { set(Base(), s); }
  void set(uint8_t* rec, const std::string& s) const {
    int len = static_cast<int>(s.size() > N ? N : s.size());
    rec[offset] = static_cast<uint8_t>(len);
    std::memcpy(rec + offset + 1, s.data(), len);
    std::memset(rec + offset + 1 + len, 0, N - len);
  }
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = N + 1;
};

// A group of N bytes that its owner reads and writes itself.
template <int N, RecordBase Base = PrefBase> struct BytesField {
  int offset;
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = N;
};

// Count strings of at most N characters each, one after the other.
template <int N, int Count> struct StringArrayField {
  int offset;
  StringField<N> item(int i) const { return StringField<N>{offset + (N + 1) * i}; }
  static constexpr int count = Count;
  static constexpr int size = (N + 1) * Count;
};

// A string slot whose capacity is known only at run time (the document kinds).
struct StringSlot {
  int offset;
  int capacity;
  std::string get() const;
  void set(const std::string& s) const;
};

using ByteField = Field<uint8_t>;
using WordField = Field<uint16_t>;
using SmallIntField = Field<int16_t>;
using LongField = Field<int32_t>;
using ColourField = Field<uint32_t>;
using DoubleField = Field<double>;

// One entry of the table of every field of a record, with the value DefaultPrefs gives it.
enum class Kind : uint8_t { Byte, Word, Long, Real, Double, String, Bytes };
struct FieldInfo {
  const char* name;
  int offset;
  int size;
  Kind kind;
  bool hasDefault = false;
  double value = 0;           // numbers; the fill byte of a group
  const char* text = nullptr; // strings
};

template <class T, RecordBase B>
constexpr FieldInfo Entry(const char* name, Field<T, B> f, bool def = false, double v = 0) {
  Kind k = sizeof(T) == 1   ? Kind::Byte
           : sizeof(T) == 2 ? Kind::Word
           : sizeof(T) == 4 ? Kind::Long
                            : Kind::Double;
  return {name, f.offset, f.size, k, def, v, nullptr};
}
template <RecordBase B>
constexpr FieldInfo Entry(const char* name, RealFieldOf<B> f, bool def = false, double v = 0) {
  return {name, f.offset, f.size, Kind::Real, def, v, nullptr};
}
template <int N, RecordBase B>
constexpr FieldInfo Entry(const char* name, StringField<N, B> f, bool def = false,
                          const char* text = "") {
  return {name, f.offset, f.size, Kind::String, def, 0, text};
}
template <int N, RecordBase B>
constexpr FieldInfo Entry(const char* name, BytesField<N, B> f, bool def = false, double fill = 0) {
  return {name, f.offset, f.size, Kind::Bytes, def, fill, nullptr};
}
template <int N, int C> constexpr FieldInfo Entry(const char* name, StringArrayField<N, C> f) {
  return {name, f.offset, f.size, Kind::Bytes, false, 0, nullptr};
}

// Gives every field of the table that has a default its default value, in `rec`.
void ApplyDefaults(std::span<const FieldInfo> table, uint8_t* rec);

// A field read from a file brought into the range its dialog allows: below it, the least;
// above it, the most.
template <class F, class V> void ClampField(const F& field, V min, V max) {
  auto v = field.get();
  if (v < min)
    field.set(min);
  else if (v > max)
    field.set(max);
}

} // namespace prefs

// Every field of the record, in offset order, named as its users name it.
std::span<const prefs::FieldInfo> PrefFieldTable();
