#include "panels/dxf/DXFRead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_map>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/dxf/DXFReadParts.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/PltReading.h"
#include "panels/import/Separate.h"

std::vector<DXFLayer> DXFLayers;
bool DXFReadProblem = false;
int32_t DXFRecommendedUnits = -1;
DXFBlock* DXFBlocks = nullptr;

namespace dxfread {

std::unordered_map<std::string, DXFBlock*> blockIndex;
bool recursionShown = false;
bool depthShown = false;
bool expansionShown = false;
int64_t expandedCurves = 0;

namespace {

std::unordered_map<std::string, int32_t> layerIndex;
bool layerTableFullShown = false;

// The layer-entry reader of the LAYER table.
void ReadLayerEntry(DXFReader& r) {
  bool have = false;
  while (r.ReadPair()) {
    int32_t code = r.Code();
    if (code == 0) {
      r.UnreadPair();
      return;
    }
    if (code == 2) {
      int32_t index = AddDXFLayer(r.Value());
      have = index >= 0 && index == static_cast<int32_t>(DXFLayers.size()) - 1;
    } else if (have && code == 62) {
      DXFLayers.back().hidden = r.Rounded() < 0;
    } else if (have && code == 70) {
      DXFLayers.back().frozen = r.Rounded() & 1;
    }
  }
}

// The BLOCK record's own pairs: its name and base point.
void ReadBlockHeader(DXFReader& r, DXFBlock* block) {
  while (r.ReadPair()) {
    int32_t code = r.Code();
    if (code == 0) {
      r.UnreadPair();
      return;
    }
    if (code == 2 && !block->name)
      block->name = new std::string(r.Value());
    else if (code == 10)
      block->base.x = r.Real();
    else if (code == 20)
      block->base.y = r.Real();
  }
}

} // namespace

// Gives back groups with their curves and inserts.
void KillGroups(DXFEntGroup*& groups) {
  while (groups) {
    DXFEntGroup* g = groups;
    groups = g->next;
    KillCurveList(g->curves);
    if (g->insert) {
      delete g->insert->blockName;
      delete g->insert->layerName;
      delete g->insert;
    }
    delete g;
  }
}

namespace {

DXFBlock* NewBlock() {
  DXFBlock* b = new DXFBlock();
  b->next = DXFBlocks;
  DXFBlocks = b;
  return b;
}

} // namespace

void ReadEntity(DXFReader& r, const std::string& keyword) {
  if (keyword == "LINE")
    ReadDXFLine(r);
  else if (keyword == "TRACE")
    ReadDXFTrace(r);
  else if (keyword == "ARC")
    ReadDXFArc(r);
  else if (keyword == "CIRCLE")
    ReadDXFCircle(r);
  else if (keyword == "ELLIPSE")
    ReadDXFEllipse(r);
  else if (keyword == "SPLINE")
    ReadSpline(r);
  else if (keyword == "POLYLINE")
    ReadPolyLine(r);
  else if (keyword == "LWPOLYLINE")
    ReadLWPolyLine(r);
  else if (keyword == "MTEXT")
    ReadDXFText(r, true);
  else if (keyword == "TEXT" || keyword == "RTEXT")
    ReadDXFText(r, false);
  else if (keyword == "INSERT")
    ReadDXFInsert(r);
}

} // namespace dxfread

using namespace dxfread;

void ClearDXFLayers() {
  DXFLayers.clear();
  layerIndex.clear();
  layerTableFullShown = false;
}

int32_t FindDXFLayer(const std::string& name) {
  auto it = layerIndex.find(name);
  return it == layerIndex.end() ? -1 : it->second;
}

int32_t AddDXFLayer(const std::string& name) {
  if (static_cast<int32_t>(DXFLayers.size()) >= MaxDXFLayers) {
    if (!layerTableFullShown)
      ShowMsg("This drawing has more than " + std::to_string(MaxDXFLayers) +
              " layers : the lines of the others are read without their layer");
    layerTableFullShown = true;
    return -1;
  }
  DXFLayers.push_back(DXFLayer{name, 0, 0, 0});
  int32_t index = static_cast<int32_t>(DXFLayers.size()) - 1;
  layerIndex.emplace(name, index);
  return index;
}

void AddEnt(DXFReader& r) {
  DXFBlock* block = r.Block();
  if (!block) {
    DebugWarn("1 in AddEnt");
    return;
  }
  DXFEntGroup* g = new DXFEntGroup();
  g->layerName = r.currentLayer;
  g->next = block->groups;
  block->groups = g;
}

void NewInsert(DXFReader& r) {
  DXFBlock* block = r.Block();
  if (!block) {
    DebugWarn("1 in NewInsert");
    return;
  }
  DXFEntGroup* g = block->groups;
  if (!g) {
    DebugWarn("2 in NewInsert");
    return;
  }
  delete g->insert;
  g->insert = new DXFInsert();
}

DXFInsert* CurrentDXFInsert(DXFReader& r) {
  DXFBlock* block = r.Block();
  return block && block->groups ? block->groups->insert : nullptr;
}

void InsertDXFCurve2(DXFReader& r, Curve* chain) {
  if (!chain) return;
  DXFBlock* block = r.Block();
  if (!block) {
    DebugWarn("firstBlock = NIL in InsertDXFCurve2");
    KillCurveList(chain);
    return;
  }
  DXFEntGroup* g = block->groups;
  if (!g || g->insert || g->layerName != r.currentLayer) {
    AddEnt(r);
    g = block->groups;
  }
  bool first = !g->curves;
  Curve* last = LinkChainAtHead(g->curves, chain, &g->count);
  if (first) g->oldest = last;
  CountImportRecord();
}

void KillDXFBlocks() {
  while (DXFBlocks) {
    DXFBlock* b = DXFBlocks;
    DXFBlocks = b->next;
    ForEachGroup(b, [](DXFEntGroup* g) {
      g->next = nullptr;
      KillGroups(g);
    });
    b->groups = nullptr;
    delete b->name;
    delete b;
  }
  blockIndex.clear();
}

void ParseDXF(std::string_view text, std::vector<Curve*>* order) {
  KillCurveList(ImportCurves);
  ImportCurves = ReadDXFCurves(text, order);
}

namespace {

Curve* ReadBlocks(std::string_view text, std::vector<Curve*>* order);

} // namespace

Curve* ReadDXFCurves(std::string_view text, std::vector<Curve*>* order) {
  try {
    return ReadBlocks(text, order);
  } catch (const std::bad_alloc&) {
    // Out of memory: nothing of the drawing is kept.
    ClosePanelFileProgress();
    KillDXFBlocks();
    ClearDXFLayers();
    if (order) order->clear();
    throw;
  }
}

namespace {

Curve* ReadBlocks(std::string_view text, std::vector<Curve*>* order) {
  ClearDXFLayers();
  KillDXFBlocks();
  DXFReadProblem = false;
  recursionShown = depthShown = expansionShown = false;
  expandedCurves = 0;

  DXFReader r(text);
  r.FollowProgress(CountLines(r.Text()));
  ShowPanelFileProgress("reading", "", 10);

  bool inSection = false, inHeader = false, inTable = false, inEntities = false, inBlock = false;
  bool sectionName = false;
  static const std::string noValue;
  while (r.ReadPair()) {
    int32_t c = r.Code();
    // Only keywords, names and header variables are looked at by their text.
    const std::string& v = c == 0 || c == 2 || c == 9 ? r.UpperValue() : noValue;
    bool keyword = c == 0;
    if (sectionName) {
      // The name of a section is the code 2 pair right after its SECTION.
      sectionName = false;
      if (c == 2) {
        if (v == "HEADER") {
          inHeader = true;
        } else if (v == "ENTITIES") {
          inEntities = true;
          DXFBlock* entities = NewBlock();
          entities->isEntities = 1;
          if (!inHeader && !inTable) ReadEntitiesShared(r, entities);
        }
        continue;
      }
    }
    if (keyword && v == "EOF") break;
    if (keyword && v == "SECTION") {
      inSection = true;
      sectionName = true;
      continue;
    }
    if (keyword && v == "TABLE") {
      inTable = true;
      continue;
    }
    if (keyword && (v == "ENDSEC" || v == "ENDTAB")) {
      inSection = inHeader = inTable = inEntities = inBlock = false;
      continue;
    }
    if (inHeader) {
      if (c == 9 && v == "$INSUNITS" && r.ReadPair()) {
        int32_t units = r.Rounded();
        if (units == 1) DXFRecommendedUnits = 1;
        if (units == 4) DXFRecommendedUnits = 0;
      }
      continue;
    }
    if (inTable) {
      if (keyword && v == "LAYER") ReadLayerEntry(r);
      continue;
    }
    if (!inSection || !keyword) continue;
    if (v == "BLOCK") {
      inBlock = true;
      ReadBlockHeader(r, NewBlock());
      continue;
    }
    if (inEntities || inBlock) ReadEntity(r, v);
  }
  ClosePanelFileProgress();
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    if (b->name) blockIndex.emplace(*b->name, b);
  // The layers come into the table in the order of the groups; the curves of the groups that
  // hold only curves without a list yet (all, as the readers make them) take their group's
  // node on all threads, the others one by one. Those of the drawing take it as its array
  // is laid out, when there is one: the inserts never copy them.
  DXFBlock* drawing = nullptr;
  for (DXFBlock* b = DXFBlocks; b && order && !DebugOn() && !drawing; b = b->next)
    if (b->isEntities) drawing = b;
  std::vector<std::pair<DXFEntGroup*, LayerIndexNode*>> owners;
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    ForEachGroup(b, [&](DXFEntGroup* g) {
      // An insert group holds no curves of its own; its layer is the insert's.
      if (g->insert) return;
      int32_t index = FindDXFLayer(g->layerName);
      if (index < 0) index = AddDXFLayer(g->layerName);
      g->layerIndex = index;
      if (index < 0) return;
      if (b == drawing)
        g->layerPending = 1;
      else
        owners.emplace_back(g, SharedLayerIndexNode(index, nullptr));
    });
  // In one walk over each group: the curves up to its first with a list take the node; from
  // that one on (`listed`), the group is finished one by one.
  std::vector<Curve*> listed(owners.size(), nullptr);
  parallel::For(owners.size(), 64, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      Curve* c = owners[k].first->curves;
      for (; c && !c->firstDxfLayer; c = c->next)
        c->firstDxfLayer = owners[k].second;
      listed[k] = c;
    }
  });
  for (size_t k = 0; k < owners.size(); ++k)
    if (listed[k])
      for (Curve* c = listed[k]; c; c = c->next) {
        if (!c->firstDxfLayer)
          c->firstDxfLayer = owners[k].second;
        else
          PushLayerIndex(c, owners[k].first->layerIndex);
      }
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    ProcessEntList(b);
  Curve* curves = BlocksToHPCurve(order);
  KillDXFBlocks();
#ifndef NDEBUG
  // The array is made from the groups' counts: it must be the list.
  if (order) {
    size_t i = 0;
    for (const Curve* c = curves; c; c = c->next, ++i)
      if (i >= order->size() || (*order)[i] != c) std::abort();
    if (i != order->size()) std::abort();
  }
#endif
  return curves;
}

} // namespace
