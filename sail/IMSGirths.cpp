#include "sail/IMSGirths.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "core/Spline.h"
#include "sail/DesignModel.h"
#include "sail/Girths.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

namespace {

constexpr double LimitShare[IMSGirthCount] = {0.22, 0.38, 0.65, 0.9};
constexpr int FactorSlot[IMSGirthCount] = {14, 11, 12, 13};
constexpr double LuffShare[IMSGirthCount] = {0.875, 0.75, 0.5, 0.25};

Point2D PlanPoint(const SurfacePoint& p) {
  Point2D q;
  GetSailPlanePoint(q, p.u, p.v);
  return q;
}

// The leech point level with the middle of a reference line: square to the line's chord in
// the plan, on the leech curve.
SurfacePoint HalfwayLeechPoint(const DataPointList& r) {
  SurfacePoint mid = r.count > 0 ? r.points[0] : SurfacePointAt(1, 0.5);
  if (!PointAtRunningLength(r, r.count > 0 ? r.points[r.count - 1].length / 2 : 0, mid)) return mid;
  Point2D c = Subtract2D(PlanPoint(r.points[0]), PlanPoint(r.points[r.count - 1]));
  double u = mid.u, v = mid.v;
  FindSailUV(false, u, v, mid.point.x, mid.point.y, u, v);
  Point2D p;
  GetSailPlanePoint(p, u, v);

  const DataPointList& leech = Layout.leechCurve.points;
  for (int i = 0; i + 1 < leech.count; ++i) {
    Point2D from = PlanPoint(leech.points[i]), to = PlanPoint(leech.points[i + 1]);
    double at;
    if (!LineCrossParam2D(from, to, c, 4, p, at)) continue;
    const SurfacePoint& e = leech.points[i];
    const SurfacePoint& f = leech.points[i + 1];
    double lu = e.u + at * (f.u - e.u), lv = e.v + at * (f.v - e.v);
    Point2D x = Interpolate2D(from, to, at);
    FindSailUV(true, lu, lv, x.x, x.y, lu, lv);
    return SurfacePointAt(lu, lv);
  }
  ShowMsg("girth leech positon goes above head");
  return SurfacePointAt(1, v);
}

SurfacePoint LuffEnd(const SurfacePoint& leech, double share, uint8_t mode) {
  if (mode == 1) return SurfacePointAt(0, share);
  double v = leech.v;
  if (!LuffVSquareTo({leech.point.x, leech.point.y}, v)) ShowMsg("failed to enforce LP");
  if (v <= 0) ShowMsg("Girth intersects luff below tack");
  return SurfacePointAt(0, v);
}

void MeasureOne(IMSGirthLines& lines, int g, uint8_t mode, const DataPointList& reference) {
  lines.leech[g] = HalfwayLeechPoint(reference);
  lines.luff[g] = LuffEnd(lines.leech[g], LuffShare[g], mode);
}

void GirthLength(IMSGirthLines& lines, int g) {
  DataPointList line;
  const SurfacePoint &a = lines.luff[g], &b = lines.leech[g];
  GetSurfaceLine(17, 0, true, a.u, a.v, b.u, b.v, line);
  lines.leech[g].length = line.count > 0 ? line.points[line.count - 1].length : 0;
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
  BuildLeechLine();
  if (Layout.leechCurve.points.count == 0) BuildLeechCurve();
  if (leechLine.count < 1) return;
  const SurfacePoint clew = leechLine.points[0];
  const SurfacePoint head = leechLine.points[leechLine.count - 1];
  MeasureOne(lines, MGM, mode, leechLine);
  if (IMSGirthOn(MGM)) GirthLength(lines, MGM);
  DataPointList r;
  if (IMSGirthOn(MGT) || IMSGirthOn(MGU)) {
    const SurfacePoint& m = lines.leech[MGM];
    GetSurfaceLine(8, 0, true, m.u, m.v, head.u, head.v, r);
    MeasureOne(lines, MGU, mode, r);
    GirthLength(lines, MGU);
  }
  if (IMSGirthOn(MGL)) {
    const SurfacePoint& m = lines.leech[MGM];
    GetSurfaceLine(8, 0, true, clew.u, clew.v, m.u, m.v, r);
    MeasureOne(lines, MGL, mode, r);
    GirthLength(lines, MGL);
  }
  if (IMSGirthOn(MGT)) {
    const SurfacePoint& upper = lines.leech[MGU];
    GetSurfaceLine(4, 0, true, upper.u, upper.v, head.u, head.v, r);
    MeasureOne(lines, MGT, mode, r);
    GirthLength(lines, MGT);
  }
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
  auto excess = [&](double x) {
    for (size_t k = 0; k < saved.size(); ++k)
      roach.points[k + 1].y = x * saved[k];
    FitSpline(roach);
    // The leech curve runs through the roach: it is built again for this roach.
    Layout.leechCurve.points.count = 0;
    MeasureIMSGirths(lines, Sail.imsGirthMode);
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
      e = excess(x);
      break;
    }
    x -= e * 0.01 / d;
    e = excess(x);
    if (progress) progress();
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
