/*
 * Places two comment windows and moves text between their memos and the comment block of a file.
 * In the open window, ShowFileComment first saves a pending edit to the remembered file, then
 * loads the newly selected one. That relies on edited and fileName still describing the previous
 * selection when it is called.
 */
#include "core/CommentsForms.h"

#include <QShowEvent>

#include "core/Comments.h"
#include "platform/ui/Text.h"

namespace {

constexpr int MemoLeft = 30;
constexpr int MemoTop = 20;

// The window and its memo, the memo narrower and lower than the window by the margins.
void PlaceCommentWindow(platform::Form& form, QPlainTextEdit* memo, const platform::ScreenRect& r,
                        int memoWidthLess, int memoHeightLess) {
  form.setGeometry(r.left, r.top, r.Width(), r.Height());
  memo->setGeometry(MemoLeft, MemoTop, r.Width() - memoWidthLess, r.Height() - memoHeightLess);
}

QPlainTextEdit* NewMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return memo;
}

} // namespace

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb".
std::string MemoText(const QPlainTextEdit* memo) {
  std::string text;
  for (char c : platform::FromQString(memo->toPlainText())) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

void SetMemoText(QPlainTextEdit* memo, const std::string& text) {
  memo->setPlainText(platform::ToQDisplayText(text));
}

// ---------------------------------------------------------------------------------------

TOpenMem::TOpenMem() {
  setWindowTitle("Comments");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  Memo1 = NewMemo(this);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
}

void TOpenMem::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimising, and
  // must not wipe the memo.
  if (!event->spontaneous()) FormShow();
}

void TOpenMem::FormShow() {
  // In a 420 by 210 window the memo becomes 360 by 125.
  PlaceCommentWindow(*this, Memo1, OpenCommentWindowRect(platform::WorkArea()), 60, 85);
  Memo1->clear();
  edited = false;
  fileName.clear();
  blockOffset = 0;
}

void TOpenMem::Memo1Change() {
  if (isVisible()) edited = true;
}

void TOpenMem::ShowFileComment(std::string path, const std::string& dialogKind) {
  if (path.empty()) return;
  if (edited) SaveFileComment(dialogKind);
  fileName.clear();
  if (UpperFileExt(path) != UpperFileExt(dialogKind)) {
    Memo1->clear();
    edited = false;
  } else {
    LoadFileComment(path, dialogKind);
  }
}

void TOpenMem::SaveFileComment(const std::string& kind) {
  // With no remembered file, text typed into the memo is dropped.
  if (fileName.empty()) return;
  WriteFileComment(fileName, kind, MemoText(Memo1));
}

// On failure the memo is emptied but fileName stays as it was, so ShowFileComment clears it
// beforehand.
void TOpenMem::LoadFileComment(const std::string& path, const std::string& kind) {
  std::string text;
  int32_t offset = 0;
  bool present = ReadFileComment(path, kind, text, offset);
  SetMemoText(Memo1, text);
  if (present) {
    fileName = path;
    blockOffset = offset;
  }
  // Must follow SetMemoText, whose change signal sets the flag while the window is visible.
  edited = false;
}

// ---------------------------------------------------------------------------------------

TSaveMemo::TSaveMemo() {
  setWindowTitle("Comments");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  Memo1 = NewMemo(this);
}

void TSaveMemo::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Only places the window; the memo keeps its text between showings.
void TSaveMemo::FormShow() {
  PlaceCommentWindow(*this, Memo1, SaveCommentWindowRect(platform::WorkArea()), 60, 75);
}
