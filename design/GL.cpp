/*
 * Turns the sail's surface grid and panels into OpenGL calls on a GLSink, and serves the mouse and
 * keys of render mode through the drag box, the arrow keys and the zoom. View3D holds what these
 * share: the grid, its bounds, the view box and the light. RenderView3D draws a frame in order:
 * bar angles, TransformSurface, fit or zoom centre, StartRender3D, surfaces, then the lines lifted
 * above them. CalcSurfaceNormals has to run before CalcPanelNormals, which reads the grid's
 * normals through GridNormalAt. ZoomIn3D works on the view coordinates and view box that the last
 * frame left behind.
 */
#include "design/GL.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "panels/StrokeFont.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/StoredViews.h"

View3DState View3D;
// Read afresh for each frame by StartRender3D; the light arrow sets a value of its own.
double GLShininess = 100;
// May stay null: ZoomIn3D tests it before showing the picked point.
void (*FlashZoomPoint)(const IntPoint& screen, int hundredths) = nullptr;

namespace {

// Line materials: ambient = diffuse = specular.
constexpr GLColor InterfaceMaterial{0.2f, 0.2f, 0.2f, 0.7f};
constexpr GLColor TriangulationMaterial{0.2f, 0.2f, 0.2f, 0.1f};
constexpr GLColor RowMaterial{0.2f, 0.2f, 0.2f, 0.4f};
constexpr GLColor MembraneMaterial{0.2f, 0.2f, 0.2f, 0.3f};
constexpr GLColor MarkMaterial{0.2f, 0.2f, 0.2f, 0.9f};
constexpr GLColor GridMaterial{0.3f, 0.3f, 0.3f, 0.2f};

// The front-and-back materials round each line-drawing routine.
class SavedMaterial {
public:
  // Reads the materials now in force, and the destructor puts them back. A line routine can thus
  // set its own colour without changing the surface drawn after it.
  explicit SavedMaterial(GLSink& gl)
      : gl_(gl), ambient_(gl.GetMaterial(GLMaterial::Ambient)),
        diffuse_(gl.GetMaterial(GLMaterial::Diffuse)),
        specular_(gl.GetMaterial(GLMaterial::Specular)) {}
  ~SavedMaterial() {
    gl_.SetMaterial(GLMaterial::Ambient, ambient_);
    gl_.SetMaterial(GLMaterial::Diffuse, diffuse_);
    gl_.SetMaterial(GLMaterial::Specular, specular_);
  }
  // A copy would put the same materials back a second time, at some later moment, so copying is
  // ruled out.
  SavedMaterial(const SavedMaterial&) = delete;
  SavedMaterial& operator=(const SavedMaterial&) = delete;

private:
  GLSink& gl_;
  GLColor ambient_, diffuse_, specular_;
};

void LineMaterial(GLSink& gl, const GLColor& c) {
  gl.SetMaterial(GLMaterial::Ambient, c);
  gl.SetMaterial(GLMaterial::Diffuse, c);
  gl.SetMaterial(GLMaterial::Specular, c);
}

Point3D ToView(const Point3D& p) {
  return RotateToView(DesignView.view, p);
}

// The lift is added after the rotation. A larger view z is nearer the viewer, so a lifted line
// stays in front of the surface it lies on, however the sail is turned.
Point3D Lifted(const Point3D& p, double lift) {
  Point3D v = ToView(p);
  v.z += lift;
  return v;
}

// The panel's row-point normals rotated into the view.
Point3D ViewNormal(const Point3D& n) {
  return NormaliseVector(ToView(n));
}

// Only x and y count, since the bounds serve to fit the picture in the window. TransformSurface
// starts them afresh in each frame.
void WidenBounds(const Point3D& v) {
  View3DState& s = View3D;
  s.boundsXMin = std::min(s.boundsXMin, v.x);
  s.boundsYMin = std::min(s.boundsYMin, v.y);
  s.boundsXMax = std::max(s.boundsXMax, v.x);
  s.boundsYMax = std::max(s.boundsYMax, v.y);
}

// A grid of 8 columns and 24 rows has 9 * 25 = 225 points. The routines that walk the grid by
// column and row ask this first, so GridVertex is not used on a grid that is too short.
int RowsAndColumnsOk() {
  const View3DState& s = View3D;
  return s.vertexCount > 0 && s.vertexCount >= (s.columns + 1) * (s.rows + 1);
}

} // namespace

void InitView3D() {
  View3DState& s = View3D;
  // The reset comes first because it would wipe everything set below. The grid gets its full size
  // here, and vertexCount says how much of it is in use.
  s = View3DState{};
  s.grid.assign(MaxRenderVertices, RenderVertex{});
  for (int n = 1; n <= StoredViewCount; ++n)
    ClearStoredView(n);
  s.storedIndex = 0;
  s.xAspect = s.yAspect = 1;
  s.fit = 1;
  s.axisFlag = 1;
  UpdateLightVector();
  s.vertexCount = 0;
}

void UpdateLightVector() {
  CalcLightDirection(DesignViews.lightAzimuth, DesignViews.lightElevation);
  for (int i = 0; i < 3; ++i)
    View3D.light[i] = LightDirection[i];
  // A fourth component of 0 makes it a directional light in OpenGL: the rays are parallel and only
  // the direction counts.
  View3D.light[3] = 0;
}

// Without an OpenGL context the 2-D window colour is used, so the drag box and the contrast
// colours match what is on the screen.
uint32_t GetBackgroundColor() {
  return View3D.hasContext ? BackColour.get() : WindowColour.get();
}

// Red is in the low byte. Each masked value is divided by its own largest value instead of being
// shifted: 0x0080FF gives red 255/255 = 1, green 32768/65280 = 0.502 and blue 0.
GLColor ColorToGL(uint32_t c, double alpha) {
  return GLColor{static_cast<float>((c & 0xFF) / 255.0), static_cast<float>((c & 0xFF00) / 65280.0),
                 static_cast<float>((c & 0xFF0000) / 16711680.0), static_cast<float>(alpha)};
}

// Alpha is passed through unscaled, so a darker ambient colour keeps the transparency of the
// colour it came from.
GLColor ScaleGLColor(const GLColor& c, double f) {
  return GLColor{static_cast<float>(c.r * f), static_cast<float>(c.g * f),
                 static_cast<float>(c.b * f), c.a};
}

Point3D NormaliseVector(const Point3D& v) {
  double q = v.x * v.x + v.y * v.y + v.z * v.z;
  // A vector shorter than about 3e-7 has no usable direction, and dividing by its length could
  // give infinities. The (1, 1, 1) returned instead is not of unit length.
  if (q <= 1e-13) return Point3D{1, 1, 1};
  double l = std::sqrt(q);
  return Point3D{v.x / l, v.y / l, v.z / l};
}

// Rotates only. Centring and scale come from the view box in SetOrthoProjection, so normals can go
// through here as well as points.
Point3D RotateToView(const ViewRec& w, const Point3D& p) {
  return Point3D{w.a11 * p.x + w.a12 * p.y + w.a13 * p.z, w.a21 * p.x + w.a22 * p.y + w.a23 * p.z,
                 w.a31 * p.x + w.a32 * p.y + w.a33 * p.z};
}

void TransformSurface() {
  View3DState& s = View3D;
  // The bounds start inside out, so the first point sets all four.
  s.boundsXMin = s.boundsYMin = 1e7;
  s.boundsXMax = s.boundsYMax = -1e7;
  // A reference, because the mirrored pass below changes the matrix in place.
  ViewRec& w = DesignView.view;
  for (int32_t i = 0; i < s.vertexCount; ++i) {
    RenderVertex& r = s.grid[i];
    r.view = RotateToView(w, r.world);
    WidenBounds(r.view);
    r.viewNormal = NormaliseVector(RotateToView(w, r.worldNormal));
  }
  if (!s.mirrored) return;
  // The second half is the first seen through a mirror across x.
  w.a11 = -w.a11;
  w.a21 = -w.a21;
  w.a31 = -w.a31;
  // With the first column negated the matrix gives what it would give for a point on the other
  // side: for x = 2, -a11 * 2 equals a11 * -2. The world points themselves stay as they are.
  for (int32_t i = 0; i < s.vertexCount; ++i) {
    RenderVertex& r = s.grid[i];
    r.mirroredView = RotateToView(w, r.world);
    WidenBounds(r.mirroredView);
    r.mirroredViewNormal = NormaliseVector(RotateToView(w, r.worldNormal));
  }
  // The column is turned back because DesignView.view is shared: Lifted, EmitPoint and the zoom go
  // on using it after this.
  w.a11 = -w.a11;
  w.a21 = -w.a21;
  w.a31 = -w.a31;
}

// Two passes are needed: the margin depends on the size of the box, which is known only once all
// the pole ends are in it.
void ExtendBoundsForPoles(const std::vector<Point3D>& ends, int width, int height) {
  View3DState& s = View3D;
  for (const Point3D& p : ends)
    WidenBounds(ToView(p));
  // The fitted box is as wide as the bounds or as their height at the window's aspect; the
  // poles are drawn a hundredth of that thick, and the room kept for them a little more,
  // since the room itself widens the box.
  const double bw = std::max(s.boundsXMax - s.boundsXMin, 1e-7);
  const double bh = std::max(s.boundsYMax - s.boundsYMin, 1e-7);
  // With bounds of 10 by 4 in a window of 800 by 400, the height asks for 4 * 800 / 400 = 8. The
  // width of 10 wins and the margin below becomes 0.11.
  const double fitted = height > 0 ? std::max(bw, bh * width / height) : bw;
  const double r = 0.011 * fitted;
  for (const Point3D& p : ends) {
    const Point3D v = ToView(p);
    WidenBounds({v.x - r, v.y - r, v.z});
    WidenBounds({v.x + r, v.y + r, v.z});
  }
}

// Widens the bounds in one direction until they have the window's proportions, then sets centre,
// half sizes and depth for SetOrthoProjection.
void FitViewToWindow(int width, int height) {
  View3DState& s = View3D;
  double bw = std::max(s.boundsXMax - s.boundsXMin, 1e-7);
  double bh = std::max(s.boundsYMax - s.boundsYMin, 1e-7);
  // The depth reaches this far both in front and behind, so a turned sail is not cut off. Small
  // models get the minimum: 10 by 20 gives 300, raised to 2000.
  s.depth = 10 * (bw + bh);
  if (DebugOn()) s.depth *= 10;
  s.depth = std::max(s.depth, 2000.0);
  s.xAspect = s.yAspect = 1;
  double xMin = s.boundsXMin, xMax = s.boundsXMin + bw;
  double yMin = s.boundsYMin, yMax = s.boundsYMin + bh;
  // Pixels per unit each way; the smaller one limits the scale. Bounds of 10 by 20 in 800 by 400
  // give l = 80 and m = 20, so x grows by 15 on each side to 40 by 20, the window's 2 to 1, and
  // xAspect is 0.25.
  double l = width / bw, m = height / bh;
  if (l > m) {
    double d = (bw * (l / m) - bw) / 2;
    xMin -= d;
    xMax += d;
    s.xAspect = m / l;
  } else {
    double d = (bh * (m / l) - bh) / 2;
    yMin -= d;
    yMax += d;
    s.yAspect = l / m;
  }
  // The widened bounds are stored back, and DrawPanelMarks3D takes the size of its crosses from
  // them.
  s.boundsXMin = xMin;
  s.boundsXMax = xMax;
  s.boundsYMin = yMin;
  s.boundsYMax = yMax;
  s.viewCentre = Point3D{(xMin + xMax) / 2, (yMin + yMax) / 2, 0};
  // The extra 2 percent leaves a narrow margin between the sail and the edge of the window.
  s.halfWidth = (xMax - xMin) / 2 * 1.02;
  s.halfHeight = (yMax - yMin) / 2 * 1.02;
}

void SetOrthoProjection(GLSink& gl) {
  View3DState& s = View3D;
  // Fitting and zooming set only the centre and the half sizes; the box is worked out from them
  // here, once per frame. ZoomIn3D later reads it to turn pixels into view coordinates.
  s.viewBox.xMin = s.viewCentre.x - s.halfWidth;
  s.viewBox.xMax = s.viewCentre.x + s.halfWidth;
  // The box's y runs down the screen as the drawing area's does: y min is the top edge.
  s.viewBox.yMin = s.viewCentre.y + s.halfHeight;
  s.viewBox.yMax = s.viewCentre.y - s.halfHeight;
  // View y points up the screen, so the box's top edge is OpenGL's top.
  gl.Ortho(s.viewBox.xMin, s.viewBox.xMax, s.viewBox.yMax, s.viewBox.yMin, -s.depth, s.depth);
}

namespace {

// The order of the points sets the side: a at the origin, b along x and c along y give +z, and
// swapping b and c gives -z.
Point3D NormalOf(const Point3D& a, const Point3D& b, const Point3D& c) {
  return NormaliseVector(Cross3D(Subtract3D(a, b), Subtract3D(a, c)));
}

} // namespace

// Each grid point takes the normal of one triangle beside it. At the edges the triangle has to lie
// on the inner side, which turns its direction round, and the negations turn it back so that the
// whole surface faces one way.
void CalcSurfaceNormals() {
  View3DState& s = View3D;
  if (!RowsAndColumnsOk()) return;
  auto at = [](int i, int j) -> const Point3D& { return GridVertex(i, j).world; };
  for (int j = 0; j <= s.rows; ++j)
    for (int i = 0; i <= s.columns; ++i) {
      // The last column has no neighbour to the right, so the step goes back to the left and the
      // result is negated below.
      int k = i == s.columns ? -1 : 1;
      Point3D n;
      // Row 0 borrows the edge of row 1 and looks down from it, which reverses the normal. The
      // last row borrows the edge of the row before and looks up, so it needs no turn.
      if (j == 0) {
        n = NormalOf(at(i, j + 1), at(i + k, j + 1), at(i, j));
        Negate3D(n);
      } else if (j == s.rows) {
        n = NormalOf(at(i, j - 1), at(i + k, j - 1), at(i, j));
      } else {
        n = NormalOf(at(i, j), at(i + k, j), at(i, j + 1));
      }
      if (i == s.columns) Negate3D(n);
      // Column 0 is where the two halves meet. A normal without an x part is the same in the
      // mirror, so the shading shows no crease at the join.
      if (s.mirrored && i == 0) n.x = 0;
      GridVertex(i, j).worldNormal = n;
    }
}

namespace {

// The normal the surface has at a row point, from two steps of the surface along u and v.
Point3D SurfaceNormalAt(double u, double v) {
  Point3D p, pu, pv;
  GetSurfacePoint(p, u, v);
  GetSurfacePoint(pu, u + 0.01, v);
  GetSurfacePoint(pv, u, v - 0.01);
  Point3D n = NormaliseVector(Cross3D(Subtract3D(p, pu), Subtract3D(p, pv)));
  // The second step goes towards smaller v, which turns the cross product round; negating it gives
  // the same side as the grid's normals.
  Negate3D(n);
  return n;
}

// An exact test is right here: CalcPanelNormals writes zeros to mark the points that have no
// normal yet.
bool IsZero(const Point3D& n) {
  return n.x == 0 && n.y == 0 && n.z == 0;
}

// Points still without a normal take the last one before them (the first ones the first).
void FillRowNormals(Panel3D* p, bool top, int count) {
  // The first pass finds the normal for the leading gap, the second carries each one forward: 0,
  // 0, n3, 0, n5 becomes n3, n3, n3, n3, n5. A row with no normal at all stays as it is.
  auto pt = [&](int i) -> RowPoint& { return top ? TopPt(p, i) : BottomPt(p, i); };
  Point3D last;
  bool have = false;
  for (int i = 1; i <= count; ++i)
    if (!IsZero(pt(i).normal)) {
      last = pt(i).normal;
      have = true;
      break;
    }
  if (!have) return;
  for (int i = 1; i <= count; ++i) {
    if (IsZero(pt(i).normal))
      pt(i).normal = last;
    else
      last = pt(i).normal;
  }
}

// The straight distance between the row's ends, not the length along it. CalcPanelNormals uses it
// to tell a row that has shrunk to a point.
double RowLength(const Panel3D* p, bool top) {
  const RowPoint& a = top ? TopPt(p, 1) : BottomPt(p, 1);
  const RowPoint& b = top ? TopPt(p, p->topCount) : BottomPt(p, p->bottomCount);
  return Distance3D(a.surface.point, b.surface.point);
}

} // namespace

// Reads a normal from the grid by blending the four points round (u, v). False means the grid
// cannot answer, and CalcPanelNormals then measures the surface itself with SurfaceNormalAt.
bool GridNormalAt(double u, double v, Point3D& n) {
  const View3DState& s = View3D;
  if (!RowsAndColumnsOk() || s.mirrored || s.columns < 1 || s.rows < 1) return false;
  // The grid is the sail's surface; another model is asked itself.
  if (&CurrentDesignModel() != &SailDesignModel()) return false;
  // A shelf span reaching the head leaves the grid's upper rows on one point.
  if (s.shelfV >= 1) return false;
  // The grid's fractional column and row of (u, v), as GetRenderSurface laid them.
  double x = std::clamp(u, 0.0, 1.0) * s.columns;
  double vv = std::clamp(v, 0.0, 1.0), y;
  constexpr int ShelfRows = 24;
  // With a shelf, the first 24 rows cover v up to shelfV and the rest share what remains. For
  // shelfV 0.1 and 64 rows, v 0.05 falls on row 12 and v 0.55 on 24 + 0.45 / 0.9 * 40 = 44.
  if (s.shelfV > 0 && s.rows > ShelfRows) {
    if (vv <= s.shelfV)
      y = vv / s.shelfV * ShelfRows;
    else
      y = ShelfRows + (vv - s.shelfV) / (1 - s.shelfV) * (s.rows - ShelfRows);
  } else {
    y = vv * s.rows;
  }
  // The far edge belongs to the last cell: with 8 columns u = 1 gives x = 8, so i is 7 and fx is
  // 1, and i + 1 stays within the grid.
  int i = std::min(static_cast<int>(x), s.columns - 1);
  int j = std::min(static_cast<int>(y), s.rows - 1);
  double fx = x - i, fy = y - j;
  auto at = [](int c, int r) -> const Point3D& { return GridVertex(c, r).worldNormal; };
  Point3D a = Interpolate3D(at(i, j), at(i + 1, j), fx);
  Point3D b = Interpolate3D(at(i, j + 1), at(i + 1, j + 1), fx);
  // A blend of unit vectors is shorter than one wherever they differ, so it is brought back to
  // unit length.
  n = NormaliseVector(Interpolate3D(a, b, fy));
  return true;
}

// Gives the row points of each panel the normals DrawPanelSolid3D needs. It follows the panel's
// triangles along both rows and fills what they leave open from the neighbours.
void CalcPanelNormals() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    int nb = std::min(p->bottomCount, PanelCapacity(p));
    int nt = std::min(p->topCount, PanelCapacity(p));
    if (nb < 1 || nt < 1) continue;
    // Zero marks a point as not yet done; normals left from an earlier call would otherwise hide
    // the gaps from FillRowNormals.
    for (int i = 1; i <= nb; ++i)
      BottomPt(p, i).normal = Point3D{};
    for (int i = 1; i <= nt; ++i)
      TopPt(p, i).normal = Point3D{};
    // A nonzero entry in triangleOrder moves along the bottom row, a zero along the top. The point
    // being left gets its normal, so the last point of each row gets none in this loop.
    int b = 1, c = 1;
    int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
    for (int k = 1; k <= steps; ++k) {
      RowPoint* left;
      if (p->triangleOrder[k - 1] != 0) {
        if (b >= nb) continue;
        left = &BottomPt(p, b++);
      } else {
        if (c >= nt) continue;
        left = &TopPt(p, c++);
      }
      if (!GridNormalAt(left->surface.u, left->surface.v, left->normal))
        left->normal = SurfaceNormalAt(left->surface.u, left->surface.v);
    }
    // The walk stops on the last point without leaving it, so that point takes the normal of the
    // one before.
    if (nb > 1) BottomPt(p, nb).normal = BottomPt(p, nb - 1).normal;
    if (nt > 1) TopPt(p, nt).normal = TopPt(p, nt - 1).normal;
    FillRowNormals(p, false, nb);
    FillRowNormals(p, true, nt);
    // A row shorter than 1 from end to end has hardly any direction of its own, so it takes the
    // normals of the longer row. They are matched by index, which is why both counts must be
    // equal.
    if (nb == nt) {
      double lb = RowLength(p, false), lt = RowLength(p, true);
      if (lb < 1 && lt >= 1)
        for (int i = 1; i <= nb; ++i)
          BottomPt(p, i).normal = TopPt(p, i).normal;
      else if (lt < 1 && lb >= 1)
        for (int i = 1; i <= nt; ++i)
          TopPt(p, i).normal = BottomPt(p, i).normal;
    }
  }
}

// One strip per column of cells, going up the rows and alternating between its two sides: 8
// columns and 24 rows make 8 strips of 50 points. With a mirrored sail the second pass draws the
// other half.
void DrawSurfaceSolid(GLSink& gl) {
  const View3DState& s = View3D;
  if (!RowsAndColumnsOk()) return;
  for (int half = 0; half < (s.mirrored ? 2 : 1); ++half)
    for (int i = 0; i < s.columns; ++i) {
      gl.Begin(GLPrimitive::TriangleStrip);
      for (int j = 0; j <= s.rows; ++j)
        for (int di = 0; di <= 1; ++di) {
          const RenderVertex& r = GridVertex(i + di, j);
          // The normal goes before its point, because OpenGL gives each vertex the normal in force
          // at that moment.
          gl.Normal(half ? r.mirroredViewNormal : r.viewNormal);
          gl.Vertex(half ? r.mirroredView : r.view);
        }
      gl.End();
    }
}

void DrawSurfaceGrid(GLSink& gl) {
  const View3DState& s = View3D;
  if (!RowsAndColumnsOk()) return;
  SavedMaterial keep(gl);
  LineMaterial(gl, GridMaterial);
  auto lifted = [](const RenderVertex& r, bool mirror) {
    Point3D p = mirror ? r.mirroredView : r.view;
    p.z += LiftGrid;
    return p;
  };
  gl.Begin(GLPrimitive::Lines);
  for (int half = 0; half < (s.mirrored ? 2 : 1); ++half)
    for (int j = 0; j <= s.rows; ++j)
      for (int i = 0; i <= s.columns; ++i) {
        // Only every fourth column and row is drawn, but in pieces from one grid point to the
        // next, so the line keeps to the curve. With 8 columns the lines stand at 0, 4 and 8.
        bool onColumn = i % 4 == 0, onRow = j % 4 == 0;
        if (onColumn && j < s.rows) {
          gl.Vertex(lifted(GridVertex(i, j), half));
          gl.Vertex(lifted(GridVertex(i, j + 1), half));
        }
        if (onRow && i < s.columns) {
          gl.Vertex(lifted(GridVertex(i, j), half));
          gl.Vertex(lifted(GridVertex(i + 1, j), half));
        }
      }
  gl.End();
}

namespace {

// Row points are kept in world coordinates and rotated as they are sent, whereas TransformSurface
// rotates the grid's points beforehand.
void EmitRowPoint(GLSink& gl, const RowPoint& r) {
  gl.Normal(ViewNormal(r.normal));
  gl.Vertex(ToView(r.surface.point));
}

void EmitPoint(GLSink& gl, const Point3D& p, const Point3D& normal) {
  gl.Normal(ViewNormal(normal));
  gl.Vertex(ToView(p));
}

struct ChainPoint {
  Point3D point;
  Point3D normal;
};

// A fan between one row of the region (`row`, from the region's inner end towards the panel
// end) and the chain round the rest of its outline, pairing the two as they advance.
void FanEndRegion(GLSink& gl, const std::vector<ChainPoint>& row,
                  const std::vector<ChainPoint>& chain) {
  // `row` and `chain` both run from the inner end towards the panel's end, and each loop step
  // joins the present pair to the next one. An empty side leaves nothing to fan.
  if (row.empty() || chain.empty()) return;
  size_t a = 0, b = 0;
  auto next = [](const std::vector<ChainPoint>& v, size_t at) {
    size_t k = at + 1;
    // Points closer than 1 to the present one are skipped to avoid slivers. The last point is not
    // skipped, so the fan reaches the end of both lines.
    while (k + 1 < v.size() && Distance3D(v[k].point, v[at].point) < 1.0)
      ++k;
    return k;
  };
  // In the first step only the chain moves, so the fan opens with a triangle.
  bool first = true;
  while (a + 1 < row.size() || b + 1 < chain.size()) {
    // Each cursor moves when it is behind the other in its share of the way.
    double fa = row.size() > 1 ? double(a) / (row.size() - 1) : 1;
    double fb = chain.size() > 1 ? double(b) / (chain.size() - 1) : 1;
    size_t na = a, nb = b;
    // With 3 row points and 5 chain points, none of them skipped, the shares after the opening are
    // 0 and 0.25, so the row moves. At 0.5 and 0.25 the chain moves, and at 0.5 and 0.5 both do. A
    // side that has finished leaves the rest to the other.
    if (a + 1 < row.size() && (fa <= fb || b + 1 >= chain.size()) && !first) na = next(row, a);
    if (b + 1 < chain.size() && (fb <= fa || a + 1 >= row.size() || first)) nb = next(chain, b);
    // When both sides move, four points make a quad; when one moves, three make a triangle.
    if (na != a && nb != b) {
      gl.Begin(GLPrimitive::Quads);
      EmitPoint(gl, row[a].point, row[a].normal);
      EmitPoint(gl, row[na].point, row[na].normal);
      EmitPoint(gl, chain[nb].point, chain[nb].normal);
      EmitPoint(gl, chain[b].point, chain[b].normal);
      gl.End();
    } else {
      gl.Begin(GLPrimitive::Triangles);
      EmitPoint(gl, row[a].point, row[a].normal);
      if (na != a) EmitPoint(gl, row[na].point, row[na].normal);
      EmitPoint(gl, chain[b].point, chain[b].normal);
      if (nb != b) EmitPoint(gl, chain[nb].point, chain[nb].normal);
      gl.End();
    }
    first = false;
    a = na;
    b = nb;
  }
}

// For the other kinds no fan is made, and DrawPanelSolid3D draws their triangles right to the
// ends.
bool HasEndRegions(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut || p->kind == KindVertical ||
         p->kind == KindTwist;
}

// The end region of one end: how far the triangle walk must go from that end before the
// rows leave the round, and the fan that covers what it passed.
struct EndRegion {
  bool present = false;
  int steps = 0; // triangle steps the region takes from its end
  // The bottom and top indices at which the walk stopped, from where the fan starts.
  int b = 0, c = 0;
};

// Walks the triangles from the left end until the two rows together have moved more than four
// round depths from their first points. The region is absent when there is no round, when the two
// corners coincide, or when no step was taken.
EndRegion LeftRegion(const Panel3D* p) {
  EndRegion r;
  int nb = p->bottomCount, nt = p->topCount;
  if (!HasEndRegions(p) || p->leftRoundCount == 0 || !p->leftRound || nb + nt < 3) return r;
  const Point3D& b1 = BottomPt(p, 1).surface.point;
  const Point3D& t1 = TopPt(p, 1).surface.point;
  if (Distance3D(b1, t1) <= 0.001) return r;
  // A round 5 deep gives a reach of 20, compared with the sum of the distances on both rows.
  double reach = 4 * std::fabs(p->leftRoundDepth);
  int b = 1, c = 1, k = 0;
  int steps = TriangleStepCount(p);
  while (k < steps &&
         Distance3D(BottomPt(p, b).surface.point, b1) + Distance3D(TopPt(p, c).surface.point, t1) <=
             reach) {
    if (p->triangleOrder[k] != 0) {
      if (b >= nb) break;
      ++b;
    } else {
      if (c >= nt) break;
      ++c;
    }
    ++k;
  }
  r.present = k > 0;
  r.steps = k;
  r.b = b;
  r.c = c;
  return r;
}

// The same walk from the right end backwards. `limit` is the number of steps the left region has
// taken, and the two may not overlap: of 40 steps with 15 gone on the left, at most 25 are left
// here.
EndRegion RightRegion(const Panel3D* p, int limit) {
  EndRegion r;
  int nb = p->bottomCount, nt = p->topCount;
  if (!HasEndRegions(p) || p->rightRoundCount == 0 || !p->rightRound || nb + nt < 3) return r;
  if (Distance3D(p->rightRound[0].point, p->rightRound[p->rightRoundCount - 1].point) <= 0.001)
    return r;
  const Point3D& bn = BottomPt(p, nb).surface.point;
  const Point3D& tn = TopPt(p, nt).surface.point;
  double reach = 4 * std::fabs(p->rightRoundDepth);
  int b = nb, c = nt, k = 0;
  int steps = TriangleStepCount(p);
  while (k < steps - limit &&
         Distance3D(BottomPt(p, b).surface.point, bn) + Distance3D(TopPt(p, c).surface.point, tn) <=
             reach) {
    // The order is read from its end, so a nonzero entry takes the bottom index back by one,
    // undoing the step it stands for.
    if (p->triangleOrder[steps - 1 - k] != 0) {
      if (b <= 1) break;
      --b;
    } else {
      if (c <= 1) break;
      --c;
    }
    ++k;
  }
  r.present = k > 0;
  r.steps = k;
  r.b = b;
  r.c = c;
  return r;
}

// The round's points with the normals between those of its two ends: the k-th of n takes
// T + k / (n + 1) (B - T).
std::vector<ChainPoint> RoundChain(const RoundPoint* points, int n, const Point3D& T,
                                   const Point3D& B) {
  std::vector<ChainPoint> round;
  // The two ends themselves are not part of the round, hence n + 1: three points take 1/4, 1/2 and
  // 3/4 of the way from T to B.
  for (int k = 1; k <= n; ++k)
    round.push_back({points[k - 1].point, Interpolate3D(T, B, double(k) / (n + 1))});
  return round;
}

// Row points `from` to `to` (either way) of the bottom or top row.
std::vector<ChainPoint> RowChain(const Panel3D* p, bool top, int from, int to) {
  std::vector<ChainPoint> row;
  int step = from <= to ? 1 : -1;
  // The test stands at the end because the row may run up or down and `to` belongs to it; equal
  // indices give a single point.
  for (int i = from;; i += step) {
    const RowPoint& r = top ? TopPt(p, i) : BottomPt(p, i);
    row.push_back({r.surface.point, r.normal});
    if (i == to) break;
  }
  return row;
}

// The region of one end: fanned from the row that reaches further into the panel, against
// the other row and the round. `bEnd` and `cEnd` are the rows' end indices at that end.
void FanEnd(GLSink& gl, const Panel3D* p, const EndRegion& r, int bEnd, int cEnd,
            const std::vector<ChainPoint>& roundFromBottom) {
  // The row that has come further in becomes the straight side of the fan. The other row and the
  // round after it make the chain, so both sides finish at the same corner.
  double dTop = Distance3D(TopPt(p, r.c).surface.point, TopPt(p, cEnd).surface.point);
  double dBottom = Distance3D(BottomPt(p, r.b).surface.point, BottomPt(p, bEnd).surface.point);
  std::vector<ChainPoint> row, chain;
  if (dTop > dBottom && r.c != cEnd) {
    row = RowChain(p, true, r.c, cEnd);
    chain = RowChain(p, false, r.b, bEnd);
    chain.insert(chain.end(), roundFromBottom.begin(), roundFromBottom.end());
  } else if (r.b != bEnd) {
    row = RowChain(p, false, r.b, bEnd);
    chain = RowChain(p, true, r.c, cEnd);
    // With the bottom row as the straight side, the chain comes along the top, so the round has to
    // be read from top to bottom.
    chain.insert(chain.end(), roundFromBottom.rbegin(), roundFromBottom.rend());
  } else {
    return;
  }
  FanEndRegion(gl, row, chain);
}

void FanLeftEnd(GLSink& gl, const Panel3D* p, const EndRegion& r) {
  // The left round runs from top point 1 to bottom point 1, as the right one runs from the
  // top edge's end down.
  std::vector<ChainPoint> round =
      RoundChain(p->leftRound, p->leftRoundCount, TopPt(p, 1).normal, BottomPt(p, 1).normal);
  // FanEnd expects the round starting from the bottom, so the stored order from the top is turned
  // about.
  std::reverse(round.begin(), round.end());
  FanEnd(gl, p, r, 1, 1, round);
}

void FanRightEnd(GLSink& gl, const Panel3D* p, const EndRegion& r) {
  int nb = p->bottomCount, nt = p->topCount;
  // The right round runs from the top edge's end to the last bottom point.
  std::vector<ChainPoint> round =
      RoundChain(p->rightRound, p->rightRoundCount, TopPt(p, nt).normal, BottomPt(p, nb).normal);
  std::reverse(round.begin(), round.end());
  FanEnd(gl, p, r, nb, nt, round);
}

} // namespace

// Covers a panel with the fans of its rounded ends and the plain triangles between them. The
// normals must come from CalcPanelNormals beforehand.
void DrawPanelSolid3D(GLSink& gl, const Panel3D* p) {
  int nb = std::min(p->bottomCount, PanelCapacity(p));
  int nt = std::min(p->topCount, PanelCapacity(p));
  if (nb < 2 && nt < 2) return;
  EndRegion left = LeftRegion(p);
  // The right region needs the left one's steps so that no triangle falls to both.
  EndRegion right = RightRegion(p, left.steps);
  // The fans open and close their own primitives, which OpenGL does not allow inside another
  // Begin, so they come before the one below.
  if (left.present) FanLeftEnd(gl, p, left);
  if (right.present) FanRightEnd(gl, p, right);
  int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  int b = 1, c = 1;
  gl.Begin(GLPrimitive::Triangles);
  for (int k = 1; k <= steps; ++k) {
    // With 40 steps, 5 of them in the left region and 4 in the right, steps 6 to 36 are drawn
    // here. The indices still advance in the others, or the later triangles would join the wrong
    // points.
    bool inside = k > left.steps && k <= steps - right.steps;
    if (p->triangleOrder[k - 1] != 0) {
      if (b >= nb) continue;
      if (inside) {
        EmitRowPoint(gl, BottomPt(p, b));
        EmitRowPoint(gl, BottomPt(p, b + 1));
        EmitRowPoint(gl, TopPt(p, c));
      }
      ++b;
    } else {
      if (c >= nt) continue;
      if (inside) {
        // Top c + 1 comes before top c so that this triangle runs round the same way as the one
        // standing on the bottom row.
        EmitRowPoint(gl, TopPt(p, c + 1));
        EmitRowPoint(gl, TopPt(p, c));
        EmitRowPoint(gl, BottomPt(p, b));
      }
      ++c;
    }
  }
  gl.End();
  gl.Flush();
}

void DrawPanelTriangulation3D(GLSink& gl, const Panel3D* p) {
  SavedMaterial keep(gl);
  LineMaterial(gl, TriangulationMaterial);
  gl.LineWidth(1);
  int nb = std::min(p->bottomCount, PanelCapacity(p));
  int nt = std::min(p->topCount, PanelCapacity(p));
  int b = 1, c = 1;
  int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  gl.Begin(GLPrimitive::Lines);
  for (int k = 1; k <= steps; ++k) {
    if (p->triangleOrder[k - 1] != 0) {
      if (b < nb) ++b;
    } else if (c < nt) {
      ++c;
    }
    // One line after each step joins the two present points, which is the edge the next triangle
    // starts from. The first edge, between the two points 1, gets no line here.
    gl.Vertex(Lifted(BottomPt(p, b).surface.point, LiftTriangulation));
    gl.Vertex(Lifted(TopPt(p, c).surface.point, LiftTriangulation));
  }
  gl.End();
}

void DrawPanelRows3D(GLSink& gl, const Panel3D* p) {
  SavedMaterial keep(gl);
  LineMaterial(gl, RowMaterial);
  // The range is cut to 1 up to the panel's capacity before the points are read. The bottom row is
  // drawn only for a split bottom seam, the top row for each panel.
  auto strip = [&](bool top, int first, int last) {
    gl.Begin(GLPrimitive::LineStrip);
    for (int i = std::max(first, 1); i <= std::min(last, PanelCapacity(p)); ++i)
      gl.Vertex(Lifted((top ? TopPt(p, i) : BottomPt(p, i)).surface.point, LiftRows));
    gl.End();
  };
  if (p->splitBottomSeam) strip(false, p->bottomFirst, p->bottomLast);
  strip(true, p->topFirst, p->topLast);
}

namespace {

// A strip from a mark of kind `start` through the following marks of the continuing kinds.
void MarkStrips(GLSink& gl, const Panel3D* p, bool membrane) {
  // The marks are one list in which a starting kind opens a line and the kinds after it carry it
  // on: 1, 2, 2, 3, 5, 6 makes a line of four points and one of two. Continuing marks met by the
  // outer loop are passed over, as they start nothing.
  for (const PanelMark* m = p->marks; m; m = m->next) {
    auto continues = [&](uint8_t k) {
      if (membrane) return k == 13;
      if (m->kind == 1) return k == 2 || k == 3;
      if (m->kind == 5) return k == 6;
      return k == 9 || k == 11;
    };
    bool starts =
        membrane ? m->kind == 12 : (m->kind == 1 || m->kind == 5 || m->kind == 8 || m->kind == 10);
    if (!starts) continue;
    // OpenGL takes a new line width only outside Begin and End, so it is set before the strip
    // opens.
    if (!membrane) gl.LineWidth(m->kind == 1 ? 2 : 1);
    gl.Begin(GLPrimitive::LineStrip);
    gl.Vertex(Lifted(m->point, LiftMarks));
    const PanelMark* n = m->next;
    while (n && continues(n->kind)) {
      gl.Vertex(Lifted(n->point, LiftMarks));
      n = n->next;
    }
    gl.End();
  }
  gl.LineWidth(1);
}

} // namespace

void DrawPanelMarks3D(GLSink& gl, const Panel3D* p) {
  SavedMaterial keep(gl);
  LineMaterial(gl, MarkMaterial);
  // Half the size of a cross, taken from the bounds so that it suits the size of the sail: a width
  // of 5000 gives 10 each way. The cross lies in the world's x-y plane and turns with the sail.
  double d = 0.002 * (View3D.boundsXMax - View3D.boundsXMin);
  for (const PanelMark* m = p->marks; m; m = m->next) {
    if (m->kind != 0) continue;
    const Point3D& c = m->point;
    gl.Begin(GLPrimitive::Lines);
    gl.Vertex(Lifted({c.x - d, c.y - d, c.z}, LiftMarks));
    gl.Vertex(Lifted({c.x + d, c.y + d, c.z}, LiftMarks));
    gl.Vertex(Lifted({c.x - d, c.y + d, c.z}, LiftMarks));
    gl.Vertex(Lifted({c.x + d, c.y - d, c.z}, LiftMarks));
    gl.End();
  }
  MarkStrips(gl, p, false);
}

void DrawMembraneLines3D(GLSink& gl, const Panel3D* p) {
  SavedMaterial keep(gl);
  LineMaterial(gl, MembraneMaterial);
  MarkStrips(gl, p, true);
}

void DrawInterface3D(GLSink& gl, const InterfaceCurve& curve) {
  if (curve.points.count <= 0) return;
  SavedMaterial keep(gl);
  LineMaterial(gl, InterfaceMaterial);
  gl.LineWidth(1);
  gl.Begin(GLPrimitive::LineStrip);
  // The count is held to the size of the list, so a larger one does not read past its end.
  for (int i = 0; i < std::min<int>(curve.points.count, DataPointListSize); ++i)
    gl.Vertex(Lifted(curve.points.points[i].point, LiftInterface));
  gl.End();
}

// Works in view coordinates, so the origin must have been through ToView already. The length of
// `direction` sets the size of the glyph.
void DrawGlyph3D(GLSink& gl, const Point3D& origin, char character, const Point3D& direction) {
  // Up the glyph is a quarter turn anticlockwise from along it, as view y runs up the screen
  // (SetOrthoProjection); the font's y runs down the glyph.
  Point3D up{-direction.y, direction.x, 0};
  for (const auto& stroke : HersheyStrokes(character)) {
    gl.Begin(GLPrimitive::LineStrip);
    for (const Point2D& q : stroke) {
      // 21 font units make one length of `direction`, and the font's y of -1.5 lies on the
      // origin's line. With direction (10, 0, 0) the font point (21, -1.5) comes out 10 to the
      // right at the origin's height.
      Point3D v{origin.x + direction.x * q.x / 21 - up.x * (q.y + 1.5) / 21,
                origin.y + direction.y * q.x / 21 - up.y * (q.y + 1.5) / 21,
                origin.z + direction.z * q.x / 21 - up.z * (q.y + 1.5) / 21 + LiftText};
      gl.Vertex(v);
    }
    gl.End();
  }
}

// Sets at most 100 characters in a row about `point`, one step of `size` along `direction` for
// each.
void DrawText3D(GLSink& gl, const std::string& text, const Point3D& point, double size,
                const Point3D& direction) {
  std::string t = text.substr(0, 100);
  if (t.empty()) return;
  Point3D d = direction;
  Scale3D(d, size);
  // Half the steps between the first and last characters: three characters of size 2 start 2
  // before the point.
  double half = (static_cast<double>(t.size()) - 1) / 2;
  Point3D start{point.x - d.x * half, point.y - d.y * half, point.z - d.z * half};
  // A leading zero is not drawn, and what follows it starts at its place.
  size_t from = t[0] == '0' ? 1 : 0;
  for (size_t i = from; i < t.size(); ++i) {
    DrawGlyph3D(gl, start, t[i], d);
    start = Add3D(start, d);
  }
}

namespace {

uint32_t ByteSum(uint32_t c) {
  return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
}

// Places the number halfway between the rows, at a share of the panel's length that depends on
// which end is wider.
void DrawPanelNumber3D(GLSink& gl, const Panel3D* p) {
  // The inner max keeps the upper limit at 1 or more even for an empty row, because std::clamp
  // requires the lower limit not to exceed the upper one.
  int bf = std::clamp(p->bottomFirst, 1, std::max(1, std::min(p->bottomCount, PanelCapacity(p))));
  int bl = std::clamp(p->bottomLast, bf, std::max(bf, std::min(p->bottomCount, PanelCapacity(p))));
  int tf = std::clamp(p->topFirst, 1, std::max(1, std::min(p->topCount, PanelCapacity(p))));
  int tl = std::clamp(p->topLast, tf, std::max(tf, std::min(p->topCount, PanelCapacity(p))));
  double wFirst = std::fabs(TopPt(p, tf).flat.y - BottomPt(p, bf).flat.y);
  double wLast = std::fabs(TopPt(p, tl).flat.y - BottomPt(p, bl).flat.y);
  // The number goes to the middle, or to 0.8 or 0.2 of the way when one end is more than twice as
  // wide as the other, where there is more room.
  double f = 0.5;
  if (wLast > 2 * wFirst)
    f = 0.8;
  else if (2 * wLast < wFirst)
    f = 0.2;
  // Odd numbers move back a little, so those of neighbouring panels do not stand in one line. From
  // point 1 to 21 an even number sits at 11 and an odd one at 10.
  if (p->number % 2 != 0) f *= 0.9;
  int bi = std::clamp(bf + static_cast<int>(std::lround((bl - bf) * f)), bf, bl);
  int ti = std::clamp(tf + static_cast<int>(std::lround((tl - tf) * f)), tf, tl);
  Point3D mid = Interpolate3D(BottomPt(p, bi).surface.point, TopPt(p, ti).surface.point, 0.5);
  double e1 = Distance3D(BottomPt(p, bf).surface.point, TopPt(p, tf).surface.point);
  double e2 = Distance3D(BottomPt(p, bl).surface.point, TopPt(p, tl).surface.point);
  double w = View3D.viewBox.xMax - View3D.viewBox.xMin;
  // A quarter of the wider end, held between 0.5 and 1 percent of the view's width: a view 1000
  // wide allows 5 to 10.
  double size = 0.25 * std::max(e1, e2);
  size =
      std::clamp(size, 0.005 * std::fabs(w), std::max(0.005 * std::fabs(w), 0.01 * std::fabs(w)));
  // Only the position is rotated. The direction is the view's own x, so the number stays upright
  // and faces the viewer at any angle.
  DrawText3D(gl, std::to_string(p->number), ToView(mid), size, Point3D{1, 0, 0});
}

} // namespace

void DrawPanelNumbers3D(GLSink& gl) {
  SavedMaterial keep(gl);
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (!p->developed) continue;
    uint32_t under = p->coloured ? p->colour : GetBackgroundColor();
    // Black ink on a light ground, white on a dark one. The ground is the panel's own colour or,
    // without one, the background: 0x400000 sums to 64 and gets white.
    GLColor ink = ByteSum(under) >= 100 ? GLColor{0, 0, 0, 1} : GLColor{1, 1, 1, 1};
    gl.SetMaterial(GLMaterial::Ambient, ink);
    gl.SetMaterial(GLMaterial::Diffuse, ink);
    DrawPanelNumber3D(gl, p);
  }
}

void DrawLightArrow(GLSink& gl) {
  View3DState& s = View3D;
  SavedMaterial keep(gl);
  // Without the depth test the arrow shows over the sail even where it would lie behind it; the
  // test is turned on again at the end.
  gl.Enable(GLCap::DepthTest, false);
  uint32_t back = GetBackgroundColor();
  gl.SetMaterial(GLMaterial::Ambient, ColorToGL(ContrastColor(back, false), 1));
  gl.SetMaterial(GLMaterial::Diffuse, GLColor{0, 0, 0, 1});
  gl.SetMaterial(GLMaterial::Specular, GLColor{0, 0, 0, 1});
  gl.Shininess(120);
  Point3D c{(s.viewBox.xMin + s.viewBox.xMax) / 2, (s.viewBox.yMin + s.viewBox.yMax) / 2, 0};
  // The absolute values are needed because the view box's y runs downwards, which makes its height
  // negative.
  double g = 0.45 * std::min(std::fabs(s.viewBox.xMax - s.viewBox.xMin),
                             std::fabs(s.viewBox.yMax - s.viewBox.yMin));
  gl.LineWidth(1);
  gl.Begin(GLPrimitive::Lines);
  // The cross through the centre is drawn far longer than the box, so it reaches the window's
  // edges and is cut off there.
  gl.Vertex({c.x - 10 * g, c.y, 0});
  gl.Vertex({c.x + 10 * g, c.y, 0});
  gl.Vertex({c.x, c.y - 10 * g, 0});
  gl.Vertex({c.x, c.y + 10 * g, 0});
  gl.End();
  Point3D l = NormaliseVector({s.light[0], s.light[1], s.light[2]});
  Point3D tip{c.x + l.x * g, c.y + l.y * g, c.z + l.z * g};
  Point3D q = Interpolate3D(c, tip, 0.5);
  // The line thickens as the light comes round to the viewer's side: z of 0 gives 3, while z of 1
  // gives 6, held to 5. What the driver can draw limits it further.
  double width = std::clamp(3 * (s.light[2] + 1.0), 1.1, 5.0);
  width = std::min(width, gl.MaxLineWidth());
  gl.LineWidth(width);
  uint32_t colours[2] = {ContrastColor(back, false), ContrastColor(ModelColour.get(), false)};
  // With the light level or behind, the two colours change places between the arrows.
  if (s.light[2] <= 0) std::swap(colours[0], colours[1]);
  // Two arrows are drawn side by side, the first 0.15 g to the left and the second 0.3 g further
  // right, so that one of the colours stands out against what lies behind.
  q.x -= 0.15 * g;
  tip.x -= 0.15 * g;
  for (uint32_t colour : colours) {
    GLColor m = ColorToGL(colour, 1);
    gl.SetMaterial(GLMaterial::Ambient, m);
    gl.SetMaterial(GLMaterial::Diffuse, m);
    Point3D mid = Interpolate3D(q, tip, 0.5);
    // The three lines meet at q, the end nearer the centre, so the head points inwards along the
    // light's rays.
    gl.Begin(GLPrimitive::Lines);
    gl.Vertex(q);
    gl.Vertex(tip);
    gl.Vertex(q);
    gl.Vertex({mid.x + 0.1 * g, mid.y, mid.z});
    gl.Vertex(q);
    gl.Vertex({mid.x - 0.1 * g, mid.y, mid.z});
    gl.End();
    q.x += 0.3 * g;
    tip.x += 0.3 * g;
  }
  gl.LineWidth(1);
  gl.Enable(GLCap::DepthTest, true);
}

// Starts a frame: projection, viewport, light, cleared background and the surface's specular
// colour. The materials it returns serve the whole frame, so the transparency and ambient settings
// are read once.
RenderMaterials StartRender3D(GLSink& gl) {
  const DesignViewState& d = DesignView;
  const int width = d.drawRect.Right - d.drawRect.Left;
  const int height = d.drawRect.Bottom - d.drawRect.Top;
  SetOrthoProjection(gl);
  gl.Viewport(d.drawRect.Left, d.clientHeight - height, width, height);
  RenderMaterials m;
  const double t = Transparency.get();
  // Full transparency still leaves 0.6: a setting of 0 gives 1, 0.5 gives 0.8 and 1 gives 0.6.
  m.alpha = (1 - t) + 0.6 * t;
  const double a = AmbientLight.get();
  // The ambient part runs from 0.2 at a setting of 0, through 0.6 at 0.5, to the full colour at 1.
  m.ambientShare = 0.2 * (1 - a) + a;
  m.diffuse = ColorToGL(ModelColour.get(), m.alpha);
  m.ambient = ScaleGLColor(m.diffuse, m.ambientShare);
  gl.LightPosition(0, View3D.light);
  gl.ClearColor(ColorToGL(GetBackgroundColor(), 1));
  gl.Clear();
  gl.LineWidth(1);
  gl.Enable(GLCap::LineSmooth, true);
  gl.SetMaterial(GLMaterial::Specular, GLColor{0.7f, 0.7f, 0.7f, static_cast<float>(m.alpha)});
  gl.Shininess(GLShininess);
  return m;
}

void SetMembraneMaterial(GLSink& gl, const RenderMaterials& m) {
  gl.SetMaterial(GLMaterial::Ambient, m.ambient);
  gl.SetMaterial(GLMaterial::Diffuse, m.diffuse);
}

void SetPanelMaterial(GLSink& gl, const Panel3D* panel, const RenderMaterials& m) {
  // A panel without a colour sets the model's materials anew, since the panel drawn before it may
  // have left its own.
  if (!panel->coloured) {
    SetMembraneMaterial(gl, m);
    return;
  }
  const GLColor c = ColorToGL(panel->colour, m.alpha);
  gl.SetMaterial(GLMaterial::Ambient, ScaleGLColor(c, m.ambientShare));
  gl.SetMaterial(GLMaterial::Diffuse, c);
}

void RenderView3D(GLSink& gl, bool swap) {
  // A program's own renderer takes over the whole frame, including the tests and the count below.
  if (const auto& own = CurrentDesignProgram().view.renderView3D) {
    own(gl, swap);
    return;
  }
  View3DState& s = View3D;
  DesignViewState& d = DesignView;
  if (!d.visible || s.vertexCount <= 0) return;
  ++d.renderCount;
  // The bars' angles are applied before TransformSurface, which rotates the whole grid with the
  // matrix in DesignView.view.
  ApplyScrollAngles();
  TransformSurface();
  int width = d.drawRect.Right - d.drawRect.Left;
  int height = d.drawRect.Bottom - d.drawRect.Top;
  if (s.fit) {
    const DataPointList& foot = Layout.footCurve.points;
    // The foot curve is added after TransformSurface, which has just reset the bounds, and before
    // the fit, so that it is in the picture too.
    for (int i = 0; i < std::min<int>(foot.count, DataPointListSize); ++i)
      WidenBounds(ToView(foot.points[i].point));
    FitViewToWindow(width, height);
  } else {
    // While zoomed, the half sizes stay as ZoomIn3D left them. Only the picked world point is
    // rotated again, so it stays in the middle while the sail turns.
    s.viewCentre = ToView(s.zoomCentre);
  }
  const RenderMaterials m = StartRender3D(gl);
  // The solid parts of all panels are drawn before the lines of the first one, and each kind of
  // line goes through the whole list in turn.
  if (d.current == ViewPanels || d.current == ViewDeveloped) {
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      SetPanelMaterial(gl, p, m);
      DrawPanelSolid3D(gl, p);
    }
    if (d.current == ViewDeveloped)
      for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
        DrawPanelTriangulation3D(gl, p);
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
      DrawPanelRows3D(gl, p);
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      DrawPanelMarks3D(gl, p);
      DrawMembraneLines3D(gl, p);
    }
    for (const InterfaceCurve& c : Layout.interfaces)
      DrawInterface3D(gl, c);
    if (ShowPanelNumbers.get()) DrawPanelNumbers3D(gl);
  } else {
    SetMembraneMaterial(gl, m);
    DrawSurfaceSolid(gl);
    if (d.current == ViewGrid) DrawSurfaceGrid(gl);
  }
  // In light mode the arrow appears only while toolbox.Left is -1000, a value StartDragBox
  // replaces with the place of its box.
  if (s.lightMode && s.toolbox.Left == -1000) DrawLightArrow(gl);
  if (swap) gl.SwapBuffers();
}

namespace {

// The axis flag decides which bar a sideways drag moves; the arrow keys move the other one.
ScrollBarState& HorizontalDragBar() {
  return View3D.axisFlag ? DesignView.tScroll : DesignView.hScroll;
}

// The horizontal bar moves against the mouse; the turn bar too where the program says so.
bool DragReversed() {
  return !View3D.axisFlag || CurrentDesignProgram().turnDragReversed;
}

double BarFraction(const ScrollBarState& bar) {
  // The number of steps the bar can make, as in ShowBar: Min 0, Max 100 and PageSize 11 give 90,
  // so position 45 is 0.5. BarPosition goes the other way, and a bar that cannot move counts as 0.
  double span = bar.Max - bar.Min - bar.PageSize + 1;
  return span != 0 ? (bar.Position - bar.Min) / span : 0;
}

int BarPosition(const ScrollBarState& bar, double c) {
  return bar.Min + static_cast<int>(std::lround((bar.Max - bar.Min - bar.PageSize + 1) * c));
}

} // namespace

// Puts the box where the present angles would have it, using the inverse of DragBoxX and DragBoxY,
// so a drag starts from the current state without a jump.
void StartDragBox(bool light) {
  View3DState& s = View3D;
  const IntRect& r = DesignView.drawRect;
  s.dragMode = 1;
  s.lightMode = light ? 1 : 0;
  double f, g;
  if (light) {
    // Azimuth -90 to 90 and elevation -180 to 180 each cover 0 to 1: an azimuth of 45 and an
    // elevation of 90 both give 0.75.
    f = DesignViews.lightAzimuth / 180 + 0.5;
    g = 0.5 + DesignViews.lightElevation / 360;
  } else {
    const double h = BarFraction(HorizontalDragBar());
    f = DragReversed() ? 1 - h : h;
    g = 1 - BarFraction(DesignView.vScroll);
  }
  int w = r.Right - r.Left, h = r.Bottom - r.Top;
  // The centre keeps 100 pixels from each edge. In a rectangle 800 wide it runs from 100 to 700,
  // and the box, 95 each way, stays 5 clear.
  int x = r.Left + 100 + static_cast<int>(std::lround((w - 200) * f));
  int y = r.Top + 100 + static_cast<int>(std::lround((h - 200) * g));
  s.toolbox = IntRect{x - 95, y - 95, x + 95, y + 95};
  if (DesignView.windowCanvas) DrawDragBox(*DesignView.windowCanvas);
}

void DrawDragBox(platform::Canvas& c) {
  const IntRect& r = DesignView.drawRect;
  c.SetClipRect(platform::ScreenRect{r.Left, r.Top, r.Right, r.Bottom});
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetBrushStyle(platform::BrushStyle::Solid);
  c.SetBrushColor(GetBackgroundColor());
  c.SetPenColor(ContrastColor(GetBackgroundColor(), false));
  const IntRect& t = View3D.toolbox;
  c.Rectangle(t.Left, t.Top, t.Right, t.Bottom);
}

// Turns the mouse's x into the light's azimuth or a bar position. The offset is taken off first,
// so the box keeps its distance from the mouse: x 410, offset 10, left 0 and width 800 give 300 /
// 600 = 0.5.
void DragBoxX(int x) {
  View3DState& s = View3D;
  const IntRect& r = DesignView.drawRect;
  double w = r.Right - r.Left - 200;
  double c = w != 0 ? (x - s.dragOffsetX - r.Left - 100) / w : 0;
  // The mouse may leave the margins during a drag; the value then stays at its end.
  c = std::clamp(c, 0.0, 1.0);
  if (s.lightMode) {
    DesignViews.lightAzimuth = (c - 0.5) * 180;
    UpdateLightVector();
  } else {
    ScrollBarState& bar = HorizontalDragBar();
    bar.Position = BarPosition(bar, DragReversed() ? 1 - c : c);
  }
}

void DragBoxY(int y) {
  View3DState& s = View3D;
  const IntRect& r = DesignView.drawRect;
  double h = r.Bottom - r.Top - 200;
  double c = h != 0 ? (y - s.dragOffsetY - r.Top - 100) / h : 0;
  // Turned round because the vertical bar counts against the box, as in StartDragBox. The
  // elevation turns it back with 0.5 - c, so a box at 0.75 of the way down gives 90.
  c = 1 - std::clamp(c, 0.0, 1.0);
  if (s.lightMode) {
    DesignViews.lightElevation = (0.5 - c) * 360;
    UpdateLightVector();
  } else {
    DesignView.vScroll.Position = BarPosition(DesignView.vScroll, c);
  }
}

bool ArrowKeyRotate(int key) {
  // False tells the caller that the key was not used here.
  if (key != KeyLeft && key != KeyRight) return false;
  ScrollBarState& bar = View3D.axisFlag ? DesignView.hScroll : DesignView.tScroll;
  bar.Position += key == KeyLeft ? 5 : -5;
  return true;
}

bool NextStoredView() {
  int& n = View3D.storedIndex;
  for (int tries = 0; tries < StoredViewCount; ++tries) {
    // Slots count from 1, so the last one is followed by 1, and the starting value 0 leads to 1 as
    // well. A current slot is itself tried last, after all the others.
    n = n % StoredViewCount + 1;
    if (DesignViews.views[n - 1].scroll[0] != EmptyViewSlot) return true;
  }
  return false;
}

void ClearStoredView(int n) {
  if (n < 1 || n > StoredViewCount) return;
  DesignViews.views[n - 1] = StoredView{};
}

namespace {

// Twice the triangle's area as seen in the view, without a sign, so the order of the points does
// not matter.
double Area2(const Point3D& a, const Point3D& b, const Point3D& c) {
  return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// The world point under q in the triangle, with its view depth; false when q is outside.
bool PickTriangle(const Point3D& q, const RenderVertex* v[3], bool mirror, Point3D& world,
                  double& z) {
  const Point3D& a = mirror ? v[0]->mirroredView : v[0]->view;
  const Point3D& b = mirror ? v[1]->mirroredView : v[1]->view;
  const Point3D& c = mirror ? v[2]->mirroredView : v[2]->view;
  double whole = Area2(a, b, c);
  // Written this way round so that a triangle seen edge-on and one with undefined coordinates are
  // both refused before the division.
  if (!(whole > 0)) return false;
  // The shares of the three corners, from areas without sign: inside the triangle they add up to
  // 1, outside to more. For corners (0,0), (1,0), (0,1) the point (0.25, 0.25) gives 0.5, 0.25,
  // 0.25, while (1, 1) gives 1 each. The small allowance keeps a point on a shared edge from being
  // missed by both triangles.
  double wa = Area2(q, b, c) / whole, wb = Area2(a, q, c) / whole, wc = Area2(a, b, q) / whole;
  if (wa + wb + wc >= 1.001) return false;
  Point3D wpa = v[0]->world, wpb = v[1]->world, wpc = v[2]->world;
  // The weights hold for the mirrored half too, but its world points lie at the opposite x.
  if (mirror) {
    wpa.x = -wpa.x;
    wpb.x = -wpb.x;
    wpc.x = -wpc.x;
  }
  world = Point3D{wa * wpa.x + wb * wpb.x + wc * wpc.x, wa * wpa.y + wb * wpb.y + wc * wpc.y,
                  wa * wpa.z + wb * wpb.z + wc * wpc.z};
  z = wa * a.z + wb * b.z + wc * c.z;
  return true;
}

} // namespace

// Zooms in on the sail's point under the middle of the dragged box. False means nothing was
// zoomed: the box was too small or there is no surface.
bool ZoomIn3D(const IntPoint& cursor, const IntPoint& start) {
  View3DState& s = View3D;
  const IntRect& r = DesignView.drawRect;
  IntPoint centre;
  int boxWidth;
  // A drag from 100 to 150 is a box 100 wide about 100 when centred, otherwise one 50 wide about
  // 125.
  if (CentredZoomBox) {
    centre = start;
    boxWidth = 2 * std::abs(cursor.x - start.x);
  } else {
    centre = IntPoint{(cursor.x + start.x) / 2, (cursor.y + start.y) / 2};
    boxWidth = std::abs(cursor.x - start.x);
  }
  // A box this narrow is hardly a drag, and as a divisor below it would give an enormous zoom.
  if (boxWidth <= 4) return false;
  double fx = double(centre.x - r.Left) / std::max(1, r.Right - r.Left);
  double fy = double(centre.y - r.Top) / std::max(1, r.Bottom - r.Top);
  // Pixels count downwards, and so does the view box's y, whose yMin is the top edge; no turn is
  // needed here.
  Point3D q{s.viewBox.xMin + (s.viewBox.xMax - s.viewBox.xMin) * fx,
            s.viewBox.yMin + (s.viewBox.yMax - s.viewBox.yMin) * fy, 0};
  if (s.vertexCount <= 0) {
    s.fit = 1;
    return false;
  }
  bool hit = false;
  double bestZ = -1e300;
  Point3D picked;
  if (RowsAndColumnsOk())
    for (int half = 0; half < (s.mirrored ? 2 : 1); ++half)
      for (int i = 0; i < s.columns; ++i)
        for (int j = 0; j < s.rows; ++j) {
          // Each cell is cut into two triangles along the same diagonal, from (i + 1, j) to (i, j
          // + 1).
          const RenderVertex* t1[3] = {&GridVertex(i, j), &GridVertex(i + 1, j),
                                       &GridVertex(i, j + 1)};
          const RenderVertex* t2[3] = {&GridVertex(i + 1, j), &GridVertex(i + 1, j + 1),
                                       &GridVertex(i, j + 1)};
          for (const RenderVertex** t : {t1, t2}) {
            Point3D w;
            double z;
            // Several layers may lie under the point; the greatest view z is the one nearest the
            // viewer. PickTriangle sets z only when it returns true, so it is tested first.
            if (PickTriangle(q, t, half == 1, w, z) && z > bestZ) {
              bestZ = z;
              picked = w;
              hit = true;
            }
          }
        }
  if (!hit) {
    // With no triangle under the point, the grid point closest on the screen is taken, measured as
    // the sum of the x and y distances.
    double best = 1e300;
    for (int32_t i = 0; i < s.vertexCount; ++i) {
      const RenderVertex& v = s.grid[i];
      double d = std::fabs(v.view.x - q.x) + std::fabs(v.view.y - q.y);
      if (d < best) {
        best = d;
        picked = v.world;
      }
    }
  }
  if (FlashZoomPoint) {
    // The flash is placed with the old view box, which is still what the screen shows, so it comes
    // before the half sizes change.
    Point3D v = ToView(picked);
    double fx2 = (v.x - s.viewBox.xMin) / (s.viewBox.xMax - s.viewBox.xMin);
    double fy2 = (v.y - s.viewBox.yMin) / (s.viewBox.yMax - s.viewBox.yMin);
    IntPoint screen{r.Left + static_cast<int>(std::lround(fx2 * (r.Right - r.Left))),
                    r.Top + static_cast<int>(std::lround(fy2 * (r.Bottom - r.Top)))};
    FlashZoomPoint(screen, DebugOn() ? 100 : 10);
  }
  // Only the box's width counts: 200 pixels out of 800 give 4. Dividing both half sizes by it
  // keeps the picture's proportions.
  double ratio = double(r.Right - r.Left) / boxWidth;
  // Kept in world coordinates so that RenderView3D can rotate it for each frame. Turning `fit` off
  // stops the next frame from fitting the whole sail again.
  s.zoomCentre = picked;
  s.halfWidth /= ratio;
  s.halfHeight /= ratio;
  s.fit = 0;
  return true;
}
