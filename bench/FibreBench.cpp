// The fibre layout's OK and drag repaint on the default sail with a 60-panel layout: every
// path sampled at 60 points and cut against every panel for its marks, for a realistic layout
// (3 membranes x 2 sub-membranes x 10 paths; finish line 100 ms) and for the limits
// (10 x 10 x e1 paths; its time must grow linearly with e1, so e1 runs 100, 300 and 900);
// and one repaint of the window with "clip" per node-drag move (finish line 16.7 ms, one
// 60 Hz frame). Each figure carries the peak resident memory of the run.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/DesignPanelsBench.h"
#include "bench/DesignSailSet.h"
#include "bench/OffscreenMain.h"
#include "core/PrefData.h"
#include "design/fibre/FibreDialog.h"
#include "design/fibre/Membranes.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"

namespace {

using benchdesign::ReportPeak;
using benchdesign::SixtyPanels;

int64_t FibreMarkCount() {
  int64_t n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (PanelMark* m = p->marks; m; m = m->next)
      n += m->kind == FibreMarkStart || m->kind == FibreMarkContinue;
  return n;
}

void StartSail() {
  NewDefaultSail();
  PrepareSailModel();
  SixtyPanels();
  Membranes = MembraneLayout{};
  NewMembraneLayout(true);
  SetMembraneEnds(Membranes);
}

// The starting layout: three membranes of two sub-membranes of 10 paths each.
void BM_OkRealistic(benchmark::State& state) {
  StartSail();
  for (auto _ : state)
    LayMembraneMarks(Membranes);
  state.counters["paths"] = static_cast<double>(CountMembranePaths(Membranes));
  state.counters["marks"] = static_cast<double>(FibreMarkCount());
  ReportPeak(state);
  DisposeAllPanels();
}

// Ten membranes of ten sub-membranes of e1 paths each.
void BM_OkAtTheLimits(benchmark::State& state) {
  StartSail();
  while (Membranes.count < MaxMembranes)
    NewMembrane(Membranes, "more", static_cast<uint8_t>(Membranes.count % 3));
  SetMembraneEnds(Membranes);
  for (int32_t i = 0; i < Membranes.count; ++i) {
    MembraneRec& m = Membranes.membranes[i];
    // Ten sub-membranes between the two outer lines of the starting membrane.
    m.lines[MaxSubMembranes] = m.lines[m.subCount];
    for (int32_t k = 1; k < MaxSubMembranes; ++k) {
      const double f = static_cast<double>(k) / MaxSubMembranes;
      MembraneLine& line = m.lines[k];
      line = m.lines[0];
      line.startT += f * (m.lines[MaxSubMembranes].startT - line.startT);
      line.endT += f * (m.lines[MaxSubMembranes].endT - line.endT);
    }
    m.subCount = MaxSubMembranes;
    for (MembraneLine& line : m.lines)
      line.e1 = static_cast<int32_t>(state.range(0));
  }
  for (auto _ : state)
    LayMembraneMarks(Membranes);
  state.counters["paths"] = static_cast<double>(CountMembranePaths(Membranes));
  state.counters["marks"] = static_cast<double>(FibreMarkCount());
  ReportPeak(state);
  DeletePanelMarks(FibreMarkContinue);
  DeletePanelMarks(FibreMarkStart);
  DisposeAllPanels();
}

// One move of a node drag with "clip": the node moves, the window is drawn again.
void BM_DragRepaintClipped(benchmark::State& state) {
  StartSail();
  platform::Canvas canvas(800, 600);
  FibreWindow = FibreWindowState{};
  InitView(&canvas, FibreWindow.view);
  FibreWindow.drawRect = {0, 0, 800, 600};
  // The sail plan fitted into the window by its corners.
  const double foot = MembraneFootLength();
  Point3D head;
  GetSailSurfacePoint(head, 1, 1);
  const double scale = 560 / std::max(foot, head.y);
  FibreWindow.view.a11 = FibreWindow.view.a22 = scale;
  FibreWindow.view.originX = 20;
  FibreWindow.view.originY = 580;
  FibreWindow.visible = FibreWindow.painting = FibreWindow.nodesVisible = true;
  FibreWindow.clip = true;
  FibreWindow.multiple = true;
  MembraneLine& dragged = Membranes.membranes[0].lines[1];
  int step = 0;
  for (auto _ : state) {
    dragged.nodes[1].y = 0.01 * (step++ % 10);
    DrawFibreWindow(canvas);
  }
  ReportPeak(state);
  FibreWindow = FibreWindowState{};
  DisposeAllPanels();
}

BENCHMARK(BM_OkRealistic)->Unit(benchmark::kMillisecond);
// A quick run (the test script's once-through) takes only the smallest of the limit cases;
// the largest alone runs for some seconds.
void LimitSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("e1");
  for (int e1 : {100, 300, 900})
    if (e1 == 100 || !std::getenv("LOFT_BENCH_QUICK")) b->Arg(e1);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OkAtTheLimits)->Apply(LimitSizes);
BENCHMARK(BM_DragRepaintClipped)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailSet);
}
