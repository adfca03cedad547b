#pragma once
// The spinnaker program's description of the shared design window: its documents in the
// order the close asks for them, its menus, its view routines, its status bar, its light
// and its drag; and the window's commands that touch the spinnaker model. The start-up
// installs it before any window exists.
#include <string>

struct DesignDocument;
struct DesignShell;

// "Spinnaker": the program name the about window, the reports and the messages' title show.
extern const char* const CorvellProgramName;

// The whole description: documents in close order, menus, views.
DesignShell CorvellWindowProgram();
void InstallCorvellWindow();

// Mould > Shaping: the shaping window, and on OK the panels erased and the view rebuilt;
// Mould > Chords: the chords window, and on OK the view rebuilt with the panels kept. Either
// marks the spinnaker modified.
void SpinShapingCommand();
void SpinChordsCommand();
// Mould > Area: the spinnaker fitted first when it has to be, then the message of its mould
// area and rated area.
void SpinAreaCommand();
// Window > Girths: the girth dialog on the fitted spinnaker, and on OK the girth it places
// drawn with its length.
void SpinGirthsCommand();
// Mould > Dimensions: the dialog, and on OK, with the drawing held, the panels erased, the
// spinnaker fitted to its luff, the status bar and the view fitted; then the picture.
void SpinDimensionsCommand();
// The window's first show: the spinnaker of `startFile` when one is given, else the Open
// dialog; a new default spinnaker captioned "untitled" when nothing was read.
void OpenFirstSpinnaker(const std::string& startFile);
