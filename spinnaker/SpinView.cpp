/*
 * Turns the half spinnaker model into pictures: display lists for the outline and the grid, a
 * vertex grid for the render, and a measured girth drawn on top. The list builders sample
 * SpinSurfacePoint into the main view's list, and the drawing routines then work from that list by
 * position, so the order of filling matters. SpinRenderView3D needs the vertices that
 * SpinGetRenderSurface fills and draws nothing without them. The rebuild and rescale routines
 * refresh the model before the view is prepared, and they drop the girth, which would no longer
 * match the sail.
 */
#include "spinnaker/SpinView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "spinnaker/MirrorDisplay.h"
#include "spinnaker/SpinGL.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinPanelDrawing.h"

namespace {

ViewRec* MainView() {
  return &DesignView.view;
}

int32_t ListCount() {
  const DisplayList* list = DesignView.view.displayList;
  return list ? list->count : 0;
}

// Starts an empty list in place of the old one. The kind stays DisplayNone until the caller has
// filled the list and sets it, so a half-built list is not marked as an outline or a grid.
void NewList(int32_t capacity) {
  ViewRec* view = MainView();
  KillDisplayList(view);
  DesignView.displayKind = DisplayNone;
  NewDisplayList(view, capacity, false);
  if (view->canvas) view->canvas->SetPenColor(LineColour.get());
}

// One polyline of n + 1 surface points, and when mirrored at once its mirror copy.
template <class UV> void SurfaceLine(int n, bool mirrored, UV uv) {
  ViewRec* view = MainView();
  // The 1-based position of the line's first point, taken before anything is added, so that only
  // this line is mirrored. With 42 items in the list it is 43.
  const int32_t first = ListCount() + 1;
  for (int i = 0; i <= n; ++i) {
    const Point2D at = uv(i);
    Point3D p;
    SpinSurfacePoint(p, at.x, at.y);
    // The first point starts a new polyline and the later ones are joined to it.
    DrawTo3D(view, p, i > 0);
  }
  if (mirrored) AddMirroredDisplayPoints(view, first);
}

bool PanelView() {
  return DesignView.current == ViewPanels || DesignView.current == ViewDeveloped;
}

// The view mirrored across x: what the half panels' second half is seen through.
void MirrorView() {
  // Negating the factors of x gives the same picture as negating x in every point. A second call
  // restores the view, which Mirrored relies on, so its draw must not leave by an exception.
  ViewRec& w = DesignView.view;
  w.a11 = -w.a11;
  w.a21 = -w.a21;
  w.a31 = -w.a31;
}

template <class Draw> void Mirrored(Draw draw) {
  MirrorView();
  draw();
  MirrorView();
}

// A cross-cut panel is laid full width; every other is a half panel, drawn twice.
template <class Draw> void BothHalves(const Panel3D* p, Draw draw) {
  draw();
  if (p->kind != KindCrossCut) Mirrored(draw);
}

// Only ever enlarges the box, so the bounds must already hold the surface's extent when this is
// called. Depth is left alone because the fit is to the window's width and height.
void WidenViewBounds(const Point3D& p) {
  View3DState& s = View3D;
  const Point3D v = RotateToView(DesignView.view, p);
  s.boundsXMin = std::min(s.boundsXMin, v.x);
  s.boundsYMin = std::min(s.boundsYMin, v.y);
  s.boundsXMax = std::max(s.boundsXMax, v.x);
  s.boundsYMax = std::max(s.boundsYMax, v.y);
}

// The head point and the same point at the foot centre's height.
void HeadRodEnds(Point3D& head, Point3D& low) {
  SpinSurfacePoint(head, 0, 1);
  Point3D foot;
  SpinSurfacePoint(foot, 0, 0);
  // Only the height is taken from the foot, so the rod stands upright under the head even where
  // the foot centre lies forward or back of it.
  low = head;
  low.y = foot.y;
}

} // namespace

void SpinGetSailSurface() {
  const DataPointList& foot = Layout.footCurve.points;
  const int32_t capacity = SpinOutlineItems(foot.count);
  NewList(capacity);
  // The five mirrored lines and the centre line fill 3 x 42 + 21 + 2 x 22 = 191 items. The centre
  // line has no mirror copy, as it would fall on itself.
  SurfaceLine(20, true, [](int i) { return Point2D{1, i / 20.0}; });
  SurfaceLine(20, true, [](int i) { return Point2D{2, i / 20.0}; });
  SurfaceLine(20, true, [](int i) { return Point2D{3, i / 20.0}; });
  SurfaceLine(20, false, [](int i) { return Point2D{0, i / 20.0}; });
  SurfaceLine(10, true, [](int i) { return Point2D{i / 10.0, 0}; });
  SurfaceLine(10, true, [](int i) { return Point2D{i / 10.0, SpinMidSectionV}; });
  ViewRec* view = MainView();
  const int32_t first = ListCount() + 1;
  for (int i = 0; i < foot.count; ++i)
    DrawTo3D(view, foot.points[i].point, i > 0);
  AddMirroredDisplayPoints(view, first);
  // A foot curve of 10 points uses 191 + 20 = 211 items of a capacity of 213, so the message means
  // that the lines above and SpinOutlineItems no longer agree.
  if (ListCount() > capacity) ShowMsg("1 in GetSailSurface");
  DesignView.displayKind = DisplayMesh;
}

void SpinGetGridSurface() {
  NewList(SpinGridItems);
  // Each pass adds 21 points and then their 21 mirror copies, 42 in a row. SpinGetGridPoint and
  // SpinDrawGrid index the list by that stride, so a change here must be made there too.
  for (int i = 0; i <= 10; ++i)
    SurfaceLine(20, true, [i](int j) { return Point2D{i / 10.0, j / 20.0}; });
  if (ListCount() >= SpinGridItems + 1) ShowMsg("1 in GetGridSurface");
  DesignView.displayKind = DisplayGrid;
}

bool SpinGetGridPoint(int i, int j, Point3D& p) {
  const DisplayList* list = DesignView.view.displayList;
  const int index = 42 * i + j;
  if (!list || index >= list->count) return false;
  p = list->items[index].world;
  return true;
}

void SpinDrawGrid() {
  ViewRec* view = MainView();
  DisplayList* list = view->displayList;
  if (!list || !list->transformed) return;
  DrawDisplayList(view);
  if (!view->canvas) return;
  view->canvas->SetPenColor(LineColour.get());
  // Joins points of equal height across the 11 lines, first on the modelled half and then, from
  // offset 21, on the mirror half. A list that is too short ends the cross line early.
  for (int half : {0, 21})
    for (int j = 0; j <= 20; ++j)
      for (int k = 0; k <= 10; ++k) {
        const int index = 42 * k + half + j;
        if (index >= list->count) break;
        const DisplayItem& it = list->items[index];
        if (k == 0)
          view->canvas->MoveTo(it.x, it.y);
        else
          view->canvas->LineTo(it.x, it.y);
      }
}

void SpinGetRenderSurface() {
  View3DState& s = View3D;
  if (static_cast<int>(s.grid.size()) < MaxRenderVertices) s.grid.resize(MaxRenderVertices);
  s.vertexCount = 0;
  s.mirrored = 1;
  s.columns = SpinRenderColumns;
  s.rows = SpinRenderRows;
  s.shelfV = 0;
  // Vertices go in row by row from the foot up, 45 to a row, so row r and column c are at 45 x r +
  // c and the whole half takes 2925.
  for (int r = 0; r <= SpinRenderRows; ++r)
    for (int c = 0; c <= SpinRenderColumns; ++c) {
      // Once the grid is full the count stops and the last vertex is overwritten, which keeps the
      // write inside the array.
      if (s.vertexCount < MaxRenderVertices) ++s.vertexCount;
      RenderVertex& v = s.grid[s.vertexCount - 1];
      v = RenderVertex{};
      SpinSurfacePoint(v.world, double(c) / SpinRenderColumns, double(r) / SpinRenderRows);
    }
  if (s.vertexCount == MaxRenderVertices)
    DebugWarn("1 in GetRenderSurface " + std::to_string(s.vertexCount));
  CalcSurfaceNormals();
}

void SpinReadViewAngles() {
  ReadScrollAnglesInto(Spinnaker.viewRotation);
}

void SpinDrawDesign() {
  DesignViewState& d = DesignView;
  if (!d.renderMode && d.current == ViewGrid) {
    SpinDrawGrid();
    return;
  }
  SharedDrawDesign();
  // The fill covers the patch plies' lines on the panels: they are drawn again over it, on
  // both halves as the outlines draw them.
  if (PanelsDrawnFilled()) SpinDrawAllPanelMarks(&d.view);
}

namespace {

struct ShownGirth {
  bool shown = false;
  DataPointList line;
  std::string text;
};
ShownGirth shownGirth;

} // namespace

void ShowSpinGirth(const DataPointList& line, const std::string& text) {
  // The girth is stored before the redraw because SpinRedrawView takes it from here.
  shownGirth.shown = true;
  shownGirth.line = line;
  shownGirth.text = text;
  RedrawView();
  // The 3-D picture is rendered once for it; a 2-D one draws it with every redraw.
  if (DesignView.renderMode) DrawSpinGirth(line, text);
}

void ForgetSpinGirth() {
  // Only the flag is cleared. The picture keeps the girth until something redraws it.
  shownGirth.shown = false;
}

void SpinRedrawView() {
  SharedRedrawView();
  ShowDesignStatus();
  // Drawn last, so that the shared redraw does not paint over it.
  if (shownGirth.shown && !DesignView.renderMode) DrawSpinGirth(shownGirth.line, shownGirth.text);
}

void SpinRebuildView() {
  ForgetSpinGirth();
  // The splines are prepared before the model is set up, and the head angle and centre line are
  // measured only after both.
  PrepareSpinSplines();
  SetupSpinnaker();
  // The status bar measures the spinnaker as it is shown, fitted to its luff or not yet.
  SpinState.headAngle = HeadAngle();
  SpinState.centreLineLength = CentreLineLength();
  ShowDesignStatus();
  ResetViewCaches();
  PrepareView(true);
}

void SpinErasePanels() {
  // A rescale or new dimensions move the spinnaker away from the girth measured.
  ForgetSpinGirth();
  SharedErasePanels();
  // Leaves the mark that the model has to be fitted again; RescaleDesign does so straight after,
  // by ScaleSpinnaker.
  SpinState.rescaleNeeded = true;
}

void RescaleDesign() {
  SpinErasePanels();
  ScaleSpinnaker();
  ShowDesignStatus();
  PrepareView(true);
  RedrawView();
}

// The rod is lit from straight along the z axis, and the scene's own light is put back at the end.
// Its grey material stays set, so whatever is drawn next must set its own. The bounds must be
// current, as they give the radius: a box 4 wide makes it 0.02.
void DrawHeadRod(GLSink& gl) {
  const View3DState& s = View3D;
  const float overhead[4] = {0, 0, 1, 0};
  gl.SetMaterial(GLMaterial::Ambient, GLColor{0.1f, 0.1f, 0.1f, 1});
  gl.LightPosition(0, overhead);
  gl.SetMaterial(GLMaterial::Diffuse, GLColor{0.5f, 0.5f, 0.5f, 1});
  Point3D head, low;
  HeadRodEnds(head, low);
  const double r = 0.005 * (s.boundsXMax - s.boundsXMin);
  DrawCone3D(gl, DesignView.view, head, low, r, r);
  gl.LightPosition(0, s.light);
}

void SpinRenderView3D(GLSink& gl, bool swap) {
  View3DState& s = View3D;
  DesignViewState& d = DesignView;
  if (!d.visible || s.vertexCount <= 0) return;
  ++d.renderCount;
  SpinReadViewAngles();
  // This comes before the bounds are widened and the rod is sized, as both use the box of the
  // surface in its present rotation.
  TransformSurface();
  const int width = d.drawRect.Right - d.drawRect.Left;
  const int height = d.drawRect.Bottom - d.drawRect.Top;
  if (s.fit) {
    // The rod and the foot round stay in view.
    Point3D head, low;
    HeadRodEnds(head, low);
    WidenViewBounds(head);
    WidenViewBounds(low);
    const DataPointList& foot = Layout.footCurve.points;
    for (int i = 0; i < foot.count; ++i)
      WidenViewBounds(foot.points[i].point);
    FitViewToWindow(width, height);
  } else {
    // Without fitting, the zoom centre is a model point, so it is rotated anew for each picture to
    // stay in the middle as the sail turns.
    s.viewCentre = RotateToView(d.view, s.zoomCentre);
  }
  const RenderMaterials m = StartRender3D(gl);
  DrawHeadRod(gl);

  if (PanelView()) {
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      SetPanelMaterial(gl, p, m);
      // The solid goes first and its lines and marks after it, each on both halves before the next
      // kind.
      BothHalves(p, [&] { DrawPanelSolid3D(gl, p); });
      if (d.current == ViewDeveloped) BothHalves(p, [&] { DrawPanelTriangulation3D(gl, p); });
      BothHalves(p, [&] { DrawPanelRows3D(gl, p); });
      BothHalves(p, [&] { DrawPanelMarks3D(gl, p); });
    }
    // The first four interfaces lie on one half and are drawn again mirrored; the fifth is drawn
    // once.
    for (int i = 0; i < 4; ++i) {
      DrawInterface3D(gl, Layout.interfaces[i]);
      Mirrored([&] { DrawInterface3D(gl, Layout.interfaces[i]); });
    }
    DrawInterface3D(gl, Layout.interfaces[4]);
    if (ShowPanelNumbers.get()) DrawPanelNumbers3D(gl);
  } else {
    SetMembraneMaterial(gl, m);
    // The shared routines draw the mirror half themselves while the surface is marked so.
    DrawSurfaceSolid(gl);
    if (d.current == ViewGrid) DrawSurfaceGrid(gl);
  }
  if (s.lightMode && s.toolbox.Left == -1000) DrawLightArrow(gl);
  // With swap false the finished picture is left unswapped, so the caller has to do that.
  if (swap) gl.SwapBuffers();
}

void DrawSpinGirth(const DataPointList& line, const std::string& text) {
  DesignViewState& d = DesignView;
  if (d.renderMode) {
    if (!d.gl) return;
    GLSink& gl = *d.gl;
    InterfaceCurve curve;
    curve.points = line;
    DrawInterface3D(gl, curve);
    // The start value lies left of any expected point, so the first point replaces it. The search
    // is in view coordinates, since rightmost depends on the rotation.
    Point3D right{-1000000, 0, 0};
    for (int i = 0; i < line.count; ++i) {
      const Point3D v = RotateToView(d.view, line.points[i].point);
      if (v.x > right.x) right = v;
    }
    const View3DState& s = View3D;
    const double width = s.boundsXMax - s.boundsXMin;
    // The text needs a colour that contrasts with the background; the materials in force are kept
    // and put back after it.
    const GLColor keptAmbient = gl.GetMaterial(GLMaterial::Ambient);
    const GLColor keptDiffuse = gl.GetMaterial(GLMaterial::Diffuse);
    const GLColor c = ColorToGL(ContrastColor(GetBackgroundColor(), false), 1);
    gl.SetMaterial(GLMaterial::Ambient, c);
    gl.SetMaterial(GLMaterial::Diffuse, c);
    // The offset and size follow the box: at a width of 10 the text starts 0.3 to the right of the
    // point with size 0.1. Its depth is set apart from the line's.
    DrawText3D(gl, text, Point3D{right.x + 0.03 * width, right.y, 100000}, 0.01 * width,
               Point3D{1, 0, 0});
    gl.SetMaterial(GLMaterial::Ambient, keptAmbient);
    gl.SetMaterial(GLMaterial::Diffuse, keptDiffuse);
    gl.SwapBuffers();
    return;
  }
  ViewRec* view = MainView();
  platform::Canvas* canvas = d.windowCanvas;
  if (!canvas) return;
  // The drawing routine works through the view's canvas, so the window's canvas is lent to it and
  // the former one put back at the end.
  platform::Canvas* kept = view->canvas;
  view->canvas = canvas;
  canvas->SetPenColor(LineColour.get());
  int rightX = -10000, rightY = 0;
  for (int i = 0; i < line.count; ++i) {
    ForceDrawTo3D(view, line.points[i].point, i > 0);
    // lastX and lastY hold the screen position of the point just drawn, which saves projecting it
    // again.
    if (view->lastX > rightX) {
      rightX = view->lastX;
      rightY = view->lastY;
    }
  }
  canvas->SetFontColor(0x000000);
  canvas->TextOut(rightX + 1, rightY, text);
  view->canvas = kept;
}

SpinStatusTexts SpinDesignStatus() {
  SpinStatusTexts t;
  // The angle is kept in radians: 0.5 gives "28.6". The test is on the rounded text, so 0.0005,
  // about 0.03 degrees, also counts as none and leaves both texts empty.
  const std::string angle = RealToStr(1, SpinState.headAngle * 180 / M_PI);
  if (angle == "0.0") return t;
  t.headAngle = angle;
  const double girth = SpinState.centreLineLength + SpinState.lengthOffset;
  if (std::fabs(girth) >= 0.01)
    LengthToStr(LengthUnit.get(), Decimals.get(), 0, girth, t.verticalGirth);
  return t;
}

void ShowDesignStatus() {
  const SpinStatusTexts t = SpinDesignStatus();
  SetStatusText(1, t.headAngle);
  SetStatusText(3, t.verticalGirth);
}
