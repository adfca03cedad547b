#pragma once
// The digitiser's preferences dialog (the closing gap, LED, laser and buzzer, each change sent
// to the board at once) and its help window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/ui/Form.h"

class QPlainTextEdit;

// The digitiser's preferences: closing gap, LED, laser and buzzer.
class TDigitisePref : public platform::Form {
public:
  TDigitisePref();

  QLabel* GapLabel;
  QLineEdit* Edit1;
  // The double-click kind the window hands over; no item of its own is shown.
  int doubleClickKind = 0;
  QLabel* LedLabel;
  QScrollBar* ScrollBar1;
  QWidget* buzRadio;
  QRadioButton* buzItems[2];
  QLabel* LaserLabel;
  QLabel* LaserLabel1;
  QLabel* LaserLabel2;
  QScrollBar* ScrollBar2;
  QPushButton* Ok;
  double gap = 1;

  int BuzzerIndex() const;
  void SetBuzzerIndex(int i);
  void FormShow();
  bool SyncGapEdit(bool show);
  void Edit1Exit();
  void ScrollBar1Change(int position);
  void ScrollBar1Exit();
  void ScrollBar2Change(int position);
  void buzRadioClick(int item);
  void OkClick();

protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool takingBack_ = false;
};

// The digitiser's help window.
class TDigitiseHelpDia : public platform::Form {
public:
  TDigitiseHelpDia();
  QPlainTextEdit* Memo1;
};

TDigitisePref& DigitisePref();
TDigitiseHelpDia& DigitiseHelpDia();
