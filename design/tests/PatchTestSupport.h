#pragma once
// What the patch tests share: a sail of straight edges whose size, headboard, camber and
// gaff are set by the test, and the edge curves of the bound model as a layout has them.
#include <cmath>

#include "sail/LayoutState.h"
#include "sail/tests/DesignModelDoubles.h"

namespace patchtest {

// The foot `width` long, the head `headboard` wide, x along the foot, y up, cambered by
// `depth` across (z); optionally a gaff sail whose gaff corner lies at v `gaffV`.
class PatchSail : public sailtest::PlaneModel {
public:
  PatchSail(double width, double height, double headboard, double depth = 0, double gaffV = 1,
            bool gaff = false)
      : PlaneModel(width, height), w_(width), h_(height), hb_(headboard), d_(depth), gv_(gaffV),
        gaff_(gaff) {}
  void Point(Point3D& p, double u, double v) override {
    p = {u * (w_ * (1 - v) + hb_ * v), v * h_, d_ * std::sin(M_PI * u)};
  }
  bool Gaff() override { return gaff_; }
  bool Battens() override { return battens; }
  bool battens = false;
  double GaffCornerV() override { return gv_; }

private:
  double w_, h_, hb_, d_, gv_;
  bool gaff_;
};

inline void Edge(InterfaceCurve& c, int n, double uA, double vA, double uB, double vB) {
  GetSurfaceLine(n, 1, true, uA, vA, uB, vB, c.points);
  --c.points.count; // the line repeats its end
}

// The foot from the tack, the luff and the leech from the foot.
inline void SailEdges(int n = 21) {
  Edge(Layout.footCurve, n, 0, 0, 1, 0);
  Edge(Layout.luffCurve, n, 0, 0, 0, 1);
  Edge(Layout.leechCurve, n, 1, 0, 1, 1);
}

} // namespace patchtest
