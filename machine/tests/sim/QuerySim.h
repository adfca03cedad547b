#pragma once
// Boards that answer the queries of the status and test windows: the serial controller
// boards' direct commands (0, code and its operands, a checksum after every 15 bytes on the
// serial family) and the direct frames on the USB-CAN adapter's bus (count, identifier,
// data) of the PlexoCan board and the carriage drives.
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "machine/tests/sim/BoardSim.h"

namespace sim {

// Splits the serial boards' direct commands out of the bytes the PC sends.
struct SerialCommandParser {
  bool checksums = true;
  int group = 0;
  int sum = 0;
  int checksumErrors = 0;
  // Every command byte, without the checksums.
  std::vector<uint8_t> commands;
  // True when `b` ends a command; its code is then in `code`.
  bool Take(uint8_t b, int& code);

private:
  bool prefixed_ = false;
  int open_ = -1;
  int operandsLeft_ = 0;
};

// Replies in order; the last one repeats.
struct ReplyScript {
  std::deque<std::vector<uint8_t>> replies;
  std::vector<uint8_t> Next();
};

class QueryBoardSim : public BoardSim {
public:
  using BoardSim::BoardSim;
  // Serial form: the reply bytes per command code.
  bool checksums = true;
  std::map<int, ReplyScript> replies;
  // Adapter form: frames instead of serial commands, answered by (identifier, first and second
  // data byte).
  bool frames = false;
  std::map<std::tuple<int, int, int>, ReplyScript> frameReplies;
  // The adapter's handshake first (without an update), as a session of the carriage drives
  // opens; its single-byte commands (16 end, 17 stop, 18 bytes held) are taken as such.
  bool adapterHandshake = false;
  uint8_t adapterMajor = 1, adapterMinor = 5;
  std::vector<uint8_t> AdapterBytes() const;

  // What came, in order: the serial command codes, or every frame (count first).
  std::vector<int> Codes() const;
  std::vector<std::vector<uint8_t>> Frames() const;
  std::vector<uint8_t> Commands() const;
  int ChecksumErrors() const;

protected:
  void Run() override;

private:
  void RunSerial();
  void RunFrames();
  mutable std::mutex lock_;
  SerialCommandParser parser_;
  std::vector<int> codes_;
  std::vector<std::vector<uint8_t>> frames_;
  std::vector<uint8_t> adapterBytes_;
  bool Handshake();
};

} // namespace sim
