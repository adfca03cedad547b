#pragma once
// The units chooser of every window that shows lengths: the display unit (0 to 5) and the
// number of decimals (0 to 3) of the preferences.

// True on OK with both choices stored; false on Cancel, with nothing changed.
bool ShowUnitsDialog();
