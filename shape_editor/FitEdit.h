#pragma once
// How the shaping window changes the curves of the current panel: moving the current point,
// typed coordinates, lengths, radii and seam widths, the coordinate systems of curve mode,
// picking a curve or a point with the mouse, dragging, snapping to points, and the pen style
// and end condition of a curve. Every change ends with a snapshot (MarkChangedAndAddUndo).
#include <cstdint>

#include "core/Globals.h"
#include "core/maths.h"
#include "shape_editor/FitShap2.h"

// Buttons and shift states as the window passes them.
constexpr int ShapeLeftButton = 0;
constexpr int ShapeRightButton = 1;
constexpr int ShapeShift = 1;
constexpr int ShapeAlt = 2;
constexpr int ShapeCtrl = 4;
constexpr int ShapeDouble = 64;

// Picking and dragging tolerance in pixels.
constexpr int PickPixels = 7;

// DragState values.
constexpr int NoDrag = 0;
constexpr int DragInnerPoint = 1;
constexpr int DragSelection = 2;
constexpr int DragCurveEnd = 3;

// ClickState values.
constexpr int ClickIdle = 0;
constexpr int ClickZoomFirst = 1;
constexpr int ClickZoomBox = 2;
constexpr int ClickAddTool = 3;
constexpr int ClickCurveAdd = 4;  // curve mode: where to add a control point
constexpr int ClickLineFirst = 5; // the line and text tools: the first point
constexpr int ClickLineHeld = 6;  // the button still down after a point
constexpr int ClickLineNext = 7;  // the next point
constexpr int ClickSelectionBox = 20;

struct ShapeMouseState {
  int clickState = ClickIdle;
  int dragState = NoDrag;
  IntPoint pressPoint;
  IntPoint lastPoint;
  bool moved = false;     // past the 7-pixel start of a drag
  bool pasteMove = false; // a move started by Paste: the next press is ignored
  int32_t innerIndex = 0;
};
extern ShapeMouseState ShapeMouse;

// The result of picking.
struct CurvePick {
  Curve* curve = nullptr;
  bool atStart = true;
  bool bodyHit = false;
  bool innerPoint = false;
  int32_t index = 0;
  double pixels = 1e9;
};
bool FindNearestCurve(const IntPoint& mouse, bool allowInner, CurvePick& pick);

// The current end (and the neighbour joined to it) moves to p.
void SetCurrentPoint(const Point2D& p);
void MovePanelCurves(double dx, double dy);
void MoveCurves(double dx, double dy);
// A typed X or Y of the current point (y as the panel holds it).
void SetPointXY(const Point2D& p, bool moveAll);
// The typed chord length; false when nothing changed.
bool SetSideLength(double newLength);
// The end point of the current curve that keeps the neighbour's length and gives the
// current chord `newLength`; false when the search did not converge in 30 steps.
bool RetainAdjacentLength(double newLength, Point2D& result);
// A typed R: circle radius, cross size or arc radius.
bool SetRadiusValue(double r, bool moveAll);
// The middle offset of a three-point arc of radius r (in chord lengths) at t, on the side
// given by the sign.
double ArcOffsetForRadius(double radiusInChords, double t, double sign);
bool SetSeamWidth(bool outer, double value);
// Triangular coordinates to chord-local ones; false when a + b does not exceed c.
bool TriangleToLocal(double a, double b, double c, bool originAtEnd, double oldV, double& t,
                     double& v);
void ReapplyEndConditions();
void KeepNarrowerSeams(Curve* target, const Curve* a, const Curve* b);
void PenStyleChange(int index);
void TangentStyleChange(int index);

// Snapping.
void BuildSnapPoints(bool forDrag);
// Snaps a screen point when snapping is on; the world point follows.
void SnapScreenPoint(IntPoint& screen, Point2D& world);

// Mouse in panel and seam mode.
void ShapeMouseDown(int button, int shift, int x, int y);
void ShapeMouseMove(int shift, int x, int y);
void ShapeMouseUp(int button, int shift, int x, int y);
bool ShapeDragRunning();
// A move of the selection that starts at once, as after Paste: the selection's outline is
// anchored at its centre and drawn at the mouse; the next press is ignored and its release
// drops the curves so that the anchor lands there.
void StartSelectionMove(int x, int y);

// Curve mode: the current control point in the coordinate system of the settings (0 global,
// 1 local, 2 triangular), and a typed H or V; false when the entry was refused.
void CurvePointValues(double& h, double& v);
bool SetCurvePointValue(bool isH, double value, bool scaleChecked);
