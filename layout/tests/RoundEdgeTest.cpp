#include <gtest/gtest.h>

#include <cmath>

#include "layout/DesignPanel.h"
#include "layout/LayoutVariants.h"
#include "sail/MouldDias.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

// A flat sail whose luff bows out by 200 mm at half its height and whose leech is straight:
// both ways of laying the luff flat show the bow, on the same side, and the leech none.
TEST(RoundEdge, FlattenedAndFannedShowTheLuffBow) {
  class BowedLuff : public sailtest::PlaneModel {
  public:
    BowedLuff() : PlaneModel(3000, 6000) {}
    void Point(Point3D& p, double u, double v) override {
      p = {3000 * u - 200 * std::sin(M_PI * v) * (1 - u), 6000 * v, 0};
    }
  } bowed;
  sailtest::BoundModel bound(bowed);
  ASSERT_NE(nullptr, RoundEdgeSource);
  double sides[2] = {};
  for (bool flattened : {true, false}) {
    Point2D p[30];
    ASSERT_EQ(20, RoundEdgePoints(true, flattened, p, 30)) << flattened;
    EXPECT_NEAR(0, p[0].x, 1e-6);
    EXPECT_NEAR(6000, p[19].x, 1.0) << flattened;
    EXPECT_NEAR(0, p[19].y, 1e-6);
    RoundLabel labels[4];
    RoundLabelPoints(p, 20, labels);
    EXPECT_NEAR(3000, labels[1].at.x, 1e-6);
    EXPECT_NEAR(200, std::fabs(labels[1].at.y), 10) << flattened;
    sides[flattened] = labels[1].at.y;
    ASSERT_EQ(20, RoundEdgePoints(false, flattened, p, 30));
    for (int i = 0; i < 20; ++i)
      EXPECT_NEAR(0, p[i].y, 1e-6) << flattened << " " << i;
  }
  EXPECT_GT(sides[0] * sides[1], 0);
}

// The chord window's diagnostics panel on a chord bent into an arc: laid flat it keeps the
// arc's length, with the luff's mark at its first point.
TEST(RoundEdge, ChordPanelLaysTheChordFlatWithTheLuffMarked) {
  class Cambered : public sailtest::PlaneModel {
  public:
    Cambered() : PlaneModel(3000, 6000) {}
    void Point(Point3D& p, double u, double v) override {
      p = {3000 * u, 6000 * v, 400 * std::sin(M_PI * u)};
    }
  } cambered;
  sailtest::BoundModel bound(cambered);
  ASSERT_NE(nullptr, ChordPanelSource);
  ChordPanelSource(0.5);
  Panel3D* p = PanelLayout.panels;
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(KindUpStrip, p->kind);
  ASSERT_EQ(48, p->bottomCount);
  double arc = 0, flat = 0;
  for (int i = 2; i <= 48; ++i) {
    const RowPoint& a = BottomPt(p, i - 1);
    const RowPoint& b = BottomPt(p, i);
    arc += std::hypot(b.surface.point.x - a.surface.point.x, b.surface.point.z - a.surface.point.z);
    flat += std::hypot(b.flat.x - a.flat.x, b.flat.y - a.flat.y);
    ASSERT_TRUE(std::isfinite(b.flat.x) && std::isfinite(b.flat.y)) << i;
    EXPECT_NEAR(3000, b.surface.point.y, 1e-9);
  }
  EXPECT_NEAR(arc, flat, 1e-6 * arc);
  const Point2D& a = BottomPt(p, 1).flat;
  ASSERT_NE(nullptr, p->marks);
  EXPECT_EQ(nullptr, p->marks->next);
  EXPECT_DOUBLE_EQ(a.x, p->marks->flat.x);
  EXPECT_DOUBLE_EQ(a.y, p->marks->flat.y);
  DisposeAllPanels();
}

} // namespace
