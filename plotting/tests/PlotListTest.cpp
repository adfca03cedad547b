#include <algorithm>
#include <cmath>
#include <utility>

#include "PlotFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"

namespace {

using PlotListTest = PlotFixture;

// Points along every segment of a list, arcs sampled on their circle, from its first move.
std::vector<Point2D> Sample(PlotItem* list) {
  std::vector<Point2D> out;
  Point2D at{};
  for (PlotItem* p = list; p; p = p->next) {
    if (p->kind == PlotKindArc) {
      double r = Distance2D(at, p->centre);
      double a0 = std::atan2(at.y - p->centre.y, at.x - p->centre.x);
      double a1 = std::atan2(p->target.y - p->centre.y, p->target.x - p->centre.x);
      double sweep = p->arcDirection ? a1 - a0 : a0 - a1;
      while (sweep <= 1e-12)
        sweep += 2 * M_PI;
      for (int k = 0; k <= 8; ++k) {
        double a = a0 + (p->arcDirection ? 1 : -1) * sweep * k / 8;
        out.push_back({p->centre.x + r * std::cos(a), p->centre.y + r * std::sin(a)});
      }
    } else if (p->kind != PlotKindMove) {
      out.push_back(at);
      out.push_back(p->target);
    }
    at = p->target;
  }
  return out;
}

bool SameSet(std::vector<Point2D> a, std::vector<Point2D> b) {
  auto less = [](const Point2D& p, const Point2D& q) {
    return std::round(p.x * 1e6) < std::round(q.x * 1e6) ||
           (std::round(p.x * 1e6) == std::round(q.x * 1e6) &&
            std::round(p.y * 1e6) < std::round(q.y * 1e6));
  };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Distance2D(a[i], b[i]) > 1e-6) return false;
  return true;
}

TEST_F(PlotListTest, NearestNextTakesTheEarlierRunOnATie) {
  OptimisePlotting.set(1);
  PlotPenList = MakeList({{PlotKindMove, 10, 0},
                          {PlotKindLine, 10, 5},
                          {PlotKindMove, -10, 0},
                          {PlotKindLine, -10, 5}});
  SendPlotterPtr(0, 0, 0);
  std::vector<Point2D> pts = Points(Take());
  ASSERT_EQ(4u, pts.size());
  EXPECT_EQ(10, pts[0].x);
  EXPECT_EQ(-10, pts[2].x);
}

TEST_F(PlotListTest, ReversedRunsKeepTheirArcs) {
  // A line and a quarter arc about (10, 10), drawable either way.
  PlotItem* list = MakeList(
      {{PlotKindMove, 0, 0, 2}, {PlotKindLine, 10, 0, 2}, {PlotKindArc, 20, 10, 2, 10, 10, 1}});
  std::vector<Point2D> before = Sample(list);
  CurrentPlotList = PlotPenList = list;
  OptimisePlotting.set(1);
  PlotItem* first = FindClosestMoveID({20, 11}); // the run's end is nearer
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(PlotKindMove, first->kind);
  EXPECT_EQ(20, first->target.x);
  EXPECT_EQ(first, PlotPenList);
  EXPECT_TRUE(SameSet(before, Sample(PlotPenList)));
  for (PlotItem* p = PlotPenList; p; p = p->next)
    EXPECT_EQ(2, p->directionRule);
  CurrentPlotList = nullptr;
}

TEST_F(PlotListTest, RuleOneRunsAreAlwaysReversed) {
  OptimisePlotting.set(1);
  PlotPenList = MakeList({{PlotKindMove, 0, 0, 1}, {PlotKindLine, 0, 30, 1}});
  CurrentPlotList = PlotPenList;
  PlotItem* first = FindClosestMoveID({0, 0}); // its start is nearest, yet it is reversed
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(30, first->target.y);
  EXPECT_EQ(0, first->directionRule);
  EXPECT_EQ(0, first->next->directionRule);
  CurrentPlotList = nullptr;
}

TEST_F(PlotListTest, TidyingDropsIdleMovesAndSplitsRuleChanges) {
  PlotPenList = MakeList({{PlotKindMove, 1, 1},
                          {PlotKindMove, 0, 0},
                          {PlotKindLine, 0, 10, 0},
                          {PlotKindLine, 0, 20, 1},
                          {PlotKindMove, 5, 5}});
  CurrentPlotList = PlotPenList;
  TidyPlotList();
  std::vector<std::pair<int, double>> got;
  for (PlotItem* p = PlotPenList; p; p = p->next)
    got.push_back({p->kind, p->target.y});
  // The split move sits between the two lines, so the second starts its own run.
  std::vector<std::pair<int, double>> expect{
      {PlotKindMove, 0}, {PlotKindLine, 10}, {PlotKindMove, 10}, {PlotKindLine, 20}};
  EXPECT_EQ(expect, got);
  EXPECT_EQ(1, PlotPenList->next->next->directionRule);
  CurrentPlotList = nullptr;
}

TEST_F(PlotListTest, DoubleCutsBecomeMoves) {
  EliminateDoubleCut.set(1);
  struct Case {
    std::vector<ItemSpec> list;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      // two identical cuts: the second travels
      {{{PlotKindMove, 0, 0}, {PlotKindLine, 100, 0}, {PlotKindMove, 0, 0}, {PlotKindLine, 100, 0}},
       {0, 1, 0, 0}},
      // the second half over the first: split, only its other half cut
      {{{PlotKindMove, 0, 50},
        {PlotKindLine, 0, 100},
        {PlotKindMove, 0, 75},
        {PlotKindLine, 0, 125}},
       {0, 1, 0, 0, 1}},
      // a longer later cut covers the first: the first travels
      {{{PlotKindMove, 10, 0},
        {PlotKindLine, 20, 0},
        {PlotKindMove, 0, 0.05},
        {PlotKindLine, 30, 0.05}},
       {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    CurrentPlotList = PlotCutList = MakeList(c.list);
    EliminateDoubleCutting();
    std::vector<int> kinds;
    for (PlotItem* p = PlotCutList; p; p = p->next)
      kinds.push_back(p->kind);
    EXPECT_EQ(c.kinds, kinds);
    KillPlotList(PlotCutList);
  }
  CurrentPlotList = nullptr;
}

TEST_F(PlotListTest, LineSpeeds) {
  MoveSpeed.set(300);
  PenSpeed.set(200);
  RotarySpeed.set(250);
  for (auto [factor, expect] : {std::pair{0.5, 75.0}, std::pair{1.0, 200.0}}) {
    PlotPenList = MakeList({{PlotKindMove, 0, 0}, {PlotKindLine, 10, 0}});
    PlotPenList->next->speedFactor = factor;
    SendPlotterPtr(0, 0, 0);
    std::string rec = Take();
    EXPECT_NE(std::string::npos, rec.find("Point 10 0 " + std::to_string(int(expect)) + "\n"))
        << rec;
  }
}

TEST_F(PlotListTest, CarriageDrivesSkipTinyMovesButStillEchoThem) {
  MachineType.set(24);
  ScreenOnlyFlag = 1;
  PlotCutList = MakeList({{PlotKindMove, 0, 0},
                          {PlotKindLine, 10, 0},
                          {PlotKindLine, 10.3, 0.2},
                          {PlotKindLine, 20, 0}});
  SendPlotterPtr(0, 0, 0);
  ScreenOnlyFlag = 0;
  std::vector<Point2D> pts = Points(Take());
  for (const Point2D& p : pts)
    EXPECT_NE(10.3, p.x);
  bool echoed = false;
  for (const PlotEchoSegment& s : TakePlotEcho())
    echoed |= s.b.x == 10.3;
  EXPECT_TRUE(echoed);
}

TEST_F(PlotListTest, CentreOffsetPutsCutsOnTheLeftNormal) {
  MachineType.set(13);
  CentreOffset.set(0.5);
  const Point2D sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  PlotCutList = MakeList({{PlotKindMove, 0, 0},
                          {PlotKindLine, 10, 0},
                          {PlotKindLine, 10, 10},
                          {PlotKindLine, 0, 10},
                          {PlotKindLine, 0, 0}});
  SendPlotterPtr(0, 0, 0);
  std::vector<Point2D> pts = Points(Take());
  ASSERT_EQ(5u, pts.size());
  for (int i = 1; i < 5; ++i) {
    Point2D d = Subtract2D(sq[i - 1], sq[i]);
    double len = Length2D(d);
    Point2D left{-d.y / len * 0.5, d.x / len * 0.5};
    EXPECT_NEAR(sq[i].x + left.x, pts[i].x, 1e-9) << i;
    EXPECT_NEAR(sq[i].y + left.y, pts[i].y, 1e-9) << i;
  }
}

TEST_F(PlotListTest, WarnBeforeCuttingSendsThePenListFirstThenStartsTheKnife) {
  MachineType.set(13);
  WarnBeforeCutting.set(1);
  PlotPenList = MakeList({{PlotKindMove, 0, 0}, {PlotKindLine, 5, 0}});
  PlotCutList = MakeList({{PlotKindMove, 0, 10}, {PlotKindLine, 5, 10}});
  SendPlotterPtr(0, 0, 0);
  std::string rec = Take();
  size_t pen = rec.find("Point 5 0"), start = rec.find("StartCutting"),
         cut = rec.find("Point 5 10");
  ASSERT_NE(std::string::npos, start) << rec;
  EXPECT_LT(pen, start);
  EXPECT_LT(start, cut);
}

// A device that stops twice and counts what is cut: an item is cut when it was sent under a
// move ID below the stop (or in the last pass). Each stop names the move of a run sent in
// that pass (the second, then the first), by the IDs the device was given.
struct StoppingDevice {
  static inline std::vector<int> stopAtMove;
  static inline std::vector<std::pair<int32_t, Point2D>> sent; // this pass: (ID, target)
  static inline std::vector<Point2D> cut;
  static inline int32_t currentID = 0;
  static KorvidDevice Make() {
    KorvidDevice d = KorvidRecorderDevice();
    d.setStart = [](int32_t n, const Point2D&) { currentID = n; };
    d.sendPoint = [](const Point2D& p, double) { sent.push_back({currentID, p}); };
    d.finishJob = [](int32_t& count, Point2D&) {
      int32_t stop = INT32_MAX;
      int moves = 0;
      if (!stopAtMove.empty())
        for (auto& [id, p] : sent)
          if (p.y == 0 && ++moves == stopAtMove.front()) stop = id;
      for (auto& [id, p] : sent)
        if (id < stop) cut.push_back(p);
      sent.clear();
      if (stop == INT32_MAX) return false;
      count = stop;
      stopAtMove.erase(stopAtMove.begin());
      return true;
    };
    return d;
  }
  // `n` runs 10 apart, each a move on y = 0 and a line to y = 5, to be stopped at `stops`.
  static PlotItem* Runs(int n, std::vector<int> stops) {
    std::vector<ItemSpec> spec;
    for (int r = 0; r < n; ++r) {
      spec.push_back({PlotKindMove, double(r * 10), 0});
      spec.push_back({PlotKindLine, double(r * 10), 5});
    }
    sent.clear();
    cut.clear();
    stopAtMove = std::move(stops);
    return MakeList(spec);
  }
  // Where the lines cut end, in order of x.
  static std::vector<double> LineEndsCut() {
    std::vector<double> ends;
    for (const Point2D& p : cut)
      if (p.y == 5) ends.push_back(p.x);
    std::sort(ends.begin(), ends.end());
    return ends;
  }
};

TEST_F(PlotListTest, ResumingTwiceCutsEveryItemOnce) {
  static const KorvidDevice device = StoppingDevice::Make();
  SetKorvidDevice(KorvidFamily::OwnBoards, &device);
  MachineType.set(13);
  RunScrollPlotHook = [](int32_t&) {}; // the operator continues at the stop
  PlotCutList = StoppingDevice::Runs(6, {2, 1});
  CurrentPlotList = PlotCutList;
  LastSentPoint = {0, -100};
  KorvidSetStart(0, ZeroPoint);
  MoveIDCounter = 0;
  SendPlotList({0, 0});
  int32_t count;
  Point2D point;
  while (KorvidFinishJob(count, point))
    ResumeSinglePlot(count, point);
  RunScrollPlotHook = nullptr;
  CurrentPlotList = nullptr;
  EXPECT_EQ((std::vector<double>{0, 10, 20, 30, 40, 50}), StoppingDevice::LineEndsCut());
}

// The job goes on from the run the machine stopped in, its move sent first: the run's pen
// traces follow it, whether the sender keeps the list's order or takes the nearest run next,
// on the own boards (the plot queue) and on another firm's plotter (one list).
TEST_F(PlotListTest, AResumeDrawsTheRunItGoesOnFrom) {
  static const KorvidDevice device = StoppingDevice::Make();
  const struct Case {
    int machine;
    uint8_t nearest;
  } cases[] = {{13, 0}, {13, 1}, {6, 0}, {6, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.machine) + (c.nearest ? " nearest" : " in order"));
    MachineType.set(static_cast<uint8_t>(c.machine));
    SetKorvidDevice(KorvidFamilyOf(c.machine), &device);
    OptimisePlotting.set(c.nearest);
    RunScrollPlotHook = [](int32_t&) {}; // the operator continues at the stop
    // Stopped in the second run's move: the first run is drawn.
    PlotPenList = StoppingDevice::Runs(4, {2});
    SendPlotterPtr(0, 0, 0);
    RunScrollPlotHook = nullptr;
    EXPECT_EQ((std::vector<double>{0, 10, 20, 30}), StoppingDevice::LineEndsCut());
    EXPECT_TRUE(StoppingDevice::stopAtMove.empty());
  }
}

// The blade's centre offset shortens a circle only where it also moves the cut lines: on
// the own boards, for the cut list.
TEST_F(PlotListTest, CircleCentreOffsetOnlyForBoardCuts) {
  CentreOffset.set(2);
  struct Case {
    int machine;
    bool cut;
    double radius; // sent, or 0: not sent
  };
  const Case cases[] = {{13, true, 8}, {13, false, 10}, {6, true, 10}, {6, false, 10}};
  for (const Case& c : cases) {
    MachineType.set(c.machine);
    PlotItem* circle = MakeList({{PlotKindCircle, 10, 0}});
    circle->centre = {50, 50};
    (c.cut ? PlotCutList : PlotPenList) = circle;
    Take();
    SendPlotterPtr(0, 0, 0);
    std::string rec = Take();
    size_t at = rec.find("Circle 50 50 ");
    ASSERT_NE(std::string::npos, at) << c.machine << c.cut << "\n" << rec;
    double r = std::atof(rec.c_str() + at + 13);
    EXPECT_EQ(c.radius, r) << c.machine << c.cut;
  }
  // A board's cut circle no larger than the offset is not cut.
  MachineType.set(13);
  PlotCutList = MakeList({{PlotKindCircle, 2, 0}});
  PlotCutList->centre = {50, 50};
  Take();
  SendPlotterPtr(0, 0, 0);
  EXPECT_EQ(std::string::npos, Take().find("Circle"));
}

} // namespace
