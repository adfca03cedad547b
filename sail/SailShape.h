#pragma once
// Turns the dimensions measured on the finished sail (luff, foot or LP, leech, head width,
// diagonal and gaff) into the corner points of the sail plan, by searches that measure along
// the surface; also the measuring lines, the leech curve through the battens and the
// wire-frame mesh of the sail.
#include <vector>

#include "core/View.h"
#include "core/maths.h"
#include "sail/SailModel.h"

// The line the leech is measured along, and the LP, diagonal or luff line of the measurement
// that ran last. Each line's length is the running length of its last entry.
extern DataPointList leechLine;
extern DataPointList measureLine;

// The ends of the leech line as it was built, and the section at the head (where the leech
// line of a main or jib ends at the luff, the leech curve ends at the leech).
struct LeechLineEnds {
  SurfaceEnd clew, head;
  SailSection headSection;
};

bool RecalcSailShape();
void BuildLeechCurve();
// As BuildLeechCurve; when it builds the leech line on the way (battens that give roach) it
// hands out the line's ends and returns true.
// `kept`, when given, holds the leech line's sections from one build to the next while only
// the roach moves (a recalculation on the way empties it).
bool BuildLeechCurve(LeechLineEnds& ends, KeptLineSections* kept = nullptr);
bool NoBattenRoach();
void InvalidateSailShape();
void BuildLeechLine();
void BuildLeechLine(LeechLineEnds& ends, KeptLineSections* kept = nullptr);
void BuildLPLine();
// Searches from v for the luff height whose line to the target (in the plan) is square to the
// luff; false when ten secant steps did not get within the tolerance (v is then the last one).
bool LuffVSquareTo(const Point2D& target, double& v);
double LineLength(const DataPointList& list);
// The point at running length s along the line, between the two entries that bracket it;
// "error 3431" and false for a line of fewer than 2 entries (`at` is then left alone).
bool PointAtRunningLength(const DataPointList& line, double s, SurfacePoint& at);
// The head width the peak is placed with: measured round the cambered head.
double HeadWidthForPeak();
void ScaleLuffLength();
void ScaleFootLength(bool gennaker);
// The v of each mesh row, from the foot up.
std::vector<double> SailMeshRows();
void BuildSailMesh(ViewRec* view, int chordPoints, int chordLines, bool closeChords);
