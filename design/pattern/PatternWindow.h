#pragma once
// The pattern designer's window, apart from its form: the pattern document (its status, New,
// Open, Save and Save As and the save question), the one view of the sail outline, strips,
// regions and pieces, the mouse's states (zoom box, split line, interface end and strip
// border drags, number mode), corner picking, Delete, Nesting and printing. The form
// (PatternWindowForm.h) holds the menus, tool buttons and drawing area and hands their events
// here; what the logic asks of the form goes through `PatternWindowLink`.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Globals.h"
#include "core/View.h"
#include "design/DesignProgram.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternRegions.h"

namespace platform {
class Canvas;
}

// The interaction states of the drawing area.
enum PatternMouseState : int {
  PatternIdle = 0,
  PatternZoomArmed = 1,
  PatternZoomBox = 2,
  PatternSplitArmed = 3,
  PatternSplitDrag = 11,
  PatternEndDrag = 12,
  PatternBorderDrag = 13,
  PatternNumbering = 14,
};

// Two clicks on the same region or interface closer together than this (hundredths of a
// second) open its dialog.
constexpr int64_t PatternDoubleClickTime = 40;
constexpr int PatternDisplayItems = 200;
// The window is made long before anything is clicked in it: ten thousand days back.
constexpr int64_t PatternLongAgo = 10000LL * 24 * 3600 * 100;
// The preference record's last-path slot of the pattern file.
constexpr int PatternPathKind = 3;
constexpr const char* PatternFilter = "patches (*.PTN)|*.PTN";

struct PatternWindowLink {
  std::function<void()> show;    // not modal
  std::function<void()> repaint; // the drawing area from the state
  // The caption, the tool buttons' state and the unzoom button from the state.
  std::function<void()> refresh;
};

struct PatternWindowState {
  ViewRec view; // on the window's canvas; its display list holds what fitting fits
  IntRect drawRect{1, 1, 594, 468}; // the drawing area inset by 1 pixel
  IntRect fitRect{21, 21, 574, 448};
  DocStatus status{0, 0, 1, 0}; // untitled from the start
  DocStatus crossCutStatus;
  std::string caption = "pattern";
  int state = PatternIdle;
  bool painting = true;
  bool visible = false;
  bool unzoomVisible = false;
  bool patternDown = false, cutDown = false, numberDown = false;
  // Corner picking: the boundary indices of the points picked so far (corners 2, 4, 1, 3 in
  // turn), and the record as it was when picking started.
  bool cornerPick = false;
  int picks = 0;
  int pickIndex[4] = {0, 0, 0, 0};
  PatternRec savedRecord;
  IntPoint anchor;
  IntPoint cursor; // the far end of the rubber shape
  int64_t lastClick = -PatternLongAgo;
  EndDrag drag;
  // The strip border being dragged: the strip and the rubber line's ends as picked.
  PatternRegion* dragStrip = nullptr;
  IntPoint borderA, borderB;
  PatternWindowLink link;
};
extern PatternWindowState PatternWindow;

// The create step: an empty pattern, the seam widths 20, both documents cleared and the
// pattern untitled, idle, the last click long ago. Fills in the intake's hooks.
void PatternFormCreate();
// The drawing area's size: the drawing and fitting rectangles; while visible the view is
// fitted again and repainted.
void PatternResize(int width, int height);
// Fits the view to the sail outline within the fitting rectangle.
void PatternFitView();
// Forgets the corners picked so far.
void PatternClearPicks();
// The closing question: false keeps the window.
bool PatternFormClose();

// "untitled", or the stored file's name without its folder.
std::string PatternCaption();
std::string PatternFilePath();
void SetPatternFilePath(const std::string& path);

// Window > "Grisveld" of the design window: the window placed at the mouse and shown over the
// design's cross-cut panels (the form file's).
void RunPatternWindow();

// ---- File and Slash menus.
// The pattern as the shared File commands take it.
const DesignDocument& PatternDocument();
void PatternNewCommand();
void PatternOpenCommand();
// After the Open dialog: the chosen file read; the path, title and saved state change only
// when it was read whole. A refused file leaves a new, untitled pattern.
bool PatternOpenFile(const std::string& path);
// Save As when untitled, else Save.
void PatternSaveCommand();
// The stored path written; the flags are cleared and the caption set only when the whole file
// was written.
bool PatternSaveFile();
bool PatternSaveAs();
void PatternUnitsCommand();
void PatternZoomCommand();
void PatternCrossCutOpenCommand();
void PatternSeamWidthCommand();
void PatternPreferencesCommand();
void PatternColourPanelsCommand();
void PatternNestingCommand();
void PatternAboutCommand();

// ---- Tool buttons.
void LeaveNumberMode();
void PatternIconClick();
void CutIconClick();
void DeleteIconClick();
void NumberIconClick();
void UnzoomIconClick();
// Removes the selected strip, or joins the split above the selection.
void PatternDelete();
// Ctrl while a zoom box is dragged toggles the centred box.
void PatternKeyDown(bool control);

// ---- The drawing area, in its pixels.
void PatternMouseDown(const IntPoint& p);
void PatternMouseMove(const IntPoint& p);
void PatternMouseUp(const IntPoint& p);
// The picked corners onto the key points between them (the keys are the record's corners).
bool ModifyPattern(const PatternBoundary* boundary, int32_t& corner2, int32_t& corner4,
                   int32_t& corner3, int32_t& corner1);

// ---- Drawing.
void PaintPatternWindow(platform::Canvas& canvas);
// A page of the given size: the file name at (1, 1) (through `textOut`, so that a printer can
// keep it as text), the pattern fitted within the margins in black outlines on white.
void PrintPattern(platform::Canvas& canvas, int width, int height,
                  const std::function<void(int x, int y, const std::string& text)>& textOut);
// The name a print carries: "untitled", or the stored path.
std::string PatternPrintName();

// The design window's entry points.
// Takes the design's cross-cut panels (asking first when the window holds some) and shows
// the window, not modally.
void ShowPatternDia();
// False on Cancel; a Yes whose save failed keeps the pattern modified and gives false.
bool AskSavePattern();
// Frees the window's cross-cut panels.
void FreePatternNest();
