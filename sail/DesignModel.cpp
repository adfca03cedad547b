/*
 * Routes surface queries to whichever design model is bound, so that code working on a surface
 * need not know which one it is. Each free function asks CurrentDesignModel at the moment of the
 * call and forwards its arguments unchanged. With nothing bound, the sail answers through
 * SailBinding, which passes the calls on to the sail routines.
 */
#include "sail/DesignModel.h"

#include "sail/SailModel.h"

namespace {

// Holds no data of its own, so one shared instance is enough.
class SailBinding final : public DesignModel {
public:
  void Point(Point3D& p, double u, double v) override { GetSailSurfacePoint(p, u, v); }
  bool FindUV(bool flat, double& u, double& v, double x, double y, double uStart,
              double vStart) override {
    FindSailUV(flat, u, v, x, y, uStart, vStart);
    return true;
  }
  void Interp(const ::SurfacePoint& a, const ::SurfacePoint& b, uint8_t mode, double t,
              ::SurfacePoint& r) override {
    // The sail routine works on copies so that r may be a or b.
    ::SurfacePoint ca = a, cb = b;
    InterpSailPoint(ca, cb, mode, t, r);
  }
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override {
    GetGirthArray(n, mode, withLength, uA, vA, uB, vB, list);
  }
  SplineRec* FootRound() override { return GetSailFootRound(); }
  bool Battens() override { return SailHasBattens(); }
  bool Gaff() override { return SailIsGaff(); }
  bool BothSides() override { return SailSeamsBothSides(); }
  double GaffCornerV() override { return GetSailGaffCornerV(); }
};

// Null stands for the sail. The pointer is not owned: a bound model must outlive its binding.
DesignModel* bound = nullptr;

} // namespace

// Built on first use, so it is ready even if called while other statics are being initialised.
DesignModel& SailDesignModel() {
  static SailBinding sail;
  return sail;
}

// Returns the model in force before the call, never null, so a caller can bind its own and later
// pass the old one back. Passing null returns to the sail.
DesignModel* BindDesignModel(DesignModel* model) {
  DesignModel* old = &CurrentDesignModel();
  bound = model;
  return old;
}

DesignModel& CurrentDesignModel() {
  return bound ? *bound : SailDesignModel();
}

void GetSurfacePoint(Point3D& p, double u, double v) {
  CurrentDesignModel().Point(p, u, v);
}

bool FindSurfaceUV(bool flat, double& u, double& v, double x, double y, double uStart,
                   double vStart) {
  return CurrentDesignModel().FindUV(flat, u, v, x, y, uStart, vStart);
}

void InterpSurfacePoint(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode, double t,
                        SurfacePoint& r) {
  CurrentDesignModel().Interp(a, b, mode, t, r);
}

void GetSurfaceLine(int n, uint8_t mode, bool withLength, double uA, double vA, double uB,
                    double vB, DataPointList& list) {
  CurrentDesignModel().Line(n, mode, withLength, uA, vA, uB, vB, list);
}

SplineRec* GetFootRoundCurve() {
  return CurrentDesignModel().FootRound();
}

bool HasBattens() {
  return CurrentDesignModel().Battens();
}

bool IsGaffSail() {
  return CurrentDesignModel().Gaff();
}

bool SeamsOnBothSides() {
  return CurrentDesignModel().BothSides();
}

double GetGaffCornerV() {
  return CurrentDesignModel().GaffCornerV();
}
