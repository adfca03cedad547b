#pragma once
// Stretching the selected panels along the fabric, across it, both ways or to a given area.
// The dialog takes the scale as the ratio of two entries, so that the user can copy the
// panel's current measure into one and type the wanted measure into the other.
#include <cstdint>
#include <string>

#include "core/Panel2D.h"

// The dialog's direction, kept between runs: 0 horizontal, 1 vertical, 2 both, 3 area.
extern int32_t ScaleDirection;

// The first selected panel's measures: the x and y extents of its envelope points (mm) and
// its area in square metres.
struct ScaleMeasures {
  double height = 0;
  double width = 0;
  double area = 0;
};
ScaleMeasures GetScaleMeasures(const Panel2D* panel);

// Feet, inches and feet-and-inches show areas in square feet.
bool IsImperialUnit(int unit);
// The area as the dialog shows and copies it: square feet or square metres.
double ScaleAreaInUnit(double squareMetres, int unit);
// Button captions: "height= " and "width= " with the length in `unit`, and the area with
// " sqft" or " sqm".
std::string ScaleLengthCaption(const std::string& label, double mm, int unit, int decimals);
std::string ScaleAreaCaption(double squareMetres, int unit);
// upper x 100 / lower with one decimal and "%".
std::string ScaleRatioText(double upper, double lower);

// Area mode scales both ways by the square root of the ratio. False when the ratio is no
// finite positive number (an entry of 0), which would collapse or blow up the panels.
bool ScaleFactors(int direction, double upper, double lower, bool& horizontal, bool& vertical,
                  double& factor);

// Needs a selected panel; true when the panels were scaled. The window redraws and takes the
// undo snapshot.
bool RunScaleDialog();
void ScaleSelectedPanels(bool horizontal, bool vertical, double factor);
// Scales about the centre of the panel's compaction box, which stays where it was; text
// panels only move back to it.
void ScalePanel(Panel2D* panel, bool horizontal, bool vertical, double factor);
// The panel's own curves, and its height reference when vertical.
void scalePan(Panel2D* panel, bool horizontal, bool vertical, double factor);
