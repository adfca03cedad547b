// Separating loose curves into nest panels, straight from a generated curve list shaped as
// the DXF reader leaves a drawing of panels: panels side by side, each a closed outline of
// a bulged edge and three straight ones with its internal drawing (seams, a hole, an arc, a
// spline, a text), and some loose curves that belong to no panel. Measured on 1k, 10k and
// 35k panels with the peak resident memory that one run takes itself, in a child of its own.
// The separation must grow as n log n at most and stay a small multiple of copying the same
// curves, the linear baseline of the run.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"

namespace {

Curve* Line(std::initializer_list<Point2D> points) {
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 0, static_cast<int32_t>(points.size()), 1, 0, 0,
                         nullptr);
  for (const Point2D& p : points)
    AddPtToLineCurve(c->line, p, true);
  c->startPoint = c->line.points[0];
  c->endPoint = c->line.points[c->line.count - 1];
  return c;
}

Curve* Arc(const Point2D& a, const Point2D& m, const Point2D& b) {
  Curve* c = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 0, 0, 0, nullptr);
  for (const Point2D& p : {a, m, b})
    AddPtToLineCurve(c->spline, p, true);
  c->startPoint = a;
  c->endPoint = b;
  return c;
}

Curve* Circle(const Point2D& centre, double r) {
  Curve* c = newCurvePtr(CircleCurveType, 0, PenPlot, 0, 0, 0, 1.0, 0, nullptr);
  c->setRadius(r);
  c->startPoint = c->endPoint = centre;
  return c;
}

// The curves of `panels` panels in rows of 100, 600 apart, each new curve put in front as
// the DXF reader files them. An outline is four polyline edges of one segment a curve, the
// bulged one in 117 short segments; every tenth panel also has a seam that runs out over
// its edge and a loose line beside it.
Curve* Drawing(int64_t panels) {
  Curve* head = nullptr;
  auto add = [&](Curve* c) {
    c->prev = nullptr;
    c->next = head;
    if (head) head->prev = c;
    head = c;
  };
  // The edge from (0, 0) to (500, 0) bulged by -0.1: sagging 25 below its chord.
  constexpr int Segments = 117;
  const double radius = 1262.5, half = std::asin(250 / radius);
  for (int64_t k = 0; k < panels; ++k) {
    double x = 600.0 * static_cast<double>(k % 100), y = 600.0 * static_cast<double>(k / 100);
    auto at = [&](double dx, double dy) { return Point2D{x + dx, y + dy}; };
    Point2D from = at(0, 0);
    for (int i = 1; i <= Segments; ++i) {
      double a = -half + 2 * half * i / Segments;
      Point2D to = i == Segments ? at(500, 0)
                                 : at(250 + radius * std::sin(a), 1237.5 - radius * std::cos(a));
      add(Line({from, to}));
      from = to;
    }
    add(Line({at(500, 0), at(500, 500)}));
    add(Line({at(500, 500), at(0, 500)}));
    add(Line({at(0, 500), at(0, 0)}));
    for (int s = 0; s < 8; ++s)
      add(Line({at(50 + 50 * s, 40), at(60 + 50 * s, 460)}));
    add(Circle(at(250, 250), 40));
    add(Arc(at(250 + 120 * std::cos(0.35), 250 + 120 * std::sin(0.35)), at(250, 370),
            at(250 - 120 * std::cos(0.35), 250 + 120 * std::sin(0.35))));
    Curve* spline = newCurvePtr(LineCurveType, 0, PenPlot, 0, 65, 1, 0, 0, nullptr);
    for (int i = 0; i < 65; ++i) {
      double t = i / 64.0;
      AddPtToLineCurve(spline->line, at(60 + 380 * t, 60 + 240 * t + 80 * std::sin(6 * t)), true);
    }
    spline->startPoint = spline->line.points[0];
    spline->endPoint = spline->line.points[64];
    add(spline);
    Curve* text = Line({at(100, 420), at(110, 420)});
    std::string name = "P";
    name += std::to_string(k);
    SetCurveText(text, name);
    add(text);
    if (k % 10 == 0) {
      add(Line({at(450, 250), at(550, 250)}));
      add(Line({at(520, 100), at(530, 200)}));
    }
  }
  return head;
}

void ClearNest() {
  KillPanelList(NestList);
  KillCurveList(ImportCurves);
}

void Prepare(Curve* drawing) {
  ImportCurves = DuplicateCurveList(drawing, nullptr);
  createAltCurveList(ImportCurves);
}

void Separate() {
  bool blue = false, red = false;
  SeparateClosedShapes(true, false, false, 0.1, 0, 10, false, "BENCH.DXF", true, blue, red);
}

// A line of this process's status in megabytes ("VmRSS:", "VmHWM:").
double StatusMegabytes(const char* which) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  double mb = -1;
  const size_t n = std::strlen(which);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, which, n) == 0) mb = std::atof(line + n) / 1024.0;
  std::fclose(status);
  return mb;
}

// The peak resident memory that one run of the phase takes itself, in a child of its own:
// the child starts with the parent's pages resident, so its peak is reset to what it holds
// at the start and that is taken off its peak at the end. The child tells it over a pipe.
double PeakMegabytes(const std::function<void()>& phase) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // 5: the peak resident set from now on (Linux 4.0 and later).
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", refs);
      std::fclose(refs);
    }
    const double start = StatusMegabytes("VmRSS:");
    phase();
    const double own = StatusMegabytes("VmHWM:") - start;
    ssize_t written = write(fds[1], &own, sizeof own);
    _exit(written == sizeof own ? 0 : 1);
  }
  close(fds[1]);
  double own = -1;
  if (pid < 0 || read(fds[0], &own, sizeof own) != sizeof own) own = -1;
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return own;
}

int64_t CurveCount(const Curve* c) {
  int64_t n = 0;
  for (; c; c = c->next)
    ++n;
  return n;
}

// Copying the drawing's curves: what any pass over them costs at least.
void BM_CopyBaseline(benchmark::State& state) {
  Curve* drawing = Drawing(state.range(0));
  for (auto _ : state) {
    Curve* copy = DuplicateCurveList(drawing, nullptr);
    benchmark::DoNotOptimize(copy);
    KillCurveList(copy);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * CurveCount(drawing));
  KillCurveList(drawing);
}

// The stand-in curves of arcs, circles and splines, as every reader makes them first.
void BM_StandIns(benchmark::State& state) {
  Curve* drawing = Drawing(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ImportCurves = DuplicateCurveList(drawing, nullptr);
    state.ResumeTiming();
    createAltCurveList(ImportCurves);
    state.PauseTiming();
    KillCurveList(ImportCurves);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * CurveCount(drawing));
  KillCurveList(drawing);
}

// Separation alone, from the prepared curves to the panels in NestList.
void BM_Separate(benchmark::State& state) {
  Curve* drawing = Drawing(state.range(0));
  int64_t panels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearNest();
    Prepare(drawing);
    state.ResumeTiming();
    Separate();
    state.PauseTiming();
    panels = 0;
    for (Panel2D* p = NestList; p; p = p->next)
      ++panels;
    ClearNest();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * CurveCount(drawing));
  state.counters["panels"] = static_cast<double>(panels);
  double before = PeakMegabytes([&] { Prepare(drawing); });
  double after = PeakMegabytes([&] {
    Prepare(drawing);
    Separate();
  });
  state.counters["prepared_MB"] = before;
  state.counters["peak_MB"] = after;
  KillCurveList(drawing);
}

// A quick run (the test script's once-through) leaves out the largest size, which takes most
// of its time; the growth is still fitted over the two others.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1000, 10000, 35000})
    if (n < 35000 || !std::getenv("LOFT_BENCH_QUICK")) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK(BM_CopyBaseline)->Apply(Sizes);
BENCHMARK(BM_StandIns)->Apply(Sizes);
BENCHMARK(BM_Separate)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Nothing is asked while the benchmark runs.
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  DefaultPrefs();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ClearNest();
  return 0;
}
