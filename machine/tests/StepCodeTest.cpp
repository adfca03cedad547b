#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/QelPic.h"
#include "machine/boards/StepCode.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/MotionDecoder.h"

namespace {

struct Board {
  const char* name;
  uint8_t type;
  PicBoard board;
};
const Board Boards[] = {
    {"serial", 11, PicBoard::Serial},
    {"cutter", 17, PicBoard::Cutter},
    {"plexo", 19, PicBoard::Plexo},
    {"plexocan", 22, PicBoard::PlexoCan},
};

// One planned step of an axis as the time lists give it.
struct PlannedStep {
  int64_t time;
  int dir;
};

struct Planned {
  std::vector<PlannedStep> x, y;
  int64_t total = 0;
};

// The steps of one planned path, from its time lists: what the board must reproduce.
Planned Expected(const PicPathState& st, const std::vector<MotionSegment>& path) {
  Planned p;
  std::pmr::monotonic_buffer_resource arena;
  int64_t t0 = 0;
  for (const auto& seg : path) {
    StepTimeList list(&arena);
    Clock(st, seg, list);
    for (const auto& n : list.nodes) {
      int32_t major = seg.xMajor ? n.x : n.y;
      if (n.x >= 0) p.x.push_back({t0 + n.x, seg.xDir ? 1 : -1});
      if (n.y >= 0) p.y.push_back({t0 + n.y, seg.yDir ? 1 : -1});
      t0 += major;
    }
  }
  p.total = t0;
  return p;
}

struct StepCode : ::testing::TestWithParam<Board> {
  PicPathState st;
  std::vector<std::vector<MotionSegment>> planned;
  std::vector<Planned> expected;

  void SetUp() override {
    MachineType.set(GetParam().type);
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    st.settings.board = GetParam().board;
    BuildPicAccelTable(st, 400, 500);
    st.send = [this](PicPathState& s, std::vector<MotionSegment>& path) {
      planned.push_back(path);
      expected.push_back(Expected(s, path));
      sendlines(s, path);
    };
  }
  void TearDown() override {
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
  }

  // The job bytes of every queued block, as the board's interpreter reads them.
  std::vector<uint8_t> Stream() const {
    std::vector<uint16_t> entries;
    ForEachQueuedBlock([&](const SendBlock& b) {
      entries.insert(entries.end(), b.entries.begin(), b.entries.end());
    });
    if (GetParam().type == 22) return sim::CanPayloadOfEntries(entries);
    std::vector<uint8_t> bytes;
    for (uint16_t e : entries)
      bytes.push_back(static_cast<uint8_t>(e));
    if (GetParam().type == 11) {
      int group = 0;
      return sim::StripChecksums(bytes, group);
    }
    return bytes;
  }

  sim::MotionDecoder Decode() const {
    sim::MotionDecoder d(GetParam().type == 17);
    d.Feed(Stream());
    return d;
  }

  void Draw(std::initializer_list<std::pair<double, double>> points, double speed = 300) {
    for (auto [x, y] : points)
      addfrench(st, x, y, speed);
    FlushPath(st);
  }
};

// Every decoded step of one axis against the plan: same count, same directions. A code gives
// its steps one interval, so inside a code a step may sit off its planned time by part of an
// interval, but the last step of every code lands within that code's rounding of its planned
// time (at most 5 ticks, half of the 11 steps of the longest code): the carry never lets the
// error grow. The axis' last step and its end of block land exactly: no carry is lost.
void CheckAxis(const char* axis, const std::vector<PlannedStep>& want, const sim::DecodedAxis& got,
               int64_t total) {
  ASSERT_EQ(want.size(), got.steps.size()) << axis;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(want[i].dir, got.steps[i].dir) << axis << " step " << i;
    const int64_t off = std::llabs(want[i].time - got.steps[i].time);
    if (got.steps[i].codeEnd) {
      ASSERT_LE(off, 5) << axis << " step " << i;
    }
    const int64_t interval = want[i].time - (i ? want[i - 1].time : 0);
    ASSERT_LT(off, 2 * std::max<int64_t>(interval, 7)) << axis << " step " << i;
  }
  if (!want.empty()) {
    EXPECT_EQ(want.back().time, got.steps.back().time) << axis;
  }
  EXPECT_EQ(total, got.clock) << axis;
  for (int32_t w : got.waits)
    EXPECT_LE(w, motion::LongestStepGap) << axis;
}

void CheckRoundTrip(const std::vector<Planned>& expected, const sim::MotionDecoder& d) {
  ASSERT_TRUE(d.error.empty()) << d.error;
  ASSERT_EQ(expected.size(), d.blocks.size());
  for (size_t b = 0; b < expected.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    CheckAxis("x", expected[b].x, d.blocks[b].x, expected[b].total);
    CheckAxis("y", expected[b].y, d.blocks[b].y, expected[b].total);
    // The axis whose clock is behind goes next, X on a tie, while both still have codes.
    const auto& order = d.blocks[b].order;
    size_t lastX = 0, lastY = 0;
    for (size_t i = 0; i < order.size(); ++i)
      (order[i].axis == 'x' ? lastX : lastY) = i;
    ASSERT_FALSE(order.empty());
    EXPECT_EQ('x', order.front().axis);
    for (size_t i = 0; i < std::min(lastX, lastY); ++i) {
      if (order[i].axis == 'x')
        EXPECT_LE(order[i].xClock, order[i].yClock) << i;
      else
        EXPECT_LT(order[i].yClock, order[i].xClock) << i;
    }
  }
}

TEST_P(StepCode, PathsRoundTripThroughTheBoardsDecoder) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    double speed;
  } cases[] = {
      {"x line", {{100, 0}}, 300},
      {"diagonal", {{60, 35}}, 300},
      {"back along y", {{-20, -70}}, 150},
      {"short", {{0.4, 0.1}}, 300},
      {"collinear joins", {{10, 5}, {20, 10}, {45, 22.5}}, 400},
      {"y reverses", {{50, 1}, {100, 0}, {150, 1}, {200, 0}}, 300},
      {"slow y", {{200, 0.1}}, 20},
      {"corners", {{30, 0}, {30, 30}, {0, 30}, {0, 0}}, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    planned.clear();
    expected.clear();
    st.curX = st.curY = st.lastX = st.lastY = st.startX = st.startY = 0;
    st.path.clear();
    for (auto [x, y] : c.points)
      addfrench(st, x, y, c.speed);
    FlushPath(st);
    auto d = Decode();
    CheckRoundTrip(expected, d);
    // Net steps per axis are the sums of the segment deltas.
    int64_t dx = 0, dy = 0;
    for (const auto& p : planned)
      for (const auto& s : p) {
        dx += s.dX;
        dy += s.dY;
      }
    EXPECT_EQ(dx, d.xPosition());
    EXPECT_EQ(dy, d.yPosition());
    // Each block opens with its directions and ends with code 14, and leaves a trace record.
    int ends = 0;
    for (const auto& cmd : d.commands)
      ends += cmd.code == 14;
    EXPECT_EQ(int(planned.size()), ends);
    EXPECT_EQ(int(planned.size()), DrawnSegmentCount.load());
  }
}

TEST_P(StepCode, GapsOfTheSlowAxisAreSentAsWaits) {
  Draw({{200, 0.1}}, 20); // 8,000 X steps, 4 Y steps
  auto d = Decode();
  ASSERT_TRUE(d.error.empty()) << d.error;
  ASSERT_EQ(1u, d.blocks.size());
  const auto& y = d.blocks[0].y;
  ASSERT_EQ(4u, y.steps.size());
  // Between the Y steps there are gaps far above 48,000 ticks: each is made of 28,000-tick
  // waits and a last step interval of at most 48,000.
  int chunks = 0;
  for (int32_t w : y.waits)
    chunks += w == motion::WaitChunk;
  EXPECT_GT(chunks, 8);
  for (size_t i = 0; i + 1 < y.waits.size(); ++i)
    EXPECT_EQ(motion::WaitChunk, y.waits[i]) << i;
  // A pure X line sends Y only as waits.
  ClearStaging();
  FreeSendQueue();
  planned.clear();
  expected.clear();
  Draw({{260, 0.1}}, 300);
  auto line = Decode();
  ASSERT_EQ(1u, line.blocks.size());
  EXPECT_TRUE(line.blocks[0].y.steps.empty());
  EXPECT_FALSE(line.blocks[0].y.waits.empty());
}

TEST_P(StepCode, AReversalSitsOnTheMarkBetweenTheTwoDirections) {
  Draw({{50, 1}, {100, 0}, {150, 1}});
  auto d = Decode();
  ASSERT_TRUE(d.error.empty()) << d.error;
  ASSERT_EQ(1u, d.blocks.size());
  const auto& y = d.blocks[0].y;
  ASSERT_EQ(2u, y.marks.size());
  for (int64_t m : y.marks) {
    // The last step before the mark goes one way, the first after it the other.
    size_t i = 0;
    while (i < y.steps.size() && y.steps[i].time <= m)
      ++i;
    ASSERT_GT(i, 0u);
    ASSERT_LT(i, y.steps.size());
    EXPECT_NE(y.steps[i - 1].dir, y.steps[i].dir);
  }
  EXPECT_EQ(40, d.yPosition()); // up, down and up again by 1 mm
}

INSTANTIATE_TEST_SUITE_P(Boards, StepCode, ::testing::ValuesIn(Boards),
                         [](const auto& info) { return std::string(info.param.name); });

// The blade of the cutter: turns spread over the segments, with whatever does not fit passed
// on to the next segment, and the whole turn arriving at the board.
TEST(BladeTiming, TurnsBeyondOneCodeMoveToTheNextSegment) {
  PicPathState st;
  st.settings.board = PicBoard::Serial;
  BuildPicAccelTable(st, 400, 500);
  std::vector<MotionSegment> path(2);
  for (auto& s : path) {
    s.dX = 4000;
    CalcTimes(st, s, 300, 300);
  }
  path[0].S = 0;
  PlanSpeedPasses(path);
  path[0].bladeSteps = 300;
  path[1].bladeSteps = 20;
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::vector<StepTimeList> times(&arena);
  for (const auto& s : path) {
    times.emplace_back(&arena);
    Clock(st, s, times.back());
  }
  std::pmr::vector<BladeTiming> blade(&arena);
  calcZStepIII(st, path, times, blade);
  ASSERT_GE(blade.size(), 2u);
  EXPECT_EQ(124, blade[0].halfSteps);
  EXPECT_EQ(124, blade[1].halfSteps);
  int32_t total = 0;
  for (const auto& z : blade)
    total += z.halfSteps;
  EXPECT_EQ(320, total);
  for (const auto& z : blade) {
    EXPECT_LE(z.interval, 100);
    // The blade's time in each segment never exceeds the segment.
  }
  int64_t u = BladeTickUnit(st.settings.board);
  EXPECT_LE(int64_t(blade[0].halfSteps) * blade[0].interval * u +
                int64_t(blade[0].idleCount) * blade[0].idleInterval * u,
            times[0].duration);
}

TEST(BladeTiming, BladeCodesCarryTheWholeTurnToTheCutter) {
  uint8_t savedType = MachineType.get();
  for (uint8_t type : {uint8_t(17), uint8_t(11)}) {
    SCOPED_TRACE(int(type));
    MachineType.set(type);
    ClearStaging();
    FreeSendQueue();
    SetJobStateWord(0);
    PicPathState st;
    st.settings.board = type == 17 ? PicBoard::Cutter : PicBoard::Serial;
    st.settings.knifeActive = true;
    BuildPicAccelTable(st, 400, 500);
    std::vector<MotionSegment> path(3);
    const int32_t turns[] = {0, 40, -60};
    for (size_t i = 0; i < path.size(); ++i) {
      path[i].dX = 2000;
      path[i].dY = static_cast<int32_t>(i) * 300;
      path[i].endX = 50.0 * (i + 1);
      CalcTimes(st, path[i], 300, 300);
      path[i].bladeSteps = turns[i];
    }
    PlanSpeedPasses(path);
    sendlines(st, path);
    std::vector<uint8_t> bytes;
    ForEachQueuedBlock([&](const SendBlock& b) {
      for (uint16_t e : b.entries)
        bytes.push_back(static_cast<uint8_t>(e));
    });
    if (type == 11) {
      int group = 0;
      bytes = sim::StripChecksums(bytes, group);
    }
    sim::MotionDecoder d(type == 17);
    d.Feed(bytes);
    ASSERT_TRUE(d.error.empty()) << d.error;
    ASSERT_EQ(1u, d.blocks.size());
    EXPECT_EQ(-10, d.blocks[0].bladeSteps); // (40 - 60) half-steps
    EXPECT_GT(d.blocks[0].bladeTime, 0);
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    ClearStaging();
  }
  MachineType.set(savedType);
}

TEST(StepCodeJob, NothingIsSentOnceTheJobIsStopped) {
  PicPathState st;
  BuildPicAccelTable(st, 400, 500);
  ClearStaging();
  FreeSendQueue();
  SetJobStateWord(2);
  addfrench(st, 40, 0, 200);
  FlushPath(st);
  SetJobStateWord(0);
  EXPECT_EQ(0, SendQueueLength());
  EXPECT_EQ(0, Staging.count);
  FreeDrawnSegmentQueue();
}

} // namespace
