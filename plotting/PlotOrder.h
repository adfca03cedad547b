#pragma once
// The sender's two searches over a whole plot list, kept fast on frames of tens of
// thousands of runs: the nearest-next choice of the next run and the comparison of every
// straight cut with every later one. Both give exactly what the plain walks of PlotList.cpp
// give (FindClosestMoveID, EliminateDoubleCuttingLiteral), which stay as their reference.
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "plotting/PlotList.h"

// The squared distance the nearest-next order compares, in one place so that the plain walk
// and the index round alike.
inline double PlotDistanceSq(const Point2D& q, const Point2D& p) {
  double dx = q.x - p.x, dy = q.y - p.y;
  return dx * dx + dy * dy;
}

// The candidates of one send of the current list (each run's start forward, each run's end
// reversed) in a tree of boxes; an item that has been sent drops out the first time a
// search meets it. Its tables come from the arena of the send.
class NearestRunIndex {
public:
  explicit NearestRunIndex(std::pmr::memory_resource* arena);
  // False when the list has a shape the index does not follow (a drawing item at its head
  // or straight after a circle): the caller then walks the list for every run.
  bool Build(PlotItem* list);
  // What FindClosestMoveID(p) returns, with the same run reversed when it wins reversed.
  PlotItem* FindClosest(const Point2D& p);

private:
  struct Candidate {
    Point2D at;
    double radius; // a circle's stored radius, 0 otherwise
    PlotItem* item;
    int32_t key; // list order: a run's start before the end of the run that precedes it
    int32_t runStart, runEnd; // positions, for a reversed candidate
    uint8_t reversed;
    uint8_t active;
  };
  struct Node {
    double x0, y0, x1, y1;
    double rMin, rMax;
    int32_t begin, end; // range of `slots`
    int32_t left, right, parent;
    int32_t minKey; // least key among its active candidates
    int32_t active;
  };
  int32_t BuildNode(int32_t begin, int32_t end, int32_t parent);
  bool StillCandidate(const Candidate& c) const;
  void Deactivate(int32_t slot);
  double LowerBound(const Node& n, const Point2D& p) const;

  std::pmr::vector<PlotItem*> order_; // the list by position
  std::pmr::vector<Candidate> candidates_;
  std::pmr::vector<int32_t> slots_; // candidate indices in tree order
  std::pmr::vector<int32_t> leafOfSlot_;
  std::pmr::vector<Node> nodes_;
  bool fallBack_ = false;
};

// Turns the straight cuts that lie over earlier ones into moves, as the plain walk does,
// comparing each cut only with the cuts on its own line.
void EliminateDoubleCuttingIndexed(PlotItem* list);

// A new item at `at` between item and item->next: the part over the earlier cut (from
// item to `at` when firstPartCovered) travels, the rest stays a line.
void SplitPlotLine(PlotItem* item, const Point2D& at, bool firstPartCovered);
