#pragma once
// The tent program's two panel layouts of one bay: "Cross-cut" (code 0), twist seams between
// the two radial edges from the ring down, then the corner at the outer ground corner between
// the two ground edges; and "Radial" (code 3), vertical panels from the ring to the ground in
// two halves either side of the centre line. Also the layout choice and the turnovers asked
// before a build.
#include <cstdint>

struct DoravaLayoutWindow;
struct TurnoverSettings;

constexpr uint8_t TentCrossCutCode = 0;
constexpr uint8_t TentRadialCode = 3;

// The layout choice on the current layout code ("Radial" for 3, else "Cross-cut"); OK stores
// the code and frees the panels when it changed. True on OK.
bool SelectTentLayout();
// The "Turnovers" dialog on a copy of the layout's turnovers: on OK the copy goes back and, when
// an edit was read back, the layout is marked modified. True on OK.
bool EditTentTurnovers();

// What the forms do (the form file defines them, a test may answer them through the modal
// hook): the choice with `radial` in and out; the four outer turnovers on the copy, `changed`
// set when an edit was read back.
bool RunTentPanDialog(bool& radial);
bool RunTentTurnoverDialog(TurnoverSettings& copy, bool& changed);

// Replaces every design panel by the panels of the current layout code. The layout code, the
// turnovers and the seam list's seams, fractions and order are as they were afterwards.
void MakeTentPanels();
// The turnovers asked, then the build shown in the window. Nothing changes on Cancel.
void GenerateTentPanels();
// Panel > New: a new layout document (modified and untitled), the layout chosen and, on OK,
// generated.
void NewTentLayoutCommand();
// What the build asks of the design window; the window fills it in.
DoravaLayoutWindow& TentLayoutLink();
