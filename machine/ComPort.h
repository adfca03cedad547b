#pragma once
// The machine link's serial port and its one delay.

// Busy-waits until more than n hundredths of a second have passed on the clock, without
// processing window messages.
void DelayHundredths(int n);
