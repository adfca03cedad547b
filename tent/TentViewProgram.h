#pragma once
// The tent program's description of the shared design window: its tent document, its menus,
// its view routines, its light and its drag; and the window's commands that touch the tent.
// The start-up installs it before any window exists.
#include <string>

struct DesignDocument;
struct DesignShell;

// "Zera": the program name the about window and the reports show.
extern const char* const TentProgramName;

// The tent document (.TNT) as the window's File commands take it.
DesignDocument TentDesignDocument();
// The whole description: documents in close order, menus, views, the problem report's
// sections.
DesignShell TentWindowProgram();
// Installs the description and links the layout command to the window.
void InstallTentWindow();

// Mould > Dimensions: the dialog, and on OK the panels erased (even when nothing changed)
// and the view fitted and drawn.
void TentDimensionsCommand();
