#pragma once
// The comment that every design and panel file carries: a 254-byte block (a length byte
// and up to 253 characters, line breaks stored as CR alone) at a place that depends on the
// kind of file, with a 16-bit reserved word at a fixed offset. The comment windows beside
// the file dialogs read it and rewrite it in place, never the rest of the file.
#include <cstdint>
#include <string>

#include "platform/ui/Ui.h"

constexpr int CommentBlockSize = 254;
constexpr int MaxCommentLength = 253;
// Smaller files have no comment.
constexpr int MinCommentFileSize = 257;

struct CommentInfo {
  bool present = false;
  uint16_t reserved = 0; // 0 for the kinds that have no reserved word
  int32_t blockOffset = 0;
  // A nesting file of an older layout: its comment is shown but never rewritten.
  bool oldLayout = false;
};

// The kind of a file: its extension upper-cased and cut to 4 characters with the point.
std::string CommentKind(const std::string& path);
// The extension of a path with its point, upper-cased; empty when there is none.
std::string UpperFileExt(const std::string& path);

// The rule of the kind, applied to the already opened BinFile.
CommentInfo GetCommentInfo(const std::string& kind);

// The block stored for a memo text (CR LF line breaks): line feeds dropped, at most 253
// characters, zeros after them.
void MakeCommentBlock(const std::string& memoText, uint8_t block[CommentBlockSize]);
// The memo text of a stored block, with CR LF line breaks.
std::string CommentBlockText(const uint8_t block[CommentBlockSize]);

// Reads the comment of a file of the kind. False, with an empty text, when the file cannot
// be opened or has no comment; nothing is shown to the user either way.
bool ReadFileComment(const std::string& path, const std::string& kind, std::string& memoText,
                     int32_t& blockOffset);
// Writes an edited memo text back into the comment block of the file; nothing when the file
// has no comment or is of the older nesting layout. A read-only file is reported, so that
// the edit is not lost without a word; other open failures are silent. A failed position or
// block transfer raises the run-time I/O error.
bool WriteFileComment(const std::string& path, const std::string& kind,
                      const std::string& memoText);
extern const char* const ReadOnlyCommentText;

// Where the open and save comment windows stand on a screen.
platform::ScreenRect OpenCommentWindowRect(const platform::ScreenRect& screen);
platform::ScreenRect SaveCommentWindowRect(const platform::ScreenRect& screen);
