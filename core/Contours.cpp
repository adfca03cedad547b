#include "core/Contours.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/PrefRecord.h"

namespace {

// Preferences of the import dialogs, read where they lie in the record.
constexpr prefs::RealField ImportMaxGap{10376};
constexpr prefs::RealField ImportSmoothAngle{1800};

Point2D FirstPt(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count > 0 ? a->points[0] : c->startPoint;
}

Point2D LastPt(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->count > 0 ? a->points[a->count - 1] : c->endPoint;
}

double Manhattan(const Point2D& a, const Point2D& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y);
}

double Cross(const Point2D& a, const Point2D& b) {
  return a.x * b.y - a.y * b.x;
}

// The signed turn from direction a to direction b in degrees, in (-180, 180].
double TurnDeg(const Point2D& a, const Point2D& b) {
  double len = Length2D(a) * Length2D(b);
  if (len == 0) return 0;
  double cos = Dot2D(a, b) / len;
  double sin = Cross(a, b) / len;
  if (std::fabs(cos) < 1e-6) return sin < 0 ? -90 : 90;
  double deg = std::atan2(sin, cos) / DegreeFactor;
  return deg <= -180 ? 180 : deg;
}

// 0 for a direction in the upper half plane (the positive x axis with it), 1 for the lower.
int HalfPlane(const Point2D& d) {
  return d.y > 0 || (d.y == 0 && d.x > 0) ? 0 : 1;
}

// Unlinks a curve of a doubly linked list by its own links.
void Unlink(Curve*& head, Curve* c) {
  if (c->prev)
    c->prev->next = c->next;
  else if (head == c)
    head = c->next;
  if (c->next) c->next->prev = c->prev;
  c->prev = c->next = nullptr;
}

void LinkBefore(Curve*& head, Curve* c, Curve* anchor) {
  c->next = anchor;
  c->prev = anchor->prev;
  if (anchor->prev)
    anchor->prev->next = c;
  else
    head = c;
  anchor->prev = c;
}

// Reverses a curve's travel: its point order and its ends.
void ReverseCurveEnds(Curve* c) {
  ReversePointOrder(c, false);
  std::swap(c->startPoint, c->endPoint);
}

} // namespace

void KillClosedShapeList(ClosedShape*& head) {
  while (head) {
    ClosedShape* next = head->next;
    KillCurveList(head->curves);
    delete head;
    head = next;
  }
}

int32_t NextContourNumber(const Panel2D* panel) {
  int32_t highest = 0;
  if (panel)
    for (const Curve* c = panel->firstCurve; c; c = c->next)
      highest = std::max(highest, c->contour);
  return highest + 1;
}

void CompactContourNumbers(Panel2D* panel) {
  if (!panel) return;
  std::map<int32_t, int32_t> renumber;
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    renumber[c->contour] = 0;
  int32_t n = 0;
  for (auto& entry : renumber)
    entry.second = ++n;
  for (Curve* c = panel->firstCurve; c; c = c->next)
    c->contour = renumber[c->contour];
}

void RenumberContours(Curve* first, int32_t start, double seamWidth) {
  if (!first) return;
  int32_t old = first->contour;
  int32_t number = start;
  for (Curve* c = first; c; c = c->next) {
    if (c->contour != old) {
      old = c->contour;
      ++number;
    }
    c->contour = number;
    if (number == 0) {
      c->isOutline = 1;
      c->setOuterSeam(std::max(c->outerSeam(), seamWidth));
    } else {
      c->isOutline = 0;
      c->setOuterSeam(0);
    }
  }
}

bool IsContourClosed(Curve* list, int32_t contour, double tolerance, Curve*& first, Curve*& last) {
  first = last = nullptr;
  if (contour == -1) return false;
  for (Curve* c = list; c; c = c->next) {
    if (c->contour == contour) {
      first = c;
      break;
    }
  }
  if (!first) return false;
  last = first;
  while (last->next && last->next->contour == contour)
    last = last->next;
  return Equal2DTol(FirstPt(first), LastPt(last), tolerance);
}

bool GetContourBounds(int32_t contour, const Curve* list, Point2D& min, Point2D& max,
                      double& area) {
  min = {1e9, 1e9};
  max = {-1e9, -1e9};
  bool found = false;
  int32_t count = 0;
  for (const Curve* c = list; c; c = c->next) {
    if (++count > 100000) {
      DebugWarn("count > 100000");
      break;
    }
    if (c->contour != contour) continue;
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    found = true;
    for (int32_t i = 0; i < a->count; ++i) {
      min.x = std::min(min.x, a->points[i].x);
      min.y = std::min(min.y, a->points[i].y);
      max.x = std::max(max.x, a->points[i].x);
      max.y = std::max(max.y, a->points[i].y);
    }
  }
  area = found ? (max.x - min.x) * (max.y - min.y) : 0;
  return found;
}

bool FindOuterContour(const Curve* list, int32_t& contour) {
  // The bounds of every contour in one pass, as GetContourBounds finds them one by one.
  struct Bounds {
    Point2D min{1e9, 1e9};
    Point2D max{-1e9, -1e9};
    bool found = false;
  };
  std::unordered_map<int32_t, Bounds> bounds;
  int32_t count = 0;
  bool overLimit = false;
  for (const Curve* c = list; c; c = c->next) {
    if (++count > 100000) {
      overLimit = true;
      break;
    }
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    Bounds& b = bounds[c->contour];
    b.found = true;
    for (int32_t i = 0; i < a->count; ++i) {
      b.min.x = std::min(b.min.x, a->points[i].x);
      b.min.y = std::min(b.min.y, a->points[i].y);
      b.max.x = std::max(b.max.x, a->points[i].x);
      b.max.y = std::max(b.max.y, a->points[i].y);
    }
  }
  double best = -1;
  RealRect all{1e9, 1e9, -1e9, -1e9};
  for (int32_t n = 0;; ++n) {
    if (overLimit) DebugWarn("count > 100000");
    auto it = bounds.find(n);
    if (it == bounds.end()) break;
    const Point2D& min = it->second.min;
    const Point2D& max = it->second.max;
    double area = (max.x - min.x) * (max.y - min.y);
    if (area > best) {
      best = area;
      contour = n;
    }
    all.xMin = std::min(all.xMin, min.x);
    all.yMin = std::min(all.yMin, min.y);
    all.xMax = std::max(all.xMax, max.x);
    all.yMax = std::max(all.yMax, max.y);
  }
  if (best < 0) return false;
  return best > 0.95 * (all.xMax - all.xMin) * (all.yMax - all.yMin);
}

double ClosedTurnSum(const Point2D* dirs, size_t count) {
  // A direction too short (or too far out of range) to have one sure angle would make the
  // whole turns miss: those runs add up turn by turn.
  for (size_t i = 0; i < count; ++i)
    if (double square = Dot2D(dirs[i], dirs[i]); !(square >= 1e-24) || !std::isfinite(square)) {
      double sum = 0;
      for (size_t k = 0; k < count; ++k)
        sum += TurnDeg(dirs[k], dirs[(k + 1) % count]);
      return sum;
    }
  // The turns of a closed run, each in (-180, 180], add up to whole turns: one for every
  // time a turn carries the direction across the positive x axis, anticlockwise, less one
  // for every time clockwise. Only where TurnDeg rounds (a turn within a millionth of a
  // right angle is taken as exactly one; a turn straight back whose arc tangent comes out
  // as -180 is taken as +180) is the turn worked out as it does.
  int64_t wholeTurns = 0;
  double rounding = 0;
  for (size_t i = 0; i < count; ++i) {
    const Point2D& a = dirs[i];
    const Point2D& b = dirs[(i + 1) % count];
    double cross = Cross(a, b);
    double dot = Dot2D(a, b);
    double squares = Dot2D(a, a) * Dot2D(b, b);
    int sign = cross > 0 ? 1 : cross < 0 ? -1 : dot < 0 ? 1 : 0;
    bool nearRight = dot * dot < 4e-12 * squares;
    bool nearBack = dot < 0 && cross < 0 && cross * cross < 1e-20 * squares;
    if (nearRight || nearBack) {
      double turn = TurnDeg(a, b);
      sign = turn > 0 ? 1 : turn < 0 ? -1 : 0;
      if (nearRight) rounding += turn - std::atan2(cross, dot) / DegreeFactor;
    }
    // Whether b lies before a, counted anticlockwise from the positive x axis.
    int ha = HalfPlane(a), hb = HalfPlane(b);
    bool bBefore = ha != hb ? hb < ha : cross < 0;
    bool bAfter = ha != hb ? hb > ha : cross > 0;
    if (sign > 0 && bBefore) ++wholeTurns;
    if (sign < 0 && bAfter) --wholeTurns;
  }
  return 360.0 * static_cast<double>(wholeTurns) + rounding;
}

bool AntiClockwiseFirstCurve(const Curve* first, const Curve* last, bool useEnds) {
  if (DebugOn()) {
    if (!last) {
      ShowMsg("1 in AntiClockwiseFirstCurve");
      return false;
    }
    bool reached = false;
    for (const Curve* c = first ? first->next : nullptr; c && !reached; c = c->next)
      reached = c == last;
    if (!reached) {
      ShowMsg("2 in AntiClockwiseFirstCurve");
      return false;
    }
  }
  std::vector<Point2D> dirs;
  for (const Curve* c = first; c; c = c->next) {
    Point2D d =
        useEnds ? Subtract2D(c->startPoint, c->endPoint) : Subtract2D(FirstPt(c), LastPt(c));
    if (Length2D(d) >= 0.001) dirs.push_back(d);
    if (c == last) break;
  }
  double sum = ClosedTurnSum(dirs.data(), dirs.size());
  if (std::fabs(sum) < 1) return true;
  return sum > 300;
}

void ReverseCurves(Curve*& head, Curve* last, bool useEnds) {
  Curve* first = head;
  if (!first || !last) return;
  Curve* before = first->prev;
  Curve* after = last->next;
  std::vector<Curve*> run;
  for (Curve* c = first; c; c = c->next) {
    run.push_back(c);
    if (c == last) break;
  }
  std::reverse(run.begin(), run.end());
  for (size_t i = 0; i < run.size(); ++i) {
    Curve* c = run[i];
    c->prev = i == 0 ? before : run[i - 1];
    c->next = i + 1 == run.size() ? after : run[i + 1];
    PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    ReversePointOrder(c, false);
    if (useEnds) {
      std::swap(c->startPoint, c->endPoint);
      for (int32_t k = 0; k < a->count; ++k)
        a->points[k] = {1 - a->points[k].x, -a->points[k].y};
      if (c->curveType == SplineCurveType) FitSpline(c->spline);
    }
  }
  if (before) before->next = run.front();
  if (after) after->prev = run.back();
  head = run.front();
}

bool FindNearestEnd(Curve* list, const Point2D& point, bool wantStart, double tolerance,
                    Curve*& curve) {
  double best = 10000000;
  bool matchedFirst = true;
  curve = nullptr;
  for (Curve* c = list; c && best > 0.0001; c = c->next) {
    if (!HasPointArray(c)) continue;
    double d = Manhattan(FirstPt(c), point);
    if (d < best) {
      best = d;
      curve = c;
      matchedFirst = true;
    }
    d = Manhattan(LastPt(c), point);
    if (d < best) {
      best = d;
      curve = c;
      matchedFirst = false;
    }
  }
  if (!curve || best >= tolerance) {
    curve = nullptr;
    return false;
  }
  if (matchedFirst != wantStart) ReverseCurveEnds(curve);
  return true;
}

namespace {

// The ends of the curves still to be chained, in cells at least as wide as the reach of a
// search, so a chain step looks at a few cells instead of the whole list. A search picks
// exactly the end the scan of the list in FindNearestEnd picks: the scan stops at the first
// curve (in list order) with an end within 0.0001, else takes the nearest end, the earlier
// one on a tie.
class EndIndex {
public:
  EndIndex(Curve* list, double tolerance) : tolerance_(tolerance) {
    reach_ = tolerance < 10000000 ? tolerance : 10000000; // NaN reaches as far as the scan
    reach_ = std::max(reach_, 0.0001);
    cell_ = std::max(reach_, 0.001);
    for (Curve* c = list; c; c = c->next) {
      if (!HasPointArray(c)) continue;
      int32_t id = static_cast<int32_t>(items_.size());
      items_.push_back({c, FirstPt(c), LastPt(c), true});
      ids_[c] = id;
      const Item& item = items_.back();
      bool firstIn = Add(item.first, id, nullptr);
      uint64_t firstKey = Key(Coord(item.first.x), Coord(item.first.y));
      Add(item.last, id, firstIn ? &firstKey : nullptr);
    }
  }

  void Remove(const Curve* c) {
    auto it = ids_.find(c);
    if (it != ids_.end()) items_[it->second].alive = false;
  }

  bool Find(const Point2D& point, bool wantStart, Curve*& curve) {
    curve = nullptr;
    int32_t stopper = -1;
    int32_t best = -1;
    bool bestFirst = true;
    double bestDist = 0;
    auto consider = [&](int32_t id, double d, bool isFirst) {
      if (!(d < 10000000) || d > reach_) return;
      if (d <= 0.0001 && (stopper < 0 || id < stopper)) stopper = id;
      if (best < 0 || d < bestDist || (d == bestDist && (id < best || (id == best && isFirst)))) {
        best = id;
        bestDist = d;
        bestFirst = isFirst;
      }
    };
    // One cell more on each side: rounding must not hide an end just at the reach.
    for (int64_t x = Coord(point.x - reach_) - 1; x <= Coord(point.x + reach_) + 1; ++x)
      for (int64_t y = Coord(point.y - reach_) - 1; y <= Coord(point.y + reach_) + 1; ++y) {
        auto cell = cells_.find(Key(x, y));
        if (cell == cells_.end()) continue;
        for (int32_t id : cell->second) {
          const Item& item = items_[id];
          if (!item.alive) continue;
          consider(id, Manhattan(item.first, point), true);
          consider(id, Manhattan(item.last, point), false);
        }
      }
    if (stopper >= 0) {
      // Within the stopping curve the scan takes the last end only when it is nearer.
      const Item& item = items_[stopper];
      double dFirst = Manhattan(item.first, point);
      double dLast = Manhattan(item.last, point);
      double b = 1;
      bestFirst = true;
      if (dFirst < b) b = dFirst;
      if (dLast < b) bestFirst = false;
      best = stopper;
      bestDist = bestFirst ? dFirst : dLast;
    }
    if (best < 0 || bestDist >= tolerance_) return false;
    curve = items_[best].curve;
    if (bestFirst != wantStart) ReverseCurveEnds(curve);
    return true;
  }

private:
  struct Item {
    Curve* curve;
    Point2D first, last;
    bool alive;
  };
  // An end that is NaN is never the nearest; a curve whose ends share a cell goes in once.
  bool Add(const Point2D& p, int32_t id, const uint64_t* skip) {
    if (std::isnan(p.x) || std::isnan(p.y)) return false;
    uint64_t key = Key(Coord(p.x), Coord(p.y));
    if (!skip || key != *skip) cells_[key].push_back(id);
    return true;
  }
  int64_t Coord(double v) const {
    double c = std::floor(v / cell_);
    if (!(c > -1e9)) return -1000000000;
    if (c > 1e9) return 1000000000;
    return static_cast<int64_t>(c);
  }
  static uint64_t Key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y);
  }
  double tolerance_;
  double reach_;
  double cell_;
  std::vector<Item> items_;
  std::unordered_map<const Curve*, int32_t> ids_;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
};

void JoinWithin(Curve*& source, Curve*& target, int32_t& counter, double tolerance) {
  EndIndex ends(source, tolerance);
  Curve* tail = target ? findLastCurve(target) : nullptr;
  while (source) {
    ++counter;
    Curve* c = source;
    Unlink(source, c);
    ends.Remove(c);
    c->contour = counter;
    if (tail)
      InsertCurveAfter(c, tail);
    else
      target = c;
    Curve* chainFirst = c;
    Curve* chainLast = c;
    Point2D search = LastPt(c);
    Curve* found;
    while (ends.Find(search, true, found)) {
      Unlink(source, found);
      ends.Remove(found);
      found->contour = counter;
      InsertCurveAfter(found, chainLast);
      chainLast = found;
      search = LastPt(found);
    }
    search = FirstPt(chainFirst);
    while (ends.Find(search, false, found)) {
      Unlink(source, found);
      ends.Remove(found);
      found->contour = counter;
      LinkBefore(target, found, chainFirst);
      chainFirst = found;
      search = FirstPt(found);
    }
    tail = chainLast;
  }
}

} // namespace

void JoinCurvesIntoContours(Curve*& source, Curve*& target, int32_t& counter) {
  JoinWithin(source, target, counter, ImportMaxGap.get());
}

void ChainByNearestEnds(Curve*& source, Curve*& target) {
  int32_t counter = -1;
  JoinWithin(source, target, counter, 0.1);
}

namespace {

// Merges b onto a when the rules allow; b is freed then.
bool MergeLines(Curve*& head, Curve* a, Curve* b, double cosLimit) {
  if (!a || !b || a == b) return false;
  if (a->curveType != LineCurveType || b->curveType != LineCurveType) return false;
  if (a->line.count < 2) {
    ShowMsg("1 in combine");
    return false;
  }
  if (b->line.count < 2) {
    ShowMsg("2 in combine");
    return false;
  }
  if (a->line.count + b->line.count > 98 || a->contour != b->contour) return false;
  const Point2D* p = a->line.points;
  const Point2D* q = b->line.points;
  int32_t na = a->line.count;
  int32_t nb = b->line.count;
  Point2D aLast = Subtract2D(p[na - 2], p[na - 1]);
  Point2D bFirst = Subtract2D(q[0], q[1]);
  double len = Length2D(aLast) * Length2D(bFirst);
  if (len == 0 || Dot2D(aLast, bFirst) / len <= cosLimit) return false;
  if (Dot2D(Subtract2D(q[nb - 2], q[nb - 1]), Subtract2D(p[0], p[1])) <= 0) return false;
  ReservePoints(a->line, na + nb - 1);
  for (int32_t i = 1; i < nb; ++i)
    AddPtToLineCurve(a->line, q[i], true);
  a->setOuterSeam(std::max(a->outerSeam(), b->outerSeam()));
  a->endPoint = b->endPoint;
  Unlink(head, b);
  KillCurvePtr(b);
  return true;
}

} // namespace

void CombineLineCurves(Curve*& head, double angleDeg) {
  double cosLimit = std::cos(angleDeg * DegreeFactor);
  Curve* a = head;
  while (a) {
    Curve* b = a->next;
    bool merged;
    if (a->isOutline && (!b || !b->isOutline))
      merged = a != head && MergeLines(head, a, head, cosLimit);
    else
      merged = MergeLines(head, a, b, cosLimit);
    if (!merged) a = b;
  }
}

void ShiftCurvesToOrigin(Curve* head) {
  if (!head) return;
  double minX = 1e300, minY = 1e300;
  for (const Curve* c = head; c; c = c->next) {
    minX = std::min({minX, c->startPoint.x, c->endPoint.x});
    minY = std::min({minY, c->startPoint.y, c->endPoint.y});
  }
  for (Curve* c = head; c; c = c->next) {
    c->startPoint.x -= minX;
    c->startPoint.y -= minY;
    c->endPoint.x -= minX;
    c->endPoint.y -= minY;
  }
}

void orderHPCurves(Curve* curves, Panel2D* panel, int flavour, double seamWidth) {
  if (!panel) {
    ShowMsg("1 in orderHPCurves");
    return;
  }
  Curve* list = curves;
  if (flavour == 3) {
    int32_t running = 1;
    for (Curve* c = list; c; c = c->next) {
      int32_t number = running;
      if (c->next && !Equal2D(FirstPt(c->next), LastPt(c))) ++running;
      c->contour = c->contour == 3 ? 0 : number;
    }
  } else if (flavour != 4) {
    Curve* target = nullptr;
    ChainByNearestEnds(list, target);
    list = target;
  }
  int32_t outer = -1;
  bool found = flavour != 4 && FindOuterContour(list, outer);
  for (Curve* c = list; c; c = c->next)
    c->isOutline = 0;
  int32_t start = 1;
  Curve *first, *last;
  if (found && IsContourClosed(list, outer, 0.00001, first, last)) {
    panel->panelKind = OrdinaryPanel;
    MoveCurvesToFront(list, first, last);
    if (!AntiClockwiseFirstCurve(list, last, false)) {
      Curve* runHead = list;
      ReverseCurves(runHead, last, false);
      list = runHead;
    }
    start = 0;
  }
  RenumberContours(list, start, seamWidth);
  if (flavour != 4) CombineLineCurves(list, ImportSmoothAngle.get());
  // An arc's three points are only its shape once the spline is fitted through them:
  // unfitted, the envelope and the cut follow its chords, and the panel changes its shape
  // when the file is saved and opened again.
  for (Curve* c = list; c; c = c->next) {
    if (!HasPointArray(c)) continue;
    GlobalToLocalArray(c);
    if (c->curveType == SplineCurveType) FitSpline(c->spline);
  }
  if (flavour != 3) ShiftCurvesToOrigin(list);
  panel->firstCurve = list;
}

namespace {

// Winding of the points, seen from p, step by step; true when they wind round it, or when
// p lies on them (a step that turns half round, or a point on p itself).
class Winding {
public:
  explicit Winding(const Point2D& p) : p_(p) {}
  void Add(const Point2D& q) {
    Point2D d = Subtract2D(p_, q);
    if (has_) {
      double dot = Dot2D(ref_, d);
      double cross = Cross(ref_, d);
      if (std::fabs(dot) < 1e-6 && std::fabs(cross) < 1e-6) {
        onContour_ = true;
      } else if (cross == 0 && dot < 0) {
        onContour_ = true;
      } else {
        sum_ += std::atan2(cross, dot) / DegreeFactor;
      }
    }
    ref_ = d;
    has_ = true;
  }
  bool Inside() const { return onContour_ || std::fabs(sum_) > 100; }
  void SetOnContour() { onContour_ = true; }

private:
  Point2D p_;
  Point2D ref_;
  bool has_ = false;
  bool onContour_ = false;
  double sum_ = 0;
};

} // namespace

bool NewInsidePanel(const Curve* list, const Point2D& point) {
  if (!list || list->curveType != LineCurveType) {
    ShowMsg("1 in NewInsidePanel");
    return false;
  }
  Point2D first = FirstPt(list);
  Point2D d = Subtract2D(first, point);
  if (Dot2D(d, d) < 1e-6) return true;
  Winding w(point);
  for (const Curve* c = list; c; c = c->next)
    if (const PointArrayHeader* a = CurvePoints(c))
      for (int32_t i = 0; i < a->count; ++i)
        w.Add(a->points[i]);
  return w.Inside();
}

bool PointsWindRound(const Point2D* points, size_t count, const Point2D& point) {
  Winding w(point);
  for (size_t i = 0; i < count; ++i)
    w.Add(points[i]);
  return w.Inside();
}

bool PointInsideOutline(const Curve* list, const Point2D& point) {
  Winding w(point);
  bool started = false;
  for (const Curve* c = list; c; c = c->next) {
    if (!c->isOutline || c->curveType != LineCurveType || c->line.count < 1) continue;
    const Point2D* pts = c->line.points;
    if (!started) {
      w.Add(pts[0]);
      started = true;
    }
    for (int32_t i = 1; i < c->line.count; ++i) {
      Point2D d = Subtract2D(pts[i], point);
      if (Dot2D(d, d) < 1e-12) w.SetOnContour();
      w.Add(pts[i]);
    }
  }
  return started && w.Inside();
}

bool LineCurveMidpointInside(const Curve* curve, const Curve* contours, const Point2D& boxMin,
                             const Point2D& boxMax) {
  const PointArrayHeader* a = CurvePoints(curve);
  if (!a) return false;
  RealRect box{boxMin.x, boxMin.y, boxMax.x, boxMax.y};
  for (int32_t i = 1; i < a->count; ++i) {
    Point2D mid = Interpolate2D(a->points[i - 1], a->points[i], 0.5);
    if (PointInRealRect(mid, box) && PointInsideOutline(contours, mid)) return true;
  }
  return false;
}
