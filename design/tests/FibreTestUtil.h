#pragma once
// What the fibre-layout tests share: a triangular sail whose corners are round numbers.
#include "sail/tests/DesignModelDoubles.h"

namespace fibretest {

// The tack at (0, 0), the clew at (1000, 0), the head at (1000, 1000) on top of a straight
// vertical leech; the luff runs up the diagonal, so panels in v strips cover the sail only.
class TriangleSail : public sailtest::PlaneModel {
public:
  TriangleSail() : PlaneModel(1000, 1000) {}
  void Point(Point3D& p, double u, double v) override {
    p = {1000 * v + u * 1000 * (1 - v), 1000 * v, 0};
  }
};

} // namespace fibretest
