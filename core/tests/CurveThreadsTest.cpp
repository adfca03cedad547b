#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Parallel.h"

namespace {

// What one curve's round of making, converting, copying and freeing left: every number and
// every shared layer node, in the order they were met.
struct Outcome {
  std::vector<double> numbers;
  std::vector<const LayerIndexNode*> shared;
  bool operator==(const Outcome&) const = default;
};

void Note(Outcome& out, const Curve* c) {
  out.numbers.push_back(c->curveType);
  out.numbers.push_back(c->startPoint.x);
  out.numbers.push_back(c->startPoint.y);
  out.numbers.push_back(c->endPoint.x);
  out.numbers.push_back(c->endPoint.y);
  if (const PointArrayHeader* a = CurvePoints(c)) {
    out.numbers.push_back(a->count);
    for (int32_t i = 0; i < a->count; ++i) {
      out.numbers.push_back(a->points[i].x);
      out.numbers.push_back(a->points[i].y);
    }
  }
  for (const LayerIndexNode* n = c->firstDxfLayer; n; n = n->next) {
    out.numbers.push_back(n->index);
    if (n->shared) out.shared.push_back(n);
  }
}

Curve* MadeCurve(std::size_t i) {
  int32_t n = 3 + static_cast<int32_t>(i % 40);
  uint8_t type = i % 3 == 0 ? SplineCurveType : i % 3 == 1 ? LineCurveType : BSplineCurveType;
  Curve* c = newCurvePtr(type, 0, PenPlot, 1, n, 1, 0, 0, nullptr);
  PointArrayHeader& a = *CurvePoints(c);
  for (int32_t k = 0; k < n; ++k) {
    double x = static_cast<double>(k) / (n - 1);
    // Every fifth point nearly on its neighbour, for the close-point removal.
    if (k % 5 == 4 && k + 1 < n) x -= 0.004 / (n - 1);
    AddPtToLineCurve(a, {x, std::sin(0.37 * static_cast<double>(i + k)) * 0.2}, true);
  }
  c->startPoint = {static_cast<double>(i % 97), static_cast<double>(i % 13)};
  c->endPoint = {c->startPoint.x + 50 + static_cast<double>(i % 7), c->startPoint.y - 20};
  if (type == LineCurveType) {
    c->setAltCurve(newCurvePtr(SplineCurveType, 0, PenPlot, 1, 3, 0, 0, 0, nullptr));
    for (Point2D p : {Point2D{0, 0}, Point2D{0.5, 0.1}, Point2D{1, 0}})
      AddPtToLineCurve(c->altCurve()->spline, p, true);
  }
  LayerIndexNode* tail = SharedLayerIndexNode(static_cast<int32_t>(i % 5), nullptr);
  c->firstDxfLayer = new LayerIndexNode{static_cast<int32_t>(100 + i % 3),
                                        SharedLayerIndexNode(static_cast<int32_t>(i % 11), tail)};
  return c;
}

Outcome RoundOf(std::size_t i) {
  Outcome out;
  Curve* c = MadeCurve(i);
  Curve* copy = DuplicateCurve(c);
  Point2D start, end, normal;
  GetCurveEnds(copy, start, end, normal);
  if (copy->curveType == SplineCurveType) FitSpline(copy->spline);
  Curve* line = createLineCurve(copy, 0, false);
  line->firstDxfLayer = CopyLayerIndexList(copy->firstDxfLayer);
  LocalToGlobalArray(line, start, end, normal);
  ReversePointOrder(line, false);
  Note(out, line);
  GlobalToLocalArray(line);
  PointArrayHeader& a = *CurvePoints(line);
  out.numbers.push_back(RemoveClosePoints(a.points, a.count));
  Note(out, line);
  // A list of the three, one of them taken out again, then all freed.
  Curve* head = c;
  c->prev = c->next = nullptr;
  InsertCurveAfter(copy, c);
  InsertCurveAfter(line, c);
  RemoveCurve(head, line);
  if (head->next && head->next->altCurve()) ReversePointOrder(head->next, true);
  for (const Curve* k = head; k; k = k->next) {
    Note(out, k);
    if (k->altCurve()) Note(out, k->altCurve());
  }
  KillLayerIndexList(copy);
  KillCurveList(head);
  return out;
}

// The curve routines a shared-out step calls, on curves of its own indexes: what they give
// must not depend on how many threads run them.
TEST(CurveThreads, CurveRoutinesGiveTheSameOnAnyNumberOfWorkers) {
  constexpr std::size_t count = 6000;
  std::vector<Outcome> alone(count);
  for (std::size_t i = 0; i < count; ++i)
    alone[i] = RoundOf(i);
  for (int workers : {1, 3, 8}) {
    parallel::SetWorkers(workers);
    std::vector<Outcome> shared(count);
    parallel::For(count, 16, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i)
        shared[i] = RoundOf(i);
    });
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(shared[i], alone[i]) << "curve " << i << " on " << workers << " workers";
  }
  parallel::SetWorkers(0);
}

// Threads asking at once for the shared nodes of the same layer lists all get the one node of
// each list.
TEST(CurveThreads, ThreadsShareOneNodePerLayerList) {
  constexpr int threads = 8;
  constexpr int32_t layers = 300;
  std::vector<std::vector<LayerIndexNode*>> seen(threads);
  std::vector<std::thread> team;
  for (int t = 0; t < threads; ++t)
    team.emplace_back([&seen, t] {
      for (int32_t k = 0; k < layers; ++k) {
        // Each thread walks the lists in an order of its own.
        int32_t index = (k * (2 * t + 1)) % layers;
        LayerIndexNode* own = SharedLayerIndexNode(7000 + index, nullptr);
        LayerIndexNode inFront{index % 17, nullptr};
        LayerIndexNode* node = SharedLayerIndexNode(8000 + index, &inFront);
        seen[t].push_back(own);
        seen[t].push_back(node);
        seen[t].push_back(SharedLayerIndexNode(index, own));
      }
    });
  for (std::thread& th : team)
    th.join();
  for (int t = 0; t < threads; ++t)
    for (int32_t k = 0; k < layers; ++k) {
      int32_t index = (k * (2 * t + 1)) % layers;
      LayerIndexNode* own = SharedLayerIndexNode(7000 + index, nullptr);
      ASSERT_EQ(seen[t][3 * k], own);
      ASSERT_EQ(seen[t][3 * k + 1],
                SharedLayerIndexNode(8000 + index, SharedLayerIndexNode(index % 17, nullptr)));
      ASSERT_EQ(seen[t][3 * k + 2], SharedLayerIndexNode(index, own));
      EXPECT_EQ(seen[t][3 * k + 2]->next, own);
    }
}

} // namespace
