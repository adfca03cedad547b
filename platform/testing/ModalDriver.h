#pragma once
// Answers the modal forms and message boxes that the code under test shows. Each show takes
// the next queued answer; a show with no answer queued fails the test at once and returns
// Cancel, so no test can wait for ever.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Form.h"

namespace uitest {

struct ShownForm {
  std::string className; // the form's class, as typeid names it, without namespaces
  std::string caption;
  std::string text; // message boxes: the message
  int result = 0;
};

// Installs the driver (the test main does this once) and clears its queue and log.
void InstallModalDriver();
void ResetModalDriver();

// Queues an answer for the next modal show. `act` sets controls and clicks buttons; the
// show returns the form's modal result when `act` returns (a form left open fails the test
// and returns Cancel). `expectClass` (optional) is checked against the form's class name.
void Answer(std::function<void(platform::Form&)> act, const std::string& expectClass = "");
// Queues the answer to a message box whose text contains `textPart`: the button with
// `result` is clicked (mrCancel also answers a box whose only button is "Ok").
void AnswerMessage(const std::string& textPart, int result = platform::mrCancel);
// Queues Cancel for the next modal show, whatever it is.
void AnswerCancel();

// Every modal show since the last reset, in order.
const std::vector<ShownForm>& Shown();
std::vector<std::string> ShownMessages();
// Answers still queued (a test that expects all its answers to be used checks this is 0).
size_t PendingAnswers();

// Stands in for the message loop: runs the idle handler until the form closes or `maxRuns`
// idle calls have been made, advancing the clock by `stepHundredths` before each call.
void RunIdleUntilClosed(platform::Form& form, int maxRuns, int stepHundredths);

// Presses a key on a widget as the user would (events go through the form's key handling).
void PressKey(QWidget* widget, int qtKey, const QString& text = {});

// Folder for pictures a failing geometric test writes; created on demand.
std::string TestOutputDir();

} // namespace uitest
