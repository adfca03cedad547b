#pragma once
// The plotting preferences: what a plot job draws and how (optimisation, smoothing, complete
// panels, panels one by one, numbering, text, internal and seam lines, check marks, outward
// plotting, the park position, the backup of the plotted nest, the cutting order). Every
// value is a field of the preference record; the dialog edits the number fields on a copy.
#include <cstdint>
#include <string>

// The number fields while the dialog is open.
struct PlotPrefNumbers {
  double outwardDistance = 0; // mm
  uint16_t checkCount = 0;
  double checkMinSide = 0; // mm
  double checkMinimum = 0; // mm
  double parkX = 0;        // fraction of the table length
  double parkY = 0;        // fraction of the table width
};
void LoadPlotPrefNumbers(PlotPrefNumbers& n);
void StorePlotPrefNumbers(const PlotPrefNumbers& n);

// The captions the rules between the boxes quote.
inline constexpr const char* IndividualCaption = "plot panels individually";
inline constexpr const char* CutInternalFirstCaption = "cut internal first";
inline constexpr const char* EliminateDoubleCutCaption = "eliminate double cutting";

// "cut internal first" needs the panels plotted one by one: the refusals when one box would
// be set against the other, or empty when the click may stand.
std::string CutInternalFirstRefusal(bool cutInternalTicked, bool individualTicked);
std::string IndividualRefusal(bool individualTicked, bool cutInternalTicked);
// The warning of OK when both would be kept (the settings are stored all the same).
std::string DoubleCutWarning(bool eliminateTicked, bool individualTicked);

// Runs the dialog; true after OK.
bool RunPlotPrefDialog();
