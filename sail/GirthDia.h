#pragma once
// The "girths" dialog: three girths across the sail, each from a point down the luff (or the
// luff point that makes it shortest) to a point down the leech, with the luff girth and a
// vertical girth, over a sketch of the sail.

// On OK the girth positions and the "min." choices are stored and the sail is marked
// modified; true on OK.
bool ShowGirthDialog();

namespace platform {
class Form;
}
// The window itself, for the start-up to restore its maximised state.
platform::Form& GirthWindow();
