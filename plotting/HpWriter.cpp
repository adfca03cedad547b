/*
 * Pen, knife and path calls become short instruction texts that all leave through HpWriteLine,
 * which terminates, counts and sends them. The shared state is the last point and the selected
 * pen: HpOpen clears both, and the tool and path calls keep them current. An arc instruction
 * carries a centre and a sweep angle instead of an end point, so each arc depends on the point
 * sent before it.
 */
#include "plotting/HpWriter.h"

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/WriterPort.h"

namespace {

struct HpState {
  Point2D last;
  int pen = 0;
  double frameLength = 0;
  double tableWidth = 0;
};
HpState hp;

bool KnifeActive() {
  return KnifeActiveFlag.get() != 0;
}

std::string Num(double v) {
  return RealToStr(0, v);
}

// Speeds go out divided by ten, so a speed of 500 is passed on as 50; the same pause serves both
// PW values.
void WriteSpeeds(double speed, const std::string& pause, const char* pen) {
  HpWriteLine("VU" + Num(MoveSpeed.get() / 10.0) + "," + pen);
  HpWriteLine("VS" + Num(speed / 10.0) + "," + pen);
  HpWriteLine("PW" + pause + "," + pause + "," + pen);
}

} // namespace

bool HpOpen(double frameLength, double tableWidth) {
  hp = HpState{};
  hp.frameLength = frameLength;
  hp.tableWidth = tableWidth;
  ResetPlotterOutput();
  if (!UARTSetup(ComPortIndex.get() == 0 ? 0 : 1, 3, 0, 2)) return false;
  if (CurrentMachine() == MachineKind::StandardHp) {
    HpComment("startTime : 0");
    HpWriteLine("IN");
    HpWriteLine("FM3");
    HpWriteLine("FL" + Num(XScale.get() * FrameFactor.get() * TableLength.get()));
    std::string p = Num(PenDelay.get());
    // With the knife active pen 1 takes the rotary values and pen 2 the pen values; otherwise pen
    // 1 is the only tool set up.
    if (KnifeActive()) {
      WriteSpeeds(RotarySpeed.get(), Num(RotaryDelay.get()), "1");
      WriteSpeeds(PenSpeed.get(), p, "2");
    } else {
      WriteSpeeds(PenSpeed.get(), p, "1");
    }
  }
  // Zero matches neither tool, so the first selection of a knife job writes its SP.
  hp.pen = 0;
  return true;
}

void HpClose() {
  HpComment("end of program");
}

void HpWriteLine(std::string text) {
  // Cutting before the semicolon is added keeps the terminator on an overlong line.
  if (text.size() > 100) text.resize(100);
  text += ';';
  if (text == ";") return;
  text += '\r';
  AncByteCount += static_cast<int32_t>(text.size());
  PlotterWriteString(text);
}

void HpComment(const std::string& text) {
  if (WriteComments.get()) HpWriteLine("%" + text);
}

void HpSelectPen(int pen) {
  if (!KnifeActive() || pen == hp.pen) return;
  HpWriteLine("SP" + std::to_string(pen));
  hp.pen = pen;
}

void HpPenDown() {
  HpSelectPen(2);
  HpWriteLine("PD");
}
void HpPenUp() {
  HpSelectPen(2);
  HpWriteLine("PU");
}
void HpKnifeOn() {
  if (!KnifeActive()) return;
  HpSelectPen(1);
  HpWriteLine("PD");
}
void HpKnifeOff() {
  if (!KnifeActive()) return;
  HpSelectPen(1);
  HpWriteLine("PU");
}

void HpSendPoint(const Point2D& p) {
  hp.last = p;
  HpWriteLine("PA" + Num(p.x) + "," + Num(p.y));
}

// The sweep is measured from hp.last, which must still be the arc's start here; it moves to the
// end only afterwards.
void HpSendArc(const Point2D& end, const Point2D& centre, uint8_t anticlockwise) {
  double sweep = ArcSweepDeg(hp.last, centre, end, anticlockwise != 0);
  HpWriteLine("AA" + Num(centre.x) + "," + Num(centre.y) + "," + RealToStr(5, sweep));
  hp.last = end;
}

void HpSendCircle(double radius) {
  HpWriteLine("CI" + Num(radius));
}

void HpFormFeed() {
  HpWriteLine("FF");
}

void HpGetPenLoc(Point2D& p) {
  p = hp.last;
}
