// Rebuilding the envelopes of a nest and checking it for overlaps, each against a linear
// baseline measured in the same run over the same panels: copying the nest (for the
// envelopes) and one pass over every envelope's points (for the overlap check). The
// vs_linear counter is the ratio; its growth from 200 to 3,000 panels shows how the
// overlap check's screening of the pairs scales, and pair_tests how many pairs came close
// enough to be tested.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "panels/Envelopes.h"
#include "panels/OverLap.h"

namespace {

// Outline 300 mm wide and 150 mm tall, 10 mm of seam all round: neighbours' seams 10 mm
// apart side by side, 30 mm (less the arch) one above the other.
constexpr double PitchX = 330, PitchY = 200;

// Sail-loft-like panels: three straight sides and an arched top, 10 mm seams, laid in
// rows across a 1 m fabric as close as a tight nest lays them: the seams of neighbours
// a few millimetres apart, so that every panel's reach meets its neighbours' and each such
// pair is tested, none overlapping.
void BuildNest(int n) {
  KillPanelList(NestList);
  FabricWidth.set(1000);
  PanelGap.set(10);
  for (int i = 0; i < n; ++i) {
    Panel2D* p = NewPanel2D();
    p->panelNumber = static_cast<uint16_t>(i + 1);
    p->origin = {20 + (i / 4) * PitchX, 20 + (i % 4) * PitchY};
    Curve* sides[4] = {
        NewStraightLineCurve({0, 0}, {300, 0}), NewStraightLineCurve({300, 0}, {300, 150}),
        NewBulgeCurve({300, 150}, {0, 150}, -0.1), NewStraightLineCurve({0, 150}, {0, 0})};
    Curve* head = sides[2];
    LineCurveToSplineCurve(head, sides[2], 0);
    FitSpline(sides[2]->spline);
    p->firstCurve = sides[0];
    for (int k = 0; k < 4; ++k) {
      sides[k]->setOuterSeam(10);
      if (k > 0) InsertCurveAfter(sides[k], sides[k - 1]);
    }
    AddPanelToList(p, false);
  }
}

template <class F> double SecondsPerCall(F f) {
  using Clock = std::chrono::steady_clock;
  int calls = 0;
  auto start = Clock::now();
  std::chrono::duration<double> spent{};
  do {
    f();
    ++calls;
    spent = Clock::now() - start;
  } while (spent.count() < 0.2);
  return spent.count() / calls;
}

void CopyNest() {
  Panel2D* copy = CopyPanelList(NestList, false);
  KillPanelList(copy);
}

double WalkEnvelopes() {
  double sum = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    for (const Curve* c = p->envelopeList; c; c = c->next)
      for (int32_t i = 0; i < c->line.count; ++i)
        sum += c->line.points[i].x;
  return sum;
}

void BM_UpdateAllPanelEnvelopes(benchmark::State& state) {
  BuildNest(static_cast<int>(state.range(0)));
  for (auto _ : state)
    UpdateAllPanelEnvelopes();
  double subject = SecondsPerCall(UpdateAllPanelEnvelopes);
  double baseline = SecondsPerCall(CopyNest);
  state.counters["vs_linear"] = subject / baseline;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  KillPanelList(NestList);
}

void BM_CheckPanelOverlaps(benchmark::State& state) {
  BuildNest(static_cast<int>(state.range(0)));
  UpdateAllPanelEnvelopes();
  // A nest that overlapped would stop at its first pair and show a message.
  for (Panel2D* p = NestList; p; p = p->next) {
    Panel2D* other = nullptr;
    if (FindOverlappingPanel(p, p->next, false, other)) {
      state.SkipWithError("the benchmark nest overlaps");
      return;
    }
  }
  size_t pairTests = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(CheckPanelOverlaps(pairTests));
  if (pairTests == 0) {
    state.SkipWithError("no two panels of the benchmark nest come close enough to be compared");
    return;
  }
  state.counters["pair_tests"] = static_cast<double>(pairTests);
  double subject = SecondsPerCall([] { benchmark::DoNotOptimize(CheckPanelOverlaps()); });
  double baseline = SecondsPerCall([] { benchmark::DoNotOptimize(WalkEnvelopes()); });
  state.counters["vs_linear"] = subject / baseline;
  state.SetComplexityN(state.range(0));
  KillPanelList(NestList);
}

} // namespace

BENCHMARK(BM_UpdateAllPanelEnvelopes)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckPanelOverlaps)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oAuto);

BENCHMARK_MAIN();
