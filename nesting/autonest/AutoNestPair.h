#pragma once
// Pairing tapered panels: two panels wide at one end and pointed at the other, with one long
// straight slanted side, laid head to toe along those sides form a nearly rectangular strip
// that nests far better than either alone. Each pair becomes one gene.
#include "core/Panel2D.h"
#include "nesting/autonest/AutoNestShapes.h"
#include "nesting/autonest/AutoNestSlide.h"

// Finds the pair edge of the panel's shape (its pairFrom, pairTo); false when it has none.
bool FindPairEdge(EnvData* shape);
// The pair's costs and the greedy matching; moves each pair's moving panel against its
// fixed one and keeps their combined shape with the fixed panel. Returns pairs made.
int AutoPairPanels(Panel2D* head);
// Moves panel m to the best place against panel f (both with shapes) and stores the
// combined shape in f's work record.
bool RotatePanelAroundPanel(Panel2D* f, Panel2D* m);
// Lays m's highest vertex on the lowest vertex of f (the fixed side's one shape) and sets the
// walk's first slide: along f's edge from that vertex, or along m's edge from it turned round
// where f's edge is blocked there and m's is free.
void StartPairWalk(const FixedSide& fixed, Rotated* m, CompactState& state);
// One polygon round both shapes, joined where vertex mi of m touches the edge fj of f, or
// (fixedVertex) where vertex fj of f touches the edge mi of m.
EnvData* MergeTwoShapes(const EnvData* f, const EnvData* m, int fj, int mi,
                        bool fixedVertex = false);
// The first pair id handed out.
constexpr int32_t FirstPairId = 100001;
