#pragma once
// The closed boundary of a pattern region: a growing array of points with the flag, key and
// code each carries, and its bounding box. The nesting window's seams preview uses it to find
// where a line across a panel meets the panel's outline.
#include <cstdint>
#include <vector>

#include "core/maths.h"

struct BoundaryPoint {
  Point2D p;
  uint8_t originFlag = 0; // 1: a vertex of a panel outline; 0: made by cutting
  int32_t key = 0;        // 0: none
  int16_t code = 0;
};

// The bytes one point takes in the stored block, and the block's header.
constexpr int BoundaryPointSize = 23;
constexpr int BoundaryHeaderSize = 81;
constexpr int16_t BoundaryFirstCapacity = 20;
constexpr int16_t BoundaryGrowth = 30;
// From this count on every further point is reported (the boundary is far larger than a
// pattern ever needs, which points at a runaway cut).
constexpr int BoundaryWarnCount = 2500;

struct PatternBoundary {
  int16_t blockSize = 0;
  int16_t count = 0;
  int16_t capacity = 0;
  void* owner = nullptr;
  RealRect bounds;
  PatternBoundary* next = nullptr;
  int16_t labelNumber = 0;
  int16_t corners[4] = {0, 0, 0, 0};
  void* screenPolygon = nullptr;
  uint32_t colour = 0xFFFFFF;
  void* dialogPolygon = nullptr;
  uint32_t workingColour = 0xFFFFFF;
  uint8_t coloured = 0;
  // points[0] is point 1: the routines count points from 1, cyclically.
  std::vector<BoundaryPoint> points;
};

void NewBoundary(PatternBoundary*& boundary);
// Appends a point; a nil boundary is left alone.
void AddBoundaryPoint(PatternBoundary* boundary, const Point2D& point, uint8_t originFlag,
                      int16_t code, int32_t key);
// Where the closed boundary's edges cross the segment a-b (with `bounded`, only strictly
// between a and b; otherwise anywhere on the line through them). At most four crossings are
// kept; true when two or more were found, with the crossings of least and greatest parameter
// along a-b, the 1-based indices of their edges and those edges' codes.
bool GetBoundaryCrossings(const PatternBoundary* boundary, const Point2D& a, const Point2D& b,
                          int32_t& firstIndex, int32_t& lastIndex, Point2D& firstCrossing,
                          Point2D& lastCrossing, int16_t& firstCode, int16_t& lastCode,
                          bool bounded);
// Frees the boundary (with the pieces hanging from it) and sets the variable to nil.
void DisposeBoundary(PatternBoundary*& boundary);
