#pragma once
// What makes the shared design window one program's window: its documents, its menus, its
// caption, its problem-report kind, its view routines, its light and its drag. Each design
// program's start-up fills a DesignShell and installs it before any window exists; the
// window, its form and its close sequence read only the installed one. The File commands of
// every document (the save question, Open, Save, Save As) are written once, below, over the
// document's record.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/PrefRecord.h"
#include "design/DocPaths.h"

class GLSink;
struct NestFileDialog;
namespace platform {
class Canvas;
}

// ---- Documents.

// One document of the window. Its routines return false when nothing was read or written;
// read and write open and close the file themselves and report their own failures.
struct DesignDocument {
  // The word the document is found by ("sail", "panel layout", "patches", "pattern").
  std::string kind;
  // The save question before the document's name: "save sail : ".
  std::string question;
  // The extensions an opened name may have (upper-cased, with the point); none: any.
  std::vector<std::string> extensions;
  std::string openFilter;
  std::string saveFilter;
  std::string defaultExt;            // without the point: "CNF"
  std::string openDialog = "Open";   // the dialogs' names, by which their forms are kept
  std::string saveDialog = "SaveAs"; //
  std::string untitledName = "untitled";
  // The preference record's last-path slot the path is kept in; below 0 the path is the
  // path/setPath pair's.
  int pathSlot = -1;
  std::function<std::string()> path;
  std::function<void(const std::string&)> setPath;
  std::function<DocStatus&()> status;
  // The file at the path read whole into the document; on false the document is as the
  // reader left it (its own failure handling included).
  std::function<bool(const std::string& path)> read;
  // The document written whole to the path; false leaves the document's status alone.
  std::function<bool(const std::string& path)> write;
  // What follows a read that succeeded, after the path is set and the status cleared.
  std::function<void(const std::string& path)> opened;
  // What follows a write that succeeded, after the path is set and the status cleared.
  std::function<void(const std::string& path)> saved;
  // The Open dialog's start from the path; unset: StoredFileStart.
  std::function<OpenDialogStart(const std::string& path)> openStart;
  // The dialogs' last touches before they run (comment windows, a filter of the moment).
  std::function<void(NestFileDialog&)> prepareOpen;
  std::function<void(NestFileDialog&)> prepareSave;
  // A document whose question is its own window's (the nests, the membranes): the close
  // sequence asks this instead; false is Cancel.
  std::function<bool()> askSave;
};

// The document's path and status, through its slot or its own pair.
std::string DocumentPath(const DesignDocument& doc);
void SetDocumentPath(const DesignDocument& doc, const std::string& path);
// "untitled" while untitled or without a path, else the file name without its folder.
std::string DocumentName(const DesignDocument& doc);
// The name's extension, upper-cased and cut to four characters, is one of the document's.
bool DocumentExtensionFits(const DesignDocument& doc, const std::string& path);

// The question and the name (the primitive of design/DocPaths.h); Yes saves (Save As while
// untitled). False is Cancel or a save that did not take.
bool AskSave(const DesignDocument& doc);
// The Open dialog on the document's path, then OpenDocumentFile; false when nothing was read.
bool OpenDocument(const DesignDocument& doc);
// "invalid extension : " and the name for a refused name; else the read, and on success the
// path, the cleared status and `opened`.
bool OpenDocumentFile(const DesignDocument& doc, const std::string& path);
// Save As while untitled or without a path, else the write under the path.
bool SaveDocument(const DesignDocument& doc);
// The write under the document's path as it stands; the status is cleared only on success.
bool WriteDocument(const DesignDocument& doc);
// The Save As dialog, then the write under the chosen name. Cancel changes nothing; a write
// that fails leaves the path, the modified and the untitled flags as they were.
bool SaveDocumentAs(const DesignDocument& doc);

// ---- Menus.

// What an opening menu sets on one of its items.
struct MenuItemState {
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::string caption; // empty: unchanged
};
using MenuStates = std::map<std::string, MenuItemState>;

struct DesignMenuItem {
  std::string name; // the item's object name, by which tests and the states find it
  std::string caption;
  std::string shortcut; // "Ctrl+F"; empty: none
  std::string hint;
  std::function<void()> handler;
  // The item's state each time its menu opens; unset: left as it is.
  std::function<MenuItemState()> state;
  bool checkable = false;
  // Not empty: the entry is the submenu of that name (a menu of the list, inMenuBar false).
  std::string submenu;
  // A separating line; only its state's visibility counts.
  bool separator = false;
};

struct DesignMenu {
  std::string name; // "File1"
  std::string caption;
  std::vector<DesignMenuItem> items;
  // False for a submenu and for the drawing area's pop-up menu.
  bool inMenuBar = true;
  // The drawing area's right-click menu.
  bool popup = false;
  // Shown only while an OpenGL context exists.
  bool needsGL = false;
};

// The building blocks of the programs' menus.
MenuItemState EnabledState(bool enabled);
DesignMenuItem MenuItem(std::string name, std::string caption, std::function<void()> handler,
                        std::string shortcut = {});
// An item of a command the program does not offer yet: shown, never enabled.
DesignMenuItem UnbuiltMenuItem(std::string name, std::string caption, std::string shortcut = {});
DesignMenuItem MenuSeparator(std::string name);

// ---- View routines: what each program draws its design with.
struct DesignViewRoutines {
  // The right display list or render surface made sure of; with fit the view zoomed to the
  // drawing area.
  std::function<void(bool fit)> prepareView;
  // The drawing area painted again (2-D through a bitmap, or rendered).
  std::function<void()> redrawView;
  // The current view (2-D or 3-D) drawn on the view's canvas.
  std::function<void()> drawDesign;
  // The model derived again and the view prepared with fitting.
  std::function<void()> rebuildView;
  // The design panels freed and a mould view chosen again.
  std::function<void()> erasePanels;
  // The rotation from the scroll bars, into the view and the design.
  std::function<void()> readViewAngles;
  // The mould's display list; the grid's (n rows, m columns from v0: the sail's grid; the
  // other programs' grids are fixed and ignore them); the render surface.
  std::function<void()> getSailSurface;
  std::function<void(int n, int m, double v0)> getGridSurface;
  std::function<void()> getRenderSurface;
  std::function<void(GLSink& gl, bool swap)> renderView3D;
  // The current 2-D view on a printer page of width x height pixels.
  std::function<void(platform::Canvas& canvas, int width, int height)> drawDesignForPrint;
  // The name a print of the view is headed with.
  std::function<std::string()> printTitle;
};

// The design's own sections of the problem report (design/ProblemReport.h); an unset entry
// is the sail program's.
struct DesignReportSections {
  // The design (tag 5), as its file holds it with the owner word 0.
  std::function<void()> writeDesign;
  // Read back into the design; false keeps the open design and ends the read.
  std::function<bool()> readDesign;
  // The panel layout (tag 6) read back with the program's own reader.
  std::function<bool()> readLayout;
  // The window after a report was read: the rotation, the view and the caption.
  std::function<void()> restoreView;
  // Whether the program has reinforcement patches (tag 7) and reports the pattern (tag 8); a
  // program without them takes the tag as unknown.
  bool patches = true;
  bool pattern = true;
};

// One panel of the window's status bar.
struct StatusBarPanel {
  std::string text;
  int width = 50;
  bool rightAligned = false; // its text against the panel's right edge
};

// ---- The program.
struct DesignShell {
  std::string name; // "Quintar": the about window's
  // What SetWindowTitle puts before a document's name.
  std::string captionPrefix;
  // The problem report's program kind: 1 sail, 2 spinnaker, 3 tent, 4 dorava.
  int reportKind = 1;
  DesignReportSections report;
  // In the order the window asks for them when it closes.
  std::vector<DesignDocument> documents;
  std::vector<DesignMenu> menus;
  DesignViewRoutines view;
  // Empty: the window has none. Hidden with the scroll bars, shown with them.
  std::vector<StatusBarPanel> statusBar;
  // The light's start (degrees).
  double lightAzimuth = 0;
  double lightElevation = -150;
  // The toolbox drag moves the turn bar against the mouse (the horizontal bar always is).
  bool turnDragReversed = true;
  // The preference byte that keeps the 3-D view's rotation axis from one run to the next
  // (copied in at show, out at close); nil: the sail program's.
  const prefs::ByteField* rotationAxis = nullptr;
  // Pixels the window keeps free of the work area's top and bottom when it is created.
  int windowInsetY = 0;
  // The bottom-right "0" button; unset: the shared reset.
  std::function<void()> bitBtn1Click;
  // The window's first show: the design of `startFile` when one is given, else the Open
  // dialog; a default design when nothing was read.
  std::function<void(const std::string& startFile)> openAtShow;
  // After every question of the close was answered: what the program frees and stores.
  std::function<void()> closed;
};

// Installs the program the design window is built from; a start-up calls it before any
// window exists.
void InstallDesignProgram(const DesignShell& program);
// The installed program; an empty one (no documents, no menus) before any install.
const DesignShell& CurrentDesignProgram();
// The installed program's document of the kind; nil when it has none.
const DesignDocument* FindDesignDocument(const std::string& kind);
// The design (the program's first document) is marked modified.
void MarkDesignModified();
