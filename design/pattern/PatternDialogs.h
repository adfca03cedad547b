#pragma once
// The pattern window's modal dialogs: one split line, one region's fill, the two default
// seam widths and the pattern preferences. Each previews on the live records and puts them
// back on Cancel.
#include <cstdint>
#include <string>

#include "design/pattern/PatternRegions.h"

// Each is true on OK: the pattern was changed and the caller marks it modified (and runs
// what its menu item asks: a rebuild, a repaint, writing the preferences).
// For the split line the holder carries; false when the holder has no parent.
bool RunInterfaceDialog(PatternRegion* holder);
// False when the region has no pattern record.
bool RunRegionDialog(PatternRegion* region);
bool RunSeamsDialog();
bool RunPatternPreferences();

// ---- What the forms compute.

constexpr double MaxDivideSeam = 500;
constexpr double MaxSeamWidth = 1000;
constexpr double MinSeamWidth = 1;
constexpr double MinFabricWidth = 1;
constexpr double MaxFabricWidth = 4000;
constexpr double MinPanelNumber = 0.9;
constexpr double MaxPanelNumber = 100;
constexpr double MinRatioPercent = 10;
constexpr double MaxRatioPercent = 1000;
constexpr uint32_t SeamSideColour = 0x0000FF; // red

inline const char* const TopOnlyMessage =
    "Sorry, only the top orientation is available if fabric width used.";

// The interface dialog over the split region R (the holder's parent): the copies Cancel puts
// back, the lengths between each end's two key points and which end is being edited.
struct InterfaceDialogState {
  PatternRegion* holder = nullptr;
  PatternRegion* region = nullptr;
  InterfaceEnd keptA, keptB;
  double keptSeam = 0;
  uint8_t keptSide = 0;
  double lengthA = 0, lengthB = 0;
  bool currentA = true;

  InterfaceEnd& Current() { return currentA ? region->endA : region->endB; }
  double Reference() const { return currentA ? lengthA : lengthB; }
};
bool OpenInterfaceDialog(PatternRegion* holder, InterfaceDialogState& s);
void MeasureInterfaceEnds(InterfaceDialogState& s);
// The current end's line-up flag, then the rebuild.
void SetEndLineUp(InterfaceDialogState& s, uint8_t lineUp);
// Where the current end lies now; false when it cannot be placed.
bool CurrentEndPosition(const InterfaceDialogState& s, Point2D& point);
// The end nearer to the world point becomes the current one.
void ChooseNearerEnd(InterfaceDialogState& s, const Point2D& world);
// The seam side bit for a press: 1 when it lies on the right of the line from a to b.
uint8_t SeamSideAt(const Point2D& a, const Point2D& b, const Point2D& press);
void CancelInterfaceDialog(InterfaceDialogState& s);

// The region dialog: a copy of the record without its pieces.
struct RegionDialogState {
  PatternRegion* region = nullptr;
  PatternRec* record = nullptr;
  PatternRec kept;
};
bool OpenRegionDialog(PatternRegion* region, RegionDialogState& s);
// Fills the region again from its record; "1 in GetSurface" (and false) when the record is
// no longer the region's.
bool PreviewRegion(RegionDialogState& s);
// The "max. edge =" text: the widest panel of the graded series over the longest edge
// (fill by edge) or over the angle (fill by angle); empty for a fabric-width fill.
std::string MaxEdgeText(const PatternRec& record);
// Fabric width allows only the top orientation: these give the message and false when a
// choice had to be turned back to top.
bool SetRegionOrientation(PatternRec& record, uint8_t orientation);
bool SetRegionFillMode(PatternRec& record, uint8_t mode);
void SetRegionName(PatternRec& record, const std::string& text);
void CancelRegionDialog(RegionDialogState& s);

// The seams dialog's OK: the divide widths that followed the old default follow the new one;
// true when either width changed.
bool ApplySeamWidths(double panelSeam, double divideSeam);
