#pragma once
// The "Turnovers" dialog (the outer turnovers of the luff and the leech side, captioned by the
// shape kind) and the "check" dialog (a panel group's fabric and seam width). Both edit a
// copy; Cancel changes nothing.
#include <cstdint>

struct PanelGroupRec;

// The two edits' labels: a gore's luff side is its centre and its leech side the outer one;
// a hypar's sides are its left and right.
struct TurnoverCaptions {
  const char* luff;
  const char* leech;
};
TurnoverCaptions TurnoverCaptionsFor(uint8_t shapeKind);

constexpr double MaxDoravaTurnover = 1000;
// The check dialog's limits (the pattern dialogs have limits of their own).
constexpr double MinCheckFabricWidth = 10;
constexpr double MaxCheckFabricWidth = 100000;
constexpr double MaxCheckSeamWidth = 200;

// True on OK: the two outer turnovers of the layout's settings are the dialog's.
bool ShowDoravaTurnovers();
// True on OK: G is the dialog's copy; a read-back value marks the panel layout modified.
bool ShowFabricCheck(PanelGroupRec& G);
