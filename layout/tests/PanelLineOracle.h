/*
 * Makes band layouts and zig-zag lines, and cuts a line against the global panel list by brute
 * force. PlainPanelLine draws out the line's ends, collects its crossings with the panel edges
 * and, if asked, its vertices inside panels, then sorts them, brings a panel's entry and exit
 * together and sums the run lengths. The layout must be made first, since its panels are read from
 * PanelLayout.
 */
#pragma once
// Panel lines the plain way, as the layout's own literal walk does it: every edge of every
// panel against every segment of the line, every triangle against every vertex, and a
// selection sort. The fast walk must find exactly what this finds. Also the layouts and
// lines the tests and the benchmark cut.
#include <cmath>
#include <vector>

#include "layout/Develop.h"
#include "layout/PanelLines.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/ProgramVariants.h"

namespace layouttest {

// n cross-cut bands from the foot to the head, each row of `points` points across.
inline void BandLayout(int n, int points) {
  // Neighbouring bands share a height fraction, so their rows meet: of 12 bands the first runs
  // from 0 to 1/12 and the next from 1/12 to 2/12.
  for (int k = 0; k < n; ++k)
    StripPanel({points, points, double(k) / n, double(k + 1) / n}, Group(KindCrossCut));
}

// A line zig-zagging across a sail `width` wide and `height` high, from its foot to near its
// head and back.
inline std::vector<Point2D> ZigZag(int count, double width, double height) {
  std::vector<Point2D> p;
  for (int i = 0; i < count; ++i) {
    double x = width * (i + 0.5) / count;
    // Even points lie at 0.04 to 0.06 of the height and odd ones at 0.89 to 0.93. Two points on
    // 800 by 3000 give (200, 120) and (600, 2760).
    double y = height * (i % 2 ? 0.93 - 0.01 * (i % 5) : 0.04 + 0.01 * (i % 3));
    p.push_back({x, y});
  }
  return p;
}

inline void PlainPanelLine(const Point2D* points, int count, const FlatProjection& view,
                           const PanelLineOptions& o, PanelLine& line) {
  line.items.clear();
  if (count < 2) return;
  std::vector<Point2D> poly(points, points + count);
  // Moves an end away from its inner neighbour to f times their distance. With extendMore that is
  // 50 beyond the end, unless the segment is too short to divide by.
  auto extend = [&](int end, int inner, double plain) {
    Point2D d = Subtract2D(poly[inner], poly[end]);
    double len = Length2D(d);
    double f = o.extendMore && len > 0.001 ? 50 / len + 1 : plain;
    poly[end] = {poly[inner].x + f * d.x, poly[inner].y + f * d.y};
  };
  // The order counts for a line of two points, where the second call measures from the end already
  // moved: x -100 to 1100 becomes -700 to 1100, then -700 to 1280.
  extend(0, 1, 1.5);
  extend(count - 1, count - 2, 1.1);
  RealRect box{poly[0].x, poly[0].y, poly[0].x, poly[0].y};
  for (const Point2D& q : poly)
    ExtendRealRect(q, box);
  InsetRealRect(box, -50.01);
  std::vector<PanelLineItems::Found> found;
  uint64_t pi = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next, ++pi) {
    std::vector<std::pair<Point3D, Point3D>> edges;
    // An edge's place in this list goes into the sort key, so the sequence settles ties: bottom
    // row, top row, the two ends, then the triangle edges.
    for (int i = 1; i < p->bottomCount; ++i)
      edges.push_back({BottomPt(p, i).surface.point, BottomPt(p, i + 1).surface.point});
    for (int i = 1; i < p->topCount; ++i)
      edges.push_back({TopPt(p, i).surface.point, TopPt(p, i + 1).surface.point});
    edges.push_back({BottomPt(p, 1).surface.point, TopPt(p, 1).surface.point});
    edges.push_back(
        {BottomPt(p, p->bottomCount).surface.point, TopPt(p, p->topCount).surface.point});
    if (o.checkTriangles) {
      // Each step moves on by one point in one row, the bottom for 1 and otherwise the top, and
      // the edge joins the two current points.
      int t = 1, b = 1;
      for (int k = 1; k < TriangleStepCount(p); ++k) {
        (TriangleStep(p, k) == 1 ? b : t)++;
        edges.push_back({TopPt(p, t).surface.point, BottomPt(p, b).surface.point});
      }
    }
    for (size_t e = 0; e < edges.size(); ++e) {
      const Point3D &a3 = edges[e].first, &b3 = edges[e].second;
      Point2D a = view.Map(a3), b = view.Map(b3);
      // An edge is skipped only if both its ends lie above the box or both below it.
      if ((a.y > box.yMax && b.y > box.yMax) || (a.y < box.yMin && b.y < box.yMin)) continue;
      if (!o.includeUnset && a3.x < -10 && b3.x < -10) continue;
      for (int s = 0; s + 1 < count; ++s) {
        double t1 = 0, t2 = 0;
        if (!IntersectLines2D(a, b, poly[s], poly[s + 1], 4, 4, t1, t2)) continue;
        PanelLineItem item;
        item.point = Interpolate3D(a3, b3, t1);
        item.flat = Interpolate2D(a, b, t1);
        item.panel = p;
        // Segments count from 1 and t2 is the fraction along one: halfway along the third gives
        // 3.5.
        item.position = s + 1 + t2;
        // The key holds the panel from bit 44, the edge from bit 32 and the segment below that, so
        // a panel must have fewer than 4096 edges.
        found.push_back({item, (pi << 44) | (uint64_t(e) << 32) | uint64_t(s)});
      }
    }
  }
  if (o.withInside) {
    PanelLineItems items;
    // The vertices are those of the drawn-out line, so its two ends are looked for where they were
    // moved to.
    items.vertices = poly.data();
    items.count = count;
    items.view = view;
    items.includeUnset = o.includeUnset;
    items.found = &found;
    pi = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next, ++pi) {
      bool near = false;
      for (int i = 1; i <= p->bottomCount; ++i)
        near = near || PointInRealRect(view.Map(BottomPt(p, i).surface.point), box);
      for (int i = 1; i <= p->topCount; ++i)
        near = near || PointInRealRect(view.Map(TopPt(p, i).surface.point), box);
      if (!near) continue;
      items.panelOrder = pi;
      LocatePointsInPanel(p, &items);
    }
  }
  // The key decides between equal positions in the same direction whether the line is ascending or
  // not.
  auto before = [&](const PanelLineItems::Found& x, const PanelLineItems::Found& y) {
    if (x.item.position != y.item.position)
      return o.ascending ? x.item.position < y.item.position : x.item.position > y.item.position;
    return x.order < y.order;
  };
  for (size_t i = 0; i < found.size(); ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < found.size(); ++j)
      if (before(found[j], found[m])) m = j;
    std::swap(found[i], found[m]);
  }
  for (const auto& f : found)
    line.items.push_back(f.item);
  auto& it = line.items;
  // Turns A B A into A A B, so A, B, A, B at 0, 400, 500 and 1000 becomes A 0, A 500, B 400, B
  // 1000. Positions need not be in order after this.
  for (size_t i = 0; i + 2 < it.size(); ++i)
    if (it[i + 1].panel != it[i].panel && it[i + 2].panel == it[i].panel)
      std::swap(it[i + 1], it[i + 2]);
  // Must follow the swaps, because only a step within one panel adds length: the example above
  // gives 0, 500, 500 and 1100.
  for (size_t i = 0; i < it.size(); ++i)
    it[i].runLength = i == 0 ? 0
                             : it[i - 1].runLength + (it[i].panel == it[i - 1].panel
                                                          ? Distance3D(it[i - 1].point, it[i].point)
                                                          : 0);
}

} // namespace layouttest
