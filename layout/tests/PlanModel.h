#pragma once
// A flat sail for layout tests: the plan of a sail with a straight, upright luff, the tack at
// the origin, the head straight above it, the clew on the x axis and a headboard `head` wide
// (0 for a jib). u runs from the luff to the leech, v from the foot to the head. Its gaff and
// seam sides are the test's to set.
#include <cmath>

#include "sail/tests/DesignModelDoubles.h"

namespace layouttest {

class PlanModel final : public sailtest::PlaneModel {
public:
  PlanModel(double luff, double foot, double head)
      : PlaneModel(foot, luff), l_(luff), f_(foot), h_(head) {}
  bool gaff = false, bothSides = false, battens = false;
  double gaffCornerV = 1.0;
  void Point(Point3D& p, double u, double v) override { p = {u * Width(v), v * l_, 0}; }
  bool FindUV(bool, double& u, double& v, double x, double y, double, double) override {
    v = y / l_;
    double w = Width(v);
    u = std::fabs(w) > 1e-9 ? x / w : 0;
    return true;
  }
  bool Gaff() override { return gaff; }
  bool Battens() override { return battens; }
  bool BothSides() override { return bothSides; }
  double GaffCornerV() override { return gaffCornerV; }
  double Area() const { return l_ * (f_ + h_) / 2; }

private:
  double Width(double v) const { return f_ + v * (h_ - f_); }
  double l_, f_, h_;
};

} // namespace layouttest
