// The step of a designed layout into the nest, with the marks it carries: on a 60-panel
// layout with 14 eyelet and mark lines and 5 battens, the lines placed and marked, the
// batten lines marked and the nest list made from the panels, against reading the same nest
// back from its plot file. Each case reports the peak resident memory.
// The finish line: the conversion takes less time than the read.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/DesignPanelsBench.h"
#include "bench/OffscreenMain.h"
#include "bench/SailSet.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "layout/EyeletMarks.h"
#include "panels/Envelopes.h"
#include "panels/RWPanel.h"
#include "platform/ui/Form.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

constexpr int LineCount = 14;
constexpr int BattenCount = 5;

struct Scene {
  sailtest::CylinderModel model{3000, 12000};
  DesignModel* old = nullptr;
  SailRec saved = Sail;
  Scene() {
    old = BindDesignModel(&model);
    benchdesign::SixtyPanels();
    GetSurfaceLine(21, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
    GetSurfaceLine(21, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
    GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
    // Each line repeats its end; the edges keep one of it.
    for (InterfaceCurve* c : {&Layout.luffCurve, &Layout.leechCurve, &Layout.footCurve})
      --c->points.count;
    // Reef rows and single eyelets up the sail, two-ply lines plotted down to the foot.
    EyeletLines.count = LineCount;
    for (int i = 0; i < LineCount; ++i) {
      EyeletLine& line = EyeletLines.lines[i];
      InitEyeletLine(line);
      line.kind = static_cast<uint16_t>(i % 3);
      line.luffPos = line.leechPos = 0.05 + 0.9 * i / LineCount;
      line.curve = i % 2 ? 0.05 : 0;
      line.number = 8;
      line.lineOption = 1;
    }
    Sail.battenCount = BattenCount;
    for (int k = 1; k <= BattenCount; ++k) {
      BattenRec& b = Sail.battens[k];
      b = BattenRec{};
      b.luffPos = double(k) / (BattenCount + 1);
      b.fullLength = k % 2;
      b.length = 1500;
      GetSurfacePoint(b.leechPoint, 1, b.luffPos);
    }
  }
  ~Scene() {
    FreeAllEyeletPoints(EyeletLines);
    EyeletLines.count = 0;
    KillPanelList(NestList);
    DisposeAllPanels();
    Sail = saved;
    BindDesignModel(old);
  }
};

void IntoTheNest() {
  DeletePanelMarks(AllMarkKinds);
  FreeAllEyeletPoints(EyeletLines);
  BuildEyeletLines(EyeletLines);
  AddEyeletMarks(EyeletLines);
  AddBattenMarks();
  MakeNestList(false, false, 1);
}

int NestCurves() {
  int n = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    for (Curve* c = p->firstCurve; c; c = c->next)
      ++n;
  return n;
}

void BM_LayoutIntoTheNest(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    IntoTheNest();
  state.counters["curves"] = NestCurves();
  benchdesign::ReportPeak(state);
}

// The nest list alone, from panels already marked.
void BM_NestListOfMarkedPanels(benchmark::State& state) {
  Scene scene;
  IntoTheNest();
  for (auto _ : state)
    MakeNestList(false, false, 1);
  state.counters["curves"] = NestCurves();
  benchdesign::ReportPeak(state);
}

void BM_ReadTheNestFromItsPlotFile(benchmark::State& state) {
  Scene scene;
  IntoTheNest();
  const int curves = NestCurves();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("eyeletnest-" + std::to_string(::getpid()) + ".PLT"))
                               .string();
  if (!RewriteFileChecked(path, false)) {
    state.SkipWithError("the plot file could not be written");
    return;
  }
  WriteNestingFile();
  CloseBinFile();
  for (auto _ : state)
    if (!OpenNestingFile(path, true)) state.SkipWithError("the plot file could not be read");
  std::filesystem::remove(path);
  state.counters["curves"] = curves;
  benchdesign::ReportPeak(state);
}

BENCHMARK(BM_LayoutIntoTheNest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestListOfMarkedPanels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTheNestFromItsPlotFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailLayoutSet);
}
