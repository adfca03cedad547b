#pragma once
// The spinnaker's layout choice and the interfaces across it: the ten layouts the chooser
// offers, the horizontal interfaces between two zones of a layout, and the widths of a
// graded cross-cut group. The dialogs are reached through the installed set, so the rules run
// the same with the forms on screen and with scripted answers.
#include <cstdint>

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
constexpr double SpinCrossRatioMin = 0.1, SpinCrossRatioMax = 10;
// The first and last panel widths of `number` panels growing by `ratio` along a curve of
// length `length`.
void ComputeGradedEdges(double ratio, double number, double length, double& first, double& last);

// ---- The dialogs of these routines.

class SpinLayoutDialogs {
public:
  virtual ~SpinLayoutDialogs() = default;
  // The button down on opening, and on OK; true on OK.
  virtual bool Chooser(int& button) = 0;
  // Edits the copy within its limits; `changed` tells whether a field was read back.
  virtual bool InterH(SinterHValues& copy, double lowerLimit, bool& changed) = 0;
};
// With none installed every dialog says "0 in layout dialog <name>" and answers Cancel.
SpinLayoutDialogs* CurrentSpinLayoutDialogs();
// Installs a set and returns the one it replaces; nil leaves none installed.
SpinLayoutDialogs* InstallSpinLayoutDialogs(SpinLayoutDialogs* dialogs);
