#pragma once
// The spinnaker program's views of its design in the shared design window's drawing area:
// the mould outline and the grid as 3-D display lists of the main view, the render surface,
// the 3-D picture with the head rod, the window redraw with the status bar's two
// measurements, and the routines that throw the panels away and fit the model again. The
// model holds one half of the sail; every view shows both halves, the second mirrored about
// the centre line (x negated). Each routine keeps the contract of the shared window's
// routine of its name (without the prefix) and works on the shared view state
// (design/DesignView.h, GL.h).
#include <cstdint>
#include <string>

#include "core/maths.h"

class GLSink;

// The outline list's capacity for a foot curve of n points: the edge, the two arc ends,
// the centre line, the foot, the mid section and the foot curve, all but the centre line
// mirrored.
constexpr int32_t SpinOutlineItems(int32_t footPoints) {
  return 2 * (footPoints + 1) + 191;
}
// The grid list's capacity: 11 lines of 21 points from foot to head, each with its mirror.
constexpr int32_t SpinGridItems = 463;
// Where the outline's mid section is drawn: just inside the head part.
constexpr double SpinMidSectionV = 0.5001;
// The render surface: 45 columns and 65 rows of vertices, mirrored.
constexpr int SpinRenderColumns = 44, SpinRenderRows = 64;

// The outline (display kind 1) and the grid (kind 2).
void SpinGetSailSurface();
void SpinGetGridSurface();
// The point of grid line i (0..10, u = i/10) at height j (0..20, v = j/20) on the modelled
// half; false when the list holds fewer items.
bool SpinGetGridPoint(int i, int j, Point3D& p);
// The 22 lines from foot to head, then the 42 cross lines through the list's screen points.
void SpinDrawGrid();
void SpinGetRenderSurface();
// The view's rotation from the rotation bars, kept in the spinnaker so that it is saved.
void SpinReadViewAngles();
// The current view: the render, the outline, the grid, or the interfaces and panels.
void SpinDrawDesign();
// The shared redraw, then the status bar's measurements.
void SpinRedrawView();
// The splines prepared, the model set up, the view fitted.
void SpinRebuildView();
// The design panels freed, the outline or the grid chosen again, the lists, the render
// surface and the interfaces emptied; the model is to be fitted again.
void SpinErasePanels();
// The panels erased, the model fitted to its luff, the status bar and the view again.
void RescaleDesign();
// The reference rod from the head down to the foot centre's height, a tube of radius
// 0.005 x the 3-D view box's width.
void DrawHeadRod(GLSink& gl);
void SpinRenderView3D(GLSink& gl, bool swap);
// A measured girth over the picture: its line in the line colour on the modelled half and
// its text beside the line's rightmost point (rendered in 3-D render mode, else on the
// window's canvas in black).
void DrawSpinGirth(const DataPointList& line, const std::string& text);
// The girth measured last, drawn again with every 2-D redraw until the spinnaker changes.
void ShowSpinGirth(const DataPointList& line, const std::string& text);
void ForgetSpinGirth();
// Panel 1: the head angle in degrees with one decimal; panel 3: the vertical girth (the
// centre-line length and the layout's length offset) in the display unit, empty below
// 0.01. A head angle of "0.0" empties both.
void ShowDesignStatus();
// The two texts ShowDesignStatus puts in panels 1 and 3.
struct SpinStatusTexts {
  std::string headAngle;
  std::string verticalGirth;
};
SpinStatusTexts SpinDesignStatus();
