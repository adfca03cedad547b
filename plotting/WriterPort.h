#pragma once
// What the writers of other firms' languages need around them: the legacy serial output of
// the oldest plotters (the machine link's UART, reached through these hooks so that the
// writers do not depend on how the port is driven), the running byte count of the output,
// the messages they show from the plot thread, and the number formats they share.
#include <cstdint>
#include <functional>
#include <string>

#include "core/maths.h"

struct PlotterUart {
  // Selects and programs the port (index 0 = COM1, else COM2); false when it cannot be used.
  std::function<bool(int portIndex, int parity, int stopBits, int charSize)> setup;
  // Sends the text, each byte once the transmitter is empty.
  std::function<void(const std::string& text)> writeString;
  // The clear-to-send line of the modem status.
  std::function<bool()> clearToSend;
  // Writes register n of the selected port (0 the data register, 4 the modem control).
  std::function<void(int reg, uint8_t value)> writeRegister;
  // The operator's stop request; a wait on the plotter gives up when it is set.
  std::function<bool()> stopRequested;
};

// The UART the writers use; returns the one it replaced.
PlotterUart SetPlotterUart(PlotterUart uart);
const PlotterUart& CurrentPlotterUart();

// Bytes written by the present run (cleared when the device is opened) and whether the
// plotter's memory limit has been reported in it.
extern int32_t PlotterByteCount;
extern uint8_t PlotterLimitReported;

// How long a writer waits for the plotter to take a byte before the job is ended.
constexpr int PlotterReadyTimeout = 1000; // hundredths of a second

// A message of a writer: shown through the main thread, since the writers run on the plot
// thread.
void WriterMessage(const std::string& text);

// Fixed notation with the given decimals, "-" for negatives, no blanks.
std::string FixedStr(int decimals, double x);
// Reads back a number written by FixedStr; 0 for a text that is not one.
double ParseFixed(const std::string& text);

// The exact bounding box of the arc from `start` about `centre` to `end` (anticlockwise when
// `anticlockwise`), or of the whole circle through `start`.
RealRect WriterArcBox(const Point2D& start, const Point2D& centre, bool anticlockwise,
                      const Point2D& end, bool fullCircle);
// The writers' rule for an arc on the table: strictly inside the limits widened by 1.
bool ArcBoxOnTable(const RealRect& box, double xLimit, double yLimit);

// The sweep in degrees from the direction centre-to-start to centre-to-end: anticlockwise in
// [0, 360), or clockwise as -(360 - angle).
double ArcSweepDeg(const Point2D& start, const Point2D& centre, const Point2D& end,
                   bool anticlockwise);
