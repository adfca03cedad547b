#pragma once
// The no-fit-polygon experiment of the developer menu. The NFP of a fixed polygon A and a
// moving polygon B is the path of B's reference point as B slides round A touching it. It is
// built from slope diagrams: the edges of A and of B turned half a turn are merged in the
// order of their directions, a non-convex B being split into sections that turn one way,
// and the outer contour of the resulting edge pieces is traced keeping to the right.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"

// A panel's leading outline as points, shifted so that its lowest point (the first of equal
// ones) is the origin; reversed when asked. Empty, with the message, for an outline of
// other curves than lines and splines.
std::vector<Point2D> GetEnvelopeArray(const Panel2D* panel, bool reverse);

// One polygon edge.
struct SlopeRecord {
  uint8_t owner = 0;     // 1 the fixed polygon, 0 the moving one
  bool turning = false;  // the turn direction changes at this edge
  bool turnLeft = false; // the turn to the next edge is >= 0
  double angle = 0;      // direction, degrees 0 to 360
  double turn = 0;       // to the next edge, degrees -180 to 180
  int32_t seq = 0;       // 1-based
  int32_t count1 = 0, count2 = 0;
  double dx = 0, dy = 0;
  Point2D start{};
};

// The edges of a polygon (closing point optional). The moving polygon's points are negated
// and its list starts at the edge whose start is lowest. Edges shorter than 0.1 are left
// out and consecutive edges of one direction become one. An exact reversal counts as a
// left turn unless `reversalRight`: the container's splices reverse round free slivers.
std::vector<SlopeRecord> GetSlopes(std::vector<Point2D> points, int owner, bool& convex,
                                   bool reversalRight = false);

// A run of the moving polygon's edges that all turn the same way.
struct NFPSection {
  int32_t first = 0, last = 0; // sequence numbers, last may wrap round past the end
  bool convex = false;         // turns left
};
std::vector<NFPSection> GetSections(const std::vector<SlopeRecord>& slopes);

// A and B's slopes in one list sorted by direction.
std::vector<SlopeRecord> MergeSlopes(const std::vector<SlopeRecord>& a,
                                     const std::vector<SlopeRecord>& b);

// One step of an NFP's edge sequence: an edge of A, or of B walked forwards (seq > 0) or
// backwards (seq < 0).
struct NFPEdge {
  uint8_t owner = 0;
  int32_t seq = 0;
  double dx = 0, dy = 0;
};
// The walk round the merged list for a convex B; empty when it overflowed or an edge of B
// was not used consistently (each failure counted).
std::vector<NFPEdge> GetGhosh(const std::vector<SlopeRecord>& merged, bool inner);

struct NFPSegment {
  Point2D a, b;
  bool runStart = false;
  RealRect box{};
  int32_t mark1 = 0, mark2 = 0;
  int32_t side = 0;
};
// The segments of one section of a non-convex B (`positive`: the section turns left), with
// the consistency messages of a section whose ends or turns do not fit B's slopes.
void GetNFPSectionSegments(const std::vector<SlopeRecord>& merged, const NFPSection& section,
                           std::vector<NFPSegment>& out, int32_t side, bool positive);
// The segments of an edge sequence from `start`; a backward edge of B only moves the point.
void AddSegmentToNFP(const std::vector<NFPEdge>& edges, Point2D start,
                     std::vector<NFPSegment>& segments, int32_t side = 0);

// The NFP segments of a fixed and a moving outline. Outer case: both are taken
// anticlockwise. Inner case: the fixed polygon is a container, taken clockwise.
std::vector<NFPSegment> NFPSegments(std::vector<Point2D> fixed, std::vector<Point2D> moving,
                                    bool inner = false);

struct OuterNFP {
  std::vector<Point2D> contour;
  Point2D reference; // the contour point of smallest x; 1e10 when the trace failed
  bool closed = false;
};
// Outer case: the outer contour of the segments, traced from the lowest start point keeping
// to the right-most turn at every crossing; closed when it comes back within 0.01 of its
// start. Inner case: from the piece of the container's floor at `x`, until the trace passes
// back to the right of `x`.
OuterNFP GetOuterNFP(std::vector<NFPSegment> segments, bool inner = false, double x = 0);

// What went wrong in the experiment so far.
struct NFPCounters {
  int32_t noStart = 0;   // traces without a start
  int32_t tooLong = 0;   // traces that did not end within their steps
  int32_t wrongSide = 0; // inner traces that ended left of their start
  int32_t ghoshOverflow = 0;
  int32_t ghoshEven = 0; // an edge of B used an even number of times
  int32_t ghoshSum = 0;  // inner case: signed uses of an edge of B not -1
  int32_t built = 0;     // NFPs built
  int32_t Failures() const {
    return noStart + tooLong + wrongSide + ghoshOverflow + ghoshEven + ghoshSum;
  }
  std::string Text() const;
};
extern NFPCounters NFPCount;

// "nfp outer" on one pair: the segments and the traced contour drawn into the edited panel.
OuterNFP ShowPairNFP(const Panel2D* fixed, const Panel2D* moving);

// The container of the strip, clockwise and closed.
std::vector<Point2D> NFPStrip();
// Where the piece (anticlockwise, lowest point at the origin) goes in the container: the
// point of smallest x of the inner trace. False when a failure was counted or the trace
// was too short.
bool PlacePieceByNFP(const std::vector<Point2D>& container, const std::vector<Point2D>& piece,
                     Point2D& position);
// The container with the placed piece's boundary spliced in at their touching point.
std::vector<Point2D> GetNewSlopeA(const std::vector<Point2D>& container,
                                  const std::vector<Point2D>& placed);

// The length of the strip the pieces take, placed in the order's angles (5 degrees a digit,
// half a turn where the flip digit is 1), drawn into the edited panel; 1e9 when a placement
// failed (`failed` then set). The piece is the panel after the edited one.
double EvaluateNFPOrder(const std::string& order, const std::string& flip, bool& failed,
                        std::vector<std::vector<Point2D>>* placed = nullptr);

struct NFPSearchResult {
  double first = 0; // the starting order's length
  double best = 1e12;
  std::string bestOrder, bestFlip;
  bool failed = false;
};
// The random search of "nfp inner" over `iterations` swaps, from the random seed 0.
NFPSearchResult NFPRandomSearch(int iterations);

namespace fit {
void nfpouter1Click();
// Returns the search's result for the window's captions.
NFPSearchResult nfp1Click();
} // namespace fit
