#pragma once
// The closed boundary of a pattern region (and of each piece that fills it): a growing array
// of points with the flag, key and code each carries, and its bounding box; the routines that
// walk, cut and search it; and the interface lines along which regions meet. The nesting
// window's seams preview uses the crossings to find where a line across a panel meets the
// panel's outline.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/maths.h"

struct PatternRec;

struct BoundaryPoint {
  Point2D p;
  uint8_t originFlag = 0; // 1: a vertex of a panel outline; 0: made by cutting
  int32_t key = 0;        // 0: none
  int16_t code = 0;       // of the edge from this point to the next
};

// The bytes one point takes in the stored block, and the block's header.
constexpr int BoundaryPointSize = 23;
constexpr int BoundaryHeaderSize = 81;
constexpr int16_t BoundaryFirstCapacity = 20;
constexpr int16_t BoundaryGrowth = 30;
// From this count on every further point is reported (the boundary is far larger than a
// pattern ever needs, which points at a runaway cut).
constexpr int BoundaryWarnCount = 2500;
// The most points whose block size the 16-bit field can hold; further points are refused.
constexpr int BoundaryMaxPoints = (0xFFFF - BoundaryHeaderSize) / BoundaryPointSize;

struct PatternBoundary {
  uint16_t blockSize = 0;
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

  BoundaryPoint& at(int index) { return points[static_cast<size_t>(index - 1)]; }
  const BoundaryPoint& at(int index) const { return points[static_cast<size_t>(index - 1)]; }
};

// Where one end of a split line lies on the parent's boundary, by the key points around it.
struct InterfaceEnd {
  int32_t previousKey = 0;
  int32_t nextKey = 0;
  int32_t newKey = 0;
  int16_t edgeCode = 0; // working value, cleared before every rebuild
  double fraction = 0;
  uint8_t lineUp = 1; // snap to the nearest panel seam of the neighbouring interface
};

void NewBoundary(PatternBoundary*& boundary);
// Appends a point; a nil boundary is left alone. Past BoundaryMaxPoints the point is refused
// with "2603" and false.
bool AddBoundaryPoint(PatternBoundary* boundary, const Point2D& point, uint8_t originFlag,
                      int16_t code, int32_t key);
// Appends, then moves the new point to `index`.
void InsertBoundaryPoint(PatternBoundary* boundary, const Point2D& point, uint8_t originFlag,
                         int16_t code, int32_t key, int index);
// A copy of point `index` with a new key, before it (direction <= 0) or after it.
void DuplicateBoundaryPoint(PatternBoundary* boundary, int index, int direction, int32_t newKey);
void StepBoundaryIndex(const PatternBoundary* boundary, int direction, int& index);
// Even-odd: the crossings of the horizontal through the point, sorted along x and taken in
// pairs; an edge is crossed when the point's y is in [lower end, upper end).
bool PointInBoundary(const Point2D& point, const PatternBoundary* boundary);
bool SegmentMayCrossBoundary(const PatternBoundary* boundary, const Point2D& a, const Point2D& b);
// Where the closed boundary's edges cross the segment a-b (with `bounded`, only strictly
// between a and b; otherwise anywhere on the line through them). At most four crossings are
// kept; true when two or more were found, with the crossings of least and greatest parameter
// along a-b, the 1-based indices of their edges and those edges' codes.
bool GetBoundaryCrossings(const PatternBoundary* boundary, const Point2D& a, const Point2D& b,
                          int32_t& firstIndex, int32_t& lastIndex, Point2D& firstCrossing,
                          Point2D& lastCrossing, int16_t& firstCode, int16_t& lastCode,
                          bool bounded);
double BoundaryLength(const PatternBoundary* boundary, int from, int to, int direction);
// From `start` (on the edge that begins at point `from`) along the boundary by `distance`.
Point2D WalkBoundary(const PatternBoundary* boundary, int from, int direction, double distance,
                     const Point2D& start, int& edgeIndex, int16_t& edgeCode);
// start, source points first+1 .. last (cyclic), end. A result that is not nil is reported
// with "2614" and replaced.
void SubBoundary(const PatternBoundary* source, const Point2D& start, const Point2D& end,
                 PatternBoundary*& result, int16_t code, int32_t startKey, int32_t endKey,
                 int first, int last);
bool GetBoundCorner(PatternBoundary* boundary);
bool FindKeyPoint(const PatternBoundary* boundary, int32_t key, int& index);
void SurroundingKeyPoints(const PatternBoundary* boundary, int index, int& previous, int& next);
void MakeInterfaceEnd(const PatternBoundary* boundary, int edgeIndex, const Point2D& point,
                      InterfaceEnd& end, uint8_t lineUp, int16_t code, int32_t newKey);
bool KeyPointDistance(const PatternBoundary* boundary, const InterfaceEnd& end, int& previous,
                      int& next, double& length);
// The key point nearest to a screen point; toScreen maps a world point to pixels.
int FindKeyPt(const std::function<Point2D(const Point2D&)>& toScreen,
              const PatternBoundary* boundary, const Point2D& screenPoint);
// The four picked points (corners 2, 4, 1 and 3): the direction the corners run in and
// whether corners 1 and 2 must trade places.
bool CheckPatternCorners(const PatternBoundary* boundary, int i1, int i2, int i3, int i4,
                         int& direction, bool& swap);
// Frees both screen polygons cached on one boundary (IntPolygon blocks).
void DropPiecePolygons(PatternBoundary* boundary);
// Frees the boundary (with the pieces hanging from it) and sets the variable to nil.
void DisposeBoundary(PatternBoundary*& boundary);

struct InterfacePoint {
  Point2D p;
  PatternRec* record = nullptr; // whose fill put it there; nil for the two ends
  uint8_t mark = 0;             // 0, 1: the ends; 2: another interface ends here; 3: a panel seam
};

constexpr int InterfaceFirstCapacity = 10;
constexpr int InterfaceGrowth = 20;
constexpr int InterfaceMaxPoints = 1000;

struct InterfaceLine {
  uint16_t blockSize = 0;
  int16_t count = 0;
  int16_t capacity = 0;
  uint8_t kind = 0; // 0: between two strips; 1: the split line of a region
  int16_t identifier = 0;
  uint8_t mainAxisX = 0;
  std::vector<InterfacePoint> points; // sorted along the main axis, the ends first and last
};

InterfaceLine* NewInterfaceLine(uint8_t kind, int16_t identifier);
void AddInterfacePoint(InterfaceLine*& line, const Point2D& point, PatternRec* record,
                       uint8_t mark);
void DisposeInterfaceLine(InterfaceLine*& line);
