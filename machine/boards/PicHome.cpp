#include "machine/boards/PicHome.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PathPlan.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"

namespace {

const PicPlanSettings& S() {
  return PicPath.settings;
}
bool CanBoard() {
  return S().board == PicBoard::PlexoCan || S().board == PicBoard::PlexoCanOld;
}
bool CutterBoard() {
  return S().board == PicBoard::Cutter;
}
bool PlexoBoard() {
  return S().board == PicBoard::Plexo;
}
bool Stopped() {
  return JobStateWord() == 2;
}
void Msg(const std::string& text) {
  ThreadMessageDlg(text);
}

void Direct(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    picNonBufferWrite(b);
}

// A stop asked for by the operator (Stop or Escape in the plot window) or a job already
// stopped: every wait of the homing ends.
bool StopAsked() {
  return Stopped() || OperatorStopRequest;
}

// A board is silent while it moves, but once its report has begun the rest follows at once:
// this long a silence in the middle of a report means the board is not homing at all.
constexpr int64_t ReportSilence = 500;
// After a stop request the board still gets this long to send the account of its stop.
constexpr int64_t StopGrace = 100;

// One reply byte of a movement, waited for until the deadline; a stop asked for by the
// operator meanwhile is passed on once as a single 0 byte, and then the wait ends soon even
// when the board says nothing.
bool MovementReply(uint8_t& v, int64_t deadline, bool passStop) {
  bool stopSent = false;
  int64_t stopDeadline = -1;
  for (;;) {
    if (PicReadByte(v)) return true;
    if (Stopped()) return false;
    const int64_t now = platform::ClockHundredths();
    if (OperatorStopRequest) {
      if (passStop && !stopSent) {
        picNonBufferWrite(0);
        stopSent = true;
      }
      if (stopDeadline < 0) stopDeadline = now + StopGrace;
      if (now >= stopDeadline) return false;
    }
    if (now >= deadline) return false;
  }
}

// A byte of a homing report: a CAN frame's byte on the PlexoCan board.
bool ReportByte(uint8_t& v, int64_t deadline) {
  if (CanBoard()) return CanRead(v);
  return MovementReply(v, std::min(deadline, platform::ClockHundredths() + ReportSilence), false);
}

// The board stopped answering while homing `axis` (the wait began at `since`): the job ends.
// The operator who stopped it needs no word of it.
void Lost(const char* axis, int64_t since) {
  // A homing the operator stopped was not lost.
  HomingLostBoard = !StopAsked();
  if (!StopAsked())
    Msg(std::string("no reply from the controller while homing ") + axis + " (waited " +
        std::to_string((platform::ClockHundredths() - since) / 100) + " s)");
  SetJobStateWord(2);
}

// Set by the stop-button and limit queries when the board did not answer one.
bool queryUnanswered = false;

// The queries are repeated while the operator clears the condition; a board that does not
// answer them at all would repeat them for ever without a box to answer, so that stops the job.
void WaitForStopAndLimits() {
  auto clear = [](auto query) {
    for (;;) {
      queryUnanswered = false;
      if (StopAsked() || !query()) return;
      if (queryUnanswered) {
        Msg("no reply from the controller to the stop button and limit queries");
        SetJobStateWord(2);
        return;
      }
    }
  };
  clear([] { return StopButtonPressed("Please release Stop button and then click OK"); });
  clear([] {
    return OnLimits("On Limits.  Please push off and then click OK. (NOTE: there are 2 limits, 1 "
                    "for each axis)");
  });
}

// A board that gave up homing: with the user's Yes the link is made again and homing starts
// over; the axis reports failure either way.
bool GiveUpHoming(const char* failText) {
  if (S().askToContinue && AskYesNo("continue homing?")) {
    if (CanBoard()) {
      picNonBufferWrite(16);
      DelayHundredths(2);
    }
    CloseCommPort();
    if (ConnectController(1, false)) {
      OperatorStopRequest = 0;
      WaitForStopAndLimits();
      PicSendStartupSettings();
      int32_t a = 0, b = 0, c = 0, d = 0;
      lowlevelhome(a, b, c, d, S().tableLength + 100, S().tableWidth + 100);
    } else {
      SetJobStateWord(2);
    }
  } else {
    Msg(failText);
    SetJobStateWord(2);
  }
  return false;
}

// The cutter's, Plexo's and PlexoCan's account of a stopped homing (reply 129): false when it
// ends the homing at once.
bool StopEvent(const char* axis, int64_t deadline) {
  uint8_t v = 0, f = 0;
  ReportByte(v, deadline);
  ReportByte(f, deadline);
  if (f & 0x40) {
    Msg(std::string("unable to find ") + axis + "-limit switch");
    SetJobStateWord(2);
    return false;
  }
  if (v & 0x40) {
    Msg(std::string("unable to come off ") + axis + "-limit switch");
    SetJobStateWord(2);
    return false;
  }
  if (f & 1)
    Msg("key pressed");
  else if (f & 2)
    Msg("stop button pressed, please release");
  else
    Msg("unexpected stop event : " + std::to_string(f * 256 + v));
  return true;
}

// Current position from the board's step counters.
void PositionFromSteps(int32_t X, int32_t Y) {
  auto& st = PicPath;
  double y = Y / S().scaleY;
  double x = (X / S().scaleX - S().skewSine * y) / (S().xDiffFactor * y + 1);
  st.curX = st.lastX = st.startX = x;
  st.curY = st.lastY = st.startY = y;
}

int32_t homedX = 0, homedY = 0;

} // namespace

int64_t HomingWaitHundredths(double travelMm) {
  // Out to the switch and back off it at the slowest homing speed, and a margin.
  return static_cast<int64_t>(std::ceil(std::abs(travelMm) * 2 / HomingSpeed * 100)) + 200;
}

bool OnLimits(const std::string& message) {
  uint8_t r = 0;
  const MachineKind type = CurrentMachine();
  if (CanBoard()) {
    bool on = false;
    for (uint8_t q : {uint8_t(25), uint8_t(26)}) {
      Direct({3, 30, 0, q});
      if (!CanRead(r)) return queryUnanswered = true;
      if (r != 0) {
        Msg(message);
        on = true;
      }
    }
    return on;
  }
  // One switch query: true when its switch is on or the board did not answer.
  auto on = [&](uint8_t query) {
    Direct({0, query});
    if (!PicReadByte(r)) return queryUnanswered = true;
    if (r == 1) Msg(message);
    return r == 1;
  };
  if (on(25)) return true;
  return (IsEarlyPlotter(type) || type == MachineKind::Plexo) && on(26);
}

bool StopButtonPressed(const std::string& message) {
  const MachineKind type = CurrentMachine();
  if (CutterBoard() || IsEarlyPlotter(type) || type == MachineKind::PlexoCan) return false;
  Direct({0, 28});
  uint8_t r = 0;
  if (!PicReadByte(r)) return queryUnanswered = true;
  bool pressed = StopReplyInverted() ? r == 1 : r == 0;
  if (pressed) Msg(message);
  return pressed;
}

bool LimitsClear() {
  if (S().dontHome) return true;
  queryUnanswered = false;
  const bool clear = !OnLimits("On limits.  Please push the machine off and try again") &&
                     !StopButtonPressed("Please release the Stop button and try again");
  // A missing reply counts as a problem but shows no box of its own: without this the job
  // would end with no word of why.
  if (!clear && queryUnanswered) {
    Msg("no reply from the controller to the stop button and limit queries");
    HomingLostBoard = !StopAsked();
  }
  return clear;
}

void homez(int32_t& bladeError) {
  bladeError = 0;
  auto& st = PicPath;
  const auto& s = S();
  if (!s.knifeActive || s.noBladeRotation || Stopped() || ScreenOnlyFlag) return;
  // The PlexoCan board has no blade: no knife command reaches it, and a blade homing would
  // go to its adapter as bytes outside any frame and wait in vain for the reply.
  if (CanBoard()) return;
  const double spd = s.bladeStepsPerDegree;
  if (s.hotKnife && st.pendingUnwind != 0) {
    if (std::abs(st.pendingUnwind) <= 4000) {
      RotateHead(st, st.pendingUnwind, false);
      st.bladePosition += st.pendingUnwind;
    }
    st.pendingUnwind = 0;
  }
  if (CutterBoard()) {
    int32_t v = static_cast<int32_t>(spd * 500) + 1000;
    Direct({0, 17, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF),
            static_cast<uint8_t>(static_cast<int32_t>(spd * 90 / 10) & 0xFF)});
  } else {
    int32_t x = static_cast<int32_t>(spd * 400 / 256);
    int32_t sv = (x + 2) / 16 + 1;
    Direct({0, 17, static_cast<uint8_t>((sv % 16) * 16 + sv / 16)});
  }
  // The blade finds its switch within a turn or two.
  const int64_t since = platform::ClockHundredths();
  const int64_t deadline = since + 3000;
  uint8_t r = 0;
  if (!MovementReply(r, deadline, false)) return Lost("Z", since);
  if (CutterBoard() && r != 0) {
    uint8_t d = 0, f = 0;
    ReportByte(d, deadline);
    ReportByte(f, deadline);
    PicSendEnd();
    if (f & 2)
      Msg("stop button pressed");
    else if (f & 0x40)
      Msg("unable to find z-limit switch");
    else if (d & 0x40)
      Msg("unable to come off z-limit switch");
    else
      Msg("unexpected stop during z homing : " + std::to_string(d + 256 * f));
    SetJobStateWord(2);
    return;
  }
  if (!CutterBoard() && r == 129) {
    Msg("unable to find home Z");
    SetJobStateWord(2);
    return;
  }
  if (r != 0) Msg("2 in homez " + std::to_string(r));
  uint8_t lo = 0, hi = 0, ignored = 0;
  ReportByte(lo, deadline);
  ReportByte(hi, deadline);
  ReportByte(ignored, deadline);
  const int32_t h = static_cast<int32_t>(std::lround(s.zOffset));
  RotateHead(st, h, false);
  st.bladePosition += h;
  const int32_t c = hi * 256 + lo - (CutterBoard() ? 1000 : 256);
  const double turn = 360 * spd;
  double e = std::fmod(double(st.bladePosition - c), turn);
  if (std::abs(e) > turn / 2) e = turn - std::abs(e);
  bladeError = static_cast<int32_t>(std::lround(e));
  st.bladePosition = 0;
  st.bladeTravel = 0;
}

namespace {

// What differs between the two table axes' homing.
struct AxisHoming {
  const char* axis;     // "X" or "Y" in the messages
  const char* failText; // the reply 129 without a new attempt
  const char* oddReply; // a non-zero reply other than 129
  uint8_t direction, code;
  double scale;
  uint8_t speed;
  bool lowByteFirst; // the order of the travel operand's bytes on the larger boards
};

// Sends one axis' homing and reads the board's report of it: the four position bytes and,
// from the PlexoCan board's third generation, the extra value. False when homing failed.
bool HomeAxis(const AxisHoming& a, double travel, uint8_t (&report)[4], int32_t& extra) {
  const auto& s = S();
  if (CanBoard()) Direct({5, 30});
  Direct({0, a.direction});
  if (CutterBoard()) Direct({0, 36, 10});
  Direct({0, a.code});
  const int32_t t = static_cast<int32_t>(a.scale * travel / 256) + 5;
  const uint8_t lo = static_cast<uint8_t>(t & 0xFF), hi = static_cast<uint8_t>((t >> 8) & 0xFF);
  if (CanBoard()) Direct({5, 30});
  if (CutterBoard() || PlexoBoard() || CanBoard()) {
    if (a.lowByteFirst)
      Direct({lo, hi, a.speed});
    else
      Direct({hi, lo, a.speed});
  } else {
    int32_t sv = t / 16 + 1;
    Direct({static_cast<uint8_t>((sv % 16) * 16 + sv / 16)});
  }
  Direct({static_cast<uint8_t>(s.homingMode ? 1 : 0)});

  const int64_t since = platform::ClockHundredths();
  const int64_t deadline = since + HomingWaitHundredths(travel);
  uint8_t r = 0;
  bool got = MovementReply(r, deadline, true);
  if (CanBoard()) {
    // The flow marks, then the reply is the last of three bytes.
    while (got && (r == 127 || r == 128))
      got = MovementReply(r, deadline, true);
    for (int i = 0; i < 2 && got; ++i)
      got = MovementReply(r, deadline, true);
  }
  if (!got) {
    Lost(a.axis, since);
    return false;
  }
  if (r == 129) {
    if ((CutterBoard() || PlexoBoard() || CanBoard()) && !StopEvent(a.axis, deadline)) return false;
    return GiveUpHoming(a.failText);
  }
  if (r != 0) Msg(a.oddReply + std::to_string(r));
  for (auto& x : report)
    if (!ReportByte(x, deadline)) {
      Lost(a.axis, since);
      return false;
    }
  if (CanBoard() && s.plexoCanGeneration >= 3) {
    uint8_t more[4] = {};
    for (auto& x : more)
      ReportByte(x, deadline);
    extra = more[2] | more[3] << 8;
  }
  return true;
}

// The board's position at the switch, from its report.
int32_t SwitchPosition(const uint8_t (&b)[4]) {
  return b[2] * 65536 + (b[1] - 4) * 256 + b[0];
}

} // namespace

bool HomeX(int32_t& xError, int32_t& extra, double travel) {
  xError = 0;
  const auto& s = S();
  if (s.dontHomeX) return true;
  bool positive = s.negX;
  if (IsEarlyPlotter(CurrentMachine())) positive = !positive;
  const AxisHoming axis{"X",
                        "unable to find home x",
                        "1 in lowlevelhome ",
                        static_cast<uint8_t>(positive ? 37 : 38),
                        15,
                        s.scaleX,
                        static_cast<uint8_t>(static_cast<int32_t>(s.scaleX * 130 / 10) & 0xFF),
                        true};
  uint8_t b[4] = {};
  if (!HomeAxis(axis, travel, b, extra)) return false;
  int32_t X0, Y0;
  PointToSteps(s, PicPath.curX, PicPath.curY, X0, Y0);
  const double back = (PlexoBoard() || CanBoard()) ? -5 : -20;
  int32_t newX = static_cast<int32_t>(std::lround(back * s.scaleX + b[3]));
  newX -= static_cast<int32_t>(std::lround(s.scaleX * s.xHomeOffset));
  if (s.skewTerm < 0)
    newX += static_cast<int32_t>(std::lround(s.scaleX * s.tableWidth * s.skewTerm));
  xError = X0 - SwitchPosition(b) - newX;
  homedX = newX;
  return true;
}

bool HomeY(int32_t& yError, double travel) {
  yError = 0;
  const auto& s = S();
  const AxisHoming axis{"Y",
                        "unable to find home y",
                        "3 in lowlevelhome ",
                        40,
                        16,
                        s.scaleY,
                        static_cast<uint8_t>(static_cast<int32_t>(s.scaleY * 50 / 10) & 0xFF),
                        false};
  uint8_t b[4] = {};
  int32_t dropped = 0; // the extra value of Y homing is not used
  if (!HomeAxis(axis, travel, b, dropped)) return false;
  int32_t X0, Y0;
  PointToSteps(s, PicPath.curX, PicPath.curY, X0, Y0);
  const double back = (PlexoBoard() || CanBoard()) ? -5 : -10;
  int32_t newY = static_cast<int32_t>(std::lround(back * s.scaleY + b[3]));
  yError = Y0 - SwitchPosition(b) - newY;
  homedY = newY;
  return true;
}

bool HomingLostBoard = false;

void lowlevelhome(int32_t& xError, int32_t& yError, int32_t& bladeError, int32_t& extra,
                  double xTravel, double yTravel) {
  xError = yError = bladeError = extra = 0;
  auto& st = PicPath;
  if (ScreenOnlyFlag || Stopped() || S().dontHome) return;
  if (QuintarUSB.get()) {
    DiscardInput();
  } else {
    // What the board still had to say; a board that chatters without end is cut off.
    uint8_t b = 0;
    for (int n = 0; n < 100000 && !StopAsked() && PicReadByte(b); ++n)
      if (S().diagnostics) Msg("33 in lowlevelhome " + std::to_string(b));
  }
  // Stopped before the homing began (or while the board's chatter was drained).
  if (OperatorStopRequest) {
    SetJobStateWord(2);
    return;
  }
  homez(bladeError);
  if (Stopped()) return;
  st.bladePosition = 0;
  if (S().noBladeRotation) bladeError = 0;
  int32_t X0, Y0;
  PointToSteps(S(), st.curX, st.curY, X0, Y0);
  homedX = X0;
  homedY = Y0;
  bool ok;
  if (CutterBoard())
    ok = HomeY(yError, yTravel) && HomeX(xError, extra, xTravel);
  else
    ok = HomeX(xError, extra, xTravel) && HomeY(yError, yTravel);
  if (ok) PositionFromSteps(homedX, homedY);
}

void PicHomeTable() {
  if (ScreenOnlyFlag) return;
  if (!S().dontHome) WaitForStopAndLimits();
  PicSendStartupSettings();
  int32_t a = 0, b = 0, c = 0, d = 0;
  lowlevelhome(a, b, c, d, S().tableLength + 100, S().tableWidth + 100);
  FreeMotionBlocks();
}

void InstallPicHoming() {
  HomingSteps steps;
  steps.limitsClear = [] { return LimitsClear(); };
  steps.knifeUp = [] { return IsKnifeUp(); };
  steps.home = [](double xTravel, double yTravel) {
    int32_t x = 0, y = 0, z = 0, extra = 0;
    lowlevelhome(x, y, z, extra, xTravel, yTravel);
  };
  SetHomingSteps(std::move(steps));
}
