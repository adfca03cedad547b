#pragma once
// The one clock of the system: hundredths of a second on a monotonic source. Every delay
// and time-out is measured on it.
#include <cstdint>

namespace platform {

// Hundredths of a second since an arbitrary fixed moment.
int64_t ClockHundredths();

// Tests move the clock forward instead of waiting for it.
void AdvanceClockForTest(int64_t hundredths);
// Tests stop the clock, so that it moves only when they move it (and then go on from there).
void FreezeClockForTest(bool on);

// The current date and time as a day count since 30 December 1899 with the time as the
// fraction, the form in which time stamps are stored in the settings.
double NowAsDateTime();

} // namespace platform
