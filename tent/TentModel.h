#pragma once
// The tent program's membrane: one bay of a centre-pole tent between the pole at the plan
// origin, two straight radial edges leaving it and two straight ground edges meeting at an
// outer corner, in closed form. u runs from -1 on the radial edge towards BotRight through 0
// towards TopRight to +1 on the edge towards TopLeft; v from 0 on the ground to 1 at the
// ring round the pole top.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/maths.h"
#include "sail/DesignModel.h"

struct TentRecord {
  // The vertical, horizontal and twist scroll bars of the design window, kept with the tent.
  int32_t viewAngles[3] = {0, 0, 0};
  Point2D TopLeft{200, 1000};
  Point2D TopRight{1000, 1000}; // the outer corner where the ground edges meet
  Point2D BotRight{1000, 0};
  double PoleHeight = 500;
  // The height profile arrives at the pole top with slope 1 / HighAngle and leaves the
  // ground with slope LowAngle.
  double HighAngle = 0.5;
  double LowAngle = 0.5;
  double Control = 1.0; // how the sections round from the ground edges to the top ring
  double Radius = 0;    // of the ring round the pole top; 0 meets at a point
  std::string comment;  // at most 255 characters
};

extern TentRecord Tent;
extern DocStatus TentStatus;
constexpr int TentPathKind = 13;
std::string TentFileName();
void SetTentFileName(const std::string& path);

void GetTentSurfacePoint(Point3D& p, double u, double v);
// The point of a given tent; GetTentSurfacePoint reads the current one.
void TentPoint(const TentRecord& T, Point3D& p, double u, double v);
void NewDefaultTent();
SplineRec* TentFootRoundCurve();
bool TentHasBattens();

// The weights of the corners 0, 1, 2, 3 of a unit square at (a, b).
void BilinearWeights(double W[4], double a, double b);
void BilinearPoint2D(const double Xs[4], const double Ys[4], double& x, double a, double b,
                     double& y);
// The point of the ray from the origin through K at Radius + r (|K| - Radius) from the origin.
void CornerAtLevel(const TentRecord& T, const Point2D& K, Point2D& at, double r);

DesignModel& TentDesignModel();

// Every stored value within the Dimensions dialog's ranges and neither radial corner at the
// origin: the values from which the surface can be evaluated.
bool TentValuesAllowed(const TentRecord& T);
