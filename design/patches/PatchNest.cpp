/*
 * Turns the plies of a corner into panels at the end of the nest list. Ply 1 is built first and
 * serves as the base from which the smaller plies are cut and on which their places may be drawn.
 * Each panel is turned onto its cloth, fan plies are split into pieces, and `lastPanel` moves
 * along as the tail for whatever is added next. FillPatchNestLink hands these routines to the nest
 * step as callbacks.
 */
#include "design/patches/PatchNest.h"

#include <algorithm>
#include <string>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "design/patches/PatchOutline.h"
#include "layout/PanelsToNest.h"
#include "sail/LayoutState.h"

Panel2D* PatchPlyToNest(PatchRec* rec, Panel2D*& lastPanel, int plyIndex, int& drawingOrder,
                        double scale, int plyNumber, char label, uint8_t weave, PlyOutline& made,
                        Panel2D* previous, const PlyOutline* previousOutline, double& c,
                        double& s) {
  if (!rec || plyIndex < 0 || plyIndex >= MaxPlies) return nullptr;
  // The record numbers its plies from 1, while plyIndex starts at 0.
  if (rec->ply[plyIndex + 1].kind == RadialPly) return nullptr;
  const bool footCorner = rec->corner == TackCorner || rec->corner == ClewCorner;
  if (footCorner && Layout.footCurve.points.count < 1) return nullptr;
  drawingOrder = GetMaxDrawingOrder() + 1;
  Panel2D* n = NewNestPanel();
  if (!n) return nullptr;
  n->panelNumber = static_cast<uint16_t>(plyNumber);
  n->drawingOrder = static_cast<uint16_t>(drawingOrder);
  n->name = new std::string(1, label);
  // The panel is not linked into the list until its outline succeeds, so a failure can discard it
  // alone.
  if (!MakePatchPly(rec, n, plyIndex, previousOutline, previous, made, c, s, scale)) {
    KillPanelPtr(n);
    return nullptr;
  }
  if (lastPanel)
    lastPanel->next = n;
  else
    AppendPanels(NestList, n);
  lastPanel = n;
  // Ply 1 along the warp takes a quarter turn more.
  if (plyNumber == 1 && weave == 1) {
    // The turn (c, s) becomes (-s, c), so (1, 0) becomes (0, 1); c is saved because it is
    // overwritten first.
    const double quarter = c;
    c = -s;
    s = quarter;
  }
  RotatePanelCurves(n, c, s);
  return n;
}

void PatchesToNest(PatchRec* rec, Panel2D*& lastPanel, int& drawingOrder, bool mirrored,
                   uint8_t weave, char label) {
  if (!rec || rec->plyCount <= 0) return;
  // What this corner adds starts after the panel that was last.
  Panel2D* before = lastPanel;
  // While this is open, the developed edge strips, head line and seam lengths are reused from ply
  // to ply, so the sail must not change inside the loop.
  PlyOutlineSession session;
  PlyOutline base;
  double baseC = 1, baseS = 0;
  Panel2D* first = PatchPlyToNest(rec, lastPanel, 0, drawingOrder, 1, 1, label, weave, base,
                                  nullptr, nullptr, baseC, baseS);
  // Without a base panel, the later plies are built from the sail instead of being cut from ply 1.
  Panel2D* previous = rec->ply[1].kind == RadialPly ? nullptr : first;
  for (int k = 2; k <= std::min<int32_t>(rec->plyCount, MaxPlies); ++k) {
    // The smaller ply's place drawn on the base ply must turn as the base ply did.
    Curve* baseLast =
        previous && previous->firstCurve ? findLastCurve(previous->firstCurve) : nullptr;
    PlyOutline made;
    double c = 1, s = 0;
    Panel2D* ply = PatchPlyToNest(rec, lastPanel, k - 1, drawingOrder, rec->plyScale[k], k, label,
                                  weave, made, previous, previous ? &base : nullptr, c, s);
    if (previous)
      for (Curve* added = baseLast ? baseLast->next : previous->firstCurve; added;
           added = added->next) {
        Rotate2D(added->startPoint, baseC, baseS);
        Rotate2D(added->endPoint, baseC, baseS);
      }
    if (ply && rec->ply[k].kind == FanPly) SplitFanPatch(ply, lastPanel, weave);
  }
  // Ply 1 is split last because the loop still adds curves to its panel and reads them.
  if (first && rec->ply[1].kind == FanPly) SplitFanPatch(first, lastPanel, weave);
  if (!mirrored) return;
  // The same plies for the corner's mirror image on the other half of the sail.
  for (Panel2D* n = before ? before->next : NestList; n; n = n->next)
    SetMirrorImage(n);
}

bool FillPatchNestLink() {
  // The static initialiser sets the callbacks on the first call only; later calls just return
  // true.
  static const bool filled = [] {
    NestHandOver.patchesToNest = [](char corner, Panel2D*& lastPanel, int& drawingOrder,
                                    uint8_t weave) {
      const uint8_t code = corner == 't'   ? TackCorner
                           : corner == 'c' ? ClewCorner
                           : corner == 'h' ? HeadCorner
                                           : GaffCorner;
      PatchesToNest(Patches.ForCorner(code), lastPanel, drawingOrder, false, weave, corner);
    };
    NestHandOver.patchesExist = [] {
      for (const auto& r : Patches.records)
        if (r && r->plyCount > 0) return true;
      return false;
    };
    return true;
  }();
  return filled;
}
