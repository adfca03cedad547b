#pragma once
// What the dorava's and the tent's windows share of their panel-layout commands: the Panel
// menu over the program's layout document, the panels-present state of the Window items, the
// comment window beside an Open dialog and Window > Colour Panels.
#include <functional>

#include "design/DesignProgram.h"

struct NestFileDialog;

// New (`newLayout`), Open (after the layout's save question), Save (enabled while a layout
// exists and is modified), Save As... (while a layout exists), Preferences (the pattern's)
// and the show/hide panel numbers toggle.
DesignMenu PanelLayoutMenu(const DesignDocument& layout, void (*newLayout)());
// Enabled while the layout has panels.
std::function<MenuItemState()> WithPanelsState();
// The comment window beside an Open dialog shows the selected file's comment as a file of
// the kind (".PCN"), and once more for the name chosen.
std::function<void(NestFileDialog&)> OpenComments(const char* kind);
// The colour dialog over the window's view; OK marks the layout modified.
void ColourLayoutPanelsCommand();
