#include "sail/IMSGirths.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Messages.h"
#include "core/Spline.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

namespace {

constexpr double LimitShare[IMSGirthCount] = {0.22, 0.38, 0.65, 0.9};
constexpr int FactorSlot[IMSGirthCount] = {14, 11, 12, 13};
constexpr double LuffShare[IMSGirthCount] = {0.875, 0.75, 0.5, 0.25};

// What one measurement finds once and its lines share: the ends of the leech line (as the
// line was built) and the plan points of the leech curve.
struct Measuring {
  LeechLineEnds ends;
  std::vector<Point2D> leechPlan;
};

// The leech point level with the middle of a reference line: square to the line's chord in
// the plan, on the leech curve.
SurfaceEnd HalfwayLeechPoint(const Measuring& m, const DataPointList& r, const Point2D& rFirst,
                             const Point2D& rLast) {
  SurfacePoint mid = r.count > 0 ? r.points[0] : SurfaceEndAt(1, 0.5).at;
  if (!PointAtRunningLength(r, r.count > 0 ? r.points[r.count - 1].length / 2 : 0, mid))
    return SurfaceEndAt(mid.u, mid.v);
  Point2D c = Subtract2D(rFirst, rLast);
  double u = mid.u, v = mid.v;
  SailSection s;
  Point2D p;
  if (FindSailUV(false, u, v, mid.point.x, mid.point.y, u, v, &s))
    p = PlanPointOn(s, u);
  else
    GetSailPlanePoint(p, u, v);

  const DataPointList& leech = Layout.leechCurve.points;
  for (int i = 0; i + 1 < leech.count; ++i) {
    const Point2D &from = m.leechPlan[i], &to = m.leechPlan[i + 1];
    double at;
    if (!LineCrossParam2D(from, to, c, 4, p, at)) continue;
    const SurfacePoint& e = leech.points[i];
    const SurfacePoint& f = leech.points[i + 1];
    double lu = e.u + at * (f.u - e.u), lv = e.v + at * (f.v - e.v);
    Point2D x = Interpolate2D(from, to, at);
    if (!FindSailUV(true, lu, lv, x.x, x.y, lu, lv, &s)) return SurfaceEndAt(lu, lv);
    CompletePlanSection(s, lv);
    return SurfaceEndOn(s, lu);
  }
  ShowMsg("girth leech positon goes above head");
  return SurfaceEndAt(1, v);
}

SurfaceEnd LuffEnd(const SurfacePoint& leech, double share, uint8_t mode) {
  if (mode == 1) return SurfaceEndAt(0, share);
  double v = leech.v;
  if (!LuffVSquareTo({leech.point.x, leech.point.y}, v)) ShowMsg("failed to enforce LP");
  if (v <= 0) ShowMsg("Girth intersects luff below tack");
  return SurfaceEndAt(0, v);
}

// Finds girth g's leech point on the reference line and its luff end; returns the leech
// point's end for the lines that start there.
SurfaceEnd MeasureOne(const Measuring& m, IMSGirthLines& lines, int g, uint8_t mode,
                      const DataPointList& reference, const Point2D& rFirst, const Point2D& rLast,
                      bool withLength) {
  SurfaceEnd leech = HalfwayLeechPoint(m, reference, rFirst, rLast);
  SurfaceEnd luff = LuffEnd(leech.at, LuffShare[g], mode);
  lines.leech[g] = leech.at;
  lines.luff[g] = luff.at;
  if (withLength) {
    DataPointList line;
    GetGirthArrayBetween(17, 0, true, luff, leech, line);
    lines.leech[g].length = line.count > 0 ? line.points[line.count - 1].length : 0;
  }
  return leech;
}

// The measurement, with the leech line's sections kept in `kept` when it is given.
void Measure(IMSGirthLines& lines, uint8_t mode, KeptLineSections* kept) {
  Measuring m;
  // The batten leech curve builds the leech line it is measured along: not built twice.
  if (Layout.leechCurve.points.count == 0 && Sail.battenCount > 0 && !NoBattenRoach()) {
    BuildLeechCurve(m.ends, kept);
  } else {
    BuildLeechLine(m.ends, kept);
    if (Layout.leechCurve.points.count == 0) BuildLeechCurve();
  }
  if (leechLine.count < 1) return;
  const DataPointList& leech = Layout.leechCurve.points;
  m.leechPlan.resize(leech.count > 0 ? leech.count : 0);
  for (int i = 0; i < leech.count; ++i)
    GetSailPlanePoint(m.leechPlan[i], leech.points[i].u, leech.points[i].v);

  SurfaceEnd middle = MeasureOne(m, lines, MGM, mode, leechLine, m.ends.clew.plan, m.ends.head.plan,
                                 IMSGirthOn(MGM));
  DataPointList r;
  SurfaceEnd upper;
  if (IMSGirthOn(MGT) || IMSGirthOn(MGU)) {
    GetGirthArrayBetween(8, 0, true, middle, m.ends.head, r);
    upper = MeasureOne(m, lines, MGU, mode, r, middle.plan, m.ends.head.plan, true);
  }
  if (IMSGirthOn(MGL)) {
    GetGirthArrayBetween(8, 0, true, m.ends.clew, middle, r);
    MeasureOne(m, lines, MGL, mode, r, m.ends.clew.plan, middle.plan, true);
  }
  if (IMSGirthOn(MGT)) {
    GetGirthArrayBetween(4, 0, true, upper, m.ends.head, r);
    MeasureOne(m, lines, MGT, mode, r, upper.plan, m.ends.head.plan, true);
  }
}

} // namespace

const char* IMSGirthName(int g) {
  static const char* const names[IMSGirthCount] = {"MGT", "MGU", "MGM", "MGL"};
  return names[g];
}

double IMSGirthLimit(int g) {
  return LimitShare[g] * Sail.dims[9];
}
double& IMSGirthFactor(int g) {
  return Sail.dims[FactorSlot[g]];
}
double IMSDesiredMax(int g) {
  return IMSGirthLimit(g) * IMSGirthFactor(g);
}
bool IMSGirthOn(int g) {
  return (Sail.girthRuleOff & (1 << g)) == 0;
}

void MeasureIMSGirths(IMSGirthLines& lines, uint8_t mode) {
  Measure(lines, mode, nullptr);
}

double IMSGirthMargin(const IMSGirthLines& lines, int g) {
  double margin = IMSDesiredMax(g) - lines.leech[g].length;
  return std::fabs(margin) < 1 ? 0 : margin;
}

bool IMSEnforceUseful(const IMSGirthLines& lines) {
  for (int g = 0; g < IMSGirthCount; ++g)
    if (IMSGirthOn(g) && std::fabs(IMSGirthMargin(lines, g)) >= 1) return true;
  return false;
}

double EnforceIMSGirths(IMSGirthLines& lines, const std::function<void()>& progress) {
  SplineRec& roach = Sail.curves[SlotRoach];
  std::vector<double> saved;
  for (int k = 1; k + 1 < roach.count; ++k)
    saved.push_back(roach.points[k].y);
  double target[IMSGirthCount];
  for (int g = 0; g < IMSGirthCount; ++g)
    target[g] = IMSDesiredMax(g);
  // Between the measurements of the click only the roach moves; what the caller does in a
  // message or in `progress` may move more, so the kept sections are given up there.
  KeptLineSections kept;
  auto excess = [&](double x) {
    for (size_t k = 0; k < saved.size(); ++k)
      roach.points[k + 1].y = x * saved[k];
    FitSpline(roach);
    // The leech curve runs through the roach: it is built again for this roach.
    Layout.leechCurve.points.count = 0;
    Measure(lines, Sail.imsGirthMode, &kept);
    double worst = 0;
    bool any = false;
    for (int g = 0; g < IMSGirthCount; ++g) {
      if (!IMSGirthOn(g)) continue;
      double e = lines.leech[g].length - target[g];
      worst = any ? std::max(worst, e) : e;
      any = true;
    }
    return worst;
  };
  double x = 1;
  double e = excess(x);
  for (int step = 0; std::fabs(e) > 1 && step < 3; ++step) {
    double d = excess(x + 0.01) - e;
    // A roach that does not move the girths gives no step: the last scaling stands.
    if (std::fabs(d) < 1e-6) {
      ShowMsg("error 1903");
      kept.filled = false;
      e = excess(x);
      break;
    }
    x -= e * 0.01 / d;
    e = excess(x);
    if (progress) {
      progress();
      kept.filled = false;
    }
  }
  return x;
}

std::vector<std::string> AboutIMSLines() {
  return {"Girths :",
          "",
          "   MGT = 0.22E",
          "   MGU = 0.38E",
          "   MGM = 0.65E",
          "   MG  L= 0.9E",
          "",
          "Mainsail batten lengths:",
          "",
          "   Upper  = 0.21E",
          "   Middle = 0.34E",
          "   Lower  = 0.25E"};
}
