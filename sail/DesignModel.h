#pragma once
// The one door through which the shared design code (layout engine, edge calculations,
// patches, eyelets, the design window) reaches the membrane of the program that runs. Each
// design program binds its own model in its main, before any window exists; the sail model
// is bound from the start. Shared code calls the nine routines below by name and never asks
// which model answers, so a test can bind a plane or a cylinder and check widths exactly.
#include <cstdint>

#include "core/Spline.h"
#include "core/maths.h"

class DesignModel {
public:
  virtual ~DesignModel() = default;
  // The 3-D point at (u, v); u a little outside 0..1 is extrapolated, not clipped.
  virtual void Point(Point3D& p, double u, double v) = 0;
  // The (u, v) whose flat plan point (flat) or 3-D point has this x and y, searched from
  // the start values. False from a model that cannot search; u and v are then untouched.
  virtual bool FindUV(bool flat, double& u, double& v, double x, double y, double uStart,
                      double vStart) = 0;
  // The point at fraction t from a to b: mode 1 straight in (u, v), mode 0 straight in the
  // flat plan. r's running length is left as it was.
  virtual void Interp(const ::SurfacePoint& a, const ::SurfacePoint& b, uint8_t mode, double t,
                      ::SurfacePoint& r) = 0;
  virtual void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB,
                    double vB, DataPointList& list) = 0;
  // Owned by the model; nil when it has none.
  virtual SplineRec* FootRound() = 0;
  virtual bool Battens() = 0;
  virtual bool Gaff() = 0;
  virtual bool BothSides() = 0;
  virtual double GaffCornerV() = 0;
};

// Installs the model every design routine reaches and returns the one it replaces; nil
// binds the sail model again.
DesignModel* BindDesignModel(DesignModel* model);
DesignModel& CurrentDesignModel();
// The sail program's binding: each operation forwards to the sail model.
DesignModel& SailDesignModel();

void GetSurfacePoint(Point3D& p, double u, double v);
bool FindSurfaceUV(bool flat, double& u, double& v, double x, double y, double uStart,
                   double vStart);
void InterpSurfacePoint(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode, double t,
                        SurfacePoint& r);
// n + 1 entries: the start, the points at 1/(n-1) .. 1 of the way to the end, and the end
// once more. n above 43 is reported and taken as 17.
void GetSurfaceLine(int n, uint8_t mode, bool withLength, double uA, double vA, double uB,
                    double vB, DataPointList& list);
SplineRec* GetFootRoundCurve();
bool HasBattens();
bool IsGaffSail();
bool SeamsOnBothSides();
double GetGaffCornerV();
