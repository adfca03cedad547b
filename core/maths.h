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

// Coordinates closer than this are the same point unless a caller passes its own tolerance.
constexpr double EqualTolerance = 1e-5;

// Vectors. Subtract gives b - a: the vector from the first point to the second.
Point2D Add2D(const Point2D& a, const Point2D& b);
Point3D Add3D(const Point3D& a, const Point3D& b);
Point2D Subtract2D(const Point2D& a, const Point2D& b);
Point3D Subtract3D(const Point3D& a, const Point3D& b);
void Negate3D(Point3D& a);
void Scale2D(Point2D& a, double f);
void Scale3D(Point3D& a, double f);
bool Equal2D(const Point2D& a, const Point2D& b);
bool Equal3D(const Point3D& a, const Point3D& b);
// A tolerance below EqualTolerance is raised to it.
bool Equal2DTol(const Point2D& a, const Point2D& b, double tol);
bool Equal3DTol(const Point3D& a, const Point3D& b, double tol);
bool Same2D(const Point2D& a, const Point2D& b);
bool Same3D(const Point3D& a, const Point3D& b);
Point2D Interpolate2D(const Point2D& a, const Point2D& b, double t);
Point3D Interpolate3D(const Point3D& a, const Point3D& b, double t);
double Dot2D(const Point2D& a, const Point2D& b);
double Dot3D(const Point3D& a, const Point3D& b);
// n . (b - a)
double DotDiff2D(const Point2D& n, const Point2D& a, const Point2D& b);
double DotDiff3D(const Point3D& n, const Point3D& a, const Point3D& b);
Point3D Cross3D(const Point3D& a, const Point3D& b);
double Length2D(const Point2D& a);
double Length3D(const Point3D& a);
double Distance2D(const Point2D& a, const Point2D& b);
double Distance3D(const Point3D& a, const Point3D& b);
double TriangleArea2D(const Point2D& a, const Point2D& b, const Point2D& c);
double TriangleArea3D(const Point3D& a, const Point3D& b, const Point3D& c);
// The chord a-b turned left, not normalised.
Point2D Perpendicular2D(const Point2D& a, const Point2D& b);
// a + u (b - a) + v n
Point2D UVToPoint2D(const Point2D& uv, const Point2D& a, const Point2D& b, const Point2D& n);
// (u, v) with p - b = u (c - b) + v n; (0, 0) when c - b and n are parallel.
Point2D PointToUV2D(const Point2D& p, const Point2D& b, const Point2D& c, const Point2D& n);
// Counter-clockwise.
void Rotate2D(Point2D& p, double cos, double sin);
// (cos, sin) of the direction from a to b; (1, 0) for points at most 0.001 apart.
Point2D Direction2D(const Point2D& a, const Point2D& b);
void AlongAcross2D(const Point2D& d, const Point2D& p, const Point2D& q, double& along,
                   double& across);
// Returns the signed distance of p from the line a-b, positive on the left, with the chord
// length and its unit direction. A chord of 0.01 or less gives distance 0 and leaves cos and
// sin as they were.
double DistanceFromLine2D(const Point2D& a, const Point2D& b, const Point2D& p, double& length,
                          double& cos, double& sin);
// Squared distance from p to the segment a-b; true when the foot of the perpendicular lies on
// the segment, false when the nearer end was taken.
bool SegmentDistanceSq2D(const Point2D& a, const Point2D& b, const Point2D& p, double& distSq);

// Rectangles.
RealRect RealRectOfPoints(const Point2D& a, const Point2D& b);
void ExtendRealRect(const Point2D& p, RealRect& r);
void UnionRealRect(const RealRect& a, RealRect& r);
void InsetRealRect(RealRect& r, double d);
void OffsetRealRect(RealRect& r, double dx, double dy);
bool PointInRealRect(const Point2D& p, const RealRect& r);
bool RealRectInRealRect(const RealRect& a, const RealRect& r);
bool RealRectsOverlap(const RealRect& a, const RealRect& b);

// Which parameters along a line count as a hit. Only the low 7 bits of the mode count:
// 0: 0 < t < 1; 1: t < 1; 2: t > 0; 3: t >= 0; 4: 0 <= t <= 1; 5: any t;
// 6: -0.001 < t < 1.001; 7: t > 1; 8: 0.001 < t < 0.999; any other mode: none.
bool ParamInRange(int mode, double t);
// t1 along a-b and t2 along c-d of the crossing of the two lines. Parallel lines: t1 = 0 and
// false. t2 is computed only when t1 passes mode1.
bool IntersectLines2D(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                      int mode1, int mode2, double& t1, double& t2);
// t with a + t da on the line b + u db; false and t = 0 when the two are (nearly) parallel.
bool RayLineParam2D(const Point2D& a, const Point2D& b, const Point2D& da, const Point2D& db,
                    double& t);
// s along a-b where it crosses the line through d with normal n.
bool LineCrossParam2D(const Point2D& a, const Point2D& b, const Point2D& n, int mode,
                      const Point2D& d, double& s);
// t along a-b where it crosses the plane through p with normal n; t untouched when parallel.
bool PlaneCrossParam3D(const Point3D& a, const Point3D& b, const Point3D& n, int mode,
                       const Point3D& p, double& t);
// X + t (d - X) with X where a-b crosses the line through d with normal n.
Point2D InterpolateFromLine2D(const Point2D& a, const Point2D& b, const Point2D& n,
                              const Point2D& d, double t);
// The circle through three points. side: the centre lies to the left of a-b. Collinear points
// give a far-away centre (100,000 mm) on their common left side.
bool CircleCentre3Points(const Point2D& a, const Point2D& b, const Point2D& c, bool& side,
                         Point2D& centre);
// The circle of the radius through a and b, its centre left of a-b when side is set.
bool CircleCentreFromChord(const Point2D& a, const Point2D& b, bool side, double radius,
                           Point2D& centre);
// t along p-q where it meets the parabola over the chord r-s that lies `depth` to the right of
// the chord at its middle; of two crossings the one of smaller magnitude.
bool IntersectLineParabola2D(const Point2D& p, const Point2D& q, const Point2D& r, const Point2D& s,
                             double depth, double& t);
// Roots of c x^2 + b x + a, x1 <= x2.
bool SolveQuadratic(double a, double b, double c, double& x1, double& x2);
Point2D PointOnCircle2D(const Point2D& centre, double angleDeg, double radius);

// Angles: degrees where the name says so, radians otherwise.
// In [0, 360).
double VectorAngleDeg(double dx, double dy);
// 90 for coincident points.
double LineAngleDeg(const Point2D& a, const Point2D& b);
// |x| >= 1 gives pi/2 for both: callers rely on it.
double ArcCosine(double x);
double ArcSine(double x);
void CosSinFromDot(double dot, double l1, double l2, double& cos, double& sin);
// The angle at p between p-a and p-b when it is acute; an obtuse angle comes back less pi
// (negative); pi/2 for a right angle.
double AngleBetween2D(const Point2D& p, const Point2D& a, const Point2D& b);
double AngleBetween3D(const Point3D& p, const Point3D& a, const Point3D& b);
// The direction of a-b less the direction of c-d, in (-pi, pi], with its cos and sin.
double AngleBetweenLines2D(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                           double& cos, double& sin);
// cos and sin of the direction of c-d less the direction of a-b.
void RelativeDirection2D(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                         double& cos, double& sin);
void AddCosSin(double cos1, double sin1, double cos2, double sin2, double& cos, double& sin);
// The cosine of the angle opposite side a of the triangle with sides a, b, c.
double CosineRule(double a, double b, double c);

// Appends a sampled point; with `accumulate` its running length continues from the last
// entry. A full list says so and keeps its 43 entries.
void AddDataPoint(DataPointList& list, const Point3D& point, bool accumulate, double u, double v);
