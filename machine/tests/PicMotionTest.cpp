/*
 * Drives the global planner with pen, knife, arc and dwell calls and checks what it queues for
 * several boards. A test picks the machine type and board through the fixture, calls the planner
 * with coordinates, and decodes the closed blocks and the staging buffer back into commands and
 * step positions. Planner state, staging buffer and send queue are globals, so they are reset
 * around each test, and loops that queue output clear the buffer between cases. Positions are
 * expected at 40 steps per coordinate unit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/MotionDecoder.h"

namespace {

// The global planner on one board, with the queued stream read back as commands.
struct PicMotion : ::testing::Test {
  // Copied when the fixture is constructed, before SetUp replaces the global state, so TearDown
  // can put back what was there.
  PicPathState saved = PicPath;
  void Use(uint8_t type, PicBoard board) {
    MachineType.set(type);
    // The reset also drops the settings, so it comes before the assignments below, and a test that
    // wants other settings makes them after Use.
    PicPath = PicPathState{};
    PicPath.settings.board = board;
    PicPath.settings.penDelay = 150;
    PicPath.settings.knifeDelay = 200;
    BuildPicAccelTable(PicPath, 400, 500);
    ResetPicMotionState();
  }
  void SetUp() override {
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    // A job state left at a stopped value would keep the planner's output out of the queue.
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    Use(11, PicBoard::Serial);
  }
  void TearDown() override {
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
    PicPath = saved;
  }
  // Everything queued so far (closed blocks and the staging buffer), as the board reads it.
  sim::MotionDecoder Queued() const {
    std::vector<uint16_t> entries;
    ForEachQueuedBlock([&](const SendBlock& b) {
      entries.insert(entries.end(), b.entries.begin(), b.entries.end());
    });
    // Staged entries start at index 1. They go behind the closed blocks because they were produced
    // last.
    entries.insert(entries.end(), Staging.entries + 1, Staging.entries + 1 + Staging.count);
    std::vector<uint8_t> bytes;
    if (MachineType.get() == 22) {
      bytes = sim::CanPayloadOfEntries(entries);
    } else {
      // The job byte is the low byte of each entry. Types 17 and 19 are read without checksums, so
      // only the remaining types have them stripped.
      for (uint16_t e : entries)
        bytes.push_back(static_cast<uint8_t>(e));
      if (MachineType.get() != 17 && MachineType.get() != 19) {
        int group = 0;
        bytes = sim::StripChecksums(bytes, group);
      }
    }
    sim::MotionDecoder d(MachineType.get() == 17);
    d.Feed(bytes);
    return d;
  }
  // Code 11 is left out, so the expected lists hold whether or not it is sent.
  static std::vector<int> Codes(const sim::MotionDecoder& d) {
    std::vector<int> c;
    for (const auto& cmd : d.commands)
      if (cmd.code != 11) c.push_back(cmd.code);
    return c;
  }
};

TEST_F(PicMotion, PenDownThenUpWithoutAMoveSendsNothing) {
  PicSendPoint({100, 50}, 300);
  PicPenDown();
  PicPenUp();
  EXPECT_EQ(0, Staging.count);
  EXPECT_EQ(0, SendQueueLength());
  // A travel alone sends nothing either until something is drawn or the move is asked for.
  PicSendPoint({120, 50}, 300);
  EXPECT_EQ(0, Staging.count);
  // Asking for the move sends the held travel, which ends at 120 * 40 = 4800 and 50 * 40 = 2000
  // steps.
  PicMoveToPending();
  auto d = Queued();
  ASSERT_TRUE(d.error.empty()) << d.error;
  EXPECT_EQ(120 * 40, d.xPosition());
  EXPECT_EQ(50 * 40, d.yPosition());
}

TEST_F(PicMotion, PenGoesDownAfterTheLeadInAndUpAfterThePath) {
  PicSendPoint({10, 10}, 300); // travel
  PicPenDown();
  PicSendPoint({60, 10}, 300);
  PicSendPoint({60, 40}, 300); // a corner: two paths
  PicPenUp();
  auto d = Queued();
  ASSERT_TRUE(d.error.empty()) << d.error;
  // Lead-in block, pen down, the two drawn blocks, pen up.
  std::vector<int> want = {37, 39, 14, 6, 37, 40, 14, 38, 39, 14, 7}; // no steps: negative
  EXPECT_EQ(want, Codes(d));
  // One block leads in to (10, 10), and the corner at (60, 10) splits the drawing into two more.
  ASSERT_EQ(3u, d.blocks.size());
  EXPECT_EQ(60 * 40, d.xPosition());
  EXPECT_EQ(40 * 40, d.yPosition());
  // The pen delay travels in hundredths.
  for (const auto& c : d.commands)
    if (c.code == 6 || c.code == 7) {
      // The penDelay of 150 set in Use goes out as 150 / 10 = 15.
      EXPECT_EQ(15, c.operands[0]);
    }
}

TEST_F(PicMotion, KnifeCommandsNeverReachThePlexoCanBoard) {
  for (auto [type, board] :
       {std::pair{uint8_t(22), PicBoard::PlexoCan}, std::pair{uint8_t(17), PicBoard::Cutter}}) {
    SCOPED_TRACE(int(type));
    ClearStaging();
    FreeSendQueue();
    Use(type, board);
    // Set after Use, which would put it back to its default.
    PicPath.settings.knifeActive = true;
    PicKnifeOn();
    PicSendPoint({20, 0}, 200);
    PicSendPoint({20, 20}, 200);
    PicKnifeOff();
    SendKnifeDown();
    SendKnifeUp();
    auto d = Queued();
    ASSERT_TRUE(d.error.empty()) << d.error;
    int knife = 0;
    for (int c : Codes(d))
      knife += c == 8 || c == 9 || c == 46 || c == 47 || c == 32 || c == 48;
    bool bladeCodes = false;
    // Blade turns are not commands of their own but z entries inside a step block, so they are
    // looked for separately.
    for (const auto& b : d.blocks)
      for (const auto& o : b.order)
        bladeCodes |= o.axis == 'z';
    if (type == 22) {
      EXPECT_EQ(0, knife);
      EXPECT_FALSE(bladeCodes);
    } else {
      EXPECT_GT(knife, 0);
    }
  }
}

// The expected lists show how each setting changes the plain pair 8 and 9: the sensor swaps in 47
// and 46, bouncing repeats the stroke as 8, 9, 8, and a separate dwell adds code 36 after the way
// down and before the way up.
TEST_F(PicMotion, KnifeCommandsOfTheSettings) {
  struct Case {
    bool sensor, bounce, separate;
    std::vector<int> down, up;
  } cases[] = {
      {false, false, false, {8}, {9}},
      {true, false, false, {47}, {46}},
      {false, true, false, {8, 9, 8}, {9, 8, 9}},
      {false, false, true, {8, 36}, {36, 9}},
  };
  for (const auto& c : cases) {
    ClearStaging();
    Use(17, PicBoard::Cutter);
    PicPath.settings.knifeUpSensor = c.sensor;
    PicPath.settings.bounceDown = PicPath.settings.bounceUp = c.bounce;
    PicPath.settings.separateKnifeDwell = c.separate;
    PicPath.settings.knifeUpDelay = 300;
    SendKnifeDown();
    SendKnifeDown(); // already down: nothing more
    auto down = Codes(Queued());
    // Only the output is cleared. The planner still holds the knife as down, which KnifeUpIfDown
    // needs to send anything.
    ClearStaging();
    KnifeUpIfDown();
    KnifeUpIfDown();
    auto up = Codes(Queued());
    EXPECT_EQ(c.down, down);
    EXPECT_EQ(c.up, up);
  }
}

TEST_F(PicMotion, DwellAndArcsAndCircles) {
  PicDwell(1234);
  auto d = Queued();
  ASSERT_EQ(1u, d.commands.size());
  EXPECT_EQ(36, d.commands[0].code);
  EXPECT_EQ(123, d.commands[0].operands[0]);
  ClearStaging();
  // A circle through the last point comes back to it.
  PicSendPoint({100, 0}, 200);
  PicPenDown();
  // The last point (100, 0) is 50 away from the centre (50, 0), so it lies on the circle.
  PicSendCircle({50, 0}, 200, 50);
  PicPenUp();
  d = Queued();
  ASSERT_TRUE(d.error.empty()) << d.error;
  EXPECT_EQ(100 * 40, d.xPosition());
  EXPECT_EQ(0, d.yPosition());
  // A quarter arc ends on its end point, in either sense.
  for (uint8_t dir : {uint8_t(1), uint8_t(0)}) {
    ClearStaging();
    FreeSendQueue();
    PicPath = PicPathState{};
    Use(11, PicBoard::Serial);
    PicSendPoint({100, 0}, 200);
    PicPenDown();
    // Both arcs turn about the origin from (100, 0), so dir 1 has to end at +4000 Y steps and dir
    // 0 at -4000.
    PicSendArc(dir ? Point2D{0, 100} : Point2D{0, -100}, {0, 0}, dir, 200);
    PicPenUp();
    d = Queued();
    EXPECT_EQ(0, d.xPosition());
    EXPECT_EQ(dir ? 4000 : -4000, d.yPosition());
  }
}

TEST_F(PicMotion, BladeTurnsTheShortWayRound) {
  Use(17, PicBoard::Cutter);
  const double spd = PicPath.settings.bladeStepsPerDegree;
  struct Case {
    double blade, dx, dy, degrees;
  } cases[] = {
      {0, 1, 0, 0}, {0, 0, 1, 90}, {0, -1, 0, -180}, {170, -1, -0.1763269807, 20}, {0, 0, 0, 0},
  };
  for (auto c : cases) {
    PicPath.bladePosition = static_cast<int32_t>(std::lround(c.blade * spd));
    // The direction (-1, -0.176) points to -170 degrees. From a blade at 170 that is 20 degrees on
    // across the half turn, not 340 back. A zero-length direction gives no turn, and the tolerance
    // of one step covers rounding.
    EXPECT_NEAR(c.degrees * spd, BladeTurn(PicPath, c.dx, c.dy, false), 1.0)
        << c.blade << " " << c.dx;
  }
}

TEST_F(PicMotion, TheResumePointIsTheFirstUnfinishedBlock) {
  PicSetStart(3, {10, 20});
  PicSendPoint({0, 0}, 200);
  PicPenDown();
  PicSendPoint({50, 0}, 200);
  PicPenUp();
  PicSetStart(4, {30, 40});
  PicPenDown();
  PicSendPoint({50, 50}, 200);
  PicPenUp();
  int32_t count = 0;
  Point2D p;
  // Nothing has been taken off the queue, so both drawings are unfinished and the start set first,
  // count 3, wins over count 4.
  GetResumePoint(count, p);
  EXPECT_EQ(3, count);
  EXPECT_EQ(10, p.x);
  FreeMotionBlocks();
  EXPECT_EQ(0, DrawnSegmentCount.load());
}

} // namespace
