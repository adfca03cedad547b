#include "core/Comments.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "platform/Errors.h"
#include "platform/files/RtlFile.h"

const char* const ReadOnlyCommentText =
    "This file has an attribute of \"read only\".  The changed comment can not be saved.";

namespace {

// The bytes at the start of a file that the rules look at: the version bytes and every
// reserved word lie within them.
constexpr int HeadSize = 32;

// The comment windows open BinFile themselves; whatever happens, it is closed again.
struct BinFileCloser {
  ~BinFileCloser() {
    if (BinFile.IsOpen()) BinFile.Close();
    platform::IOResult();
  }
};

void RaiseOnIOError() {
  int code = platform::IOResult();
  if (code != 0) throw platform::InOutError(code, "I/O error " + std::to_string(code));
}

// 0 when the file was opened; access denied is reported as it came, so that the caller can
// tell a read-only file from one that is not there.
int OpenBinFile(const std::string& path, platform::RtlFile::Access access) {
  platform::IOResult();
  BinFile.Assign(path);
  BinFile.Reset(access);
  return platform::IOResult();
}

} // namespace

std::string UpperFileExt(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

std::string CommentKind(const std::string& path) {
  return UpperFileExt(path).substr(0, 4);
}

CommentInfo GetCommentInfo(const std::string& kindText) {
  CommentInfo info;
  platform::IOResult();
  int64_t size = BinFile.FileSize();
  if (platform::IOResult() != 0 || size < MinCommentFileSize) return info;
  uint8_t head[HeadSize];
  BinFile.Seek(0);
  size_t got = BinFile.BlockRead(head, HeadSize);
  if (platform::IOResult() != 0 || got != HeadSize) return info;

  const std::string kind = CommentKind(kindText);
  const uint8_t b2 = head[2];
  auto word = [&](int at) { return static_cast<uint16_t>(head[at] | head[at + 1] << 8); };
  auto is = [&](std::initializer_list<const char*> kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return kind == k; });
  };
  int64_t block = size - 256;
  bool present = false;
  if (kind == ".PLT") {
    info.reserved = word(2);
    block = info.reserved != 0 ? 6 : 4;
    present = head[1] >= 2 && size >= block + CommentBlockSize;
    info.oldLayout = head[0] != 3;
  } else if (is({".MAN", ".JIB", ".GEN", ".GAF"})) {
    info.reserved = word(5);
    if (b2 == 7) block -= 67;
    if (b2 == 8) block -= 1061;
    present = b2 > 1;
  } else if (kind == ".PTN") {
    info.reserved = word(10);
    present = b2 > 1;
  } else if (is({".SPN", ".TNT", ".PGD"})) {
    info.reserved = word(kind == ".PGD" ? 6 : 4);
    // The stored views follow the comment in files of two sections.
    if (b2 == 2) block -= 994;
    present = b2 != 0;
  } else if (kind == ".RAD") {
    present = b2 != 0;
  } else if (is({".CNF", ".SCN", ".PCN", ".TCN"})) {
    info.reserved = word(29);
    present = b2 != 0 && b2 != 2;
  } else if (kind == ".PTC") {
    info.reserved = word(4);
    present = b2 > 2;
  } else {
    return info;
  }
  info.present = present && block > 0;
  info.blockOffset = block > 0 ? static_cast<int32_t>(block) : 0;
  return info;
}

void MakeCommentBlock(const std::string& memoText, uint8_t block[CommentBlockSize]) {
  std::string text = StripLineFeeds(memoText);
  if (text.size() > MaxCommentLength) text.resize(MaxCommentLength);
  std::memset(block, 0, CommentBlockSize);
  block[0] = static_cast<uint8_t>(text.size());
  std::memcpy(block + 1, text.data(), text.size());
}

std::string CommentBlockText(const uint8_t block[CommentBlockSize]) {
  // A block written as part of a longer string may claim more than it holds.
  size_t length = std::min<size_t>(block[0], MaxCommentLength);
  // Every CR gets its LF back here without the 255-character cut of the short texts: a full
  // comment with line breaks would otherwise lose its end once it is edited and written back.
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    char c = static_cast<char>(block[1 + i]);
    text += c;
    if (c == '\r') text += '\n';
  }
  return text;
}

bool ReadFileComment(const std::string& path, const std::string& kind, std::string& memoText,
                     int32_t& blockOffset) {
  memoText.clear();
  blockOffset = 0;
  BinFileCloser closer;
  int code = OpenBinFile(path, platform::RtlFile::Access::ReadWrite);
  if (code == platform::ioAccessDenied)
    code = OpenBinFile(path, platform::RtlFile::Access::ReadOnly);
  if (code != 0) return false;
  CommentInfo info = GetCommentInfo(kind);
  if (!info.present) return false;
  uint8_t block[CommentBlockSize];
  BinFile.Seek(info.blockOffset);
  size_t got = BinFile.BlockRead(block, CommentBlockSize);
  if (platform::IOResult() != 0 || got != CommentBlockSize) return false;
  memoText = CommentBlockText(block);
  blockOffset = info.blockOffset;
  return true;
}

bool WriteFileComment(const std::string& path, const std::string& kind,
                      const std::string& memoText) {
  BinFileCloser closer;
  int code = OpenBinFile(path, platform::RtlFile::Access::ReadWrite);
  if (code == platform::ioAccessDenied) {
    ShowMsg(ReadOnlyCommentText);
    return false;
  }
  if (code != 0) return false;
  CommentInfo info = GetCommentInfo(kind);
  if (!info.present || info.oldLayout) return false;
  uint8_t block[CommentBlockSize];
  MakeCommentBlock(memoText, block);
  BinFile.Seek(info.blockOffset);
  RaiseOnIOError();
  BinFile.BlockWrite(block, CommentBlockSize);
  RaiseOnIOError();
  return true;
}

namespace {
platform::ScreenRect CommentWindowRect(const platform::ScreenRect& screen, int height,
                                       int belowCentre) {
  constexpr int Width = 420;
  platform::ScreenRect r;
  r.left = screen.left + (screen.Width() - Width) / 2;
  r.top = screen.top + screen.Height() / 2 + belowCentre;
  r.right = r.left + Width;
  r.bottom = r.top + height;
  return r;
}
} // namespace

platform::ScreenRect OpenCommentWindowRect(const platform::ScreenRect& screen) {
  return CommentWindowRect(screen, 210, screen.Height() >= 800 ? 110 : 80);
}

platform::ScreenRect SaveCommentWindowRect(const platform::ScreenRect& screen) {
  return CommentWindowRect(screen, 200, screen.Height() >= 800 ? 10 : 80);
}
