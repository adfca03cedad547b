#include "platform/files/RtlFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

thread_local int pendingResult = 0;

// Blocks from this size on are handed to the disk as soon as they are written.
constexpr size_t EarlyWriteBackSize = 256 * 1024;

// The first failure is the one worth reporting; later ones are mostly its consequences.
void SetPending(int code) {
  if (pendingResult == 0) pendingResult = code;
}

std::string ParentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A missing file in an existing folder is "file not found"; a missing folder is "path not
// found". The system tells them apart, so the code must too.
int OpenErrorCode(int err, const std::string& path) {
  if (err == ENOENT) {
    struct stat st;
    if (stat(ParentFolder(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) err = ENOTDIR;
  }
  return IOCodeFromErrno(err);
}

bool HasReadOnlyMode(mode_t mode) {
  return S_ISREG(mode) && (mode & 0222) == 0;
}

// A lock another open file holds is a sharing violation; a file system that cannot lock
// at all does not stop the open.
bool LockRefused(int fd, bool exclusive) {
  while (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
  return false;
}

int CreateTempBeside(const std::string& target, std::string& tempPath) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    unsigned tag = static_cast<unsigned>(now) ^ (static_cast<unsigned>(getpid()) << 16) ^
                   (++counter * 2654435761u);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".~%08x", tag);
    tempPath = folder + "." + name + suffix;
    int fd = open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

int IOCodeFromErrno(int err) {
  switch (err) {
  case 0:
    return 0;
  case ENOENT:
    return ioFileNotFound;
  case ENOTDIR:
  case ENAMETOOLONG:
  case ELOOP:
    return ioPathNotFound;
  case EMFILE:
  case ENFILE:
    return ioTooManyOpenFiles;
  case EACCES:
  case EPERM:
  case EISDIR:
  case EEXIST:
    return ioAccessDenied;
  case EBADF:
    return ioInvalidHandle;
  case EINVAL:
    return ioInvalidAccessCode;
  case EWOULDBLOCK:
  case ETXTBSY:
    return ioSharingViolation;
  case ENOSPC:
  case EFBIG:
  case EDQUOT:
    return ioDiskFull;
  case EROFS:
    return ioWriteProtected;
  case ENXIO:
  case ENODEV:
  case ENOMEDIUM:
    return ioDriveNotReady;
  case ESPIPE:
    return ioSeekError;
  case EIO:
    return ioHardwareFailure;
  default:
    return 1000 + err; // no code of the system fits: keep the cause visible
  }
}

int IOResult() {
  int code = pendingResult;
  pendingResult = 0;
  return code;
}

int ClearReadOnlyAttribute(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return OpenErrorCode(errno, path);
  if (chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return IOCodeFromErrno(errno);
  return 0;
}

RtlFile::RtlFile(Kind kind) : kind_(kind) {}

RtlFile::~RtlFile() {
  Discard();
}

void RtlFile::Assign(const std::string& path) {
  Discard();
  path_ = path;
}

void RtlFile::Fail(int code) {
  failed_ = true;
  SetPending(code);
}

void RtlFile::CloseHandles() {
  if (fd_ >= 0) ::close(fd_);
  if (lockFd_ >= 0) ::close(lockFd_);
  fd_ = lockFd_ = -1;
  tempPath_.clear();
  target_.clear();
  canRead_ = canWrite_ = failed_ = false;
  bufPos_ = bufEnd_ = held_ = 0;
}

void RtlFile::Discard() {
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
  CloseHandles();
}

void RtlFile::Reset(Access access) {
  Discard();
  const bool write = kind_ == Kind::Binary && access == Access::ReadWrite;
  int fd = open(path_.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    // Files on read-only media are read-only files: the user may still open them to read.
    SetPending(write && errno == EROFS ? ioAccessDenied : OpenErrorCode(errno, path_));
    return;
  }
  struct stat st;
  int code = 0;
  if (fstat(fd, &st) != 0)
    code = IOCodeFromErrno(errno);
  else if (S_ISDIR(st.st_mode) || (write && HasReadOnlyMode(st.st_mode)))
    code = ioAccessDenied;
  else if (LockRefused(fd, write))
    code = ioSharingViolation;
  if (code != 0) {
    ::close(fd);
    SetPending(code);
    return;
  }
  fd_ = fd;
  canRead_ = true;
  canWrite_ = write;
}

void RtlFile::Rewrite() {
  Discard();
  const int mode = kind_ == Kind::Binary ? O_RDWR : O_WRONLY;
  std::string target = path_;
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link names, not the link.
    if (char* real = realpath(path_.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return SetPending(OpenErrorCode(errno, target));
  } else if (!S_ISREG(st.st_mode)) {
    // Devices and pipes cannot be replaced; they are written directly.
    int fd = open(target.c_str(), mode | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return SetPending(OpenErrorCode(errno, target));
    if (LockRefused(fd, true)) {
      ::close(fd);
      return SetPending(ioSharingViolation);
    }
    fd_ = fd;
    canRead_ = kind_ == Kind::Binary;
    canWrite_ = true;
    return;
  } else {
    if (HasReadOnlyMode(st.st_mode)) return SetPending(ioAccessDenied);
    // Holding the target open proves it may be written and keeps others from opening it
    // while it is being replaced.
    int lockFd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (lockFd < 0) return SetPending(OpenErrorCode(errno, target));
    if (LockRefused(lockFd, true)) {
      ::close(lockFd);
      return SetPending(ioSharingViolation);
    }
    lockFd_ = lockFd;
  }
  std::string temp;
  int fd = CreateTempBeside(target, temp);
  if (fd < 0) {
    int code = OpenErrorCode(errno, target);
    CloseHandles();
    return SetPending(code);
  }
  if (lockFd_ >= 0) {
    fchmod(fd, st.st_mode & 07777);
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only a privileged user can give a file away; the file is then the saver's own.
    }
  }
  fd_ = fd;
  tempPath_ = temp;
  target_ = target;
  canRead_ = kind_ == Kind::Binary;
  canWrite_ = true;
}

void RtlFile::Close() {
  if (fd_ < 0) return SetPending(ioNotOpen);
  if (tempPath_.empty()) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) SetPending(IOCodeFromErrno(errno));
    CloseHandles();
    return;
  }
  bool ok = !failed_ && Flush();
  if (ok && fsync(fd_) != 0) {
    SetPending(IOCodeFromErrno(errno));
    ok = false;
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && ok) {
    SetPending(IOCodeFromErrno(errno));
    ok = false;
  }
  if (ok && rename(tempPath_.c_str(), target_.c_str()) != 0) {
    SetPending(IOCodeFromErrno(errno));
    ok = false;
  }
  if (!ok) unlink(tempPath_.c_str());
  CloseHandles();
}

bool RtlFile::Readable() {
  if (fd_ < 0) {
    SetPending(ioNotOpen);
    return false;
  }
  if (!canRead_) {
    SetPending(ioNotOpenForInput);
    return false;
  }
  // A save read back reads what it wrote, so the held bytes go first.
  return Flush();
}

bool RtlFile::Writable() {
  if (fd_ < 0) {
    SetPending(ioNotOpen);
    return false;
  }
  if (!canWrite_) {
    // A binary file opened read-only is a read-only file to the writer.
    SetPending(kind_ == Kind::Text ? ioNotOpenForOutput : ioAccessDenied);
    return false;
  }
  return true;
}

bool RtlFile::Fill() {
  bufPos_ = bufEnd_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, BufferSize);
    if (n >= 0) {
      bufEnd_ = static_cast<size_t>(n);
      return n > 0;
    }
    if (errno != EINTR) {
      SetPending(IOCodeFromErrno(errno));
      return false;
    }
  }
}

// Bytes read ahead but not yet taken must not count as the position of the next write.
void RtlFile::DropReadBuffer() {
  if (bufPos_ < bufEnd_) lseek(fd_, -static_cast<off_t>(bufEnd_ - bufPos_), SEEK_CUR);
  bufPos_ = bufEnd_ = 0;
}

size_t RtlFile::BlockRead(void* buffer, size_t count) {
  if (count == 0 || !Readable()) return 0;
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (bufPos_ < bufEnd_) {
      size_t n = std::min(count - done, bufEnd_ - bufPos_);
      std::memcpy(out + done, buffer_ + bufPos_, n);
      bufPos_ += n;
      done += n;
      continue;
    }
    if (count - done >= BufferSize) {
      ssize_t n = ::read(fd_, out + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        SetPending(IOCodeFromErrno(errno));
        return done;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
      continue;
    }
    int before = pendingResult;
    if (!Fill()) {
      if (pendingResult != before) return done;
      break;
    }
  }
  if (done < count) SetPending(ioReadPastEnd);
  return done;
}

bool RtlFile::WriteThrough(const char* in, size_t count, size_t& done) {
  done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? IOCodeFromErrno(errno) : ioDiskFull);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool RtlFile::Flush() {
  if (held_ == 0) return true;
  const size_t count = held_;
  held_ = 0;
  size_t done = 0;
  return WriteThrough(buffer_, count, done);
}

size_t RtlFile::BlockWrite(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (!Writable()) {
    failed_ = true;
    return 0;
  }
  DropReadBuffer();
  const char* in = static_cast<const char*>(buffer);
  // Only a binary save waits: Close replaces the old file only when the held bytes reached
  // the new one, so a failure found late still leaves the old file and is still reported.
  // A text writer learns of a failed line from the line itself, inside the handler that
  // gives up the export; at the close it would be outside it.
  if (kind_ == Kind::Binary && !tempPath_.empty() && count < BufferSize) {
    // Nothing of this write reached the file when what was held before could not.
    if (held_ + count > BufferSize && !Flush()) return 0;
    std::memcpy(buffer_ + held_, in, count);
    held_ += count;
    return count;
  }
  if (!Flush()) return 0;
  size_t done = 0;
  WriteThrough(in, count, done);
  // A file that Close will flush to disk: a large block starts on its way now, so that the
  // disk writes it while the rest of the file is made and the flush only waits for the end.
  if (!tempPath_.empty() && done >= EarlyWriteBackSize) {
    off_t end = lseek(fd_, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(done))
      sync_file_range(fd_, end - static_cast<off_t>(done), static_cast<off_t>(done),
                      SYNC_FILE_RANGE_WRITE);
  }
  return done;
}

int64_t RtlFile::FilePos() {
  if (fd_ < 0) {
    SetPending(ioNotOpen);
    return 0;
  }
  off_t pos = lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) {
    SetPending(IOCodeFromErrno(errno));
    return 0;
  }
  return pos - static_cast<off_t>(bufEnd_ - bufPos_) + static_cast<off_t>(held_);
}

void RtlFile::Seek(int64_t position) {
  if (fd_ < 0) return SetPending(ioNotOpen);
  if (position < 0) return SetPending(ioSeekError);
  Flush();
  bufPos_ = bufEnd_ = 0;
  if (lseek(fd_, position, SEEK_SET) < 0) SetPending(IOCodeFromErrno(errno));
}

void RtlFile::ReadRest(std::string& text) {
  struct stat st;
  if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size > 0 && st.st_size < (off_t{1} << 31))
    text.reserve(text.size() + static_cast<size_t>(st.st_size));
  char block[65536];
  while (true) {
    size_t n = BlockRead(block, sizeof block);
    text.append(block, n);
    if (n < sizeof block) break;
  }
}

int64_t RtlFile::FileSize() {
  if (fd_ < 0) {
    SetPending(ioNotOpen);
    return 0;
  }
  Flush();
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    SetPending(IOCodeFromErrno(errno));
    return 0;
  }
  return st.st_size;
}

bool RtlFile::Eof() {
  if (!Readable()) return true;
  return bufPos_ >= bufEnd_ && !Fill();
}

char RtlFile::ReadChar() {
  if (!Readable()) return 26;
  if (bufPos_ >= bufEnd_ && !Fill()) return 26;
  return buffer_[bufPos_++];
}

void RtlFile::ReadLine(std::string& line, size_t maxLength) {
  line.clear();
  if (!Readable()) return;
  for (;;) {
    if (bufPos_ >= bufEnd_ && !Fill()) return;
    char c = buffer_[bufPos_++];
    if (c == '\n') return;
    if (c == '\r') {
      if (bufPos_ >= bufEnd_ && !Fill()) return;
      if (buffer_[bufPos_] == '\n') ++bufPos_;
      return;
    }
    if (line.size() < maxLength) line += c;
  }
}

void RtlFile::ReadLongLine(char* buffer, int& length, int limit) {
  for (;;) {
    if (Eof() || length >= limit) return;
    while (bufPos_ < bufEnd_ && length < limit) {
      char c = buffer_[bufPos_++];
      if (c == '\r') return;
      if (c == '\n') {
        if (length > 0) return; // at the start it is the LF of the CR LF before
      } else if (c != ' ' || length > 0) {
        buffer[length++] = c;
      }
    }
  }
}

void RtlFile::Write(std::string_view text) {
  BlockWrite(text.data(), text.size());
}

void RtlFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  BlockWrite(line.data(), line.size());
}

} // namespace platform
