/*
 * Lets the user choose the machine's serial port, either from a list or by replugging the USB
 * cable while a small window watches for it. RunComDialog moves the whole exchange onto the main
 * thread, fills the list and turns the modal result into a yes or no. The choice travels through
 * ComPortIndex, which counts from 0, while the list shows port numbers from 1. Auto-detection runs
 * as a second modal loop inside the first, and its outcome decides how the first dialog closes.
 */
#include "machine/setup/ComDialogForm.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/MachineTypes.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/link/UsbLink.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

TComDia::TComDia() {
  setWindowTitle("Communication");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  Label9 = new QLabel("COM port :", this);
  comport = new QComboBox(this);
  row->addWidget(Label9);
  row->addWidget(comport, 1);
  layout->addLayout(row);
  Label1 = new QLabel(
      "If the LED on the USB data cable is not blinking, click the \"Auto Detect\" button", this);
  Label1->setWordWrap(true);
  layout->addWidget(Label1);
  auto* buttons = new QHBoxLayout;
  Ok = AddButton("Ok", platform::mrOk);
  Cancel = AddButton("Cancel", platform::mrCancel);
  Auto = AddButton("Auto Detect", platform::mrNone);
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  buttons->addWidget(Auto);
  layout->addLayout(buttons);
  // The Ok button's own result closes the dialog after the choice is stored.
  connect(Ok, &QPushButton::pressed, this, [this] { OkClick(); });
  connect(Auto, &QPushButton::clicked, this, [this] { AutoClick(); });
}

void TComDia::FormShow() {
  comport->clear();
  ports = ScanComPorts();
  // The dialog opens on the port the Hardware dialog names, listed even while nothing answers
  // there (a cable pulled, a machine switched off); without one, on the highest port found.
  const int configured = ComPortIndex.get() + 1;
  // With ports 3 and 7 found and index 4 stored, configured is 5 and the list becomes 3, 5, 7. The
  // insertion relies on the scan giving ascending numbers.
  if (configured >= 1 && configured <= 300 &&
      std::find(ports.begin(), ports.end(), configured) == ports.end())
    ports.insert(std::upper_bound(ports.begin(), ports.end(), configured), configured);
  for (int n : ports) {
    comport->addItem(platform::ToQString("com" + std::to_string(n)));
    if (n == configured || configured < 1 || configured > 300)
      comport->setCurrentIndex(comport->count() - 1);
  }
  const MachineKind type = CurrentMachine();
  Label1->setVisible(IsAdapterBoard(type));
  Auto->setVisible(type == MachineKind::CutterMkIII || type == MachineKind::Plexo ||
                   IsAdapterBoard(type));
}

void TComDia::OkClick() {
  const int at = comport->currentIndex();
  // ports runs parallel to the combo box entries, so the position leads straight to the number. An
  // empty list has position -1 and leaves the setting as it was.
  if (at >= 0 && at < int(ports.size())) ComPortIndex.set(ports[size_t(at)] - 1);
}

void TComDia::AutoClick() {
  if (RunAutoDetect()) {
    ComPortIndex.set(AutoComDia().work.found);
    SetModalResult(mrAutoDetected);
  } else {
    SetModalResult(platform::mrCancel);
  }
}

TAutoComDia::TAutoComDia() {
  setFixedSize(420, 95);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  layout->addWidget(Label1);
  Button1 = AddButton("Esc", platform::mrCancel);
  layout->addWidget(Button1);
}

TComDia& ComDia() {
  static TComDia* form = new TComDia;
  return *form;
}

TAutoComDia& AutoComDia() {
  static TAutoComDia* form = new TAutoComDia;
  return *form;
}

bool RunAutoDetect() {
  TAutoComDia& dia = AutoComDia();
  // A fresh state for each run, so that a port found earlier cannot be taken for a new one.
  dia.work = AutoComState{};
  dia.work.runPendingCalls = [] { platform::ProcessMainThreadCalls(); };
  dia.Label1->setText(platform::ToQString(dia.work.label));
  // The window's idle passes do the watching; the program's own handler is back afterwards
  // whatever the result.
  platform::IdleHandler previous = platform::SetIdleHandler([&dia](bool& done) {
    if (dia.work.Step()) dia.SetModalResult(platform::mrOk);
    dia.Label1->setText(platform::ToQString(dia.work.label));
    // Reported as unfinished so that the idle passes go on and Step keeps being called without any
    // input from the user.
    done = false;
  });
  const int result = dia.ShowModal();
  platform::SetIdleHandler(std::move(previous));
  return result == platform::mrOk;
}

bool RunComDialog() {
  // Filled in by reference from the lambda and read right after the call, so RunInMainThread must
  // not return before the dialog has ended.
  bool chosen = false;
  // The handshake may ask from the communication thread; the dialog is the main thread's.
  platform::RunInMainThread([&chosen] {
    TComDia& dia = ComDia();
    SetDialogFont(&dia);
    dia.FormShow();
    const int result = dia.ShowModal();
    if (result == platform::mrOk) {
      chosen = true;
    } else if (result == mrAutoDetected) {
      // A port that has just been detected gets a short pause before the caller goes on; one
      // picked by hand does not.
      DelayHundredths(30);
      chosen = true;
    }
  });
  return chosen;
}

void InstallComDialog() {
  SetComDialogRunner([] { return RunComDialog(); });
}
