/*
 * Creates, copies, links, measures and frees curve records, and moves their points between panel
 * coordinates and the chord-local form. The curve type decides which member of the geometry union
 * is live, so point access goes through CurvePoints or a switch on the type. A curve owns its
 * point array, its rare record with the alternative in it, and its layer nodes up to the first
 * shared one; copying and killing both follow that boundary. List routines only relink, except
 * RemoveCurve and KillCurveList, which also free. GlobalToLocalArray stores the chord ends in the
 * curve, and LocalToGlobalArray needs such ends and their normal to go back.
 */
#include "core/Curves.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>

#include "core/Globals.h"
#include "core/Messages.h"

// The spline and the line array occupy the same bytes, so the member is picked by curveType.
// Crosses, circles, unknown types and a nil curve give nil, which callers use as the test for
// having points.
PointArrayHeader* CurvePoints(Curve* curve) {
  if (!curve) return nullptr;
  switch (curve->curveType) {
  case SplineCurveType:
    return &curve->spline;
  case LineCurveType:
  case BSplineCurveType:
    return &curve->line;
  default:
    return nullptr;
  }
}

const PointArrayHeader* CurvePoints(const Curve* curve) {
  return CurvePoints(const_cast<Curve*>(curve));
}

std::vector<Point2D> StoredPointsOfCurve(const Curve* curve) {
  const PointArrayHeader* a = CurvePoints(curve);
  if (!a) return {};
  return std::vector<Point2D>(a->points, a->points + a->count);
}

bool HasPointArray(const Curve* curve) {
  return CurvePoints(curve) != nullptr;
}

// A size by type, not what is allocated: newCurvePtr always makes a whole Curve. An unknown type
// reports a message and gives 0, which newCurvePtr takes as its sign to refuse.
int32_t sizeOfCurveID(uint8_t curveType) {
  switch (curveType) {
  case SplineCurveType:
    return CurveHeaderSize + static_cast<int32_t>(sizeof(SplineRec));
  case LineCurveType:
  case BSplineCurveType:
    return CurveHeaderSize + static_cast<int32_t>(sizeof(LineArray));
  case CrossCurveType:
    return CurveHeaderSize;
  case CircleCurveType:
    return CurveHeaderSize + static_cast<int32_t>(sizeof(double));
  default:
    ShowMsg("2 in sizeOfCurveID");
    return 0;
  }
}

// Only the new curve's back link is set; the caller still has to point previous->next at it.
// Capacity and isCurved have no effect on a cross or circle. Nil comes back for an unknown type or
// when memory runs out, so callers must test the result.
Curve* newCurvePtr(uint8_t curveType, uint8_t markCode, uint8_t penStyle, uint8_t isOutline,
                   int32_t capacity, uint8_t isCurved, double outerSeam, double innerSeam,
                   Curve* previous) {
  int32_t size = sizeOfCurveID(curveType);
  if (size == 0) return nullptr;
  Curve* c = new (std::nothrow) Curve();
  if (!c) return nullptr;
  c->prev = previous;
  c->curveType = curveType;
  c->setMarkCode(markCode);
  c->isOutline = isOutline;
  c->penStyle = penStyle;
  c->setOuterSeam(outerSeam);
  c->setInnerSeam(innerSeam);
  switch (curveType) {
  case SplineCurveType:
    NewSpline(0, capacity, c->spline, 0);
    break;
  case LineCurveType:
  case BSplineCurveType:
    NewLine(0, capacity, c->line, 0);
    c->isCurved = isCurved;
    break;
  case CircleCurveType:
    // Creates the rare record, since a circle's radius lives there; 100 is the starting value
    // until the caller sets another.
    c->setRadius(100);
    break;
  default:
    break;
  }
  return c;
}

namespace {

template <class T> T* CopyOf(const T* block) {
  if (!block) return nullptr;
  T* copy = new (std::nothrow) T(*block);
  if (!copy) OutOfRam();
  return copy;
}

// Copies everything the curve owns except its alternative.
Curve* CopyOwnParts(const Curve* curve) {
  // The memberwise copy still shares every pointer with the source, including next and prev. The
  // steps below replace the owned pointers one by one; the list links stay the source's until the
  // caller relinks the copy.
  Curve* copy = new (std::nothrow) Curve(*curve);
  if (!copy) OutOfRam();
  switch (curve->curveType) {
  case SplineCurveType:
    CopySpline(curve->spline, copy->spline);
    break;
  case LineCurveType:
  case BSplineCurveType:
    CopyPointArray(curve->line, copy->line);
    break;
  default:
    break;
  }
  // Must come before Rare() is called: with the source's pointer still in place, Rare() would
  // return the source's record and the writes below would change the source.
  copy->rare = nullptr;
  if (const CurveRare* rare = curve->rare) {
    CurveRare& own = copy->Rare();
    // Brings over the plain values such as radius, seams and flags; the pointers that come along
    // are then replaced so the two records own nothing in common.
    own = *rare;
    own.text = CopyOf(rare->text);
    own.textStyle = CopyOf(rare->textStyle);
    own.nicks = CopyOf(rare->nicks);
    // The name belongs to the importer's reader, so the copy does not keep a pointer to it.
    own.importName = nullptr;
    own.altCurve = nullptr;
  }
  copy->firstDxfLayer = CopyLayerIndexList(curve->firstDxfLayer);
  return copy;
}

} // namespace

// Copies the alternative one level deep. If the alternative has one of its own, a message is shown
// and the copy gets no alternative at all.
Curve* DuplicateCurve(const Curve* curve) {
  if (!curve) {
    ShowMsg("2 in DuplicateCurve");
    return nullptr;
  }
  Curve* copy = CopyOwnParts(curve);
  if (const Curve* alt = curve->altCurve()) {
    if (alt->altCurve())
      ShowMsg("1 in DuplicateCurve");
    else
      copy->setAltCurve(CopyOwnParts(alt));
  }
  return copy;
}

Curve* DuplicateCurveList(const Curve* first, const Curve* last) {
  Curve* head = nullptr;
  Curve* tail = nullptr;
  for (const Curve* c = first; c; c = c->next) {
    Curve* copy = DuplicateCurve(c);
    copy->prev = tail;
    copy->next = nullptr;
    if (tail)
      tail->next = copy;
    else
      head = copy;
    tail = copy;
    // Tested after the copy is linked, so last itself is included.
    if (c == last) break;
  }
  return head;
}

// For own nodes A, B in front of shared node C the result is A', B', C: two new nodes and the same
// C. A list that starts with a shared node is returned as it is, and tail then still points at
// head.
LayerIndexNode* CopyLayerIndexList(LayerIndexNode* node) {
  LayerIndexNode* head = nullptr;
  LayerIndexNode** tail = &head;
  for (; node && !node->shared; node = node->next) {
    LayerIndexNode* copy = new (std::nothrow) LayerIndexNode{node->index, nullptr};
    if (!copy) OutOfRam();
    *tail = copy;
    tail = &copy->next;
  }
  *tail = node;
  return head;
}

namespace {

// The tail is compared by address. That is enough because a tail is itself a shared node, made
// once per key, so equal tails have equal addresses.
struct LayerKey {
  int32_t index;
  const LayerIndexNode* next;
  bool operator==(const LayerKey&) const = default;
};

struct LayerKeyHash {
  std::size_t operator()(const LayerKey& k) const {
    return std::hash<const void*>()(k.next) * 31 + static_cast<std::size_t>(k.index);
  }
};

// The nodes of all threads, one per key. Never freed (and reachable to the end), as any curve
// may still hold a node.
LayerIndexNode* SharedNodeOf(const LayerKey& key) {
  static std::mutex lock;
  static auto* nodes = new std::unordered_map<LayerKey, LayerIndexNode*, LayerKeyHash>();
  std::lock_guard<std::mutex> guard(lock);
  // A key seen for the first time is inserted with a nil node, which is filled through this
  // reference while the lock is still held, so two threads cannot make two nodes for one key.
  LayerIndexNode*& node = (*nodes)[key];
  if (!node) {
    node = new (std::nothrow) LayerIndexNode{key.index, const_cast<LayerIndexNode*>(key.next), 1};
    if (!node) OutOfRam();
  }
  return node;
}

// Each thread remembers the nodes it was last given, so that the curves a reader makes by the
// million seldom wait for the lock; the nodes never go away, so what it remembers stays true.
struct RecentLayerNode {
  int32_t index;
  const LayerIndexNode* next;
  LayerIndexNode* node;
};
constexpr std::size_t RecentLayerNodes = 64;
thread_local RecentLayerNode recentLayerNodes[RecentLayerNodes];

} // namespace

LayerIndexNode* SharedLayerIndexNode(int32_t index, LayerIndexNode* next) {
  // A tail of a curve's own nodes is shared as the nodes it holds.
  if (next && !next->shared) next = SharedLayerIndexNode(next->index, next->next);
  LayerKey key{index, next};
  RecentLayerNode& recent = recentLayerNodes[LayerKeyHash()(key) % RecentLayerNodes];
  // The node is tested first because an unused slot is all zero and would otherwise match index 0
  // with no tail. Keys that fall into the same of the 64 slots overwrite each other, which costs
  // only another locked lookup.
  if (recent.node && recent.index == index && recent.next == next) return recent.node;
  LayerIndexNode* node = SharedNodeOf(key);
  recent = RecentLayerNode{index, next, node};
  return node;
}

// Stopping at the first shared node is sufficient, as SharedLayerIndexNode puts only shared nodes
// behind a shared one.
void KillLayerIndexList(Curve* curve) {
  if (!curve) return;
  LayerIndexNode* node = curve->firstDxfLayer;
  while (node && !node->shared) {
    LayerIndexNode* next = node->next;
    delete node;
    node = next;
  }
  curve->firstDxfLayer = nullptr;
}

void KillLayerIndexLists(Curve* head) {
  for (Curve* c = head; c; c = c->next)
    KillLayerIndexList(c);
}

// Frees the curve and what it owns, then sets the caller's pointer to nil. Neighbours are not
// relinked, so a curve still in a list must be taken out first. The importer's name is left alone,
// as the curve does not own it.
void KillCurvePtr(Curve*& curve) {
  if (!curve) return;
  switch (curve->curveType) {
  case SplineCurveType:
    KillSpline(curve->spline);
    break;
  case LineCurveType:
  case BSplineCurveType:
    FreePointArray(curve->line);
    break;
  case CrossCurveType:
  case CircleCurveType:
    break;
  default:
    ShowMsg("1 in KillCurvePtr");
    break;
  }
  if (CurveRare* rare = curve->rare) {
    DisposePtr(rare->text);
    DisposePtr(rare->textStyle);
    DisposePtr(rare->nicks);
    if (rare->altCurve && rare->altCurve->altCurve()) ShowMsg("2 in KillCurvePtr");
    KillCurvePtr(rare->altCurve);
    delete rare;
  }
  KillLayerIndexList(curve);
  delete curve;
  curve = nullptr;
}

void KillCurveList(Curve*& head) {
  size_t freed = 0;
  while (head) {
    // Read before the kill, which frees the record and sets head to nil.
    Curve* next = head->next;
    KillCurvePtr(head);
    head = next;
    ++freed;
  }
  if (freed >= 100000) GiveBackFreedMemory();
}

void SetCurveText(Curve* curve, const std::string& text) {
  if (!curve) return;
  curve->setHasText(1);
  CurveRare& rare = curve->Rare();
  // The old text is disposed of before the new one is built, so the argument must not refer to the
  // curve's own string. The style goes back to its defaults as well.
  DisposePtr(rare.text);
  DisposePtr(rare.textStyle);
  // The text is kept as a short string: a length byte and its characters.
  rare.text = new std::string(text.substr(0, 255));
  rare.textStyle = new TextStyle();
}

int32_t Curve::blockSize() const {
  return sizeOfCurveID(curveType);
}

CurveRare& Curve::Rare() {
  if (!rare) {
    rare = new (std::nothrow) CurveRare();
    if (!rare) OutOfRam();
  }
  return *rare;
}

void KillAltCurve(Curve* curve) {
  if (curve && curve->rare) KillCurvePtr(curve->rare->altCurve);
}

// Follows the forward links only, so it works even where back links are broken. The head has no
// predecessor and gives false; a nil curve matches the end of the list and gives the last curve.
bool FindPreviousCurve(Curve* head, const Curve* curve, Curve*& previous) {
  for (Curve* c = head; c; c = c->next) {
    if (c->next == curve) {
      previous = c;
      return true;
    }
  }
  previous = nullptr;
  return false;
}

Curve* findLastCurve(Curve* head) {
  if (!head) {
    ShowMsg("1 in findLastCurve");
    return nullptr;
  }
  while (head->next)
    head = head->next;
  return head;
}

bool TakeCurveOutOfList(Curve*& head, Curve* curve) {
  if (!curve) return false;
  if (curve == head) {
    head = curve->next;
    if (head) head->prev = nullptr;
    return true;
  }
  Curve* previous;
  if (!FindPreviousCurve(head, curve, previous)) {
    ShowMsg("1 in TakeCurveOutOfList");
    return false;
  }
  previous->next = curve->next;
  if (curve->next) curve->next->prev = previous;
  return true;
}

// Unlinks through the back link without walking the list, then frees the curve and sets the
// caller's pointer to nil.
void RemoveCurve(Curve*& head, Curve*& curve) {
  if (!curve) return;
  if (curve->prev) {
    curve->prev->next = curve->next;
    if (curve->next) curve->next->prev = curve->prev;
  } else if (curve == head) {
    head = curve->next;
    if (head) head->prev = nullptr;
  } else {
    // A broken back link: taking its successor as the head would drop every curve in front
    // of it, so the curve is unlinked from wherever it really is (or from nothing).
    ShowMsg("1 in RemoveCurve");
    Curve* previous;
    if (FindPreviousCurve(head, curve, previous)) {
      previous->next = curve->next;
      if (curve->next) curve->next->prev = previous;
    }
  }
  KillCurvePtr(curve);
}

// The curve must not be in a list at this point, since its old links are overwritten without
// mending its former neighbours.
void InsertCurveAfter(Curve* curve, Curve* anchor) {
  if (!curve || !anchor) return;
  curve->prev = anchor;
  curve->next = anchor->next;
  if (anchor->next) anchor->next->prev = curve;
  anchor->next = curve;
}

// first to last must be a run of this same list, in that order. Moving b..c to the front of a, b,
// c, d gives b, c, a, d.
void MoveCurvesToFront(Curve*& head, Curve* first, Curve* last) {
  if (!head || !first || !last || first == head) return;
  if (first->prev) first->prev->next = last->next;
  if (last->next) last->next->prev = first->prev;
  last->next = head;
  head->prev = last;
  first->prev = nullptr;
  head = first;
}

void AddPtToLineCurve(PointArrayHeader& array, const Point2D& p, bool atEnd) {
  if (array.count < 0) {
    ShowMsg("2 in AddPtToLineCurve");
    return;
  }
  if (array.count >= array.capacity) ExtendArrayPtr(array);
  // Checked again because the array may not have grown; the point is then dropped with a message
  // instead of being written past the end.
  if (array.count >= array.capacity) {
    ShowMsg("1 in AddPtToLineCurve");
    return;
  }
  if (atEnd) {
    array.points[array.count] = p;
  } else {
    // Source and target overlap by all but one place, so the shift runs from the back to keep
    // points from being overwritten before they are moved.
    std::copy_backward(array.points, array.points + array.count, array.points + array.count + 1);
    array.points[0] = p;
  }
  ++array.count;
}

int32_t CalcNumberOfPointsInCurveList(const Curve* head) {
  int32_t sum = 0;
  for (const Curve* c = head; c; c = c->next) {
    // Another type is reported but still counted if it has points; a cross or circle adds nothing.
    if (c->curveType != LineCurveType) ShowMsg("1 in CalcNumber ofPointsIn CurveList");
    if (const PointArrayHeader* a = CurvePoints(c)) sum += a->count;
  }
  return sum;
}

// The ends are read into locals first, so the outputs may be the curve's own end fields.
void GetCurveEnds(const Curve* curve, Point2D& start, Point2D& end, Point2D& normal) {
  Point2D s = curve->startPoint;
  Point2D e = curve->endPoint;
  start = s;
  end = e;
  normal = Perpendicular2D(s, e);
}

void GlobalToLocalArray(Curve* curve) {
  PointArrayHeader* a = CurvePoints(curve);
  if (!a) return;
  int32_t n = a->count;
  if (n < 2) ShowMsg("1 in GlobalTo LocalArray");
  if (n < 1 || !a->points) return;
  Point2D* p = a->points;
  Point2D s = p[0];
  Point2D e = p[n - 1];
  curve->startPoint = s;
  curve->endPoint = e;
  // Each inner point is projected on the chord and on its left normal, both divided by the squared
  // length. With ends (0, 0) and (10, 0), the point (5, 2) gives d = (-10, 0) and q = (-5, -2),
  // hence 50/100 = 0.5 along and 20/100 = 0.2 across.
  Point2D d = Subtract2D(s, e);
  double lenSq = Dot2D(d, d);
  p[0] = {0, 0};
  p[n - 1] = {1, 0};
  // A chord of 0.001 or shorter cannot be divided by sensibly. The inner points are spread evenly
  // along it instead, five points giving 0, 0.25, 0.5, 0.75 and 1, and their shape is lost.
  if (lenSq <= 0.001 * 0.001) {
    for (int32_t i = 1; i < n - 1; ++i)
      p[i] = {static_cast<double>(i) / (n - 1), 0};
    return;
  }
  for (int32_t i = 1; i < n - 1; ++i) {
    Point2D q = Subtract2D(s, p[i]);
    p[i] = {Dot2D(q, d) / lenSq, (-q.x * d.y + q.y * d.x) / lenSq};
  }
}

// Rewrites the points in place but leaves the curve's stored ends alone. Calling it twice would
// transform points that are already global.
void LocalToGlobalArray(Curve* curve, const Point2D& start, const Point2D& end,
                        const Point2D& normal) {
  PointArrayHeader* a = CurvePoints(curve);
  if (!a || !a->points) return;
  for (int32_t i = 0; i < a->count; ++i)
    a->points[i] = UVToPoint2D(a->points[i], start, end, normal);
}

// The result is chord-local, like the stored points; EvalSplineGlobal is the form that gives panel
// coordinates for a spline.
Point2D EvalCurve(Curve* curve, double t) {
  switch (curve->curveType) {
  case SplineCurveType:
    return {t, vToCoord(curve->spline, t)};
  case LineCurveType: {
    const LineArray& a = curve->line;
    if (a.count < 2) return a.count == 1 ? a.points[0] : Point2D{};
    // Finds the first point at or beyond t, which relies on the points ascending along the chord.
    // With points at 0, 0.4 and 1 and t = 0.7, the search ends at i = 2 and f is 0.3/0.6 = 0.5. A
    // t past the last point stays on the last segment.
    int32_t i = 1;
    while (i < a.count - 1 && a.points[i].x < t)
      ++i;
    const Point2D& p0 = a.points[i - 1];
    const Point2D& p1 = a.points[i];
    double span = p1.x - p0.x;
    double f = span <= 0.0001 ? span : (t - p0.x) / span;
    return Interpolate2D(p0, p1, f);
  }
  case BSplineCurveType:
    return FitBasis(curve->line.points, curve->line.count, t);
  default:
    ShowMsg("1 in EvalCurve");
    return {};
  }
}

Point2D EvalSplineGlobal(SplineRec& spline, const Point2D& start, const Point2D& end,
                         const Point2D& normal, double t) {
  return UVToPoint2D({t, vToCoord(spline, t)}, start, end, normal);
}

namespace {

// The points go in chord-local form with exact ends (0, 0) and (1, 0), while the real positions go
// into the curve's end fields. Without a middle point the curve has two points, with one it has
// three.
Curve* NewLocalLine(const Point2D& a, const Point2D& b, const Point2D* middle) {
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, middle ? 3 : 2, 1, 0, 0, nullptr);
  if (!c) OutOfRam();
  AddPtToLineCurve(c->line, {0, 0}, true);
  if (middle) AddPtToLineCurve(c->line, *middle, true);
  AddPtToLineCurve(c->line, {1, 0}, true);
  c->startPoint = a;
  c->endPoint = b;
  return c;
}

} // namespace

Curve* NewStraightLineCurve(const Point2D& a, const Point2D& b) {
  return NewLocalLine(a, b, nullptr);
}

// The bulge is in chord lengths, positive to the left of a to b: 0.1 on a chord from (0, 0) to
// (200, 0) puts the middle point at (100, 20).
Curve* NewBulgeCurve(const Point2D& a, const Point2D& b, double bulge) {
  Point2D middle{0.5, bulge};
  return NewLocalLine(a, b, &middle);
}

// Only the point array is turned round; the stored start and end are not swapped. The alternative
// is reversed with withAlt false, so the call goes one level deep.
void ReversePointOrder(Curve* curve, bool withAlt) {
  if (PointArrayHeader* a = CurvePoints(curve)) {
    if (a->points) std::reverse(a->points, a->points + a->count);
  }
  if (withAlt && curve && curve->altCurve()) ReversePointOrder(curve->altCurve(), false);
}
