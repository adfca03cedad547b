#pragma once
// The two dialogs of the cutter calibration: "zero cutter stage II", where the user says by
// picture how the test cut looks, and "Pen knife calibration", where the three distances
// measured on the shift pattern are entered.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/Form.h"

// "zero cutter stage II": the user says by picture how the test cut looks.
class TzeroCutterDia : public platform::Form {
public:
  TzeroCutterDia();
  QPushButton* SpeedButton1; // the cut lies too far one way: Yes
  QPushButton* SpeedButton2; // the other way: No
  QPushButton* SpeedButton3; // right: OK
  QLabel* zerocutLabel;
  QPushButton* BitBtn1; // "Retry"
  void FormShow();
};

// "Pen knife calibration": the three distances measured on the shift pattern.
class TcutterShiftDia : public platform::Form {
public:
  TcutterShiftDia();
  QLabel* Label5;
  QComboBox* PenList;
  QLabel* Label4;
  QLineEdit* EditA;
  QLineEdit* EditB;
  QLineEdit* EditC;
  QLabel* Image1;
  QPushButton* Cancel;
  QPushButton* Ok;

  double a = 0, b = 0, c = 0;
  // Moves the values into the edits (show) or reads modified edits back; true when no edit
  // was modified.
  bool SyncShiftEdits(bool show);
  void OkClick();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

TzeroCutterDia& zeroCutterDia();
TcutterShiftDia& cutterShiftDia();
