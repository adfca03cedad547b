// Automatic nesting on the ESICUP strip-packing instances: each instance becomes a nest
// (pieces as panels without seams, the strip width as the fabric width, the coordinates as
// millimetres times --scale), and the search runs for a fixed number of evaluations from
// the fixed seed and then for a fixed time. Per instance it reports the density (piece
// area / (width x used length)), evaluations per second, peak memory, the used length after
// the fixed evaluations (a pure speed-up must never change it), and beside them the
// reference library's nest of the same pieces (bench/nest2d, same strip, gap and turns): its
// density and run time, ours searched for that same time and for --seconds, and the ratios
// of the densities in this run. Every nest, ours and the reference's, is checked with
// Boost.Geometry for overlaps and pieces off the strip.
//
// The growth case (`Growth/<instance>`) nests jakobs1 and shapes0 with every demand times 1, 2,
// 4 and 8 and prints the processor time per evaluation at each size, the exponent fitted to
// it over the piece counts, and the used length after the fixed evaluations at each size.
//
//   AutoNestBench [--seconds S] [--evaluations N] [--growth-evaluations N] [--scale F]
//                 [--gap G] [--reference-hulls 0|1] [benchmark flags]
//   AutoNestBench --instance FILE.json [--seconds S] [--evaluations N] [--scale F] [--gap G]
//
// The six instances are read from LOFT_ESICUP_DIR, default ../shared/bench-data/esicup
// beside the repository.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Growth.h"
#include "bench/nest2d/ReferenceNest.h"
#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefNesting.h"
#include "nesting/autonest/AutoCompact.h"
#include "nesting/autonest/AutoNestFreeSpace.h"
#include "nesting/autonest/AutoNestSlide.h"
#include "nesting/tests/NestOracle.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"

namespace {

struct Item {
  std::vector<Point2D> pts;
  int demand = 1;
  bool allow180 = false;
};

struct Instance {
  std::string name;
  double width = 0;
  std::vector<Item> items;
};

double Seconds = 60;
int64_t Evaluations = 200;
int64_t GrowthEvaluations = 20;
double Scale = 1;
// The smallest gap at which the nester's own acceptance test is exact: its insets (grown
// by half the gap less 0.01) are then the outlines themselves.
double Gap = 0.02;
// The reference library is given each piece's convex hull, the only outline its fit polygons
// are right for; 0 gives it the outlines themselves (its nests then overlap, and the faults
// are counted).
bool ReferenceHulls = true;

bool LoadInstance(const std::string& path, Instance& inst) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
  if (!doc.isObject()) return false;
  QJsonObject o = doc.object();
  inst.name = o.value("name").toString().toStdString();
  inst.width = o.value("strip_height").toDouble() * Scale;
  for (const QJsonValue& v : o.value("items").toArray()) {
    QJsonObject io = v.toObject();
    Item it;
    it.demand = io.value("demand").toInt(1);
    for (const QJsonValue& a : io.value("allowed_orientations").toArray())
      if (std::abs(a.toDouble() - 180) < 1e-9) it.allow180 = true;
    for (const QJsonValue& p : io.value("shape").toObject().value("data").toArray()) {
      QJsonArray xy = p.toArray();
      it.pts.push_back({xy.at(0).toDouble() * Scale, xy.at(1).toDouble() * Scale});
    }
    if (it.pts.size() > 3 && std::abs(it.pts.front().x - it.pts.back().x) < 1e-12 &&
        std::abs(it.pts.front().y - it.pts.back().y) < 1e-12)
      it.pts.pop_back();
    inst.items.push_back(it);
  }
  return !inst.items.empty() && inst.width > 0;
}

double PieceArea(const Instance& inst) {
  double a = 0;
  for (const Item& it : inst.items)
    a += std::abs(oracle::Area(it.pts)) * it.demand;
  return a;
}

void BuildNest(const Instance& inst) {
  KillPanelList(NestList);
  FabricWidth.set(inst.width);
  PanelGap.set(0);
  AutoUseOtherGap.set(1);
  AutoOtherGap.set(Gap);
  AutoFrameTolerance.set(0);
  FabricStartMode.set(0);
  bool all180 = true;
  for (const Item& it : inst.items)
    all180 = all180 && it.allow180;
  AutoAllow180.set(all180 ? 1 : 0);
  double x = 0;
  for (const Item& it : inst.items)
    for (int d = 0; d < it.demand; ++d) {
      Panel2D* p = NewPanel2D();
      double minX = 1e300, minY = 1e300, maxX = -1e300;
      for (const Point2D& q : it.pts) {
        minX = std::min(minX, q.x);
        minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x);
      }
      Curve* last = nullptr;
      size_t n = it.pts.size();
      for (size_t i = 0; i < n; ++i) {
        Point2D a{it.pts[i].x - minX + x, it.pts[i].y - minY};
        Point2D b{it.pts[(i + 1) % n].x - minX + x, it.pts[(i + 1) % n].y - minY};
        Curve* c = NewStraightLineCurve(a, b);
        if (last)
          InsertCurveAfter(c, last);
        else
          p->firstCurve = c;
        last = c;
      }
      x += maxX - minX + 1;
      AddPanelToList(p, true);
      UpdatePanelEnvelopes(p, 0);
    }
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

struct Result {
  double length = 0;
  double density = 0;
  double evalsPerSecond = 0;
  double cpuSeconds = 0; // the whole process's processor time of the search
  int64_t evaluations = 0;
  size_t faults = 0;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Result RunInstance(const Instance& inst, int64_t maxEvaluations, double seconds) {
  BuildNest(inst);
  const double cpu0 = ProcessCpuSeconds();
  AutoNestSearch s;
  s.panels = NestList;
  s.pairPanels = false; // ESICUP pieces are not tapered sail panels
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  AutoNestHooks hooks;
  hooks.stopping = [&] {
    return (maxEvaluations > 0 && AutoRun.evaluations >= maxEvaluations) ||
           (seconds > 0 && elapsed() >= seconds);
  };
  hooks.best = [] {};
  hooks.time = [] {};
  hooks.close = [] {};
  ResetAutoNestRun();
  RunAutoNest(s, hooks);
  double spent = elapsed();
  const double cpuSpent = ProcessCpuSeconds() - cpu0;
  ApplyBestNest(s);
  Result r;
  auto outlines = oracle::PanelOutlines(NestList);
  double maxX = 0;
  for (const auto& poly : outlines)
    for (const auto& q : poly.outer())
      maxX = std::max(maxX, q.x());
  r.length = maxX;
  r.density = PieceArea(inst) / (inst.width * maxX);
  r.evaluations = AutoRun.evaluations;
  r.cpuSeconds = cpuSpent;
  r.evalsPerSecond = AutoRun.evaluations / std::max(spent, 1e-9);
  auto faults = oracle::OverlappingPairs(outlines, 1e-6);
  for (const auto& f : oracle::OffFabric(outlines, inst.width, 0, 1e-6))
    faults.push_back(f);
  r.faults = faults.size();
  if (!faults.empty()) std::fprintf(stderr, "%s: %s\n", inst.name.c_str(), faults[0].c_str());
  FreeAutoNestSearch(s);
  for (Panel2D* p = NestList; p; p = p->next)
    ClearAutoWork(p);
  KillPanelList(NestList);
  return r;
}

std::string DataDir() {
  const char* d = std::getenv("LOFT_ESICUP_DIR");
  if (d) return d;
  return std::string(LOFT_SOURCE_DIR) + "/../shared/bench-data/esicup";
}

// The reference library (bench/nest2d) on the same pieces, strip, gap and turns. A full run
// bisects the strip length to within 0.5 %; the quick pass tries two lengths.
reference_nest::Result RunReference(const Instance& inst, bool quick) {
  std::vector<reference_nest::Piece> pieces;
  bool all180 = true;
  for (const Item& it : inst.items) {
    reference_nest::Piece p;
    for (const Point2D& q : it.pts) {
      p.xs.push_back(q.x);
      p.ys.push_back(q.y);
    }
    p.demand = it.demand;
    pieces.push_back(p);
    all180 = all180 && it.allow180;
  }
  return reference_nest::StripNest(pieces, inst.width, Gap, all180, ReferenceHulls, quick ? 2 : 40,
                                   0.005);
}

// The reference's nest checked as ours is: overlaps and pieces off the strip.
size_t ReferenceFaults(const Instance& inst, const reference_nest::Result& ref) {
  std::vector<oracle::BPolygon> outlines;
  for (const reference_nest::Piece& p : ref.placed) {
    std::vector<Point2D> pts;
    for (size_t i = 0; i < p.xs.size(); ++i)
      pts.push_back({p.xs[i], p.ys[i]});
    outlines.push_back(oracle::MakePolygon(pts));
  }
  auto faults = oracle::OverlappingPairs(outlines, 1e-6);
  for (const auto& f : oracle::OffFabric(outlines, inst.width, 0, 1e-6))
    faults.push_back(f);
  if (!faults.empty())
    std::fprintf(stderr, "%s, reference: %s\n", inst.name.c_str(), faults[0].c_str());
  return faults.size();
}

const char* const Instances[] = {"shapes0", "shapes1", "shirts", "trousers", "jakobs1", "jakobs2"};

// Per instance: the reference library's nest and its run time, ours searched for that same
// time and for --seconds (60 by default), and the densities' ratios of this run.
void BM_Instance(benchmark::State& state, const std::string& name) {
  Instance inst;
  if (!LoadInstance(DataDir() + "/" + name + ".json", inst)) {
    state.SkipWithError("instance not found");
    return;
  }
  const bool quick = std::getenv("LOFT_BENCH_QUICK") != nullptr;
  for (auto _ : state) {
    Result fixed = RunInstance(inst, Evaluations, 0);
    const reference_nest::Result ref = RunReference(inst, quick);
    if (!ref.ok) {
      std::fprintf(stderr, "%s: the reference library failed: %s\n", name.c_str(),
                   ref.error.c_str());
      state.SkipWithError("the reference library failed");
      return;
    }
    const double refDensity = PieceArea(inst) / (inst.width * ref.length);
    const size_t refFaults = ReferenceFaults(inst, ref);
    const double sameTime = quick ? std::min(ref.seconds, Seconds) : ref.seconds;
    Result same = RunInstance(inst, 0, sameTime);
    Result timed = RunInstance(inst, 0, Seconds);
    std::printf(
        "%s: reference %.4f (%zu faults, %d lengths, %.1f s, %.1f s processor); ours %.4f in the "
        "same %.1f s (ratio %.4f), %.4f in %.1f s (ratio %.4f)\n",
        name.c_str(), refDensity, refFaults, ref.runs, ref.seconds, ref.cpuSeconds, same.density,
        sameTime, same.density / refDensity, timed.density, Seconds, timed.density / refDensity);
    state.counters["length_after_N"] = fixed.length;
    state.counters["N"] = static_cast<double>(Evaluations);
    state.counters["density_N"] = fixed.density;
    state.counters["ref_density"] = refDensity;
    state.counters["ref_s"] = ref.seconds;
    state.counters["ref_faults"] = static_cast<double>(refFaults);
    state.counters["density_ref_time"] = same.density;
    state.counters["vs_ref_same_time"] = same.density / refDensity;
    state.counters["density_timed"] = timed.density;
    state.counters["vs_ref_timed"] = timed.density / refDensity;
    state.counters["evals_per_s"] = timed.evalsPerSecond;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["faults"] = static_cast<double>(fixed.faults + same.faults + timed.faults);
  }
}

// One evaluation's cost as the nest grows: the instance with every demand times 1, 2, 4 and
// 8, each searched for the same fixed number of evaluations. The processor time (not the
// wall clock, which on a shared machine mostly measures the others) per evaluation at each
// size, its exponent over the piece counts, and the used lengths, which a change in how the
// work is found must leave as they are.
void BM_Growth(benchmark::State& state, const std::string& name) {
  Instance inst;
  if (!LoadInstance(DataDir() + "/" + name + ".json", inst)) {
    state.SkipWithError("instance not found");
    return;
  }
  const bool quick = std::getenv("LOFT_BENCH_QUICK") != nullptr;
  const std::vector<int> times = quick ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 4, 8};
  for (auto _ : state) {
    std::vector<double> pieces, costs;
    size_t faults = 0;
    for (int k : times) {
      Instance grown = inst;
      int count = 0;
      for (Item& it : grown.items) {
        it.demand *= k;
        count += it.demand;
      }
      Result r = RunInstance(grown, GrowthEvaluations, 0);
      const double perEval =
          r.cpuSeconds / static_cast<double>(std::max<int64_t>(r.evaluations, 1));
      pieces.push_back(count);
      costs.push_back(perEval);
      faults += r.faults;
      const std::string x = "x" + std::to_string(k);
      state.counters["pieces_" + x] = count;
      state.counters["ms_per_eval_" + x] = perEval * 1e3;
      state.counters["length_" + x] = r.length;
      std::printf("%s x%d: %d pieces, %lld evaluations, %.2f ms of processor time each, used "
                  "length %.4f\n",
                  name.c_str(), k, count, static_cast<long long>(r.evaluations), perEval * 1e3,
                  r.length);
    }
    const double exponent = GrowthExponent(pieces, costs);
    std::printf("%s: cost per evaluation grows as n^%.2f from x%d to x%d\n", name.c_str(), exponent,
                times.front(), times.back());
    state.counters["exponent"] = exponent;
    state.counters["N"] = static_cast<double>(GrowthEvaluations);
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["faults"] = static_cast<double>(faults);
  }
}

// A free space whose profile is a jagged line of n vertices up a 1000 mm strip, as the
// curved panels of a sail leave it, and a 60 x 90 panel at points right of it.
struct GridCase {
  Rotated* freeSpace = nullptr;
  Rotated* panel = nullptr;
  std::vector<Point2D> starts;
};

GridCase MakeGridCase(int n) {
  GridCase g;
  ResetAutoNestRun();
  AutoRun.stripWidth = 1000;
  SetAutoNestGap(2);
  double top = 1004;
  uint32_t r = 12345;
  auto rnd = [&r] {
    r = r * 1664525u + 1013904223u;
    return (r >> 8) / 16777216.0;
  };
  std::vector<Point2D> p{{30000, 0}};
  for (int i = 0; i < n; ++i) {
    double y = top * i / (n - 1);
    p.push_back({2000 + 300 * std::sin(y / 90) + 40 * rnd(), y});
  }
  p.push_back({30000, top});
  p.push_back(p.front());
  std::vector<intptr_t> ids;
  for (size_t i = 0; i < p.size(); ++i)
    ids.push_back(static_cast<intptr_t>(i / 7 + 1));
  g.freeSpace = NewAutoEnvRotated(0, false);
  g.freeSpace->firstGroupedData = NewFreeSpacePolygon(p, ids);
  CalcRotatedBounds(g.freeSpace);
  EnvData* e = NewAutoEnvData(5, 1);
  e->envCount = 5;
  const double box[5][2] = {{0, 0}, {60, 0}, {60, 90}, {0, 90}, {0, 0}};
  for (int i = 1; i <= 5; ++i) {
    e->Pt[i].x = box[i - 1][0];
    e->Pt[i].y = box[i - 1][1];
    e->Pt[i].eFromPanel = 99;
  }
  NormaliseEnv(e);
  g.panel = NewAutoEnvRotated(1, false);
  g.panel->firstGroupedData = e;
  CalcRotatedBounds(g.panel);
  for (int i = 0; i < 200; ++i)
    g.starts.push_back({2450 + 200 * rnd(), 900 * rnd()});
  return g;
}

// One pass of the slide's questions from every start: how far the panel can move left, and
// what it touches there. Returns a sum of the answers, to compare both ways of asking.
double GridQueries(GridCase& g) {
  FixedSide fixed = OuterFixedSide(g.freeSpace);
  std::vector<AutoContact> touching;
  double sum = 0;
  for (const Point2D& s : g.starts) {
    MoveRotatedTo(g.panel, s.x, s.y);
    AutoReal t = ContactDistance(fixed, g.panel, -1, 0, 1000);
    ShiftBy(g.panel, -t, 0);
    FindTouching(fixed, g.panel, touching);
    sum += static_cast<double>(t) + 1e-3 * static_cast<double>(touching.size());
  }
  return sum;
}

// The free space's edge grid against the plain scan of its outline, on one polygon: the
// answers must be the same, the ratio is the gain.
void BM_EdgeGrid(benchmark::State& state) {
  GridCase g = MakeGridCase(static_cast<int>(state.range(0)));
  // The thread's own processor time: on a shared machine the wall clock mostly measures
  // the others.
  auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  };
  auto timeOf = [&](bool grid, double& sum) {
    AutoNestEdgeGrid = grid;
    double t0 = cpu();
    for (int k = 0; k < 5; ++k)
      sum = GridQueries(g);
    return (cpu() - t0) / 5;
  };
  for (auto _ : state) {
    double withGrid = 0, scanned = 0;
    double tg = timeOf(true, withGrid);
    double ts = timeOf(false, scanned);
    state.counters["ms_grid"] = tg * 1e3;
    state.counters["ms_scan"] = ts * 1e3;
    state.counters["scan_over_grid"] = ts / tg;
    state.counters["same"] = withGrid == scanned ? 1 : 0;
    state.counters["peak_MB"] = PeakMegabytes();
  }
  AutoNestEdgeGrid = true;
  KillRotatedList(g.panel);
  KillRotatedList(g.freeSpace);
}

bool TakeOption(int& argc, char** argv, const char* name, std::string& value) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) {
      value = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j)
        argv[j] = argv[j + 2];
      argc -= 2;
      return true;
    }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  std::string v, instance;
  if (TakeOption(argc, argv, "--seconds", v)) Seconds = std::atof(v.c_str());
  if (TakeOption(argc, argv, "--evaluations", v)) Evaluations = std::atoll(v.c_str());
  if (TakeOption(argc, argv, "--growth-evaluations", v)) GrowthEvaluations = std::atoll(v.c_str());
  if (TakeOption(argc, argv, "--scale", v)) Scale = std::atof(v.c_str());
  if (TakeOption(argc, argv, "--gap", v)) Gap = std::atof(v.c_str());
  if (TakeOption(argc, argv, "--reference-hulls", v)) ReferenceHulls = std::atoi(v.c_str()) != 0;
  if (TakeOption(argc, argv, "--instance", instance)) {
    Instance inst;
    if (!LoadInstance(instance, inst)) {
      std::fprintf(stderr, "cannot read %s\n", instance.c_str());
      return 1;
    }
    Result fixed = RunInstance(inst, Evaluations, 0);
    Result timed = RunInstance(inst, 0, Seconds);
    std::printf("%s: length after %lld evaluations %.4f (density %.4f); after %.0f s: density "
                "%.4f, %.1f evaluations/s, peak %.1f MB, faults %zu\n",
                inst.name.c_str(), static_cast<long long>(Evaluations), fixed.length, fixed.density,
                Seconds, timed.density, timed.evalsPerSecond, PeakMegabytes(),
                fixed.faults + timed.faults);
    return fixed.faults + timed.faults == 0 ? 0 : 2;
  }
  // The test command's quick pass: one small instance, a couple of evaluations.
  bool quick = std::getenv("LOFT_BENCH_QUICK") != nullptr;
  if (quick) {
    Seconds = 0.5;
    Evaluations = 2;
    GrowthEvaluations = 2;
  }
  for (const char* name : Instances) {
    if (quick && std::string(name) != "jakobs1") continue;
    benchmark::RegisterBenchmark(name, [name](benchmark::State& st) { BM_Instance(st, name); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  for (const char* name : {"jakobs1", "shapes0"}) {
    if (quick && std::string(name) != "jakobs1") continue;
    benchmark::RegisterBenchmark((std::string("Growth/") + name).c_str(),
                                 [name](benchmark::State& st) { BM_Growth(st, name); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  for (int n : {AutoNestGridFrom, 150, 600, 2400}) {
    if (quick && n != 150) continue;
    benchmark::RegisterBenchmark("EdgeGrid", BM_EdgeGrid)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
