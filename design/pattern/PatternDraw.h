#pragma once
// Drawing a pattern on a view: the pieces (filled with their colours or outlined, with
// their labels), the cross-cut seams, the split lines, and the markers of the selection.
#include <cstdint>

#include "core/Globals.h"
#include "core/maths.h"

struct ViewRec;
struct PatternBoundary;
struct PatternRec;
struct PatternRegion;

struct PatternDrawOptions {
  IntRect drawRect;    // regions wholly outside it are skipped
  bool labels = true;  // piece numbers, when the preferences show them
  bool markers = true; // the selected region's key points, the selected interface's ends
  // The window keeps the coloured pieces' screen polygons; a dialog's own view draws them
  // and lets them go, so that the window's cache never holds another view's pixels.
  bool cachePolygons = true;
};
// Draws at once on the view's canvas (its display list, which only serves the fitting, is
// left alone). A coloured piece's screen polygon is built on first use and kept on the piece:
// whoever changes the view drops them (DropPieceScreenPolygons).
void DrawPattern(ViewRec* view, const PatternDrawOptions& options);

// The piece's number (and, on the record's last piece, the record's name) centred between
// its corner sides, in the inverse of the colour it is written on.
void DrawRegionLabel(ViewRec* view, const PatternRec* record, const PatternBoundary* piece,
                     uint32_t background);

constexpr uint32_t InterfaceLineColour = 0xFF0000; // blue
constexpr int FocusSquareSize = 8;

// A dotted 8 x 8 square around the point, drawn in XOR: drawing it again removes it.
void DrawFocusSquare(ViewRec* view, const Point2D& world);
// The markers of every key point of a region's boundary and of both ends of the split line a
// holder carries. A marker within 3 pixels (in both directions) of the one drawn before it is
// left out, so that a second call removes exactly what the first drew.
void DrawRegionMarkers(ViewRec* view, const PatternRegion* region);
void DrawInterfaceMarkers(ViewRec* view, const PatternRegion* holder);
// Both ends' positions on the holder's parent's boundary; false when the holder carries no
// split line.
bool HolderEnds(const PatternRegion* holder, Point2D& a, Point2D& b);

// A closed boundary as a polyline in one colour, through the view (recorded when the view has
// a display list).
void DrawPatternBoundary(ViewRec* view, const PatternBoundary* boundary, uint32_t colour);
