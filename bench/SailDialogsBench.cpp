// What the sail dialogs do while the user waits on them: one Enforce click of the IMS girth
// limits and one drag step of the batten editor (the roach point moved, the curve refitted,
// the battens and the roach graph drawn again on the off-screen sketch), on the default
// mainsail with five battens. Each is read as a ratio to RecalcSailShape of the same sail in
// the same run (counter per_recalc), beside the peak resident memory.
//
// Beside them the dorava program's steps that follow the mouse: one paint of the hypar
// dialog's sketch with its slowest relaxation, and one rotation step of the toolbox square
// over the rendered hypar. Each is read against the batten editor's drag step timed in the
// same run (per_sail_drag) and as a share of a 60 Hz frame (per_frame, 1 is the whole frame).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/DesignPanelsBench.h"
#include "bench/OffscreenMain.h"
#include "core/ControlPt.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"
#include "dorava/DoravaViewProgram.h"
#include "dorava/HyparDimDia.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/BattenEditor.h"
#include "sail/Battens.h"
#include "sail/IMSGirths.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

namespace {

using Clock = std::chrono::steady_clock;

// The default mainsail; with headClew its leech is entered as the head-clew length (the
// sail's corners are then searched), else as the boom droop the default sail starts with.
void DefaultMainWithBattens(bool headClew) {
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  SailFileName = "untitled.MAN";
  Sail.sailType = SailTypeMain;
  Sail.luffFactor = 1.0;
  Sail.modeFlag = 0;
  if (headClew) Sail.clewUpMode = 0;
  PrepareSailModel();
  RecalcSailShape();
  InstallBattens(5, false);
  RecalcSailShape();
  Layout.leechCurve.points.count = 0;
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double>& t) {
  std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
  return t[t.size() / 2];
}

// The median time of one RecalcSailShape of the sail as it stands (its searches start at
// their answers), and of one from the entered dimensions of a fresh sail (as after the
// dimensions dialog); the sail is left as it was built.
struct RecalcTimes {
  double again = 0;
  double fresh = 0;
};
RecalcTimes TimeRecalc(bool headClew) {
  std::vector<double> again, fresh;
  for (int i = 0; i < 31; ++i) {
    auto from = Clock::now();
    RecalcSailShape();
    again.push_back(Seconds(from));
  }
  for (int i = 0; i < 31; ++i) {
    DefaultMainWithBattens(headClew);
    Sail.needsRecalc = 1;
    Sail.clewPoint = {Sail.dims[0], 0};
    Sail.headPoint = {0, Sail.luffLength};
    auto from = Clock::now();
    RecalcSailShape();
    fresh.push_back(Seconds(from));
  }
  DefaultMainWithBattens(headClew);
  return {Median(again), Median(fresh)};
}

void Report(benchmark::State& state, double seconds, const RecalcTimes& recalc) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
  state.counters["recalc_us"] = recalc.again * 1e6;
  state.counters["fresh_recalc_us"] = recalc.fresh * 1e6;
  if (state.iterations() > 0 && recalc.again > 0 && recalc.fresh > 0) {
    double each = seconds / state.iterations();
    state.counters["per_recalc"] = each / recalc.again;
    state.counters["per_fresh_recalc"] = each / recalc.fresh;
  }
}

void BM_RecalcSailShape(benchmark::State& state) {
  DefaultMainWithBattens(state.range(0) != 0);
  RecalcTimes recalc = TimeRecalc(state.range(0) != 0);
  double total = 0;
  for (auto _ : state) {
    auto from = Clock::now();
    benchmark::DoNotOptimize(RecalcSailShape());
    total += Seconds(from);
  }
  Report(state, total, recalc);
}

// From the same roach each time, with the middle girth 20 mm over its desired maximum, so
// that the click takes its secant steps.
void BM_EnforceClick(benchmark::State& state) {
  DefaultMainWithBattens(state.range(0) != 0);
  RecalcTimes recalc = TimeRecalc(state.range(0) != 0);
  IMSGirthLines lines;
  MeasureIMSGirths(lines, Sail.imsGirthMode);
  for (int g = 0; g < IMSGirthCount; ++g)
    IMSGirthFactor(g) = 2.0;
  IMSGirthFactor(MGM) = (lines.leech[MGM].length - 20) / IMSGirthLimit(MGM);
  SplineRec saved;
  CopySpline(Sail.curves[SlotRoach], saved);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < saved.count; ++k)
      Sail.curves[SlotRoach].points[k] = saved.points[k];
    FitSpline(Sail.curves[SlotRoach]);
    Layout.leechCurve.points.count = 0;
    state.ResumeTiming();
    auto from = Clock::now();
    benchmark::DoNotOptimize(EnforceIMSGirths(lines));
    total += Seconds(from);
  }
  KillSpline(saved);
  Report(state, total, recalc);
}

// One measurement of the four girths, of which an Enforce click makes three or more.
void BM_MeasureGirths(benchmark::State& state) {
  DefaultMainWithBattens(state.range(0) != 0);
  RecalcTimes recalc = TimeRecalc(state.range(0) != 0);
  IMSGirthLines lines;
  double total = 0;
  for (auto _ : state) {
    Layout.leechCurve.points.count = 0;
    auto from = Clock::now();
    MeasureIMSGirths(lines, Sail.imsGirthMode);
    total += Seconds(from);
  }
  Report(state, total, recalc);
}

// The batten editor open on `canvas` with the middle batten's roach point held; returns
// where the mouse holds it.
IntPoint StartBattenDrag(platform::Canvas& canvas) {
  OpenBattenEditor(&canvas, {0, 0, canvas.Width() - 1, canvas.Height() - 1});
  PaintBattenEditor();
  IntPoint at;
  WorldToScreen(&BattenEd.roachView, Sail.curves[SlotRoach].points[3], at);
  BattenMouseDown(at, false);
  return at;
}

// The held point dragged to and fro across the leech, one mouse move a step.
void BattenDragStep(const IntPoint& at, int step) {
  BattenMouseMove(IntPoint{at.x + (step % 20) - 10, at.y});
}

void EndBattenDrag(const IntPoint& at) {
  BattenMouseUp(at);
  CloseBattenEditor(false);
}

void BM_DragStep(benchmark::State& state) {
  DefaultMainWithBattens(state.range(0) != 0);
  RecalcTimes recalc = TimeRecalc(state.range(0) != 0);
  platform::Canvas canvas(500, 580);
  IntPoint at = StartBattenDrag(canvas);
  double total = 0;
  int step = 0;
  for (auto _ : state) {
    auto from = Clock::now();
    BattenDragStep(at, step++);
    total += Seconds(from);
  }
  EndBattenDrag(at);
  Report(state, total, recalc);
}

// The median batten-editor drag step of the default mainsail with its boom droop, the baseline
// of the dorava figures.
double SailDragSeconds() {
  DefaultMainWithBattens(false);
  platform::Canvas canvas(500, 580);
  IntPoint at = StartBattenDrag(canvas);
  std::vector<double> t;
  for (int step = 0; step < 41; ++step) {
    auto from = Clock::now();
    BattenDragStep(at, step);
    t.push_back(Seconds(from));
  }
  EndBattenDrag(at);
  return Median(t);
}

void ReportAgainstSailDrag(benchmark::State& state, double seconds, double sailDrag) {
  benchdesign::ReportPeak(state);
  state.counters["sail_drag_us"] = sailDrag * 1e6;
  if (state.iterations() == 0) return;
  double each = seconds / state.iterations();
  if (sailDrag > 0) state.counters["per_sail_drag"] = each / sailDrag;
  state.counters["per_frame"] = each * 60;
}

// A link longer than the way to its corner's target never pulls tight, so each of the ten
// relaxation steps runs its 51 passes before the corners go back to the pole tops.
void BM_PaintHyparSlack(benchmark::State& state) {
  double sailDrag = SailDragSeconds();
  NewDefaultDorava();
  Dorava.poles[0].Link = 5000;
  platform::Canvas canvas(520, 300);
  OpenHyparSketch(Dorava, HyparLink, &canvas, {0, 0, 519, 299});
  HyparDia.valid = FitHypar(HyparDia.W, true);
  double total = 0;
  for (auto _ : state) {
    auto from = Clock::now();
    PaintHypar();
    total += Seconds(from);
  }
  state.counters["relaxed"] = HyparDia.valid ? 1 : 0;
  HyparDia.canvas = nullptr;
  ReportAgainstSailDrag(state, total, sailDrag);
}

// The toolbox square dragged to and fro in render mode over the hypar with its poles, in the
// dorava program's window: the bars follow the mouse and the view is rendered again into the
// recorder.
void BM_ToolboxDragStep(benchmark::State& state) {
  double sailDrag = SailDragSeconds();
  NewDefaultDorava();
  SetupShape(Dorava);
  ShowHyparPoles.set(1);
  DesignModel* bound = BindDesignModel(&DoravaDesignModel());
  const DesignShell keptShell = CurrentDesignProgram();
  InstallDoravaWindow();
  platform::Canvas window(800, 600);
  benchdesign::ShowDesignView(window);
  DesignView.renderMode = true;
  DesignView.current = ViewGrid;
  GLRecorder gl(false);
  DesignView.gl = &gl;
  DoravaGetRenderSurface();
  View3D.dragMode = 1;
  View3D.toolbox.Left = -1000;
  const IntRect& r = DesignView.drawRect;
  const int y = (r.Top + r.Bottom) / 2;
  double total = 0;
  int step = 0;
  for (auto _ : state) {
    const int x = r.Left + 100 + (step++ % 40) * (r.Right - r.Left - 200) / 40;
    auto from = Clock::now();
    gl.Reset();
    Shape1MouseMove(x, y);
    total += Seconds(from);
  }
  state.counters["vertices"] = View3D.vertexCount;
  state.counters["renders"] = DesignView.renderCount;
  View3D.dragMode = 0;
  DesignView.gl = nullptr;
  DesignView.visible = DesignView.ready = false;
  BindDesignModel(bound);
  InstallDesignProgram(keptShell);
  ReportAgainstSailDrag(state, total, sailDrag);
}

BENCHMARK(BM_RecalcSailShape)->ArgName("headClew")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureGirths)->ArgName("headClew")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnforceClick)->ArgName("headClew")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->ArgName("headClew")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintHyparSlack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolboxDragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv);
}
