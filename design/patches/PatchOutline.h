#pragma once
// The flat outline of a ply, cut from the sail round its corner, its fan pieces and the
// nest-panel curves it becomes. The outline keeps its parts apart: the two sides from their
// corners, the head line between the head's two corners and the inner boundary from the
// first side's end to the second's.
#include <vector>

#include "core/maths.h"
#include "design/patches/Patches.h"

struct Curve;
struct InterfaceCurve;
struct Panel2D;

using Polyline2D = std::vector<Point2D>;

struct PlyOutline {
  uint8_t corner = TackCorner;
  Polyline2D firstSide;  // firstCorner to firstEnd
  Polyline2D secondSide; // secondCorner to secondEnd
  Polyline2D headLine;   // secondCorner to firstCorner; empty but at the head and gaff corner
  Polyline2D boundary;   // firstEnd to secondEnd
};

struct FanPiece {
  Polyline2D outline;    // closed: the arc, a side, the ply's outline between, the other side
  Polyline2D arc;        // the piece's stretch of the inner boundary, overlaps included
  Point2D centreLine[2]; // from the middle of the arc's chord to the fan centre
  Point2D endSide[2];    // the side from the arc's last point to the ply's outline
};

double PolylineLength(const Polyline2D& line);
// The point at `length` along the line, interpolated; its ends outside it.
Point2D PointAlong(const Polyline2D& line, double length);
// The stretch of the line between two lengths along it, both ends interpolated.
Polyline2D CutPolyline(const Polyline2D& line, double from, double to);

// While one is open, the outlines built take the sail's developed edge strips, its head
// line and the seam lines across it from the first ply that needed them instead of
// developing and fitting them again for each ply: the sail must stay as it is meanwhile, as
// it does over the plies of one nest step.
// Sessions nest; what the outermost keeps goes when it closes.
class PlyOutlineSession {
public:
  PlyOutlineSession();
  ~PlyOutlineSession();
  PlyOutlineSession(const PlyOutlineSession&) = delete;
  PlyOutlineSession& operator=(const PlyOutlineSession&) = delete;
};

// The outline of a ply of the given scale built from the sail (corner at the origin), with
// the cloth direction (c, s). False when an edge curve is empty or, at the tack and clew,
// the foot curve is.
bool BuildPlyOutline(PatchRec* rec, double scale, PlyOutline& outline, double& c, double& s);
// Ply k cut from ply 1's outline: both sides cut at `scale` of their length from the
// corner, ply 1's inner boundary stretched and turned onto the new ends.
PlyOutline CutPlyFromBase(const PlyOutline& base, double scale);
// The closed cycle of the outline, in the order the sides follow one another.
Polyline2D ClosedOutline(const PlyOutline& outline);

// The ends of the ply line of the given scale in the current frame, i = 0 to `samples`
// (those GetPlyEnds gives): the inner boundary from the first side to the second.
Polyline2D PlyEnds(PatchRec* rec, double scale, int samples);
// The points a ply's boundary is drawn with, less one.
constexpr int PlyDrawSamples = 20;

// The fan pieces of a ply: round(number) pieces of equal length along the inner boundary.
std::vector<FanPiece> BuildPlyCurve(const PlyOutline& outline, const PlyRec& ply);

// The lines that draw a record's plies in its flat frame (GetPatch12 with flattening): plies
// 2..plyCount, then ply 1, each only when `all` is set or the ply is a fan; its boundary of
// 21 points, a fan ply's piece by piece; then the corner line. Nothing for a record without
// plies or the gaff record of a sail without a gaff.
struct PatchDrawLine {
  Polyline2D points;
  uint32_t colour = 0;
};
std::vector<PatchDrawLine> DrawPatchFanPlies(PatchRec* rec, bool all);
// The sail program's versions of the ply routines of the variants table
// (sail/ProgramVariantList.h), reached there under their own names: the outline's sides and
// head line at the head and gaff corners (the second side turned to the seam line across
// the sail and, at the head of a sail without gaff, the head line to the line across the
// head), after the frame is set at the ply's scale; the lines that draw ply k (its boundary
// of 21 points; a fan ply's pieces, built on that boundary by DrawFanPlyOutline).
// The second side of a head or gaff-corner ply (corner to end along the edge), at the head
// turned about its corner until its end lies the seam line's length across the sail from
// the first side's end, that side taken `fixed` long.
Polyline2D HeadPlySecondSide(PatchRec* rec, InterfaceCurve& second, double scale, double c,
                             double s, double fixed);
void SailMakeHeadPatchPly(PatchRec* rec, InterfaceCurve& second, double scale, double c, double s,
                          PlyOutline& outline);
void SailDrawPatchPly(PatchRec* rec, int32_t ply, std::vector<PatchDrawLine>& lines);
void SailDrawFanPlyOutline(PatchRec* rec, int32_t ply, PlyOutline& outline,
                           std::vector<PatchDrawLine>& lines);

// Turns M (and the points that move with it) about O until |M - F| is `target`, O-M and
// O-F taken as `moving` and `fixed` long; nothing when M already lies within 1 of F.
void RotateCurveToLength(const Point2D& o, const Point2D& f, Point2D& m, Polyline2D* curve,
                         double moving, double fixed, double target);

// The ply's outline appended to the panel's curves as cut line curves (fan pieces, each with
// its piece number as contour, for a fan ply); `base` (or nil) is ply 1's outline, from
// which a later ply is cut, and `basePanel` ply 1's panel, which with "Mark base patches"
// on (and ply 1 plain) gets the later ply's boundary as a plotted line. With "Draw seams on
// fan patches" on every fan piece after the first also shows where the previous one ends.
// Returns false when nothing was built.
bool MakePatchPly(PatchRec* rec, Panel2D* panel, int plyIndex, const PlyOutline* base,
                  Panel2D* basePanel, PlyOutline& made, double& c, double& s, double scale);
