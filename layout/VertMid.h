#pragma once
// Vertical-middle groups: the band between two horizontal interfaces filled with panels whose
// seams run from a division point of the upper interface down to one of the lower, from the
// leech toward the luff. The two interfaces are divided apart (number and ratio each), so the
// seams can fan; spikes add seams on the upper interface only. Also the mitre layout's foot
// panels, which run from the mitre down to the foot.
#include "layout/Radial.h"

// What the "Vertical middle" dialog works on: a copy of the group, the edges as passed in
// and as cut at the reduce positions, and the two division tables.
struct VertMidDialog {
  PanelGroupRec group;
  InterfaceCurve upper, lower;
  InterfaceCurve upperUsed, lowerUsed;
  const GroupEdgePoints* edgePoints = nullptr;
  EdgeDivisionTable upperTable, lowerTable;
  // "leech =" and "luff =" of each edge.
  double upperLeech = 0, upperLuff = 0, lowerLeech = 0, lowerLuff = 0;
  // The captions of the lower edge's two widths.
  const char* lowerLeechCaption = "leech = ";
  const char* lowerLuffCaption = "luff = ";
  uint8_t shapeBothSides = 0; // "shape both sides", stored on OK
};

// The upper number as the dialog shows it: the stored count without the spikes.
int ShownUpperNumber(const PanelGroupRec& g);
void SetUpperNumber(PanelGroupRec& g, int shown);
// At most the lower number minus 2; with a lower number below 2 the choice is not stored.
void SetSpikes(PanelGroupRec& g, int spikes);
// The sail program's version of CopyToSecondSide (the variants table): with reduce the lower
// number follows the upper.
void SailCopyToSecondSide(PanelGroupRec& g);
// Cuts the edges at the reduce positions and divides both; recomputed after every change.
void VertMidDivisions(VertMidDialog& d);
// A click at the upper division `index` (1-based entry) moves the spike position there.
bool VertMidSpikeAt(VertMidDialog& d, int index);

// The sail program's version of ShowVertMidControls (the variants table): the open dialog's
// orientation, spikes, reduce and width controls shown from its record.
void SailShowVertMidControls();
// The sail program's version of the dialog's run (reached through the variants table as
// EditVertMid): OK writes the group and both tables back.
bool SailEditVertMid(PanelGroupRec* group, InterfaceCurve* upper, InterfaceCurve* lower,
                     EdgeDivisionTable* upperTable, EdgeDivisionTable* lowerTable);
// The same run with the dialog's record prepared by the caller once its divisions are made.
bool EditVertMidPrepared(PanelGroupRec* group, InterfaceCurve* upper, InterfaceCurve* lower,
                         EdgeDivisionTable* upperTable, EdgeDivisionTable* lowerTable,
                         void (*prepare)(VertMidDialog&));

// The sail program's version of VertMidGroupPass (the variants table): group key `key` of
// the band between the two interfaces, `more` set when a further group follows.
bool SailVertMidGroupPass(int32_t key, uint8_t subtype, InterfaceCurve& upper,
                          InterfaceCurve& lower, const GroupEdgePoints* edgePoints,
                          double upperAllowance, double lowerAllowance, uint8_t closeAtLuff,
                          bool& more);

// How a program's group pass lays its panels where it differs from the sail's.
struct VertMidPassRules {
  int rowPoints = 15; // of both rows of every panel
  // A panel whose division has a lead-in starts its bottom row along the upper interface, and
  // every panel after the first runs its top row back along the lower interface; without, the
  // bottom row is the previous panel's top row.
  bool leadIn = true;
  // The top row laid by RadialTopRow from the upper division to the lower one, not spread
  // straight in (u, v).
  bool radialTopRow = false;
  // An upper interface of no length: the first bottom point's u raised by 0.2 and the first
  // top point at the lower division's u.
  bool pointUpperEdge = false;
  // A group whose two counts differ closes on a vertical top row from the last panel's first
  // bottom point down to the lower interface's luff point, not on that point.
  bool verticalClose = false;
};
bool VertMidGroupPassWith(const VertMidPassRules& rules, int32_t key, uint8_t subtype,
                          InterfaceCurve& upper, InterfaceCurve& lower,
                          const GroupEdgePoints* edgePoints, double upperAllowance,
                          double lowerAllowance, uint8_t closeAtLuff, bool& more);

// The same pass, but a group whose two counts differ by 1.0001 or more closes its last panel
// on a vertical top row at the lower interface's luff point, from the v of the panel's first
// bottom point down to the point's, instead of drawing the whole row into that point.
bool VertMidGroupPassClosedVertical(int32_t key, uint8_t subtype, InterfaceCurve& upper,
                                    InterfaceCurve& lower, const GroupEdgePoints* edgePoints,
                                    double upperAllowance, double lowerAllowance,
                                    uint8_t closeAtLuff, bool& more);

// Group band g (1 to 3, subtypes 2 to 4) between interfaces g and g + 1; false when cancelled
// and no panel of the group exists.
bool MakeVertMidGroup(InterfaceCurve& upper, InterfaceCurve& lower,
                      const GroupEdgePoints* edgePoints, double upperAllowance,
                      double lowerAllowance, uint8_t subtype, uint8_t closeAtLuff);

void MakeMitreFootPanels(double mitreAllowance);
void GetFirstMitrePanel(const Panel3D* lowestCross);
