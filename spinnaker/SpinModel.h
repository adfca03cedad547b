#pragma once
// The spinnaker: a symmetric sail of a few dimensions, three section shapes and two shaping
// curves, evaluated as the half (x >= 0) of a (u, v) surface. x runs across the sail, y is
// height (0 at the mid section, the head above, the foot below) and z depth, forward
// positive. u in [-1, 1]: 0 the centre line, +-1 the edges (a negative u gives the mirror
// image); v in [0, 1]: 0 the foot, 0.5 the mid section (in the lower part), 1 the head.
// Lengths in mm; angles in the record in degrees.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/Spline.h"
#include "core/maths.h"
#include "spinnaker/Quadratics.h"

// One half section as three tangent circular arcs from the centre line to the edge: R2 and
// R3 are the radii of arcs 2 and 3 relative to arc 1, L1 and L2 the shares of the half girth
// on arcs 1 and 2; arc 3 takes 1 - L1 - L2 (nothing with two chord sectors).
struct ChordShape {
  double R2 = 0;
  double R3 = 0;
  double L1 = 0;
  double L2 = 0;
};
constexpr int ChordShapeValues = 4;
// R2, R3, L1, L2 by index 0..3.
double ChordValue(const ChordShape& shape, int index);

// The working record of one section: the construction before it is scaled by 1 / a1.
struct TriCircle {
  double R2 = 0, R3 = 0, L1 = 0, L2 = 0; // the shape it was built for
  double r1 = 0, r2 = 0, r3 = 0;
  double A = 0; // total turning angle, radians
  double a1 = 0, a2 = 0;
  double sin1 = 0, cos1 = 0;   // of a1
  double sin12 = 0, cos12 = 0; // of a1 + a2
  Point2D c2, c3;              // centres of arcs 2 and 3 (arc 1's is the origin)
};

// What the set-up routines derive from the stored fields; never stored in a file.
struct SpinDerived {
  QuadThroughRec headHeight; // x: the height of head section h
  QuadRec headShape[ChordShapeValues];
  QuadRec lowerShape[ChordShapeValues];
  QuadRec lowerHalfGirth;    // Quad3Point with UseLowerGirth, else PureQuad
  QuadRec headHalfGirth;     // QuadToZero
  QuadRec lowerTurn;         // PureQuad of the lower turning angle
  double footRotateRate = 0; // radians per unit of s
  double headTurn = 0;       // radians
  double cosE = 0, sinE = 0; // of HeadEntry / 2
};

struct SpinnakerRecord {
  double Luff = 0;
  double MidGirth = 0;
  double HeadLuff = 0; // share of Luff above the mid section
  double FootRotate = 0;
  double HeadEntry = 0;
  double FootGirth = 0;
  double FootEntry = 0;
  ChordShape headShape, midShape, footShape;
  double HeadControl = 0;
  double FootControl = 0;
  SplineRec LowerCentreShape; // lower centre depth per unit of lower height, against s
  SplineRec FootRound;
  Point3D headPoint;  // y: the head height H
  Point3D midCentre;  // z: the centre depth Bz of the mid section
  Point3D footCentre; // y: the lower height Hl (negative); z: zTop of the lower centre line
  double graphViews[2][3] = {}; // the shaping window's graph per shaping curve
  int32_t viewRotation[3] = {0, 0, 0};
  double HeadRotate = 0;
  uint8_t UseLowerGirth = 0;
  double LowerGirth = 0;
  uint8_t ChordSectors = 0; // 1: two sectors
  uint8_t girthMode = 0;
  double girthLuffPos = 0;
  double girthLeechPos = 0;
  std::string comment;
  SpinDerived derived;
};

// What the model keeps beside the record.
struct SpinModelState {
  DocStatus docStatus;
  bool rescaleNeeded = true;
  double headAngle = 0; // radians, both halves
  double centreLineLength = 0;
  double lengthOffset = 0; // the main window's; cleared by ScaleSpinnaker
  double g1 = 0;           // head half-girth slope at the mid section
  double k = 0;            // lower tilt
  // The last ScaleSpinnaker: the luff errors left (mm) and its fits in order, 'H' for the
  // head luff and 'L' for the lower luff.
  double headError = 0;
  double lowerError = 0;
  std::string fits;
};

extern SpinnakerRecord Spinnaker;
extern SpinModelState SpinState;
extern std::string SpinFileName;

// Sections.
void GetTriCircle(TriCircle& tc, const ChordShape& shape, double A, double G);
// (across, depth) at fraction f of the turning angle (1 the edge); f exactly 2.0 and 3.0
// give the ends of arcs 1 and 2.
Point2D TriCirclePoint(const TriCircle& tc, double f);

// Points of the two parts (after a set-up).
void GetHeadPt(Point3D& p, double u, double h);
void GetLowerPt(Point3D& p, double u, double s);
void SpinSurfacePoint(Point3D& p, double u, double v);
// r's running length is left as it was; the mode is ignored (straight in (u, v)).
void InterpSpinSurfacePoint(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode, double t,
                            SurfacePoint& r);
// n + 1 entries along the straight (u, v) line for n >= 2 (the last two equal), two for
// n < 2; n above 43 is reported ("434") and the list takes what it has room for.
void GetSpinSurfaceLine(int n, uint8_t mode, bool withLength, double u1, double v1, double u2,
                        double v2, DataPointList& list);
SplineRec* SpinFootRoundCurve();
bool SpinSeamsOnBothSides();
double GetSpinGaffCornerV();

// Set-up and fitting.
void SetupHeadSections();
void SetHeadHeightCurve();
void SetupHeadPart();
void SetupLowerSections();
void SetLowerCentre();
void SetLowerTilt();
// The residue left, mm; a search whose secant has no slope stops there.
double FitHeadLuff(double tolerance);
double FitLowerLuff(double tolerance);
void ScaleSpinnaker();
void SetupSpinnaker();
double HeadAngle();
double CentreLineLength();

// Life cycle.
void NewSpinnaker();
void PrepareSpinSplines();
void KillSpinSplines();
void ResetSpinnaker();
// A dialog's Cancel: the record as it was when the dialog opened, but for the shaping curves,
// which stay the live ones (a fit may have refitted them in place since).
void RestoreSpinnaker(const SpinnakerRecord& snapshot);
