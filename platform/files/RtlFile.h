#pragma once
// Run-time files: untyped binary files of 1-byte records and text files, with the I/O
// result codes the system reports. Nothing here throws: every failure leaves its code
// pending for the calling thread until IOResult() takes it.
//
// Sharing: an open file holds an advisory flock() until it is closed, shared when it is
// only read, exclusive when it may be written. Opening a file on which another open file
// (of this or any other program) holds a conflicting lock is a sharing violation (32).
//
// Saving: Rewrite of a regular file (new or existing) writes a temporary file beside it;
// Close renames that over the target only when no write failed, so a failed save leaves
// the old file as it was. A binary save's small writes are held in the file object's
// buffer and go to the file when it is full and before every seek, read, size query and
// close, so that a record of many fields costs one system call; a full disk is reported by
// the write or step whose turn found it, at the latest by Close, and the old file stays.
// Every other file (a text file, one opened by Reset, a device, a pipe) is written straight
// through: its bytes are on it when the write returns, as the text writers' handlers, the
// callers that write in place and the machines expect.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum IOCode : int {
  ioFileNotFound = 2,
  ioPathNotFound = 3,
  ioTooManyOpenFiles = 4,
  ioAccessDenied = 5,
  ioInvalidHandle = 6,
  ioInvalidAccessCode = 12,
  ioSharingViolation = 32,
  ioReadPastEnd = 100,
  ioDiskFull = 101,
  ioNotOpen = 103,
  ioNotOpenForInput = 104,
  ioNotOpenForOutput = 105,
  ioWriteProtected = 150,
  ioDriveNotReady = 152,
  ioSeekError = 156,
  ioHardwareFailure = 162,
};

// The one place where operating-system errors become I/O result codes.
int IOCodeFromErrno(int err);

// Takes the calling thread's pending I/O result (0: none) and clears it.
int IOResult();

// Every program ignores the signal of a file-size limit (SIGXFSZ), so that a write beyond
// the limit fails with EFBIG, which is reported as a full disk (101) and leaves the old file
// as it was, instead of the program being killed in the middle of a save.
void IgnoreFileSizeSignal();

// The "read only" attribute: a regular file without any write permission bit. Clearing it
// gives the owner write permission again. Returns an I/O result code (0: done).
int ClearReadOnlyAttribute(const std::string& path);

class RtlFile {
public:
  enum class Kind { Binary, Text };
  enum class Access { ReadOnly, ReadWrite };

  explicit RtlFile(Kind kind);
  ~RtlFile();
  RtlFile(const RtlFile&) = delete;
  RtlFile& operator=(const RtlFile&) = delete;

  // Binds the file to a path. A file still open is discarded first.
  void Assign(const std::string& path);
  // Opens the existing file. Text files are always opened for reading only. Opening a file
  // with the read-only attribute, or one on a read-only file system, for reading and
  // writing is access denied (5), also for a user whom permissions do not stop.
  void Reset(Access access = Access::ReadWrite);
  // Creates the file, or empties it as far as the reader of the file can tell.
  void Rewrite();
  // Closes; a file made by Rewrite replaces its target now unless a write failed.
  void Close();
  // Closes without replacing anything: the target stays as it was before Rewrite.
  void Discard();

  // Both return the bytes transferred; fewer than asked is error 100 (read) or 101 (write)
  // unless the system named another cause. A save's write counts the bytes taken into its
  // buffer as transferred; a failure to write the buffer out fails the write that found it.
  size_t BlockRead(void* buffer, size_t count);
  size_t BlockWrite(const void* buffer, size_t count);
  // Writes out what a binary save holds in its buffer; false, with the failure's code pending and
  // the save failed, when that did not all reach the file.
  bool Flush();
  bool HoldsWrites() const { return held_ > 0; }
  // Appends the rest of the file to text, block by block until one comes back short; room
  // for the whole file is taken first, so a large text is not copied as it grows. The I/O
  // result is what the reads leave.
  void ReadRest(std::string& text);
  int64_t FilePos();
  void Seek(int64_t position);
  int64_t FileSize();
  bool Eof();

  // Text reading. At the end ReadChar gives Ctrl-Z (26) without an error.
  char ReadChar();
  // One line (ended by CR LF, CR or LF, or the end of the file) of which the first
  // maxLength characters are kept; the rest of the line and its end are passed over.
  void ReadLine(std::string& line, size_t maxLength);
  // Goes on with a long line in buffer from length up to limit: CR ends it, so does LF
  // after a character, blanks before the first are dropped; it stops at the end of the file.
  void ReadLongLine(char* buffer, int& length, int limit);
  void Write(std::string_view text);
  // Writes text and CR LF.
  void WriteLine(std::string_view text);

  bool IsOpen() const { return fd_ >= 0; }
  Kind FileKind() const { return kind_; }
  const std::string& Path() const { return path_; }
  // Some write since Rewrite failed; Close will not replace the target.
  bool WriteFailed() const { return failed_; }

private:
  bool Readable();
  bool Writable();
  bool Fill();
  void DropReadBuffer();
  bool WriteThrough(const char* in, size_t count, size_t& done);
  void Fail(int code);
  void CloseHandles();

  Kind kind_;
  std::string path_;
  int fd_ = -1;
  int lockFd_ = -1; // the target of a Rewrite, held locked until the rename
  std::string tempPath_;
  std::string target_;
  bool canRead_ = false;
  bool canWrite_ = false;
  bool failed_ = false;
  // Read ahead, or a save's writes held back: never both at once.
  static constexpr size_t BufferSize = 4096;
  char buffer_[BufferSize];
  size_t bufPos_ = 0;
  size_t bufEnd_ = 0;
  size_t held_ = 0;
};

} // namespace platform
