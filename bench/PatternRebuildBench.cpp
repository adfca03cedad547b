// The pattern designer's rebuild after an edit, on sails of 5, 10, 20 and 40 stacked
// cross-cut panels: every strip is filled with 10 pieces, and 10 splits make 20 regions of
// 10 pieces each. `Rebuild` follows a split (the strips kept), `RebuildAll` an edit of the
// strips. Each case reports its pieces and the peak resident memory. The finish line: the
// 40-strip rebuild within one 60 Hz frame, 16.7 ms, in the Release build, and at most 9
// times the 5-strip one.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "bench/DesignSailSet.h"
#include "bench/OffscreenMain.h"
#include "core/PrefData.h"
#include "design/pattern/PatternEdit.h"
#include "platform/ui/Form.h"
#include "testing/PatternSail.h"

namespace {

constexpr double Width = 3000, Height = 1000;
constexpr int Splits = 10;
constexpr double PiecesPerRegion = 10;

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

int Pieces() {
  int n = 0;
  for (const PatternRegion* r = Pattern.regions; r; r = r->next)
    for (const PatternBoundary* p = r->pattern ? r->pattern->pieces : nullptr; p; p = p->next)
      ++n;
  return n;
}

struct Scene {
  explicit Scene(int strips) {
    testsupport::MakeStackedSail(strips, Width, Height);
    MakeStrips();
    FitStrips();
    int e = 0;
    std::vector<PatternRegion*> list;
    for (PatternRegion* r = Pattern.regions; r; r = r->next)
      list.push_back(r);
    for (PatternRegion* r : list) {
      int32_t corners[4];
      testsupport::StripCorners(++e, strips, corners);
      testsupport::FillWith(r, corners, PiecesPerRegion);
    }
    Rebuild();
    // Splits go round the strips; a strip split before is split again in its right half.
    for (int k = 0; k < Splits; ++k) {
      const int strip = k % strips;
      const int round = k / strips;
      PatternRegion* r = list[static_cast<size_t>(strip)];
      for (int i = 0; i < round; ++i)
        r = r->firstChild;
      const double x = Width * (round + 1) / (Splits / strips + 2.0);
      testsupport::SplitAcross(r, x, strip * Height, (strip + 1) * Height, PiecesPerRegion);
      Rebuild();
    }
  }
  ~Scene() {
    KillAllRegions();
    DisposeBoundary(Pattern.sailOutline);
    KillPanelList(Pattern.crossCutPanels);
    Pattern = PatternState{};
  }
};

void BM_Rebuild(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state)
    Rebuild();
  state.counters["regions"] = RegionCount();
  state.counters["pieces"] = Pieces();
  ReportPeak(state);
}

void BM_RebuildAll(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state)
    RebuildAll();
  state.counters["pieces"] = Pieces();
  ReportPeak(state);
}

BENCHMARK(BM_Rebuild)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAll)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailSet);
}
