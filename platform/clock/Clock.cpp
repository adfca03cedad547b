#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
std::atomic<int64_t> testOffset{0};
const auto clockStart = std::chrono::steady_clock::now();
} // namespace

int64_t ClockHundredths() {
  auto elapsed = std::chrono::steady_clock::now() - clockStart;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10 +
         testOffset.load();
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
