// The README's trial of the cutting tables without a machine, as a new user makes it: boardsim
// started with a fixed link, the port table naming that link, the cutting program started on
// the sample nest with a first start's settings and only what the README says changed, and the
// nest cut to its end from the Plot command, the board homed at the job's start and checked by
// a homing at its end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "programs/tolvenrand/tests/TolvenrandSession.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>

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
  const FamilyCase cases[] = {
      {"serial", 13, true}, {"cutter", 17, false}, {"plexo", 19, false}, {"adapter", 22, false}};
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

// The board lost early in the job (the simulator killed, as a cable pulled or a machine
// switched off): the operator is told once, asked whether to go on, brings the board back (the
// simulator started again on the same link) and says Yes; the redo dialog is offered, and the
// job goes on to its end with the cloth cut and the pen's traces drawn once, as an
// uninterrupted job reports them.
TEST_F(TolvenrandBoardSim, ABoardLostMidJobIsOfferedTheRedoOnceItIsBack) {
  StartOnTheSample();
  MachineType.set(17);
  auto board = std::make_unique<sim::BoardSimProgram>(LOFT_BOARDSIM, "cutter", Link().c_str());
  AnswerPlotDialog();
  AnswerPlotWindow();
  KorvidMenuClick("PlotItem");
  const std::string uninterrupted = finishText;
  ASSERT_EQ(0u, uninterrupted.rfind("finished plotting : complete, ", 0)) << uninterrupted;
  CloseCommPort();

  uitest::ResetModalDriver();
  AnswerPlotDialog();
  // As soon as the board has reported its first trace done: it does each block as it comes,
  // and goes long before it has had the rest.
  bool lost = false;
  AnswerPlotWindow([&] {
    if (lost || DoneTraceLength(1) + DoneTraceLength(2) <= 0) return;
    lost = true;
    board->Kill();
  });
  uitest::AnswerCancel(); // the box that says the board was lost
  uitest::Answer([&](platform::Form& f) {
    board = std::make_unique<sim::BoardSimProgram>(LOFT_BOARDSIM, "cutter", Link().c_str());
    f.ClickButtonWithResult(platform::mrYes);
  });
  uitest::Answer([](platform::Form& f) { f.findChild<QPushButton*>("Continue")->click(); },
                 "TScrollPlot");
  KorvidMenuClick("PlotItem");
  EXPECT_TRUE(lost);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  std::vector<std::string> shown;
  for (const uitest::ShownForm& f : uitest::Shown())
    shown.push_back(f.className + (f.text.rfind("Continue plotting?", 0) == 0 ? " asks" : ""));
  const std::vector<std::string> expected = {"TPlotFrom2", "TplotDisplay", "TmyMessD",
                                             "TmyMessD asks", "TScrollPlot"};
  EXPECT_EQ(expected, shown) << ::testing::PrintToString(uitest::ShownMessages());
  // Complete, every trace cut and drawn once: the same text as the uninterrupted job's.
  EXPECT_EQ(uninterrupted, finishText);
  EXPECT_FALSE(CommThreadExists());
  CloseCommPort();
  EXPECT_EQ(0, board->Interrupt());
}

} // namespace
