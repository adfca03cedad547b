#pragma once
// What the units of the DXF reader share: the block index, the limits of the insert
// expansion and the pieces of the section reading.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "panels/dxf/DXFRead.h"

namespace dxfread {

// Beyond these the drawing is not read as it stands; each is reported once per file.
constexpr int32_t MaxInsertDepth = 100;
constexpr int64_t MaxExpandedCurves = 4000000;
// A file whose lines are out of step gives a message per pair; after these many the user
// has seen enough of them to know the file is damaged.
constexpr int32_t MaxValueMessages = 10;
// Coordinates beyond a few thousand kilometres are damage, and they would overflow the
// geometry that follows.
constexpr double MaxDXFNumber = 1e10;

extern std::unordered_map<std::string, DXFBlock*> blockIndex;
extern bool recursionShown;
extern bool depthShown;
extern bool expansionShown;
extern int64_t expandedCurves;

std::string_view Trim(std::string_view s);
int32_t CountLines(std::string_view text);
// Gives back groups with their curves and inserts.
void KillGroups(DXFEntGroup*& groups);
// Hands the entity of `keyword` to its reader.
void ReadEntity(DXFReader& r, const std::string& keyword);
// The lists the reader makes are shared: every curve of a group, and every copy of a block
// curve through one insert, holds the same nodes.
void PushLayerIndex(Curve* c, int32_t index);
// Returns the chain's last curve, and adds the chain's curves to `length`.
Curve* LinkChainAtHead(Curve*& head, Curve* chain, int64_t* length = nullptr);
// Calls each(group) for the block's groups, newest first; `each` may give the group back.
template <class F> void ForEachGroup(const DXFBlock* block, F each) {
  const std::vector<DXFEntGroup*>& array = block->groupArray;
  if (array.empty() || array.front() != block->groups) {
    for (DXFEntGroup* g = block->groups; g;) {
      DXFEntGroup* next = g->next;
      each(g);
      g = next;
    }
    return;
  }
  constexpr size_t Ahead = 16;
  for (size_t k = 0; k < array.size(); ++k) {
    if (k + Ahead < array.size()) {
      const char* g = reinterpret_cast<const char*>(array[k + Ahead]);
      __builtin_prefetch(g);
      __builtin_prefetch(g + sizeof(DXFEntGroup) - 1);
    }
    each(array[k]);
  }
}
// The entities of the section from the reader's place, read in ranges side by side into
// `block`; false, with nothing read, when the section is to be read as one.
bool ReadEntitiesShared(DXFReader& whole, DXFBlock* block);

} // namespace dxfread
