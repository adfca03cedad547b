#pragma once
// What the spinnaker's layout needs beyond the shared engine: a panel built on the modelled
// half from the centre line to the edge turned into one full-width panel, and the radial
// head group's panels joined along their shared seams.
#include "layout/DesignPanel.h"
#include "sail/EdgeCalc.h"

// The current half panel of n entries becomes its reflection of 2n - 1, in place (its list
// position, marks and group stay): the mirrored half (u and x negated) runs from the far
// edge to the centre-line entry n, the half as it was on to the near edge. Then developed,
// laid by its top edge and finished. Refused, with its message, when the panel could not
// hold 2n - 1 entries: the half panel is kept. `asInformation` shows the two messages as
// information boxes rather than warnings (the cross-cut middle group's way).
void ReflectSpin(const PanelGroupRec& group, bool asInformation = false);

// The radial head group, pass after pass from the edge towards the centre line: from the edge
// between the head and the foot, its seams reach interface 1. `ref` is each head panel's allowance
// where it meets the head interface. A pass cancelled after others keeps what they built and ends
// the group. The last pass's result.
bool MakeSpinHeadGroup(double ref);
// One pass: the radial dialog on the group of key `pass`, then its panels; goOn tells whether
// another pass follows. False when cancelled with no panel of this pass built.
bool SpinHeadPass(int pass, bool& goOn, double ref);

// The very first head panel's bottom row down the edge from the head to v = h, in equal
// steps of v.
void SpinHeadFirstBottom(double h);
// The last head panel's top row onto the centre line, each point at its own v.
void SpinHeadLastTop();
// The newer panel's bottom row and the older one's top row meet in their midpoints.
void JoinPanels(Panel3D* newer, Panel3D* older);
// Every pair of neighbouring head panels joined, then each developed and finished again.
void JoinHeadPanels();
// The head group sewn to a row across its foot (the first row of a cross-cut group built from
// interface 1): every corner of a head panel that lies on the row's course is put on the row
// as its cut line runs, straight between the row's points, and each end on the row takes the
// row's points between its corners. The panels are developed and finished again.
void SewHeadGroupToRow(const DataPointList& row);
// The head group's boundary for the main window; false without a head panel.
bool GetHeadGroupEdgePts(EdgeDivisionTable& table);
