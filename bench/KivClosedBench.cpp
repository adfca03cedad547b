// Tracing closed shapes out of loose curves on tangles of 1k, 10k and 50k segments, with
// the time and the peak of the tracing's own memory per segment. Read the fitted complexity
// and the ratios between sizes: on shapes whose corners join a bounded number of curves the
// tracing must stay within n log n, both for many small shapes and for one shape of all n
// segments. Copying the same curves is the linear baseline of the run. BM_TraceGrowth fits
// the exponent of the time over seven doublings of the segments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench/Growth.h"
#include "core/Contours.h"

namespace {

// Live and peak bytes of operator new, so that the tracing's working memory can be read
// apart from the curves it is given.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

} // namespace

// The address sanitizer keeps its own allocator; there the peak is not counted.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
  void* p = std::malloc(size + sizeof(std::max_align_t));
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  int64_t live = liveBytes += static_cast<int64_t>(size);
  int64_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - sizeof(std::max_align_t);
  liveBytes -= static_cast<int64_t>(*static_cast<std::size_t*>(block));
  std::free(block);
}

void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  operator delete(p);
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}
#endif

namespace {

Curve* Segment(const Point2D& a, const Point2D& b) {
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 0, 2, 0, 0, 0, nullptr);
  AddPtToLineCurve(c->line, a, true);
  AddPtToLineCurve(c->line, b, true);
  return c;
}

Curve* Chain(std::vector<Curve*>& curves, std::mt19937& rng) {
  std::shuffle(curves.begin(), curves.end(), rng);
  Curve* last = nullptr;
  for (Curve* c : curves) {
    if (rng() % 2) ReversePointOrder(c, false);
    c->prev = last;
    if (last) last->next = c;
    last = c;
  }
  return curves.front();
}

// Hexagons of six segments side by side, apart from each other.
Curve* ManyShapes(int64_t n, std::mt19937& rng) {
  std::vector<Curve*> curves;
  int64_t shapes = n / 6;
  int64_t perRow = static_cast<int64_t>(std::sqrt(static_cast<double>(shapes))) + 1;
  for (int64_t k = 0; k < shapes; ++k) {
    Point2D centre{30.0 * (k % perRow), 30.0 * (k / perRow)};
    for (int i = 0; i < 6; ++i) {
      double a = i * M_PI / 3, b = (i + 1) * M_PI / 3;
      curves.push_back(Segment({centre.x + 10 * std::cos(a), centre.y + 10 * std::sin(a)},
                               {centre.x + 10 * std::cos(b), centre.y + 10 * std::sin(b)}));
    }
  }
  return Chain(curves, rng);
}

// One wavy circle of n segments.
Curve* OneShape(int64_t n, std::mt19937& rng) {
  std::vector<Curve*> curves;
  auto at = [n](int64_t i) {
    double a = 2 * M_PI * static_cast<double>(i % n) / static_cast<double>(n);
    double r = 10000 + 500 * std::sin(37 * a);
    return Point2D{r * std::cos(a), r * std::sin(a)};
  };
  for (int64_t i = 0; i < n; ++i)
    curves.push_back(Segment(at(i), at(i + 1)));
  return Chain(curves, rng);
}

template <Curve* (*Make)(int64_t, std::mt19937&)> void BM_Trace(benchmark::State& state) {
  int64_t n = state.range(0);
  std::mt19937 rng(1);
  Curve* input = Make(n, rng);
  int64_t peak = 0;
  int64_t shapeCount = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Curve* curves = DuplicateCurveList(input, nullptr);
    int64_t before = liveBytes.load();
    peakBytes = before;
    state.ResumeTiming();
    ClosedShape* shapes = nullptr;
    Curve* target = nullptr;
    int32_t counter = -1;
    kivClosed(curves, false, shapes, 0.1, target, counter);
    state.PauseTiming();
    peak = std::max(peak, peakBytes.load() - before);
    shapeCount = 0;
    for (ClosedShape* s = shapes; s; s = s->next)
      ++shapeCount;
    KillClosedShapeList(shapes);
    KillCurveList(target);
    state.ResumeTiming();
  }
  KillCurveList(input);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["shapes"] = static_cast<double>(shapeCount);
  state.counters["peak_bytes_per_segment"] = static_cast<double>(peak) / static_cast<double>(n);
}

void BM_CopyBaseline(benchmark::State& state) {
  int64_t n = state.range(0);
  std::mt19937 rng(1);
  Curve* input = ManyShapes(n, rng);
  for (auto _ : state) {
    Curve* copy = DuplicateCurveList(input, nullptr);
    benchmark::DoNotOptimize(copy);
    KillCurveList(copy);
  }
  KillCurveList(input);
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// The tracing's time over eight sizes from 1,000 segments, doubling (seven doublings): the
// median of three traces at each, the exponent fitted to all of them, and the exponent of
// the last doubling alone, where growth beyond n log n shows first. A quick run takes the
// two smallest sizes once.
template <Curve* (*Make)(int64_t, std::mt19937&)> void BM_TraceGrowth(benchmark::State& state) {
  const bool quick = std::getenv("LOFT_BENCH_QUICK") != nullptr;
  std::vector<double> sizes, ms;
  for (auto _ : state)
    for (int64_t n = 1000; n <= (quick ? 2000 : 128000); n *= 2) {
      std::mt19937 rng(1);
      Curve* input = Make(n, rng);
      std::vector<double> times;
      for (int r = 0; r < (quick ? 1 : 3); ++r) {
        Curve* curves = DuplicateCurveList(input, nullptr);
        ClosedShape* shapes = nullptr;
        Curve* target = nullptr;
        int32_t counter = -1;
        auto start = std::chrono::steady_clock::now();
        kivClosed(curves, false, shapes, 0.1, target, counter);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        KillClosedShapeList(shapes);
        KillCurveList(target);
      }
      KillCurveList(input);
      std::sort(times.begin(), times.end());
      sizes.push_back(static_cast<double>(n));
      ms.push_back(times[times.size() / 2]);
      state.counters["ms_" + std::to_string(n / 1000) + "k"] = ms.back();
    }
  state.counters["exponent"] = GrowthExponent(sizes, ms);
  const size_t k = sizes.size();
  state.counters["last_doubling_exponent"] =
      GrowthExponent({sizes[k - 2], sizes[k - 1]}, {ms[k - 2], ms[k - 1]});
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1000, 10000, 50000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

} // namespace

BENCHMARK(BM_CopyBaseline)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Trace, ManyShapes)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Trace, OneShape)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_TraceGrowth, ManyShapes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_TraceGrowth, OneShape)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
