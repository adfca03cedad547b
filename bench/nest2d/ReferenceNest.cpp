// Built as C++17 with the library's std threading, the Clipper geometry backend and the
// nlopt optimizers: without a threading macro the library's parallel loop has an empty body,
// no fit polygon is ever made and every nest throws "Error while merging geometries!".
#include "ReferenceNest.h"

#include <time.h>

#include <libnest2d/libnest2d.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace reference_nest {
namespace {

// Clipper works on integers: a millimetre is a million of them.
constexpr double Unit = 1e6;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The convex hull of an outline (Andrew's monotone chain), counter-clockwise.
Piece ConvexHull(const Piece& p) {
  std::vector<std::pair<double, double>> pts;
  for (size_t i = 0; i < p.xs.size(); ++i)
    pts.emplace_back(p.xs[i], p.ys[i]);
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return p;
  auto cross = [](const auto& o, const auto& a, const auto& b) {
    return (a.first - o.first) * (b.second - o.second) -
           (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<double, double>> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0)
      --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0)
      --k;
    h[k++] = pts[i - 1];
  }
  Piece hull;
  hull.demand = p.demand;
  for (size_t i = 0; i + 1 < k; ++i) {
    hull.xs.push_back(h[i].first);
    hull.ys.push_back(h[i].second);
  }
  return hull;
}

// The library wants closed, clockwise outlines (y up).
libnest2d::Item MakeItem(const Piece& piece, bool convexHulls) {
  const Piece p = convexHulls ? ConvexHull(piece) : piece;
  const size_t n = p.xs.size();
  double area2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    area2 += p.xs[i] * p.ys[j] - p.xs[j] * p.ys[i];
  }
  ClipperLib::Path path;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = area2 > 0 ? n - 1 - k : k;
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.xs[i] * Unit)),
                    static_cast<ClipperLib::cInt>(std::llround(p.ys[i] * Unit))});
  }
  path.push_back(path.front());
  return libnest2d::Item(path);
}

// One strip length: the used length when every piece went into the first bin, else -1.
double TryLength(const std::vector<libnest2d::Item>& shapes, double length, double width,
                 double gap, bool allow180, libnest2d::NfpPlacer::Config::Alignment align,
                 std::vector<Piece>& placed) {
  std::vector<libnest2d::Item> items = shapes;
  const auto w = static_cast<ClipperLib::cInt>(std::floor(width * Unit));
  const auto l = static_cast<ClipperLib::cInt>(std::floor(length * Unit));
  libnest2d::Box bin({0, 0}, {l, w});
  libnest2d::NestConfig<libnest2d::NfpPlacer, libnest2d::FirstFitSelection> cfg;
  cfg.placer_config.rotations = allow180 ? std::vector<libnest2d::Radians>{0.0, libnest2d::Pi}
                                         : std::vector<libnest2d::Radians>{0.0};
  cfg.placer_config.alignment = align;
  cfg.placer_config.starting_point = align;
  // One thread, as the benchmark gives ours: the same time is then the same work.
  cfg.placer_config.parallel = false;
  const size_t bins = libnest2d::nest(items, bin, static_cast<libnest2d::Coord>(gap * Unit), cfg);
  if (bins != 1) return -1;
  ClipperLib::cInt lo = 0, hi = 0;
  bool first = true;
  for (const libnest2d::Item& it : items) {
    if (it.binId() != 0) return -1;
    const auto box = it.boundingBox();
    if (first || box.minCorner().X < lo) lo = box.minCorner().X;
    if (first || box.maxCorner().X > hi) hi = box.maxCorner().X;
    // A piece off the strip does not count as held.
    if (box.minCorner().Y < 0 || box.maxCorner().Y > w) return -1;
    first = false;
  }
  placed.clear();
  for (const libnest2d::Item& it : items) {
    Piece p;
    const ClipperLib::Path& path = it.transformedShape().Contour;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      p.xs.push_back(static_cast<double>(path[i].X - lo) / Unit);
      p.ys.push_back(static_cast<double>(path[i].Y) / Unit);
    }
    placed.push_back(p);
  }
  return static_cast<double>(hi - lo) / Unit;
}

} // namespace

Result StripNest(const std::vector<Piece>& pieces, double width, double gap, bool allow180,
                 bool convexHulls, int maxRuns, double tolerance) {
  Result r;
  std::vector<libnest2d::Item> shapes;
  double area = 0, row = 0;
  for (const Piece& p : pieces) {
    const size_t n = p.xs.size();
    double a2 = 0;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      a2 += p.xs[i] * p.ys[j] - p.xs[j] * p.ys[i];
    }
    const auto [minX, maxX] = std::minmax_element(p.xs.begin(), p.xs.end());
    for (int d = 0; d < p.demand; ++d) {
      shapes.push_back(MakeItem(p, convexHulls));
      area += std::abs(a2) / 2;
      row += *maxX - *minX + 2 * gap;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const double cpu0 = ProcessCpuSeconds();
  // Each of its two ways to start and gather the pile (the bottom left corner, the middle),
  // the better one taken.
  using Alignment = libnest2d::NfpPlacer::Config::Alignment;
  try {
    for (Alignment align : {Alignment::BOTTOM_LEFT, Alignment::CENTER}) {
      // Every piece in one row always fits; no strip is shorter than the pieces' area.
      double lo = area / width, hi = row + 1;
      bool held = false;
      for (int run = 0; run < maxRuns && hi - lo > tolerance * lo; ++run) {
        const double length = held ? (lo + hi) / 2 : hi;
        std::vector<Piece> placed;
        const double used = TryLength(shapes, length, width, gap, allow180, align, placed);
        ++r.runs;
        if (used > 0) {
          held = true;
          hi = std::min(length, used);
          if (!r.ok || used < r.length) {
            r.length = used;
            r.placed = std::move(placed);
          }
          r.ok = true;
        } else {
          lo = length;
        }
      }
    }
  } catch (const std::exception& e) {
    r.ok = false;
    r.error = e.what();
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpuSeconds = ProcessCpuSeconds() - cpu0;
  return r;
}

} // namespace reference_nest
