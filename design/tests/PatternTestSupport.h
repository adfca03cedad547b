#pragma once
// The pattern tests' shared pieces: an empty pattern state for each test, regions built
// from point lists, and the areas of boundaries by Boost.Geometry.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <vector>

#include "core/Panel2D.h"
#include "design/pattern/PatternRegions.h"
#include "platform/testing/ModalDriver.h"

namespace patterntest {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;
using BMulti = bg::model::multi_polygon<BPolygon>;

struct Corner {
  Point2D p;
  int32_t key = 0;
  int16_t code = 0;
};

inline PatternBoundary* MakeBoundary(const std::vector<Corner>& pts) {
  PatternBoundary* b = nullptr;
  NewBoundary(b);
  for (const Corner& c : pts)
    AddBoundaryPoint(b, c.p, 1, c.code, c.key);
  return b;
}

inline BPolygon ToPolygon(const PatternBoundary* b) {
  BPolygon poly;
  for (const BoundaryPoint& p : b->points) {
    if (!poly.outer().empty() && bg::distance(poly.outer().back(), BPoint(p.p.x, p.p.y)) < 1e-9)
      continue;
    poly.outer().push_back({p.p.x, p.p.y});
  }
  while (poly.outer().size() > 1 && bg::distance(poly.outer().front(), poly.outer().back()) < 1e-9)
    poly.outer().pop_back();
  bg::correct(poly);
  return poly;
}

// The pieces cover the region: their areas add up to its area and no two overlap.
inline void ExpectPartition(const PatternBoundary* region, const PatternBoundary* pieces) {
  const double whole = bg::area(ToPolygon(region));
  double sum = 0;
  std::vector<BPolygon> polys;
  for (const PatternBoundary* p = pieces; p; p = p->next) {
    polys.push_back(ToPolygon(p));
    sum += bg::area(polys.back());
  }
  EXPECT_NEAR(whole, sum, whole * 1e-9);
  for (size_t i = 0; i < polys.size(); ++i)
    for (size_t j = i + 1; j < polys.size(); ++j) {
      BMulti common;
      bg::intersection(polys[i], polys[j], common);
      EXPECT_LT(bg::area(common), whole * 1e-9) << "pieces " << i << " and " << j;
    }
}

inline int PieceCount(const PatternRec* rec) {
  int n = 0;
  for (const PatternBoundary* p = rec ? rec->pieces : nullptr; p; p = p->next)
    ++n;
  return n;
}

// Each test starts from an empty pattern with the state's first values.
class PatternTest : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    Reset();
  }
  void TearDown() override {
    Reset();
    uitest::ResetModalDriver();
  }
  static void Reset() {
    KillAllRegions();
    DisposeBoundary(Pattern.sailOutline);
    KillPanelList(Pattern.crossCutPanels);
    Pattern = PatternState{};
  }
};

} // namespace patterntest
