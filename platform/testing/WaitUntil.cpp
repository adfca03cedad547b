/*
 * Polls a condition through WaitServingMainThread against a deadline on the real clock. Each poll
 * tests the condition before the clock, so one met late still counts.
 */
#include "platform/testing/WaitUntil.h"

#include "platform/clock/Clock.h"
#include "platform/ui/MainThreadWait.h"
#include "platform/ui/Ui.h"

namespace uitest {

bool WaitUntil(const std::function<bool()>& condition, int64_t guardHundredths) {
  const int64_t until = platform::RealClockHundredths() + guardHundredths;
  bool met = false;
  platform::WaitServingMainThread(
      [&] { return (met = condition()) || platform::RealClockHundredths() > until; });
  return met;
}

} // namespace uitest
