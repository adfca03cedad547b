#include "tent/TentModel.h"

#include <cmath>

#include "core/Filing.h"
#include "core/PrefFiles.h"
#include "dorava/DoravaModel.h"
#include "spinnaker/Quadratics.h"

TentRecord Tent;
DocStatus TentStatus;

std::string TentFileName() {
  return DocPathSlot(TentPathKind).get();
}

void SetTentFileName(const std::string& path) {
  DocPathSlot(TentPathKind).set(path.substr(0, 255));
}

void BilinearWeights(double W[4], double a, double b) {
  W[0] = (1 - a) * (1 - b);
  W[1] = a * (1 - b);
  W[2] = a * b;
  W[3] = (1 - a) * b;
}

void BilinearPoint2D(const double Xs[4], const double Ys[4], double& x, double a, double b,
                     double& y) {
  double W[4];
  BilinearWeights(W, a, b);
  x = 0;
  y = 0;
  for (int i = 0; i < 4; ++i) {
    x += W[i] * Xs[i];
    y += W[i] * Ys[i];
  }
}

void CornerAtLevel(const TentRecord& T, const Point2D& K, Point2D& at, double r) {
  const double k = Length2D(K);
  const double t = (1 - r) * (k - T.Radius) / k;
  at = {K.x - t * K.x, K.y - t * K.y};
}

void TentPoint(const TentRecord& T, Point3D& p, double u, double v) {
  // The height profile: s runs from 0 on the ground to 1 at the pole top.
  const Point2D sh = EvalQuad(QuadThrough(0, 1, 0, 1, T.LowAngle, 1 / T.HighAngle, 0), v);
  p.z = T.PoleHeight * sh.y;
  const double r = 1 - sh.x;

  Point2D c1, c3;
  CornerAtLevel(T, T.BotRight, c1, r);
  CornerAtLevel(T, T.TopLeft, c3, r);
  const Point2D c2{c1.x + r * (T.TopRight.x - T.BotRight.x),
                   c3.y + r * (T.TopRight.y - T.TopLeft.y)};

  // How round the section is: 1/sqrt 2 (a quarter circle's diagonal point) at the pole top,
  // 1 (the square's corner, the straight ground edges) on the ground.
  const double g = EvalControlledQuad(PureQuad(1 / std::sqrt(2.0), 1), r, T.Control, 1);
  const QuadThroughRec section = QuadThrough(g, 0, g, 1, -1, 0, 0);
  double a, b;
  if (u > 0) {
    const Point2D q = EvalQuad(section, u);
    a = q.x;
    b = q.y;
  } else {
    const Point2D q = EvalQuad(section, -u);
    a = q.y;
    b = q.x;
  }
  const double Xs[4] = {0, c1.x, c2.x, c3.x};
  const double Ys[4] = {0, c1.y, c2.y, c3.y};
  BilinearPoint2D(Xs, Ys, p.x, a, b, p.y);
}

void GetTentSurfacePoint(Point3D& p, double u, double v) {
  TentPoint(Tent, p, u, v);
}

void NewDefaultTent() {
  SetTentFileName(FolderOfFile(TentFileName()) + "untitled.tnt");
  TentStatus.modified = 1;
  TentStatus.untitled = 1;
  Tent = TentRecord{};
}

SplineRec* TentFootRoundCurve() {
  return nullptr;
}

bool TentHasBattens() {
  return false;
}

namespace {

bool CornerInRange(const Point2D& p) {
  return InDialogRange(p.x, -100000, 100000) && InDialogRange(p.y, -100000, 100000);
}

} // namespace

DesignModel& TentDesignModel() {
  // The dorava's closed-form binding, its surface line included, on the tent's surface.
  static ClosedFormModel tent(GetTentSurfacePoint);
  return tent;
}

bool TentValuesAllowed(const TentRecord& T) {
  if (!CornerInRange(T.TopLeft) || !CornerInRange(T.TopRight) || !CornerInRange(T.BotRight))
    return false;
  // The radial corners' distances from the pole divide every level's corner, and a top right
  // corner at the pole leaves the plan a sliver between the other two.
  if (Length2D(T.TopLeft) < 1e-6 || Length2D(T.BotRight) < 1e-6 || Length2D(T.TopRight) < 1e-6)
    return false;
  return InDialogRange(T.PoleHeight, 0, 100000) && InDialogRange(T.HighAngle, 0.01, 1) &&
         InDialogRange(T.LowAngle, 0, 1) && InDialogRange(T.Control, 0.2, 1.4) &&
         InDialogRange(T.Radius, 0, 100000);
}
