// The work of one change in the Patches window on a 60-panel layout: the marks of every ply
// (4 corners x 7 plies, each a 50-point line cut against every panel) and the outlines of
// every ply with the fan pieces of all of them. Each case reports the peak resident memory.
// The finish line: one change's work (the marks and the outlines together) within one
// 60 Hz frame, 16.7 ms, in the Release build. The spinnaker's change beside it: its fan-cut
// layout with seven fan plies at the clew and the head, the clew's marks copied to the other
// half and the head's laid across both halves, within the same frame.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "bench/DesignSailSet.h"
#include "bench/OffscreenMain.h"
#include "bench/SpinFanLayout.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "design/patches/Patches.h"
#include "design/tests/PatchTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/tests/PanelLineOracle.h"
#include "panels/Envelopes.h"
#include "platform/ui/Form.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

// A quarter cylinder with a gaff, so that all four corners carry plies.
class GaffCylinder : public sailtest::CylinderModel {
public:
  GaffCylinder() : CylinderModel(3000, 12000) {}
  bool Gaff() override { return true; }
  double GaffCornerV() override { return 0.85; }
};

struct Scene {
  GaffCylinder model;
  DesignModel* old = nullptr;
  Scene() {
    old = BindDesignModel(&model);
    layouttest::BandLayout(60, 11);
    patchtest::SailEdges(41);
    NewPatches();
    for (auto& r : Patches.records) {
      r->plyCount = MaxPlies;
      r->controlCount = 3;
      r->firstSize = r->secondSize = 0.2;
      for (int k = 1; k <= MaxPlies; ++k)
        r->ply[k].kind = FanPly;
    }
  }
  ~Scene() {
    FreePatches();
    DisposeAllPanels();
    BindDesignModel(old);
  }
};

int AllOutlines() {
  int pieces = 0;
  for (auto& r : Patches.records) {
    PlyOutline base;
    for (int k = 1; k <= r->plyCount; ++k) {
      Panel2D* panel = NewPanel2D();
      PlyOutline made;
      double c = 0, s = 0;
      if (MakePatchPly(r.get(), panel, k - 1, k > 1 ? &base : nullptr, nullptr, made, c, s,
                       r->plyScale[k]))
        ++pieces;
      if (k == 1) base = made;
      KillPanelPtr(panel);
    }
  }
  return pieces;
}

int CountMarks() {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (PanelMark* m = p->marks; m; m = m->next)
      n += m->kind == 10 || m->kind == 11;
  return n;
}

void BM_MarkAllPatchPlies(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    MarkAllPatchPlies();
  state.counters["marks"] = CountMarks();
  ReportPeak(state);
}

void BM_MakePatchPlies(benchmark::State& state) {
  Scene scene;
  int plies = 0;
  for (auto _ : state)
    plies = AllOutlines();
  state.counters["plies"] = plies;
  ReportPeak(state);
}

void BM_OneChange(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    MarkAllPatchPlies();
    benchmark::DoNotOptimize(AllOutlines());
  }
  ReportPeak(state);
}

// The spinnaker's clew and head patches, the plies as the sail's case has them.
void BM_SpinOneChange(benchmark::State& state) {
  benchspin::SpinFanLayout spinnaker;
  NewPatches();
  RebuildPatches();
  for (PatchRec* r : {Patches.Clew(), Patches.Head()}) {
    r->plyCount = MaxPlies;
    r->firstSize = r->secondSize = 0.2;
    for (int k = 1; k <= MaxPlies; ++k)
      r->ply[k].kind = FanPly;
  }
  ConstrainPatches();
  int plies = 0;
  for (auto _ : state) {
    MarkAllPatchPlies();
    plies = AllOutlines();
  }
  state.counters["marks"] = CountMarks();
  state.counters["plies"] = plies;
  FreePatches();
  ReportPeak(state);
}

BENCHMARK(BM_MarkAllPatchPlies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePatchPlies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinOneChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailSet);
}
