#pragma once
// The curve-profile editor: one-valued profiles (a curve's shape v over t, a mould curve)
// shown as a graph over x = 0..1 whose control points are selected, dragged, added,
// deleted, typed or scaled. The editor is a set of operations over one program-wide
// editing state; the window that hosts it sets that state, calls the operations from its
// mouse, key and edit handlers, refits the profile and redraws after each change.
#include <cstdint>

#include "core/Globals.h"
#include "core/Spline.h"
#include "core/View.h"
#include "platform/ui/Ui.h"

// What the values of the edited profile come from.
constexpr int32_t ProfileSpline = 0;  // the fitted spline
constexpr int32_t ProfileArcs = 1;    // the arc records in `extra` (ArcProfileXtoY)
constexpr int32_t ProfileLine = 2;    // the points themselves
constexpr int32_t ProfileBSpline = 6; // the points themselves

// The tick strip and, for hosts without a face colour of their own, its background.
constexpr uint32_t GraphFaceColour = 0xF0F0F0;
constexpr uint32_t HighlightMarkerColour = 0x0000FF;

// The editing state, set by the host before editing. For ProfileSpline and ProfileArcs the
// edited profile is a SplineRec; for the line kinds any point array (a line curve's
// LineArray).
extern PointArrayHeader* EditedProfile;
extern int32_t ProfileKind;
// 1..count, 0 the start handle of a spline with a shelf, -1 none.
extern int32_t SelectedPt;
// 0 or 1: points (0 marks them by ticks above the graph); 2: segment midpoints.
extern int32_t SelectMode;
extern ViewRec* GraphView;
// The 10 px below its top and the 20 px above its bottom are margins.
extern IntRect GraphRect;
// The host's clip regions for the point markers and for the tick strip at the graph's top.
extern platform::ScreenRect MarkerRegion;
extern platform::ScreenRect TickStripRegion;
// The points as they were before a drag or a scaling; nil when none is open.
extern Point2D* SavedPts;
extern int32_t SavedPtCount;

int32_t GetControlPtCount();
Point2D* GetControlPts();
// i = 0: the start handle.
Point2D GetControlPt(int32_t i);
// On the shelf's start tangent, 1.2 times the second point's value from the first point.
void GetZeroControlPt(Point2D& point);

// Maps x 0..1 over the rectangle's width and values upwards; offset 0 puts the value 0
// line 20 px above the bottom, 1 puts it 10 px below the top. The view and rectangle
// become GraphView and GraphRect.
void SetGraphView(ViewRec& view, const IntRect& rect, double aspect, double offset);
// The offset (0..1) that puts the value 0 line at screen y.
double ScreenYToGraphValue(int y);

void ClearGraph();
// highlight: the selected point's circle in red, else in the marker colour of the
// preferences; in mode 0 the tick above the point is drawn, or erased without highlight.
void DrawControlPtMarker(bool highlight);
// False when no point is selected.
bool ControlPtToScreen(IntPoint& point);
// Shifts the view vertically so that every point lies inside the graph's margins; true when
// it moved.
bool KeepGraphInRect();

// False when the selection did not change.
bool SelectNearestControlPt(const IntPoint& point, bool byDistance, bool withEnds);
bool SelectNextControlPt(bool forward, bool withFirst, bool withLast);
// offset = point - marker; true when within 9 px in x and in y.
bool NearControlPt(const IntPoint& point, IntPoint& offset);
bool DragControlPt(const IntPoint& point, bool movableFirst);
// Asks "Add outside?" for an x left of the first point or beyond 1.
bool AddControlPt(const IntPoint& point);
bool DeleteControlPt();

void OpenDragControlPt();
void CloseDragControlPt();
// Scales every value from the saved copy so that the selected point takes `value`.
void ScaleControlPts(bool withEnds, double value);
// A typed x and value for the selected point. setX: the x was typed (the point moves);
// allowEnds: the first and last points may take a typed x; withEnds: their values may
// change; scale: a typed value scales all values instead of setting one.
bool SetControlPtValue(double x, double value, bool setX, bool allowEnds, bool withEnds,
                       bool scale);

// Rebuilds the view's display list with the profile drawn closed against its value 0
// line: marks from that line to the first and the selected point (to every point with
// `ticks`), spans sampled from the spline (straight: as straight lines).
void CurveProfileToDisplayList(SplineRec& profile, bool ticks, bool straight, int32_t selected,
                               ViewRec* view);
// A profile whose values are its points: always straight spans.
void CurveProfileToDisplayList(PointArrayHeader& profile, bool ticks, int32_t selected,
                               ViewRec* view);

void ControlPtEditorStartup();
