#pragma once
// The forms behind the message routines of core/Messages.h, and the dialog helpers that every
// form of the system calls: placement, maximising and the dialog font.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <string>

#include "platform/ui/Form.h"

// The message box; form "information".
class TmyMessD : public platform::Form {
public:
  TmyMessD();
  std::string MessageText() const override { return message; }

  QLabel* Label1;
  QPushButton* yes;
  QPushButton* no;
  QPushButton* cancel;
  std::string message;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The diagnostic value box.
class TDisplayKIVWarn : public platform::Form {
public:
  TDisplayKIVWarn();
  std::string MessageText() const override { return message; }

  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QCheckBox* CheckBoxes[6];
  QPushButton* OK;
  QPushButton* Cancel;
  std::string message;
};

// The text entry window behind AskString.
class TGetString : public platform::Form {
public:
  TGetString();

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* OK;
  QPushButton* Cancel;
  QPushButton* Help;
  std::string helpText;
};

// The number entry window behind AskReal.
class TGetReal : public platform::Form {
public:
  TGetReal();

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* OK;
  QPushButton* Cancel;
  QPushButton* HelpButton;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioItems[2]; // "down table", "across table"
  std::string helpText;

  // The entry bound to Edit1 while the dialog is open.
  double value = 0;
  double min = 0;
  double max = 0;
  int unit = 0;
  bool untouched = true;
  bool valid = true;

  static constexpr int BaseWidth = 300;
  static constexpr int PromptWidth = 130;

  void OkClick();
  void EditExit();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The forms, created on first use and kept for the whole run.
TmyMessD& myMessD();
TDisplayKIVWarn& DisplayKIVWarn();
TGetString& GetString();
TGetReal& GetReal();

// Places a form once (until its mark is cleared) in one of the nine modes.
void PlaceDialog(platform::Form& form, int x, int y, int mode);
// Centres and maximises a main window.
void MaximizeForm(platform::Form& form);
// The control's font becomes the dialog font.
void SetDialogFont(QWidget* control);
