#include <gtest/gtest.h>

#include <cmath>

#include "design/PatternBoundary.h"
#include "platform/testing/ModalDriver.h"

namespace {

PatternBoundary* Square(double side) {
  PatternBoundary* b = nullptr;
  NewBoundary(b);
  const Point2D corners[] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  for (int i = 0; i < 4; ++i)
    AddBoundaryPoint(b, corners[i], 1, static_cast<int16_t>(10 + i), 0);
  return b;
}

} // namespace

TEST(PatternBoundary, NewBoundaryGrowsBy30AndWidensItsBox) {
  PatternBoundary* b = nullptr;
  NewBoundary(b);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0, b->count);
  EXPECT_EQ(20, b->capacity);
  EXPECT_EQ(81 + 23 * 20, b->blockSize);
  EXPECT_EQ(0xFFFFFFu, b->colour);
  EXPECT_EQ(0xFFFFFFu, b->workingColour);
  for (int i = 0; i < 21; ++i)
    AddBoundaryPoint(b, {double(i), double(-i)}, 0, 0, i);
  EXPECT_EQ(21, b->count);
  EXPECT_EQ(50, b->capacity);
  EXPECT_EQ(81 + 23 * 50, b->blockSize);
  EXPECT_DOUBLE_EQ(0, b->bounds.xMin);
  EXPECT_DOUBLE_EQ(20, b->bounds.xMax);
  EXPECT_DOUBLE_EQ(-20, b->bounds.yMin);
  EXPECT_DOUBLE_EQ(0, b->bounds.yMax);
  EXPECT_EQ(7, b->points[7].key);
  AddBoundaryPoint(nullptr, {1, 1}, 0, 0, 0); // nothing to add to
  DisposeBoundary(b);
  EXPECT_EQ(nullptr, b);
  DisposeBoundary(b);
}

TEST(PatternBoundary, PointsFrom2500OnAreReportedButKept) {
  uitest::ResetModalDriver();
  PatternBoundary* b = nullptr;
  NewBoundary(b);
  for (int i = 0; i < 2500; ++i)
    AddBoundaryPoint(b, {double(i), 0}, 0, 0, 0);
  EXPECT_TRUE(uitest::Shown().empty());
  uitest::AnswerMessage("2603");
  AddBoundaryPoint(b, {1, 1}, 0, 0, 0);
  EXPECT_EQ(2501, b->count);
  EXPECT_EQ(1u, uitest::Shown().size());
  DisposeBoundary(b);
}

TEST(PatternBoundary, CrossingsOfLeastAndGreatestParameter) {
  PatternBoundary* b = Square(100);
  struct Case {
    Point2D a, b;
    bool bounded, found;
    Point2D first, last;
    int32_t firstIndex, lastIndex;
  };
  const Case cases[] = {
      // Across the square from left to right: the left edge (4) first, the right edge (2) last.
      {{-50, 30}, {150, 30}, true, true, {0, 30}, {100, 30}, 4, 2},
      // The other way round swaps them.
      {{150, 30}, {-50, 30}, true, true, {100, 30}, {0, 30}, 2, 4},
      // A segment ending inside meets one edge only; as a line it meets two.
      {{50, 30}, {150, 30}, true, false, {}, {}, 0, 0},
      {{50, 30}, {150, 30}, false, true, {0, 30}, {100, 30}, 4, 2},
      // Clear of the square.
      {{-50, 130}, {150, 130}, false, false, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t fi = 0, li = 0;
    Point2D f, l;
    int16_t fc = 0, lc = 0;
    bool found = GetBoundaryCrossings(b, c.a, c.b, fi, li, f, l, fc, lc, c.bounded);
    ASSERT_EQ(c.found, found) << c.a.x << "," << c.a.y;
    if (!found) continue;
    EXPECT_NEAR(c.first.x, f.x, 1e-9);
    EXPECT_NEAR(c.first.y, f.y, 1e-9);
    EXPECT_NEAR(c.last.x, l.x, 1e-9);
    EXPECT_NEAR(c.last.y, l.y, 1e-9);
    EXPECT_EQ(c.firstIndex, fi);
    EXPECT_EQ(c.lastIndex, li);
    EXPECT_EQ(9 + fi, fc); // the code of the edge's first point
    EXPECT_EQ(9 + li, lc);
  }
  DisposeBoundary(b);
}

TEST(PatternBoundary, OnlyTheFirstFourCrossingsAreKept) {
  // A comb: a line through its teeth crosses six edges; only the first four walked count, so
  // the edges at x = 50 and x = 0 are not seen.
  PatternBoundary* b = nullptr;
  NewBoundary(b);
  const Point2D pts[] = {{0, 0},   {10, 0},  {10, 50}, {20, 50}, {20, 0},   {30, 0},
                         {30, 50}, {40, 50}, {40, 0},  {50, 0},  {50, 100}, {0, 100}};
  for (const Point2D& p : pts)
    AddBoundaryPoint(b, p, 1, 0, 0);
  int32_t fi = 0, li = 0;
  Point2D f, l;
  int16_t fc = 0, lc = 0;
  ASSERT_TRUE(GetBoundaryCrossings(b, {60, 25}, {-10, 25}, fi, li, f, l, fc, lc, true));
  EXPECT_NEAR(40, f.x, 1e-9); // edges 2, 4, 6 and 8 (x = 10, 20, 30, 40) are kept
  EXPECT_NEAR(10, l.x, 1e-9);
  DisposeBoundary(b);
}
