/*
 * Tries the overlap, spacing and strip checks on axis-parallel squares, whose common area and
 * overhang can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "nesting/tests/NestOracle.h"

namespace {

std::vector<Point2D> Square(double x, double y, double s) {
  return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

// The checker itself must tell touching from overlapping, whatever the winding.
TEST(NestOracle, TellsTouchingFromOverlapping) {
  struct Case {
    double x2;
    bool reversed;
    bool overlaps;
  } cases[] = {{10, false, false},
               {9.9, false, true},
               {10, true, false},
               {9.99, true, true},
               {10.5, false, false}};
  // At 9.9 the squares share 0.1 x 10 = 1 mm2 and at 9.99 still 0.1 mm2, both above the default
  // tolerance of 1e-3.
  for (const Case& c : cases) {
    auto second = Square(c.x2, 0, 10);
    if (c.reversed) std::reverse(second.begin(), second.end());
    std::vector<oracle::BPolygon> polys{oracle::MakePolygon(Square(0, 0, 10)),
                                        oracle::MakePolygon(second)};
    EXPECT_EQ(!oracle::OverlappingPairs(polys).empty(), c.overlaps) << c.x2;
    // A reversed square would have a negative area if MakePolygon did not correct its winding.
    EXPECT_NEAR(oracle::Area(polys[1]), 100, 1e-9);
  }
  std::vector<oracle::BPolygon> apart{oracle::MakePolygon(Square(0, 0, 10)),
                                      oracle::MakePolygon(Square(11, 0, 10))};
  // The gap is 1 mm: not below 1 - 0.001, but below 2 - 0.001.
  EXPECT_TRUE(oracle::OverlappingPairs(apart, 1e-3, 1.0).empty());
  EXPECT_FALSE(oracle::OverlappingPairs(apart, 1e-3, 2.0).empty());
}

TEST(NestOracle, FindsOutlinesOffTheFabric) {
  std::vector<oracle::BPolygon> polys{oracle::MakePolygon(Square(0, 0, 10)),
                                      oracle::MakePolygon(Square(5, 95, 10)),
                                      oracle::MakePolygon(Square(-0.01, 20, 10))};
  // The second square reaches y = 105, the third starts at x = -0.01.
  auto faults = oracle::OffFabric(polys, 100);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("outline 1"), std::string::npos);
  EXPECT_NE(faults[1].find("outline 2"), std::string::npos);
  // Length 0 leaves the far end unchecked.
  EXPECT_EQ(oracle::OffFabric(polys, 105, 0, 0.02).size(), 0u);
}

} // namespace
