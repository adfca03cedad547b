#pragma once
// Screen-space polygons in integer pixels: the cached outline of every nest panel and lists
// of such outlines, for hit tests, redraw decisions and quick drawing.
#include <cstdint>

#include "core/Globals.h"

namespace platform {
class Canvas;
}

constexpr int32_t MaxPolygonPoints = 20000;

// One heap block: this header, then the room for its points (PolygonPoints), so that a copy
// of the block's bytes is a whole polygon. A closed outline repeats its first point.
struct IntPolygon {
  int32_t blockSize; // size of the block for its room of points
  int32_t count;     // points in use
  IntRect bounds;    // box of the points; (-1, -1, -1, -1) while empty
  IntPolygon* next;  // next polygon of a polygon list
};

inline IntPoint* PolygonPoints(IntPolygon* polygon) {
  return reinterpret_cast<IntPoint*>(polygon + 1);
}
inline const IntPoint* PolygonPoints(const IntPolygon* polygon) {
  return reinterpret_cast<const IntPoint*>(polygon + 1);
}
int32_t PolygonRoom(const IntPolygon& polygon);

// Room for min(room, 20,000) points; nil when memory is short.
IntPolygon* NewPolygon(int32_t room);
void KillPolygon(IntPolygon*& polygon);
// Ignored for nil and for a full polygon.
void AddPolygonPoint(const IntPoint& point, IntPolygon* polygon);
// Widens the bounds to take in every point, without resetting them first.
void ExtendPolygonBounds(IntPolygon* polygon);
void OffsetPolygon(IntPolygon* polygon, int dx, int dy);
void OffsetPolygonList(IntPolygon* first, int dx, int dy);

void DrawPolygonOutline(platform::Canvas& canvas, const IntPolygon* polygon);
void DrawPolygonArea(platform::Canvas& canvas, const IntPolygon* polygon);
void FillPolygon(platform::Canvas& canvas, const IntPolygon* polygon, uint32_t colour);
// With the marker flag and a list of one polygon, also a vertical line at its left bound.
void DrawPolygonList(platform::Canvas& canvas, const IntPolygon* first, bool marker);

// The edges run from point to point in order, with no closing edge; points on the boundary
// are found outside.
bool PointInPolygon(const IntPoint& point, const IntPolygon* polygon);
bool PolygonMeetsRect(const IntPolygon* polygon, const IntRect& rect);
