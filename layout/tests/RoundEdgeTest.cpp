#include <gtest/gtest.h>

#include <cmath>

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
  ASSERT_TRUE(FillSailLayoutVariants());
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

} // namespace
