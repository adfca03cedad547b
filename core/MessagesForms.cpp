#include "core/MessagesForms.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>

#include <algorithm>

#include "core/Messages.h"
#include "core/PrefData.h"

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

int TextWidth(const QWidget* w, const std::string& text) {
  return w->fontMetrics().horizontalAdvance(QString::fromStdString(text));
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
  SetDialogFont(&box);
  box.message = text;
  box.Label1->setText(QString::fromStdString(text));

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
  box.cancel->setText(QString::fromStdString(g.cancelCaption));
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
  SetDialogFont(&box);
  int width = std::max(TextWidth(&box, text) + 50, box.minimumWidth());
  box.resize(width, kDebugBoxHeight);
  box.setWindowTitle(QString::number(DebugEventCounter));
  box.Label1->setText(QString::fromStdString(text));
  box.Label1->resize(width - 20, 24);
  box.Edit1->setText(QString::number(DebugStopCount));
  box.Edit1->setFocus();
  box.Edit1->selectAll();
  for (int i = 0; i < 6; ++i)
    box.CheckBoxes[i]->setChecked(DebugOptions[i]);
  if (box.ShowModal() != mrOk) return;

  std::string count = box.Edit1->text().toStdString();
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
  f.Label1->setText(QString::fromStdString(prompt));
  f.Label1->setGeometry(10, 18, TextWidth(&f, prompt) + 20 * letter, 20);
  int editLeft = f.Label1->x() + f.Label1->width() + 10;
  int editWidth = width * letter + 2;
  f.Edit1->setGeometry(editLeft, 14, editWidth, 24);
  f.resize(std::max(editWidth + editLeft + 20, 300), kGetStringHeight);

  f.helpText = help;
  f.Help->setVisible(!help.empty());
  f.Edit1->setText(QString::fromStdString(value));
  f.Edit1->setFocus();
  f.Edit1->selectAll();
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 6);
  if (f.ShowModal() != mrOk) return false;
  value = f.Edit1->text().toStdString();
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
