// The plot job's phases to a device that does nothing: the nearest-next order of one frame
// (the index against the plain walk over the whole list for every run), the double-cut
// elimination on grids of touching rectangles (indexed against the plain walk), and a whole
// job of 500 panels over 10 frames with the share of each phase. Every case reports the
// peak resident memory of the process while it ran (peak_MB) and above what was resident
// before it (extra_MB). Read the ratios of one run. With LOFT_BENCH_QUICK set only the
// smallest case of each runs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Panel2D.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/Korvid.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotJob.h"
#include "plotting/PlotList.h"
#include "plotting/PlotOrder.h"

namespace {

bool Quick() {
  return std::getenv("LOFT_BENCH_QUICK") != nullptr;
}

double StatusMegabytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  return -1;
}

// The kernel's peak of resident memory is set back to what is resident now, so that each
// case reports its own peak.
double ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusMegabytes("VmRSS:");
}

void ReportPeak(benchmark::State& state, double before) {
  double peak = StatusMegabytes("VmHWM:");
  state.counters["peak_MB"] = peak;
  state.counters["extra_MB"] = peak - before;
}

// A device that takes every call and remembers only where the pen went.
Point2D NullPen;
const KorvidDevice& NullDevice() {
  static KorvidDevice d = [] {
    KorvidDevice n;
    n.open = [](double, double) { return true; };
    n.sendPoint = [](const Point2D& p, double) { NullPen = p; };
    n.sendArc = [](const Point2D& end, const Point2D&, uint8_t, double, double) { NullPen = end; };
    n.getPenLoc = [] { return NullPen; };
    return n;
  }();
  return d;
}

struct Setup {
  Setup() {
    for (int f = 1; f < KorvidFamilyCount; ++f)
      SetKorvidDevice(static_cast<KorvidFamily>(f), &NullDevice());
    SetCurrentMachine(MachineKind::StandardHp);
    XScale.set(1);
    YScale.set(1);
    OptimisePlotting.set(1);
    StartAtTableEnd.set(0);
    PlotIndividually.set(0);
    CentreOffset.set(0);
    MoveSpeed.set(300);
    PenSpeed.set(200);
    RotarySpeed.set(250);
    CutLineTool.set(1);
    KnifeActiveFlag.set(1);
  }
};
Setup TheSetup;

// A frame of runs: small polygons spread over a 10 m by 2 m frame, most drawable either way.
PlotItem* RandomRuns(int runs, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(0, 10000), y(0, 2000), d(-40, 40);
  PlotItem* head = nullptr;
  PlotItem** tail = &head;
  auto add = [&](uint8_t kind, Point2D p, uint8_t rule) {
    PlotItem* item = NewPlotItem(kind, p, p);
    item->directionRule = rule;
    *tail = item;
    tail = &item->next;
  };
  for (int r = 0; r < runs; ++r) {
    uint8_t rule = static_cast<uint8_t>(r % 5 == 0 ? 0 : r % 7 == 0 ? 1 : 2);
    Point2D p{x(rng), y(rng)};
    add(PlotKindMove, p, rule);
    for (int k = 0; k < 3; ++k) {
      p = {p.x + d(rng), p.y + d(rng)};
      add(PlotKindLine, p, rule);
    }
  }
  return head;
}

void Order(benchmark::State& state, uint8_t literal) {
  PlotListLiteralWalks = literal;
  EliminateDoubleCut.set(0);
  double before = ResetPeak();
  for (auto _ : state) {
    state.PauseTiming();
    PlotPenList = RandomRuns(static_cast<int>(state.range(0)), 7);
    state.ResumeTiming();
    SendPlotterPtr(0, 0, 0);
  }
  ReportPeak(state, before);
  PlotListLiteralWalks = 0;
  state.SetComplexityN(state.range(0));
}

void BM_OrderFrameIndexed(benchmark::State& state) {
  Order(state, 0);
}
void BM_OrderFrameLiteralWalk(benchmark::State& state) {
  Order(state, 1);
}

// Panels of 100 by 60 mm side by side in a grid, each cut as one run round its four sides:
// every inner side is cut twice unless the second is turned into a move.
PlotItem* RectangleGrid(int n) {
  PlotItem* head = nullptr;
  PlotItem** tail = &head;
  auto add = [&](uint8_t kind, Point2D p) {
    PlotItem* item = NewPlotItem(kind, p, p);
    *tail = item;
    tail = &item->next;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double x0 = 100.0 * i, y0 = 60.0 * j;
      add(PlotKindMove, {x0, y0});
      add(PlotKindLine, {x0 + 100, y0});
      add(PlotKindLine, {x0 + 100, y0 + 60});
      add(PlotKindLine, {x0, y0 + 60});
      add(PlotKindLine, {x0, y0});
    }
  return head;
}

void DoubleCut(benchmark::State& state, void (*eliminate)(PlotItem*)) {
  double before = ResetPeak();
  int64_t moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PlotItem* list = RectangleGrid(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    eliminate(list);
    state.PauseTiming();
    moves = 0;
    for (PlotItem* p = list; p; p = p->next)
      moves += p->kind == PlotKindMove;
    KillPlotList(list);
    state.ResumeTiming();
  }
  ReportPeak(state, before);
  state.counters["moves"] = static_cast<double>(moves);
  state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_DoubleCutIndexed(benchmark::State& state) {
  DoubleCut(state, EliminateDoubleCuttingIndexed);
}
void BM_DoubleCutLiteralWalk(benchmark::State& state) {
  DoubleCut(state, EliminateDoubleCuttingLiteral);
}

// ---- A whole job: 500 panels of four 200-point curves, 50 panels to each of 10 frames.

void AddCurve(Panel2D* panel, Curve*& prev, Point2D a, Point2D b, double bulge) {
  Curve* c = NewStraightLineCurve(a, b);
  c->isOutline = 1;
  c->line.count = 0;
  for (int k = 0; k < 200; ++k) {
    double t = k / 199.0;
    Point2D p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    double s = bulge * std::sin(t * 3.14159265358979);
    double len = std::hypot(b.x - a.x, b.y - a.y);
    p.x += s * (b.y - a.y) / len;
    p.y -= s * (b.x - a.x) / len;
    AddPtToLineCurve(c->line, p, true);
  }
  if (prev) {
    prev->next = c;
    c->prev = prev;
  } else {
    panel->envelopeList = c;
  }
  prev = c;
}

void MakeNest() {
  Panel2D** tail = &NestList;
  int number = 0;
  for (int frame = 0; frame < 10; ++frame)
    for (int i = 0; i < 50; ++i) {
      double x0 = frame * 10000.0 + (i % 10) * 980 + 20, y0 = (i / 10) * 380 + 20;
      double x1 = x0 + 900, y1 = y0 + 320;
      Panel2D* p = NewPanel2D();
      p->panelNumber = static_cast<uint16_t>(++number);
      p->box = {x0, y0, x1, y1};
      Curve* prev = nullptr;
      AddCurve(p, prev, {x0, y0}, {x1, y0}, 8);
      AddCurve(p, prev, {x1, y0}, {x1, y1}, 5);
      AddCurve(p, prev, {x1, y1}, {x0, y1}, 8);
      AddCurve(p, prev, {x0, y1}, {x0, y0}, 5);
      *tail = p;
      tail = &p->next;
    }
}

void JobSettings() {
  FabricWidth.set(2000);
  TableWidth.set(2500);
  TableLength.set(10000);
  FrameFactor.set(1);
  PenLift.set(0);
  EdgeShift.set(0);
  LMarkOption.set(0);
  PlotSectionLength.set(0);
  CompletePanelsOnly.set(0);
  FramingOption.set(0);
  PlotCutLines.set(1);
  PlotPlotLines.set(1);
  UsePenForKnife.set(0);
  ScreenPlotOnly.set(0);
  CheckMarks.set(0);
  NumberSeamedPanels.set(0);
  NumberUnseamedPanels.set(0);
  PlotTextFlag.set(0);
  PlotInternalLines.set(0);
  PlotSeamLines.set(0);
  EliminateDoubleCut.set(1);
}

void PrepareJob(PlotJob& job) {
  job.restoreFlag = 0;
  job.jobCode = 0;
  job.firstFrame = 1;
  job.lastFrame = 10;
  job.frameStart = 0;
  job.frameEnd = 100000;
  job.rangeEnd = 100000;
  job.backLines = 0;
  job.selectedOnly = 0;
  SetJobStateWord(0);
}

void BM_WholeJob(benchmark::State& state) {
  JobSettings();
  MakeNest();
  double before = ResetPeak();
  for (auto _ : state) {
    PrepareJob(ThePlotJob);
    PlotFrames(ThePlotJob);
    TakePlotEcho(); // the plot window's timer takes the echo as the job runs
  }
  ReportPeak(state, before);
  KillPanelList(NestList);
}

// The same job with the loop of the frames taken apart, to time each phase: opening the
// frames, laying the panels into the lists (curve preparation, clipping, items) and
// sending them (elimination, tidying, order, the device calls).
void BM_WholeJobPhases(benchmark::State& state) {
  JobSettings();
  MakeNest();
  using Clock = std::chrono::steady_clock;
  double begin = 0, layout = 0, send = 0;
  double before = ResetPeak();
  for (auto _ : state) {
    PlotJob& job = ThePlotJob;
    PrepareJob(job);
    StartNewPlotLists();
    OpenPlotJob();
    PlotFrameWindow.rangeEnd = job.rangeEnd;
    double frameStart = 0, frameEnd = GetFrameEnd(0);
    bool first = true;
    for (int32_t i = 1;; ++i) {
      auto t0 = Clock::now();
      bool go = BeginFrame(first, static_cast<int16_t>(i), job.frameName, frameStart, frameEnd);
      auto t1 = Clock::now();
      begin += std::chrono::duration<double>(t1 - t0).count();
      if (!go || i > job.lastFrame) break;
      uint8_t partly = 0;
      PlotFrameContents(job, frameEnd, 0, 0, partly, frameStart);
      auto t2 = Clock::now();
      SendPlotterPtr(0, 0, frameEnd - frameStart);
      auto t3 = Clock::now();
      TakePlotEcho();
      layout += std::chrono::duration<double>(t2 - t1).count();
      send += std::chrono::duration<double>(t3 - t2).count();
      frameStart = frameEnd;
      frameEnd = GetFrameEnd(frameStart);
      first = false;
    }
    ClosePlotJob();
  }
  ReportPeak(state, before);
  double total = begin + layout + send;
  state.counters["share_begin_frame"] = begin / total;
  state.counters["share_lay_out"] = layout / total;
  state.counters["share_send"] = send / total;
  KillPanelList(NestList);
}

// A device that keeps the plot thread waiting for its answer, as a slow table does: the
// wait must cost no processor time.
std::chrono::milliseconds SlowWait{1000};
void BM_SlowDeviceWait(benchmark::State& state) {
  KorvidDevice slow = NullDevice();
  slow.finishJob = [](int32_t&, Point2D&) {
    std::this_thread::sleep_for(SlowWait);
    return false;
  };
  const KorvidDevice* kept = SetKorvidDevice(KorvidFamily::StandardHp, &slow);
  double before = ResetPeak();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    PlotPenList = RandomRuns(100, 3);
    timespec c0, c1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    auto w0 = std::chrono::steady_clock::now();
    SendPlotterPtr(0, 0, 0);
    auto w1 = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    cpu += (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) * 1e-9;
    wall += std::chrono::duration<double>(w1 - w0).count();
  }
  ReportPeak(state, before);
  state.counters["cpu_s"] = cpu;
  state.counters["wall_s"] = wall;
  SetKorvidDevice(KorvidFamily::StandardHp, kept);
}

void OrderSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000);
  if (!Quick()) b->Arg(10000)->Arg(50000);
}
void GridSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10);
  if (!Quick()) b->Arg(30)->Arg(50)->Arg(70);
}

} // namespace

BENCHMARK(BM_OrderFrameIndexed)->Apply(OrderSizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrderFrameLiteralWalk)
    ->Apply(OrderSizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DoubleCutIndexed)->Apply(GridSizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DoubleCutLiteralWalk)->Apply(GridSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeJob)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeJobPhases)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SlowDeviceWait)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  // The wait is a minute; a quick run waits a second.
  SlowWait = std::chrono::milliseconds(Quick() ? 1000 : 60000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
