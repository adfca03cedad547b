#pragma once
// The developers' drawing trace of the tracing of closed shapes (kivClosed). With the
// diagnostics setting on and a drawer installed, each curve the tracing tries is handed to
// the drawer in the colour of what became of it, and its scores and sums are shown as
// diagnostic boxes. The tracing then runs on the calling thread, and only the main thread
// traces: the drawer and the boxes are never reached from a worker.
#include <cstdint>
#include <vector>

#include "core/Curves.h"

// The colours, in the Windows layout (red in the low byte).
constexpr uint32_t KivTestedColour = 0xFFFFFF;   // white: a candidate at the path's end
constexpr uint32_t KivTakenColour = 0x0000FF;    // red: put on the path
constexpr uint32_t KivRejectedColour = 0x000000; // black: backed out of, or given up
constexpr uint32_t KivAcceptedColour = 0x800080; // purple: a curve of an accepted shape

// Nil: no trace. The nesting window's "dxf draw grouping" installs one.
extern void (*KivTraceDrawer)(const Curve* curve, uint32_t colour);

// Whether a tracing starting now is traced.
bool KivTraceActive();
// The boxes of a loop's turning: each joint's point with the turn there, over the points of
// the loop in the direction of travel, as its turning sum takes them.
void KivTraceTurns(const std::vector<Point2D>& points);
