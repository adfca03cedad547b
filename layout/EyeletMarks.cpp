/*
 * Cuts the sail's eyelet lines and battens against the flat design panels and turns the cuts into
 * marks on those panels. An eyelet line goes through two stages: building finds its ends on the
 * sail's edges, bows it if it has a curve, cuts it and hangs the resulting nodes on line.placed;
 * marking then only reads those nodes, so a line must be built first. A line that already has
 * nodes is passed over by BuildEyeletLines, so a changed line has to be freed or rebuilt by
 * itself. Battens skip the node stage and go straight from Sail.battens to marks, which are
 * thinned at the end.
 */
#include "layout/EyeletMarks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "layout/Develop.h"
#include "layout/PanelEnds.h"
#include "layout/PanelLines.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"

namespace {

// Walks of the leech and foot curves stop this short of the far end, so that the point
// found always lies on the curve.
constexpr double LeechEndMargin = 0.1;
constexpr double BattenThinning = 100;

// Reads the running length stored in the last point, so an empty curve has length 0.
double ListLength(const InterfaceCurve& curve) {
  const DataPointList& l = curve.points;
  return l.count > 0 ? l.points[l.count - 1].length : 0;
}

Point3D AlongCurve(InterfaceCurve& curve, int32_t direction, double length) {
  SurfacePoint r;
  if (curve.points.count < 1) return r.point;
  InitInterfaceWalk(curve, direction);
  // A failed walk keeps what it returned.
  InterfaceLengthToUVPt(curve, false, r, length);
  return r.point;
}

Point3D LuffPoint(double v) {
  Point3D p;
  GetSurfacePoint(p, 0, v);
  return p;
}

// Half way up a leech 5000 long is walked as 0.5 * 4999.9 = 2499.95. An empty leech would give a
// negative length, but AlongCurve returns a default point before using it.
Point3D LeechPoint(double fraction, int32_t direction) {
  InterfaceCurve& leech = Layout.leechCurve;
  return AlongCurve(leech, direction, fraction * (ListLength(leech) - LeechEndMargin));
}

// Walks the foot curve only when it has at least three points. With fewer, or when the walk fails,
// the point is taken at the same fraction of the sail's chord at height 0.
Point3D FootPoint(double fraction) {
  InterfaceCurve& foot = Layout.footCurve;
  if (foot.points.count >= 3) {
    InitInterfaceWalk(foot, -1);
    SurfacePoint r;
    if (InterfaceLengthToUVPt(foot, false, r, fraction * ListLength(foot))) return r.point;
  }
  Point3D p;
  double c = fraction;
  SailPointAtChordFraction(p, c, 0);
  return p;
}

// Kind 1 uses luffPos for both ends and ignores leechPos. Kind 2 ends on the foot, with leechPos
// as the fraction along it, and bit 1 of flags starts it on the leech instead of the luff. Its
// luff start is counted from the top: luffPos 0.25 gives v 0.75.
void LineEnds(const EyeletLine& line, Point3D& a, Point3D& b) {
  switch (line.kind) {
  case 2:
    a = (line.flags & 1) ? LeechPoint(line.luffPos, -1) : LuffPoint(1 - line.luffPos);
    b = FootPoint(line.leechPos);
    break;
  case 1:
    a = LuffPoint(line.luffPos);
    b = LeechPoint(line.luffPos, 1);
    break;
  default:
    a = LuffPoint(line.luffPos);
    b = LeechPoint(line.leechPos, 1);
    break;
  }
}

RoundPoint PlanPoint(const Point3D& p) {
  RoundPoint r;
  r.point = p;
  r.flat = {p.x, p.y};
  return r;
}

PanelMarkNode* Tail(PanelMarkNode* list) {
  while (list && list->next)
    list = list->next;
  return list;
}

// Each mark of the line starts with a node of its own (kind 0), so the mark is built on a
// list of its own and then joined to the line's.
void AppendMark(const PanelLine& cut, EyeletLine& line, bool centred, double position) {
  PanelMarkNode* mark = nullptr;
  BuildPieceMarks(cut, centred, mark, line.width, position);
  // A piece that yields no nodes leaves the line's list as it was.
  if (!mark) return;
  PanelMarkNode* tail = Tail(line.placed);
  (tail ? tail->next : line.placed) = mark;
}

// Kind 8 opens a stretch within one panel and kind 9 continues it, so crossings in panels A, A, B
// become 8, 9, 8. The first node overwrites line.placed, so the list must be empty on entry;
// BuildLine frees it beforehand.
void PlaceLinePoints(const PanelLine& cut, EyeletLine& line, double radius) {
  PanelMarkNode* tail = nullptr;
  for (int i = 1; i <= cut.count(); ++i) {
    PanelMarkNode* n = NewMarkNode();
    if (!n) continue;
    const PanelLineItem& item = cut.item(i);
    n->point = item.point;
    n->flat = item.flat;
    n->panel = item.panel;
    n->kind = (tail && tail->panel == item.panel) ? 9 : 8;
    (tail ? tail->next : line.placed) = n;
    tail = n;
  }
  // The rounding branch does not step n itself: it relies on AddRoundPoints to move n on, or the
  // loop would not end.
  for (PanelMarkNode* n = line.placed; n;) {
    if (n->kind == 8 && n->next && n->next->kind == 9 && n->next->panel == n->panel)
      AddRoundPoints(n, radius);
    else
      n = n->next;
  }
}

// A mark carries the width as two 32-bit halves of the double, in memory order. Whoever reads it
// must join them in the same order.
void PackWidth(double width, int32_t& low, int32_t& high) {
  uint32_t words[2];
  std::memcpy(words, &width, sizeof width);
  low = static_cast<int32_t>(words[0]);
  high = static_cast<int32_t>(words[1]);
}

} // namespace

// The corrected count is written back, so a count of 250 is reported once, becomes 200, and later
// calls find it in range.
int EyeletLineCount(EyeletLineList& list) {
  if (list.count >= 0 && list.count <= MaxEyeletLines) return list.count;
  ShowMsg(std::to_string(list.count) + " in EyeletLines");
  list.count = list.count < 0 ? 0 : MaxEyeletLines;
  return list.count;
}

void FreeEyeletPoints(EyeletLine& line) {
  FreeMarkNodes(line.placed);
}

void FreeAllEyeletPoints(EyeletLineList& list) {
  const int n = EyeletLineCount(list);
  for (int i = 0; i < n; ++i)
    FreeEyeletPoints(list.lines[i]);
}

namespace {

// Rebuilds from nothing: old nodes go first, so a line that cannot be cut ends with no placed
// points rather than stale ones.
void BuildLine(EyeletLine& line, PanelEdgeIndex& index) {
  FreeEyeletPoints(line);
  Point3D a, b;
  LineEnds(line, a, b);
  line.distance = Distance3D(a, b);
  const double sagitta = line.kind == 1 ? 0 : std::fabs(line.curve * line.distance);
  // The circle through both ends with a rise of curve * distance: curve 0.1 over 1000 gives 0.26 *
  // 1000 / 0.2 = 1300, taken with a minus sign. A curve near 0 would divide by almost nothing, so
  // a very large fixed radius stands in.
  const double radius = std::fabs(line.curve) < 1e-6
                            ? -1000000
                            : -(line.curve * line.curve + 0.25) * line.distance / (2 * line.curve);
  std::vector<Point2D> points{{a.x, a.y}};
  // A bowed line is cut as ten points, its two ends and eight on the quadratic between them. A
  // straight one, which kind 1 always is, needs only its ends.
  if (sagitta > 0) {
    const RoundPoint ra = PlanPoint(a), rb = PlanPoint(b);
    RoundPoint mid;
    GetRoundMid(ra, rb, radius, line.distance, mid);
    for (int k = 2; k <= 9; ++k) {
      const RoundPoint q = QuadraticEdgePoint(ra, mid, rb, k / 10.0);
      points.push_back(q.flat);
    }
  }
  points.push_back({b.x, b.y});

  PanelLineOptions options;
  options.extendMore = false;
  options.withInside = false;
  options.includeUnset = true;
  options.ascending = true;
  options.checkTriangles = line.kind != 2;
  PanelLine cut;
  CalcPanelLine(points.data(), static_cast<int>(points.size()), index, options, cut);
  // Fewer than two crossings give no length to place anything on. The line stays unbuilt, so the
  // next BuildEyeletLines tries it again.
  if (cut.count() < 2) return;

  switch (line.kind) {
  case 1:
    AppendMark(cut, line, false, line.spacing1);
    break;
  case 2:
    PlaceLinePoints(cut, line, radius);
    break;
  // The end marks sit 10 in from each end and the others divide the whole run. With number 5 and a
  // run of 4000 they fall at 10, 1000, 2000, 3000 and 3990. With number 1 only the first is made
  // and lastPos keeps its old value.
  default: {
    AppendMark(cut, line, true, 10);
    if (line.number > 1) {
      const double last = cut.item(cut.count()).runLength;
      line.lastPos = last;
      for (int i = 2; i <= line.number - 1; ++i)
        AppendMark(cut, line, true, double(i - 1) / (line.number - 1) * last);
      AppendMark(cut, line, true, last - 10);
    }
    break;
  }
  }
}

} // namespace

// Gathers the panel edges for this one line, and rebuilds it even if it has points. For a whole
// list BuildEyeletLines gathers them once.
void BuildEyeletLine(EyeletLine& line) {
  PanelEdgeIndex index{FlatProjection{}};
  BuildLine(line, index);
}

void BuildEyeletLines(EyeletLineList& list) {
  const int n = EyeletLineCount(list);
  // The panels stay as they are while the lines are placed: their edges are gathered once.
  PanelEdgeIndex index{FlatProjection{}};
  for (int i = 0; i < n; ++i)
    if (!list.lines[i].placed) BuildLine(list.lines[i], index);
}

void AddEyeletMarks(EyeletLineList& list) {
  const int n = EyeletLineCount(list);
  const uint32_t colour = LuffColour.get();
  PanelMarkAppender marks;
  DevelopedPointFinder developed;
  for (int i = 0; i < n; ++i) {
    const EyeletLine& line = list.lines[i];
    // A kind 2 line with option 0 keeps its placed points but puts no marks on the panels.
    if (line.kind == 2 && line.lineOption == 0) continue;
    int32_t low = 0, high = 0;
    PackWidth(line.width, low, high);
    for (const PanelMarkNode* p = line.placed; p; p = p->next)
      marks.Add(p->panel, p->kind, p->point, 0, 0, static_cast<int16_t>(line.lineOption), low, high,
                0, colour, developed.Find(p->panel, p->point));
  }
}

namespace {

// `end` is set on the first and last crossing of a batten as a whole, not of its run in one panel.
struct BattenCrossing {
  PanelLineItem item;
  bool end = false;
};

void MarkBattenRuns(const std::vector<BattenCrossing>& crossings, int16_t number,
                    PanelMarkAppender& marks, DevelopedPointFinder& developed) {
  const uint32_t colour = LuffColour.get();
  // The crossings of each panel in line order, the panels in list order.
  std::unordered_map<const Panel3D*, std::vector<const BattenCrossing*>> byPanel;
  for (const BattenCrossing& c : crossings)
    byPanel[c.item.panel].push_back(&c);
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    const auto found = byPanel.find(p);
    if (found == byPanel.end()) continue;
    const std::vector<const BattenCrossing*>& run = found->second;
    for (size_t j = 0; j < run.size(); ++j) {
      // Four crossings in a panel get kinds 1, 2, 2, 3. A lone crossing gets 1, because the first
      // test wins, and so carries no batten number, which goes only on kind 3.
      const uint8_t kind = j == 0 ? 1 : (j + 1 == run.size() ? 3 : 2);
      marks.Add(p, kind, run[j]->item.point, run[j]->end ? 1 : 0, kind == 3 ? number : 0, 0, 0, 0,
                0, colour, developed.Find(p, run[j]->item.point));
    }
  }
}

// Close batten points make a ragged mark: each run keeps a point only when it is at least
// 100 from the last one kept, and lays the others onto it.
void ThinBattenRuns(Panel3D* p) {
  const PanelMark* kept = nullptr;
  for (PanelMark* m = p->marks; m; m = m->next) {
    if (m->kind == 1) {
      // Points are moved, not removed, so a run keeps its count and kinds. With flat positions 0,
      // 60 and 120, the second is laid on 0 and the third is kept, being 120 from the last one
      // kept. Kind 3 is not moved and closes the run.
      kept = m;
    } else if (m->kind == 2 && kept) {
      if (Distance2D(m->flat, kept->flat) < BattenThinning) {
        m->flat = kept->flat;
        m->point = kept->point;
      } else {
        kept = m;
      }
    } else {
      kept = nullptr;
    }
  }
}

} // namespace

void AddBattenMarks() {
  const int n = Sail.battenCount < 0 ? 0 : std::min<int>(Sail.battenCount, MaxBattens);
  if (Sail.battenCount > MaxBattens)
    ShowMsg(std::to_string(Sail.battenCount) + " in AddBattenMarks");
  PanelMarkAppender marks;
  DevelopedPointFinder developed;
  PanelEdgeIndex index{FlatProjection{}};
  for (int k = 1; k <= n; ++k) {
    // Battens are numbered from 1 in the table, hence the loop from 1 to n inclusive.
    const BattenRec& b = Sail.battens[k];
    const Point2D leech{b.leechPoint.x, b.leechPoint.y};
    Point2D inner;
    double luffV = 0;
    BattenAngleToLuffPos(Layout.luffCurve.points, k, leech, inner, luffV);
    const Point2D points[] = {inner, leech};
    PanelLineOptions options;
    options.extendMore = false;
    options.withInside = true;
    options.includeUnset = true;
    options.checkTriangles = true;
    options.ascending = false;
    PanelLine cut;
    CalcPanelLine(points, 2, index, options, cut);
    if (cut.count() < 2) {
      if (DebugOn()) {
        DebugWarn1("tempArray.num in", cut.count());
        DebugWarn2("x,y", leech.x, leech.y);
      }
      continue;
    }
    std::vector<BattenCrossing> crossings;
    int last = cut.count();
    PanelMarkNode end;
    bool cutShort = false;
    // A batten shorter than its line ends inside it: crossings before the cut point are kept and
    // the cut point becomes the last. If index is 4, crossings 1 to 3 stay. A length beyond the
    // line keeps them all.
    if (!b.fullLength) {
      int index = 0;
      PointAtLength(cut, end, index, b.length);
      if (index < cut.count() || b.length < cut.item(cut.count()).runLength) {
        last = index - 1;
        cutShort = true;
      }
    }
    for (int i = 1; i <= last; ++i)
      crossings.push_back({cut.item(i), false});
    if (cutShort) {
      PanelLineItem item;
      item.point = end.point;
      item.flat = end.flat;
      item.panel = end.panel;
      crossings.push_back({item, false});
    }
    // The list cannot be empty here: it holds either the two or more crossings of the cut, or at
    // least the cut point.
    crossings.front().end = true;
    crossings.back().end = true;
    // Batten numbers run against the table: of five battens, the first is marked 5 and the last 1.
    MarkBattenRuns(crossings, static_cast<int16_t>(n + 1 - k), marks, developed);
  }
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ThinBattenRuns(p);
}

void EyeletNoOp() {}

// The copy must not share nodes with its source, or freeing one list would leave the other
// pointing at freed memory. Nodes already hanging on `to` are dropped without being freed, so the
// caller frees them first.
void CopyEyeletLines(const EyeletLineList& from, EyeletLineList& to) {
  const int n = from.count < 0 ? 0 : std::min<int>(from.count, MaxEyeletLines);
  to.count = n;
  for (int i = 0; i < n; ++i) {
    to.lines[i] = from.lines[i];
    to.lines[i].placed = nullptr;
  }
}
