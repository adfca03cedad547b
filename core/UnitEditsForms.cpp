/*
 * Carries numbers between a dialog's line edits and the variables behind them, and moves the focus
 * among those edits. The Sync functions put formatted text into the edit when `show` is true;
 * otherwise they hand ReadBack a parse and a format step, and it acts on edits the user modified.
 * Both steps use the shared display settings, which PercentForced and DecimalsFor change for a
 * while and then put back. Arrow keys choose the next edit by a key built from the tab order, and
 * the focus change they cause also reaches an installed exit filter.
 */
#include "core/UnitEditsForms.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/Filing.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"

namespace {

// Calls `onExit` from the FocusOut event of the edits it is installed on. It is a child of the
// given parent, which deletes it, so whatever the callback captures must live as long as that
// parent.
class EditExitFilter : public QObject {
public:
  EditExitFilter(QObject* parent, std::function<void(QLineEdit*)> onExit)
      : QObject(parent), onExit_(std::move(onExit)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      auto* edit = qobject_cast<QLineEdit*>(watched);
      // A window being closed also takes the focus from its edit; the visibility test keeps a
      // hidden dialog from reading its fields.
      if (edit && edit->window()->isVisible() && reason != Qt::ActiveWindowFocusReason &&
          reason != Qt::PopupFocusReason)
        onExit_(edit);
    }
    // The event goes on to the edit, which needs its own FocusOut handling.
    return false;
  }

private:
  std::function<void(QLineEdit*)> onExit_;
};

// focusWidget() names the form's focused child even while the window is inactive, unlike
// hasFocus().
bool IsActiveControl(platform::Form* form, QWidget* control) {
  return form && form->focusWidget() == control;
}

void ShowText(platform::Form* form, QLineEdit* edit, const std::string& text) {
  QString q = platform::ToQString(text);
  // setText clears the undo history and moves the cursor, so an equal text is left alone.
  if (edit->text() != q) edit->setText(q);
  if (IsActiveControl(form, edit)) edit->selectAll();
}

// Reads back a field the user changed. `parse` stores the value and returns true, or
// returns false after the range message; the field then shows the kept value again.
void ReadBack(QLineEdit* edit, bool& untouched, bool& valid,
              const std::function<bool(const std::string&)>& parse,
              const std::function<std::string()>& format) {
  // Only typing sets the modified flag, not setText. An untouched field therefore keeps its
  // variable's full precision: 12.3456 shown as 12.35 is not stored as 12.35.
  if (!edit->isModified()) return;
  if (parse(platform::FromQString(edit->text()))) {
    // Cleared by hand, because the setText below, which would clear it too, is skipped when the
    // entry already has the standard form.
    edit->setModified(false);
  } else {
    edit->setFocus();
    valid = false;
  }
  untouched = false;
  // Formatted from the variable, not from the entry: "1m" in a millimetre field becomes "1000mm",
  // and a refused entry gives way to the old value.
  QString q = platform::ToQString(format());
  if (edit->text() != q) edit->setText(q);
  edit->selectAll();
}

// Percent display is forced for fraction fields without a reference, for this call only.
class PercentForced {
public:
  explicit PercentForced(bool force) : old_(PercentDisplay.get()) {
    if (force) PercentDisplay.set(1);
  }
  ~PercentForced() { PercentDisplay.set(old_); }
  PercentForced(const PercentForced&) = delete;
  PercentForced& operator=(const PercentForced&) = delete;

private:
  uint8_t old_;
};

// Unit code 8 has factor 1 and no suffix, so the text is the bare number.
std::string WholeNumberText(double x) {
  std::string s;
  LengthToStr(8, 0, 0, x, s);
  return s;
}

template <class T>
void SyncWholeEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                   T& variable, double max, double min) {
  if (show) {
    ShowText(form, edit, WholeNumberText(static_cast<double>(variable)));
    return;
  }
  ReadBack(
      edit, untouched, valid,
      [&](const std::string& text) {
        double v;
        // The range is tested before rounding: with a maximum of 10, 9.6 is taken as 10 but 10.4
        // is refused.
        if (!TextToUnitValue(text, 8, max, min, v)) return false;
        // A range wider than the variable must not wrap it round.
        double r = std::clamp(std::round(v), static_cast<double>(std::numeric_limits<T>::min()),
                              static_cast<double>(std::numeric_limits<T>::max()));
        variable = static_cast<T>(r);
        return true;
      },
      [&] { return WholeNumberText(static_cast<double>(variable)); });
}

// Tab order: a control's place among its siblings in the form's focus chain.
std::unordered_map<QWidget*, int> TabOrders(platform::Form* form) {
  std::unordered_map<QWidget*, int> order;
  std::unordered_map<QWidget*, int> nextOfParent;
  QWidget* w = form;
  do {
    // The focus chain is a ring; this ends the walk should it close without coming back to the
    // form.
    if (order.count(w)) break;
    // Each parent has its own count from 0, so the numbers compare siblings only.
    order[w] = nextOfParent[w->parentWidget()]++;
    w = w->nextInFocusChain();
  } while (w && w != form);
  return order;
}

// Where a container's own edits end: tab sheets, tab controls and panels.
bool IsContainerStop(QWidget* w) {
  // A panel is recognised as a QFrame, and so is any class derived from it; QTabWidget is no
  // QFrame and needs its own test.
  if (qobject_cast<QTabWidget*>(w) || qobject_cast<QFrame*>(w)) return true;
  // A tab page is a plain widget, known only by the stacked widget that holds it.
  return w->parentWidget() && qobject_cast<QStackedWidget*>(w->parentWidget());
}

} // namespace

void SyncUnitEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                  double& variable, int code, double max, double min) {
  if (show) {
    ShowText(form, edit, ValueToText(code, variable));
    return;
  }
  ReadBack(
      edit, untouched, valid,
      [&](const std::string& text) { return TextToUnitValue(text, code, max, min, variable); },
      [&] { return ValueToText(code, variable); });
}

// `reference` is the length that counts as 100%. With reference 0 the field uses the length unit
// even in percent display.
void SyncLengthEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                    double& variable, double reference, double max, double min) {
  if (show) {
    ShowText(form, edit, LengthToText(variable, reference));
    return;
  }
  ReadBack(
      edit, untouched, valid,
      [&](const std::string& text) { return TextToLength(text, reference, max, min, variable); },
      [&] { return LengthToText(variable, reference); });
}

void SyncLength48Edit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched,
                      bool& valid, uint8_t* real48, double reference, double max, double min) {
  double v = Real48ToDouble(real48);
  const double before = v;
  SyncLengthEdit(form, edit, show, untouched, valid, v, reference, max, min);
  // Written back only on a change, so that showing or skipping a field leaves the record's six
  // bytes as they were.
  if (v != before) DoubleToReal48(v, real48);
}

// The variable is a fraction but `max` and `min` are percentages: "25%" is tested as 25 and stored
// as 0.25.
void SyncFractionEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched,
                      bool& valid, double& fraction, double reference, double max, double min) {
  PercentForced percent(reference == 0);
  if (show) {
    ShowText(form, edit, FractionToText(fraction, reference));
    return;
  }
  ReadBack(
      edit, untouched, valid,
      [&](const std::string& text) { return TextToFraction(text, reference, max, min, fraction); },
      [&] { return FractionToText(fraction, reference); });
}

void SyncWordEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                  uint16_t& variable, double max, double min) {
  SyncWholeEdit(form, edit, show, untouched, valid, variable, max, min);
}

void SyncIntegerEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                     int32_t& variable, double max, double min) {
  SyncWholeEdit(form, edit, show, untouched, valid, variable, max, min);
}

void FocusEdit(platform::Form* form, QWidget* control) {
  if (!form || !form->isVisible() || !control) return;
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (!edit || !edit->isVisible() || !edit->isEnabled()) return;
  edit->setFocus();
  edit->selectAll();
}

void ArrowKeyToEdit(platform::Form* form, QWidget* container, int& key) {
  // The system's handlers pass Windows key codes (Up 38, Down 40); forms of our own may
  // pass Qt's.
  bool down = key == 40 || key == Qt::Key_Down;
  bool up = key == 38 || key == Qt::Key_Up;
  if (!form || (!up && !down)) return;
  // The climb through the parents below stops short of the form, so the form as container would
  // match no edit.
  if (container == form) container = nullptr;

  std::unordered_map<QWidget*, int> order = TabOrders(form);
  struct Candidate {
    QLineEdit* edit;
    double key;
  };
  std::vector<Candidate> candidates;
  for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
    // isVisibleTo leaves out edits on hidden tab pages, whether or not the form itself is on
    // screen.
    if (!edit->isVisibleTo(form) || !edit->isEnabled()) continue;
    // Group boxes order first, then the edits inside them: each level of group box adds
    // its tab order two decimal places higher.
    double sortKey = order[edit];
    double scale = 1;
    bool inside = container == nullptr;
    for (QWidget* p = edit->parentWidget(); p && p != form; p = p->parentWidget()) {
      if (container) {
        // Tested before the stops, as the container may be a panel or tab page itself. Another
        // stop met first means the edit belongs to an inner container and is left out.
        if (p == container) {
          inside = true;
          break;
        }
        if (IsContainerStop(p)) break;
      }
      if (qobject_cast<QGroupBox*>(p)) {
        scale *= 100;
        sortKey += order[p] * scale;
      }
    }
    // The third edit (order 2) of the group box with order 5 gets 2 + 500 = 502, then 502 / 100 =
    // 5.02, which sorts before a control of order 6 on the form. This holds for orders below 100
    // inside a box.
    if (inside) candidates.push_back({edit, sortKey / scale});
  }
  // Consumed even when there is no edit to go to.
  key = 0;
  if (candidates.empty()) return;

  // These point into the vector, which must not grow from here on.
  const Candidate* first = &candidates[0];
  const Candidate* last = &candidates[0];
  const Candidate* active = nullptr;
  for (const Candidate& c : candidates) {
    if (c.key < first->key) first = &c;
    if (c.key > last->key) last = &c;
    if (IsActiveControl(form, c.edit)) active = &c;
  }
  const Candidate* chosen = nullptr;
  if (!active) {
    chosen = first;
  } else {
    // Takes the nearest key on the wanted side.
    for (const Candidate& c : candidates) {
      if (down && c.key > active->key && c.key - active->key < 1000 &&
          (!chosen || c.key < chosen->key))
        chosen = &c;
      if (up && c.key < active->key && (!chosen || c.key > chosen->key)) chosen = &c;
    }
    // Past either end it wraps: with keys 0, 2 and 5.02, Down from 5.02 goes to 0 and Up from 0 to
    // 5.02.
    if (!chosen) chosen = down ? first : last;
  }
  chosen->edit->setFocus();
  chosen->edit->selectAll();
}

QObject* NewEditExitFilter(QObject* parent, std::function<void()> onExit) {
  return new EditExitFilter(parent, [onExit = std::move(onExit)](QLineEdit*) { onExit(); });
}

QObject* NewEditExitFilter(QObject* parent, std::function<void(QLineEdit*)> onExit) {
  return new EditExitFilter(parent, std::move(onExit));
}

bool MoveFocusByArrowKey(platform::Form* form, QWidget* container, QKeyEvent* event) {
  int key = event->key();
  // Among Qt's codes 38 and 40 are "&" and "(", which ArrowKeyToEdit would take for arrows, so
  // other keys must not get that far.
  if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
  ArrowKeyToEdit(form, container, key);
  event->accept();
  return true;
}

DecimalsFor::DecimalsFor(int decimals) : old_(Decimals.get()) {
  Decimals.set(static_cast<int16_t>(decimals));
}

// Objects that overlap must end in reverse order, as nested scopes do, or a temporary setting
// would stay behind.
DecimalsFor::~DecimalsFor() {
  Decimals.set(old_);
}
