#pragma once
// The shaded 3-D view of the design: the render grid of the surface with its normals, the
// panels as lit solids in their colours with their rows, triangulation, marks, interfaces and
// numbers in a stroke font, the light-direction sign, the rotation and light toolbox, the
// zoom box of the render mode and the five stored views. Points and normals are rotated on
// the CPU into view coordinates with the main view's rotation and handed to the render
// interface (GLSink.h) in an orthographic box; lines are lifted towards the viewer by fixed
// amounts so that they stay in front of the surface under the depth test.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/maths.h"
#include "design/GLSink.h"

namespace platform {
class Canvas;
}
struct InterfaceCurve;
struct Panel3D;
struct ViewRec;

constexpr int32_t MaxRenderVertices = 4000;

struct RenderVertex {
  Point3D world;
  Point3D view;
  Point3D mirroredView;
  Point3D worldNormal;
  Point3D viewNormal;
  Point3D mirroredViewNormal;
};

struct View3DState {
  uint8_t dragMode = 0;            // the rotation or light toolbox is active
  IntRect toolbox{-1000, 0, 0, 0}; // Left = -1000: not shown
  int32_t dragOffsetX = 0;         // mouse relative to the square's centre when grabbed
  int32_t dragOffsetY = 0;
  uint8_t lightMode = 0; // the toolbox drives the light instead of the rotation
  float light[4] = {0, 0, 1, 0};
  RealRect viewBox;
  // 1: the horizontal drag drives the turn bar and the arrow keys the horizontal-rotation
  // bar; 0 the other way round.
  uint8_t axisFlag = 1;
  double boundsXMin = 0, boundsYMin = 0, boundsSpare = 0, boundsXMax = 0, boundsYMax = 0;
  double depth = 2000; // half depth of the orthographic box
  double xAspect = 1, yAspect = 1;
  double halfWidth = 0, halfHeight = 0;
  uint8_t fit = 1;    // fit the box to the surface on the next render
  Point3D viewCentre; // view coordinates
  Point3D zoomCentre; // world coordinates
  int32_t vertexCount = 0;
  uint8_t mirrored = 0;
  int32_t columns = 44; // counted from 0
  int32_t rows = 68;
  // The v where the render grid's rows change spacing (the end of a shelf foot's shelf
  // span), 0 when they are even.
  double shelfV = 0;
  std::vector<RenderVertex> grid; // MaxRenderVertices once InitView3D ran
  int32_t storedIndex = 0;        // current stored view 1..5, 0 none yet
  bool hasContext = false;        // a rendering context was made
};

extern View3DState View3D;
// The shininess of the solids.
extern double GLShininess;

inline RenderVertex& GridVertex(int column, int row) {
  return View3D.grid[row * (View3D.columns + 1) + column];
}

// Lifts towards the viewer, in model units.
constexpr double LiftGrid = 50;
constexpr double LiftTriangulation = 100;
constexpr double LiftRows = 150;
constexpr double LiftMarks = 200;
constexpr double LiftText = 250;
constexpr double LiftInterface = 500;

void InitView3D();
// The light vector from the current light angles.
void UpdateLightVector();
uint32_t GetBackgroundColor();
GLColor ColorToGL(uint32_t colour, double alpha);
GLColor ScaleGLColor(const GLColor& colour, double factor);

// A vector with squared length at most 1e-13 becomes (1, 1, 1).
Point3D NormaliseVector(const Point3D& v);
// The main view's rotation applied to a world point.
Point3D RotateToView(const ViewRec& view, const Point3D& p);

void TransformSurface();
// The view's fitted extent widened by the ends of poles drawn beside the surface, rotated into
// the view, with the thickness they are drawn at (a hundredth of the fitted box's width,
// DrawCone3D), so that a fit for a window of width x height keeps them whole in view.
void ExtendBoundsForPoles(const std::vector<Point3D>& ends, int width, int height);
void FitViewToWindow(int width, int height);
void SetOrthoProjection(GLSink& gl);
void CalcSurfaceNormals();
// The normals of every panel's row points. While the render grid holds the surface, they are
// read off the grid's normals; otherwise each is found from three surface points.
void CalcPanelNormals();
// The surface normal at (u, v) interpolated in the render grid; false when the grid does not
// hold the surface.
bool GridNormalAt(double u, double v, Point3D& n);

void DrawSurfaceSolid(GLSink& gl);
void DrawSurfaceGrid(GLSink& gl);
void DrawPanelSolid3D(GLSink& gl, const Panel3D* panel);
void DrawPanelTriangulation3D(GLSink& gl, const Panel3D* panel);
void DrawPanelRows3D(GLSink& gl, const Panel3D* panel);
void DrawPanelMarks3D(GLSink& gl, const Panel3D* panel);
void DrawMembraneLines3D(GLSink& gl, const Panel3D* panel);
void DrawInterface3D(GLSink& gl, const InterfaceCurve& curve);
void DrawPanelNumbers3D(GLSink& gl);
void DrawText3D(GLSink& gl, const std::string& text, const Point3D& point, double size,
                const Point3D& direction);
void DrawGlyph3D(GLSink& gl, const Point3D& origin, char character, const Point3D& direction);
void DrawLightArrow(GLSink& gl);

// The colours of a render: the model's colour in the preferences' transparency and ambient
// light.
struct RenderMaterials {
  double alpha = 1; // opacity
  double ambientShare = 1;
  GLColor diffuse, ambient;
};
// What every program's render starts with once its view box is set: the projection, the
// viewport over the drawing rectangle, the light, the cleared background, the line style,
// the specular colour and the shininess.
RenderMaterials StartRender3D(GLSink& gl);
// The membrane's material, or a coloured panel's own.
void SetMembraneMaterial(GLSink& gl, const RenderMaterials& m);
void SetPanelMaterial(GLSink& gl, const Panel3D* panel, const RenderMaterials& m);

// Renders the current view; nothing when the view is not shown or the grid is empty.
void RenderView3D(GLSink& gl, bool swap);

// The toolbox of the rotation (light false) or the light.
void StartDragBox(bool light);
// The square on the window's canvas: the background colour outlined in its contrast.
void DrawDragBox(platform::Canvas& canvas);
void DragBoxX(int x);
void DragBoxY(int y);
// Left and Right arrows; false for any other key.
bool ArrowKeyRotate(int key);
bool NextStoredView();
void ClearStoredView(int n);

// The render mode's zoom box from the rubber-band start to the cursor: false for a box at
// most 4 pixels wide or when there is nothing to pick (the fit flag is then set).
bool ZoomIn3D(const IntPoint& cursor, const IntPoint& start);
// Where ZoomIn3D flashes its cross-hair; the view widget draws it. Unset, nothing is shown.
extern void (*FlashZoomPoint)(const IntPoint& screen, int hundredths);

// Key codes of ArrowKeyRotate (the platform's virtual keys).
constexpr int KeyLeft = 37;
constexpr int KeyRight = 39;
