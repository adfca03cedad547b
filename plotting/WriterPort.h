#pragma once
// What the writers of other firms' languages need around them: the legacy serial output of
// the oldest plotters (the machine link's UART, reached through these hooks so that the
// writers do not depend on how the port is driven), the running byte count of the output,
// the messages they show from the plot thread, and the number formats they share.
#include <cstdint>
#include <functional>
#include <string>

#include "core/maths.h"
#include "machine/link/LegacyUart.h"

// The writers' serial output goes through the legacy UART of the machine link. Its waits on
// the plotter are bounded here: a plotter that is unplugged or switched off never empties
// the transmitter or raises clear-to-send, and the plot must end with a message instead of
// hanging; the operator's stop request ends a wait at once. After either, nothing more is sent
// in the run.

// How long a writer waits for the plotter to take a byte, in hundredths of a second.
extern int PlotterReadyTimeout;

// A new run: the byte count, the limit report and a time-out of the last run are cleared.
void ResetPlotterOutput();
// True when nothing is to reach the plotter: a plot on the screen only.
bool PlotterScreenOnly();
// Sends the text byte by byte, each once the transmitter is empty; false (and the job ended)
// when the plotter did not take a byte in time.
bool PlotterWriteString(const std::string& text);
// Waits for clear-to-send; false (and the job ended) when it did not come in time.
bool PlotterWaitClearToSend();
// True once the plotter failed to take a byte in this run.
bool PlotterGaveUp();
inline constexpr const char* PlotterNotReadyText =
    "The plotter does not take any data (is it switched on and connected?): plotting stopped";
// False (and the job ended, with the message below, once) when a byte of this run did not
// reach the port's device: it is absent, or went away since the port was opened.
bool PlotterWritesReached();
inline constexpr const char* PlotterWriteFailedText =
    "The data could not be sent to the plotter's port (is the cable still connected?): "
    "plotting stopped";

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
