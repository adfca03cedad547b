// The nesting of shapes tests each point of one shape against another's outline laid out in
// bands (InsideOutline); its answers must be NewInsidePanel's angle sums', point for point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Contours.h"
#include "core/Curves.h"
#include "core/maths.h"
#include "panels/import/SeparateParts.h"
#include "testing/PanelBuilders.h"

namespace {

using separation::InsideOutline;
using separation::LinkAtEnd;
using separation::OutlineIndex;

// An outline as a list of line curves over `corners` in order, cut into curves of one to
// four steps; `sharedJoints`: each curve starts with the last point of the one before.
Curve* OutlineOf(const std::vector<Point2D>& corners, bool sharedJoints, std::mt19937& rng) {
  Curve* head = nullptr;
  Curve* tail = nullptr;
  size_t at = 0;
  while (at < corners.size()) {
    size_t steps = std::uniform_int_distribution<size_t>(1, 4)(rng);
    std::vector<Point2D> points;
    if (sharedJoints && at > 0) points.push_back(corners[at - 1]);
    for (size_t k = 0; k < steps && at < corners.size(); ++k)
      points.push_back(corners[at++]);
    if (points.size() < 2 && at < corners.size()) points.push_back(corners[at++]);
    LinkAtEnd(head, tail, testsupport::PointLine(points));
  }
  return head;
}

// Points that put the test to its edges: the corners themselves, on and just beside the
// segments (inside and outside the reach of the angle sums' on-outline finding), on the rows
// of the corners, and anywhere in and around the box.
std::vector<Point2D> ProbesOf(const std::vector<Point2D>& corners, std::mt19937& rng) {
  std::vector<Point2D> probes;
  RealRect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point2D& q : corners)
    if (std::isfinite(q.x) && std::isfinite(q.y)) ExtendRealRect(q, box);
  std::uniform_real_distribution<double> unit(0, 1);
  auto anywhere = [&] {
    double w = box.xMax - box.xMin + 2, h = box.yMax - box.yMin + 2;
    return Point2D{box.xMin - 1 + w * unit(rng), box.yMin - 1 + h * unit(rng)};
  };
  const double offsets[] = {0, 1e-9, 1e-4, 9.9e-4, 1e-3, 1.1e-3, 1.3e-3, 3e-3, 4.1e-3, 0.01, 0.5};
  for (size_t k = 0; k < corners.size(); ++k) {
    const Point2D& a = corners[k];
    const Point2D& b = corners[(k + 1) % corners.size()];
    probes.push_back(a);
    Point2D d = Subtract2D(b, a);
    double len = std::hypot(d.x, d.y);
    Point2D normal = len > 0 ? Point2D{-d.y / len, d.x / len} : Point2D{0, 1};
    for (double off : offsets) {
      double t = unit(rng);
      Point2D on{a.x + t * d.x, a.y + t * d.y};
      probes.push_back({on.x + off * normal.x, on.y + off * normal.y});
      probes.push_back({on.x - off * normal.x, on.y - off * normal.y});
      probes.push_back({a.x + off, a.y + off * (unit(rng) - 0.5)});
    }
    // On the corner's row, where a side test meets the corner itself.
    Point2D row = anywhere();
    probes.push_back({row.x, a.y});
  }
  for (int k = 0; k < 200; ++k)
    probes.push_back(anywhere());
  return probes;
}

// Corners of a star round (50, 50) with random radii; `wild`: at random angles, so that the
// outline crosses itself; `grid`: on whole millimetres, so that rows and corners coincide.
std::vector<Point2D> StarCorners(std::mt19937& rng, size_t n, bool wild, bool grid) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Point2D> corners;
  const double turn = 8 * std::atan(1.0);
  for (size_t k = 0; k < n; ++k) {
    double angle = wild ? turn * unit(rng) : turn * (static_cast<double>(k) + unit(rng) * 0.8) / n;
    double r = 5 + 45 * unit(rng);
    Point2D p{50 + r * std::cos(angle), 50 + r * std::sin(angle)};
    if (grid) p = {std::round(p.x), std::round(p.y)};
    corners.push_back(p);
  }
  return corners;
}

struct Mismatches {
  int count = 0;
  std::ostringstream first;
  void Check(const OutlineIndex& index, const Curve* list, const Point2D& p,
             const std::string& what) {
    bool expected = NewInsidePanel(list, p);
    if (InsideOutline(index, list, p) == expected) return;
    if (++count <= 5)
      first << what << ": (" << p.x << ", " << p.y << ") should be "
            << (expected ? "inside" : "outside") << "\n";
  }
};

TEST(InsideOutline, AnswersAsTheAngleSumsOnRandomOutlines) {
  std::mt19937 rng(20261217);
  Mismatches wrong;
  std::vector<uint32_t> scratch;
  int usable = 0;
  // How the last point stands to the first: on it, a hair off it, within the tracer's
  // tolerance, or far off (an outline that does not close).
  const double gaps[] = {0, 1e-10, 1e-4, 0.05, 3, 30};
  for (int round = 0; round < 240; ++round) {
    size_t n = std::uniform_int_distribution<size_t>(3, 60)(rng);
    bool wild = round % 3 == 1, grid = round % 4 == 2, shared = round % 2 == 0;
    std::vector<Point2D> corners = StarCorners(rng, n, wild, grid);
    double gap = gaps[round % 6];
    if (gap == 0)
      corners.push_back(corners[0]);
    else
      corners.push_back({corners[0].x + gap, corners[0].y + gap / 2});
    Curve* list = OutlineOf(corners, shared, rng);
    OutlineIndex index;
    separation::IndexOutline(list, index, scratch);
    usable += index.usable ? 1 : 0;
    std::string what = "outline " + std::to_string(round);
    for (const Point2D& p : ProbesOf(corners, rng))
      wrong.Check(index, list, p, what);
    KillCurveList(list);
  }
  EXPECT_EQ(usable, 240);
  EXPECT_EQ(wrong.count, 0) << wrong.first.str();
}

// Outlines the laid-out test does not take on (points not a number, infinite or far out)
// and probes far out answer as the angle sums too.
TEST(InsideOutline, FarAndBrokenOutlinesAnswerAsTheAngleSums) {
  std::mt19937 rng(7);
  Mismatches wrong;
  std::vector<uint32_t> scratch;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Point2D odd[] = {{nan, 10}, {10, nan}, {inf, 0}, {-inf, 5}, {3e7, 40}, {1e300, 1e300}};
  for (size_t k = 0; k < std::size(odd); ++k) {
    std::vector<Point2D> corners = StarCorners(rng, 12, false, false);
    corners[5] = odd[k];
    corners.push_back(corners[0]);
    Curve* list = OutlineOf(corners, true, rng);
    OutlineIndex index;
    separation::IndexOutline(list, index, scratch);
    EXPECT_FALSE(index.usable) << k;
    for (const Point2D& p : ProbesOf(corners, rng))
      wrong.Check(index, list, p, "odd corner " + std::to_string(k));
    KillCurveList(list);
  }
  std::vector<Point2D> corners = StarCorners(rng, 20, false, false);
  corners.push_back(corners[0]);
  Curve* list = OutlineOf(corners, false, rng);
  OutlineIndex index;
  separation::IndexOutline(list, index, scratch);
  EXPECT_TRUE(index.usable);
  for (const Point2D& p : {Point2D{nan, 50}, Point2D{50, inf}, Point2D{2e6, 50}, Point2D{50, -1e9}})
    wrong.Check(index, list, p, "far probe");
  KillCurveList(list);
  EXPECT_EQ(wrong.count, 0) << wrong.first.str();
}

} // namespace
