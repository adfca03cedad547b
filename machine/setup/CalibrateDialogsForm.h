#pragma once
// The forms of the Calibrate chooser, the table measurement entry and the "move to" window.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "platform/ui/Form.h"

// The Calibrate chooser: which calibration of the machine to run.
class TCalibrateDialog : public platform::Form {
public:
  TCalibrateDialog();
  QGroupBox* calibrateItem;
  QButtonGroup* calibrateItems;
  std::vector<QRadioButton*> itemButtons;
  QPushButton* BitBtn1; // OK
  QPushButton* BitBtn2; // Cancel
  QPushButton* DrawL;
  QPushButton* DrawBound;
  void SetItems(const std::vector<std::string>& items, int index);
  int ItemIndex() const;
  void FormShow();

private:
  QVBoxLayout* itemLayout_;
};

// The table measurement entry of the calibrations.
class TCalib : public platform::Form {
public:
  TCalib();
  QWidget* Shape1; // not shown: its rectangle is where the sketch goes
  QLabel* measureLabel;
  QLineEdit* Edit1;
  QPushButton* OK;
  QPushButton* Cancel;

  int kind = 1;
  double minimum = 0, maximum = 0, value = 0;
  void OkClick();
  void Edit1Exit();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The "move to" window: sends the head to a point of the table.
class TMoveToDia : public platform::Form {
public:
  TMoveToDia();
  QPushButton* HomeButton;
  QPushButton* acrossButton;
  QPushButton* endButton;
  QPushButton* endAcrossButton;
  void FormShow(const platform::ScreenRect& nestView);
};

TCalibrateDialog& CalibrateDialog();
TCalib& Calib();
TMoveToDia& MoveToDia();
