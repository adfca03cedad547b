#pragma once
// The state the shaping window's commands share: which panel, curve, end and control point
// are current, the curve selection, the drawing of the panel in the three modes, the
// per-panel undo and redo lists, and the copy of every nest panel taken when the window
// opens, put back on Cancel or committed on OK. Main thread only.
#include <cstdint>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/PrefShapeEditor.h"
#include "core/View.h"
#include "platform/ui/Canvas.h"

// Modes of the window.
constexpr uint8_t PanelEditMode = 0;
constexpr uint8_t CurveEditMode = 1;
constexpr uint8_t SeamEditMode = 2;

// A panel holds its present state and at most this many older ones.
constexpr int32_t MaxUndoSteps = 50;

// One state of a panel: its curves and where the editor stood in them.
struct UndoSnapshot {
  Curve* curves = nullptr; // owned
  int32_t pointIndex = 2;
  int32_t curvePosition = 0; // curves before the current one
  uint8_t end = 1;           // 1: the current curve's start was current
  uint8_t mode = 0;
  int16_t kind = 0;
  int32_t colour = 0;
  UndoSnapshot* next = nullptr; // the next older one
};

// What the editor keeps of a panel while the window is open. A panel of the nest without a
// saved copy was made while the window was open.
struct EditorPanelData {
  bool hasSaved = false;
  Curve* savedCurves = nullptr; // owned
  int16_t savedKind = 0;
  int32_t savedColour = 0;
  int32_t changed = 0;
  int32_t orderIndex = 0; // 1..n among the offered panels, 0 when not offered
};
// The panel's entry (made empty when it has none).
EditorPanelData& EditorPanel(Panel2D* panel);
bool HasEditorPanel(const Panel2D* panel);
void ForgetEditorPanel(const Panel2D* panel);

constexpr uint32_t ShapeBackgroundColour = 0xC0C0C0;
constexpr uint32_t ShapeCutColour = 0xFFFFFF;
constexpr uint32_t ShapePlotBackColour = 0xFF0000;
constexpr uint32_t ShapePlotColour = 0x000000;

struct ShapeEditorState {
  Panel2D* panel = nullptr;
  Curve* curve = nullptr;
  bool atStart = true; // the current end is the current curve's start
  uint8_t mode = PanelEditMode;
  int32_t pointIndex = 2;
  // The drawing area on the window's canvas, and the view over it.
  platform::Canvas* canvas = nullptr;
  IntRect drawRect;
  ViewRec view;
  ViewRec zoomView; // the transform kept while zoomed
  bool zoomed = false;
  double exaggeration = 1;
  double exaggerationMax = 10;
  bool graphMirrored = false;
  bool multiShift = false;
  // The View menu's filters.
  bool viewPlot = true;
  bool viewPlotBack = true;
  // The "show All panels" box.
  bool showAllChecked = true;
  bool painting = true;
  // Settings kept for the run of the program.
  bool lengthSameDir = false; // length mode: false preserves the adjacent length
  bool lengthCheck = false;   // the "L" check: the chord length may be typed
  bool innerCheck = false;    // the "in" check: the inner seam may be typed
  bool ctrlRequired = true;   // "Ctrl key required to start Adjustment"
  bool useLastPenStyle = false;
  uint8_t lastPenStyle = PenPlot;
  double addRadius = 100, addWidth = 100, addHeight = 50, addThickness = 20;
  bool duplicateRightAngle = true; // "Duplicate offset is right angles to line"
  double maxSmoothAngle = 10;
  bool localOriginAtEnd = false;
  // The curve an add tool or Duplicate made last, and the one it was made from.
  Curve* lastDuplicate = nullptr;
  Curve* duplicateSource = nullptr;
  // Snap targets, newest first.
  std::vector<SnapPoint> snapPoints;
  SnapGuides guides{{-1000, -1000}, {-1000, -1000}};
};
extern ShapeEditorState ShapeEditor;

// Hooks through which the state tells the window that its controls must follow; nil in
// headless use.
struct ShapeEditorHooks {
  void (*ControlsChanged)() = nullptr; // the current curve, end or mode changed
  void (*Repaint)() = nullptr;         // the canvas changed
};
extern ShapeEditorHooks ShapeEditorEvents;
void NotifyControlsChanged();

// The curve made last becomes the last duplicate and the one before it its source.
void NoteLastDuplicate(Curve* made);
// A curve about to be freed leaves the pair.
void ForgetDuplicate(const Curve* curve);

// ---- Snapshots of the nest.
void SnapshotAllPanels();
void InitUndoAllPanels();
void FreeUndoList(Panel2D* panel);
// cancelled: every panel back as it was, panels made in the window removed; otherwise every
// changed panel committed in its place on the fabric.
void LeaveShapeEditor(bool cancelled);
void NormaliseOutlineWidths(Panel2D* panel);

// ---- Undo.
void addUndo(Panel2D* panel, Curve* curve, bool atStart, int32_t pointIndex);
void MarkChangedAndAddUndo();
void newdisplay(UndoSnapshot* snapshot);
bool CanUndo();
bool CanRedo();
void UndoClick();
void RedoClick();
UndoSnapshot* UndoHead(const Panel2D* panel);
UndoSnapshot* UndoCurrent(const Panel2D* panel);

// ---- Selection and the current curve.
void ClearSelection();
// Makes the first selected curve current; false when none is selected.
bool SelectFirstSelected();
// More than one internal curve selected.
bool MultipleSelected();
bool CurrentCurveHasPoints();
bool CurrentCurveIsArc();
void SelectGroup(Curve* curve, bool on);
void ExtendSelectionToGroups();
void DropOutlineFromSelection();
void SaveSelection();
void RestoreSelection();
void StepCurrent(bool throughList, bool towardStart);
void ApplyEndConditionsAround(Curve* curve);
// The joined neighbour at an end within 1e-5 mm.
Curve* NeighbourAt(Curve* curve, bool atStart);
int32_t CurvePosition(const Panel2D* panel, const Curve* curve);
Curve* CurveAtPosition(Panel2D* panel, int32_t position);
void UnlinkCurveJoining(Panel2D* panel, Curve* curve, bool atStart);
// The last curve of the list and the last of the run of the curve's contour from it.
void FindContourRun(Panel2D* panel, Curve* curve, Curve*& lastOfList, Curve*& lastOfRun);
void ClearMarkFlags(Panel2D* panel);
// Shown by the View menu's filters.
bool PenShown(const Curve* curve);

// ---- Offered panels.
bool PanelOffered(const Panel2D* panel);
int CountOfferedPanels();
bool OtherPanelsSelected();
// Numbers the offered panels 1..n by descending panel number; returns n.
int SortPanels();
Panel2D* PanelWithOrderIndex(int index);

// ---- Drawing.
void InvalidateCurveDisplay(Curve* curve);
void RedrawShapeWindow();
void BuildPanelDisplayList(Panel2D* panel);
void BuildSeamDisplayList(Panel2D* panel, uint32_t colour, double exaggeration);
// One curve in panel coordinates through the view (recorded when it has a display list).
void DrawEditorCurve(ViewRec* view, Curve* curve, bool net, double exaggeration);
void DrawCurveInMode(Curve* curve, bool highlighted);
// A curve's text in the stroke font, left out like its curve by the View filters.
void DrawCurveTextFiltered(Curve* curve);
void DrawEndMarker(Curve* curve, bool atStart, bool on);
void DrawSelection(bool on);
void DrawEditorInternalCurves();
uint32_t CurveColour(const Curve* curve, bool highlighted);
// Nicks of a side: `width` the drawn offset, `size` the nick length per width.
void DrawNicks(ViewRec* view, const Curve* globalLine, double mix, double anglePerNick, double size,
               double width);
// Where DrawNicks puts its nicks: (point on the curve, the point offset sideways).
std::vector<std::pair<Point2D, Point2D>> NickPositions(const Curve* globalLine, double mix,
                                                       double anglePerNick, double width);
// Act only past 10 pixels of movement; true when the selection changed.
bool BoxSelect(const IntPoint& pressPoint, const IntPoint& point, bool withGroups);
bool StretchBox(const IntPoint& pressPoint, const IntPoint& point, double dx, double dy);
void FitViewToPanel();

// ---- Curve mode.
void SetCurveGraphView();
void DrawCurveGraph();
void DrawCurveModeOverlay();
// The length of the shown curve, also written to status panel 3.
double ShowCurveGirth();
void CurveModeMouseDown(int shift, int x, int y);
void CurveModeMouseMove(int shift, int x, int y);
void CurveModeMouseUp();
bool CurveModeDragRunning();
