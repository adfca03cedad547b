#pragma once
// The boat-cover triangulation: a cloth piece measured on the boat as a chain of triangles
// (a base, then for each new point a side and a diagonal), laid out flat, its outline corners
// marked, and the piece added to the nest as one panel with its diagonals drawn inside. The
// triangulation is one program-wide document with its ".BTC" file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/maths.h"
#include "platform/ui/Ui.h"

struct Curve;
struct Panel2D;
namespace platform {
class Canvas;
}

// Rows 0 to CoverMaxRows; row 0 is the origin, row 1 holds the base.
constexpr int32_t CoverMaxRows = 1000;
// A triangle whose sides miss the triangle inequality by less than this is refused.
constexpr double CoverTriangleMargin = 0.01;

struct CoverRow {
  Point2D apex;        // P(k), derived
  double side = 0;     // from the previous diagonal's end that is not the pivot
  double diagonal = 0; // from the pivot; row 1: the base
  uint8_t fan = 0;     // 1: the pivot stays for this row
  uint8_t smooth = 0;  // 1: the outline runs smoothly through the apex; 0: a corner
  Point2D a;           // the previous diagonal's end on chain 1, derived
  Point2D b;           // its end on chain 0, derived
  uint8_t chain = 0;   // 1: on the edge from P(1); 0: on the edge from P(0)
  uint8_t valid = 1;   // the row's triangle passed the triangle test
};

struct CoverDoc {
  int32_t count = 1; // rows in use, 1..CoverMaxRows
  CoverRow rows[CoverMaxRows + 1];
};

// The document: nil until the window opens the first time, then kept for the whole run.
extern CoverDoc* Cover;
extern DocStatus CoverDocStatus;

// The picture's transform: the layout turned by (cos, sin), scaled and offset to pixels.
struct CoverView {
  double cos = 1;
  double sin = 0;
  double scale = 1;
  double xOffset = 0;
  double yOffset = 0;
};

constexpr int CoverEditMode = 1;   // rows are edited
constexpr int CoverCornerMode = 2; // outline corners are marked

struct CoverWindowState {
  int32_t currentRow = 1; // 0..count
  int mode = CoverEditMode;
  CoverView view;
  int pictureWidth = 400; // pixels of the picture, set by the window
  int pictureHeight = 300;
  std::string caption = "Digitise";
};
extern CoverWindowState CoverWindow;

// ---- The layout.
// A new triangulation: the base of 100 mm only.
void NewCover(CoverDoc& doc);
// Lays out every row from its side and diagonal; a row whose triangle cannot be made is
// marked invalid and laid out flat with a lengthened diagonal.
void ComputeTriangulation(CoverDoc& doc);
// The turn that lays the cover's axis along x, and the scale and offsets that centre it in
// a picture of the given size.
CoverView ComputeCoverView(const CoverDoc& doc, int width, int height);
platform::ScreenPoint CoverToScreen(const CoverView& view, const Point2D& p);
// The first invalid row from row 1 on; 0 when every row is valid.
int32_t FirstInvalidCoverRow(const CoverDoc& doc);

// ---- The outline. Edge 1 starts at P(1), edge 0 at P(0); each point with its smooth flag.
struct CoverEdgePoint {
  Point2D p;
  uint8_t smooth = 0;
};
std::vector<CoverEdgePoint> BuildCoverEdge(const CoverDoc& doc, int side);
// The edge cut into curves at its corners, points closer than 1 mm to the point kept before
// them left out (a curve's ends are always kept); each run is one curve's points.
std::vector<std::vector<Point2D>> CoverEdgeRuns(const CoverDoc& doc, int side);
// A curve of the run's points turned by (cos, sin): a fitted spline for 3 or more points,
// else a line; chord-local and unlinked.
Curve* CoverRunCurve(const std::vector<Point2D>& run, double cos, double sin, bool outline,
                     uint8_t penStyle);

// ---- Into the nest.
// The panel of the triangulation (outline and diagonals, turned by the view), appended to
// the nest list with a new number and selected.
Panel2D* MakeCoverNestPanel(const CoverDoc& doc, const CoverView& view);
extern const char* const InvalidTriangleMessage;
// "Add to nesting": refused at the first invalid row, which becomes current and is shown
// before the message; true when the panel was added.
bool AddCoverToNesting();

// ---- The file. Both work on the open binary file (BinFile).
// False with "Unable to save triangulation" when a field could not be written.
bool WriteCover(const CoverDoc& doc);
// Reads into `doc` and lays it out; false (with a message) for a refused marker, a count
// outside 1..CoverMaxRows or a short or damaged file, and `doc` may then hold part of it.
bool ReadCover(CoverDoc& doc);

// ---- The document's commands (the window's File menu). The last file's path is kept in
// the preferences.
// Opens `path` into the document: only a file read whole replaces it, and only then does the
// document take the file's name and lose its modified mark. True when read.
bool OpenCoverFile(const std::string& path);
// Writes the document to `path`; a failed write leaves the old file and the document
// modified. True when written.
bool SaveCoverFile(const std::string& path);
bool SaveCover();   // Save As when untitled
bool SaveCoverAs(); // through the save dialog
void CoverFileNew();
void CoverFileOpen();
// "save triangulation : " and the file name, Yes/No/Cancel; false on Cancel or when a Yes
// did not save.
bool AskSaveTriangulation();

// ---- Row edits; each lays the rows out again and marks the document modified.
// A copy of the current row after itself becomes current (below CoverMaxRows rows).
bool CoverAddRow();
// The current row (from 2 on) goes; the one before becomes current.
bool CoverDeleteRow();
// The row whose apex is nearest to a picture position (the first on ties).
int32_t NearestCoverRow(const CoverDoc& doc, const CoverView& view, int x, int y);
// A press in the picture: that row becomes current; marking corners, its smooth flag flips.
void CoverPicturePress(int x, int y);
// The current row by one (within 1..count).
void CoverStepRow(int step);
// After an edit of the current row's numbers.
void CoverRowsChanged();
// The layout and the view again, after the rows or the picture's size changed.
void RecomputeCover();

// ---- The measurement table: rows 1.. of (side, diagonal) texts as the grid shows them.
struct CoverTableRow {
  std::string side;
  std::string diagonal;
};
// Rows 1..count, a fan row's diagonal negative, fixed with 1 decimal.
std::vector<CoverTableRow> CoverTableTexts(const CoverDoc& doc);
// The rows the grid holds (its rows 1.. up to CoverMaxRows): enough for the document and
// room to add rows at its end.
int32_t CoverTableRowCount(const CoverDoc& doc);
// OK of the table: rows are taken from row 2 while both cells hold text; the count becomes
// the last row taken (1 when none).
void ApplyCoverTable(CoverDoc& doc, const std::vector<CoverTableRow>& rows);

// ---- The picture.
void DrawCover(platform::Canvas& canvas, const CoverDoc& doc, const CoverWindowState& window);

// ---- The window.
// Opens the window modally (a new untitled triangulation the first time); true when it
// closed through "Add to nesting". False at once when there is no memory for the document.
bool ShowBoatCover();
// The forms' run routines (in the form file).
bool RunBoatCoverWindow();
bool RunCoverTable();
// The nesting window opens the window at the mouse.
void PlaceBoatCoverAtMouse();
// The window shows the document's state again (nothing when it is not open).
void RefreshCoverWindow();
// The diagonal edit takes the focus with its text selected.
void FocusCoverDiagonal();
// Frees the document (the tests start from none).
void FreeCover();
