#include "panels/import/Separate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Globals.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/Spline.h"
#include "panels/Envelopes.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/import/SeparateParts.h"

namespace separation {

void ScalePoint(Point2D& p, double f) {
  p.x *= f;
  p.y *= f;
}

void ScaleCurveGeometry(Curve* c, double f) {
  if (PointArrayHeader* a = CurvePoints(c))
    for (int32_t i = 0; i < a->count; ++i)
      ScalePoint(a->points[i], f);
  ScalePoint(c->startPoint, f);
  ScalePoint(c->endPoint, f);
  if (c->textStyle()) c->textStyle()->height *= f;
}

// The piece of an arc that the clip envelope cut off stays an arc of the arc's radius.
void RestoreArcPiece(Curve*& list, Curve*& c) {
  GlobalToLocalArray(c);
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  double d = Distance2D(s, e);
  const PointArrayHeader* a = CurvePoints(c);
  Point2D m = a->points[(a->count + 1) / 2 - 1];
  if (d < 0.001 || std::fabs(m.y) < 1e-6) {
    LocalToGlobalArray(c, s, e, n);
    return;
  }
  double r = c->altRadius();
  double sag = r / d;
  if (sag * sag - 0.25 > 0) sag -= std::sqrt(sag * sag - 0.25);
  if (Distance2D(m, Point2D{0.5, 0}) > 0.5) sag = 2 * r / d - sag;
  LineCurveToSplineCurve(list, c, 3);
  c->spline.points[1] = {0.5, m.y < 0 ? -sag : sag};
  FitSpline(c->spline);
  LocalToGlobalArray(c, s, e, n);
}

bool HasStandIn(uint8_t type) {
  return type == SplineCurveType || type == BSplineCurveType || type == CrossCurveType ||
         type == CircleCurveType;
}

namespace {

// The points of a circle's stand-in of n points, on the unit circle round the origin: they lie
// at the same angles for every circle of that many points, so each table is worked out once.
const std::vector<Point2D>& UnitCirclePoints(int32_t n) {
  static const std::vector<std::vector<Point2D>> tables = [] {
    std::vector<std::vector<Point2D>> t(99);
    for (int32_t count = 2; count <= 98; ++count)
      for (int32_t k = 1; k <= count - 1; ++k) {
        double angle = 2 * M_PI * (k - 1) / (count - 2);
        t[count].push_back({std::cos(angle), std::sin(angle)});
      }
    return t;
  }();
  return tables[n];
}

} // namespace

// The line curve that stands in for a spline, B-spline, cross or circle, made from the curve
// alone; the curve itself is left in the list.
Curve* MakeStandIn(Curve* c) {
  uint8_t type = c->curveType;
  if (c->altCurve()) ShowMsg("1 in createAltCurveList");
  Curve* line = nullptr;
  double r = 0;
  if (type == SplineCurveType || type == BSplineCurveType) {
    const PointArrayHeader* a = CurvePoints(c);
    if (type == SplineCurveType && a->count == 3) {
      bool side = false;
      Point2D centre;
      if (CircleCentre3Points(a->points[0], a->points[1], a->points[2], side, centre))
        r = Distance2D(a->points[0], centre);
    }
    GlobalToLocalArray(c);
    if (type == SplineCurveType) FitSpline(c->spline);
    line = createLineCurve(c, 0, false);
    line->setTangentAtStart(0);
    line->setTangentAtEnd(0);
    Point2D s, e, n;
    GetCurveEnds(c, s, e, n);
    LocalToGlobalArray(c, s, e, n);
    LocalToGlobalArray(line, s, e, n);
  } else if (type == CrossCurveType) {
    line = newCurvePtr(LineCurveType, 0, c->penStyle, c->isOutline, 2, 1, 0, 0, nullptr);
    if (!line) OutOfRam();
    AddPtToLineCurve(line->line, c->startPoint, true);
    AddPtToLineCurve(line->line, c->startPoint, true);
    line->startPoint = line->endPoint = c->startPoint;
  } else {
    int32_t n = std::clamp(ArcStepBase(c->radius()), 2, 98);
    line = newCurvePtr(LineCurveType, 0, c->penStyle, c->isOutline, n, 1, 0, 0, nullptr);
    if (!line) OutOfRam();
    for (const Point2D& u : UnitCirclePoints(n)) {
      Point2D p{c->startPoint.x + c->radius() * u.x, c->startPoint.y + c->radius() * u.y};
      AddPtToLineCurve(line->line, p, true);
    }
    line->startPoint = FirstPt(line);
    line->endPoint = LastPt(line);
    r = c->radius();
  }
  // The stand-in keeps the pen (contour) of what it stands for: separation by colour
  // groups curves by it.
  if (type == CrossCurveType || type == CircleCurveType) line->contour = c->contour;
  line->workMark = c->workMark;
  line->firstDxfLayer = c->firstDxfLayer;
  c->firstDxfLayer = nullptr;
  line->setAltRadius(r);
  return line;
}

// Blocks of fixed size, so that what a pass counts per block does not depend on how the
// loop shares the blocks out.
constexpr size_t OrderBlock = 2048;

// The entries of `from` split by `mark`, each part in order, on all threads.
void SplitMarked(const std::vector<Curve*>& from, const std::vector<uint8_t>& mark,
                 std::vector<Curve*>* marked, std::vector<Curve*>* unmarked) {
  size_t n = from.size();
  std::vector<size_t> before((n + OrderBlock - 1) / OrderBlock + 1, 0);
  parallel::ForPieces(n, OrderBlock, [&](size_t b, size_t begin, size_t end) {
    size_t k = 0;
    for (size_t i = begin; i < end; ++i)
      k += mark[i] != 0;
    before[b + 1] = k;
  });
  for (size_t b = 1; b < before.size(); ++b)
    before[b] += before[b - 1];
  if (marked) marked->resize(before.back());
  if (unmarked) unmarked->resize(n - before.back());
  parallel::ForPieces(n, OrderBlock, [&](size_t b, size_t begin, size_t end) {
    size_t yes = before[b], no = begin - before[b];
    for (size_t i = begin; i < end; ++i)
      if (mark[i]) {
        if (marked) (*marked)[yes] = from[i];
        ++yes;
      } else {
        if (unmarked) (*unmarked)[no] = from[i];
        ++no;
      }
  });
}

// TakeCurvesOfContour over the list's array: the curves of the contour go to `taken` (empty
// before) in reverse list order, as they are pushed there one by one, and `order` keeps the
// rest. When all have the contour the list is only turned round.
void TakeContourFromOrder(Curve*& list, std::vector<Curve*>& order, int32_t contour, Curve*& taken,
                          std::vector<Curve*>& takenOrder) {
  size_t n = order.size();
  std::vector<uint8_t> mark(n);
  std::vector<uint8_t> mixed((n + OrderBlock - 1) / OrderBlock, 0);
  parallel::ForPieces(n, OrderBlock, [&](size_t b, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      FetchAheadOf(order.data(), i, end);
      mark[i] = order[i]->contour == contour;
      if (!mark[i]) mixed[b] = 1;
    }
  });
  if (std::find(mixed.begin(), mixed.end(), 1) == mixed.end()) {
    // Turned round in place: a second array of all the curves would stand beside it.
    parallel::ForPieces((n + 1) / 2, OrderBlock, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        Curve* a = order[i];
        Curve* b = order[n - 1 - i];
        std::swap(a->next, a->prev);
        if (b != a) std::swap(b->next, b->prev);
        order[i] = b;
        order[n - 1 - i] = a;
      }
    });
    takenOrder.clear();
    takenOrder.swap(order);
    taken = n ? takenOrder[0] : nullptr;
    list = nullptr;
    return;
  }
  std::vector<Curve*> rest;
  SplitMarked(order, mark, &takenOrder, &rest);
  std::reverse(takenOrder.begin(), takenOrder.end());
  order.swap(rest);
  LinkCurves(list, order);
  LinkCurves(taken, takenOrder);
}

// Appends `list`, whose curves are `listOrder`, after `tail`, the end of `head`, whose
// curves are `headOrder`; `listOrder` is used up.
void AppendOrder(Curve*& head, Curve*& tail, std::vector<Curve*>& headOrder, Curve* list,
                 std::vector<Curve*>& listOrder) {
  if (!list) return;
  if (!head) {
    head = list;
    list->prev = nullptr;
  } else {
    tail->next = list;
    list->prev = tail;
  }
  tail = listOrder.back();
  if (headOrder.empty())
    headOrder.swap(listOrder);
  else
    headOrder.insert(headOrder.end(), listOrder.begin(), listOrder.end());
  listOrder.clear();
}

} // namespace separation

using namespace separation;

void LinkCurves(Curve*& list, const std::vector<Curve*>& order) {
  size_t n = order.size();
  list = n ? order[0] : nullptr;
  parallel::ForPieces(n, OrderBlock, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (i + FetchAhead < end) __builtin_prefetch(order[i + FetchAhead], 1);
      order[i]->prev = i ? order[i - 1] : nullptr;
      order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
    }
  });
}

void KeepCurves(std::vector<Curve*>& order, const std::vector<uint8_t>& keep) {
  std::vector<Curve*> kept;
  SplitMarked(order, keep, &kept, nullptr);
  order.swap(kept);
}

void CheckCurveOrder([[maybe_unused]] const Curve* list,
                     [[maybe_unused]] const std::vector<Curve*>& order,
                     [[maybe_unused]] const char* what) {
#ifndef NDEBUG
  size_t i = 0;
  const Curve* prev = nullptr;
  for (const Curve* c = list; c; prev = c, c = c->next, ++i)
    if (i >= order.size() || order[i] != c || c->prev != prev) {
      std::fprintf(stderr, "%s: the array is not the list at %zu\n", what, i);
      std::abort();
    }
  if (i != order.size()) {
    std::fprintf(stderr, "%s: the array holds %zu curves, the list %zu\n", what, order.size(), i);
    std::abort();
  }
#endif
}

void createAltCurveList(Curve*& list, std::vector<Curve*>* order) {
  if (order) {
    // The stand-ins are made on all threads, each put in its curve's place in the array at
    // once, and linked in where their curves were afterwards.
    std::vector<Curve*>& a = *order;
    CheckCurveOrder(list, a, "createAltCurveList");
    size_t n = a.size();
    std::vector<uint8_t> made(n, 0);
    parallel::For(n, 1024, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        FetchAheadOf(a.data(), i, end);
        Curve* c = a[i];
        if (!HasStandIn(c->curveType)) continue;
        Curve* line = MakeStandIn(c);
        line->setAltCurve(c);
        c->next = c->prev = nullptr;
        a[i] = line;
        made[i] = 1;
      }
    });
    parallel::ForPieces(n, OrderBlock, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        if (!made[i]) continue;
        Curve* c = a[i];
        c->prev = i ? a[i - 1] : nullptr;
        c->next = i + 1 < n ? a[i + 1] : nullptr;
        // A neighbour that was replaced too sets its own links.
        if (i && !made[i - 1]) a[i - 1]->next = c;
        if (i + 1 < n && !made[i + 1]) a[i + 1]->prev = c;
      }
    });
    list = n ? a[0] : nullptr;
    return;
  }
  // Each stand-in is made from its curve alone, so they are made on all threads and put in
  // their curves' places afterwards in list order.
  std::vector<Curve*> sources;
  for (Curve* c = list; c; c = c->next)
    if (HasStandIn(c->curveType)) sources.push_back(c);
  std::vector<Curve*> lines(sources.size());
  LoopMessages said;
  parallel::For(sources.size(), 256, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      for (size_t i = begin; i < end; ++i)
        lines[i] = MakeStandIn(sources[i]);
    });
  });
  said.Show();
  for (size_t i = 0; i < sources.size(); ++i) {
    ReplaceCurve(list, sources[i], lines[i]);
    lines[i]->setAltCurve(sources[i]);
  }
}

void RestoreAltCurves(Curve*& list) {
  for (Curve* c = list; c;) {
    Curve* next = c->next;
    if (Curve* src = c->altCurve()) {
      c->setAltCurve(nullptr);
      src->box = c->box;
      src->isOutline = c->isOutline;
      src->workMark = c->workMark;
      src->contour = c->contour;
      src->setAltRadius(0);
      if (!src->firstDxfLayer) {
        src->firstDxfLayer = c->firstDxfLayer;
        c->firstDxfLayer = nullptr;
      }
      ReplaceCurve(list, c, src);
      KillCurvePtr(c);
      c = src;
    } else if (c->altRadius() > 1 && c->curveType == LineCurveType && c->line.count > 2) {
      RestoreArcPiece(list, c);
    }
    c->setAltRadius(0);
    c = next;
  }
}

namespace separation {

void ScaleCurveIncludingAlt(Curve* c) {
  constexpr double f = 25.4;
  ScaleCurveGeometry(c, f);
  // The radius of a cut arc piece must follow its points, or it comes back as a wrong arc.
  c->setAltRadius(c->altRadius() * f);
  if (Curve* alt = c->altCurve()) {
    switch (alt->curveType) {
    case SplineCurveType:
    case BSplineCurveType:
    case CrossCurveType:
      ScaleCurveGeometry(alt, f);
      break;
    case CircleCurveType:
      ScaleCurveGeometry(alt, f);
      alt->setRadius(alt->radius() * f);
      break;
    default:
      ShowMsg("1 in ScaleCurveListIncludingAlt");
    }
  }
}

} // namespace separation

void ScaleCurveListIncludingAlt(Curve* list, const std::vector<Curve*>* order) {
  uint8_t units = DXFUnits.get();
  if (units == 0) return;
  if (units != 1) {
    ShowMsg("preferences.DXFUnits <> 1");
    return;
  }
  if (order) {
    // Each curve is scaled on its own; a message waits for the loop and comes in list order.
    CheckCurveOrder(list, *order, "ScaleCurveListIncludingAlt");
    const std::vector<Curve*>& a = *order;
    LoopMessages said;
    parallel::For(a.size(), 1024, [&](size_t begin, size_t end) {
      said.Keep(begin, [&] {
        for (size_t i = begin; i < end; ++i)
          ScaleCurveIncludingAlt(a[i]);
      });
    });
    said.Show();
    return;
  }
  for (Curve* c = list; c; c = c->next)
    ScaleCurveIncludingAlt(c);
}
