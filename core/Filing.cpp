/*
 * Carries records between memory and the shared BinFile and TxtFile in a fixed byte layout:
 * little-endian integers, 6-byte reals and strings of 256 bytes. A caller opens the file, sets
 * FileReading, runs the same ReadWrite calls for either direction, closes and then tests
 * FileError. The first failed binary transfer is reported and stays in FileError, and later
 * transfers do nothing, so a format can be written as a plain run of calls. Position, size and
 * text operations throw InOutError instead.
 */
#include "core/Filing.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/Messages.h"
#include "platform/Errors.h"
#include "platform/clock/Clock.h"
#include "platform/files/RtlFile.h"

platform::RtlFile BinFile(platform::RtlFile::Kind::Binary);
platform::RtlFile TxtFile(platform::RtlFile::Kind::Text);
// The direction of every ReadWrite routine. The open routines here do not set it, so the caller
// does so before the first transfer.
bool FileReading = true;
int32_t FileError = 0;

namespace {

const char* const ReadOnlyQuestion = "This file has an attribute of \"read only\".  Any changes "
                                     "made to this file can not be saved.";

// Position, size and text transfers have no pending error to leave: a failure ends the
// command.
void RaiseOnIOError() {
  int code = platform::IOResult();
  if (code != 0) throw platform::InOutError(code, "I/O error " + std::to_string(code));
}

// After a clean run FileError holds the result of the close itself; after a failed one it keeps
// the code of that failure.
void CloseChecked(platform::RtlFile& file) {
  if (!file.IsOpen()) return;
  if (FileError != 0) {
    // The format did not reach its end: what is on disk now is kept.
    file.Discard();
    return;
  }
  file.Close();
  CheckIOError();
}

// Built by shifts, so the file's byte order does not depend on the machine: 0x1234 in two bytes is
// stored as 34 12.
void PutLE(uint8_t* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLE(const uint8_t* in, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint32_t{in[i]} << (8 * i);
  return v;
}

// Fits types of up to four bytes, as the value passes through a uint32_t. A 16-bit -2 goes out as
// FE FF and comes back as -2 through the final cast. On a failed read the value is left unchanged.
template <class T> void ReadWriteLE(T& value) {
  uint8_t b[sizeof(T)];
  if (!FileReading) PutLE(b, static_cast<uint32_t>(value), sizeof(T));
  ReadWriteBlock(b, sizeof(T));
  if (FileReading && FileError == 0) value = static_cast<T>(GetLE(b, sizeof(T)));
}

} // namespace

bool ResetFileChecked(const std::string& path, bool text) {
  platform::RtlFile& file = text ? TxtFile : BinFile;
  FileError = platform::IOResult();
  file.Assign(path);
  FileError = platform::IOResult();
  if (FileError == 0) {
    file.Reset(platform::RtlFile::Access::ReadWrite);
    FileError = platform::IOResult();
  }
  // A file held by another program gets a quarter of a second and one more try.
  if (FileError == platform::ioSharingViolation) {
    DelayHundredths(25);
    file.Reset(platform::RtlFile::Access::ReadWrite);
    FileError = platform::IOResult();
  }
  // Tested after the retry, so a second try that is denied also leads to the question. Declining
  // returns false with no further message and leaves FileError set.
  if (FileError == platform::ioAccessDenied) {
    if (InformationBox(ReadOnlyQuestion, true) != platform::mrOk) return false;
    file.Reset(platform::RtlFile::Access::ReadOnly);
    FileError = platform::IOResult();
  }
  if (FileError != 0) ShowMsg("file error reset: " + std::to_string(FileError) + " " + path);
  return FileError == 0;
}

// Has neither the retry nor the read-only question of ResetFileChecked: the first failure is shown
// and stays in FileError, which stops the transfers after it.
bool RewriteFileChecked(const std::string& path, bool text) {
  platform::RtlFile& file = text ? TxtFile : BinFile;
  FileError = platform::IOResult();
  file.Assign(path);
  FileError = platform::IOResult();
  if (FileError == 0) {
    file.Rewrite();
    FileError = platform::IOResult();
  }
  if (FileError != 0) ShowMsg("file error rewrite : " + std::to_string(FileError) + "  " + path);
  return FileError == 0;
}

void CloseBinFile() {
  CloseChecked(BinFile);
}

void CloseTxtFile() {
  CloseChecked(TxtFile);
}

std::string FolderOfFile(const std::string& path) {
  size_t slash = path.rfind('/');
  // A bare file name lies in the current folder: its folder part is empty, so that the
  // folder followed by a name is that name again.
  if (slash == std::string::npos) return "";
  // The slash is kept: "/jobs/a.cut" gives "/jobs/".
  return path.substr(0, slash + 1);
}

// An unknown code gives an empty text, which is why the callers here print the number beside it.
std::string IOErrorText(int code) {
  switch (code) {
  case 1:
    return "Invalid Dos function number";
  case 2:
    return "File not found";
  case 3:
    return "Path not found";
  case 4:
    return "Too many open files";
  case 5:
    return "File access denied";
  case 6:
    return "Invalid file handle";
  case 12:
    return "Invalid file access code";
  case 15:
    return "Invalid drive number";
  case 16:
    return "Cannot remove current directory";
  case 17:
    return "Cannot rename across drives";
  case 100:
    return "Disk read error : Attempt to read past the end of the file";
  case 101:
    return "Disk write error : Disk Full";
  case 102:
    return "File not assigned";
  case 103:
    return "File not open";
  case 104:
    return "File not open for input";
  case 105:
    return "File not open for output";
  case 106:
    return "Invalid numeric format";
  case 150:
    return "Disk is write-protected";
  case 152:
    return "Drive not ready";
  case 153:
    return "Unknown command";
  case 154:
    return "CRC error in data";
  case 156:
    return "Disk seek error";
  case 159:
    return "Printer out of paper";
  case 160:
    return "Device write fault";
  case 161:
    return "Device read fault";
  case 162:
    return "Hardware failure";
  default:
    return "";
  }
}

// Returns a clause to follow a colon, not a full sentence. Codes without wording of their own fall
// back to number and text, as in "Error 103 : File not open".
std::string SaveFailureReason(int code) {
  switch (code) {
  case platform::ioDiskFull:
    return "the disk is full";
  case platform::ioAccessDenied:
    return "the file or its folder is read-only";
  case platform::ioWriteProtected:
    return "the disk is write-protected";
  case platform::ioSharingViolation:
    return "another program is using the file";
  case platform::ioFileNotFound:
  case platform::ioPathNotFound:
    return "its folder does not exist";
  default:
    return "Error " + std::to_string(code) + " : " + IOErrorText(code);
  }
}

void ShowSettingsSaveFailure(const std::string& what, const std::string& path, int code) {
  ShowMsg("The " + what + " could not be saved to \"" + path + "\": " + SaveFailureReason(code) +
          ".  The settings stay as you entered them until the program closes.");
}

// Takes the name from BinFile, so call it before another path is assigned there.
void ShowDamagedDesignFile(const std::string& unable) {
  ShowMsg(unable + ": the file \"" + BinFile.Path() + "\" is damaged.");
}

// Works on a file of its own and returns the code, leaving BinFile, FileReading and FileError
// alone. A count of 0 still creates the file.
int WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count) {
  platform::RtlFile f(platform::RtlFile::Kind::Binary);
  platform::IOResult();
  f.Assign(path);
  f.Rewrite();
  if (int code = platform::IOResult(); code != 0) return code;
  if (count > 0) f.BlockWrite(bytes, count);
  int code = platform::IOResult();
  // A write can fail without leaving a code; that case is returned as a full disk.
  if (code != 0 || f.WriteFailed()) {
    f.Discard();
    // Takes any code the discard left, so that it does not turn up in the next operation's check.
    platform::IOResult();
    return code != 0 ? code : platform::ioDiskFull;
  }
  f.Close();
  // The close can fail as well, so its result decides whether the save succeeded.
  return platform::IOResult();
}

// Overwrites FileError, even with 0, so it belongs only after an operation that began with no
// error pending.
void CheckIOError() {
  FileError = platform::IOResult();
  if (FileError != 0)
    ShowMsg("Error " + std::to_string(FileError) + " : " + IOErrorText(FileError));
}

// The 16-bit count limits this to 65535 bytes; use ReadWriteLargeBlock beyond that.
void ReadWriteBlock(void* buffer, uint16_t count) {
  ReadWriteLargeBlock(buffer, count);
}

// Every binary transfer ends here. With an error pending the buffer is not touched, so the callers
// test FileError before using what they read.
void ReadWriteLargeBlock(void* buffer, size_t count) {
  if (count == 0) return;
  if (FileError != 0) {
    if (DebugOn()) DebugWarn1("ReadWrite rwError", FileError);
    return;
  }
  if (FileReading)
    BinFile.BlockRead(buffer, count);
  else
    BinFile.BlockWrite(buffer, count);
  CheckIOError();
}

void ReadWriteByte(uint8_t& b) {
  ReadWriteBlock(&b, 1);
}

void ReadWriteBoolean(uint8_t& b) {
  ReadWriteBlock(&b, 1);
}

// Goes through a plain byte because a file may hold any value there; everything but 0 reads as
// true.
void ReadWriteBoolean(bool& b) {
  uint8_t raw = b ? 1 : 0;
  ReadWriteBlock(&raw, 1);
  if (FileReading && FileError == 0) b = raw != 0;
}

void ReadWriteWord(uint16_t& w) {
  ReadWriteLE(w);
}

void ReadWriteWord(int16_t& w) {
  ReadWriteLE(w);
}

// An int in memory but two bytes in the file. A value out of range is reported, yet its low 16
// bits are still written: 40000 reads back as -25536.
void ReadWriteInteger(int32_t& i) {
  if (!FileReading && (i > 32767 || i < -32767))
    ShowMsg("1 in ReadWriteInteger " + std::to_string(i));
  int16_t low = static_cast<int16_t>(i);
  ReadWriteLE(low);
  if (FileReading && FileError == 0) i = low;
}

void ReadWriteLongInt(int32_t& l) {
  ReadWriteLE(l);
}

void ReadWriteLongInt(uint32_t& l) {
  ReadWriteLE(l);
}

// A 6-byte real holds fewer bits than a double, so a value such as 0.1 may come back slightly
// changed.
void ReadWriteReal(double& x) {
  uint8_t b[6] = {};
  // Nothing is written while an error is pending, so there is nothing to convert either.
  if (!FileReading && FileError == 0) DoubleToReal48(x, b);
  ReadWriteBlock(b, 6);
  if (FileReading && FileError == 0) x = Real48ToDouble(b);
}

void ReadWritePoint(Point2D& p) {
  ReadWritePointArray(&p, 1);
}

void ReadWritePoint3D(Point3D& p) {
  ReadWriteReal(p.x);
  ReadWriteReal(p.y);
  ReadWriteReal(p.z);
}

// Moves all points in one block of 12 bytes each, x then y, so point 2 starts at byte 24. The
// bytes are the same as from single ReadWriteReal calls.
void ReadWritePointArray(Point2D* points, uint16_t count) {
  if (count == 0) return;
  if (count > MaxPointArray) {
    // The buffer holds MaxPointArray points; the rest of the format cannot be trusted.
    if (FileError == 0) {
      ShowMsg("1 in ReadWritePointArray");
      // Set by hand, as no I/O failed: it stops the transfers that follow, which would otherwise
      // run from the wrong place.
      FileError = PointCountError;
    }
    return;
  }
  uint8_t buffer[12 * MaxPointArray] = {};
  if (!FileReading && FileError == 0) {
    for (int i = 0; i < count; ++i) {
      DoubleToReal48(points[i].x, buffer + 12 * i);
      DoubleToReal48(points[i].y, buffer + 12 * i + 6);
    }
  }
  // The cast is exact only while MaxPointArray is at most 5461, as 12 times that still fits in 16
  // bits.
  ReadWriteBlock(buffer, static_cast<uint16_t>(12 * count));
  if (FileReading && FileError == 0) {
    for (int i = 0; i < count; ++i) {
      points[i].x = Real48ToDouble(buffer + 12 * i);
      points[i].y = Real48ToDouble(buffer + 12 * i + 6);
    }
  }
}

// Always 256 bytes: a length byte, then the text padded with zeros. "ABC" is 3, the three letters
// and 252 zeros. Longer text is cut at 255 bytes.
void ReadWriteString(std::string& s) {
  uint8_t buffer[256] = {};
  if (!FileReading) {
    size_t length = std::min<size_t>(s.size(), 255);
    buffer[0] = static_cast<uint8_t>(length);
    std::memcpy(buffer + 1, s.data(), length);
  }
  ReadWriteBlock(buffer, 256);
  if (FileReading && FileError == 0) s.assign(reinterpret_cast<char*>(buffer + 1), buffer[0]);
}

namespace {
// A run of spare fields goes through in a few blocks, not a transfer per field: the records
// of several formats are mostly spare. Past a file error it says so once (the sail's tail
// alone has hundreds of them, each diagnosed on its own a box apiece).
void ReadWriteSpareBytes(size_t bytes) {
  uint8_t zero[1536] = {}; // written as it is; what a read puts in it is dropped
  while (bytes > 0) {
    // 4000 bytes go as 1536, 1536 and 928.
    size_t n = std::min(bytes, sizeof zero);
    ReadWriteLargeBlock(zero, n);
    if (FileError != 0) return;
    bytes -= n;
  }
}
} // namespace

void ReadWriteSpareReals(uint16_t count) {
  ReadWriteSpareBytes(size_t{count} * 6);
}

void ReadWriteSpareIntegers(uint16_t count) {
  ReadWriteSpareBytes(size_t{count} * 2);
}

// Run before a seek or a size query, so that bytes BinFile still holds go out first.
void WriteHeldFields() {
  if (!BinFile.HoldsWrites()) return;
  if (FileError != 0) {
    // The save is lost already, and that failure was reported.
    BinFile.Flush();
    // Dropped so that FileError keeps the first failure and the caller's next check does not trip
    // over this one.
    platform::IOResult();
    return;
  }
  BinFile.Flush();
  CheckIOError();
}

// Positions and sizes are 32-bit here, so the formats have to stay below 2 GiB.
int32_t GlobalFilePos() {
  int64_t pos = BinFile.FilePos();
  RaiseOnIOError();
  return static_cast<int32_t>(pos);
}

void GlobalFileSeek(int32_t position) {
  WriteHeldFields();
  BinFile.Seek(position);
  RaiseOnIOError();
}

// Gives the size both ways; if the query throws, the argument is unchanged.
int32_t CurrentFileSize(int32_t& size) {
  WriteHeldFields();
  int64_t bytes = BinFile.FileSize();
  RaiseOnIOError();
  size = static_cast<int32_t>(bytes);
  return size;
}

bool GlobalTextEof() {
  bool eof = TxtFile.Eof();
  RaiseOnIOError();
  return eof;
}

// A line read is limited to 255 characters. With FileError set the string is left as it was; a
// failure here throws and does not set FileError.
void TxReadWriteString(std::string& s) {
  if (FileError != 0) return;
  if (FileReading)
    TxtFile.ReadLine(s, 255);
  else
    TxtFile.WriteLine(s);
  RaiseOnIOError();
}

void ReadWriteTextChar(char& c) {
  if (FileError != 0) return;
  if (FileReading)
    c = TxtFile.ReadChar();
  else
    TxtFile.Write(std::string_view(&c, 1));
  RaiseOnIOError();
}

void TxReadLongString(int& length, char* buffer) {
  if (!FileReading) ShowMsg("2 in TxReadLongString");
  // Cleared before the error test, so a caller never sees an old length. The buffer needs room for
  // LongLineLength characters.
  length = 0;
  if (FileError != 0) return;
  TxtFile.ReadLongLine(buffer, length, LongLineLength);
  RaiseOnIOError();
}

// Returns with the first line holding anything but spaces and line ends; a tab counts as text. A
// length of 0 means the file ended or an error is pending.
void TxReadNextNonBlankLine(int& length, char* buffer) {
  for (;;) {
    TxReadLongString(length, buffer);
    for (int i = 0; i < length; ++i)
      if (buffer[i] != '\r' && buffer[i] != '\n' && buffer[i] != ' ') return;
    // Checked after the line was examined, so a last line with no line end is still found.
    if (FileError != 0 || GlobalTextEof()) break;
  }
  length = 0;
}
