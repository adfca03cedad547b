#pragma once
// Text plotted with pen strokes: panel labels, curve texts and the texts of the test plots.
// The simplex Roman stroke font serves the own controller machines, the carriage drives and
// DXF output; a small font of hex-digit strokes every other machine. The same strokes go to
// the nest view, the plot list, a DXF file or the NTV output.
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

struct Curve;
struct Panel2D;
struct ViewRec;

constexpr int HersheyGlyphCount = 95; // "!" to "~" and code 127
extern const char* const HersheyGlyphs[HersheyGlyphCount];

// The strokes of one glyph in font units: each stroke a polyline (x along the text, y down).
std::vector<std::vector<Point2D>> HersheyStrokes(char character);
// The hex-digit font: the letter upper-cased, the blank none, an unknown character the
// default glyph.
std::vector<std::vector<Point2D>> HexStrokes(char character);
bool UsesHersheyFont(int machineType);

void PlotGlyph(ViewRec* view, const Point2D& position, char character, uint8_t screen,
               const Point2D& size);
void PlotText(ViewRec* view, const std::string& text, const Point2D& centre, uint8_t screen,
              double height, const Point2D& direction);
bool PlotPanelLabel(ViewRec* view, const Panel2D* panel, uint8_t screen);
// The texts of a panel's curves, laid out along them.
void PlotPanelTexts(const Panel2D* panel);
// The same strokes on a view (the nest window's drawing of curve texts and labels).
void DrawCurveTextStrokes(ViewRec* view, const Panel2D* panel, Curve* curve,
                          const std::string& text);

// The NTV output's label origin, set when a label is placed for machine type 18.
extern Point2D NtvLabelOrigin;
extern Point2D NtvLabelDirection;
// Where the strokes of every other output go, a move (draw false) or a line from `from` to
// `to`: the plotter's pen or the DXF output's lines. Plotting sets it (plotting/PlotFrame.cpp);
// unset, only the screen and the NTV output receive strokes.
extern void (*StrokeToOutput)(const Point2D& from, const Point2D& to, bool draw);
