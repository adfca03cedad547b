#pragma once
// A digitiser behind the USB-CAN adapter: after its connection it answers every position
// request with the next packet of a scripted puck path, and keeps every frame the PC sent.
#include <atomic>
#include <cstdint>
#include <vector>

#include "machine/tests/sim/Boards.h"

namespace sim {

class DigitiserSim : public AdapterSim {
public:
  explicit DigitiserSim(int comNumber);
  // Skips the adapter and the connection: the session starts with the window's start frame.
  bool sessionOnly = false;
  // The puck path: one position packet per request, in order; then requests go unanswered.
  std::vector<std::vector<uint8_t>> path;
  // A packet as the board sends it: X as its signed high byte and low 16 bits, Y raw.
  static std::vector<uint8_t> Raw(uint8_t buttons, uint8_t high, uint8_t low, uint8_t middle,
                                  uint16_t rawY);
  // The packet that decodes (without skew or wrap) to counts x and y.
  static std::vector<uint8_t> At(uint8_t buttons, int32_t x, int32_t y);
  void Add(uint8_t buttons, int32_t x, int32_t y) { path.push_back(At(buttons, x, y)); }

  // Every frame (length byte and data) the PC sent in the session, in order.
  std::vector<std::vector<uint8_t>> Frames() const;
  std::atomic<int> served{0};

protected:
  void Run() override;
  void RunDigitiser() override;

private:
  mutable std::mutex framesLock_;
  std::vector<std::vector<uint8_t>> frames_;
};

} // namespace sim
