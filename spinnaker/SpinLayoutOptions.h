#pragma once
// The spinnaker's versions of the layout engine's option dialogs and of two of its group
// passes, reached through the variants table: the panel preferences without the battens'
// box, the turnovers as "leech", "butt" and "foot", the offsets preferences with the head
// offsets, the offsets of a radial head panel by the head settings, the clew groups closed
// at their corner and the vertical-middle groups closed on a vertical row.
#include <cstdint>
#include <vector>

#include "sail/LayoutState.h"

struct Panel3D;
struct PanelOffsetTable;
struct ViewRec;
struct PanelOffsetLabels;

bool SpinSelectPanelLayout();
bool SpinRunPanelPrefDia();
bool SpinEditTurnovers();
bool SpinEditOffsetPrefs(bool enable);
void SpinGetPanelOffsets(Panel3D* panel, PanelOffsetTable* table, int32_t n, int32_t row);
// The top row's offsets are drawn as large as the bottom row's on a radial head panel.
void SpinDrawPanelOffsetOutline(ViewRec* view, const Panel3D* panel, double scale, bool triangles);
// Whether the "Panel Offsets" window shows a row's first and last offset as 0: for a radial
// head panel by the head offsets' Y choice (its second button), for the others by the
// offsets' third Y button.
bool SpinOffsetEndsZero(const Panel3D* panel);
PanelOffsetLabels SpinPanelOffsetLabels(Panel3D* panel);
// The form file defines it.
void SpinShowPanelOffsetValues();
void SpinMakeClewSubGroup(InterfaceCurve& lower, uint8_t withHollows, double allowance,
                          double leftOuter, double leftInner);
bool SpinVertMidGroupPass(int32_t key, uint8_t subtype, InterfaceCurve& upper,
                          InterfaceCurve& lower, const std::vector<SurfacePoint>* edgePoints,
                          double upperAllowance, double lowerAllowance, uint8_t closeAtLuff,
                          bool& more);
