/*
 * Turns a job's bytes back into commands, timed steps and positions. Feed reads code by code: a 0
 * introduces a command, and other bytes are motion codes acting on one axis or the blade. The
 * running state of x and y is kept outside the blocks and copied into a block when it closes or a
 * call ends, so directions and positions carry on across blocks and calls. StepCounters feeds each
 * run to such a decoder and takes the counts found at homings from its commands, while the free
 * functions strip checksums or CAN framing from raw bytes.
 */
#include "machine/tests/sim/MotionDecoder.h"

#include <cmath>

namespace sim {

namespace {

// Operand bytes of the commands a board takes after the 0 prefix; -1 for no such command.
int OperandCount(uint8_t code, bool cutter, bool wideHoming) {
  switch (code) {
  case 5:
  case 11:
  case 14:
  case 25:
  case 26:
  case 27:
  case 28:
  case 30:
  case 37:
  case 38:
  case 39:
  case 40:
  case 50:
  case 57:
  case 58:
  case 63:
  case 73:
  case 75:
  case 78:
  case 79:
    return 0;
  case 2:
  case 4:
  case 6:
  case 7:
  case 8:
  case 9:
  case 36:
  case 46:
  case 47:
  case 69:
  case 70:
  case 71:
  case 200:
    return 1;
  case 32:
  case 64:
    return 2;
  case 15:
  case 16:
    return wideHoming ? 4 : 2;
  case 17:
  case 48:
    return cutter ? 3 : 1;
  default:
    return -1;
  }
}

} // namespace

// Opens a block for a motion code that comes without a direction command first. The reference
// holds until the next BlockStart, which may move the blocks.
DecodedBlock& MotionDecoder::Current() {
  if (!open_) BlockStart();
  return blocks.back();
}

void MotionDecoder::BlockStart() {
  blocks.emplace_back();
  open_ = true;
  // Position and direction are left alone; L goes back to 0, so a relative code at the start of a
  // block counts from 0.
  x_.clock = y_.clock = 0;
  x_.L = y_.L = 0;
  x_.steps.clear();
  y_.steps.clear();
  x_.marks.clear();
  y_.marks.clear();
  x_.waits.clear();
  y_.waits.clear();
}

void MotionDecoder::Steps(DecodedAxis& a, int n, int32_t interval) {
  for (int i = 0; i < n; ++i) {
    // Each step falls at the end of its interval: from clock 100, three steps of 50 land at 150,
    // 200 and 250.
    a.clock += interval;
    a.steps.push_back({a.clock, a.dir, i == n - 1});
    a.position += a.dir;
  }
  a.L = interval;
}

// A code must lie whole within one call, or error is set; while error is set, further calls decode
// nothing.
void MotionDecoder::Feed(const std::vector<uint8_t>& s) {
  size_t i = 0;
  auto need = [&](size_t n) {
    if (i + n > s.size()) {
      error = "stream ends inside a code at " + std::to_string(i);
      return false;
    }
    return true;
  };
  while (i < s.size() && error.empty()) {
    const size_t at = i;
    uint8_t b = s[i++];
    if (b == 0) {
      if (!need(1)) break;
      uint8_t code = s[i++];
      int n = OperandCount(code, cutter_, wideHoming_);
      if (n < 0) {
        error = "unknown command " + std::to_string(code) + " at " + std::to_string(at);
        break;
      }
      if (!need(static_cast<size_t>(n))) break;
      DecodedCommand c{
          code,        std::vector<uint8_t>(s.begin() + long(i), s.begin() + long(i) + n),
          at,          x_.position,
          y_.position, bladePosition};
      i += static_cast<size_t>(n);
      if (code == 37 || code == 38) {
        if (!open_ || !blocks.back().x.steps.empty() || blocks.back().codes) BlockStart();
        x_.dir = code == 37 ? 1 : -1;
      } else if (code == 39 || code == 40) {
        y_.dir = code == 39 ? 1 : -1;
      } else if (code == 14 && open_) {
        auto& blk = blocks.back();
        blk.x = x_;
        blk.y = y_;
        open_ = false;
      } else if ((code == 32 || code == 64) && n == 2) {
        // A head turn, queued or direct, sets the blade's direction for the blade codes after
        // it.
        bladeDir_ = (c.operands[1] & 0x80) ? 1 : -1;
        // Low byte first with the sign on top: 2C 81 turns the blade by +300, 2C 01 by -300.
        int magnitude = c.operands[0] | (c.operands[1] & 0x7F) << 8;
        bladePosition += bladeDir_ * magnitude;
      } else if (code == 48 && cutter_) {
        // The cutter's re-zero leaves its blade codes turning forward.
        bladeDir_ = 1;
      }
      commands.push_back(std::move(c));
      continue;
    }
    DecodedBlock& blk = Current();
    ++blk.codes;
    const bool isX =
        (b >= 0x10 && b <= 0x3F) || (b >= 0x80 && b <= 0x8F) || (b >= 0xA0 && b <= 0xBF);
    blk.order.push_back({b == 112 ? 'z' : isX ? 'x' : 'y', x_.clock, y_.clock});
    if (b == 112) {
      int n = cutter_ ? 3 : 2;
      if (!need(static_cast<size_t>(n))) break;
      int32_t count, interval;
      bool steps;
      // Both layouts hold a count, a step-or-wait flag and a reverse flag. Cutter bytes 40 0A 04
      // mean 10 steps of interval 5, taking 2 * 10 * 5 * 6 = 600; on the other boards 4A 04 means
      // the same steps, taking 3200.
      if (cutter_) {
        uint16_t w = static_cast<uint16_t>(s[i] << 8 | s[i + 1]);
        interval = s[i + 2] + 1;
        count = w & 0x3FFF;
        steps = w & 0x4000;
        if (steps && (w & 0x8000)) bladeDir_ = -bladeDir_;
      } else {
        uint8_t w = s[i];
        interval = s[i + 1] + 1;
        count = w & 0x3F;
        steps = w & 0x40;
        if (w & 0x80) bladeDir_ = -bladeDir_;
      }
      i += static_cast<size_t>(n);
      const int64_t u = cutter_ ? 6 : 32;
      if (steps) {
        blk.bladeSteps += bladeDir_ * count;
        bladePosition += bladeDir_ * count;
        blk.bladeTime += 2 * count * interval * u;
      } else {
        blk.bladeTime += int64_t(count) * interval * u;
      }
      continue;
    }
    DecodedAxis& a = isX ? x_ : y_;
    const int hi = b >> 4, lo = b & 15;
    if ((b >= 0x30 && b <= 0x3F) || (b >= 0x60 && b <= 0x6F)) {
      if (!need(2)) break;
      int32_t interval = s[i] << 8 | s[i + 1];
      i += 2;
      // The low two bits give the steps less one, bit 2 tells step from wait and bit 3 reverses
      // first: 3E 01 F4 turns the x axis round and makes three steps 500 apart.
      int n = (lo & 3) + 1;
      bool step = lo & 4, mark = lo & 8;
      if (n > 3 || (!step && n != 1)) {
        error = "bad absolute code " + std::to_string(b);
        break;
      }
      if (mark) {
        a.dir = -a.dir;
        a.marks.push_back(a.clock);
      }
      if (step) {
        Steps(a, n, interval);
      } else {
        a.clock += interval;
        a.waits.push_back(interval);
        // After a wait, relative codes count from 0 again.
        a.L = 0;
      }
    } else if (b >= 0x80 && b <= 0x9F) {
      if (!need(1)) break;
      // With L at 500, 8A 14 makes four steps at 500 - 20 = 480.
      int n = (lo & 7) + 2;
      if (n > 6) {
        error = "bad delta code " + std::to_string(b);
        break;
      }
      int32_t d = s[i++];
      if (lo & 8) d = -d;
      Steps(a, n, a.L + d);
    } else if (hi == 1 || hi == 4 || hi == 0xA || hi == 0xC) {
      // With L at 480, 0x15 makes three steps at 485, and 0xB5 below makes eleven at 475.
      Steps(a, hi == 1 || hi == 4 ? 3 : 11, a.L + lo);
    } else if ((hi == 2 || hi == 5 || hi == 0xB || hi == 0xD) && lo != 0) {
      Steps(a, hi == 2 || hi == 5 ? 3 : 11, a.L - lo);
    } else {
      error = "unknown motion byte " + std::to_string(b) + " at " + std::to_string(at);
      break;
    }
  }
  if (open_ && !blocks.empty()) {
    blocks.back().x = x_;
    blocks.back().y = y_;
  }
}

void StepCounters::Ran(const std::vector<uint8_t>& bytes) {
  d_.Feed(bytes);
  // Clearing the error lets the next run decode; commands read before it still count below.
  if (!d_.error.empty()) {
    ++undecoded;
    d_.error.clear();
  }
  for (const DecodedCommand& c : d_.commands) {
    if (c.code == 37 || c.code == 38) {
      xDir_ = c.code == 37 ? 1 : -1;
    } else if (c.code == 15) {
      // Without slip, a count of 1000 since the last homing gives 1000 when X heads back (-1), and
      // a count of -1000 gives 1000 when it heads forward.
      atSwitch_[0] = -xDir_ * (c.x - homedAt_[0]) - slipX;
      homedAt_[0] = c.x;
    } else if (c.code == 16) {
      atSwitch_[1] = c.y - homedAt_[1];
      homedAt_[1] = c.y;
    } else if (c.code == 17 || c.code == 48) {
      // The blade turns back to its switch: a re-zero in a job reports nothing.
      const double at = static_cast<double>(c.blade - homedAt_[2]);
      // Using floor keeps the result from going negative: at 933.33 steps a turn, 2000 gives 133
      // and -100 gives 833.
      if (c.code == 17) atSwitch_[2] = std::llround(at - std::floor(at / bladeTurn_) * bladeTurn_);
      homedAt_[2] = c.blade;
    }
  }
  // Only the counts are kept: the commands and the steps of blocks already closed go.
  d_.commands.clear();
  // The last block may still be open, and Feed goes on writing to it.
  if (d_.blocks.size() > 1) d_.blocks.erase(d_.blocks.begin(), d_.blocks.end() - 1);
}

int64_t StepCounters::AtSwitch(char axis) const {
  return atSwitch_[axis == 'x' ? 0 : axis == 'y' ? 1 : 2];
}

std::vector<uint8_t> StripChecksums(const std::vector<uint8_t>& bytes, int& group) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  for (uint8_t b : bytes) {
    // The caller starts group at 0 and passes it on for the whole stream: 20 bytes give 19 and
    // leave group at 4.
    if (++group == 16) {
      group = 0;
      continue;
    }
    out.push_back(b);
  }
  return out;
}

std::vector<uint8_t> CanPayload(const std::vector<uint8_t>& frames) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < frames.size()) {
    size_t n = frames[i];
    // A zero length or a frame running past the end stops the reading, keeping what was gathered.
    if (n == 0 || i + 1 + n > frames.size()) break;
    if (frames[i + 1] == 30)
      out.insert(out.end(), frames.begin() + long(i) + 2, frames.begin() + long(i + 1 + n));
    i += 1 + n;
  }
  return out;
}

std::vector<uint8_t> CanPayloadOfEntries(const std::vector<uint16_t>& entries) {
  std::vector<uint8_t> raw;
  raw.reserve(entries.size());
  for (uint16_t e : entries)
    raw.push_back(static_cast<uint8_t>(e & 0xFF));
  return CanPayload(raw);
}

} // namespace sim
