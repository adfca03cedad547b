/*
 * Shows the plotter status and motors hold windows, both modal and both driven by the idle
 * handler. For the status window each idle call runs one polling pass on the view and then copies
 * the view onto the labels. The hold window uses its idle calls to watch the clock. Each show puts
 * its own handler in place of the previous one and restores that one after the window closes.
 */
#include "machine/setup/PlotterStatusForm.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "core/MachineTypes.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

QString ColourStyle(uint32_t bgr) {
  // Red sits in the low byte, so 0x0000FF becomes rgb(255, 0, 0) and 0x008000 becomes rgb(0, 128,
  // 0).
  const int r = int(bgr & 0xFF), g = int(bgr >> 8 & 0xFF), b = int(bgr >> 16 & 0xFF);
  return QString("color: rgb(%1, %2, %3);").arg(r).arg(g).arg(b);
}

} // namespace

Tqelpiclim::Tqelpiclim() {
  setWindowTitle("Plotter status");
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel("Press switches on the plotter to test:", this);
  layout->addWidget(Label1);
  auto* grid = new QGridLayout;
  for (int i = 0; i < PlotterStatusRowCount; ++i) {
    captions[size_t(i)] = new QLabel(this);
    values[size_t(i)] = new QLabel(this);
    grid->addWidget(captions[size_t(i)], i, 0);
    grid->addWidget(values[size_t(i)], i, 1);
  }
  layout->addLayout(grid);
  Ok = AddButton("Ok", platform::mrNone);
  layout->addWidget(Ok);
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  Sync();
}

void Tqelpiclim::Sync() {
  for (int i = 0; i < PlotterStatusRowCount; ++i) {
    const PlotterStatusLine& line = view.rows[size_t(i)];
    captions[size_t(i)]->setText(platform::ToQString(line.caption));
    values[size_t(i)]->setText(platform::ToQString(line.text));
    values[size_t(i)]->setStyleSheet(ColourStyle(line.colour));
    captions[size_t(i)]->setVisible(line.visible);
    values[size_t(i)]->setVisible(line.visible);
  }
}

void Tqelpiclim::picIdleHandler(bool& done) {
  PicStatusPass(view, done);
  // Runs even when the pass broke off, so the rows answered before the missing reply still reach
  // the screen.
  Sync();
}

void Tqelpiclim::picIdleHandlerCAN(bool& done) {
  PicStatusPassCAN(view, done);
  Sync();
}

void Tqelpiclim::carrIdleHandler(bool& done) {
  CarrStatusPass(view, done);
  Sync();
}

void Tqelpiclim::OkClick() {
  if (!isVisible() && !InModalShow()) return;
  // No further pass may ask the machine once the window is going.
  platform::SetIdleHandler(nullptr);
  SetModalResult(platform::mrOk);
}

Tqelpiclim& qelpiclim() {
  static Tqelpiclim* form = new Tqelpiclim;
  return *form;
}

// The rows belong to the form, so the first call also creates the window. Renamed captions reach
// the labels at the next Sync and last until DefaultCaptions is called, since preparing a show
// leaves captions alone.
PlotterStatusView& PlotterStatusRows() {
  return qelpiclim().view;
}

void PlacePlotterStatus(int left, int top) {
  qelpiclim().move(left, top);
}

void ShowPlotterStatus() {
  Tqelpiclim& form = qelpiclim();
  // Taking the old handler out first means that a machine of neither family is shown without any
  // polling.
  platform::IdleHandler previous = platform::SetIdleHandler(nullptr);
  if (IsPicMachine()) {
    if (CurrentMachine() == MachineKind::PlexoCan)
      platform::SetIdleHandler([&form](bool& done) { form.picIdleHandlerCAN(done); });
    else
      platform::SetIdleHandler([&form](bool& done) { form.picIdleHandler(done); });
  } else if (IsCarrMachine()) {
    // Bytes left over from earlier traffic would otherwise be read as the reply to the first
    // query.
    DiscardInput();
    platform::SetIdleHandler([&form](bool& done) { form.carrIdleHandler(done); });
  }
  SetDialogFont(&form);
  // The view is reset and copied before the window opens, so cleared values from the last show do
  // not appear.
  PreparePlotterStatusView(form.view);
  form.Sync();
  form.ShowModal();
  platform::SetIdleHandler(std::move(previous));
}

TMotorHold::TMotorHold() {
  setWindowTitle("Motors Hold");
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel("Motors should now be holding", this);
  layout->addWidget(Label1);
  Release = AddButton("Release", platform::mrNone);
  layout->addWidget(Release);
  connect(Release, &QPushButton::clicked, this, [this] { ReleaseClick(); });
}

void TMotorHold::ReleaseClick() {
  SetModalResult(platform::mrOk);
}

void TMotorHold::OkClick() {
  SetModalResult(platform::mrOk);
}

void TMotorHold::MyIdleHandler(bool& done) {
  // Tested on each idle call, so the window can close without any input; `done` is set to false to
  // keep those calls coming.
  if (MotorsHoldExpired(start, platform::ClockHundredths())) SetModalResult(platform::mrOk);
  done = false;
}

TMotorHold& MotorHold() {
  static TMotorHold* form = new TMotorHold;
  return *form;
}

void ShowMotorsHold() {
  TMotorHold& form = MotorHold();
  // Set before the handler goes in, because the form is reused and an old start time would count
  // as expired at once.
  form.start = platform::ClockHundredths();
  platform::IdleHandler previous =
      platform::SetIdleHandler([&form](bool& done) { form.MyIdleHandler(done); });
  SetDialogFont(&form);
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(form, mouse.x, mouse.y, 7);
  form.ShowModal();
  platform::SetIdleHandler(std::move(previous));
}
