#pragma once
// The membrane window "Membrane": the fibre layout edited over a drawing of the sail and its
// design panels; on OK every path is laid on the panels as marks. This is the window's logic
// (its state, commands, picking and drawing); the form (FibreDialogForms.h) holds the
// controls and hands their events here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/View.h"
#include "design/fibre/Membranes.h"

namespace platform {
class Canvas;
}

// A row of the list: a sub-membrane of a shown membrane.
struct FibreRow {
  int32_t membrane = 0; // 0-based
  int32_t sub = 1;      // 1..subCount
};

struct FibreWindowState {
  ViewRec view; // with a copy of the design window's display list while open
  IntRect drawRect{0, 0, 600, 400};
  bool visible = false;
  bool painting = false;
  bool nodesVisible = false;
  bool fitNodes = false;
  bool zoomedByHand = false;
  int zoomMode = 0; // 0 none, 1 waiting for the first corner, 2 dragging the box
  IntPoint boxCorner;
  int32_t pickMembrane = -1, pickLine = -1, pickNode = -1; // node 1 start .. nodeCount end
  int32_t selectedMembrane = -1;
  int32_t selectedRow = -1; // into FibreRows()
  bool showE3 = false;      // "Q"
  bool clip = false;
  bool multiple = false;
  int32_t lastMembraneBox = -1;
  std::string caption = "untitled";
  // Taken when the window opens and put back on Cancel: the records, and the document's
  // status and path, which a File command inside the window may have changed.
  MembraneLayout saved;
  DocStatus savedStatus;
  std::string savedPath;
  // What the form does for the logic.
  std::function<void()> repaint;
  std::function<void()> refresh;
};
extern FibreWindowState FibreWindow;

std::vector<FibreRow> FibreRows();

// Opening: false (the window is not shown) when the design view has no drawing to copy.
bool StartFibreWindow(const ViewRec* designView);
// OK lays the marks and marks the layout modified; Cancel puts back what the window opened on.
void EndFibreWindow(bool ok);
// The form's run routine: true on OK.
bool RunFibreWindow();

// ---- The list.
void FibreMembraneClicked(int32_t membrane, bool checked);
void FibreMultipleClicked(bool multiple);
// Only the first shown membrane stays shown unless "multiple".
void FibreSingleSelection();
void FibreRowOn(int32_t row, bool on);
void FibreToggleDirection(int32_t row);
// Values outside e1 0..900, e2 1..30 and e3 -1..1 are refused by the edits.
void FibreSetRowValues(int32_t row, int32_t e1, double e2, double e3);
void FibreShowAll(bool show);

// ---- Membrane and row commands; each does nothing (false) where it is not offered.
bool CanDuplicateMembrane();
bool CanDisableMembrane();
bool CanDeleteMembrane();
bool CanAddNode();
bool CanDeleteNode();
bool CanInsertSubMembrane(int32_t row);
bool CanRemoveSubMembrane(int32_t row);
bool FibreRename(const std::string& name);
bool FibreDuplicate(const std::string& name);
bool FibreToggleEnabled();
bool FibreDelete();
bool FibreAddNode();
bool FibreDeleteNode();
bool FibreInsert(int32_t row);
bool FibreRemove(int32_t row);
// The kinds "Add" offers: those no membrane has, while there is room for one more.
void FibreAddKinds(bool offered[3]);
bool FibreAddMembrane(uint8_t kind);

// ---- The view.
void FibreFitSail();
void FibreFitNodes();
// Refits after a change in Fit Nodes mode, else to the drawing rectangle.
void FibreRefit();
void FibreWheel(const IntPoint& pointer, bool forward);
// Picking within 10 pixels among the lines drawn with nodes; true when a node was picked.
bool FibreMouseDown(const IntPoint& p);
void FibreMouseMove(const IntPoint& p);
void FibreMouseUp(const IntPoint& p);
// The screen points of a line's nodes (start, inner, end) in the window's view.
std::vector<IntPoint> FibreNodeScreenPoints(int32_t membrane, int32_t line);

// ---- Drawing into the window's bitmap.
void DrawFibreWindow(platform::Canvas& canvas);

// ---- File commands inside the window.
void FibreFileNew();
void FibreFileOpen();
// After the open dialog: the extension check and the read; on a failed read a new layout.
void FibreOpenChosen(const std::string& path);
void FibreFileSave();
void FibreFileSaveAs();
