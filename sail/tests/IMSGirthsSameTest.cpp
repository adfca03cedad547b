// The girth measurement shares sections, ends and plan points between its lines and its
// searches; what it finds must stay what the plain routine finds, to the last bit. The plain
// routine is kept here: every line end, plan point and search section found afresh, as each
// step reads on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/Spline.h"
#include "sail/Battens.h"
#include "sail/IMSGirths.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

namespace {

namespace plain {

// Works the flat plan point out anew on every call; nothing is kept between calls.
Point2D PlanPoint(double u, double v) {
  Point2D p;
  GetSailPlanePoint(p, u, v);
  return p;
}

// Newton search for the u and v whose point has the given x and y, on the flat plan or on the
// shaped surface seen from the front. It takes at most ten steps and, if it has not come within
// 0.1 by then, leaves the last values it reached.
void FindUV(bool flat, double& u, double& v, double x, double y, double uStart, double vStart) {
  u = uStart;
  v = vStart;
  auto at = [flat](double pu, double pv) {
    if (flat) return PlanPoint(pu, pv);
    Point3D p;
    GetSailSurfacePoint(p, pu, pv);
    return Point2D{p.x, p.y};
  };
  for (int step = 0; step < 10; ++step) {
    Point2D p = at(u, v);
    double dx = p.x - x, dy = p.y - y;
    // Tested before any step, so a start that already fits is handed back unchanged, to the last
    // bit.
    if (std::fabs(dx) < 0.1 && std::fabs(dy) < 0.1) return;
    // The slope is taken backward where a forward step would leave the sail: u = 0.9995 would
    // reach 1.0005, so du becomes -0.001. Dividing by the signed step keeps the slope's sign
    // right.
    double du = u + 0.001 > 1 ? -0.001 : 0.001;
    double dv = v + 0.001 > 1 ? -0.001 : 0.001;
    Point2D pu = at(u + du, v);
    Point2D pv = at(u, v + dv);
    double xu = (pu.x - p.x) / du, yu = (pu.y - p.y) / du;
    double xv = (pv.x - p.x) / dv, yv = (pv.y - p.y) / dv;
    double det = xu * yv - xv * yu;
    // A zero determinant means that u and v move the point along the same direction, and the two
    // equations have no single solution; u and v then stay as they are.
    if (det != 0) {
      u -= (yv * dx - xv * dy) / det;
      v -= (-yu * dx + xu * dy) / det;
    }
  }
}

// Fills the shared leechLine from the clew (u = 1, v = 0). It ends at the back of the head (1, 1)
// for a gennaker and for a gaff sail without the mode flag, and at the luff end of the head (0, 1)
// otherwise.
void LeechLine() {
  if (Sail.sailType == SailTypeGennaker)
    GetGirthArray(17, 1, true, 1, 0, 1, 1, leechLine);
  else if (Sail.sailType == SailTypeGaff && !Sail.modeFlag)
    GetGirthArray(17, 0, true, 1, 0, 1, 1, leechLine);
  else
    GetGirthArray(17, 0, true, 1, 0, 0, 1, leechLine);
}

// Builds the leech curve from the clew, one point for each batten and the head, in rising order.
// With five battens and enough roach points that makes seven points. It also writes each batten's
// leechPoint, which the comparison reads later.
void BattenLeechCurve() {
  // LeechCurve has filled leechLine by the time a stale sail is recalculated here. This order
  // shapes the numbers, so moving the recalculation would change the bits compared.
  if (Sail.needsRecalc) RecalcSailShape();
  DataPointList& out = Layout.leechCurve.points;
  out.count = 0;
  Point3D clew;
  GetSailSurfacePoint(clew, 1, 0);
  AddDataPoint(out, clew, true, 1, 0);
  DataPointList backLine;
  const DataPointList* ref = &leechLine;
  if (Sail.roachFromBackOfHead) {
    GetGirthArray(17, 0, true, 1, 0, 1, 1, backLine);
    ref = &backLine;
  }
  if (ref->count > 0) {
    const DataPointList& line = *ref;
    Point2D first = PlanPoint(line.points[0].u, line.points[0].v);
    Point2D last = PlanPoint(line.points[line.count - 1].u, line.points[line.count - 1].v);
    Point2D chord = Subtract2D(first, last);
    double length = LineLength(line);
    const SplineRec& roach = Sail.curves[SlotRoach];
    // Roach point 0 is the end of the curve, so batten i uses point i. The last condition also
    // keeps i a valid index when the roach has fewer points than there are battens.
    for (int i = 1; i <= Sail.battenCount && i <= MaxBattens && i + 1 <= roach.count; ++i) {
      SurfacePoint at = line.points[0];
      // The roach point's x is a share of the reference line's length: 0.25 on a line of 8000
      // looks for the point 2000 along it.
      PointAtRunningLength(line, roach.points[i].x * length, at);
      double u = at.u, v = at.v;
      FindUV(false, u, v, at.point.x, at.point.y, at.u, at.v);
      Point2D p = PlanPoint(u, v);
      double vLeech = v;
      // From the batten's plan point, goes normal to the chord out to the edge u = 1. Only the
      // starting height is clamped to the sail, so a v of 1.02 starts from 1.
      UNormal2DToUV(chord, p, vLeech, v < 0 ? 0 : (v > 1 ? 1 : v), 1);
      Point3D q;
      GetSailSurfacePoint(q, 1, vLeech);
      AddDataPoint(out, q, true, 1, vLeech);
      Sail.battens[i].leechPoint = q;
    }
  }
  Point3D head;
  GetSailSurfacePoint(head, 1, 1);
  AddDataPoint(out, head, true, 1, 1);
}

// Without battens, or with battens that have no roach, the leech is simply the line up u = 1;
// otherwise it passes through the batten ends.
void LeechCurve() {
  Layout.leechCurve.points.count = 0;
  if (Sail.battenCount > 0 && !NoBattenRoach()) {
    LeechLine();
    BattenLeechCurve();
    return;
  }
  GetGirthArray(15, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
}

// Takes the point halfway along the reference line and follows a line, set by that reference's
// chord, to the leech curve. The first segment crossed wins, counted from the clew. If none is
// crossed, the end falls on u = 1 at the halfway point's height. The reference must hold at least
// one point.
SurfacePoint HalfwayLeechPoint(const DataPointList& r) {
  Point2D c = Subtract2D(PlanPoint(r.points[0].u, r.points[0].v),
                         PlanPoint(r.points[r.count - 1].u, r.points[r.count - 1].v));
  SurfacePoint mid = r.points[0];
  // The last point's length is the running total of the line, so half of it marks the middle.
  PointAtRunningLength(r, r.points[r.count - 1].length / 2, mid);
  double u = mid.u, v = mid.v;
  FindUV(false, u, v, mid.point.x, mid.point.y, u, v);
  Point2D p = PlanPoint(u, v);
  const DataPointList& leech = Layout.leechCurve.points;
  for (int i = 0; i + 1 < leech.count; ++i) {
    const SurfacePoint& e = leech.points[i];
    const SurfacePoint& f = leech.points[i + 1];
    Point2D from = PlanPoint(e.u, e.v), to = PlanPoint(f.u, f.v);
    double at;
    if (!LineCrossParam2D(from, to, c, 4, p, at)) continue;
    // The crossing's share of the segment gives a first guess: between v = 0.4 and v = 0.6 a share
    // of 0.25 starts at 0.45. The search below then refines it on the flat plan, where the
    // crossing was found.
    double lu = e.u + at * (f.u - e.u), lv = e.v + at * (f.v - e.v);
    Point2D x = Interpolate2D(from, to, at);
    FindUV(true, lu, lv, x.x, x.y, lu, lv);
    return SurfaceEndAt(lu, lv).at;
  }
  return SurfaceEndAt(1, v).at;
}

// Mode 1 puts the luff end at a fixed share of the height. Otherwise the luff height is searched
// for from the leech end's x and y, starting at the leech end's own height.
SurfacePoint LuffEnd(const SurfacePoint& leech, double share, uint8_t mode) {
  if (mode == 1) return SurfaceEndAt(0, share).at;
  double v = leech.v;
  LuffVSquareTo({leech.point.x, leech.point.y}, v);
  return SurfaceEndAt(0, v).at;
}

// Stores both ends of girth g and, if asked, its length on the leech end. The leech end is
// returned because the next girths use it as an end of their own reference line.
SurfacePoint MeasureOne(IMSGirthLines& lines, int g, uint8_t mode, const DataPointList& r,
                        bool withLength) {
  static const double share[IMSGirthCount] = {0.875, 0.75, 0.5, 0.25};
  lines.leech[g] = HalfwayLeechPoint(r);
  lines.luff[g] = LuffEnd(lines.leech[g], share[g], mode);
  if (withLength) {
    DataPointList line;
    GetGirthArray(17, 0, true, lines.luff[g].u, lines.luff[g].v, lines.leech[g].u, lines.leech[g].v,
                  line);
    lines.leech[g].length = LineLength(line);
  }
  return lines.leech[g];
}

// Each girth hangs on an earlier one: the middle is halved from the leech line, the upper from
// middle to head, the lower from clew to middle, the top from upper to head. Changing the order
// would read ends not yet found.
void Measure(IMSGirthLines& lines, uint8_t mode) {
  LeechLine();
  if (Layout.leechCurve.points.count == 0) LeechCurve();
  if (leechLine.count < 1) return;
  // Read only after the leech curve is in place, because building it can fill leechLine again.
  const SurfacePoint clew = leechLine.points[0];
  const SurfacePoint head = leechLine.points[leechLine.count - 1];
  // The middle girth's ends are found even when it is switched off, since the others start from
  // them; only its length is left out.
  SurfacePoint middle = MeasureOne(lines, MGM, mode, leechLine, IMSGirthOn(MGM));
  DataPointList r;
  SurfacePoint upper;
  // The top girth starts from the upper one, so the upper is measured for it even when it is
  // itself switched off.
  if (IMSGirthOn(MGT) || IMSGirthOn(MGU)) {
    GetGirthArray(8, 0, true, middle.u, middle.v, head.u, head.v, r);
    upper = MeasureOne(lines, MGU, mode, r, true);
  }
  if (IMSGirthOn(MGL)) {
    GetGirthArray(8, 0, true, clew.u, clew.v, middle.u, middle.v, r);
    MeasureOne(lines, MGL, mode, r, true);
  }
  if (IMSGirthOn(MGT)) {
    GetGirthArray(4, 0, true, upper.u, upper.v, head.u, head.v, r);
    MeasureOne(lines, MGT, mode, r, true);
  }
}

// Scales the inner roach points by one factor until the worst girth is within 1 of its desired
// maximum, in at most three steps, and returns that factor. The roach and the lines are left as
// the last trial set them.
double Enforce(IMSGirthLines& lines) {
  SplineRec& roach = Sail.curves[SlotRoach];
  // Every trial scales these first heights, so factors do not pile up from one trial to the next.
  // Entry k belongs to roach point k + 1, because the end points are not saved.
  std::vector<double> saved;
  for (int k = 1; k + 1 < roach.count; ++k)
    saved.push_back(roach.points[k].y);
  auto excess = [&](double x) {
    for (size_t k = 0; k < saved.size(); ++k)
      roach.points[k + 1].y = x * saved[k];
    FitSpline(roach);
    // An empty curve makes Measure build the leech again from the new roach; otherwise it would
    // measure the previous trial's leech.
    Layout.leechCurve.points.count = 0;
    Measure(lines, Sail.imsGirthMode);
    double worst = 0;
    bool any = false;
    for (int g = 0; g < IMSGirthCount; ++g) {
      if (!IMSGirthOn(g)) continue;
      double e = lines.leech[g].length - IMSDesiredMax(g);
      // The first girth counted sets the value instead of being compared with 0. Excesses of -30
      // and -12 must give -12, so that a roach too small is scaled up. With no girth on the result
      // is 0 and no step follows.
      worst = any ? std::max(worst, e) : e;
      any = true;
    }
    return worst;
  };
  double x = 1;
  double e = excess(x);
  for (int step = 0; std::fabs(e) > 1 && step < 3; ++step) {
    // A trial at 0.01 more gives the slope. With an excess of 20 and 22 at the trial, d is 2 and
    // the factor drops by 20 * 0.01 / 2 = 0.1.
    double d = excess(x + 0.01) - e;
    if (std::fabs(d) < 1e-6) {
      // The trial left the roach scaled for x + 0.01, so it is scaled for x once more before
      // giving up.
      e = excess(x);
      break;
    }
    x -= e * 0.01 / d;
    e = excess(x);
  }
  return x;
}

} // namespace plain

// Everything a measurement or an Enforce click leaves, as bits.
struct Outcome {
  std::vector<double> values;
  void Add(double d) { values.push_back(d); }
  void Add(const Point3D& p) {
    Add(p.x);
    Add(p.y);
    Add(p.z);
  }
  void Add(const SurfacePoint& p) {
    Add(p.u);
    Add(p.v);
    Add(p.length);
    Add(p.point);
  }
  void Add(const DataPointList& l) {
    // The count goes in ahead of the points, so lists of different lengths cannot pass for equal.
    Add(l.count);
    for (int i = 0; i < l.count; ++i)
      Add(l.points[i]);
  }
};

Outcome Collect(const IMSGirthLines& lines, double factor) {
  Outcome o;
  o.Add(factor);
  for (int g = 0; g < IMSGirthCount; ++g) {
    // A girth that is switched off may never have been filled in, so its ends are left out.
    if (!IMSGirthOn(g)) continue;
    o.Add(lines.leech[g]);
    o.Add(lines.luff[g]);
  }
  o.Add(leechLine);
  o.Add(measureLine);
  o.Add(Layout.leechCurve.points);
  for (int i = 1; i <= Sail.battenCount && i <= MaxBattens; ++i)
    o.Add(Sail.battens[i].leechPoint);
  const SplineRec& roach = Sail.curves[SlotRoach];
  for (int k = 0; k < roach.count; ++k)
    o.Add(roach.points[k].y);
  return o;
}

// The first value whose bits differ, or -1.
int FirstDifference(const Outcome& a, const Outcome& b) {
  // Results of different size also answer 0, so a 0 can mean that the counts differ and not that
  // the first value does.
  if (a.values.size() != b.values.size()) return 0;
  // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN equals one with the same
  // bits.
  for (size_t i = 0; i < a.values.size(); ++i)
    if (std::memcmp(&a.values[i], &b.values[i], sizeof(double)) != 0) return int(i);
  return -1;
}

struct Case {
  uint8_t type;
  int battens;
  double roach; // the battens' roach scaled by this
  bool backOfHead;
  bool lpMode; // the jib's LP mode, the gaff's second mode
  uint8_t mode;
  uint8_t off;
  bool stale = false; // marked for recalculation: the leech curve recalculates first
};

std::string Describe(const Case& c) {
  std::ostringstream s;
  s << "type " << int(c.type) << " battens " << c.battens << " roach x" << c.roach
    << (c.backOfHead ? " back of head" : "") << (c.lpMode ? " second mode" : "") << " mode "
    << int(c.mode) << " off " << int(c.off) << (c.stale ? " stale" : "");
  return s.str();
}

// Builds the same sail from the defaults each time, whatever an earlier run left behind. The
// battens go in after a first recalculation; the scaled roach is then fitted and the shape
// recalculated once more, so that the sail agrees with its curves.
void BuildSail(const Case& c) {
  sailtest::DefaultSailOfType(c.type);
  if (c.lpMode) Sail.modeFlag = 1;
  Sail.roachFromBackOfHead = c.backOfHead;
  RecalcSailShape();
  if (c.battens > 0) {
    InstallBattens(c.battens, false);
    SplineRec& r = Sail.curves[SlotRoach];
    for (int k = 1; k + 1 < r.count; ++k)
      r.points[k].y *= c.roach;
    FitSpline(r);
    RecalcSailShape();
  }
  Sail.imsGirthMode = c.mode;
  Sail.girthRuleOff = c.off;
  Layout.leechCurve.points.count = 0;
  if (c.stale) {
    // The size changes but the shape is not recalculated, so the measurement starts on an outdated
    // sail.
    Sail.dims[0] *= 1.05;
    Sail.needsRecalc = 1;
  }
}

// Combines the options and skips those that do not apply: the second mode is for jib and gaff
// only, the back of the head for a main with battens only. That leaves 204 cases, and the stale
// main makes 205.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (uint8_t type : {SailTypeJib, SailTypeMain, SailTypeGennaker, SailTypeGaff})
    for (int battens : {0, 3, 5})
      for (double roach : battens > 0 ? std::vector<double>{0.6, 1.4} : std::vector<double>{1})
        for (bool back : {false, true})
          for (bool second : {false, true})
            for (uint8_t mode : {0, 1}) {
              if (second && type != SailTypeJib && type != SailTypeGaff) continue;
              if (back && (battens == 0 || type != SailTypeMain)) continue;
              for (uint8_t off : {0, 4, 9})
                cases.push_back({type, battens, roach, back, second, mode, off});
            }
  cases.push_back({SailTypeMain, 5, 1, false, false, 0, 0, true});
  return cases;
}

TEST(IMSGirthsSame, MeasuringAndEnforcingFindWhatThePlainRoutineFinds) {
  sailtest::MessageLog log;
  int compared = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Describe(c));
    for (bool enforce : {false, true}) {
      // The middle girth 20 mm over, the others far under: the click takes its steps.
      BuildSail(c);
      IMSGirthLines first;
      MeasureIMSGirths(first, c.mode);
      // Sets the middle girth's maximum 20 below its measured length: 2620 against a limit of 2600
      // gives a factor of 1. A limit of zero keeps 1 and avoids the division.
      double mgm = IMSGirthLimit(MGM) > 0 ? (first.leech[MGM].length - 20) / IMSGirthLimit(MGM) : 1;
      auto prepare = [&] {
        BuildSail(c);
        for (int g = 0; g < IMSGirthCount; ++g)
          IMSGirthFactor(g) = 2.0;
        IMSGirthFactor(MGM) = mgm;
      };

      // Both runs change the global sail, so each gets a freshly built one, and the first result
      // is collected before the second build overwrites it.
      prepare();
      IMSGirthLines expectedLines;
      double expectedFactor = 1;
      if (enforce)
        expectedFactor = plain::Enforce(expectedLines);
      else
        plain::Measure(expectedLines, c.mode);
      Outcome expected = Collect(expectedLines, expectedFactor);

      prepare();
      IMSGirthLines lines;
      double factor = 1;
      if (enforce)
        factor = EnforceIMSGirths(lines);
      else
        MeasureIMSGirths(lines, c.mode);
      Outcome got = Collect(lines, factor);
      EXPECT_EQ(-1, FirstDifference(expected, got)) << (enforce ? "enforcing" : "measuring");
      ++compared;
    }
  }
  // Guards against a list of cases that has shrunk unnoticed: 205 cases, each measured and
  // enforced, make 410 comparisons.
  EXPECT_GT(compared, 100);
  Layout.leechCurve.points.count = 0;
}

} // namespace
