#pragma once
// Adding to the current panel from the add toolbar: crosses, circles, rectangles, angles and
// slots at a click, a new corner on the outline, a rounded or chamfered corner, chains of
// straight lines and lines carrying a text; in curve mode a control point of the edited curve.
// Each tool shows its preview as a rubber band that follows the mouse.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"

// Add tool codes; the last one used is remembered while the program runs.
constexpr int AddCrossTool = 0;
constexpr int AddCircleTool = 1;
constexpr int AddLineTool = 2;
constexpr int AddSideTool = 3;
constexpr int AddRoundTool = 4;
constexpr int AddTextTool = 5;
constexpr int AddRectTool = 6;
constexpr int AddAngleTool = 7;
constexpr int AddSlotTool = 8;
constexpr int AddToolCount = 9;

// The tool's instruction and which of the three parameters (radius or width, height,
// thickness) it uses.
const char* AddToolInstruction(int tool);
int AddToolParameterCount(int tool);
// "radius" for the circle and the slot, "width" otherwise.
const char* AddToolFirstLabel(int tool);
// The ranges of the three parameters for a tool.
void AddToolParameterRange(int tool, int index, double& lo, double& hi);

// The preview of a tool in screen pixels about the mouse at (0, 0), turned by the quarter
// turns; empty for the tools that show only a cross-hair.
std::vector<IntPoint> BuildAddCursor(int tool);
// The preview drawn at the mouse (snapped when snapping is on).
void ShowAddCursor(int x, int y);

// New curves.
Curve* AddMarkCurve(uint8_t curveType, const Point2D& p);
void AddOutlineShape(const Point2D& p);
void InsertSide(bool copy);
Curve* AddLineCurve(const Point2D& first, const Point2D& second, bool sameContour);
// The pen of a new curve: the last one used when "use the last plot/cut/back style when
// adding" is on.
uint8_t NewCurvePen();

// The line and text tools' chain.
struct AddLineChain {
  Point2D start; // of the line being drawn
  Point2D first; // of the chain
  IntPoint startScreen;
  int32_t contour = 0;
  int lines = 0; // drawn so far in this chain
};
extern AddLineChain LineChain;

// The text dialog of a curve; true when confirmed (the curve's text and style updated).
bool EditCurveText(Curve* curve);

namespace fit {
// Selects a tool of the toolbar and arms it.
void AddToolButtonClick(int tool);
// The parameters as typed; false when one was refused (the old value is kept).
bool SetAddParameter(int index, double value);
// Mouse while the toolbar or the curve-mode Add waits; true when consumed.
bool AddMouseDown(int button, int shift, int x, int y);
bool AddMouseMove(int shift, int x, int y);
bool AddMouseUp(int button, int shift, int x, int y);
} // namespace fit
