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

#include "nesting/AutoNestShapes.h"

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
// The shapes of the last stop, for the progress window to draw while the stop is shown:
// the first record's shapes red, the second's blue, any further green (colours as 0xBBGGRR).
struct AutoTraceOutline {
  std::vector<Point2D> pts;
  uint32_t colour = 0;
};
const std::vector<AutoTraceOutline>& AutoTraceShapes();
// Where the stops are shown (the worker routes them into the main thread's diagnostic box).
using AutoTraceHandler = void (*)(const std::string& text);
AutoTraceHandler SetAutoTraceHandler(AutoTraceHandler handler);
