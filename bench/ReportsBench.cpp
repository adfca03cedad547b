// The offsets report of a whole layout as Print > Offsets writes it: the spinnaker's default
// fan layout beside the sail program's report of the cross-cut jib, in the same run. Each
// layout is built once on its program's default design with every dialog answered OK; the
// figures are per report and per panel, the spinnaker's against the sail's, with the peak
// resident memory of the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/OffscreenMain.h"
#include "bench/SpinFanLayout.h"
#include "design/SailVersions.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/ui/Form.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t SailCrossCut = 1;

int CountPanels() {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++n;
  return n;
}

void FreeLayout() {
  DisposeAllPanels();
  FreePanelGroups();
  ClearInterfaces();
  Layout.layoutCode = NoLayoutCode;
}

// The least time of one report of the layout as it stands, over batches of ten for at least
// a fifth of a second: the machine's other work shows in the mean, hardly in the least.
double LeastReportSeconds() {
  double least = 1e9, spent = 0;
  while (spent < 0.2) {
    const auto start = Clock::now();
    for (int r = 0; r < 10; ++r)
      benchmark::DoNotOptimize(OffsetsReportLines("not named"));
    const std::chrono::duration<double> d = Clock::now() - start;
    least = std::min(least, d.count() / 10);
    spent += d.count();
  }
  return least;
}

// The sail program's report of its cross-cut jib.
double SailReportSeconds(int& panels, size_t& lines) {
  ProgramVariants set;
  FillSailVersions(set);
  const ProgramVariants old = InstallProgramVariants(set);
  layouttest::LayoutSailOfType(SailTypeJib);
  {
    layouttest::ScriptedDialogs dialogs;
    StartPanelLayout(SailCrossCut);
  }
  panels = CountPanels();
  lines = OffsetsReportLines("not named").size();
  const double seconds = LeastReportSeconds();
  FreeLayout();
  InstallProgramVariants(old);
  return seconds;
}

void BM_SpinOffsetsReport(benchmark::State& state) {
  int sailPanels = 0;
  size_t sailLines = 0;
  const double sail = SailReportSeconds(sailPanels, sailLines);
  benchspin::SpinFanLayout fan;
  const int panels = CountPanels();
  size_t lines = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::vector<std::string> report = OffsetsReportLines("not named");
    const std::chrono::duration<double> d = Clock::now() - start;
    seconds += d.count();
    lines = report.size();
    benchmark::DoNotOptimize(report);
  }
  const double perReport = seconds / static_cast<double>(state.iterations());
  const double least = LeastReportSeconds();
  state.counters["panels"] = panels;
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["us_per_panel"] = panels ? perReport / panels * 1e6 : 0;
  state.counters["sail_panels"] = sailPanels;
  state.counters["sail_lines"] = static_cast<double>(sailLines);
  state.counters["sail_us_per_panel"] = sailPanels ? sail / sailPanels * 1e6 : 0;
  // The goal: at most 2, per panel, the least times against each other.
  state.counters["over_sail_per_panel"] =
      sailPanels && panels && sail > 0 ? (least / panels) / (sail / sailPanels) : 0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

BENCHMARK(BM_SpinOffsetsReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv);
}
