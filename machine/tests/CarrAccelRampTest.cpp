#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firmware/ImageLayout.h"
#include "machine/boards/PlexoAccel.h"

// The step times the link sends the carriage drives keep every a-th value of the drive's own
// acceleration ramp.
TEST(CarrAccelRamp, StepTimesAreEveryAthValueOfTheDrivesRamp) {
  const std::vector<uint16_t> ramp = firmware::CarriageAccelRamp();
  ASSERT_EQ(32768u, ramp.size());
  for (int a = 1; a <= 5; ++a) {
    SCOPED_TRACE(a);
    CalcAccelTimes(a);
    ASSERT_EQ((32768 + a - 1) / a - 1, CarrAccel.lastIndex);
    int differ = 0;
    for (int k = 0; k <= CarrAccel.lastIndex; ++k)
      if (CarrAccel.entries[k] != ramp[k * a]) ++differ;
    EXPECT_EQ(0, differ);
  }
}
