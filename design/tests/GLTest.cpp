#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "design/tests/DesignViewTestUtil.h"
#include "layout/DesignPanel.h"
#include "panels/StrokeFont.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"

using viewtest::HandPanel;
using viewtest::Near;

namespace {

class GL3D : public viewtest::ViewTest {};

// The faces of an end's fan (every primitive but the last, the main triangles) cover the
// plane once: a chain taken in the wrong order folds the fan over itself, and its faces
// then hold more area than they cover.
void ExpectUnfolded(const std::vector<GLRecordedPrimitive>& primitives) {
  namespace bg = boost::geometry;
  using BPoint = bg::model::d2::point_xy<double>;
  using BPolygon = bg::model::polygon<BPoint, false, false>;
  bg::model::multi_polygon<BPolygon> covered;
  double faces = 0;
  for (size_t k = 0; k + 1 < primitives.size(); ++k) {
    const std::vector<Point3D>& v = primitives[k].vertices;
    const size_t n = primitives[k].kind == GLPrimitive::Quads ? 4 : 3;
    for (size_t f = 0; f + n <= v.size(); f += n) {
      BPolygon face;
      for (size_t i = 0; i < n; ++i)
        bg::append(face.outer(), BPoint(v[f + i].x, v[f + i].y));
      bg::correct(face);
      faces += bg::area(face);
      bg::model::multi_polygon<BPolygon> grown;
      bg::union_(covered, face, grown);
      covered = std::move(grown);
    }
  }
  EXPECT_GT(faces, 0);
  EXPECT_NEAR(faces, bg::area(covered), 1e-6 * faces);
}

// A grid of (columns + 1) x (rows + 1) points with the given world point at (i, j).
template <class F> void FillGrid(int columns, int rows, F point) {
  View3D.columns = columns;
  View3D.rows = rows;
  View3D.vertexCount = (columns + 1) * (rows + 1);
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i)
      GridVertex(i, j).world = point(i, j);
}

TEST_F(GL3D, LightVectorFromTheTwoAngles) {
  struct Case {
    double azimuth, elevation;
    float x, y, z;
  };
  for (const Case& c : {Case{0, -150, 0, -0.5f, -0.866f}, Case{90, 0, 1, 0, 1}}) {
    DesignViews.lightAzimuth = c.azimuth;
    DesignViews.lightElevation = c.elevation;
    UpdateLightVector();
    EXPECT_NEAR(View3D.light[0], c.x, 1e-3) << c.azimuth << " " << c.elevation;
    EXPECT_NEAR(View3D.light[1], c.y, 1e-3);
    EXPECT_NEAR(View3D.light[2], c.z, 1e-3);
    EXPECT_EQ(View3D.light[3], 0);
  }
}

TEST_F(GL3D, ColoursKeepTheLowByteAsRed) {
  GLColor c = ColorToGL(0x0000FF, 0.5);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0);
  EXPECT_FLOAT_EQ(c.b, 0);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
  GLColor s = ScaleGLColor(ColorToGL(0xFF8000, 0.25), 0.5);
  EXPECT_NEAR(s.g, 0.5 * 0x80 * 256 / 65280.0, 1e-6);
  EXPECT_FLOAT_EQ(s.b, 0.5f);
  EXPECT_FLOAT_EQ(s.a, 0.25f);
}

TEST_F(GL3D, FitViewToWindow) {
  struct Case {
    double x0, y0, x1, y1;
    int w, h;
    double xMin, yMin, xMax, yMax, xAspect, yAspect, halfW, halfH, depth;
  };
  const Case cases[] = {
      // Points on one line: the box keeps its least size and the depth its least value.
      {5, 7, 5, 7, 400, 400, 5, 7, 5 + 1e-7, 7 + 1e-7, 1, 1, 0.51e-7, 0.51e-7, 2000},
      // A 1000 x 500 box in a square window widens in y.
      {0, 0, 1000, 500, 400, 400, 0, -250, 1000, 750, 1, 0.5, 510, 510, 15000},
      // ... and a 500 x 1000 box in x.
      {0, 0, 500, 1000, 400, 400, -250, 0, 750, 1000, 0.5, 1, 510, 510, 15000},
  };
  for (const Case& c : cases) {
    View3D.boundsXMin = c.x0;
    View3D.boundsYMin = c.y0;
    View3D.boundsXMax = c.x1;
    View3D.boundsYMax = c.y1;
    FitViewToWindow(c.w, c.h);
    EXPECT_NEAR(View3D.boundsXMin, c.xMin, 1e-6);
    EXPECT_NEAR(View3D.boundsYMin, c.yMin, 1e-6);
    EXPECT_NEAR(View3D.boundsXMax, c.xMax, 1e-6);
    EXPECT_NEAR(View3D.boundsYMax, c.yMax, 1e-6);
    EXPECT_DOUBLE_EQ(View3D.xAspect, c.xAspect);
    EXPECT_DOUBLE_EQ(View3D.yAspect, c.yAspect);
    EXPECT_NEAR(View3D.halfWidth, c.halfW, 1e-9);
    EXPECT_NEAR(View3D.halfHeight, c.halfH, 1e-9);
    EXPECT_DOUBLE_EQ(View3D.depth, c.depth);
    EXPECT_GE(View3D.boundsXMax - View3D.boundsXMin, 1e-7);
  }
}

TEST_F(GL3D, SurfaceNormalsOfAPlaneFaceOneWay) {
  FillGrid(4, 3, [](int i, int j) { return Point3D{10.0 * i, 10.0 * j, 0}; });
  CalcSurfaceNormals();
  // First row, a middle row, the last row and the last column alike.
  for (auto [i, j] :
       {std::pair{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 3}, {3, 3}, {4, 0}, {4, 2}, {4, 3}})
    EXPECT_TRUE(Near(GridVertex(i, j).worldNormal, {0, 0, 1})) << i << "," << j;
}

TEST_F(GL3D, MirroredSurfaceHasNoSidewaysNormalOnItsCentreLine) {
  auto cambered = [](int i, int j) { return Point3D{10.0 * i, 10.0 * j, 5.0 * i - 0.5 * i * i}; };
  FillGrid(4, 3, cambered);
  CalcSurfaceNormals();
  EXPECT_GT(std::fabs(GridVertex(0, 1).worldNormal.x), 0.1);
  View3D.mirrored = 1;
  CalcSurfaceNormals();
  for (int j = 0; j <= 3; ++j)
    EXPECT_EQ(GridVertex(0, j).worldNormal.x, 0) << j;
  EXPECT_GT(std::fabs(GridVertex(1, 1).worldNormal.x), 0.1);
}

TEST_F(GL3D, PanelNormalsFillGapsAndCopyTheLongRowOntoAShortOne) {
  // An order that walks the bottom row only half way: its last points take the normal of
  // the last point that got one.
  auto row = [](int n) { return std::vector<Point3D>(n); };
  Panel3D* p = HandPanel(row(4), row(3), {1, 0, 0, 1, 0});
  auto set = [](RowPoint& r, double u, double v) {
    r.surface.u = u;
    r.surface.v = v;
    GetSurfacePoint(r.surface.point, u, v);
  };
  for (int i = 1; i <= 4; ++i)
    set(BottomPt(p, i), 0.2 + 0.2 * (i - 1), 0.1);
  for (int i = 1; i <= 3; ++i)
    set(TopPt(p, i), 0.2 + 0.3 * (i - 1), 0.3);
  p->triangleOrder[0] = 1;
  p->triangleOrder[1] = 0;
  p->triangleOrder[2] = 0;
  p->triangleOrder[3] = 0;
  p->triangleOrder[4] = 0;
  CalcPanelNormals();
  Point3D b1 = BottomPt(p, 1).normal;
  EXPECT_GT(Length3D(b1), 0.99);
  for (int i = 2; i <= 4; ++i)
    EXPECT_TRUE(Near(BottomPt(p, i).normal, b1)) << i;
  EXPECT_TRUE(Near(TopPt(p, 3).normal, TopPt(p, 2).normal));
  EXPECT_FALSE(Near(TopPt(p, 1).normal, TopPt(p, 2).normal, 1e-6));

  // A head panel whose top row is one point: it takes the bottom row's normals.
  Panel3D* head = HandPanel(row(3), row(3), {1, 0, 1, 0});
  for (int i = 1; i <= 3; ++i) {
    set(BottomPt(head, i), 0.1 + 0.4 * (i - 1), 0.8);
    set(TopPt(head, i), 0.02, 0.999);
  }
  CalcPanelNormals();
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(Near(TopPt(head, i).normal, BottomPt(head, i).normal)) << i;
}

TEST_F(GL3D, PanelNormalsReadOffTheRenderGridMatchTheSurface) {
  // With a shelf foot the grid's lower rows are closer together up to the shelf's end.
  Point2D& shelfEnd = Sail.curves[SlotDepth].points[1];
  const double kept = shelfEnd.x;
  for (uint8_t shelf : {0, 1}) {
    Sail.shelfFoot = shelf;
    shelfEnd.x = shelf ? 0.15 : kept;
    DisposeAllPanels();
    PanelGroupRec g;
    std::vector<Panel3D*> panels;
    for (double v : {0.0, 0.13, 0.52, 0.9}) {
      Panel3D* p = NewPanel(8, g);
      p->bottomCount = p->topCount = 8;
      for (int i = 1; i <= 8; ++i) {
        for (auto [r, vv] : {std::pair{&BottomPt(p, i), v}, {&TopPt(p, i), v + 0.07}}) {
          r->surface.u = (i - 1) / 7.0;
          r->surface.v = vv;
          GetSurfacePoint(r->surface.point, r->surface.u, vv);
        }
      }
      for (int k = 0; k < 14; ++k)
        p->triangleOrder[k] = k % 2 == 0;
      panels.push_back(p);
    }
    View3D.vertexCount = 0;
    CalcPanelNormals();
    std::vector<Point3D> exact;
    for (Panel3D* p : panels)
      for (int i = 1; i <= 8; ++i) {
        exact.push_back(BottomPt(p, i).normal);
        exact.push_back(TopPt(p, i).normal);
      }
    GetRenderSurface();
    ASSERT_EQ(View3D.shelfV > 0, shelf == 1);
    CalcPanelNormals();
    size_t k = 0;
    for (Panel3D* p : panels)
      for (int i = 1; i <= 8; ++i)
        for (const Point3D& n : {BottomPt(p, i).normal, TopPt(p, i).normal})
          EXPECT_GT(Dot3D(n, exact[k++]), 0.999) << int(shelf) << " " << i;
  }
  shelfEnd.x = kept;
}

// The labels of the points of a primitive: "b1", "t2" ...
std::vector<std::string> Labels(const Panel3D* p, const std::vector<Point3D>& vertices) {
  std::vector<std::string> out;
  for (const Point3D& v : vertices) {
    std::string label = "?";
    for (int i = 1; i <= p->bottomCount; ++i)
      if (Near(v, BottomPt(p, i).surface.point)) label = "b" + std::to_string(i);
    for (int i = 1; i <= p->topCount; ++i)
      if (Near(v, TopPt(p, i).surface.point)) label = "t" + std::to_string(i);
    out.push_back(label);
  }
  return out;
}

TEST_F(GL3D, PanelSolidFollowsTheTriangleOrder) {
  ApplyScrollAngles();
  Panel3D* p = HandPanel({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}},
                         {{0, 50, 0}, {100, 50, 0}, {200, 50, 0}}, {1, 0, 1, 0});
  DrawPanelSolid3D(gl, p);
  ASSERT_EQ(gl.primitives.size(), 1u);
  EXPECT_EQ(gl.primitives[0].kind, GLPrimitive::Triangles);
  EXPECT_EQ(Labels(p, gl.primitives[0].vertices),
            (std::vector<std::string>{"b1", "b2", "t1", "t2", "t1", "b2", "b2", "b3", "t2", "t3",
                                      "t2", "b3"}));
  EXPECT_EQ(gl.Names().back(), "Flush");

  // Fewer than two points in both rows: nothing.
  gl.Reset();
  DrawPanelSolid3D(gl, HandPanel({{0, 0, 0}}, {{0, 50, 0}}, {}));
  EXPECT_TRUE(gl.primitives.empty());
}

TEST_F(GL3D, LeftRoundIsFannedApartFromTheMainTriangles) {
  ApplyScrollAngles();
  Panel3D* p =
      HandPanel({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}},
                {{0, 100, 0}, {100, 100, 0}, {200, 100, 0}, {300, 100, 0}}, {1, 0, 1, 0, 1, 0});
  for (int i = 1; i <= 4; ++i) {
    BottomPt(p, i).normal = {0, 1, 0};
    TopPt(p, i).normal = {0, 0, 1};
  }
  // From top point 1 down to bottom point 1.
  p->leftRoundCount = 2;
  p->leftRound = NewRoundPointArray(2);
  p->leftRound[0].point = {-20, 66, 0};
  p->leftRound[1].point = {-20, 33, 0};
  p->leftRoundDepth = 30; // the region reaches 120 along the two rows together
  DrawPanelSolid3D(gl, p);
  ASSERT_GE(gl.primitives.size(), 2u);
  const GLRecordedPrimitive& main = gl.primitives.back();
  // The first two steps belong to the end region.
  EXPECT_EQ(Labels(p, main.vertices),
            (std::vector<std::string>{"b2", "b3", "t2", "t3", "t2", "b3", "b3", "b4", "t3", "t4",
                                      "t3", "b4"}));
  // The round's points carry normals between the first top and bottom normals.
  bool seen[2] = {false, false};
  for (size_t k = 0; k + 1 < gl.primitives.size(); ++k) {
    const GLRecordedPrimitive& f = gl.primitives[k];
    for (size_t v = 0; v < f.vertices.size(); ++v)
      for (int r = 0; r < 2; ++r)
        if (Near(f.vertices[v], p->leftRound[r].point)) {
          seen[r] = true;
          double t = (r + 1) / 3.0;
          Point3D expected = NormaliseVector({0, t, 1 - t});
          EXPECT_TRUE(Near(f.normals[v], expected, 1e-9)) << r;
        }
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  ExpectUnfolded(gl.primitives);
}

TEST_F(GL3D, RightRoundIsFannedFromTheLastPoints) {
  ApplyScrollAngles();
  Panel3D* p =
      HandPanel({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}},
                {{0, 100, 0}, {100, 100, 0}, {200, 100, 0}, {300, 100, 0}}, {1, 0, 1, 0, 1, 0});
  for (int i = 1; i <= 4; ++i) {
    BottomPt(p, i).normal = {0, 1, 0};
    TopPt(p, i).normal = {0, 0, 1};
  }
  // From the top edge's end down to the last bottom point.
  p->rightRoundCount = 2;
  p->rightRound = NewRoundPointArray(2);
  p->rightRound[0].point = {320, 66, 0};
  p->rightRound[1].point = {320, 33, 0};
  p->rightRoundDepth = 30;
  DrawPanelSolid3D(gl, p);
  ASSERT_GE(gl.primitives.size(), 2u);
  // The last two steps belong to the end region.
  EXPECT_EQ(Labels(p, gl.primitives.back().vertices),
            (std::vector<std::string>{"b1", "b2", "t1", "t2", "t1", "b2", "b2", "b3", "t2", "t3",
                                      "t2", "b3"}));
  bool seen[2] = {false, false};
  for (size_t k = 0; k + 1 < gl.primitives.size(); ++k) {
    const GLRecordedPrimitive& f = gl.primitives[k];
    for (size_t v = 0; v < f.vertices.size(); ++v) {
      for (int r = 0; r < 2; ++r)
        if (Near(f.vertices[v], p->rightRound[r].point)) {
          seen[r] = true;
          double t = (r + 1) / 3.0;
          EXPECT_TRUE(Near(f.normals[v], NormaliseVector({0, t, 1 - t}), 1e-9)) << r;
        }
      // Only the points of the right end's region.
      EXPECT_GE(f.vertices[v].x, 200) << k;
    }
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  ExpectUnfolded(gl.primitives);
}

TEST_F(GL3D, PanelNumbersContrastWithThePanelAndSkipNumberZero) {
  ApplyScrollAngles();
  View3D.viewBox = RealRect{0, 2000, 2000, 0};
  auto numbered = [](int16_t number, uint32_t colour, double y) {
    Panel3D* p =
        HandPanel({{0, y, 0}, {1000, y, 0}}, {{0, y + 100, 0}, {1000, y + 100, 0}}, {1, 0});
    p->number = number;
    p->developed = 1;
    p->coloured = 1;
    p->colour = colour;
    return p;
  };
  numbered(0, 0xFFFFFF, 0);
  numbered(7, 0x202020, 500);  // 96 in all: dark, white text
  numbered(8, 0x404040, 1000); // 192: black text
  DrawPanelNumbers3D(gl);
  ASSERT_FALSE(gl.primitives.empty());
  bool white = false, black = false;
  for (const GLRecordedPrimitive& g : gl.primitives) {
    EXPECT_GT(g.vertices[0].y, 400); // nothing of panel 0
    if (g.vertices[0].y < 1000) {
      EXPECT_FLOAT_EQ(g.diffuse.r, 1);
      white = true;
    } else {
      EXPECT_FLOAT_EQ(g.diffuse.r, 0);
      black = true;
    }
  }
  EXPECT_TRUE(white && black);
}

TEST_F(GL3D, TextSkipsALeadingZeroButKeepsItsPlace) {
  Point3D at{100, 200, 0};
  Point3D dir{1, 0, 0};
  DrawText3D(gl, "0", at, 20, dir);
  EXPECT_TRUE(gl.primitives.empty());

  DrawText3D(gl, "05", at, 20, dir);
  GLRecorder alone;
  DrawGlyph3D(alone, {at.x - 10, at.y, at.z}, '5', {20, 0, 0});
  ASSERT_FALSE(alone.primitives.empty());
  ASSERT_EQ(gl.primitives.size(), alone.primitives.size());
  for (size_t k = 0; k < alone.primitives.size(); ++k) {
    ASSERT_EQ(gl.primitives[k].vertices.size(), alone.primitives[k].vertices.size());
    for (size_t v = 0; v < alone.primitives[k].vertices.size(); ++v)
      EXPECT_TRUE(Near(gl.primitives[k].vertices[v], alone.primitives[k].vertices[v]));
  }
  // Glyphs stand in front of the panels.
  EXPECT_NEAR(alone.primitives[0].vertices[0].z, LiftText, 1e-9);
}

// The projection puts view y up the screen; every digit is drawn with its top up and its
// strokes not mirrored: Hershey's x to the right along the text, its y (which runs down the
// glyph) down the screen.
TEST_F(GL3D, NumbersReadTheRightWayRoundOnTheScreen) {
  View3D.viewCentre = {0, 0, 0};
  View3D.halfWidth = View3D.halfHeight = 100;
  SetOrthoProjection(gl);
  ASSERT_FALSE(gl.calls.empty());
  const GLRecorder::Call& ortho = gl.calls.back();
  ASSERT_EQ("Ortho", ortho.name);
  EXPECT_LT(ortho.values[2], ortho.values[3]) << "view y runs down the screen";
  const Point3D at{100, 200, 0};
  const double size = 21;
  for (char c : std::string("0123456789")) {
    SCOPED_TRACE(std::string(1, c));
    GLRecorder drawn;
    DrawGlyph3D(drawn, at, c, {size, 0, 0});
    const auto strokes = HersheyStrokes(c);
    ASSERT_EQ(strokes.size(), drawn.primitives.size());
    for (size_t k = 0; k < strokes.size(); ++k) {
      ASSERT_EQ(strokes[k].size(), drawn.primitives[k].vertices.size());
      for (size_t v = 0; v < strokes[k].size(); ++v) {
        const Point3D& p = drawn.primitives[k].vertices[v];
        EXPECT_NEAR(at.x + strokes[k][v].x, p.x, 1e-9);
        EXPECT_NEAR(at.y - (strokes[k][v].y + 1.5), p.y, 1e-9);
      }
    }
  }
}

TEST_F(GL3D, ZoomBoxPicksTheNearerOfTwoSheets) {
  ApplyScrollAngles();
  // A sheet at z 0 folded back over itself at z 100.
  FillGrid(1, 3, [](int i, int j) {
    double y = j == 0 || j == 3 ? 0 : 100;
    double z = j >= 2 ? 100 : 0;
    return Point3D{100.0 * i, y, z};
  });
  TransformSurface();
  FitViewToWindow(400, 400);
  SetOrthoProjection(gl);
  double half = View3D.halfWidth;

  // A box of 4 pixels does nothing.
  EXPECT_FALSE(ZoomIn3D({202, 200}, {198, 200}));
  EXPECT_EQ(View3D.fit, 1);

  ASSERT_TRUE(ZoomIn3D({250, 250}, {150, 150}));
  EXPECT_NEAR(View3D.zoomCentre.z, 100, 1e-9);
  EXPECT_NEAR(View3D.zoomCentre.x, 50, 1);
  EXPECT_NEAR(View3D.zoomCentre.y, 50, 1);
  EXPECT_EQ(View3D.fit, 0);
  EXPECT_NEAR(View3D.halfWidth, half / 4, 1e-9);

  // Nothing to pick: the next render fits the view again.
  View3D.vertexCount = 0;
  EXPECT_FALSE(ZoomIn3D({250, 250}, {150, 150}));
  EXPECT_EQ(View3D.fit, 1);
}

// The kinds of the primitives drawn, runs of one kind counted once.
std::string Passes(const GLRecorder& gl) {
  std::string s;
  const char* names = "LSTPQ"; // lines, line strip, triangles, strip, quads
  for (const GLRecordedPrimitive& p : gl.primitives) {
    char c = names[static_cast<int>(p.kind)];
    if (s.empty() || s.back() != c) s += c;
  }
  return s;
}

TEST_F(GL3D, RenderPassesOfEachView) {
  GetRenderSurface();
  Panel3D* p = HandPanel({{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}},
                         {{0, 500, 0}, {1000, 500, 0}, {2000, 500, 0}}, {1, 0, 1, 0});
  p->developed = 1;
  AddPanelMark(p, 0, {500, 200, 0}, 0, 0, 0, 0, 0, 0, 0, {});
  Layout.interfaces[0].points.count = 2;
  Layout.interfaces[0].points.points[1].point = {2000, 300, 0};
  ShowPanelNumbers.set(0);
  struct Case {
    uint8_t view;
    const char* passes;
  };
  // Mould: the solid strips; grid: then the grid lines; panels: the solid, the rows (strip),
  // the mark's cross (lines), the interface (strip); developed: the triangulation before the
  // rows.
  for (const Case& c : {Case{ViewMould, "P"}, Case{ViewGrid, "PL"}, Case{ViewPanels, "TSLS"},
                        Case{ViewDeveloped, "TLSLS"}}) {
    gl.Reset();
    DesignView.current = c.view;
    RenderView3D(gl, true);
    EXPECT_EQ(Passes(gl), c.passes) << int(c.view);
    std::vector<std::string> n = gl.Names();
    ASSERT_GE(n.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(n.begin(), n.begin() + 5),
        (std::vector<std::string>{"Ortho", "Viewport", "LightPosition", "ClearColor", "Clear"}));
    EXPECT_EQ(n.back(), "SwapBuffers");
  }
  // Not shown: nothing.
  gl.Reset();
  DesignView.visible = false;
  RenderView3D(gl, true);
  EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GL3D, ToolboxDragsTheBarsAndTheLight) {
  SetRotationRanges();
  StartDragBox(false);
  // Unrotated: the square stands in the middle.
  EXPECT_EQ((View3D.toolbox.Left + View3D.toolbox.Right) / 2, 201);
  EXPECT_EQ(View3D.toolbox.Right - View3D.toolbox.Left, 190);
  // Far left drives the turn bar (axis flag set) to its top.
  DragBoxX(DesignView.drawRect.Left + 100);
  EXPECT_EQ(DesignView.tScroll.Position, DesignView.tScroll.Max - DesignView.tScroll.PageSize + 1);
  DragBoxY(DesignView.drawRect.Bottom);
  EXPECT_EQ(DesignView.vScroll.Position, DesignView.vScroll.Min);
  StartDragBox(true);
  DragBoxX(DesignView.drawRect.Right - 100);
  EXPECT_DOUBLE_EQ(DesignViews.lightAzimuth, 90);
  EXPECT_NEAR(View3D.light[0], 1, 1e-6);
  // The arrow keys turn the other bar than the horizontal drag.
  int h = DesignView.hScroll.Position;
  EXPECT_TRUE(ArrowKeyRotate(KeyLeft));
  EXPECT_EQ(DesignView.hScroll.Position, h + 5);
  EXPECT_FALSE(ArrowKeyRotate(38));
}

} // namespace
