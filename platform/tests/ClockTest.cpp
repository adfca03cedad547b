#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

TEST(DelayHundredths, WaitsMoreThanTheGivenHundredths) {
  struct Case {
    int n;
    int minMs;
  } cases[] = {{0, 0}, {10, 100}, {3, 30}};
  for (const auto& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    DelayHundredths(c.n);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_GE(ms, c.minMs) << "n = " << c.n;
    // How soon after its time the delay ends depends on the machine's load in real time; on a
    // clock that moves one hundredth per poll it ends exactly when more than n have passed.
    platform::FreezeClockForTest(true);
    LineWaitHook saved = SetLineWaitHook([](int64_t) { platform::AdvanceClockForTest(1); });
    const int64_t start = platform::ClockHundredths();
    DelayHundredths(c.n);
    const int64_t waited = platform::ClockHundredths() - start;
    SetLineWaitHook(saved);
    platform::FreezeClockForTest(false);
    EXPECT_EQ(c.n + 1, waited) << "n = " << c.n;
  }
}

// The wait goes through the line-wait hook with its deadline, so a virtual clock that jumps to
// the deadline ends a long delay at once; the hook that was there before comes back.
TEST(DelayHundredths, WaitsThroughTheLineWaitHook) {
  std::vector<int64_t> deadlines;
  LineWaitHook before = SetLineWaitHook([&](int64_t deadline) {
    deadlines.push_back(deadline);
    platform::AdvanceClockForTest(deadline - platform::ClockHundredths());
  });
  const int64_t start = platform::ClockHundredths();
  auto t0 = std::chrono::steady_clock::now();
  DelayHundredths(60000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_GT(platform::ClockHundredths() - start, 60000);
  ASSERT_FALSE(deadlines.empty());
  EXPECT_GE(deadlines.front(), start + 60001);
  EXPECT_LE(deadlines.front(), start + 60002);
  LineWaitHook mine = SetLineWaitHook(before);
  EXPECT_TRUE(static_cast<bool>(mine));
}

// The splash's hold of 0.4 s and a hold on the clock's own source (the design view's pressed
// button, 0.1 s, held while a test stops the program's clock) sleep: they take a few
// hundredths of a core at most, not the whole core that a loop on the clock took.
TEST(DelayHundredths, AHoldSleepsInsteadOfSpinning) {
  struct Case {
    const char* name;
    double least; // the real clock counts whole hundredths: 0.1 s from now is at least 0.09
    std::function<void()> hold;
  } cases[] = {{"DelayHundredths(40)", 0.4, [] { DelayHundredths(40); }},
               {"SleepUntilRealHundredths, the clock stopped", 0.09, [] {
                  platform::FreezeClockForTest(true);
                  platform::SleepUntilRealHundredths(platform::RealClockHundredths() + 10);
                  platform::FreezeClockForTest(false);
                }}};
  for (const Case& c : cases) {
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    auto t0 = std::chrono::steady_clock::now();
    c.hold();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) +
                       1e-9 * static_cast<double>(after.tv_nsec - before.tv_nsec);
    EXPECT_GE(wall, c.least) << c.name;
    EXPECT_LT(cpu, 0.05 * wall) << c.name;
  }
}
