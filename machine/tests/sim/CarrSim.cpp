/*
 * Plays the drive cards to a PC under test: one thread reads length-prefixed frames and gathers
 * the stream bytes of identifier 42 until a whole command is there, which then moves the position
 * and leaves records. Answers are queued in out_ while recordLock_ is held and written once it is
 * released. Stop requests and test settings raise the stopped flag, after which stream frames are
 * ignored until a new connection clears it.
 */
#include "machine/tests/sim/CarrSim.h"

#include <cmath>

namespace sim {

namespace {

// Gives the whole length of a command, code byte included, so Frame can tell whether all of it has
// arrived; -1 marks a code whose end cannot be found.
int CommandLength(uint8_t code) {
  switch (code) {
  case 0:
    return 9;
  case 1:
  case 18:
    return 16;
  case 16:
    return 31;
  case 3:
  case 4:
    return 1;
  case 14:
  case 11:
  case 10:
    return 2;
  case 8:
  case 9:
  case 20:
    return 4;
  case 7:
    return 10; // code, axis, travel (3), three parameters, back-off word
  default:
    return -1;
  }
}

int Word(const std::vector<uint8_t>& o, size_t at) {
  return o[at] << 8 | o[at + 1];
}

int SignedWord(const std::vector<uint8_t>& o, size_t at) {
  // The top bit is a sign and the other 15 bits the magnitude, not two's complement: 0x8005 reads
  // as -5 and 0x8000 as 0.
  int w = Word(o, at);
  return w & 0x8000 ? -(w & 0x7FFF) : w;
}

int SignedByte(uint8_t b) {
  return b & 0x80 ? -(b & 0x7F) : b;
}

} // namespace

bool CarrSim::Handshake() {
  uint8_t b = 0;
  int seen = 0;
  while (seen < 3) {
    if (!Read(b, 20000)) return false;
    // The greeting is two 'U' and then byte 10, taking seen through 1, 2 and 3; any other byte
    // puts the count back to 0.
    seen = (b == 'U' && seen < 2) ? seen + 1 : (b == 10 && seen == 2) ? 3 : 0;
  }
  Write('c');
  Write({0x01, 0x02});
  std::vector<uint8_t> test;
  if (!ReadN(test, 30)) return false;
  Write({uint8_t('2'), major, minor, 0});
  if (!Read(b) || b != 0) return false;
  if (!Read(b)) return false; // the family's mode byte
  if (b != 3) Error();
  return true;
}

CarrRecords CarrSim::Records() const {
  std::lock_guard<std::mutex> hold(recordLock_);
  return rec_;
}

void CarrSim::SendAnswers() {
  std::vector<uint8_t> out;
  {
    std::lock_guard<std::mutex> hold(recordLock_);
    out.swap(out_);
  }
  if (!out.empty()) Write(out);
}

// Needs recordLock_ held by the caller, and must not call Records or Change, which would take the
// same non-recursive lock.
void CarrSim::Command(const CarrStreamCommand& c) {
  rec_.commands.push_back(c);
  int64_t& x = rec_.x;
  int64_t& y = rec_.y;
  int64_t& z = rec_.z;
  const auto& o = c.operands;
  auto moved = [&](int64_t x0, int64_t y0, bool arc, double length = -1) {
    if (length < 0) length = std::hypot(double(x - x0), double(y - y0));
    // Expects x and y to hold the new position already. A move of z alone leaves no cut, nor does
    // one with the tool up.
    if (tool_ && (x0 != x || y0 != y)) rec_.cuts.push_back({x0, y0, x, y, tool_, arc, length});
  };
  auto stopWordFrame = [&] {
    Answer({3, 33, static_cast<uint8_t>(stopWord & 0xFF), static_cast<uint8_t>(stopWord >> 8)});
    rec_.stopped = true;
    tool_ = 0; // a stopped job leaves the tools up
  };
  switch (c.code) {
  case 0: {
    int64_t x0 = x, y0 = y;
    x += SignedByte(o[1]);
    y += SignedByte(o[2]);
    z += SignedByte(o[3]);
    moved(x0, y0, false);
    break;
  }
  case 1:
  case 18: {
    int64_t x0 = x, y0 = y;
    x += SignedWord(o, 2);
    y += SignedWord(o, 4);
    z += SignedWord(o, 6);
    moved(x0, y0, false);
    break;
  }
  case 16: {
    // The length is unsigned with a 16-bit fraction; in each offset below, the whole part and the
    // fraction carry their own sign.
    double length = Word(o, 0) + Word(o, 2) / 65536.0;
    double off[4];
    for (int i = 0; i < 4; ++i)
      off[i] = SignedWord(o, 4 + 4 * i) + SignedWord(o, 6 + 4 * i) / 32768.0;
    // The radius word keeps the direction in its top bit: 0x8064 is a clockwise arc of radius 100.
    int radius = Word(o, 20);
    bool clockwise = radius >= 32768;
    if (clockwise) radius -= 32768;
    if (radius <= 0) {
      rec_.error = "arc without radius";
      break;
    }
    // Arc length over radius is the angle in radians. With offsets 100, 0, 100, 0, radius 100 and
    // length 157.08 the sweep is a quarter turn: ex becomes 0 and ey 100, so x drops by 100 and y
    // grows by 100.
    double sweep = length / radius * (clockwise ? -1 : 1);
    double c1 = std::cos(sweep), s1 = std::sin(sweep);
    // x from the X-step pair, y from the Y-step pair.
    double ex = off[0] * c1 - off[1] * s1, ey = off[2] * s1 + off[3] * c1;
    int64_t x0 = x, y0 = y;
    x = std::llround(x + ex - off[0]);
    y = std::llround(y + ey - off[3]);
    z += SignedWord(o, 22);
    moved(x0, y0, true, length);
    break;
  }
  case 3:
    rec_.blockEnds.push_back({x, y});
    ++rec_.blocksReported;
    Answer({3, 29, 1, 0});
    // The block is reported before the stop word goes out, and bytes queued behind it are dropped
    // so that they move nothing.
    if (stopAfterBlocks >= 0 && rec_.blocksReported == stopAfterBlocks) {
      stopWordFrame();
      pending_.clear();
    }
    break;
  case 4:
    ++rec_.jobsEnded;
    if (stopAtJobEnd) {
      stopAtJobEnd = false;
      stopWordFrame();
      break;
    }
    if (endWithoutStatus) {
      Answer({3, 33, 0, 0});
      break;
    }
    for (const auto& d : diagnosticFrames)
      Answer(d);
    // Every configured drive reports its status.
    for (int axis = 1; axis <= 8; ++axis)
      if (configured_ & (1 << axis))
        Answer({9, static_cast<uint8_t>(32 + axis), 1, 0, static_cast<uint8_t>(statusWord2 & 0xFF),
                static_cast<uint8_t>(statusWord2 >> 8), static_cast<uint8_t>(statusWord3 & 0xFF),
                static_cast<uint8_t>(statusWord3 >> 8),
                static_cast<uint8_t>(temperatureWords[axis] & 0xFF),
                static_cast<uint8_t>(temperatureWords[axis] >> 8)});
    break;
  case 8:
    tool_ = o[0] == 2 ? 2 : 1;
    rec_.blockEnds.push_back({x, y});
    break;
  case 9:
    tool_ = 0;
    rec_.blockEnds.push_back({x, y});
    break;
  case 7: {
    rec_.homings.push_back(o);
    int axis = o[0];
    if (homingFails) {
      Answer({3, static_cast<uint8_t>(32 + axis), 8, 0});
      break;
    }
    int64_t* pos = axis == 1 ? &y : axis == 2 ? &x : &z;
    const int64_t home = axis == 1 ? yHome : axis == 2 ? xHome : 0;
    // The travel from where the axis stood to its home, less the home word.
    const int64_t slip = axis == 2 ? slipX : 0;
    // From x = 1000 to home -200 without slip this gives 1200 + 65536 = 66736, sent low byte first
    // as B0 04 01 00; a slip of 5 makes it 66731.
    uint32_t raw = static_cast<uint32_t>(*pos - slip - home + 65536);
    Answer({9, static_cast<uint8_t>(42 + axis), static_cast<uint8_t>(raw),
            static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw >> 16),
            static_cast<uint8_t>(raw >> 24), static_cast<uint8_t>(homeWord & 0xFF),
            static_cast<uint8_t>((homeWord >> 8) & 0xFF), 0, 0});
    *pos = home + homeWord;
    break;
  }
  default:
    break;
  }
}

void CarrSim::Frame(const std::vector<uint8_t>& f) {
  const uint8_t id = f[0];
  if (id == 42) {
    if (rec_.stopped) return;
    // A frame carries at most 8 stream bytes after its identifier, so a 31-byte arc needs at least
    // four frames; an unfinished command waits in pending_.
    pending_.insert(pending_.end(), f.begin() + 1, f.end());
    while (!pending_.empty()) {
      int len = CommandLength(pending_[0]);
      if (len < 0) {
        // Without a length the next command cannot be located, so the buffer is dropped; the first
        // error is kept.
        if (rec_.error.empty()) rec_.error = "unknown code " + std::to_string(pending_[0]);
        pending_.clear();
        break;
      }
      if (static_cast<int>(pending_.size()) < len) break;
      CarrStreamCommand c{pending_[0], {pending_.begin() + 1, pending_.begin() + len}};
      pending_.erase(pending_.begin(), pending_.begin() + len);
      Command(c);
      if (rec_.stopped) break;
    }
    return;
  }
  rec_.directFrames.push_back(f);
  if (id == 31 && f.size() >= 3 && f[1] == 0 && f[2] < 9) configured_ |= 1 << f[2];
  if (id == 30 && f.size() >= 3 && f[1] == 13) {
    bool on = f[2] == 1 ? onYLimit.load() : f[2] == 2 ? onXLimit.load() : false;
    Answer({2, 30, static_cast<uint8_t>(on ? 1 : 0)});
  }
}

void CarrSim::Run() {
  while (!Stopping()) {
    if (!jobOnly) {
      if (!Handshake()) return;
      std::lock_guard<std::mutex> hold(recordLock_);
      ++rec_.connections;
    }
    {
      std::lock_guard<std::mutex> hold(recordLock_);
      rec_.stopped = false;
    }
    pending_.clear();
    configured_ = 0;
    bool ended = false;
    while (!ended) {
      uint8_t n = 0;
      if (!Read(n, 1000)) {
        if (Stopping()) return;
        continue;
      }
      // Frame lengths stay below 10, so larger bytes are for the adapter itself.
      if (n >= 10) {
        {
          std::lock_guard<std::mutex> hold(recordLock_);
          rec_.adapterBytes.push_back(n);
          if (n == 16) {
            ended = !jobOnly;
          } else if (n == 17) {
            if (!rec_.stopped) Answer({3, 33, 0x10, 0});
            rec_.stopped = true;
            tool_ = 0;
            pending_.clear();
          } else if (n == 18) {
            Answer({3, 255, 0, 0});
          }
        }
        SendAnswers();
        continue;
      }
      std::vector<uint8_t> f;
      if (n == 0 || !ReadN(f, n)) continue;
      {
        std::lock_guard<std::mutex> hold(recordLock_);
        Frame(f);
      }
      SendAnswers();
    }
  }
}

} // namespace sim
