/*
 * Runs the handler stored for an edit when the focus leaves it for another control, then passes
 * the event on to the base filter.
 */
#include "platform/ui/EntryForm.h"

#include <QFocusEvent>

namespace platform {

bool LeavesField(const QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void EntryForm::OnExit(QLineEdit* edit, std::function<void()> handler) {
  edit->installEventFilter(this);
  // One handler per edit: a second call for the same edit replaces the first.
  exits_[edit] = std::move(handler);
}

bool EntryForm::eventFilter(QObject* watched, QEvent* event) {
  if (isVisible() && LeavesField(event)) {
    auto it = exits_.find(watched);
    if (it != exits_.end()) it->second();
  }
  return Form::eventFilter(watched, event);
}

} // namespace platform
