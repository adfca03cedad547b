#pragma once
// The forms of the Angle and Segment buttons' dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/Form.h"

// The Angle button's dialog: the angle at the selected point.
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

// The angle at a curve's end; "straight" measures it from the chord.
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

// The Segment button's "Group" dialog: a group of segments' points added, removed or splined.
class TGroupDialog : public platform::Form {
public:
  TGroupDialog();
  QPushButton *Increase, *Decrease, *decreasecurr, *ungroupAll, *SplineIt, *BsplineCurr, *Button7,
      *CombineAll, *OK, *CancelButton;
  int code = 0;
};
TGroupDialog& GroupDialog();
