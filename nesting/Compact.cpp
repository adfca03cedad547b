#include "nesting/Compact.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Polygons.h"
#include "core/PrefNesting.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"

namespace {

// What a push stops short of, so that the envelopes do not count as crossing afterwards.
constexpr double ContactClearance = 0.0002;
// Shorter pushes are not worth a redraw.
constexpr double LeastPush = 0.002;
// Where compaction puts a panel before it is pushed right past the placed ones.
constexpr double CompactStartX = 0.0002;
constexpr double LeastSpacing = 0.001;
constexpr double SpanTolerance = 0.01;
constexpr double ParamTolerance = 0.00000001;

std::vector<Panel2D*> GroupOf(Panel2D* list, Panel2D* panel) {
  std::vector<Panel2D*> members;
  if (panel->group == 0) {
    members.push_back(panel);
    return members;
  }
  for (Panel2D* p = list; p; p = p->next)
    if (p->group == panel->group) members.push_back(p);
  // A panel outside the list still moves with what it was asked to.
  if (std::find(members.begin(), members.end(), panel) == members.end()) members.push_back(panel);
  return members;
}

bool InGroupOf(const Panel2D* p, const Panel2D* panel) {
  return p == panel || (panel->group != 0 && p->group == panel->group);
}

const Point2D* PointsOf(const Curve* c, int32_t& count) {
  const PointArrayHeader* a = CurvePoints(c);
  count = a ? a->count : 0;
  return a ? a->points : nullptr;
}

// A ray from p along the x axis (alongX) or the y axis, forward (sign 1) or backward, meets
// the segment a-b within itself; t is its distance from p. Segments parallel to the ray are
// met at the ends of their neighbours instead.
bool RayHits(const Point2D& p, const Point2D& a, const Point2D& b, bool alongX, double sign,
             double& t) {
  const double pu = alongX ? p.x : p.y, pv = alongX ? p.y : p.x;
  const double au = alongX ? a.x : a.y, av = alongX ? a.y : a.x;
  const double bu = alongX ? b.x : b.y, bv = alongX ? b.y : b.x;
  if (av == bv) return false;
  const double s = (pv - av) / (bv - av);
  if (s < 0 || s > 1) return false;
  t = (au + s * (bu - au) - pu) * sign;
  return t >= 0;
}

// The shortest ray from a point of `from` in the direction to a segment of `to`.
void ShortestRay(const Curve* from, const Curve* to, bool alongX, double sign, double& d) {
  int32_t nFrom, nTo;
  const Point2D* pf = PointsOf(from, nFrom);
  const Point2D* pt = PointsOf(to, nTo);
  if (!pf || !pt) return;
  for (int32_t i = 0; i < nFrom; ++i)
    for (int32_t j = 0; j + 1 < nTo; ++j) {
      double t;
      if (RayHits(pf[i], pt[j], pt[j + 1], alongX, sign, t) && t < d) d = t;
    }
}

// `b` lies beside `a` across the push (touching counts) and, in the push direction, no
// further than d ahead of it.
bool AheadWithin(const RealRect& a, const RealRect& b, bool alongX, bool forward, double d) {
  const double aMinU = alongX ? a.xMin : a.yMin, aMaxU = alongX ? a.xMax : a.yMax;
  const double aMinV = alongX ? a.yMin : a.xMin, aMaxV = alongX ? a.yMax : a.xMax;
  const double bMinU = alongX ? b.xMin : b.yMin, bMaxU = alongX ? b.xMax : b.yMax;
  const double bMinV = alongX ? b.yMin : b.xMin, bMaxV = alongX ? b.yMax : b.xMax;
  if (bMaxV < aMinV || bMinV > aMaxV) return false;
  if (forward) return bMaxU >= aMinU && bMinU <= aMaxU + d;
  return bMinU <= aMaxU && bMaxU >= aMinU - d;
}

RealRect PushRegion(RealRect r, bool alongX, bool forward) {
  double& edge = alongX ? (forward ? r.xMax : r.xMin) : (forward ? r.yMax : r.yMin);
  edge += forward ? MaxPushDistance : -MaxPushDistance;
  return r;
}

void AddPolygonBounds(const Panel2D* panel) {
  if (panel->polygon && panel->polygon->count > 0)
    UnionRectWith(panel->polygon->bounds, NestDirtyRect);
}

// The largest move to the right that takes every point of `points` (those `pick` accepts)
// past the segments of `segments` at the point's height; `backward` measures from the
// segment to the point instead.
template <class Pick>
double LargestGap(const Curve* points, const Curve* segments, bool backward, Pick pick) {
  double largest = 0;
  for (const Curve* c = points; c; c = c->next) {
    int32_t n;
    const Point2D* pts = PointsOf(c, n);
    for (int32_t i = 0; i < n; ++i) {
      const Point2D& p = pts[i];
      if (!pick(p)) continue;
      for (const Curve* e = segments; e; e = e->next) {
        if (p.y < e->box.yMin - SpanTolerance || p.y > e->box.yMax + SpanTolerance) continue;
        int32_t m;
        const Point2D* seg = PointsOf(e, m);
        for (int32_t j = 0; j + 1 < m; ++j) {
          const Point2D& a = seg[j];
          const Point2D& b = seg[j + 1];
          if (a.y == b.y) continue;
          const double s = (p.y - a.y) / (b.y - a.y);
          if (s < -ParamTolerance || s > 1 + ParamTolerance) continue;
          const double x = a.x + s * (b.x - a.x);
          largest = std::max(largest, backward ? p.x - x : x - p.x);
        }
      }
    }
  }
  return largest;
}

// Moves the moving panel's group right until its member `moving` lies right of `fixed`.
void PushRightPast(Panel2D* list, const Panel2D* fixed, Panel2D* moving, Panel2D* leader) {
  if (fixed->box.xMax <= moving->box.xMin) return;
  const double right = fixed->box.xMax;
  double s = LargestGap(moving->compactList, fixed->compactList, false,
                        [right](const Point2D& p) { return p.x < right; });
  MovePanelOrGroup(list, leader, s, 0);
  const double left = moving->box.xMin;
  s = LargestGap(fixed->compactList, moving->compactList, true,
                 [left](const Point2D& q) { return q.x > left; });
  MovePanelOrGroup(list, leader, s, 0);
}

// The slanted edge of the fabric start: from its point on the fabric edge to its point at
// the fabric start. False when there is no marker.
bool FabricStartEdge(Point2D& onEdge, Point2D& atStart) {
  const int mode = FabricStartMode.get();
  if (mode != 1 && mode != 2) return false;
  const double along = FabricStartAcross.get();
  const double up = FabricStartUp.get();
  onEdge = {along, mode == 1 ? 0 : FabricWidth.get()};
  atStart = {0, up};
  return true;
}

void PushRightPastFabricStart(Panel2D* list, Panel2D* member, Panel2D* leader) {
  Point2D onEdge, atStart;
  if (!FabricStartEdge(onEdge, atStart) || onEdge.x <= member->box.xMin) return;
  double largest = 0;
  for (const Curve* c = member->compactList; c; c = c->next) {
    int32_t n;
    const Point2D* pts = PointsOf(c, n);
    for (int32_t i = 0; i < n; ++i) {
      double t;
      if (RayHits(pts[i], atStart, onEdge, true, 1, t)) largest = std::max(largest, t);
    }
  }
  MovePanelOrGroup(list, leader, largest, 0);
}

double GroupXMin(const std::vector<Panel2D*>& members) {
  double x = members.front()->box.xMin;
  for (const Panel2D* m : members)
    x = std::min(x, m->box.xMin);
  return x;
}

// Gives the placed group the numbers after n in list order; the numbers beyond n of the
// other panels keep their order and make room.
void NumberPlaced(Panel2D* list, const std::vector<Panel2D*>& members, int& n) {
  const int k = static_cast<int>(members.size());
  std::vector<int> memberNumbers;
  for (const Panel2D* m : members)
    if (m->compactOrder > n) memberNumbers.push_back(m->compactOrder);
  for (Panel2D* p = list; p; p = p->next) {
    if (std::find(members.begin(), members.end(), p) != members.end()) continue;
    const int q = p->compactOrder;
    if (q <= n) continue;
    const int before = static_cast<int>(
        std::count_if(memberNumbers.begin(), memberNumbers.end(), [q](int m) { return m < q; }));
    p->compactOrder = static_cast<uint16_t>(q + k - before);
  }
  for (Panel2D* m : members)
    m->compactOrder = static_cast<uint16_t>(++n);
}

void PlaceGroup(Panel2D* list, Panel2D* first, Panel2D* leader, int& n) {
  std::vector<Panel2D*> members = GroupOf(list, leader);
  MovePanelOrGroup(list, leader, CompactStartX - GroupXMin(members), 0);

  std::vector<const Panel2D*> fixed;
  for (int k = n; k >= 1; --k)
    for (const Panel2D* p = list; p; p = p->next)
      if (p->compactOrder == k && !InGroupOf(p, leader)) fixed.push_back(p);
  for (const Panel2D* p = list; p && p != first; p = p->next)
    if (!InGroupOf(p, leader)) fixed.push_back(p);
  for (const Panel2D* f : fixed)
    for (Panel2D* m : members)
      PushRightPast(list, f, m, leader);

  for (Panel2D* m : members)
    PushRightPastFabricStart(list, m, leader);
  NumberPlaced(list, members, n);

  double spacing = Fabric1078.get();
  if (PanelGap.get() + spacing < LeastSpacing) spacing = LeastSpacing;
  MovePanelOrGroup(list, leader, spacing, 0);
}

} // namespace

void MovePanelOrGroup(Panel2D* list, Panel2D* panel, double dx, double dy) {
  if (!panel) return;
  for (Panel2D* p : GroupOf(list, panel))
    MovePanel(p, dx, dy);
}

bool PushPanel(Panel2D* panel, bool alongFabric, bool forward) {
  if (!panel) return false;
  const std::vector<Panel2D*> members = GroupOf(NestList, panel);

  SetPanelListMark(NestList, 0);
  RealRect whole = members.front()->box;
  for (const Panel2D* m : members) {
    UnionRealRect(m->box, whole);
    const RealRect region = PushRegion(m->box, alongFabric, forward);
    for (Panel2D* p = NestList; p; p = p->next)
      if (!InGroupOf(p, panel) && RealRectsOverlap(p->box, region)) p->workMark = 1;
  }
  // What the panel already overlaps cannot stop it: it may be pushed out through it.
  for (Panel2D* p = NestList; p; p = p->next) {
    if (p->workMark != 1) continue;
    for (const Panel2D* m : members)
      if (RealRectsOverlap(m->box, p->box) && PanelsOverlap(m, p, true)) {
        p->workMark = 0;
        break;
      }
  }

  const double sign = forward ? 1 : -1;
  double d = MaxPushDistance;
  for (const Panel2D* m : members)
    for (const Curve* c = m->compactList; c; c = c->next)
      for (const Panel2D* o = NestList; o; o = o->next) {
        if (o->workMark != 1 || !AheadWithin(c->box, o->box, alongFabric, forward, d)) continue;
        for (const Curve* e = o->compactList; e; e = e->next) {
          if (!AheadWithin(c->box, e->box, alongFabric, forward, d)) continue;
          ShortestRay(c, e, alongFabric, sign, d);
          ShortestRay(e, c, alongFabric, -sign, d);
        }
      }
  d -= ContactClearance;

  if (alongFabric && !forward) d = std::min(d, whole.xMin);
  if (!alongFabric && forward) d = std::min(d, FabricWidth.get() - whole.yMax);
  if (!alongFabric && !forward) d = std::min(d, whole.yMin);
  if (std::fabs(d) <= LeastPush) return false;

  for (Panel2D* m : members)
    ErasePanel(m, NestDirtyRect, false);
  MovePanelOrGroup(NestList, panel, alongFabric ? d * sign : 0, alongFabric ? 0 : d * sign);
  for (Panel2D* m : members) {
    CalcPanel2DPolyPoints(m);
    AddPolygonBounds(m);
  }
  return true;
}

void CompactAllLeft(Panel2D* first) {
  // Close the gaps in the numbering, keeping its order.
  std::vector<Panel2D*> numbered;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->compactOrder != 0) numbered.push_back(p);
  std::stable_sort(numbered.begin(), numbered.end(), [](const Panel2D* a, const Panel2D* b) {
    return a->compactOrder < b->compactOrder;
  });
  for (size_t i = 0; i < numbered.size(); ++i)
    numbered[i]->compactOrder = static_cast<uint16_t>(i + 1);

  int n = 0;
  for (const Panel2D* p = NestList; p && p != first; p = p->next)
    n = std::max<int>(n, p->compactOrder);

  // Every round places one panel or group and either numbers an unplaced one or moves n on,
  // so the count of panels bounds the rounds.
  int rounds = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    rounds += 2;
  while (rounds-- > 0) {
    Panel2D* unplaced = nullptr;
    FindExtremePanel(first, true, unplaced);
    Panel2D* next = nullptr;
    for (Panel2D* p = first; p; p = p->next)
      if (p->compactOrder == n + 1) {
        next = p;
        break;
      }
    if (next && unplaced) {
      if (unplaced->box.xMin < GroupXMin(GroupOf(NestList, next))) next = unplaced;
    } else if (!next) {
      next = unplaced;
    }
    if (!next) break;
    PlaceGroup(NestList, first, next, n);
  }
}
