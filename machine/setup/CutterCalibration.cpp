/*
 * Runs the cutter calibrations on the real table: each procedure opens the controller board, sends
 * moves or raw commands, asks the user about the outcome and stores the resulting settings. A
 * CalibrationSession object holds the temporary preferences for the length of a procedure, so
 * early returns restore them too. The two test patterns run on a worker thread while the main
 * thread serves its messages. The measurements of the shift pattern come back through the pen
 * knife arithmetic, whose constants match the distances the pattern is sent to draw.
 */
#include "machine/setup/CutterCalibration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <thread>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PicFinish.h"
#include "machine/boards/PicHome.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"
#include "platform/ui/MainThreadWait.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int PlainNumber = 8;
constexpr int Millimetres = 0;
// Blade steps of a quarter turn on the cutter board's head.
constexpr int QuarterTurn = 1167;

int Round(double v) {
  return static_cast<int>(std::nearbyint(v));
}

bool CutterBoard() {
  return CurrentMachine() == MachineKind::CutterMkIII;
}

void Direct(std::initializer_list<int> bytes) {
  // Values are clamped rather than wrapped, so a 300 goes out as 255 and a negative one as 0.
  for (int b : bytes)
    picNonBufferWrite(static_cast<uint8_t>(std::clamp(b, 0, 255)));
}

// What every procedure sets for its duration: a running job of the knife, straight to the
// machine, with no backup of the plot; whole numbers in the entries.
class CalibrationSession {
public:
  // The old backup choice and number of decimals are read before they are overwritten. These two
  // are put back at the end; the job state, the screen-only flag and the knife flag stay as set
  // here.
  CalibrationSession() : backup_(BackupPlot.get()), decimals_(Decimals.get()) {
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    KnifeActiveFlag.set(1);
    BackupPlot.set(0);
    Decimals.set(0);
  }
  ~CalibrationSession() {
    BackupPlot.set(backup_);
    Decimals.set(decimals_);
  }
  // A copy would restore the preferences a second time, possibly in the middle of another session.
  CalibrationSession(const CalibrationSession&) = delete;
  CalibrationSession& operator=(const CalibrationSession&) = delete;

private:
  uint8_t backup_;
  int16_t decimals_;
};

bool OwnBoardsOnly() {
  if (IsPicMachine()) return true;
  ShowMsg("sorry - only used on serial Quintar Plotter/Cutters");
  return false;
}

// The settings of the motion operations that a plot job would otherwise take from the record.
void TakePlanSettings() {
  PicPlanSettings& s = PicPath.settings;
  s.knifeActive = true;
  s.zOffset = ZOffset.get();
  s.xHomeOffset = PenOffsetX.get();
  s.negX = NegativeXOption.get() != 0;
  s.tableLength = TableLength.get();
  s.tableWidth = TableWidth.get();
}

// Takes the settings before PicOpen, so that the opening already works with them, and again
// afterwards, so that the procedure starts from the stored preferences whatever the opening left
// there.
bool Open(bool withHoming) {
  TakePlanSettings();
  if (!PicOpen(withHoming, 0, TableWidth.get(), FrameFactor.get() * TableLength.get()))
    return false;
  TakePlanSettings();
  return true;
}

// The pattern runs as a plot does, on a thread of its own; the main thread serves the
// messages it asks for until it has ended.
template <class Pattern> void RunPatternThread(Pattern pattern) {
  // The worker refers to pattern and done, both local to this call, so the function must not
  // return before the join. done is set last, as the sign that no more messages will come from the
  // pattern.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    pattern();
    done = true;
  });
  platform::JoinServingMainThread(worker, done);
}

void EndSession() {
  PicSendEnd();
  if (CutterBoard()) Direct({0, 79});
  DelayHundredths(50);
  PicClosePlotter();
}

// The starting point of a pattern (x down, y across); false when either entry was cancelled.
bool AskStart(Point2D& start) {
  // start is written after both answers are in, so a cancelled entry leaves the caller's point
  // untouched.
  double across = 500, down = 500;
  if (!AskReal("Starting position across the table", "", 0, across, 0, 2000, Millimetres))
    return false;
  if (!AskReal("Starting position down the table (mm)", "", 0, down, 0, 2000, Millimetres))
    return false;
  start = {down, across};
  return true;
}

// One millimetre as whole steps of the axis, in millimetres.
double WholeStepMm(double scale) {
  // At 39.4 steps per mm this gives 39 / 39.4, about 0.99 mm, and 35 such units are exactly 1365
  // steps. A scale below 0.5 would round to 0 and collapse the pattern, which is why the shift
  // calibration refuses scales under 0.6.
  return scale != 0 ? std::nearbyint(scale) / scale : 1;
}

void Travel(double x, double y, double speed = 100) {
  MoveDirect({x, y}, speed);
}

// The knife is down for this one move. The target comes in by value, so the caller has to carry
// its own position forward afterwards.
void Cut(double x, double y) {
  PicKnifeOn();
  MoveDirect({x, y}, 100);
  PicKnifeOff();
  PicDwell(10);
}

void EndPattern(double y) {
  MoveDirect({500, y}, 600);
  // PicFinishJob needs somewhere to put its results; the patterns have no use for them.
  int32_t count = 0;
  Point2D at;
  PicFinishJob(count, at);
}

} // namespace

void CutterBounceCalibration() {
  if (!OwnBoardsOnly()) return;
  CalibrationSession session;
  ShowMsg("The following \"Cutter bounce Down\" and \"Cutter bounce Up\" dialogues will "
          "repeatedly appear until you press \"Cancel\".");
  if (!Open(false)) return;
  // Both keep the last entry across the rounds, so each dialog opens with the value tried before.
  double down = BounceDownValue.get(), up = BounceUpValue.get();
  const std::string help =
      std::string("Cutter Bounce can be used to reduce how hard the knife comes down and hence "
                  "increase the life of the plastic table surface.  ") +
      "It is only used if cutter bounce is ticked in the Plot Options dialogue.  " +
      "If the value entered is 0, it will have no effect.  " +
      "The more you increase the value, the softer the head will come down.  " +
      "However, above a certain value it will fail : the head will come down hard and then go "
      "up again and then down again.  " +
      "The optimal value will vary from machine to machine and with air pressure.  A typical "
      "value is around 30.";
  for (;;) {
    if (!AskReal("Cutter bounce \"Down\"", help, 120, down, 6, 100, PlainNumber)) break;
    // The board gets a tenth of the entry: 30 is sent as 3, and so is 34, so small changes may
    // make no difference.
    const int d = Round(down / 10);
    Direct({0, 8, d, 0, 9, d, 0, 8, d});
    if (!AskReal("Cutter bounce \"Up\"", "", 120, up, 6, 100, PlainNumber)) break;
    const int u = Round(up / 10);
    Direct({0, 9, u, 0, 8, u, 0, 9, u});
  }
  // Sent however the loop ended, with the last "Up" value, or with the stored preference if none
  // was entered.
  Direct({0, 9, Round(up / 10)});
  DelayHundredths(10);
  PicClosePlotter();
  // Cancel is the one way out of the loop, so it does not mean that the values are dropped; this
  // question decides that. They are saved as entered, not as the tenths sent to the board.
  if (AskYesNo("Do you want to save these values in the \"Plot Options\" dialogue?")) {
    BounceDownValue.set(static_cast<uint16_t>(std::clamp(Round(down), 0, 65535)));
    BounceUpValue.set(static_cast<uint16_t>(std::clamp(Round(up), 0, 65535)));
    ReadWriteFabricFile(false);
  }
}

void ZHomeOffsetCalibration() {
  if (!OwnBoardsOnly()) return;
  CalibrationSession session;
  const bool cutter = CutterBoard();
  if (cutter)
    ShowMsg("The following \"Z-home offset\" dialogue will repeatedly appear until you press "
            "\"Cancel\".  Keep entering a value until the blade is pointing directly down (or "
            "across) the table.  Each increment is approximately 1/10th of a degree "
            "anti-clockwise.");
  else
    ShowMsg("The following \"Z-home offset\" dialogue will repeatedly appear until you press "
            "\"Cancel\".  Keep entering a value until the blade is pointing directly down the "
            "table.  Each increment is approximately 0.4 degrees");
  if (!Open(false)) return;
  if (cutter)
    Direct({0, 9, 20, 0, 71, 50, 0, 78});
  else
    PicSendStartupSettings();
  // Starts from the stored offset as a whole number. Each accepted entry homes the blade once with
  // the new value, and the loop ends on Cancel, leaving the last accepted value in ZOffset.
  double value = Round(ZOffset.get());
  while (AskReal("Z-home offset", "", 120, value, -20000, 20000, PlainNumber)) {
    if (cutter) Direct({0, 9, 30});
    if (IsHotKnife() && (value < 50 || value > 600)) {
      ShowMsg("sorry must be greater than 50 and less than 600");
      value = 0;
    }
    // Across the table the blade homes a quarter turn further; the entered value is kept.
    const bool across = cutter && ZHomeAcrossTable.get() == 1;
    // An entry of 100 homes with 1267 when the blade points across the table. Both copies of the
    // offset take the larger value for the homing and go back to 100 after it, so the quarter turn
    // does not add up from round to round.
    ZOffset.set(across ? value + QuarterTurn : value);
    PicPath.settings.zOffset = ZOffset.get();
    // Cleared in the plan and in the stored setting alike, so that a leftover unwind does not
    // enter this trial.
    PicPath.pendingUnwind = 0;
    PendingUnwindSetting.set(0);
    int32_t bladeError = 0;
    homez(bladeError);
    ZOffset.set(value);
    PicPath.settings.zOffset = value;
    if (cutter) {
      DelayHundredths(10);
      Direct({0, 8, 20});
    }
  }
  PicSendEnd();
  if (cutter) Direct({0, 79, 0, 9, 20});
  DelayHundredths(50);
  PicClosePlotter();
}

void ShiftCutterPattern(const Point2D& start) {
  // With both units at 1 mm, a start at (500, 500) and a pen offset of 20, the pen draws from x
  // 600 to 635 and then a cross line at 635 from y 505 to 495. The knife cuts from x 550 to 552 at
  // y 490, back from 552 to 550 at y 510, and from y 500 to 498 at x 535.
  double r = WholeStepMm(PicPath.settings.scaleX);
  const double s = WholeStepMm(PicPath.settings.scaleY);
  const double h = PenOffsetX.get();
  double x, y = start.y;
  if (NegativeXOption.get()) {
    x = start.x + (155 - 2 * h) * r;
    // Turning the sign of the unit mirrors the x distances that follow, so one sequence serves
    // both directions. With the same figures the pen line then runs from 615 to 580.
    r = -r;
  } else {
    x = start.x + (120 - h) * r;
  }
  Travel(x, y, 600);
  PicDwell(50);
  SendPenDown();
  x += 35 * r;
  Travel(x, y);
  SendPenUp();
  y += 5 * s;
  Travel(x, y);
  PicDwell(50);
  SendPenDown();
  y -= 10 * s;
  Travel(x, y);
  SendPenUp();
  x -= 85 * r;
  Travel(x, y);
  y -= 5 * s;
  Travel(x, y);
  PicDwell(50);
  Cut(x + 2 * r, y);
  // Brings x to where the knife stopped, since Cut does not change it; the second cut then runs
  // the opposite way.
  x += 2 * r;
  y += 20 * s;
  Travel(x, y);
  PicDwell(50);
  Cut(x - 2 * r, y);
  x -= 2 * r;
  x -= 15 * r;
  y -= 10 * s;
  Travel(x, y);
  PicDwell(50);
  Cut(x, y - 2 * s);
  y -= 2 * s;
  EndPattern(y);
}

void ZeroCutterPattern(const Point2D& start) {
  // From a start at (500, 500) the pen draws from x 650 back to 590, and the knife cuts from 520
  // to 560 at y 502, beside the line's direction. With a reversed axis and a pen offset of 20 the
  // cut runs from 560 to 600.
  double x = start.x + 150, y = start.y;
  Travel(x, y, 600);
  SendPenDown();
  x = start.x + 90;
  Travel(x, y);
  SendPenUp();
  // With the axis reversed the knife stands on the other side of the pen.
  if (NegativeXOption.get()) x += 2 * PenOffsetX.get();
  x -= 70;
  y = start.y + 2;
  Travel(x, y);
  PicKnifeOn();
  x += 40;
  MoveDirect({x, y}, 100);
  PicKnifeOff();
  EndPattern(y);
}

void ShiftCutterCalibration() {
  if (!OwnBoardsOnly()) return;
  if (std::abs(XScale.get()) < 0.6 || std::abs(YScale.get()) < 0.6) {
    ShowMsg("x-scale or y-scale are too small");
    return;
  }
  CalibrationSession session;
  ShowMsg("This will plot and cut some lines and ask you to measure them.");
  Point2D start;
  if (!AskStart(start)) return;
  bool confirmed = false;
  if (Open(true)) {
    RunPatternThread([start] { ShiftCutterPattern(start); });
    EndSession();
    // Asked once the plotter is closed. The dialog stores the offsets itself, so the preferences
    // file is written just when it was confirmed.
    confirmed = RunCutterShiftDialog();
  }
  if (confirmed) ReadWritePrefsFile(false);
}

void ZeroCutterStage2() {
  if (!OwnBoardsOnly()) return;
  CalibrationSession session;
  ShowMsg("This will repeatedly plot and cut a short line starting at a specified \"Position "
          "on the table\" moving 5mm across the table each time.");
  Point2D start;
  if (!AskStart(start)) return;
  for (;;) {
    if (!Open(true)) break;
    RunPatternThread([start] { ZeroCutterPattern(start); });
    PicSendEnd();
    DelayHundredths(50);
    PicClosePlotter();
    const int judged = RunZeroCutterDialog();
    // Yes lowers the blade offset by one, No raises it by one and Retry cuts again unchanged; any
    // other answer ends the trials.
    if (judged == platform::mrYes)
      ZOffset.set(ZOffset.get() - 1);
    else if (judged == platform::mrNo)
      ZOffset.set(ZOffset.get() + 1);
    else if (judged != platform::mrRetry)
      break;
    // Moves the next trial clear of the last one.
    start.y += 5;
  }
  // Reached also when a later opening fails, so adjustments made in earlier rounds are kept.
  ReadWritePrefsFile(false);
}

// The pattern puts its two short cuts 20 units apart and its last cut 100 units from the cross
// line (85 + 15). With whole scales, A = 65, B = 11 and C = 13 give centre (11 + 13 - 20) / 2 = 2,
// penY (13 - 11) / 2 = 1 and penX 100 - (65 - 2) = 37.
PenKnifeOffsets PenKnifeArithmetic(double a, double b, double c, double xScale, double yScale) {
  const double rx = WholeStepMm(xScale), ry = WholeStepMm(yScale);
  PenKnifeOffsets o;
  o.centre = (b + c - 20 * ry) / 2;
  o.penY = (c - b) / 2;
  o.penX = 100 * rx - (a - o.centre);
  return o;
}

bool PenKnifeValuesEntered(double a, double b, double c) {
  return std::abs(a) >= 0.001 && std::abs(b) >= 0.001 && std::abs(c) >= 0.001;
}

void StorePenKnifeMeasurements(int pen, double a, double b, double c) {
  // A pen number out of range is pulled to the nearest valid one, so the offsets below are stored
  // for an existing pen.
  pen = std::clamp(pen, 1, MaxPens);
  CurrentPen.set(pen);
  const PenKnifeOffsets o = PenKnifeArithmetic(a, b, c, XScale.get(), YScale.get());
  CentreOffset.set(o.centre);
  PenYOffset(pen).set(o.penY);
  PenXOffset(pen).set(o.penX);
  PenKnifeA.set(a);
  PenKnifeB.set(b);
  PenKnifeC.set(c);
}

void LastPenKnifeMeasurements(double& a, double& b, double& c) {
  a = PenKnifeA.get();
  b = PenKnifeB.get();
  c = PenKnifeC.get();
}
