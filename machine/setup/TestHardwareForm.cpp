/*
 * Builds the hand-test dialog and runs it inside a machine session. Each action button goes
 * through Busy and then to the carriage-drive or the controller-board routine, as carriageDrives
 * says. The two Show procedures share one dialog object: they open their session, set that flag,
 * the buttons and the caption, run the dialog and close the session. The saved backup preference
 * is put back at the end, whether or not the session opened.
 */
#include "machine/setup/TestHardwareForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "core/MachineTypes.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/PicConnect.h"
#include "machine/link/CarrLink.h"
#include "machine/setup/Hardware.h"
#include "machine/setup/PlotterStatus.h"
#include "machine/setup/TestHardware.h"
#include "platform/ui/Text.h"

TTestHardDia::TTestHardDia() {
  setWindowTitle("Test Hardware");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int at = 0;
  // Fills a two-column grid in the order of the calls: the sixth button has at = 5 and lands in
  // row 2, column 1. Inserting a call shifts all the buttons after it. The mrNone result leaves
  // closing the dialog to OkClick and CancelClick.
  auto button = [&](const char* caption, void (TTestHardDia::*click)()) {
    QPushButton* b = AddButton(caption, platform::mrNone);
    // Without keyboard focus a button is not pressed by the space bar, and with auto-default off
    // Enter does not pick it, so a stray key does not start a movement.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    grid->addWidget(b, at / 2, at % 2);
    ++at;
    // The member pointer is captured by value because the connection outlives this constructor; a
    // reference to the parameter would dangle at the first click.
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return b;
  };
  moveXaway = button("move X : 50mm away from home", &TTestHardDia::moveXawayClick);
  moveXtoward = button("move X : 50mm toward home", &TTestHardDia::moveXtowardClick);
  moveYaway = button("move Y : 50mm away from home", &TTestHardDia::moveYawayClick);
  moveYtoward = button("move Y : 50mm toward home", &TTestHardDia::moveYtowardClick);
  rotateclockwise = button("rotate Z : 90 clockwise", &TTestHardDia::rotateclockwiseClick);
  rotateAnti = button("rotate Z : 90 anticlockwise", &TTestHardDia::rotateAntiClick);
  penDown = button("Pen Down", &TTestHardDia::penDownClick);
  penUp = button("Pen Up", &TTestHardDia::penUpClick);
  knifeDown = button("Knife Down", &TTestHardDia::knifeDownClick);
  knifeUp = button("Knife Up", &TTestHardDia::knifeUpClick);
  motorHold = button("Motors Hold", &TTestHardDia::motorHoldClick);
  encoder = button("Encoder", &TTestHardDia::encoderClick);
  FanOn = button("Fan On", &TTestHardDia::FanOnClick);
  FanOff = button("Fan Off", &TTestHardDia::FanOffClick);
  layout->addLayout(grid);
  auto* row = new QHBoxLayout;
  Ok = AddButton("OK", platform::mrNone);
  Cancel = AddButton("Cancel", platform::mrNone);
  for (QPushButton* b : {Ok, Cancel}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  layout->addLayout(row);
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
}

void TTestHardDia::Busy(const std::function<void()>& action) {
  // A click that arrives while an action is still waiting is dropped, not queued. Actions can
  // serve the main thread or show a window while they run, so such clicks are possible, and a
  // second action would mix its bytes with the first one's.
  if (TestHardwareBusy) return;
  TestHardwareBusy = 1;
  action();
  TestHardwareBusy = 0;
}

void TTestHardDia::moveXawayClick() {
  Busy([this] {
    if (carriageDrives) {
      // The drives take steps and the controller boards millimetres, hence 1000 here and 50 below
      // for the same button.
      CarrTestMove(1000, 0, 0);
    } else {
      const MachineKind type = CurrentMachine();
      // Early plotters count X the other way, so away from home is -50 for them and 50 for the
      // rest. moveXtowardClick must keep the opposite signs.
      PicTestJog(IsEarlyPlotter(type) ? -50 : 50, 0);
    }
  });
}

void TTestHardDia::moveXtowardClick() {
  Busy([this] {
    if (carriageDrives) {
      CarrTestMove(-1000, 0, 0);
    } else {
      const MachineKind type = CurrentMachine();
      PicTestJog(IsEarlyPlotter(type) ? 50 : -50, 0);
    }
  });
}

void TTestHardDia::moveYawayClick() {
  Busy([this] {
    if (carriageDrives)
      CarrTestMove(0, 1000, 0);
    else
      PicTestJog(0, 50);
  });
}

void TTestHardDia::moveYtowardClick() {
  Busy([this] {
    if (carriageDrives)
      CarrTestMove(0, -1000, 0);
    else
      PicTestJog(0, -50);
  });
}

void TTestHardDia::rotateclockwiseClick() {
  Busy([this] {
    // The drives' frame holds whole steps, so the product is rounded to the nearest one: 2.34
    // steps per degree gives -210.6, sent as -211. PicTestRotate gets degrees and does its own
    // conversion. Its refusal needs no handling here, since it has already shown the message.
    if (carriageDrives)
      CarrTestMove(0, 0, int32_t(std::lround(BladeStepsPerDegree.get() * -90)));
    else
      PicTestRotate(-90);
  });
}

void TTestHardDia::rotateAntiClick() {
  Busy([this] {
    if (carriageDrives)
      CarrTestMove(0, 0, int32_t(std::lround(BladeStepsPerDegree.get() * 90)));
    else
      PicTestRotate(90);
  });
}

void TTestHardDia::penDownClick() {
  Busy([this] {
    if (carriageDrives)
      CarrPenDown(false);
    else
      PicTestPenDown();
  });
}

void TTestHardDia::penUpClick() {
  Busy([this] {
    if (carriageDrives)
      CarrPenUp(false);
    else
      PicTestPenUp();
  });
}

void TTestHardDia::knifeDownClick() {
  Busy([this] {
    if (carriageDrives)
      CarrKnifeDown(false);
    else
      PicTestKnifeDown();
  });
}

void TTestHardDia::knifeUpClick() {
  Busy([this] {
    if (carriageDrives)
      CarrKnifeUp(false);
    else
      PicTestKnifeUp();
  });
}

void TTestHardDia::motorHoldClick() {
  Busy([this] {
    if (carriageDrives)
      CarrTestMotorsHold();
    else
      PicTestMotorsHold();
  });
}

void TTestHardDia::encoderClick() {
  Busy([this] {
    // A controller board would read these frames as motion codes, so the click does nothing there,
    // even if the button were visible.
    if (carriageDrives) CarrTestEncoder();
  });
}

void TTestHardDia::FanOnClick() {
  Busy([this] {
    if (!carriageDrives) PicTestFan(true);
  });
}

void TTestHardDia::FanOffClick() {
  Busy([this] {
    if (!carriageDrives) PicTestFan(false);
  });
}

void TTestHardDia::OkClick() {
  // Closing during an action would let the calling procedure shut the session while bytes are
  // still being exchanged.
  if (!TestHardwareBusy) SetModalResult(platform::mrOk);
}

void TTestHardDia::CancelClick() {
  if (!TestHardwareBusy) SetModalResult(platform::mrCancel);
}

TTestHardDia& TestHardDia() {
  // Created on first use and kept for later shows. Button visibility and carriageDrives therefore
  // carry over from the previous show and must be set again each time.
  static TTestHardDia* form = new TTestHardDia;
  return *form;
}

void PlaceTestHardware(int x, int y, int mode) {
  PlaceDialog(TestHardDia(), x, y, mode);
}

namespace {

void ShowButtons(TTestHardDia& dia, const TestHardwareButtons& shown) {
  // Sets each optional button both ways, because the last show may have been for the other kind of
  // machine.
  dia.rotateclockwise->setVisible(shown.rotate);
  dia.rotateAnti->setVisible(shown.rotate);
  dia.knifeDown->setVisible(shown.knife);
  dia.knifeUp->setVisible(shown.knife);
  dia.encoder->setVisible(shown.encoder);
  dia.FanOn->setVisible(shown.fan);
  dia.FanOff->setVisible(shown.fan);
}

// Shows the dialog; closed with OK, the status window follows at the dialog's place.
void RunTestDialog(TTestHardDia& dia) {
  SetDialogFont(&dia);
  // Any result but OK skips the status window. After OK the window runs before this function
  // returns, so the caller's session is still open for its live readings.
  if (dia.ShowModal() != platform::mrOk) return;
  PrepareStatusRowsAfterTest(PlotterStatusRows(), dia.carriageDrives);
  PlacePlotterStatus(dia.x(), dia.y());
  ShowPlotterStatus();
}

} // namespace

void ShowTestHardware() {
  const uint8_t saved = BeginTestHardware();
  if (PicOpen(false, 1, TableWidth.get(), 0)) {
    TTestHardDia& dia = TestHardDia();
    // Must be set before the dialog runs: the click handlers and the status row captions both
    // depend on it.
    dia.carriageDrives = false;
    ShowButtons(dia, TestHardwareButtonsFor(false));
    dia.setWindowTitle(platform::ToQString(TestHardwareCaption(false)));
    RunTestDialog(dia);
    PicClosePlotter();
  }
  // Also reached when PicOpen fails, so the saved backup preference is restored either way.
  EndTestHardware(saved);
}

void ShowTestHardwareCarr() {
  const uint8_t saved = BeginTestHardware();
  if (CarrOpen(false, true)) {
    TTestHardDia& dia = TestHardDia();
    dia.carriageDrives = true;
    ShowButtons(dia, TestHardwareButtonsFor(true));
    dia.setWindowTitle(platform::ToQString(TestHardwareCaption(true)));
    RunTestDialog(dia);
    // Closes only a session that opened, and only after both the dialog and the status window are
    // done.
    CloseCarrDrive();
  }
  EndTestHardware(saved);
}
