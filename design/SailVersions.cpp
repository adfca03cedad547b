/*
 * Assigns the sail's routines to entries of a variants table that the caller owns; nothing is run
 * here. The design half writes to the engine, drawing and nest parts of the table, and the whole
 * set is the layout entries followed by these.
 */
#include "design/SailVersions.h"

#include "design/ColourDia.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "design/patches/PatchWindow.h"
#include "layout/LayoutVariants.h"
#include "sail/ProgramVariants.h"

void FillSailDesignVersions(ProgramVariants& set) {
  EngineVariants& e = set.engine;
  e.GetPatchDirection = SailGetPatchDirection;
  e.GetPlyLines = SailGetPlyLines;
  e.MakeHeadPatchPly = SailMakeHeadPatchPly;
  e.MarkPatchPly = SailMarkPatchPly;
  e.MarkPatchPlies = SailMarkPatchPlies;
  e.MarkAllPatchPlies = SailMarkAllPatchPlies;
  e.FindPatchCorner = SailFindPatchCorner;
  e.RunPatchDia = SailRunPatchDia;
  e.ShowPatchValues = SailShowPatchValues;
  e.ConstrainPatches = SailConstrainPatches;
  e.ShowPatchControls = SailShowPatchControls;
  e.SyncPatchFootEdit = SailSyncPatchFootEdit;
  e.PatchDiaOrientateChange = SailPatchDiaOrientateChange;
  e.PatchDiaShape2MouseDown = SailPatchDiaShape2MouseDown;
  DrawingVariants& d = set.drawing;
  d.DrawFanPlyOutline = SailDrawFanPlyOutline;
  d.DrawPatchPly = SailDrawPatchPly;
  d.DrawPatchControlMarks = SailDrawPatchControlMarks;
  d.DrawPatchControlLine = SailDrawPatchControlLine;
  d.DrawPatchSketch = SailDrawPatchSketch;
  set.nest.Routine = SailRoutine;
  set.nest.ColourDiaShape1MouseMove = SailColourDiaShape1MouseMove;
}

// The order matters: an entry that both calls set ends with the design workspace's version, and
// one that neither sets keeps what the caller had in it.
void FillSailVersions(ProgramVariants& set) {
  FillSailLayoutVersions(set);
  FillSailDesignVersions(set);
}
