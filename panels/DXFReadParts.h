#pragma once
// What the units of the DXF reader share: the pair reader of the whole file and of a range
// read on a thread of its own, the block new groups go to, the block index and the limits of
// the insert expansion.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "panels/DXFRead.h"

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

struct PairReader {
  std::string_view text;
  size_t pos = 0;
  int32_t linesRead = 0;
  int32_t totalLines = 0;
  bool pushedBack = false;
  int32_t code = 0;
  // The value line as it stands in the text; its copy and the upper-cased value are made
  // only for the few pairs whose readers ask for them.
  std::string_view rawLine;
  std::string raw;
  std::string value;
  std::string upper;
  bool rawMade = false;
  bool upperMade = false;
  int32_t valueMessages = 0;
  int32_t progressStep = 0;
};
extern PairReader wholeFileReader;
// A thread reading a range of a section on its own has a reader of its own.
extern thread_local PairReader* reader;
inline PairReader& R() {
  return *reader;
}

// The reading of one range of the ENTITIES section on a thread of its own.
struct RangeReading {
  std::atomic<bool>* givenUp = nullptr;
  DXFBlock* block = nullptr;
};
extern thread_local RangeReading* rangeReading;

// The block new groups go to: the range's own while a range is read.
inline DXFBlock* CurrentBlock() {
  return rangeReading ? rangeReading->block : DXFBlocks;
}

extern std::unordered_map<std::string, DXFBlock*> blockIndex;
extern bool recursionShown;
extern bool depthShown;
extern bool expansionShown;
extern int64_t expandedCurves;

std::string_view Trim(std::string_view s);
int32_t CountLines(std::string_view text);
// Gives back groups with their curves and inserts.
void KillGroups(DXFEntGroup*& groups);
void ReadEntity(const std::string& keyword);
// The lists the reader makes are shared: every curve of a group, and every copy of a block
// curve through one insert, holds the same nodes.
void PushLayerIndex(Curve* c, int32_t index);
// Returns the chain's last curve, and adds the chain's curves to `length`.
Curve* LinkChainAtHead(Curve*& head, Curve* chain, int64_t* length = nullptr);
// The entities of the section from the reader's place, read in ranges side by side into
// `block`; false, with nothing read, when the section is to be read as one.
bool ReadEntitiesShared(DXFBlock* block);

} // namespace dxfread
