#pragma once
// Base of every dialog of the system: a placement mark, a modal result and one place through
// which every modal show goes, so that tests can answer forms instead of waiting on them.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Ui.h"

namespace platform {

class Form : public QDialog {
public:
  explicit Form(QWidget* parent = nullptr);

  // 0 until the form was placed; a placed form is not moved again until it is cleared.
  int placed = 0;

  // Shows the form modally and returns its modal result (mrOk, mrCancel, mrYes, mrNo).
  int ShowModal();
  // Ends a modal show with this result (a button's click does it through its modal result).
  void SetModalResult(int result);
  int ModalResult() const { return modalResult_; }
  bool InModalShow() const { return inModalShow_; }

  // A push button whose click ends the modal show with `result` (mrNone: no effect).
  QPushButton* AddButton(const QString& caption, int result);
  // OK, the default button, and Cancel, each named by its caption, at the right of a row added
  // to `layout`. With `okResult` mrNone OK closes only through what its click does.
  void AddOkCancelRow(QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                      int okResult = mrOk);
  static void SetButtonResult(QPushButton* button, int result);
  static int ButtonResult(const QPushButton* button);
  // Clicks the first visible, enabled button with this modal result; false when none.
  bool ClickButtonWithResult(int result);
  // The text a test chooses a message box by; empty for ordinary forms.
  virtual std::string MessageText() const { return {}; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int r) override;

private:
  int modalResult_ = mrNone;
  bool inModalShow_ = false;
};

// The hook through which every modal show runs. It returns the modal result.
using ModalHook = std::function<int(Form&)>;
// Installs a hook (an empty one restores the real modal loop) and returns the old one. A hook
// installed `unseen` never looks at how a form is laid out (a fuzz target's, answering
// thousands of boxes a second): the message boxes then leave out measuring, wrapping and
// placing their text, which is nearly all they cost, and only keep what MessageText gives.
ModalHook SetModalHook(ModalHook hook, bool unseen = false);
// True while the hook installed is an unseen one.
bool ModalHookUnseen();

// The forms in a modal show, the first shown first: each form shown while one below it stays
// on top (the plot window while a job runs) stays on top too, as a window of that one, so that
// the window manager keeps it above; it is placed whole on its screen.
std::vector<Form*> ModalStack();

// Applies a font spec to a widget and its children.
void ApplyFont(QWidget* widget, const FontSpec& font);

} // namespace platform
