#pragma once
// Plain 2-D and 3-D geometry over doubles. Lengths are millimetres. Every operation reads
// all its inputs before it writes its outputs, so an output may be an input variable too.
#include <cstdint>

struct Point2D {
  double x = 0;
  double y = 0;
};

struct Point3D {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct RealRect {
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;
};

struct SurfacePoint {
  double u = 0;
  double v = 0;
  double length = 0; // 3-D distance along the list from its first entry
  Point3D point;
};

constexpr int DataPointListSize = 43;

struct DataPointList {
  int16_t count = 0;
  uint8_t mode = 0; // set and read by the design-model code
  SurfacePoint points[DataPointListSize];
};
