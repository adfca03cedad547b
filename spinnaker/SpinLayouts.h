#pragma once
// The spinnaker's layout choice and the interfaces across it: the ten layouts the chooser
// offers, the horizontal interfaces between two zones of a layout, and the widths of a
// graded cross-cut group. The dialogs are reached through the installed set, so the rules run
// the same with the forms on screen and with scripted answers.
#include <cstdint>

#include "layout/DesignPanel.h"
#include "sail/LayoutState.h"

// ---- The chooser.

constexpr int SpinLayoutButtonCount = 10;
struct SpinLayoutButton {
  uint8_t code;
  const char* name; // the form's button
  const char* hint; // empty: none shown
};
// In the order OK looks for the button that is down.
extern const SpinLayoutButton SpinLayoutButtons[SpinLayoutButtonCount];
// The button the chooser opens with: that of the stored code; a code no button carries
// opens on the layout of two interfaces, which is then stored.
int OpenSpinLayoutChoice();
// What OK gives with a button down (-1: none): its code, stored; false with none down, which
// counts as Cancel so that no build starts with a code nobody chose.
bool AcceptSpinLayoutChoice(int button, uint8_t& code);
// The chooser; true on OK with the chosen code.
bool SelectSpinLayout(uint8_t& code);

// ---- The horizontal interfaces.

// What the "horizontal" dialog edits: the luff position as a fraction of the spinnaker's
// luff, and the seam width (mm).
struct SinterHValues {
  double luffPosition = 0.5;
  double seamWidth = 20;
};
constexpr double SinterHMaxPosition = 0.9;
constexpr double SinterHMaxSeam = 200;
// Where interface n may lie at the highest: interface 1 from 10 % of the luff, a lower one
// from 105 % of the position of the one above it.
double SinterHLowerLimit(int interfaceNumber);
// Whether the dialog takes a position (a fraction) above the given lower limit.
bool SinterHPositionAccepted(double position, double lowerLimit);

// The dialog on the interface's settings, then the interface built as a seam line across the
// half at the asked distance down the edge from the head, and what depended on it removed.
// The seams the panels above and below it get. False on Cancel, nothing changed.
bool SinterH(InterfaceCurve& curve, InterfaceSettings& settings, double& seamAbove,
             double& seamBelow, double lowerLimit, uint8_t stripMode);

// ---- The graded cross-cut group.

constexpr double SpinFabricMin = 10, SpinFabricMax = 5000;
constexpr double SpinCrossSeamMax = 1000; // the graded group's seam; a fabric group's is 200
constexpr int SpinCrossNumberMax = 30;
// The graded group's fabric width: its panels are not cut to the roll's width.
constexpr double SpinGradedFabricWidth = 100000;
constexpr double SpinCrossRatioMin = 0.1, SpinCrossRatioMax = 10;
// Whether the graded dialog takes the values: number 1 to 30 (as a whole number), ratio 10 %
// to 1,000 %, seam 0 to 1,000 mm; and the fabric dialog's: fabric 10 to 5,000, seam 0 to 200.
bool SpinGradedAccepted(const PanelGroupRec& g);
bool SpinFabricAccepted(const PanelGroupRec& g);
// The first and last panel widths of `number` panels growing by `ratio` along a curve of
// length `length`.
void ComputeGradedEdges(double ratio, double number, double length, double& first, double& last);

// ---- The cross-cut builders. All lay their panels on the modelled half; full-width panels
// are each reflected once built.

// Panels one fabric width apart from the start interface up to the head: half panels (fan)
// or full width. `firstAllowance` is the first panel's bottom allowance. False on Cancel,
// the panels as they were.
bool BuildSpinCrossCut(bool halfPanels, InterfaceCurve& start, double firstAllowance);
// The group's number of panels graded by its ratio from interface 1 down interface 5 to the
// foot, the last one's lower row the foot curve. False on Cancel, the panels as they were.
bool GetMidCrossSpinPanels(bool halfPanels, double firstAllowance);
// Full-width panels one fabric width apart from interface 1 down, the last one's lower row
// becoming `lower`. True when panels were built; on Cancel whether the group had panels.
bool BuildSpinCrossMid(InterfaceCurve& lower, bool squareFromLuff, double firstAllowance);

// ---- The dialogs of these routines.

class SpinLayoutDialogs {
public:
  virtual ~SpinLayoutDialogs() = default;
  // The button down on opening, and on OK; true on OK.
  virtual bool Chooser(int& button) = 0;
  // Each edits the copy within its limits; `changed` tells whether a field was read back.
  virtual bool InterH(SinterHValues& copy, double lowerLimit, bool& changed) = 0;
  // The fabric and seam width of a cross-cut group ("Cross-cut" with "Fabric Width").
  virtual bool Fabric(PanelGroupRec& copy, bool& changed) = 0;
  // The seam, number and ratio of a graded group along a centre line of `length` mm, whose
  // first and last widths it shows.
  virtual bool Graded(PanelGroupRec& copy, double length, bool& changed) = 0;
  // The "Turnovers" dialog with the rows "leech", "butt" and "foot".
  virtual bool Turnovers(TurnoverSettings& copy, bool& changed) = 0;
};
// With none installed every dialog says "0 in layout dialog <name>" and answers Cancel.
SpinLayoutDialogs* CurrentSpinLayoutDialogs();
// Installs a set and returns the one it replaces; nil leaves none installed.
SpinLayoutDialogs* InstallSpinLayoutDialogs(SpinLayoutDialogs* dialogs);
