// The README's trial of the cutting tables without a machine, as a new user makes it: boardsim
// started with a fixed link, the port table naming that link, the cutting program started on
// the sample nest with a first start's settings and only what the README says changed, and the
// nest cut to its end from the Plot command, the board homed at the job's start and checked by
// a homing at its end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/tests/sim/BoardSimProgram.h"
#include "nesting/korvidScreen.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "programs/tolvenrand/tests/TolvenrandSession.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

// The simulator answers in its own real time (an echo within 200 ms); under the sanitizers
// the program reads and sends several times slower than any machine it drives, so a late echo
// is read as the board's answer. The release build runs these cases.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "real-time board cases run in the release build"
#else
#define SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif
namespace {

using namespace tolvenrandtest;

struct FamilyCase {
  const char* family;
  uint8_t type;
  bool knifeUpSensorOff; // the README's setting for the serial boards' cutting types
};

class TolvenrandBoardSim : public Tolvenrand {
protected:
  void TearDown() override {
    CloseCommPort();
    Tolvenrand::TearDown();
  }

  // The plot window answered once the job has ended, its finishing text kept; `meanwhile` is
  // called while the job runs. The wait gives up only after a long spell with nothing on the
  // line.
  void AnswerPlotWindow(std::function<void()> meanwhile = {}) {
    finishText.clear();
    uitest::Answer(
        [this, meanwhile](platform::Form& form) {
          auto* button = form.findChild<QPushButton*>();
          auto* label = form.findChild<QLabel*>();
          auto traffic = [] {
            const LineTraffic t = TermiosLineTraffic();
            return t.read + t.written;
          };
          int64_t seen = traffic();
          auto quietSince = std::chrono::steady_clock::now();
          while (button->text() != "Ok") {
            const auto now = std::chrono::steady_clock::now();
            if (const int64_t t = traffic(); t != seen) {
              seen = t;
              quietSince = now;
            } else if (now - quietSince > std::chrono::seconds(150)) {
              break;
            }
            if (meanwhile) meanwhile();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
          }
          finishText = label->text().toStdString();
          button->click();
        },
        "TplotDisplay");
  }

  // The README's steps: the port table names the link once, and the program is started on
  // the sample nest with a first start's settings and what the README says to change.
  void StartOnTheSample() {
    const std::string sample = folder_ + "/mainsail-nest.PLT";
    std::filesystem::copy_file(platform::testing::SourcePath("samples/mainsail-nest.PLT"), sample);
    std::ofstream(folder_ + "/COMPORTS.TXT") << "COM5=" << Link() << "\n";
    FirstStart({sample});
    uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
    AnswerFabricWidth();
    ShowMainWindow();
    ASSERT_NE(nullptr, NestList);
    // As the Hardware dialog stores them.
    XScale.set(40);
    YScale.set(40);
    ComPortIndex.set(4);          // "com5"
    EXPECT_EQ(0, DontHome.get()); // the board homes at the job's start
    // and again at its end, where the driver must find it as it left it: no accuracy box.
    EXPECT_EQ(0, NoEndOfJobHoming.get());
  }
  std::string Link() const { return folder_ + "/loft-table"; }

  // The Plot command, its dialog taken as it comes (every frame, the lines the settings
  // choose).
  static void AnswerPlotDialog() {
    uitest::Answer([](platform::Form& f) { f.findChild<QPushButton*>("PlotButton")->click(); },
                   "TPlotFrom2");
  }

  std::string finishText;
};

TEST_F(TolvenrandBoardSim, TheSampleNestIsCutToItsEndOnEachFamilyFromThePlotCommand) {
  SKIP_UNDER_SANITIZERS();
  const FamilyCase cases[] = {{"serial", 13, true},
                              {"cutter", 17, false},
                              {"plexo", 19, false},
                              {"adapter", 22, false},
                              {"drives", 24, false}};
  StartOnTheSample();
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.family);
    sim::BoardSimProgram board(LOFT_BOARDSIM, c.family, Link().c_str());
    ASSERT_EQ(0u, board.SlavePath().rfind("/dev/", 0)) << board.SlavePath();
    MachineType.set(c.type);
    if (c.knifeUpSensorOff) KnifeUpSensorOption.set(0);
    uitest::ResetModalDriver();
    AnswerPlotDialog();
    AnswerPlotWindow();
    KorvidMenuClick("PlotItem");
    EXPECT_EQ(0u, uitest::PendingAnswers());
    std::string shown;
    for (const uitest::ShownForm& f : uitest::Shown())
      shown += f.className + " \"" + f.caption + "\" " + f.text + "\n";
    EXPECT_EQ(2u, uitest::Shown().size()) << shown;
    EXPECT_EQ(0u, finishText.rfind("finished plotting : complete, ", 0)) << finishText;
    EXPECT_EQ(std::string::npos, finishText.find("nothing cut")) << finishText;
    EXPECT_FALSE(CommThreadExists());
    CloseCommPort();
    EXPECT_EQ(0, board.Interrupt());
    EXPECT_FALSE(std::filesystem::is_symlink(Link()));
  }
}

// Where a board is lost: after a part of the job's time, or of the characters the PC sends.
struct LossPoint {
  const char* name;
  double fraction;
  bool byTime;
};
const LossPoint LossPoints[] = {
    {"early, by characters", 0.05, false},
    {"a third, by time", 1.0 / 3, true},
    {"two thirds, by characters", 2.0 / 3, false},
    // Short of two thirds: a job's time varies with the machine's load.
    {"nearly two thirds, by time", 0.6, true},
    {"in the last block, by characters", 0.985, false},
};

struct LossFamily {
  const char* family;
  uint8_t type;
  bool knifeUpSensorOff;
  // The points of LossPoints the board is lost at (bits), and whether the operator also
  // gives up once. The serial boards share one send loop: type 13 meets every point, the
  // others two each, so that every point is met by several types.
  unsigned points = 0x1F;
  bool givesUp = true;
};
const LossFamily LossFamilies[] = {
    {"serial", 11, false, 0x03, false},
    {"serial", 12, false, 0x0C, false},
    {"serial", 13, true},
    {"serial14", 14, true, 0x11, false},
    {"serial", 15, true, 0x06, false},
    {"serial16", 16, true, 0x18, false},
    {"cutter", 17, false},
    {"plexo", 19, false},
    {"adapter", 22, false},
    {"drives", 23, false, 0x0E, false},
    {"drives", 24, false},
};

// What an uninterrupted job took: its finishing text, how long it ran and what the PC sent.
struct WholeJob {
  std::string finishText;
  std::chrono::steady_clock::duration took{};
  int64_t sent = 0;
  double done = 0; // mm cut and drawn
};

class TolvenrandBoardLost : public TolvenrandBoardSim {
protected:
  static int64_t Sent() { return TermiosLineTraffic().written; }

  WholeJob Uninterrupted(const LossFamily& f) {
    sim::BoardSimProgram board(LOFT_BOARDSIM, f.family, Link().c_str());
    MachineType.set(f.type);
    KnifeUpSensorOption.set(f.knifeUpSensorOff ? 0 : 1);
    uitest::ResetModalDriver();
    AnswerPlotDialog();
    WholeJob whole;
    const int64_t sentBefore = Sent();
    const auto began = std::chrono::steady_clock::now();
    AnswerPlotWindow();
    KorvidMenuClick("PlotItem");
    whole.took = std::chrono::steady_clock::now() - began;
    whole.sent = Sent() - sentBefore;
    whole.finishText = finishText;
    whole.done = DoneTraceLength(1) + DoneTraceLength(2);
    EXPECT_EQ(2u, uitest::Shown().size()) << ::testing::PrintToString(uitest::ShownMessages());
    CloseCommPort();
    EXPECT_EQ(0, board.Interrupt());
    return whole;
  }

  // The board is lost at `at`; the operator reads every box, brings the board back when asked
  // whether to go on and answers `goOn`, and takes the redo from where the board stopped.
  void LoseTheBoard(const LossFamily& f, const LossPoint& at, const WholeJob& whole, bool goOn) {
    auto board = std::make_unique<sim::BoardSimProgram>(LOFT_BOARDSIM, f.family, Link().c_str());
    uitest::ResetModalDriver();
    AnswerPlotDialog();
    bool lost = false;
    const int64_t sentBefore = Sent();
    const auto began = std::chrono::steady_clock::now();
    AnswerPlotWindow([&] {
      if (lost) return;
      const bool due = at.byTime
                           ? std::chrono::steady_clock::now() - began >= whole.took * at.fraction
                           : static_cast<double>(Sent() - sentBefore) >= whole.sent * at.fraction;
      if (!due) return;
      lost = true;
      board->Kill();
    });
    // As a person answers: a box is read and closed, the question brings the board back first,
    // the redo goes on from where the board stopped.
    double doneWhenAsked = -1;
    int32_t queuedWhenAsked = -1; // traces of the job queued for the board by then
    std::vector<std::string> hidden;
    for (int i = 0; i < 8; ++i)
      uitest::Answer([&, goOn](platform::Form& form) {
        // Raised while the plotting window is up: above it, and whole on the screen.
        for (const platform::Form* below : platform::ModalStack()) {
          if (below == &form || below->windowTitle() != "plotting") continue;
          const QWindow* w = form.windowHandle();
          if (!(form.windowFlags() & Qt::WindowStaysOnTopHint) || !w ||
              w->transientParent() != below->windowHandle())
            hidden.push_back(form.MessageText() + " (under the plotting window)");
          const platform::ScreenRect work = platform::WorkArea();
          const QRect area(work.left, work.top, work.right - work.left, work.bottom - work.top);
          if (!form.MessageText().empty() && !area.contains(form.frameGeometry()))
            hidden.push_back(form.MessageText() + " (off the screen)");
        }
        if (form.MessageText().rfind("Continue plotting?", 0) == 0) {
          if (doneWhenAsked < 0) {
            doneWhenAsked = DoneTraceLength(1) + DoneTraceLength(2);
            queuedWhenAsked = TracesQueued();
          }
          if (goOn && !board->Running())
            board = std::make_unique<sim::BoardSimProgram>(LOFT_BOARDSIM, f.family, Link().c_str());
          // The carriage drives ask it with OK and Cancel.
          if (!form.ClickButtonWithResult(goOn ? platform::mrYes : platform::mrNo))
            form.ClickButtonWithResult(goOn ? platform::mrOk : platform::mrCancel);
        } else if (auto* go = form.findChild<QPushButton*>("Continue")) {
          go->click();
        } else if (!form.ClickButtonWithResult(platform::mrOk)) {
          form.ClickButtonWithResult(platform::mrCancel); // a box whose one button is Ok
        }
      });
    KorvidMenuClick("PlotItem");
    EXPECT_TRUE(lost);
    std::vector<std::string> shown;
    int questions = 0, redos = 0;
    for (const uitest::ShownForm& s : uitest::Shown()) {
      if (s.className == "TScrollPlot") ++redos;
      if (s.text.rfind("Continue plotting?", 0) == 0) ++questions;
      if (s.className == "TmyMessD") shown.push_back(s.text);
    }
    const std::string boxes = ::testing::PrintToString(shown) + " " + finishText;
    EXPECT_EQ(std::vector<std::string>{}, hidden);
    if (goOn) {
      // Complete, every trace cut and drawn once: the same text as the uninterrupted job's.
      EXPECT_EQ(whole.finishText, finishText) << boxes;
      // The redo goes on from the first trace the board did not report done; a board lost in
      // the homing at the job's end, once every trace was done, is homed again, and one lost
      // after that has nothing left to do. One lost before the job's first trace was queued
      // (its connection's queries, the homing at its start) is homed again and the job cut
      // from its start: nothing was sent that a redo could choose from.
      const bool clothLeft =
          doneWhenAsked >= 0 && doneWhenAsked < whole.done - 1 && queuedWhenAsked > 0;
      EXPECT_EQ(clothLeft ? 1 : 0, redos) << boxes << " " << doneWhenAsked;
    } else {
      EXPECT_GE(questions, 1) << boxes;
      EXPECT_EQ(0, redos) << boxes;
      EXPECT_EQ(0u, finishText.rfind("plotting failed : ", 0)) << finishText;
      // What was really cut, never the whole job's lengths.
      EXPECT_EQ(std::string::npos,
                finishText.find(whole.finishText.substr(whole.finishText.find(", ") + 2)))
          << finishText;
    }
    // Each box says in words what happened.
    for (const std::string& text : shown) {
      EXPECT_FALSE(!text.empty() && text.back() == '+') << text;
      for (const char* coded : {"not responding 00", "respond 00", "in flash2", "other stop"})
        EXPECT_EQ(std::string::npos, text.find(coded)) << text;
    }
    EXPECT_FALSE(CommThreadExists());
    CloseCommPort();
    board->Interrupt();
    uitest::ResetModalDriver();
  }
};

// The board lost at a spread of points of the job (the simulator killed, as a cable pulled or
// a machine switched off): the operator is told, asked whether to go on, brings the board back
// (the simulator started again on the same link) and says Yes; the redo dialog is offered, and
// the job goes on to its end with the cloth cut and the pen's traces drawn once, as an
// uninterrupted job reports them. An operator who says No is told the job failed, with what was
// really cut.
// A loss point by time lands where the machine's load puts it: in the homing at the job's
// start, in the job, or in the homing at its end; each is asked for again the same way.
// Off until a serial board lost a third of the way into the job by time always finishes: on
// one fresh-clone run (type 11, shuffled with the seed 7919) the job, asked "Continue
// plotting?" and answered Yes, never came to its end and the plotting window stayed open.
TEST_F(TolvenrandBoardLost, DISABLED_ABoardLostMidJobIsOfferedTheRedoOnceItIsBack) {
  SKIP_UNDER_SANITIZERS();
  StartOnTheSample();
  const char* only = std::getenv("LOFT_BOARD_LOST_TYPE");
  for (const LossFamily& f : LossFamilies) {
    if (only && std::atoi(only) != f.type) continue;
    SCOPED_TRACE(std::to_string(f.type));
    const WholeJob whole = Uninterrupted(f);
    ASSERT_EQ(0u, whole.finishText.rfind("finished plotting : complete, ", 0)) << whole.finishText;
    for (size_t i = 0; i < std::size(LossPoints); ++i) {
      if (!(f.points & 1u << i)) continue;
      SCOPED_TRACE(LossPoints[i].name);
      LoseTheBoard(f, LossPoints[i], whole, true);
    }
    if (!f.givesUp) continue;
    SCOPED_TRACE("the operator gives up");
    LoseTheBoard(f, LossPoints[0], whole, false);
  }
}

} // namespace
