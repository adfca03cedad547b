/*
 * Records what the nesting engine is doing at named stops and lets the progress window show it. A
 * stop first checks that tracing is on, then turns each shape into an outline with its colours,
 * adds the outlines to the pen trace file and calls the handler with the stop's text. The outlines
 * stay in a shared list until the next traced stop, so the handler's side can fetch and draw them
 * during the call. A reset before a new run makes the next pen trace overwrite the file.
 */
#include "nesting/autonest/AutoNestTrace.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "nesting/AutoNestStart.h"
#include "platform/ui/Canvas.h"

namespace {

std::atomic<bool> Forced{false};
std::atomic<bool> FileStarted{false};
std::atomic<AutoTraceHandler> Handler{nullptr};
// Written by the worker at a stop and read by the main thread inside the stop's call, while
// the worker waits.
std::vector<AutoTraceOutline> LastShapes;

// Text beyond 63 characters is cut by snprintf, so a huge value loses its tail but cannot overrun
// the buffer.
std::string Number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

} // namespace

bool AutoTraceOn() {
  // Diagnostics being off wins even over a forced trace.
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
    // An eighth value and those after it are dropped.
    if (++n > 7) break;
    s += "  " + Number(v, decimals);
  }
  return s;
}

void AutoTracePen(const std::vector<Point2D>& pts, std::string& out) {
  for (size_t i = 0; i < pts.size(); ++i) {
    std::string xy = Number(pts[i].x, 8) + "," + Number(pts[i].y, 8) + "\n";
    // Points (0,0) and (10,0) give PU, PA0.00000000,0.00000000 and PD10.00000000,0.00000000; as
    // the ends differ, a last PD goes back to the first point.
    out += i == 0 ? "PU\nPA" + xy : "PD" + xy;
  }
  if (pts.size() > 1 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
    out += "PD" + Number(pts.front().x, 8) + "," + Number(pts.front().y, 8) + "\n";
}

AutoTraceEdges AutoTraceStopEdges(const std::string& name) {
  static const struct {
    const char* name;
    AutoTraceEdges shown;
  } stops[] = {
      {"just slide", AutoTraceEdges::Validity},
      {"didnt find any", AutoTraceEdges::Validity},
      {"look for cavities", AutoTraceEdges::CavityMark},
      {"AutoCompactCavity", AutoTraceEdges::CavityMark},
      {"end of line1", AutoTraceEdges::CavityMark},
      {"end of line2", AutoTraceEdges::CavityMark},
      {"hemmed in", AutoTraceEdges::CavityMark},
      {"found NewAutoPolygonInPolygon", AutoTraceEdges::CavityMark},
  };
  // Names must match exactly, case included; one not in the table shows source panels only.
  for (const auto& s : stops)
    if (name == s.name) return s.shown;
  return AutoTraceEdges::SourceOnly;
}

uint32_t AutoTraceEdgeColour(AutoTraceEdges shown, const EnvPoint& from, bool white) {
  bool flagged = (shown == AutoTraceEdges::CavityMark && from.cavityMark) ||
                 (shown == AutoTraceEdges::Validity && from.edgeValid);
  if (flagged) return 0x0000FF;
  return white ? 0xFFFFFF : 0x000000;
}

std::vector<uint32_t> AutoTraceEdgeColours(const EnvData& shape, AutoTraceEdges shown) {
  std::vector<uint32_t> colours;
  bool white = false;
  // Edge i runs from vertex i to i + 1, so the last vertex starts none, and entry k of the result
  // belongs to pts[k] to pts[k + 1].
  for (int i = 1; i < shape.envCount; ++i) {
    // Source panels A, A, B, B, A along the edges give black, black, white, white, black.
    if (i > 1 && shape.Pt[i].eFromPanel != shape.Pt[i - 1].eFromPanel) white = !white;
    colours.push_back(AutoTraceEdgeColour(shown, shape.Pt[i], white));
  }
  return colours;
}

void AutoTraceStop(const std::string& name, std::initializer_list<double> values,
                   std::initializer_list<const Rotated*> shapes) {
  if (!AutoTraceOn()) return;
  AutoTraceEdges shown = AutoTraceStopEdges(name);
  std::string pen;
  LastShapes.clear();
  int record = 0;
  for (const Rotated* r : shapes) {
    uint32_t colour = record == 0 ? 0x0000FF : record == 1 ? 0xFF0000 : 0x00FF00;
    bool fixed = record > 0;
    // A null shape still uses up its number, so the shapes after it keep their colours.
    ++record;
    for (const EnvData* s = r ? r->firstGroupedData : nullptr; s; s = s->next) {
      AutoTraceOutline o;
      o.colour = colour;
      for (int i = 1; i <= s->envCount; ++i)
        o.pts.push_back({static_cast<double>(s->AbsX(i)), static_cast<double>(s->AbsY(i))});
      if (fixed) o.edgeColours = AutoTraceEdgeColours(*s, shown);
      AutoTracePen(o.pts, pen);
      LastShapes.push_back(std::move(o));
    }
  }
  if (!pen.empty()) {
    // Only a stop that has outlines claims the fresh start; one with values alone leaves the old
    // file as it is.
    bool append = FileStarted.exchange(true);
    std::ofstream f(AutoTraceFile(), append ? std::ios::app : std::ios::trunc);
    f << pen;
  }
  // Loaded once, so that a handler taken away between the test and the call cannot lead to a null
  // call.
  AutoTraceHandler h = Handler.load();
  if (h) h(AutoTraceText(name, values));
}

void DrawAutoTraceShapes(platform::Canvas& c, const std::vector<AutoTraceOutline>& shapes,
                         const platform::ScreenRect& frame, const AutoNestDrawScale& t) {
  auto sx = [&](double x) { return static_cast<int>(std::lround(x * t.scaleX + t.originX)); };
  // World y grows upwards and screen y downwards, hence the subtraction.
  auto sy = [&](double y) { return static_cast<int>(std::lround(t.originY - y * t.scaleY)); };
  c.SetClipRect({frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1});
  c.SetPenStyle(platform::PenStyle::Solid);
  for (const AutoTraceOutline& o : shapes) {
    // Written as k + 1 < size because size() - 1 would wrap round for an empty outline.
    for (size_t k = 0; k + 1 < o.pts.size(); ++k) {
      c.SetPenColor(k < o.edgeColours.size() ? o.edgeColours[k] : o.colour);
      c.MoveTo(sx(o.pts[k].x), sy(o.pts[k].y));
      c.LineTo(sx(o.pts[k + 1].x), sy(o.pts[k + 1].y));
    }
  }
  c.ClearClip();
  c.SetPenColor(0);
}

const std::vector<AutoTraceOutline>& AutoTraceShapes() {
  return LastShapes;
}

AutoTraceHandler SetAutoTraceHandler(AutoTraceHandler handler) {
  // The previous handler is returned so that a caller can put it back.
  return Handler.exchange(handler);
}
