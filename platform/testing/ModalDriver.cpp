/*
 * Lets tests answer modal forms without a user. A test queues its answers first; each modal form
 * that reaches DriverHook takes the front one, is shown, acted on and hidden, and its result goes
 * back to the caller. What was shown is recorded for the test to check afterwards. The queue and
 * the record are shared by the whole program, so ResetModalDriver must empty them before a test
 * that is to start afresh.
 */
#include "platform/testing/ModalDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <typeinfo>

#include "platform/clock/Clock.h"
#include "platform/ui/Text.h"

namespace uitest {

namespace {
struct Pending {
  std::function<void(platform::Form&)> act;
  // Empty accepts a form of whatever class.
  std::string expectClass;
};
std::deque<Pending> queue;
std::vector<ShownForm> shown;

std::string ClassNameOf(const platform::Form& f) {
  std::string n = typeid(f).name();
  // Itanium mangling: strip the length prefixes of nested names to the last component.
  std::string out;
  size_t i = 0;
  if (!n.empty() && n[0] == 'N') ++i;
  // For "N8platform4FormE" the loop takes "platform", then "Form", and stops at the E, so the last
  // component remains.
  while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i]))) {
    size_t len = 0;
    while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i])))
      len = len * 10 + static_cast<size_t>(n[i++] - '0');
    out = n.substr(i, len);
    i += len;
  }
  return out.empty() ? n : out;
}

int DriverHook(platform::Form& form) {
  ShownForm record{ClassNameOf(form), platform::FromQString(form.windowTitle()), form.MessageText(),
                   0};
  // Without an answer the form is never shown: the test fails and the caller gets a cancel instead
  // of waiting for a user.
  if (queue.empty()) {
    ADD_FAILURE() << "a modal form was shown that the test did not answer: " << record.className
                  << " \"" << record.caption << "\" " << record.text;
    record.result = platform::mrCancel;
    shown.push_back(record);
    return platform::mrCancel;
  }
  // Taken off the queue before it runs, so that a modal form opened by the action gets the next
  // answer.
  Pending p = std::move(queue.front());
  queue.pop_front();
  // An index, since nested forms append to the vector and may move its elements.
  size_t index = shown.size();
  shown.push_back(record);
  if (!p.expectClass.empty()) {
    EXPECT_EQ(p.expectClass, record.className) << "answered the wrong form";
  }
  form.show();
  QApplication::processEvents();
  p.act(form);
  int result = form.ModalResult();
  if (form.isVisible()) form.hide();
  if (result == platform::mrNone) {
    ADD_FAILURE() << "the answer left the form open: " << record.className;
    result = platform::mrCancel;
  }
  shown[index].result = result;
  return result;
}
} // namespace

void InstallModalDriver() {
  platform::SetModalHook(DriverHook);
  ResetModalDriver();
}

void ResetModalDriver() {
  queue.clear();
  shown.clear();
}

void Answer(std::function<void(platform::Form&)> act, const std::string& expectClass) {
  queue.push_back({std::move(act), expectClass});
}

void AnswerMessage(const std::string& textPart, int result) {
  Answer([textPart, result](platform::Form& f) {
    std::string text = f.MessageText();
    EXPECT_NE(text.find(textPart), std::string::npos)
        << "expected a message with \"" << textPart << "\", got \"" << text << "\"";
    // Setting the result directly is the fallback when the click reports false.
    if (!f.ClickButtonWithResult(result)) f.SetModalResult(result);
  });
}

void AnswerCancel() {
  Answer([](platform::Form& f) {
    if (!f.ClickButtonWithResult(platform::mrCancel)) f.SetModalResult(platform::mrCancel);
  });
}

const std::vector<ShownForm>& Shown() {
  return shown;
}

std::vector<std::string> ShownMessages() {
  std::vector<std::string> out;
  for (const auto& s : shown)
    if (!s.text.empty()) out.push_back(s.text);
  return out;
}

size_t PendingAnswers() {
  return queue.size();
}

void RunIdleUntilClosed(platform::Form& form, int maxRuns, int stepHundredths) {
  // The clock moves at most maxRuns * stepHundredths: 100 runs of 5 make 500 hundredths, five
  // seconds.
  for (int i = 0; i < maxRuns && form.ModalResult() == platform::mrNone; ++i) {
    platform::AdvanceClockForTest(stepHundredths);
    bool done = true;
    if (!platform::RunIdleHandler(done)) break;
  }
}

void PressKey(QWidget* widget, int qtKey, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

std::string TestOutputDir() {
  const char* env = std::getenv("LOFT_TEST_OUTPUT");
  std::string dir = env ? env : "test-output";
  std::filesystem::create_directories(dir);
  return dir;
}

} // namespace uitest
