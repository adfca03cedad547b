#include "core/MessagesForms.h"
#include "platform/ui/Text.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>

#include <algorithm>

#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/UnitEditsForms.h"
#include "platform/clock/Clock.h"

using platform::mrCancel;
using platform::mrNo;
using platform::mrNone;
using platform::mrOk;
using platform::mrYes;

namespace {
constexpr int kLabelLeft = 16;
constexpr int kLabelTop = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

void PlaceButton(QPushButton* button, const MessageButton& place, int top) {
  button->setVisible(place.visible);
  button->setGeometry(place.left, top, place.width, kButtonHeight);
}

// The field a dialog opens on: focused with all its text selected, as the user will type over
// it. The line edit may still have a change of its own queued that drops the selection, so
// the selection is made again once the queued events have run.
void FocusAndSelect(QLineEdit* edit) {
  edit->setFocus();
  edit->selectAll();
  QMetaObject::invokeMethod(
      edit, [edit] { edit->selectAll(); }, Qt::QueuedConnection);
}

int TextWidth(const QWidget* w, const std::string& text) {
  return w->fontMetrics().horizontalAdvance(platform::ToQString(text));
}
} // namespace

// ---------------------------------------------------------------------------------------
// The message box

TmyMessD::TmyMessD() {
  setWindowTitle("information");
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  yes = AddButton("Yes", mrYes);
  yes->setDefault(true);
  no = AddButton("No", mrNo);
  cancel = AddButton("Cancel", mrCancel);
  for (QPushButton* b : {yes, no, cancel})
    b->resize(kButtonWidth, kButtonHeight);
}

void TmyMessD::keyPressEvent(QKeyEvent* event) {
  // The letters answer only what the box offers: an N in a Yes/Cancel question must not
  // come back as a result the caller never asked for.
  switch (event->key()) {
  case Qt::Key_N:
    if (no->isVisibleTo(this)) no->click();
    event->accept();
    return;
  case Qt::Key_Y:
    if (yes->isVisibleTo(this)) yes->click();
    event->accept();
    return;
  case Qt::Key_Escape:
    if (cancel->isVisibleTo(this)) cancel->click();
    event->accept();
    return;
  default:
    platform::Form::keyPressEvent(event);
  }
}

TmyMessD& myMessD() {
  static TmyMessD* form = new TmyMessD;
  return *form;
}

int ShowMessageBox(const std::string& text, bool withCancel, bool withNo, int mode, int y, int x,
                   bool clearMark) {
  // A message that arrives while the box is up (from an idle handler or a worker's call into
  // the main thread) gets a box of its own instead of overwriting the one on screen.
  TmyMessD* spare = myMessD().InModalShow() ? new TmyMessD : nullptr;
  TmyMessD& box = spare ? *spare : myMessD();
  if (clearMark) box.placed = 0;
  box.message = text;
  if (platform::ModalHookUnseen()) {
    int result = box.ShowModal();
    delete spare;
    return result;
  }
  SetDialogFont(&box);
  box.Label1->setText(platform::ToQDisplayText(text));

  platform::ScreenRect area = platform::WorkArea();
  MessageBoxGeometry g = MessageBoxLayout(TextWidth(box.Label1, text), kLabelLeft,
                                          box.cancel->width(), withCancel, withNo, area);
  int labelHeight = box.Label1->heightForWidth(g.labelWidth);
  int height = MessageBoxHeight(labelHeight, area);
  if (labelHeight > height - 100) labelHeight = std::max(0, height - 100);
  box.Label1->setGeometry(kLabelLeft, kLabelTop, g.labelWidth, labelHeight);
  int buttonTop = kLabelTop + labelHeight + 24;
  PlaceButton(box.yes, g.yes, buttonTop);
  PlaceButton(box.no, g.no, buttonTop);
  PlaceButton(box.cancel, g.cancel, buttonTop);
  box.cancel->setText(platform::ToQString(g.cancelCaption));
  box.setFixedSize(g.width, height);

  PlaceDialog(box, x, y, mode);
  if (g.yes.visible) {
    box.yes->setFocus();
  } else {
    box.cancel->setFocus();
  }
  int result = box.ShowModal();
  delete spare;
  return result;
}

// ---------------------------------------------------------------------------------------
// The diagnostic box

namespace {
constexpr int kDebugBoxHeight = 150;
}

TDisplayKIVWarn::TDisplayKIVWarn() {
  setMinimumWidth(350);
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Label1->move(10, 10);
  Label2 = new QLabel("kivOption", this);
  Label2->setGeometry(10, 44, 70, 20);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(85, 40, 100, 24);
  for (int i = 0; i < 6; ++i) {
    CheckBoxes[i] = new QCheckBox(QString::number(i + 1), this);
    CheckBoxes[i]->setGeometry(10 + 50 * i, 76, 45, 20);
  }
  OK = AddButton("OK", mrOk);
  OK->setDefault(true);
  OK->setGeometry(20, 110, kButtonWidth, kButtonHeight);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(105, 110, kButtonWidth, kButtonHeight);
}

TDisplayKIVWarn& DisplayKIVWarn() {
  static TDisplayKIVWarn* form = new TDisplayKIVWarn;
  return *form;
}

void ShowDebugBox(const std::string& text) {
  TDisplayKIVWarn& box = DisplayKIVWarn();
  box.message = text;
  // An unseen answer has typed nothing: the count and the options stay as they are.
  if (platform::ModalHookUnseen()) {
    box.ShowModal();
    return;
  }
  SetDialogFont(&box);
  int width = std::max(TextWidth(&box, text) + 50, box.minimumWidth());
  box.resize(width, kDebugBoxHeight);
  box.setWindowTitle(QString::number(DebugEventCounter));
  box.Label1->setText(platform::ToQDisplayText(text));
  box.Label1->resize(width - 20, 24);
  box.Edit1->setText(QString::number(DebugStopCount));
  FocusAndSelect(box.Edit1);
  for (int i = 0; i < 6; ++i)
    box.CheckBoxes[i]->setChecked(DebugOptions[i]);
  if (box.ShowModal() != mrOk) return;

  std::string count = platform::FromQString(box.Edit1->text());
  for (int i = 0; i < 6; ++i)
    DebugOptions[i] = box.CheckBoxes[i]->isChecked();
  // A mistyped count is reported and the old one kept; the routine that asked for the box
  // is in the middle of its work and must not be abandoned for a diagnostic.
  if (!ReadWholeNumber(count, DebugStopCount))
    ShowMsg("'" + count + "' is not a valid whole number");
}

// ---------------------------------------------------------------------------------------
// Asking for a text

namespace {
constexpr int kGetStringHeight = 100;
}

TGetString::TGetString() {
  setMinimumWidth(350);
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Edit1 = new QLineEdit(this);
  OK = AddButton("OK", mrOk);
  OK->setDefault(true);
  OK->setGeometry(20, 56, kButtonWidth, kButtonHeight);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(105, 56, kButtonWidth, kButtonHeight);
  Help = AddButton("Help", mrNone);
  Help->setGeometry(190, 56, kButtonWidth, kButtonHeight);
  QObject::connect(Help, &QPushButton::clicked, this, [this] { InformationBox(helpText); });
}

TGetString& GetString() {
  static TGetString* form = new TGetString;
  return *form;
}

bool AskString(const std::string& prompt, int width, const std::string& help, std::string& value) {
  TGetString& f = GetString();
  // The font first, so that the widths below are those of the text as it will be drawn.
  SetDialogFont(&f);
  int letter = f.fontMetrics().horizontalAdvance(QLatin1Char('a'));
  f.Label1->setText(platform::ToQString(prompt));
  f.Label1->setGeometry(10, 18, TextWidth(&f, prompt) + 20 * letter, 20);
  int editLeft = f.Label1->x() + f.Label1->width() + 10;
  int editWidth = width * letter + 2;
  f.Edit1->setGeometry(editLeft, 14, editWidth, 24);
  f.resize(std::max(editWidth + editLeft + 20, 300), kGetStringHeight);

  f.helpText = help;
  f.Help->setVisible(!help.empty());
  f.Edit1->setText(platform::ToQString(value));
  FocusAndSelect(f.Edit1);
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 6);
  if (f.ShowModal() != mrOk) return false;
  value = platform::FromQString(f.Edit1->text());
  return true;
}

// ---------------------------------------------------------------------------------------
// Asking for a number

namespace {
constexpr int kGetRealHeight = 145;
constexpr int kGetRealEditLeft = 150;
} // namespace

TGetReal::TGetReal() {
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(10, 18, PromptWidth, 20);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(kGetRealEditLeft, 14, 120, 24);
  Edit1->installEventFilter(this);
  RadioGroup1 = new QGroupBox(this);
  RadioGroup1->setGeometry(10, 46, 280, 44);
  RadioItems[0] = new QRadioButton("down table", RadioGroup1);
  RadioItems[0]->setGeometry(10, 14, 125, 22);
  RadioItems[1] = new QRadioButton("across table", RadioGroup1);
  RadioItems[1]->setGeometry(145, 14, 125, 22);
  RadioGroup1->hide();
  // OK has no modal result of its own: it closes only once the entry has been read back.
  OK = AddButton("OK", mrNone);
  OK->setDefault(true);
  OK->setGeometry(20, 100, kButtonWidth, kButtonHeight);
  QObject::connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(105, 100, kButtonWidth, kButtonHeight);
  HelpButton = AddButton("Help", mrNone);
  HelpButton->setGeometry(190, 100, kButtonWidth, kButtonHeight);
  QObject::connect(HelpButton, &QPushButton::clicked, this, [this] { InformationBox(helpText); });
  resize(BaseWidth, kGetRealHeight);
}

void TGetReal::OkClick() {
  untouched = true;
  valid = true;
  SyncUnitEdit(this, Edit1, false, untouched, valid, value, unit, max, min);
  if (untouched) SetModalResult(mrOk);
}

void TGetReal::EditExit() {
  SyncUnitEdit(this, Edit1, false, untouched, valid, value, unit, max, min);
}

bool TGetReal::eventFilter(QObject* watched, QEvent* event) {
  // Only a move of the focus within the dialog is an exit from the field; the range
  // message taking the focus away is not.
  if (watched == Edit1 && event->type() == QEvent::FocusOut) {
    Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
      EditExit();
  }
  return platform::Form::eventFilter(watched, event);
}

TGetReal& GetReal() {
  static TGetReal* form = new TGetReal;
  return *form;
}

namespace {
// Puts the idle handler of whoever opened the dialog back, however the dialog ends.
class IdleHandlerKept {
public:
  explicit IdleHandlerKept(platform::IdleHandler replacement)
      : old_(platform::SetIdleHandler(std::move(replacement))) {}
  ~IdleHandlerKept() { platform::SetIdleHandler(std::move(old_)); }
  IdleHandlerKept(const IdleHandlerKept&) = delete;
  IdleHandlerKept& operator=(const IdleHandlerKept&) = delete;

private:
  platform::IdleHandler old_;
};
} // namespace

bool AskReal(const std::string& prompt, const std::string& help, int timeoutSeconds, double& value,
             double min, double max, int unit) {
  TGetReal& f = GetReal();
  f.helpText = help;
  f.HelpButton->setVisible(!help.empty());
  SetDialogFont(&f);

  f.Label1->setText(platform::ToQString(prompt));
  int excess = std::max(0, TextWidth(f.Label1, prompt) - TGetReal::PromptWidth);
  f.Label1->resize(TGetReal::PromptWidth + excess, f.Label1->height());
  f.Edit1->move(kGetRealEditLeft + excess, f.Edit1->y());
  f.resize(TGetReal::BaseWidth + excess, kGetRealHeight);

  bool zHome = CurrentMachine() == MachineKind::CutterMkIII && prompt == "Z-home offset";
  f.RadioGroup1->setVisible(zHome);
  if (zHome) f.RadioItems[ZHomeAcrossTable.get() == 1 ? 1 : 0]->setChecked(true);

  f.value = value;
  f.min = min;
  f.max = max;
  f.unit = unit;
  f.untouched = true;
  f.valid = true;
  f.Edit1->setModified(false);
  SyncUnitEdit(&f, f.Edit1, true, f.untouched, f.valid, f.value, unit, max, min);
  FocusAndSelect(f.Edit1);
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 6);

  int result;
  if (timeoutSeconds > 0) {
    int64_t closeAt = platform::ClockHundredths() + int64_t{timeoutSeconds} * 100;
    IdleHandlerKept kept([&f, closeAt](bool& done) {
      if (platform::ClockHundredths() > closeAt && f.InModalShow()) f.SetModalResult(mrCancel);
      done = false;
    });
    result = f.ShowModal();
  } else {
    result = f.ShowModal();
  }

  f.Label1->resize(TGetReal::PromptWidth, f.Label1->height());
  f.Edit1->move(kGetRealEditLeft, f.Edit1->y());
  f.resize(TGetReal::BaseWidth, kGetRealHeight);
  if (result != mrOk) return false;
  value = f.value;
  if (zHome) ZHomeAcrossTable.set(f.RadioItems[1]->isChecked() ? 1 : 0);
  return true;
}

// ---------------------------------------------------------------------------------------
// Dialog helpers

void PlaceDialog(platform::Form& form, int x, int y, int mode) {
  if (form.placed != 0) return;
  form.placed = 1;
  if (CentreAllWindows.get() != 0) mode = 8;
  if (form.layout()) form.layout()->activate();

  QPushButton* ok = nullptr;
  for (QPushButton* b : form.findChildren<QPushButton*>()) {
    if (b->text().toUpper() == "OK") {
      ok = b;
      break;
    }
  }
  platform::ScreenPoint centre;
  if (ok) {
    QPoint c = ok->mapTo(&form, QPoint(ok->width() / 2, ok->height() / 2));
    centre = {c.x(), c.y()};
  }
  Placement p = PlaceRect(form.x(), form.y(), form.width(), form.height(), ok != nullptr, centre, x,
                          y, mode, platform::WorkArea());
  form.move(p.left, p.top);
}

void MaximizeForm(platform::Form& form) {
  PlaceDialog(form, 0, 0, 8);
  form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

void SetDialogFont(QWidget* control) {
  platform::ApplyFont(control, DialogFont);
}
