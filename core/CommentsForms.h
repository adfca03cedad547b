#pragma once
// The two "Comments" windows that stand beside the file dialogs: TOpenMem shows the comment
// of the file selected in an open dialog and writes an edited one back in place; TSaveMemo
// holds the comment that a save dialog's writer stores with the file.
#include <QPlainTextEdit>

#include <string>

#include "platform/ui/Form.h"

// The memo's text as the comment routines take it: CR LF line breaks, one byte a character.
std::string MemoText(const QPlainTextEdit* memo);
void SetMemoText(QPlainTextEdit* memo, const std::string& text);

// The "Comments" window beside an open dialog: the selected file's comment, written back in place
// when edited.
class TOpenMem : public platform::Form {
public:
  TOpenMem();

  QPlainTextEdit* Memo1;
  // The memo was changed since the comment was shown.
  bool edited = false;
  // The file whose comment the memo shows (empty: none) and where its block lies.
  std::string fileName;
  int32_t blockOffset = 0;

  // The path is taken by value: the owner passes the remembered file itself.
  void ShowFileComment(std::string path, const std::string& dialogKind);
  void SaveFileComment(const std::string& kind);
  void LoadFileComment(const std::string& path, const std::string& kind);
  void FormShow();
  void Memo1Change();

protected:
  void showEvent(QShowEvent* event) override;
};

// The "Comments" window beside a save dialog: the comment the saved file will hold.
class TSaveMemo : public platform::Form {
public:
  TSaveMemo();

  QPlainTextEdit* Memo1;

  void FormShow();

protected:
  void showEvent(QShowEvent* event) override;
};
