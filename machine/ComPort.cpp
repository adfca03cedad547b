/*
 * Spins on the platform clock; n = 0 still waits one tick.
 */
#include "machine/ComPort.h"

#include "platform/clock/Clock.h"

void DelayHundredths(int n) {
  const int64_t start = platform::ClockHundredths();
  while (platform::ClockHundredths() - start <= n) {
  }
}
