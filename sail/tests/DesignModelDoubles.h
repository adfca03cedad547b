#pragma once
// Stand-in membranes for tests of code written against the design-model routines: a flat
// rectangle and a quarter cylinder, whose lengths and areas are known exactly.
#include <cmath>

#include "sail/DesignModel.h"

namespace sailtest {

// Lines of a stand-in model are straight in (u, v) in either mode.
inline void DoubleLine(DesignModel& m, int n, uint8_t mode, bool withLength, double uA, double vA,
                       double uB, double vB, DataPointList& list) {
  if (n > DataPointListSize) n = 17;
  list.count = 0;
  list.mode = mode;
  Point3D p;
  m.Point(p, uA, vA);
  AddDataPoint(list, p, withLength, uA, vA);
  for (int i = 2; i <= n; ++i) {
    double t = double(i - 1) / (n - 1);
    double u = uA + t * (uB - uA), v = vA + t * (vB - vA);
    m.Point(p, u, v);
    AddDataPoint(list, p, withLength, u, v);
  }
  m.Point(p, uB, vB);
  AddDataPoint(list, p, withLength, uB, vB);
}

// x = u width, y = v height, z = 0.
class PlaneModel : public DesignModel {
public:
  PlaneModel(double width, double height) : w_(width), h_(height) {}
  void Point(Point3D& p, double u, double v) override { p = {u * w_, v * h_, 0}; }
  bool FindUV(bool, double& u, double& v, double x, double y, double, double) override {
    u = x / w_;
    v = y / h_;
    return true;
  }
  void Interp(const SurfacePoint& a, const SurfacePoint& b, uint8_t, double t,
              SurfacePoint& r) override {
    SurfacePoint ca = a, cb = b;
    r.u = ca.u + t * (cb.u - ca.u);
    r.v = ca.v + t * (cb.v - ca.v);
    Point(r.point, r.u, r.v);
  }
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override {
    DoubleLine(*this, n, mode, withLength, uA, vA, uB, vB, list);
  }
  SplineRec* FootRound() override { return nullptr; }
  bool Battens() override { return false; }
  bool Gaff() override { return false; }
  bool BothSides() override { return false; }
  double GaffCornerV() override { return 1.0; }

private:
  double w_, h_;
};

// u runs round a quarter of a cylinder of radius r about the y axis, v up its height: a
// line of constant v is an arc of length u r pi / 2.
class CylinderModel : public PlaneModel {
public:
  CylinderModel(double radius, double height) : PlaneModel(1, height), r_(radius), h_(height) {}
  void Point(Point3D& p, double u, double v) override {
    double a = u * M_PI / 2;
    p = {r_ * std::sin(a), v * h_, r_ * (1 - std::cos(a))};
  }
  bool FindUV(bool, double&, double&, double, double, double, double) override { return false; }
  void Interp(const SurfacePoint& a, const SurfacePoint& b, uint8_t, double t,
              SurfacePoint& r) override {
    SurfacePoint ca = a, cb = b;
    r.u = ca.u + t * (cb.u - ca.u);
    r.v = ca.v + t * (cb.v - ca.v);
    Point(r.point, r.u, r.v);
  }
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override {
    DoubleLine(*this, n, mode, withLength, uA, vA, uB, vB, list);
  }

private:
  double r_, h_;
};

// Binds a model for the life of a test.
class BoundModel {
public:
  explicit BoundModel(DesignModel& m) : old_(BindDesignModel(&m)) {}
  ~BoundModel() { BindDesignModel(old_); }
  BoundModel(const BoundModel&) = delete;
  BoundModel& operator=(const BoundModel&) = delete;

private:
  DesignModel* old_;
};

} // namespace sailtest
