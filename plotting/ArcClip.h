#pragma once
// The bounding box of an arc or circle, and the clipping of a segment or an arc to a
// rectangle. Angles are degrees anticlockwise from +x.
#include <cstdint>

#include "core/maths.h"

// The common arc input: for a full circle end.x holds the radius.
struct ArcRecord {
  Point2D centre;
  uint8_t direction = 1; // non-zero anticlockwise
  Point2D end;
};

struct ArcPiece {
  double startAngle = 0;
  Point2D start;
  double endAngle = 0;
  Point2D end;
};

struct ArcClipPieces {
  int16_t count = 0;
  ArcPiece pieces[5];
};

void ArcTableBox(const Point2D& start, const ArcRecord& arc, uint8_t fullCircle, RealRect& box);
uint8_t ClipLineToRect(const Point2D& start, const Point2D& end, const RealRect& rect,
                       Point2D& entry, Point2D& exit);
// False when the arc lies wholly inside (no pieces); true when it was clipped, the pieces
// (possibly none) being the visible parts in the arc's own direction.
uint8_t ClipArcToRect(const Point2D& start, const ArcRecord& arc, uint8_t fullCircle,
                      ArcClipPieces& pieces, const RealRect& rect);
