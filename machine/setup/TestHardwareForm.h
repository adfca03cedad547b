#pragma once
// The Test Hardware dialog: the buttons that drive the machine by hand before cutting.
#include <QPushButton>

#include <functional>

#include "platform/ui/Form.h"

// The "Test Hardware" dialog: drives the machine by hand before cutting.
class TTestHardDia : public platform::Form {
public:
  TTestHardDia();

  QPushButton* moveXaway;
  QPushButton* moveXtoward;
  QPushButton* moveYaway;
  QPushButton* moveYtoward;
  QPushButton* rotateclockwise;
  QPushButton* rotateAnti;
  QPushButton* penDown;
  QPushButton* penUp;
  QPushButton* knifeDown;
  QPushButton* knifeUp;
  QPushButton* motorHold;
  QPushButton* encoder;
  QPushButton* FanOn;
  QPushButton* FanOff;
  QPushButton* Ok;
  QPushButton* Cancel;
  // Set by the procedure that shows the dialog: the carriage drives or a controller board.
  bool carriageDrives = false;

  void moveXawayClick();
  void moveXtowardClick();
  void moveYawayClick();
  void moveYtowardClick();
  void rotateclockwiseClick();
  void rotateAntiClick();
  void penDownClick();
  void penUpClick();
  void knifeDownClick();
  void knifeUpClick();
  void motorHoldClick();
  void encoderClick();
  void FanOnClick();
  void FanOffClick();
  void OkClick();
  void CancelClick();

private:
  // Runs one action while no other is running.
  void Busy(const std::function<void()>& action);
};

TTestHardDia& TestHardDia();
