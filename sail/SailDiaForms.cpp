/*
 * Builds the button row, edit watching and modal show that the sail's dialogs have in common.
 * AddUnitsOkCancel must run before ShowUnitSuffix or ToggleUnits, because both write to the button
 * it creates. WatchEdits ties the edits to the dialog's own event filter, which keeps lastEdit up
 * to date.
 */
#include "sail/SailDiaForms.h"

#include <QKeyEvent>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "platform/ui/Text.h"

TSailDia::TSailDia(const char* caption) {
  setWindowTitle(caption);
}

void TSailDia::AddUnitsOkCancel(QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  Units = new QPushButton(this);
  Units->setObjectName("Units");
  // Keeps Enter in an edit from pressing Units.
  Units->setAutoDefault(false);
  row->addWidget(Units);
  layout->addLayout(row);
  AddOkCancelRow(row, Ok, Cancel, platform::mrNone);
  Ok->setObjectName("Ok");
  Cancel->setObjectName("Cancel");
}

void TSailDia::WatchEdits(const std::vector<QLineEdit*>& edits,
                          std::function<void(QLineEdit*)> onExit) {
  QObject* exit = NewEditExitFilter(this, std::move(onExit));
  for (QLineEdit* e : edits) {
    e->installEventFilter(exit);
    // Qt runs the filter installed last first, so lastEdit is set before the exit filter sees the
    // same event.
    e->installEventFilter(this);
  }
}

bool TSailDia::AnyTyped(const std::vector<QLineEdit*>& edits) {
  // A hidden or disabled edit does not count, even if it was typed in earlier.
  for (QLineEdit* e : edits)
    if (e->isVisible() && e->isEnabled() && e->isModified()) return true;
  return false;
}

void TSailDia::ShowUnitSuffix() {
  Units->setText(platform::ToQString(CurrentUnitSuffix()));
}

void TSailDia::ToggleUnits() {
  PercentDisplay.set(PercentDisplay.get() ? 0 : 1);
  ShowUnitSuffix();
}

int TSailDia::RunModal() {
  platform::ApplyFont(this, DialogFont);
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(*this, mouse.x, mouse.y, 7);
  return ShowModal();
}

bool TSailDia::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn)
    if (auto* e = qobject_cast<QLineEdit*>(watched)) lastEdit = e;
  // False lets the event go on to the edit.
  return false;
}

void TSailDia::keyPressEvent(QKeyEvent* event) {
  if (!MoveFocusByArrowKey(this, nullptr, event)) platform::Form::keyPressEvent(event);
}

QToolButton* TSailDia::NewSpeedButton(const char* name, const char* caption, const char* hint,
                                      QGridLayout* grid, int row, int column) {
  auto* b = NewControl<QToolButton>(name, caption, grid, row, column);
  b->setToolTip(hint);
  b->setCheckable(true);
  // A click leaves the focus in the edit, so it does not count as leaving it.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}
