#pragma once
// The simulated boards' reading of a job stream: commands with their operands, and the
// motion codes turned back into steps, directions and times per axis, as the board's
// interpreter would run them.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct DecodedStep {
  int64_t time = 0;     // ticks from the start of the axis' block
  int dir = 1;          // +1 or -1
  bool codeEnd = false; // the last step of its code
};

struct DecodedAxis {
  std::vector<DecodedStep> steps;
  std::vector<int64_t> marks; // block times of the reversal marks
  std::vector<int32_t> waits; // intervals of the pure waits
  int64_t clock = 0;          // ticks of this axis in the current block
  int dir = 1;
  int32_t L = 0;
  int64_t position = 0; // net steps over the whole stream
};

struct DecodedCommand {
  uint8_t code = 0;
  std::vector<uint8_t> operands;
  size_t at = 0; // byte offset in the stream
  // The net steps of each axis and of the blade when the command came.
  int64_t x = 0, y = 0, blade = 0;
};

// One motion code of a block: its axis ('x', 'y', 'z') and both axis clocks before it.
struct DecodedCode {
  char axis = 'x';
  int64_t xClock = 0, yClock = 0;
};

struct DecodedBlock {
  DecodedAxis x, y;
  std::vector<DecodedCode> order;
  int64_t bladeSteps = 0; // net blade steps of the block
  int64_t bladeTime = 0;
  int codes = 0;
};

class MotionDecoder {
public:
  // The cutter board reads the long blade word; it, the Plexo and the PlexoCan boards take an
  // axis' homing travel as two bytes, so four homing operands instead of two.
  explicit MotionDecoder(bool cutter = false, bool wideHoming = false)
      : cutter_(cutter), wideHoming_(cutter || wideHoming) {}
  // The reading of the board of this machine type.
  static MotionDecoder ForType(int type) {
    return MotionDecoder(type == 17, type == 19 || type == 22);
  }
  // Job bytes as the board's interpreter sees them: no checksums, no CAN framing.
  void Feed(const std::vector<uint8_t>& bytes);

  std::vector<DecodedCommand> commands;
  std::vector<DecodedBlock> blocks; // closed by code 14; the last may still be open
  // Net steps per axis over the whole stream, and of the blade.
  int64_t xPosition() const { return x_.position; }
  int64_t yPosition() const { return y_.position; }
  int64_t bladePosition = 0;
  // The first byte that is no code of the stream; empty when all were understood.
  std::string error;

private:
  void BlockStart();
  void Steps(DecodedAxis& a, int n, int32_t interval);
  DecodedBlock& Current();
  bool cutter_;
  bool wideHoming_;
  DecodedAxis x_, y_;
  int bladeDir_ = 1;
  bool open_ = false;
};

// A board's step counters over everything it runs, job streams and direct commands alike, fed
// in order: each table axis counts from where it was last homed, the blade from its last
// homing or re-zero. What a homing finds at the switch is what the axis had counted since the
// homing before; the blade's switch comes once a turn, so its homing finds the count within a
// turn (`bladeStepsPerTurn`, the head's gearing).
class StepCounters {
public:
  explicit StepCounters(bool cutter = false, bool wideHoming = false,
                        double bladeStepsPerTurn = 360 * 70.0 / 27)
      : d_(cutter, wideHoming), bladeTurn_(bladeStepsPerTurn) {}
  // A run is counted up to the first byte that no code of the stream reads (`undecoded`
  // counts such runs), and the counting goes on with the next run.
  void Ran(const std::vector<uint8_t>& bytes);
  // The steps axis 'x', 'y' or 'z' (the blade) had made when it was homed last, on the way
  // away from its switch: a table whose X runs the other way (the PC sends its X steps reversed
  // and homes X forward) counts its X steps back.
  int64_t AtSwitch(char axis) const;
  // Steps the X motor slips between two homings of X: it stands that many short of its count,
  // and the homing finds the switch that much sooner.
  int64_t slipX = 0;
  int undecoded = 0;

private:
  MotionDecoder d_;
  double bladeTurn_;
  int64_t homedAt_[3] = {};
  int64_t atSwitch_[3] = {};
  // The X direction last given (37 forward, 38 back): given with the homing, the way to the
  // switch.
  int xDir_ = -1;
};

// Drops the checksum byte after every 15 bytes of a serial board's stream; `group` carries
// the count of bytes since the last checksum across calls.
std::vector<uint8_t> StripChecksums(const std::vector<uint8_t>& bytes, int& group);
// The data bytes of the SID-30 frames of raw CAN frames [length][SID][data...].
std::vector<uint8_t> CanPayload(const std::vector<uint8_t>& frames);
// The same from staging entries (tag 1 opens a frame).
std::vector<uint8_t> CanPayloadOfEntries(const std::vector<uint16_t>& entries);

} // namespace sim
