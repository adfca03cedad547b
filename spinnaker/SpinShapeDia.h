#pragma once
// The spinnaker's "Shaping" window: the lower centre shape and the foot round edited as
// profile graphs through the shared control-point editor. The window calls these from its
// events; the profiles change in place and Cancel puts back the copies taken at opening.
// The graph's zero line and scale of each profile are the spinnaker's and stay as set.
#include <cstdint>

#include "core/Globals.h"
#include "core/Spline.h"
#include "core/View.h"

namespace platform {
class Canvas;
}

constexpr int ShapeLowerCentre = 0;
constexpr int ShapeFootRound = 1;
constexpr int ShapeStripHeight = 17;

enum ShapeMouseMode : int32_t {
  ShapeIdle = 0,
  ShapeAdding = 1,
  ShapeZeroLine = 2,
  ShapeStrip = 10
};

struct SpinShapeEditorState {
  int profile = ShapeLowerCentre;
  platform::Canvas* canvas = nullptr;
  IntRect graphRect, stripRect;
  ViewRec graph;
  bool dragging = false;
  int32_t mouseMode = ShapeIdle;
  IntPoint mouse;
  IntPoint dragOffset; // the mouse less the dragged point's marker
  bool scale = false;
  bool move2d = false;
  SplineRec copies[2];
};
extern SpinShapeEditorState SpinShapeEd;

SplineRec& ShapeProfile(int profile);
// What x and y of a profile are shares of: the height of the lower part, or the half foot.
double ShapeReference(int profile);
// The profile the preferences say was shown last (0 unless 1).
int LastShapingProfile();

// The scroll bar of a scale (1 to 11) and back: position -100 gives 11, 0 gives 1.
int ShapeScrollPosition(double scale);
double ShapeScaleOfPosition(int position);

// Opening: the copies, the profile shown last with point 2 selected, its graph view, and a
// display list. Close: OK keeps the profiles and marks the spinnaker modified, Cancel puts
// the copies back; either way the profile shown is stored for the next opening.
void OpenSpinShapeEditor(platform::Canvas* canvas, const IntRect& graph, const IntRect& strip);
void CloseSpinShapeEditor(bool ok);
// The graph and the strip below it, again after a resize.
void SetShapeRects(const IntRect& graph, const IntRect& strip);
// Switches the edited profile, keeping the selected index within its points.
void SelectShapeProfile(int profile);
void SetShapeGraphView();
// After a scroll to `position`: the scale from it and the offset of the zero line as it
// lies, both stored for the profile.
void ScrollShapeScale(int position);
void RedrawShapeGraph();
void DrawShapeCursor();

// Which values of the selected point can be typed.
bool ShapeXEditable();
bool ShapeYEditable();
// Typed shares of the reference; false when refused (a move within 0.01 of a neighbour).
bool TypeShapeX(double x);
bool TypeShapeY(double y);

// The mouse in the graph and in the strip below it. Down returns true when the fields must
// show the selected point again.
bool ShapeGraphMouseDown(const IntPoint& p);
// Moves the cursor of adding, the zero line or the strip, or drags the point.
void ShapeGraphMouseMove(const IntPoint& p);
// True when the fields must show the selected point again.
bool ShapeGraphMouseUp(const IntPoint& p);
void ShapeStripMouseDown(const IntPoint& p);
bool ShapeStripMouseUp(const IntPoint& p);
// "Add": the next click in the graph adds a point.
void StartShapeAdding();
// "Add" at a point; false when none was added.
bool AddShapePoint(const IntPoint& p);

// True on OK. The window always opens maximised.
bool RunSpinShapeDia();
