#pragma once
// The tent program's views of its tent in the shared design window's drawing area: the
// mould lines and the grid as 3-D display lists of the main view, the frame (the pole, the
// plan lines from its foot, the ground edges and the ring's spokes) and the edges (the two
// radial edges and the ring round the pole top) drawn at once, the render surface and the
// 3-D picture with the pole. Each routine keeps the contract of the shared window's routine
// of its name (without the prefix) and works on the shared view state (design/DesignView.h,
// GL.h).
#include <cstdint>

class GLSink;

// Capacities of the two display lists; a list that grows past its capacity is a fault.
constexpr int32_t TentMouldItems = 350;
constexpr int32_t TentGridItems = 600;
// The points of one line of constant u in either list.
constexpr int32_t TentLinePoints = 26;

// The mould (display kind 1): 7 lines of constant u, 6 of constant v above the ground, and
// the pole's two ends as moves, so that a fit takes in the pole.
void TentGetSailSurface();
// The grid (display kind 2): 21 lines of constant u.
void TentGetGridSurface();
// The grid list and the 25 curves across it through its points of equal v above the ground.
void DrawGridCrossLines();
void DrawTentFrame();
void DrawTentEdges();
// 45 x 45 vertices over u from -1 to 1 and v from 0 to 1, never mirrored.
void TentGetRenderSurface();
// The tent's three view angles from the rotation bars, and the view's rotation from them.
void TentReadViewAngles();
void TentDrawDesign();
void DrawTentFrame3D(GLSink& gl);
void TentRenderView3D(GLSink& gl, bool swap);
