/*
 * Feeds points to the path planner and looks at the motion segments it sends. Points gather in the
 * planner's state until a turn that is too sharp or FlushPath ends the path; only then are the
 * ramps settled and the path handed to the send callback. The tests check where paths end, how
 * ramps share a line's steps, how arcs are split, and how trimming and travel add a lead-in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "machine/boards/PathPlan.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A planner on a serial board at 40 steps/mm that records every path it sends.
struct Planner {
  PicPathState st;
  std::vector<std::vector<MotionSegment>> sent;
  Planner() {
    BuildPicAccelTable(st, 400, 500);
    // Copies the path, since the planner passes its own vector. The callback holds this object's
    // address, so a Planner must not be copied or moved.
    st.send = [this](PicPathState&, std::vector<MotionSegment>& p) { sent.push_back(p); };
  }
  void Line(std::initializer_list<std::pair<double, double>> points, double speed = 300) {
    for (auto [x, y] : points)
      addfrench(st, x, y, speed);
  }
};

} // namespace

TEST(PathPlan, AccelTableNeverIncreases) {
  for (double v : {100.0, 500.0, 1200.0}) {
    Planner p;
    BuildPicAccelTable(p.st, 600, v);
    ASSERT_GT(p.st.accelCount, 2);
    // The table is two entries longer than the count.
    EXPECT_EQ(p.st.accel.size(), size_t(p.st.accelCount) + 2);
    for (size_t i = 1; i < p.st.accel.size(); ++i)
      ASSERT_LE(p.st.accel[i], p.st.accel[i - 1]) << v << " " << i;
  }
}

TEST(PathPlan, CollinearSegmentsMakeOnePath) {
  Planner p;
  p.Line({{10, 0}, {20, 0}, {35, 0}});
  EXPECT_TRUE(p.sent.empty());
  FlushPath(p.st);
  ASSERT_EQ(1u, p.sent.size());
  EXPECT_EQ(3u, p.sent[0].size());
  // The path starts and ends at rest and keeps its speed across the joins.
  EXPECT_EQ(0, p.sent[0].front().S);
  EXPECT_EQ(0, p.sent[0].back().E);
  EXPECT_GT(p.sent[0][1].S, 0);
}

TEST(PathPlan, TurnRulesEndThePath) {
  // The second line turns away from a first one of 10 mm along x. A 7 degree turn ends the path at
  // 10 mm but not at 1.5 mm, unless in knife mode; the large turns end it at 3 mm without the
  // knife.
  struct Case {
    double degrees, length;
    bool knife, ends;
  } cases[] = {
      {5, 10, false, false}, {7, 10, false, true},  {7, 1.5, false, false},
      {7, 1.5, true, true},  {100, 3, false, true}, {179, 3, false, true},
  };
  for (auto c : cases) {
    Planner p;
    p.st.knifeMode = c.knife;
    double a = c.degrees * Pi / 180;
    p.Line({{10, 0}, {10 + c.length * std::cos(a), c.length * std::sin(a)}});
    EXPECT_EQ(c.ends ? 1u : 0u, p.sent.size()) << c.degrees << " " << c.length << " " << c.knife;
    FlushPath(p.st);
    // Wherever the path was split, both lines must come out exactly once.
    size_t segments = 0;
    for (auto& path : p.sent)
      segments += path.size();
    EXPECT_EQ(2u, segments) << c.degrees;
  }
}

TEST(PathPlan, RestToRestLineRampsSymmetrically) {
  for (double length : {1.0, 3.0, 200.0}) {
    Planner p;
    p.Line({{length, 0}}, 500);
    FlushPath(p.st);
    ASSERT_EQ(1u, p.sent.size());
    const auto& g = p.sent[0][0];
    int32_t n = g.majorSteps;
    EXPECT_EQ(std::lround(length * 40), n);
    EXPECT_EQ(0, g.S);
    EXPECT_EQ(0, g.E);
    // Up S..P, cruise, down P..E: both ramps have P + 1 steps.
    EXPECT_EQ(n, 2 * (g.P + 1) + g.cruise) << length;
    EXPECT_GE(g.cruise, 0);
    // Gives the ramp the speed asks for when the line's length does not limit it. If two such
    // ramps do not fit, each gets half of the steps and an odd step is cruise: 40 steps split into
    // 20 and 20.
    MotionSegment free;
    free.dX = g.dX;
    CalcTimes(p.st, free, 500, 500);
    if (n < 2 * free.P) {
      EXPECT_EQ(n / 2, g.P + 1) << length;
      EXPECT_EQ(n % 2, g.cruise);
    } else {
      EXPECT_EQ(free.P, g.P + 1) << length;
    }
  }
}

TEST(PathPlan, QuarterArcOfRadius500IsDrawnIn180Chords) {
  Planner p;
  // The planner has to stand on the arc's start, (500, 0), or a travel would come first.
  p.st.lastX = 500;
  p.st.startX = 500;
  p.st.curX = 500;
  SendArcPoints(p.st, 0, 500, 0, 0, 90, true, 300);
  FlushPath(p.st);
  ASSERT_EQ(1u, p.sent.size());
  ASSERT_EQ(180u, p.sent[0].size());
  // Each chord spans 90 / 180 = 0.5 degrees, so chord 0 ends at 0.5. The last one is left out
  // because its end must be exactly the given point, with no rounding.
  for (size_t i = 0; i + 1 < p.sent[0].size(); ++i) {
    const auto& g = p.sent[0][i];
    EXPECT_NEAR(500, std::hypot(g.endX, g.endY), 1e-9);
    EXPECT_NEAR((i + 1) * 0.5, std::atan2(g.endY, g.endX) * 180 / Pi, 1e-9);
  }
  EXPECT_EQ(0, p.sent[0].back().endX);
  EXPECT_EQ(500, p.sent[0].back().endY);
}

// The first 15 mm are not cut. A 10 mm path has nothing left and is dropped; a 20 mm one keeps 5
// mm, 200 steps at 40 steps/mm.
TEST(PathPlan, CutUnderStartTrimsOrDropsKnifePaths) {
  struct Case {
    double pathLength;
    size_t paths;
  } cases[] = {{10, 0}, {20, 2}};
  for (auto c : cases) {
    Planner p;
    p.st.knifeMode = true;
    p.st.settings.cutUnderStart = 15;
    p.Line({{c.pathLength, 0}});
    FlushPath(p.st);
    ASSERT_EQ(c.paths, p.sent.size()) << c.pathLength;
    if (c.paths) {
      // The lead-in goes to the trimmed start; the cut covers what is left.
      EXPECT_DOUBLE_EQ(15, p.sent[0][0].endX);
      EXPECT_EQ(200, p.sent[1][0].dX);
    }
  }
}

TEST(PathPlan, TravelBeforeAPathBecomesItsLeadIn) {
  Planner p;
  // The current position stays at the origin, and this gap is what makes the lead-in: 100 and 50
  // mm are 4000 and 2000 steps.
  p.st.lastX = p.st.startX = 100;
  p.st.lastY = p.st.startY = 50;
  p.st.resumeCount = 4;
  p.Line({{150, 50}});
  // The path is flushed once the next item has set its resume information; a stop during the
  // lead-in must still resume from the path's own item.
  p.st.resumeCount = 6;
  FlushPath(p.st);
  ASSERT_EQ(2u, p.sent.size());
  const auto& lead = p.sent[0][0];
  EXPECT_EQ(4, lead.resumeCount);
  EXPECT_EQ(4000, lead.dX);
  EXPECT_EQ(2000, lead.dY);
  EXPECT_EQ(1, lead.S);
  EXPECT_EQ(1, lead.E);
  // Starting and ending at 1 instead of 0 takes one step off each ramp, so it is 2 * P here and
  // not 2 * (P + 1).
  EXPECT_EQ(lead.majorSteps, 2 * lead.P + lead.cruise);
  EXPECT_DOUBLE_EQ(150, p.st.curX);
}
