/*
 * Answers direct commands from a PC with scripted replies, either as a serial board or in frames.
 * In serial mode the parser turns bytes into finished command codes, and the code picks a reply
 * script; in frame mode the identifier and the first two data bytes pick it. What arrives is
 * recorded under lock_ before its reply is written, outside the lock, so a test that has seen a
 * reply finds its cause in the records.
 */
#include "machine/tests/sim/QuerySim.h"

namespace sim {

namespace {

// Operand bytes after the code of the serial boards' direct commands the windows send.
int OperandCount(int code) {
  switch (code) {
  case 2:
  case 4:
  case 6:
  case 7:
  case 8:
  case 9:
  case 69:
  case 70:
  case 71:
    return 1;
  case 64:
    return 2;
  default:
    return 0;
  }
}

} // namespace

bool SerialCommandParser::Take(uint8_t b, int& code) {
  // Checksums are taken out before the command is parsed, since one may fall between a code and
  // its operands. Fifteen bytes adding up to 300 need the checksum 300 % 128 = 44.
  if (checksums && ++group == 16) {
    if (b != sum % 128) ++checksumErrors;
    group = 0;
    sum = 0;
    return false;
  }
  sum += b;
  commands.push_back(b);
  // Operands are counted, not inspected, so a 0 among them opens no new command.
  if (open_ >= 0) {
    if (--operandsLeft_ > 0) return false;
    code = open_;
    open_ = -1;
    return true;
  }
  if (!prefixed_) {
    prefixed_ = b == 0;
    return false;
  }
  prefixed_ = false;
  operandsLeft_ = OperandCount(b);
  if (operandsLeft_ > 0) {
    open_ = b;
    return false;
  }
  code = b;
  return true;
}

std::vector<uint8_t> ReplyScript::Next() {
  if (replies.empty()) return {};
  std::vector<uint8_t> r = replies.front();
  // The last reply stays and answers every later call.
  if (replies.size() > 1) replies.pop_front();
  return r;
}

void QueryBoardSim::Run() {
  if (frames)
    RunFrames();
  else
    RunSerial();
}

void QueryBoardSim::RunSerial() {
  parser_.checksums = checksums;
  while (!Stopping()) {
    uint8_t b = 0;
    if (!Read(b, 100)) continue;
    int code = -1;
    bool done = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      done = parser_.Take(b, code);
      if (done) codes_.push_back(code);
    }
    if (!done) continue;
    auto it = replies.find(code);
    if (it != replies.end()) {
      std::vector<uint8_t> r = it->second.Next();
      if (!r.empty()) Write(r);
    }
  }
}

// Fails when the byte after the version is 2; the mode byte that follows is read but not judged.
bool QueryBoardSim::Handshake() {
  uint8_t b = 0;
  int seen = 0;
  while (seen < 3) {
    if (!Read(b, 10000)) return false;
    seen = (b == 'U' && seen < 2) ? seen + 1 : (b == 10 && seen == 2) ? 3 : 0;
  }
  Write('c');
  Write({0x01, 0x02});
  std::vector<uint8_t> test;
  if (!ReadN(test, 30)) return false;
  Write({uint8_t('2'), adapterMajor, adapterMinor, 0});
  // No update, then the mode byte of the family behind the adapter.
  return Read(b) && b != 2 && Read(b);
}

void QueryBoardSim::RunFrames() {
  if (adapterHandshake && !Handshake()) return;
  while (!Stopping()) {
    uint8_t n = 0;
    if (!Read(n, 100)) continue;
    // Without the adapter's handshake these values are ordinary frame lengths.
    if (adapterHandshake && n >= 16 && n <= 18) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        adapterBytes_.push_back(n);
      }
      if (n == 18) Write({3, 255, 0, 0});
      continue;
    }
    std::vector<uint8_t> frame{n};
    for (int i = 0; i < n; ++i) {
      uint8_t b = 0;
      if (!Read(b)) return;
      frame.push_back(b);
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      frames_.push_back(frame);
    }
    // Missing bytes read as -1, so the frame 2, 30, 13 looks up 30, 13, -1.
    const int id = n >= 1 ? frame[1] : -1;
    const int first = n >= 2 ? frame[2] : -1;
    const int second = n >= 3 ? frame[3] : -1;
    auto it = frameReplies.find({id, first, second});
    if (it != frameReplies.end()) {
      std::vector<uint8_t> r = it->second.Next();
      if (!r.empty()) Write(r);
    }
  }
}

std::vector<int> QueryBoardSim::Codes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return codes_;
}

std::vector<std::vector<uint8_t>> QueryBoardSim::Frames() const {
  std::lock_guard<std::mutex> hold(lock_);
  return frames_;
}

// Prefixes and operands are included, checksums left out.
std::vector<uint8_t> QueryBoardSim::Commands() const {
  std::lock_guard<std::mutex> hold(lock_);
  return parser_.commands;
}

std::vector<uint8_t> QueryBoardSim::AdapterBytes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return adapterBytes_;
}

int QueryBoardSim::ChecksumErrors() const {
  std::lock_guard<std::mutex> hold(lock_);
  return parser_.checksumErrors;
}

} // namespace sim
