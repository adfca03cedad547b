#pragma once
// The pop-up hints of the whole application, one switch and one pair of pauses for every
// window of a program: a hint comes up `pause` milliseconds after the mouse comes to rest on
// a control and stays up for `hidePause` milliseconds; switched off, none comes up at all.

namespace platform {

void SetHintPauses(int pause, int hidePause);
void SetHintsShown(bool shown);
bool HintsShown();
int HintPause();
int HintHidePause();

} // namespace platform
