#include "spinnaker/SpinModel.h"

#include <cmath>
#include <cstdint>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"

SpinnakerRecord Spinnaker;
SpinModelState SpinState;
std::string SpinFileName;

double ChordValue(const ChordShape& shape, int index) {
  switch (index) {
  case 0:
    return shape.R2;
  case 1:
    return shape.R3;
  case 2:
    return shape.L1;
  default:
    return shape.L2;
  }
}

namespace {

ChordShape ShapeFromProfiles(const QuadRec (&profiles)[ChordShapeValues], double s) {
  return ChordShape{EvalPureQuad(profiles[0], s), EvalPureQuad(profiles[1], s),
                    EvalPureQuad(profiles[2], s), EvalPureQuad(profiles[3], s)};
}

void ShapeProfiles(QuadRec (&profiles)[ChordShapeValues], const ChordShape& from,
                   const ChordShape& to) {
  for (int i = 0; i < ChordShapeValues; ++i)
    profiles[i] = PureQuad(ChordValue(from, i), ChordValue(to, i));
}

void SetGirthProfiles() {
  SpinnakerRecord& s = Spinnaker;
  s.derived.lowerHalfGirth = s.UseLowerGirth
                                 ? Quad3Point(s.MidGirth / 2, s.LowerGirth / 2, s.FootGirth / 2)
                                 : PureQuad(s.MidGirth / 2, s.FootGirth / 2);
  s.derived.headHalfGirth = QuadToZero(s.MidGirth / 2, SpinState.g1);
}

double LowerHalfGirth(double s) {
  const SpinDerived& d = Spinnaker.derived;
  return Spinnaker.UseLowerGirth ? EvalQuadPoly(d.lowerHalfGirth, s)
                                 : EvalPureQuad(d.lowerHalfGirth, s);
}

// Added to a section's depth, it puts the section's edge on the plan line
// z = x cot(HeadEntry / 2).
double HeadSectionOffset(const TriCircle& tc) {
  const SpinDerived& d = Spinnaker.derived;
  Point2D edge = TriCirclePoint(tc, 1.0);
  return edge.x * d.cosE / d.sinE - edge.y;
}

double HeadHeight(double h) {
  return EvalQuad(Spinnaker.derived.headHeight, h).x;
}

double LowerCentreDepth(double s) {
  SpinnakerRecord& r = Spinnaker;
  return r.footCentre.z - vToCoord(r.LowerCentreShape, s) * r.footCentre.y;
}

double HeadLuffLength() {
  double length = 0;
  Point3D last;
  GetHeadPt(last, 1, 0);
  for (int i = 1; i <= 10; ++i) {
    Point3D p;
    GetHeadPt(p, 1, i / 10.0);
    length += Distance3D(last, p);
    last = p;
  }
  return length;
}

double LowerLuffLength() {
  double length = 0;
  Point3D last;
  GetLowerPt(last, 1, 0);
  for (int i = 1; i <= 10; ++i) {
    Point3D p;
    GetLowerPt(p, 1, i / 10.0);
    length += Distance3D(last, p);
    last = p;
  }
  return length;
}

double HeadLuffError(double H) {
  Spinnaker.headPoint.y = H;
  SetupHeadPart();
  return HeadLuffLength() - Spinnaker.HeadLuff * Spinnaker.Luff;
}

double LowerLuffError(double Hl) {
  Spinnaker.footCentre.y = Hl;
  SetLowerCentre();
  return LowerLuffLength() - (1 - Spinnaker.HeadLuff) * Spinnaker.Luff;
}

// The secant search of one part's height, from the stored height with a step of 1 mm; the
// record is left at the last height tried. A secant with no slope ends the search where it
// is: the residue then says whether the fit failed.
double SecantFit(double start, double tolerance, int maxSteps, double (*error)(double),
                 bool lower) {
  double x = start;
  double e = error(x);
  for (int step = 0; std::fabs(e) > tolerance && step < maxSteps; ++step) {
    double e2 = error(x + 1.0);
    if (e2 - e == 0) {
      error(x);
      break;
    }
    x = x - e * 1.0 / (e2 - e);
    if (lower && x > 0) ShowMsg("2501");
    e = error(x);
  }
  return std::fabs(e);
}

// A residue of no number (a height that made the curves meaningless) is a failure too.
bool FitFailed(double residue) {
  return !(residue <= 1.0);
}

// A section that turns through no angle (the dimensions dialog allows a head entry and head
// rotation that cancel) is the straight line the arcs become as the angle goes to 0: the
// shares of f on the three arcs are those of their angles, and the across is the length.
Point2D StraightSectionPoint(const TriCircle& tc, double f) {
  const double G = tc.r1 / tc.L1;
  const double L3 = 1 - tc.L1 - tc.L2;
  const double D = tc.R2 * tc.R3 * tc.L1 + tc.R3 * tc.L2 + L3 * tc.R2;
  const double c1 = tc.L1 * tc.R2 * tc.R3 / D, c2 = tc.L2 * tc.R3 / D;
  if (f == 2.0) return Point2D{tc.L1 * G, 0};
  if (f == 3.0) return Point2D{(tc.L1 + tc.L2) * G, 0};
  double length;
  if (f <= c1)
    length = tc.L1 * G * f / c1;
  else if (f <= c1 + c2 || L3 == 0)
    length = tc.L1 * G + tc.L2 * G * (f - c1) / c2;
  else
    length = (tc.L1 + tc.L2) * G + L3 * G * (f - c1 - c2) / (1 - c1 - c2);
  return Point2D{length, 0};
}

// x as the file keeps it, a 6-byte real; x itself where none holds it (the reader refuses
// such a spinnaker).
double AsSaved(double x) {
  if (!Real48Holds(x)) return x;
  uint8_t bytes[6];
  DoubleToReal48(x, bytes);
  return Real48ToDouble(bytes);
}

// With the lower girth, the tilt k and slope g1 that the stored heights give, found from
// nothing but the record (none left over from another spinnaker or an earlier fit), so that
// a spinnaker read from its file is set up as it was when it was saved.
void SettleTiltAndSlope() {
  SpinModelState& st = SpinState;
  st.k = 0;
  st.g1 = 0;
  SetupSpinnaker();
  for (int i = 0; i < 100; ++i) {
    const double k = st.k, g1 = st.g1;
    SetupHeadPart();
    SetLowerTilt();
    if (std::fabs(st.k - k) <= 1e-12 * (1 + std::fabs(k)) &&
        std::fabs(st.g1 - g1) <= 1e-12 * (1 + std::fabs(g1)))
      break;
  }
}

// The luff errors of the spinnaker as it stands (with the lower girth, at the tilt and slope
// its heights give); true when both are within the fit's tolerance.
bool LuffsFitAsSaved(double& headError, double& lowerError) {
  SpinnakerRecord& r = Spinnaker;
  if (r.UseLowerGirth) SettleTiltAndSlope();
  lowerError = std::fabs(LowerLuffError(r.footCentre.y));
  headError = std::fabs(HeadLuffError(r.headPoint.y));
  return !FitFailed(lowerError) && !FitFailed(headError);
}

// The passes of a lower-girth fit, from the tilt and slope as they are set up: each
// remembers k and g1, tilts the lower part and fits both luffs, until k and g1 settle (true)
// or 11 passes were made.
bool LowerGirthPasses(double& headError, double& lowerError) {
  SpinModelState& st = SpinState;
  for (int pass = 1; pass <= 11; ++pass) {
    const double k = st.k, g1 = st.g1;
    SetLowerTilt();
    lowerError = FitLowerLuff(1.0);
    headError = FitHeadLuff(1.0);
    if (std::fabs(st.k - k) < 0.001 && std::fabs(st.g1 - g1) < 0.001) return true;
  }
  return false;
}

// Rounds of the fit: one, and another from where it stopped while its passes did not settle
// or its luffs fitted only before the heights were rounded as the file keeps them.
constexpr int FitRounds = 8;

} // namespace

void GetTriCircle(TriCircle& tc, const ChordShape& shape, double A, double G) {
  if (std::fabs(A) > 1000) ShowMsg("1 in GetTriCircle");
  const double R2 = shape.R2, R3 = shape.R3, L1 = shape.L1, L2 = shape.L2;
  tc.R2 = R2;
  tc.R3 = R3;
  tc.L1 = L1;
  tc.L2 = L2;
  tc.A = A;
  tc.r1 = L1 * G;
  tc.r2 = R2 * tc.r1;
  tc.r3 = R3 * tc.r1;
  const double D = R2 * R3 * L1 + R3 * L2 + (1 - L1 - L2) * R2;
  tc.a1 = A * L1 * R2 * R3 / D;
  tc.a2 = L2 * tc.a1 / (L1 * R2);
  tc.sin1 = std::sin(tc.a1);
  tc.cos1 = std::cos(tc.a1);
  tc.sin12 = std::sin(tc.a1 + tc.a2);
  tc.cos12 = std::cos(tc.a1 + tc.a2);
  tc.c2 = Point2D{(tc.r1 - tc.r2) * tc.sin1, (tc.r1 - tc.r2) * tc.cos1};
  tc.c3 = Point2D{tc.c2.x + (tc.r2 - tc.r3) * tc.sin12, tc.c2.y + (tc.r2 - tc.r3) * tc.cos12};
}

Point2D TriCirclePoint(const TriCircle& tc, double f) {
  if (tc.a1 == 0 && tc.L1 > 0) return StraightSectionPoint(tc, f);
  double theta;
  double s, c;
  if (f == 2.0) {
    theta = tc.a1;
    s = tc.sin1;
    c = tc.cos1;
  } else if (f == 3.0) {
    theta = tc.a1 + tc.a2;
    s = tc.sin12;
    c = tc.cos12;
  } else {
    theta = tc.A * f;
    s = std::sin(theta);
    c = std::cos(theta);
  }
  Point2D p;
  if (theta <= tc.a1) {
    p = Point2D{tc.r1 * s, tc.r1 * c};
  } else if (theta <= tc.a1 + tc.a2) {
    p = Point2D{tc.c2.x + tc.r2 * s, tc.c2.y + tc.r2 * c};
  } else {
    p = Point2D{tc.c3.x + tc.r3 * s, tc.c3.y + tc.r3 * c};
  }
  return Point2D{p.x / tc.a1, (p.y - tc.r1) / tc.a1};
}

void GetHeadPt(Point3D& p, double u, double h) {
  const SpinDerived& d = Spinnaker.derived;
  ChordShape shape = ShapeFromProfiles(d.headShape, h);
  double G = EvalQuadPoly(d.headHalfGirth, h);
  TriCircle tc;
  GetTriCircle(tc, shape, d.headTurn, G);
  double off = HeadSectionOffset(tc);
  Point2D section = TriCirclePoint(tc, u);
  p = Point3D{section.x, HeadHeight(h), section.y + off};
}

void GetLowerPt(Point3D& p, double u, double s) {
  const SpinnakerRecord& r = Spinnaker;
  const SpinDerived& d = r.derived;
  ChordShape shape = ShapeFromProfiles(d.lowerShape, s);
  double G = LowerHalfGirth(s);
  double A = EvalControlledQuad(d.lowerTurn, s, r.FootControl, 0.2);
  if (std::fabs(A) > 2000)
    ShowMsg("1 in GetLowerPt " + RealToStr(5, u) + "  ,  " + RealToStr(5, s));
  double rot = s * d.footRotateRate;
  G = G / std::cos(rot);
  const double Hl = r.footCentre.y;
  double zc = LowerCentreDepth(s);
  double yc = s * Hl;
  TriCircle tc;
  GetTriCircle(tc, shape, A, G);
  Point2D section = TriCirclePoint(tc, u);
  // The depth runs along the centre line's normal, turned by the foot rotation.
  double dy = 0.01 * Hl;
  double dz = LowerCentreDepth(s + 0.01) - zc;
  if (r.UseLowerGirth) dz += s * SpinState.k * dy;
  double n = std::sqrt(dy * dy + dz * dz);
  double cosPhi = -dy / n, sinPhi = dz / n;
  double cosT, sinT;
  AddCosSin(cosPhi, sinPhi, std::cos(rot), std::sin(rot), cosT, sinT);
  if (r.UseLowerGirth) zc += SpinState.k * yc;
  p = Point3D{section.x, yc + section.y * sinT, zc + section.y * cosT};
}

void SpinSurfacePoint(Point3D& p, double u, double v) {
  double w = std::fabs(u);
  if (v > 0.5)
    GetHeadPt(p, w, 2 * v - 1);
  else
    GetLowerPt(p, w, 1 - 2 * v);
  if (u < 0) p.x = -p.x;
}

void InterpSpinSurfacePoint(const SurfacePoint& a, const SurfacePoint& b, uint8_t, double t,
                            SurfacePoint& r) {
  double u = a.u + (b.u - a.u) * t;
  double v = a.v + (b.v - a.v) * t;
  r.u = u;
  r.v = v;
  SpinSurfacePoint(r.point, u, v);
}

void GetSpinSurfaceLine(int n, uint8_t mode, bool withLength, double u1, double v1, double u2,
                        double v2, DataPointList& list) {
  if (n > DataPointListSize) ShowMsg("434");
  list.count = 0;
  list.mode = mode;
  SurfacePoint a{u1, v1, 0, {}};
  SurfacePoint b{u2, v2, 0, {}};
  SpinSurfacePoint(a.point, u1, v1);
  AddDataPoint(list, a.point, withLength, u1, v1);
  for (int k = 1; k <= n - 1; ++k) {
    SurfacePoint r;
    InterpSpinSurfacePoint(a, b, mode, static_cast<double>(k) / (n - 1), r);
    AddDataPoint(list, r.point, withLength, r.u, r.v);
  }
  SpinSurfacePoint(b.point, u2, v2);
  AddDataPoint(list, b.point, withLength, u2, v2);
}

SplineRec* SpinFootRoundCurve() {
  return &Spinnaker.FootRound;
}

bool SpinSeamsOnBothSides() {
  return SeamsOnBothSidesOption.get() != 0;
}

double GetSpinGaffCornerV() {
  return 1.0;
}

void SetupHeadSections() {
  SpinnakerRecord& r = Spinnaker;
  SpinDerived& d = r.derived;
  ShapeProfiles(d.headShape, r.midShape, r.headShape);
  SetGirthProfiles();
  double half = r.HeadEntry / 2 * DegreeFactor;
  d.cosE = std::cos(half);
  d.sinE = std::sin(half);
  d.headTurn = (r.HeadEntry + r.HeadRotate) / 2 * DegreeFactor;
  TriCircle tc;
  GetTriCircle(tc, r.midShape, d.headTurn, r.MidGirth / 2);
  r.midCentre = Point3D{0, 0, HeadSectionOffset(tc)};
}

void SetHeadHeightCurve() {
  SpinnakerRecord& r = Spinnaker;
  const double H = r.headPoint.y, Bz = r.midCentre.z;
  r.derived.headHeight = QuadThrough(0, H, Bz, 0, 0, -Bz / (H - r.HeadControl * H), 0);
}

void SetupHeadPart() {
  SpinnakerRecord& r = Spinnaker;
  SpinState.g1 = 0;
  SetHeadHeightCurve();
  if (r.UseLowerGirth) {
    // The half girth changes with height at the same rate on both sides of the mid section.
    Point3D p;
    GetLowerPt(p, 0, 0.01);
    double G1 = LowerHalfGirth(0.01);
    double gy = (G1 - r.MidGirth / 2) / p.y;
    SpinState.g1 = gy * HeadHeight(0.01) / 0.01;
  }
  r.derived.headHalfGirth = QuadToZero(r.MidGirth / 2, SpinState.g1);
}

void SetupLowerSections() {
  SpinnakerRecord& r = Spinnaker;
  SpinDerived& d = r.derived;
  ShapeProfiles(d.lowerShape, r.midShape, r.footShape);
  SetGirthProfiles();
  d.lowerTurn = PureQuad(d.headTurn, r.FootEntry / 2 * DegreeFactor);
  d.footRotateRate = -r.FootRotate * DegreeFactor;
}

void SetLowerCentre() {
  SpinnakerRecord& r = Spinnaker;
  double first = r.LowerCentreShape.count > 0 ? r.LowerCentreShape.points[0].y : 0;
  r.footCentre.z = r.midCentre.z + r.footCentre.y * first;
}

void SetLowerTilt() {
  SpinState.k = 0;
  if (!Spinnaker.UseLowerGirth) return;
  Point3D p0, p1;
  GetHeadPt(p0, 0, 0);
  GetHeadPt(p1, 0, 0.01);
  SpinState.k = (p1.z - p0.z) / (p1.y - p0.y);
}

double FitHeadLuff(double tolerance) {
  SpinState.fits += 'H';
  SetupHeadSections();
  return SecantFit(Spinnaker.headPoint.y, tolerance, 10, HeadLuffError, false);
}

double FitLowerLuff(double tolerance) {
  SpinState.fits += 'L';
  SetupLowerSections();
  return SecantFit(Spinnaker.footCentre.y, tolerance, 5, LowerLuffError, true);
}

void ScaleSpinnaker() {
  SpinnakerRecord& r = Spinnaker;
  SpinModelState& st = SpinState;
  st.fits.clear();
  FitSpline(r.LowerCentreShape);
  double lowerError = 0, headError = 0;
  if (!r.UseLowerGirth) {
    st.k = 0;
    st.g1 = 0;
  }
  // The fit is judged on the spinnaker as a save keeps it and the next open finds it, so
  // that a fitted spinnaker saved and opened again fits as it stands and keeps its heights:
  // the heights as the file holds them and, with the lower girth, the tilt and slope they
  // give. A lower-girth spinnaker that fits so already is left as it is; one whose passes
  // end unsettled is fitted on from where they stopped, as a Rescale would.
  bool fits = r.UseLowerGirth && LuffsFitAsSaved(headError, lowerError);
  bool again = !fits;
  for (int round = 0; round < FitRounds && again; ++round) {
    bool settled = true;
    if (r.UseLowerGirth) {
      settled = LowerGirthPasses(headError, lowerError);
    } else {
      headError = FitHeadLuff(1.0);
      lowerError = FitLowerLuff(1.0);
    }
    const bool fitted = !FitFailed(headError) && !FitFailed(lowerError);
    r.headPoint.y = AsSaved(r.headPoint.y);
    r.footCentre.y = AsSaved(r.footCentre.y);
    fits = LuffsFitAsSaved(headError, lowerError);
    again = !fits && (fitted || !settled);
  }
  st.headError = headError;
  st.lowerError = lowerError;
  st.rescaleNeeded = false;
  if (FitFailed(lowerError)) {
    ShowMsg("failed to scale the lower luff");
    st.rescaleNeeded = true;
  }
  if (FitFailed(headError)) {
    ShowMsg("failed to scale the head luff");
    st.rescaleNeeded = true;
  }
  st.headAngle = HeadAngle();
  st.centreLineLength = CentreLineLength();
  st.lengthOffset = 0;
}

void SetupSpinnaker() {
  SetupHeadSections();
  SetHeadHeightCurve();
  SetupLowerSections();
  SetLowerCentre();
  SetupHeadPart();
  SetLowerTilt();
}

double HeadAngle() {
  Point3D T, Q;
  GetHeadPt(T, 0, 1);
  GetHeadPt(Q, 0, 0.95);
  double sum = 0;
  for (int i = 1; i <= 5; ++i) {
    Point3D P;
    GetHeadPt(P, i / 5.0, 0.95);
    sum += AngleBetween3D(T, Q, P);
    Q = P;
  }
  return 2 * sum;
}

double CentreLineLength() {
  DataPointList list;
  GetSpinSurfaceLine(20, 1, true, 0, 0, 0, 1, list);
  return list.points[list.count - 1].length;
}

void NewSpinnaker() {
  SpinFileName = FolderOfFile(SpinFileName) + "untitled.spn";
  SpinState.docStatus.untitled = 1;
  SpinState.docStatus.modified = 1;
  KillSpinSplines();
  SpinnakerRecord& r = Spinnaker;
  r.Luff = 9000;
  r.MidGirth = 6000;
  r.HeadLuff = 0.55;
  r.FootRotate = 5;
  r.HeadEntry = 120;
  r.FootGirth = r.MidGirth;
  r.FootEntry = 160;
  r.headShape = ChordShape{0.2, 0.2, 0.5, 0.5};
  r.midShape = ChordShape{0.5, 0.5, 0.5, 0.5};
  r.footShape = ChordShape{0.7, 0.5, 0.5, 0.5};
  r.HeadControl = 0.55;
  r.FootControl = 0.5;
  NewSpline(3, 3, r.LowerCentreShape, 0.25);
  r.LowerCentreShape.points[1].y = 0.18333333333333332;
  r.LowerCentreShape.points[2].y = 0;
  NewSpline(2, 2, r.FootRound, 0);
  r.headPoint = Point3D{0, r.Luff / 2, 0};
  r.midCentre = Point3D{0, 0, r.Luff / 2};
  r.footCentre = Point3D{0, -r.Luff / 2, 3 * r.Luff / 8};
  for (auto& view : r.graphViews) {
    view[0] = 0;
    view[1] = 1;
    view[2] = 1;
  }
  for (int32_t& position : r.viewRotation)
    position = 0;
  r.HeadRotate = 10;
  r.UseLowerGirth = 0;
  r.LowerGirth = r.MidGirth;
  r.ChordSectors = 1;
  r.girthMode = 1;
  r.girthLuffPos = 0.5;
  r.girthLeechPos = 0.5;
  r.comment.clear();
}

void PrepareSpinSplines() {
  SpinState.headAngle = 0;
  SpinState.centreLineLength = 0;
  SpinState.lengthOffset = 0;
  for (SplineRec* c : {&Spinnaker.LowerCentreShape, &Spinnaker.FootRound}) {
    c->endFlag = 1;
    FitSpline(*c);
  }
}

void KillSpinSplines() {
  KillSpline(Spinnaker.LowerCentreShape);
  KillSpline(Spinnaker.FootRound);
}

void ResetSpinnaker() {
  SpinState.headAngle = 0;
  SpinState.centreLineLength = 0;
  SpinState.lengthOffset = 0;
  SpinState.g1 = 0;
  SpinState.k = 0;
  KillSpinSplines();
  Spinnaker.LowerCentreShape = SplineRec{};
  Spinnaker.FootRound = SplineRec{};
  ClearDocStatus(SpinState.docStatus);
  SpinState.rescaleNeeded = true;
}

void RestoreSpinnaker(const SpinnakerRecord& snapshot) {
  SplineRec lower = Spinnaker.LowerCentreShape, foot = Spinnaker.FootRound;
  Spinnaker = snapshot;
  Spinnaker.LowerCentreShape = lower;
  Spinnaker.FootRound = foot;
}
