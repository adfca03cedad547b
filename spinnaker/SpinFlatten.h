#pragma once
// The "Flattened" window: the half spinnaker developed into the plane. The centre edge lies
// along x from the foot centre (the origin) to the head; the outer edge is laid from the foot
// corner K towards the head, and once more as a narrow strip whose sideways offsets are
// written at the edges' quarter points.
#include <string>

#include "core/maths.h"
#include "layout/PanelEnds.h"

struct ViewRec;

struct FlatOutline {
  EdgeRecords A{}; // the developed centre edge (u = 0)
  EdgeRecords B{}; // the developed outer edge (u = 1)
  EdgeRecords C{}; // the outer edge as a narrow strip, stretched to B's length, offsets negated
  double cosPhi = 1, sinPhi = 0; // from K towards the head
  Point2D K;                     // the foot corner
};

// K at distance f (the half foot) from the origin and b from the head (a, 0), below the
// axis; on the axis when the three lengths close no triangle. The direction from K to the
// head follows.
void FlatFootCorner(double a, double b, double f, Point2D& K, double& cosPhi, double& sinPhi);
// The outline of the current spinnaker as it stands (no fit).
void FlattenSpinOutline(FlatOutline& outline);
// Into the view's display list: the centre edge and its chord, the half foot, the outer edge
// and its chord in white; the strip in black.
void DrawFlatOutline(ViewRec* view, const FlatOutline& outline);
// The point of the edge at about the length share s (0 to 1) of its developed length.
Point2D FlatEdgePointAt(const EdgeRecords& edge, double s);
// The text written beside the tick at (x, y) of an edge: the offset y (negated for a positive
// text offset) as a length, or a share of the edge's length with the percent display on.
std::string FlatOffsetText(const EdgeRecords& edge, double y, int textOffset);
// Ticks and offset texts at the quarter points, drawn on the view's canvas in its current pen.
void DrawFlatDimensions(ViewRec* view, const EdgeRecords& edge, const Point2D& origin,
                        int textOffset, double cosPhi, double sinPhi);

// Shows the window modally at the mouse with the spinnaker as it stands (the main window's
// Flatten); the window changes nothing in the spinnaker.
void ShowFlattened();
// The dialogs' Flatten: fit the spinnaker to its luff lengths, then show it.
void FitAndShowFlattened();
