#pragma once
// Building a panel layout: the chooser's buttons and the layout codes, the turnovers of the
// sail's outer edges, and the build that runs one code's generators and then the finishing
// every layout gets. The dialogs a build meets go through LayoutDialogs, so a build runs the
// same with the forms on screen and with scripted answers.
#include <cstdint>
#include <functional>
#include <string>

#include "core/PrefDesign.h"
#include "layout/DesignPanel.h"

// The layout code the chooser starts from and stores (16-bit, default cross-cut).
inline constexpr const prefs::SmallIntField& LayoutCodePref = Pref15;

// ---- The chooser.

constexpr int LayoutButtonCount = 17;
struct LayoutButton {
  uint8_t code;
  int row;   // the number of horizontal interfaces of the layouts in the row
  int place; // 1-based in its row
  const char* hint;
};
extern const LayoutButton LayoutButtons[LayoutButtonCount];
// The button of a code, -1 for a code without one (15, 16, 17, 20 and above).
int LayoutButtonOf(int code);
// What OK gives with a button down (-1: none): the code, stored in the preference; false with
// no button down, so no build starts with a code nobody chose.
bool AcceptLayoutChoice(int button, uint8_t& code);

// ---- Turnovers.

// The row labels of the dialog for the sail: the luff row's and the head row's, and whether
// the head row shows.
struct TurnoverLabels {
  std::string luff;
  std::string head;
  bool headRow = true;
  // Enter presses OK (the spinnaker's layout dialogs); otherwise it applies what was typed.
  bool enterPressesOk = false;
};
TurnoverLabels TurnoverRowLabels();
// An outer value read while inner seams are on: with "inner seams change with turnovers" the
// inner value of the same edge follows (edge 0 leech, 1 luff, 2 foot, 3 head).
void SetOuterTurnover(TurnoverSettings& t, int edge, double value);
// OK: the copy is written back and the in-use values follow the inner-seams box.
void AcceptTurnovers(TurnoverSettings& target, const TurnoverSettings& copy, bool changed);

// ---- The dialogs of a build.

struct RadialDialog;
struct VertMidDialog;

struct TwistDialogInput {
  int luffIndex = 0, leechIndex = 0;
  SurfacePoint luffTop, leechTop;
  double luffLength = 0, leechLength = 0;
};

// Each returns true on OK; `changed` tells whether a value was changed. The group record is a
// copy the caller writes back on OK.
class LayoutDialogs {
public:
  virtual ~LayoutDialogs() = default;
  virtual bool Chooser(int& button) = 0;
  virtual bool Turnovers(TurnoverSettings& copy, bool& changed) = 0;
  virtual bool Cross(PanelGroupRec& copy, bool panelsExist, bool mitre, bool& changed) = 0;
  // The vertical-cut widths ("vertical") and the twist layout's ("horizontal").
  virtual bool Widths(const std::string& caption, PanelGroupRec& copy, bool& changed) = 0;
  // Works on the twist-seam list itself.
  virtual bool Twist(const TwistDialogInput& input, bool& changed) = 0;
  virtual bool CrossMid(PanelGroupRec& copy, bool& changed) = 0;
  // The radial and vertical-middle groups: the dialog edits its record's group copy and may
  // recompute its divisions.
  virtual bool Radial(RadialDialog& dialog, bool& changed) = 0;
  virtual bool VertMid(VertMidDialog& dialog, bool& changed) = 0;
};
// The installed set: the program's start-up installs the forms (LayoutForms), a test its own.
// With none installed every dialog says "0 in layout dialog .." and answers Cancel.
LayoutDialogs& CurrentLayoutDialogs();
// Installs a set and returns the one it replaces; nil leaves none installed.
LayoutDialogs* InstallLayoutDialogs(LayoutDialogs* dialogs);

// The cross-cut dialog's rules, apart from its form: what it shows on opening (mitre: no twist
// seams and no shelf foot; else the kind follows the layout code) and what OK writes back.
void OpenCrossDialog(PanelGroupRec& copy, bool mitre);
void AcceptCrossDialog(PanelGroupRec& group, PanelGroupRec copy, bool mitre, bool changed);
// Writes a dialog's copy back into the group, keeping the group's place in the list.
void WriteGroupBack(PanelGroupRec& group, const PanelGroupRec& copy);

// The sail program's versions of the chooser (the chosen code lands in the preference) and of
// the turnovers dialog (reached through the variants table).
bool SailSelectPanelLayout();
bool SailEditTurnovers();
// The sail program's version of ShowTwistSeams (the variants table): the twist seams dialog
// of the installed set.
bool SailShowTwistSeams(const TwistDialogInput& input, bool& changed);

// ---- The build.

// The steps that later parts of the engine and the design workspace supply; an empty entry
// does nothing, so every code runs its finishing today. A generator entry returns false when
// it was cancelled or failed.
struct LayoutBuildSteps {
  std::function<void()> FreeAllEyeletPoints;
  std::function<void()> ApplyEdgeHollows;
  std::function<void()> AddLeechHollow;
  std::function<void()> BuildEyeletLines;
  std::function<void()> AddEyeletMarks;
  std::function<void()> MarkAllPatchPlies;
  std::function<void()> AddBattenMarks;
  std::function<void()> CalcPanelNormals;
  // Radial and vertical-middle layouts: (interface number, seam above, seam below).
  std::function<bool(int, double&, double&)> Interface;
  // The vertical interface of the clew-and-tack corners: (upper curve, tack seam, clew seam).
  std::function<bool(InterfaceCurve&, double&, double&)> VInterface;
  std::function<bool(double)> MakeHeadGroup;
  // False when the group has no panel: the code's steps stop.
  std::function<bool()> HeadGroupEdgePoints;
  std::function<void(double)> ClewCorner;
  std::function<void(double)> ClewTackCorner;
  std::function<bool(int, double, double)> MakeVertMidGroup;
  std::function<bool(int)> VertMidEdgePoints;
  std::function<bool()> RunMitreDia;
  std::function<void(double)> MakeMitreFootPanels;
  std::function<bool(Panel3D*&)> RunHorizCrossDia;
};
LayoutBuildSteps& BuildSteps();

// The surface line the build lays along the luff: 15 points from the tack to the head, for a
// gaff sail 10 up the luff and 5 along the gaff.
void BuildLuffCurve(uint8_t code);
void BuildPanelLayout(uint8_t code);
// Starting a layout: the turnovers, then the build. False when the turnovers were cancelled.
bool StartPanelLayout(uint8_t code);
