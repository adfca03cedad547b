#pragma once
// The engine's diagnostics trace. With diagnostics on and one of the six switches of the
// diagnostic box on, or once the engine has met an inconsistency, the engine stops at named
// steps: the step's name and its values are shown in the diagnostic box (where the switches
// can be turned off again), and the outlines of the shapes involved are appended as a pen
// trace to "hpbugger.igl" in the fixed data folder.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "nesting/autonest/AutoNestShapes.h"
#include "platform/ui/Ui.h"

bool AutoTraceOn();
// The engine met an inconsistency: trace from now on (with diagnostics on).
void AutoTraceSwitchOn();
// A new run: the trace is off again until a switch or an inconsistency asks for it, and its
// first stop starts the pen trace file afresh.
void AutoTraceReset();
std::string AutoTraceFile();
// The step's text: the name, then each value after two blanks with `decimals` decimals.
std::string AutoTraceText(const std::string& name, std::initializer_list<double> values,
                          int decimals = 10);
// The pen trace of one closed outline: a move to its first point, a draw to each next one.
void AutoTracePen(const std::vector<Point2D>& pts, std::string& out);
// A named stop: nothing unless the trace is on.
void AutoTraceStop(const std::string& name, std::initializer_list<double> values,
                   std::initializer_list<const Rotated*> shapes = {});
// The shapes of the last stop, for the progress window to draw while the stop is shown
// (colours as 0xBBGGRR). The moving record (the first) is drawn whole in red. The fixed
// records' edges show their flags: an edge carrying the flag the stop is about is red, the
// others black, turning white and back wherever the edge's source panel changes, so that
// the pieces a free-space boundary took from each panel (or the two halves of a pair) can
// be told apart.
enum class AutoTraceEdges { SourceOnly, CavityMark, Validity };
// Which flag a named stop shows: the slide's stops the edges facing the move, the cavity
// search's stops the vertices still to be tried as corners.
AutoTraceEdges AutoTraceStopEdges(const std::string& name);
// One edge: `white` says whether the source panel has changed an odd number of times
// since the outline's first edge.
uint32_t AutoTraceEdgeColour(AutoTraceEdges shown, const EnvPoint& from, bool white);
// Every edge of a shape, from vertex 1 on.
std::vector<uint32_t> AutoTraceEdgeColours(const EnvData& shape, AutoTraceEdges shown);
struct AutoTraceOutline {
  std::vector<Point2D> pts;          // closed: the last point repeats the first
  uint32_t colour = 0;               // the record's colour, for an outline without edge colours
  std::vector<uint32_t> edgeColours; // pts[k] to pts[k + 1]; empty: all in `colour`
};
const std::vector<AutoTraceOutline>& AutoTraceShapes();
// Draws a stop's shapes over the progress drawing (the drawing's own transform).
struct AutoNestDrawScale;
namespace platform {
class Canvas;
} // namespace platform
void DrawAutoTraceShapes(platform::Canvas& canvas, const std::vector<AutoTraceOutline>& shapes,
                         const platform::ScreenRect& frame, const AutoNestDrawScale& t);
// Where the stops are shown (the worker routes them into the main thread's diagnostic box).
using AutoTraceHandler = void (*)(const std::string& text);
AutoTraceHandler SetAutoTraceHandler(AutoTraceHandler handler);
