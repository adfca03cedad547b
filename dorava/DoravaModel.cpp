#include "dorava/DoravaModel.h"

#include <cmath>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefFiles.h"
#include "core/Spline.h"

DoravaRecord Dorava;
DocStatus DoravaStatus;

std::string DoravaFileName() {
  return DocPathSlot(DoravaPathKind).get();
}

void SetDoravaFileName(const std::string& path) {
  DocPathSlot(DoravaPathKind).set(path.substr(0, 255));
}

namespace {

Point3D Midpoint(const Point3D& a, const Point3D& b) {
  return Interpolate3D(a, b, 0.5);
}

// The point on the bisector of the angle at B between its neighbours A and C.
Point3D BisectorTarget(const Point3D& A, const Point3D& B, const Point3D& C) {
  const double dA = Distance3D(A, B);
  const double dC = Distance3D(C, B);
  if (dA < dC) return Midpoint(A, Interpolate3D(B, C, dA / dC));
  // Both neighbours on the corner itself: there is no angle, and the corner is its own
  // target rather than a point of no number.
  if (dA <= 0) return B;
  return Midpoint(C, Interpolate3D(B, A, dC / dA));
}

// Corner i moves the share f of its link from its pole top towards T; a target within the
// link of the pole top leaves the corner and keeps the pass from ending.
void PullCornerToLink(DoravaRecord& R, int i, const Point3D& T, double f, double& moved) {
  const Point3D& top = R.PoleTops[i];
  const double d = Distance3D(T, top);
  if (d > R.poles[i].Link) {
    const Point3D N = Interpolate3D(top, T, R.poles[i].Link * f / d);
    moved += Distance3D(N, R.Corners[i]);
    R.Corners[i] = N;
  } else {
    moved = 1000;
  }
}

} // namespace

void GetShape(Point3D& p, double u, double v) {
  Point2D st;
  if (Dorava.ShapeKind == DoravaGore)
    st = DoravaParams(u, v);
  else if (Dorava.ShapeKind == DoravaHypar)
    st = HyparParams(u, v);
  else
    ShowMsg("1 in GetShape");
  lowLevelGetShape(p, st.x, st.y);
}

void lowLevelGetShape(Point3D& p, double s, double t) {
  if (Dorava.ShapeKind == DoravaGore)
    DoravaPoint(Dorava, p, s, t);
  else if (Dorava.ShapeKind == DoravaHypar)
    HyparPoint(Dorava, p, s, t);
  else
    ShowMsg("1 in lowLevel GetShape");
}

void SetupShape(DoravaRecord& R) {
  if (R.ShapeKind == DoravaGore)
    SetupDorava(R);
  else
    SetupHypar(R);
}

void RotateYZ(Point3D& p, double c, double s) {
  const double y = p.y * c - p.z * s;
  const double z = p.y * s + p.z * c;
  p.y = y;
  p.z = z;
}

Point2D DoravaParams(double u, double v) {
  const double cx = u * (1 - v) / 2;
  const double t = v + cx;
  double s = 0;
  if (t > 0.9999)
    s = 0;
  else if (t > 0.5)
    s = cx / (1 - t);
  else if (std::fabs(t) > 1e-5)
    s = cx / t;
  return {s, t};
}

void DoravaPoint(const DoravaRecord& R, Point3D& p, double s, double t) {
  double y, zL;
  Point3D M;
  if (t < 0.5) {
    const double w = 1 - 2 * t;
    y = w * R.TackPoint.y;
    zL = EvalPureQuad(R.TackProfile, w);
    M = Interpolate3D(R.TackPoint, R.ApexPoint, 2 * t);
  } else {
    const double w = 2 * t - 1;
    y = w * R.HeadPoint.y;
    zL = EvalPureQuad(R.HeadProfile, w);
    M = Interpolate3D(R.ApexPoint, R.HeadPoint, w);
  }
  // The section from the luff's point at s = 0 to the edge's point M at s = 1, the shape
  // of the one section curve scaled to fit between them.
  const Point2D section = EvalQuad(R.SectionCurve, s);
  const double f = std::fabs(R.SagHeight) < 1e-7 ? 0 : (zL - M.z) / R.SagHeight;
  p = {section.x * M.x / R.ApexPoint.x, y, f * section.y + M.z};
  RotateYZ(p, R.LevelCos, -R.LevelSin);
}

void LevelDoravaCorners(DoravaRecord& R) {
  const double d = Distance3D(R.HeadPoint, R.TackPoint);
  R.LevelCos = (R.HeadPoint.y - R.TackPoint.y) / d;
  R.LevelSin = -(R.HeadPoint.z - R.TackPoint.z) / d;
  RotateYZ(R.TackPoint, R.LevelCos, R.LevelSin);
  RotateYZ(R.HeadPoint, R.LevelCos, R.LevelSin);
}

void SetupDorava(DoravaRecord& R) {
  const double theta = (R.LegAngle - 90) * DegreeFactor;
  const double c = std::cos(theta) * R.LowApex;
  const double h = c / std::sqrt(2.0);
  // The straight edges meet at right angles in plan at the apex, each c long in plan and
  // as long as its apex length in 3-D; the low edge rises at the leg angle less 90.
  R.TackPoint = {0, -h, std::sin(theta) * R.LowApex};
  R.HeadPoint = {0, h, std::sqrt(R.HighApex * R.HighApex - c * c)};
  R.ApexPoint = {h, 0, 0};
  LevelDoravaCorners(R);
  R.SagHeight = R.Height * R.TackPoint.z;
  // Slopes this close are the straight case, as the dorava always took them.
  R.SectionCurve =
      QuadThrough(0, R.ApexPoint.x, R.SagHeight, 0, 0, -R.TackPoint.z / R.ApexPoint.x, 1e-7);
  R.TackProfile = PureQuad(R.SagHeight, R.TackPoint.z);
  R.HeadProfile = PureQuad(R.SagHeight, R.HeadPoint.z);
}

Point2D HyparParams(double u, double v) {
  if (v > 0.5) {
    const double w = 2 * v - 1;
    return {u * (1 - w), u + (1 - u) * w};
  }
  const double w = 1 - 2 * v;
  return {u + (1 - u) * w, u * (1 - w)};
}

void HyparPoint(const DoravaRecord& R, Point3D& p, double s, double t) {
  const Point3D& c1 = R.Corners[0];
  const Point3D& c2 = R.Corners[1];
  const Point3D& c3 = R.Corners[2];
  const Point3D& c4 = R.Corners[3];
  // The middle control point is the midpoint of corners 4 and 2, not the mean of all four:
  // the hypar's surface diagonal 1-3 then bows as the designs always did.
  const Point3D net[3][3] = {{c1, Midpoint(c1, c4), c4},
                             {Midpoint(c1, c2), Midpoint(c4, c2), Midpoint(c4, c3)},
                             {c2, Midpoint(c2, c3), c3}};
  // The basis routine works in room for its whole knot recursion: five values for three.
  double a[5], b[5];
  GetBasis(3, s, a);
  GetBasis(3, t, b);
  p = {};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const double w = b[j] * a[i];
      p.x += w * net[j][i].x;
      p.y += w * net[j][i].y;
      p.z += w * net[j][i].z;
    }
}

bool RelaxHyparCorners(DoravaRecord& R) {
  for (int i = 0; i < HyparPoleCount; ++i)
    R.Corners[i] = R.PoleTops[i];
  Point3D* c = R.Corners;
  int n = 0;
  for (int k = 1; k <= 10; ++k) {
    const double f = k / 10.0;
    n = 0;
    double moved = 0;
    do {
      ++n;
      moved = 0;
      // Each target from the corners as they stand, a corner moved earlier in the pass at
      // its new place.
      PullCornerToLink(R, 0, BisectorTarget(c[1], c[0], c[3]), f, moved);
      PullCornerToLink(R, 2, BisectorTarget(c[1], c[2], c[3]), f, moved);
      PullCornerToLink(R, 1, BisectorTarget(c[0], c[1], c[2]), f, moved);
      PullCornerToLink(R, 3, BisectorTarget(c[0], c[3], c[2]), f, moved);
    } while (!(moved < 0.01 || n > 50));
  }
  if (n > 50) {
    for (int i = 0; i < HyparPoleCount; ++i)
      R.Corners[i] = R.PoleTops[i];
    return false;
  }
  return true;
}

bool SetupHypar(DoravaRecord& R) {
  const Point2D plan[HyparPoleCount] = {{0, 0}, R.Pole2, R.Pole3, R.Pole4};
  for (int i = 0; i < HyparPoleCount; ++i)
    R.PoleTops[i] = {plan[i].x, plan[i].y, R.poles[i].TopHeight};
  R.LevelCos = 1;
  R.LevelSin = 0;
  return RelaxHyparCorners(R);
}

bool FitHypar(DoravaRecord& R, bool fromLengths) {
  if (R.ShapeKind == DoravaGore) return true;
  const double h1 = R.poles[0].TopHeight, h2 = R.poles[1].TopHeight;
  const double h3 = R.poles[2].TopHeight, h4 = R.poles[3].TopHeight;
  if (!fromLengths) {
    R.Diagonal = Length3D({R.Pole3.x, R.Pole3.y, h3 - h1});
    R.poles[0].SideLength = Length3D({R.Pole2.x, R.Pole2.y, h2 - h1});
    R.poles[1].SideLength = Length3D({R.Pole3.x - R.Pole2.x, R.Pole3.y - R.Pole2.y, h3 - h2});
    R.poles[2].SideLength = Length3D({R.Pole3.x - R.Pole4.x, R.Pole3.y - R.Pole4.y, h4 - h3});
    R.poles[3].SideLength = Length3D({R.Pole4.x, R.Pole4.y, h1 - h4});
    return RelaxHyparCorners(R);
  }
  const double d2 = R.Diagonal * R.Diagonal - (h3 - h1) * (h3 - h1);
  if (d2 <= 0) return false;
  const double d = std::sqrt(d2);
  auto plan2 = [](double length, double dh) { return length * length - dh * dh; };
  const double e12 = plan2(R.poles[0].SideLength, h2 - h1);
  const double e23 = plan2(R.poles[1].SideLength, h2 - h3);
  const double e34 = plan2(R.poles[2].SideLength, h4 - h3);
  const double e41 = plan2(R.poles[3].SideLength, h4 - h1);
  if (e12 <= 0 || e23 <= 0 || e34 <= 0 || e41 <= 0) return false;
  const double x2 = (d2 + e12 - e23) / (2 * d);
  const double y2sq = e12 - x2 * x2;
  if (y2sq < 0) return false;
  const double x4 = (d2 + e41 - e34) / (2 * d);
  const double y4sq = e41 - x4 * x4;
  if (y4sq <= 0) return false;
  R.Pole3 = {d, 0};
  R.Pole2 = {x2, std::sqrt(y2sq)};
  R.Pole4 = {x4, -std::sqrt(y4sq)};
  return RelaxHyparCorners(R);
}

void NewDefaultDorava() {
  SetDoravaFileName(FolderOfFile(DoravaFileName()) + "untitled.pgd");
  DoravaStatus.modified = 1;
  DoravaStatus.untitled = 1;
  Dorava = DoravaRecord{};
  // The design starts as a hypar with its plan placed from the lengths; its pole tops and
  // corners stay those of the first plan until the caller's next SetupShape.
  Dorava.ShapeKind = DoravaHypar;
  SetupShape(Dorava);
  FitHypar(Dorava, true);
}

void SetPoleDefaults(int i, double topHeight, double sideLength, double sideHollow, double link) {
  Dorava.poles[i - 1] = {topHeight, sideLength, sideHollow, link};
}

void ClosedFormModel::Interp(const SurfacePoint& a, const SurfacePoint& b, uint8_t, double t,
                             SurfacePoint& r) {
  // Read before r is written: r may be a or b.
  const double u = a.u + t * (b.u - a.u);
  const double v = a.v + t * (b.v - a.v);
  r.u = u;
  r.v = v;
  point_(r.point, u, v);
}

void ClosedFormModel::Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB,
                           double vB, DataPointList& list) {
  SurfaceLineOf(*this, n, mode, withLength, uA, vA, uB, vB, list);
}

void SurfaceLineOf(DesignModel& model, int n, uint8_t mode, bool withLength, double uStart,
                   double vStart, double uEnd, double vEnd, DataPointList& C) {
  SurfacePoint S{uStart, vStart, 0, {}};
  SurfacePoint E{uEnd, vEnd, 0, {}};
  model.Point(S.point, uStart, vStart);
  model.Point(E.point, uEnd, vEnd);
  if (n > DataPointListSize) ShowMsg("434");
  C.count = 0;
  C.mode = mode;
  AddDataPoint(C, S.point, withLength, uStart, vStart);
  for (int i = 2; i <= n; ++i) {
    SurfacePoint R;
    model.Interp(S, E, 1, static_cast<double>(i - 1) / (n - 1), R);
    AddDataPoint(C, R.point, withLength, R.u, R.v);
  }
  AddDataPoint(C, E.point, withLength, uEnd, vEnd);
}

void GetDoravaGirthArray(int n, uint8_t mode, bool withLength, double uStart, double vStart,
                         double uEnd, double vEnd, DataPointList& C) {
  SurfaceLineOf(CurrentDesignModel(), n, mode, withLength, uStart, vStart, uEnd, vEnd, C);
}

SplineRec* DoravaFootRoundCurve() {
  return nullptr;
}

bool DoravaHasBattens() {
  return false;
}

DesignModel& DoravaDesignModel() {
  // No code of the dorava program asks for seams on both sides; a sail's answer, false, is
  // the one given.
  static ClosedFormModel dorava(GetShape);
  return dorava;
}

bool InDialogRange(double x, double lo, double hi) {
  const double tol = 1e-9 * std::fmax(1.0, std::fmax(std::fabs(lo), std::fabs(hi)));
  return x >= lo - tol && x <= hi + tol;
}

bool DoravaLegAngleAllowed(double legAngle) {
  return InDialogRange(legAngle, 91, 189) && std::fabs(legAngle - 180) > 1e-6;
}

bool DoravaValuesAllowed(const DoravaRecord& R) {
  if (R.ShapeKind != DoravaGore && R.ShapeKind != DoravaHypar) return false;
  if (!InDialogRange(R.HighApex, 1, 100000) || !InDialogRange(R.LowApex, 1, 100000)) return false;
  // The dorava dialog's rule: the high edge is never the shorter, which keeps the head's
  // height a real root.
  if (R.LowApex > R.HighApex) return false;
  if (!DoravaLegAngleAllowed(R.LegAngle) || !InDialogRange(R.Height, 0.01, 1)) return false;
  if (!InDialogRange(R.Pole2.x, 0, 100000) || !InDialogRange(R.Pole2.y, 1, 100000)) return false;
  if (!InDialogRange(R.Pole3.x, 0, 100000) || !InDialogRange(R.Pole3.y, 0, 0)) return false;
  if (!InDialogRange(R.Pole4.x, 0, 100000) || !InDialogRange(R.Pole4.y, -100000, -1)) return false;
  if (!InDialogRange(R.Diagonal, 1, 1000000)) return false;
  for (const PoleRec& p : R.poles)
    if (!InDialogRange(p.TopHeight, 0, 1000000) || !InDialogRange(p.SideLength, 1, 1000000) ||
        !InDialogRange(p.SideHollow, 0, 1) || !InDialogRange(p.Link, 0, 1000000))
      return false;
  return true;
}
