#include "sail/MouldDias.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Messages.h"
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
  double value = vToCoord(curve, v);
  if (curve.count >= curve.capacity) ExtendSpline(curve);
  int32_t at = 0;
  if (InsertSplinePoint(curve, true, false, at, false, v)) curve.points[at - 1].y = value;
  FitSpline(curve);
  return false;
}

double ChordDragValue(double start, double delta, double height, double gain, double lo,
                      double hi) {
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
