#include <gtest/gtest.h>

#include <chrono>

#include "machine/ComPort.h"

TEST(DelayHundredths, WaitsMoreThanTheGivenHundredths) {
  struct Case {
    int n;
    int minMs;
  } cases[] = {{0, 0}, {10, 100}, {3, 30}};
  for (const auto& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    DelayHundredths(c.n);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0)
                  .count();
    EXPECT_GE(ms, c.minMs) << "n = " << c.n;
    EXPECT_LT(ms, c.minMs + 500) << "n = " << c.n;
  }
}
