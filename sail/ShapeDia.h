#pragma once
// The "shaping" window: the mould curves of the sail edited as profile graphs.

// True after OK, else whether the girths dialog was opened (the panels must then be built
// again).
bool RunShapeDia();

namespace platform {
class Form;
}
// The window itself, which the sail program's start-up maximises.
platform::Form& ShapingWindow();
