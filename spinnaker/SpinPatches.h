#pragma once
// The spinnaker's versions of the reinforcement-patch routines (design/patches/), reached
// through the variants table. A spinnaker carries patches at two corners: the clew of the
// modelled half, repeated as its mirror image at the other clew, and the head on the centre
// line, laid symmetric about it. The tack record is kept and saved but never marked,
// drawn or nested; the gaff record is never used (a spinnaker has no gaff).
#include <cstdint>
#include <vector>

#include "core/Globals.h"
#include "core/maths.h"

struct FlatProjection;
struct InterfaceCurve;
struct PatchDrawLine;
struct PatchRec;
struct PlyOutline;
struct ViewRec;
namespace platform {
class Canvas;
}

// The turn that lays the patch flat: the head's about the x axis from its first side.
void SpinGetPatchDirection(PatchRec* rec, double& c, double& s, uint8_t& axisFlag);
// The sail's ply line; at the head its last control point sits 0.6 of the way across from
// the centre-line side, level with that side's end.
void SpinGetPlyLines(PatchRec* rec, DataPointList& x, DataPointList& y, double scale);
// The head ply's outline, symmetric about the centre line for plain and fan plies.
void SpinMakeHeadPatchPly(PatchRec* rec, InterfaceCurve& second, double scale, double c, double s,
                          PlyOutline& outline);
// Whether the layout lays the head patch's marks across both halves: the fan-cut and
// cross-cut codes (15, 16, 17 and 1).
bool HeadMarksBothHalves(uint8_t layoutCode);
// Whether the clew's marks are copied to the other half (codes 15, 12 and 1).
bool ClewMarksMirrored(uint8_t layoutCode);
// The line that marks ply k on the design panels, in the flat view it is cut in: the ply's
// ends from the leech end (the clew but in codes 15 and 1) or from the first side's end;
// across both halves (bothHalves) 20 ends each way from the leech end over the centre line.
// False when the frame cannot be set.
bool SpinPatchMarkLine(PatchRec* rec, int32_t ply, std::vector<Point2D>& points,
                       FlatProjection& view, bool& bothHalves);
void SpinMarkPatchPly(PatchRec* rec, int32_t ply);
void SpinMarkPatchPlies(PatchRec* rec);
// The clew's, the head's and (never on a spinnaker) the gaff's plies, laid again.
void SpinMarkAllPatchPlies();
// Every mark of a cross-cut or fan panel copied to the other half: 3-D x negated, the flat
// point reflected about the middle of the flat panel, the mirror word 1.
void MirrorPanelMarks();
// The clew or head corner level with the click (the vertical distance only, so both halves
// of the picture pick the same corner), NoPatchCorner when none is within 100 pixels.
int32_t SpinFindPatchCorner(const ViewRec* view, IntPoint point);
// The head reaches equally far down both edges, with one control point, curved, along the
// centre line; the clew lies along the leech unless "other".
void SpinConstrainPatches();
// The head's plies drawn on both halves.
void SpinDrawPatchPly(PatchRec* rec, int32_t ply, std::vector<PatchDrawLine>& lines);
void SpinDrawFanPlyOutline(PatchRec* rec, int32_t ply, PlyOutline& outline,
                           std::vector<PatchDrawLine>& lines);
// Nothing for the head, whose line the constraints set.
void SpinDrawPatchControlLine(platform::Canvas& canvas, PatchRec* rec);
void SpinDrawPatchControlMarks(platform::Canvas& canvas, PatchRec* rec);
// The corner picker with the panel marks drawn a second time mirrored.
void SpinDrawPatchSketch(platform::Canvas& canvas);

// The Patches window's controls as the spinnaker has them (spinnaker/SpinPatchForm.cpp).
bool SpinRunPatchDia();
void SpinShowPatchValues();
void SpinShowPatchControls();
// The clew's first length is shown against the whole foot over both halves.
void SpinSyncPatchFootEdit(bool show, bool& untouched, bool& valid);
// Item 0 "leech" stores orientation 2, item 1 "other" 3.
void SpinPatchDiaOrientateChange(int32_t item);
