/*
 * Turns pen, knife and move requests into queued command bytes for the controller board, and keeps
 * the shared PicPath state in step with them. PicPenDown and PicKnifeOn only set a flag; by that
 * flag PicSendPoint either remembers a travel target or hands the point to addfrench. Requests
 * that change the tool flush the collected path first, so its moves go out before the tool
 * command. MoveDirect goes round the path: it turns the blade, lowers the knife and sends its move
 * itself. Once the job state word is 2, the move and blade functions send nothing.
 */
#include "machine/boards/PicMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/PrefData.h"
#include "machine/boards/QelPic.h"
#include "machine/boards/StepCode.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h" // ScreenOnlyFlag
#include "machine/link/UsbLink.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

bool inBlock = false;

bool IsCan(const PicPathState& st) {
  return st.settings.board == PicBoard::PlexoCan || st.settings.board == PicBoard::PlexoCanOld;
}
bool IsPlexoFamily(const PicPathState& st) {
  return st.settings.board == PicBoard::Plexo || IsCan(st);
}
bool Stopped() {
  return JobStateWord() == 2;
}

// A queued command with `operands` value bytes after it: on the PlexoCan board in a SID-30
// frame of its own.
void Command(const PicPathState& st, uint8_t code, int operands) {
  // The first byte counts those that follow it, as in the direct query 3, 30, 0, 27 of IsKnifeUp.
  // One operand makes it 4, so `operands` must match what the caller queues next.
  if (IsCan(st)) {
    writebyte(static_cast<uint8_t>(3 + operands), 1);
    writebyte(30, 0);
  }
  QueueCode(code);
}

void CommandWithValue(const PicPathState& st, uint8_t code, int value) {
  Command(st, code, 1);
  QueueValue(value);
}

// Dwells of `hundredths` in pieces of at most 255.
void Dwells(const PicPathState& st, int hundredths) {
  // 600 goes out as 255, 255 and 90; zero or less queues nothing.
  while (hundredths > 0) {
    int piece = std::min(hundredths, 255);
    CommandWithValue(st, 36, piece);
    hundredths -= piece;
  }
}

// The remainder keeps the sign of `a`, so one correction is enough: 270 becomes -90 and -270
// becomes 90, while 180 and -180 both stay as they are.
double Reduce180(double a) {
  a = std::fmod(a, 360.0);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a;
}

// Magnitude low byte, then high byte with its top bit set for a positive turn.
void TurnOperands(int32_t steps, uint8_t& lo, uint8_t& hi) {
  // 300 steps give lo 44 and hi 129, -300 give 44 and 1. The sign takes the top bit, leaving 15
  // bits for the size; RotateHead refuses turns beyond 32512 before they get here.
  int32_t m = std::abs(steps);
  lo = static_cast<uint8_t>(m & 0xFF);
  hi = static_cast<uint8_t>(((m >> 8) & 0x7F) | (steps > 0 ? 0x80 : 0));
}

double Angle(double dx, double dy) {
  return std::atan2(dy, dx);
}

} // namespace

void ResetPicMotionState() {
  // Only the record is cleared and no lift is queued, so the tools must really be up by now. The
  // table and blade positions are kept.
  auto& st = PicPath;
  st.penDown = st.penPending = st.knifeDown = false;
  st.knifeMode = false;
  st.resumeCount = 0;
  st.resumeX = st.resumeY = 0;
  inBlock = false;
}

// ---- Tool commands.

void SendPenDown(PicPathState& st) {
  st.penDown = true;
  uint8_t code = st.settings.pneumatic && IsPlexoFamily(st) ? 2 : 6;
  CommandWithValue(st, code, DelayByte(st.settings.penDelay));
}

void SendPenUp(PicPathState& st) {
  st.penDown = false;
  CommandWithValue(st, 7, DelayByte(st.settings.penDelay));
}

void SendKnifeDown(PicPathState& st) {
  // The PlexoCan board carries pens only: no knife command may reach it.
  if (IsCan(st) || st.knifeDown) return;
  st.knifeDown = true;
  const auto& s = st.settings;
  // The bounce is a whole extra stroke, down (8) and up (9), so the knife is up again before the
  // lasting command below.
  if (s.bounceDown) {
    CommandWithValue(st, 8, DelayByte(s.bounceDownValue));
    CommandWithValue(st, 9, DelayByte(s.bounceDownValue));
  }
  uint8_t code = s.knifeUpSensor ? 47 : 8;
  if (s.separateKnifeDwell) {
    CommandWithValue(st, code, 1);
    Dwells(st, DelayByte(s.knifeDelay));
  } else {
    CommandWithValue(st, code, DelayByte(s.knifeDelay));
  }
}

// Neither tests nor clears knifeDown; KnifeUpIfDown does both. While the flag stays set,
// SendKnifeDown queues nothing.
void SendKnifeUp(PicPathState& st) {
  if (IsCan(st)) return;
  const auto& s = st.settings;
  if (s.bounceUp) {
    CommandWithValue(st, 9, DelayByte(s.bounceUpValue));
    CommandWithValue(st, 8, DelayByte(s.bounceUpValue));
  }
  uint8_t code = s.knifeUpSensor ? 46 : 9;
  // Here the wait comes before the lift, with the knife still down, whereas SendKnifeDown waits
  // after its command.
  if (s.separateKnifeDwell) {
    Dwells(st, DelayByte(s.knifeUpDelay));
    CommandWithValue(st, code, 10);
  } else {
    CommandWithValue(st, code, DelayByte(s.knifeDelay));
  }
}

void KnifeUpIfDown(PicPathState& st) {
  if (!st.knifeDown) return;
  st.knifeDown = false;
  SendKnifeUp(st);
}

void SendPenDown() {
  SendPenDown(PicPath);
}
void SendPenUp() {
  SendPenUp(PicPath);
}
void SendKnifeDown() {
  SendKnifeDown(PicPath);
}
void SendKnifeUp() {
  SendKnifeUp(PicPath);
}
void KnifeUpIfDown() {
  KnifeUpIfDown(PicPath);
}

// Without a sensor the answer is yes and the board is not asked. With one, a missing reply counts
// as not up, the same as a reply other than 1.
bool IsKnifeUp() {
  const auto& st = PicPath;
  if (ScreenOnlyFlag || Stopped() || !st.settings.knifeUpSensor) return true;
  if (IsCan(st)) {
    picNonBufferWrite(3);
    picNonBufferWrite(30);
  }
  picNonBufferWrite(0);
  picNonBufferWrite(27);
  uint8_t reply = 0;
  if (IsCan(st)) return CanRead(reply) && reply == 1;
  return PicReadByte(reply) && reply == 1;
}

// ---- Blade.

int32_t BladeTurn(const PicPathState& st, double dx, double dy, bool hotKnifeRule) {
  const auto& s = st.settings;
  if (dx == 0 && dy == 0) return 0;
  if (s.xReversed) dx = -dx;
  double g;
  if (dx == 0) {
    g = dy > 0 ? 90 : -90;
  } else {
    // atan covers only the right half, so leftward directions are moved by half a turn: dx -1, dy
    // 1 gives -45 - 180 = -225, which Reduce180 later makes 135 for a blade at 0.
    g = std::atan(dy / dx) * 180 / Pi;
    if (dx < 0) g -= 180;
  }
  const double spd = s.bladeStepsPerDegree;
  double B = st.bladePosition / spd;
  double w = Reduce180(g - Reduce180(B));
  // A blade already past half a turn is unwound instead of taking the shortest way: at 200 degrees
  // with w 10 it would end at 210, so w becomes -350 and it ends at -150. A blade at 170 may still
  // go on to 190.
  if (hotKnifeRule && s.hotKnife) {
    if (B > 180)
      while (B + w > 180)
        w -= 360;
    if (B < -180)
      while (B + w < -180)
        w += 360;
  }
  return static_cast<int32_t>(std::lround(w * spd));
}

// Leaves bladePosition and bladeTravel to the caller. A direct turn (`queued` false) is written at
// once, past the queue.
void RotateHead(PicPathState& st, int32_t steps, bool queued) {
  if (ScreenOnlyFlag || st.settings.noBladeRotation || Stopped() || IsCan(st)) return;
  if (std::abs(steps) > 32512) {
    // The operand carries no more; a wrapped value would turn the blade the wrong way.
    ThreadMessageDlg("1 in RotateHead " + std::to_string(steps));
    return;
  }
  // This stands before the zero test, so even a queued turn of 0 steps lifts the knife unless it
  // is kept down while turning.
  if (queued && !st.settings.keepKnifeDownWhileTurning) KnifeUpIfDown(st);
  if (steps == 0) return;
  uint8_t lo, hi;
  TurnOperands(steps, lo, hi);
  if (queued) {
    QueueCode(32);
    writebyte(lo, 0);
    writebyte(hi, 0);
  } else {
    picNonBufferWrite(0);
    picNonBufferWrite(64);
    picNonBufferWrite(lo);
    picNonBufferWrite(hi);
  }
  st.lastBladeTurn = steps;
}

void RotateHead(int32_t steps, bool queued) {
  RotateHead(PicPath, steps, queued);
}

void BladeReZero(PicPathState& st) {
  const auto& s = st.settings;
  if (!s.knifeActive || s.dontHome || s.noBladeRotation || Stopped() || ScreenOnlyFlag || IsCan(st))
    return;
  const double spd = s.bladeStepsPerDegree;
  // bladeTravel sums turns in both directions, so the blade is homed again after enough turning
  // either way. An angle of 0 does it on each call, one above 999999 never.
  if (s.zHomeAngle > 999999 || std::abs(st.bladeTravel) < s.zHomeAngle * spd) return;
  KnifeUpIfDown(st);
  const int32_t h = static_cast<int32_t>(std::lround(s.zOffset));
  if (s.hotKnife) {
    // Brings the blade between 20 - h and 100 - h first: with h 30, a blade at 200 turns by -130
    // to 70. bladePosition is not adjusted for this, as it is set afresh below.
    if (st.bladePosition < 20 - h)
      RotateHead(st, 20 - h - st.bladePosition, true);
    else if (st.bladePosition > 100 - h)
      RotateHead(st, 100 - h - st.bladePosition, true);
  }
  QueueCode(48);
  if (s.board == PicBoard::Cutter) {
    int32_t v = static_cast<int32_t>(spd * 500) + 256;
    writebyte(static_cast<uint8_t>(v >> 8), 0);
    writebyte(static_cast<uint8_t>(v & 0xFF), 0);
    writebyte(static_cast<uint8_t>(static_cast<int32_t>(spd * 90 / 10) & 0xFF), 0);
    st.lastBladeTurn = 1;
  } else {
    int32_t x = static_cast<int32_t>(spd * 400 / 256);
    // The two halves of sv are swapped in the byte: at 10 steps per degree x is 15, sv is 2 and
    // the byte sent is 32.
    int32_t sv = (x + 2) / 16 + 1;
    writebyte(static_cast<uint8_t>((sv % 16) * 16 + sv / 16), 0);
  }
  // homez turns the blade by h after the switch and calls that 0. Here it stays at the switch and
  // is counted as -h, so the next BladeTurn makes up the difference.
  st.bladePosition = -h;
  st.bladeTravel = 0;
}

void BladeReZero() {
  BladeReZero(PicPath);
}

// ---- Pen, knife and moves.

void PicPenDown() {
  // The old path must be flushed before the flag changes. The pen is not lowered here, so a travel
  // still remembered can come first.
  FlushPath(PicPath);
  PicPath.penPending = true;
}

void PicPenUp() {
  auto& st = PicPath;
  FlushPath(st);
  st.penPending = false;
  if (st.penDown) SendPenUp(st);
}

void PicKnifeOn() {
  FlushPath(PicPath);
  PicPath.knifeMode = true;
}

void PicKnifeOff() {
  auto& st = PicPath;
  FlushPath(st);
  st.knifeMode = false;
  KnifeUpIfDown(st);
}

void PicSendPoint(const Point2D& p, double speed) {
  auto& st = PicPath;
  if (ScreenOnlyFlag) {
    st.curX = st.lastX = st.startX = p.x;
    st.curY = st.lastY = st.startY = p.y;
    return;
  }
  if (Stopped()) return;
  if (!st.penPending && !st.knifeMode) {
    // A travel only remembers its target: it becomes the lead-in move of the next path.
    FlushPath(st);
    // curX and curY stay at the old place, so of several travels in a row only the last target
    // counts.
    st.startX = st.lastX = p.x;
    st.startY = st.lastY = p.y;
    return;
  }
  addfrench(st, p.x, p.y, speed);
}

void PicMoveToPending() {
  auto& st = PicPath;
  if (ScreenOnlyFlag || Stopped() || !st.path.empty()) return;
  MoveToPathStart(st);
}

void PicSendArc(const Point2D& end, const Point2D& centre, uint8_t direction, double speed) {
  auto& st = PicPath;
  if (ScreenOnlyFlag) {
    st.curX = st.lastX = st.startX = end.x;
    st.curY = st.lastY = st.startY = end.y;
    return;
  }
  if (Stopped()) return;
  double sx = st.lastX - centre.x, sy = st.lastY - centre.y;
  double ex = end.x - centre.x, ey = end.y - centre.y;
  if (std::hypot(sx, sy) < 1e-4 || std::hypot(ex, ey) < 1e-4) return;
  double sweep = (Angle(ex, ey) - Angle(sx, sy)) * 180 / Pi;
  // From 90 to 0 degrees, direction 1 gives -90 and so 270, the other direction 90. Equal angles
  // give 0 and not a full turn, which is why PicSendCircle passes its own sweep.
  if (direction != 1) sweep = -sweep;
  sweep = std::fmod(sweep, 360.0);
  if (sweep < 0) sweep += 360;
  SendArcPoints(st, end.x, end.y, centre.x, centre.y, sweep, direction == 1, speed);
}

void PicSendCircle(const Point2D& centre, double speed, double radius) {
  auto& st = PicPath;
  if (ScreenOnlyFlag || Stopped()) return;
  if (st.settings.diagnostics && radius < 1.2) {
    FlushPath(st);
    MoveDirect(st, centre, speed);
    SendKnifeDown(st);
    return;
  }
  // The radius only weeds out small circles; the one drawn starts and ends at the last point,
  // whatever its distance from the centre.
  if (radius < 1) return;
  // A centre on the last point gives no start direction to go round from.
  if (std::hypot(st.lastX - centre.x, st.lastY - centre.y) < 1e-4) return;
  SendArcPoints(st, st.lastX, st.lastY, centre.x, centre.y, 359.9999, true, speed);
  FlushPath(st);
}

void PicDwell(int milliseconds) {
  auto& st = PicPath;
  FlushPath(st);
  if (ScreenOnlyFlag || Stopped()) return;
  // Converted to hundredths of a second: 250 ms becomes 25, and under 5 ms rounds to 0.
  CommandWithValue(st, 36, static_cast<int>(std::lround(milliseconds / 10.0)));
}

void PicGetPenLoc(Point2D& p) {
  // The last point asked for, which a remembered travel puts ahead of where the board stands.
  p = Point2D{PicPath.lastX, PicPath.lastY};
}

void PicSetPenLoc(const Point2D& p) {
  auto& st = PicPath;
  // Nothing moves. Setting all three pairs also drops a remembered travel.
  st.curX = st.lastX = st.startX = p.x;
  st.curY = st.lastY = st.startY = p.y;
}

void PicSetStart(int32_t count, const Point2D& p) {
  PicPath.resumeCount = count;
  PicPath.resumeX = p.x;
  PicPath.resumeY = p.y;
}

void GetResumePoint(int32_t& count, Point2D& p) {
  int32_t blade = 0;
  if (FirstDrawnSegment(count, p, blade)) return;
  count = 0;
  p = Point2D{0, 0};
  ThreadMessageDlg("firstFrame NIL");
}

void FreeMotionBlocks() {
  FreeDrawnSegmentQueue();
  PicPath.blocksSent = 0;
  PicPath.lastSentCount = 0;
  PicPath.firstUnsentCount = -1;
}

void PicBeginBlock() {
  inBlock = true;
}
void PicEndBlock() {
  inBlock = false;
}
bool PicInBlock() {
  return inBlock;
}
// Does nothing, as the speed comes with each point, arc, circle or direct move.
void PicSetSpeed(double) {}
void PicStop() {}

void MoveDirect(PicPathState& st, const Point2D& p, double speed) {
  if (Stopped() || ScreenOnlyFlag) return;
  int32_t X0, Y0, X1, Y1;
  PointToSteps(st.settings, st.curX, st.curY, X0, Y0);
  PointToSteps(st.settings, p.x, p.y, X1, Y1);
  // A move of less than a step leaves the position alone, so small moves add up until they make a
  // step.
  if (X0 == X1 && Y0 == Y1) return;
  const int32_t ax = std::abs(X1 - X0), ay = std::abs(Y1 - Y0);
  const int32_t major = std::max(ax, ay), minor = std::min(ax, ay);
  const bool drawing = st.penDown || st.knifeDown;
  const double x0 = st.curX, y0 = st.curY;
  // 1000 by 150 steps is split, 1000 by 250 is not. With a tool in use the two legs would draw a
  // corner instead of the line.
  if (!st.penDown && !st.knifeMode && minor < 0.2 * major) {
    // A nearly straight travel goes as its X part, then its Y part, slowly when short.
    SendLoneMove(st, x0, y0, p.x, y0, ax < 70 ? std::min(speed, 50.0) : speed);
    SendLoneMove(st, p.x, y0, p.x, p.y, ay < 70 ? std::min(speed, 50.0) : speed);
  } else {
    if (st.knifeMode) {
      // The order matters: re-zeroing changes bladePosition, from which BladeTurn works, and
      // RotateHead may lift the knife, so it is lowered last.
      BladeReZero(st);
      int32_t turn = BladeTurn(st, p.x - x0, p.y - y0, false);
      RotateHead(st, turn, true);
      st.bladePosition += turn;
      st.bladeTravel += std::abs(turn);
      SendKnifeDown(st);
    }
    double v = ax < 70 && ay < 70 ? std::min(speed, 50.0) : speed;
    SendLoneMove(st, x0, y0, p.x, p.y, v);
  }
  double lengthX = std::abs(p.x - x0), lengthY = std::abs(p.y - y0);
  if (drawing && lengthX < 30000 && lengthY < 5000)
    st.runningLength += std::round(std::hypot(lengthX, lengthY));
  st.curX = st.lastX = st.startX = p.x;
  st.curY = st.lastY = st.startY = p.y;
}

void MoveDirect(const Point2D& p, double speed) {
  MoveDirect(PicPath, p, speed);
}
