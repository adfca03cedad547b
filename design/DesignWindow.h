#pragma once
// The shared design window apart from its form: the caption, the menus' opening rules and
// the close sequence of the installed program (design/DesignProgram.h), the window's create
// and show steps; and the sail program's own part of it: the sail and panel-layout
// documents with their commands, the Panel commands that build a layout, the mould area and
// corner angles. The form (DesignWindowForm) builds the menus from the program's record,
// hands their events here and shows the caption and controls the state gives.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "design/DesignProgram.h"
#include "design/DocPaths.h"

// "Quintar" and 18 blanks: what SetWindowTitle puts before a document's name.
extern const char* const DesignCaptionPrefix;

// What the window needs of the program around it. The nesting window sits above this
// folder, so the program's start-up fills in its question; unset entries do nothing.
struct DesignWindowLink {
  std::function<void(const std::string&)> setCaption;
  // Both nest documents' save questions; false is Cancel.
  std::function<bool()> askSaveNests;
  // The drawing area and the rotation bars are to be painted again.
  std::function<void()> repaint;
  // The window's placement from the screen's work area, and its maximising.
  std::function<void(int left, int top, int width, int height)> place;
  // Closing: the 3-D light window's place into the preference record, the GL context let go.
  std::function<void()> releaseView;
  // The mouse in the drawing area's pixels (Zoom starts there); the window closed as its
  // close button does; the drawing area printed (Print > Screen).
  std::function<IntPoint()> clientMouse;
  std::function<void()> close;
  std::function<void()> printScreen;
  // A panel of the status bar shows a new text.
  std::function<void(int panel, const std::string& text)> setStatusText;
};
extern DesignWindowLink DesignWindowHost;

struct DesignWindowState {
  std::string caption;
  // The status bar's panels' texts, one for each panel of the program's status bar.
  std::vector<std::string> statusTexts;
};
extern DesignWindowState DesignWindow;

// The caption: the prefix and the name.
void SetWindowTitle(const std::string& name);
// The caption as given, without the prefix (a new design's "untitled.pgd").
void SetWindowCaption(const std::string& caption);
// The text of a panel (from 0) of the program's status bar; a panel it has not is ignored.
void SetStatusText(int panel, const std::string& text);

// ---- The documents.
// The sail and its panel layout as the shared File commands take them.
const DesignDocument& SailDocument();
const DesignDocument& LayoutDocument();
// A panel-layout file of the layout engine (.CNF, .SCN, ...) as a document: the comment
// windows beside its dialogs, its read and write through ReadConfig and WriteConfig (a
// layout not read whole keeps the one there was; a write that failed says so), and what
// rebuilds the layout once a file was read.
struct LayoutFileKind {
  std::string extension; // ".CNF"
  std::string openFilter, saveFilter, defaultExt, untitledName;
  int pathSlot = 0;
  std::function<void(const std::string& path)> opened;
};
DesignDocument LayoutFileDocument(const LayoutFileKind& kind);
// A panel-layout file read whole with the program's reader (the sail's ReadConfig, the
// dorava's ReadDoravaLayout); one that cannot be opened or read leaves the layout as it was,
// with a message.
bool ReadLayoutDocument(const std::string& path, const std::function<bool()>& reader);
// The panel layout written whole to the path; false, with a message, when it was not.
bool WriteLayoutDocument(const std::string& path);
bool AskSaveSail();
bool AskSaveLayout();
// "When patches exist: keep them?"; No frees them.
void AskKeepPatches();
// New sail of the type (".JIB", ".MAN", ".GEN", ".GAF"); false when a question refused.
bool NewSailCommand(const std::string& ext);
// The Open dialog, then OpenSailFile on the chosen path; false when nothing was read.
bool OpenSailDialog();
// The chosen path: its extension is checked, then the file read. A failed read leaves a
// default sail.
bool OpenSailFile(const std::string& path);
// File > Open: the save question, then the dialog.
void OpenSailCommand();
// The flags are cleared and the caption set only when the file was written whole.
bool SaveSailFile();
bool SaveSailAs();
void SaveSailCommand();
bool SaveLayoutFile();
bool SaveLayoutAs();
void SaveLayoutCommand();
// Panel > Open: the question, the dialog, then OpenLayoutFile.
void OpenLayoutCommand();
// A layout file that cannot be opened or read leaves the layout as it was, with a message.
bool OpenLayoutFile(const std::string& path);
// Panel > New: the layout chooser, then ApplyPanelLayout with the chosen code.
void NewLayoutCommand();

// The sail Open dialog's start (`StoredFileStart`) with the filter index of its extension.
OpenDialogStart SailOpenStart(const std::string& path);

// ---- The design.
void RecalculateDesign();
// The turnovers, then the build of the layout; Cancel in the turnovers changes nothing.
void ApplyPanelLayout(uint8_t code);
// The sail's area in square metres, over the grid surface and the foot round.
double MouldArea();
// "mould area = .. sq.m , .. sq.ft"
std::string MouldAreaText(double squareMetres);
void AreaCommand();
struct CornerAngles {
  double tack = 0, clew = 0, head = 0; // radians
};
CornerAngles SailCornerAngles();

// ---- The menus. What an opening handler sets on its items, by the items' names.
// The installed program's rules of the menu's items ("File1", "PopupMenu1", ...).
MenuStates MenuOpening(const std::string& menu);

// ---- The window's life.
// The sail program's first Open at the window's show: of `startFile` when one is given, else
// the dialog; a default sail when nothing was read.
void OpenFirstSail(const std::string& startFile);
// The start routine's steps after the settings are read (program name, view, documents).
void InitDesignProgram();
// The create handler: the placement and the 3-D state's start.
void DesignFormCreate();
// The show handler after the controls are laid out and the GL context tried: view buttons,
// render mode, colours, the first Open: of `startFile` when one is given, else the dialog.
void DesignFormShow(bool glContext, const std::string& startFile = {});
// Closing: false when a save question was cancelled (the window stays, nothing is freed).
bool DesignFormClose();
