/*
 * Edits the tree of pattern regions and rebuilds what is derived from it. All regions sit in the
 * list at Pattern.regions, and a split region also points to its two children, the first of which
 * carries the split line. An edit changes ends, keys, orders or links; a rebuild then drops the
 * derived boundaries and pieces, recreates children from their parents in list order, fills the
 * patterns and numbers the pieces. That pass needs each parent to have its boundary before its
 * children are reached.
 */
#include "design/pattern/PatternEdit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Messages.h"
#include "design/pattern/PatternFile.h"
#include "design/pattern/PatternFill.h"
#include "design/pattern/PatternStrips.h"

namespace {

// Every region of the subtree under root, root first.
std::vector<PatternRegion*> Subtree(PatternRegion* root) {
  std::vector<PatternRegion*> out;
  std::vector<PatternRegion*> stack;
  if (root) stack.push_back(root);
  // The second child is pushed before the first, so the first child's whole branch comes out
  // before the second's.
  while (!stack.empty()) {
    PatternRegion* r = stack.back();
    stack.pop_back();
    out.push_back(r);
    if (r->secondChild) stack.push_back(r->secondChild);
    if (r->firstChild) stack.push_back(r->firstChild);
  }
  return out;
}

// Takes the region out of the list without disposing of it. The head has no previous region and is
// handled apart.
bool Unlink(PatternRegion* region, const char* message) {
  PatternRegion* previous = nullptr;
  if (Pattern.regions == region) {
    Pattern.regions = region->next;
    return true;
  }
  if (!FindPrevious(region, previous)) {
    InformationBox(message);
    return false;
  }
  previous->next = region->next;
  return true;
}

bool IsLeaf(const PatternRegion* r) {
  return !r->firstChild && !r->secondChild;
}

} // namespace

bool MakeEndsFromLine(PatternRegion* region, const Point2D& a, const Point2D& b, InterfaceEnd& endB,
                      InterfaceEnd& endA, int32_t keyB, int32_t keyA) {
  if (!region || !region->boundary) return false;
  int32_t fi = 0, li = 0;
  Point2D first, last;
  int16_t fc = 0, lc = 0;
  if (!GetBoundaryCrossings(region->boundary, a, b, fi, li, first, last, fc, lc, true))
    return false;
  // The first crossing met from a towards b becomes end A and the last becomes end B, though the
  // parameters name B first. The line-up flags already in the ends are passed on, so both must
  // hold valid values beforehand.
  MakeInterfaceEnd(region->boundary, fi, first, endA, endA.lineUp, fc, keyA);
  MakeInterfaceEnd(region->boundary, li, last, endB, endB.lineUp, lc, keyB);
  return true;
}

// Makes only the two list entries and the links to them. The children have no boundaries until
// SplitFromEnds cuts the parent's, and their orders are consecutive.
void SplitNode(PatternRegion* region, uint8_t splitFlag) {
  if (!region) return;
  if (region->firstChild) InformationBox("2718");
  if (region->secondChild) InformationBox("2719");
  PatternRegion* first = NewRegion(splitFlag);
  AppendRegion(first);
  PatternRegion* second = NewRegion(splitFlag);
  second->order = static_cast<int16_t>(first->order + 1);
  AppendRegion(second);
  region->firstChild = first;
  region->secondChild = second;
}

bool SplitByLine(PatternRegion* region, const Point2D& a, const Point2D& b) {
  if (!region || !IsLeaf(region) || !region->boundary) return false;
  if (!SegmentMayCrossBoundary(region->boundary, a, b)) return false;
  const int n = MaxOrder();
  // Copies are used so that a line which fails to cross leaves the region unchanged. The two new
  // keys come from the highest order: with n = 3, end A gets 9 and end B gets 10.
  InterfaceEnd endA = region->endA, endB = region->endB;
  if (!MakeEndsFromLine(region, a, b, endB, endA, 2 * n + 4, 2 * n + 3)) return false;
  region->endA = endA;
  region->endB = endB;
  // A split region may not keep a fill record; SplitFromEnds reports one that is still there.
  DisposePatternRec(region);
  SplitNode(region, 1);
  RebuildRegions();
  region->divideSeamWidth = Pattern.defaultDivideSeamWidth;
  // The first child holds the new line, so it stands for the line in the selection.
  Pattern.selectedInterface = region->firstChild;
  Pattern.selectedRegion = nullptr;
  return true;
}

bool EndPosition(const PatternRegion* region, const InterfaceEnd& end, Point2D& point,
                 int& edgeIndex) {
  if (!region) {
    InformationBox("2726");
    return false;
  }
  if (!region->boundary) {
    InformationBox("2727");
    return false;
  }
  if (!region->firstChild || !region->secondChild) {
    InformationBox("2728");
    return false;
  }
  int previous = 0, next = 0;
  double length = 0;
  if (!KeyPointDistance(region->boundary, end, previous, next, length)) return false;
  int16_t code = 0;
  // An end is stored as a fraction of the way between its two key points. A fraction of 0.25 with
  // a length of 2000 puts it 500 past the previous key point, measured along the boundary.
  point = WalkBoundary(region->boundary, previous, 1, end.fraction * length,
                       region->boundary->at(previous).p, edgeIndex, code);
  if (end.lineUp == 1)
    lineupSeamKeyPosition(region->boundary, previous, point, edgeIndex, region->secondChild,
                          region->firstChild, next);
  return true;
}

void lineupSeamKeyPosition(const PatternBoundary* boundary, int index, Point2D& point,
                           int& edgeIndex, const PatternRegion* secondChild,
                           const PatternRegion* firstChild, int nextIndex) {
  const int16_t code = boundary->at(index).code;
  // Code 0 means that the edge lies on no split line, so there is nothing to line up with and the
  // point stays as it was.
  if (code == 0) return;
  const PatternRegion* holder = FindInterfaceRegion(code);
  if (!holder) return;
  int following = index;
  StepBoundaryIndex(boundary, 1, following);
  // The line-up treats the stretch as one straight edge, so the next key point should directly
  // follow this one. Otherwise the message appears and the work goes on with the two key points.
  if (following != nextIndex) InformationBox("1 in lineupSeam KeyPosition");
  edgeIndex = index;
  Point2D found;
  uint8_t mark = 0;
  const Point2D& from = boundary->at(index).p;
  const Point2D& to = boundary->at(nextIndex).p;
  if (!NearestInterfacePoint(holder, from, to, point, secondChild, firstChild, found, mark)) return;
  // Mark 0 snaps to the start of the edge and mark 1 to its end; any other mark takes the point
  // that was found.
  point = mark == 0 ? from : mark == 1 ? to : found;
}

// Cuts the region's boundary in two along the line between its ends and gives one part to each
// child. It expects both children to be linked already and replaces any line and boundaries they
// hold.
bool SplitFromEnds(PatternRegion* region) {
  if (!region || !region->firstChild) {
    InformationBox("2729");
    return false;
  }
  Point2D pa, pb;
  int ia = 0, ib = 0;
  if (!EndPosition(region, region->endA, pa, ia)) {
    InformationBox("2730");
    return false;
  }
  if (!EndPosition(region, region->endB, pb, ib)) {
    InformationBox("2731");
    return false;
  }
  const PatternBoundary* source = region->boundary;
  // These are the codes of the edges on which the ends fall. Where such an edge belongs to another
  // split line, that line gets the meeting point too, with mark 2; marks 0 and 1 are for the new
  // line's own ends.
  const int16_t codeA = source->at(ia).code, codeB = source->at(ib).code;
  if (PatternRegion* other = FindInterfaceRegion(codeA))
    AddInterfacePoint(other->interfaceLine, pa, nullptr, 2);
  if (PatternRegion* other = FindInterfaceRegion(codeB))
    AddInterfacePoint(other->interfaceLine, pb, nullptr, 2);
  if (region->pattern) InformationBox("2721");
  if (!region->secondChild) {
    InformationBox("2722");
    return false;
  }
  PatternRegion* first = region->firstChild;
  PatternRegion* second = region->secondChild;
  // The first child's order serves as the code of the new line, on the line itself and on both new
  // boundaries.
  const int16_t c = first->order;
  DisposeInterfaceLine(first->interfaceLine);
  first->interfaceLine = NewInterfaceLine(1, c);
  AddInterfacePoint(first->interfaceLine, pa, nullptr, 0);
  AddInterfacePoint(first->interfaceLine, pb, nullptr, 1);
  DisposeBoundary(second->boundary);
  // The second child's part runs from A to B and the first child's from B to A, so together they
  // go once round the source. Points, keys and edge indices must therefore be swapped together in
  // the two calls.
  SubBoundary(source, pa, pb, second->boundary, c, region->endA.newKey, region->endB.newKey, ia,
              ib);
  // The new boundary starts partway along a source edge, so its first point takes that edge's code
  // to keep the link to a neighbouring line.
  second->boundary->points.front().code = codeA;
  second->boundary->owner = second;
  DisposeBoundary(first->boundary);
  SubBoundary(source, pb, pa, first->boundary, c, region->endB.newKey, region->endA.newKey, ib, ia);
  first->boundary->points.front().code = codeB;
  first->boundary->owner = first;
  return true;
}

// Returns false for the head of the list as well as for a region not in it, so callers must treat
// the head separately.
bool FindPrevious(const PatternRegion* region, PatternRegion*& previous) {
  previous = nullptr;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->next == region) {
      previous = r;
      return true;
    }
  return false;
}

int MaxOrder() {
  int most = 0;
  for (const PatternRegion* r = Pattern.regions; r; r = r->next)
    most = std::max<int>(most, r->order);
  return most;
}

void RenumberKeys(int32_t key1, int32_t key2) {
  // Closes the gap left by a pair of removed keys. After 9 and 10 go, 11 becomes 9 and 12 becomes
  // 10, while 8 stays. Testing against both keys makes their order irrelevant.
  auto lower = [&](int32_t& key) {
    if (key >= key1 || key >= key2) key -= 2;
  };
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    if (r->firstChild) {
      for (InterfaceEnd* e : {&r->endA, &r->endB}) {
        lower(e->previousKey);
        lower(e->nextKey);
        lower(e->newKey);
      }
    }
    if (r->pattern)
      for (int32_t& corner : r->pattern->corners)
        lower(corner);
  }
}

// Closes the gap left by one removed order: with 2 gone, 3 and 4 become 2 and 3.
void RenumberOrders(int32_t order) {
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->order > order) --r->order;
}

bool RemoveStrip(PatternRegion*& strip) {
  if (!strip || strip->splitFlag != 0 || !IsLeaf(strip)) return false;
  PatternRegion* previous = nullptr;
  // The first region has no previous one, so it cannot be removed.
  if (!FindPrevious(strip, previous)) return false;
  if (!IsLeaf(previous)) {
    InformationBox("Please remove connecting regions below this one");
    return false;
  }
  previous->next = strip->next;
  // The keys and the order are read before the region is disposed, because the renumbering below
  // still needs them.
  int32_t k1 = 0, k2 = 0;
  if (strip->boundary && strip->boundary->count > 0) {
    k1 = strip->boundary->points.front().key;
    k2 = strip->boundary->points.back().key;
  }
  const int16_t order = strip->order;
  DisposeRegion(strip);
  // A strip without a top border has no keys to give back.
  if (k1 > 0 && k2 > 0) RenumberKeys(k2, k1);
  // The strip before this one loses its fill record and becomes the selection.
  DisposePatternRec(previous);
  RenumberOrders(order);
  Pattern.selectedRegion = previous;
  return true;
}

bool JoinSplit(PatternRegion*& region) {
  if (!region || !region->firstChild || !region->secondChild) return false;
  PatternRegion* first = region->firstChild;
  PatternRegion* second = region->secondChild;
  if (!IsLeaf(first) || !IsLeaf(second)) {
    InformationBox("Please remove connecting regions first");
    return false;
  }
  // This runs while both children are still in the list, so the first call also lowers the second
  // child. With children 4 and 5 and another region at 6, the first call gives 4 and 5 for the
  // last two, and the second call, now with 4, brings the other region to 4.
  RenumberOrders(first->order);
  RenumberOrders(second->order);
  if (!Unlink(first, "2745") || !Unlink(second, "2746")) return false;
  // Selections that point to a child are cleared before the child is disposed, or they would
  // dangle.
  if (Pattern.selectedRegion == first || Pattern.selectedRegion == second)
    Pattern.selectedRegion = nullptr;
  if (Pattern.selectedInterface == first || Pattern.selectedInterface == second)
    Pattern.selectedInterface = nullptr;
  DisposeRegion(first);
  DisposeRegion(second);
  region->firstChild = nullptr;
  region->secondChild = nullptr;
  // The split's two new keys are given back before they are zeroed, since their values decide
  // which keys move down.
  RenumberKeys(region->endA.newKey, region->endB.newKey);
  region->endA.newKey = 0;
  region->endB.newKey = 0;
  return true;
}

bool PickEnd(const std::function<Point2D(const Point2D&)>& toScreen, const Point2D& mouse,
             EndDrag& drag) {
  std::vector<PatternRegion*> order;
  PatternRegion* parent = nullptr;
  if (Pattern.selectedRegion)
    FindParentRegion(Pattern.selectedRegion, parent);
  else if (Pattern.selectedInterface)
    FindParentRegion(Pattern.selectedInterface, parent);
  // The selection's parent goes to the front, and only a strictly smaller distance replaces the
  // best, so it wins ties against other splits. Meeting it again later in the list changes
  // nothing.
  if (parent) order.push_back(parent);
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    order.push_back(r);
  // The distance is rounded before the test, so an end at 5.4 counts as 5 and can be picked, while
  // one at 5.5 becomes 6 and cannot.
  double best = 6;
  PatternRegion* picked = nullptr;
  bool pickedA = false;
  for (PatternRegion* r : order) {
    // The ends are found by key on the first child's boundary, so a split whose child has no
    // boundary yet cannot be picked.
    if (!r->firstChild || !r->secondChild || !r->firstChild->boundary) continue;
    for (int e = 0; e < 2; ++e) {
      const InterfaceEnd& end = e == 0 ? r->endA : r->endB;
      int index = 0;
      if (!FindKeyPoint(r->firstChild->boundary, end.newKey, index)) continue;
      const Point2D s = toScreen(r->firstChild->boundary->at(index).p);
      const double d = std::round(std::hypot(s.x - mouse.x, s.y - mouse.y));
      if (d < best) {
        best = d;
        picked = r;
        pickedA = e == 0;
      }
    }
  }
  if (!picked) return false;
  Point2D pa, pb;
  int ia = 0, ib = 0;
  if (!EndPosition(picked, picked->endA, pa, ia) || !EndPosition(picked, picked->endB, pb, ib))
    return false;
  // The drag keeps both ends as they were at the press; DragEnd starts from these copies each time
  // and restores them when a move is refused.
  drag.region = picked;
  drag.pickedA = pickedA;
  drag.endA = picked->endA;
  drag.endB = picked->endB;
  drag.otherPosition = pickedA ? pb : pa;
  return true;
}

bool DragEnd(const Point2D& mouse, const EndDrag& drag) {
  PatternRegion* region = drag.region;
  if (!region || !region->boundary) return false;
  // Goes a tenth past the target, so that the line reaches over the boundary instead of stopping
  // on it.
  auto beyond = [](const Point2D& from, const Point2D& to) {
    return Point2D{from.x + 1.1 * (to.x - from.x), from.y + 1.1 * (to.y - from.y)};
  };
  Point2D m = mouse;
  Point2D o = beyond(m, drag.otherPosition);
  int32_t fi = 0, li = 0;
  Point2D first, last;
  int16_t fc = 0, lc = 0;
  if (!GetBoundaryCrossings(region->boundary, m, o, fi, li, first, last, fc, lc, true))
    return false;
  // Once the line is known to cross, it is lengthened both ways. On one axis, with the mouse at 0
  // and the other end at 100, o was 110 and becomes 121, and m becomes 121 - 133.1 = -12.1.
  o = beyond(m, o);
  m = beyond(o, m);
  InterfaceEnd picked = drag.pickedA ? drag.endA : drag.endB;
  InterfaceEnd other = drag.pickedA ? drag.endB : drag.endA;
  // The line starts at the mouse side, so its first crossing is the picked end. The other end is
  // computed only to complete the call and is dropped, which keeps its stored fraction exact.
  const bool made = MakeEndsFromLine(region, m, o, other, picked, other.newKey, picked.newKey);
  const int32_t wasPrevious = drag.pickedA ? drag.endA.previousKey : drag.endB.previousKey;
  // The picked end may slide only within the stretch after its old previous key point. A move into
  // another stretch is refused and both ends are put back.
  if (!made || picked.previousKey != wasPrevious) {
    region->endA = drag.endA;
    region->endB = drag.endB;
    return false;
  }
  (drag.pickedA ? region->endA : region->endB) = picked;
  for (PatternRegion* child : {region->firstChild, region->secondChild})
    for (PatternRegion* r : Subtree(child)) {
      DisposeBoundary(r->boundary);
      if (r->pattern) DisposeBoundary(r->pattern->pieces);
    }
  Rebuild();
  return true;
}

// Drops only the boundaries made by splits and keeps those of the strips, from which the split
// ones are cut again. Use it when ends or fills have changed but the strips have not.
void Rebuild() {
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->splitFlag == 1) DisposeBoundary(r->boundary);
  FreeAllPieces();
  ResetInterfaceLines();
  RebuildRegions();
}

// Also frees the strip boundaries and the interface lines, so the strips must be fitted before the
// regions below them can be rebuilt.
void RebuildAll() {
  FreeRegionBoundaries();
  FreeAllPieces();
  FreeInterfaceLines();
  if (!FitStrips()) InformationBox("2701");
  RebuildRegions();
}

// Fills records in rising order from 1 and stops at the first number no record has, so the orders
// must run without a gap. Records that already have pieces are passed over, which makes repeated
// calls cheap.
void FillPatterns() {
  for (int i = 1;; ++i) {
    PatternRegion* found = nullptr;
    for (PatternRegion* r = Pattern.regions; r; r = r->next)
      if (r->pattern && r->pattern->order == i) found = r;
    if (!found) return;
    if (!found->pattern->pieces) FillRegion(found);
  }
}

void RebuildRegions() {
  if (!Pattern.regions) {
    InformationBox("2747");
    return;
  }
  if (!Pattern.regions->boundary) InformationBox("2732");
  FillPatterns();
  // Children are appended behind their parent, so the parent's boundary is normally ready when a
  // child is reached. One split gives both children their boundaries, and the second is then
  // skipped.
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    if (r->boundary) continue;
    if (r->splitFlag == 0) InformationBox("1 in rebuild regions");
    if (r->stripFlag) InformationBox("2 in rebuild regions");
    PatternRegion* parent = nullptr;
    FindParentRegion(r, parent);
    if (!parent) continue;
    if (!parent->boundary)
      InformationBox("2733");
    else if (!SplitFromEnds(parent))
      InformationBox("2734");
    FillPatterns();
  }
  // The labels depend on the piece counts of whole name groups, so numbering waits until the
  // filling is done.
  NumberPieces();
  ApplyRegionColours();
}

// Records with the same name share one series of labels. The count starts at the group's total and
// runs down from the highest sequence: with 2 pieces at sequence 0 and 3 at sequence 1, the latter
// get 5, 4, 3 and the former 2, 1.
void NumberPieces() {
  std::vector<PatternRec*> records;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->pattern) {
      r->pattern->numbered = 0;
      records.push_back(r->pattern);
    }
  auto pieceCount = [](const PatternRec* rec) {
    int n = 0;
    for (const PatternBoundary* p = rec->pieces; p; p = p->next)
      ++n;
    return n;
  };
  for (PatternRec* lead : records) {
    // The record was already numbered with an earlier one of the same name.
    if (lead->numbered) continue;
    const std::string name = lead->name;
    int label = 0;
    int32_t most = 0;
    for (const PatternRec* rec : records)
      if (!rec->numbered && rec->name == name) {
        label += pieceCount(rec);
        most = std::max(most, rec->sequence);
      }
    auto give = [&](PatternRec* rec) {
      rec->numbered = 1;
      for (PatternBoundary* p = rec->pieces; p; p = p->next)
        p->labelNumber = static_cast<int16_t>(label--);
    };
    for (int32_t s = std::min(most, MaxPatternSequence); s >= 0; --s)
      for (PatternRec* rec : records)
        if (!rec->numbered && rec->name == name && rec->sequence == s) give(rec);
    // Sequences out of range come last, so that every record of the name is numbered.
    for (PatternRec* rec : records)
      if (!rec->numbered && rec->name == name) give(rec);
  }
}

// Makes the clicked region's record first in its name group, so its pieces get the lowest labels.
// The others are raised by one to leave 0 free and then packed.
void RenumberFromRegion(PatternRegion* region) {
  if (!region || !region->pattern) return;
  PatternRec* clicked = region->pattern;
  std::vector<PatternRec*> others;
  int32_t most = 0;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->pattern && r->pattern != clicked && r->pattern->name == clicked->name) {
      ++r->pattern->sequence;
      most = std::max(most, r->pattern->sequence);
      others.push_back(r->pattern);
    }
  clicked->sequence = 0;
  std::vector<std::pair<int32_t, PatternRec*>> sorted;
  for (PatternRec* rec : others)
    sorted.push_back({rec->sequence, rec});
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Packed from 1 in the order of the raised sequences; records that shared one still do.
  int32_t next = 0, last = 0;
  for (auto& [sequence, rec] : sorted) {
    if (sequence < 1 || sequence > most) continue;
    // The number steps only when the sequence changes. Others at 0, 3 and 3 are raised to 1, 4 and
    // 4 and packed to 1, 2 and 2.
    if (next == 0 || sequence != last) ++next;
    last = sequence;
    rec->sequence = next;
  }
  NumberPieces();
}
