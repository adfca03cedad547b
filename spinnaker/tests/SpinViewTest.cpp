// The spinnaker's views in the design window's drawing area: the outline and the grid lists,
// the render surface, the head rod and the status bar's two measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/View.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinView.h"
#include "spinnaker/tests/CorvellSet.h"

namespace {

// GoogleTest builds a new fixture for each test, so the sail set is set up again before every body
// and no test sees the state another one left.
class SpinView : public ::testing::Test {
protected:
  spintest::CorvellSet set_;
};

// Here v runs from 0 at the foot to 1 at the head, and u is 0 on the centre line.
Point3D At(double u, double v) {
  Point3D p;
  SpinSurfacePoint(p, u, v);
  return p;
}

// The other half of the sail is the same point with x negated, so one expected point serves both
// halves. The index is printed on failure to tell which list item was wrong.
void ExpectAt(const Point3D& expected, const DisplayItem& item, bool mirrored, int index) {
  EXPECT_NEAR(mirrored ? -expected.x : expected.x, item.world.x, 1e-9) << index;
  EXPECT_NEAR(expected.y, item.world.y, 1e-9) << index;
  EXPECT_NEAR(expected.z, item.world.z, 1e-9) << index;
}

TEST_F(SpinView, TheOutlineHoldsBothHalvesWithTheMidSectionInsideTheHead) {
  // A foot curve of five points along the foot round.
  DataPointList& foot = Layout.footCurve.points;
  foot.count = 5;
  for (int i = 0; i < foot.count; ++i) {
    foot.points[i].u = i / 4.0;
    foot.points[i].point = At(i / 4.0, 0);
    // Lowering the curve by 100 keeps it apart from the foot round, so a list that repeated the
    // foot in its place would fail.
    foot.points[i].point.y -= 100;
  }
  SpinGetSailSurface();
  const DisplayList* list = DesignView.view.displayList;
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(DisplayMesh, DesignView.displayKind);
  EXPECT_EQ(SpinOutlineItems(5), list->capacity);
  // The fixed runs give 191 items: three mirrored runs of 21 points are 126, the centre line adds
  // 21 and two mirrored runs of 11 add 44. The foot curve's five points count twice, which makes
  // 201.
  EXPECT_EQ(2 * 5 + 191, list->count);
  // The edge (21 points, then its mirror), the two arc ends, the centre line alone, the foot,
  // the mid section and the foot curve, each but the centre line followed by its mirror.
  struct Run {
    int points;
    bool mirrored;
    // Start and step of each parameter: 21 points stepping v by 0.05, or 11 points stepping u by
    // 0.1, both cover 0 to 1.
    double u0, du, v0, dv;
  } const runs[] = {
      {21, true, 1, 0, 0, 0.05},  {21, true, 2, 0, 0, 0.05}, {21, true, 3, 0, 0, 0.05},
      {21, false, 0, 0, 0, 0.05}, {11, true, 0, 0.1, 0, 0},  {11, true, 0, 0.1, 0.5001, 0},
  };
  int index = 0;
  for (const Run& r : runs)
    for (int half = 0; half < (r.mirrored ? 2 : 1); ++half)
      for (int i = 0; i < r.points; ++i, ++index) {
        ExpectAt(At(r.u0 + i * r.du, r.v0 + i * r.dv), list->items[index], half == 1, index);
        // The first point of each half must not be a line, or it would be joined to the end of the
        // run before it.
        EXPECT_EQ(i > 0, list->items[index].isLine != 0) << index;
      }
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < foot.count; ++i, ++index)
      ExpectAt(foot.points[i].point, list->items[index], half == 1, index);
  EXPECT_EQ(list->count, index);
  // The mid section is the head part's lowest section but one ten-thousandth.
  Point3D mid;
  // The surface's v from 0.5 to 1 is the head part's h from 0 to 1, so v = 0.5001 gives h =
  // 0.0002. Item 169 starts the mid section, after 126 + 21 + 22 items, and the third step from
  // there is u = 0.3.
  GetHeadPt(mid, 0.3, 2 * 0.5001 - 1);
  ExpectAt(mid, list->items[169 + 3], false, 169 + 3); // after the edges, centre line and foot
}

TEST_F(SpinView, TheGridHasElevenLinesOnEachHalfAndTheirCrossLines) {
  SpinGetGridSurface();
  const DisplayList* list = DesignView.view.displayList;
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(DisplayGrid, DesignView.displayKind);
  EXPECT_EQ(463, list->capacity);
  EXPECT_EQ(11 * 42, list->count);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 20; ++j) {
      const Point3D p = At(i / 10.0, j / 20.0);
      ExpectAt(p, list->items[42 * i + j], false, 42 * i + j);
      ExpectAt(p, list->items[42 * i + 21 + j], true, 42 * i + 21 + j);
      Point3D g;
      ASSERT_TRUE(SpinGetGridPoint(i, j, g));
      EXPECT_EQ(p.y, g.y);
    }
  Point3D none;
  // Lines are numbered 0 to 10, so 11 is the first index that must be refused.
  EXPECT_FALSE(SpinGetGridPoint(11, 0, none));

  // Drawn: the 22 lines from foot to head and the 42 cross lines.
  platform::Canvas canvas(400, 400);
  // The canvas is local to this test, so the view's pointer to it is cleared again once the grid
  // is drawn.
  DesignView.view.canvas = &canvas;
  DesignView.drawRect = IntRect{0, 0, 400, 400};
  ZoomToFit(&DesignView.view, DesignView.drawRect);
  TransformDisplayList(&DesignView.view);
  canvas.SetBrushColor(0xFFFFFF);
  canvas.FillRect(platform::ScreenRect{0, 0, 400, 400});
  SpinDrawGrid();
  DesignView.view.canvas = nullptr;
  int drawn = 0;
  // The canvas was filled with white beforehand, so any other colour was put there by the grid.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (canvas.Pixel(x, y) != 0xFFFFFF) ++drawn;
  EXPECT_GT(drawn, 2000);
}

TEST_F(SpinView, TheRenderSurfaceIs65RowsOf45VerticesMirrored) {
  SpinGetRenderSurface();
  const View3DState& s = View3D;
  EXPECT_EQ(65 * 45, s.vertexCount);
  EXPECT_EQ(2925, s.vertexCount);
  EXPECT_EQ(1, s.mirrored);
  // Columns and rows count the cells between vertices, one fewer than the vertices each way: 44 by
  // 64 cells for 45 by 65 vertices.
  EXPECT_EQ(44, s.columns);
  EXPECT_EQ(64, s.rows);
  for (int r : {0, 31, 64})
    for (int c : {0, 17, 44}) {
      const Point3D p = At(c / 44.0, r / 64.0);
      EXPECT_NEAR(p.y, GridVertex(c, r).world.y, 1e-9);
      EXPECT_NEAR(p.x, GridVertex(c, r).world.x, 1e-9);
    }
}

TEST_F(SpinView, TheHeadRodIsACylinderFromTheHeadToTheFootCentresHeight) {
  DesignView.view = ViewRec{};
  DesignView.view.a33 = 1; // view coordinates are world coordinates
  View3D.boundsXMin = -4000;
  View3D.boundsXMax = 6000;
  GLRecorder gl;
  DrawHeadRod(gl);
  ASSERT_EQ(1u, gl.primitives.size());
  const GLRecordedPrimitive& rod = gl.primitives[0];
  ASSERT_EQ(60u, rod.vertices.size());
  const Point3D head = At(0, 1), foot = At(0, 0);
  for (const Point3D& v : rod.vertices) {
    // The distance is taken in x and z from the head alone, so the rod must stand upright under
    // the head. The foot centre gives only the height of the lower end.
    EXPECT_NEAR(50, std::hypot(v.x - head.x, v.z - head.z), 1e-9) << "radius 0.005 x 10,000";
    EXPECT_TRUE(std::fabs(v.y - head.y) < 1e-9 || std::fabs(v.y - foot.y) < 1e-9) << v.y;
  }
  EXPECT_EQ(0.5f, rod.diffuse.r);
}

TEST_F(SpinView, TheStatusBarShowsTheHeadAngleAndTheVerticalGirth) {
  sailtest::ShowMillimetres(1);
  struct Case {
    double angle, centreLine, offset;
    const char* angleText;
    const char* girthText;
  } const cases[] = {
      {30 * M_PI / 180, 9500, 0, "30.0", "9500mm"},
      {0.5 * M_PI / 180, 9500, -120.25, "0.5", "9379.8mm"},
      {0.04 * M_PI / 180, 9500, 0, "0.04", "9500mm"}, // small angles keep their digits
      {0.00005 * M_PI / 180, 9500, 0, "", ""},        // "0.0" empties both
      {10 * M_PI / 180, 20, -19.995, "10.0", ""},
  };
  for (const Case& c : cases) {
    SpinState.headAngle = c.angle;
    SpinState.centreLineLength = c.centreLine;
    SpinState.lengthOffset = c.offset;
    const SpinStatusTexts t = SpinDesignStatus();
    EXPECT_EQ(c.girthText, t.verticalGirth) << c.angle;
    EXPECT_EQ(std::string(c.girthText).empty() && c.angleText == std::string("0.0") ? ""
                                                                                    : c.angleText,
              t.headAngle);
  }
}

TEST_F(SpinView, ErasingThePanelsAsksForARescaleThatFitsTheModelAgain) {
  // The flag has to be clear at the start, or the check after the erase would prove nothing.
  ASSERT_FALSE(SpinState.rescaleNeeded);
  SpinErasePanels();
  EXPECT_TRUE(SpinState.rescaleNeeded);
  EXPECT_EQ(nullptr, DesignView.view.displayList);
  EXPECT_EQ(0, View3D.vertexCount);
  RescaleDesign();
  EXPECT_FALSE(SpinState.rescaleNeeded);
  // The fit must have produced a real length again, here more than half the luff, and not just
  // cleared the flag.
  EXPECT_GT(SpinState.centreLineLength, Spinnaker.Luff * 0.5);
  EXPECT_FALSE(SpinDesignStatus().headAngle.empty());
}

} // namespace
