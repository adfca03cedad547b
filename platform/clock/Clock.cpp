#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {
std::atomic<int64_t> testOffset{0};
std::atomic<bool> frozen{false};
std::atomic<int64_t> frozenAt{0};
const auto clockStart = std::chrono::steady_clock::now();

int64_t RealHundredths() {
  auto elapsed = std::chrono::steady_clock::now() - clockStart;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10;
}

// One sleep of a fixed wait that has `left` hundredths to go: a hundredth at a time, a
// millisecond in its last hundredth, so that it ends soon after its clock says.
void SleepTowards(int64_t left) {
  std::this_thread::sleep_for(std::chrono::milliseconds(left > 1 ? 10 : 1));
}
} // namespace

void SleepUntilRealHundredths(int64_t until) {
  for (int64_t now = RealHundredths(); now < until; now = RealHundredths())
    SleepTowards(until - now);
}

int64_t RealClockHundredths() {
  return RealHundredths();
}

void PauseMicroseconds(int n) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(n);
  while (std::chrono::steady_clock::now() < until) {
  }
}

int64_t ClockHundredths() {
  return (frozen ? frozenAt.load() : RealHundredths()) + testOffset.load();
}

void FreezeClockForTest(bool on) {
  if (on == frozen) return;
  if (on) {
    frozenAt = RealHundredths();
    frozen = true;
  } else {
    // The clock goes on from where it stood.
    testOffset += frozenAt - RealHundredths();
    frozen = false;
  }
}

void AdvanceClockForTest(int64_t hundredths) {
  testOffset += hundredths;
}

double NowAsDateTime() {
  using namespace std::chrono;
  // 25,569 days lie between 30 December 1899 and 1 January 1970.
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

} // namespace platform

namespace {
std::mutex hookLock;
LineWaitHook waitHook;
} // namespace

bool LineWait(int64_t deadline) {
  LineWaitHook hook;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    hook = waitHook;
  }
  if (!hook) return false;
  hook(deadline);
  return true;
}

bool LineWaitHooked() {
  std::lock_guard<std::mutex> hold(hookLock);
  return static_cast<bool>(waitHook);
}

LineWaitHook SetLineWaitHook(LineWaitHook hook) {
  std::lock_guard<std::mutex> hold(hookLock);
  std::swap(waitHook, hook);
  return hook;
}

void DelayHundredths(int n) {
  const int64_t start = platform::ClockHundredths();
  // A fixed wait gives its core back: it sleeps between looks at the clock, up to a hundredth
  // at a time and a millisecond in its last hundredth, so that its length stays what the
  // clock (and a test's moves of it) says.
  for (int64_t now = platform::ClockHundredths(); now - start <= n;
       now = platform::ClockHundredths()) {
    if (LineWait(start + n + 1)) continue;
    platform::SleepTowards(start + n + 1 - now);
  }
}
