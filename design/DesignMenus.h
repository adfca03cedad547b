#pragma once
// What the design programs other than the sail program share in their windows beside the
// menus' building blocks (design/DesignProgram.h) and the drawing area's and View menus
// (design/DesignView.h): the File menu over the program's design document, the Panel menu
// over its layout document, the comment windows of its dialogs, Window > Colour Panels, and
// the close sequence's entries for the documents whose questions are their own windows'.
#include <functional>
#include <string>

#include "design/DesignProgram.h"

struct NestFileDialog;

namespace designmenus {

// The File menu's Preferences item: its name and the colour captions its dialog shows.
struct PreferencesItem {
  std::string name = "colorPref";
  std::string luffCaption = "left color";
  std::string leechCaption = "right color";
};

// New (after the design's save question, `newDesign`), Open, Save (enabled while the design
// is modified), Save As..., Zoom, Unzoom, Units, Preferences and Quit.
DesignMenu FileMenu(const DesignDocument& design, std::function<void()> newDesign,
                    const PreferencesItem& preferences = {});

// New (`newLayout`), Open (after the layout's save question), Save (enabled while a layout
// exists and is modified), Save As... (while a layout exists), Preferences (the pattern's)
// and the show/hide panel numbers toggle.
DesignMenu PanelMenu(const DesignDocument& layout, void (*newLayout)());
// Enabled while the layout has panels.
std::function<MenuItemState()> WithPanels();
// The colour dialog over the window's view; OK marks the layout modified.
void ColourLayoutPanels();

// The comment window beside an Open dialog shows the selected file's comment as a file of
// the kind (".PGD"), and once more for the name chosen.
std::function<void(NestFileDialog&)> OpenComments(const std::string& kind);
// The comment windows beside the design's dialogs: the open dialog's shows the comment of
// the selected file of the kind (".PGD"), the save dialog's edits the design's comment.
void DesignFileComments(DesignDocument& design, const std::string& ext, std::string& (*comment)());

// The nesting window's documents, asked through the window's own question.
DesignDocument NestsDocument();
// A document the close sequence only asks about.
DesignDocument AskOnlyDocument(std::string kind, bool (*ask)());

} // namespace designmenus
