#pragma once
// The dorava program's views of its design in the shared design window's drawing area: the
// mould lines and the grid as 3-D display lists of the main view, the hypar's poles and
// links, the outline with the gore's legs, the render surface and the 3-D picture, the
// window redraw and the printed page. A dorava gore is always shown with its mirror image
// (x negated), so that two neighbouring gores appear with the luff between them; a hypar is
// shown alone. Each routine keeps the contract of the shared window's routine of its name
// (without the prefix) and works on the shared view state (design/DesignView.h, GL.h).
#include <cstdint>
#include <string>

class GLSink;
namespace platform {
class Canvas;
}

// Capacities of the two display lists; a list that grows past its capacity is a fault.
constexpr int32_t DoravaMouldItems = 1600;
constexpr int32_t DoravaGridItems = 1322;

// The mould lines (display kind 1): the hypar's diagonals, lines of constant t and s, the
// poles and links, the outline.
void DoravaGetSailSurface();
// The grid (display kind 2): 31 lines of constant t of 21 points (a gore's each followed by
// its mirror), the hypar's links and poles, the outline.
void DoravaGetGridSurface();
// The ground lines, poles and links of a hypar, only while the poles are shown.
void DrawPoles();
void DrawLinks();
// The hips and legs of a gore and its mirror, or the four sides of a hypar, each bowed into
// the roof by its hollow.
void DrawShapeEdges();
// 45 x 45 vertices over the shape parameters, mirrored for a gore.
void DoravaGetRenderSurface();
// The design's three view angles from the rotation bars, and the view's rotation from them.
void DoravaReadViewAngles();
void DoravaDrawGrid();
void DoravaDrawDesign();
// The shape derived again from its dimensions, the view fitted to it.
void DoravaRebuildView();
// The design panels freed, the view back on the mould lines or the grid.
void DoravaErasePanels();
void DoravaRenderView3D(GLSink& gl, bool swap);
void DrawDoravaLegsGL(GLSink& gl);
void DrawPolesGL(GLSink& gl);
void DrawLinksGL(GLSink& gl);
