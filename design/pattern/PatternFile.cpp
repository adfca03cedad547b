/*
 * Moves a pattern to or from the open binary file through one set of field routines, so the order
 * of those calls is the file layout and reading and writing stay in step. Pointers cannot be
 * stored, so the writer numbers the regions and records children by number. The reader first links
 * the regions into the list, then turns the numbers into child pointers once the whole file has
 * been read. The header comes before the records because their reading depends on the seam widths
 * in it.
 */
#include "design/pattern/PatternFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Filing.h"
#include "core/Messages.h"
#include "design/pattern/PatternFill.h"
#include "design/pattern/PatternRegions.h"

namespace {

// Set while a file is read: the region record then gives a divide seam width of (nearly) 0
// the default.
bool readingPattern = false;

void RWEnd(InterfaceEnd& end) {
  ReadWriteInteger(end.previousKey);
  ReadWriteInteger(end.nextKey);
  ReadWriteInteger(end.newKey);
  ReadWriteReal(end.fraction);
  ReadWriteByte(end.lineUp);
  ReadWriteSpareIntegers(3);
  ReadWriteSpareReals(4);
}

void RWPatternRec(PatternRec& rec) {
  // The order travels as an unsigned word and is cast back through int16_t, so -1 is stored as
  // 65535 and returns as -1.
  uint16_t order = static_cast<uint16_t>(rec.order);
  ReadWriteWord(order);
  rec.order = static_cast<int16_t>(order);
  ReadWriteSpareIntegers(4);
  for (int32_t& corner : rec.corners)
    ReadWriteInteger(corner);
  ReadWriteByte(rec.fillMode);
  ReadWriteByte(rec.orientation);
  ReadWriteReal(rec.fabricWidth);
  ReadWriteReal(rec.number);
  ReadWriteReal(rec.ratio);
  ReadWriteInteger(rec.sequence);
  // A length byte followed by the characters, four bytes in all, so PatternNameLength must not
  // exceed 3 without enlarging this block and with it the file layout.
  uint8_t name[4] = {};
  if (!FileReading) {
    const size_t n = std::min(rec.name.size(), PatternNameLength);
    name[0] = static_cast<uint8_t>(n);
    std::memcpy(name + 1, rec.name.data(), n);
  }
  ReadWriteBlock(name, 4);
  // The stored length is capped, so a bad length byte cannot make the name run past the block.
  if (FileReading)
    rec.name.assign(reinterpret_cast<char*>(name + 1),
                    std::min<size_t>(name[0], PatternNameLength));
  ReadWriteSpareReals(5);
}

// One region record; the children go by their file identities.
void RWRegion(PatternRegion& r, int32_t& first, int32_t& second, bool& hasPattern) {
  ReadWriteSpareIntegers(4);
  uint8_t spare = 0;
  ReadWriteByte(spare);
  ReadWriteByte(r.seamSide);
  ReadWriteLongInt(first);
  ReadWriteLongInt(second);
  ReadWriteLongInt(r.fileIdentity);
  ReadWriteByte(r.stripKey);
  ReadWriteByte(r.stripFlag);
  ReadWriteByte(r.splitFlag);
  RWEnd(r.endA);
  RWEnd(r.endB);
  int32_t present = hasPattern ? 1 : 0;
  ReadWriteLongInt(present);
  hasPattern = present != 0;
  ReadWriteSpareReals(5);
  ReadWriteReal(r.divideSeamWidth);
  // The default must already hold the file's value here, which is why ReadPattern sets it before
  // the first record. When writing, the width goes out as it stands.
  if (readingPattern && r.divideSeamWidth < 0.001)
    r.divideSeamWidth = Pattern.defaultDivideSeamWidth;
}

// Fewer than 2 sections means no trailer, 2 or 3 a comment alone, and from 4 on the colours and a
// second comment, which on reading replaces the first.
void RWTrailer(int32_t sections, std::string& comment, const std::vector<PatternRegion*>& list) {
  if (sections >= 2) ReadWriteString(comment);
  if (sections < 4) return;
  // Colours carry no region number; they match by position, so the list must be in record order.
  for (PatternRegion* r : list)
    ReadWriteRegionColors(r->colours);
  ReadWriteSpareReals(10);
  ReadWriteSpareIntegers(10);
  ReadWriteSpareIntegers(128);
  ReadWriteSpareIntegers(128);
  ReadWriteString(comment);
}

bool Refuse() {
  KillAllRegions();
  ShowMsg("Unable to read pattern");
  return false;
}

} // namespace

bool WritePattern() {
  readingPattern = false;
  FileReading = false;
  int32_t version = PatternFileVersion, sections = PatternFileSections;
  ReadWriteInteger(version);
  ReadWriteInteger(sections);
  ReadWriteReal(Pattern.panelSeamWidth);
  uint16_t owner = 0;
  ReadWriteWord(owner);
  ReadWriteSpareIntegers(3);
  ReadWriteSpareReals(8);
  ReadWriteReal(Pattern.defaultDivideSeamWidth);
  std::vector<PatternRegion*> list;
  int32_t identity = 0;
  // Numbering is finished before any record goes out, since a parent names children that come
  // later in the list. It starts at 1 because 0 stands for no child.
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    r->fileIdentity = ++identity;
    list.push_back(r);
  }
  for (PatternRegion* r : list) {
    int32_t marker = 1;
    ReadWriteInteger(marker);
    int32_t first = r->firstChild ? r->firstChild->fileIdentity : 0;
    int32_t second = r->secondChild ? r->secondChild->fileIdentity : 0;
    bool hasPattern = r->pattern != nullptr;
    RWRegion(*r, first, second, hasPattern);
    if (hasPattern) RWPatternRec(*r->pattern);
  }
  int32_t end = 0;
  ReadWriteInteger(end);
  std::string comment = Pattern.comment;
  RWTrailer(sections, comment, list);
  return FileError == 0;
}

bool ReadPattern() {
  readingPattern = true;
  FileReading = true;
  KillAllRegions();
  int32_t version = 0, sections = 0;
  ReadWriteInteger(version);
  // Version 0 passes as well as the current one. The old regions are already gone when this
  // returns.
  if (FileError == 0 && version != 0 && version != PatternFileVersion && !DebugOn()) {
    ShowMsg("Sorry - incorrect version, can not be read");
    return false;
  }
  ReadWriteInteger(sections);
  // Locals take the widths, so a header that breaks off leaves those of the pattern unchanged.
  double panelSeam = Pattern.panelSeamWidth, divideSeam = Pattern.defaultDivideSeamWidth;
  ReadWriteReal(panelSeam);
  uint16_t owner = 0;
  ReadWriteWord(owner);
  // A nonzero word is followed by one more, which must be consumed to keep the later fields
  // aligned.
  if (owner != 0) ReadWriteWord(owner);
  ReadWriteSpareIntegers(3);
  ReadWriteSpareReals(8);
  ReadWriteReal(divideSeam);
  if (FileError != 0) return Refuse();
  // With fewer than 3 sections the stored divide width is ignored and the panel seam width serves
  // for both.
  if (sections < 3) divideSeam = panelSeam;
  Pattern.panelSeamWidth = panelSeam;
  Pattern.defaultDivideSeamWidth = divideSeam;

  struct Children {
    int32_t first = 0, second = 0;
  };
  // Runs parallel to the list: children[i] holds the numbers named by list[i], whose targets may
  // not have been read yet.
  std::vector<PatternRegion*> list;
  std::vector<Children> children;
  bool damaged = false;
  // Every region is linked into the list as soon as it is made, so that a refusal frees it.
  for (;;) {
    int32_t marker = -1;
    ReadWriteInteger(marker);
    if (FileError != 0 || marker != 1) {
      damaged = FileError != 0 || marker != 0;
      break;
    }
    PatternRegion* r = NewRegion(0);
    AppendRegion(r);
    list.push_back(r);
    Children c;
    bool hasPattern = false;
    RWRegion(*r, c.first, c.second, hasPattern);
    children.push_back(c);
    if (hasPattern) {
      r->pattern = NewPatternRec();
      RWPatternRec(*r->pattern);
      r->pattern->sequence = std::clamp<int32_t>(r->pattern->sequence, 0, MaxPatternSequence);
      // The same limit stops FabricWidth: a width of 10 with a seam of 9.5 advances 0.5, below the
      // minimum of 1.
      if (r->pattern->fillMode == FillFabricWidth &&
          r->pattern->fabricWidth - Pattern.panelSeamWidth < MinFabricAdvance)
        damaged = true;
    }
    if (FileError != 0 || damaged) {
      damaged = true;
      break;
    }
  }
  if (damaged) return Refuse();
  std::string comment = Pattern.comment;
  RWTrailer(sections, comment, list);
  if (FileError != 0) return Refuse();
  Pattern.comment = comment;

  // The walks over the tree assume a forest whose parents come before their children.
  std::unordered_map<int32_t, size_t> byIdentity;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->fileIdentity != 0 && !byIdentity.emplace(list[i]->fileIdentity, i).second)
      return Refuse();
  std::vector<bool> hasParent(list.size(), false);
  // A number of 0 or one that no region has leaves the child null and is accepted. Requiring a
  // later position rules out cycles: the region at index 2 may name index 3, but not 2 or 1. The
  // hasParent mark keeps two parents from sharing a child.
  auto resolve = [&](size_t parent, int32_t id, PatternRegion*& child) {
    child = nullptr;
    if (id == 0) return true;
    auto it = byIdentity.find(id);
    if (it == byIdentity.end()) return true;
    if (it->second <= parent || hasParent[it->second]) return false;
    hasParent[it->second] = true;
    child = list[it->second];
    return true;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    if (!resolve(i, children[i].first, list[i]->firstChild) ||
        !resolve(i, children[i].second, list[i]->secondChild))
      return Refuse();
  }
  return true;
}

bool ReadWritePattern() {
  return FileReading ? ReadPattern() : WritePattern();
}

bool PatternExists() {
  return Pattern.regions != nullptr;
}
