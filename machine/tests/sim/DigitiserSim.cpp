/*
 * Serves a scripted list of position packets to a PC that polls for them. The session loop stores
 * each complete frame, length byte first, under framesLock_ and then answers a position request
 * with the next packet or an idle query with a fixed reply. Byte 16 or a failed read ends the
 * session.
 */
#include "machine/tests/sim/DigitiserSim.h"

namespace sim {

DigitiserSim::DigitiserSim(int comNumber) : AdapterSim(comNumber) {
  plexoCanBoard = true;
  digitiser = true;
  boardKind = 'c';
  boardVersion = {1, 3, 0};
}

std::vector<uint8_t> DigitiserSim::Raw(uint8_t buttons, uint8_t high, uint8_t low, uint8_t middle,
                                       uint16_t rawY) {
  return {7,
          50,
          buttons,
          high,
          low,
          middle,
          static_cast<uint8_t>(rawY & 0xFF),
          static_cast<uint8_t>(rawY >> 8)};
}

std::vector<uint8_t> DigitiserSim::At(uint8_t buttons, int32_t x, int32_t y) {
  // X travels negated in 24 bits and y as its distance below 16000: x = -300 gives 0x00012C, sent
  // as 00, 2C, 01, and y = 100 gives 15900.
  const uint32_t raw = static_cast<uint32_t>(-x) & 0xFFFFFF;
  return Raw(buttons, static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw & 0xFF),
             static_cast<uint8_t>((raw >> 8) & 0xFF), static_cast<uint16_t>(16000 - y));
}

std::vector<std::vector<uint8_t>> DigitiserSim::Frames() const {
  std::lock_guard<std::mutex> hold(framesLock_);
  return frames_;
}

void DigitiserSim::Run() {
  if (sessionOnly)
    RunDigitiser();
  else
    AdapterSim::Run();
}

void DigitiserSim::RunDigitiser() {
  size_t next = 0;
  for (;;) {
    uint8_t n = 0;
    if (!Read(n, 10000)) return;
    std::vector<uint8_t> frame{n};
    if (n == 16) {
      std::lock_guard<std::mutex> hold(framesLock_);
      frames_.push_back(frame);
      return;
    }
    std::vector<uint8_t> data;
    if (!ReadN(data, n)) return;
    frame.insert(frame.end(), data.begin(), data.end());
    {
      std::lock_guard<std::mutex> hold(framesLock_);
      frames_.push_back(frame);
    }
    // Once the path is used up, requests are still stored but get no answer.
    if (frame == std::vector<uint8_t>{1, 15} && next < path.size()) {
      Write(path[next++]);
      ++served;
    } else if (frame == std::vector<uint8_t>{2, 4, 0}) {
      Write({1, 10}); // idle: the session may end
    }
  }
}

} // namespace sim
