#include "panels/dxf/DXFRead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>

#include "core/Globals.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/dxf/DXFReadParts.h"
#include "panels/import/PltReading.h"
#include "panels/import/Separate.h"

namespace dxfread {

void PushLayerIndex(Curve* c, int32_t index) {
  LayerIndexNode* list = c->firstDxfLayer;
  if (!list || list->shared)
    c->firstDxfLayer = SharedLayerIndexNode(index, list);
  else
    c->firstDxfLayer = new LayerIndexNode{index, list};
}

bool ListHolds(const Curve* c, int32_t index) {
  for (const LayerIndexNode* n = c->firstDxfLayer; n; n = n->next)
    if (n->index == index) return true;
  return false;
}

// Returns the chain's last curve, and adds the chain's curves to `length`.
Curve* LinkChainAtHead(Curve*& head, Curve* chain, int64_t* length) {
  Curve* last = chain;
  int64_t n = 1;
  for (; last->next; ++n)
    last = last->next;
  if (length) *length += n;
  last->next = head;
  if (head) head->prev = last;
  chain->prev = nullptr;
  head = chain;
  return last;
}

namespace {

struct InsertMap {
  Point2D at, base;
  double sx, sy, cosR, sinR;
  Point2D operator()(const Point2D& p) const {
    double x = sx * (p.x - base.x);
    double y = sy * (p.y - base.y);
    return {at.x + cosR * x - sinR * y, at.y + sinR * x + cosR * y};
  }
};

// A circle or arc under unequal scales is an ellipse: its stand-in line curves, in the
// order the readers file curves (newest first).
Curve* EllipseStandIn(const Curve* c, const InsertMap& map) {
  Point2D centre;
  double r = 0, start = 0, sweep = 2 * M_PI;
  if (c->curveType == CircleCurveType) {
    centre = c->startPoint;
    r = std::fabs(c->radius());
  } else {
    const Point2D* p = c->spline.points;
    bool side = false;
    if (!CircleCentre3Points(p[0], p[1], p[2], side, centre)) return nullptr;
    r = Distance2D(p[0], centre);
    auto angle = [&](const Point2D& q) { return std::atan2(q.y - centre.y, q.x - centre.x); };
    double a0 = angle(p[0]);
    double toMid = std::remainder(angle(p[1]) - a0, 2 * M_PI);
    double toEnd = std::fmod(angle(p[2]) - a0 + 4 * M_PI, 2 * M_PI);
    // The arc runs the way its middle point lies.
    sweep = toMid >= 0 ? toEnd : toEnd - 2 * M_PI;
    start = a0;
  }
  Curve* head = nullptr;
  double size = r * std::max(std::fabs(map.sx), std::fabs(map.sy));
  BuildEllipseCurves(centre, Point2D{1, 0}, r, r, start, sweep, size, c->penStyle, map,
                     [&](Curve* piece) {
                       if (!piece) OutOfRam();
                       piece->firstDxfLayer = CopyLayerIndexList(c->firstDxfLayer);
                       LinkChainAtHead(head, piece);
                     });
  return head;
}

} // namespace

} // namespace dxfread

using namespace dxfread;

DXFBlock* findBlock(const std::string* name) {
  if (!name) return nullptr;
  auto it = blockIndex.find(*name);
  if (it != blockIndex.end()) return it->second;
  DebugWarn("1 in findBlock:\"" + *name + "\"");
  return nullptr;
}

Curve* DuplicateEntListCurves(const DXFEntGroup* groups) {
  if (!groups) {
    DebugWarn("1 in DuplicateEntListCurves");
    return nullptr;
  }
  Curve* head = nullptr;
  Curve* tail = nullptr;
  for (const DXFEntGroup* g = groups; g; g = g->next)
    for (const Curve* c = g->curves; c; c = c->next) {
      Curve* copy = DuplicateCurve(c);
      copy->prev = tail;
      copy->next = nullptr;
      if (tail)
        tail->next = copy;
      else
        head = copy;
      tail = copy;
    }
  return head;
}

namespace {

// How an insert places its block's curves.
struct InsertPlacement {
  InsertMap map;
  double ax = 1;
  bool equalScales = true;
  InsertPlacement(const DXFInsert& insert, const Point2D& base)
      : map{insert.at, base, insert.xScale, insert.yScale, 1, 0} {
    if (insert.rotation != 0) {
      double rot = insert.rotation * M_PI / 180;
      map.cosR = std::cos(rot);
      map.sinR = std::sin(rot);
    }
    ax = std::fabs(insert.xScale);
    double ay = std::fabs(insert.yScale);
    equalScales = std::fabs(ax - ay) <= 1e-9 * std::max(ax, ay);
  }
};

// Places one curve where it is; returns the chain of stand-ins that takes the place of a
// circle or arc turned ellipse (the curve itself is then the caller's to give back), or
// nullptr.
Curve* PlaceCurve(Curve* c, const InsertPlacement& place) {
  bool arc = c->curveType == SplineCurveType && c->spline.count == 3;
  if (!place.equalScales && (c->curveType == CircleCurveType || arc))
    if (Curve* chain = EllipseStandIn(c, place.map)) return chain;
  const InsertMap& map = place.map;
  if (PointArrayHeader* a = CurvePoints(c)) {
    for (int32_t i = 0; i < a->count; ++i)
      a->points[i] = map(a->points[i]);
    c->startPoint = map(c->startPoint);
    c->endPoint = map(c->endPoint);
  } else if (c->curveType == CircleCurveType) {
    c->startPoint = c->endPoint = map(c->startPoint);
    c->setRadius(c->radius() * place.ax);
  } else {
    DebugWarn("other in ProcessBlock");
  }
  return nullptr;
}

// Puts an insert's layer at the head of the curves' lists where it is not in them yet. The
// block's curves come in runs of one list: the last list's answer is kept.
struct InsertLayerStep {
  int32_t index;
  const LayerIndexNode* lastList = nullptr;
  LayerIndexNode* lastResult = nullptr;
  void operator()(Curve* c) {
    LayerIndexNode* list = c->firstDxfLayer;
    if (!list) {
      DebugWarn1("1 in AddInsertLayerIndexToCurveList", index);
      return;
    }
    if (list->shared && list == lastList) {
      c->firstDxfLayer = lastResult;
      return;
    }
    if (!ListHolds(c, index)) PushLayerIndex(c, index);
    if (list->shared) {
      lastList = list;
      lastResult = c->firstDxfLayer;
    }
  }
};

// The group of an insert gets the copies of its block's curves, placed, in one pass over
// the block; with `index` >= 0 each copy also takes the insert's layer as it is made.
void CopyInsert(DXFEntGroup* g, const DXFBlock* target, int32_t index) {
  if (!target->groups) DebugWarn("1 in DuplicateEntListCurves");
  InsertPlacement place(*g->insert, target->base);
  InsertLayerStep layer{index};
  Curve* head = nullptr;
  Curve* tail = nullptr;
  int64_t count = 0;
  auto append = [&](Curve* c) {
    c->prev = tail;
    c->next = nullptr;
    if (tail)
      tail->next = c;
    else
      head = c;
    tail = c;
    ++count;
    if (index >= 0) layer(c);
  };
  for (const DXFEntGroup* t = target->groups; t; t = t->next)
    for (const Curve* c = t->curves; c; c = c->next) {
      Curve* copy = DuplicateCurve(c);
      copy->prev = copy->next = nullptr;
      Curve* chain = PlaceCurve(copy, place);
      if (!chain) {
        append(copy);
        continue;
      }
      KillCurvePtr(copy);
      for (Curve* piece = chain; piece;) {
        Curve* next = piece->next;
        append(piece);
        piece = next;
      }
    }
  g->curves = head;
  g->oldest = tail;
  g->count = count;
}

} // namespace

void ProcessBlock(const DXFInsert& insert, const Point2D& base, Curve*& curves) {
  InsertPlacement place(insert, base);
  for (Curve* c = curves; c;) {
    Curve* next = c->next;
    if (Curve* chain = PlaceCurve(c, place)) {
      Curve* last = chain;
      while (last->next)
        last = last->next;
      chain->prev = c->prev;
      last->next = c->next;
      if (c->prev)
        c->prev->next = chain;
      else
        curves = chain;
      if (c->next) c->next->prev = last;
      c->next = c->prev = nullptr;
      KillCurvePtr(c);
    }
    c = next;
  }
}

void AddInsertLayerIndexToCurveList(DXFEntGroup* group, int32_t index) {
  InsertLayerStep layer{index};
  for (Curve* c = group->curves; c; c = c->next)
    layer(c);
}

namespace {

struct PendingInsert {
  DXFEntGroup* group;
  const DXFBlock* target;
  int32_t index;
};

// Copies give their layer lists the insert's layer as they are made, except while the
// service messages are on: those of the placing come first, then those of the layer lists.
bool LayersWithCopies() {
  return !DebugOn();
}

int64_t BlockCurves(const DXFBlock* block) {
  int64_t n = 0;
  for (const DXFEntGroup* g = block->groups; g; g = g->next)
    n += g->count;
  return n;
}

// The copies of the blocks' curves placed by their inserts, on all threads, with their
// layer lists. What each insert reads (its settled block) stays as it is until the copies
// are made.
void ExpandInserts(std::vector<PendingInsert>& pending) {
  if (pending.empty()) return;
  bool layers = LayersWithCopies();
  LoopMessages said;
  parallel::For(pending.size(), 16, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      for (size_t k = begin; k < end; ++k)
        CopyInsert(pending[k].group, pending[k].target, layers ? pending[k].index : -1);
    });
  });
  said.Show();
  if (!layers)
    for (const PendingInsert& p : pending)
      if (p.index >= 0) AddInsertLayerIndexToCurveList(p.group, p.index);
  pending.clear();
}

} // namespace

void ProcessEntList(DXFBlock* block) {
  static int32_t depth = 0;
  block->expanding = 1;
  ++depth;
  // On several threads the inserts of settled blocks wait to be expanded together; they are
  // expanded before anything that may say something or change a block, so that messages and
  // blocks stay as the expansion one by one has them.
  std::vector<PendingInsert> pending;
  bool together = parallel::SharesOut();
  bool settled = true;
  ForEachGroup(block, [&](DXFEntGroup* g) {
    if (g->curves || !g->insert) return;
    const std::string* name = g->insert->blockName;
    if (!name || !blockIndex.count(*name)) ExpandInserts(pending);
    DXFBlock* target = findBlock(name);
    if (!target || target->expanding || depth > MaxInsertDepth) {
      ExpandInserts(pending);
      settled = false;
    }
    if (!target) {
      DebugWarn("1 in ProcessEntList");
      return;
    }
    // A block reached again while it is being expanded inserts itself: expanding it would
    // never end.
    if (target->expanding) {
      if (!recursionShown)
        ShowMsg("Block \"" + *g->insert->blockName + "\" inserts itself : that insert is left out");
      recursionShown = true;
      DXFReadProblem = true;
      return;
    }
    if (depth > MaxInsertDepth) {
      if (!depthShown)
        ShowMsg("Blocks are nested too deeply : the insert of \"" + *g->insert->blockName +
                "\" is left out");
      depthShown = true;
      DXFReadProblem = true;
      return;
    }
    int32_t index = -1;
    if (g->insert->layerName) {
      index = FindDXFLayer(*g->insert->layerName);
      if (index < 0) {
        ExpandInserts(pending);
        index = AddDXFLayer(*g->insert->layerName);
      }
    }
    if (!target->settled) ExpandInserts(pending);
    ProcessEntList(target);
    int64_t count = target->settled ? target->curveCount : BlockCurves(target);
    if (count == 0) {
      settled = false;
      return;
    }
    if (expandedCurves + count > MaxExpandedCurves) {
      ExpandInserts(pending);
      settled = false;
      if (!expansionShown)
        ShowMsg("The block inserts of this drawing make too many curves : some inserts are left "
                "out");
      expansionShown = true;
      DXFReadProblem = true;
      return;
    }
    expandedCurves += count;
    if (together && target->settled) {
      pending.push_back({g, target, index});
      return;
    }
    bool layers = LayersWithCopies();
    CopyInsert(g, target, layers ? index : -1);
    if (!layers && index >= 0) AddInsertLayerIndexToCurveList(g, index);
  });
  ExpandInserts(pending);
  --depth;
  block->expanding = 0;
  if (!block->settled && settled) {
    block->settled = 1;
    // Only named blocks are inserted.
    block->curveCount = block->name ? BlockCurves(block) : 0;
  }
}

Curve* BlocksToHPCurve(std::vector<Curve*>* order) {
  // The drawing is the ENTITIES section (the one read last when there are several).
  DXFBlock* result = DXFBlocks;
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    if (b->isEntities) {
      result = b;
      break;
    }
  if (order) order->clear();
  if (!result) return nullptr;
  // The joined list, given back whole if the array cannot be made.
  HeldCurves joined;
  // Each group's first curve and its place in the list.
  std::vector<std::pair<Curve*, size_t>> runs;
  // Each group's layer node, when its curves are still to take it, and its layer.
  std::vector<LayerIndexNode*> layers;
  std::vector<int32_t> groupLayers;
  size_t total = 0;
  Curve* tail = nullptr;
  bool first = true;
  ForEachGroup(result, [&](DXFEntGroup* g) {
    Curve* c = g->curves;
    if (!c) return;
    if (order) {
      runs.emplace_back(c, total);
      layers.push_back(g->layerPending ? SharedLayerIndexNode(g->layerIndex, nullptr) : nullptr);
      g->layerPending = 0;
      groupLayers.push_back(g->layerIndex);
    }
    g->curves = nullptr;
    total += static_cast<size_t>(g->count);
    g->count = 0;
    if (tail) {
      tail->next = c;
      c->prev = tail;
    } else {
      joined.list = c;
      c->prev = nullptr;
    }
    // The groups know their ends: the millions of curves of a large drawing are walked only
    // to look for curves without a layer.
    if (!DebugOn() && g->oldest) {
      tail = g->oldest;
      first = false;
      return;
    }
    for (; c; c = c->next) {
      if (DebugOn() && !c->firstDxfLayer)
        DebugWarn(first ? "1 in BlocksToHPCurve" : "2 in BlocksToHPCurve");
      first = false;
      tail = c;
    }
  });
  if (!order) return std::exchange(joined.list, nullptr);
  // The groups' runs of the joined list are walked side by side, each by its count. A run
  // whose curves are still to take their group's layer node gives it to those up to its
  // first with a list of its own; from that one on (`listed`), it is finished one by one.
  order->reserve(total);
  order->resize(total);
  Curve** out = order->data();
  std::vector<size_t> listed(runs.size(), SIZE_MAX);
  parallel::For(runs.size(), 64, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      size_t last = k + 1 < runs.size() ? runs[k + 1].second : total;
      Curve* c = runs[k].first;
      LayerIndexNode* node = layers[k];
      for (size_t i = runs[k].second; i < last; ++i, c = c->next) {
        out[i] = c;
        if (!node) continue;
        if (c->firstDxfLayer) {
          listed[k] = i;
          node = nullptr;
        } else {
          c->firstDxfLayer = node;
        }
      }
    }
  });
  for (size_t k = 0; k < runs.size(); ++k) {
    size_t last = k + 1 < runs.size() ? runs[k + 1].second : total;
    for (size_t i = listed[k]; i < last; ++i) {
      Curve* c = out[i];
      if (!c->firstDxfLayer)
        c->firstDxfLayer = layers[k];
      else
        PushLayerIndex(c, groupLayers[k]);
    }
  }
  return std::exchange(joined.list, nullptr);
}
