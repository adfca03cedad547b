/*
 * Works out plane and space geometry on small value structs: vectors, boxes, crossings of lines
 * and curves, circles and angles. Nearly everything builds on Subtract2D and Subtract3D, which
 * give second point minus first, so swapping two arguments flips signs further on. Crossing
 * functions solve for a parameter along a line and let ParamInRange judge whether it counts as a
 * hit. Results leave by value or through reference parameters, and inputs are first gathered into
 * locals so that outputs may share storage with them. No state is kept between calls; a full point
 * list is the one case that raises a message.
 */
#include "core/maths.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"

namespace {

const double Pi = 4.0 * std::atan(1.0);

// Positive when b is turned counter-clockwise from a, zero when they are parallel: (1, 0) with (0,
// 1) gives 1. The side tests and line crossings below depend on this sign.
double Cross2D(const Point2D& a, const Point2D& b) {
  return a.x * b.y - a.y * b.x;
}

double Tolerance(double tol) {
  return std::max(tol, EqualTolerance);
}

} // namespace

Point2D Add2D(const Point2D& a, const Point2D& b) {
  return {a.x + b.x, a.y + b.y};
}

Point3D Add3D(const Point3D& a, const Point3D& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Point2D Subtract2D(const Point2D& a, const Point2D& b) {
  return {b.x - a.x, b.y - a.y};
}

Point3D Subtract3D(const Point3D& a, const Point3D& b) {
  return {b.x - a.x, b.y - a.y, b.z - a.z};
}

void Negate3D(Point3D& a) {
  a = {-a.x, -a.y, -a.z};
}

void Scale2D(Point2D& a, double f) {
  a = {f * a.x, f * a.y};
}

void Scale3D(Point3D& a, double f) {
  a = {f * a.x, f * a.y, f * a.z};
}

bool Equal2D(const Point2D& a, const Point2D& b) {
  return Equal2DTol(a, b, EqualTolerance);
}

bool Equal3D(const Point3D& a, const Point3D& b) {
  return Equal3DTol(a, b, EqualTolerance);
}

// Each axis is tested by itself and strictly, so the region is a square and not a disc. With tol
// 1, points 0.9 apart on both axes are equal though their distance is about 1.27.
bool Equal2DTol(const Point2D& a, const Point2D& b, double tol) {
  double t = Tolerance(tol);
  return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t;
}

bool Equal3DTol(const Point3D& a, const Point3D& b, double tol) {
  double t = Tolerance(tol);
  return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t && std::fabs(a.z - b.z) < t;
}

// Exact comparison with no tolerance, for cases where only true duplicates must be caught, as in
// CircleCentre3Points.
bool Same2D(const Point2D& a, const Point2D& b) {
  return a.x == b.x && a.y == b.y;
}

bool Same3D(const Point3D& a, const Point3D& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// t is not clamped: below 0 or above 1 the point lies on the line beyond a or b.
Point2D Interpolate2D(const Point2D& a, const Point2D& b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Point3D Interpolate3D(const Point3D& a, const Point3D& b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

double Dot2D(const Point2D& a, const Point2D& b) {
  return a.x * b.x + a.y * b.y;
}

double Dot3D(const Point3D& a, const Point3D& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

double DotDiff2D(const Point2D& n, const Point2D& a, const Point2D& b) {
  return Dot2D(n, Subtract2D(a, b));
}

double DotDiff3D(const Point3D& n, const Point3D& a, const Point3D& b) {
  return Dot3D(n, Subtract3D(a, b));
}

Point3D Cross3D(const Point3D& a, const Point3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length2D(const Point2D& a) {
  return std::sqrt(a.x * a.x + a.y * a.y);
}

double Length3D(const Point3D& a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

double Distance2D(const Point2D& a, const Point2D& b) {
  return Length2D(Subtract2D(a, b));
}

double Distance3D(const Point3D& a, const Point3D& b) {
  return Length3D(Subtract3D(a, b));
}

// The cross product is the signed area of the parallelogram; half its magnitude is the triangle,
// whatever the order of the corners. (0, 0), (4, 0), (0, 3) gives 0.5 * 12 = 6.
double TriangleArea2D(const Point2D& a, const Point2D& b, const Point2D& c) {
  return 0.5 * std::fabs(Cross2D(Subtract2D(a, b), Subtract2D(a, c)));
}

double TriangleArea3D(const Point3D& a, const Point3D& b, const Point3D& c) {
  return 0.5 * Length3D(Cross3D(Subtract3D(a, b), Subtract3D(a, c)));
}

Point2D Perpendicular2D(const Point2D& a, const Point2D& b) {
  return {-(b.y - a.y), b.x - a.x};
}

Point2D UVToPoint2D(const Point2D& uv, const Point2D& a, const Point2D& b, const Point2D& n) {
  return {a.x + uv.x * (b.x - a.x) + uv.y * n.x, a.y + uv.x * (b.y - a.y) + uv.y * n.y};
}

Point2D PointToUV2D(const Point2D& p, const Point2D& b, const Point2D& c, const Point2D& n) {
  Point2D w = Subtract2D(b, p);
  Point2D e = Subtract2D(b, c);
  // Crossing p - b = u e + v n with n removes v, and crossing it with e removes u. For b (0, 0), c
  // (2, 0), n (0, 1), p (1, 3): den = 2, u = 1 / 2, v = 6 / 2 = 3. Only an exact zero is caught,
  // so nearly parallel vectors give very large values.
  double den = Cross2D(e, n);
  if (den == 0) return {0, 0};
  return {Cross2D(w, n) / den, Cross2D(e, w) / den};
}

void Rotate2D(Point2D& p, double c, double s) {
  // Both coordinates are worked out before the assignment; setting p.x first would spoil p.y.
  p = {p.x * c - p.y * s, p.x * s + p.y * c};
}

Point2D Direction2D(const Point2D& a, const Point2D& b) {
  Point2D d = Subtract2D(a, b);
  double len = Length2D(d);
  // A unit vector comes back even here, so callers such as AngleBetweenLines2D treat a very short
  // line as pointing along x.
  if (len <= 0.001) return {1, 0};
  return {d.x / len, d.y / len};
}

void AlongAcross2D(const Point2D& d, const Point2D& p, const Point2D& q, double& along,
                   double& across) {
  Point2D w = Subtract2D(p, q);
  double al = Dot2D(d, w);
  // Positive to the right of d, the opposite sign to DistanceFromLine2D: d (1, 0) with w (0, 1)
  // gives -1. Both results are true lengths only when d is a unit vector.
  double ac = w.x * d.y - w.y * d.x;
  along = al;
  across = ac;
}

double DistanceFromLine2D(const Point2D& a, const Point2D& b, const Point2D& p, double& length,
                          double& cos, double& sin) {
  Point2D d = Subtract2D(a, b);
  Point2D w = Subtract2D(a, p);
  double len = Length2D(d);
  // Set before the short-chord exit, so the caller can tell from length why the distance is 0.
  length = len;
  if (len <= 0.01) return 0;
  double c = d.x / len;
  double s = d.y / len;
  cos = c;
  sin = s;
  return -w.x * s + w.y * c;
}

bool SegmentDistanceSq2D(const Point2D& a, const Point2D& b, const Point2D& p, double& distSq) {
  Point2D d = Subtract2D(a, b);
  Point2D w = Subtract2D(a, p);
  double lenSq = Dot2D(d, d);
  if (lenSq == 0) {
    distSq = Dot2D(w, w);
    return false;
  }
  // m is the place of the foot along a-b, 0 at a and 1 at b; both ends count as on the segment.
  // For a (0, 0), b (10, 0), p (4, 3): m = 0.4, across = 30 and the squared distance is 900 / 100
  // = 9, with no square root needed.
  double m = Dot2D(w, d) / lenSq;
  if (m < 0) {
    distSq = Dot2D(w, w);
    return false;
  }
  if (m > 1) {
    Point2D e = Subtract2D(b, p);
    distSq = Dot2D(e, e);
    return false;
  }
  double across = Cross2D(d, w);
  distSq = across * across / lenSq;
  return true;
}

RealRect RealRectOfPoints(const Point2D& a, const Point2D& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// r must already hold a real rectangle, for example from RealRectOfPoints: a default one, all
// zeros, would pull the origin into the result.
void ExtendRealRect(const Point2D& p, RealRect& r) {
  double x = p.x;
  double y = p.y;
  r.xMin = std::min(r.xMin, x);
  r.yMin = std::min(r.yMin, y);
  r.xMax = std::max(r.xMax, x);
  r.yMax = std::max(r.yMax, y);
}

void UnionRealRect(const RealRect& a, RealRect& r) {
  RealRect u = a;
  r.xMin = std::min(r.xMin, u.xMin);
  r.yMin = std::min(r.yMin, u.yMin);
  r.xMax = std::max(r.xMax, u.xMax);
  r.yMax = std::max(r.yMax, u.yMax);
}

// A negative d grows the rectangle. Nothing stops the edges crossing: a width of 10 inset by 6
// runs from 6 to 4, and PointInRealRect then rejects every point.
void InsetRealRect(RealRect& r, double d) {
  r.xMin += d;
  r.yMin += d;
  r.xMax -= d;
  r.yMax -= d;
}

void OffsetRealRect(RealRect& r, double dx, double dy) {
  r.xMin += dx;
  r.yMin += dy;
  r.xMax += dx;
  r.yMax += dy;
}

bool PointInRealRect(const Point2D& p, const RealRect& r) {
  return r.xMin <= p.x && p.x <= r.xMax && r.yMin <= p.y && p.y <= r.yMax;
}

// Two opposite corners are enough because the sides are parallel to the axes; a must have its
// minima below its maxima.
bool RealRectInRealRect(const RealRect& a, const RealRect& r) {
  return PointInRealRect({a.xMin, a.yMin}, r) && PointInRealRect({a.xMax, a.yMax}, r);
}

// Rectangles that merely touch along an edge or at a corner count as overlapping.
bool RealRectsOverlap(const RealRect& a, const RealRect& b) {
  return a.xMax >= b.xMin && a.xMin <= b.xMax && a.yMin <= b.yMax && a.yMax >= b.yMin;
}

bool ParamInRange(int mode, double t) {
  // Bit 7 and above are dropped, so mode 0x84 acts as mode 4.
  switch (mode & 0x7F) {
  case 0:
    return 0 < t && t < 1;
  case 1:
    return t < 1;
  case 2:
    return t > 0;
  case 3:
    return t >= 0;
  case 4:
    return 0 <= t && t <= 1;
  case 5:
    return true;
  case 6:
    return -0.001 < t && t < 1.001;
  case 7:
    return t > 1;
  case 8:
    return 0.001 < t && t < 0.999;
  default:
    return false;
  }
}

bool IntersectLines2D(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                      int mode1, int mode2, double& t1, double& t2) {
  Point2D ab = Subtract2D(a, b);
  Point2D cd = Subtract2D(c, d);
  Point2D ac = Subtract2D(a, c);
  double den = Cross2D(ab, cd);
  if (den == 0) {
    t1 = 0;
    return false;
  }
  // Crossing a + t1 ab = c + t2 cd with cd removes t2, and with ab removes t1. For a (0, 0), b (4,
  // 0), c (1, -1), d (1, 3): den = 16 and both parameters are 4 / 16 = 0.25, the point (1, 0). t1
  // is set even when its range test fails; t2 then keeps its old value.
  double s1 = Cross2D(ac, cd) / den;
  t1 = s1;
  if (!ParamInRange(mode1, s1)) return false;
  double s2 = Cross2D(ac, ab) / den;
  t2 = s2;
  return ParamInRange(mode2, s2);
}

bool RayLineParam2D(const Point2D& a, const Point2D& b, const Point2D& da, const Point2D& db,
                    double& t) {
  double den = Cross2D(db, da);
  double num = Cross2D(db, Subtract2D(a, b));
  // The second test compares den with num, so an accepted t stays below 100,000 in magnitude and a
  // far-off crossing counts as parallel.
  if (std::fabs(den) <= 1e-6 || std::fabs(den) <= 1e-5 * std::fabs(num)) {
    t = 0;
    return false;
  }
  t = num / den;
  return true;
}

bool LineCrossParam2D(const Point2D& a, const Point2D& b, const Point2D& n, int mode,
                      const Point2D& d, double& s) {
  double den = DotDiff2D(n, a, b);
  double num = DotDiff2D(n, a, d);
  if (den == 0) {
    s = 0;
    return false;
  }
  double r = num / den;
  s = r;
  return ParamInRange(mode, r);
}

bool PlaneCrossParam3D(const Point3D& a, const Point3D& b, const Point3D& n, int mode,
                       const Point3D& p, double& t) {
  double den = DotDiff3D(n, a, b);
  double num = DotDiff3D(n, a, p);
  // den grows with the length of a-b and of n, so a very short segment or normal is also treated
  // as parallel.
  if (std::fabs(den) <= 1e-6) return false;
  double r = num / den;
  t = r;
  return ParamInRange(mode, r);
}

Point2D InterpolateFromLine2D(const Point2D& a, const Point2D& b, const Point2D& n,
                              const Point2D& d, double t) {
  double s = 0;
  // The returned flag is dropped: a crossing beyond a or b is still used, and a parallel line
  // leaves s at 0, which makes X equal to a.
  LineCrossParam2D(a, b, n, 4, d, s);
  Point2D x = Interpolate2D(a, b, s);
  return Interpolate2D(x, d, t);
}

bool CircleCentre3Points(const Point2D& a, const Point2D& b, const Point2D& c, bool& side,
                         Point2D& centre) {
  if (Same2D(a, b) || Same2D(b, c)) return false;
  Point2D m1 = Interpolate2D(a, b, 0.5);
  Point2D n1 = Perpendicular2D(a, b);
  Point2D m2 = Interpolate2D(b, c, 0.5);
  Point2D n2 = Perpendicular2D(b, c);
  Point2D pb = b;
  double t1 = 0;
  double t2 = 0;
  // The centre is where the perpendicular bisectors of a-b and b-c meet, anywhere along them,
  // hence mode 5. n1 points left of a-b, so the sign of t1 gives the side. For (0, 0), (2, 0), (2,
  // 2): t1 = 0.5 and the centre is (1, 1).
  if (IntersectLines2D(m1, Add2D(m1, n1), m2, Add2D(m2, n2), 5, 5, t1, t2)) {
    side = t1 >= 0;
    centre = {m1.x + t1 * n1.x, m1.y + t1 * n1.y};
    return true;
  }
  // Collinear points: the circle degenerates to their line; a centre far out on the left
  // keeps the callers' arcs nearly straight.
  Point2D sum = Add2D(n1, n2);
  double len = Length2D(sum);
  // When c equals a the two normals cancel, and there is no common left side to choose.
  if (len < 1e-6) return false;
  side = true;
  centre = {pb.x + 100000 * sum.x / len, pb.y + 100000 * sum.y / len};
  return true;
}

bool CircleCentreFromChord(const Point2D& a, const Point2D& b, bool side, double radius,
                           Point2D& centre) {
  Point2D d = Subtract2D(a, b);
  double len = Length2D(d);
  if (len <= 0.01) return false;
  // Pythagoras on half the chord: length 6 and radius 5 give 25 - 9 = 16, so the centre stands 4
  // from the middle. A radius of half the chord or less is refused.
  double hSq = radius * radius - 0.25 * len * len;
  if (hSq <= 0) return false;
  double h = std::sqrt(hSq);
  if (!side) h = -h;
  Point2D mid = Interpolate2D(a, b, 0.5);
  centre = {mid.x - h * d.y / len, mid.y + h * d.x / len};
  return true;
}

bool IntersectLineParabola2D(const Point2D& p, const Point2D& q, const Point2D& r, const Point2D& s,
                             double depth, double& t) {
  Point2D chord = Subtract2D(r, s);
  double len = Length2D(chord);
  if (len <= 1e-4) return false;
  Point2D ex = {chord.x / len, chord.y / len};
  Point2D ey = {-ex.y, ex.x};
  Point2D w = Subtract2D(r, p);
  Point2D pq = Subtract2D(p, q);
  double x0 = Dot2D(w, ex);
  double y0 = Dot2D(w, ey);
  double xd = Dot2D(pq, ex);
  double yd = Dot2D(pq, ey);
  // In the chord's frame y = k x^2 - k L x; substitute the line x0 + t xd, y0 + t yd.
  double k = 4 * depth / (len * len);
  double qa = k * xd * xd;
  double qb = 2 * k * x0 * xd - k * len * xd - yd;
  double qc = k * x0 * x0 - k * len * x0 - y0;
  // Without a square term the equation is linear, as for a line square to the chord or a depth of
  // 0. With r (0, 0), s (4, 0), depth 1, p (2, 1), q (2, 0): k = 0.25, qb = 1, qc = -2, so t = 2,
  // the lowest point (2, -1).
  if (std::fabs(qa) < 1e-5) {
    if (std::fabs(qb) <= 1e-5) return false;
    t = -qc / qb;
    return true;
  }
  double x1 = 0;
  double x2 = 0;
  if (!SolveQuadratic(qc, qb, qa, x1, x2)) return false;
  t = std::fabs(x1) <= std::fabs(x2) ? x1 : x2;
  return true;
}

// The constant comes first and the square term last, so callers pass the coefficients in rising
// order. For x^2 - 3x + 2: h = 2, the roots are 2 / 1 and 2 / 2, returned as 1 and 2. h is 0 only
// for a double root at 0, where a / h must be avoided.
bool SolveQuadratic(double a, double b, double c, double& x1, double& x2) {
  if (c == 0) return false;
  double disc = b * b - 4 * a * c;
  if (disc < 0) return false;
  // The form that does not subtract nearly equal numbers.
  double root = std::sqrt(disc);
  double h = -0.5 * (b + (b < 0 ? -root : root));
  double r1 = h / c;
  double r2 = h != 0 ? a / h : r1;
  x1 = std::min(r1, r2);
  x2 = std::max(r1, r2);
  return true;
}

Point2D PointOnCircle2D(const Point2D& centre, double angleDeg, double radius) {
  double a = angleDeg * DegreeFactor;
  return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

double VectorAngleDeg(double dx, double dy) {
  // The cut-off is absolute, so the vector should be about unit size; LineAngleDeg divides by the
  // length for this reason. A zero vector gives 270 here.
  if (std::fabs(dx) < 1e-6) return dy > 0 ? 90 : 270;
  double a = std::atan(dy / dx) / DegreeFactor;
  // The arctangent covers only -90 to 90, so the left half is turned by 180: (-1, -1) gives 45 +
  // 180 = 225, and (1, -1) gives -45 + 360 = 315.
  if (dx < 0)
    a += 180;
  else if (dy < 0)
    a += 360;
  // A tiny negative angle comes back as 360 after the addition.
  if (a >= 360) a -= 360;
  return a;
}

double LineAngleDeg(const Point2D& a, const Point2D& b) {
  Point2D d = Subtract2D(a, b);
  double len = Length2D(d);
  if (len == 0) return 90;
  return VectorAngleDeg(d.x / len, d.y / len);
}

double ArcCosine(double x) {
  if (x == 0 || std::fabs(x) >= 1) return Pi / 2;
  // The arctangent of sine over cosine: 0.5 gives atan(sqrt(3)) = pi/3, and -0.5 gives pi less
  // that. Zero is taken out above because of the division.
  double a = std::atan(std::sqrt(1 / (x * x) - 1));
  return x < 0 ? Pi - a : a;
}

double ArcSine(double x) {
  if (x == 0) return 0;
  // The sign is kept at the limits: 1 gives pi/2 and -1 gives -pi/2.
  if (std::fabs(x) >= 1) return x > 0 ? Pi / 2 : -Pi / 2;
  double a = std::atan(1 / std::sqrt(1 / (x * x) - 1));
  return x < 0 ? -a : a;
}

void CosSinFromDot(double dot, double l1, double l2, double& cos, double& sin) {
  double product = l1 * l2;
  if (product == 0) {
    cos = 1;
    sin = 0;
    return;
  }
  double c = dot / product;
  double sSq = 1 - c * c;
  cos = c;
  // The sine is never negative, so the turning direction is lost. Rounding can push c just past 1,
  // and the root of the negative remainder must not be taken.
  sin = sSq > 0 ? std::sqrt(sSq) : 0;
}

namespace {
double AngleFromCosSin(double c, double s) {
  if (std::fabs(c) < 1e-4) return Pi / 2;
  return std::atan(s / c);
}
} // namespace

double AngleBetween2D(const Point2D& p, const Point2D& a, const Point2D& b) {
  Point2D u = Subtract2D(p, a);
  Point2D v = Subtract2D(p, b);
  double c = 0;
  double s = 0;
  CosSinFromDot(Dot2D(u, v), Length2D(u), Length2D(v), c, s);
  return AngleFromCosSin(c, s);
}

double AngleBetween3D(const Point3D& p, const Point3D& a, const Point3D& b) {
  Point3D u = Subtract3D(p, a);
  Point3D v = Subtract3D(p, b);
  double c = 0;
  double s = 0;
  CosSinFromDot(Dot3D(u, v), Length3D(u), Length3D(v), c, s);
  return AngleFromCosSin(c, s);
}

double AngleBetweenLines2D(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                           double& cos, double& sin) {
  Point2D e = Direction2D(a, b);
  Point2D f = Direction2D(c, d);
  double co = e.x * f.x + e.y * f.y;
  double si = e.y * f.x - e.x * f.y;
  cos = co;
  sin = si;
  double angle = std::atan2(si, co);
  // Opposite directions can give si = -0.0, for which atan2 returns -pi; folding it to pi keeps
  // one value for a half turn.
  return angle <= -Pi ? Pi : angle;
}

void RelativeDirection2D(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d,
                         double& cos, double& sin) {
  Point2D e = Direction2D(a, b);
  Point2D f = Direction2D(c, d);
  double co = e.x * f.x + e.y * f.y;
  // The opposite sign to the sine in AngleBetweenLines2D, because the difference is taken the
  // other way round.
  double si = f.y * e.x - f.x * e.y;
  cos = co;
  sin = si;
}

void AddCosSin(double cos1, double sin1, double cos2, double sin2, double& cos, double& sin) {
  double co = cos1 * cos2 - sin1 * sin2;
  double si = sin1 * cos2 + cos1 * sin2;
  cos = co;
  sin = si;
}

// b and c must not be zero. Sides that cannot close a triangle give a value beyond 1 or -1, which
// ArcCosine turns into pi/2.
double CosineRule(double a, double b, double c) {
  return (b * b + c * c - a * a) / (2 * b * c);
}

void AddDataPoint(DataPointList& list, const Point3D& point, bool accumulate, double u, double v) {
  if (list.count >= DataPointListSize) {
    ShowMsg("1 in AddDataPoint");
    return;
  }
  Point3D pt = point;
  double length = 0;
  if (accumulate && list.count > 0) {
    const SurfacePoint& last = list.points[list.count - 1];
    // Points (0, 0, 0), (3, 4, 0), (3, 4, 2) added with accumulate set get lengths 0, 5 and 7. An
    // entry added without it restarts the running length at 0.
    length = last.length + Distance3D(last.point, pt);
  }
  list.points[list.count] = {u, v, length, pt};
  ++list.count;
}
