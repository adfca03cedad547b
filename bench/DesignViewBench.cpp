// The design view's work per picture: the render grid and its normals of the default sail,
// the normals of a 60-panel layout read off the grid against three fresh surface
// evaluations per row point, the CPU time of one 3-D render into the recorder while a
// rotation bar moves (finish line 8 ms, half a 60 Hz frame), and the 2-D redraw of the
// layout per scroll event. The spinnaker program's same two steps follow on its default
// spinnaker with the same 60 panels as half panels, so that both halves are drawn (finish
// line: within 2 times the sail's and within one 60 Hz frame); and the sail's and the tent's
// mould side by side (one rotation step rendered, one 2-D redraw per scroll event), the tent
// to stay within twice the sail's time and one 60 Hz frame. Each figure carries the peak
// resident memory of the run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "bench/DesignPanelsBench.h"
#include "bench/DesignSailSet.h"
#include "bench/OffscreenMain.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/CorvellViewProgram.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinModel.h"
#include "tent/TentModel.h"
#include "tent/TentViewProgram.h"

namespace {

using benchdesign::ReportPeak;
using benchdesign::SixtyPanels;

void StartView(platform::Canvas& window) {
  NewDefaultSail();
  PrepareSailModel();
  benchdesign::ShowDesignView(window);
}

void BM_RenderSurfaceAndNormals(benchmark::State& state) {
  platform::Canvas window(800, 600);
  StartView(window);
  for (auto _ : state) {
    View3D.vertexCount = 0;
    GetRenderSurface(); // ends with CalcSurfaceNormals
    benchmark::DoNotOptimize(View3D.grid.data());
  }
  state.counters["vertices"] = View3D.vertexCount;
  ReportPeak(state);
}

// The horizontal bar a step of 10 on, from its minimum again at its end.
void StepHorizontalBar() {
  ScrollBarState& bar = DesignView.hScroll;
  bar.Position = bar.Position >= bar.Max - bar.PageSize ? bar.Min : bar.Position + 10;
}

// Arg 0: three surface points per row point; 1: read off the render grid.
void BM_PanelNormals(benchmark::State& state) {
  platform::Canvas window(800, 600);
  StartView(window);
  SixtyPanels();
  GetRenderSurface();
  if (state.range(0) == 0) View3D.vertexCount = 0;
  for (auto _ : state) {
    CalcPanelNormals();
    benchmark::DoNotOptimize(PanelLayout.panels);
  }
  state.counters["panels"] = 60;
  ReportPeak(state);
  DisposeAllPanels();
}

// One rotation step of the view in render mode at a time: the bar moves, the scene is
// rendered into the recorder. The panels and the render surface are the caller's.
void RenderSteps(benchmark::State& state) {
  ShowPanelNumbers.set(1);
  GetRenderSurface();
  CalcPanelNormals();
  DesignView.current = static_cast<uint8_t>(state.range(0));
  GLRecorder gl(false);
  for (auto _ : state) {
    StepHorizontalBar();
    gl.Reset();
    RenderView3D(gl, true);
  }
  long vertices = 0;
  for (const GLRecordedPrimitive& p : gl.primitives)
    vertices += static_cast<long>(p.vertices.size());
  state.counters["vertices"] = static_cast<double>(vertices);
  ReportPeak(state);
}

// The 2-D redraw of the panels view per scroll event on the caller's window.
void RedrawSteps(benchmark::State& state) {
  DesignView.current = ViewPanels;
  PrepareView(true);
  int position = DesignView.tScroll.Min;
  for (auto _ : state) {
    position = position >= 0 ? DesignView.tScroll.Min : position + 10;
    // Scroll code 4: the thumb moved to the position.
    ScrollBarScroll(2, 4, position);
  }
  ReportPeak(state);
}

// One rotation step of the panels view in render mode: the bar moves, the scene is rendered
// into the recorder. Arg: the view (1 mould, 2 grid, 3 panels, 4 developed).
void BM_RenderStep(benchmark::State& state) {
  platform::Canvas window(800, 600);
  StartView(window);
  SixtyPanels();
  RenderSteps(state);
  DisposeAllPanels();
}

// The layout of the benchmark's argument: 60 panels (12 rows of 5) or 240 (24 rows of 10).
void ArgPanels(const benchmark::State& state) {
  if (state.range(0) == 240)
    benchdesign::GridPanels(24, 10);
  else
    SixtyPanels();
}

// The 2-D redraw of the panels view per scroll event on an 800 x 600 window.
void BM_Redraw2DPerScroll(benchmark::State& state) {
  platform::Canvas window(800, 600);
  StartView(window);
  ArgPanels(state);
  RedrawSteps(state);
  DisposeAllPanels();
}

// The spinnaker program's window record, its set of the variants table and its model bound
// with the default spinnaker fitted, for the life of a benchmark; the sail's after.
class CorvellView {
public:
  CorvellView() : shell_(CurrentDesignProgram()) {
    ProgramVariants set = InstalledVariants();
    FillCorvellLayoutVersions(set);
    old_ = InstallProgramVariants(set);
    model_ = BindDesignModel(&SpinnakerDesignModel());
    InstallCorvellWindow();
    KillSpinSplines();
    NewSpinnaker();
    PrepareSpinSplines();
    ScaleSpinnaker();
  }
  ~CorvellView() {
    DisposeAllPanels();
    InstallDesignProgram(shell_);
    BindDesignModel(model_);
    InstallProgramVariants(old_);
  }
  CorvellView(const CorvellView&) = delete;
  CorvellView& operator=(const CorvellView&) = delete;

private:
  DesignShell shell_;
  ProgramVariants old_;
  DesignModel* model_ = nullptr;
};

// The panels laid on the spinnaker's half, each drawn again mirrored.
void AsHalfPanels() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->kind = KindFanCut;
}

void BM_SpinRenderStep(benchmark::State& state) {
  CorvellView corvell;
  platform::Canvas window(800, 600);
  benchdesign::ShowDesignView(window);
  SixtyPanels();
  AsHalfPanels();
  RenderSteps(state);
}

void BM_SpinRedraw2DPerScroll(benchmark::State& state) {
  CorvellView corvell;
  platform::Canvas window(800, 600);
  benchdesign::ShowDesignView(window);
  ArgPanels(state);
  AsHalfPanels();
  RedrawSteps(state);
}

// The sail's (arg 0) or the tent's (1) program record and default design, shown.
void StartProgramView(platform::Canvas& window, bool tent) {
  if (tent) {
    InstallTentWindow();
    NewDefaultTent();
  } else {
    NewDefaultSail();
    PrepareSailModel();
  }
  benchdesign::ShowDesignView(window);
  DesignView.current = ViewMould;
}

// One rotation step of the mould in render mode: the bar moves, the scene is rendered into
// the recorder.
void BM_MouldRenderStep(benchmark::State& state) {
  platform::Canvas window(800, 600);
  StartProgramView(window, state.range(0) != 0);
  DesignView.renderMode = true;
  GetRenderSurface();
  GLRecorder gl(false);
  for (auto _ : state) {
    StepHorizontalBar();
    gl.Reset();
    RenderView3D(gl, true);
  }
  state.counters["vertices"] = View3D.vertexCount;
  ReportPeak(state);
  DesignView.renderMode = false;
  benchsail::InstallSailSet();
}

// The 2-D redraw of the mould per scroll event on an 800 x 600 window.
void BM_MouldRedraw2DPerScroll(benchmark::State& state) {
  platform::Canvas window(800, 600);
  StartProgramView(window, state.range(0) != 0);
  PrepareView(true);
  int position = DesignView.tScroll.Min;
  for (auto _ : state) {
    position = position >= 0 ? DesignView.tScroll.Min : position + 10;
    ScrollBarScroll(2, 4, position);
  }
  state.counters["items"] = DesignView.view.displayList ? DesignView.view.displayList->count : 0;
  ReportPeak(state);
  benchsail::InstallSailSet();
}

BENCHMARK(BM_RenderSurfaceAndNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelNormals)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStep)->ArgName("view")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw2DPerScroll)
    ->ArgName("panels")
    ->Arg(60)
    ->Arg(240)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinRenderStep)->ArgName("view")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinRedraw2DPerScroll)
    ->ArgName("panels")
    ->Arg(60)
    ->Arg(240)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouldRenderStep)->ArgName("tent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouldRedraw2DPerScroll)
    ->ArgName("tent")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, [] {
    benchsail::InstallSailSet();
    InitPanelLayout();
  });
}
