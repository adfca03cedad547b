/*
 * Decides whether the engine stops at its named steps and carries out each stop: outlines are
 * gathered from the shapes, written to the pen trace file and kept for drawing, and then the
 * step's text goes to the installed handler. The flags and the handler are atomics, while the
 * shape list has no lock and relies on the worker waiting inside the handler call.
 */
#include "nesting/AutoNestTrace.h"

#include <atomic>
#include <cstdio>
#include <fstream>

#include "core/Messages.h"
#include "core/PrefData.h"

namespace {

std::atomic<bool> Forced{false};
std::atomic<bool> FileStarted{false};
std::atomic<AutoTraceHandler> Handler{nullptr};
// Written by the worker at a stop and read by the main thread inside the stop's call, while
// the worker waits.
std::vector<AutoTraceOutline> LastShapes;

std::string Number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

} // namespace

bool AutoTraceOn() {
  if (!DebugOn()) return false;
  if (Forced.load(std::memory_order_relaxed)) return true;
  for (bool b : DebugOptions)
    if (b) return true;
  return false;
}

void AutoTraceSwitchOn() {
  Forced = true;
}

void AutoTraceReset() {
  Forced = false;
  FileStarted = false;
}

std::string AutoTraceFile() {
  return FixedDataFolder() + "/hpbugger.igl";
}

std::string AutoTraceText(const std::string& name, std::initializer_list<double> values,
                          int decimals) {
  std::string s = name;
  int n = 0;
  for (double v : values) {
    // At most seven values are shown; an eighth ends the loop before it is added.
    if (++n > 7) break;
    s += "  " + Number(v, decimals);
  }
  return s;
}

void AutoTracePen(const std::vector<Point2D>& pts, std::string& out) {
  for (size_t i = 0; i < pts.size(); ++i) {
    std::string xy = Number(pts[i].x, 8) + "," + Number(pts[i].y, 8) + "\n";
    out += i == 0 ? "PU\nPA" + xy : "PD" + xy;
  }
  // An outline whose last point differs from its first gets one more draw back to the start; a
  // single point stays a bare move.
  if (pts.size() > 1 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
    out += "PD" + Number(pts.front().x, 8) + "," + Number(pts.front().y, 8) + "\n";
}

void AutoTraceStop(const std::string& name, std::initializer_list<double> values,
                   std::initializer_list<const Rotated*> shapes) {
  if (!AutoTraceOn()) return;
  std::string pen;
  LastShapes.clear();
  int record = 0;
  for (const Rotated* r : shapes) {
    uint32_t colour = record == 0 ? 0x0000FF : record == 1 ? 0xFF0000 : 0x00FF00;
    ++record;
    // A null record adds no shapes but still uses up its colour, so the second record stays blue.
    for (const EnvData* s = r ? r->firstGroupedData : nullptr; s; s = s->next) {
      std::vector<Point2D> pts;
      for (int i = 1; i <= s->envCount; ++i)
        pts.push_back({static_cast<double>(s->AbsX(i)), static_cast<double>(s->AbsY(i))});
      AutoTracePen(pts, pen);
      LastShapes.push_back({std::move(pts), colour});
    }
  }
  if (!pen.empty()) {
    // The exchange returns the old flag: false truncates the file, true appends. A stop without
    // outlines leaves the flag alone.
    bool append = FileStarted.exchange(true);
    std::ofstream f(AutoTraceFile(), append ? std::ios::app : std::ios::trunc);
    f << pen;
  }
  AutoTraceHandler h = Handler.load();
  if (h) h(AutoTraceText(name, values));
}

const std::vector<AutoTraceOutline>& AutoTraceShapes() {
  return LastShapes;
}

AutoTraceHandler SetAutoTraceHandler(AutoTraceHandler handler) {
  return Handler.exchange(handler);
}
