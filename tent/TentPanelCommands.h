#pragma once
// The tent window's panel-layout document (.TCN) and its Panel, Window and Print > Offsets
// commands, as the shared design window takes them (design/DesignProgram.h).
#include "design/DesignProgram.h"

constexpr int TentLayoutPathKind = 17;

// Opened: the read layout is laid at once (its turnovers asked first); a read that fails
// keeps the layout and its panels. A save that fails leaves the layout modified.
DesignDocument TentLayoutDesignDocument();
DesignMenu TentPanelMenu();
// Panels, Colour Panels and Nesting.
DesignMenu TentWindowMenu();
// Print > Offsets, with panels: the report titled with the tent's file name.
DesignMenuItem TentOffsetsItem();
// What the tent's build asks of the window, from the shared window's steps.
void LinkTentLayoutToWindow();
