#pragma once
// The reference nesting library of the automatic nesting benchmark (Debian's libnest2d, NFP
// placement and first-fit selection), behind an interface of plain vectors so that the
// benchmark itself is compiled without its headers: they need C++17 and the build macros
// given in ReferenceNest.cpp.
#include <string>
#include <vector>

namespace reference_nest {

struct Piece {
  std::vector<double> xs, ys; // the outline, not closed, either winding
  int demand = 1;
};

struct Result {
  bool ok = false;
  std::string error;  // what the library threw, when it did
  double length = 0;  // the used length of the best strip that held every piece
  double seconds = 0; // the wall time of all its runs
  double cpuSeconds = 0;
  int runs = 0; // strip lengths tried, both ways
  // The pieces as placed on the best strip, moved to start at x 0, for the caller's check.
  std::vector<Piece> placed;
};

// Nests the pieces on a strip `width` high (y) with `gap` between pieces, turned by 0 or also
// 180 degrees, by bisection on the strip length: each length tried is one bin of the
// library's, and a length holds the pieces when they all go into its first bin. Stops when
// the bracket is narrower than `tolerance` of its lower end or after `maxRuns` lengths; this
// for the pile gathered at the bottom left corner and again for it gathered in the middle,
// the shorter nest of the two kept.
// The library's fit polygons are right for convex outlines only (it takes every outline as
// convex, and nests other ones overlapping); `convexHulls` gives it each piece's hull, and
// `placed` then holds the hulls.
Result StripNest(const std::vector<Piece>& pieces, double width, double gap, bool allow180,
                 bool convexHulls, int maxRuns, double tolerance);

} // namespace reference_nest
