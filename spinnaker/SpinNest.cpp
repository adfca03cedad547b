/*
 * Fills the nest list from the designed panels and patches of a sail modelled as one half, and
 * lets the colours dialog work on a picture showing both halves. For the nest, a half panel is
 * converted twice in a row and the second result is flagged as a mirror image. For the dialog,
 * screen points left of the centre line are reflected to the right before the shared sail routines
 * test them. Both dialog handlers take the line's position from the same projection, so a drag and
 * the box painted from it agree.
 */
#include "spinnaker/SpinNest.h"

#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "design/ColourDia.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/patches/PatchNest.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "panels/RWPanel.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinModel.h"

namespace {

// An allowance of a design panel set for the copy's conversion and put back however the
// conversion ends.
class DroppedAllowance {
public:
  // A negative index makes the object inert: neither end of its life touches the panel.
  DroppedAllowance(Panel3D* panel, int index) : panel_(panel), index_(index) {
    if (index_ < 0) return;
    kept_ = panel_->allowances[index_];
    panel_->allowances[index_] = 0;
  }
  ~DroppedAllowance() {
    if (index_ >= 0) panel_->allowances[index_] = kept_;
  }
  DroppedAllowance(const DroppedAllowance&) = delete;
  DroppedAllowance& operator=(const DroppedAllowance&) = delete;

private:
  Panel3D* panel_;
  int index_;
  double kept_ = 0;
};

// With cx 400, x 350 becomes 450, and a second reflection gives 350 back.
IntPoint Reflected(IntPoint p, int cx) {
  return {2 * cx - p.x, p.y};
}

} // namespace

bool MirroredCopyAllowance(const Panel3D* p, int& allowance) {
  allowance = -1;
  switch (p->kind) {
  case KindRadialHead:
  case KindVertical:
    allowance = AllowTopOuter;
    return true;
  case KindRadialClew:
    // Other subtypes still return true with -1, so their copy is made with every allowance kept.
    if (p->subtype == 3) allowance = AllowLeftOuter;
    return true;
  case KindFanCut:
    allowance = AllowLeftOuter;
    return true;
  default:
    return false;
  }
}

void SpinMakeNestList(bool onlyStripKinds, bool generatePatches, uint8_t weave) {
  NestComment = "comments";
  KillPanelList(NestList);
  bool allMade = true;
  Panel2D* last = nullptr;
  int drawingOrder = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (onlyStripKinds && p->kind != KindCrossCut && p->kind != KindFanCut && p->kind != KindTwist)
      continue;
    // A failed panel gets no copy either; the loop goes on, but the list is emptied at the end.
    if (!SailPanelToNest(p, last, drawingOrder, generatePatches)) {
      allMade = false;
      continue;
    }
    int allowance = -1;
    if (!MirroredCopyAllowance(p, allowance)) continue;
    // The seam the two halves share carries its allowance once when seams lie on one side.
    DroppedAllowance dropped(p, SpinSeamsOnBothSides() ? -1 : allowance);
    if (!SailPanelToNest(p, last, drawingOrder, generatePatches)) {
      allMade = false;
      continue;
    }
    // Must directly follow the second conversion, while last is the copy's entry.
    SetMirrorImage(last);
  }
  if (generatePatches) {
    // The other clew is the clew's mirror image; the tack is never nested.
    PatchesToNest(Patches.Clew(), last, drawingOrder, false, weave, 'c');
    PatchesToNest(Patches.Clew(), last, drawingOrder, true, weave, 'c');
    PatchesToNest(Patches.Head(), last, drawingOrder, false, weave, 'h');
    if (IsGaffSail()) PatchesToNest(Patches.Gaff(), last, drawingOrder, false, weave, 'g');
  }
  // All or nothing: one failed panel discards the patches too.
  if (!allMade) {
    KillPanelList(NestList);
    ShowMsg("Memory low : Try selecting \"Erase 3D Panels\"");
  }
}

int CentreLineX() {
  IntPoint origin;
  WorldToScreen3D(&ColourDia.view, Point3D{0, 0, 0}, origin);
  return origin.x;
}

bool SpinRoutine(int32_t operation, IntPoint point, uint32_t& colour) {
  if (ColourDia.patternMode) return SailRoutine(operation, point, colour);
  if (!SailRoutineKnows(operation)) return false;
  const int cx = CentreLineX();
  // Only these operations carry a screen position in point; a whole draw uses point.x as a flag,
  // tested against 0 below, so it must not be reflected.
  const bool atPoint =
      operation == ColourPaintAt || operation == ColourPick || operation == ColourBoxPaint;
  // The modelled half lies right of the centre line; the left half shows its mirror image.
  const IntPoint tested = atPoint && point.x < cx ? Reflected(point, cx) : point;
  ColourRoutinePass pass = SailRoutineStart(operation, tested, colour);
  // The side is judged by the anchor, since a point held on the line is not left of it. With cx
  // 400, anchor 300 and point 350 give a box from 450 to 500.
  if (operation == ColourBoxPaint && ColourDia.anchor.x < cx)
    RectOfPoints(Reflected(ColourDia.anchor, cx), Reflected(point, cx), pass.box);
  size_t index = 0;
  ForEachColourItem([&](const ColourItem& item) {
    SailRoutineItem(pass, index++, item);
    // The picture painted whole is numbered, on both halves, on each panel's own colour.
    if (operation == ColourDrawAll && point.x == 0 && item.panel)
      DrawPanelNumber(&ColourDia.view, item.panel, item.Working());
  });
  return pass.result;
}

void SpinColourDiaShape1MouseMove(IntPoint point) {
  const int cx = CentreLineX();
  // With cx 400 and the anchor at 300, a point at 450 is held at 400; an anchor exactly on the
  // line counts as right.
  if (ColourDia.anchor.x < cx ? point.x > cx : point.x < cx) point.x = cx;
  SailColourDiaShape1MouseMove(point);
}

bool SpinColourPanelsCommand() {
  const DesignViewRoutines& view = CurrentDesignProgram().view;
  if (view.prepareView) view.prepareView(true);
  if (!DesignView.view.displayList && view.getSailSurface) view.getSailSurface();
  // Tested after the view is prepared, so that work is done even when there is nothing to colour.
  if (!PanelLayout.panels) return false;
  if (!RunColourDialog(&DesignView.view, false)) return false;
  if (view.redrawView) view.redrawView();
  PanelLayout.status.modified = 1;
  return true;
}
