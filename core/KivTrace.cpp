#include "core/KivTrace.h"

#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/maths.h"
#include "platform/ui/Ui.h"

void (*KivTraceDrawer)(const Curve* curve, uint32_t colour) = nullptr;

bool KivTraceActive() {
  return KivTraceDrawer && DebugOn() && platform::IsMainThread();
}

namespace {

// The signed turn from direction a to direction b in degrees, in (-180, 180], as the
// turning sum takes it.
double JointTurn(const Point2D& a, const Point2D& b) {
  double len = Length2D(a) * Length2D(b);
  if (len == 0) return 0;
  double cos = Dot2D(a, b) / len;
  double sin = (a.x * b.y - a.y * b.x) / len;
  if (std::fabs(cos) < 1e-6) return sin < 0 ? -90 : 90;
  double deg = std::atan2(sin, cos) / DegreeFactor;
  return deg <= -180 ? 180 : deg;
}

} // namespace

void KivTraceTurns(const std::vector<Point2D>& points) {
  // The segments the sum counts (none shorter than 0.01) and the point each one ends at.
  std::vector<Point2D> dirs, at;
  size_t from = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    Point2D d = Subtract2D(points[from], points[i]);
    if (Length2D(d) < 0.01) continue;
    dirs.push_back(d);
    at.push_back(points[i]);
    from = i;
  }
  for (size_t k = 0; k < dirs.size(); ++k) {
    const Point2D& p = at[k];
    DebugWarn1(RealToStr(3, p.x) + ", " + RealToStr(3, p.y) + " : diffAngle ",
               JointTurn(dirs[k], dirs[(k + 1) % dirs.size()]));
  }
}
