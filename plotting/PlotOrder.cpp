#include "plotting/PlotOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "core/PrefPlot.h"
#include "plotting/Korvid.h"

namespace {

bool IsDrawing(const PlotItem* p) {
  return p->kind == PlotKindLine || p->kind == PlotKindArc || p->kind == PlotKindBlock;
}

bool IsRunStart(const PlotItem* p) {
  return p->kind == PlotKindMove || p->kind == PlotKindCircle;
}

constexpr int32_t LeafSize = 8;

} // namespace

NearestRunIndex::NearestRunIndex(std::pmr::memory_resource* arena)
    : order_(arena), candidates_(arena), slots_(arena), leafOfSlot_(arena), nodes_(arena) {}

bool NearestRunIndex::Build(PlotItem* list) {
  order_.clear();
  candidates_.clear();
  nodes_.clear();
  fallBack_ = false;
  for (PlotItem* p = list; p; p = p->next)
    order_.push_back(p);
  const int32_t n = static_cast<int32_t>(order_.size());
  if (n == 0) return true;
  // A run without a starting move (at the head, or after a circle) makes the reversal walk
  // back past other runs; such lists are left to the plain walk.
  if (IsDrawing(order_[0])) return false;
  for (int32_t i = 0; i + 1 < n; ++i)
    if (order_[i]->kind == PlotKindCircle && IsDrawing(order_[i + 1])) return false;
  int32_t runStart = 0;
  for (int32_t i = 0; i < n; ++i) {
    PlotItem* item = order_[i];
    if (IsRunStart(item)) {
      runStart = i;
      bool circle = item->kind == PlotKindCircle;
      candidates_.push_back({circle ? item->centre : item->target, circle ? item->target.x : 0,
                             item, 2 * i, i, i, 0, 1});
    }
    if (IsDrawing(item) && (i + 1 == n || IsRunStart(order_[i + 1])))
      candidates_.push_back({item->target, 0, item, 2 * (i + 1) + 1, runStart, i, 1, 1});
  }
  const int32_t m = static_cast<int32_t>(candidates_.size());
  slots_.resize(m);
  leafOfSlot_.resize(m);
  for (int32_t i = 0; i < m; ++i)
    slots_[i] = i;
  nodes_.reserve(static_cast<size_t>(2 * (m / LeafSize + 1)));
  if (m > 0) BuildNode(0, m, -1);
  return true;
}

int32_t NearestRunIndex::BuildNode(int32_t begin, int32_t end, int32_t parent) {
  Node node{};
  node.x0 = node.y0 = 1e300;
  node.x1 = node.y1 = -1e300;
  node.rMin = 1e300;
  node.rMax = -1e300;
  node.minKey = INT_MAX;
  for (int32_t s = begin; s < end; ++s) {
    const Candidate& c = candidates_[slots_[s]];
    node.x0 = std::min(node.x0, c.at.x);
    node.x1 = std::max(node.x1, c.at.x);
    node.y0 = std::min(node.y0, c.at.y);
    node.y1 = std::max(node.y1, c.at.y);
    node.rMin = std::min(node.rMin, c.radius);
    node.rMax = std::max(node.rMax, c.radius);
    node.minKey = std::min(node.minKey, c.key);
  }
  node.begin = begin;
  node.end = end;
  node.left = node.right = -1;
  node.parent = parent;
  node.active = end - begin;
  const int32_t index = static_cast<int32_t>(nodes_.size());
  nodes_.push_back(node);
  if (end - begin <= LeafSize) {
    for (int32_t s = begin; s < end; ++s)
      leafOfSlot_[s] = index;
    return index;
  }
  const bool alongX = node.x1 - node.x0 >= node.y1 - node.y0;
  const int32_t mid = begin + (end - begin) / 2;
  std::nth_element(slots_.begin() + begin, slots_.begin() + mid, slots_.begin() + end,
                   [&](int32_t a, int32_t b) {
                     return alongX ? candidates_[a].at.x < candidates_[b].at.x
                                   : candidates_[a].at.y < candidates_[b].at.y;
                   });
  const int32_t left = BuildNode(begin, mid, index);
  const int32_t right = BuildNode(mid, end, index);
  nodes_[index].left = left;
  nodes_[index].right = right;
  return index;
}

bool NearestRunIndex::StillCandidate(const Candidate& c) const {
  const PlotItem* item = c.item;
  if (!item->enabled) return false;
  if (!c.reversed) return IsRunStart(item) && item->directionRule != 1;
  return IsDrawing(item) && (item->directionRule == 1 || item->directionRule == 2) &&
         (!item->next || IsRunStart(item->next));
}

void NearestRunIndex::Deactivate(int32_t slot) {
  candidates_[slots_[slot]].active = 0;
  int32_t node = leafOfSlot_[slot];
  {
    Node& leaf = nodes_[node];
    leaf.active -= 1;
    leaf.minKey = INT_MAX;
    for (int32_t s = leaf.begin; s < leaf.end; ++s) {
      const Candidate& c = candidates_[slots_[s]];
      if (c.active) leaf.minKey = std::min(leaf.minKey, c.key);
    }
  }
  for (int32_t up = nodes_[node].parent; up >= 0; up = nodes_[up].parent) {
    Node& n = nodes_[up];
    n.active -= 1;
    n.minKey = std::min(nodes_[n.left].minKey, nodes_[n.right].minKey);
  }
}

// No candidate of the node lies nearer by the measure of FindClosestMoveID: |squared
// distance - radius|, the radius 0 for all but circles. Rounding is monotonic, so the bound
// computed from the box never exceeds a candidate's own figure.
double NearestRunIndex::LowerBound(const Node& n, const Point2D& p) const {
  Point2D nearest{std::clamp(p.x, n.x0, n.x1), std::clamp(p.y, n.y0, n.y1)};
  Point2D farthest{std::fabs(n.x0 - p.x) > std::fabs(n.x1 - p.x) ? n.x0 : n.x1,
                   std::fabs(n.y0 - p.y) > std::fabs(n.y1 - p.y) ? n.y0 : n.y1};
  double lo = PlotDistanceSq(nearest, p);
  double hi = PlotDistanceSq(farthest, p);
  return std::max({0.0, lo - n.rMax, n.rMin - hi});
}

PlotItem* NearestRunIndex::FindClosest(const Point2D& p) {
  if (fallBack_ || !OptimisePlotting.get()) return FindClosestMoveID(p);
  if (nodes_.empty()) return nullptr;
  // The plain walk keeps the first of the nearest candidates, however far: the least
  // (distance, list order).
  double best = std::numeric_limits<double>::infinity();
  int32_t bestKey = -1;
  int32_t bestCandidate = -1;
  int32_t stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const int32_t ni = stack[--top];
    const Node& node = nodes_[ni];
    if (node.active == 0) continue;
    double lb = LowerBound(node, p);
    if (lb > best || (lb == best && (bestKey < 0 || node.minKey >= bestKey))) continue;
    if (node.left < 0) {
      for (int32_t s = node.begin; s < node.end; ++s) {
        Candidate& c = candidates_[slots_[s]];
        if (!c.active) continue;
        if (!StillCandidate(c)) {
          Deactivate(s);
          continue;
        }
        const PlotItem* item = c.item;
        double d = !c.reversed && item->kind == PlotKindCircle
                       ? std::fabs(PlotDistanceSq(item->centre, p) - item->target.x)
                       : PlotDistanceSq(item->target, p);
        if (d < best || (d == best && bestKey >= 0 && c.key < bestKey)) {
          best = d;
          bestKey = c.key;
          bestCandidate = slots_[s];
        }
      }
      continue;
    }
    double ll = LowerBound(nodes_[node.left], p), lr = LowerBound(nodes_[node.right], p);
    // The nearer child is searched first.
    if (ll <= lr) {
      stack[top++] = node.right;
      stack[top++] = node.left;
    } else {
      stack[top++] = node.left;
      stack[top++] = node.right;
    }
  }
  if (bestCandidate < 0) return nullptr;
  Candidate& won = candidates_[bestCandidate];
  PlotItem* winner = won.item;
  if (won.reversed) {
    const int32_t s = won.runStart, t = won.runEnd;
    PlotItem* before = s > 0 ? order_[s - 1] : nullptr;
    if (order_[s]->kind != PlotKindMove || order_[t] != winner ||
        (before && before->next != order_[s])) {
      // Not the shape the index was built for: from here on the list is walked.
      fallBack_ = true;
      SwapListDirection(winner);
    } else {
      SwapRunDirection(order_.data() + s, t - s + 1, before);
      winner = order_[s];
    }
  }
  if (!IsRunStart(winner)) PlotMessage("2 in FindClosestMoveID");
  return winner;
}

// ---- Double cutting.

void SplitPlotLine(PlotItem* item, const Point2D& at, bool firstPartCovered) {
  PlotItem* next = item->next;
  PlotItem* mid = NewPlotItem(firstPartCovered ? PlotKindMove : PlotKindLine, at, at);
  if (!mid) return;
  mid->speedFactor = next->speedFactor;
  mid->directionRule = next->directionRule;
  mid->next = next;
  item->next = mid;
  if (!firstPartCovered) next->kind = PlotKindMove;
}

namespace {

// A line item with the segment that ends at it: from the last move or line before it.
struct CutSegment {
  PlotItem* item;
  PlotItem* prev; // the item before it in the list
  Point2D from;
  int32_t pos;
  int32_t next; // the next segment of its line in list order, -1 at the end
};

int AxisOf(const Point2D& a, const Point2D& b) {
  if (std::fabs(b.x - a.x) < 0.01 && std::fabs(b.y - a.y) >= 0.01) return 1;
  if (std::fabs(b.y - a.y) < 0.01 && std::fabs(b.x - a.x) >= 0.01) return 0;
  return -1;
}

// The plain walk over the segments of one line (those of one axis lying within a few tenths
// of each other across it): cuts on other lines can neither match these nor be changed by
// them, so the walk over the whole list does exactly this here and nothing more.
void EliminateOnLine(std::pmr::vector<CutSegment>& segs, int32_t head, int axis) {
  const double eps = 1e-9;
  auto along = [axis](const Point2D& p) { return axis ? p.y : p.x; };
  auto across = [axis](const Point2D& p) { return axis ? p.x : p.y; };
  for (int32_t si = head; si >= 0; si = segs[si].next) {
    PlotItem* s = segs[si].item;
    if (s->kind != PlotKindLine) continue;
    Point2D a = segs[si].from, b = s->target;
    if (AxisOf(a, b) != axis) continue;
    double lo = std::min(along(a), along(b)), hi = std::max(along(a), along(b));
    double line = across(a);
    PlotItem* skipAfter = nullptr;
    for (int32_t ti = segs[si].next, pti = si; ti >= 0; pti = ti, ti = segs[ti].next) {
      PlotItem* n = segs[ti].item;
      PlotItem* t = segs[ti].prev;
      // The walk compares pairs from the item after S on, and skips the pair after a failed
      // split.
      if (!t || t == s) continue;
      if (t == skipAfter) {
        skipAfter = nullptr;
        continue;
      }
      if ((t->kind != PlotKindMove && t->kind != PlotKindLine) || n->kind != PlotKindLine) continue;
      if (std::fabs(across(t->target) - line) > 0.1) continue;
      if (std::fabs(across(n->target) - across(t->target)) >= 0.01) continue;
      double ta = along(t->target), tb = along(n->target);
      if (std::fabs(tb - ta) <= 1) continue;
      double tlo = std::min(ta, tb), thi = std::max(ta, tb);
      if (tlo >= lo - eps && thi <= hi + eps) {
        n->kind = PlotKindMove;
      } else if (tlo <= lo + eps && thi >= hi - eps) {
        s->kind = PlotKindMove;
        break;
      } else if (tlo < hi && thi > lo) {
        double e = (lo > tlo && lo < thi) ? lo : hi;
        Point2D at = t->target;
        if (axis)
          at.y = e;
        else
          at.x = e;
        bool startOver = ta >= lo && ta <= hi;
        SplitPlotLine(t, at, startOver);
        PlotItem* mid = t->next;
        if (mid == n) {
          skipAfter = n;
          continue;
        }
        // The new item is a segment of this line too: it goes in before T's end, which now
        // follows it.
        CutSegment inserted{mid, t, t->target, segs[ti].pos, ti};
        segs.push_back(inserted);
        segs[pti].next = static_cast<int32_t>(segs.size()) - 1;
        segs[ti].prev = mid;
        segs[ti].from = mid->target;
      }
    }
  }
}

} // namespace

void EliminateDoubleCuttingIndexed(PlotItem* list) {
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::vector<CutSegment> segs(&arena);
  std::pmr::vector<int32_t> byAxis[2] = {std::pmr::vector<int32_t>(&arena),
                                         std::pmr::vector<int32_t>(&arena)};
  Point2D last{0, -100};
  PlotItem* prev = nullptr;
  int32_t pos = 0;
  for (PlotItem* p = list; p; prev = p, p = p->next, ++pos) {
    if (p->kind == PlotKindLine) {
      int axis = AxisOf(last, p->target);
      if (axis >= 0) {
        segs.push_back({p, prev, last, pos, -1});
        byAxis[axis].push_back(static_cast<int32_t>(segs.size()) - 1);
      }
      last = p->target;
    } else if (p->kind == PlotKindMove) {
      last = p->target;
    }
  }
  for (int axis = 0; axis < 2; ++axis) {
    std::pmr::vector<int32_t>& ids = byAxis[axis];
    auto across = [&](int32_t i) { return axis ? segs[i].from.x : segs[i].from.y; };
    auto acrossEnd = [&](int32_t i) {
      return axis ? segs[i].item->target.x : segs[i].item->target.y;
    };
    std::sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) { return across(a) < across(b); });
    size_t first = 0;
    while (first < ids.size()) {
      // One line: segments whose across ranges lie within 0.2 mm of the next (a match needs
      // 0.1 mm between a cut's line and the other's start, 0.01 mm along each).
      double reach = std::max(across(ids[first]), acrossEnd(ids[first]));
      size_t end = first + 1;
      while (end < ids.size() && std::min(across(ids[end]), acrossEnd(ids[end])) <= reach + 0.2) {
        reach = std::max({reach, across(ids[end]), acrossEnd(ids[end])});
        ++end;
      }
      std::sort(ids.begin() + first, ids.begin() + end,
                [&](int32_t a, int32_t b) { return segs[a].pos < segs[b].pos; });
      for (size_t k = first; k + 1 < end; ++k)
        segs[ids[k]].next = ids[k + 1];
      segs[ids[end - 1]].next = -1;
      EliminateOnLine(segs, ids[first], axis);
      first = end;
    }
  }
}
