/*
 * Builds the digitiser's preferences dialog and its help window, and passes the dialog's settings
 * to the board. While the dialog is visible, moving the LED or laser bar or clicking a buzzer item
 * sends a command to the board at once, but the preferences are written only in OkClick. The gap
 * is typed text: SyncGapEdit turns it into the member gap when the field loses the focus or OK is
 * pressed. Both windows are single instances made on first use, so their controls keep their state
 * from one showing to the next.
 */
#include "machine/setup/DigitisePrefForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "machine/boards/Digitiser.h"
#include "platform/ui/Text.h"

namespace {

void Send(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    DigitiserSendByte(b);
}

// SyncLengthEdit takes the upper limit first, so these two are passed as MaxGap, MinGap.
constexpr double MinGap = 1, MaxGap = 20; // mm

} // namespace

TDigitisePref::TDigitisePref() {
  setWindowTitle("preferences");
  auto* layout = new QGridLayout(this);
  GapLabel = new QLabel("max. termination gap for closed shapes", this);
  Edit1 = new QLineEdit(this);
  layout->addWidget(GapLabel, 0, 0);
  layout->addWidget(Edit1, 0, 1, 1, 2);

  LedLabel = new QLabel("LED intensity", this);
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar1->setRange(0, 255);
  ScrollBar1->setPageStep(5);
  ScrollBar1->setValue(10);
  // A scroll bar takes no focus by default; without this policy the bar would never lose it
  // either, and ScrollBar1Exit would not run.
  ScrollBar1->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(LedLabel, 1, 0);
  layout->addWidget(ScrollBar1, 1, 1, 1, 2);
  layout->addWidget(new QLabel("low", this), 2, 1);
  layout->addWidget(new QLabel("high", this), 2, 2, Qt::AlignRight);

  auto* group = new QGroupBox("buzzer", this);
  buzRadio = group;
  auto* row = new QHBoxLayout(group);
  buzItems[0] = new QRadioButton("low", group);
  buzItems[1] = new QRadioButton("high", group);
  buzItems[0]->setChecked(true);
  row->addWidget(buzItems[0]);
  row->addWidget(buzItems[1]);
  layout->addWidget(group, 3, 0, 1, 3);

  LaserLabel = new QLabel("Laser intensity", this);
  ScrollBar2 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar2->setRange(5, 50);
  ScrollBar2->setPageStep(5);
  ScrollBar2->setValue(10);
  ScrollBar2->setFocusPolicy(Qt::StrongFocus);
  LaserLabel1 = new QLabel("low", this);
  LaserLabel2 = new QLabel("high", this);
  layout->addWidget(LaserLabel, 4, 0);
  layout->addWidget(ScrollBar2, 4, 1, 1, 2);
  layout->addWidget(LaserLabel1, 5, 1);
  layout->addWidget(LaserLabel2, 5, 2, Qt::AlignRight);

  // mrNone keeps the button from closing the dialog by itself; OkClick decides. Having no focus
  // policy, the button leaves the focus in the gap field when clicked, so a typed gap is still
  // pending when OkClick runs.
  Ok = AddButton("OK", platform::mrNone);
  Ok->setDefault(true);
  Ok->setAutoDefault(true);
  Ok->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(Ok, 6, 2);

  // Connected after the starting values are set, so building the dialog calls none of these
  // handlers. The radio buttons use clicked, which a setChecked from SetBuzzerIndex does not emit.
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { ScrollBar1Change(v); });
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int v) { ScrollBar2Change(v); });
  for (int i = 0; i < 2; ++i)
    connect(buzItems[i], &QRadioButton::clicked, this, [this, i] { buzRadioClick(i); });
  Edit1->installEventFilter(this);
  ScrollBar1->installEventFilter(this);
}

bool TDigitisePref::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Edit1) Edit1Exit();
    if (watched == ScrollBar1) ScrollBar1Exit();
  }
  return platform::Form::eventFilter(watched, event);
}

int TDigitisePref::BuzzerIndex() const {
  return buzItems[1]->isChecked() ? 1 : 0;
}

// Any index other than 1 selects "low".
void TDigitisePref::SetBuzzerIndex(int i) {
  buzItems[i == 1 ? 1 : 0]->setChecked(true);
}

void TDigitisePref::showEvent(QShowEvent* e) {
  platform::Form::showEvent(e);
  FormShow();
}

// Loads only the gap from the preferences; the LED, laser and buzzer controls show whatever was
// last set on them. With a device version below 4 the laser controls are hidden, though OkClick
// still stores and sends the laser bar's value.
void TDigitisePref::FormShow() {
  gap = DigitiserGapPref.get();
  SetDialogFont(this);
  const bool laser = DigitiserDeviceVersion >= 4;
  for (QWidget* w : {static_cast<QWidget*>(ScrollBar2), static_cast<QWidget*>(LaserLabel),
                     static_cast<QWidget*>(LaserLabel1), static_cast<QWidget*>(LaserLabel2)})
    w->setVisible(laser);
  SyncGapEdit(true);
  Edit1->setModified(false);
  Edit1->setFocus();
  Edit1->selectAll();
}

// With show, writes gap into the field and returns true. Otherwise takes over a typed entry: true
// means nothing was pending, false means an entry was just processed, valid or not. OK therefore
// leaves the dialog open on the rewritten value, and the next OK closes it.
bool TDigitisePref::SyncGapEdit(bool show) {
  bool untouched = true, valid = true;
  if (show) {
    SyncLengthEdit(this, Edit1, true, untouched, valid, gap, 0, MaxGap, MinGap);
    if (focusWidget() == Edit1) Edit1->selectAll();
    return true;
  }
  // The range message takes the focus from the field, which would take it back again.
  if (!Edit1->isModified() || takingBack_) return true;
  takingBack_ = true;
  // A decimal comma is accepted: "2,5" becomes "2.5". setText clears the modified flag, so it is
  // set again before the value is read.
  QString text = Edit1->text();
  text.replace(',', '.');
  Edit1->setText(text);
  Edit1->setModified(true);
  SyncLengthEdit(this, Edit1, false, untouched, valid, gap, 0, MaxGap, MinGap);
  if (!valid) Edit1->setFocus();
  SyncLengthEdit(this, Edit1, true, untouched, valid, gap, 0, MaxGap, MinGap);
  Edit1->setModified(false);
  Edit1->selectAll();
  takingBack_ = false;
  return false;
}

void TDigitisePref::Edit1Exit() {
  SyncGapEdit(false);
}

// The visibility test lets the bars be preset before the dialog is shown without sending anything.
void TDigitisePref::ScrollBar1Change(int position) {
  if (isVisible()) Send({0x02, 0x0C, static_cast<uint8_t>(position)});
}

void TDigitisePref::ScrollBar1Exit() {
  if (isVisible()) Send({0x01, 0x02});
}

void TDigitisePref::ScrollBar2Change(int position) {
  if (isVisible()) Send({0x02, 0x10, static_cast<uint8_t>(position)});
}

void TDigitisePref::buzRadioClick(int item) {
  if (isVisible()) Send({0x02, static_cast<uint8_t>(item == 0 ? 0x0D : 0x0E), 0x64});
}

// The preferences are stored first and the message is built from them, so the board gets the
// stored values.
void TDigitisePref::OkClick() {
  if (!SyncGapEdit(false)) return;
  DigitiserGapPref.set(gap);
  DigitiserBuzzerPref.set(BuzzerIndex());
  DigitiserLedPref.set(ScrollBar1->value());
  DigitiserLaserPref.set(ScrollBar2->value());
  Send({0x04, 0x05, static_cast<uint8_t>(DigitiserBuzzerPref.get() & 0xFF),
        static_cast<uint8_t>(DigitiserLedPref.get() & 0xFF),
        static_cast<uint8_t>(DigitiserLaserPref.get() & 0xFF)});
  SetModalResult(platform::mrOk);
}

TDigitiseHelpDia::TDigitiseHelpDia() {
  setWindowTitle("Help");
  resize(420, 320);
  auto* layout = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setPlainText(
      "Single click: adds a corner point.\n"
      "Double click: adds a spline point.\n"
      "Click and hold: ends the shape with a final point; a shape of 4 or more points whose "
      "final point lies within the termination gap of its first point is closed.\n"
      "Click and hold twice in a row: starts the next panel.\n"
      "Circles: digitise the centre and one point (2 points) or 3 points on the circle, choose "
      "\"convert points to circles\" and click one of the points.");
  layout->addWidget(Memo1);
  layout->addWidget(AddButton("OK", platform::mrOk));
}

TDigitisePref& DigitisePref() {
  static TDigitisePref* form = new TDigitisePref;
  return *form;
}

TDigitiseHelpDia& DigitiseHelpDia() {
  static TDigitiseHelpDia* form = new TDigitiseHelpDia;
  return *form;
}
