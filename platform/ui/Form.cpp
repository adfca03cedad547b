/*
 * Runs dialogs modally, either in Qt's own loop or through an installed hook that answers in its
 * place. ShowModal clears the result, puts the form on the modal stack and takes it off again at
 * the end. Button clicks, Escape, closing and reject() all meet in SetModalResult, which stores
 * the result and closes a visible form. The hook, its unseen flag and the stack are shared by the
 * forms of the whole program.
 */
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"

#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {
ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}
bool unseenHook = false;
const char* const kResultProperty = "modalResult";
std::vector<Form*> modalStack;

// A window that is to stay above `over` while it is shown; puts back what it changed.
class KeptAbove {
public:
  KeptAbove(Form& form, Form* over) : form_(form) {
    if (!over) return;
    const Qt::WindowFlags flags = form.windowFlags();
    if (!(flags & Qt::WindowStaysOnTopHint)) {
      form.setWindowFlags(flags | Qt::WindowStaysOnTopHint);
      addedOnTop_ = true;
    }
    // Asking for the ids creates the native windows; before that windowHandle() may be null and
    // there would be nothing to link.
    over->winId();
    form.winId();
    if (QWindow* w = form.windowHandle()) {
      w->setTransientParent(over->windowHandle());
      transient_ = true;
    }
    // Whole in the screen's work area, however it was placed.
    {
      const ScreenRect work = WorkArea();
      const QRect area(work.left, work.top, work.right - work.left, work.bottom - work.top);
      QRect r = form.frameGeometry();
      // QRect's right() is the last pixel inside, hence the + 1. In an area from 0 to 1920, a form
      // 400 wide at 1700 moves to 1520. One wider than the area starts at its left edge, as max is
      // applied last.
      r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
      r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
      form.move(r.topLeft() + (form.pos() - form.frameGeometry().topLeft()));
    }
  }
  ~KeptAbove() {
    if (transient_)
      if (QWindow* w = form_.windowHandle()) w->setTransientParent(nullptr);
    if (addedOnTop_) form_.setWindowFlags(form_.windowFlags() & ~Qt::WindowStaysOnTopHint);
  }
  KeptAbove(const KeptAbove&) = delete;
  KeptAbove& operator=(const KeptAbove&) = delete;

private:
  Form& form_;
  bool addedOnTop_ = false;
  bool transient_ = false;
};

Form* StaysOnTopBelow() {
  for (auto it = modalStack.rbegin(); it != modalStack.rend(); ++it)
    if ((*it)->windowFlags() & Qt::WindowStaysOnTopHint) return *it;
  return nullptr;
}
} // namespace

std::vector<Form*> ModalStack() {
  return modalStack;
}

ModalHook SetModalHook(ModalHook hook, bool unseen) {
  ModalHook old = std::move(Hook());
  // Tested before the hook is moved away below; an empty hook is never unseen.
  unseenHook = unseen && hook;
  Hook() = std::move(hook);
  return old;
}

bool ModalHookUnseen() {
  return unseenHook;
}

Form::Form(QWidget* parent) : QDialog(parent) {}

int Form::ShowModal() {
  modalResult_ = mrNone;
  inModalShow_ = true;
  // Looked up before this form joins the stack, so that it cannot find itself. Being declared
  // before `leave`, it is undone after the form has left the stack.
  KeptAbove above(*this, unseenHook ? nullptr : StaysOnTopBelow());
  modalStack.push_back(this);
  struct Leave {
    Form* form;
    ~Leave() { std::erase(modalStack, form); }
  } leave{this};
  int result;
  if (Hook()) {
    ModalHook hook = Hook(); // a nested show may swap the hook while this one runs
    result = hook(*this);
    if (isVisible()) hide();
  } else {
    exec();
    result = modalResult_ == mrNone ? mrCancel : modalResult_;
  }
  inModalShow_ = false;
  return result;
}

void Form::SetModalResult(int result) {
  if (result == mrNone) return;
  modalResult_ = result;
  // The base version is named because the override below calls back here and would recurse. A form
  // that isn't visible only keeps the result.
  if (isVisible()) QDialog::done(result);
}

void Form::done(int r) {
  // Closing from the title bar or by reject() counts as Cancel.
  SetModalResult(r == QDialog::Rejected ? mrCancel : r);
}

QPushButton* Form::AddButton(const QString& caption, int result) {
  auto* button = new QPushButton(caption, this);
  SetButtonResult(button, result);
  return button;
}

void Form::AddOkCancelRow(QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                          int okResult) {
  ok = AddButton("OK", okResult);
  ok->setObjectName("OK");
  ok->setDefault(true);
  cancel = AddButton("Cancel", mrCancel);
  cancel->setObjectName("Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

void Form::SetButtonResult(QPushButton* button, int result) {
  button->setProperty(kResultProperty, result);
  QObject::connect(button, &QPushButton::clicked, button, [button] {
    // Read at the click, so the property's latest value counts; the nearest enclosing Form gets
    // it, however deeply the button is nested.
    int r = ButtonResult(button);
    if (r == mrNone) return;
    for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
      if (auto* form = dynamic_cast<Form*>(w)) {
        form->SetModalResult(r);
        return;
      }
    }
  });
}

int Form::ButtonResult(const QPushButton* button) {
  QVariant v = button->property(kResultProperty);
  return v.isValid() ? v.toInt() : mrNone;
}

bool Form::ClickButtonWithResult(int result) {
  for (QPushButton* b : findChildren<QPushButton*>()) {
    // isVisibleTo ignores whether the form itself is shown, so a hook can click buttons on a form
    // that never appeared.
    if (ButtonResult(b) == result && b->isVisibleTo(this) && b->isEnabled()) {
      b->click();
      return true;
    }
  }
  return false;
}

void Form::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Clicking the button lets its other click handlers run too; without a usable Cancel button
    // the form still ends with mrCancel.
    if (!ClickButtonWithResult(mrCancel)) SetModalResult(mrCancel);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ApplyFont(QWidget* widget, const FontSpec& spec) {
  QFont font(ToQString(spec.name), spec.size);
  font.setBold(spec.bold);
  widget->setFont(font);
}

} // namespace platform
