/*
 * Finds the sail plan whose lengths, measured over the curved surface, agree with the dimensions
 * in the global Sail record. RecalcSailShape first places the head and a first clew, then passes
 * them to a solver for the sail type, which moves a corner, rebuilds the surface data, measures
 * again and corrects until the error is small. Dimensions that were not prescribed are written
 * back from the result. The measurements go through the shared lists leechLine and measureLine, so
 * a later measurement replaces an earlier one. The leech curve and the mesh are then read from the
 * same surface.
 */
#include "sail/SailShape.h"

#include <cmath>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"

DataPointList leechLine;
DataPointList measureLine;

namespace {

// v of the luff end of the last LP line; 0 means it met the luff at the tack.
double lpStartV = 0;

Point2D Flat(const Point3D& p) {
  return {p.x, p.y};
}

// The value at the foot end of a curve, as LastY gives the one at the head end; a curve without
// points counts as 0.
double FirstY(int slot) {
  const SplineRec& c = Sail.curves[slot];
  return c.count > 0 ? c.points[0].y : 0;
}

double LastY(int slot) {
  const SplineRec& c = Sail.curves[slot];
  return c.count > 0 ? c.points[c.count - 1].y : 0;
}

// Positive when the leech is longer than asked. It rebuilds leechLine, so after a call the line
// belongs to the present corners.
double LeechError() {
  BuildLeechLine();
  return LineLength(leechLine) - Sail.dims[2];
}

// Turns the clew about the tack, which is the origin of the plan, at a fixed distance r, and then
// brings the twist scale, head, peak and edge normals up to date. Measuring without these steps
// would use the surface of the former clew.
void SetClewAngle(double w, double theta, double r) {
  Sail.clewPoint = {r * std::cos(theta), r * std::sin(theta)};
  UpdateTwistScale();
  BuildHeadAndPeak(w);
  UpdateEdgeNormals();
}

std::string Residue(double e) {
  return RealToStr(1, e) + " mm";
}

// Settles the clew's direction while its distance from the tack stays as ScaleFootLength left it.
// With clewUpMode the clew height is given and the leech follows from it; otherwise the leech is
// given, the angle is searched for and the height is written back.
void EnforceHeadClew(double w) {
  double r = Length2D(Sail.clewPoint);
  if (Sail.clewUpMode) {
    double theta = ArcSine(r > 0 ? Sail.dims[3] / r : 0) + GetLuffangle();
    SetClewAngle(w, theta, r);
    BuildLeechLine();
    Sail.dims[2] = LineLength(leechLine);
    if (Sail.sailType == SailTypeJib) {
      BuildLPLine();
      Sail.dims[1] = LineLength(measureLine);
    }
    return;
  }
  // A clew that is not to the right of the tack starts the search from angle 0, which also avoids
  // dividing by zero.
  double theta = Sail.clewPoint.x > 0 ? std::atan(Sail.clewPoint.y / Sail.clewPoint.x) : 0;
  double e = LeechError();
  // At most six secant steps, ending once the leech is within 0.1 mm.
  for (int pass = 0; std::fabs(e) > 0.1 && pass < 6; ++pass) {
    SetClewAngle(w, theta + 0.01, r);
    double e2 = LeechError();
    if (e2 == e) {
      // The leech does not change with the angle here: no secant step can be taken, so the
      // angle stays and the residue is reported below.
      SetClewAngle(w, theta, r);
      e = LeechError();
      break;
    }
    // The probe at 0.01 radians gives the slope. With an error of 10 that falls to 4 at the probe,
    // theta grows by 10 * 0.01 / 6, about 0.0167. The clew still stands at the probe's angle and
    // must be set again before measuring.
    theta -= e * 0.01 / (e2 - e);
    SetClewAngle(w, theta, r);
    e = LeechError();
  }
  Sail.dims[3] = Sail.clewPoint.y;
  if (Sail.sailType == SailTypeJib) {
    BuildLPLine();
    Sail.dims[1] = LineLength(measureLine);
    BuildLeechLine();
  }
  if (std::fabs(e) > 0.1) ShowMsg("Head-Clew tolerance= " + Residue(e));
}

// Moves the clew until the LP, and the leech unless clewUpMode fixes the clew height, have their
// given lengths. There is no slope here: each error is applied directly as a distance, so an LP 30
// too long moves the clew 30 towards the luff, and a leech 30 too long raises it by 30.
void EnforceLP(double w) {
  if (Sail.clewUpMode) Sail.clewPoint.y = Sail.dims[3];
  double eLP = 0, eHC = 0;
  auto evaluate = [&] {
    UpdateTwistScale();
    BuildHeadAndPeak(w);
    UpdateEdgeNormals();
    BuildLPLine();
    eLP = LineLength(measureLine) - Sail.dims[1];
    eHC = Sail.clewUpMode ? 0 : LeechError();
  };
  evaluate();
  for (int pass = 0; (std::fabs(eLP) > 0.1 || std::fabs(eHC) > 0.1) && pass < 10; ++pass) {
    Sail.clewPoint.x -= eLP;
    if (!Sail.clewUpMode) Sail.clewPoint.y += eHC;
    evaluate();
  }
  // The search for the luff point starts at 0 and its steps downwards stop there, so 0 means that
  // it never moved up from the tack.
  if (lpStartV == 0) ShowMsg("LP intersects luff below tack");
  if (std::fabs(eHC) > 0.1) ShowMsg("Head-Clew tolerance= " + Residue(eHC));
  if (std::fabs(eLP) > 0.1) ShowMsg("LP tolerance= " + Residue(eLP));
  // The foot is a result in this mode. dims[9] is scaled in proportion to it, unless the former
  // foot was 0 and gives no ratio.
  double oldFoot = Sail.dims[0];
  Sail.dims[0] = GetSectionArcLength(0);
  if (oldFoot != 0) Sail.dims[9] *= Sail.dims[0] / oldFoot;
  BuildLeechLine();
  if (!Sail.clewUpMode)
    Sail.dims[3] = Sail.clewPoint.y;
  else
    Sail.dims[2] = LineLength(leechLine);
}

// Measures from the throat on the luff to the clew, and replaces what measureLine held.
double MeasureDiagonal() {
  GetGirthArray(17, 0, true, 0, GetSailGaffCornerV(), 1, 0, measureLine);
  return LineLength(measureLine);
}

// The angle in degrees from direction a to direction b, anticlockwise positive.
double AngleDeg(const Point2D& a, const Point2D& b) {
  // atan2 of the cross and dot products gives the signed angle over the full circle, without
  // needing unit vectors.
  return std::atan2(a.x * b.y - a.y * b.x, Dot2D(a, b)) * 180 / M_PI;
}

void RefreshPlan(double w) {
  UpdateTwistScale();
  BuildHeadAndPeak(w);
  UpdateEdgeNormals();
}

// Solves the four-sided gaff plan, in which the lengths of luff, foot and gaff are fixed and two
// directions are free. The foot's direction comes from footAngle or from the diagonal, the gaff's
// from gaffAngle or from the leech; of each pair the one not given is written back at the end.
void GaffGeometry(double w) {
  Point2D& head = Sail.headPoint;
  double L = Length2D(head);
  double F = Length2D(Sail.clewPoint);
  double G = Distance2D(head, Sail.peakPoint);
  if (Sail.gaffAngleMode) {
    Point2D d = TurnedClockwise(head, Sail.gaffAngle);
    double l = Length2D(d);
    // Only the direction of the turned luff is used; its length is replaced by that of the gaff.
    if (l > 0) Scale2D(d, G / l);
    Sail.peakPoint = Add2D(head, d);
    BuildHeadAndPeak(w);
    UpdateEdgeNormals();
  }
  if (Sail.footAngleMode) {
    Point2D d = TurnedClockwise(head, Sail.footAngle);
    double l = Length2D(d);
    if (l > 0) Scale2D(d, F / l);
    Sail.clewPoint = d;
    RefreshPlan(w);
  }
  double D = Distance2D(head, Sail.clewPoint);
  double alpha = ArcCosine(CosineRule(D, L, F));
  bool changed = true;
  // Turning the foot also changes the leech, so both are checked again until a pass changes
  // neither, or after six passes.
  for (int pass = 0; changed && pass < 6; ++pass) {
    changed = false;
    if (!Sail.footAngleMode) {
      // The target is a length over the surface, while the triangle is solved in the plan, so the
      // plan diagonal is scaled by the same ratio. For 8080 wanted and 8000 measured, f is 1.01
      // and a plan diagonal of 7900 becomes 7979.
      double f = Sail.dims[5] / MeasureDiagonal();
      if (std::fabs(f - 1) > 1e-4) {
        double alpha2 = ArcCosine(CosineRule(f * D, L, F));
        Rotate2D(Sail.clewPoint, std::cos(alpha - alpha2), std::sin(alpha - alpha2));
        RefreshPlan(w);
        D = f * D;
        alpha = alpha2;
        changed = true;
      }
    }
    if (!Sail.gaffAngleMode) {
      BuildLeechLine();
      double f = Sail.dims[2] / LineLength(leechLine);
      if (std::fabs(f - 1) > 1e-4) {
        double p = Distance2D(Sail.peakPoint, Sail.clewPoint);
        double g = Distance2D(head, Sail.peakPoint);
        double diag = Distance2D(head, Sail.clewPoint);
        // The angle at the head between gaff and diagonal, now and with the corrected leech; the
        // gaff turns about the head by the difference.
        double b1 = ArcCosine(CosineRule(p, g, diag));
        double b2 = ArcCosine(CosineRule(f * p, g, diag));
        Point2D gaff = Subtract2D(head, Sail.peakPoint);
        Rotate2D(gaff, std::cos(b2 - b1), std::sin(b2 - b1));
        Sail.peakPoint = Add2D(head, gaff);
        BuildHeadAndPeak(w);
        UpdateEdgeNormals();
        changed = true;
      }
    }
  }
  BuildLeechLine();
  if (Sail.gaffAngleMode)
    Sail.dims[2] = LineLength(leechLine);
  else
    Sail.gaffAngle = 180 - std::fabs(AngleDeg(Subtract2D(head, Point2D{0, 0}),
                                              Subtract2D(head, Sail.peakPoint)));
  double diagonal = MeasureDiagonal();
  if (Sail.footAngleMode)
    Sail.dims[5] = diagonal;
  else
    Sail.footAngle = AngleDeg(Sail.clewPoint, head);
}

} // namespace

double LineLength(const DataPointList& list) {
  return list.count > 0 ? list.points[list.count - 1].length : 0;
}

// Empties the measured lines and asks for a recalculation, which BattenBuild carries out when it
// next needs the shape.
void InvalidateSailShape() {
  leechLine.count = 0;
  measureLine.count = 0;
  Sail.needsRecalc = 1;
}

void BuildLeechLine(LeechLineEnds& ends, KeptLineSections* kept) {
  uint8_t type = Sail.sailType;
  uint8_t mode = type == SailTypeGennaker ? 1 : 0;
  // The line ends at the leech side of the head for a gennaker, and for a gaff sail without
  // modeFlag; otherwise it ends at the luff side.
  double headU = type == SailTypeGennaker || (type == SailTypeGaff && !Sail.modeFlag) ? 1 : 0;
  ends.clew = SurfaceEndAt(1, 0);
  GetSailSection(ends.headSection, 1);
  ends.head = SurfaceEndOn(ends.headSection, headU);
  GetGirthArrayBetween(17, mode, true, ends.clew, ends.head, leechLine, kept);
}

void BuildLeechLine() {
  LeechLineEnds ends;
  BuildLeechLine(ends);
}

bool LuffVSquareTo(const Point2D& target, double& v) {
  // The probe at v + 0.01 starts from the luff point that the direction at v ended on: it is
  // kept, not found again.
  double lastAt = -1;
  Point2D last;
  auto luff = [&](double at) {
    // The same sum v + 0.01 is formed in both places, so comparing for exact equality is enough to
    // find the kept point.
    if (at != lastAt) {
      lastAt = at;
      last = Flat(GetLuffPoint(at));
    }
    return last;
  };
  auto cosine = [&](double at) {
    Point2D a = luff(at);
    Point2D b = luff(at + 0.01);
    Point2D d = Subtract2D(a, b);
    Point2D e = Subtract2D(a, target);
    double l = Length2D(d) * Length2D(e);
    // The cosine is 0 when the two lines are square. A line of no length also gives 0, and so ends
    // the search.
    return l > 0 ? Dot2D(d, e) / l : 0;
  };
  double g = cosine(v);
  // A cosine of 0.008 is within about half a degree of square.
  bool met = std::fabs(g) <= 0.008;
  for (int i = 0; i < 10 && !met; ++i) {
    double g2 = cosine(v + 0.01);
    double dv = g2 != g ? -g * 0.01 / (g2 - g) : 0;
    if (dv > 0.1) dv = 0.1;
    if (dv < -0.1) dv = -0.1;
    // A step is at most 0.1 and covers at most 95% of the way to the end of the luff, so v stays
    // between 0 and 1. From v = 0.02 a wanted step of -0.1 becomes -0.019.
    if (dv > 0 && dv > 0.95 * (1 - v)) dv = 0.95 * (1 - v);
    if (dv < 0 && -dv > 0.95 * v) dv = -0.95 * v;
    v += dv;
    g = cosine(v);
    met = std::fabs(g) <= 0.008;
  }
  return met;
}

// Searches from the tack, keeps the height found for EnforceLP's message, and measures from there
// to the clew into measureLine. A failed search is reported, but the line is still built from the
// last height.
void BuildLPLine() {
  double v = 0;
  if (!LuffVSquareTo(Sail.clewPoint, v)) ShowMsg("failed to enforce LP");
  lpStartV = v;
  GetGirthArray(17, 0, true, 0, v, 1, 0, measureLine);
}

double HeadWidthForPeak() {
  double w = Sail.dims[4];
  if (Sail.sailType == SailTypeGaff && Sail.modeFlag) w = Sail.headboardWidth;
  DataPointList list;
  GetStandardChordArray(17, list, 1, LastY(SlotDepthPos), LastY(SlotDepth));
  double arc = ChordArrayArcLength(list, 1, 1);
  // Turns a width measured round the curve into a straight one: 200 over a chord whose arc is 1.02
  // gives about 196.
  return arc > 0 ? w / arc : w;
}

// Takes the head's direction from the sail type and its distance from the tack from the luff
// length times luffFactor. An unknown type leaves the head where it was.
void ScaleLuffLength() {
  double length = Sail.luffFactor * Sail.luffLength;
  Point2D h;
  switch (Sail.sailType) {
  case SailTypeJib:
    h = {Sail.dims[7], Sail.dims[6]};
    break;
  case SailTypeGennaker: {
    Sail.headPoint = {Sail.dims[7], Sail.dims[6]};
    double reference = Length2D(Sail.headPoint);
    // With modeFlag the gennaker's luff length is measured along the surface instead of straight
    // from tack to head.
    if (Sail.modeFlag) {
      UpdateEdgeNormals();
      GetGirthArray(17, 1, true, 0, 0, 0, 1, measureLine);
      reference = LineLength(measureLine);
    }
    if (reference > 0) Scale2D(Sail.headPoint, length / reference);
    return;
  }
  case SailTypeMain:
    h = DebugOn() ? Point2D{1000, length} : Point2D{vToCoord(Sail.curves[SlotLuff], 0.05), 0.05};
    break;
  case SailTypeGaff:
    h = DebugOn() ? Point2D{1000, length} : Point2D{0, length};
    break;
  default:
    ShowMsg("1 in scale luff Length");
    return;
  }
  double l = Length2D(h);
  if (l > 0) Scale2D(h, length / l);
  Sail.headPoint = h;
}

void ScaleFootLength(bool gennaker) {
  // A clew on top of the tack has no direction to scale along, so it gets a tiny one.
  if (Length2D(Sail.clewPoint) < 1e-6) Sail.clewPoint = {0.01, 0};
  DataPointList list;
  GetStandardChordArray(17, list, 0, FirstY(SlotDepthPos), FirstY(SlotDepth));
  if (gennaker) {
    UpdateEdgeNormals();
    Point3D k, a, b;
    GetSailSurfacePoint(k, 1, 0);
    double kl = std::hypot(k.x, k.y);
    if (kl > 1e-4) {
      GetSailSurfacePoint(a, 0.5, 0);
      GetSailSurfacePoint(b, 0.5, 0.1);
      Point3D d = Subtract3D(a, b);
      double across = (-d.x * k.y + d.y * k.x) / kl;
      if (across > 0.01) {
        // The share of the surface's slope above the foot that lies level: 3 across and 4 in
        // height give 0.6. The foot's depth is reduced by it before its arc is measured.
        double f = across / std::sqrt(d.z * d.z + across * across);
        for (int i = 0; i < list.count; ++i)
          list.points[i].point.z *= f;
      }
    }
  }
  double arc = ChordArrayArcLength(list, 1, 1);
  double r = Length2D(Sail.clewPoint);
  if (arc > 0 && r > 0) Scale2D(Sail.clewPoint, Sail.dims[0] / (arc * r));
  UpdateTwistScale();
  UpdateEdgeNormals();
}

// The order matters: the luff places the head, the foot places the clew, and the solvers start
// from both. A jib with modeFlag is solved from its LP and skips the foot; other jibs are treated
// like a main.
bool RecalcSailShape() {
  Sail.depthLimitHit = 0;
  ScaleLuffLength();
  double w;
  switch (Sail.sailType) {
  case SailTypeJib:
    if (Sail.modeFlag) {
      w = HeadWidthForPeak();
      BuildHeadAndPeak(w);
      EnforceLP(w);
      break;
    }
    [[fallthrough]];
  case SailTypeMain:
    ScaleFootLength(false);
    w = HeadWidthForPeak();
    BuildHeadAndPeak(w);
    EnforceHeadClew(w);
    break;
  case SailTypeGaff:
    ScaleFootLength(false);
    w = HeadWidthForPeak();
    BuildHeadAndPeak(w);
    GaffGeometry(w);
    break;
  case SailTypeGennaker:
    // The slope at the foot is measured on the surface that the clew itself shapes, so the scaling
    // is repeated to let the two settle.
    for (int i = 0; i < 3; ++i)
      ScaleFootLength(true);
    w = HeadWidthForPeak();
    BuildHeadAndPeak(w);
    EnforceHeadClew(w);
    break;
  default:
    ShowMsg("error 3439");
    break;
  }
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens; ++i)
    if (Sail.battens[i].fullLength) Sail.battens[i].length = 0;
  if (Sail.depthLimitHit) ShowMsg("intermediate depth curves have exceeded their limits");
  Sail.needsRecalc = 0;
  return true;
}

bool PointAtRunningLength(const DataPointList& line, double s, SurfacePoint& at) {
  if (line.count < 2) {
    ShowMsg("error 3431");
    return false;
  }
  int k = 1;
  // Stops at the last pair, so a length beyond the end is extended from the last two entries. With
  // entries at 0, 100 and 250, s = 175 lies between the last two at t = 0.5.
  while (k < line.count - 1 && line.points[k].length < s)
    ++k;
  const SurfacePoint& a = line.points[k - 1];
  const SurfacePoint& b = line.points[k];
  double span = b.length - a.length;
  double t = span > 0 ? (s - a.length) / span : 0;
  at.u = a.u + t * (b.u - a.u);
  at.v = a.v + t * (b.v - a.v);
  at.point = Interpolate3D(a.point, b.point, t);
  return true;
}

bool NoBattenRoach() {
  // Without battens the answer is false, so callers test battenCount as well.
  if (Sail.battenCount <= 0) return false;
  if (Sail.smoothRoach == 1) return true;
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens; ++i)
    if (Sail.battens[i].roach > 0) return false;
  return true;
}

namespace {

// The leech curve through the battens' leech points, from the leech line whose ends are
// given (found again when a recalculation rebuilds the line first).
void BattenBuild(LeechLineEnds& ends, KeptLineSections* kept) {
  if (Sail.needsRecalc) {
    RecalcSailShape();
    // The recalculation moved the corners, so the kept sections and the ends found before it no
    // longer fit the line.
    if (kept) kept->filled = false;
    ends.clew = SurfaceEndAt(1, 0);
    GetSailSection(ends.headSection, 1);
    if (leechLine.count > 0) {
      const SurfacePoint& h = leechLine.points[leechLine.count - 1];
      ends.head = SurfaceEndAt(h.u, h.v);
    }
  }
  // The leech curve ends at the leech, at the head.
  SurfaceEnd top = SurfaceEndOn(ends.headSection, 1);
  DataPointList& out = Layout.leechCurve.points;
  out.count = 0;
  AddDataPoint(out, ends.clew.at.point, true, 1, 0);
  DataPointList backLine;
  const DataPointList* ref = &leechLine;
  Point2D first = ends.clew.plan, last = ends.head.plan;
  // The battens' places are then measured along a line to the leech side of the head instead of
  // leechLine.
  if (Sail.roachFromBackOfHead) {
    GetGirthArrayBetween(17, 0, true, ends.clew, top, backLine);
    ref = &backLine;
    last = top.plan;
  }
  if (ref->count > 0) {
    const DataPointList& line = *ref;
    Point2D chord = Subtract2D(first, last);
    double length = LineLength(line);
    const SplineRec& roach = Sail.curves[SlotRoach];
    // Batten i uses point i of the roach curve, counted from 0, so point 0 belongs to no batten
    // and the curve must have at least i + 1 points.
    for (int i = 1; i <= Sail.battenCount && i <= MaxBattens && i + 1 <= roach.count; ++i) {
      SurfacePoint at = line.points[0];
      PointAtRunningLength(line, roach.points[i].x * length, at);
      double u = at.u, v = at.v;
      SailSection found;
      Point2D p;
      if (FindSailUV(false, u, v, at.point.x, at.point.y, at.u, at.v, &found))
        p = PlanPointOn(found, u);
      else
        GetSailPlanePoint(p, u, v);
      double vLeech = v;
      UNormal2DToUV(chord, p, vLeech, v < 0 ? 0 : (v > 1 ? 1 : v), 1);
      Point3D q;
      GetSailSurfacePoint(q, 1, vLeech);
      AddDataPoint(out, q, true, 1, vLeech);
      Sail.battens[i].leechPoint = q;
    }
  }
  AddDataPoint(out, top.at.point, true, 1, 1);
  if (out.count > 17) ShowMsg("error 3432");
}

} // namespace

bool BuildLeechCurve(LeechLineEnds& ends, KeptLineSections* kept) {
  // Without battens that give roach the curve simply follows the leech from foot to head, and
  // `ends` is left unfilled.
  Layout.leechCurve.points.count = 0;
  if (Sail.battenCount > 0 && !NoBattenRoach()) {
    BuildLeechLine(ends, kept);
    BattenBuild(ends, kept);
    return true;
  }
  GetGirthArray(15, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  return false;
}

void BuildLeechCurve() {
  LeechLineEnds ends;
  BuildLeechCurve(ends);
}

std::vector<double> SailMeshRows() {
  std::vector<double> rows;
  // A shelf foot gets five extra rows below the second point of the depth curve. With that point
  // at 0.1 they are 0 to 0.08 in steps of 0.02, and the 16 usual rows run from 0.1 to 1.
  if (Sail.shelfFoot) {
    const SplineRec& depth = Sail.curves[SlotDepth];
    double x1 = depth.count > 1 ? depth.points[1].x : 0;
    for (int i = 0; i < 5; ++i)
      rows.push_back(i / 5.0 * x1);
    for (int j = 0; j <= 15; ++j)
      rows.push_back(x1 + (1 - x1) * j / 15.0);
  } else {
    for (int i = 0; i <= 15; ++i)
      rows.push_back(i / 15.0);
  }
  if (Sail.sailType == SailTypeGaff) {
    // The first row above the throat is moved down onto it, so the mesh has a row at that corner.
    // A luff of 6000 and a gaff of 2000 give 0.75, and the row at 0.8 moves there.
    double k = Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
    for (double& v : rows)
      if (v > k) {
        v = k;
        break;
      }
  }
  return rows;
}

void BuildSailMesh(ViewRec* view, int n, int m, bool close) {
  if (!view || n < 1) return;
  std::vector<double> rows = SailMeshRows();
  const DataPointList& foot = Layout.footCurve.points;
  // Room for each row point once along its row and twice for the line up from the row below, 16
  // points and a closing one for each chord, and the foot curve.
  int32_t items = static_cast<int32_t>(rows.size()) * (n + 1) * 3 + (m + 1) * 17 + foot.count + 1;
  if (!NewDisplayList(view, items, false)) return;
  const uint32_t colours[3] = {LineColour.get(), LuffColour.get(), LeechColour.get()};
  auto pen = [&](int entry) {
    if (view->canvas) view->canvas->SetPenColor(colours[entry]);
  };
  std::vector<Point3D> below, row(n + 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    SailSection s;
    GetSailSection(s, rows[r]);
    for (int j = 0; j <= n; ++j) {
      GetSectionPoint(s, row[j], double(j) / n);
      pen(j == 0 ? 1 : (j == n ? 2 : 0));
      DrawTo3D(view, row[j], j > 0);
    }
    if (!below.empty())
      for (int j = 0; j <= n; ++j) {
        pen(j == 0 ? 1 : (j == n ? 2 : 0));
        DrawTo3D(view, below[j], false);
        DrawTo3D(view, row[j], true);
      }
    below = row;
  }
  pen(0);
  // m may be 0, which leaves the chords out and avoids dividing by it.
  for (int k = 0; k <= m && m > 0; ++k) {
    SailSection s;
    GetSailSection(s, double(k) / m);
    Point3D first;
    for (int j = 0; j <= 15; ++j) {
      Point3D p;
      GetSectionPoint(s, p, j / 15.0);
      if (j == 0) first = p;
      DrawTo3D(view, p, j > 0);
    }
    if (close) DrawTo3D(view, first, true);
  }
  // The layout's foot curve when there is one; the first panel's top row of a layout comes
  // with the layout engine.
  for (int i = 0; i < foot.count; ++i)
    DrawTo3D(view, foot.points[i].point, i > 0);
  if (view->displayList) view->displayList->transformed = 0;
}
