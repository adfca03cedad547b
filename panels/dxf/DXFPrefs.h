#pragma once
// The settings of a DXF import as the "DXF Preferences" dialog shows them after the layer
// preview, the dialog's help text, and the dialogs' place in the import:
// the choice the DXF reader asks for before it separates a drawing into panels.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"

// What the dialog edits; the units are the record's own, changed as soon as they are chosen.
struct DXFPrefChoices {
  bool useSmoothAngle = false;
  bool separate = false;
  bool textAsPanelName = false;
  bool nameFromFile = false;
  bool multiColour = false;
  double smoothAngle = 0; // degrees
  double maxGap = 0;      // mm
  double clipSeam = 0;    // mm
};
DXFPrefChoices DXFPrefsFromRecord();
// OK: every choice into the record.
void StoreDXFPrefs(const DXFPrefChoices& c);

constexpr double MaxDXFSmoothAngle = 60;
constexpr double MaxDXFGap = 10;
constexpr double MaxDXFClipSeam = 10; // and its negative

// The unit list's entry for the stored units (0 mm, 1 inch; anything above shows inch).
int DXFUnitsEntry(int units);
// "recommended" when the chosen entry is the file's own unit, else nothing.
std::string RecommendedUnitsText(int chosen, int recommended);

struct DXFPrefVisibility {
  bool smoothAngleField = false;
  bool gapAndSeam = false;   // "max. Gap", "clip seam" and "closed shapes can be multi-layer"
  bool batchButtons = false; // "OK to All" and "Cancel All"
};
DXFPrefVisibility DXFPrefControlsVisible(bool useSmoothAngle, bool separate, bool batch);

// The gap and the clip seam are shown and read with 6 decimals; the user's decimals come
// back however the showing or reading ends.
class SixDecimals {
public:
  SixDecimals() : old_(Decimals.get()) { Decimals.set(6); }
  ~SixDecimals() { Decimals.set(old_); }
  SixDecimals(const SixDecimals&) = delete;
  SixDecimals& operator=(const SixDecimals&) = delete;

private:
  int16_t old_;
};

// The dialog's run routine: mrOk (settings stored; "OK to All" also sets ImportOkToAll),
// mrCancel (the units as they were when it opened; "Cancel All" also sets
// ImportCancelToAll) or mrYes ("View Layers").
int RunDXFPrefDialog(const std::string& fileName, bool batch, int recommendedUnits);
void RunDXFHelpDialog();

// The help text, one entry a printed line (laid out on paper by HelpPrintLayout).
const std::vector<std::string>& DXFHelpLines();

// The layer preview, then the preferences (the preview again after "View Layers"): true
// when the drawing is to be imported. The DXF reader's choice.
bool ChooseDXFImport(const std::string& fileName, bool batch, Curve* drawing);
// Connects the preview and the preferences to the DXF reader, and the pick list to the
// importers that offer one.
void InstallDXFImportDialogs();
