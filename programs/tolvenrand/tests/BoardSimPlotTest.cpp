// The README's trial of the cutting tables without a machine, as a new user makes it: boardsim
// started with a fixed link, the port table naming that link, the cutting program started on
// the sample nest with a first start's settings and only what the README says changed, and the
// nest cut to its end from the Plot command, the board homed at the job's start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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

  // The plot window answered once the job has ended, its finishing text kept. The wait gives
  // up only after a long spell with nothing on the line.
  void AnswerPlotWindow() {
    finishText.clear();
    uitest::Answer(
        [this](platform::Form& form) {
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
            QApplication::processEvents(QEventLoop::AllEvents, 20);
          }
          finishText = label->text().toStdString();
          button->click();
        },
        "TplotDisplay");
  }

  std::string finishText;
};

TEST_F(TolvenrandBoardSim, TheSampleNestIsCutToItsEndOnEachFamilyFromThePlotCommand) {
  const FamilyCase cases[] = {
      {"serial", 13, true}, {"cutter", 17, false}, {"plexo", 19, false}, {"adapter", 22, false}};
  const std::string sample = folder_ + "/mainsail-nest.PLT";
  std::filesystem::copy_file(platform::testing::SourcePath("samples/mainsail-nest.PLT"), sample);
  const std::string link = folder_ + "/loft-table";
  // Written once: every start of the simulator takes the same path.
  std::ofstream(folder_ + "/COMPORTS.TXT") << "COM5=" << link << "\n";
  FirstStart({sample});
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  AnswerFabricWidth();
  ShowMainWindow();
  ASSERT_NE(nullptr, NestList);
  // What the README says a first start leaves unfit, as the Hardware dialog stores it.
  XScale.set(40);
  YScale.set(40);
  ComPortIndex.set(4);          // "com5"
  EXPECT_EQ(0, DontHome.get()); // the board homes at the job's start
  // The accuracy check of a homing after the job is no part of this trial.
  NoEndOfJobHoming.set(1);
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.family);
    sim::BoardSimProgram board(LOFT_BOARDSIM, c.family, link.c_str());
    ASSERT_EQ(0u, board.SlavePath().rfind("/dev/", 0)) << board.SlavePath();
    MachineType.set(c.type);
    if (c.knifeUpSensorOff) KnifeUpSensorOption.set(0);
    uitest::ResetModalDriver();
    // The plot dialog as it comes: every frame, the lines the settings choose.
    uitest::Answer([](platform::Form& f) { f.findChild<QPushButton*>("PlotButton")->click(); },
                   "TPlotFrom2");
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
    EXPECT_FALSE(std::filesystem::is_symlink(link));
  }
}

} // namespace
