// The surface evaluations of the sail model and the recomputation of its plan, per sail
// type: the base the layout engine's benchmark is read against (it evaluates the surface
// through the same routines). Beside them the spinnaker's fit of its luff and its surface
// point over the render grid, read against the sail's. Each figure carries the peak resident
// memory of the run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "bench/OffscreenMain.h"
#include "core/PrefData.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "spinnaker/SpinModel.h"

namespace {

const char* const Extensions[] = {".JIB", ".MAN", ".GEN", ".GAF"};

// The default sail as a sail of the type; the gaff with dimensions that close.
void MakeSail(int type, bool lpMode = false, bool recalc = true) {
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  SailFileName = std::string("untitled") + Extensions[type];
  Sail.sailType = static_cast<uint8_t>(type);
  if (type == SailTypeMain || type == SailTypeGaff) Sail.modeFlag = 0;
  if (type == SailTypeMain) {
    Sail.clewUpMode = 0;
    Sail.luffLength = 12000;
    Sail.dims[2] = 12300;
  }
  if (type == SailTypeGaff) {
    Sail.clewUpMode = 0;
    Sail.luffLength = 6000;
    Sail.dims[4] = 3000;
    Sail.dims[5] = 7400;
    Sail.dims[2] = 6300;
  }
  if (type == SailTypeGennaker) {
    Sail.clewUpMode = 0;
    Sail.dims[0] = 5500;
    Sail.dims[2] = 9800;
  }
  if (lpMode) {
    Sail.modeFlag = 1;
    Sail.clewUpMode = 0;
    Sail.dims[1] = 3600;
  }
  PrepareSailModel();
  if (recalc) RecalcSailShape();
}

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

// 21 x 21 points over the sail, one section per point as GetSurfacePoint does.
void BM_SurfacePoint(benchmark::State& state) {
  MakeSail(static_cast<int>(state.range(0)));
  Point3D p;
  for (auto _ : state) {
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j) {
        GetSailSurfacePoint(p, i / 20.0, j / 20.0);
        benchmark::DoNotOptimize(p);
      }
  }
  state.SetItemsProcessed(state.iterations() * 21 * 21);
  ReportPeak(state);
}

// The (u, v) of 9 x 9 surface points from the middle of the sail.
void BM_FindSailUV(benchmark::State& state) {
  MakeSail(static_cast<int>(state.range(0)));
  Point2D targets[81];
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      Point3D p;
      GetSailSurfacePoint(p, 0.1 + 0.1 * i, 0.1 + 0.1 * j);
      targets[9 * i + j] = {p.x, p.y};
    }
  for (auto _ : state) {
    for (const Point2D& t : targets) {
      double u, v;
      FindSailUV(false, u, v, t.x, t.y, 0.5, 0.5);
      benchmark::DoNotOptimize(u);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * 81);
  ReportPeak(state);
}

// From the entered dimensions of a fresh sail, each search run to its end; 4 is the jib in
// LP mode.
void BM_RecalcSailShape(benchmark::State& state) {
  int type = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    MakeSail(type == 4 ? SailTypeJib : type, type == 4, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(RecalcSailShape());
  }
  ReportPeak(state);
}

// The spinnaker's render grid: 45 columns across the half, 65 rows from foot to head.
void BM_SpinSurfacePoint(benchmark::State& state) {
  KillSpinSplines();
  NewSpinnaker();
  PrepareSpinSplines();
  ScaleSpinnaker();
  Point3D p;
  for (auto _ : state) {
    for (int r = 0; r <= 64; ++r)
      for (int c = 0; c <= 44; ++c) {
        SpinSurfacePoint(p, c / 44.0, r / 64.0);
        benchmark::DoNotOptimize(p);
      }
  }
  state.SetItemsProcessed(state.iterations() * 65 * 45);
  ReportPeak(state);
}

// The whole rescale that follows a Dimensions OK: 0 from a new spinnaker's guessed heights,
// 1 after the luff changed by 500 mm (from the last fit's heights, as the dialog leaves
// them), 2 the same with the lower girth, whose fits alternate until they settle.
void BM_ScaleSpinnaker(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  KillSpinSplines();
  NewSpinnaker();
  PrepareSpinSplines();
  Spinnaker.UseLowerGirth = mode == 2 ? 1 : 0;
  Spinnaker.LowerGirth = 6400;
  ScaleSpinnaker();
  bool longer = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (mode == 0) {
      KillSpinSplines();
      NewSpinnaker();
      PrepareSpinSplines();
    } else {
      longer = !longer;
      Spinnaker.Luff = longer ? 9500 : 9000;
    }
    state.ResumeTiming();
    ScaleSpinnaker();
    benchmark::DoNotOptimize(SpinState.headError);
  }
  ReportPeak(state);
}

BENCHMARK(BM_SurfacePoint)->ArgName("type")->Arg(SailTypeJib)->Arg(SailTypeMain)->Arg(SailTypeGaff);
BENCHMARK(BM_FindSailUV)->ArgName("type")->Arg(SailTypeJib)->Arg(SailTypeMain)->Arg(SailTypeGaff);
BENCHMARK(BM_RecalcSailShape)->ArgName("type")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinSurfacePoint);
BENCHMARK(BM_ScaleSpinnaker)->ArgName("case")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv);
}
