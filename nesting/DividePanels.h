#pragma once
// Dividing panels wider than the roll into cloths sewn together: the Divide command, its
// dialog and the two previews. Cloths are cut at regular places given by the cloth width and
// the seam allowance ("width" page) or along cut lines drawn in the panels ("cut lines"
// page), by one of two divisions: version 1 cuts one panel along straight lines one at a
// time; version 2 divides every selected panel at once through the closed-shape tracing of
// the importers and shows the result for confirmation.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "core/PrefNesting.h"

// The "cut lines" page is the one in use.
bool DivideOnCutLinesPage();
// A selected panel is a drawing inside a non-plotting envelope.
bool AnySelectedBluePanel();
// Version 2 is the only division for other panels.
int EffectiveDivideVersion();

// The command: dialog, division and preview until a division is confirmed or the dialog is
// cancelled (which puts back the width, seam, shaped-seam values and "seam both sides" of
// before). True when the nest was divided.
bool DividePanels(Panel2D* panel);
// The dialog alone; true on OK.
bool RunCutDialog();

// The labels of the cloths of a panel labelled `label`: "A" is appended to a label whose last
// character is below "A"; otherwise the last character advances for each further cloth.
std::vector<std::string> ClothLabels(const std::string& label, int count);

// The version-1 preview: the outline (every k-th point of envelopes of more than 2,500
// points, the last point of each curve always) and the crossing segments of lines across it
// every `pitch` from its lowest point, each strip labelled at its middle.
struct SeamsPreview {
  std::vector<Point2D> outline; // panel's sheet coordinates
  struct Strip {
    Point2D from, to; // the line's crossing segment
    bool crosses = false;
  };
  std::vector<Strip> lines;
  std::vector<std::string> labels;
  std::vector<Point2D> labelPoints;
};
SeamsPreview BuildSeamsPreview(const Panel2D* panel, double pitch);
namespace platform {
class Canvas;
}
// Draws the preview fitted into a frame of w x h pixels with 5-pixel margins.
void DrawSeamsPreview(platform::Canvas& canvas, const SeamsPreview& preview, int w, int h);
// Shows the preview; true on OK.
bool ShowDivideSeamsPreview(Panel2D* panel, double pitch);

namespace korvid {
// The menu item "Divide".
void Divide1Click();
} // namespace korvid
