/*
 * Turns the global Sail record, its corner points and fitted curves, into points on the sail
 * surface, with u running from luff to leech and v from foot to head. A point is made in steps:
 * GetSectionShape reads the curves at v, the edges are placed, depth and twist follow from them,
 * ProfileAt gives chord fraction and depth at u, and PointAtChord puts the result in space. The
 * edge normals, the twist scale and the curve fits are stored in Sail and must be current before a
 * point is asked for; PrepareSailModel brings them up to date in the needed order. The inverse
 * routines, which go from a position back to u or v, mostly use Newton steps with a limit of ten.
 */
#include "sail/SailModel.h"

#include <cctype>
#include <cmath>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "platform/ui/Ui.h"

SailRec Sail;
std::string SailFileName;

namespace {

double Curve(int slot, double x) {
  return vToCoord(Sail.curves[slot], x);
}

// Moves the last point without fitting the curve, so FitSpline has to follow before the curve is
// read. An empty curve is left alone.
void SetLastPoint(SplineRec& rec, double x, double y) {
  if (rec.count < 1) return;
  rec.points[rec.count - 1] = {x, y};
}

// Keeps the direction and sets the length: {3, 4} scaled to 10 gives {6, 8}. A zero vector has no
// direction and comes back as zero, whatever length was asked for.
Point2D ScaledTo(Point2D d, double length) {
  double l = Length2D(d);
  if (l > 0) Scale2D(d, length / l);
  return d;
}

Point2D Flat(const Point3D& p) {
  return {p.x, p.y};
}

// Forward and aft coefficients of the two-parabola profile from the depth halfway to the
// point of maximum depth.
void ParabolaPair(double f, double& p, double& q) {
  // Chosen so that p + q = 1 and the chord share p t^2 + q t is 0.5 at t = sqrt(1 - f), where the
  // plain profile 1 - t^2 has depth f. For f = 0.75, a is 0.25 and its root 0.5, so q = 0.25 /
  // 0.25 = 1 and p = 0.
  double a = 1 - f;
  q = (0.5 - a) / (std::sqrt(a) - a);
  p = 1 - q;
}

double ClipIntermediateDepth(double f) {
  // These limits keep q above 0 and just under 2 (about 1.998 at 0.914). Within that range the
  // chord share rises steadily with t, which the inversion in UFromChordFraction depends on.
  // Clipping is noted in depthLimitHit, which this function does not clear.
  if (f < 0.51 || f > 0.914) {
    Sail.depthLimitHit = 1;
    return f < 0.51 ? 0.51 : 0.914;
  }
  return f;
}

// Chord fraction and depth (as a fraction of the section depth) at u.
void ProfileAt(const SailSection& s, double u, double& c, double& w) {
  // b runs from 0 at either edge to 1 in the middle, so both halves use the same basis, the aft
  // one mirrored. basis[0] is missing from the sums because the control value at the edge is zero
  // in both chord and depth.
  if (s.bspline && u >= 0 && u <= 1) {
    bool forward = u < 0.5;
    double b = forward ? 2 * u : 2 * (1 - u);
    double basis[8] = {};
    lowLevelGetBasis(4, 4, s.knots, b * s.knots[7], basis);
    if (forward) {
      c = s.depthPos * (basis[1] * s.k1 + basis[2] * (1 - s.topLeft) + basis[3]);
      w = basis[1] * s.forwardDepth + basis[2] + basis[3];
    } else {
      c = 1 - (1 - s.depthPos) * (basis[1] * s.k2 + basis[2] * (1 - s.topRight) + basis[3]);
      w = basis[1] * s.aftDepth + basis[2] + basis[3];
    }
    return;
  }
  if (s.bspline) {
    // Beyond the luff or the leech the chord fraction is u itself.
    bool forward = u < 0.5;
    double b = forward ? 2 * u : 2 * (1 - u);
    double basis[8] = {};
    lowLevelGetBasis(4, 4, s.knots, b * s.knots[7], basis);
    c = u;
    w = basis[1] * (forward ? s.forwardDepth : s.aftDepth) + basis[2] + basis[3];
    return;
  }
  // Here a is 1 at the edges and 0 at u = 0.5. As p + q = 1, c is 0 at the luff, depthPos in the
  // middle and 1 at the leech, while w goes 0, 1, 0. With depthPos 0.4, p1 = 0, q1 = 1 and k1 = 0,
  // u = 0.25 gives a = 0.5, c = 0.2 and w = 0.75.
  double a, b, k;
  if (u < 0.5) {
    a = 1 - 2 * u;
    b = a * (a * s.p1 + s.q1);
    c = (1 - b) * s.depthPos;
    k = s.k1 - 1;
  } else {
    a = 2 * u - 1;
    b = a * (a * s.p2 + s.q2);
    c = s.depthPos + (1 - s.depthPos) * b;
    k = s.k2 - 1;
  }
  w = 1 + k * a * a - (k + 1) * a * a * a;
}

// p t^2 + q t = r for the root that the profile takes.
double SolveProfileQuadratic(double p, double q, double r) {
  if (q < 0) ShowMsg("error 1");
  // p is exactly 0 for an intermediate depth of 0.75, where the root formula would divide zero by
  // zero; the equation is then linear.
  if (p == 0) return q != 0 ? r / q : 0;
  return (std::sqrt((q / 2) * (q / 2) + p * r) - q / 2) / p;
}

// The point of chord fraction c and depth z on the section, twisted and with its gaff round.
void PointAtChord(const SailSection& s, Point3D& p, double c, double z) {
  // The twist turns the point about the luff in the x-z plane, so the height y stays the same. z
  // must already be a length, not a depth ratio.
  double x = s.luff.x + c * (s.leech.x - s.luff.x);
  double y = s.luff.y + c * (s.leech.y - s.luff.y);
  double dx = x - s.luff.x;
  p.x = s.luff.x + dx * s.cosTwist - z * s.sinTwist;
  p.z = s.luff.z + z * s.cosTwist + dx * s.sinTwist;
  p.y = y;
  if (Sail.sailType == SailTypeGaff && !Sail.modeFlag) {
    // The gaff round shifts the point at right angles to the chord. Its share grows with v, so the
    // foot does not move and the head takes the full curve.
    double g = s.v * Curve(SlotGaffRound, c);
    p.x += g * -(s.leech.y - s.luff.y);
    p.y += g * (s.leech.x - s.luff.x);
  }
}

Point3D LuffPointOfShape(const SailSection& shape, double v);

// The section's edges at v, its shape and depth position already set.
void SectionEdges(SailSection& s, double v) {
  s.luff = LuffPointOfShape(s, v);
  s.centre = s.luff;
  s.leech = GetLeechPoint(v);
}

// The roach end on the line from A to B for the point D: the leech reference line reaches D
// at parameter s with that offset.
void SetRoachEnd(const Point2D& a, const Point2D& b, const Point2D& d, int mode) {
  SplineRec& roach = Sail.curves[SlotRoach];
  Point2D ab = Subtract2D(a, b);
  double l2 = Dot2D(ab, ab);
  // The parameter of the foot of the perpendicular from D on the line. If the line has no length
  // or ParamInRange refuses the parameter, the roach ends at (1, 0), meaning no offset.
  double s = l2 > 0 ? Dot2D(Subtract2D(a, d), ab) / l2 : 0;
  if (l2 <= 0 || !ParamInRange(mode, s)) {
    SetLastPoint(roach, 1, 0);
    return;
  }
  Point2D foot = Interpolate2D(a, b, s);
  // The offset is stored as a fraction of the line's length, because GetLeechPoint multiplies it
  // by a normal of that length. An offset of 200 on a line of 10000 is stored as 0.02.
  SetLastPoint(roach, s, Distance2D(foot, d) / std::sqrt(l2));
}

void ReestablishGaff(double length) {
  Point2D d = Subtract2D(Sail.headPoint, Sail.peakPoint);
  // The gaff keeps its direction and takes the new length. If head and peak coincide there is no
  // direction to keep, so it points straight up. The roach end is reset here, and the caller fits
  // that curve.
  if (Length2D(d) < 1e-6) d = {0, 1};
  Sail.peakPoint = Add2D(Sail.headPoint, ScaledTo(d, length));
  Sail.headboardBackPoint = Sail.peakPoint;
  SetLastPoint(Sail.curves[SlotRoach], 1, 0);
}

} // namespace

// Turning {0, 1} by 90 degrees gives {1, 0}: from up the luff to aft.
Point2D TurnedClockwise(const Point2D& d, double degrees) {
  double a = degrees * M_PI / 180;
  return {d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a)};
}

// The extension of SailFileName decides the sail type, in upper or lower case. A dot before the
// last slash belongs to a folder and is ignored. An unknown extension is reported and leaves the
// type as it was.
void ExtensionToSailType() {
  size_t dot = SailFileName.rfind('.');
  size_t slash = SailFileName.rfind('/');
  std::string ext;
  // Four characters are the dot and three letters; longer extensions are cut to that.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    ext = SailFileName.substr(dot, 4);
  for (char& ch : ext)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (ext == ".JIB")
    Sail.sailType = SailTypeJib;
  else if (ext == ".MAN")
    Sail.sailType = SailTypeMain;
  else if (ext == ".GEN")
    Sail.sailType = SailTypeGennaker;
  else if (ext == ".GAF")
    Sail.sailType = SailTypeGaff;
  else
    ShowMsg("1 in Extension To SailType");
}

// The records are overwritten without KillSpline, so curves that still own points must go through
// FreeSailCurves first.
void InitSailCurves() {
  for (SplineRec& c : Sail.curves)
    c = SplineRec{};
  ClearDocStatus(Sail.docStatus);
  Sail.needsRecalc = 1;
}

void FreeSailCurves() {
  for (SplineRec& c : Sail.curves)
    KillSpline(c);
}

void NewDefaultSail() {
  // The name has to be set before ExtensionToSailType, which reads the type from it.
  SailFileName = FolderOfFile(SailFileName) + "untitled.JIB";
  Sail.docStatus.untitled = 1;
  Sail.docStatus.modified = 1;
  ExtensionToSailType();
  bool gaff = Sail.sailType == SailTypeGaff;
  double i = 10000, j = 2500;
  // The luff is the slanted side of a triangle with height i and base j: about 10308 for 10000 and
  // 2500.
  Sail.luffLength = std::sqrt(i * i + j * j);
  Sail.luffFactor = 1.0;
  Sail.enteredLuff = Sail.luffLength;
  double* d = Sail.dims;
  d[0] = 4000;
  d[1] = 4000;
  d[2] = 10500;
  d[3] = 0;
  d[4] = gaff ? 3000 : 200;
  d[5] = Sail.luffLength;
  d[6] = i;
  d[7] = j;
  d[8] = 0;
  d[9] = 4000;
  d[10] = 1.0;
  for (int k = 11; k <= 14; ++k)
    d[k] = 1.0;
  Sail.shelfFoot = 0;
  Sail.modeFlag = 0;
  Sail.clewUpMode = gaff ? 0 : 1;
  Sail.roachFromBackOfHead = 0;
  for (int32_t& p : Sail.viewPositions)
    p = 0;
  Sail.imsGirthMode = 0;
  Sail.girthPositions[0] = {0.25, 0.25};
  Sail.girthPositions[1] = {0.5, 0.5};
  Sail.girthPositions[2] = {0.75, 0.75};
  for (uint8_t& g : Sail.girthEnabled)
    g = 0;
  Sail.gaffAngleMode = 0;
  Sail.gaffAngle = 90;
  Sail.footAngleMode = 0;
  Sail.footAngle = 90;
  Sail.backstayFromHead = 0;
  Sail.backstayFromClew = 0;
  Sail.topHollow = 0;
  Sail.sheetingAngle = 0;
  Sail.comment.clear();
  Sail.smoothRoach = 0;
  Sail.girthRuleOff = 0;
  Sail.bsplineChords = 0;
  Sail.headboardWidth = 50;
  Sail.headAngle = 90;
  Sail.headPoint = {0, Sail.luffLength};
  Sail.peakPoint = {d[4], Sail.luffLength};
  Sail.headboardBackPoint = Sail.peakPoint;
  Sail.clewPoint = {d[0], 0};
  // Rows match the curves by position, so a change in the order of the slots needs the same change
  // here. Each row gives the number of points and the constant height of the new curve.
  struct NewCurve {
    int points;
    double value;
  } const table[MouldCurveCount] = {{2, 0.1}, {2, 0.4}, {2, 0},   {2, 0},   {5, 0}, {5, 0},
                                    {5, 0},   {5, 0},   {2, 0.8}, {2, 0.8}, {2, 0}, {2, 0},
                                    {2, 0},   {2, 0},   {2, 0.5}, {2, 0.5}, {2, 0}};
  for (int k = 0; k < MouldCurveCount; ++k) {
    NewSpline(table[k].points, table[k].points, Sail.curves[k], table[k].value);
    FitSpline(Sail.curves[k]);
  }
  for (Point3D& t : Sail.reservedTriples)
    t = {0, 1, 1};
  Sail.battenCount = 0;
  Sail.needsRecalc = 1;
}

// Starts from the sail now in memory: most dimensions and curves stay, while the name, the type
// and the corner angles are reset. An answer other than Yes chooses the parabola profile; it does
// not cancel, and the result is true either way.
bool NewSail(const std::string& ext) {
  std::string e = ext.substr(0, 4);
  platform::ScreenPoint mouse = platform::MousePos();
  bool yes =
      MessageBoxAt("use B-Spline chords?", false, true, 7, mouse.y, mouse.x) == platform::mrYes;
  uint8_t chords = yes ? 1 : 0;
  if (chords != Sail.bsplineChords) {
    // The two curves have a different use in each chord mode: control positions for B-splines,
    // extra depth for parabolas. Their old heights are therefore replaced by 0.25 when the mode
    // changes.
    for (int slot : {SlotForwardDepthPos, SlotAftDepthPos}) {
      SplineRec& c = Sail.curves[slot];
      for (int32_t k = 0; k < c.count; ++k)
        c.points[k].y = 0.25;
    }
  }
  bool changed = chords != Sail.bsplineChords;
  Sail.bsplineChords = chords;
  if (changed)
    for (int slot : {SlotForwardDepthPos, SlotTopLeft, SlotForwardDepth, SlotAftDepthPos,
                     SlotTopRight, SlotAftDepth})
      FitSpline(Sail.curves[slot]);
  SailFileName = FolderOfFile(SailFileName) + "untitled" + e;
  Sail.docStatus.untitled = 1;
  Sail.docStatus.modified = 1;
  Sail.needsRecalc = 1;
  ExtensionToSailType();
  Sail.gaffAngleMode = 0;
  Sail.gaffAngle = 90;
  Sail.footAngleMode = 0;
  Sail.footAngle = 90;
  if (Sail.sailType == SailTypeJib || Sail.sailType == SailTypeGennaker) {
    // For these types dims[6] and dims[7] are the height and base from which the luff length
    // follows, as in NewDefaultSail.
    Sail.luffLength = std::hypot(Sail.dims[6], Sail.dims[7]);
  } else {
    Sail.luffFactor = 1.0;
    Sail.modeFlag = 0;
    if (Sail.sailType == SailTypeGaff) {
      Sail.clewUpMode = 0;
      SetLastPoint(Sail.curves[SlotRoach], 1, 0);
      FitSpline(Sail.curves[SlotRoach]);
    }
  }
  UpdateEdgeNormals();
  return true;
}

// Must run after a sail is loaded. The order matters: the type comes first because later steps
// branch on it, and the curves, twist scale and normals must be ready before BuildHeadAndPeak,
// which takes a point from the surface.
void PrepareSailModel() {
  ExtensionToSailType();
  // Set before the loop, so that the depth curve is fitted with the current shelf setting.
  Sail.curves[SlotDepth].shelfFlag = Sail.shelfFoot;
  for (SplineRec& c : Sail.curves) {
    c.endFlag = 0;
    FitSpline(c);
  }
  Point2D g = Sail.girthPositions[0];
  // A first position at the origin stands for positions never set, and all three are then
  // replaced, whatever the other two hold.
  if (std::fabs(g.x) < 0.001 && std::fabs(g.y) < 0.001) {
    Sail.girthPositions[0] = {0.25, 0.25};
    Sail.girthPositions[1] = {0.5, 0.5};
    Sail.girthPositions[2] = {0.75, 0.75};
  }
  if (Sail.sailType != SailTypeMain) Sail.headAngle = 90;
  UpdateTwistScale();
  UpdateEdgeNormals();
  if (Sail.sailType == SailTypeGaff) {
    // The width means the headboard here, but dims[4] in the other call. A gaff without modeFlag
    // is not rebuilt and keeps the peak it has.
    if (Sail.modeFlag) BuildHeadAndPeak(Sail.headboardWidth);
  } else {
    BuildHeadAndPeak(Sail.dims[4]);
  }
}

// The normals have the full length of their edge, so curve values count as fractions of that edge.
// With the clew at {4000, 0} and the head at {0, 10000} the leech normal is {10000, 4000}, and a
// value of 0.01 moves a point by {100, 40}. Run this again after moving the clew, head or peak.
void UpdateEdgeNormals() {
  Point2D p =
      (Sail.sailType == SailTypeGaff || Sail.roachFromBackOfHead) ? Sail.peakPoint : Sail.headPoint;
  Sail.leechNormal = {p.y - Sail.clewPoint.y, -(p.x - Sail.clewPoint.x)};
  Sail.luffNormal = {-Sail.headPoint.y, Sail.headPoint.x};
}

void UpdateTwistScale() {
  double r = Length2D(Sail.clewPoint);
  // The cosine of the clew's angle from the horizontal: a clew at {3000, 4000} gives 0.6. A clew
  // at the origin has no angle and takes 1.
  Sail.twistScale = r > 0 ? Sail.clewPoint.x / r : 1.0;
}

void BuildHeadAndPeak(double width) {
  SplineRec& roach = Sail.curves[SlotRoach];
  if (Sail.sailType == SailTypeGaff && !Sail.modeFlag) {
    // In this case the width is the length of the gaff itself, not of a headboard.
    ReestablishGaff(width);
  } else if (Sail.sailType == SailTypeGaff) {
    ReestablishGaff(Sail.dims[4]);
    Point3D l;
    // The point at v = 0.95 gives the edge direction near the peak. With a luff of 10000 and
    // dims[4] of 3000 the corner is at v = 0.77, so this point lies on the gaff. The gaff must
    // therefore be re-established first.
    GetSailSurfacePoint(l, 0, 0.95);
    Point2D q = Subtract2D(Flat(l), Sail.peakPoint);
    Point2D n = ScaledTo({q.y, -q.x}, width);
    Sail.headboardBackPoint = Add2D(Sail.peakPoint, n);
    SetRoachEnd(Sail.clewPoint, Sail.peakPoint, Sail.headboardBackPoint, 4);
  } else {
    Point3D l;
    // At u = 0 the section point is the luff point, so the old peak, which still shapes the leech,
    // has no influence on the direction found here.
    GetSailSurfacePoint(l, 0, 0.95);
    Point2D q = Subtract2D(Flat(l), Sail.headPoint);
    // q points up the luff. A head angle of 90 turns it 90 degrees, square to the luff and aft; an
    // angle of 100 turns it only 80, so the peak comes out higher.
    Point2D dir = TurnedClockwise(q, 180 - Sail.headAngle);
    Sail.peakPoint = Add2D(Sail.headPoint, ScaledTo(dir, width));
    if (Sail.roachFromBackOfHead)
      SetLastPoint(roach, 1, 0);
    else
      SetRoachEnd(Sail.clewPoint, Sail.headPoint, Sail.peakPoint, 3);
  }
  // The last roach point was moved in each case above, so the curve has to be fitted before the
  // leech is read.
  FitSpline(roach);
}

Point2D GetLeechPoint(double v) {
  Point2D end = Sail.peakPoint;
  double t = v;
  bool battens = Sail.battenCount > 0;
  SplineRec& roach = Sail.curves[SlotRoach];
  // With battens the roach curve may stop short of 1, and v is scaled so that v = 1 falls on its
  // end. For a last x of 0.98, v = 0.5 is read at t = 0.49. An empty curve counts as ending at 1.
  double lastX = roach.count > 0 ? roach.points[roach.count - 1].x : 1;
  if (Sail.sailType == SailTypeGaff && Sail.modeFlag) {
    if (!battens) {
      end = Sail.headboardBackPoint;
    } else {
      t = v * lastX;
    }
  } else if (battens && Sail.sailType != SailTypeGaff && !Sail.roachFromBackOfHead) {
    end = Sail.headPoint;
    t = v * lastX;
  }
  Point2D b = Interpolate2D(Sail.clewPoint, end, t);
  // Roach pushes the leech outward along the normal and hollow pulls it inward, hence the sign.
  // With battens the hollow curve is not read, and without them the roach is not.
  double o = battens ? Curve(SlotRoach, t) : -Curve(SlotLeechHollow, t);
  return {b.x + o * Sail.leechNormal.x, b.y + o * Sail.leechNormal.y};
}

namespace {

bool LuffLeans() {
  return Sail.sailType == SailTypeJib && !Sail.curves[SlotForestaySag].straightFlag;
}

// The lean at v from the section's shape and depth position at v: a section being built
// has them already, and the profile reads nothing else of it.
LuffLean LuffLeanOfShape(const SailSection& shape, double v) {
  LuffLean lean;
  lean.base = {v * Sail.headPoint.x, v * Sail.headPoint.y};
  if (!LuffLeans()) return lean;
  double c, w;
  // The profile close to the luff gives the direction in which the cloth leaves it. across and
  // rise hold that direction for a unit depth ratio, so one lean can serve several depths in
  // LeanedLuffPoint.
  ProfileAt(shape, 0.05, c, w); // the depth ratio does not enter
  lean.leans = true;
  lean.across = c * Sail.twistScale;
  lean.rise = w;
  lean.sag = vToCoord(Sail.curves[SlotForestaySag], v) * Sail.luffFactor * Sail.luffLength;
  return lean;
}

} // namespace

LuffLean GetLuffLean(double v) {
  SailSection s;
  // For a luff that does not lean the section stays unfilled; LuffLeanOfShape returns before
  // reading it.
  if (LuffLeans()) {
    GetSectionShape(s, v);
    s.depthPos = Curve(SlotDepthPos, v);
  }
  return LuffLeanOfShape(s, v);
}

Point3D LeanedLuffPoint(const LuffLean& lean, double depthRatio) {
  Point3D p{lean.base.x, lean.base.y, 0};
  if (!lean.leans) return p;
  // The sag is split between x and z in the ratio a to d, so its total length is kept. With across
  // 0.06, rise 0.4 and depth ratio 0.2, d is 0.08 and r is 0.1, and a sag of 50 becomes 30 in x
  // and 40 in z.
  double d = depthRatio * lean.rise;
  double a = lean.across;
  double r = std::sqrt(a * a + d * d);
  if (r > 0) {
    p.x += lean.sag * a / r;
    p.z = lean.sag * d / r;
  }
  return p;
}

namespace {

// The luff point at v; a jib's lean from `shape` when given (the section's shape and depth
// position at v), else from its own.
Point3D LuffPoint(double v, const SailSection* shape) {
  Point2D b = {v * Sail.headPoint.x, v * Sail.headPoint.y};
  Point3D p{b.x, b.y, 0};
  // A jib takes its luff shape from the forestay sag alone; the luff curve and the mast bend are
  // not read for it.
  if (Sail.sailType == SailTypeJib) {
    LuffLean lean = shape ? LuffLeanOfShape(*shape, v) : GetLuffLean(v);
    return lean.leans ? LeanedLuffPoint(lean, Curve(SlotDepth, v)) : p;
  }
  if (Sail.sailType == SailTypeGaff && Sail.modeFlag) {
    // v covers luff and gaff as one edge, with the corner at k. For a luff of 9000 and dims[4] of
    // 3000, k is 0.75: v = 0.375 is halfway up the luff and v = 0.875 halfway along the gaff.
    double k = Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
    const Point2D& h = Sail.headPoint;
    const Point2D& pk = Sail.peakPoint;
    if (v >= k) {
      double f = (v - k) / (1 - k);
      Point2D g = Interpolate2D(h, pk, f);
      double r = Curve(SlotGaffRound, f);
      return {g.x + r * -(pk.y - h.y), g.y + r * (pk.x - h.x), 0};
    }
    double f = v / k;
    double r = Curve(SlotLuff, f);
    return {f * h.x + r * Sail.luffNormal.x, f * h.y + r * Sail.luffNormal.y, 0};
  }
  double r = Curve(SlotLuff, v);
  p.x += r * Sail.luffNormal.x;
  p.y += r * Sail.luffNormal.y;
  SplineRec& bend = Sail.curves[SlotMastBend];
  // The bend is a fraction of the distance from tack to head and moves the luff in z, out of the
  // plan.
  p.z = bend.straightFlag ? 0 : vToCoord(bend, v) * Length2D(Sail.headPoint);
  return p;
}

Point3D LuffPointOfShape(const SailSection& shape, double v) {
  return LuffPoint(v, &shape);
}

} // namespace

Point3D GetLuffPoint(double v) {
  return LuffPoint(v, nullptr);
}

void GetSectionShape(SailSection& s, double v) {
  // Without the preference or B-spline chords k1 and k2 are 0, which makes the parabola profile
  // exactly 1 - a^2. depthPos, the edges, depth and twist are not set here; the callers fill in
  // those they need.
  bool extra = AdjustExtraDepth.get() != 0 || Sail.bsplineChords;
  s.bspline = Sail.bsplineChords != 0;
  double f1 = Curve(SlotForwardDepth, v);
  s.k1 = extra ? Curve(SlotForwardDepthPos, v) : 0;
  if (s.k1 > 1) s.k1 = 1;
  double f2 = Curve(SlotAftDepth, v);
  s.k2 = extra ? Curve(SlotAftDepthPos, v) : 0;
  if (s.k2 > 1) s.k2 = 1;
  if (s.k2 < 0) s.k2 = 0;
  if (!s.bspline) {
    // Only the parabolas need the clipped depth; the B-spline takes f1 and f2 directly as heights
    // of control points.
    ParabolaPair(ClipIntermediateDepth(f1), s.p1, s.q1);
    ParabolaPair(ClipIntermediateDepth(f2), s.p2, s.q2);
  } else {
    OpenUniformKnots(4, 4, s.knots);
    s.topLeft = Curve(SlotTopLeft, v);
    s.topRight = Curve(SlotTopRight, v);
    s.forwardDepth = f1;
    s.aftDepth = f2;
  }
}

namespace {

// The halves of a section, each inlined where a whole section is built.
inline void PlanHalf(SailSection& s, double v) {
  // The order is fixed: placing a jib's luff evaluates the profile, which needs the shape and
  // depthPos of this same section.
  GetSectionShape(s, v);
  s.depthPos = Curve(SlotDepthPos, v);
  SectionEdges(s, v);
}

// Returns the depth ratio the depth was made from.
inline double DepthAndTwistHalf(SailSection& s, double v) {
  s.v = v;
  double ratio = Curve(SlotDepth, v);
  // Needs the edges from PlanHalf, because the depth is a share of the chord measured in the plan.
  // The ratio is returned so that LineSection can find the depth again when just the chord
  // changes.
  s.depth = ratio * Distance2D(Flat(s.luff), s.leech);
  double twist = Curve(SlotTwist, v) / Sail.twistScale;
  s.cosTwist = std::cos(twist);
  s.sinTwist = std::sin(twist);
  return ratio;
}

} // namespace

// Enough for ChordFractionAt and PlanPointOn. Depth, twist and s.v are still unset, so a surface
// point needs CompletePlanSection first, with the same v.
void GetPlanSection(SailSection& s, double v) {
  PlanHalf(s, v);
}

void CompletePlanSection(SailSection& s, double v) {
  DepthAndTwistHalf(s, v);
}

void GetSailSection(SailSection& s, double v) {
  PlanHalf(s, v);
  DepthAndTwistHalf(s, v);
}

double ChordFractionAt(const SailSection& s, double u) {
  double c, w;
  ProfileAt(s, u, c, w);
  return c;
}

double DepthAt(const SailSection& s, double u) {
  double c, w;
  ProfileAt(s, u, c, w);
  return s.depth * w;
}

void GetSectionPoint(const SailSection& s, Point3D& p, double u) {
  double c, w;
  ProfileAt(s, u, c, w);
  PointAtChord(s, p, c, s.depth * w);
}

void GetSailSurfacePoint(Point3D& p, double u, double v) {
  SailSection s;
  GetSailSection(s, v);
  GetSectionPoint(s, p, u);
}

Point2D PlanPointOn(const SailSection& s, double u) {
  // Gives the leech exactly, free of rounding from the profile. Depth, twist and gaff round do not
  // enter a plan point.
  if (u == 1) return s.leech;
  return Interpolate2D(Flat(s.luff), s.leech, ChordFractionAt(s, u));
}

void GetSailPlanePoint(Point2D& p, double u, double v) {
  if (u == 1) {
    p = GetLeechPoint(v);
    return;
  }
  SailSection s;
  GetPlanSection(s, v);
  p = PlanPointOn(s, u);
}

// The inverse of ChordFractionAt. Values very near the edges go straight to 0 or 1, which also
// keeps the calculation away from the ends of the profile.
double UFromChordFraction(const SailSection& s, double c) {
  if (c < 1e-6) return 0;
  if (c > 0.99999) return 1;
  if (!s.bspline) {
    if (c >= s.depthPos) {
      // Solves for the distance t from the middle and turns it back into u. With depthPos 0.4, p1
      // = 0 and q1 = 1, c = 0.2 gives a share of 0.5, t = 0.5 and u = 0.25 on the forward side.
      double t = SolveProfileQuadratic(s.p2, s.q2, (c - s.depthPos) / (1 - s.depthPos));
      return 0.5 + t / 2;
    }
    double t = SolveProfileQuadratic(s.p1, s.q1, (s.depthPos - c) / s.depthPos);
    return 0.5 - t / 2;
  }
  bool forward = c < s.depthPos;
  auto uOf = [forward](double b) { return forward ? b / 2 : 1 - b / 2; };
  // The first guess treats the chord as linear in b. The side is fixed before the loop, and
  // clamping b to 0..1 keeps the result on that side. If ten steps do not reach 1e-4, the last
  // estimate is returned.
  double b = forward ? c / s.depthPos : (1 - c) / (1 - s.depthPos);
  const double step = 0.001;
  for (int i = 0; i < 10; ++i) {
    double f = ChordFractionAt(s, uOf(b)) - c;
    if (std::fabs(f) <= 1e-4) break;
    double f2 = ChordFractionAt(s, uOf(b + step)) - c;
    // Equal values give no slope to divide by.
    if (f2 == f) break;
    b -= f * step / (f2 - f);
    if (b < 0) b = 0;
    if (b > 1) b = 1;
  }
  return uOf(b);
}

namespace {

// c goes in as a chord fraction and comes out as u, so a caller that still needs the fraction must
// keep a copy.
void PointAtChordFractionOf(const SailSection& s, Point3D& p, double& c) {
  double u = UFromChordFraction(s, c);
  PointAtChord(s, p, c, DepthAt(s, u));
  c = u;
}

} // namespace

void SailPointAtChordFraction(Point3D& p, double& c, double v) {
  SailSection s;
  GetSailSection(s, v);
  PointAtChordFractionOf(s, p, c);
}

namespace {

// The section of a line's point at v: the kept one at `index` with its leech point and depth
// found again (`reuse`), else the section built and kept there.
void LineSection(SailSection& s, double v, KeptLineSections& kept, int index, bool reuse) {
  // Shape, luff and twist come from the kept section, so this is right only while nothing but the
  // leech has moved since it was stored.
  if (reuse) {
    s = kept.sections[index];
    s.leech = GetLeechPoint(v);
    s.depth = kept.depthRatio[index] * Distance2D(Flat(s.luff), s.leech);
    return;
  }
  PlanHalf(s, v);
  kept.depthRatio[index] = DepthAndTwistHalf(s, v);
  kept.sections[index] = s;
}

// The flat-mode point of a line whose ends' plan points are fa and fb: a line of many points
// finds them once. `sectionAt(s, v)` builds the section of a climbing line's point.
template <class SectionAt>
void InterpFlatPointWith(const SurfacePoint& a, const SurfacePoint& b, const Point2D& fa,
                         const Point2D& fb, double t, SurfacePoint& r, SectionAt sectionAt) {
  r.v = a.v + t * (b.v - a.v);
  if (std::fabs(b.v - a.v) >= 0.01) {
    SailSection s;
    sectionAt(s, r.v);
    Point2D luff = Flat(s.luff);
    double chord;
    // Finds where the straight plan line between the ends crosses this section's chord. Without a
    // crossing the point falls back to the luff.
    if (!RayLineParam2D(luff, fa, Subtract2D(luff, s.leech), Subtract2D(fa, fb), chord)) {
      r.u = 0;
      r.point = s.luff;
      return;
    }
    // Past the leech there is no profile, so the point lies on the straight line from luff through
    // leech. A chord of 1.2 puts it at 1.2 times their distance from the luff, and u takes the
    // same 1.2.
    if (chord > 1) {
      Point3D end;
      GetSectionPoint(s, end, 1);
      r.point = Add3D(s.luff, [&] {
        Point3D d = Subtract3D(s.luff, end);
        Scale3D(d, chord);
        return d;
      }());
      r.u = chord;
      return;
    }
    PointAtChordFractionOf(s, r.point, chord);
    r.u = chord;
    return;
  }
  // A nearly level line runs almost along the chord, so a crossing would be poorly defined. The
  // chord fractions of the ends are interpolated instead: 0.2 and 0.6 at t = 0.5 give 0.4, which
  // the next call turns into u.
  SailSection s;
  GetSectionShape(s, r.v);
  s.depthPos = Curve(SlotDepthPos, r.v);
  double ca = ChordFractionAt(s, a.u);
  double cb = ChordFractionAt(s, b.u);
  double c = ca + t * (cb - ca);
  SailPointAtChordFraction(r.point, c, r.v);
  r.u = c;
}

void InterpFlatPoint(const SurfacePoint& a, const SurfacePoint& b, const Point2D& fa,
                     const Point2D& fb, double t, SurfacePoint& r) {
  InterpFlatPointWith(a, b, fa, fb, t, r, [](SailSection& s, double v) { GetSailSection(s, v); });
}

// The ends' plan points matter only where the line climbs.
void FlatEnds(const SurfacePoint& a, const SurfacePoint& b, Point2D& fa, Point2D& fb) {
  // A level line leaves fa and fb unset. The limit of 0.01 must match those in InterpFlatPointWith
  // and GetGirthArrayBetween, or unset points would be read.
  if (std::fabs(b.v - a.v) < 0.01) return;
  GetSailPlanePoint(fa, a.u, a.v);
  GetSailPlanePoint(fb, b.u, b.v);
}

} // namespace

void InterpSailPoint(const SurfacePoint& aIn, const SurfacePoint& bIn, uint8_t mode, double t,
                     SurfacePoint& r) {
  SurfacePoint a = aIn, b = bIn;
  // Mode 1 is straight in u and v; other modes are straight in the plan.
  if (mode == 1) {
    r.v = a.v + t * (b.v - a.v);
    r.u = a.u + t * (b.u - a.u);
    GetSailSurfacePoint(r.point, r.u, r.v);
    return;
  }
  Point2D fa, fb;
  FlatEnds(a, b, fa, fb);
  InterpFlatPoint(a, b, fa, fb, t, r);
}

// Needs a complete section: depth and twist for the surface point, and s.v for the end's position.
SurfaceEnd SurfaceEndOn(const SailSection& s, double u) {
  SurfaceEnd e;
  e.at.u = u;
  e.at.v = s.v;
  GetSectionPoint(s, e.at.point, u);
  e.plan = PlanPointOn(s, u);
  return e;
}

SurfaceEnd SurfaceEndAt(double u, double v) {
  SailSection s;
  GetSailSection(s, v);
  return SurfaceEndOn(s, u);
}

namespace {

// The points of a girth line after its first, the last one twice as the line has it;
// `sectionAt(s, v, index)` builds the section of the point at index 0, 1, ...
template <class SectionAt>
void GirthPoints(int n, uint8_t mode, bool withLength, const SurfacePoint& a, const SurfacePoint& b,
                 const SurfaceEnd& aEnd, const SurfaceEnd& bEnd, DataPointList& list,
                 SectionAt sectionAt) {
  // For n = 5, t takes 0.25, 0.5, 0.75 and 1, and b is then added once more. With n = 1 the loop
  // does not run, so n - 1 is not used as a divisor.
  for (int i = 2; i <= n; ++i) {
    SurfacePoint r;
    double t = double(i - 1) / (n - 1);
    if (mode == 1)
      InterpSailPoint(a, b, mode, t, r);
    else
      InterpFlatPointWith(a, b, aEnd.plan, bEnd.plan, t, r,
                          [&](SailSection& s, double v) { sectionAt(s, v, i - 2); });
    AddDataPoint(list, r.point, withLength, r.u, r.v);
  }
  AddDataPoint(list, b.point, withLength, b.u, b.v);
}

} // namespace

void GetGirthArrayBetween(int n, uint8_t mode, bool withLength, const SurfaceEnd& aEnd,
                          const SurfaceEnd& bEnd, DataPointList& list, KeptLineSections* kept) {
  if (n > DataPointListSize) {
    ShowMsg("error 434 in GetGirthArray");
    // Too large a count falls back to 17 points, not to the list's limit.
    n = 17;
  }
  list.count = 0;
  list.mode = mode;
  SurfacePoint a{aEnd.at.u, aEnd.at.v, 0, aEnd.at.point};
  SurfacePoint b{bEnd.at.u, bEnd.at.v, 0, bEnd.at.point};
  AddDataPoint(list, a.point, withLength, a.u, a.v);
  // Only a flat line that climbs builds one whole section a point, at the same v each time
  // its ends keep their v.
  if (!kept || mode == 1 || std::fabs(b.v - a.v) < 0.01) {
    GirthPoints(n, mode, withLength, a, b, aEnd, bEnd, list,
                [](SailSection& s, double v, int) { GetSailSection(s, v); });
    return;
  }
  // Only the count and the v of the ends are compared, so the ends may slide along u. A change to
  // the luff, depth, twist or section curves goes unnoticed here; the caller must then clear
  // filled.
  bool reuse = kept->filled && kept->n == n && kept->vA == a.v && kept->vB == b.v;
  if (!reuse) {
    // Cleared before the sections are overwritten and set again after the last point, so a
    // half-built set is not taken for a finished one.
    kept->filled = false;
    kept->sections.resize(n);
    kept->depthRatio.resize(n);
  }
  GirthPoints(n, mode, withLength, a, b, aEnd, bEnd, list,
              [&](SailSection& s, double v, int index) { LineSection(s, v, *kept, index, reuse); });
  if (!reuse) {
    kept->filled = true;
    kept->n = n;
    kept->vA = a.v;
    kept->vB = b.v;
  }
}

void GetGirthArray(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
                   DataPointList& list) {
  GetGirthArrayBetween(n, mode, withLength, SurfaceEndAt(uA, vA), SurfaceEndAt(uB, vB), list);
}

void GetStandardChordArray(int n, DataPointList& list, double v, double depthPos, double depth) {
  if (n > DataPointListSize) {
    ShowMsg("1 in GetStandardChordArray");
    n = DataPointListSize;
  }
  SailSection s;
  // The points are in units of the chord: x is the chord fraction and z the depth ratio times the
  // profile. y is not written. A count of 1 gives just the luff point.
  GetSectionShape(s, v);
  s.depthPos = depthPos;
  s.depth = depth;
  list.count = static_cast<int16_t>(n < 0 ? 0 : n);
  for (int i = 1; i <= n; ++i) {
    double c, w;
    ProfileAt(s, n > 1 ? double(i - 1) / (n - 1) : 0, c, w);
    list.points[i - 1].point.x = c;
    list.points[i - 1].point.z = depth * w;
  }
}

double ChordArrayArcLength(const DataPointList& list, double k, double f) {
  double sum = 0;
  // k stretches the depths, so a list made with depth 1 can be measured for many depths. A k of 0
  // counts as 1 and leaves the depths as they stand. f turns the chord units into a length.
  double scale = k == 0 ? 1 : k;
  for (int i = 1; i < list.count; ++i) {
    const Point3D& a = list.points[i - 1].point;
    const Point3D& b = list.points[i].point;
    sum += std::hypot(b.x - a.x, scale * (b.z - a.z));
  }
  return sum * f;
}

double GetChordLength(double v) {
  // Measured in the plan, as the chord in DepthAndTwistHalf is, so that depth ratios mean the same
  // in both.
  return Distance2D(Flat(GetLuffPoint(v)), GetLeechPoint(v));
}

double GetSectionArcLength(double v) {
  DataPointList list;
  GetStandardChordArray(17, list, v, Curve(SlotDepthPos, v), Curve(SlotDepth, v));
  return ChordArrayArcLength(list, 1, GetChordLength(v));
}

// Finds the depth ratio at which the section has the given arc length, starting from the present
// depth. False means that the chord alone is too long, with d = 0, or that ten steps did not come
// within 0.1, with d holding the last estimate.
bool DepthForArcLength(double& d, double length, double v) {
  d = Curve(SlotDepth, v);
  double chord = GetChordLength(v);
  if (chord > length) {
    d = 0;
    return false;
  }
  DataPointList list;
  GetStandardChordArray(17, list, v, Curve(SlotDepthPos, v), 1);
  auto e = [&](double depth) { return ChordArrayArcLength(list, depth, chord) - length; };
  const double step = 0.001;
  double err = e(d);
  for (int i = 0; i < 10 && std::fabs(err) > 0.1; ++i) {
    double de = e(d + step) - err;
    // True when the Newton step would be longer than 1, the whole range of d, or when there is no
    // slope. The jump of 100 is cut back by the clamp below, so the search goes on from 1.
    if (std::fabs(err * step) > std::fabs(de))
      d += 100;
    else
      d -= err * step / de;
    if (d < 0) d = 0;
    if (d > 1) d = 1;
    err = e(d);
  }
  return std::fabs(err) <= 0.1;
}

// Finds the u and v of a position in x and y, in the plan when flat is set and otherwise on the
// surface seen along z. u and v are not clamped and may end outside 0..1. On false they hold the
// last estimate.
bool FindSailUV(bool flat, double& u, double& v, double x, double y, double uStart, double vStart,
                SailSection* last) {
  u = uStart;
  v = vStart;
  auto at = [flat](double pu, double pv, const SailSection* s) {
    if (flat) {
      if (s) return PlanPointOn(*s, pu);
      Point2D p;
      GetSailPlanePoint(p, pu, pv);
      return p;
    }
    Point3D p;
    if (s)
      GetSectionPoint(*s, p, pu);
    else
      GetSailSurfacePoint(p, pu, pv);
    return Flat(p);
  };
  for (int step = 0; step < 10; ++step) {
    // The point and its step across share one section (in the plan its shape and edges).
    SailSection s;
    if (flat)
      GetPlanSection(s, v);
    else
      GetSailSection(s, v);
    Point2D p = at(u, v, &s);
    double dx = p.x - x, dy = p.y - y;
    if (std::fabs(dx) < 0.1 && std::fabs(dy) < 0.1) {
      // Filled only on success. In the flat case it is a plan section and needs
      // CompletePlanSection before it can give surface points.
      if (last) *last = s;
      return true;
    }
    // Near the upper edge the slope is taken backwards, so the trial point does not pass 1.
    double du = u + 0.001 > 1 ? -0.001 : 0.001;
    double dv = v + 0.001 > 1 ? -0.001 : 0.001;
    Point2D pu = at(u + du, v, &s);
    // A step in v changes the whole section, so this point cannot share the one built above.
    Point2D pv = at(u, v + dv, nullptr);
    double xu = (pu.x - p.x) / du, yu = (pu.y - p.y) / du;
    double xv = (pv.x - p.x) / dv, yv = (pv.y - p.y) / dv;
    double det = xu * yv - xv * yu;
    if (det != 0) {
      // Solves the two linear equations for the step in u and v by the inverse of the slope
      // matrix. With a zero determinant the step is skipped and the estimate stays as it is.
      u -= (yv * dx - xv * dy) / det;
      v -= (-yu * dx + xu * dy) / det;
    } else {
      ShowMsg("1 in InvertHessian");
    }
  }
  return false;
}

void PlaneCoordToOtherCoord(const Point3D& normal, const Point3D& p, bool alongV, double& t,
                            double tStart, double other) {
  // A start outside the range is reported, but the search still runs. A zero normal ends it with t
  // at the start value.
  if (tStart < 0 || tStart > 1) ShowMsg("error 2 PlaneCoordToOtherCoord");
  Point3D n = normal;
  double len = Length3D(n);
  if (len == 0) {
    ShowMsg("error 3 PlaneCoordToOtherCoord");
    t = tStart;
    return;
  }
  // A unit normal makes f a distance, so the tolerance of 0.1 is a length whatever the caller's
  // normal measured.
  Scale3D(n, 1 / len);
  SailSection s;
  // A search across stays in one section, which is built once. Along v each trial point needs its
  // own.
  if (!alongV) GetSailSection(s, other);
  auto f = [&](double x) {
    Point3D q;
    if (alongV)
      GetSailSurfacePoint(q, other, x);
    else
      GetSectionPoint(s, q, x);
    return DotDiff3D(n, p, q);
  };
  t = tStart;
  double ft = f(t);
  for (int i = 0; i < 10 && std::fabs(ft) > 0.1; ++i) {
    double step = t + 0.001 > 1 || t + 0.001 < 0 ? -0.001 : 0.001;
    double df = f(t + step) - ft;
    // A step longer than the whole range, or no slope at all, is replaced by a small move of 0.1
    // from which the search can try again. There is no failure result: after ten steps t is simply
    // the last estimate.
    if (std::fabs(ft * step) > std::fabs(df)) {
      ShowMsg("error 33 PlaneCoordToOtherCoord");
      t += 0.1;
    } else {
      t -= ft * step / df;
    }
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    ft = f(t);
  }
}

// The plan counterpart of PlaneCoordToOtherCoord, searching v at a fixed u with the much tighter
// tolerance of 1e-5. A bad start or a zero normal is reported and leaves v at vStart.
void UNormal2DToUV(const Point2D& normal, const Point2D& p, double& v, double vStart, double u) {
  v = vStart;
  if (vStart < 0 || vStart > 1) {
    ShowMsg("error 99 UNormal2DToUV");
    return;
  }
  double len = Length2D(normal);
  if (len == 0) {
    ShowMsg("error 44 UNormal2DToUV");
    return;
  }
  Point2D n = {normal.x / len, normal.y / len};
  auto g = [&](double x) {
    Point2D q;
    GetSailPlanePoint(q, u, x);
    return DotDiff2D(n, p, q);
  };
  double gv = g(v);
  for (int i = 0; i < 10 && std::fabs(gv) > 1e-5; ++i) {
    double step = v + 0.001 > 1 || v + 0.001 < 0 ? -0.001 : 0.001;
    double dg = g(v + step) - gv;
    if (std::fabs(gv * step) > std::fabs(dg)) {
      ShowMsg("error 1509 UNormal2DToUV");
      v += 0.1;
    } else {
      v -= gv * step / dg;
    }
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    gv = g(v);
  }
}

// The lean of a main's luff from the vertical, in radians, taken low down at v = 0.05. It is
// positive when the luff runs towards negative x: x = -50 at y = 500 gives about 0.1. Other sail
// types give 0.
double GetLuffangle() {
  if (Sail.sailType != SailTypeMain) return 0;
  Point3D p;
  GetSailSurfacePoint(p, 0, 0.05);
  if (p.y <= 0) {
    ShowMsg("1 in GetLuffangle");
    return 0;
  }
  if (DebugOn()) return 0;
  return std::atan(-p.x / p.y);
}

double GetHeadHeight() {
  return Sail.headPoint.y;
}

SplineRec* GetSailFootRound() {
  return &Sail.curves[SlotFootRound];
}

bool SailHasBattens() {
  return Sail.battenCount > 0;
}

bool SailIsGaff() {
  return Sail.sailType == SailTypeGaff;
}

bool SailSeamsBothSides() {
  return Sail.sailType == SailTypeGennaker && SeamsOnBothSidesOption.get() != 0;
}

// Must stay the same ratio as k in LuffPoint, which bends the edge there. A result of 1 means the
// luff runs to the head with no corner below it.
double GetSailGaffCornerV() {
  if (Sail.sailType == SailTypeGaff && Sail.modeFlag)
    return Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
  return 1.0;
}
