#pragma once
// The carriage drives behind the USB-CAN adapter: the adapter's handshake (without update),
// then the drive cards on the bus. They read the motion stream of identifier 42 command by
// command, move in steps as the lines, arcs and head turns say, report every finished block,
// answer the configuration, limit queries, homing and the adapter's held-byte question, and
// stop on a stop request or where the test asks.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "machine/tests/sim/BoardSim.h"

namespace sim {

struct CarrStreamCommand {
  uint8_t code = 0;
  std::vector<uint8_t> operands;
};

// A straight or curved piece the drives moved with a tool down, in steps.
struct CarrCut {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int tool = 0; // 1 knife, 2 pen
  bool arc = false;
  double length = 0; // along the move, in steps
};

// What the drives did and where they stand, in order.
struct CarrRecords {
  std::vector<CarrStreamCommand> commands;        // every command of identifier 42
  std::vector<std::vector<uint8_t>> directFrames; // identifiers 30 and 31
  std::vector<std::vector<uint8_t>> homings;      // homing commands (code byte first)
  std::vector<int> adapterBytes;                  // 16, 17, 18
  std::vector<CarrCut> cuts;
  // The position at every end of block and at every tool change, in steps.
  std::vector<std::pair<int64_t, int64_t>> blockEnds;
  int64_t x = 0, y = 0, z = 0;
  int blocksReported = 0;
  int connections = 0;
  int jobsEnded = 0;
  bool stopped = false;
  std::string error;
};

class CarrSim : public BoardSim {
public:
  using BoardSim::BoardSim;
  // Set before Start.
  bool jobOnly = false; // the link is up already: no handshake
  uint8_t major = 1, minor = 5;
  // Where homing leaves each axis (steps), and the word each homing result carries.
  int64_t xHome = -200, yHome = -160;
  int32_t homeWord = 0;
  // Steps the X motor slips between two homings: it stands that many short of where the
  // stream took it, and its homing finds the switch that much sooner.
  int64_t slipX = 0;
  // Sends the stop word `stopWord` once this many blocks have been reported finished.
  int stopAfterBlocks = -1;
  int stopWord = 0x20;
  bool stopAtJobEnd = false; // the stop word instead of the status at the first end of job
  // Every end of job is answered by the end frame with stop word 0 instead of the drives'
  // status frames.
  bool endWithoutStatus = false;
  // The word w4 of each drive's status (index = drive): its temperature in 3.3 V / 1,024 steps
  // of 0.01 degrees.
  uint16_t temperatureWords[9] = {9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000};
  // The words w2 and w3 of every drive's status at the job end.
  uint16_t statusWord2 = 2, statusWord3 = 3;
  // Frames of identifiers 6 to 10 sent with the status at the job end.
  std::vector<std::vector<uint8_t>> diagnosticFrames;
  // May change while the drives run.
  std::atomic<bool> onYLimit{false}, onXLimit{false};
  std::atomic<bool> homingFails{false}; // answers homing with a failure frame (axis 1, bit 3)

  // A copy of the records as they stand. The drives' thread changes them under a lock, so a
  // test reads them here while the drives run, or directly once Stop has joined the thread.
  CarrRecords Records() const;
  // Changes the records (the position, say, or clears the commands) under the same lock.
  template <class F> void Change(F f) {
    std::lock_guard<std::mutex> hold(recordLock_);
    f(rec_);
  }

protected:
  void Run() override;

private:
  bool Handshake();
  // Runs under the record lock; what the drives answer goes to out_, written after it.
  void Command(const CarrStreamCommand& c);
  void Frame(const std::vector<uint8_t>& f);
  void Answer(const std::vector<uint8_t>& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void SendAnswers();
  mutable std::mutex recordLock_;
  CarrRecords rec_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> pending_;
  int tool_ = 0;
  int configured_ = 0; // 2^axis of every drive the PC configured
};

} // namespace sim
