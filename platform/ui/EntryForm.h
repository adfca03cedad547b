#pragma once
// A form whose edits are read back when the focus leaves them within the form, as every
// dialog with number fields does.
#include <QLineEdit>

#include <functional>
#include <map>

#include "platform/ui/Form.h"

namespace platform {

class EntryForm : public Form {
public:
  void OnExit(QLineEdit* edit, std::function<void()> handler);

  // The two flags the number-entry helpers report through.
  bool untouched = true;
  bool valid = true;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::map<QObject*, std::function<void()>> exits_;
};

// True for a focus change that leaves a field for another control of the same form; a
// message box or a menu taking the focus away does not leave it.
bool LeavesField(const QEvent* event);

} // namespace platform
