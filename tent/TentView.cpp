#include "tent/TentView.h"

#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Canvas.h"
#include "spinnaker/SpinGL.h"
#include "tent/TentModel.h"

namespace {

ViewRec* MainView() {
  return &DesignView.view;
}

void SetPen(uint32_t colour) {
  if (DesignView.view.canvas) DesignView.view.canvas->SetPenColor(colour);
}

int32_t ListCount() {
  const DisplayList* list = DesignView.view.displayList;
  return list ? list->count : 0;
}

Point3D S(double u, double v) {
  Point3D p;
  GetTentSurfacePoint(p, u, v);
  return p;
}

// The pole's top stands above the foot at the height of the tent's top.
Point3D PoleTop() {
  return Point3D{0, 0, S(0, 1).z};
}

constexpr Point3D PoleFoot{0, 0, 0};

void NewList(int32_t capacity) {
  ViewRec* view = MainView();
  KillDisplayList(view);
  DesignView.displayKind = DisplayNone;
  NewDisplayList(view, capacity, false);
  SetPen(LineColour.get());
}

// The edge colours: the left (u = -1) and right (u = +1) lines stand out.
uint32_t ColumnColour(int i, int outer) {
  if (i == -outer) return LuffColour.get();
  if (i == outer) return LeechColour.get();
  return LineColour.get();
}

void LineOfConstantU(double u) {
  ViewRec* view = MainView();
  for (int j = 0; j < TentLinePoints; ++j)
    DrawTo3D(view, S(u, j / 25.0), j > 0);
}

bool AnyViewAngle() {
  return Tent.viewAngles[0] != 0 || Tent.viewAngles[1] != 0 || Tent.viewAngles[2] != 0;
}

bool PanelView() {
  return DesignView.current == ViewPanels || DesignView.current == ViewDeveloped;
}

} // namespace

void TentGetSailSurface() {
  NewList(TentMouldItems);
  ViewRec* view = MainView();
  for (int i = -3; i <= 3; ++i) {
    SetPen(ColumnColour(i, 3));
    LineOfConstantU(i / 3.0);
  }
  // No line on the ground: the ground edges are the frame's.
  SetPen(LineColour.get());
  for (int i = 1; i <= 6; ++i)
    for (int j = -12; j <= 12; ++j)
      DrawTo3D(view, S(j / 12.0, i / 6.0), j > -12);
  // Moves draw nothing; they bring the pole into the list's extent and so into a fit.
  DrawTo3D(view, PoleFoot, false);
  DrawTo3D(view, Point3D{0, 0, Tent.PoleHeight}, false);
  if (ListCount() > TentMouldItems) ShowMsg("1 in GetSailSurface");
  DesignView.displayKind = DisplayMesh;
}

void TentGetGridSurface() {
  NewList(TentGridItems);
  for (int i = -10; i <= 10; ++i) {
    SetPen(ColumnColour(i, 10));
    LineOfConstantU(i / 10.0);
  }
  if (ListCount() > TentGridItems) ShowMsg("GetGridSurface " + std::to_string(ListCount()));
  DesignView.displayKind = DisplayGrid;
}

void DrawGridCrossLines() {
  ViewRec* view = MainView();
  DrawDisplayList(view);
  const DisplayList* list = view->displayList;
  if (!list || !list->transformed || !view->canvas) return;
  view->canvas->SetPenColor(LineColour.get());
  // Through the points of equal v of the 21 lines, from u = -1 to u = +1; the ground's
  // points are the frame's edges.
  for (int j = 1; j < TentLinePoints; ++j)
    for (int k = 0; k <= 20; ++k) {
      const int index = j + TentLinePoints * k;
      if (index >= list->count) break;
      const DisplayItem& it = list->items[index];
      if (k == 0)
        view->canvas->MoveTo(it.x, it.y);
      else
        view->canvas->LineTo(it.x, it.y);
    }
}

void DrawTentFrame() {
  ViewRec* view = MainView();
  SetPen(LineColour.get());
  const Point3D top = PoleTop();
  const Point3D A = S(1, 0), B = S(0, 0), C = S(-1, 0);
  // The pole, then the plan lines from its foot to the radial corners.
  ForceDrawTo3D(view, top, false);
  ForceDrawTo3D(view, PoleFoot, true);
  ForceDrawTo3D(view, A, true);
  ForceDrawTo3D(view, C, false);
  ForceDrawTo3D(view, PoleFoot, true);
  // The ground edges.
  ForceDrawTo3D(view, A, false);
  ForceDrawTo3D(view, B, true);
  ForceDrawTo3D(view, C, true);
  // The spokes from the ends of the ring to the pole top.
  const Point3D ringStart = S(-1, 1);
  ForceDrawTo3D(view, ringStart, false);
  ForceDrawTo3D(view, Point3D{0, 0, ringStart.z}, true);
  ForceDrawTo3D(view, S(1, 1), true);
}

void DrawTentEdges() {
  ViewRec* view = MainView();
  SetPen(LuffColour.get());
  for (int i = 0; i <= 20; ++i)
    ForceDrawTo3D(view, S(-1, i / 20.0), i > 0);
  SetPen(LeechColour.get());
  for (int i = 0; i <= 20; ++i)
    ForceDrawTo3D(view, S(1, i / 20.0), i > 0);
  SetPen(LineColour.get());
  for (int i = -20; i <= 20; ++i)
    ForceDrawTo3D(view, S(i / 20.0, 1), i > -20);
}

void TentGetRenderSurface() {
  View3DState& s = View3D;
  if (static_cast<int>(s.grid.size()) < MaxRenderVertices) s.grid.resize(MaxRenderVertices);
  s.vertexCount = 0;
  s.mirrored = 0;
  s.columns = 44;
  s.rows = 44;
  s.shelfV = 0;
  for (int i = 0; i <= 44; ++i)
    for (int j = 0; j <= 44; ++j) {
      // At the cap the last vertex is written again.
      if (s.vertexCount < MaxRenderVertices) ++s.vertexCount;
      RenderVertex& v = s.grid[s.vertexCount - 1];
      v = RenderVertex{};
      GetTentSurfacePoint(v.world, (j - 22) / 22.0, i / 44.0);
    }
  if (s.vertexCount == MaxRenderVertices)
    DebugWarn("1 in GetRenderSurface " + std::to_string(s.vertexCount));
  CalcSurfaceNormals();
}

void TentReadViewAngles() {
  DesignViewState& d = DesignView;
  Tent.viewAngles[0] = d.vScroll.Position;
  Tent.viewAngles[1] = d.hScroll.Position;
  Tent.viewAngles[2] = d.tScroll.Position;
  SetViewAngles(d.view, d.vScroll.Position / 10.0, d.hScroll.Position / 10.0,
                d.tScroll.Position / 10.0);
  d.view.rotated = 1;
}

void TentDrawDesign() {
  DesignViewState& d = DesignView;
  ViewRec* view = MainView();
  // The render goes through the view's own target, whose context it makes current.
  if (d.renderMode) {
    SharedDrawDesign();
    return;
  }
  DrawTentFrame();
  if (d.current == ViewMould) {
    DrawDisplayList(view);
    return;
  }
  if (d.current == ViewGrid) {
    DrawGridCrossLines();
    return;
  }
  DrawTentEdges();
  // The panel views draw at once, so the list goes.
  KillDisplayList(view);
  d.displayKind = DisplayNone;
  const Panel3D* first = PanelLayout.panels;
  if (!first) return;
  if (AnyViewAngle() || !DisplayPanelColours.get() || !first->coloured)
    DrawAllPanels(view, d.current == ViewDeveloped, true, true);
  else
    FillAllPanels(view, ShowPanelNumbers.get() != 0);
}

void DrawTentFrame3D(GLSink& gl) {
  const ViewRec& w = DesignView.view;
  const View3DState& s = View3D;
  gl.SetMaterial(GLMaterial::Ambient, GLColor{0.1f, 0.1f, 0.1f, 1});
  gl.SetMaterial(GLMaterial::Diffuse, GLColor{0, 0, 0, 1});
  gl.SetMaterial(GLMaterial::Specular, GLColor{0, 0, 0, 1});
  gl.Shininess(80);
  const float overhead[4] = {0, 0, 1, 0};
  gl.LightPosition(0, overhead);
  const Point3D top = PoleTop();
  const Point3D A = S(1, 0), B = S(0, 0), C = S(-1, 0);
  auto strip = [&](const Point3D& a, const Point3D& b, const Point3D& c) {
    gl.Begin(GLPrimitive::LineStrip);
    for (const Point3D* p : {&a, &b, &c})
      gl.Vertex(RotateToView(w, *p));
    gl.End();
  };
  strip(A, top, C);
  strip(A, PoleFoot, C);
  // The ground edges a little above the ground, so that the surface does not hide them.
  auto raised = [](Point3D p) {
    p.z += 10;
    return p;
  };
  strip(raised(A), raised(B), raised(C));
  gl.SetMaterial(GLMaterial::Diffuse, GLColor{0.5f, 0.5f, 0.5f, 1});
  gl.SetMaterial(GLMaterial::Specular, GLColor{1, 1, 1, 1});
  gl.Shininess(80);
  const double r = 0.01 * (s.boundsXMax - s.boundsXMin);
  DrawCone3D(gl, w, top, PoleFoot, r, r);
  gl.LightPosition(0, s.light);
}

void TentRenderView3D(GLSink& gl, bool swap) {
  View3DState& s = View3D;
  DesignViewState& d = DesignView;
  if (!d.visible || s.vertexCount <= 0) return;
  ++d.renderCount;
  TentReadViewAngles();
  TransformSurface();
  const int width = d.drawRect.Right - d.drawRect.Left;
  const int height = d.drawRect.Bottom - d.drawRect.Top;
  if (s.fit) {
    // The pole stays in view.
    ExtendBoundsForPoles({PoleTop(), PoleFoot}, width, height);
    FitViewToWindow(width, height);
  } else {
    s.viewCentre = RotateToView(d.view, s.zoomCentre);
  }
  const RenderMaterials m = StartRender3D(gl);
  DrawTentFrame3D(gl);
  // The frame leaves its own materials; the surface's shine is set again after it.
  gl.SetMaterial(GLMaterial::Specular, GLColor{0.7f, 0.7f, 0.7f, static_cast<float>(m.alpha)});
  gl.Shininess(GLShininess);
  if (PanelView()) {
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      SetPanelMaterial(gl, p, m);
      DrawPanelSolid3D(gl, p);
    }
    if (d.current == ViewDeveloped)
      for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
        DrawPanelTriangulation3D(gl, p);
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
      DrawPanelRows3D(gl, p);
    if (ShowPanelNumbers.get()) DrawPanelNumbers3D(gl);
  } else {
    SetMembraneMaterial(gl, m);
    DrawSurfaceSolid(gl);
    if (d.current == ViewGrid) DrawSurfaceGrid(gl);
  }
  if (s.lightMode && s.toolbox.Left == -1000) DrawLightArrow(gl);
  if (swap) gl.SwapBuffers();
}
