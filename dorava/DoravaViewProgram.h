#pragma once
// The dorava program's description of the shared design window: its design document, its
// menus, its view routines, its light and its drag; and the window's commands that touch the
// dorava model. The start-up installs it before any window exists.
#include <string>

struct DesignDocument;
struct DesignMenu;
struct DesignShell;
struct MenuItemState;

// "Dorava/Hypar": the program name the about window and the reports show.
extern const char* const DoravaProgramName;

// The design document (.PGD) as the window's File commands take it.
DesignDocument DoravaDesignDocument();
// The panel layout (.PCN) as the window's Panel commands take it: read with the dorava's
// reader and laid out at once; a failed read keeps the panels, a failed write the flags.
DesignDocument DoravaLayoutDocument();
// The whole description: documents in close order, menus, views, the problem report's
// sections.
DesignShell DoravaWindowProgram();
// Installs the description and links the layout command to the window.
void InstallDoravaWindow();

// Mould > "Hypar" and Mould > "Dorava": the dialog, and on OK the panels erased, the shape
// set up again and the view fitted and drawn (even when nothing changed).
void HyparDimensionsCommand();
void DoravaDimensionsCommand();
// Mould > Show/Hide Poles: the setting toggled, the view rebuilt.
void ShowHidePolesCommand();
// The poles item (and its separator) of the Mould menu: shown only for a hypar, its caption
// following the setting.
MenuItemState PolesItemState();
// Panel > New: the layout becomes a new, untitled one and is laid (no layout choice: the
// dorava has one kind).
void NewDoravaLayoutCommand();
// The bottom-right "0": only the horizontal rotation is reset.
void DoravaBitBtn1Click();
