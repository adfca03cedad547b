#pragma once
// The small quadratics from which the spinnaker, dorava and tent surfaces are built: profiles
// of one parameter s in 0..1, and a plane curve of t in 0..1 with given end slopes.
#include "core/maths.h"

// Three doubles. PureQuad fills it as (a, 0, c), read by EvalPureQuad; Quad3Point and
// QuadToZero fill it as the coefficients (c0, c1, c2), read by EvalQuadPoly. A record is read
// only by the routine of the layout that filled it.
struct QuadRec {
  double q[3] = {0, 0, 0};
};

// x(t) = (ax t + bx) t + x0, y(t) = (ay t + by) t + y0.
struct QuadThroughRec {
  double ax = 0, bx = 0, x0 = 0;
  double ay = 0, by = 0, y0 = 0;
};

// p0 at s = 0 with zero slope there, p1 at s = 1.
QuadRec PureQuad(double p0, double p1);
double EvalPureQuad(const QuadRec& quad, double s);
// p0, p1, p2 at s = 0, 0.5, 1.
QuadRec Quad3Point(double p0, double p1, double p2);
// p0 with slope d0 at s = 0, 0 at s = 1.
QuadRec QuadToZero(double p0, double d0);
double EvalQuadPoly(const QuadRec& quad, double s);
// The pure quadratic read at x moved along the quadratic through (0, 0), (0.5, m), (1, 1),
// m = 0.5 + (0.5 - control) weight: control 0.5 (or weight 0) reads it at x itself. A moved
// x below -0.5 is reported ("1 in EvalControlled Quad") and read all the same.
double EvalControlledQuad(const QuadRec& profile, double x, double control, double weight);
// From (x0, y0) at t = 0 to (x1, y1) at t = 1 with dy/dx = s0 at the start and s1 at the
// end. End slopes closer than equalTolerance, or equal when it is 0, give the straight line
// (bx = 0), reached as t squared.
QuadThroughRec QuadThrough(double x0, double x1, double y0, double y1, double s0, double s1,
                           double equalTolerance);
// (x(t), y(t)).
Point2D EvalQuad(const QuadThroughRec& quad, double t);
