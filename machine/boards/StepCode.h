#pragma once
// Step timing and motion codes of the controller boards: a planned path becomes one motion
// block of the job stream. Every major-axis step gets its interval from the acceleration
// table, the minor axis is placed by a line-drawing rule, the blade turns are spread over the
// segments' durations, and the three axes' codes are interleaved by time.
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "machine/boards/PathPlan.h"

// One major-axis step: the X and Y times in ticks; -1 when that axis does not step.
struct StepNode {
  int32_t x = -1, y = -1;
};

// What one path's encoding needs besides the segments; built from the planner by sendlines,
// filled directly by the tests.
struct StepTimeList {
  std::pmr::vector<StepNode> nodes;
  int64_t duration = 0; // ticks of the segment
  explicit StepTimeList(std::pmr::memory_resource* r) : nodes(r) {}
};

// The blade timing of one segment (half-steps H, blade interval k, idle chunks c of w).
struct BladeTiming {
  int32_t halfSteps = 0;
  int32_t interval = 0;
  int32_t idleCount = 0;
  int32_t idleInterval = 0;
};

// Ticks per blade unit and the largest blade count per code of the board.
int32_t BladeTickUnit(PicBoard board);
int32_t BladeMaxCount(PicBoard board);

// The time list of one planned segment.
void Clock(const PicPathState& st, const MotionSegment& seg, StepTimeList& list);
// Blade timing over the segments (their durations must be set).
void calcZStepIII(PicPathState& st, const std::vector<MotionSegment>& path,
                  const std::pmr::vector<StepTimeList>& times,
                  std::pmr::vector<BladeTiming>& blade);

// Emits the codes of one motion block: directions, the interleaved axis and blade codes and
// the block end, then closes the staging buffer into a send block.
void EmitMotionBlock(PicPathState& st, const std::vector<MotionSegment>& path,
                     const std::pmr::vector<StepTimeList>& times,
                     const std::pmr::vector<BladeTiming>& blade);

// Sends the planned path as one motion block, with its trace record for the thread.
void sendlines(PicPathState& st, std::vector<MotionSegment>& path);

// Motion code bytes (X forms; the Y forms are in the decoder and the encoder alike).
namespace motion {
constexpr uint8_t LoadBlade = 112;
constexpr int32_t LongestStepGap = 48000; // a step further apart than this is split by waits
constexpr int32_t WaitChunk = 28000;
} // namespace motion
