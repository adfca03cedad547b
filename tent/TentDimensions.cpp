/*
 * Names the first plan corner that lies within 1e-6 of the origin, or returns empty text.
 */
#include "tent/TentDimensions.h"

std::string TentCornerProblem(const TentRecord& T) {
  if (Length2D(T.TopLeft) < 1e-6) return "Top Left can not be at the pole (0, 0)";
  if (Length2D(T.TopRight) < 1e-6) return "Top Right can not be at the pole (0, 0)";
  if (Length2D(T.BotRight) < 1e-6) return "Bot Right can not be at the pole (0, 0)";
  return {};
}
