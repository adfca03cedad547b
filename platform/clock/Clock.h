#pragma once
// The one clock of the system: hundredths of a second on a monotonic source. Every delay
// and time-out is measured on it.
#include <cstdint>
#include <functional>

namespace platform {

// Hundredths of a second since an arbitrary fixed moment.
int64_t ClockHundredths();
// Hundredths of a second on the clock's own source, which tests neither stop nor move: the
// guard of a test's wait against a hang.
int64_t RealClockHundredths();
// Waits until the clock's own source reads at least `until`, sleeping between looks at it: a
// hold a test's moves of the program's clock neither stretch nor cut short.
void SleepUntilRealHundredths(int64_t until);
// A pause shorter than a hundredth, busy-waited on the clock's own source: the gap the send
// loops leave between frames. Tests do not move it.
void PauseMicroseconds(int n);

// Tests move the clock forward instead of waiting for it.
void AdvanceClockForTest(int64_t hundredths);
// Tests stop the clock, so that it moves only when they move it (and then go on from there).
void FreezeClockForTest(bool on);

// The current date and time as a day count since 30 December 1899 with the time as the
// fraction, the form in which time stamps are stored in the settings.
double NowAsDateTime();

} // namespace platform

// Every wait on the clock that found nothing calls the line-wait hook with its deadline; by
// default there is none. A virtual clock in tests moves the clock to the deadline once the
// machine line has been quiet for a while. Tells whether a hook was called.
using LineWaitHook = std::function<void(int64_t deadline)>;
LineWaitHook SetLineWaitHook(LineWaitHook hook);
bool LineWait(int64_t deadline);
// True while a hook is installed: the line's waits pass on the hook's clock.
bool LineWaitHooked();

// Waits until more than n hundredths of a second have passed on the clock, without processing
// window messages; the thread sleeps between looks at the clock (the splash's hold, the fixed
// pauses of the machine link).
void DelayHundredths(int n);
