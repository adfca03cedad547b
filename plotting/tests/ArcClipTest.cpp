#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/Globals.h"
#include "plotting/ArcClip.h"

namespace {

Point2D OnCircle(const Point2D& c, double r, double deg) {
  double a = deg * M_PI / 180;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

TEST(ArcClip, ArcBoxes) {
  struct Case {
    double from, to;
    RealRect expect;
  };
  const Point2D c{0, 0};
  const Case cases[] = {
      // within one quadrant: the box of its ends
      {10,
       80,
       {std::cos(80 * M_PI / 180) * 10, std::sin(10 * M_PI / 180) * 10,
        std::cos(10 * M_PI / 180) * 10, std::sin(80 * M_PI / 180) * 10}},
      // from quadrant 4 to quadrant 1: reaches cx + r
      {350,
       10,
       {std::cos(10 * M_PI / 180) * 10, -std::sin(10 * M_PI / 180) * 10, 10,
        std::sin(10 * M_PI / 180) * 10}},
      // 80 to 10 goes all the way round
      {80, 10, {-10, -10, 10, 10}},
  };
  for (const Case& k : cases) {
    ArcRecord arc{c, 1, OnCircle(c, 10, k.to)};
    RealRect box;
    ArcTableBox(OnCircle(c, 10, k.from), arc, 0, box);
    EXPECT_NEAR(k.expect.xMin, box.xMin, 1e-9) << k.from;
    EXPECT_NEAR(k.expect.yMin, box.yMin, 1e-9) << k.from;
    EXPECT_NEAR(k.expect.xMax, box.xMax, 1e-9) << k.from;
    EXPECT_NEAR(k.expect.yMax, box.yMax, 1e-9) << k.from;
  }
}

TEST(ArcClip, CirclesAgainstTheRectangle) {
  const Point2D c{0, 0};
  ArcRecord circle{c, 1, {10, 0}};
  ArcClipPieces pieces;
  // wholly inside
  EXPECT_FALSE(ClipArcToRect({}, circle, 1, pieces, {-20, -20, 20, 20}));
  EXPECT_EQ(0, pieces.count);
  // the left side at x = -5 cuts it: one piece from 240 through 0 to 120 degrees
  ASSERT_TRUE(ClipArcToRect({}, circle, 1, pieces, {-5, -20, 20, 20}));
  ASSERT_EQ(1, pieces.count);
  EXPECT_NEAR(240, pieces.pieces[0].startAngle, 1e-6);
  EXPECT_NEAR(120, pieces.pieces[0].endAngle, 1e-6);
  EXPECT_NEAR(-5, pieces.pieces[0].start.x, 1e-6);
  EXPECT_LT(pieces.pieces[0].start.y, 0);
  // the right side at x = 5: one piece through 180 degrees
  ASSERT_TRUE(ClipArcToRect({}, circle, 1, pieces, {-20, -20, 5, 20}));
  ASSERT_EQ(1, pieces.count);
  EXPECT_NEAR(60, pieces.pieces[0].startAngle, 1e-6);
  EXPECT_NEAR(300, pieces.pieces[0].endAngle, 1e-6);
  // wholly outside: clipped, nothing left
  EXPECT_TRUE(ClipArcToRect({}, circle, 1, pieces, {30, 30, 40, 40}));
  EXPECT_EQ(0, pieces.count);
}

TEST(ArcClip, Segments) {
  Point2D in, out;
  const RealRect r{0, 0, 10, 10};
  EXPECT_FALSE(ClipLineToRect({20, 0}, {30, 5}, r, in, out));
  EXPECT_FALSE(ClipLineToRect({-5, 12}, {15, 11}, r, in, out));
  ASSERT_TRUE(ClipLineToRect({5, 5}, {7, 15}, r, in, out));
  EXPECT_EQ(5, in.x);
  EXPECT_EQ(5, in.y);
  EXPECT_NEAR(6, out.x, 1e-12);
  EXPECT_NEAR(10, out.y, 1e-12);
  ASSERT_TRUE(ClipLineToRect({-10, 5}, {20, 5}, r, in, out));
  EXPECT_NEAR(0, in.x, 1e-12);
  EXPECT_NEAR(10, out.x, 1e-12);
}

// A point sampled on an arc lies inside the rectangle exactly when it lies on a returned
// piece (or on the arc itself when it is wholly inside).
TEST(ArcClip, PiecesAreExactlyTheInsideOfTheArc) {
  std::mt19937 rng(18);
  std::uniform_real_distribution<double> u(-20, 20), ang(0, 360), rad(1, 15);
  for (int trial = 0; trial < 2000; ++trial) {
    Point2D c{u(rng), u(rng)};
    double r = rad(rng);
    double x0 = u(rng), y0 = u(rng);
    RealRect rect{x0, y0, x0 + 2 + std::fabs(u(rng)), y0 + 2 + std::fabs(u(rng))};
    bool full = trial % 4 == 0;
    uint8_t dir = trial % 3 != 0;
    double a0 = ang(rng), a1 = ang(rng);
    Point2D s = OnCircle(c, r, a0);
    ArcRecord arc{c, dir, full ? Point2D{r, 0} : OnCircle(c, r, a1)};
    ArcClipPieces pieces;
    bool clipped = ClipArcToRect(s, arc, full, pieces, rect);
    // the arc's own sweep, anticlockwise from lo to hi
    double lo = full ? 0 : dir ? a0 : a1, hi = full ? 360 : dir ? a1 : a0;
    if (hi < lo) hi += 360;
    for (int k = 1; k < 200; ++k) {
      double a = lo + (hi - lo) * (k + 0.5) / 200.5;
      Point2D p = OnCircle(c, r, a);
      double m = 1e-6;
      bool inRect =
          p.x > rect.xMin + m && p.x < rect.xMax - m && p.y > rect.yMin + m && p.y < rect.yMax - m;
      bool outRect =
          p.x < rect.xMin - m || p.x > rect.xMax + m || p.y < rect.yMin - m || p.y > rect.yMax + m;
      if (!inRect && !outRect) continue; // on the edge
      bool onPiece = !clipped;
      for (int i = 0; i < pieces.count && !onPiece; ++i) {
        const ArcPiece& g = pieces.pieces[i];
        double from = dir || full ? g.startAngle : g.endAngle;
        double to = dir || full ? g.endAngle : g.startAngle;
        double span = to - from;
        if (span <= 0) span += 360;
        double off = a - from;
        off = std::fmod(std::fmod(off, 360) + 360, 360);
        onPiece = off < span;
      }
      ASSERT_EQ(inRect, onPiece) << "trial " << trial << " angle " << a;
    }
  }
}

} // namespace
