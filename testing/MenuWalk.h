#pragma once
// A walk over a program window's menus as a user takes it: each menu is opened (its opening
// handler sets the enabling), and every item it then shows enabled is chosen once. A table
// names, item by item, the forms and messages the choice shows (answered through the modal
// driver), the window it opens or the visible effect of a command that shows nothing. An
// enabled item without a line, a line whose forms are not shown, a form nobody expected and
// an item that neither shows nor does anything all fail; a choice that does not come back
// within a minute ends the run naming the item. Buttons are clicked with the mouse, as the
// user clicks them, and every form a line answers by a button is opened again once for each
// of its other buttons, so that no button of a dialog goes unpressed: a button that leaves
// the form open is followed by Escape, and forms it opens in turn are answered with Escape.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "testing/FormControls.h"

namespace walktest {

// One modal show: a form of the class, or a message box whose text holds `text`.
struct Modal {
  std::string form;
  std::string text;
  int result = platform::mrCancel;
  // Sets the form's controls and its result; unset: the button of `result` is clicked.
  std::function<void(platform::Form&)> act;
  // Buttons of the form that another line or step of the walk presses, so that this line
  // does not press them again (a button whose effect would change what the next lines find).
  std::set<std::string> elsewhere;
};

inline Modal Form(std::string cls, int result = platform::mrCancel) {
  return {std::move(cls), {}, result, {}, {}};
}
inline Modal Form(std::string cls, std::function<void(platform::Form&)> act) {
  return {std::move(cls), {}, platform::mrCancel, std::move(act), {}};
}
inline Modal Message(std::string text, int result = platform::mrCancel) {
  return {{}, std::move(text), result, {}, {}};
}
inline Modal PressedElsewhere(Modal m, std::set<std::string> buttons) {
  m.elsewhere = std::move(buttons);
  return m;
}
// Every button but the line's answer is pressed by the same line in another phase of the walk.
inline Modal AnsweredOnly(Modal m) {
  return PressedElsewhere(std::move(m), {"*"});
}

struct Item {
  Item(std::string n, std::vector<Modal> s = {}, std::string o = {}, std::function<bool()> d = {},
       std::function<void()> b = {}, std::function<void()> a = {})
      : name(std::move(n)), shows(std::move(s)), opens(std::move(o)), done(std::move(d)),
        before(std::move(b)), after(std::move(a)) {}
  std::string name;
  std::vector<Modal> shows;
  // A window (its class) that is visible after the choice.
  std::string opens;
  // The visible effect of a command, checked after it: true when it was done.
  std::function<bool()> done;
  // Runs before the choice (what `done` compares with).
  std::function<void()> before;
  // Runs after the checks: puts back what the walk must not keep (a window it opened).
  std::function<void()> after;
};

inline std::string ClassName(const std::type_info& t) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> n(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                           std::free);
  std::string s = status == 0 && n ? n.get() : t.name();
  const size_t colon = s.rfind("::");
  return colon == std::string::npos ? s : s.substr(colon + 2);
}

inline bool WindowVisible(const std::string& cls) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && ClassName(typeid(*w)) == cls) return true;
  return false;
}

// An `after` that hides the windows of the class a choice opened.
inline std::function<void()> Closes(std::string cls) {
  return [cls] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && ClassName(typeid(*w)) == cls) w->hide();
  };
}

namespace detail {
// The push buttons of the form itself (not those of a dialog it holds, such as a file
// chooser's own), visible and enabled now, each named by its object name or its caption.
inline std::vector<QPushButton*> FormButtons(platform::Form& f) {
  std::vector<QPushButton*> out;
  for (QPushButton* b : f.findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(&f) || !b->isEnabled()) continue;
    QWidget* w = b->parentWidget();
    while (w && w != &f && !qobject_cast<QDialog*>(w))
      w = w->parentWidget();
    if (w == &f) out.push_back(b);
  }
  return out;
}
inline std::string ButtonName(const QPushButton* b) {
  const std::string name = b->objectName().toStdString();
  return name.empty() ? b->text().toStdString() : name;
}
inline void MouseClick(QPushButton* b) {
  testsupport::MouseClick(b);
}
// The button of `result` clicked with the mouse; a form without one gets the result.
inline void ClickResult(platform::Form& f, int result) {
  for (QPushButton* b : FormButtons(f))
    if (platform::Form::ButtonResult(b) == result) {
      MouseClick(b);
      if (f.ModalResult() != platform::mrNone) return;
    }
  if (f.ModalResult() == platform::mrNone) f.SetModalResult(result);
}
// Escape, as the user closes a form that is still open; Cancel when even that leaves it.
inline void CloseWithEscape(platform::Form& f) {
  if (f.ModalResult() != platform::mrNone || !f.isVisible()) return;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&f, &press);
  if (f.ModalResult() == platform::mrNone) f.SetModalResult(platform::mrCancel);
}
inline const char* walking = "";
inline void Hung(int) {
  const char* head = "the menu walk hung on ";
  [[maybe_unused]] ssize_t n = write(2, head, std::strlen(head));
  n = write(2, walking, std::strlen(walking));
  n = write(2, "\n", 1);
  std::abort();
}
} // namespace detail

// While it lives, every form is answered as a user who takes what it offers: its OK (or, for a
// question, Yes) clicked with the mouse, pressed again while the first press only applied a
// typed value, Escape if it still stands open. What was shown is kept, by class or text.
class OkWithTheMouse {
public:
  OkWithTheMouse()
      : old_(platform::SetModalHook([this](platform::Form& f) {
          f.show();
          QApplication::processEvents();
          const std::string text = f.MessageText();
          shown.push_back(text.empty() ? ClassName(typeid(f)) : text);
          const bool question = text.find('?') != std::string::npos;
          for (int i = 0; i < 3 && f.ModalResult() == platform::mrNone; ++i) {
            QPushButton* ok = nullptr;
            for (QPushButton* b : detail::FormButtons(f))
              if (question ? platform::Form::ButtonResult(b) == platform::mrYes
                           : b->text().compare("OK", Qt::CaseInsensitive) == 0 ||
                                 platform::Form::ButtonResult(b) == platform::mrOk) {
                ok = b;
                break;
              }
            if (!ok) break;
            detail::MouseClick(ok);
          }
          detail::CloseWithEscape(f);
          const int result = f.ModalResult();
          if (f.isVisible()) f.hide();
          return result;
        })) {}
  ~OkWithTheMouse() { platform::SetModalHook(old_); }
  OkWithTheMouse(const OkWithTheMouse&) = delete;
  OkWithTheMouse& operator=(const OkWithTheMouse&) = delete;
  std::vector<std::string> shown;

private:
  platform::ModalHook old_;
};

// The walk of one window in one state ("phase" names it in the failures).
class Walk {
public:
  Walk(QMainWindow& window, std::vector<QMenu*> popups = {})
      : window_(window), popups_(std::move(popups)) {}

  // Each form of a line opened again for each of its other buttons (see above).
  bool eachButton = true;

  // Every menu the user can open, each with the menus that hold it, outermost first.
  std::vector<std::vector<QMenu*>> Menus() const {
    std::vector<std::vector<QMenu*>> out;
    std::function<void(std::vector<QMenu*>)> add = [&](std::vector<QMenu*> chain) {
      out.push_back(chain);
      for (QAction* a : chain.back()->actions())
        if (a->menu() && a->isVisible() && a->isEnabled()) {
          Open({a->menu()});
          auto inner = chain;
          inner.push_back(a->menu());
          add(inner);
        }
    };
    for (QAction* a : window_.menuBar()->actions())
      if (a->menu() && a->isVisible()) add({a->menu()});
    for (QMenu* p : popups_)
      add({p});
    return out;
  }

  // The items a user finds enabled now, each menu opened in turn.
  std::map<std::string, QAction*> EnabledItems() const {
    std::map<std::string, QAction*> out;
    for (const auto& chain : Menus()) {
      Open(chain);
      for (QAction* a : chain.back()->actions())
        if (!a->isSeparator() && !a->menu() && a->isVisible() && a->isEnabled())
          out[a->objectName().toStdString()] = a;
    }
    return out;
  }

  // Chooses, in the table's order, each item enabled at its turn; then every item still
  // enabled must have had its line. Returns the names chosen.
  std::set<std::string> Run(const std::string& phase, const std::vector<Item>& table) {
    std::set<std::string> chosen;
    std::set<std::string> named;
    for (const Item& row : table) {
      named.insert(row.name);
      QAction* a = Find(row.name);
      if (!a) {
        ADD_FAILURE() << phase << ": the table names " << row.name << ", which no menu holds";
        continue;
      }
      if (!a->isVisible() || !a->isEnabled()) continue;
      Choose(phase, row, *a);
      chosen.insert(row.name);
    }
    for (const auto& [name, action] : EnabledItems())
      if (!named.count(name))
        ADD_FAILURE() << phase << ": " << name << " (\"" << action->text().toStdString()
                      << "\") is enabled and has no line in the table";
    return chosen;
  }

private:
  static void Open(const std::vector<QMenu*>& chain) {
    for (QMenu* m : chain)
      emit m->aboutToShow();
  }

  // The item, its menus opened as the user opens them on the way to it.
  QAction* Find(const std::string& name) const {
    for (const auto& chain : Menus()) {
      for (QAction* a : chain.back()->actions())
        if (!a->menu() && a->objectName().toStdString() == name) {
          Open(chain);
          return a;
        }
    }
    return nullptr;
  }

  void Choose(const std::string& phase, const Item& row, QAction& action) {
    SCOPED_TRACE(phase + ": " + row.name + " (\"" + action.text().toStdString() + "\")");
    EXPECT_TRUE(!row.shows.empty() || !row.opens.empty() || row.done)
        << "the line expects nothing visible";
    ASSERT_EQ(0u, uitest::PendingAnswers()) << "answers left from before";
    const size_t before = uitest::Shown().size();
    // The buttons each form answered by a button showed, and the one that answered it.
    auto buttons = std::make_shared<std::vector<std::vector<std::string>>>(row.shows.size());
    auto pressed = std::make_shared<std::vector<std::string>>(row.shows.size());
    for (size_t k = 0; k < row.shows.size(); ++k) {
      const Modal& m = row.shows[k];
      if (!m.form.empty()) {
        auto act = m.act ? m.act : [result = m.result, k, buttons, pressed](platform::Form& f) {
          for (QPushButton* b : detail::FormButtons(f)) {
            (*buttons)[k].push_back(detail::ButtonName(b));
            if (platform::Form::ButtonResult(b) == result && (*pressed)[k].empty())
              (*pressed)[k] = detail::ButtonName(b);
          }
          detail::ClickResult(f, result);
        };
        uitest::Answer(act, m.form);
      } else {
        uitest::AnswerMessage(m.text, m.result);
      }
    }
    if (row.before) row.before();
    label_ = phase + ": " + row.name;
    detail::walking = label_.c_str();
    signal(SIGALRM, detail::Hung);
    alarm(60);
    action.trigger();
    QApplication::processEvents();
    alarm(0);
    EXPECT_EQ(0u, uitest::PendingAnswers()) << "a form or message the line expects was not shown";
    if (uitest::PendingAnswers()) uitest::ResetModalDriver();
    const auto& shown = uitest::Shown();
    for (size_t i = before; i < shown.size(); ++i)
      if (i - before >= row.shows.size())
        ADD_FAILURE() << "not in the line: " << shown[i].className << " \"" << shown[i].caption
                      << "\" " << shown[i].text;
    if (!row.opens.empty()) {
      EXPECT_TRUE(WindowVisible(row.opens)) << row.opens << " is not shown";
    }
    if (row.done) {
      EXPECT_TRUE(row.done()) << "the command did nothing visible";
    }
    if (row.after) row.after();
    QApplication::processEvents();
    for (size_t k = 0; eachButton && k < row.shows.size(); ++k)
      for (const std::string& b : (*buttons)[k])
        if (b != (*pressed)[k] && !row.shows[k].elsewhere.count(b) &&
            !row.shows[k].elsewhere.count("*"))
          PressButton(row, k, b);
  }

  // The item chosen again with form `k` of its line answered by the button `button`; the
  // line's other forms and messages as the line answers them, anything else with Escape.
  void PressButton(const Item& row, size_t k, const std::string& button) {
    SCOPED_TRACE("the button " + button + " of " + row.shows[k].form);
    size_t next = 0;
    bool found = false;
    platform::ModalHook old = platform::SetModalHook([&](platform::Form& f) {
      f.show();
      QApplication::processEvents();
      const std::string cls = ClassName(typeid(f));
      const std::string text = f.MessageText();
      const Modal* m = nullptr;
      size_t index = 0;
      if (next < row.shows.size()) {
        const Modal& n = row.shows[next];
        if (n.form.empty() ? !text.empty() && text.find(n.text) != std::string::npos
                           : n.form == cls) {
          m = &n;
          index = next++;
        }
      }
      if (m && index == k) {
        for (QPushButton* b : detail::FormButtons(f))
          if (detail::ButtonName(b) == button) {
            found = true;
            detail::MouseClick(b);
            break;
          }
      } else if (m && m->act) {
        m->act(f);
      } else if (m) {
        detail::ClickResult(f, m->result);
      }
      detail::CloseWithEscape(f);
      const int result = f.ModalResult();
      if (f.isVisible()) f.hide();
      return result == platform::mrNone ? platform::mrCancel : result;
    });
    detail::walking = label_.c_str();
    QAction* again = Find(row.name);
    alarm(60);
    if (again && again->isVisible() && again->isEnabled()) again->trigger();
    QApplication::processEvents();
    alarm(0);
    platform::SetModalHook(old);
    EXPECT_TRUE(found) << "the form was not shown again with its button";
    if (row.after) row.after();
    QApplication::processEvents();
  }

  QMainWindow& window_;
  std::vector<QMenu*> popups_;
  std::string label_;
};

} // namespace walktest
