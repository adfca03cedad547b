/*
 * Turns end values and slopes into polynomial coefficients and evaluates them; nothing is kept
 * between calls.
 */
#include "spinnaker/Quadratics.h"

#include <cmath>

#include "core/Messages.h"

QuadRec PureQuad(double p0, double p1) {
  return QuadRec{{p1 - p0, 0, p0}};
}

double EvalPureQuad(const QuadRec& quad, double s) {
  return quad.q[0] * s * s + quad.q[2];
}

QuadRec Quad3Point(double p0, double p1, double p2) {
  return QuadRec{{p0, -3 * p0 + 4 * p1 - p2, 2 * p0 - 4 * p1 + 2 * p2}};
}

QuadRec QuadToZero(double p0, double d0) {
  return QuadRec{{p0, d0, -(p0 + d0)}};
}

double EvalQuadPoly(const QuadRec& quad, double s) {
  return (quad.q[2] * s + quad.q[1]) * s + quad.q[0];
}

double EvalControlledQuad(const QuadRec& profile, double x, double control, double weight) {
  double m = 0.5 + (0.5 - control) * weight;
  // With x 0.5, control 0.3 and weight 1, m is 0.7 and the profile is read at 0.7; x 0 and 1 stay
  // put.
  double moved = 2 * x * ((x - 0.5) - 2 * (x - 1) * m);
  if (moved < -0.5) ShowMsg("1 in EvalControlled Quad");
  return EvalPureQuad(profile, moved);
}

QuadThroughRec QuadThrough(double x0, double x1, double y0, double y1, double s0, double s1,
                           double equalTolerance) {
  QuadThroughRec r;
  r.x0 = x0;
  r.y0 = y0;
  double ds = s1 - s0;
  // Follows from the slope s1 at t = 1. From (0, 0) to (1, 1) with slopes 0 and 2, bx is 1, by and
  // ax 0 and ay 1, which is y = x squared.
  if (ds != 0 && !(std::fabs(ds) < equalTolerance)) r.bx = 2 * (s1 * (x1 - x0) - (y1 - y0)) / ds;
  r.by = s0 * r.bx;
  r.ax = (x1 - x0) - r.bx;
  r.ay = (y1 - y0) - r.by;
  return r;
}

Point2D EvalQuad(const QuadThroughRec& quad, double t) {
  return Point2D{(quad.ax * t + quad.bx) * t + quad.x0, (quad.ay * t + quad.by) * t + quad.y0};
}
