#pragma once
// An independent check of a finished nest, on Boost.Geometry's polygons rather than on the
// nesting code's own overlap tests: no two outlines overlap (within a tolerance of area),
// every outline lies on the fabric, and plain polygon areas. Tests of everything that
// places panels (automatic nesting, cloth division, compaction) hold their results to it.
// Boost.Geometry itself still includes one of Boost's own deprecated headers, which only
// prints a note; nothing here uses it.
#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "panels/Envelopes.h"

namespace oracle {

using BPoint = boost::geometry::model::d2::point_xy<double>;
using BPolygon = boost::geometry::model::polygon<BPoint>;
using BMultiPolygon = boost::geometry::model::multi_polygon<BPolygon>;

// A closed, correctly oriented polygon through the points (closing point optional).
inline BPolygon MakePolygon(const std::vector<Point2D>& points) {
  BPolygon poly;
  for (const Point2D& p : points)
    poly.outer().push_back(BPoint(p.x, p.y));
  boost::geometry::correct(poly);
  return poly;
}

// The panel's envelope (its cut line) in sheet coordinates; empty when it has none.
inline BPolygon PanelOutline(const Panel2D* panel) {
  int32_t capacity = 0;
  int32_t count = 0;
  double yMax = 0;
  double yMin = 0;
  std::vector<Point2D> points;
  GetEnvelopeCurveOfNonZeroLengths(panel, false, capacity, yMax, yMin, count, points);
  points.resize(std::max<int32_t>(count, 0));
  return MakePolygon(points);
}

inline std::vector<BPolygon> PanelOutlines(const Panel2D* head) {
  std::vector<BPolygon> result;
  for (const Panel2D* p = head; p; p = p->next)
    result.push_back(PanelOutline(p));
  return result;
}

inline double Area(const BPolygon& poly) {
  return boost::geometry::area(poly);
}
inline double Area(const std::vector<Point2D>& points) {
  return Area(MakePolygon(points));
}

inline double OverlapArea(const BPolygon& a, const BPolygon& b) {
  BMultiPolygon common;
  boost::geometry::intersection(a, b, common);
  return boost::geometry::area(common);
}

// Every pair whose common area exceeds `tolerance` (mm^2), and every pair closer than
// `minDistance` by more than `distanceTolerance`, each described in one line; empty when
// the nest is sound.
inline std::vector<std::string> OverlappingPairs(const std::vector<BPolygon>& polys,
                                                 double tolerance = 1e-3, double minDistance = 0,
                                                 double distanceTolerance = 1e-3) {
  std::vector<std::string> faults;
  std::vector<boost::geometry::model::box<BPoint>> boxes;
  for (const BPolygon& p : polys)
    boxes.push_back(boost::geometry::return_envelope<boost::geometry::model::box<BPoint>>(p));
  char line[160];
  for (size_t i = 0; i < polys.size(); ++i)
    for (size_t j = i + 1; j < polys.size(); ++j) {
      const auto& a = boxes[i];
      const auto& b = boxes[j];
      double reach = minDistance + 1e-6;
      if (a.max_corner().x() + reach < b.min_corner().x() ||
          b.max_corner().x() + reach < a.min_corner().x() ||
          a.max_corner().y() + reach < b.min_corner().y() ||
          b.max_corner().y() + reach < a.min_corner().y())
        continue;
      double common = OverlapArea(polys[i], polys[j]);
      if (common > tolerance) {
        std::snprintf(line, sizeof line, "outlines %zu and %zu overlap by %.6f mm2", i, j, common);
        faults.push_back(line);
        continue;
      }
      if (minDistance > 0) {
        double d = boost::geometry::distance(polys[i], polys[j]);
        if (d < minDistance - distanceTolerance) {
          std::snprintf(line, sizeof line, "outlines %zu and %zu are %.6f mm apart", i, j, d);
          faults.push_back(line);
        }
      }
    }
  return faults;
}

// Every outline that leaves the strip 0 <= y <= width, x >= 0 (x <= length when length > 0)
// by more than `tolerance`.
inline std::vector<std::string> OffFabric(const std::vector<BPolygon>& polys, double width,
                                          double length = 0, double tolerance = 1e-3) {
  std::vector<std::string> faults;
  char line[160];
  for (size_t i = 0; i < polys.size(); ++i) {
    auto box = boost::geometry::return_envelope<boost::geometry::model::box<BPoint>>(polys[i]);
    bool off = box.min_corner().x() < -tolerance || box.min_corner().y() < -tolerance ||
               box.max_corner().y() > width + tolerance ||
               (length > 0 && box.max_corner().x() > length + tolerance);
    if (off) {
      std::snprintf(line, sizeof line, "outline %zu spans x %.4f..%.4f, y %.4f..%.4f", i,
                    box.min_corner().x(), box.max_corner().x(), box.min_corner().y(),
                    box.max_corner().y());
      faults.push_back(line);
    }
  }
  return faults;
}

} // namespace oracle
