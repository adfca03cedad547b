// Whole layouts (twist seams, cross-cut to the foot, vertical-cut) built on the default jib,
// main and gaff with every dialog answered OK: per layout its panels, surface evaluations,
// time per panel, its message boxes and the build's time against the time its evaluations
// take. And the fit of
// a strip of cross-cut panels from the foot to the head of the same sails: per panel its passes,
// iterations, final error, surface evaluations and time, and for the strip the fit's time against
// the time its surface evaluations take, the cost of one evaluation being measured in the same run.
// The spinnaker's seam line of 21 points and one pass of its head group beside the strip's
// fit, the mirrored 2-D redraw of a fan layout beside the sail's redraw of it, and the
// spinnaker's whole layouts beside the sail's.
// The dorava's build of a gore and of a hypar in two halves with its side hollows, beside
// the sail's builds, with the growth of its time over the panel count; the tent's cross-cut
// and radial layouts beside them, and the growth of the tent's cross-cut build over its panel
// count beside the sail's cross-cut main's in the same run.
// Each figure carries the peak resident memory of the run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/Growth.h"
#include "bench/OffscreenMain.h"
#include "bench/SailSet.h"
#include "core/PrefData.h"
#include "design/SailVersions.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/Interfaces.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinReflect.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"
#include "spinnaker/tests/SpinTestUtil.h"
#include "tent/TentLayout.h"
#include "tent/TentModel.h"
#include "tent/TentPanels.h"

namespace {

using Clock = std::chrono::steady_clock;

// A design model (the sail's unless given), with every surface point it gives counted.
class CountingModel final : public DesignModel {
public:
  explicit CountingModel(DesignModel& inner = SailDesignModel()) : inner_(inner) {}
  long points = 0;
  void Point(Point3D& p, double u, double v) override {
    ++points;
    sail().Point(p, u, v);
  }
  bool FindUV(bool flat, double& u, double& v, double x, double y, double us, double vs) override {
    return sail().FindUV(flat, u, v, x, y, us, vs);
  }
  void Interp(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode, double t,
              SurfacePoint& r) override {
    ++points;
    sail().Interp(a, b, mode, t, r);
  }
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override {
    sail().Line(n, mode, withLength, uA, vA, uB, vB, list);
    points += list.count;
  }
  SplineRec* FootRound() override { return sail().FootRound(); }
  bool Battens() override { return sail().Battens(); }
  bool Gaff() override { return sail().Gaff(); }
  bool BothSides() override { return sail().BothSides(); }
  double GaffCornerV() override { return sail().GaffCornerV(); }

private:
  DesignModel& sail() { return inner_; }
  DesignModel& inner_;
};

// Seconds per surface point of the sail, over a grid of the whole sail.
double EvaluationCost() {
  Point3D p;
  const int rounds = 200;
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j) {
        GetSurfacePoint(p, i / 20.0, j / 20.0);
        benchmark::DoNotOptimize(p);
      }
  std::chrono::duration<double> d = Clock::now() - start;
  return d.count() / (rounds * 21 * 21);
}

struct PanelFigures {
  int passes = 0, iterations = 0;
  double error = 0;
  long evaluations = 0;
  double seconds = 0;
};

constexpr int RowPoints = 10;
constexpr int MaxPanels = 14;

// Fits panels one above the other from the foot, each on the top row of the one below,
// until the luff end passes 0.95 of the luff or a fit stops.
std::vector<PanelFigures> FitStrip(CountingModel& model, double fabricWidth) {
  DisposeAllPanels();
  FitState fit;
  PanelGroupRec group;
  group.kind = KindCrossCut;
  group.key = 1;
  group.fabricWidth = fabricWidth;
  group.seamWidth = 20;
  std::vector<PanelFigures> figures;
  Panel3D* below = nullptr;
  for (int k = 0; k < MaxPanels; ++k) {
    Panel3D* p = NewPanel(RowPoints, group);
    p->bottomCount = p->bottomLast = p->topCount = p->topLast = RowPoints;
    p->quiet = 1;
    for (int i = 1; i <= RowPoints; ++i) {
      if (below) {
        BottomPt(p, i) = TopPt(below, i);
      } else {
        SurfacePoint& s = BottomPt(p, i).surface;
        s.u = double(i - 1) / (RowPoints - 1);
        s.v = 0;
        GetSurfacePoint(s.point, s.u, s.v);
      }
      SurfacePoint& t = TopPt(p, i).surface;
      t = BottomPt(p, i).surface;
      t.v = std::min(t.v + 0.05, 1.0);
      GetSurfacePoint(t.point, t.u, t.v);
    }
    p->bottomInherited = below ? 1 : 0;
    EvenTriangleOrder();
    uint8_t stopped = 0;
    long before = model.points;
    auto start = Clock::now();
    FitPanelLoop(fit, nullptr, stopped);
    std::chrono::duration<double> d = Clock::now() - start;
    figures.push_back({fit.passes, fit.iterations, fit.error, model.points - before, d.count()});
    below = p;
    if (stopped || TopPt(p, 1).surface.v > 0.95) break;
  }
  return figures;
}

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

const char* const Names[] = {"jib", "main", "gennaker", "gaff"};

// Answers every message box Cancel at once and counts it; returns the hook it replaced.
platform::ModalHook CancelAndCountMessages(long& messages) {
  return platform::SetModalHook(
      [&messages](platform::Form&) {
        ++messages;
        return platform::mrCancel;
      },
      true);
}

void BM_FitStrip(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  layouttest::LayoutSailOfType(type);
  // The luff and the leech, on which the ends of the top rows slide.
  GetSurfaceLine(40, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
  GetSurfaceLine(40, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  CountingModel model;
  DesignModel* old = BindDesignModel(&model);
  const double cost = EvaluationCost();
  std::vector<PanelFigures> figures;
  double seconds = 0;
  long evaluations = 0;
  for (auto _ : state) {
    model.points = 0;
    auto start = Clock::now();
    figures = FitStrip(model, 1400);
    std::chrono::duration<double> d = Clock::now() - start;
    seconds += d.count();
    evaluations += model.points;
  }
  BindDesignModel(old);
  DisposeAllPanels();
  std::printf("%s: one surface point %.1f ns\n", Names[type], cost * 1e9);
  std::printf("  panel passes iterations  error mm  evaluations  time ms\n");
  for (size_t i = 0; i < figures.size(); ++i)
    std::printf("  %5zu %6d %10d %9.4f %12ld %8.3f\n", i + 1, figures[i].passes,
                figures[i].iterations, figures[i].error, figures[i].evaluations,
                figures[i].seconds * 1e3);
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = static_cast<double>(figures.size());
  state.counters["evaluations"] = evaluations / n;
  state.counters["eval_ns"] = cost * 1e9;
  // The finish line: at most 3.
  state.counters["fit_over_evals"] = seconds / (evaluations * cost);
  ReportPeak(state);
}

BENCHMARK(BM_FitStrip)
    ->ArgName("type")
    ->Arg(SailTypeJib)
    ->Arg(SailTypeMain)
    ->Arg(SailTypeGaff)
    ->Unit(benchmark::kMillisecond);

// The dialogs of a build, each answered OK with its values as they are; the cross-cut
// group runs to the foot when asked, and its reference seam moves up a little each time the
// dialog comes again after a failed head seam, as the sailmaker would.
class AnsweredDialogs final : public LayoutDialogs {
public:
  bool toFoot = false;
  int crossCalls = 0;
  bool Chooser(int&) override { return true; }
  bool Turnovers(TurnoverSettings&, bool&) override { return true; }
  bool Cross(PanelGroupRec& g, bool, bool, bool&) override {
    if (toFoot) g.twistSeams = 0;
    if (crossCalls++ > 0) g.referenceSeam += 0.005;
    return true;
  }
  bool Widths(const std::string&, PanelGroupRec&, bool&) override { return true; }
  bool Twist(const TwistDialogInput&, bool&) override { return true; }
  bool CrossMid(PanelGroupRec&, bool&) override { return true; }
  bool Radial(RadialDialog&, bool&) override { return true; }
  bool VertMid(VertMidDialog&, bool&) override { return true; }
};

struct BuildFigures {
  int panels = 0;
  long evaluations = 0;
  double seconds = 0;
};

BuildFigures BuildOnce(CountingModel& model, AnsweredDialogs& dialogs, uint8_t code) {
  DisposeAllPanels();
  FreePanelGroups();
  FreeTwistSeams();
  Layout.layoutCode = NoLayoutCode;
  model.points = 0;
  dialogs.crossCalls = 0;
  auto start = Clock::now();
  BuildPanelLayout(code);
  std::chrono::duration<double> d = Clock::now() - start;
  BuildFigures f;
  f.seconds = d.count();
  f.evaluations = model.points;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++f.panels;
  return f;
}

// A whole layout of the code on the default sail of the type; with "luff" 2 the sail's luff
// (and leech) are twice as long, for the growth of the time with the panel count.
void BM_BuildLayout(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const uint8_t code = static_cast<uint8_t>(state.range(1));
  const int scale = static_cast<int>(state.range(2));
  layouttest::LayoutSailOfType(type);
  if (scale != 1) {
    // A sail of the same shape, every measure scaled.
    Sail.luffLength *= scale;
    for (double& d : Sail.dims)
      d *= scale;
    PrepareSailModel();
    RecalcSailShape();
  }
  AnsweredDialogs dialogs;
  dialogs.toFoot = code == 1;
  LayoutDialogs* oldDialogs = InstallLayoutDialogs(&dialogs);
  // The interfaces and the mitre are built from their settings as OK in their dialogs would.
  const LayoutBuildSteps oldSteps = BuildSteps();
  BuildSteps().Interface = [](int n, double& above, double& below) {
    InterfaceSeams(Layout.settings[n - 1], below, above);
    BuildHorizInterface(Layout.interfaces[n - 1], Layout.settings[n - 1]);
    return true;
  };
  BuildSteps().RunMitreDia = [] { return true; };
  BuildSteps().VInterface = [](InterfaceCurve& upper, double& tack, double& clew) {
    InterfaceSeams(Layout.settings[4], clew, tack);
    BuildVertInterface(upper, nullptr);
    return true;
  };
  // The builds' message boxes (a doubled sail's radial panels wider than the roll, a head
  // seam that meets the headboard) are answered Cancel at once and counted, without their text
  // being measured and wrapped: a box waits for the sailmaker, and laying it out is the form's
  // cost, not the layout's.
  long messages = 0;
  platform::ModalHook oldHook = CancelAndCountMessages(messages);
  CountingModel model;
  DesignModel* old = BindDesignModel(&model);
  const double cost = EvaluationCost();
  BuildFigures f;
  double seconds = 0;
  long evaluations = 0;
  for (auto _ : state) {
    f = BuildOnce(model, dialogs, code);
    seconds += f.seconds;
    evaluations += f.evaluations;
  }
  BindDesignModel(old);
  platform::SetModalHook(std::move(oldHook));
  InstallLayoutDialogs(oldDialogs);
  BuildSteps() = oldSteps;
  std::printf("%s code %d luff x%d: %d panels\n", Names[type], code, scale, f.panels);
  DisposeAllPanels();
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = f.panels;
  state.counters["evaluations"] = evaluations / n;
  state.counters["messages"] = messages / n;
  state.counters["ms_per_panel"] = f.panels ? seconds / n / f.panels * 1e3 : 0;
  // The finish line for the cross-cut jib: at most 3.
  state.counters["build_over_evals"] = evaluations ? seconds / (evaluations * cost) : 0;
  ReportPeak(state);
}

BENCHMARK(BM_BuildLayout)
    ->ArgNames({"type", "code", "luff"})
    ->Args({SailTypeJib, 0, 1})
    ->Args({SailTypeJib, 1, 1})
    ->Args({SailTypeJib, 1, 2})
    ->Args({SailTypeJib, 2, 1})
    ->Args({SailTypeMain, 0, 1})
    ->Args({SailTypeMain, 1, 1})
    ->Args({SailTypeMain, 1, 2})
    ->Args({SailTypeMain, 2, 1})
    ->Args({SailTypeGaff, 0, 1})
    ->Args({SailTypeGaff, 1, 1})
    ->Args({SailTypeGaff, 2, 1})
    ->Args({SailTypeMain, 3, 1})
    ->Args({SailTypeMain, 3, 2})
    ->Args({SailTypeMain, 6, 1})
    ->Args({SailTypeMain, 10, 1})
    ->Args({SailTypeMain, 14, 1})
    ->Args({SailTypeMain, 19, 1})
    ->Args({SailTypeGaff, 3, 1})
    ->Args({SailTypeGaff, 6, 1})
    ->Args({SailTypeGaff, 10, 1})
    ->Args({SailTypeGaff, 14, 1})
    ->Args({SailTypeGaff, 19, 1})
    ->Unit(benchmark::kMillisecond);

// The spinnaker's set installed over the sail's and its model bound with the default
// spinnaker, for the life of a benchmark; the sail's set and model back after.
class SpinnakerRun {
public:
  SpinnakerRun() {
    ProgramVariants set;
    FillSailLayoutVersions(set);
    FillCorvellLayoutVersions(set);
    old_ = InstallProgramVariants(set);
    model_ = BindDesignModel(&SpinnakerDesignModel());
    spintest::NewFittedSpinnaker();
    DisposeAllPanels();
    GetSurfaceLine(21, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
    GetSurfaceLine(21, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  }
  ~SpinnakerRun() {
    DisposeAllPanels();
    BindDesignModel(model_);
    InstallProgramVariants(old_);
  }
  SpinnakerRun(const SpinnakerRun&) = delete;
  SpinnakerRun& operator=(const SpinnakerRun&) = delete;

private:
  ProgramVariants old_;
  DesignModel* model_ = nullptr;
};

// A seam line of 21 points across the spinnaker at half height, as its girths and interfaces
// take them: a strip laid 6, 11 and 21 points wide.
void BM_SpinSeamLine(benchmark::State& state) {
  SpinnakerRun run;
  SurfacePoint a, b;
  a.v = b.v = 0.5;
  b.u = 1;
  GetSurfacePoint(a.point, a.u, a.v);
  GetSurfacePoint(b.point, b.u, b.v);
  DataPointList list;
  FitState fit;
  for (auto _ : state) {
    SeamLineBetween(fit, a, b, nullptr, list, 5, KindAcrossStrip, 21);
    benchmark::DoNotOptimize(list);
  }
  state.counters["points"] = list.count;
  ReportPeak(state);
}

// One pass of the head group: head panels of 20 points laid from the edge to the centre line,
// each on the top row of the one before, each fitted straight, the last onto the centre line,
// then joined along their seams and finished again.
void BM_SpinHeadPass(benchmark::State& state) {
  SpinnakerRun run;
  constexpr int panels = 5, points = 20;
  PanelGroupRec group;
  group.kind = KindRadialHead;
  group.key = 1;
  group.endMode = 1;
  group.fabricWidth = 1e5;
  for (auto _ : state) {
    DisposeAllPanels();
    for (int n = 1; n <= panels; ++n) {
      Panel3D* p = NewPanel(points + 5, group);
      p->bottomCount = p->bottomLast = p->topCount = p->topLast = points;
      p->quiet = 1;
      if (n == 1)
        SpinHeadFirstBottom(0.6);
      else
        getTopPts(p->next);
      const double u = 1 - double(n) / panels;
      for (int i = 1; i <= points; ++i) {
        SurfacePoint& t = TopPt(p, i).surface;
        t.u = u;
        t.v = 1 - 0.4 * (i - 1) / (points - 1);
        GetSurfacePoint(t.point, t.u, t.v);
      }
      EvenTriangleOrder();
      uint8_t stopped = 0;
      FitPanelLoop(PanelLayout.fit, nullptr, stopped);
    }
    SpinHeadLastTop();
    JoinHeadPanels();
  }
  state.counters["panels"] = panels;
  ReportPeak(state);
}

// A fan layout of the spinnaker's half (20 panels of 10 points a row from the foot to the
// head) redrawn in an 800 x 600 view that draws at once, by the sail's drawing (program 0)
// and the spinnaker's, which draws each half panel a second time mirrored (program 1).
void BM_MirroredRedraw(benchmark::State& state) {
  SpinnakerRun run;
  const bool spinnaker = state.range(0) == 1;
  ProgramVariants sail;
  FillSailLayoutVersions(sail);
  const ProgramVariants spin = InstallProgramVariants(sail);
  if (spinnaker) InstallProgramVariants(spin);
  PanelGroupRec group;
  group.kind = KindFanCut;
  group.key = 1;
  constexpr int panels = 20, points = 10;
  for (int n = 0; n < panels; ++n) {
    Panel3D* p = NewPanel(points, group);
    p->bottomCount = p->bottomLast = p->topCount = p->topLast = points;
    for (int i = 1; i <= points; ++i) {
      const double u = double(i - 1) / (points - 1);
      for (bool top : {false, true}) {
        SurfacePoint& s = top ? TopPt(p, i).surface : BottomPt(p, i).surface;
        s.u = u;
        s.v = double(n + (top ? 1 : 0)) / panels;
        GetSurfacePoint(s.point, s.u, s.v);
      }
    }
    EvenTriangleOrder();
    FlattenPanel(p);
  }
  platform::Canvas window(800, 600);
  ViewRec view;
  InitView(&window, view);
  view.originX = 400;
  view.originY = 300;
  view.a11 = view.a22 = 0.03;
  for (auto _ : state)
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      DrawPanelInView(&view, p, PanelDrawTriangles);
  InstallProgramVariants(spin);
  state.counters["panels"] = panels;
  ReportPeak(state);
}

// What the ends on the membrane's edge take of a build: FollowEdgeEndsOfAll run again on the
// built layout (it renews the rounds it made), against the build's own time in the same run.
double EdgeEndsShare(const MembraneEdges& edges, double buildSeconds) {
  constexpr int runs = 20;
  const auto start = Clock::now();
  for (int r = 0; r < runs; ++r)
    FollowEdgeEndsOfAll(edges);
  const std::chrono::duration<double> d = Clock::now() - start;
  return buildSeconds > 0 ? d.count() / runs / buildSeconds : 0;
}

// A whole spinnaker layout of the code on the default spinnaker, every dialog answered OK
// with its values as they are: its panels, surface evaluations, message boxes (each answered
// at once) and the build's time against the time its evaluations take.
void BM_BuildSpinLayout(benchmark::State& state) {
  const uint8_t code = static_cast<uint8_t>(state.range(0));
  ProgramVariants set = InstalledVariants();
  FillSailVersions(set);
  FillCorvellLayoutVersions(set);
  const ProgramVariants oldSet = InstallProgramVariants(set);
  const LayoutState oldLayout = Layout;
  CountingModel model(SpinnakerDesignModel());
  DesignModel* old = BindDesignModel(&model);
  spintest::NewFittedSpinnaker();
  AnsweredDialogs dialogs;
  LayoutDialogs* oldDialogs = InstallLayoutDialogs(&dialogs);
  spintest::ScriptedSpinDialogs spinDialogs;
  long messages = 0;
  platform::ModalHook oldHook = CancelAndCountMessages(messages);
  const double cost = EvaluationCost();
  double seconds = 0;
  long evaluations = 0;
  int panels = 0;
  for (auto _ : state) {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = NoLayoutCode;
    model.points = 0;
    auto start = Clock::now();
    BuildSpinLayout(code);
    std::chrono::duration<double> d = Clock::now() - start;
    seconds += d.count();
    evaluations += model.points;
    panels = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      ++panels;
  }
  // The spinnaker builder's edges: both sides, the foot and the head.
  state.counters["edge_ends_share"] = EdgeEndsShare(
      MembraneEdges{{-1, 1}, {0, 1}}, seconds / static_cast<double>(state.iterations()));
  DisposeAllPanels();
  FreePanelGroups();
  platform::SetModalHook(std::move(oldHook));
  InstallLayoutDialogs(oldDialogs);
  BindDesignModel(old);
  Layout = oldLayout;
  InstallProgramVariants(oldSet);
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = panels;
  state.counters["evaluations"] = evaluations / n;
  state.counters["messages"] = messages / n;
  // The goals: one 60 Hz frame (16.7 ms) and at most 3 times the evaluations' own cost.
  state.counters["build_over_evals"] = evaluations ? seconds / (evaluations * cost) : 0;
  ReportPeak(state);
}

BENCHMARK(BM_BuildSpinLayout)
    ->ArgName("code")
    ->Arg(1)
    ->Arg(3)
    ->Arg(5)
    ->Arg(7)
    ->Arg(9)
    ->Arg(12)
    ->Arg(13)
    ->Arg(15)
    ->Arg(16)
    ->Arg(17)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SpinSeamLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinHeadPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirroredRedraw)->ArgName("program")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A design program's set installed over the sail's layout set and its model bound as its
// start-up does, the forms (the fabric check, the Vertical middle dialog) answered OK and the
// Twist seams window taking the list as it is; every message counted.
class ProgramBuild {
public:
  ProgramBuild(void (*fill)(ProgramVariants&), DesignModel& model) {
    ProgramVariants set;
    FillSailLayoutVersions(set);
    fill(set);
    set.engine.ShowTwistSeams = [](const TwistDialogInput&, bool& changed) {
      changed = false;
      return true;
    };
    old_ = InstallProgramVariants(set);
    oldModel_ = BindDesignModel(&model);
    oldDialogs_ = InstallLayoutDialogs(&dialogs_);
    oldHook_ = platform::SetModalHook(
        [this](platform::Form& f) {
          if (!f.MessageText().empty()) ++messages;
          return platform::mrOk;
        },
        true);
  }
  ~ProgramBuild() {
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
    platform::SetModalHook(std::move(oldHook_));
    InstallLayoutDialogs(oldDialogs_);
    BindDesignModel(oldModel_);
    InstallProgramVariants(old_);
  }
  ProgramBuild(const ProgramBuild&) = delete;
  ProgramBuild& operator=(const ProgramBuild&) = delete;
  // Seconds of one build.
  double Timed(void (*build)()) {
    auto start = Clock::now();
    build();
    std::chrono::duration<double> d = Clock::now() - start;
    return d.count();
  }
  int Panels() const {
    int n = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      ++n;
    return n;
  }
  long messages = 0;

private:
  AnsweredDialogs dialogs_;
  ProgramVariants old_;
  DesignModel* oldModel_ = nullptr;
  LayoutDialogs* oldDialogs_ = nullptr;
  platform::ModalHook oldHook_;
};

// The build's panels and the best of three of its times (ms), for a growth exponent.
template <class Build>
void AddBestOfThree(Build& build, std::vector<double>& panels, std::vector<double>& ms) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r)
    best = std::min(best, build.Build());
  panels.push_back(build.Panels());
  ms.push_back(best * 1e3);
}

class DoravaBuild : public ProgramBuild {
public:
  DoravaBuild() : ProgramBuild(FillDoravaVersions, DoravaDesignModel()) {}
  // A gore (seams 0: the default gore) or a hypar with that many panels a half, its sides
  // hollowed by 0.05.
  void Design(bool hypar, int seams) {
    Dorava = DoravaRecord{};
    if (hypar) {
      NewDefaultDorava();
      for (PoleRec& pole : Dorava.poles)
        pole.SideHollow = 0.05;
    } else {
      SetupShape(Dorava);
    }
    FreeTwistSeams();
    TwistSeam** link = &PanelLayout.twistSeams;
    for (int half = hypar ? -1 : 1; half <= 1; half += 2)
      for (int k = 0; k < seams; ++k) {
        *link = NewTwistSeam();
        (*link)->luff = half * double(seams - k) / seams;
        (*link)->leech = double(seams - k) / seams;
        link = &(*link)->next;
      }
  }
  double Build() { return Timed(BuildDoravaLayout); }
};

// "hypar" 0 is the default gore with 10 seams; the goal is a build of the hypar with 10
// seams a half within one 60 Hz frame.
void BM_BuildDoravaLayout(benchmark::State& state) {
  const bool hypar = state.range(0) != 0;
  const int seams = static_cast<int>(state.range(1));
  DoravaBuild build;
  build.Design(hypar, seams);
  double seconds = 0;
  for (auto _ : state)
    seconds += build.Build();
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = build.Panels();
  // The newest panel's fit, to tell a fitted build from one whose fits did nothing.
  state.counters["last_fit_iterations"] = PanelLayout.fit.iterations;
  // The gore's ends follow its luff and leech; the hypar's are its hollows.
  if (!hypar)
    state.counters["edge_ends_share"] = EdgeEndsShare(MembraneEdges{{0, 1}, {0, 1}}, seconds / n);
  state.counters["messages"] = build.messages / n;
  state.counters["ms_per_build"] = seconds / n * 1e3;
  state.counters["frames_60Hz"] = seconds / n * 60;
  ReportPeak(state);
}

BENCHMARK(BM_BuildDoravaLayout)
    ->ArgNames({"hypar", "seams"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({1, 40})
    ->Unit(benchmark::kMillisecond);

// The hypar's build over 5 to 80 seams a half: the exponent of its time over the panel count
// (1: the cost grows as the panels do).
void BM_DoravaLayoutGrowth(benchmark::State& state) {
  DoravaBuild build;
  std::vector<double> panels, ms;
  for (auto _ : state) {
    panels.clear();
    ms.clear();
    for (int seams : {5, 10, 20, 40, 80}) {
      build.Design(true, seams);
      AddBestOfThree(build, panels, ms);
    }
  }
  state.counters["exponent"] = GrowthExponent(panels, ms);
  state.counters["ms_160_panels"] = ms.back();
  ReportPeak(state);
}

BENCHMARK(BM_DoravaLayoutGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// The tent's set installed and the default tent bound as its start-up does.
class TentBuild : public ProgramBuild {
public:
  TentBuild() : ProgramBuild(FillZeraVersions, TentDesignModel()) { Tent = TentRecord{}; }
  // Cross-cut: `mainSeams` between the radial edges and `cornerSeams` at the outer corner.
  void Layout(uint8_t code, int mainSeams, int cornerSeams) {
    ::Layout.layoutCode = code;
    FreeTwistSeams();
    FreePanelGroups();
    TwistSeam** link = &PanelLayout.twistSeams;
    auto add = [&](double luff, double leech) {
      *link = NewTwistSeam();
      (*link)->luff = luff;
      (*link)->leech = leech;
      link = &(*link)->next;
    };
    for (int k = 0; k < cornerSeams; ++k)
      add(-double(cornerSeams - k) / (cornerSeams + 1),
          double(cornerSeams - k) / (cornerSeams + 1));
    for (int k = 0; k < mainSeams; ++k)
      add(double(mainSeams - k) / mainSeams, double(mainSeams - k) / mainSeams);
  }
  double Build() { return Timed(MakeTentPanels); }
};

// "code" 0 is the cross-cut layout with 10 main and 4 corner seams, 3 the radial layout on the
// Vertical middle dialog's defaults; the goal is each within one 60 Hz frame, beside the sail's
// BM_BuildLayout of the same run.
void BM_BuildTentLayout(benchmark::State& state) {
  const uint8_t code = static_cast<uint8_t>(state.range(0));
  TentBuild build;
  build.Layout(code, 10, 4);
  double seconds = 0;
  for (auto _ : state)
    seconds += build.Build();
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = build.Panels();
  state.counters["messages"] = build.messages / n;
  state.counters["ms_per_build"] = seconds / n * 1e3;
  state.counters["frames_60Hz"] = seconds / n * 60;
  // The cross-cut's ends follow the bay's edges, the ground and the ring.
  if (code == 0)
    state.counters["edge_ends_share"] = EdgeEndsShare(MembraneEdges{{-1, 1}, {0, 1}}, seconds / n);
  ReportPeak(state);
}

BENCHMARK(BM_BuildTentLayout)->ArgName("code")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// The tent's cross-cut layout with x1, x2 and x4 the 10 main and 4 corner seams, the best of 3
// builds each: the exponent of its time over the panel count (1: the cost grows as the panels
// do), beside the sail's cross-cut main over x1, x2 and x4 its luff in the same run.
void BM_TentLayoutGrowth(benchmark::State& state) {
  std::vector<double> panels, ms;
  {
    TentBuild build;
    for (auto _ : state) {
      panels.clear();
      ms.clear();
      for (int times : {1, 2, 4}) {
        build.Layout(0, 10 * times, 4 * times);
        AddBestOfThree(build, panels, ms);
      }
    }
  }
  state.counters["exponent"] = GrowthExponent(panels, ms);
  state.counters["panels_x4"] = panels.back();
  state.counters["ms_x4"] = ms.back();
  std::vector<double> sailPanels, sailMs;
  AnsweredDialogs dialogs;
  dialogs.toFoot = true;
  LayoutDialogs* oldDialogs = InstallLayoutDialogs(&dialogs);
  long messages = 0;
  platform::ModalHook oldHook = CancelAndCountMessages(messages);
  CountingModel model;
  for (int scale : {1, 2, 4}) {
    layouttest::LayoutSailOfType(SailTypeMain);
    Sail.luffLength *= scale;
    for (double& d : Sail.dims)
      d *= scale;
    PrepareSailModel();
    RecalcSailShape();
    DesignModel* old = BindDesignModel(&model);
    double best = 1e9;
    BuildFigures f;
    for (int r = 0; r < 3; ++r) {
      f = BuildOnce(model, dialogs, 1);
      best = std::min(best, f.seconds);
    }
    BindDesignModel(old);
    sailPanels.push_back(f.panels);
    sailMs.push_back(best * 1e3);
  }
  DisposeAllPanels();
  FreePanelGroups();
  platform::SetModalHook(std::move(oldHook));
  InstallLayoutDialogs(oldDialogs);
  state.counters["sail_exponent"] = GrowthExponent(sailPanels, sailMs);
  state.counters["sail_panels_x4"] = sailPanels.back();
  ReportPeak(state);
}

BENCHMARK(BM_TentLayoutGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchoffscreen::Run(argc, argv, benchsail::InstallSailLayoutSet);
}
