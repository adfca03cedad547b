// Panel lines over layouts of growing size: a 40-point line across 60 cross-cut bands and a
// 400-point one across 200, cut with the grid walk and with the plain walk over every panel
// edge and line segment (and a selection sort). Each case reports the crossings it found,
// the time per crossing and the peak resident memory; the plain runs check that the two
// walks give the same items. The finish line: the grid walk's time per crossing
// in the large case at most twice that in the small one.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <vector>

#include "bench/OffscreenMain.h"
#include "bench/SailSet.h"
#include "core/PrefData.h"
#include "layout/PanelLines.h"
#include "layout/tests/PanelLineOracle.h"
#include "platform/ui/Form.h"
#include "sail/DesignModel.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

bool SameItems(const PanelLine& a, const PanelLine& b) {
  if (a.count() != b.count()) return false;
  for (int i = 1; i <= a.count(); ++i) {
    const PanelLineItem &x = a.item(i), &y = b.item(i);
    if (x.panel != y.panel || x.position != y.position || x.runLength != y.runLength ||
        x.point.x != y.point.x || x.point.y != y.point.y || x.point.z != y.point.z)
      return false;
  }
  return true;
}

// A sail 4 m wide and 12 m high on a cylinder of 3 m, cut into bands of 11 points a row.
void CutLine(benchmark::State& state, bool plain) {
  const int points = static_cast<int>(state.range(0));
  const int panels = static_cast<int>(state.range(1));
  sailtest::CylinderModel cylinder(3000, 12000);
  DesignModel* old = BindDesignModel(&cylinder);
  layouttest::BandLayout(panels, 11);
  Point3D leech;
  GetSurfacePoint(leech, 1, 0);
  const std::vector<Point2D> line = layouttest::ZigZag(points, leech.x, 12000);
  PanelLineOptions options;
  options.withInside = true;
  options.extendMore = true;
  PanelLine result, grid;
  CalcPanelLine(line.data(), points, FlatProjection{}, options, grid);
  for (auto _ : state) {
    if (plain)
      layouttest::PlainPanelLine(line.data(), points, FlatProjection{}, options, result);
    else
      CalcPanelLine(line.data(), points, FlatProjection{}, options, result);
    benchmark::DoNotOptimize(result.items.data());
  }
  if (!SameItems(result, grid)) state.SkipWithError("the two walks differ");
  state.counters["crossings"] = result.count();
  state.counters["per_crossing"] =
      benchmark::Counter(double(result.count()) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ReportPeak(state);
  DisposeAllPanels();
  BindDesignModel(old);
}

void BM_PanelLineGrid(benchmark::State& state) {
  CutLine(state, false);
}
void BM_PanelLinePlain(benchmark::State& state) {
  CutLine(state, true);
}

BENCHMARK(BM_PanelLineGrid)
    ->ArgNames({"points", "panels"})
    ->Args({40, 60})
    ->Args({400, 200})
    ->Unit(benchmark::kMillisecond);
// A quick run (the test script's once-through) leaves out the plain walk's large case, which
// alone takes half a minute; the oracle test holds the two walks together on every run.
void PlainSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"points", "panels"})->Args({40, 60});
  if (!std::getenv("LOFT_BENCH_QUICK")) b->Args({400, 200});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PanelLinePlain)->Apply(PlainSizes);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailLayoutSet);
}
