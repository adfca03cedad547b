// The pattern's pieces into the nest: 200 pieces over 40 stacked cross-cut panels (each strip
// filled with 5 pieces), the nest made by `MakeNestFromPattern` against reading the same nest
// from its panel file, each iteration running both so that both meet the same load of the
// machine. The plain form, every cross-cut line tried against every piece, is measured the
// same way. The finish line: the nest made in less time than the read (x_read below 1), in
// the Release build, on the programs' allocator. Each case reports the peak resident memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/DesignSailSet.h"
#include "bench/OffscreenMain.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternNest.h"
#include "panels/RWPanel.h"
#include "platform/ui/Form.h"
#include "testing/PatternSail.h"

namespace {

constexpr int Strips = 40;
constexpr double PiecesPerStrip = 5;
constexpr double Width = 3000, Height = 1000, Seam = 20;

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

std::string NestPath() {
  static std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() / "pattern-nest-bench";
    std::filesystem::create_directories(dir);
    return (dir / "PATTERN.PLT").string();
  }();
  return path;
}

// The pattern, its nest and the nest's file, made once.
void Scene() {
  static bool made = [] {
    testsupport::MakeStackedSail(Strips, Width, Height);
    testsupport::AddStackedPanelCurves(Width, Height, Seam);
    MakeStrips();
    FitStrips();
    int e = 0;
    for (PatternRegion* r = Pattern.regions; r; r = r->next) {
      int32_t corners[4];
      testsupport::StripCorners(++e, Strips, corners);
      testsupport::FillWith(r, corners, PiecesPerStrip);
    }
    Rebuild();
    MakeNestFromPattern(nullptr, false);
    RewriteFileChecked(NestPath(), false);
    WriteNestingFile();
    CloseBinFile();
    return true;
  }();
  benchmark::DoNotOptimize(made);
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int NestCount() {
  int n = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    ++n;
  return n;
}

template <class F> void Measure(benchmark::State& state, F make) {
  Scene();
  double read = 0, work = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    OpenNestingFile(NestPath(), false);
    read += Since(start);
    start = std::chrono::steady_clock::now();
    make();
    work += Since(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_read"] = work / read;
  state.counters["make_ms"] = 1e3 * work / n;
  state.counters["read_ms"] = 1e3 * read / n;
  state.counters["panels"] = NestCount();
  ReportPeak(state);
}

void BM_MakeNestAgainstRead(benchmark::State& state) {
  Measure(state, [] { MakeNestFromPattern(nullptr, false); });
}

void BM_MakeNestByScanAgainstRead(benchmark::State& state) {
  Measure(state, [] { MakeNestFromPatternByScan(nullptr, false); });
}

BENCHMARK(BM_MakeNestAgainstRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeNestByScanAgainstRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  const int result = benchoffscreen::Run(argc, argv, benchsail::InstallSailSet);
  KillPanelList(NestList);
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(NestPath()).parent_path(), ec);
  return result;
}
