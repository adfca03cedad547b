/*
 * Shows a design, either a gore with its mirror image or a four-pole hypar, as canvas lines and as
 * a GL picture. The mould and grid builders sample the surface into the display list of the one
 * shared view, which the redraw paints later; the panel views drop that list and draw straight
 * away. The GL path needs its vertex grid filled first, then rotates, fits and draws it. Its
 * panels are stored for one half of a gore only, so the shared rotation is mirrored for the second
 * half and then put back.
 */
#include "dorava/DoravaView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/MirrorDisplay.h"
#include "spinnaker/SpinGL.h"

namespace {

constexpr uint32_t PoleGrey = 0x808080;
constexpr uint32_t PoleSilver = 0xC0C0C0;

bool IsGore() {
  return Dorava.ShapeKind == DoravaGore;
}

bool PolesShown() {
  return Dorava.ShapeKind == DoravaHypar && ShowHyparPoles.get() != 0;
}

ViewRec* MainView() {
  return &DesignView.view;
}

// Does nothing when the view has no canvas, as does SetPenWidth.
void SetPen(uint32_t colour) {
  if (DesignView.view.canvas) DesignView.view.canvas->SetPenColor(colour);
}

void SetPenWidth(int width) {
  if (DesignView.view.canvas) DesignView.view.canvas->SetPenWidth(width);
}

int32_t ListCount() {
  const DisplayList* list = DesignView.view.displayList;
  return list ? list->count : 0;
}

// One polyline over the shape parameters, and for a gore at once its mirror copy.
template <class Point> void ShapeLine(int n, Point point) {
  ViewRec* view = MainView();
  // Items are counted from 1 here and the count is taken before drawing: with 42 items in the
  // list, the new line starts at 43. Taken later, the mirror copy would miss the line.
  const int32_t first = ListCount() + 1;
  for (int j = 0; j <= n; ++j) {
    Point3D p;
    const Point2D st = point(j);
    lowLevelGetShape(p, st.x, st.y);
    DrawTo3D(view, p, j > 0);
  }
  if (IsGore()) AddMirroredDisplayPoints(view, first);
}

// The ground is the plane z = 0, so a foot is the pole's top with its height dropped; i counts
// from 0.
Point3D PoleFoot(int i) {
  return Point3D{Dorava.PoleTops[i].x, Dorava.PoleTops[i].y, 0};
}

Point3D Lowered(Point3D p, double by) {
  p.z -= by;
  return p;
}

// The gore's two apex points (its own and its mirror's) or the hypar's corners 3 and 1.
void OutlinePoints(Point3D& T, Point3D& H, Point3D& A, Point3D& Am) {
  GetShape(T, 0, 0);
  GetShape(H, 0, 1);
  if (IsGore()) {
    GetShape(A, 1, 0);
    Am = A;
    Am.x = -Am.x;
  } else {
    GetShape(A, 1, 0.5);
    GetShape(Am, 0, 0.5);
  }
}

// Steps of a hollowed side in the outline.
constexpr int HollowSteps = 16;

// Side k of the hypar (0 to 3: from pole k + 1 to the next) at fraction f from its first
// pole, moved into the membrane by the side's hollow as the panels' ends are cut: a parabola
// over the chord, SideHollow x the chord deep at its middle.
Point3D HollowSidePoint(int k, double f) {
  static constexpr struct {
    double s0, t0, s1, t1, ns, nt; // the side's ends in (s, t) and its inward direction
  } sides[HyparPoleCount] = {
      {0, 0, 0, 1, 1, 0}, {0, 1, 1, 1, 0, -1}, {1, 1, 1, 0, -1, 0}, {1, 0, 0, 0, 0, 1}};
  // Side 1, for example, runs from (0, 1) to (1, 1) with inward direction (0, -1), so f = 0.25
  // gives s = 0.25, t = 1.
  const auto& d = sides[k];
  const double s = d.s0 + f * (d.s1 - d.s0), t = d.t0 + f * (d.t1 - d.t0);
  Point3D edge;
  lowLevelGetShape(edge, s, t);
  const double hollow = Dorava.poles[k].SideHollow;
  // The ends stay exactly on the corners, so that neighbouring sides meet.
  if (hollow < 1e-6 || f <= 0 || f >= 1) return edge;
  Point3D a, b;
  lowLevelGetShape(a, d.s0, d.t0);
  lowLevelGetShape(b, d.s1, d.t1);
  // With a hollow of 0.05 and a chord of 4, the depth is 0.2 at f = 0.5 and 0.15 at f = 0.25.
  const double depth = 4 * hollow * Distance3D(a, b) * f * (1 - f);
  // The surface's length per unit of the inward parameter at the edge turns the depth into
  // a parameter step.
  constexpr double probe = 1e-3;
  Point3D in;
  lowLevelGetShape(in, s + probe * d.ns, t + probe * d.nt);
  const double rate = Distance3D(edge, in) / probe;
  // Written this way round, the test also catches a NaN rate; without a positive rate there is
  // nothing to divide the depth by.
  if (!(rate > 0)) return edge;
  // A depth of 0.2 at a rate of 4 gives a step of 0.05. The cap keeps the point from going past
  // the middle of the parameter range.
  const double step = std::min(depth / rate, 0.5);
  Point3D p;
  lowLevelGetShape(p, s + step * d.ns, t + step * d.nt);
  return p;
}

// Side k of the hypar backwards, from its last pole to its first, on from where the pen is:
// one line when it is straight.
void HyparSideBack(ViewRec* view, int k) {
  // The point at f = 1 is left out because the pen is already there, so a straight side is one
  // stroke to f = 0 and a hollowed one is 16.
  const int n = Dorava.poles[k].SideHollow < 1e-6 ? 1 : HollowSteps;
  for (int j = n - 1; j >= 0; --j)
    DrawTo3D(view, HollowSidePoint(k, double(j) / n), true);
}

void NewList(int32_t capacity) {
  ViewRec* view = MainView();
  KillDisplayList(view);
  // The kind stays at none while the list is being filled; each builder sets its own kind as its
  // last step.
  DesignView.displayKind = DisplayNone;
  NewDisplayList(view, capacity, false);
  SetPen(LineColour.get());
}

bool AnyViewAngle() {
  return Dorava.viewAngles[0] != 0 || Dorava.viewAngles[1] != 0 || Dorava.viewAngles[2] != 0;
}

bool PanelView() {
  return DesignView.current == ViewPanels || DesignView.current == ViewDeveloped;
}

// The view mirrored across x: what the gore's second half is seen through.
void MirrorView() {
  // Negating the matrix column that multiplies x has the same effect as negating x in every point.
  // A second call restores the view, so calls must come in pairs.
  ViewRec& w = DesignView.view;
  w.a11 = -w.a11;
  w.a21 = -w.a21;
  w.a31 = -w.a31;
}

template <class Draw> void DrawBothHalves(Draw draw) {
  draw();
  if (!IsGore()) return;
  MirrorView();
  draw();
  MirrorView();
}

} // namespace

void DoravaGetSailSurface() {
  NewList(DoravaMouldItems);
  if (Dorava.ShapeKind == DoravaHypar) {
    ShapeLine(16, [](int j) { return Point2D{j / 16.0, 1 - j / 16.0}; });
    ShapeLine(16, [](int j) { return Point2D{j / 16.0, j / 16.0}; });
  }
  for (int i = 1; i <= 7; ++i)
    ShapeLine(16, [i](int j) { return Point2D{j / 16.0, i / 8.0}; });
  // A gore also gets its s = 0 line, since its outline holds only the hips and legs; on a hypar
  // that line is a side, which DrawShapeEdges draws.
  for (int i = IsGore() ? 0 : 1; i <= 7; ++i)
    ShapeLine(16, [i](int j) { return Point2D{i / 8.0, j / 16.0}; });
  if (ListCount() > DoravaMouldItems) DebugWarn("1 in GetSailSurface");
  DrawLinks();
  DrawPoles();
  DrawShapeEdges();
  DesignView.displayKind = DisplayMesh;
}

void DoravaGetGridSurface() {
  NewList(DoravaGridItems);
  // These lines must go into the list first and in this order, because DoravaDrawGrid finds its
  // points by row and column from the start of the list.
  for (int i = 0; i <= 30; ++i)
    ShapeLine(20, [i](int j) { return Point2D{j / 20.0, i / 30.0}; });
  if (ListCount() > DoravaGridItems)
    DebugWarn("1 in GetGridSurface " + std::to_string(ListCount() - DoravaGridItems));
  if (Dorava.ShapeKind == DoravaHypar) {
    DrawLinks();
    DrawPoles();
  }
  DrawShapeEdges();
  if (ListCount() > DoravaGridItems)
    DebugWarn("2 in GetGridSurface " + std::to_string(ListCount() - DoravaGridItems));
  DesignView.displayKind = DisplayGrid;
}

void DrawPoles() {
  if (!PolesShown()) return;
  ViewRec* view = MainView();
  // Falls back to silver when the design's own lines are already this grey, so the poles stay
  // distinct.
  SetPen(LineColour.get() == PoleGrey ? PoleSilver : PoleGrey);
  SetPenWidth(1);
  // Starting at the last foot closes the ground ring with four strokes.
  DrawTo3D(view, PoleFoot(3), false);
  for (int i : {0, 1, 2, 3})
    DrawTo3D(view, PoleFoot(i), true);
  for (int i = 0; i < HyparPoleCount; ++i) {
    DrawTo3D(view, Dorava.PoleTops[i], false);
    DrawTo3D(view, PoleFoot(i), true);
  }
  SetPenWidth(1);
}

void DrawLinks() {
  if (!PolesShown()) return;
  ViewRec* view = MainView();
  const uint32_t colours[HyparPoleCount] = {LuffColour.get(), 0x000000, LeechColour.get(),
                                            0x000000};
  for (int i = 0; i < HyparPoleCount; ++i) {
    SetPen(colours[i]);
    DrawTo3D(view, Dorava.PoleTops[i], false);
    DrawTo3D(view, Dorava.Corners[i], true);
  }
}

void DrawShapeEdges() {
  ViewRec* view = MainView();
  Point3D T, H, A, Am;
  OutlinePoints(T, H, A, Am);
  if (!IsGore()) {
    // Sides 3-4 and 3-2 in the leech colour, 1-2 and 1-4 in the luff colour, each as its
    // hollow has it.
    SetPen(LeechColour.get());
    // From T the pen walks back along side 2 to pole 3, then along side 1 to pole 2. HyparSideBack
    // never moves the pen to its start, so the order of the sides matters.
    DrawTo3D(view, T, false);
    HyparSideBack(view, 2);
    HyparSideBack(view, 1);
    SetPenWidth(1);
    SetPen(LuffColour.get());
    DrawTo3D(view, H, false);
    HyparSideBack(view, 0);
    HyparSideBack(view, 3);
    SetPenWidth(1);
    return;
  }
  // A leg hangs straight down from the hip corner by a tenth of LowApex: 0.25 for a LowApex of
  // 2.5.
  const double leg = 0.1 * Dorava.LowApex;
  auto side = [&](uint32_t colour, const Point3D& from, const Point3D& corner, const Point3D& to) {
    SetPen(colour);
    DrawTo3D(view, from, false);
    DrawTo3D(view, corner, true);
    DrawTo3D(view, to, true);
    SetPenWidth(1);
    DrawTo3D(view, corner, false);
    DrawTo3D(view, Lowered(corner, leg), true);
  };
  side(LeechColour.get(), T, A, H);
  side(LuffColour.get(), H, Am, T);
}

void DoravaGetRenderSurface() {
  View3DState& s = View3D;
  // The buffer only grows and is reused between calls; vertexCount, not its size, says how much is
  // valid.
  if (static_cast<int>(s.grid.size()) < MaxRenderVertices) s.grid.resize(MaxRenderVertices);
  s.vertexCount = 0;
  s.mirrored = IsGore() ? 1 : 0;
  s.columns = 44;
  s.rows = 44;
  s.shelfV = 0;
  for (int r = 0; r <= 44; ++r)
    for (int c = 0; c <= 44; ++c) {
      // Vertices are stored row by row, so column 2 of row 1 is at index 47. Past the limit they
      // are dropped rather than written outside the buffer.
      if (s.vertexCount >= MaxRenderVertices) continue;
      RenderVertex& v = s.grid[s.vertexCount++];
      v = RenderVertex{};
      lowLevelGetShape(v.world, c / 44.0, r / 44.0);
    }
  if (s.vertexCount == MaxRenderVertices)
    DebugWarn("1 in GetRenderSurface " + std::to_string(s.vertexCount));
  // Runs last because the normals depend on the finished grid.
  CalcSurfaceNormals();
}

void DoravaReadViewAngles() {
  ReadScrollAnglesInto(Dorava.viewAngles);
}

void DoravaDrawGrid() {
  ViewRec* view = MainView();
  DisplayList* list = view->displayList;
  // The cross lines read screen positions from the items, which are there only once the list has
  // been transformed.
  if (!list || !list->transformed) return;
  DrawDisplayList(view);
  if (!view->canvas) return;
  // A row holds a + 1 items: 21 points, or 42 with the gore's mirror copy. Column 3 of row 2 is
  // item 45 for a hypar and 87 for a gore.
  const int a = IsGore() ? 41 : 20;
  view->canvas->SetPenColor(LineColour.get());
  // The cross lines of constant s; the outer columns are the outline the list holds.
  for (int c = 1; c <= a - 1; ++c) {
    // This is the last point of the gore's own half, which lies on the outline; a hypar's loop
    // ends at 19.
    if (c == 20) continue;
    for (int k = 0; k <= 30; ++k) {
      const int index = c + k * (a + 1);
      // A list shorter than 31 rows ends the line early instead of reading past its items.
      if (index >= list->count) break;
      const DisplayItem& it = list->items[index];
      if (k == 0)
        view->canvas->MoveTo(it.x, it.y);
      else
        view->canvas->LineTo(it.x, it.y);
    }
  }
}

void DoravaDrawDesign() {
  DesignViewState& d = DesignView;
  ViewRec* view = MainView();
  // The render goes through the view's own target, whose context it makes current.
  if (d.renderMode) {
    SharedDrawDesign();
    return;
  }
  if (d.current == ViewMould) {
    DrawDisplayList(view);
    return;
  }
  if (d.current == ViewGrid) {
    DoravaDrawGrid();
    return;
  }
  // The panel views draw at once, so the list goes.
  KillDisplayList(view);
  d.displayKind = DisplayNone;
  DrawLinks();
  DrawPoles();
  if (IsGore()) DrawDataCurve(view, true, Layout.luffCurve.points);
  const Panel3D* newest = PanelLayout.panels;
  if (newest) {
    // Filled panels are drawn only with all three view angles at zero, and only when the newest
    // panel is coloured; it stands for the whole list.
    if (AnyViewAngle())
      DrawAllPanels(view, d.current == ViewDeveloped, true, true);
    else if (DisplayPanelColours.get() && newest->coloured)
      FillAllPanels(view, ShowPanelNumbers.get() != 0);
    else
      DrawAllPanels(view, d.current == ViewDeveloped, true, true);
  }
  DrawShapeEdges();
}

void DoravaRebuildView() {
  // The shape comes first, since the views are prepared from what it derives.
  SetupShape(Dorava);
  ResetViewCaches();
  PrepareView(true);
}

void DoravaErasePanels() {
  DesignViewState& d = DesignView;
  if (PanelLayout.panels) DisposeAllPanels();
  // The button is changed only when a panel view was showing, and before the list is killed, so no
  // list survives the switch.
  if (PanelView()) SelectViewButton(GridViewAtStart.get() ? ViewGrid : ViewMould);
  d.panelButtonsEnabled = false;
  ShowViewIcons(true, false);
  KillDisplayList(&d.view);
  d.displayKind = DisplayNone;
  // With no vertices DoravaRenderView3D returns at once, until the render surface is built again.
  View3D.vertexCount = 0;
  Layout.luffCurve.points.count = 0;
  Layout.leechCurve.points.count = 0;
}

void DrawDoravaLegsGL(GLSink& gl) {
  if (!IsGore()) return;
  Point3D T, H, A, Am;
  OutlinePoints(T, H, A, Am);
  const double leg = 0.1 * Dorava.LowApex;
  const ViewRec& w = DesignView.view;
  gl.Begin(GLPrimitive::Lines);
  for (const Point3D& p : {A, Am}) {
    gl.Vertex(RotateToView(w, p));
    gl.Vertex(RotateToView(w, Lowered(p, leg)));
  }
  gl.End();
}

void DrawLinksGL(GLSink& gl) {
  if (!PolesShown()) return;
  const ViewRec& w = DesignView.view;
  const GLColor c = ColorToGL(ContrastColor(GetBackgroundColor(), false), 1);
  gl.SetMaterial(GLMaterial::Ambient, c);
  gl.SetMaterial(GLMaterial::Diffuse, c);
  gl.Begin(GLPrimitive::Lines);
  for (int i = 0; i < HyparPoleCount; ++i) {
    gl.Vertex(RotateToView(w, Dorava.PoleTops[i]));
    gl.Vertex(RotateToView(w, Dorava.Corners[i]));
  }
  gl.End();
}

void DrawPolesGL(GLSink& gl) {
  if (!PolesShown()) return;
  const ViewRec& w = DesignView.view;
  const View3DState& s = View3D;
  // The fourth value of 0 makes this a direction, straight down from above, rather than a lamp at
  // a point.
  const float overhead[4] = {0, 0, 1, 0};
  gl.LightPosition(0, overhead);
  gl.Begin(GLPrimitive::LineStrip);
  for (int i : {3, 0, 1, 2, 3})
    gl.Vertex(RotateToView(w, PoleFoot(i)));
  gl.End();
  // The pole radius is 1% of the surface's width in the view, so 0.06 for a width of 6. The bounds
  // must therefore be set before this is called.
  const double r = 0.01 * (s.boundsXMax - s.boundsXMin);
  for (int i = 0; i < HyparPoleCount; ++i)
    DrawCone3D(gl, w, Dorava.PoleTops[i], PoleFoot(i), r, r);
  // Puts the user's light back for the membrane and panels drawn after the poles.
  gl.LightPosition(0, s.light);
}

void DoravaRenderView3D(GLSink& gl, bool swap) {
  View3DState& s = View3D;
  DesignViewState& d = DesignView;
  if (!d.visible || s.vertexCount <= 0) return;
  ++d.renderCount;
  // The angles set the rotation that TransformSurface applies, and the fit below works on the
  // transformed bounds, so these steps keep their order.
  DoravaReadViewAngles();
  TransformSurface();
  const int width = d.drawRect.Right - d.drawRect.Left;
  const int height = d.drawRect.Bottom - d.drawRect.Top;
  if (s.fit) {
    // The poles stay in view.
    if (PolesShown()) {
      std::vector<Point3D> ends;
      for (int i = 0; i < HyparPoleCount; ++i) {
        ends.push_back(Dorava.PoleTops[i]);
        ends.push_back(PoleFoot(i));
      }
      ExtendBoundsForPoles(ends, width, height);
    }
    FitViewToWindow(width, height);
  } else {
    // Without fitting, the picture stays centred on the zoom point, which is rotated again because
    // the angles may have changed.
    s.viewCentre = RotateToView(d.view, s.zoomCentre);
  }
  const RenderMaterials m = StartRender3D(gl);

  // Drawn before the membrane and panels, which set their own materials afterwards; DrawLinksGL
  // leaves its colour behind.
  if (Dorava.ShapeKind == DoravaHypar) {
    DrawPolesGL(gl);
    DrawLinksGL(gl);
  } else {
    DrawDoravaLegsGL(gl);
  }
  if (PanelView()) {
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      SetPanelMaterial(gl, p, m);
      DrawBothHalves([&] { DrawPanelSolid3D(gl, p); });
    }
    if (d.current == ViewDeveloped)
      for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
        DrawBothHalves([&] { DrawPanelTriangulation3D(gl, p); });
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
      DrawBothHalves([&] { DrawPanelRows3D(gl, p); });
    // Called once and outside DrawBothHalves, so the numbers are not drawn through the mirrored
    // view.
    if (ShowPanelNumbers.get()) DrawPanelNumbers3D(gl);
  } else {
    SetMembraneMaterial(gl, m);
    // The shared routines draw the mirror half themselves while the surface is marked so.
    DrawSurfaceSolid(gl);
    if (d.current == ViewGrid) DrawSurfaceGrid(gl);
  }
  if (s.lightMode && s.toolbox.Left == -1000) DrawLightArrow(gl);
  // Without the swap the finished picture is left for the caller to present or read.
  if (swap) gl.SwapBuffers();
}
