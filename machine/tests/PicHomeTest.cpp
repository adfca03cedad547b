#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PicHome.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"

namespace {

// A board behind the fake port that answers the homing commands as they complete: the
// command codes in the order they came, and a scripted reply per code.
struct ScriptedBoard {
  bool cutter = true;
  bool longHoming = true; // the cutter's and Plexo's homing operands
  std::vector<int> codes;
  std::map<int, std::vector<uint8_t>> replies;
  std::map<int, bool> silent;
  int code = -1, left = 0;
  bool prefix = false;

  int Operands(int c) const {
    switch (c) {
    case 15:
    case 16:
      return longHoming ? 4 : 2;
    case 17:
      return cutter ? 3 : 1;
    case 36:
      return 1;
    case 64:
      return 2;
    default:
      return 0;
    }
  }
  void Done(FakeSerialPort& port, int c) {
    codes.push_back(c);
    if (silent[c]) return;
    auto it = replies.find(c);
    if (it != replies.end())
      port.input.insert(port.input.end(), it->second.begin(), it->second.end());
  }
  void Take(FakeSerialPort& port, uint8_t b) {
    if (code >= 0) {
      if (--left == 0) {
        int c = code;
        code = -1;
        Done(port, c);
      }
      return;
    }
    if (!prefix) {
      prefix = b == 0;
      return;
    }
    prefix = false;
    int n = Operands(b);
    if (n == 0)
      Done(port, b);
    else {
      code = b;
      left = n;
    }
  }
};

struct Homing : ::testing::Test {
  PicPathState saved = PicPath;
  PortOpener savedOpener;
  ScriptedBoard board;
  FakeSerialPort* port = nullptr;

  void Open(uint8_t type, PicBoard kind) {
    MachineType.set(type);
    PicPath = PicPathState{};
    PicPath.settings.board = kind;
    PicPath.settings.knifeActive = true;
    PicPath.settings.bladeStepsPerDegree = kind == PicBoard::Cutter ? 350.0 / 27 : 70.0 / 27;
    PicPath.settings.tableLength = 20;
    PicPath.settings.tableWidth = 10;
    board.cutter = kind == PicBoard::Cutter;
    board.longHoming = kind == PicBoard::Cutter || kind == PicBoard::Plexo;
    ClearStaging();
    savedOpener = SetPortOpener([this](int) {
      auto p = std::make_unique<FakeSerialPort>();
      port = p.get();
      p->onWrite = [this](FakeSerialPort& f, const uint8_t* b, int n) {
        for (int i = 0; i < n; ++i)
          board.Take(f, b[i]);
      };
      return p;
    });
    ASSERT_TRUE(OpenCommPort(0));
  }
  void SetUp() override {
    uitest::ResetModalDriver();
    ClearStaging();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    OperatorStopRequest = 0;
  }
  void TearDown() override {
    CloseCommPort();
    SetPortOpener(savedOpener);
    SetJobStateWord(0);
    ClearStaging();
    PicPath = saved;
  }
  void Home(int32_t& x, int32_t& y, int32_t& z) {
    int32_t extra = 0;
    lowlevelhome(x, y, z, extra, 20, 10);
  }
};

// The blade count that puts the blade `degrees` away from where the driver thinks it is.
std::vector<uint8_t> BladeReply(double degrees, double spd, int base) {
  int c = static_cast<int>(std::lround(-degrees * spd)) + base;
  return {0, static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8), 0};
}

TEST_F(Homing, TheCutterHomesYBeforeXAndTheOthersXBeforeY) {
  struct Case {
    uint8_t type;
    PicBoard kind;
    std::vector<int> order;
  } cases[] = {
      {17, PicBoard::Cutter, {17, 40, 36, 16, 38, 36, 15}},
      {19, PicBoard::Plexo, {17, 38, 15, 40, 16}},
      {13, PicBoard::Serial, {17, 38, 15, 40, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    board = ScriptedBoard{};
    Open(c.type, c.kind);
    board.replies[17] = BladeReply(0, PicPath.settings.bladeStepsPerDegree,
                                   c.kind == PicBoard::Cutter ? 1000 : 256);
    board.replies[15] = {0, 0, 4, 0, 0};
    board.replies[16] = {0, 0, 4, 0, 0};
    int32_t x = 1, y = 1, z = 1;
    Home(x, y, z);
    EXPECT_EQ(c.order, board.codes);
    EXPECT_EQ(0, JobStateWord());
    EXPECT_EQ(0, z);
    // The board's home coordinates become the position.
    const double back = c.kind == PicBoard::Plexo ? -5 : -20;
    EXPECT_NEAR(back, PicPath.curX, 0.05);
    CloseCommPort();
    SetPortOpener(savedOpener);
  }
}

// The Test Hardware and calibration runs home with the knife active; the PlexoCan board gets
// its axes' homing frames and no blade homing.
TEST_F(Homing, ThePlexoCanBoardIsHomedWithoutItsBlade) {
  const uint8_t echo = QuintarUSB.get();
  QuintarUSB.set(0); // as the PlexoCan board's connection leaves it
  Open(22, PicBoard::PlexoCan);
  board.replies[17] = BladeReply(0, PicPath.settings.bladeStepsPerDegree, 256);
  // The reply frame, the four position bytes one frame each, and the third generation's four
  // frames of its extra value.
  PicPath.settings.plexoCanGeneration = 3;
  std::vector<uint8_t> frames{2, 30, 0, 2, 30, 0, 2, 30, 4, 2, 30, 0, 2, 30, 0};
  for (int i = 0; i < 4; ++i)
    frames.insert(frames.end(), {2, 30, 0});
  board.replies[15] = frames;
  board.replies[16] = frames;
  int32_t x = 1, y = 1, z = 1;
  Home(x, y, z);
  EXPECT_EQ(board.codes.end(), std::find(board.codes.begin(), board.codes.end(), 17));
  EXPECT_NE(board.codes.end(), std::find(board.codes.begin(), board.codes.end(), 16));
  EXPECT_EQ(0, JobStateWord());
  EXPECT_EQ(0, z);
  EXPECT_NEAR(-5, PicPath.curX, 0.05);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  QuintarUSB.set(echo);
}

TEST_F(Homing, ABladeThreeHundredFiftyDegreesOffIsReportedAsTen) {
  Open(17, PicBoard::Cutter);
  const double spd = PicPath.settings.bladeStepsPerDegree;
  board.replies[17] = BladeReply(-350, spd, 1000);
  board.replies[15] = {0, 0, 4, 0, 0};
  board.replies[16] = {0, 0, 4, 0, 0};
  int32_t x, y, z;
  Home(x, y, z);
  EXPECT_NEAR(10, z / spd, 0.1);
}

TEST_F(Homing, AStoppedHomingNotContinuedStopsTheJob) {
  for (int axis : {15, 16}) {
    SCOPED_TRACE(axis);
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    board = ScriptedBoard{};
    Open(13, PicBoard::Serial);
    board.replies[17] = BladeReply(0, PicPath.settings.bladeStepsPerDegree, 256);
    board.replies[15] = {0, 0, 4, 0, 0};
    board.replies[16] = {0, 0, 4, 0, 0};
    board.replies[axis] = {129};
    uitest::AnswerMessage("continue homing?", platform::mrNo);
    uitest::AnswerMessage(axis == 15 ? "unable to find home x" : "unable to find home y",
                          platform::mrOk);
    int32_t x, y, z;
    Home(x, y, z);
    EXPECT_EQ(2, JobStateWord());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    CloseCommPort();
    SetPortOpener(savedOpener);
  }
}

TEST_F(Homing, ABoardThatNeverAnswersEndsTheWaitWithAMessage) {
  Open(17, PicBoard::Cutter);
  board.replies[17] = BladeReply(0, PicPath.settings.bladeStepsPerDegree, 1000);
  board.silent[16] = true;
  uitest::AnswerMessage("no reply from the controller while homing Y", platform::mrOk);
  const int64_t start = platform::ClockHundredths();
  int32_t x, y, z;
  Home(x, y, z);
  // The wait is the travel of the axis at homing speed, there and back, and a margin.
  EXPECT_GE(platform::ClockHundredths() - start, HomingWaitHundredths(10));
  EXPECT_EQ(2, JobStateWord());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(std::vector<int>({17, 40, 36, 16}), board.codes);
}

// The clock of a test that waits on the fake line: it stands still and every wait that finds
// nothing jumps to its deadline, so a wait of minutes costs nothing. `onWait` runs first (the
// operator's Stop, pressed while the driver waits).
struct JumpingClock {
  LineWaitHook saved;
  std::function<void()> onWait;
  JumpingClock() {
    platform::FreezeClockForTest(true);
    saved = SetLineWaitHook([this](int64_t deadline) {
      if (onWait) onWait();
      const int64_t now = platform::ClockHundredths();
      if (deadline > now) platform::AdvanceClockForTest(deadline - now);
    });
  }
  ~JumpingClock() {
    SetLineWaitHook(saved);
    platform::FreezeClockForTest(false);
  }
};

// A board that answers an axis' homing command and then sends nothing of the report that
// should follow at once is not homing: the wait ends after seconds of silence, not after the
// long table's travel, with the same message.
TEST_F(Homing, ABoardSilentInItsReportEndsTheWaitAfterSeconds) {
  Open(13, PicBoard::Serial);
  board.replies[17] = {7, 0, 1, 0}; // an odd reply, then the blade's count
  board.replies[15] = {7};          // an odd reply and no report
  uitest::AnswerMessage("2 in homez 7", platform::mrOk);
  uitest::AnswerMessage("1 in lowlevelhome 7", platform::mrOk);
  uitest::AnswerMessage("no reply from the controller while homing X", platform::mrOk);
  JumpingClock clock;
  const int64_t start = platform::ClockHundredths();
  int32_t x, y, z, extra;
  lowlevelhome(x, y, z, extra, 30000, 1600);
  EXPECT_LT(platform::ClockHundredths() - start, 1500);
  EXPECT_GT(HomingWaitHundredths(30000), 100000);
  EXPECT_EQ(2, JobStateWord());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// Stop (or Escape) in the plot window ends every wait of the homing soon, even when the board
// says nothing: the movement's wait (after passing the stop on), the report's, the stop
// button's query loop and the drain before homing. The operator gets no "no reply" box.
TEST_F(Homing, AStopEndsEveryWaitOfTheHoming) {
  struct Case {
    const char* name;
    int silentCode;     // the command the board never answers, -1 none
    bool chatter;       // the board talks without end before homing
    int stopAfterWaits; // the operator presses Stop after this many waits on the line
  } cases[] = {
      {"the X movement", 15, false, 3},
      {"the blade", 17, false, 3},
      {"the drain", -1, true, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    board = ScriptedBoard{};
    Open(13, PicBoard::Serial);
    board.replies[17] = {0, 0, 1, 0};
    if (c.silentCode >= 0) board.silent[c.silentCode] = true;
    JumpingClock clock;
    int waits = 0;
    clock.onWait = [&] {
      if (c.chatter) port->input.push_back(33);
      if (++waits == c.stopAfterWaits) OperatorStopRequest = 1;
    };
    const int64_t start = platform::ClockHundredths();
    int32_t x, y, z, extra;
    lowlevelhome(x, y, z, extra, 30000, 1600);
    EXPECT_LT(platform::ClockHundredths() - start, 1000);
    EXPECT_EQ(2, JobStateWord());
    EXPECT_TRUE(uitest::ShownMessages().empty());
    CloseCommPort();
    SetPortOpener(savedOpener);
  }
  // The stop button's query, repeated while the board reports it pressed, ends on Stop.
  uitest::ResetModalDriver();
  SetJobStateWord(0);
  OperatorStopRequest = 0;
  board = ScriptedBoard{};
  Open(13, PicBoard::Serial);
  board.replies[28] = {0}; // type 13: 0 means pressed
  uitest::Answer([](platform::Form& f) {
    OperatorStopRequest = 1;
    f.SetModalResult(platform::mrOk);
  });
  PicHomeTable();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(board.codes.end(), std::find(board.codes.begin(), board.codes.end(), 15));
}

TEST_F(Homing, LimitAndStopQueries) {
  Open(13, PicBoard::Serial);
  board.replies[25] = {1};
  uitest::AnswerMessage("On limits", platform::mrOk);
  EXPECT_FALSE(LimitsClear());
  board.replies[25] = {0};
  board.replies[28] = {0}; // type 13: 0 means pressed
  uitest::AnswerMessage("Please release the Stop button and try again", platform::mrOk);
  EXPECT_FALSE(LimitsClear());
  board.replies[28] = {1};
  EXPECT_TRUE(LimitsClear());
  // No reply counts as a problem; with "don't home" nothing is asked.
  board.replies.clear();
  EXPECT_TRUE(OnLimits("x"));
  uitest::AnswerMessage("no reply from the controller to the stop button and limit queries",
                        platform::mrOk);
  EXPECT_FALSE(LimitsClear());
  PicPath.settings.dontHome = true;
  board.codes.clear();
  EXPECT_TRUE(LimitsClear());
  EXPECT_TRUE(board.codes.empty());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(Homing, TheConnectionStartUpGetsTheHomingSteps) {
  Open(17, PicBoard::Cutter);
  InstallPicHoming();
  HomingSteps installed = SetHomingSteps({});
  ASSERT_TRUE(installed.limitsClear && installed.knifeUp && installed.home);
  board.replies[25] = {0};
  EXPECT_TRUE(installed.limitsClear()); // off the limits; the cutter has no stop-button query
  board.replies[17] = BladeReply(0, PicPath.settings.bladeStepsPerDegree, 1000);
  board.replies[15] = {0, 0, 4, 0, 0};
  board.replies[16] = {0, 0, 4, 0, 0};
  board.codes.clear();
  installed.home(20, 10);
  EXPECT_EQ(std::vector<int>({17, 40, 36, 16, 38, 36, 15}), board.codes);
}

} // namespace

namespace {

// Each controller option of the preference record, taken by the connection, on the wire: the
// bytes the board gets (direct and queued) and the messages shown, with the option off and on.
struct OptionCase {
  const char* name;
  prefs::ByteField field;
  uint8_t type;
  std::vector<uint8_t> off, on;
  std::vector<std::string> shownOff, shownOn;
};

} // namespace

TEST_F(Homing, ControllerOptionsReachTheWire) {
  const OptionCase cases[] = {
      // The knife's delay (0.2 s) is the knife command's operand, or a dwell of its own after
      // the knife command with operand 1.
      {"separate knife dwell", SeparateKnifeDwell, 17, {0, 8, 20}, {0, 8, 1, 0, 36, 20}, {}, {}},
      // A turn of 100 blade steps.
      {"no blade rotation", NoBladeRotation, 17, {0, 32, 100, 128}, {}, {}, {}},
      // A turn of 100 blade steps with the knife down: lifted first (with its delay), or not.
      {"keep knife down",
       KnifeDownWhileTurning,
       17,
       {0, 9, 20, 0, 32, 100, 128},
       {0, 32, 100, 128},
       {},
       {}},
      // A turn of 90 degrees: 233 steps at 70/27 per degree, 200 at 20/9.
      {"head gearing", AltHeadGearing, 13, {0, 32, 233, 128}, {0, 32, 200, 128}, {}, {}},
      // The cutter board's: 1,167 steps at 350/27, 1,208 at 725/54.
      {"cutter head gearing",
       AltCutterHeadGearing,
       17,
       {0, 32, 143, 132},
       {0, 32, 184, 132},
       {},
       {}},
      // Homing X on the serial board: direction, code, travel and the mode last.
      {"homing mode", HomingModeOption, 13, {0, 38, 0, 15, 16, 0}, {0, 38, 0, 15, 16, 1}, {}, {}},
      // Homing X given up by the board: the question, or straight to the failure.
      {"ask to continue",
       NoContinueQuestion,
       13,
       {0, 38, 0, 15, 16, 0},
       {0, 38, 0, 15, 16, 0},
       {"continue homing?", "unable to find home x"},
       {"unable to find home x"}},
  };
  const double savedScale = XScale.get(), savedY = YScale.get();
  for (const OptionCase& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
      uitest::ResetModalDriver();
      SetJobStateWord(0);
      board = ScriptedBoard{};
      c.field.set(on ? 1 : 0);
      XScale.set(40);
      YScale.set(40);
      Open(c.type, PicBoard::Serial);
      SetConnectionConstants(false);
      auto& s = PicPath.settings;
      s.knifeActive = true;
      s.knifeDelay = 200;
      s.knifeUpSensor = s.bounceDown = s.bounceUp = false;
      s.tableLength = 20;
      board.cutter = c.type == 17;
      board.longHoming = c.type == 17;
      const size_t opened = port->written.size();
      const std::string name = c.name;
      if (name == "homing mode" || name == "ask to continue") {
        board.replies[15] = name == "ask to continue" ? std::vector<uint8_t>{129}
                                                      : std::vector<uint8_t>{0, 0, 4, 0, 0};
        const auto& shown = on ? c.shownOn : c.shownOff;
        for (const std::string& m : shown)
          uitest::AnswerMessage(m, m.back() == '?' ? platform::mrNo : platform::mrOk);
        int32_t error = 0, extra = 0;
        HomeX(error, extra, 20);
        EXPECT_EQ(shown, uitest::ShownMessages());
      } else {
        if (name == "keep knife down") {
          SendKnifeDown(PicPath);
          ClearStaging();
        }
        if (name == "separate knife dwell")
          SendKnifeDown(PicPath);
        else if (name == "no blade rotation" || name == "keep knife down")
          RotateHead(PicPath, 100, true);
        else
          RotateHead(PicPath, BladeTurn(PicPath, 0, 1, false), true);
      }
      std::vector<uint8_t> wire(port->written.begin() + static_cast<long>(opened),
                                port->written.end());
      for (int i = 1; i <= Staging.count; ++i)
        wire.push_back(static_cast<uint8_t>(Staging.entries[i]));
      EXPECT_EQ(on ? c.on : c.off, wire);
      EXPECT_EQ(0u, uitest::PendingAnswers());
      c.field.set(0);
      ClearStaging();
      CloseCommPort();
      SetPortOpener(savedOpener);
    }
  }
  XScale.set(savedScale);
  YScale.set(savedY);
  SetJobStateWord(0);
}
