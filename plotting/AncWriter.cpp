/*
 * Turns pen and knife moves into lines of G-code and passes them to the plotter's output. MccOpen
 * has to come first: it clears the shared state and sets the limits that moves are checked
 * against. A move is changed from table to machine coordinates, checked, rounded to text and
 * written through MccWriteLine, which counts the bytes and picks the output. Between MccBeginBlock
 * and MccEndBlock, points and arcs are queued and written when the block ends.
 */
#include "plotting/AncWriter.h"

#include <cmath>
#include <deque>

#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "platform/clock/Clock.h"
#include "plotting/WriterPort.h"

namespace {

struct BlockEntry {
  std::string x, y, i, j;
  uint8_t direction = 0;
  bool arc = false;
};

struct AncState {
  double xLimit = 0;
  double yLimit = 0;
  Point2D last;
  // The last position as the texts made for it. Relative moves are measured from these, so the
  // rounding of one move does not carry into the next.
  std::string lastX = "0.0";
  std::string lastY = "0.0";
  // The motion and positioning words in force. Both are empty after MccOpen, so the first line
  // move writes G90 and G01 in full.
  std::string motion;
  std::string positioning;
  double feed = 0;
  bool block = false;
  std::deque<BlockEntry> entries;
};
AncState anc;

// Counted with the line feed: a text of 62 characters already brings the warning, though the line
// is still sent.
constexpr int LineWarnLength = 63;
constexpr int32_t MemoryLimit = 96000;

bool Mirrored() {
  return FabricWidthMirror.get() != 0;
}
bool KnifeActive() {
  return KnifeActiveFlag.get() != 0;
}

std::string Coord(double v) {
  return FixedStr(1, v).substr(0, 10);
}

// Table (x along, y across) to machine (X across, Y along).
Point2D ToMachine(Point2D p) {
  // A quarter turn, or a swap of the axes when mirrored. With a width of 1500 the point (100, 400)
  // becomes X 1100, Y 100, and mirrored X 400, Y 100; the offset setting makes Y 350.
  double w = FabricWidth.get();
  if (AncXOffset250.get()) p.x += 250;
  if (Mirrored()) p.y = w - p.y;
  return {w - p.y, p.x};
}

void Pause(double ms) {
  if (!(ms > 0)) return;
  MccWriteLine("G04H" + FixedStr(2, ms * 0.001));
}

std::string FeedWord(double speed, double radius) {
  // Small arcs run slower: speed 400 and radius 100 give 400 * 10 / 40 = 100, written as F6000.
  // Full speed is reached at radius 1600. The cap comes after the floor, so a speed below 10 is
  // kept as it is.
  double f = speed * std::sqrt(radius) / 40;
  if (f < 10) f = 10;
  if (f > speed) f = speed;
  anc.feed = f;
  return "F" + FixedStr(0, f * 60);
}

void SetPositioning(const char* code) {
  if (anc.positioning != code) {
    MccWriteLine(code);
    anc.positioning = code;
  }
}

void WriteLineTo(const std::string& x, const std::string& y) {
  SetPositioning("G90");
  std::string line = "X" + x + "Y" + y;
  if (anc.motion != "G01") {
    anc.motion = "G01";
    line = "G01" + line;
  }
  MccWriteLine(line);
}

// Arcs are written relative to the last point, whose texts are what the machine was told.
void WriteArc(const BlockEntry& e, double speed) {
  // Subtracting the rounded texts keeps the relative moves in step with the positions sent: from
  // 10.04 to 20.06 gives 20.1 - 10.0 = 10.1, not 10.0.
  double lx = ParseFixed(anc.lastX);
  double ly = ParseFixed(anc.lastY);
  double di = ParseFixed(e.i) - lx;
  double dj = ParseFixed(e.j) - ly;
  std::string line = "X" + Coord(ParseFixed(e.x) - lx) + "Y" + Coord(ParseFixed(e.y) - ly) + "I" +
                     Coord(di) + "J" + Coord(dj);
  line += FeedWord(speed, std::sqrt(ParseFixed(Coord(di)) * ParseFixed(Coord(di)) +
                                    ParseFixed(Coord(dj)) * ParseFixed(Coord(dj))));
  std::string motion = e.direction != 0 ? "G03" : "G02";
  SetPositioning("G91");
  MccWriteLine(motion + line);
  anc.motion = motion;
}

void Remember(const Point2D& m, const std::string& x, const std::string& y) {
  anc.last = m;
  anc.lastX = x;
  anc.lastY = y;
}

} // namespace

bool MccOpen(double frameLength, double tableWidth) {
  anc = AncState{};
  anc.xLimit = tableWidth;
  // Allows for the shift that ToMachine adds to Y; without it, points near the far end would be
  // refused.
  anc.yLimit = frameLength + (AncXOffset250.get() ? 250 : 0);
  ResetPlotterOutput();
  if (!UARTSetup(ComPortIndex.get() == 0 ? 0 : 1, 3, 0, 2)) return false;
  MccWriteLine("% time : 0");
  MccWriteLine("G01F1000");
  return true;
}

void MccClose() {
  MccWriteLine("M30");
  MccWriteLine("%");
  MccWriteLine(std::string(3, '\0'));
  MccWriteLine(std::string(3, '\0'));
  if (!anc.entries.empty()) WriterMessage("1 in MccClose");
  if (AncTimedOutput.get() && !PlotterScreenOnly()) UARTWrite(4, 0);
}

void MccWriteLine(std::string text) {
  if (text.size() > 100) text.resize(100);
  if (text.empty()) return;
  text += '\n';
  if (text.size() >= LineWarnLength) WriterMessage("Error 4");
  // Counted before the screen-only return, so the memory warning also comes when nothing is sent;
  // the flag keeps it to one.
  AncByteCount += static_cast<int32_t>(text.size());
  if (AncByteCount > MemoryLimit && !AncLimitReported) {
    AncLimitReported = 1;
    WriterMessage("Exceeded 96K memory. Too large to plot!");
  }
  if (PlotterScreenOnly()) return;
  if (AncTimedOutput.get()) {
    for (char c : text) {
      // The plotters that need this read a byte in a fixed time and have no handshake: the
      // system counted twice to 30,000 before each byte, taken as a microsecond a thousand.
      platform::PauseMicroseconds(2 * 30);
      UARTWrite(0, static_cast<uint8_t>(c));
      if (!PlotterWritesReached()) return;
    }
  } else {
    PlotterWriteString(text);
  }
}

void MccPenDown() {
  MccWriteLine("M10");
  Pause(PenDelay.get());
}
void MccPenUp() {
  MccWriteLine("M11");
  Pause(PenDelay.get());
}
void MccKnifeOn() {
  // Without an active knife neither knife call writes anything, not even the pause.
  if (!KnifeActive()) return;
  MccWriteLine("M12");
  Pause(RotaryDelay.get());
}
void MccKnifeOff() {
  if (!KnifeActive()) return;
  MccWriteLine("M13");
  Pause(RotaryDelay.get());
}
void MccClampsOff() {
  MccWriteLine("M12");
}
void MccClampsOn() {
  MccWriteLine("M13");
}
void MccGrippersOn() {
  MccWriteLine("M14");
}
void MccGrippersOff() {
  MccWriteLine("M15");
}
void MccVacuumOn() {
  if (!VacuumOption.get()) return;
  MccWriteLine("M16");
  Pause(5000);
}
void MccVacuumOff() {
  if (VacuumOption.get()) MccWriteLine("M17");
}
void MccStop() {
  MccWriteLine("M00");
}
void MccSetSpeed(double value) {
  MccWriteLine("E" + FixedStr(2, value));
}
void MccPause(double milliseconds) {
  Pause(milliseconds);
}
void MccLabel(const std::string& text) {
  if (WriteComments.get()) MccWriteLine("%" + text);
}

void MccSendPoint(const Point2D& p, double speed) {
  Point2D m = ToMachine(p);
  // A refused point leaves anc.last alone, so the next move starts from the last accepted one.
  // With the knife active the limits are not checked.
  if (!KnifeActive() && (m.x < -1 || m.x > anc.xLimit + 1 || m.y < -1 || m.y > anc.yLimit + 1)) {
    WriterMessage("found line outside table size :");
    WriterMessage("x,y " + FixedStr(1, m.x) + ", " + FixedStr(1, m.y));
    return;
  }
  if (speed != anc.feed) {
    MccWriteLine("F" + FixedStr(0, speed * 60));
    anc.feed = speed;
  }
  std::string x = Coord(m.x);
  std::string y = Coord(m.y);
  if (anc.block)
    anc.entries.push_back({x, y, "", "", 0, false});
  else
    WriteLineTo(x, y);
  Remember(m, x, y);
}

void MccSendArc(const Point2D& end, const Point2D& centre, uint8_t anticlockwise, double speed) {
  Point2D e = ToMachine(end);
  Point2D c = ToMachine(centre);
  bool ccw = anticlockwise != 0;
  // The unmirrored mapping is a rotation and keeps the sense of turn; the mirrored one is a
  // reflection and reverses it.
  if (Mirrored()) ccw = !ccw;
  if (!KnifeActive() &&
      !ArcBoxOnTable(WriterArcBox(anc.last, c, ccw, e, false), anc.xLimit, anc.yLimit)) {
    WriterMessage("found arc outside table size :");
    WriterMessage("x,y, Cx,Cy " + FixedStr(1, e.x) + ", " + FixedStr(1, e.y) + ", " +
                  FixedStr(1, c.x) + ", " + FixedStr(1, c.y));
    return;
  }
  BlockEntry entry{Coord(e.x), Coord(e.y), Coord(c.x), Coord(c.y), uint8_t(ccw ? 1 : 0), true};
  if (anc.block) {
    anc.entries.push_back(entry);
  } else {
    WriteArc(entry, speed);
    Remember(e, entry.x, entry.y);
  }
}

void MccSendCircle(const Point2D& centre, double speed) {
  Point2D c = ToMachine(centre);
  if (!KnifeActive() &&
      !ArcBoxOnTable(WriterArcBox(anc.last, c, true, anc.last, true), anc.xLimit, anc.yLimit)) {
    WriterMessage("found circle outside table size :");
    WriterMessage("Cx,Cy " + FixedStr(1, c.x) + ", " + FixedStr(1, c.y));
    return;
  }
  // A circle ends where it starts, so only the centre's offset is written and the last position
  // stays. The pen must already stand on the circle, since its distance from the centre is taken
  // as the radius.
  double di = ParseFixed(Coord(c.x)) - ParseFixed(anc.lastX);
  double dj = ParseFixed(Coord(c.y)) - ParseFixed(anc.lastY);
  std::string line = "G03I" + Coord(di) + "J" + Coord(dj);
  line += FeedWord(speed, Distance2D(anc.last, c));
  MccWriteLine(line);
  anc.motion = "G03";
}

void MccBeginBlock() {
  anc.block = true;
}

void MccEndBlock() {
  if (!anc.entries.empty()) {
    const BlockEntry first = anc.entries.front();
    const BlockEntry lastEntry = anc.entries.back();
    size_t count = anc.entries.size();
    SetPositioning(first.arc ? "G91" : "G90");
    if (count > 1 && !first.arc)
      MccWriteLine("G59X" + Coord(ParseFixed(lastEntry.x) - ParseFixed(anc.lastX)) + "Y" +
                   Coord(ParseFixed(lastEntry.y) - ParseFixed(anc.lastY)));
    while (!anc.entries.empty()) {
      BlockEntry e = anc.entries.front();
      anc.entries.pop_front();
      if (e.arc)
        WriteArc(e, anc.feed);
      else
        WriteLineTo(e.x, e.y);
    }
    Point2D end{ParseFixed(lastEntry.x), ParseFixed(lastEntry.y)};
    Remember(end, lastEntry.x, lastEntry.y);
    if (count > 1) {
      if (WriteComments.get()) MccWriteLine("%end of block");
      // A block of several entries ends 0.1 further on in X and Y, as from 100.0, 200.0 to 100.1,
      // 200.1. That point is remembered, so MccGetPenLoc reports it.
      Point2D past{end.x + 0.1, end.y + 0.1};
      std::string x = Coord(past.x);
      std::string y = Coord(past.y);
      WriteLineTo(x, y);
      Remember(past, x, y);
    }
  }
  anc.block = false;
}

void MccGetPenLoc(Point2D& p) {
  double w = FabricWidth.get();
  // Undoes ToMachine: the machine's Y less the offset is x, and the width less the machine's X is
  // y, or that X itself when mirrored.
  p.x = anc.last.y - (AncXOffset250.get() ? 250 : 0);
  p.y = w - anc.last.x;
  if (Mirrored()) p.y = w - p.y;
}
