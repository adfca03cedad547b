// Filling a view's display list point by point, against a list made at its full size in
// the same run: the growing list must stay linear in its length up to its 10^6-item limit
// (the reported complexity and the grown/presized ratio per size show it).
#include <benchmark/benchmark.h>

#include "core/View.h"

namespace {

void Fill(ViewRec& view, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i);
    AddDisplayPoint(&view, Point2D{t, 0.001 * t * (i % 7)}, i % 50 != 0);
  }
}

void Run(benchmark::State& state, bool presized) {
  int64_t n = state.range(0);
  ViewRec view;
  InitView(nullptr, view);
  for (auto _ : state) {
    NewDisplayList(&view, presized ? static_cast<int32_t>(n) : 0, true);
    Fill(view, n);
    ZoomToFit(&view, IntRect{0, 0, 1600, 1000});
    TransformDisplayList(&view);
    IntRect bounds;
    benchmark::DoNotOptimize(GetDisplayListBounds(&view, bounds));
    benchmark::DoNotOptimize(view.displayList->count);
    KillDisplayList(&view);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_DisplayListGrown(benchmark::State& state) {
  Run(state, false);
}
void BM_DisplayListPresized(benchmark::State& state) {
  Run(state, true);
}

} // namespace

BENCHMARK(BM_DisplayListGrown)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_DisplayListPresized)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
