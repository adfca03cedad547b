#pragma once
// The forms of the Angle and Segment buttons' dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/Form.h"

class TAngleDia : public platform::Form {
public:
  TAngleDia();
  QLabel* Label1; // "selected point angle"
  QLineEdit* EditAngle;
  QCheckBox* ignoreShape; // "ignore shape in sides"
  QRadioButton *selectedPoint, *otherEnd;
  QPushButton *OK, *Cancel;
};
TAngleDia& AngleDia();

class TEndAngle : public platform::Form {
public:
  TEndAngle();
  QLineEdit* EditAngle;
  QCheckBox* straight;
  QPushButton *OK, *Cancel;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
TEndAngle& EndAngle();

class TGroupDialog : public platform::Form {
public:
  TGroupDialog();
  QPushButton *Increase, *Decrease, *decreasecurr, *ungroupAll, *SplineIt, *BsplineCurr, *Button7,
      *CombineAll, *OK, *CancelButton;
  int code = 0;
};
TGroupDialog& GroupDialog();
