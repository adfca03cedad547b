/*
 * Lays out the three calibration windows and runs them modally. Each form is built once and
 * reused, so the Run and Ask functions load the state of the current call before ShowModal and
 * read the result from the form afterwards. The measurement entry also draws its own sketch of the
 * table, with the distance to measure in red.
 */
#include "machine/setup/CalibrateDialogsForm.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "machine/setup/CalibrateDialogs.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

// ---- TCalibrateDialog

TCalibrateDialog::TCalibrateDialog() {
  setWindowTitle("Calibrate");
  setToolTip("plot the L-Mark location as specified in the hardware dialogue");
  auto* all = new QVBoxLayout(this);
  calibrateItem = new QGroupBox(this);
  calibrateItem->setToolTip("the XY scale step fine-tunes the X and Y scales of the Hardware "
                            "dialogue");
  itemLayout_ = new QVBoxLayout(calibrateItem);
  calibrateItems = new QButtonGroup(calibrateItem);
  all->addWidget(calibrateItem);
  auto* draws = new QHBoxLayout;
  DrawL = AddButton("Draw L-mark", DrawLMarkResult);
  DrawBound = AddButton("Draw Boundary", DrawBoundaryResult);
  DrawBound->setToolTip("plot the maximum boundary.  One side is used for aligning fabric edge");
  draws->addWidget(DrawL);
  draws->addWidget(DrawBound);
  all->addLayout(draws);
  auto* buttons = new QHBoxLayout;
  BitBtn1 = AddButton("OK", mrOk);
  BitBtn1->setDefault(true);
  BitBtn2 = AddButton("Cancel", mrCancel);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  all->addLayout(buttons);
}

// Replaces the buttons of the previous call, as the form is reused and the list depends on the
// machine.
void TCalibrateDialog::SetItems(const std::vector<std::string>& items, int index) {
  for (QRadioButton* b : itemButtons) {
    calibrateItems->removeButton(b);
    delete b;
  }
  itemButtons.clear();
  for (const std::string& text : items) {
    auto* b = new QRadioButton(platform::ToQString(text), calibrateItem);
    // The id is the button's position in the list, which lets ItemIndex return the group's checked
    // id directly.
    calibrateItems->addButton(b, static_cast<int>(itemButtons.size()));
    itemLayout_->addWidget(b);
    itemButtons.push_back(b);
  }
  if (index >= 0 && index < static_cast<int>(itemButtons.size()))
    itemButtons[static_cast<size_t>(index)]->setChecked(true);
}

// Gives -1 when no button is checked, as after SetItems with an index outside the list.
int TCalibrateDialog::ItemIndex() const {
  return calibrateItems->checkedId();
}

void TCalibrateDialog::FormShow() {
  SetDialogFont(this);
}

int RunCalibrateDialog(const std::vector<std::string>& items, int& index) {
  TCalibrateDialog& dia = CalibrateDialog();
  dia.SetItems(items, index);
  dia.FormShow();
  dia.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(dia, mouse.x, mouse.y, 7);
  const int result = dia.ShowModal();
  // The index is written back on every result, Cancel included, so callers must look at the result
  // first.
  index = dia.ItemIndex();
  return result;
}

// ---- TCalib

TCalib::TCalib() {
  setWindowTitle("Calibrate");
  auto* all = new QVBoxLayout(this);
  Shape1 = new QWidget(this);
  Shape1->setFixedSize(260, 120);
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* sketch = new QHBoxLayout;
  // The spacing around the sketch leaves room for the red dimension lines, which reach 17 pixels
  // outside Shape1.
  sketch->addSpacing(40);
  sketch->addWidget(Shape1);
  sketch->addSpacing(20);
  all->addSpacing(30);
  all->addLayout(sketch);
  all->addSpacing(30);
  auto* row = new QHBoxLayout;
  measureLabel = new QLabel("measure", this);
  Edit1 = new QLineEdit(this);
  Edit1->installEventFilter(this);
  row->addWidget(measureLabel);
  row->addWidget(Edit1);
  all->addLayout(row);
  auto* buttons = new QHBoxLayout;
  // With mrNone the button does not close the window by itself; OkClick does so once the entry has
  // been checked.
  OK = AddButton("OK", mrNone);
  OK->setDefault(true);
  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  Cancel = AddButton("Cancel", mrCancel);
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  all->addLayout(buttons);
}

void TCalib::OkClick() {
  bool untouched = true, valid = true;
  SyncLengthEdit(this, Edit1, false, untouched, valid, value, 0, maximum, minimum);
  // The window stays open if SyncLengthEdit clears untouched.
  if (untouched) SetModalResult(mrOk);
}

void TCalib::Edit1Exit() {
  bool untouched = true, valid = true;
  SyncLengthEdit(this, Edit1, false, untouched, valid, value, 0, maximum, minimum);
}

// Checks the entry when the focus leaves the field, but not when another window or a popup takes
// it, so switching programs does not start a check. The event is still passed on to the base
// class.
bool TCalib::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::FocusOut && isVisible()) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Edit1Exit();
  }
  return platform::Form::eventFilter(watched, event);
}

namespace {

// An arrowhead at (x, y) pointing along (dx, dy): three strokes across the line, growing from
// 1 to 3 pixels as they leave the point.
void Arrowhead(QPainter& g, int x, int y, int dx, int dy) {
  for (int i = 1; i <= 3; ++i) {
    const int cx = x + dx * i, cy = y + dy * i;
    if (dx != 0)
      g.drawLine(cx, cy - i, cx, cy + i);
    else
      g.drawLine(cx - i, cy, cx + i, cy);
  }
}

} // namespace

void TCalib::paintEvent(QPaintEvent* event) {
  platform::Form::paintEvent(event);
  if (!isVisible()) return;
  // Shape1 is a direct child of the form, so its geometry is already in the coordinates this
  // painter uses.
  const QRect r = Shape1->geometry();
  const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
  QPainter g(this);
  g.setPen(Qt::black);
  g.drawRect(r);
  g.drawText(left + 10, bottom - 20, "home");
  // Corner marks 5 pixels inside, two 7-pixel strokes along the sides at each corner.
  const int in = 5, len = 7;
  // Each pair holds a corner position and the direction inwards from it, so the strokes run into
  // the table.
  for (auto [cx, sx] : {std::pair{left + in, 1}, std::pair{right - in, -1}})
    for (auto [cy, sy] : {std::pair{top + in, 1}, std::pair{bottom - in, -1}}) {
      g.drawLine(cx, cy, cx + sx * len, cy);
      g.drawLine(cx, cy, cx, cy + sy * len);
    }
  g.setPen(Qt::red);
  if (kind == 1 || kind == 2) {
    // Kind 1 is drawn below the sketch, kind 2 above it and kind 3 to its left.
    const int y = kind == 1 ? bottom + 12 : top - 12;
    const int s = kind == 1 ? 1 : -1;
    const int base = kind == 1 ? bottom : top;
    g.drawLine(left, y, right, y);
    Arrowhead(g, left, y, 1, 0);
    Arrowhead(g, right, y, -1, 0);
    // The end ticks run from 7 to 17 pixels outside the table, centred on the dimension line at
    // 12.
    g.drawLine(left, base + 7 * s, left, base + 17 * s);
    g.drawLine(right, base + 7 * s, right, base + 17 * s);
  } else {
    const int x = left - 12;
    g.drawLine(x, top, x, bottom);
    Arrowhead(g, x, top, 0, 1);
    Arrowhead(g, x, bottom, 0, -1);
    g.drawLine(left - 17, top, left - 7, top);
    g.drawLine(left - 17, bottom, left - 7, bottom);
  }
}

// The maximum comes before the minimum here, while CalibrationIo::askMeasurement takes low before
// high; swapped arguments would compile without complaint. The caller's value changes only on OK.
bool AskTableMeasurement(int kind, double& value, double maximum, double minimum, double initial) {
  TCalib& dia = Calib();
  dia.kind = std::clamp(kind, 1, 3);
  dia.minimum = minimum;
  dia.maximum = maximum;
  dia.value = initial;
  bool untouched = true, valid = true;
  SyncLengthEdit(&dia, dia.Edit1, true, untouched, valid, dia.value, 0, maximum, minimum);
  // Clears Qt's modified flag, so the proposed figure does not count as typed by the user.
  dia.Edit1->setModified(false);
  dia.Edit1->setFocus();
  dia.Edit1->selectAll();
  SetDialogFont(&dia);
  dia.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(dia, mouse.x + 50, mouse.y + 30, 5);
  if (dia.ShowModal() != mrOk) return false;
  value = dia.value;
  return true;
}

// ---- TMoveToDia

TMoveToDia::TMoveToDia() {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  auto* grid = new QGridLayout(this);
  HomeButton = AddButton("home", mrOk);
  acrossButton = AddButton("across", mrOk);
  endButton = AddButton("end", mrOk);
  endAcrossButton = AddButton("end across", mrOk);
  // The buttons stand where their corners are on the nest view: home at the bottom left.
  grid->addWidget(acrossButton, 0, 0);
  grid->addWidget(endAcrossButton, 0, 1);
  grid->addWidget(HomeButton, 1, 0);
  grid->addWidget(endButton, 1, 1);
  // All four buttons return the same mrOk, so the corner travels through the settings. Qt emits
  // pressed before clicked, so it is stored before a click is complete.
  auto corner = [](QPushButton* b, MoveToCorner c) {
    connect(b, &QPushButton::pressed, b, [c] { SetMoveToCorner(c); });
  };
  corner(HomeButton, {0, 0});
  corner(acrossButton, {0, 1});
  corner(endButton, {1, 0});
  corner(endAcrossButton, {1, 1});
}

void TMoveToDia::FormShow(const platform::ScreenRect& nestView) {
  // Covers the nest view, but keeps at least 110 pixels of height for the two rows of buttons.
  setGeometry(nestView.left, nestView.top, nestView.Width(), std::max(110, nestView.Height()));
}

bool RunMoveToWindow(const platform::ScreenRect& nestView) {
  TMoveToDia& dia = MoveToDia();
  dia.FormShow(nestView);
  return dia.ShowModal() == mrOk;
}

// Built on first use, which must come after the QApplication exists. The form is not deleted, so
// no widget is torn down during static destruction; the other two accessors work the same way.
TCalibrateDialog& CalibrateDialog() {
  static TCalibrateDialog* form = new TCalibrateDialog;
  return *form;
}

TCalib& Calib() {
  static TCalib* form = new TCalib;
  return *form;
}

TMoveToDia& MoveToDia() {
  static TMoveToDia* form = new TMoveToDia;
  return *form;
}
