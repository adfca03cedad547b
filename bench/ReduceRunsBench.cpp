// Point-run reduction on long runs, straight and curved. Read the ratios between sizes (the
// fitted complexity): the reduction should grow no faster than n log n, while the chord test
// taken literally, point by point, grows with the square of a straight run's length.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "panels/ReduceRuns.h"

namespace {

// Digitiser-like jitter of a hundredth of a millimetre, the same on every run.
double Jitter(int64_t i) {
  return 0.01 * std::sin(static_cast<double>(i) * 12.9898);
}

std::vector<RunEntry> StraightRun(int64_t n) {
  std::vector<RunEntry> run(n);
  for (int64_t i = 0; i < n; ++i)
    run[i].point = {0.05 * i, Jitter(i)};
  return run;
}

// A wave of 500 mm wavelength and 50 mm amplitude, sampled every 0.05 mm along x.
std::vector<RunEntry> CurvedRun(int64_t n) {
  std::vector<RunEntry> run(n);
  for (int64_t i = 0; i < n; ++i) {
    double x = 0.05 * i;
    run[i].point = {x, 50 * std::sin(x * 2 * 3.14159265358979 / 500) + Jitter(i)};
  }
  return run;
}

void Reduce(benchmark::State& state, std::vector<RunEntry> (*make)(int64_t)) {
  const auto input = make(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto run = input;
    state.ResumeTiming();
    double deviation = 0;
    bool closed = false;
    bool reduced = ReducePointRun(run, deviation, closed, 0.5, 2, 500, 20, 60, 0.1, 10);
    benchmark::DoNotOptimize(reduced);
    benchmark::DoNotOptimize(run.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReducePointRunStraight(benchmark::State& state) {
  Reduce(state, StraightRun);
}
void BM_ReducePointRunCurved(benchmark::State& state) {
  Reduce(state, CurvedRun);
}

// The baseline: every candidate chord checked against every point it passes.
void BM_LiteralThinningStraight(benchmark::State& state) {
  const auto run = StraightRun(state.range(0));
  const double tol2 = 0.01;
  for (auto _ : state) {
    size_t kept = 1;
    size_t b = 0;
    while (b + 1 < run.size()) {
      size_t n = b + 1;
      while (n + 1 < run.size()) {
        const Point2D& pb = run[b].point;
        const Point2D& pn = run[n + 1].point;
        double ux = pn.x - pb.x, uy = pn.y - pb.y, l2 = ux * ux + uy * uy;
        bool holds = true;
        for (size_t a = b + 1; a <= n && holds; ++a) {
          double vx = run[a].point.x - pb.x, vy = run[a].point.y - pb.y;
          double t = (vx * ux + vy * uy) / l2;
          double dx = vx - t * ux, dy = vy - t * uy;
          holds = t >= -0.01 && t <= 1.01 && dx * dx + dy * dy <= tol2;
        }
        if (!holds) break;
        ++n;
      }
      ++kept;
      b = n;
    }
    benchmark::DoNotOptimize(kept);
  }
  state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ReducePointRunStraight)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_ReducePointRunCurved)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_LiteralThinningStraight)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

BENCHMARK_MAIN();
