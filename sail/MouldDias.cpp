/*
 * Computes the numbers behind the chord window, the sheeting dialog and the round display; its
 * only dialog is the question whether to add a point. A section at a height is read from the
 * sail's curves, turned and measured by DrawChordPicture, and ChordHandles builds the grips on
 * that picture with the slot, gain and limits a drag needs. PickAdjustmentPoint chooses the curve
 * point, ChordDragValue works out a value and MoveAdjustmentPoint writes it and refits the curve.
 * The edge and panel routines are function pointers, null until set.
 */
#include "sail/MouldDias.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/maths.h"
#include "platform/ui/Ui.h"
#include "sail/SailModel.h"

namespace {

constexpr double RadPerDeg = 3.14159265358979323846 / 180.0;

bool IsConstant(const SplineRec& c) {
  for (int i = 1; i < c.count; ++i)
    if (std::fabs(c.points[i].y - c.points[0].y) > 0.001) return false;
  return true;
}

} // namespace

double SheetingFootChord() {
  Point3D tack, clew;
  GetSailSurfacePoint(tack, 0, 0);
  GetSailSurfacePoint(clew, 1, 0);
  return std::hypot(clew.x - tack.x, clew.y - tack.y);
}

double FromCentreLine(double footChord, double angleDegrees) {
  return footChord * std::sin(angleDegrees * RadPerDeg);
}

// Inverse of FromCentreLine: with a foot chord of 4000 and a distance of 2000 the sine is 0.5 and
// the angle 30 degrees.
bool SheetingAngleFor(double footChord, double distance, double& angleDegrees) {
  if (footChord <= 1) return false;
  angleDegrees = ArcSine(distance / footChord) / RadPerDeg;
  return true;
}

double ChordHeight(int position) {
  return (ChordPositions - position) / double(ChordPositions);
}

std::string ChordHeightLabel(int position) {
  return std::to_string(100 - 5 * position) + "%";
}

bool StepChordHeight(int& position, int step) {
  int next = std::clamp(position + step, 0, ChordPositions);
  if (next == position) return false;
  position = next;
  return true;
}

bool PickAdjustmentPoint(SplineRec& curve, double v, int32_t& index) {
  if (curve.count < 1) return false;
  if (IsConstant(curve)) {
    index = 0;
    return true;
  }
  // Points count from 1 here because 0 is taken for the whole curve; at equal distance the lower
  // index stays.
  int32_t nearest = 1;
  for (int32_t i = 2; i <= curve.count; ++i)
    if (std::fabs(curve.points[i - 1].x - v) < std::fabs(curve.points[nearest - 1].x - v))
      nearest = i;
  if (std::fabs(curve.points[nearest - 1].x - v) <= 0.2) {
    index = nearest;
    return true;
  }
  if (InformationBox("Add an Adjustment Point at this height", true) != platform::mrOk)
    return false;
  // Read before the point goes in, so that the new point lies on the curve as it was.
  double value = vToCoord(curve, v);
  if (curve.count >= curve.capacity) ExtendSpline(curve);
  int32_t at = 0;
  if (InsertSplinePoint(curve, true, false, at, false, v)) curve.points[at - 1].y = value;
  FitSpline(curve);
  return false;
}

double ChordDragValue(double start, double delta, double height, double gain, double lo,
                      double hi) {
  // At a height of 0 the movement cannot be scaled, so the start value stays, still held to the
  // limits.
  double value = height > 0 ? start + delta / height * gain : start;
  return std::clamp(value, lo, hi);
}

bool MoveAdjustmentPoint(SplineRec& curve, int32_t index, double value) {
  if (index < 0 || index > curve.count || curve.count < 1) return false;
  if (index == 0) {
    if (curve.points[0].y == value) return false;
    for (int32_t i = 0; i < curve.count; ++i)
      curve.points[i].y = value;
  } else {
    if (curve.points[index - 1].y == value) return false;
    curve.points[index - 1].y = value;
  }
  FitSpline(curve);
  return true;
}

RoundEdgeRoutine RoundEdgeSource = nullptr;
ChordPanelRoutine ChordPanelSource = nullptr;

int RoundEdgePoints(bool luff, bool flattened, Point2D* points, int capacity) {
  return RoundEdgeSource ? RoundEdgeSource(luff, flattened, points, capacity) : 0;
}

void RoundLabelPoints(const Point2D* points, int n, RoundLabel labels[4]) {
  const double shares[4] = {0.25, 0.5, 0.75, 0.875};
  for (int k = 0; k < 4; ++k) {
    labels[k].at = n > 0 ? points[0] : Point2D{};
    if (n < 2) continue;
    double s = shares[k] * points[n - 1].x;
    for (int i = 1; i < n; ++i) {
      // The first segment whose end reaches s is used, or the last one. With x at 0, 40 and 100
      // the half label has s = 50, so the second segment at t = 10/60.
      if (points[i].x < s && i < n - 1) continue;
      double span = points[i].x - points[i - 1].x;
      double t = span != 0 ? (s - points[i - 1].x) / span : 0;
      labels[k].at = Interpolate2D(points[i - 1], points[i], std::clamp(t, 0.0, 1.0));
      break;
    }
  }
}

std::string RoundDisplayCaption(bool luff, bool flattened) {
  return std::string(luff ? "luff " : "leech ") + (flattened ? "flattened" : "fanned");
}

namespace {

Point2D Turned(double x, double z, double angle) {
  return {x * std::cos(angle) - z * std::sin(angle), x * std::sin(angle) + z * std::cos(angle)};
}

// Turns a stored position into a share of the stick's span: 0.5 gives e = 4 and 0.583, 1 gives e =
// 2 and 0.75. Towards 0 the formula tends to 0.5, which the first line returns in place of
// dividing by 0.
double ShareOfPosition(double value) {
  if (std::fabs(value) <= 1e-4) return 0.5;
  double e = 2 / value;
  return 0.5 * (e - 0.5) / (e - 1);
}

double CurveAt(int slot, double v) {
  return vToCoord(Sail.curves[slot], v);
}

} // namespace

void DrawChordPicture(ChordPicture& c, double v, int n, bool showAll) {
  n = std::clamp(n, 2, MaxChordPoints);
  c.p = CurveAt(SlotDepthPos, v);
  c.d = CurveAt(SlotDepth, v);
  DataPointList list;
  GetStandardChordArray(n, list, v, c.p, c.d);
  c.angle = Sail.sheetingAngle * RadPerDeg + CurveAt(SlotTwist, v);
  c.chord = GetChordLength(v);
  c.fd = CurveAt(SlotForwardDepth, v);
  c.ad = CurveAt(SlotAftDepth, v);
  c.n = list.count;
  double k = showAll ? c.chord : 1;
  for (int i = 0; i < c.n; ++i) {
    Point2D t = Turned(list.points[i].point.x, list.points[i].point.z, c.angle);
    c.section[i] = {t.x * k, t.y * k};
  }
  // Height of the unturned unit section at chord fraction x, by straight lines between its points.
  auto zAt = [&](double x) {
    for (int i = 1; i < c.n; ++i) {
      const Point3D& a = list.points[i - 1].point;
      const Point3D& b = list.points[i].point;
      if (b.x >= x || i == c.n - 1) {
        double t = b.x != a.x ? (x - a.x) / (b.x - a.x) : 0;
        return a.z + t * (b.z - a.z);
      }
    }
    return 0.0;
  };
  if (Sail.bsplineChords) {
    c.xf = c.p / 2;
    c.xa = c.p + (1 - c.p) / 2;
    // For B-spline chords the curves' values read above are replaced by the section's own height
    // at the two sticks as a share of the depth; a flat section gives 0.
    c.fd = std::fabs(c.d) <= 1e-5 ? 0 : zAt(c.xf) / c.d;
    c.ad = std::fabs(c.d) <= 1e-5 ? 0 : zAt(c.xa) / c.d;
    c.forePos = c.aftPos = 50;
  } else {
    double gf = ShareOfPosition(CurveAt(SlotForwardDepthPos, v));
    double ga = ShareOfPosition(CurveAt(SlotAftDepthPos, v));
    c.xf = (1 - gf) * c.p;
    c.xa = c.p + (1 - c.p) * ga;
    c.forePos = gf * 100;
    c.aftPos = ga * 100;
  }
  c.midPos = c.p * 100;
  c.midAngle = c.angle / RadPerDeg;
  c.foreAngle = c.aftAngle = 0;
  // The chord test grows with k, so the angles appear or stay 0 alike for the unit and the
  // full-size section.
  if (c.n >= 2 && std::fabs(c.section[c.n - 1].x - c.section[0].x) >= 0.01 * k) {
    auto slope = [](const Point2D& a, const Point2D& b) {
      return std::atan2(b.y - a.y, b.x - a.x) / RadPerDeg;
    };
    c.foreAngle = slope(c.section[0], c.section[1]);
    c.aftAngle = slope(c.section[c.n - 2], c.section[c.n - 1]);
  }
  c.midDepth = c.d * 100;
  c.foreDepth = c.fd * 100;
  c.aftDepth = c.ad * 100;
}

int ChordHandles(double v, ChordHandle h[8]) {
  ChordPicture c;
  DrawChordPicture(c, v, 20, false);
  bool b = Sail.bsplineChords != 0;
  bool extra = b || AdjustExtraDepth.get() != 0;
  double p = c.p, d = c.d;
  double gf = CurveAt(SlotForwardDepthPos, v), ga = CurveAt(SlotAftDepthPos, v);
  // With p = 0.4 and both positions 0.5, B-spline handles lie at 0.2 and 0.7; otherwise the share
  // 0.583 puts them at 0.167 and 0.75.
  double xf = b ? p * gf : (1 - ShareOfPosition(gf)) * p;
  double xa = b ? 1 - (1 - p) * ga : p + (1 - p) * ShareOfPosition(ga);
  double tl = CurveAt(SlotTopLeft, v), tr = CurveAt(SlotTopRight, v);
  auto at = [&](double x, double z) { return Turned(x, z, c.angle); };
  double depthLo = b ? 0 : 0.55, depthHi = b ? 1.5 : 0.9;
  double posLo = b ? 0.05 : 0, posHi = b ? 0.95 : 1;
  int n = 0;
  h[n++] = {9,   SlotForwardDepth, at(xf, c.fd * d), true,
            2.0, depthLo,          depthHi,          extra ? SlotForwardDepthPos : -1};
  h[n++] = {1, SlotDepth, at(p, d), true, 0.4, 0, 1, SlotDepthPos};
  h[n++] = {2, SlotDepthPos, at(p, 0), false, 0.4, 0, 1, -1};
  h[n++] = {10,  SlotAftDepth, at(xa, c.ad * d), true,
            2.0, depthLo,      depthHi,          extra ? SlotAftDepthPos : -1};
  if (extra) {
    // The gain's sign follows the formulas above: a larger forward value moves the stick aft with
    // B-splines but forward without them, and the aft stick the other way round.
    h[n++] = {13, SlotForwardDepthPos, at(xf, 0), false, b ? 1.0 : -5.0, posLo, posHi, -1};
    h[n++] = {14, SlotAftDepthPos, at(xa, 0), false, b ? -1.0 : 5.0, posLo, posHi, -1};
  }
  if (b) {
    h[n++] = {15, SlotTopLeft, at(p - p * tl, d), false, -1.0, 0.05, 0.95, -1};
    h[n++] = {16, SlotTopRight, at(p + (1 - p) * tr, d), false, 1.0, 0.05, 0.95, -1};
  }
  return n;
}
