#pragma once
// The Communication dialog, in which the user picks the machine's serial port, and the small
// auto-detection window that finds the USB data cable's port while the user replugs it.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "machine/link/PortScan.h"
#include "platform/ui/Form.h"

// The modal result of the Communication dialog when the auto-detection found the port.
inline constexpr int mrAutoDetected = 10;

// The Communication dialog: the machine's serial port.
class TComDia : public platform::Form {
public:
  TComDia();

  QLabel* Label9;
  QComboBox* comport;
  QLabel* Label1;
  QPushButton* Ok;
  QPushButton* Cancel;
  QPushButton* Auto;
  // The port number at each list position.
  std::vector<int> ports;

  void FormShow();
  void OkClick();
  void AutoClick();
};

// The window that finds the USB data cable's port while the user replugs it.
class TAutoComDia : public platform::Form {
public:
  TAutoComDia();

  QLabel* Label1;
  QPushButton* Button1;
  AutoComState work;
};

TComDia& ComDia();
TAutoComDia& AutoComDia();

// Shows the Communication dialog; true on OK or when the auto-detection found the port.
bool RunComDialog();
// True when a new port appeared while the auto-detection window was up; the port's index
// is then in AutoComDia().work.found.
bool RunAutoDetect();
// Makes the Communication dialog the one the USB handshake shows when its port is silent.
void InstallComDialog();
