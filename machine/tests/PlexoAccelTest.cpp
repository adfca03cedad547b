/*
 * Checks the ramp table that holds a step interval per index, and the search that turns a speed
 * into an index. CalcAccelTimes fills the global CarrAccel for a divisor, and carrSpeedToIndex
 * then looks in it up to lastIndex, so a table has to be built before a search.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PlexoAccel.h"

namespace {

// Drops the last ten entries, as BuildCarrAccelTable is expected to: divisor 5 gives last index
// 6553, then 6543.
void Build(int divisor) {
  CalcAccelTimes(divisor);
  CarrAccel.lastIndex -= 10;
}

} // namespace

TEST(CarrAccelTable, RampValuesAndSizesPerDivisor) {
  CalcAccelTimes(1);
  const auto& e = CarrAccel.entries;
  ASSERT_EQ(32767, CarrAccel.lastIndex);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(65535, e[i]) << i;
  EXPECT_EQ(62362, e[7]);
  EXPECT_NEAR(817, e[4999], 2);
  EXPECT_EQ(282, e[32767]);
  for (int i = 1; i <= CarrAccel.lastIndex; ++i)
    ASSERT_LE(e[i], e[i - 1]) << i;

  // The sizes are 32768 divided by the divisor and rounded up, for example 32768 / 3 = 10922.7
  // gives 10923.
  struct Case {
    int divisor, entries;
  } cases[] = {{1, 32768}, {2, 16384}, {3, 10923}, {4, 8192}, {5, 6554}};
  for (auto c : cases) {
    CalcAccelTimes(c.divisor);
    EXPECT_EQ(c.entries - 1, CarrAccel.lastIndex) << c.divisor;
    // Every divisor-th step of the same ramp is kept.
    if (c.divisor == 5) {
      // This has to be a copy, because the next CalcAccelTimes overwrites the global table.
      auto kept = CarrAccel.entries;
      CalcAccelTimes(1);
      const auto& full = CarrAccel.entries;
      for (int i = 0; i < c.entries; ++i)
        ASSERT_EQ(full[i * 5], kept[i]) << i;
    }
  }
}

TEST(CarrAccelTable, BuildTakesDivisorAndMajorScaleFromTheRecords) {
  // The records are global, so their values are kept and put back at the end.
  uint16_t step = AccelStep.get();
  uint8_t half = AccelHalf.get();
  double xs = XScale.get(), ys = YScale.get();
  AccelStep.set(2);
  AccelHalf.set(0);
  XScale.set(40);
  YScale.set(40.5);
  BuildCarrAccelTable();
  EXPECT_EQ(5, CarrAccelDivisor);
  // The larger of the two scales, 40 and 40.5, is taken.
  EXPECT_DOUBLE_EQ(40.5, CarrMajorScale);
  EXPECT_EQ(6543, CarrUsableLastIndex);
  EXPECT_EQ(6543, CarrAccel.lastIndex);
  AccelStep.set(step);
  AccelHalf.set(half);
  XScale.set(xs);
  YScale.set(ys);
}

TEST(CarrAccelTable, SpeedToIndexFindsNearestInterval) {
  Build(1);
  const auto& e = CarrAccel.entries;
  const int last = CarrAccel.lastIndex;
  ASSERT_EQ(32757, last);

  int i1000 = carrSpeedToIndex(1000);
  EXPECT_EQ(423, e[i1000]);
  EXPECT_NE(423, e[i1000 - 1]) << "first index of the run of 423";

  for (double speed : {1500.0, 3000.0}) {
    // 423000 / 1500 = 282 is the shortest interval in the table. Speed 3000 would need 141 and
    // stays at 282.
    int i = carrSpeedToIndex(speed);
    EXPECT_EQ(282, e[i]) << speed;
    EXPECT_LE(i, last);
  }
  EXPECT_EQ(0, carrSpeedToIndex(1));
  EXPECT_EQ(0, carrSpeedToIndex(0));

  // Across the table the result is an index with the nearest interval, and on a tie the
  // longer one.
  for (double speed = 7; speed < 1500; speed *= 1.37) {
    long w = std::lround(423000.0 / speed);
    int i = carrSpeedToIndex(speed);
    long best = std::labs(e[i] - w);
    for (int j = 0; j <= last; j += 1)
      ASSERT_LE(best, std::labs(e[j] - w)) << speed << " " << j;
    int j = i;
    // Steps back over equal intervals to the next longer one, which must be strictly further from
    // the wanted value, or the tie would have gone to it.
    while (j > 0 && e[j] == e[i])
      --j;
    if (e[j] != e[i]) {
      EXPECT_GT(std::labs(e[j] - w), best) << speed;
    }
  }

  Build(5);
  EXPECT_EQ(6543, CarrAccel.lastIndex);
  int i = carrSpeedToIndex(5000);
  EXPECT_EQ(e[6543], e[i]);
  EXPECT_LE(i, 6543);
}

TEST(CarrAccelTable, TooShortTableIsReported) {
  CarrAccel.lastIndex = 1;
  std::string message;
  // Too few entries to search gives index 0 and puts the function's name into the message.
  EXPECT_EQ(0, carrSpeedToIndex(100, &message));
  EXPECT_EQ("carrSpeedToIndex", message);
}
