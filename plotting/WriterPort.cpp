/*
 * Sends the writers' text to the serial port with bounded waits, and gives them shared number
 * formats and arc geometry. A wait that fails or a write that is lost sets one flag, after which
 * later sends return false at once until ResetPlotterOutput clears it for the next run. That reset
 * must therefore come before a run's first byte.
 */
#include "plotting/WriterPort.h"

#include <charconv>
#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefPlot.h"
#include "platform/clock/Clock.h"
#include "plotting/ArcClip.h"
#include "plotting/Korvid.h"

int PlotterReadyTimeout = 1000;

namespace {

bool gaveUp = false;

// Polls `ready` until it holds, the time-out passes or the operator stops.
template <class Ready> bool WaitForPlotter(Ready ready) {
  if (gaveUp) return false;
  int64_t start = platform::ClockHundredths();
  while (!ready()) {
    bool stopped = OperatorStopRequest != 0;
    // The clock counts hundredths, so the default of 1000 allows ten seconds for each wait, not
    // for the whole text.
    if (stopped || platform::ClockHundredths() - start > PlotterReadyTimeout) {
      gaveUp = true;
      SetFirstError(2);
      if (!stopped) WriterMessage(PlotterNotReadyText);
      return false;
    }
  }
  return true;
}

} // namespace

bool PlotterWritesReached() {
  if (gaveUp) return false;
  if (!UARTWriteFailed()) return true;
  gaveUp = true;
  SetFirstError(2);
  WriterMessage(PlotterWriteFailedText);
  return false;
}

void ResetPlotterOutput() {
  AncByteCount = 0;
  AncLimitReported = 0;
  gaveUp = false;
}

bool PlotterScreenOnly() {
  return ScreenOnlyFlag != 0 || ScreenPlotOnly.get() != 0;
}

bool PlotterWriteString(const std::string& text) {
  if (PlotterScreenOnly()) return true;
  for (char c : text) {
    // Bit 0x20 of register 5 is a UART's empty-transmitter flag; writing before it is set could
    // overwrite a byte still waiting.
    if (!WaitForPlotter([] { return (UARTRead(5) & 0x20) != 0; })) return false;
    UARTWrite(0, static_cast<uint8_t>(c));
    if (!PlotterWritesReached()) return false;
  }
  return true;
}

bool PlotterWaitClearToSend() {
  return WaitForPlotter([] { return UARTClearToSend(); });
}

bool PlotterGaveUp() {
  return gaveUp;
}

void WriterMessage(const std::string& text) {
  PlotMessage(text);
}

std::string FixedStr(int decimals, double x) {
  if (!std::isfinite(x)) return x != x ? "Nan" : x > 0 ? "+Inf" : "-Inf";
  // Locale-free: a plotter reads "." as the decimal point whatever the desktop uses.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

double ParseFixed(const std::string& text) {
  double v = 0;
  const char* b = text.data();
  // from_chars takes a minus but no plus, so "+2.5" would otherwise give 0.
  if (!text.empty() && *b == '+') ++b;
  std::from_chars(b, text.data() + text.size(), v);
  return v;
}

RealRect WriterArcBox(const Point2D& start, const Point2D& centre, bool anticlockwise,
                      const Point2D& end, bool fullCircle) {
  ArcRecord arc;
  arc.centre = centre;
  arc.direction = anticlockwise ? 1 : 0;
  // For a full circle the record's end holds the radius in x, not a point: start (500, 50) about
  // (400, 50) gives {100, 0}.
  arc.end = fullCircle ? Point2D{Distance2D(start, centre), 0} : end;
  RealRect box;
  ArcTableBox(start, arc, fullCircle ? 1 : 0, box);
  return box;
}

bool ArcBoxOnTable(const RealRect& box, double xLimit, double yLimit) {
  return -1 < box.xMin && box.xMax < xLimit + 1 && -1 < box.yMin && box.yMax < yLimit + 1;
}

double ArcSweepDeg(const Point2D& start, const Point2D& centre, const Point2D& end,
                   bool anticlockwise) {
  double c = 0;
  double s = 0;
  RelativeDirection2D(centre, start, centre, end, c, s);
  double angle = VectorAngleDeg(c, s);
  // The same two directions give 90 anticlockwise and -270 clockwise.
  return anticlockwise ? angle : -(360 - angle);
}
