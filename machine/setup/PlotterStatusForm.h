#pragma once
// The Plotter status window, which shows the machine's switches, knife sensor, temperature
// and encoders live while it is open, and the Motors Hold window, which stays up while the
// motors hold their position.
#include <QLabel>
#include <QPushButton>

#include <array>

#include "machine/setup/PlotterStatus.h"
#include "platform/ui/Form.h"

// The "Plotter status" window: the machine's switches, knife sensor, temperature and encoders,
// live.
class Tqelpiclim : public platform::Form {
public:
  Tqelpiclim();

  QLabel* Label1;
  std::array<QLabel*, PlotterStatusRowCount> captions{};
  // xylimits, zlimit, stopbutton, knifeup, other1, other2, other3, temperature
  std::array<QLabel*, PlotterStatusRowCount> values{};
  QPushButton* Ok;
  PlotterStatusView view;

  // The idle passes of the three machine families; each copies the view onto the labels.
  void picIdleHandler(bool& done);
  void picIdleHandlerCAN(bool& done);
  void carrIdleHandler(bool& done);
  void OkClick();
  // Copies the view's captions, texts, colours and visibility onto the labels.
  void Sync();
};

// The "Motors Hold" window, up while the motors hold their position.
class TMotorHold : public platform::Form {
public:
  TMotorHold();

  QLabel* Label1;
  QPushButton* Release;
  int64_t start = 0;

  void ReleaseClick();
  void OkClick();
  void MyIdleHandler(bool& done);
};

Tqelpiclim& qelpiclim();
TMotorHold& MotorHold();
