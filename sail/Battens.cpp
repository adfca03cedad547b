/*
 * Keeps the batten records in Sail.battens and the roach curve in Sail.curves[SlotRoach] in step.
 * Batten i is 1-based and sits at r.points[i] between two end points, so n battens make n + 2
 * curve points, and 1-based curve point k belongs to batten k - 1. A record holds its roach as a
 * length, the curve holds it as a fraction of BattenLeechLength. Inserting or deleting changes the
 * records alone, so BattenToRoachSpline has to run afterwards. Full-length battens are measured
 * across the surface from their curve point, so the curve must be up to date first.
 */
#include "sail/Battens.h"

#include <cmath>

#include "core/Messages.h"
#include "core/Spline.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/SailModel.h"

namespace {

// The surface leech length taken when the batten editor opened; 0 until then.
double surfaceLeechLength = 0;

bool SurfaceLeechServes() {
  return Sail.roachFromBackOfHead || (Sail.sailType == SailTypeGaff && Sail.modeFlag);
}

Point2D TurnedDegrees(Point2D d, double degrees) {
  double a = degrees * M_PI / 180;
  Rotate2D(d, std::cos(a), std::sin(a));
  return d;
}

// Seeds the first batten of an empty set; InsertBattenRecord makes later ones by copying a
// neighbour.
BattenRec DefaultBatten() {
  BattenRec b;
  b.luffPos = 0.5;
  b.leechPos = 0.5;
  b.length = 1000;
  b.roach = 0.1;
  b.angle = 90;
  b.inUse = 1;
  b.posMode = 1;
  b.fullLength = 0;
  b.hollow = 0;
  return b;
}

SplineRec& Roach() {
  return Sail.curves[SlotRoach];
}

} // namespace

// Follows the edge u = 1 from v = 0 to 1 and takes the running length at its last point. An empty
// line gives 0, which makes BattenLeechLength measure again.
void TakeBattenLeechLength() {
  DataPointList line;
  GetSurfaceLine(17, 1, true, 1, 0, 1, 1, line);
  surfaceLeechLength = line.count > 0 ? line.points[line.count - 1].length : 0;
}

double BattenLeechLength() {
  if (!SurfaceLeechServes()) return Sail.dims[2];
  // A positive length is reused as it stands, so a later change of the sail shows only after
  // TakeBattenLeechLength is called again.
  if (surfaceLeechLength <= 0) TakeBattenLeechLength();
  return surfaceLeechLength;
}

Point2D StraightLeechPoint(double x) {
  Point2D top =
      (Sail.sailType == SailTypeGaff || Sail.roachFromBackOfHead) ? Sail.peakPoint : Sail.headPoint;
  return Interpolate2D(Sail.clewPoint, top, x);
}

// Points outside the curve fall back to the ends of the straight leech. The offset is the bare
// curve fraction times leechNormal, with no leech length multiplied in, so the length of
// leechNormal sets its scale.
Point2D RoachLeechPoint(int k, double factor) {
  const SplineRec& r = Roach();
  if (k < 1 || k > r.count) return StraightLeechPoint(k < 1 ? 0 : 1);
  Point2D p = StraightLeechPoint(r.points[k - 1].x);
  double y = factor * r.points[k - 1].y;
  return {p.x + Sail.leechNormal.x * y, p.y + Sail.leechNormal.y * y};
}

void BattenToRoachSpline() {
  SplineRec& r = Roach();
  int n =
      Sail.battenCount < 0 ? 0 : (Sail.battenCount > MaxBattens ? MaxBattens : Sail.battenCount);
  // Copied before the loop, which may overwrite it: going from 3 battens to 4, the old end point
  // at index 4 becomes batten 4.
  Point2D oldLast = r.count > 0 ? r.points[r.count - 1] : Point2D{1, 0};
  int oldCount = r.count;
  while (r.capacity < n + 2)
    ExtendSpline(r);
  if (r.count < 1) r.points[0] = {0, 0};
  double length = BattenLeechLength();
  for (int i = 1; i <= n; ++i) {
    const BattenRec& b = Sail.battens[i];
    double x = b.leechPos;
    // A batten not in use keeps the position of the curve point already there, provided that was
    // an interior point and not the old end.
    if (!b.inUse) {
      ShowMsg("1 in BattenToRoachSpline");
      if (i < oldCount - 1) x = r.points[i].x;
    }
    r.points[i] = {x, length != 0 ? b.roach / length : 0};
  }
  r.count = n + 2;
  r.points[n + 1] = Sail.roachFromBackOfHead ? Point2D{1, 0} : oldLast;
  FitSpline(r);
}

// The inverse of the roach step in BattenToRoachSpline: a fraction of 0.015 on a leech of 10000
// gives a roach of 150. End points and points without a batten are ignored.
void RoachFromCurve(int k) {
  const SplineRec& r = Roach();
  if (k < 2 || k > r.count || k - 1 > Sail.battenCount) return;
  Sail.battens[k - 1].roach = BattenLeechLength() * r.points[k - 1].y;
}

void RoachFromCurveAll() {
  for (int k = 2; k <= Sail.battenCount + 1; ++k)
    RoachFromCurve(k);
}

void PositionFromCurve(int k) {
  const SplineRec& r = Roach();
  if (k < 2 || k > r.count || k - 1 > Sail.battenCount) return;
  Sail.battens[k - 1].leechPos = Sail.battens[k - 1].luffPos = r.points[k - 1].x;
}

bool BattenAngleToLuffPos(const DataPointList& luffLine, int i, const Point2D& leechPoint,
                          Point2D& innerEnd, double& luffV) {
  // Also the starting height for the intersection search below.
  luffV = 0.5;
  if (i < 1 || i > Sail.battenCount || i > MaxBattens) return false;
  const BattenRec& b = Sail.battens[i];
  Point2D d;
  Point2D luffPoint;
  bool found = false;
  if (b.posMode == 0) {
    luffV = b.luffPos;
    Point3D p;
    GetSurfacePoint(p, 0, b.luffPos);
    luffPoint = {p.x, p.y};
    d = Subtract2D(luffPoint, leechPoint);
    found = true;
  } else {
    Point2D base;
    if (b.posMode == 1) {
      // At right angles to leechNormal, because base is the normal of the cutting plane and the
      // batten itself runs along leechNormal. An angle of 90 needs no turn; 100 turns the plane by
      // 10 degrees.
      base = {-Sail.leechNormal.y, Sail.leechNormal.x};
    } else {
      base = (Sail.sailType == SailTypeGaff && Sail.modeFlag) ? Sail.peakPoint : Sail.headPoint;
    }
    if (b.angle != 90) base = TurnedDegrees(base, b.angle - 90);
    if (luffLine.count < 2) ShowMsg("1 in BattenAngleToLuffPos");
    SurfacePoint at;
    at.u = 0;
    at.v = luffV;
    GetSurfacePoint(at.point, 0, luffV);
    if (luffLine.count >= 2)
      found = FindCurveInterDataPlaneIntersect(luffLine, Point3D{base.x, base.y, 0},
                                               Point3D{leechPoint.x, leechPoint.y, 0}, at);
    else if (luffLine.count == 1)
      at = luffLine.points[0];
    luffV = at.v;
    luffPoint = {at.point.x, at.point.y};
    if (found || b.fullLength) {
      d = Subtract2D(luffPoint, leechPoint);
    } else {
      d = b.posMode == 1 ? Sail.leechNormal : Point2D{-Sail.luffNormal.x, -Sail.luffNormal.y};
      if (b.angle != 90) d = TurnedDegrees(d, b.angle - 90);
    }
  }
  if (b.fullLength) {
    innerEnd = luffPoint;
  } else {
    double l = Length2D(d);
    innerEnd = leechPoint;
    // A zero direction cannot be scaled to the batten length, so the inner end then stays on the
    // leech point.
    if (l > 0) innerEnd = {leechPoint.x - d.x * b.length / l, leechPoint.y - d.y * b.length / l};
  }
  return found || !b.fullLength;
}

void FullLengthBattenLength(int i) {
  if (i < 1 || i > Sail.battenCount || i > MaxBattens) return;
  BattenRec& b = Sail.battens[i];
  if (!b.fullLength) return;
  Point2D leech = RoachLeechPoint(i + 1, 1);
  DataPointList luff;
  GetSurfaceLine(17, 1, true, 0, 0, 0, 1, luff);
  Point2D inner;
  double luffV;
  BattenAngleToLuffPos(luff, i, leech, inner, luffV);
  const SplineRec& r = Roach();
  double xLast = r.count > 0 ? r.points[r.count - 1].x : 1;
  // Leech positions are fractions of the straight leech, but the surface runs to v = 1 at the last
  // roach point: position 0.6 with the curve ending at 0.95 becomes about 0.632.
  double x = b.leechPos < xLast && xLast > 0 ? b.leechPos / xLast : 1;
  DataPointList line;
  GetSurfaceLine(15, 0, true, 0, luffV, 1, x, line);
  b.length = line.count > 0 ? line.points[line.count - 1].length : 0;
}

void UpdateFullLengthBattens() {
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens; ++i)
    if (Sail.battens[i].fullLength && Sail.battens[i].length == 0) FullLengthBattenLength(i);
}

void InsertBattenRecord(int i) {
  int& n = Sail.battenCount;
  if (n >= MaxBattens) return;
  if (n <= 0) {
    n = 0;
    Sail.battens[1] = DefaultBatten();
  } else if (i > n) {
    i = n + 1;
    Sail.battens[i] = Sail.battens[n];
  } else {
    if (i < 1) i = 1;
    // Copies from the top down so that no record is lost. With 3 battens and i = 2, 3 goes to 4
    // and 2 to 3, leaving the new batten 2 equal to batten 3.
    for (int k = n; k >= i; --k)
      Sail.battens[k + 1] = Sail.battens[k];
  }
  ++n;
}

void DeleteBattenRecord(int i) {
  int& n = Sail.battenCount;
  if (i < 1 || i > n) return;
  for (int k = i; k < n; ++k)
    Sail.battens[k] = Sail.battens[k + 1];
  --n;
}

void InstallBattens(int n, bool fullLength) {
  if (n < 1) n = 1;
  if (n > 15) n = 15;
  SplineRec& r = Roach();
  bool flat = true;
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens; ++i)
    if (Sail.battens[i].roach != 0) flat = false;
  // With no roach on any batten, a default curve is laid between the existing end points, so the
  // sampling below has a shape to read.
  if (flat && r.count >= 2) {
    Point2D first = r.points[0], last = r.points[r.count - 1];
    while (r.capacity < 4)
      ExtendSpline(r);
    r.count = 4;
    r.points[0] = first;
    r.points[1] = {0.5, 0.072};
    r.points[2] = {0.75, 0.065};
    r.points[3] = last;
    FitSpline(r);
  }
  double e = Sail.dims[9], j = Sail.dims[7];
  double leech = BattenLeechLength();
  Sail.battenCount = n;
  for (int i = 1; i <= n; ++i) {
    // Three battens land at 0.25, 0.5 and 0.75. A single batten counts as the first and takes the
    // 0.25 length factor.
    double x = double(i) / (n + 1);
    double y = vToCoord(r, x);
    double length;
    if (Sail.sailType == SailTypeJib)
      length = j * 0.08;
    else
      length = e * (i == 1 ? 0.25 : (i == n ? 0.21 : 0.34));
    BattenRec& b = Sail.battens[i];
    b = BattenRec{};
    b.luffPos = b.leechPos = x;
    b.length = length;
    b.roach = leech * y;
    b.angle = 90;
    b.inUse = 1;
    b.posMode = 1;
    b.fullLength = fullLength ? 1 : 0;
    b.hollow = 0;
  }
  BattenToRoachSpline();
  // Full lengths are measured once the roach curve runs through the new battens.
  for (int i = 1; i <= n; ++i)
    FullLengthBattenLength(i);
}

void ChangeRoachReference(bool toBack) {
  SplineRec& r = Roach();
  if (r.count < 2) return;
  Point2D f = r.points[0], l = r.points[r.count - 1];
  double d = Distance2D(f, l);
  if (l.x > 0 && d > 0) {
    double cos = l.x / d, sin = l.y / d;
    if (toBack) sin = -sin;
    for (int k = 1; k < r.count - 1; ++k)
      Rotate2D(r.points[k], cos, sin);
  }
  if (toBack) r.points[r.count - 1] = {1, 0};
  FitSpline(r);
  double length = BattenLeechLength();
  // Puts the interior points back at the batten positions, reading their height from the turned
  // curve; i + 1 < r.count keeps the end point untouched.
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens && i + 1 < r.count; ++i) {
    BattenRec& b = Sail.battens[i];
    double y = vToCoord(r, b.leechPos);
    r.points[i] = {b.leechPos, y};
    b.roach = length * y;
  }
  FitSpline(r);
}

void ScaleBattenLengths(double factor) {
  RoachFromCurveAll();
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens; ++i) {
    BattenRec& b = Sail.battens[i];
    // Zero marks a full-length batten for UpdateFullLengthBattens to measure again.
    b.length = b.fullLength ? 0 : b.length * factor;
  }
}

double RoachSegmentLength(int k) {
  const SplineRec& r = Roach();
  if (k < 1 || k > r.count - 1) return 0;
  return Distance2D(r.points[k - 1], r.points[k]) * BattenLeechLength();
}
