#pragma once
// The girths of the girth dialog: lines across the sail from a point down the luff to a point
// down the leech, or from the luff point that makes the girth shortest, with the curved luff
// length and a vertical girth beside them. Positions are fractions down from the head.
#include "core/maths.h"

// The surface point at (u, v), its running length 0.
SurfacePoint SurfacePointAt(double u, double v);

// The luff from the tack to the head, 40 steps in (u, v); built by PrepareGirthLines.
extern DataPointList GirthLuffLine;

// The luff line, the leech line and, when it is empty, the leech curve the girths end on.
void PrepareGirthLines();

// One girth: its ends and its length along `line`. With `shortest` the luff end is searched
// from the leech end's height; otherwise it lies luffFraction down the luff line. The leech
// end lies leechFraction down the leech curve, stopping 0.1 mm short of the clew.
void GirthOfRow(bool shortest, SurfacePoint& luffEnd, SurfacePoint& leechEnd, double& length,
                double leechFraction, double luffFraction, DataPointList& line);
// The line a girth is measured along: a gennaker's follows the plane cut through both ends,
// any other sail's runs straight across in the plan.
void GirthLine(const SurfacePoint& luffEnd, const SurfacePoint& leechEnd, DataPointList& line);
// The v of the luff point whose girth to the leech end is shortest, searched from vStart.
double ShortestGirthLuffV(const SurfacePoint& leechEnd, double vStart);
// The gennaker's girth from a to b: the cut of the surface by the plane through a and b that
// stands across the sail's middle.
void GennakerGirthLine(const SurfacePoint& a, const SurfacePoint& b, DataPointList& line);

double LuffGirthLength();
// The girth from the middle of the foot straight up to the head, with the foot round and the
// part of the foot's camber that the first step leaves out; `line` is what is drawn.
double VerticalGirthLength(DataPointList& line);
