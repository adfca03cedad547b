/*
 * Keeps the pattern's regions as one linked list on the global `Pattern`, which nearly every
 * function here walks or changes. The same regions form a forest through `firstChild` and
 * `secondChild`; these links run downwards only, so a parent is found by searching the list. A
 * region owns its boundary, colours, interface line and pattern record, and the record owns its
 * pieces. Interface points refer to records by address, so `RemovePatternFromInterfaces` has to
 * run while the region still holds its record.
 */
#include "design/pattern/PatternRegions.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/Messages.h"
#include "core/Polygons.h"

PatternState Pattern;

namespace {

// Callers use the result without testing it, so they rely on `OutOfRam` not coming back.
template <typename T> T* Allocate() {
  T* made = new (std::nothrow) T;
  if (!made) OutOfRam();
  return made;
}

void ForEachRegion(void (*f)(PatternRegion*)) {
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    f(r);
}

} // namespace

// The region is not linked in yet. Its order is the list length plus one, so append it before
// making the next: with three regions listed, two made in a row would both get 4.
PatternRegion* NewRegion(uint8_t splitFlag) {
  auto* region = Allocate<PatternRegion>();
  region->splitFlag = splitFlag;
  region->order = static_cast<int16_t>(RegionCount() + 1);
  region->divideSeamWidth = Pattern.defaultDivideSeamWidth;
  return region;
}

// Leaves `region->next` as it is, so a region that still points at others brings them into the
// list too.
void AppendRegion(PatternRegion* region) {
  PatternRegion** link = &Pattern.regions;
  while (*link)
    link = &(*link)->next;
  *link = region;
}

int RegionCount() {
  int n = 0;
  for (const PatternRegion* r = Pattern.regions; r; r = r->next)
    ++n;
  return n;
}

// Raises the shared counter at once, even if the record is never attached to a region.
PatternRec* NewPatternRec() {
  auto* record = Allocate<PatternRec>();
  ++Pattern.maxPatOrder;
  record->order = Pattern.maxPatOrder;
  return record;
}

void AddPattern(PatternRegion* region) {
  if (!region) return;
  if (region->pattern) {
    InformationBox("1 in AddPattern");
    return;
  }
  region->pattern = NewPatternRec();
}

void DisposePatternRec(PatternRegion* region) {
  if (!region || !region->pattern) return;
  PatternRec* record = region->pattern;
  DisposeBoundary(record->pieces);
  // Closes the gap in the numbering: with orders 1, 2 and 3, disposing of 2 turns 3 into 2 and
  // `maxPatOrder` into 2, so the next new record gets 3.
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->pattern && r->pattern != record && r->pattern->order > record->order)
      --r->pattern->order;
  --Pattern.maxPatOrder;
  delete record;
  region->pattern = nullptr;
}

// Clears only the caller's pointer. The region must already be out of the list, and a parent's
// child link to it is not reset.
void DisposeRegion(PatternRegion*& region) {
  if (!region) return;
  DisposeRegionColor(region->colours);
  DisposePatternRec(region);
  DisposeBoundary(region->boundary);
  DisposeInterfaceLine(region->interfaceLine);
  delete region;
  region = nullptr;
}

// A root gives false with `parent` null and no message; the message is for a null region only.
bool FindParentRegion(const PatternRegion* region, PatternRegion*& parent) {
  parent = nullptr;
  if (!region) {
    InformationBox("2612");
    return false;
  }
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->firstChild == region || r->secondChild == region) {
      parent = r;
      return true;
    }
  return false;
}

void KillAllRegions() {
  while (Pattern.regions) {
    PatternRegion* r = Pattern.regions;
    // Unlinked before disposal, because `DisposePatternRec` walks the list to renumber and must
    // not meet a deleted region.
    Pattern.regions = r->next;
    DisposeRegion(r);
  }
  Pattern.selectedRegion = nullptr;
  Pattern.selectedInterface = nullptr;
  // Each disposed record lowers the counter by one, so a remainder means that a record was counted
  // which no listed region held.
  if (Pattern.maxPatOrder != 0)
    InformationBox("maxPatOrder in KillAllRegions = " + std::to_string(Pattern.maxPatOrder));
}

void FreeRegionBoundaries() {
  ForEachRegion([](PatternRegion* r) { DisposeBoundary(r->boundary); });
}

void FreeAllPieces() {
  ForEachRegion([](PatternRegion* r) {
    if (r->pattern) DisposeBoundary(r->pattern->pieces);
  });
}

void DropPieceScreenPolygons() {
  ForEachRegion([](PatternRegion* r) {
    if (!r->pattern) return;
    for (PatternBoundary* p = r->pattern->pieces; p; p = p->next) {
      auto* polygon = static_cast<IntPolygon*>(p->screenPolygon);
      KillPolygon(polygon);
      // `KillPolygon` was given a local copy, so the field is cleared here. `MakePieceNestPanel`
      // also reads it: a piece without a polygon passes no colour to its nest panel.
      p->screenPolygon = nullptr;
    }
  });
}

void FreeInterfaceLines() {
  ForEachRegion([](PatternRegion* r) { DisposeInterfaceLine(r->interfaceLine); });
}

void ClearEndCodes() {
  ForEachRegion([](PatternRegion* r) {
    r->endA.edgeCode = 0;
    r->endB.edgeCode = 0;
  });
}

void SetDivideSeamWidths(double newWidth, double oldWidth) {
  // A split region's own width is the one its pieces are cut with, a split strip's too; the
  // holders of split lines follow the default as they always did.
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    const bool split = r->firstChild != nullptr;
    const bool holder = !r->stripFlag && r->interfaceLine;
    // Only widths still at the old default follow the new one: going from 10 to 12, a region at
    // 10.0005 becomes 12 and one set to 15 stays.
    if ((split || holder) && std::fabs(r->divideSeamWidth - oldWidth) <= 0.001)
      r->divideSeamWidth = newWidth;
  }
}

void ApplyRegionColours() {
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    if (!r->pattern) continue;
    for (PatternBoundary* p = r->pattern->pieces; p; p = p->next)
      p->colour = RegionDefaultColor;
    const int32_t m = r->colours ? r->colours->count : 0;
    if (m <= 0) continue;
    // The colours are kept in the reverse of the piece order; once they run out the first
    // entry goes on.
    int32_t entry = m;
    // With three colours and five pieces, the pieces take entries 3, 2, 1, 1, 1.
    for (PatternBoundary* p = r->pattern->pieces; p; p = p->next) {
      p->colour = r->colours->colors[entry - 1];
      p->coloured = 1;
      if (entry > 1) --entry;
    }
  }
}

// When several strips share a key the last in the list wins, unlike the other searches here, which
// stop at the first match.
PatternRegion* FindStripByKey(int32_t key) {
  PatternRegion* found = nullptr;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->stripFlag && r->stripKey == key) found = r;
  return found;
}

PatternRegion* FindInterfaceRegion(int32_t identifier) {
  if (identifier == 0 || identifier == 10000) return nullptr;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->interfaceLine && r->interfaceLine->identifier == identifier) return r;
  return nullptr;
}

bool PatternInSubtree(const PatternRec* record, const PatternRegion* root) {
  // A null record would otherwise match any region that has no pattern.
  if (!record || !root) return false;
  // The tree is a forest whose parents come before their children, so its depth is bounded
  // by the number of regions; the walk keeps its own stack.
  std::vector<const PatternRegion*> stack{root};
  while (!stack.empty()) {
    const PatternRegion* r = stack.back();
    stack.pop_back();
    if (r->pattern == record) return true;
    if (r->firstChild) stack.push_back(r->firstChild);
    if (r->secondChild) stack.push_back(r->secondChild);
  }
  return false;
}

void RemovePatternFromInterfaces(const PatternRegion* region) {
  if (!region || !region->pattern) return;
  const PatternRec* record = region->pattern;
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    InterfaceLine* line = r->interfaceLine;
    if (!line) continue;
    std::erase_if(line->points, [&](const InterfacePoint& p) { return p.record == record; });
    // `count` repeats the size of `points` and has to be set again whenever points are erased.
    line->count = static_cast<int16_t>(line->points.size());
  }
}

// Returns a new line that the caller must dispose of, or null if the region has no interface line.
// The ends may come in either order. Inner points count only strictly between them on the main
// axis: from 2 to 8, a point at 5 is kept and one at 8 is dropped. Points without a record are
// never kept out.
InterfaceLine* InterfaceSpan(const PatternRegion* region, const Point2D& a, const Point2D& b,
                             const PatternRegion* keepOut1, const PatternRegion* keepOut2) {
  if (!region || !region->interfaceLine) return nullptr;
  const InterfaceLine* line = region->interfaceLine;
  InterfaceLine* span = NewInterfaceLine(line->kind, line->identifier);
  AddInterfacePoint(span, a, nullptr, 0);
  AddInterfacePoint(span, b, nullptr, 1);
  auto along = [&](const Point2D& p) { return line->mainAxisX ? p.x : p.y; };
  const double lo = std::min(along(a), along(b)), hi = std::max(along(a), along(b));
  for (const InterfacePoint& p : line->points) {
    const double v = along(p.p);
    if (v <= lo || v >= hi) continue;
    if (PatternInSubtree(p.record, keepOut1) || PatternInSubtree(p.record, keepOut2)) continue;
    AddInterfacePoint(span, p.p, p.record, p.mark);
  }
  return span;
}

bool NearestInterfacePoint(const PatternRegion* region, const Point2D& a, const Point2D& b,
                           const Point2D& target, const PatternRegion* keepOut1,
                           const PatternRegion* keepOut2, Point2D& found, uint8_t& mark) {
  InterfaceLine* span = InterfaceSpan(region, a, b, keepOut1, keepOut2);
  bool result = false;
  // Two points are just the ends `a` and `b`, so there is nothing to find. Once an inner point
  // exists, the ends compete as well. On false, `found` and `mark` keep their old values.
  if (span && span->count > 2) {
    double best = 1000000;
    for (const InterfacePoint& p : span->points) {
      const double d = Distance2D(p.p, target);
      if (d < best) {
        best = d;
        found = p.p;
        mark = p.mark;
        result = true;
      }
    }
  }
  DisposeInterfaceLine(span);
  return result;
}

void ResetInterfaceLines() {
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    InterfaceLine* line = r->interfaceLine;
    if (!line) continue;
    if (line->kind == 1) {
      DisposeInterfaceLine(r->interfaceLine);
    } else if (line->count > 2) {
      // The last point is moved up before the cut, which would drop it: of five points, the first
      // and fifth remain.
      line->points[1] = line->points.back();
      line->points.resize(2);
      line->count = 2;
    }
  }
  ClearEndCodes();
}

void AppendPiece(PatternRec* record, PatternBoundary* piece) {
  if (!record || !piece) return;
  PatternBoundary** link = &record->pieces;
  while (*link)
    link = &(*link)->next;
  // Cut off from any list it was in, so that only this piece is added. Its place matters:
  // `ApplyRegionColours` pairs colours by position, and the nest treats the first piece
  // differently.
  piece->next = nullptr;
  *link = piece;
}
