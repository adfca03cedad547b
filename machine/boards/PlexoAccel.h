#pragma once
// The acceleration ramp of the carriage drives as the PC keeps it: index i is the i-th step of
// an acceleration from rest and holds that step's interval in drive timer units. The drives
// hold the same ramp; the driver uses this copy to turn speeds into ramp indices and to bound
// the ramps of every move.

#include <array>
#include <cstdint>
#include <string>

struct CarrAccelTable {
  static constexpr int Capacity = 32768;
  int32_t lastIndex = -1;
  std::array<int32_t, Capacity> entries{};
};

// One table per program, rebuilt at every session open and never freed.
extern CarrAccelTable CarrAccel;
// The table's last index lowered by 10, and the larger of the X and Y scales (steps per mm).
extern int32_t CarrUsableLastIndex;
extern double CarrMajorScale;
// The acceleration choice of the fabric record plus one (1 to 5).
extern uint8_t CarrAccelDivisor;

// Sets the divisor from the fabric record and the major scale from the preference record,
// fills the table and keeps the usable last index.
void BuildCarrAccelTable();
// Fills CarrAccel keeping every divisor-th step of the ramp.
void CalcAccelTimes(int divisor);
// The index of CarrAccel whose interval is nearest to the one of the speed (mm/s); on a tie the
// longer interval. A table too short to search gives 0 and the routine's name in *message.
int carrSpeedToIndex(double speed, std::string* message = nullptr);
