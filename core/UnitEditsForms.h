#pragma once
// Binds the number fields of dialogs to variables: every dialog shows and reads its number
// fields through these. `show` true fills the edit from the variable; false reads it back
// when the user modified it. `untouched` is cleared whenever a modified field was read back,
// `valid` when an entry was refused.
#include <cstdint>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;
namespace platform {
class Form;
}

void SyncUnitEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                  double& variable, int code, double max, double min);
void SyncLengthEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                    double& variable, double reference, double max, double min);
// The same for a 6-byte real held in a record.
void SyncLength48Edit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched,
                      bool& valid, uint8_t* real48, double reference, double max, double min);
void SyncFractionEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched,
                      bool& valid, double& fraction, double reference, double max, double min);
void SyncWordEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                  uint16_t& variable, double max, double min);
void SyncIntegerEdit(platform::Form* form, QLineEdit* edit, bool show, bool& untouched, bool& valid,
                     int32_t& variable, double max, double min);

void FocusEdit(platform::Form* form, QWidget* control);
// Up and Down move between the visible enabled text edits of the form (or of `container`);
// the key is consumed (set to 0).
void ArrowKeyToEdit(platform::Form* form, QWidget* container, int& key);
// A form's key handler: Up and Down move as above and the event is taken (true); any other
// key is left to the form (false).
bool MoveFocusByArrowKey(platform::Form* form, QWidget* container, QKeyEvent* event);

// The unit display shows `decimals` decimals while this lives (the fields that ask for more
// than the user's setting are written and read inside it); the setting is put back after.
class DecimalsFor {
public:
  explicit DecimalsFor(int decimals);
  ~DecimalsFor();
  DecimalsFor(const DecimalsFor&) = delete;
  DecimalsFor& operator=(const DecimalsFor&) = delete;

private:
  int16_t old_;
};
// An event filter for a dialog's text edits: `onExit` runs when the focus leaves one of them
// for another control of the shown dialog, not when the window itself loses the focus or a
// popup opens (the edits' exit events).
QObject* NewEditExitFilter(QObject* parent, std::function<void()> onExit);
// The same, telling which edit was left.
QObject* NewEditExitFilter(QObject* parent, std::function<void(QLineEdit*)> onExit);
