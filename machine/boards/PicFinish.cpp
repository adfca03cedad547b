#include "machine/boards/PicFinish.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/PathPlan.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PicHome.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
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
bool SerialFamily() {
  return S().board == PicBoard::Serial;
}
bool Stopped() {
  return JobStateWord() == 2;
}
// Set while the board is homed and parked at the end of a job or between frames: a board lost
// then still has that to do, though every trace is done.
bool checkingAtEnd = false;
void Msg(const std::string& text) {
  ThreadMessageDlg(text);
}

bool NothingQueued() {
  return Staging.count == 0 && SendQueueEmpty() && !ThreadRunning && !CommThreadExists();
}

// Sends what is left and waits until the thread has stopped; the queue and the staging
// buffer are empty after.
void SendRemainder() {
  FinishJobStream();
  PicPath.pendingUnwind = -PicPath.bladePosition;
}

// False when the board could not be connected again (its connection has said why).
bool Reconnect() {
  CloseCommPort();
  const bool back = ConnectController(1, false);
  PicPath.penDown = PicPath.knifeDown = false;
  PicPath.penPending = false;
  // What was planned but not sent before the stop belongs to the stopped pass: the job resumes
  // from the first unfinished block, and these segments would go out first, from where the
  // machine no longer stands, as one cut across the table.
  PicPath.path.clear();
  OperatorStopRequest = 0;
  return back;
}

// A board that was lost (its port failed or it fell silent), which has been said, is tried
// again quietly. While it cannot be reached and something is left to cut, the operator is
// asked whether to go on, and may first bring it back (the cable plugged in again, the machine
// switched on). True when it is back; `asked` when the operator was asked.
bool ReconnectLostBoard(bool somethingLeft, bool& asked) {
  QuietInformation quiet;
  asked = false;
  bool back = Reconnect();
  while (!back && somethingLeft && AskYesNo("Continue plotting?")) {
    asked = true;
    back = Reconnect();
  }
  return back;
}

// The first unfinished block gives the blade position and where the job resumes.
void ResumeFromFirstBlock(int32_t& count, Point2D& p) {
  int32_t blade = 0;
  if (FirstDrawnSegment(count, p, blade))
    PicPath.bladePosition = blade;
  else
    GetResumePoint(count, p);
}

// Where the job goes on after a stop that left no block of the board unfinished: the first
// item that never reached the board (planned but dropped, or not yet begun). Taken before the
// reconnection, which forgets the planned path.
struct FirstUnsent {
  int32_t count = 0;
  Point2D point;
};

FirstUnsent FirstItemNotSent() {
  const auto& st = PicPath;
  FirstUnsent u;
  u.count = st.lastSentCount + 1;
  auto earlier = [&](int32_t count, double x, double y) {
    if (count >= u.count) return;
    u.count = count;
    u.point = Point2D{x, y};
  };
  if (st.firstUnsentCount >= 0) earlier(st.firstUnsentCount, 0, 0);
  if (!st.path.empty())
    earlier(st.path.front().resumeCount, st.path.front().resumeX, st.path.front().resumeY);
  return u;
}

void Resume(const FirstUnsent& unsent, int32_t& count, Point2D& p) {
  if (DrawnSegmentCount > 0) {
    ResumeFromFirstBlock(count, p);
  } else {
    count = unsent.count;
    p = unsent.point;
  }
}

// What a board out of step still sends is read away until the line has been quiet for 0.1 s
// (for 2 s at most), so that the reconnection's probe does not take it for the board's answer.
void ReadAwayNoise() {
  const int64_t start = platform::ClockHundredths();
  uint8_t b = 0;
  while (platform::ClockHundredths() - start < 200 && PicUSBReadWithin(b, 10)) {
  }
}

// The further status bytes of a stop, each with its label, while they come: read all the
// same, and shown in the one box of the stop's message only to service staff (diagnostics on),
// so that a board out of step, or noise read as a stop, cannot bring a box per byte nor a box
// of numbers. `code` is the stop's own text for service staff.
void ShowWithFurther(const std::string& text, const std::string& code, const char* label,
                     int32_t& errorCount, int limit) {
  constexpr int Shown = 16; // more would not fit a box
  std::string further = code;
  uint8_t b = 0;
  for (int i = 0; i < limit && PicReadByte(b); ++i) {
    if (i <= Shown && !further.empty()) further += "\n";
    if (i < Shown)
      further += label + std::to_string(b);
    else if (i == Shown)
      further += "...";
    --errorCount;
  }
  if (further.empty())
    Msg(text);
  else
    SayInWords(text, further);
}

void ShowLabelled(const std::string& text, std::initializer_list<const char*> labels,
                  int32_t& errorCount) {
  std::string shown = text;
  for (const char* label : labels) {
    uint8_t b = 0;
    if (!PicReadByte(b)) break;
    shown += std::string("\n") + label + std::to_string(b);
    --errorCount;
  }
  Msg(shown);
}

int32_t FirstUnfinishedCount() {
  int32_t count = 0, blade = 0;
  Point2D p;
  FirstDrawnSegment(count, p, blade);
  return count;
}

void MoveNearHome(bool offFabricCase) {
  auto& st = PicPath;
  const double speed = S().moveSpeed;
  double x = st.curX, y = st.curY;
  const double W = S().tableWidth; // fabric width: the table's unless the fabric says less
  if (offFabricCase && HomeOffFabric.get() && (x > W || y > W / 2)) {
    double across = std::min(W + 100, S().tableWidth - 10);
    MoveDirect(st, {x, across}, speed);
    MoveDirect(st, {50, across}, speed);
    MoveDirect(st, {50, 50}, speed);
    return;
  }
  MoveDirect(st, {x > 200 ? 50 : x, y > 200 ? 50 : y}, speed);
}

bool ErrorsWithin(int32_t xError, int32_t yError, int32_t bladeError) {
  return std::abs(xError) / S().scaleX <= 2 && std::abs(yError) / S().scaleY <= 2 &&
         std::abs(bladeError) / S().bladeStepsPerDegree <= 3;
}

// The board lost in the check at a job's end is back and the operator goes on: the check is
// made again.
bool GoOnWithTheCheck() {
  SetJobStateWord(0);
  FreeMotionBlocks();
  return true;
}

void HomeAgain() {
  PicSendStartupSettings();
  int32_t a = 0, b = 0, c = 0, d = 0;
  lowlevelhome(a, b, c, d, S().tableLength + 100, S().tableWidth + 100);
}

} // namespace

void DecodeStopWord(int32_t word) {
  struct Bit {
    int32_t bit;
    const char* text;
  } static const bits[] = {
      {0x20, nullptr},
      {0x40, "unable to come off z-limit switch"},
      {0x100, "PC stop"},
      {0x200, "Stop button pressed, please release"},
      {0x400, "overrun error"},
      {0x800, "on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)"},
      {0x1000, "knife not coming up"},
      {0x2000, "knife not going down"},
      {0x4000, "unable to find z-limit switch"},
      {0x8000, "low level eprom error"},
      {0x10000, "cutter not responding"},
  };
  // One box for the stop, its reasons in the order of their bits.
  std::string shown;
  for (const auto& b : bits) {
    if (!(word & b.bit)) continue;
    if (!shown.empty()) shown += "\n";
    if (b.bit == 0x20)
      shown += CanBoard() ? "encoder detected inaccuracy" : "blade angle inaccuracy";
    else
      shown += b.text;
  }
  if (!shown.empty()) Msg(shown);
}

void DecodeStopByte(uint8_t code, int32_t& errorCount) {
  // A board that announces more status bytes than it sends must not hold the program.
  constexpr int Further = 64;
  switch (code) {
  case 111:
    Msg("key pressed");
    break;
  case 18:
    Msg("key pressed2");
    break;
  case 19:
    Msg("home key pressed");
    break;
  case 17:
    ShowWithFurther("buffer overflow", "", "plus ", errorCount, Further);
    --errorCount;
    break;
  case 15:
    Msg("rs232 over-run error");
    break;
  case 16:
    Msg("rs232 framing error");
    break;
  case 78:
  case 80: {
    Msg(code == 78 ? "key pressed++" : "key pressed+++");
    uint8_t b = 0;
    PicReadByte(b);
    --errorCount;
    break;
  }
  case 83:
    break;
  case 2:
  case 20:
    Msg("stop button pressed, please release");
    break;
  case 4:
    Msg("on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)");
    break;
  case 5:
    Msg("knife not coming up");
    break;
  case 6:
    Msg("knife not going down");
    break;
  case 81:
    ShowLabelled("overrun error " + std::to_string(FirstUnfinishedCount()),
                 {"buff size ", "H ", "axis ", "L ", "yl ", "yh "}, errorCount);
    break;
  case 56:
    ShowLabelled("xOn error " + std::to_string(FirstUnfinishedCount()), {"a ", "b ", "c "},
                 errorCount);
    break;
  case 82:
    Msg("underflow error");
    break;
  case 84: {
    uint8_t b = 0;
    if (PicReadByte(b)) {
      --errorCount;
      if ((b & 0x0C) == 0x0C)
        Msg("following error : both X & Y-axes");
      else if (b & 0x04)
        Msg("following error : X-axis");
      else if (b & 0x08)
        Msg("following error : Y-axis");
    } else {
      Msg("following error");
    }
    break;
  }
  case 22:
    Msg("communications check sum error");
    break;
  case 91:
    Msg("interrupt error");
    break;
  default:
    ShowWithFurther("The machine stopped with a report the program does not know (" +
                        std::to_string(code) +
                        "). The line may be disturbed: check the cable, then go on.",
                    "other stop " + std::to_string(code), "plus ", errorCount, Further);
    errorCount = 0;
    break;
  }
}

bool HomingBoardBack() {
  // A direct write that failed lost the board as surely as a homing left unanswered.
  if (!std::exchange(HomingLostBoard, false) && !DirectLinkLost()) return false;
  LastBoardStop = BoardStoppedByFault;
  bool asked = false;
  const bool back = ReconnectLostBoard(true, asked);
  if (!back || !(asked || (S().askToContinue && AskYesNo("Continue plotting?")))) return false;
  NoteJobGoesOn();
  return GoOnWithTheCheck();
}

bool PicFinishJob(int32_t& resumeCount, Point2D& resumePoint) {
  resumeCount = 0;
  resumePoint = Point2D{0, 0};
  if (ScreenOnlyFlag) return false;
  auto& st = PicPath;
  // Not stopped yet: everything of the list has been sent. A stop after the board finished all
  // of it leaves nothing to resume; resuming from the first item would cut the job again.
  const bool allSent = !Stopped();
  if (allSent) {
    FlushPath(st);
    if (NothingQueued()) return false;
  }
  auto nothingLeft = [&] { return allSent && DrawnSegmentCount == 0 && !checkingAtEnd; };
  bool answer = false;
  if (!SerialFamily()) {
    SendRemainder();
    // A board ends a job only once it has reported every block of it done: an end that leaves
    // blocks unreported came from a line that garbled its reports, and what it did not report
    // is not known to be cut.
    const bool unreported = StopWord <= 0 && allSent && !Stopped() && ToolTracesQueued();
    if (StopWord > 0 || unreported) {
      // A lost link was reported by the thread as it found it; a board that stopped gives
      // its reasons in its stop word.
      const bool lost = StopWord == LinkLostStopWord;
      if (CanBoard() && !lost) {
        picNonBufferWrite(16);
        DelayHundredths(2);
      }
      // The PC's stop and the machine's stop button are the operator's; any other bit a fault.
      LastBoardStop = !unreported && !lost && (StopWord & ~0x300) == 0 ? BoardStoppedByOperator
                                                                       : BoardStoppedByFault;
      if (unreported) {
        SetJobStateWord(2);
        Msg(UnreportedJobText);
      } else if (!lost) {
        DecodeStopWord(StopWord);
      }
      DelayHundredths(10);
      const FirstUnsent unsent = FirstItemNotSent();
      bool asked = false;
      const bool back = lost ? ReconnectLostBoard(!nothingLeft(), asked) : Reconnect();
      Resume(unsent, resumeCount, resumePoint);
      // Going on needs the board back: a resume sent to a lost board only fails again. An
      // operator who brought a lost board back has already said to go on.
      answer = back && !nothingLeft() &&
               (asked || (S().askToContinue && AskYesNo("Continue plotting?")));
    }
    FreeMotionBlocks();
    if (answer) NoteJobGoesOn();
    return answer;
  }
  SendRemainder();
  int32_t errors = StopWord;
  const int32_t unexpected = UnexpectedStatus.exchange(-1);
  if (OperatorStopRequest) {
    if (errors == -1) {
      uint8_t v = 0;
      if (PicUSBReadWithin(v, 200)) {
        if (v >= 129)
          errors = v - 126;
        else if (v == 7)
          errors = 83;
      }
      SetJobStateWord(2);
    } else if (errors >= 0) {
      SetJobStateWord(2);
    }
  }
  uint8_t code = 0;
  // A stop status whose report never comes stopped the board as surely as one that was
  // read whole: it is a fault of its own, named by its status byte.
  const bool reported = unexpected < 0 && errors > 0 && PicReadByte(code);
  const int32_t stray = unexpected >= 0                           ? unexpected
                        : errors > 0 && !reported && StopWord > 0 ? StopWord + 126
                                                                  : -1;
  if (stray >= 0) {
    // No stop report follows a status the board does not send: what it says next, if
    // anything, is noise, which the reconnection's probe discards.
    LastBoardStop = BoardStoppedByFault;
    Msg(stray == 6 ? "error end of eprom" : UnexpectedStatusText(stray));
    ReadAwayNoise();
    const FirstUnsent unsent = FirstItemNotSent();
    answer = Reconnect();
    Resume(unsent, resumeCount, resumePoint);
    answer = answer && !nothingLeft();
  } else if (reported) {
    --errors;
    // The stop button, a key at the machine, the PC's stop read after the run.
    LastBoardStop = BoardStoppedByFault;
    for (uint8_t byOperator : {2, 20, 18, 19, 78, 80, 83, 111})
      if (code == byOperator) LastBoardStop = BoardStoppedByOperator;
    DecodeStopByte(code, errors);
    uint8_t b = 0;
    while (errors > 2 && PicReadByte(b))
      --errors;
    uint8_t lo = 0, hi = 0;
    int32_t stopBlade = 0;
    if (PicReadByte(lo) && PicReadByte(hi)) stopBlade = static_cast<int16_t>(lo | hi << 8);
    // A report that was noise may go on: what is left must not meet the reconnection.
    ReadAwayNoise();
    const FirstUnsent unsent = FirstItemNotSent();
    answer = Reconnect();
    Resume(unsent, resumeCount, resumePoint);
    if (S().hotKnife && S().knifeActive) st.pendingUnwind = stopBlade / 2 + 400;
    answer = answer && !nothingLeft();
  } else if (LastBoardStop == BoardStoppedByFault && errors <= 0 && !nothingLeft()) {
    // The board was lost (its port failed or it fell silent), and that has been said. A board
    // that is back takes the rest from its first unfinished block; one the operator does not
    // bring back leaves the job failed.
    const FirstUnsent unsent = FirstItemNotSent();
    bool asked = false;
    answer = ReconnectLostBoard(true, asked);
    Resume(unsent, resumeCount, resumePoint);
    answer = answer && !nothingLeft();
  }
  FreeMotionBlocks();
  if (answer) NoteJobGoesOn();
  return answer;
}

void LogAccuracy(int32_t xError, int32_t yError, int32_t bladeError) {
  int32_t n = AccuracyLogCount.get();
  if (n < 0) n = 0;
  if (n >= MaxAccuracyEntries) {
    for (int i = 1; i < MaxAccuracyEntries; ++i)
      SetAccuracyEntry(i - 1, GetAccuracyEntry(i));
    n = MaxAccuracyEntries - 1;
  }
  AccuracyEntry e;
  e.xError = xError;
  e.yError = yError;
  e.bladeError = bladeError;
  e.time = platform::NowAsDateTime();
  e.runningLength = PicPath.runningLength;
  e.checkCount = AccuracyCheckCount.get();
  SetAccuracyEntry(n, e);
  AccuracyLogCount.set(n + 1);
}

std::string UnexpectedStatusText(int32_t status) {
  return "unexpected status from controller : " + std::to_string(status);
}

std::string AccuracyMessage(int32_t xError, int32_t yError, int32_t bladeError) {
  if (ErrorsWithin(xError, yError, bladeError)) return {};
  std::string text = "accuracy : x=" + RealToStr(1, xError / S().scaleX) +
                     "mm , y=" + RealToStr(1, yError / S().scaleY) + "mm";
  if (S().knifeActive)
    text += " , z=" + RealToStr(1, bladeError / S().bladeStepsPerDegree) + "degrees";
  return text;
}

void ReadTemperature(double& celsius) {
  celsius = 0;
  if (ScreenOnlyFlag) return;
  if (CutterBoard()) {
    picNonBufferWrite(0);
    picNonBufferWrite(73);
    DelayHundredths(20);
    picNonBufferWrite(0);
    picNonBufferWrite(75);
    uint8_t b = 0;
    if (!PicUSBReadWithin(b, 400)) return;
    celsius = (b + 512) / 1024.0 * 500 - 273;
  } else if (CanBoard()) {
    for (uint8_t q : {uint8_t(73), uint8_t(75)})
      for (uint8_t x : {uint8_t(3), uint8_t(30), uint8_t(0), q})
        USBWrite(x);
    uint8_t lo = 0, hi = 0;
    if (!CanRead(lo) || !CanRead(hi)) return;
    double v = (hi * 256 + lo) * 3.3 / 1024;
    celsius = 96 - 34.7 * v;
  }
  if (celsius > 100) celsius = 100;
  if (celsius < 0) celsius = 0;
}

void PicReHomeAccuracyCheck(int frame, bool noQuestion) {
  auto& st = PicPath;
  if (S().dontHome) {
    SendPenUp(st);
    PicKnifeOff();
    QueueEnd();
    return;
  }
  if (ScreenOnlyFlag || Stopped()) return;
  int32_t xe = 0, ye = 0, ze = 0, extra = 0;
  // A board lost on the way home, in its homing or on the way to the park position is asked
  // for again as in the job; once it is back the check starts again from where it stands.
  struct Checking {
    Checking() { checkingAtEnd = true; }
    ~Checking() { checkingAtEnd = false; }
  } checking;
  for (bool again = true; again;) {
    again = false;
    st.penPending = false;
    SendPenUp(st);
    PicKnifeOff();
    MoveNearHome(true);
    int32_t count = 0;
    Point2D p;
    if (PicFinishJob(count, p)) {
      again = GoOnWithTheCheck();
      continue;
    }
    if (Stopped()) break;
    HomingLostBoard = false;
    lowlevelhome(xe, ye, ze, extra, S().tableLength + 100, S().tableWidth + 100);
    if (HomingLostBoard || DirectLinkLost()) {
      again = HomingBoardBack();
      continue;
    }
    MoveDirect(st, {ParkX.get() * S().tableLength, ParkY.get() * S().tableWidth}, S().moveSpeed);
    QueueEnd();
    if (PicFinishJob(count, p)) again = GoOnWithTheCheck();
  }
  if (CutterBoard()) {
    JobEndKept kept;
    double t1 = 0, t2 = 0;
    ReadTemperature(t1);
    ReadTemperature(t2);
    MaxTemperatureTime.set(0);
    double mean = (t1 + t2) / 2;
    if (std::abs(t1 - t2) <= 5 && mean > MaxTemperature.get()) {
      MaxTemperature.set(static_cast<int32_t>(std::lround(mean)));
      MaxTemperatureTime.set(platform::NowAsDateTime());
    }
  }
  AccuracyCheckCount.set(AccuracyCheckCount.get() + 1);
  if (S().diagnostics) {
    LogAccuracy(xe, ye, ze);
    Msg("accuracy : x=" + RealToStr(2, xe / S().scaleX) + "mm , y=" +
        RealToStr(2, ye / S().scaleY) + "mm , z=" + RealToStr(2, ze / S().bladeStepsPerDegree) +
        "degrees , extra=" + std::to_string(extra));
  } else {
    std::string text = AccuracyMessage(xe, ye, ze);
    if (!text.empty()) {
      LogAccuracy(xe, ye, ze);
      Msg(text);
    }
  }
  if (!noQuestion) {
    if (AskYesNo("Continue next frame (frame " + std::to_string(frame) + ")"))
      HomeAgain();
    else
      SetJobStateWord(2);
  }
}

void PicReHomeCheck() {
  if (ScreenOnlyFlag) return;
  auto& st = PicPath;
  FlushPath(st);
  SendPenUp(st);
  PicKnifeOff();
  if (Stopped()) return;
  MoveNearHome(false);
  int32_t xe = 0, ye = 0, ze = 0, extra = 0;
  lowlevelhome(xe, ye, ze, extra, S().tableLength + 100, S().tableWidth + 100);
  AccuracyCheckCount.set(AccuracyCheckCount.get() + 1);
  std::string text = AccuracyMessage(xe, ye, ze);
  if (text.empty()) return;
  QueueEnd();
  LogAccuracy(xe, ye, ze);
  Msg(text);
  if (AskYesNo("Do you wish to continue the next panel?"))
    HomeAgain();
  else
    SetJobStateWord(2);
}

void PicStartCutting() {
  if (ScreenOnlyFlag) return;
  FlushPath(PicPath);
  if (!S().warnCutting || S().dontHome) return;
  PicReHomeAccuracyCheck(0, true);
  if (Stopped()) return;
  if (AskYesNo("Start Cutting?"))
    HomeAgain();
  else
    SetJobStateWord(2);
}
