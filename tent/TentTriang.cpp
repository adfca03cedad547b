#include "tent/TentTriang.h"

#include <algorithm>
#include <cmath>

TentPlanLengths TentPlanLengthsOf(const TentRecord& T) {
  auto distance = [](const Point2D& a, const Point2D& b) {
    return std::max(1.0, Length2D({a.x - b.x, a.y - b.y}));
  };
  const Point2D origin{0, 0};
  return {distance(T.TopLeft, T.TopRight), distance(T.TopLeft, origin),
          distance(T.BotRight, T.TopRight), distance(T.BotRight, origin),
          distance(T.TopRight, origin)};
}

bool TriangulateTentCorners(const TentPlanLengths& L, TentRecord& T) {
  const double D = L.diagonal;
  // The cosines of the angles at the origin: from top left to top right, and from top right
  // on to bottom right.
  const double f = (L.left * L.left + D * D - L.top * L.top) / (2 * L.left * D);
  if (!(std::fabs(f) < 1)) return false;
  const double g = (L.bottom * L.bottom + D * D - L.right * L.right) / (2 * L.bottom * D);
  if (!(std::fabs(g) < 1)) return false;
  const double h = std::sqrt(1 - f * f);
  const double m = std::sqrt(1 - g * g);
  T.TopLeft = {0, L.left};
  T.TopRight = {D * h, D * f};
  T.BotRight = {L.bottom * (h * g + f * m), L.bottom * (f * g - h * m)};
  return true;
}
