/*
 * Path calls mirror the coordinates if the fabric width is mirrored, check them against the table
 * while no knife is active, send a changed speed and then write the move. The last point is held
 * unmirrored, as the caller gave it, so that arcs and circles can derive their start from it and
 * HpxGetPenLoc can return it directly. HpxOpen must come first, because it sets the limits the
 * checks use and forgets the previous job's speed.
 */
#include "plotting/HpxWriter.h"

#include <cmath>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/WriterPort.h"

namespace {

struct HpxState {
  double xLimit = 0;
  double yLimit = 0;
  double speed = 0;
  Point2D last;
  bool block = false;
};
HpxState hpx;

bool KnifeActive() {
  return KnifeActiveFlag.get() != 0;
}
bool Mirrored() {
  return FabricWidthMirror.get() != 0;
}
// With a scaled width of 1500, y 200 becomes 1300; applying it twice gives y back.
double MirrorY(double y) {
  return YScale.get() * FabricWidth.get() - y;
}

std::string Whole(double v) {
  return FixedStr(0, v);
}

// One unit of tolerance on each side: with a limit of 3000, 3001 still passes and 3001.5 does not.
bool OutsideTable(double x, double y) {
  return x < -1 || x > hpx.xLimit + 1 || y < -1 || y > hpx.yLimit + 1;
}

// The comparison uses the unscaled speed and skips differences up to 0.1, which saves a command
// before every move. The stored speed is 0 after opening, so the first move normally sends its
// own.
void SpeedChange(double speed) {
  if (std::fabs(speed - hpx.speed) > 0.1) {
    HpxWriteLine("VS " + Whole(XScale.get() * speed));
    hpx.speed = speed;
  }
}

} // namespace

bool HpxOpen(double frameLength, double tableWidth) {
  hpx = HpxState{};
  hpx.xLimit = XScale.get() * frameLength;
  hpx.yLimit = YScale.get() * tableWidth;
  ResetPlotterOutput();
  if (!UARTSetup(ComPortIndex.get() == 0 ? 0 : 1, 0, 0, 3)) return false;
  HpxWriteLine("VS 1000");
  return true;
}

void HpxClose() {
  if (!PlotterScreenOnly()) UARTWrite(4, 0);
}

void HpxWriteLine(std::string text) {
  if (text.size() > 100) text.resize(100);
  if (text.empty()) return;
  text += ";\r";
  AncByteCount += static_cast<int32_t>(text.size());
  // Bytes are counted before this exit, so a screen-only run still yields the output size.
  if (PlotterScreenOnly()) return;
  for (char c : text) {
    // A failed wait or write check ends the line here and drops its remaining bytes.
    if (!PlotterWaitClearToSend()) return;
    UARTWrite(0, static_cast<uint8_t>(c));
    if (!PlotterWritesReached()) return;
  }
}

void HpxPenDown() {
  HpxWriteLine("!WT 0");
  HpxWriteLine("!DO 0,1");
  HpxWriteLine("!WT " + Whole(PenDelay.get()));
}
void HpxPenUp() {
  HpxWriteLine("!WT 0");
  HpxWriteLine("!DO 0,0");
  HpxWriteLine("!WT " + Whole(PenDelay.get()));
}
void HpxKnifeOn() {
  HpxWriteLine("!WT 0");
  // Without an active knife only the switching instruction is left out; the waits are still sent.
  if (KnifeActive()) HpxWriteLine("!DO 3,1");
  HpxWriteLine("!WT " + Whole(RotaryDelay.get()));
}
void HpxKnifeOff() {
  HpxWriteLine("!WT 0");
  if (KnifeActive()) HpxWriteLine("!DO 3,0");
  HpxWriteLine("!WT " + Whole(RotaryDelay.get()));
}
void HpxVacuumOn() {
  HpxWriteLine("!DO 4,1");
}
void HpxVacuumOff() {
  HpxWriteLine("!DO 4,0");
}
void HpxDelay(double milliseconds) {
  HpxWriteLine("!WT " + Whole(std::round(milliseconds)));
}
void HpxHome() {
  HpxWriteLine("!PA 0,0");
}
void HpxTandrelHome() {
  HpxWriteLine("!PG");
}
void HpxSetSpeed(double speed) {
  HpxWriteLine("VS " + Whole(XScale.get() * speed));
  // Remembering the speed keeps the next move at the same speed from sending it again.
  hpx.speed = speed;
}

void HpxSendPoint(const Point2D& p, double speed) {
  hpx.last = p;
  double x = p.x;
  double y = Mirrored() ? MirrorY(p.y) : p.y;
  if (!KnifeActive() && OutsideTable(x, y)) {
    WriterMessage("found line outside table size :");
    WriterMessage("x,y " + FixedStr(1, x) + ", " + FixedStr(1, y));
    return;
  }
  SpeedChange(speed);
  HpxWriteLine("PA " + Whole(x) + "," + Whole(y));
}

void HpxSendArc(const Point2D& end, const Point2D& centre, uint8_t anticlockwise, double radius,
                double speed) {
  // So flat an arc is sent as its chord: at radius 250000 a chord of 1000 departs from the arc by
  // only about 0.5.
  if (radius > 250000) {
    HpxSendPoint(end, speed);
    return;
  }
  Point2D l = hpx.last;
  Point2D e = end;
  Point2D c = centre;
  bool ccw = anticlockwise != 0;
  if (Mirrored()) {
    l.y = MirrorY(l.y);
    e.y = MirrorY(e.y);
    c.y = MirrorY(c.y);
    // Mirroring one axis reverses the turning sense, so the flag flips together with the points.
    ccw = !ccw;
  }
  if (!KnifeActive() && !ArcBoxOnTable(WriterArcBox(l, c, ccw, e, false), hpx.xLimit, hpx.yLimit)) {
    WriterMessage("found arc outside table size :");
    WriterMessage("x,y, Cx,Cy " + FixedStr(1, e.x) + ", " + FixedStr(1, e.y) + ", " +
                  FixedStr(1, c.x) + ", " + FixedStr(1, c.y));
    return;
  }
  SpeedChange(speed);
  double sweep = ArcSweepDeg(l, c, e, ccw);
  HpxWriteLine("AA " + Whole(c.x) + "," + Whole(c.y) + "," + FixedStr(3, sweep));
  hpx.last = end;
}

// The circle is a full turn from the current pen position, so the radius follows from the distance
// to the centre and hpx.last stays valid. With the pen at (100,50) and the centre at (130,50),
// unmirrored, the line is AR 30,0,360.
void HpxSendCircle(const Point2D& centre, double /*radius*/, double speed) {
  Point2D l = hpx.last;
  Point2D c = centre;
  if (!KnifeActive() && !ArcBoxOnTable(WriterArcBox(l, c, true, l, true), hpx.xLimit, hpx.yLimit)) {
    WriterMessage("found circle outside table size :");
    WriterMessage("Cx,Cy " + FixedStr(1, c.x) + ", " + FixedStr(1, c.y));
    return;
  }
  SpeedChange(speed);
  if (Mirrored()) {
    c.y = MirrorY(c.y);
    l.y = MirrorY(l.y);
  }
  HpxWriteLine("AR " + Whole(c.x - l.x) + "," + Whole(c.y - l.y) + ",360");
}

void HpxBeginBlock() {
  hpx.block = true;
}
void HpxEndBlock() {
  hpx.block = false;
}

void HpxGetPenLoc(Point2D& p) {
  p = hpx.last;
}
