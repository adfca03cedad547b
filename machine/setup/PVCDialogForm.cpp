/*
 * Runs the table joins dialog on one form that is kept between shows. ShowPVCDialog loads the
 * program's settings into `work`, and the handlers change `work` and then bring fields and sketch
 * into line with it. SyncJoinEdits carries position and tolerance in both directions between the
 * selected join and the fields. The program's own list is replaced only after OK, when ownership
 * of the edited nodes passes to it.
 */
#include "machine/setup/PVCDialogForm.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefMachine.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {
constexpr int DegreesCode = 7;
}

TPVCShape::TPVCShape(QWidget* parent) : QWidget(parent) {}

void TPVCShape::Render() {
  // The canvas follows the widget's size, and is resized only when that has changed.
  if (canvas.Width() != width() || canvas.Height() != height()) canvas.SetSize(width(), height());
  if (draw) draw(canvas, width(), height());
}

void TPVCShape::paintEvent(QPaintEvent*) {
  Render();
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

void TPVCShape::mousePressEvent(QMouseEvent* event) {
  if (mouseDown) mouseDown(event->pos().x(), event->pos().y());
}

TPVC::TPVC() {
  setWindowTitle("PVC");
  auto* all = new QVBoxLayout(this);
  Shape1 = new TPVCShape(this);
  Shape1->setObjectName("Shape1");
  Shape1->setMinimumSize(400, 150);
  // The lambda reads `work` through `this` at each drawing, so it stays valid when ShowPVCDialog
  // assigns a fresh PVCWork.
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { DrawTableJoins(c, work, 0, 0, w, h); };
  Shape1->mouseDown = [this](int x, int y) { Shape1MouseDown(x, y); };
  all->addWidget(Shape1);

  auto* fields = new QGridLayout;
  PositionLabel = new QLabel("Position", this);
  EditPosition = new QLineEdit(this);
  EditPosition->setObjectName("EditPosition");
  TolLabel = new QLabel("Tolerance +\\-", this);
  EditTol = new QLineEdit(this);
  EditTol->setObjectName("EditTol");
  Across = new QCheckBox("Across Table", this);
  Across->setObjectName("Across");
  fields->addWidget(PositionLabel, 0, 0);
  fields->addWidget(EditPosition, 0, 1);
  fields->addWidget(TolLabel, 1, 0);
  fields->addWidget(EditTol, 1, 1);
  fields->addWidget(Across, 0, 2);
  all->addLayout(fields);

  EnableAll = new QCheckBox("Enable knife lifting at all joins", this);
  EnableAll->setObjectName("EnableAll");
  all->addWidget(EnableAll);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* caption, const char* name, int result) {
    QPushButton* b = AddButton(caption, result);
    b->setObjectName(name);
    // In Qt a focused auto-default button takes over the Enter key. With this off, Ok remains the
    // default wherever the focus is.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  AngleLimit = button("Angle Limit", "AngleLimit", mrNone);
  Add = button("Add", "Add", mrNone);
  Delete = button("Delete", "Delete", mrNone);
  buttons->addStretch();
  // Ok closes only once both fields were taken over.
  Ok = button("Ok", "Ok", mrNone);
  Ok->setDefault(true);
  Cancel = button("Cancel", "Cancel", mrCancel);
  all->addLayout(buttons);

  for (QLineEdit* e : {EditPosition, EditTol})
    e->installEventFilter(this);
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(AngleLimit, &QPushButton::clicked, this, [this] { AngleLimitClick(); });
  connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  // Qt emits `clicked` for a press by the user but not for setChecked, so filling the boxes from
  // code does not count as a choice.
  connect(EnableAll, &QCheckBox::clicked, this, [this] { EnableAllClick(); });
  connect(Across, &QCheckBox::clicked, this, [this] { AcrossClick(); });
}

// With `toControls` true the selected join fills the fields, otherwise the fields are read into
// the join. Both calls share the two flags, so either field can clear them. The result is
// `untouched`, not `valid`, and OkClick closes only when it is true. With no join selected there
// is nothing to carry over and the result is true, so an empty list can be accepted too.
bool TPVC::SyncJoinEdits(bool toControls) {
  bool untouched = true, valid = true;
  if (work.selected == nullptr) return true;
  SyncLengthEdit(this, EditPosition, toControls, untouched, valid, work.selected->JoinPosition, 0,
                 work.tableLength, 0);
  SyncLengthEdit(this, EditTol, toControls, untouched, valid, work.selected->JoinTolerance, 0, 100,
                 0);
  if (!toControls && !untouched && valid) Redraw();
  return untouched;
}

void TPVC::ShowSelectedJoin() {
  // The controls keep their old contents here. That happens when the list is empty, and
  // UpdateJoinControls then hides them.
  if (work.selected == nullptr) return;
  filling = true;
  Across->setChecked(work.selected->AcrossTable != 0);
  filling = false;
  SyncJoinEdits(true);
}

void TPVC::UpdateJoinControls() {
  const bool any = work.list != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{PositionLabel, TolLabel, EditPosition, Across,
                                                    EditTol, Delete})
    w->setVisible(any);
}

void TPVC::ShowAngleLimit() {
  char text[64];
  std::snprintf(text, sizeof text, "Angle Limit = %.1f", work.angleLimit);
  AngleLimit->setText(text);
}

void TPVC::Redraw() {
  // Render brings the canvas up to date at once, whereas update only queues a paint event, which
  // renders again before it copies the image to the screen.
  Shape1->Render();
  Shape1->update();
}

void TPVC::OkClick() {
  if (SyncJoinEdits(false)) SetModalResult(mrOk);
}

void TPVC::AngleLimitClick() {
  // The prompt works on a local copy, so a refused or cancelled entry leaves `work.angleLimit` as
  // it was.
  double angle = work.angleLimit;
  if (!AskReal("Angle ", "", 0, angle, 0, 40, DegreesCode)) return;
  work.angleLimit = angle;
  ShowAngleLimit();
}

void TPVC::Shape1MouseDown(int x, int y) {
  SelectNearestJoin(work, x, y, Shape1->width(), Shape1->height());
  ShowSelectedJoin();
  Redraw();
  if (work.selected != nullptr) FocusEdit(this, EditPosition);
}

void TPVC::AddClick() {
  NewTableJoin(work);
  // The fields were hidden if the list was empty, so they are shown before the focus goes to one
  // of them. Selecting the whole text afterwards lets typing replace the proposed position.
  UpdateJoinControls();
  ShowSelectedJoin();
  Redraw();
  FocusEdit(this, EditPosition);
  EditPosition->selectAll();
}

void TPVC::DeleteClick() {
  DeleteSelectedJoin(work);
  UpdateJoinControls();
  ShowSelectedJoin();
  Redraw();
}

void TPVC::EnableAllClick() {
  // The value is flipped rather than read from the box. The two stay in step because ShowPVCDialog
  // starts both from AllJoins.
  if (isVisible() && !filling) work.allJoins = work.allJoins ? 0 : 1;
}

void TPVC::AcrossClick() {
  if (!isVisible() || filling || work.selected == nullptr) return;
  SetSelectedJoinAcross(work, Across->isChecked());
  // Switching to along may have reset the position to 100, so the field has to be filled again.
  SyncJoinEdits(true);
  Redraw();
}

void TPVC::EditPositionExit() {
  SyncJoinEdits(false);
}

bool TPVC::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  // Only a move of the focus within the dialog leaves a field; a message box taking it does
  // not.
  if (edit && event->type() == QEvent::FocusOut && isVisible()) {
    Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EditPositionExit();
  }
  // The event still goes on to the base class, so the field handles its own loss of focus.
  return platform::Form::eventFilter(watched, event);
}

void TPVC::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  // Both keys step forward in list order, which need not be the order on the table, and wrap from
  // the last join to the first. Without a selected join nothing changes.
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    SelectNextJoin(work);
    ShowSelectedJoin();
    Redraw();
    event->accept();
    return;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    ArrowKeyToEdit(this, nullptr, key);
    event->accept();
    return;
  }
  platform::Form::keyPressEvent(event);
}

// The form is created at the first call, which must come after the QApplication exists, and is
// kept for the run.
TPVC& PVCDia() {
  static TPVC* form = new TPVC;
  return *form;
}

void ShowPVCDialog() {
  TPVC& f = PVCDia();
  // This overwrites the list pointer without freeing anything. Each way out of the previous show
  // has therefore already handed over or freed its list and set the pointer to null.
  f.work = PVCWork{};
  f.work.list = CopyJoinList(CutList);
  f.work.selected = f.work.list;
  // Outside the class `AngleLimit` is the program's setting; inside TPVC's methods the same name
  // means the button.
  f.work.angleLimit = AngleLimit;
  f.work.angleLimitTan = AngleLimitTan;
  f.work.allJoins = AllJoins;
  f.work.tableLength = TableLength.get();
  f.work.tableWidth = TableWidth.get();
  // The form outlives a show, so marks of editing left from the last one are cleared before the
  // fields are filled.
  for (QLineEdit* e : {f.EditPosition, f.EditTol})
    e->setModified(false);
  f.ShowSelectedJoin();
  f.UpdateJoinControls();
  f.ShowAngleLimit();
  f.filling = true;
  f.EnableAll->setChecked(AllJoins != 0);
  f.filling = false;
  if (f.work.selected != nullptr) FocusEdit(&f, f.EditPosition);
  SetDialogFont(&f);
  const int result = f.ShowModal();
  if (result == mrOk) {
    // The old list has to go before `CutList` takes the new one, or the new joins would be the
    // ones discarded. Clearing `work.list` then leaves the nodes with a single owner.
    KillCutList();
    CutList = f.work.list;
    AngleLimit = f.work.angleLimit;
    AngleLimitTan = f.work.angleLimitTan;
    AllJoins = f.work.allJoins;
    f.work.list = nullptr;
    // A save that failed has said why; the dialog comes back with the joins as entered
    // until they are saved or the dialog is cancelled.
    if (!ReadWriteCutListFile(false)) {
      // The program's settings already hold the entered values, so the repeated show copies them
      // in again. A cancel there frees only that copy.
      f.work.selected = nullptr;
      ShowPVCDialog();
      return;
    }
  } else {
    FreeJoinList(f.work.list);
  }
  f.work.selected = nullptr;
}
