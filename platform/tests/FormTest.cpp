/*
 * Checks modal forms, idle handlers, calls into the main thread, the clock, the fixed screen,
 * error reporting and text conversion. The modal tests queue their answers first, because
 * ShowModal uses them up before it returns. The loop tests pump processEvents themselves, with a
 * limit on the clock so that a broken run ends. Handlers are program-wide and capture locals of
 * the test, so each test takes its own out before it returns.
 */
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {
class TwoButtonForm : public Form {
public:
  TwoButtonForm() {
    setWindowTitle("two");
    ok = AddButton("OK", mrOk);
    cancel = AddButton("Cancel", mrCancel);
    // The form is the parent and deletes the field.
    edit = new QLineEdit(this);
  }
  QPushButton* ok;
  QPushButton* cancel;
  QLineEdit* edit;
};
} // namespace

TEST(ModalShow, AnswersComeBackAsModalResults) {
  TwoButtonForm form;
  struct Case {
    int click;
    int expected;
  } cases[] = {{mrOk, mrOk}, {mrCancel, mrCancel}};
  for (const auto& c : cases) {
    // Each show uses up one answer, so a new one is queued on every round.
    uitest::Answer([&](Form& f) { EXPECT_TRUE(f.ClickButtonWithResult(c.click)); });
    EXPECT_EQ(c.expected, form.ShowModal());
  }
  // Escape answers Cancel through the form's own key handling.
  uitest::Answer([&](Form& f) { uitest::PressKey(&f, Qt::Key_Escape); });
  EXPECT_EQ(mrCancel, form.ShowModal());
  // Two shows from the loop and one for Escape; the log was cleared when the test started.
  EXPECT_EQ(3u, uitest::Shown().size());
  EXPECT_EQ("TwoButtonForm", uitest::Shown()[0].className);
  EXPECT_EQ("two", uitest::Shown()[0].caption);
}

TEST(ModalShow, TheAnswerSeesTheFormShownAndItsControls) {
  TwoButtonForm form;
  uitest::Answer([&](Form& f) {
    EXPECT_TRUE(f.isVisible());
    form.edit->setText("12");
    form.ok->click();
  });
  EXPECT_EQ(mrOk, form.ShowModal());
  EXPECT_FALSE(form.isVisible());
  // Closing only hides the form, so its controls can still be read.
  EXPECT_EQ("12", form.edit->text().toStdString());
}

TEST(ModalShow, AnUnansweredShowFailsAtOnceWithCancel) {
  TwoButtonForm form;
  int result = -1;
  // Passes only if the show raises one non-fatal failure containing this text. The -1 set before
  // shows that a result was really assigned.
  EXPECT_NONFATAL_FAILURE(result = form.ShowModal(), "did not answer");
  EXPECT_EQ(mrCancel, result);
}

TEST(ModalShow, AFormLeftOpenFailsWithCancel) {
  TwoButtonForm form;
  int result = -1;
  uitest::Answer([](Form&) {});
  EXPECT_NONFATAL_FAILURE(result = form.ShowModal(), "left the form open");
  EXPECT_EQ(mrCancel, result);
}

TEST(ModalShow, NestedShowsTakeTheNextAnswers) {
  TwoButtonForm outer, inner;
  int innerResult = 0;
  // The inner form is shown while the outer one's answer is still running, so it takes the second
  // answer in the queue.
  QObject::connect(outer.ok, &QPushButton::clicked, [&] { innerResult = inner.ShowModal(); });
  uitest::Answer([&](Form&) { outer.ok->click(); });
  uitest::Answer([](Form& f) { f.ClickButtonWithResult(mrCancel); });
  EXPECT_EQ(mrOk, outer.ShowModal());
  EXPECT_EQ(mrCancel, innerResult);
}

TEST(IdleHandlers, AreSwappedAndRestored) {
  int firstRuns = 0, secondRuns = 0;
  IdleHandler none = SetIdleHandler([&](bool& done) {
    ++firstRuns;
    done = true;
  });
  // Nothing was installed before, as the test main clears the handler after each test.
  EXPECT_FALSE(none);
  bool done = false;
  EXPECT_TRUE(RunIdleHandler(done));
  EXPECT_TRUE(done);
  IdleHandler first = SetIdleHandler([&](bool& d) {
    ++secondRuns;
    d = false;
  });
  RunIdleHandler(done);
  EXPECT_FALSE(done);
  // Puts back the handler that the second call returned; it brings firstRuns to 2.
  SetIdleHandler(first);
  RunIdleHandler(done);
  EXPECT_EQ(2, firstRuns);
  EXPECT_EQ(1, secondRuns);
  SetIdleHandler({});
  EXPECT_FALSE(RunIdleHandler(done));
}

TEST(IdleHandlers, TheMessageLoopCallsThemUntilTheyRest) {
  int runs = 0;
  // Asks for more calls on runs 1 and 2 and rests from the third on.
  SetIdleHandler([&](bool& done) { done = ++runs >= 3; });
  int64_t start = ClockHundredths();
  while (runs < 3 && ClockHundredths() - start < 300)
    QApplication::processEvents();
  EXPECT_GE(runs, 3);
  // The handler refers to the local runs, so it must be gone before the test returns.
  SetIdleHandler({});
}

TEST(MainThreadCalls, AWorkerWaitsForTheCallOnTheMainThread) {
  bool ranOnMain = false;
  std::atomic<bool> workerSawResult = false;
  std::thread worker([&] {
    // Returns once the call has run, so the worker can read ranOnMain on the next line.
    RunInMainThread([&] { ranOnMain = IsMainThread(); });
    workerSawResult = ranOnMain;
  });
  int64_t start = ClockHundredths();
  // The call runs while the main thread handles its events; joining the worker first would leave
  // both waiting. The limit is 5 seconds.
  while (!workerSawResult && ClockHundredths() - start < 500)
    QApplication::processEvents();
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(workerSawResult);
  // On the main thread the call runs at once.
  bool direct = false;
  RunInMainThread([&] { direct = true; });
  EXPECT_TRUE(direct);
}

TEST(Clock, CountsHundredthsAndCanBeAdvancedByTests) {
  int64_t a = ClockHundredths();
  AdvanceClockForTest(1000);
  int64_t b = ClockHundredths();
  // The clock keeps running after the jump of 1000, so up to 99 hundredths more are allowed.
  EXPECT_GE(b - a, 1000);
  EXPECT_LT(b - a, 1100);
  // Day numbers from 30 December 1899: any date after 2020 lies beyond 43,831.
  EXPECT_GT(NowAsDateTime(), 43831.0);
}

TEST(Screen, TestsFixTheWorkAreaAndMouse) {
  // These are the values the test main sets before each test.
  EXPECT_EQ(1600, WorkArea().Width());
  EXPECT_EQ(1000, WorkArea().Height());
  EXPECT_EQ(800, MousePos().x);
}

TEST(CommandErrors, AreReportedThroughTheHandler) {
  std::string shown;
  auto old = platform::SetCommandErrorHandler([&](const std::string& t) { shown = t; });
  platform::ReportCommandError(std::runtime_error("Floating point overflow"));
  EXPECT_EQ("Floating point overflow", shown);
  // The handler writes to the local shown, so the old one goes back here.
  platform::SetCommandErrorHandler(old);
}

namespace {

// Texts hold the degree sign as the byte 248; a widget shows a degree sign for it, and what
// the user types comes back as the same byte.
TEST(Texts, TheStoredDegreeByteIsShownAsADegreeSign) {
  // The comma ends the escape \xF8; a hex digit there would be read as part of it.
  const std::string stored = "turn 45\xF8, then 90\xF8";
  QLineEdit edit;
  edit.setText(platform::ToQString(stored));
  EXPECT_EQ(edit.text(), QString::fromUtf8("turn 45\u00B0, then 90\u00B0"));
  // The degree sign is 0xB0 in Latin-1 but is stored as 0xF8, so it has to be mapped both ways.
  EXPECT_EQ(platform::FromQString(edit.text()), stored);
  EXPECT_EQ(platform::FromQString(QString::fromUtf8("caf\u00E9")), "caf\xE9"); // Latin-1 stays
}

} // namespace
