#pragma once
// The "Battens" window: the battens and the roach of the sail over a sketch of it.

// True when OK was pressed, or when the girth lines were set or the layout's interfaces were
// emptied while the window was open (the panels must then be built again).
bool ShowBattenDialog();

namespace platform {
class Form;
}
// The window itself, for the start-up to restore its maximised state.
platform::Form& BattenEditorWindow();
