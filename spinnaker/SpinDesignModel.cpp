/*
 * Passes the shared design code's questions about a surface on to the spinnaker model's functions.
 * The binding has no data of its own, so its answers come from the model as it stands at the call.
 */
#include "spinnaker/SpinDesignModel.h"

#include "spinnaker/SpinModel.h"

namespace {

class SpinnakerBinding final : public DesignModel {
public:
  void Point(Point3D& p, double u, double v) override { SpinSurfacePoint(p, u, v); }
  // The spinnaker has no search for a plan point.
  bool FindUV(bool, double&, double&, double, double, double, double) override { return false; }
  void Interp(const ::SurfacePoint& a, const ::SurfacePoint& b, uint8_t mode, double t,
              ::SurfacePoint& r) override {
    InterpSpinSurfacePoint(a, b, mode, t, r);
  }
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override {
    GetSpinSurfaceLine(n, mode, withLength, uA, vA, uB, vB, list);
  }
  SplineRec* FootRound() override { return SpinFootRoundCurve(); }
  // Fixed answers: a spinnaker has neither battens nor a gaff.
  bool Battens() override { return false; }
  bool Gaff() override { return false; }
  bool BothSides() override { return SpinSeamsOnBothSides(); }
  double GaffCornerV() override { return GetSpinGaffCornerV(); }
};

} // namespace

DesignModel& SpinnakerDesignModel() {
  // Made on the first call; later calls return the same object, so the reference stays good.
  static SpinnakerBinding spinnaker;
  return spinnaker;
}
