/*
 * Fixes the spinnaker's choices in the shared layout routines: which dialogs run, how panel
 * offsets are measured, and how clew and vertical groups close. Most functions pass straight on
 * with a set argument. The offset functions treat radial head panels apart, by the head's own
 * preference, while other panels follow the general chord setting.
 */
#include "spinnaker/SpinLayoutOptions.h"

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelEnds.h"
#include "layout/PanelOffsets.h"
#include "layout/Radial.h"
#include "layout/VertMid.h"
#include "spinnaker/SpinLayouts.h"

bool SpinSelectPanelLayout() {
  // The chosen code is dropped here; the caller learns only whether a choice was made.
  uint8_t code = 0;
  return SelectSpinLayout(code);
}

bool SpinRunPanelPrefDia() {
  return RunPanelPrefDialog("Seams on both sides", false);
}

bool SpinEditTurnovers() {
  // The dialog edits a copy, so cancelling leaves the layout's turnovers alone.
  TurnoverSettings copy = PanelLayout.turnovers;
  bool changed = false;
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) {
    ShowMsg("0 in layout dialog Turnovers");
    return false;
  }
  if (!d->Turnovers(copy, changed)) return false;
  AcceptTurnovers(PanelLayout.turnovers, copy, changed);
  return true;
}

bool SpinEditOffsetPrefs(bool enable) {
  return RunOffsetPrefDialog(enable, true);
}

void SpinGetPanelOffsets(Panel3D* p, PanelOffsetTable* table, int32_t n, int32_t row) {
  // A null panel takes the general setting. This test must agree with SpinOffsetEndsZero, or the
  // labels would describe a different measurement from the values.
  const bool chordMode = p && p->kind == KindRadialHead ? ReadOffsetPrefs().headYMode == 1
                                                        : OffsetsFromChord.get() != 0;
  GetPanelOffsetsMeasured(p, table, n, row, chordMode);
}

void SpinDrawPanelOffsetOutline(ViewRec* view, const Panel3D* p, double scale, bool triangles) {
  const bool head = p && p->kind == KindRadialHead;
  // Head panels pass scale for both factors; others keep the second at 1.0.
  DrawPanelOffsetOutlineScaled(view, p, scale, head ? scale : 1.0, triangles);
}

bool SpinOffsetEndsZero(const Panel3D* p) {
  if (p && p->kind == KindRadialHead) return ReadOffsetPrefs().headYMode == 1;
  return OffsetsFromChord.get() != 0;
}

PanelOffsetLabels SpinPanelOffsetLabels(Panel3D* p) {
  return GetPanelOffsetLabels(p, SpinOffsetEndsZero(p));
}

void SpinMakeClewSubGroup(InterfaceCurve& lower, uint8_t withHollows, double allowance,
                          double leftOuter, double leftInner) {
  MakeClewSubGroupClosedAtCorner(lower, withHollows, allowance, leftOuter, leftInner);
}

bool SpinVertMidGroupPass(int32_t key, uint8_t subtype, InterfaceCurve& upper,
                          InterfaceCurve& lower, const std::vector<SurfacePoint>* edgePoints,
                          double upperAllowance, double lowerAllowance, uint8_t closeAtLuff,
                          bool& more) {
  return VertMidGroupPassClosedVertical(key, subtype, upper, lower, edgePoints, upperAllowance,
                                        lowerAllowance, closeAtLuff, more);
}
