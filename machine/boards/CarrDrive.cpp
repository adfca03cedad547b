#include "machine/boards/CarrDrive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/PicConnect.h" // InitLinkVersions
#include "machine/boards/PicFinish.h"  // LogAccuracy
#include "machine/boards/PlexoAccel.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h" // ScreenOnlyFlag
#include "machine/link/ThreadLoops.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"

CarrDriveState Carr;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rad = Pi / 180;

bool NoHardware() {
  return ScreenOnlyFlag != 0;
}

bool Stopped() {
  return JobStateWord() == 2;
}

void Say(const std::string& text) {
  ThreadMessageDlg(text, 2, 4);
}

void Diag(const std::string& text) {
  if (DebugOn()) Say(text);
}

double ZPerDegree() {
  double z = BladeStepsPerDegree.get();
  return z > 0 ? z : 40.0 / 9;
}

double HeadAngle() {
  return Carr.zSteps / ZPerDegree();
}

void FreePending() {
  CarrMove* m = Carr.head;
  while (m) {
    CarrMove* next = m->next;
    delete m;
    m = next;
  }
  Carr.head = Carr.tail = nullptr;
}

CarrMove* newTimes(uint8_t kind, const Point2D& end, double length, double speed) {
  auto* m = new CarrMove;
  m->kind = kind;
  m->end = end;
  m->length = length;
  m->entrySpeed = m->speed = speed;
  m->resumeCount = Carr.resumeCount;
  m->resumePoint = Carr.resumePoint;
  if (Carr.tail)
    Carr.tail->next = m;
  else
    Carr.head = m;
  Carr.tail = m;
  return m;
}

// Appends the line from the current point to p in pieces the word operands hold.
void SplitLine(const Point2D& p, double length, double speed) {
  long n = std::lround(CarrMajorScale * length);
  if (n < 1) return;
  long k = 1;
  if (n > 32000) k = n / 32000 + 1;
  const Point2D from = Carr.current;
  for (long i = 1; i < k; ++i) {
    double f = double(i) / k;
    newTimes(0, {from.x + (p.x - from.x) * f, from.y + (p.y - from.y) * f}, length / k, speed);
  }
  newTimes(0, p, length / k, speed);
}

int32_t ClampIndex(int i) {
  return std::min(i, CarrUsableLastIndex);
}

void CarrLineSteps(CarrMove& m) {
  int32_t xs, ys;
  CarrMmToSteps(m.end, xs, ys);
  if (xs == Carr.xSteps && ys == Carr.ySteps) {
    m.plotUnitLength = 0;
    return;
  }
  int32_t dx = xs - Carr.xSteps, dy = ys - Carr.ySteps;
  Carr.xSteps = xs;
  Carr.ySteps = ys;
  Carr.mmPos = CarrStepsToMm(xs, ys);
  if (Carr.xInverted) dx = -dx;
  m.xDist = dx;
  m.yDist = dy;
  double d = std::sqrt(double(dx) * dx + double(dy) * dy);
  m.plotUnitLength = static_cast<int32_t>(d);
  long f = std::lround((d - std::trunc(d)) * 256);
  if (f > 255) {
    ++m.plotUnitLength;
    f = 0;
  }
  m.fraction = static_cast<uint8_t>(f);
  m.entryIndex = ClampIndex(carrSpeedToIndex(m.entrySpeed));
  m.accelXN = ClampIndex(carrSpeedToIndex(m.speed));
}

// The centre of the circle of radius r through s and e on the side of the direction (1
// anticlockwise); false when the chord is longer than the diameter by more than rounding.
bool ArcCentre(double sx, double sy, double ex, double ey, double r, uint8_t direction, double& cx,
               double& cy) {
  double mx = (sx + ex) / 2, my = (sy + ey) / 2;
  double ux = ex - sx, uy = ey - sy;
  double chord = std::hypot(ux, uy);
  if (chord < 1e-9) return false;
  double h = chord / 2;
  if (h > r + 1) return false;
  double dist = h >= r ? 0 : std::sqrt(r * r - h * h);
  ux /= chord;
  uy /= chord;
  double side = direction == 1 ? 1 : -1;
  cx = mx - uy * dist * side;
  cy = my + ux * dist * side;
  return true;
}

// Sweep in radians from offset a to offset b in the arc's direction, in [0, 2 pi).
double SweepBetween(double ax, double ay, double bx, double by, uint8_t direction) {
  double c = ax * bx + ay * by;
  double s = ax * by - ay * bx;
  if (direction == 0) s = -s;
  double a = std::atan2(s, c);
  if (a < 0) a += 2 * Pi;
  return a;
}

void CalcArcTime(CarrMove& m) {
  const double sx0 = Carr.xSteps, sy0 = Carr.ySteps;
  int32_t ex, ey;
  CarrMmToSteps(m.end, ex, ey);
  const double xs = XScale.get(), ys = YScale.get();
  // First in the units of the larger scale (the record's radius is in them), then in the
  // other with the radius scaled down.
  const bool yUnits = xs < ys;
  const double ratio = std::min(xs, ys) / std::max(xs, ys);
  for (int pass = 0; pass < 2; ++pass) {
    const bool inY = (pass == 0) == yUnits;
    const double fx = inY ? ys / xs : 1, fy = inY ? 1 : xs / ys;
    const double r = double(m.radius) * (pass == 0 ? 1 : ratio);
    const double sx = sx0 * fx, sy = sy0 * fy, px = ex * fx, py = ey * fy;
    double cx = 0, cy = 0;
    if (!ArcCentre(sx, sy, px, py, r, m.direction, cx, cy)) {
      Say(pass == 0 ? "1 in CalcArcTime" : "2 in CalcArcTime");
      cx = (sx + px) / 2;
      cy = (sy + py) / 2;
    }
    const double ox = sx - cx, oy = sy - cy;
    if (pass == 0)
      m.arcLength = std::llround(double(m.radius) * 65536 *
                                 SweepBetween(ox, oy, px - cx, py - cy, m.direction));
    const int64_t qx = std::llround(ox * 32768), qy = std::llround(oy * 32768);
    (inY ? m.startX2 : m.startX1) = qx;
    (inY ? m.startY2 : m.startY1) = qy;
  }
  // With the x direction inverted the drives' x runs against the table's, as the lines' x
  // steps are negated: the arc goes to them mirrored (x offsets negated, the turn reversed), or
  // the drives would end it elsewhere and every later move would be off by as much.
  bool clockwise = m.direction == 0;
  if (Carr.xInverted) {
    m.startX1 = -m.startX1;
    m.startX2 = -m.startX2;
    clockwise = !clockwise;
  }
  if (clockwise) m.radius += 32768;
  m.plotUnitLength = static_cast<int32_t>(m.arcLength / 65536);
  m.accelXN = ClampIndex(carrSpeedToIndex(m.speed));
  m.entryIndex = m.accelXN;
  Carr.xSteps = ex;
  Carr.ySteps = ey;
  Carr.mmPos = CarrStepsToMm(ex, ey);
}

void CheckLine(const CarrMove& m, int32_t decel) {
  auto inWord = [](int64_t v) { return v >= -32767 && v <= 32767; };
  if (m.plotUnitLength > 32767 || m.plotUnitLength < 0)
    Say("theTimes^.plotUnitLength  " + std::to_string(m.plotUnitLength));
  if (!inWord(m.xDist)) Say("theTimes^.xDist  " + std::to_string(m.xDist));
  if (!inWord(m.yDist)) Say("theTimes^.yDist  " + std::to_string(m.yDist));
  if (!inWord(m.zDist)) Say("theTimes^.zDist  " + std::to_string(m.zDist));
  auto over = [&](const char* name, int32_t d) {
    Say(std::string("theTimes^.") + name + ">C  " + std::to_string(d) + " , " +
        std::to_string(m.plotUnitLength));
  };
  if (std::abs(m.xDist) > m.plotUnitLength) over("xDist", m.xDist);
  if (std::abs(m.yDist) > m.plotUnitLength) over("yDist", m.yDist);
  if (!m.freeRotation && std::abs(m.zDist) > m.plotUnitLength) over("zDist", m.zDist);
  if (m.accelXN < 0 || m.accelXN > 32767) Say("theTimes^.accelXN  " + std::to_string(m.accelXN));
  if (decel < 0 || decel > 32767) Say("decel  " + std::to_string(decel));
}

void EncodeMove(const CarrMove& m) {
  const int32_t accel = m.accelXN - m.entryIndex;
  const int32_t decel = std::max(0, m.plotUnitLength + m.exitIndex - m.accelXN);
  if (m.kind == 1) {
    CanBufferAddByte(16);
    CanBufferAddWord(static_cast<int32_t>(m.arcLength / 65536));
    CanBufferAddWord(static_cast<int32_t>(m.arcLength % 65536));
    for (int64_t v : {m.startX1, m.startY1, m.startX2, m.startY2}) {
      CanBufferAddSignedWord(static_cast<int32_t>(v / 32768));
      CanBufferAddSignedWord(static_cast<int32_t>(v % 32768));
    }
    CanBufferAddWord(static_cast<int32_t>(m.radius));
    CanBufferAddSignedWord(m.zDist);
    CanBufferAddWord(0);
    CanBufferAddWord(accel);
    CanBufferAddWord(decel);
    return;
  }
  if (m.plotUnitLength == 0 && !m.freeRotation) return;
  CheckLine(m, decel);
  const bool shortForm = m.plotUnitLength < 256 && std::abs(m.xDist) < 128 &&
                         std::abs(m.yDist) < 128 && std::abs(m.zDist) < 128 && !m.freeRotation;
  if (shortForm) {
    CanBufferAddByte(0);
    CanBufferAddByte(static_cast<uint8_t>(m.plotUnitLength));
    CanBufferAddSignedByte(m.xDist);
    CanBufferAddSignedByte(m.yDist);
    CanBufferAddSignedByte(m.zDist);
    CanBufferAddByte(0);
    CanBufferAddByte(static_cast<uint8_t>(accel));
    CanBufferAddByte(static_cast<uint8_t>(decel));
    CanBufferAddByte(m.fraction);
    return;
  }
  CanBufferAddByte(m.freeRotation ? 18 : 1);
  CanBufferAddWord(m.plotUnitLength);
  CanBufferAddSignedWord(m.xDist);
  CanBufferAddSignedWord(m.yDist);
  CanBufferAddSignedWord(m.zDist);
  CanBufferAddSignedWord(0);
  CanBufferAddWord(accel);
  CanBufferAddWord(decel);
  CanBufferAddByte(m.fraction);
}

void sendlines(const std::vector<CarrMove*>& block) {
  if (!Stopped() && !block.empty()) {
    auto* seg = new DrawnSegment;
    seg->resumeCount = block.front()->resumeCount;
    seg->resumePoint = block.front()->resumePoint;
    seg->bladePosition = Carr.zSteps;
    seg->toolState = CarrKnifeIsDown ? 2 : CarrPenIsDown ? 1 : 0;
    TracePoint** at = &seg->points;
    auto add = [&](const Point2D& p) {
      *at = new TracePoint{p.x, p.y, nullptr};
      at = &(*at)->next;
    };
    add(Carr.lastTrace);
    for (CarrMove* m : block)
      add(m->end);
    Carr.lastTrace = block.back()->end;
    AppendDrawnSegment(seg);
    for (CarrMove* m : block)
      EncodeMove(*m);
    CanBufferAddByte(3);
    ++Carr.blocksSent;
  }
  for (CarrMove* m : block)
    delete m;
}

void CarrPlanBlock(const std::vector<CarrMove*>& b) {
  int32_t m = 0;
  for (CarrMove* r : b) {
    m = std::min(m, r->accelXN);
    r->entryIndex = std::min(r->entryIndex, m);
    m = r->accelXN;
  }
  m = 0;
  for (CarrMove* r : b) {
    r->entryIndex = std::min(r->entryIndex, m);
    m = r->entryIndex + r->plotUnitLength;
  }
  m = 0;
  for (auto it = b.rbegin(); it != b.rend(); ++it) {
    (*it)->entryIndex = std::min((*it)->entryIndex, m + (*it)->plotUnitLength);
    m = (*it)->entryIndex;
  }
  for (size_t i = 0; i < b.size(); ++i) {
    CarrMove* r = b[i];
    r->exitIndex = i + 1 < b.size() ? b[i + 1]->entryIndex : 0;
    int32_t h = (r->plotUnitLength - std::abs(r->exitIndex - r->entryIndex)) / 2;
    if (h < 100) h = 0;
    r->accelXN = std::min(r->accelXN, std::max(r->entryIndex, r->exitIndex) + h);
  }
  sendlines(b);
}

void PlanHeadAngles() {
  for (CarrMove* m = Carr.head; m;) {
    CarrMove* next = m->next;
    if (m->kind == 1) {
      // The head angles are the drives' (x mirrored when inverted), and so is the arc's turn.
      m->zDist = GetDiffZ(HeadAngle() + (Carr.xInverted ? -m->pieceAngle : m->pieceAngle));
      Carr.zSteps += m->zDist;
      m = next;
    } else if (next && next->kind == 0) {
      m->zDist = GetDiffZ(CarrDirectionOf(next->end.x - m->end.x, next->end.y - m->end.y));
      Carr.zSteps += m->zDist;
      m = next;
    } else if (next && next->kind == 1) {
      m->zDist = 0;
      CarrMove* after = next->next;
      if (after && after->kind == 0) {
        next->zDist =
            GetDiffZ(CarrDirectionOf(after->end.x - next->end.x, after->end.y - next->end.y));
        Carr.zSteps += next->zDist;
        m = after;
      } else {
        m = next;
      }
    } else {
      m = next;
    }
  }
}

// The drives report the end of a head turn like that of any block: a trace node of its own
// (never drawn) keeps the retired nodes in step with the reports, so a stop resumes from the
// first block not finished, neither one already cut nor one after it.
void TurnHeadWithKnifeUp(int32_t d, int32_t resumeCount, const Point2D& resumePoint) {
  CarrKnifeUp(true);
  CarrRotateHead(d);
  Carr.zSteps += d;
  if (NoHardware() || Stopped()) return;
  auto* seg = new DrawnSegment;
  seg->resumeCount = resumeCount;
  seg->resumePoint = resumePoint;
  seg->bladePosition = Carr.zSteps;
  seg->points = new TracePoint{Carr.lastTrace.x, Carr.lastTrace.y, nullptr};
  AppendDrawnSegment(seg);
}

void CarrSyncToolState() {
  if (Carr.penWanted && !CarrPenIsDown)
    CarrPenDown(true);
  else if (!Carr.penWanted && CarrPenIsDown)
    CarrPenUp(true);
  else if (Carr.knifeWanted && !CarrKnifeIsDown)
    CarrKnifeDown(true);
  else if (!Carr.knifeWanted && CarrKnifeIsDown)
    CarrKnifeUp(true);
}

void SplitArc(const Point2D& c, const Point2D& s, const Point2D& e, double speed, uint8_t direction,
              double r) {
  double f = r <= 44.44 ? 0.006 * r : 0.04 * std::sqrt(r);
  if (f < 1) speed = std::min(speed, std::max(1.0, f * std::max(speed, 600.0)));
  if (std::hypot(e.x - s.x, e.y - s.y) < 2) {
    SplitLine(e, std::hypot(e.x - s.x, e.y - s.y), speed);
    return;
  }
  const double a =
      SweepBetween(s.x - c.x, s.y - c.y, e.x - c.x, e.y - c.y, direction == 1 ? 1 : 0) / Rad;
  long n = 1;
  // Sweeps come back from the points a hair off: 60 degrees stays one piece, 180 four.
  if (a > 60 + 1e-9) n = static_cast<long>(a / 60 + 1e-9) + 1;
  double p = (a / n) * Pi / 180;
  if (r * p > 50) n *= static_cast<long>(r * p / 50) + 1;
  double piece = a / n;
  if (direction != 1) piece = -piece;
  const double a0 = std::atan2(s.y - c.y, s.x - c.x);
  for (long i = 1; i <= n; ++i) {
    Point2D end = i == n ? e
                         : Point2D{c.x + r * std::cos(a0 + i * piece * Rad),
                                   c.y + r * std::sin(a0 + i * piece * Rad)};
    CarrMove* m = newTimes(1, end, r * std::fabs(piece) * Rad, speed);
    m->direction = direction;
    m->radius = std::llround(r * CarrMajorScale);
    m->pieceAngle = piece;
  }
}

void PolylineArc(const Point2D& e, const Point2D& c, uint8_t direction, double speed, double sweep,
                 double r1, double r2, const Point2D& u) {
  long h = static_cast<long>(std::fabs(sweep) * 4);
  if (h > 1440) h %= 1440;
  double rm = std::min(r1, r2);
  int stride = rm > 800 ? 1 : rm > 400 ? 2 : rm > 100 ? 4 : rm > 50 ? 8 : 16;
  const double sign = direction == 0 ? -1 : 1;
  for (long k = stride; k < h; k += stride) {
    double radius = r1 + k * (r2 - r1) / h;
    double cs = Carr.cosTable[k], sn = sign * Carr.sinTable[k];
    CarrSendPoint({c.x + radius * (u.x * cs - u.y * sn), c.y + radius * (u.x * sn + u.y * cs)},
                  speed);
  }
  CarrSendPoint(e, speed);
}

void BuildTables() {
  Carr.cosTable.resize(1441);
  Carr.sinTable.resize(1441);
  for (int i = 0; i <= 1440; ++i) {
    Carr.cosTable[i] = std::cos(i * 0.0043633230555555555);
    Carr.sinTable[i] = std::sin(i * 0.0043633230555555555);
  }
}

void ResetCarrLinkState() {
  ClearCarrLinkLost();
  Carr.resumeCount = 0;
  Carr.resumePoint = {0, 0};
  QueuedValues = 0;
  StopWord = 0;
  OperatorStopRequest = 0;
  FreeCanQueue();
  CanBuffer.count = 0;
}

void ClosePort() {
  carrWrite(16);
  DelayHundredths(2);
  CloseCommPort();
}

// Travel out and back at 25 mm/s, plus 2 s, in hundredths: the longest a homing reply may
// take on the longer of the two axes.
int HomingWait(int64_t xTravel, int64_t yTravel) {
  double mm =
      std::max(xTravel / std::max(1.0, XScale.get()), yTravel / std::max(1.0, YScale.get()));
  return static_cast<int>(std::min(2.0 * mm / 25 * 100 + 200, 2.0e8));
}

void HomeAsInCarrHome(int32_t& ex, int32_t& ey, int32_t& ez) {
  while (CarrLimitQuery("")) {
    if (Stopped()) return;
  }
  CarrBeginCommands();
  CarrHomeAxes(ex, ey, ez, std::llround(XScale.get() * TableLength.get() + 100),
               std::llround(YScale.get() * TableWidth.get() + 100));
  FreeDrawnSegmentQueue();
}

// Drives lost (which has been said) are tried again quietly; while they cannot be reached the
// operator is asked whether to go on, and may first bring them back (the cable plugged in
// again, the machine switched on). True when they are back; `asked` when the operator was.
bool LostDrivesBack(bool& asked) {
  if (ComHandle()) CloseCommPort();
  QuietInformation quiet;
  asked = false;
  bool back = CarrConnect(false);
  while (!back && AskCarrQuestion("Continue plotting?")) {
    asked = true;
    back = CarrConnect(false);
  }
  return back;
}

// Drives lost in a homing that comes before a run (the job's first, or one between runs) are
// asked for and homed again in place once back: nothing of the job was sent to them that a
// redo could choose from. An operator who would not go on leaves the job stopped.
void HomedAgainIfLost(int32_t& ex, int32_t& ey, int32_t& ez) {
  bool asked = false;
  while (Stopped() && CarrDrivesLost() && LostDrivesBack(asked) &&
         (asked || AskCarrQuestion("Continue plotting?"))) {
    SetJobStateWord(0);
    NoteJobGoesOn();
    HomeAsInCarrHome(ex, ey, ez);
  }
}

// Set while the check at a job's end runs: drives lost in it are asked for by the check, which
// is then made again, instead of by the end of its park moves (they are no cloth to redo).
bool checkingAtEnd = false;

} // namespace

void CarrMmToSteps(const Point2D& p, int32_t& xs, int32_t& ys) {
  xs = static_cast<int32_t>(
      std::lround(XScale.get() * (p.x + p.x * p.y * Carr.xDiff + p.y * Carr.skew)));
  ys = static_cast<int32_t>(std::lround(p.y * YScale.get()));
}

Point2D CarrStepsToMm(int32_t xs, int32_t ys) {
  double y = ys / YScale.get();
  double x1 = xs / XScale.get();
  return {(x1 - Carr.skew * y) / (Carr.xDiff * y + 1), y};
}

void CarrSessionValues() {
  const bool inverted = (MachineOptions.get() & 0x10) != 0;
  Carr.xInverted = inverted;
  Carr.skew = std::sin(SkewAngle.get() * Rad) * (inverted ? -1 : 1);
  double area = double(TableLength.get()) * TableWidth.get();
  Carr.xDiff = area > 0 ? XDiff.get() / area : 0;
  Carr.cuspThreshold = std::sin((Fabric1147.get() + 5) * Rad);
  Carr.arcThreshold = CarrMajorScale > 0 ? 32000 / CarrMajorScale : 800;
}

void InitCarrDrive() {
  FreePending();
  Carr = CarrDriveState{};
  CarrPenIsDown = CarrKnifeIsDown = 0;
  CanBuffer.count = 0;
  const CarrAxisConfig defaults[4] = {{},
                                      {true, 12, 12, 10, 20, 2000, 1.0},
                                      {false, 12, 12, 10, 10, 2000, 2.0},
                                      {false, 12, 12, 10, 5, 2000, 1.5}};
  for (int a = 0; a < 6; ++a)
    CarrAxes[a] = a < 4 ? defaults[a] : CarrAxisConfig{};
  ExpectedDriveMask = CarrExpectedDriveMask();
}

bool CarrConnect(bool checkAdapter) {
  ResetCarrLinkState();
  if (NoHardware()) return true;
  bool updated = false;
  if (!ConnectUSBAdapter(checkAdapter && !DebugOn(), updated, 3)) return false;
  ExpectedDriveMask = CarrExpectedDriveMask();
  SendCarrConfiguration();
  return true;
}

bool CarrOpen(bool home, bool checkAdapter) {
  Carr.savedTableWidth = TableWidth.get();
  Carr.savedMirror = NegativeHomeOption.get();
  BuildCarrAccelTable();
  InitLinkVersions();
  SetJobStateWord(0);
  if (!CarrConnect(checkAdapter)) {
    TableWidth.set(Carr.savedTableWidth);
    NegativeHomeOption.set(Carr.savedMirror);
    return false;
  }
  if (home && !NoHardware() && !CarrCheckLimits()) {
    CloseCarrDrive();
    return false;
  }
  BladeStepsPerDegree.set(40.0 / 9);
  CarrSessionValues();
  Carr.xSteps = Carr.ySteps = Carr.zSteps = 0;
  Carr.current = Carr.mmPos = CarrStepsToMm(0, 0);
  FreePending();
  FreeDrawnSegmentQueue();
  BuildTables();
  Carr.lastTrace = {0, 0};
  Carr.lastDir = {0, 0};
  Carr.penWanted = Carr.knifeWanted = 0;
  CarrPenIsDown = CarrKnifeIsDown = 0;
  Carr.blocksSent = 0;
  if (home && !NoHardware()) {
    CarrBeginCommands();
    int32_t ex, ey, ez;
    HomeAsInCarrHome(ex, ey, ez);
    HomedAgainIfLost(ex, ey, ez);
  }
  return !Stopped();
}

void CloseCarrDrive() {
  FreeDrawnSegmentQueue();
  FreePending();
  if (!NoHardware() && ComHandle()) {
    // The finish frame holds the identifier and one data byte.
    carrWrite(2);
    carrWrite(CarrBusId);
    carrWrite(12);
    if (!WaitCarrIdle()) Diag("can not close carr drive");
    carrWrite(16);
    DelayHundredths(2);
    FreeCanQueue();
    CloseCommPort();
  }
  Carr.cosTable.clear();
  Carr.sinTable.clear();
  OperatorStopRequest = 0;
  TableWidth.set(Carr.savedTableWidth);
  NegativeHomeOption.set(Carr.savedMirror);
}

double CarrDirectionOf(double dx, double dy) {
  if (std::fabs(dx) < 1e-8 && std::fabs(dy) < 1e-8) return HeadAngle();
  if (Carr.xInverted) dx = -dx;
  if (dx == 0) return dy > 0 ? 90 : -90;
  double a = std::atan(dy / dx) / Rad;
  return dx < 0 ? a - 180 : a;
}

int32_t GetDiffZ(double angle) {
  double t = angle - HeadAngle();
  t /= 360;
  t = (t - std::round(t)) * 360;
  if (std::fabs(t) > 360)
    Say("GetDiffZ  " + std::to_string(t) + "," + std::to_string(Carr.zSteps) + "," +
        std::to_string(HeadAngle()));
  return static_cast<int32_t>(std::lround(ZPerDegree() * t));
}

void CarrRotateHead(int32_t steps) {
  CanBufferAddByte(18);
  CanBufferAddWord(1);
  CanBufferAddSignedWord(0);
  CanBufferAddSignedWord(0);
  CanBufferAddSignedWord(steps);
  CanBufferAddSignedWord(0);
  CanBufferAddWord(0);
  CanBufferAddWord(0);
  CanBufferAddByte(0);
  CanBufferAddByte(3);
}

void DrawFrench() {
  if (NoHardware() || !Carr.head) return;
  if (CarrKnifeIsDown) PlanHeadAngles();
  for (CarrMove* m = Carr.head; m; m = m->next) {
    if (m->kind == 0)
      CarrLineSteps(*m);
    else if (m->kind == 1)
      CalcArcTime(*m);
    else
      Say(std::to_string(m->kind) + " in DrawFrench");
  }
  CarrMove* m = Carr.head;
  Carr.head = Carr.tail = nullptr;
  while (m) {
    std::vector<CarrMove*> block;
    while (m) {
      block.push_back(m);
      CarrMove* next = m->next;
      m->next = nullptr;
      bool ends = block.back()->entrySpeed == 0;
      m = next;
      if (ends) break;
    }
    CarrPlanBlock(block);
    if (m && CarrKnifeIsDown && m->kind == 0) {
      TurnHeadWithKnifeUp(GetDiffZ(CarrDirectionOf(m->xDist, m->yDist)), m->resumeCount,
                          m->resumePoint);
    }
  }
}

void CarrSendPoint(const Point2D& p, double speed) {
  if (Stopped()) return;
  if (NoHardware()) {
    CarrMmToSteps(p, Carr.xSteps, Carr.ySteps);
    Carr.current = p;
    return;
  }
  const Point2D d{p.x - Carr.current.x, p.y - Carr.current.y};
  const double L = std::hypot(d.x, d.y);
  double q = 0;
  if (Carr.head) {
    q = 1;
    const double lastLen = std::hypot(Carr.lastDir.x, Carr.lastDir.y);
    if (L > 0.002 && Carr.tail->length > 0.002 && lastLen > 0) {
      q = (Carr.lastDir.y * d.x - Carr.lastDir.x * d.y) / (lastLen * L);
      if (Carr.lastDir.x * d.x + Carr.lastDir.y * d.y < 0) q = 1;
    }
    if (Carr.penWanted) {
      if (!CarrPenIsDown || std::fabs(q) > Carr.cuspThreshold) DrawFrench();
    } else if (Carr.knifeWanted && !CarrKnifeIsDown) {
      int32_t z = GetDiffZ(CarrDirectionOf(d.x, d.y));
      if (z != 0) {
        Carr.tail->freeRotation = 1;
        Carr.tail->zDist = z;
        Carr.zSteps += z;
      }
      DrawFrench();
    } else if (Carr.knifeWanted) {
      if (std::fabs(q) > Carr.cuspThreshold) {
        DrawFrench();
        int32_t z = GetDiffZ(CarrDirectionOf(d.x, d.y));
        if (z != 0) TurnHeadWithKnifeUp(z, Carr.resumeCount, Carr.resumePoint);
      }
    } else {
      DrawFrench();
    }
  }
  CarrSyncToolState();
  SplitLine(p, L, speed);
  Carr.current = p;
  Carr.lastDir = d;
}

void CarrSendArc(const Point2D& e, const Point2D& c, uint8_t direction, double speed) {
  if (Stopped()) return;
  if (NoHardware()) {
    CarrMmToSteps(e, Carr.xSteps, Carr.ySteps);
    Carr.current = e;
    return;
  }
  const Point2D s = Carr.current;
  const double r = std::hypot(s.x - c.x, s.y - c.y);
  if (r < 0.1) return;
  if (r >= Carr.arcThreshold) {
    DrawFrench();
    const Point2D u{(s.x - c.x) / r, (s.y - c.y) / r};
    const Point2D v{e.x - c.x, e.y - c.y};
    const double r2 = std::hypot(v.x, v.y);
    if (r2 < 0.0001) return;
    double sweep = SweepBetween(u.x, u.y, v.x / r2, v.y / r2, direction == 1 ? 1 : 0) / Rad;
    PolylineArc(e, c, direction, speed, sweep, r, r2, u);
    DrawFrench();
    return;
  }
  DrawFrench();
  CarrSyncToolState();
  SplitArc(c, s, e, speed, direction, r);
  Carr.current = e;
  DrawFrench();
}

void CarrSendCircle(const Point2D& c, double speed, double radius) {
  if (Stopped() || radius < 1) return;
  if (NoHardware()) return;
  if (radius >= Carr.arcThreshold) {
    DrawFrench();
    const Point2D s = CarrStepsToMm(Carr.xSteps, Carr.ySteps);
    const double r = std::hypot(s.x - c.x, s.y - c.y);
    const Point2D u = r > 0 ? Point2D{(s.x - c.x) / r, (s.y - c.y) / r} : Point2D{1, 0};
    PolylineArc(s, c, 1, speed, 359.9999, radius, radius, u);
    DrawFrench();
    return;
  }
  DrawFrench();
  CarrSyncToolState();
  const Point2D s = Carr.current;
  const Point2D opposite{2 * c.x - s.x, 2 * c.y - s.y};
  SplitArc(c, s, opposite, speed, 1, radius);
  SplitArc(c, opposite, s, speed, 1, radius);
  DrawFrench();
}

void CarrWantPenDown() {
  if (!Stopped()) Carr.penWanted = 1;
}

void CarrWantPenUp() {
  Carr.penWanted = 0;
}

void CarrWantToolDown() {
  if (!Stopped()) Carr.knifeWanted = 1;
}

void CarrWantToolUp() {
  Carr.knifeWanted = 0;
}

void CarrGetPenLoc(Point2D& p) {
  p = Carr.current;
}

void CarrSetStart(int32_t count, const Point2D& p) {
  Carr.resumeCount = count;
  Carr.resumePoint = p;
}

void CarrMoveDirect(const Point2D& p, double speed) {
  if (NoHardware() || Stopped()) return;
  SplitLine(p, std::hypot(p.x - Carr.current.x, p.y - Carr.current.y), speed);
  Carr.current = p;
  DrawFrench();
}

bool CarrHomeAxes(int32_t& xError, int32_t& yError, int32_t& zError, int64_t xTravel,
                  int64_t yTravel) {
  xError = yError = zError = 0;
  if (NoHardware() || Stopped() || DontHome.get()) return true;
  DelayHundredths(10);
  // A travel beyond the 24-bit operand would reach the drives wrapped to a short one.
  if (xTravel > CarrMaxHomingTravel || yTravel > CarrMaxHomingTravel) {
    if (xTravel > CarrMaxHomingTravel) Say("home x too large " + std::to_string(xTravel));
    if (yTravel > CarrMaxHomingTravel) Say("home y too large " + std::to_string(yTravel));
    SetJobStateWord(2);
    return false;
  }
  DrainCarrInput(10);
  const int64_t travel[6] = {0, yTravel, xTravel, std::llround(ZPerDegree() * 400), 0, 0};
  int acks = 0;
  bool done[4] = {true, !CarrAxes[1].present, !CarrAxes[2].present, !CarrAxes[3].present};
  for (int axis : {1, 2, 3, 5}) {
    if (!CarrAxes[axis].present) continue;
    SendCarrHomeCommand(axis, travel[axis]);
    acks += axis;
  }
  int64_t value[4] = {}, word[4] = {};
  const int wait = HomingWait(xTravel, yTravel);
  bool failed = false;
  while (!(done[1] && done[2] && done[3])) {
    if (OperatorStopRequest) {
      carrWrite(17);
      Say("homing2");
      failed = true;
      break;
    }
    int count = 0;
    std::vector<uint8_t> f;
    if (!ReadCarrFrame(count, f, wait)) {
      // Drives that cannot be reached have been said lost: whoever homes asks for them.
      if (CarrDrivesLost()) return false;
      Say("homing failed:" + std::to_string(done[1]) + std::to_string(done[2]) +
          std::to_string(done[3]) + "  " + std::to_string(acks));
      failed = true;
      break;
    }
    const int id = f.empty() ? 0 : f[0];
    if (id >= 43 && id <= 45 && count == 9) {
      int axis = id - 42;
      value[axis] = int64_t(uint32_t(f[1] | f[2] << 8 | f[3] << 16 | uint32_t(f[4]) << 24)) - 65536;
      word[axis] = int16_t(f[5] | f[6] << 8);
      done[axis] = true;
    } else if (count == 3) {
      Say("homing1");
      if (f[1] & 8) Say("unable to find home on axis: " + std::to_string(id - 32));
      failed = true;
      break;
    } else if (count == 1) {
      if (id >= 21 && id <= 28) acks -= id - 20;
    } else {
      std::string text = "Count, CANArray :" + std::to_string(count);
      for (int i = 0; i < 8; ++i)
        text += " , " + std::to_string(i < int(f.size()) ? f[i] : 0);
      Say(text);
    }
  }
  if (failed) {
    if (AskCarrQuestion("continue homing?")) {
      ClosePort();
      if (CarrConnect(false)) {
        OperatorStopRequest = 0;
        while (CarrLimitQuery("")) {
          if (Stopped()) return false;
        }
        CarrBeginCommands();
        return CarrHomeAxes(xError, yError, zError, xTravel, yTravel);
      }
      SetJobStateWord(2);
      return false;
    }
    ClosePort();
    SetJobStateWord(2);
    return false;
  }
  const double xs = XScale.get(), ys = YScale.get();
  xError = static_cast<int32_t>(Carr.xSteps - (value[2] - word[2]));
  int64_t x = std::llround(xs * -5 + word[2]);
  if (CurrentMachine() == MachineKind::Cut2) x -= std::llabs(std::llround(PenOffsetX.get() * xs));
  Carr.xSteps = static_cast<int32_t>(x);
  xError -= Carr.xSteps;
  yError = static_cast<int32_t>(Carr.ySteps - (value[1] - word[1]));
  int64_t y = std::llround(ys * -4 + word[1]);
  if (CurrentMachine() == MachineKind::Cut2) y -= std::llabs(std::llround(PenOffsetY.get() * ys));
  Carr.ySteps = static_cast<int32_t>(y);
  yError -= Carr.ySteps;
  // An axis without a drive card is not homed: its switch was never looked for, so nothing
  // measured how far it stands off, and its "error" would only be where the job left it.
  if (!CarrAxes[2].present) xError = 0;
  if (!CarrAxes[1].present) yError = 0;
  if (CarrAxes[3].present) {
    zError = static_cast<int32_t>(Carr.zSteps - (value[3] - word[3]));
    Carr.zSteps = static_cast<int32_t>(std::llround(ZOffset.get() + word[3]));
    zError -= Carr.zSteps;
    double deg = zError / ZPerDegree();
    deg = std::remainder(deg, 360.0);
    zError = static_cast<int32_t>(std::lround(deg * ZPerDegree()));
  }
  Carr.mmPos = Carr.current = CarrStepsToMm(Carr.xSteps, Carr.ySteps);
  return true;
}

void CarrHome() {
  if (NoHardware()) return;
  int32_t ex, ey, ez;
  HomeAsInCarrHome(ex, ey, ez);
  HomedAgainIfLost(ex, ey, ez);
}

bool CarrCheckLimits() {
  return !CarrLimitQuery("");
}

void ReportCarrStopWord(int32_t word) {
  if (word & 0x10) Say("PC stop");
  if (word & 0x20) Say("on limits, please push off");
  if (word & 0x40) Say("lost position");
  // A stop the drives give no reason for still stopped the job: the operator hears of it.
  if (!(word & 0x70))
    Say("The carriage drives stopped the job (stop word " + std::to_string(word) + ").");
}

bool CarrFinishJob(int32_t& count, Point2D& point) {
  count = 0;
  point = {0, 0};
  if (NoHardware()) return false;
  // Stopped before the end of the list: what was never sent is still to do, from the run that
  // was begun (or its first move still pending).
  const bool allSent = !Stopped();
  int32_t unsentCount = Carr.resumeCount;
  Point2D unsentPoint = Carr.resumePoint;
  if (!allSent && Carr.head) {
    unsentCount = Carr.head->resumeCount;
    unsentPoint = Carr.head->resumePoint;
  }
  if (!Stopped()) {
    DrawFrench();
    for (uint8_t n = 1; n <= 12; ++n) {
      CanBufferAddByte(14);
      CanBufferAddByte(n);
    }
    CanBufferAddByte(4);
    FlushCanSid();
    // A run is started only when none was. One that has ended meanwhile ended on the drives'
    // stop word (mid-job nothing else ends it without stopping the job): a new run would send
    // the rest to the stopped drives and replace the stop word with its own, so that the stop
    // went unreported and unresumed.
    if (!CommThreadExists()) StartCarrCommThread();
    FinishCommThread();
  } else if (CommThreadExists()) {
    FinishCommThread();
  }
  FreeCanQueue();
  QueuedValues = 0;
  PendingUnwindSetting.set(-Carr.zSteps);
  const int32_t stop = StopWord;
  // The drives end a job only once they have reported every block done: an end that leaves
  // blocks unreported came from a line that garbled their reports, and what they did not
  // report is not known to be cut.
  const bool unreported = stop <= 0 && !Stopped() && ToolTracesQueued();
  if (stop <= 0 && !unreported) {
    FreeDrawnSegmentQueue();
    return false;
  }
  SetJobStateWord(2);
  // The drives answer the operator's stop with their stop word; any other stop is a fault.
  const bool lost = stop == LinkLostStopWord;
  LastBoardStop =
      stop > 0 && !lost && OperatorStopRequest ? BoardStoppedByOperator : BoardStoppedByFault;
  if (unreported)
    Say(UnreportedJobText);
  else if (!lost)
    ReportCarrStopWord(stop);
  // A lost link has been said; the drives are told goodbye all the same (a line that only fell
  // silent may still take it) and tried again quietly below.
  if (lost) NoteCarrLinkLost();
  DrainCarrInput(100);
  carrWrite(16);
  DelayHundredths(2);
  CloseCommPort();
  DelayHundredths(10);
  if (lost && checkingAtEnd) {
    FreeDrawnSegmentQueue();
    return false;
  }
  int32_t blade = 0;
  bool left = FirstDrawnSegment(count, point, blade);
  const bool fromBlock = left;
  // Every block sent was done, but not all of the list was sent.
  if (!left && !allSent) {
    count = unsentCount;
    point = unsentPoint;
    left = true;
  }
  bool back = false, asked = false;
  // Lost, the drives are asked for even with every block done: the check at the job's end is
  // still to come.
  if (lost)
    back = LostDrivesBack(asked);
  else
    back = CarrConnect(false);
  CarrPenIsDown = CarrKnifeIsDown = 0;
  OperatorStopRequest = 0;
  if (fromBlock) Carr.zSteps = blade;
  // Going on needs the drives back: a resume sent to drives that are not there only fails
  // again. An operator who brought them back has already said to go on.
  bool resume = back && (asked || AskCarrQuestion("Continue plotting?"));
  FreeDrawnSegmentQueue();
  if (resume) NoteJobGoesOn();
  // A stop after the drives had reported every block leaves nothing of this list to redo:
  // resuming from count 0 would cut all of it a second time. Going on means the job goes on
  // with what follows.
  if (!left) {
    if (resume) SetJobStateWord(0);
    return false;
  }
  return resume;
}

namespace {

// Steps 2 and 3 of the check: park near home, home, and park again, each end waited for; the
// errors of the homing.
void ParkHomeAndPark(int32_t& ex, int32_t& ey, int32_t& ez) {
  CarrPenIsDown = 0;
  CarrPenUp(false);
  CarrKnifeUp(false);
  Carr.penWanted = Carr.knifeWanted = 0;
  const double moveSpeed = MoveSpeed.get();
  if (!Stopped()) {
    Point2D p = CarrStepsToMm(Carr.xSteps, Carr.ySteps);
    double fw = FabricWidth.get();
    if (HomeOffFabric.get() && (p.x > fw || p.y > fw / 2)) {
      double y = fw + 100;
      if (TableWidth.get() < y) y = TableWidth.get() - 10;
      CarrMoveDirect({p.x, y}, moveSpeed);
      CarrMoveDirect({50, y}, moveSpeed);
    }
    CarrMoveDirect({50, 50}, moveSpeed);
  }
  int32_t count;
  Point2D point;
  CarrFinishJob(count, point);
  ex = ey = ez = 0;
  if (Stopped()) return;
  while (CarrLimitQuery("")) {
    if (Stopped()) return;
  }
  CarrBeginCommands();
  CarrHomeAxes(ex, ey, ez, std::llround(XScale.get() * TableLength.get() + 100),
               std::llround(YScale.get() * TableWidth.get() + 100));
  Carr.current = Carr.mmPos = {0, 0};
  Carr.xSteps = Carr.ySteps = 0;
  CarrMoveDirect({ParkX.get() * TableLength.get(), ParkY.get() * TableWidth.get()}, moveSpeed);
  CanBufferAddByte(10);
  CanBufferAddByte(0);
  CarrFinishJob(count, point);
}

} // namespace

void CarrReHomeAccuracyCheck(int32_t frame, bool noQuestion) {
  if (DontHome.get()) {
    CarrPenUp(false);
    CarrKnifeUp(false);
    CarrEndCommands();
    return;
  }
  if (NoHardware() || Stopped()) return;
  int32_t ex = 0, ey = 0, ez = 0;
  // Drives lost in the check, every block of the job done: once they are back and the operator
  // goes on, the check is made again from where the drives now stand, and the job ends
  // complete.
  checkingAtEnd = true;
  for (bool again = false;; again = true) {
    // Where the drives stood went with them: they are homed before the check is made again,
    // or it would measure the loss and not the job.
    if (again) HomeAsInCarrHome(ex, ey, ez);
    ParkHomeAndPark(ex, ey, ez);
    bool asked = false;
    if (!Stopped() || !CarrDrivesLost() || !LostDrivesBack(asked) ||
        !(asked || AskCarrQuestion("Continue plotting?")))
      break;
    SetJobStateWord(0);
    NoteJobGoesOn();
  }
  checkingAtEnd = false;
  if (Stopped()) return;
  AccuracyCheckCount.set(AccuracyCheckCount.get() + 1);
  const double xs = XScale.get(), ys = YScale.get();
  if (DebugOn()) {
    LogAccuracy(ex, ey, ez);
    std::string text =
        "accuracy : x=" + RealToStr(2, ex / xs) + "mm , y=" + RealToStr(2, ey / ys) + "mm";
    if (CarrAxes[3].present) text += " , z=" + RealToStr(2, ez / ZPerDegree()) + "degrees ";
    // The temperatures the drives sent with their status at the end of the park move.
    auto temperature = [](int drive) {
      const int32_t t = CarrDriveTemperature[drive];
      return t == TemperatureNotReported ? std::string("not reported") : std::to_string(t) + "C";
    };
    text += "\r temperature = " + temperature(1) + " , " + temperature(2);
    for (int drive = 3; drive <= 9; ++drive)
      if (drive <= CarrLastAxis && CarrAxes[drive].present) text += " , " + temperature(drive);
    Say(text);
  } else if (std::fabs(ex / xs) > 2 || std::fabs(ey / ys) > 2 || std::fabs(ez / ZPerDegree()) > 3) {
    LogAccuracy(ex, ey, ez);
    std::string text =
        "accuracy : x=" + RealToStr(1, ex / xs) + "mm , y=" + RealToStr(1, ey / ys) + "mm";
    if (KnifeActiveFlag.get()) text += " , z=" + RealToStr(1, ez / ZPerDegree()) + "degrees";
    Say(text);
  }
  if (noQuestion) return;
  if (AskCarrQuestion("Continue next frame (frame " + std::to_string(frame) + ")")) {
    CarrBeginCommands();
    CarrHome();
  } else {
    SetJobStateWord(2);
  }
}

void CarrReHomeCheck() {}

void CarrStartCutting() {
  if (NoHardware()) return;
  DrawFrench();
  if (!(WarnBeforeCutting.get() && !DontHome.get())) return;
  CarrReHomeAccuracyCheck(0, true);
  if (Stopped()) return;
  if (AskCarrQuestion("Start Cutting?")) {
    CarrBeginCommands();
    CarrHome();
  } else {
    SetJobStateWord(2);
  }
}

bool AskCarrQuestion(const std::string& text) {
  return ThreadMessageDlg(text, 2, 12) == 1;
}

void CarrZHomeOffset() {
  if (!IsCarrMachine()) {
    Say("sorry - only used on Quintar Carr cutters");
    return;
  }
  Say("The following \"Z-home offset\" dialogue will repeatedly appear until you press \"Cancel\". "
      " "
      "Keep entering a value until the blade is pointing directly down the table.  Each increment "
      "is approximately 0.4 degrees");
  SetJobStateWord(0);
  ScreenOnlyFlag = 0;
  KnifeActiveFlag.set(1);
  const uint8_t backup = BackupPlot.get();
  const int16_t decimals = Decimals.get();
  BackupPlot.set(0);
  Decimals.set(0);
  if (!CarrOpen(false, false)) {
    BackupPlot.set(backup);
    Decimals.set(decimals);
    return;
  }
  CarrPenUp(false);
  CarrKnifeUp(false);
  CarrEndCommands();
  double value = std::round(ZOffset.get());
  while (AskReal("Z-home offset", "", 120, value, -20000, 20000, 8)) {
    CarrKnifeUp(false);
    ZOffset.set(value);
    PendingUnwindSetting.set(0);
    CarrKnifeDown(false);
  }
  Decimals.set(decimals);
  CarrEndCommands();
  CarrKnifeUp(false);
  DelayHundredths(50);
  CloseCarrDrive();
  BackupPlot.set(backup);
}

// ---- the send loop of the communication thread -------------------------------------------

namespace {

// Word n of a reply frame's data (low byte first, after the identifier); 0 beyond the frame.
int ReplyWord(const std::vector<uint8_t>& frame, int n) {
  const size_t at = 1 + 2 * size_t(n);
  if (at >= frame.size()) return 0;
  return frame[at] | (at + 1 < frame.size() ? frame[at + 1] << 8 : 0);
}

} // namespace

// The frames go to the adapter one by one, paused and resumed by its flow marks; the drives'
// status frames carry their temperatures, and the job ends when every expected drive has
// reported (or one reports a stop). A frame the drives do not send (noise on the line, or a
// reply read out of step) is passed over: a run of them is one fault, a diagnostic, and a
// line that sends nothing else stops the job.
void CarrLoop() {
  using namespace commloop;
  CommRunStats stats;
  StopWord = 0;
  int owed = 0, replied = 0, badRun = 0;
  bool stopPassed = false, paused = false, done = false;
  int count = 0;
  std::vector<uint8_t> frame;
  int64_t lastHeard = platform::ClockHundredths();
  // A drive that sends no status in this run has no temperature of it: an earlier run's would
  // be shown as if it were now.
  for (auto& t : CarrDriveTemperature)
    t = TemperatureNotReported;
  while (!done && !TerminateRequested()) {
    if (OperatorStopRequest && !stopPassed) {
      uint8_t b = 17;
      stopPassed = true;
      if (!ThreadWrite(&b, 1)) {
        DiagMessage("unable to write to USB " + std::to_string(b));
        ThreadMessage(LostBoardText);
        StopWord = LinkLostStopWord;
        break;
      }
    }
    if (AdapterFrameIn(count, frame, lastHeard, false)) {
      const int id = frame.empty() ? -1 : frame[0];
      const bool fromDrive = id >= 33 && id <= 40;
      // An unreadable frame comes empty.
      bool good = true;
      if (count == 1 && id == 127) {
        paused = true;
      } else if (count == 1 && id == 128) {
        paused = false;
      } else if (fromDrive && count == 9) {
        const int drive = id - 32;
        CarrDriveTemperature[drive] =
            static_cast<int32_t>(std::lround(ReplyWord(frame, 3) * 0.00322265625 * 100));
        if (drive <= 2 && ReplyWord(frame, 2) > 40)
          DiagMessage("shaftAngle, arcError :" + std::to_string(ReplyWord(frame, 1)) + " , " +
                      std::to_string(ReplyWord(frame, 2)));
        replied |= 1 << drive;
        if (replied == ExpectedDriveMask) {
          StopWord = 0;
          done = true;
        }
      } else if (id >= 6 && id <= 10) {
        std::string text = "count,DRIVE,w1,w2,w3,w4,w5 :" + std::to_string((count - 1) / 2) + "," +
                           std::to_string(id - 5);
        for (int w = 0; w < 5; ++w)
          text += "," + std::to_string(ReplyWord(frame, w));
        DiagMessage(text);
      } else if (id == 29 && count == 3) {
        if (frame[1] || frame[2]) {
          ++owed;
          RetireOwed(owed, stats);
        }
      } else if (fromDrive && count == 3) {
        StopWord = frame[1] | frame[2] << 8;
        done = true;
      } else {
        good = false;
      }
      if (good) {
        badRun = 0;
      } else if (badRun++ == 0) {
        DiagMessage("NOT read CAN ");
      } else if (badRun >= AdapterGarbageLimit) {
        ThreadMessage("carriage drives send unreadable data");
        StopWord = LinkLostStopWord;
        SetJobStateWord(2);
        done = true;
      }
      continue;
    }
    CanFrameNode* head = CanHead();
    if (head && !paused && !stopPassed) {
      uint8_t len = static_cast<uint8_t>(head->length + 1);
      const char* failed = !ThreadWrite(&len, 1)                ? "NOT write it in serialCarr1"
                           : !ThreadWrite(&head->identifier, 1) ? "NOT write it in serialCarr2"
                           : head->length && !ThreadWrite(head->data, head->length)
                               ? "NOT write it in serialCarr3"
                               : nullptr;
      if (failed) {
        DiagMessage(failed);
        ThreadMessage(LostBoardText);
        StopWord = LinkLostStopWord;
        SetJobStateWord(2);
        break;
      }
      RemoveCanHead(head);
      continue;
    }
    // Drives that fell silent, or a port that hung up, are a link lost, said as every other
    // loss of it is.
    if (!QuietPass(!head && !stopPassed, nullptr, stopPassed, lastHeard, LostBoardText)) break;
  }
  EndOfLoop(owed, stats);
}
