#include <gtest/gtest.h>

#include <cmath>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <random>

#include "design/pattern/PatternBoundary.h"
#include "platform/testing/ModalDriver.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;

PatternBoundary* FromPoints(const std::vector<Point2D>& pts, int32_t firstKey = 0) {
  PatternBoundary* b = nullptr;
  NewBoundary(b);
  for (size_t i = 0; i < pts.size(); ++i)
    AddBoundaryPoint(b, pts[i], 1, static_cast<int16_t>(i + 1),
                     firstKey ? firstKey + static_cast<int32_t>(i) : 0);
  return b;
}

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
  for (int i = 21; i < 50; ++i)
    AddBoundaryPoint(b, {double(i), 0}, 0, 0, i);
  EXPECT_EQ(50, b->capacity); // the 51st point makes room for 30 more
  AddBoundaryPoint(b, {51, 0}, 0, 0, 51);
  EXPECT_EQ(80, b->capacity);
  EXPECT_EQ(81 + 23 * 80, b->blockSize);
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
  // The block size is a 16-bit field: past the most it can describe a point is refused.
  uitest::ResetModalDriver();
  for (int i = 0; i < 400; ++i)
    uitest::AnswerMessage("2603");
  int added = 0;
  for (int i = 0; i < 400; ++i)
    added += AddBoundaryPoint(b, {double(i), 5}, 0, 0, 0) ? 1 : 0;
  EXPECT_EQ(BoundaryMaxPoints, b->count);
  EXPECT_EQ(BoundaryMaxPoints - 2501, added);
  EXPECT_EQ(81 + 23 * BoundaryMaxPoints, b->blockSize);
  uitest::ResetModalDriver();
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

TEST(PatternBoundary, PointInBoundaryOnNonConvexOutlines) {
  // A U whose outline starts at the inner corner of its right arm, and an M whose middle
  // vertex is a local y-extreme on the scan line through it.
  PatternBoundary* u = FromPoints(
      {{70, 30}, {70, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}, {30, 100}, {30, 30}});
  PatternBoundary* m = FromPoints({{0, 0}, {100, 0}, {100, 100}, {50, 50}, {0, 100}});
  PatternBoundary* square = Square(100);
  struct Case {
    const char* what;
    const PatternBoundary* b;
    Point2D p;
    bool inside;
  };
  const Case cases[] = {
      {"the U's notch", u, {50, 60}, false},
      {"the U's left arm", u, {15, 60}, true},
      {"the U's right arm", u, {85, 60}, true},
      {"the U's base", u, {50, 15}, true},
      {"level with the notch's floor (a horizontal edge)", u, {15, 30}, true},
      {"on the U's bottom edge", u, {50, 0}, true},
      {"M: scan through the middle vertex, left", m, {20, 50}, true},
      {"M: scan through the middle vertex, right", m, {80, 50}, true},
      {"M: between the peaks", m, {50, 80}, false},
      {"square: the bottom edge (horizontal)", square, {50, 0}, true},
      {"square: the left edge", square, {0, 50}, true},
      {"outside the bounds", square, {101, 50}, false},
      {"nil", nullptr, {0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.inside, PointInBoundary(c.p, c.b)) << c.what;
  // A triangle's bounding rectangle holds points outside the triangle.
  PatternBoundary* tri = FromPoints({{0, 0}, {100, 0}, {0, 100}});
  EXPECT_FALSE(PointInBoundary({100, 100}, tri));
  EXPECT_TRUE(PointInBoundary({0, 0}, tri));
  for (PatternBoundary* b : {u, m, square, tri})
    DisposeBoundary(b);
}

TEST(PatternBoundary, PointInBoundaryAgreesWithBoostOnRandomPolygons) {
  std::mt19937 rng(49);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int poly = 0; poly < 40; ++poly) {
    // A star-shaped outline round the origin is simple; some vertices share a y with others
    // so that scan lines pass through vertices.
    const int n = 5 + poly % 20;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
      angles.push_back(unit(rng) * 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    std::vector<Point2D> pts;
    for (double a : angles) {
      const double r = 20 + 80 * unit(rng);
      pts.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
    }
    BPolygon ref;
    for (const Point2D& p : pts)
      ref.outer().push_back({p.x, p.y});
    if (!bg::is_valid(ref)) continue;
    PatternBoundary* b = FromPoints(pts);
    for (int k = 0; k < 300; ++k) {
      // Half the points on whole y values, where the vertices are.
      Point2D p{unit(rng) * 220 - 110, unit(rng) * 220 - 110};
      if (k % 2) p.y = std::round(p.y);
      if (bg::distance(BPoint(p.x, p.y), ref) < 1e-6 ||
          bg::distance(BPoint(p.x, p.y), ref.outer()) < 1e-6)
        continue;
      ASSERT_EQ(bg::within(BPoint(p.x, p.y), ref), PointInBoundary(p, b))
          << "polygon " << poly << " point " << p.x << "," << p.y;
    }
    DisposeBoundary(b);
  }
}

TEST(PatternBoundary, ATouchIsNoCrossingAndOfFiveTheFirstFourCount) {
  PatternBoundary* b = Square(100);
  int32_t fi = 0, li = 0;
  Point2D f, l;
  int16_t fc = 0, lc = 0;
  // Ends on the left edge without going on: one crossing only.
  EXPECT_FALSE(GetBoundaryCrossings(b, {-50, 50}, {50, 50}, fi, li, f, l, fc, lc, true));
  DisposeBoundary(b);
  // A zig-zag bottom: the horizontal through it crosses five edges from point 1 on
  // (x = 10, 20, 30, 40 and the closing edge at x = 0); the closing one is left out.
  PatternBoundary* zig = FromPoints({{10, 0},
                                     {10, 50},
                                     {20, 50},
                                     {20, 0},
                                     {30, 0},
                                     {30, 50},
                                     {40, 50},
                                     {40, 0},
                                     {50, 0},
                                     {50, 100},
                                     {0, 100},
                                     {0, 0}});
  ASSERT_TRUE(GetBoundaryCrossings(zig, {-10, 25}, {45, 25}, fi, li, f, l, fc, lc, true));
  EXPECT_NEAR(10, f.x, 1e-9);
  EXPECT_NEAR(40, l.x, 1e-9);
  DisposeBoundary(zig);
}

TEST(PatternBoundary, WalkingAndLengths) {
  PatternBoundary* b = Square(100); // codes 10..13
  struct Case {
    int from, direction;
    double distance;
    Point2D start, expect;
    int edge;
  };
  const Case cases[] = {
      {1, 1, 0, {30, 0}, {30, 0}, 1}, // distance 0: the start itself
      {1, -1, 0, {30, 0}, {30, 0}, 1},      {1, 1, 50, {30, 0}, {80, 0}, 1}, // along the first edge
      {1, 1, 120, {30, 0}, {100, 50}, 2},                                    // round the corner
      {1, -1, 50, {30, 0}, {0, 20}, 4}, // backwards past point 1 onto the last edge
      {3, -1, 150, {100, 100}, {50, 0}, 1},
  };
  for (const Case& c : cases) {
    int edge = 0;
    int16_t code = 0;
    const Point2D p = WalkBoundary(b, c.from, c.direction, c.distance, c.start, edge, code);
    EXPECT_NEAR(c.expect.x, p.x, 1e-9) << c.distance << " " << c.direction;
    EXPECT_NEAR(c.expect.y, p.y, 1e-9) << c.distance << " " << c.direction;
    EXPECT_EQ(c.edge, edge);
    EXPECT_EQ(9 + c.edge, code);
  }
  EXPECT_DOUBLE_EQ(200, BoundaryLength(b, 1, 3, 1));
  EXPECT_DOUBLE_EQ(100, BoundaryLength(b, 1, 4, -1));
  EXPECT_DOUBLE_EQ(0, BoundaryLength(b, 2, 2, 1));
  int i = 4;
  StepBoundaryIndex(b, 1, i);
  EXPECT_EQ(1, i);
  StepBoundaryIndex(b, -1, i);
  EXPECT_EQ(4, i);
  DisposeBoundary(b);
}

TEST(PatternBoundary, SubBoundaryInsertAndDuplicate) {
  uitest::ResetModalDriver();
  PatternBoundary* b = FromPoints({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1); // keys 1..4
  PatternBoundary* sub = nullptr;
  SubBoundary(b, {50, 0}, {50, 100}, sub, 7, 31, 32, 1, 3);
  ASSERT_EQ(4, sub->count);
  const int32_t keys[] = {31, 2, 3, 32};
  const int16_t codes[] = {7, 2, 3, 7};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(keys[k], sub->points[size_t(k)].key);
    EXPECT_EQ(codes[k], sub->points[size_t(k)].code);
  }
  EXPECT_EQ(0, sub->points[0].originFlag);
  EXPECT_EQ(1, sub->points[1].originFlag);
  // A cyclic range, into a result that is not nil: reported and replaced.
  uitest::AnswerMessage("2614");
  SubBoundary(b, {50, 100}, {50, 0}, sub, 0, 0, 0, 3, 1);
  EXPECT_EQ(1u, uitest::Shown().size());
  ASSERT_EQ(4, sub->count);
  EXPECT_EQ(4, sub->points[1].key);
  EXPECT_EQ(1, sub->points[2].key);
  DisposeBoundary(sub);

  DuplicateBoundaryPoint(b, 4, 1, 40); // after the last point comes point 1
  EXPECT_EQ(40, b->points[0].key);
  DuplicateBoundaryPoint(b, 3, 0, 30); // before point 3
  EXPECT_EQ(30, b->points[2].key);
  EXPECT_EQ(2, b->points[3].key);
  InsertBoundaryPoint(b, {5, 5}, 0, 0, 99, 2);
  EXPECT_EQ(99, b->points[1].key);
  EXPECT_EQ(7, b->count);
  int index = 0;
  EXPECT_TRUE(FindKeyPoint(b, 99, index));
  EXPECT_EQ(2, index);
  EXPECT_FALSE(FindKeyPoint(b, 1234, index));
  EXPECT_EQ(7, index);
  DisposeBoundary(b);
  uitest::ResetModalDriver();
}

TEST(PatternBoundary, CornersKeyPointsAndInterfaceEnds) {
  uitest::ResetModalDriver();
  PatternBoundary* b = FromPoints({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  b->points[0].key = -1;
  b->points[1].key = -2;
  b->points[3].key = -4;
  uitest::AnswerMessage("2705");
  EXPECT_FALSE(GetBoundCorner(b));
  b->points[2].key = -3;
  EXPECT_TRUE(GetBoundCorner(b));
  EXPECT_EQ(3, b->corners[2]);
  EXPECT_EQ(1u, uitest::Shown().size());

  // The end of a split line on edge 2, between the key points at 2 and 4.
  b->points[0].key = 0;
  b->points[1].key = 5;
  b->points[2].key = 0;
  b->points[3].key = 6;
  int previous = 0, next = 0;
  SurroundingKeyPoints(b, 3, previous, next);
  EXPECT_EQ(2, previous);
  EXPECT_EQ(4, next);
  InterfaceEnd end;
  MakeInterfaceEnd(b, 2, {100, 50}, end, 0, 3, 17);
  EXPECT_EQ(5, end.previousKey);
  EXPECT_EQ(6, end.nextKey);
  EXPECT_EQ(17, end.newKey);
  EXPECT_DOUBLE_EQ(0.25, end.fraction);
  double length = 0;
  ASSERT_TRUE(KeyPointDistance(b, end, previous, next, length));
  EXPECT_DOUBLE_EQ(200, length);

  // The picked points are corners 2, 4, 1 and 3.
  int direction = 0;
  bool swap = false;
  EXPECT_TRUE(CheckPatternCorners(b, 2, 2, 1, 3, direction, swap)); // a triangle
  EXPECT_TRUE(CheckPatternCorners(b, 2, 3, 1, 4, direction, swap));
  EXPECT_EQ(1, direction);
  EXPECT_TRUE(CheckPatternCorners(b, 1, 4, 2, 3, direction, swap));
  EXPECT_EQ(-1, direction);
  uitest::AnswerMessage("invalid pattern boundary");
  EXPECT_FALSE(CheckPatternCorners(b, 2, 2, 2, 3, direction, swap));
  EXPECT_EQ(2u, uitest::Shown().size());
  DisposeBoundary(b);
  uitest::ResetModalDriver();
}

TEST(PatternBoundary, InterfaceLinesStaySortedWithTheirEndsOutside) {
  uitest::ResetModalDriver();
  InterfaceLine* line = NewInterfaceLine(1, 8);
  AddInterfacePoint(line, {100, 5}, nullptr, 0);
  AddInterfacePoint(line, {0, 0}, nullptr, 1); // runs along x: swapped to ascend
  EXPECT_EQ(1, line->mainAxisX);
  EXPECT_EQ(1, line->points[0].mark);
  const double xs[] = {50, 20, 70, 20, -10, 150};
  for (double x : xs)
    AddInterfacePoint(line, {x, 2}, nullptr, 3);
  // 20 twice is kept once; points beyond the ends stay inside them.
  std::vector<double> got;
  for (const InterfacePoint& p : line->points)
    got.push_back(p.p.x);
  const std::vector<double> expect = {0, -10, 20, 50, 70, 150, 100};
  EXPECT_EQ(expect, got);
  EXPECT_EQ(1, line->points.front().mark);
  EXPECT_EQ(0, line->points.back().mark);
  EXPECT_EQ(10, line->capacity);
  while (line->count < 1000)
    AddInterfacePoint(line, {50 + line->count * 0.01, 2}, nullptr, 3);
  uitest::AnswerMessage("2606");
  AddInterfacePoint(line, {60.123, 2}, nullptr, 3);
  EXPECT_EQ(1000, line->count);
  EXPECT_EQ(1u, uitest::Shown().size());
  DisposeInterfaceLine(line);
  EXPECT_EQ(nullptr, line);
  uitest::ResetModalDriver();
}
