// One mouse-move step of a drag in the mould shaping window (the point moved, the curve
// refitted, its graph and the result line of 41 sections drawn again on the off-screen
// canvas), with the update flags that recompute only what the curve changes and with every
// section quantity recomputed; and one redraw of the chord window in "show All" (six chords
// up the sail and the one at the current height). The depth and twist curves carry 41
// points. Beside them the spinnaker's shaping window: one drag step of a point of its lower
// centre shape (moved, refitted, graph drawn again), and one depth fit of the chords window.
// A 60 Hz frame is 16,667 us; the counter is the peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "bench/OffscreenMain.h"
#include "core/ControlPt.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/MouldDias.h"
#include "sail/MouldShape.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "spinnaker/SpinChordsDia.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinShapeDia.h"

namespace {

// The default mainsail, or the default jib, whose sagging forestay leans with the section's
// shape so that each of its luff points costs a section.
void DefaultSail(bool jib) {
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  SailFileName = jib ? "untitled.JIB" : "untitled.MAN";
  Sail.sailType = jib ? SailTypeJib : SailTypeMain;
  if (!jib) {
    Sail.luffFactor = 1.0;
    Sail.modeFlag = 0;
  }
  PrepareSailModel();
  RecalcSailShape();
}

void DefaultMain() {
  DefaultSail(false);
}

// The curve of the slot with n points along its present values.
void SpreadPoints(int slot, int n) {
  SplineRec& c = Sail.curves[slot];
  FitSpline(c);
  SplineRec wide;
  NewSpline(n, n + 10, wide, 0);
  for (int i = 0; i < n; ++i)
    wide.points[i] = {double(i) / (n - 1), vToCoord(c, double(i) / (n - 1))};
  KillSpline(c);
  c = wide;
  FitSpline(c);
}

void Report(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

// code: the curve (7 depth, 9 twist); flags: 1 with the update flags; drawn: 0 leaves the
// canvas out, so that what the flags save is seen apart from the drawing; jib: 1 the jib.
void BM_ShapeDragStep(benchmark::State& state) {
  int code = static_cast<int>(state.range(0));
  DefaultSail(state.range(3) != 0);
  SpreadPoints(SlotDepth, 41);
  SpreadPoints(SlotTwist, 41);
  LastShapingCurve.set(static_cast<int16_t>(code - 7));
  platform::Canvas canvas(780, 300);
  OpenMouldShapeEditor(&canvas, {0, 0, 779, 282}, {0, 283, 779, 299});
  ShapeEd.useUpdateFlags = state.range(1) != 0;
  if (!state.range(2)) ShapeEd.canvas = nullptr;
  SelectedPt = 20;
  IntPoint at;
  WorldToScreen(&ShapeEd.graph, EditedProfile->points[19], at);
  ShapeMouseDown(at);
  int step = 0;
  for (auto _ : state) {
    int dy = (step++ % 10) - 5;
    ShapeMouseMove(IntPoint{at.x, at.y + dy});
  }
  ShapeMouseUp(at);
  CloseMouldShapeEditor(false);
  Report(state);
}

// The two columns of a drag step (canvas left out) in one process, in turns of 64 steps
// each: "ratio" is the time of recomputing everything over that with the update flags.
void BM_ShapeDragRatio(benchmark::State& state) {
  int code = static_cast<int>(state.range(0));
  DefaultSail(state.range(1) != 0);
  SpreadPoints(SlotDepth, 41);
  SpreadPoints(SlotTwist, 41);
  LastShapingCurve.set(static_cast<int16_t>(code - 7));
  platform::Canvas canvas(780, 300);
  OpenMouldShapeEditor(&canvas, {0, 0, 779, 282}, {0, 283, 779, 299});
  ShapeEd.canvas = nullptr;
  SelectedPt = 20;
  IntPoint at;
  WorldToScreen(&ShapeEd.graph, EditedProfile->points[19], at);
  ShapeMouseDown(at);
  using Clock = std::chrono::steady_clock;
  Clock::duration arm[2] = {};
  int step = 0;
  constexpr int Turn = 64;
  for (auto _ : state) {
    for (int flags : {1, 0}) {
      ShapeEd.useUpdateFlags = flags != 0;
      Clock::time_point start = Clock::now();
      for (int k = 0; k < Turn; ++k) {
        int dy = (step++ % 10) - 5;
        ShapeMouseMove(IntPoint{at.x, at.y + dy});
      }
      arm[flags] += Clock::now() - start;
    }
    // Everything was just recomputed: nothing is due when the flags take over again.
    ShapeEd.samples.update = 0;
  }
  ShapeMouseUp(at);
  CloseMouldShapeEditor(false);
  double steps = double(state.iterations()) * Turn;
  auto us = [&](int flags) {
    return std::chrono::duration<double, std::micro>(arm[flags]).count();
  };
  state.counters["flags_us"] = us(1) / steps;
  state.counters["all_us"] = us(0) / steps;
  state.counters["ratio"] = us(1) > 0 ? us(0) / us(1) : 0;
  Report(state);
}

void BM_ChordShowAll(benchmark::State& state) {
  DefaultMain();
  for (auto _ : state) {
    ChordPicture now;
    DrawChordPicture(now, 0.5, 40, false);
    benchmark::DoNotOptimize(now.section[0]);
    for (int i = 0; i < 6; ++i) {
      ChordPicture c;
      DrawChordPicture(c, i * 0.2, 20, true);
      benchmark::DoNotOptimize(c.section[0]);
    }
  }
  Report(state);
}

void NewSpinnakerFitted() {
  KillSpinSplines();
  NewSpinnaker();
  PrepareSpinSplines();
  ScaleSpinnaker();
}

void BM_SpinShapeDragStep(benchmark::State& state) {
  NewSpinnakerFitted();
  LastShapingCurve.set(0);
  platform::Canvas canvas(780, 300);
  OpenSpinShapeEditor(&canvas, {1, 1, 778, 281}, {1, 282, 778, 298});
  SelectedPt = 2;
  IntPoint at;
  WorldToScreen(&SpinShapeEd.graph, EditedProfile->points[1], at);
  ShapeGraphMouseDown(at);
  int step = 0;
  for (auto _ : state) {
    int dy = (step++ % 10) - 5;
    ShapeGraphMouseMove(IntPoint{at.x, at.y + dy});
  }
  ShapeGraphMouseUp(at);
  CloseSpinShapeEditor(false);
  Report(state);
}

// From the mid section's own radii to a depth 0.03 away, each time.
void BM_SpinChordDepthFit(benchmark::State& state) {
  NewSpinnakerFitted();
  const double turn = ChordTurnAngle(ChordMid);
  const double target = ChordSectionDepth(Spinnaker.midShape, turn) + 0.03;
  for (auto _ : state) {
    ChordShape s = Spinnaker.midShape;
    benchmark::DoNotOptimize(FitChordDepth(s, turn, target));
    benchmark::DoNotOptimize(s.R2);
  }
  Report(state);
}

BENCHMARK(BM_ShapeDragStep)
    ->ArgNames({"code", "flags", "drawn", "jib"})
    ->ArgsProduct({{7, 9}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeDragRatio)
    ->ArgNames({"code", "jib"})
    ->ArgsProduct({{7, 9}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChordShowAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpinShapeDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpinChordDepthFit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv);
}
