#pragma once
// The geometry of a patch record: its corner frame on the sail, the inner boundary of each
// ply, the cloth direction, the marks that show the plies on the design panels and the
// choice of a corner from the mouse. Everything is worked in the flat frame of the patch:
// the sail round a tack or clew patch is turned about the vertical axis until its first side
// lies flat; head and gaff-corner patches are taken as they lie in the x, y plane.
#include <cstdint>

#include "core/Globals.h"
#include "core/maths.h"
#include "design/patches/Patches.h"

struct InterfaceCurve;
struct ViewRec;

// The ply line: the ply's end on the first side, the control points and its end on the
// second side, each with its parameter along the line.
constexpr int MaxPlyLinePoints = MaxControlPoints + 2;
struct PlyLine {
  int count = 0;
  double t[MaxPlyLinePoints] = {};
  Point2D p[MaxPlyLinePoints];
};

// The two edge curves of the corner; false (with "1 in InterfaceForPatch") for a code
// outside 0..3, leaving both untouched.
bool InterfaceForPatch(const PatchRec* rec, InterfaceCurve*& first, InterfaceCurve*& second);
// The corner points and walk signs; nothing for nil.
void SetPatchCorner(PatchRec* rec);
// The surface point at `fraction` of the curve's length from its first (+1) or last (-1)
// point.
void patch(InterfaceCurve& curve, int direction, SurfacePoint& p, double fraction);
// The turn (c, s) that lays the first side flat; axisFlag 1 when the turn is about the
// vertical axis (all corners but the head), as FlatProjection takes it.
void SailGetPatchDirection(PatchRec* rec, double& c, double& s, uint8_t& axisFlag);
// The flat frame points from the 3-D ones.
void ProjectPatchCorner(PatchRec* rec, double c, double s);
// The whole frame at a ply's scale: corners, both ends, the flat projection (with the patch
// direction when `flatten` is set, else plain x, y) and, with `trueLengths`, the sides
// stretched to their lengths along the sail. False when an edge curve has no points.
bool SetPatchFrame(PatchRec* rec, double scale, bool flatten, bool trueLengths, double& c,
                   double& s);
// The frame for drawing: ply 1, flattened or not.
bool GetPatch12(PatchRec* rec, bool flatten);
// The ply line of a ply of the given scale in the current frame.
void GetPlyLine(const PatchRec* rec, PlyLine& line, double scale);
// The same as the two (t, value) arrays of the variants table: u the parameter, v the x
// (first list) or the y (second list).
void SailGetPlyLines(PatchRec* rec, DataPointList& x, DataPointList& y, double scale);
// Point i of n + 1 along the inner boundary. The curved boundary needs the basis set up for
// order controlCount + 2 and n samples (SetPlyBasis); a straight one gives the polygon's
// vertices and false past them.
void SetPlyBasis(const PatchRec* rec, int samples);
bool GetPlyEnds(const PatchRec* rec, int i, int n, Point2D& p, const PlyLine& line);
// The corner angle in degrees from the first side to the second (the clew's negative).
double PatchCornerAngle(const PatchRec* rec);
void GetPatchOrientPoint(const PatchRec* rec, Point2D& p);
// The orientation fraction a handle released at `p` gives; false when the corner angle is
// within 0.01 of 0.
bool OrientFractionAt(const PatchRec* rec, const Point2D& p, double& fraction);
// The cloth direction of the plies in the current frame, a unit vector.
Point2D PatchClothDirection(const PatchRec* rec);
// The head edge across the head (or the gaff) before patch work; `kept`, when given, is that
// line as an earlier call made it on the same sail, put back instead of made again.
void BuildHeadEdge(const DataPointList* kept = nullptr);
// Whether the corner's plies are built at all: the gaff corner only on a gaff sail.
bool PatchInUse(const PatchRec* rec);
// The sail program's versions of the patch routines of the variants table
// (sail/ProgramVariantList.h), reached there under their own names:
// the corner nearest to the screen point within 100 pixels, NoPatchCorner when none is
// (FindPatchCorner); the line marks of one ply, of a record's plies and, laid again from
// scratch, of every ply of the four corners on the design panels (kinds 10 and 11).
int32_t SailFindPatchCorner(const ViewRec* view, IntPoint point);
void SailMarkPatchPly(PatchRec* rec, int32_t ply);
void SailMarkPatchPlies(PatchRec* rec);
void SailMarkAllPatchPlies();
