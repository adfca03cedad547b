/*
 * Shows the two dialogs that turn a look at the test cuts into numbers or a verdict. The zero
 * cutter dialog returns its answer purely as a modal result, which the calibration loop acts on.
 * The pen knife dialog keeps the measurements in a, b and c, moves them to and from the edits with
 * SyncShiftEdits, and has them stored for the chosen pen once OK is accepted. Both forms are built
 * once and reused, so the run routines refresh their contents before each showing.
 */
#include "machine/setup/CutterCalibrationForm.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefMachine.h"
#include "core/UnitEditsForms.h"
#include "machine/link/ComThread.h"
#include "machine/setup/CutterCalibration.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNo;
using platform::mrNone;
using platform::mrOk;
using platform::mrRetry;
using platform::mrYes;

namespace {

// The picture of a test cut against its pen line: the cut left of, right of or on the line.
QPixmap CutPicture(int offset) {
  QPixmap p(160, 100);
  p.fill(Qt::white);
  QPainter g(&p);
  g.setPen(QPen(Qt::blue, 2));
  g.drawLine(20, 50, 140, 50);
  g.setPen(QPen(Qt::red, 2));
  // Pixel rows count downwards, so an offset of -8 draws the cut at row 42, above the pen line at
  // 50, and 0 lays it over the line.
  g.drawLine(50, 50 + offset, 110, 50 + offset);
  return p;
}

QPushButton* PictureButton(QWidget* parent, int offset) {
  auto* b = new QPushButton(parent);
  b->setFixedSize(160, 100);
  b->setIcon(CutPicture(offset));
  b->setIconSize(QSize(156, 96));
  return b;
}

// The shift pattern with its three distances.
QPixmap PatternPicture() {
  QPixmap p(220, 120);
  p.fill(Qt::white);
  QPainter g(&p);
  // Blue marks what the pen draws and red what the knife cuts, as in the pictures of the test cut.
  g.setPen(QPen(Qt::blue, 2));
  g.drawLine(120, 60, 190, 60);
  g.drawLine(120, 40, 120, 80);
  g.setPen(QPen(Qt::red, 2));
  g.drawLine(30, 50, 34, 50);
  g.drawLine(30, 90, 26, 90);
  g.drawLine(14, 70, 14, 66);
  g.setPen(Qt::black);
  g.drawText(70, 55, "A");
  g.drawText(40, 72, "B");
  g.drawText(40, 105, "C");
  return p;
}

} // namespace

TzeroCutterDia::TzeroCutterDia() {
  setWindowTitle("zero cutter stage II");
  // These flags leave a title bar without a close button, which points the user to the answer
  // buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* all = new QVBoxLayout(this);
  auto* pictures = new QHBoxLayout;
  SpeedButton1 = PictureButton(this, -8);
  SpeedButton2 = PictureButton(this, 8);
  SpeedButton3 = PictureButton(this, 0);
  SetButtonResult(SpeedButton1, mrYes);
  SetButtonResult(SpeedButton2, mrNo);
  SetButtonResult(SpeedButton3, mrOk);
  for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
    pictures->addWidget(b);
  all->addLayout(pictures);
  auto* row = new QHBoxLayout;
  zerocutLabel = new QLabel(this);
  row->addWidget(zerocutLabel, 1);
  BitBtn1 = AddButton("Retry", mrRetry);
  row->addWidget(BitBtn1);
  all->addLayout(row);
}

// The offset changes between the rounds while the form is kept, so the label has to be written
// anew for each showing.
void TzeroCutterDia::FormShow() {
  zerocutLabel->setText(platform::ToQString(
      "zero cutter : " + std::to_string(static_cast<long>(std::nearbyint(ZOffset.get())))));
}

TcutterShiftDia::TcutterShiftDia() {
  setWindowTitle("Pen knife calibration");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* all = new QVBoxLayout(this);
  auto* pen = new QHBoxLayout;
  Label5 = new QLabel("Pen", this);
  PenList = new QComboBox(this);
  pen->addWidget(Label5);
  pen->addWidget(PenList, 1);
  all->addLayout(pen);
  Label4 = new QLabel("Please measure ACCURATELY (example 10.2mm) :", this);
  all->addWidget(Label4);
  auto* middle = new QHBoxLayout;
  auto* edits = new QGridLayout;
  int row = 0;
  // Goes over the addresses of the member pointers, so that one loop both creates the edits and
  // assigns them. The event filter lets the dialog notice when an edit loses the focus.
  for (auto [name, edit] :
       {std::pair{"A", &EditA}, std::pair{"B", &EditB}, std::pair{"C", &EditC}}) {
    *edit = new QLineEdit(this);
    (*edit)->setObjectName(QString("Edit") + name);
    (*edit)->installEventFilter(this);
    edits->addWidget(new QLabel(name, this), row, 0);
    edits->addWidget(*edit, row, 1);
    ++row;
  }
  middle->addLayout(edits);
  Image1 = new QLabel(this);
  Image1->setPixmap(PatternPicture());
  middle->addWidget(Image1);
  all->addLayout(middle);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Cancel = AddButton("Cancel", mrCancel);
  // Carries no result of its own, so a press does not close the dialog; OkClick decides whether it
  // may.
  Ok = AddButton("OK", mrNone);
  Ok->setDefault(true);
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  buttons->addWidget(Cancel);
  buttons->addWidget(Ok);
  all->addLayout(buttons);
}

bool TcutterShiftDia::SyncShiftEdits(bool show) {
  bool untouched = true, valid = true;
  SyncLengthEdit(this, EditA, show, untouched, valid, a, 0, 70, 0);
  SyncLengthEdit(this, EditB, show, untouched, valid, b, 0, 30, 0);
  SyncLengthEdit(this, EditC, show, untouched, valid, c, 0, 30, 0);
  return untouched;
}

void TcutterShiftDia::OkClick() {
  // An edit still marked as modified is read at this press and the dialog stays open; it can close
  // at a press that finds nothing left to read.
  if (!SyncShiftEdits(false)) return;
  if (!PenKnifeValuesEntered(a, b, c)) {
    ThreadMessageDlg("You must enter all values", 0, 4);
    return;
  }
  SetModalResult(mrOk);
}

void TcutterShiftDia::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    // The key is passed by reference and comes back as 0 when the helper has used it up. Otherwise
    // the event goes on to the form's own handling.
    ArrowKeyToEdit(this, this, key);
    if (key == 0) return;
  }
  platform::Form::keyPressEvent(event);
}

bool TcutterShiftDia::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && isVisible()) {
    // Switching to another window or opening a popup is not leaving the field, so a half-typed
    // entry is left alone then. The event itself is passed on in either case.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      SyncShiftEdits(false);
  }
  return platform::Form::eventFilter(watched, event);
}

TzeroCutterDia& zeroCutterDia() {
  static TzeroCutterDia* form = new TzeroCutterDia;
  return *form;
}

TcutterShiftDia& cutterShiftDia() {
  static TcutterShiftDia* form = new TcutterShiftDia;
  return *form;
}

int RunZeroCutterDialog() {
  TzeroCutterDia& dia = zeroCutterDia();
  SetDialogFont(&dia);
  dia.FormShow();
  return dia.ShowModal();
}

bool RunCutterShiftDialog() {
  TcutterShiftDia& dia = cutterShiftDia();
  dia.PenList->clear();
  const int count = std::clamp<int>(PenCount.get(), 1, MaxPens);
  for (int i = 1; i <= count; ++i)
    dia.PenList->addItem(platform::ToQString(PenName(i).get()));
  // Pens count from 1 and list positions from 0, so pen 3 is shown at position 2. The clamp keeps
  // a stored pen beyond the current count from selecting nothing.
  dia.PenList->setCurrentIndex(std::clamp<int>(CurrentPen.get(), 1, count) - 1);
  LastPenKnifeMeasurements(dia.a, dia.b, dia.c);
  dia.SyncShiftEdits(true);
  // The values just filled in must not count as typed, or the first press of OK would read them
  // back instead of closing.
  for (QLineEdit* e : {dia.EditA, dia.EditB, dia.EditC})
    e->setModified(false);
  dia.EditA->setFocus();
  dia.EditA->selectAll();
  SetDialogFont(&dia);
  dia.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(dia, mouse.x + 50, mouse.y + 30, 5);
  // Cancelling leaves the stored measurements alone. Any changed a, b or c is overwritten by the
  // stored ones at the next showing.
  if (dia.ShowModal() != mrOk) return false;
  StorePenKnifeMeasurements(dia.PenList->currentIndex() + 1, dia.a, dia.b, dia.c);
  return true;
}
