#pragma once
// Drawing the nest: the nest view and its scales, the panels' cached screen polygons, the
// panels with their fills, curves and labels, the fabric start marker and flaws, and
// picking a panel on the screen. Everything is drawn on the nest view's canvas, clipped to
// the drawing area.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "platform/ui/Canvas.h"

// The nest view: world millimetres to the pixels of the nesting canvas (its `canvas`).
extern ViewRec NestView;
// Fit mode: the whole nest in the drawing area, the fabric width filling its height when the
// nest is short enough; otherwise zoom mode.
extern bool NestFitMode;
// Fit mode's scale, the same along x and y, over the one at which the fabric width fills the
// drawing area's height (at most 1).
extern double NestSquashFactor;
// The part of the canvas the nest is drawn in, as the window lays it out: its right and bottom
// edges lie just outside it, on the frame.
extern IntRect NestDrawingArea;
// Union of the screen boxes that must be redrawn; EmptyRect when nothing.
extern IntRect NestDirtyRect;
// View options of the nesting window (the panels' own curves are shown by the preference
// "Draw Internal Curves").
extern bool NestShowMarks;
extern bool NestShowControlPolygons;
extern bool NestFastDrawing;

// The outline display (black outlines and labels on white).
bool NestOutlineDisplay();

void CalcNestViewScale();
void CalcPanel2DPolyPoints(Panel2D* panel);
void CalcAllPanel2DPolyPoints();

void DrawNestPanel(Panel2D* panel, const IntRect& rect);
void RedrawPanelsInRect(const IntRect& rect, bool clearFirst);
void RepaintRect(const IntRect& rect);
void ErasePanel(Panel2D* panel, IntRect& rect, bool toScreen);
// The fabric flaws where they meet rect.
void DrawFabricFlaws(const IntRect& rect);
// Draws the given panels from back to front, then the flaws.
void RedrawPanelsBackToFront(std::vector<Panel2D*> panels);

// One curve of a panel in the view canvas's pen colour and width, with the given style.
void DrawPanelCurve(ViewRec* view, const Panel2D* panel, Curve* curve, platform::PenStyle penStyle,
                    bool fast, bool marks);
void DrawPanelCurves(Panel2D* panel);
void DrawPanelLabel(const Panel2D* panel, platform::Canvas& canvas, bool inverse);

// Where each character of a curve's text goes: its centre in sheet coordinates and the unit
// direction its baseline runs in.
struct GlyphPlace {
  char character;
  Point2D centre;
  Point2D direction;
};
std::vector<GlyphPlace> LayoutCurveText(const Panel2D* panel, Curve* curve,
                                        const std::string& text);
void DrawCurveText(ViewRec* view, const Panel2D* panel, Curve* curve, const std::string& text);
// The stroke font of the plot jobs, when it is part of the program: a text centred on a
// sheet point, drawn with the view's pen. Curve texts and panel labels then use it.
using StrokeTextDrawer = void (*)(ViewRec* view, const std::string& text, const Point2D& centre,
                                  double height, const Point2D& direction);
extern StrokeTextDrawer StrokeTextHook;

uint32_t ShadeColour(uint32_t colour);

// The front panel whose polygon holds the screen point.
bool PanelAtPoint(const IntPoint& point, Panel2D*& panel);
