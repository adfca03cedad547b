#include "panels/dxf/DXFRead.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/dxf/DXFReadParts.h"

namespace dxfread {

namespace {

// A section of fewer entities than two ranges of these is read as one.
constexpr size_t MinRangeEntities = 64;
// A range's layer before its first entity names one: a value line can hold no end-of-file
// mark, so no layer is called this.
const std::string UnsetLayer(1, '\x1a');

struct SectionScan {
  // The code lines of the entities the main loop would hand to their readers.
  std::vector<size_t> starts;
  // Where the main loop takes over again (the pair that ends the section), and the lines
  // before it.
  size_t end = 0;
  int32_t lines = 0;
};

bool EndsSection(const DXFReader& r) {
  return r.ValueIs("EOF") || r.ValueIs("SECTION") || r.ValueIs("TABLE") || r.ValueIs("ENDSEC") ||
         r.ValueIs("ENDTAB") || r.ValueIs("BLOCK");
}

// Walks the pairs from the whole file's place as the main loop and the entity readers take
// them, with a reader of its own: every code 0 pair at the top is an entity for the main loop,
// except the vertices of a POLYLINE and its SEQEND, which its reader takes, and the pairs
// that end or leave the section. False when a pair would give a message: only the reading as
// one shows it as it should.
bool ScanSection(const DXFReader& whole, SectionScan& scan) {
  std::atomic<bool> spoiled{false};
  DXFReader walk(whole.Text(), whole.Position(), whole.Text().size(), nullptr, &spoiled);
  bool inPolyline = false;
  while (walk.ReadPair()) {
    if (spoiled.load(std::memory_order_relaxed)) return false;
    if (walk.Code() != 0) continue;
    if (inPolyline) {
      if (walk.ValueIs("VERTEX")) continue;
      inPolyline = false;
      if (walk.ValueIs("SEQEND")) continue;
    }
    if (EndsSection(walk)) {
      scan.end = walk.PairStart();
      scan.lines = walk.LinesBeforePair();
      return true;
    }
    scan.starts.push_back(walk.PairStart());
    inPolyline = walk.ValueIs("POLYLINE");
  }
  if (spoiled.load(std::memory_order_relaxed)) return false;
  scan.end = whole.Text().size();
  scan.lines = walk.LinesRead();
  return true;
}

struct EntityRange {
  size_t begin = 0, end = 0; // offsets in the text
  size_t entities = 0;
  DXFBlock block;        // the range's groups, newest first
  std::string lastLayer; // the current layer after the range
  // The groups as an array, newest first, and the places in it of those whose layer is the
  // one before the range.
  std::vector<DXFEntGroup*> groups;
  std::vector<size_t> unset;
};

// Reads one range with a reader of its own (its pairs, entity state, current layer and
// block).
void ReadRange(EntityRange& range, std::string_view text, std::atomic<bool>& givenUp) {
  try {
    DXFReader r(text, range.begin, range.end, &range.block, &givenUp);
    r.currentLayer = UnsetLayer;
    size_t met = 0;
    while (!givenUp.load(std::memory_order_relaxed) && r.ReadPair()) {
      if (r.Code() != 0) continue;
      ++met;
      ReadEntity(r, r.UpperValue());
    }
    // The readers took the pairs as the scan did, or the scan was wrong.
    if (met != range.entities) givenUp = true;
    range.lastLayer = r.currentLayer;
    for (DXFEntGroup* g = range.block.groups; g; g = g->next) {
      if (g->layerName == UnsetLayer) range.unset.push_back(range.groups.size());
      range.groups.push_back(g);
    }
  } catch (const std::bad_alloc&) {
    // Reading the section as one would run out of memory as well: the import ends.
    givenUp = true;
    throw;
  } catch (...) {
    givenUp = true;
  }
}

// Puts a range's groups (newest first) on the block as the reading as one would have made
// them: its first group joins the block's newest when the curves of both would have gone to
// one group (and leaves the range's array).
void JoinRange(DXFBlock* block, EntityRange& range, const std::string& layerBefore) {
  std::vector<DXFEntGroup*>& groups = range.groups;
  if (groups.empty()) return;
  for (size_t k : range.unset)
    groups[k]->layerName = layerBefore;
  DXFEntGroup* first = groups.back();
  DXFEntGroup* newer = groups.size() > 1 ? groups[groups.size() - 2] : nullptr;
  DXFEntGroup* head = block->groups;
  if (head && !head->insert && head->curves && !first->insert && first->curves &&
      head->layerName == first->layerName) {
    first->oldest->next = head->curves;
    head->curves->prev = first->oldest;
    head->curves = first->curves;
    head->count += first->count;
    first->curves = first->oldest = nullptr;
    first->count = 0;
    delete first;
    groups.pop_back();
    if (!newer) return;
    newer->next = head;
  } else {
    first->next = head;
  }
  block->groups = groups.front();
}

} // namespace

// The entities of the section from the reader's place, read in ranges side by side into
// `block`; the reader is left where the section's reading as one would leave it. False,
// with nothing read, when the section is to be read as one: a small one, one thread, or
// anything in it the user would be told of or that marks the drawing as damaged (line
// numbers, the limits of messages, and problem marks depend on the whole file before).
bool ReadEntitiesShared(DXFReader& whole, DXFBlock* block) {
  int workers = parallel::Workers();
  if (!parallel::SharesOut() || whole.PushedBack()) return false;
  SectionScan scan;
  if (!ScanSection(whole, scan)) return false;
  size_t n = scan.starts.size();
  if (n < 2 * MinRangeEntities ||
      static_cast<int64_t>(whole.LinesRead()) + scan.lines > std::numeric_limits<int32_t>::max())
    return false;
  size_t per = std::max(MinRangeEntities, n / (static_cast<size_t>(workers) * 8));
  std::vector<EntityRange> ranges((n + per - 1) / per);
  for (size_t k = 0; k < ranges.size(); ++k) {
    size_t first = k * per;
    ranges[k].begin = scan.starts[first];
    ranges[k].end = first + per < n ? scan.starts[first + per] : scan.end;
    ranges[k].entities = std::min(per, n - first);
  }
  std::atomic<bool> givenUp{false};
  std::string_view text = whole.Text();
  LoopMessages said;
  try {
    parallel::For(ranges.size(), 1, [&](size_t begin, size_t end) {
      said.Keep(begin, [&] {
        for (size_t k = begin; k < end; ++k)
          if (!givenUp.load(std::memory_order_relaxed)) ReadRange(ranges[k], text, givenUp);
      });
    });
  } catch (const std::bad_alloc&) {
    for (EntityRange& r : ranges)
      KillGroups(r.block.groups);
    throw;
  }
  said.Show();
  if (givenUp) {
    for (EntityRange& r : ranges)
      KillGroups(r.block.groups);
    return false;
  }
  std::string layer = whole.currentLayer;
  bool arrayed = !block->groups;
  for (EntityRange& r : ranges) {
    JoinRange(block, r, layer);
    r.block.groups = nullptr;
    if (r.lastLayer != UnsetLayer) layer = r.lastLayer;
  }
  if (arrayed) {
    size_t total = 0;
    for (const EntityRange& r : ranges)
      total += r.groups.size();
    block->groupArray.reserve(total);
    for (size_t k = ranges.size(); k-- > 0;)
      block->groupArray.insert(block->groupArray.end(), ranges[k].groups.begin(),
                               ranges[k].groups.end());
  }
  whole.currentLayer = layer;
  whole.SkipTo(scan.end, scan.lines);
  return true;
}

} // namespace dxfread
