#pragma once
// The menus the design programs other than the sail program share in their windows, as data
// (design/DesignProgram.h): the File menu over the program's design document, the View menu,
// the drawing area's pop-up menu with its stored views and their Store View submenu, and
// the close sequence's entries for the documents whose questions are their own windows'.
#include <functional>
#include <string>

#include "design/DesignProgram.h"

namespace designmenus {

MenuItemState Enabled(bool on);
DesignMenuItem Item(std::string name, std::string caption, std::function<void()> handler,
                    std::string shortcut = {});
// An item of a command that the program does not offer yet.
DesignMenuItem Unbuilt(std::string name, std::string caption, std::string shortcut = {});
DesignMenuItem Separator(std::string name);

// New (after the design's save question, `newDesign`), Open, Save (enabled while the design
// is modified), Save As..., Zoom, Unzoom, Units, Preferences ("left color", "right color")
// and Quit.
DesignMenu FileMenu(const DesignDocument& design, std::function<void()> newDesign);
// Animate, toolbox and light from (in render mode), the next stored view and the scroll
// bars' item, captioned by their state. Shown only while an OpenGL context exists.
DesignMenu ViewMenu(const std::string& nextViewCaption);
// Light from, toolbox, animate, the five stored views and the Store View submenu.
DesignMenu PopupMenu();
DesignMenu StoreViewMenu();

// The comment windows beside the design's dialogs: the open dialog's shows the comment of
// the selected file of the kind (".PGD"), the save dialog's edits the design's comment.
void DesignFileComments(DesignDocument& design, const std::string& ext, std::string& (*comment)());

// The nesting window's documents, asked through the window's own question.
DesignDocument NestsDocument();
// A document the close sequence only asks about.
DesignDocument AskOnlyDocument(std::string kind, bool (*ask)());

} // namespace designmenus
