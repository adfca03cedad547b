#include "layout/PanelLines.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "layout/Develop.h"
#include "layout/PanelEnds.h"
#include "sail/ProgramVariants.h"

namespace {

constexpr double BoxMargin = 50.01;
constexpr double UnsetX = -10;
constexpr int MaxGridSide = 256;
// Keys of what the walk found: panel, then the edge or triangle, then the polyline segment or
// vertex. Triangles come after the panel's edges.
constexpr int TriangleKeyBase = 2048;
// Lines of up to this many segments try each segment by its box rather than through a grid.
constexpr int DirectSegments = 16;
// Boxes this far apart are still taken to meet, so that rounding in the boxes never keeps a
// pair from the crossing test, which alone decides.
constexpr double TouchMargin = 1e-6;
constexpr size_t EdgeRoom = 1024;

uint64_t OrderKey(uint64_t panel, uint64_t edge, uint64_t at) {
  return (panel << 44) | (edge << 32) | at;
}

bool Unset(const Point3D& p) {
  return p.x < UnsetX;
}

// The line's ends drawn out, so that a line ending on a panel edge still crosses it.
void ExtendedEnds(const Point2D* points, int count, bool extendMore, Point2D& first,
                  Point2D& last) {
  auto extend = [extendMore](const Point2D& end, const Point2D& inner, double plain) {
    Point2D d = Subtract2D(inner, end);
    double len = Length2D(d);
    double f = extendMore && len > 0.001 ? 50 / len + 1 : plain;
    return Point2D{inner.x + f * d.x, inner.y + f * d.y};
  };
  first = extend(points[0], points[1], 1.5);
  // A line of two points draws its last end out from its first one, already drawn out.
  last = extend(points[count - 1], count > 2 ? points[count - 2] : first, 1.1);
}

// The cells of a grid over the polyline's box: which column and row a place falls in.
struct GridShape {
  RealRect box;
  int columns = 1, rows = 1;

  int Column(double x) const {
    double w = box.xMax - box.xMin;
    int c = w > 0 ? static_cast<int>((x - box.xMin) / w * columns) : 0;
    return std::clamp(c, 0, columns - 1);
  }
  int Row(double y) const {
    double h = box.yMax - box.yMin;
    int r = h > 0 ? static_cast<int>((y - box.yMin) / h * rows) : 0;
    return std::clamp(r, 0, rows - 1);
  }
  bool Overlaps(const RealRect& r) const {
    return r.xMax >= box.xMin && r.xMin <= box.xMax && r.yMax >= box.yMin && r.yMin <= box.yMax;
  }
};

// A grid over the polyline's box: each cell lists what lies in it, so an edge or a triangle
// meets only the polyline near it.
struct Grid : GridShape {
  std::vector<std::vector<int>> cells;

  Grid(const RealRect& b, int items) {
    box = b;
    int side = std::clamp(static_cast<int>(std::ceil(std::sqrt(double(items)))), 1, MaxGridSide);
    columns = rows = side;
    cells.resize(size_t(columns) * rows);
  }
  template <class F> void ForCells(const RealRect& r, F f) {
    if (!Overlaps(r)) return;
    const int c0 = Column(r.xMin), c1 = Column(r.xMax), r0 = Row(r.yMin), r1 = Row(r.yMax);
    for (int row = r0; row <= r1; ++row)
      for (int c = c0; c <= c1; ++c)
        f(cells[size_t(row) * columns + c]);
  }
};

RealRect BoxOf(const Point2D& a, const Point2D& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool BoxesMeet(const RealRect& a, const RealRect& b) {
  return a.xMax + TouchMargin >= b.xMin && a.xMin - TouchMargin <= b.xMax &&
         a.yMax + TouchMargin >= b.yMin && a.yMin - TouchMargin <= b.yMax;
}

// Whether segment a-b (its box given) comes within the margin of the box: the boxes meet and
// the box's corners do not all lie clear on one side of the segment's line.
// `reach` is the margin times the segment's length, the margin in the units of the test.
bool SegmentMeetsBox(const Point2D& a, const Point2D& b, const RealRect& segmentBox, double reach,
                     const RealRect& box) {
  if (!BoxesMeet(segmentBox, box)) return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  bool above = true, below = true;
  for (const Point2D& c : {Point2D{box.xMin, box.yMin}, Point2D{box.xMax, box.yMin},
                           Point2D{box.xMin, box.yMax}, Point2D{box.xMax, box.yMax}}) {
    const double side = dx * (c.y - a.y) - dy * (c.x - a.x);
    above = above && side > reach;
    below = below && side < -reach;
  }
  return !(above || below);
}

// The box of a panel's row points in the view: each edge lies within it.
RealRect RowBox(const Point2D* points, size_t count) {
  const Point2D& first = count > 0 ? points[0] : Point2D{};
  RealRect box{first.x, first.y, first.x, first.y};
  for (size_t i = 0; i < count; ++i) {
    const Point2D& q = points[i];
    box = {std::min(box.xMin, q.x), std::min(box.yMin, q.y), std::max(box.xMax, q.x),
           std::max(box.yMax, q.y)};
  }
  return box;
}

// The edges of a panel the line is cut against, in a fixed order: the bottom row, the top
// row, the two ends, and the inner diagonals of its triangles (the last step's is its right
// end, already there). Each with its 3-D ends and their flat points.
template <class F>
void ForPanelEdges(Panel3D* p, const Point2D* bottomRow, const Point2D* topRow, bool diagonals,
                   F f) {
  int e = 0;
  auto bottom = [&](int i) -> const Point3D& { return BottomPt(p, i).surface.point; };
  auto top = [&](int i) -> const Point3D& { return TopPt(p, i).surface.point; };
  const Point2D* mb = bottomRow - 1;
  const Point2D* mt = topRow - 1;
  for (int i = 1; i < p->bottomCount; ++i)
    f(e++, bottom(i), bottom(i + 1), mb[i], mb[i + 1]);
  for (int i = 1; i < p->topCount; ++i)
    f(e++, top(i), top(i + 1), mt[i], mt[i + 1]);
  f(e++, bottom(1), top(1), mb[1], mt[1]);
  f(e++, bottom(p->bottomCount), top(p->topCount), mb[p->bottomCount], mt[p->topCount]);
  if (!diagonals) return;
  const int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  int t = 1, b = 1;
  for (int k = 1; k < steps; ++k) {
    if (TriangleStep(p, k) == 1)
      ++b;
    else
      ++t;
    if (b > p->bottomCount || t > p->topCount) break;
    f(e++, top(t), bottom(b), mt[t], mb[b]);
  }
}

// Whether the panel's row points do not all lie off the box on one side: only then can an
// edge of the panel meet the line.
bool RowsMeetBox(const PanelEdgeIndex::PanelEntry& entry, const RealRect& box) {
  const RealRect& r = entry.box;
  return entry.nan ||
         (r.xMax >= box.xMin && r.xMin <= box.xMax && r.yMax >= box.yMin && r.yMin <= box.yMax);
}

bool AnyRowPointIn(const PanelEdgeIndex& index, const PanelEdgeIndex::PanelEntry& entry,
                   const RealRect& box) {
  if (!RowsMeetBox(entry, box)) return false;
  const Point2D* q = index.Points() + entry.bottom;
  const Point2D* end = q + size_t(std::max(entry.panel->bottomCount, 0)) +
                       size_t(std::max(entry.panel->topCount, 0));
  for (; q != end; ++q)
    if (q->x >= box.xMin && q->x <= box.xMax && q->y >= box.yMin && q->y <= box.yMax) return true;
  return false;
}

double SignedArea(const Point2D& a, const Point2D& b, const Point2D& c) {
  return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

} // namespace

bool PanelLineByteSize16(const PanelLine& line, uint16_t& size) {
  const uint64_t bytes = uint64_t(line.items.size()) * PanelLineItemBytes;
  if (bytes > 0xFFFF) return false;
  size = static_cast<uint16_t>(bytes);
  return true;
}

bool LocatePointsInTriangle(PanelLineItems& items, Panel3D* panel, const Point3D* corners,
                            const Point2D* flats, int triangle) {
  const double area = SignedArea(flats[0], flats[1], flats[2]);
  if (std::fabs(area) <= 1e-10) return false;
  if (!items.includeUnset && Unset(corners[0]) && Unset(corners[1]) && Unset(corners[2]))
    return false;
  bool any = false;
  auto test = [&](int v) {
    const Point2D& q = items.vertices[v];
    const double wa = SignedArea(q, flats[1], flats[2]) / area;
    const double wb = SignedArea(flats[0], q, flats[2]) / area;
    const double wc = SignedArea(flats[0], flats[1], q) / area;
    if (wa <= 0 || wb <= 0 || wc <= 0) return;
    PanelLineItem item;
    item.point = {wa * corners[0].x + wb * corners[1].x + wc * corners[2].x,
                  wa * corners[0].y + wb * corners[1].y + wc * corners[2].y,
                  wa * corners[0].z + wb * corners[1].z + wc * corners[2].z};
    item.flat = {wa * flats[0].x + wb * flats[1].x + wc * flats[2].x,
                 wa * flats[0].y + wb * flats[1].y + wc * flats[2].y};
    item.panel = panel;
    item.position = v + 1;
    items.found->push_back(
        {item, OrderKey(items.panelOrder, uint64_t(TriangleKeyBase + triangle), uint64_t(v))});
    any = true;
  };
  if (!items.cells || items.cells->empty()) {
    for (int v = 0; v < items.count; ++v)
      test(v);
    return any;
  }
  const GridShape grid{items.box, items.columns, items.rows};
  const RealRect r = {std::min({flats[0].x, flats[1].x, flats[2].x}),
                      std::min({flats[0].y, flats[1].y, flats[2].y}),
                      std::max({flats[0].x, flats[1].x, flats[2].x}),
                      std::max({flats[0].y, flats[1].y, flats[2].y})};
  if (!grid.Overlaps(r)) return false;
  const int c0 = grid.Column(r.xMin), c1 = grid.Column(r.xMax);
  const int r0 = grid.Row(r.yMin), r1 = grid.Row(r.yMax);
  // Kept from triangle to triangle: a batten line meets hundreds of them.
  thread_local std::vector<int> inside;
  inside.clear();
  for (int row = r0; row <= r1; ++row)
    for (int c = c0; c <= c1; ++c)
      for (int v : (*items.cells)[size_t(row) * items.columns + c])
        inside.push_back(v);
  // In vertex order, as a walk over all of them would meet them.
  std::sort(inside.begin(), inside.end());
  for (int v : inside)
    test(v);
  return any;
}

bool SailLocatePointsInPanel(Panel3D* p, PanelLineItems* items) {
  if (!p || !items) return false;
  const int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  bool any = false;
  int t = 1, b = 1;
  for (int k = 1; k <= steps; ++k) {
    Point3D c[3];
    if (TriangleStep(p, k) == 1) {
      if (b + 1 > p->bottomCount) break;
      c[0] = TopPt(p, t).surface.point;
      c[1] = BottomPt(p, b + 1).surface.point;
      c[2] = BottomPt(p, b).surface.point;
      ++b;
    } else {
      if (t + 1 > p->topCount) break;
      c[0] = TopPt(p, t).surface.point;
      c[1] = TopPt(p, t + 1).surface.point;
      c[2] = BottomPt(p, b).surface.point;
      ++t;
    }
    const Point2D f[3] = {items->view.Map(c[0]), items->view.Map(c[1]), items->view.Map(c[2])};
    any = LocatePointsInTriangle(*items, p, c, f, k) || any;
  }
  return any;
}

std::vector<PanelEdgeIndex::PanelEntry>& PanelEdgeIndex::Panels() {
  if (gathered_) return panels_;
  gathered_ = true;
  size_t points = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    points += size_t(std::max(p->bottomCount, 0) + std::max(p->topCount, 0));
  points_.reserve(points);
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    PanelEntry& entry = panels_.emplace_back();
    entry.panel = p;
    entry.bottom = static_cast<uint32_t>(points_.size());
    for (int i = 1; i <= p->bottomCount; ++i)
      points_.push_back(view_.Map(BottomPt(p, i).surface.point));
    entry.top = static_cast<uint32_t>(points_.size());
    for (int i = 1; i <= p->topCount; ++i)
      points_.push_back(view_.Map(TopPt(p, i).surface.point));
    const Point2D* first = points_.data() + entry.bottom;
    const size_t count = points_.size() - entry.bottom;
    entry.box = RowBox(first, count);
    entry.nan = std::any_of(first, first + count,
                            [](const Point2D& q) { return std::isnan(q.x) || std::isnan(q.y); });
  }
  return panels_;
}

void PanelEdgeIndex::EdgesOf(PanelEntry& entry, bool diagonals, const Edge*& first,
                             const Edge*& end) {
  if (!entry.withEdges) {
    entry.withEdges = true;
    Panel3D* p = entry.panel;
    // Room for the edges of the panels a few lines meet, short of a block the allocator
    // would map afresh each time; a run whose lines meet no panel takes none.
    if (edges_.capacity() == 0) edges_.reserve(EdgeRoom);
    entry.firstEdge = static_cast<uint32_t>(edges_.size());
    entry.rowEdges =
        static_cast<uint32_t>(std::max(p->bottomCount - 1, 0) + std::max(p->topCount - 1, 0) + 2);
    ForPanelEdges(
        p, points_.data() + entry.bottom, points_.data() + entry.top, true,
        [&](int e, const Point3D& a3, const Point3D& b3, const Point2D& a, const Point2D& b) {
          edges_.push_back({&a3, &b3, a, b, BoxOf(a, b), e, Unset(a3) && Unset(b3)});
        });
    entry.edgeCount = static_cast<uint32_t>(edges_.size()) - entry.firstEdge;
  }
  first = edges_.data() + entry.firstEdge;
  end = first + (diagonals ? entry.edgeCount : std::min(entry.rowEdges, entry.edgeCount));
}

void CalcPanelLine(const Point2D* points, int count, const FlatProjection& view,
                   const PanelLineOptions& options, PanelLine& line) {
  PanelEdgeIndex index(view);
  CalcPanelLine(points, count, index, options, line);
}

void CalcPanelLine(const Point2D* points, int count, PanelEdgeIndex& index,
                   const PanelLineOptions& options, PanelLine& line) {
  if (count < 2) return;
  line.items.clear();
  const FlatProjection& view = index.View();
  Point2D first, last;
  ExtendedEnds(points, count, options.extendMore, first, last);
  RealRect box{first.x, first.y, first.x, first.y};
  ExtendRealRect(first, box);
  for (int i = 1; i < count - 1; ++i)
    ExtendRealRect(points[i], box);
  ExtendRealRect(last, box);
  InsetRealRect(box, -BoxMargin);
  // Every crossing and every vertex inside a panel lies within the rows' box of its panel: a
  // line whose box no panel's rows meet finds nothing, and its tables are not made.
  std::vector<PanelEdgeIndex::PanelEntry>& panels = index.Panels();
  if (std::none_of(panels.begin(), panels.end(), [&](const PanelEdgeIndex::PanelEntry& entry) {
        return RowsMeetBox(entry, box);
      }))
    return;

  std::vector<Point2D> poly(points, points + count);
  poly.front() = first;
  poly.back() = last;
  const int segments = count - 1;
  std::vector<RealRect> segmentBox(static_cast<size_t>(segments));
  std::vector<double> segmentReach(static_cast<size_t>(segments));
  for (int s = 0; s < segments; ++s) {
    segmentBox[size_t(s)] = BoxOf(poly[s], poly[s + 1]);
    segmentReach[size_t(s)] = TouchMargin * Distance2D(poly[s], poly[s + 1]);
  }
  // A short line's segments are tried in turn by their boxes; a long one's through a grid.
  const bool direct = segments <= DirectSegments;
  Grid segmentGrid(box, direct ? 1 : segments);
  if (!direct)
    for (int s = 0; s < segments; ++s)
      segmentGrid.ForCells(segmentBox[size_t(s)],
                           [&](std::vector<int>& cell) { cell.push_back(s); });
  std::vector<uint64_t> stamp(segments, 0);
  uint64_t edgeStamp = 0;

  std::vector<PanelLineItems::Found> found;
  std::vector<int> near; // the segments of a short line that meet the panel's box
  near.reserve(size_t(segments));
  for (size_t panelOrder = 0; panelOrder < panels.size(); ++panelOrder) {
    PanelEdgeIndex::PanelEntry& entry = panels[panelOrder];
    Panel3D* p = entry.panel;
    // Every edge joins two row points: a panel whose row points all lie off the box on one
    // side has no edge that can meet the line.
    if (!RowsMeetBox(entry, box)) continue;
    // Every crossing lies in the panel's box: a short line's segments that miss it are not
    // tried against the panel's edges, and a panel none of them meets is passed over.
    RealRect nearBox = box;
    if (direct) {
      near.clear();
      for (int s = 0; s < segments; ++s)
        if (SegmentMeetsBox(poly[s], poly[s + 1], segmentBox[size_t(s)], segmentReach[size_t(s)],
                            entry.box)) {
          const RealRect& r = segmentBox[size_t(s)];
          nearBox = near.empty()
                        ? r
                        : RealRect{std::min(nearBox.xMin, r.xMin), std::min(nearBox.yMin, r.yMin),
                                   std::max(nearBox.xMax, r.xMax), std::max(nearBox.yMax, r.yMax)};
          near.push_back(s);
        }
      if (near.empty()) continue;
    }
    const PanelEdgeIndex::Edge *edge = nullptr, *edgesEnd = nullptr;
    index.EdgesOf(entry, options.checkTriangles, edge, edgesEnd);
    for (; edge != edgesEnd; ++edge) {
      const Point2D &a = edge->a, &b = edge->b;
      if ((a.y > box.yMax && b.y > box.yMax) || (a.y < box.yMin && b.y < box.yMin)) continue;
      if (!options.includeUnset && edge->unset) continue;
      const RealRect& edgeBox = edge->box;
      // An edge clear of every near segment's box meets none of them.
      if (direct && near.size() > 1 && !BoxesMeet(edgeBox, nearBox)) continue;
      auto tryCut = [&](int s) {
        if (!BoxesMeet(edgeBox, segmentBox[size_t(s)])) return;
        double t1 = 0, t2 = 0;
        if (!IntersectLines2D(a, b, poly[s], poly[s + 1], 4, 4, t1, t2)) return;
        PanelLineItem item;
        item.point = Interpolate3D(*edge->a3, *edge->b3, t1);
        item.flat = Interpolate2D(a, b, t1);
        item.panel = p;
        item.position = s + 1 + t2;
        found.push_back({item, OrderKey(panelOrder, uint64_t(edge->number), uint64_t(s))});
      };
      if (direct) {
        for (int s : near)
          tryCut(s);
        continue;
      }
      ++edgeStamp;
      segmentGrid.ForCells(edgeBox, [&](const std::vector<int>& cell) {
        for (int s : cell) {
          if (stamp[s] == edgeStamp) continue;
          stamp[s] = edgeStamp;
          tryCut(s);
        }
      });
    }
  }

  if (options.withInside) {
    PanelLineItems items;
    items.vertices = poly.data();
    items.count = count;
    items.view = view;
    items.includeUnset = options.includeUnset;
    items.found = &found;
    items.box = box;
    // A short line's vertices are each tried on every triangle; a long one's through a grid.
    Grid vertexGrid(box, count <= DirectSegments ? 1 : count);
    if (count > DirectSegments) {
      for (int v = 0; v < count; ++v)
        vertexGrid.ForCells(BoxOf(poly[v], poly[v]),
                            [&](std::vector<int>& cell) { cell.push_back(v); });
      items.cells = &vertexGrid.cells;
      items.columns = vertexGrid.columns;
      items.rows = vertexGrid.rows;
    }
    for (size_t panelOrder = 0; panelOrder < panels.size(); ++panelOrder) {
      if (!AnyRowPointIn(index, panels[panelOrder], box)) continue;
      items.panelOrder = panelOrder;
      LocatePointsInPanel(panels[panelOrder].panel, &items);
    }
  }
  if (found.empty()) return;

  const bool ascending = options.ascending;
  std::sort(found.begin(), found.end(),
            [ascending](const PanelLineItems::Found& x, const PanelLineItems::Found& y) {
              if (x.item.position != y.item.position)
                return ascending ? x.item.position < y.item.position
                                 : x.item.position > y.item.position;
              return x.order < y.order;
            });
  line.items.reserve(found.size());
  for (const PanelLineItems::Found& f : found)
    line.items.push_back(f.item);
  std::vector<PanelLineItem>& it = line.items;
  // A panel's entry and exit follow each other even where another panel's point lies
  // between them in position.
  for (size_t i = 0; i + 2 < it.size(); ++i)
    if (it[i + 1].panel != it[i].panel && it[i + 2].panel == it[i].panel)
      std::swap(it[i + 1], it[i + 2]);
  it[0].runLength = 0;
  for (size_t i = 1; i < it.size(); ++i)
    it[i].runLength =
        it[i - 1].runLength +
        (it[i].panel == it[i - 1].panel ? Distance3D(it[i - 1].point, it[i].point) : 0);
}

// ---- Mark nodes.

PanelMarkNode* NewMarkNode() {
  return new (std::nothrow) PanelMarkNode;
}

void FreeMarkNodes(PanelMarkNode*& list) {
  while (list) {
    PanelMarkNode* n = list;
    list = n->next;
    delete n;
  }
}

void PointAtLength(const PanelLine& line, PanelMarkNode& node, int& index, double length) {
  const int n = line.count();
  if (n < 1) {
    index = 0;
    return;
  }
  if (length < 0) length = 0;
  index = n;
  const PanelLineItem* from = &line.item(n);
  const PanelLineItem* to = from;
  double f = 0;
  if (length < line.item(n).runLength) {
    int k = 2;
    while (k < n && line.item(k).runLength <= length)
      ++k;
    from = &line.item(k - 1);
    to = &line.item(k);
    double span = to->runLength - from->runLength;
    f = span > 0 ? (length - from->runLength) / span : 0;
    index = k;
  }
  node.point = Interpolate3D(from->point, to->point, f);
  node.flat = Interpolate2D(from->flat, to->flat, f);
  node.panel = line.item(index).panel;
}

namespace {

PanelMarkNode* AppendNode(PanelMarkNode*& list, PanelMarkNode*& tail, const Point3D& point,
                          const Point2D& flat, Panel3D* panel, uint8_t kind) {
  PanelMarkNode* n = NewMarkNode();
  if (!n) return tail;
  n->point = point;
  n->flat = flat;
  n->panel = panel;
  n->kind = kind;
  if (tail)
    tail->next = n;
  else
    list = n;
  tail = n;
  return n;
}

} // namespace

void BuildPieceMarks(const PanelLine& line, bool centred, PanelMarkNode*& list, double width,
                     double position) {
  if (line.count() < 1) return;
  PanelMarkNode* tail = list;
  while (tail && tail->next)
    tail = tail->next;
  PanelMarkNode at;
  int index = 0;
  if (!list) {
    PointAtLength(line, at, index, position);
    AppendNode(list, tail, at.point, at.flat, at.panel, 0);
  }
  const double start = centred ? position - width / 2 : position;
  const double end = centred ? position + width / 2 : position + width;
  PanelMarkNode s, e;
  int si = 0, ei = 0;
  PointAtLength(line, s, si, start);
  PointAtLength(line, e, ei, end);
  AppendNode(list, tail, s.point, s.flat, s.panel, 5);
  for (int i = std::max(si, 2); i < ei; ++i) {
    const PanelLineItem& before = line.item(i - 1);
    const PanelLineItem& item = line.item(i);
    if (item.panel == before.panel) continue;
    AppendNode(list, tail, before.point, before.flat, before.panel, 6);
    AppendNode(list, tail, item.point, item.flat, item.panel, 5);
  }
  AppendNode(list, tail, e.point, e.flat, e.panel, 6);
}

void AddRoundPoints(PanelMarkNode*& node, double depth) {
  if (!node) return;
  PanelMarkNode* next = node->next;
  if (next && Distance2D(node->flat, next->flat) >= 0.01) {
    RoundPoint a, b, m;
    a.point = node->point;
    a.flat = node->flat;
    b.point = next->point;
    b.flat = next->flat;
    GetRoundMid(a, b, depth, Distance2D(a.flat, b.flat), m);
    PanelMarkNode* after = node;
    for (double t : {0.25, 0.5, 0.75}) {
      PanelMarkNode* n = NewMarkNode();
      if (!n) continue;
      *n = *node;
      RoundPoint q = QuadraticEdgePoint(a, m, b, t);
      n->point = q.point;
      n->flat = q.flat;
      n->kind = 9;
      n->next = after->next;
      after->next = n;
      after = n;
    }
  }
  node = next;
}

void AddLineMarksToPanels(int count, const Point2D* points, const FlatProjection& view,
                          uint32_t colour, uint8_t option, bool includeUnset) {
  PanelLine line;
  PanelLineOptions options;
  options.extendMore = true;
  options.withInside = true;
  options.includeUnset = includeUnset;
  options.ascending = true;
  options.checkTriangles = true;
  CalcPanelLine(points, count, view, options, line);
  PanelMarkAppender marks;
  DevelopedPointFinder developed;
  for (int i = 1; i <= line.count(); ++i) {
    const PanelLineItem& item = line.item(i);
    const bool continues = i > 1 && line.item(i - 1).panel == item.panel;
    // The line's flat view is the sail plan; the mark is cut where it lies on the panel.
    marks.Add(item.panel, continues ? 11 : 10, item.point, option, 0, 0, 0, 0, 0, colour,
              developed.Find(item.panel, item.point));
  }
}
