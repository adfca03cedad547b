// The indexed nearest-next order and double-cut elimination against the plain walks, on
// random frames whose points sit on a coarse grid so that ties and shared edges are common.
#include <array>
#include <random>
#include <sstream>

#include "PlotFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/PlotOrder.h"

namespace {

struct Frame {
  std::vector<ItemSpec> pen, cut;
};

// Runs of lines and arcs (any direction rule), circles, and axis-parallel cuts that lie over
// each other in part or whole.
Frame RandomFrame(uint32_t seed, int runs) {
  std::mt19937 rng(seed);
  auto grid = [&](int n) {
    return static_cast<double>(std::uniform_int_distribution<int>(0, n)(rng));
  };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  Frame f;
  for (int r = 0; r < runs; ++r) {
    std::vector<ItemSpec>& list = pick(2) ? f.pen : f.cut;
    uint8_t rule = static_cast<uint8_t>(pick(3));
    if (pick(8) == 0) {
      double cx = grid(40), cy = grid(40);
      list.push_back({PlotKindCircle, 1 + grid(5), 0, 2, cx, cy});
      list.back().cx = cx;
      list.back().cy = cy;
      continue;
    }
    double x = grid(40), y = grid(40);
    list.push_back({PlotKindMove, x, y, rule});
    int n = 1 + pick(4);
    for (int k = 0; k < n; ++k) {
      if (pick(5) == 0) {
        // A half circle about a point beside the pen.
        double cx = x + 2, cy = y;
        x += 4;
        list.push_back({PlotKindArc, x, y, rule, cx, cy, static_cast<uint8_t>(pick(2))});
      } else {
        if (pick(2))
          x = grid(40);
        else
          y = grid(40);
        list.push_back({PlotKindLine, x, y, rule});
      }
    }
  }
  return f;
}

PlotItem* Build(const std::vector<ItemSpec>& specs) {
  PlotItem* list = MakeList(specs);
  size_t i = 0;
  for (PlotItem* p = list; p; p = p->next, ++i)
    if (p->kind == PlotKindCircle) p->centre = {specs[i].cx, specs[i].cy};
  return list;
}

std::string Describe(PlotItem* list) {
  std::ostringstream out;
  for (PlotItem* p = list; p; p = p->next)
    out << int(p->kind) << ' ' << p->target.x << ' ' << p->target.y << ' ' << p->centre.x << ' '
        << p->centre.y << ' ' << int(p->arcDirection) << ' ' << int(p->directionRule) << '\n';
  return out.str();
}

struct PlotOrderTest : PlotFixture {
  // The recordings of one send of the frame by the indexed order [0] and by the plain walk
  // [1], each from the origin with the tools up.
  static std::array<std::string, 2> SendBothWays(const Frame& f) {
    std::array<std::string, 2> sent;
    for (uint8_t literal : {0, 1}) {
      PlotListLiteralWalks = literal;
      KorvidResetToolState();
      KorvidSendPoint({0, 0}, 1);
      Take();
      PlotPenList = Build(f.pen);
      PlotCutList = Build(f.cut);
      SendPlotterPtr(0, 0, 0);
      sent[literal] = Take();
    }
    PlotListLiteralWalks = 0;
    return sent;
  }
};

TEST_F(PlotOrderTest, TheIndexedSendMatchesTheWalkOnRandomFrames) {
  OptimisePlotting.set(1);
  EliminateDoubleCut.set(1);
  for (int machine : {6, 11}) {
    MachineType.set(machine);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      const auto sent = SendBothWays(RandomFrame(seed, 20 + static_cast<int>(seed) * 5));
      ASSERT_EQ(sent[1], sent[0]) << "machine " << machine << " seed " << seed;
      ASSERT_NE(std::string::npos, sent[0].find("Point")) << seed;
    }
  }
}

// Runs 1, 60 and 250 m from the pen: each is the nearest left in its turn, however far it
// lies, and both orders send all of them, nearest first.
TEST_F(PlotOrderTest, RunsFarApartAreAllSent) {
  OptimisePlotting.set(1);
  Frame f;
  f.pen = {
      {PlotKindMove, 250000, 0}, {PlotKindLine, 250000, 10}, {PlotKindMove, 1000, 0},
      {PlotKindLine, 1000, 10},  {PlotKindMove, 60000, 0},   {PlotKindLine, 60000, 10},
  };
  const auto sent = SendBothWays(f);
  EXPECT_EQ(sent[1], sent[0]);
  const std::vector<Point2D> points = Points(sent[0]);
  const std::vector<double> xs{1000, 1000, 60000, 60000, 250000, 250000};
  ASSERT_EQ(xs.size(), points.size()) << sent[0];
  for (size_t i = 0; i < xs.size(); ++i)
    EXPECT_EQ(xs[i], points[i].x) << i;
}

TEST_F(PlotOrderTest, IndexedDoubleCutTurnsTheSameSegmentsIntoMoves) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    auto grid = [&](int n) {
      return static_cast<double>(std::uniform_int_distribution<int>(0, n)(rng));
    };
    // Rectangles on a coarse grid: shared and overlapping sides.
    std::vector<ItemSpec> specs;
    int count = 5 + static_cast<int>(seed);
    for (int r = 0; r < count; ++r) {
      // Some sit a few hundredths off the grid: still over the others' sides.
      double shift = grid(4) == 0 ? 0.05 : 0;
      double x0 = grid(12) * 5 + shift, y0 = grid(12) * 5 + shift;
      double w = 5 * (1 + grid(3)), h = 5 * (1 + grid(3));
      specs.push_back({PlotKindMove, x0, y0});
      specs.push_back({PlotKindLine, x0 + w, y0});
      specs.push_back({PlotKindLine, x0 + w, y0 + h});
      specs.push_back({PlotKindLine, x0, y0 + h});
      specs.push_back({PlotKindLine, x0, y0});
    }
    PlotItem* a = MakeList(specs);
    PlotItem* b = MakeList(specs);
    EliminateDoubleCuttingLiteral(a);
    EliminateDoubleCuttingIndexed(b);
    std::string da = Describe(a), db = Describe(b);
    KillPlotList(a);
    KillPlotList(b);
    ASSERT_EQ(da, db) << "seed " << seed;
  }
}

} // namespace
