#pragma once
// The one binary file and the one text file through which every file of the system is read
// and written, and the field primitives that every binary format is built from. One routine
// per format calls the primitives in field order; FileReading makes it read or write.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/maths.h"

namespace platform {
class RtlFile;
}

extern platform::RtlFile BinFile;
extern platform::RtlFile TxtFile;
// true: the primitives read from BinFile into memory; false: they write memory to it.
extern bool FileReading;
// Pending I/O error of the current file; while it is not 0 every primitive does nothing.
extern int32_t FileError;

constexpr int LongLineLength = 10000;
constexpr int MaxPointArray = 102;
// FileError after a point array longer than MaxPointArray was refused: the rest of the
// format is skipped and a file being written is not saved.
constexpr int32_t PointCountError = 201;
// FileError of a save given up because a value does not fit its 6-byte real: the run-time
// error code of a floating-point overflow.
constexpr int32_t FloatOverflowError = 205;

// 6-byte reals: exponent byte biased by 129 (0 means zero), 39 fraction bits behind a
// hidden 1, sign in the top bit of the last byte. The conversion to Real48 throws
// platform::OverflowError at 2^127 and above (NaN and infinities too). Both are inline: a
// nest file holds hundreds of thousands of them.
[[noreturn]] void Real48Overflow();

// True when a 6-byte real holds x (the writer's conversion would not overflow).
inline bool Real48Holds(double x) {
  return std::isfinite(x) && std::fabs(x) < 0x1p127;
}

inline void DoubleToReal48(double x, uint8_t out[6]) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t biased = (bits >> 52) & 0x7FF;
  if (biased == 0x7FF) Real48Overflow();
  // Rounding on the first dropped bit (ties away from zero) is one addition: its carry runs
  // on into the exponent when the kept fraction overflows.
  const uint64_t rounded = (bits & ((uint64_t{1} << 63) - 1)) + (uint64_t{1} << 12);
  const int64_t e = static_cast<int64_t>(rounded >> 52) - 894;
  // Zero, negative zero and denormals (biased 0) lie far below the smallest 6-byte real.
  if (biased == 0 || e <= 0) {
    std::memset(out, 0, 6);
    return;
  }
  if (e >= 256) Real48Overflow();
  const uint64_t kept = (rounded >> 13) & ((uint64_t{1} << 39) - 1);
  const uint64_t word = static_cast<uint64_t>(e) | kept << 8 | (bits >> 63) << 47;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, 6);
  } else {
    for (int i = 0; i < 6; ++i)
      out[i] = static_cast<uint8_t>(word >> (8 * i));
  }
}

inline double Real48ToDouble(const uint8_t in[6]) {
  if (in[0] == 0) return 0.0;
  // Every 6-byte real is a normal double: its exponent (bias 129) moves to the double's (bias
  // 1023) and its 39 fraction bits to the top of the double's 52, exactly.
  const uint64_t f = uint64_t{in[1]} | uint64_t{in[2]} << 8 | uint64_t{in[3]} << 16 |
                     uint64_t{in[4]} << 24 | uint64_t{in[5] & 0x7Fu} << 32;
  const uint64_t bits =
      (uint64_t{in[5] & 0x80u} << 56) | ((uint64_t{in[0]} + 894) << 52) | (f << 13);
  return std::bit_cast<double>(bits);
}

bool ResetFileChecked(const std::string& path, bool text);
bool RewriteFileChecked(const std::string& path, bool text);
// Closing: a file created by RewriteFileChecked replaces the old file only now, and only
// when nothing failed while it was written (FileError is still 0). A failure of the close
// itself is reported as CheckIOError reports and left in FileError.
void CloseBinFile();
void CloseTxtFile();
std::string FolderOfFile(const std::string& path);
void CheckIOError();
// The text of a run-time I/O result code, as the messages show it.
std::string IOErrorText(int code);
// Why a save failed, in the user's words: "the disk is full", "the file or its folder is
// read-only", ..., or the code and its text when no plainer words fit.
std::string SaveFailureReason(int code);
// The one message of a settings file that could not be saved: what it holds, where it
// lives, why, and that what was entered is still in force.
void ShowSettingsSaveFailure(const std::string& what, const std::string& path, int code);
// What a design file's reader shows when it refuses the open file (cut short, a field that
// does not fit, a value the program could not save again): its own words ("Unable to read
// sail"), the file and that it is damaged. The primitives' coded cause of the refusal has
// gone to the diagnostics only.
void ShowDamagedDesignFile(const std::string& unable);
// Writes a whole file from memory through the atomic save, with no message; returns the
// I/O result code of the first step that failed (0: written and in place).
int WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count);

void ReadWriteBlock(void* buffer, uint16_t count);
// The same for a block of any size, in one transfer: a whole format staged in memory, or the
// rest of a file read into it.
void ReadWriteLargeBlock(void* buffer, size_t count);
void ReadWriteByte(uint8_t& b);
void ReadWriteBoolean(uint8_t& b);
void ReadWriteBoolean(bool& b);
void ReadWriteWord(uint16_t& w);
void ReadWriteWord(int16_t& w);
void ReadWriteInteger(int32_t& i);
void ReadWriteLongInt(int32_t& l);
void ReadWriteLongInt(uint32_t& l);
void ReadWriteReal(double& x);
void ReadWritePoint(Point2D& p);
// Three reals: x, y, z.
void ReadWritePoint3D(Point3D& p);
void ReadWritePointArray(Point2D* points, uint16_t count);
// A 256-byte string field; in memory at most 255 characters.
void ReadWriteString(std::string& s);
void ReadWriteSpareReals(uint16_t count);
void ReadWriteSpareIntegers(uint16_t count);

// A save's fields wait in BinFile's buffer until the file moves, is measured or is closed;
// this writes them out now. A failure there is a failed field write, as it would have been
// had each field gone out at once: reported once, in FileError, the rest of the format
// skipped and the old file kept. GlobalFileSeek and CurrentFileSize call it first; a writer
// that judges its save by FileError before the close calls it before judging.
void WriteHeldFields();

int32_t GlobalFilePos();
void GlobalFileSeek(int32_t position);
int32_t CurrentFileSize(int32_t& size);

bool GlobalTextEof();
void TxReadWriteString(std::string& s);
void ReadWriteTextChar(char& c);
// One logical line of up to LongLineLength characters into buffer (no terminator).
void TxReadLongString(int& length, char* buffer);
void TxReadNextNonBlankLine(int& length, char* buffer);
