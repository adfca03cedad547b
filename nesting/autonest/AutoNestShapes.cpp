#include "nesting/autonest/AutoNestShapes.h"
#include "nesting/autonest/AutoNestTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "nesting/autonest/AutoNestScore.h"
#include "panels/Envelopes.h"

AutoNestRunValues AutoRun;

namespace {

constexpr AutoReal Pi = 3.14159265358979323846264338327950288L;
AutoNestMessageHandler MessageHandler = nullptr;

AutoReal WrapTurn(AutoReal t) {
  while (t < 0)
    t += 2 * Pi;
  while (t >= 2 * Pi)
    t -= 2 * Pi;
  return t;
}

AutoReal SignedArea(const std::vector<Point2D>& p) {
  AutoReal a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point2D& q = p[i];
    const Point2D& r = p[(i + 1) % p.size()];
    a += static_cast<AutoReal>(q.x) * r.y - static_cast<AutoReal>(r.x) * q.y;
  }
  return a / 2;
}

// Do segments a-b and c-d cross or touch (both parameters within [0, 1])?
bool SegmentsMeet(AutoReal ax, AutoReal ay, AutoReal bx, AutoReal by, AutoReal cx, AutoReal cy,
                  AutoReal dx, AutoReal dy, AutoReal tol, AutoReal parallelTol) {
  AutoReal ex = bx - ax, ey = by - ay, fx = dx - cx, fy = dy - cy;
  AutoReal r = ex * fy - ey * fx;
  if (std::fabs(r) <= parallelTol) return false;
  AutoReal gx = cx - ax, gy = cy - ay;
  AutoReal s = (gx * fy - gy * fx) / r;
  AutoReal u = (gx * ey - gy * ex) / r;
  return s >= -tol && s <= 1 + tol && u >= -tol && u <= 1 + tol;
}

// Points of the closed polygon (no closing repeat), from the panel's envelope, made
// counter-clockwise so that the seam routine's right side is outside.
bool EnvelopePoints(const Panel2D* panel, std::vector<Point2D>& points, double& yMax, double& yMin,
                    int32_t& capacity) {
  int32_t count = 0;
  bool reverse = (panel->mirrorX != 0) != (panel->mirrorY != 0);
  GetEnvelopeCurveOfNonZeroLengths(panel, reverse, capacity, yMax, yMin, count, points);
  points.resize(std::max<int32_t>(count, 0));
  if (points.size() < 3) return false;
  if (SignedArea(points) < 0) std::reverse(points.begin(), points.end());
  capacity = std::max<int32_t>(capacity, static_cast<int32_t>(points.size()) * 4 + 64);
  return true;
}

// The polygon grown by w, counter-clockwise and without its closing repeat.
std::vector<Point2D> Grown(const std::vector<Point2D>& ccw, double w, double yMax, double yMin,
                           int32_t capacity) {
  std::vector<Point2D> p = ccw;
  int32_t count = static_cast<int32_t>(p.size());
  if (w > 1e-9) {
    AddSeamToArray(capacity, false, false, count, p, w, yMax, yMin);
    if (count <= 2) return {};
    p.resize(count);
    if (p.size() > 1 && std::fabs(p.front().x - p.back().x) < 1e-9 &&
        std::fabs(p.front().y - p.back().y) < 1e-9)
      p.pop_back();
  }
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  return p;
}

bool ChordCrossesOutline(const Point2D& v, const Point2D& c, const std::vector<Point2D>& inner) {
  AutoReal x0 = std::min(v.x, c.x) - 1e-6, x1 = std::max(v.x, c.x) + 1e-6;
  AutoReal y0 = std::min(v.y, c.y) - 1e-6, y1 = std::max(v.y, c.y) + 1e-6;
  size_t n = inner.size();
  for (size_t i = 0; i < n; ++i) {
    const Point2D& a = inner[i];
    const Point2D& b = inner[(i + 1) % n];
    if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 ||
        std::min(a.y, b.y) > y1)
      continue;
    if (SegmentsMeet(v.x, v.y, c.x, c.y, a.x, a.y, b.x, b.y, 0, 1e-12)) return true;
  }
  return false;
}

// Even-odd test of a point against a closed ring (no closing repeat).
bool PointInRing(const Point2D& pt, const std::vector<Point2D>& ring) {
  bool in = false;
  size_t n = ring.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point2D& a = ring[i];
    const Point2D& b = ring[j];
    if ((a.y > pt.y) != (b.y > pt.y) && pt.x < (b.x - a.x) * (pt.y - a.y) / (b.y - a.y) + a.x)
      in = !in;
  }
  return in;
}

// Where the chord v-c first meets the inner outline; a crossing at the very end of an inner
// edge is taken at that edge's end vertex, the corner the chord just misses.
bool TangentPoint(const Point2D& v, const Point2D& c, const std::vector<Point2D>& inner,
                  Point2D& out) {
  AutoReal ex = c.x - v.x, ey = c.y - v.y;
  AutoReal bestS = 2;
  size_t n = inner.size();
  for (size_t i = 0; i < n; ++i) {
    const Point2D& a = inner[i];
    const Point2D& b = inner[(i + 1) % n];
    AutoReal fx = b.x - a.x, fy = b.y - a.y;
    AutoReal r = ex * fy - ey * fx;
    if (std::fabs(r) <= 1e-12L) continue;
    AutoReal gx = a.x - v.x, gy = a.y - v.y;
    AutoReal s = (gx * fy - gy * fx) / r;
    AutoReal u = (gx * ey - gy * ex) / r;
    if (s < 0 || s > 1 || u < 0 || u > 1 || s >= bestS) continue;
    bestS = s;
    if (u > 0.99L)
      out = b;
    else
      out = {static_cast<double>(v.x + s * ex), static_cast<double>(v.y + s * ey)};
  }
  return bestS <= 1;
}

// Does the segment a-b pass clear of the polygon's edges, apart from touching at its ends?
bool SegmentClear(const Point2D& a, const Point2D& b, const std::vector<Point2D>& poly) {
  AutoReal ex = b.x - a.x, ey = b.y - a.y;
  AutoReal len = std::sqrt(ex * ex + ey * ey);
  if (len <= 0) return false;
  // A hair inside each end, so that the polygon the ends lie on does not count.
  AutoReal h = 1e-7L / len;
  AutoReal x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  AutoReal y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Point2D& p = poly[i];
    const Point2D& q = poly[(i + 1) % n];
    if (std::max(p.x, q.x) < x0 || std::min(p.x, q.x) > x1 || std::max(p.y, q.y) < y0 ||
        std::min(p.y, q.y) > y1)
      continue;
    AutoReal fx = q.x - p.x, fy = q.y - p.y;
    AutoReal r = ex * fy - ey * fx;
    if (std::fabs(r) <= 1e-12L) continue;
    AutoReal gx = p.x - a.x, gy = p.y - a.y;
    AutoReal s = (gx * fy - gy * fx) / r;
    AutoReal u = (gx * ey - gy * ex) / r;
    if (s > h && s < 1 - h && u >= 0 && u <= 1) return false;
  }
  return true;
}

// The last of the outer vertices from `from` on that can be seen from t in one run: the
// chord to it crosses neither outline. 0 when `from` cannot be seen.
size_t FarthestVisible(const Point2D& t, const std::vector<Point2D>& ring, size_t from, size_t last,
                       const std::vector<Point2D>& inner, const std::vector<Point2D>& outer) {
  size_t found = 0;
  for (size_t c = from; c <= last; ++c) {
    if (!SegmentClear(t, ring[c], inner) || !SegmentClear(t, ring[c], outer)) break;
    // The chord must also leave the inner outline outside it, not run across its inside.
    Point2D mid{(t.x + ring[c].x) / 2, (t.y + ring[c].y) / 2};
    if (PointInRing(mid, inner)) break;
    found = c;
  }
  return found;
}

} // namespace

void AutoNestMessage(const std::string& text, bool diagnosticsOnly) {
  if (diagnosticsOnly && !DebugOn()) return;
  // An inconsistency: from here on the engine traces its steps (with diagnostics on).
  AutoTraceSwitchOn();
  if (MessageHandler) MessageHandler(text);
}

AutoNestMessageHandler SetAutoNestMessageHandler(AutoNestMessageHandler handler) {
  AutoNestMessageHandler old = MessageHandler;
  MessageHandler = handler;
  return old;
}

void SetAutoNestGap(AutoReal gap) {
  if (gap < 0.001) gap = 0.001;
  AutoRun.gap = gap;
  AutoRun.spacing = gap + std::min<AutoReal>(gap, 2.0);
}

void ResetAutoNestRun() {
  AutoRun = AutoNestRunValues{};
  double g = AutoUseOtherGap.get() ? AutoOtherGap.get() : PanelGap.get();
  SetAutoNestGap(g);
  AutoRun.allow180 = AutoAllow180.get() != 0;
  AutoRun.frameMode = AutoFrameTolerance.get() != 0;
  AutoRun.maxFrameOverlap = AutoMaxFrameOverlap.get();
  AutoRun.frameLength = static_cast<AutoReal>(FrameFactor.get()) * TableLength.get();
  AutoRun.stripWidth = FabricWidth.get();
  AutoRun.fabricStartMode = FabricStartMode.get();
  AutoRun.startStep = FabricStartAcross.get();
  AutoRun.startStepHeight = FabricStartUp.get();
}

AutoPanelWork* AutoWorkOf(Panel2D* panel) {
  if (!panel->autoWork) panel->autoWork = new AutoPanelWork;
  return static_cast<AutoPanelWork*>(panel->autoWork);
}

void ClearAutoWork(Panel2D* panel) {
  auto* w = static_cast<AutoPanelWork*>(panel->autoWork);
  if (!w) return;
  KillEnvList(w->shape);
  KillEnvList(w->dummyEnv2);
  delete w;
  panel->autoWork = nullptr;
}

EnvData* NewAutoEnvData(int n, int panelNumber) {
  if (n > 100000) AutoNestMessage("2 in NewAutoEnvData", true);
  auto* e = new EnvData;
  e->maxEnvCount = n;
  e->panelNumber = panelNumber;
  e->Pt.resize(static_cast<size_t>(n) + 1);
  return e;
}

Rotated* NewAutoEnvRotated(int panelNumber, bool flip180) {
  auto* r = new Rotated;
  r->panelNumber = panelNumber;
  r->flip180 = flip180 ? 1 : 0;
  return r;
}

EnvData* DuplicateEnvInset(const EnvData* shape, bool withInsets, bool withProximity) {
  if (!shape) {
    AutoNestMessage("1 in DuplicateEnvInset");
    return nullptr;
  }
  auto* e = new EnvData(*shape);
  e->next = nullptr;
  if (!withInsets) e->insets.clear();
  if (!withProximity) e->prox.clear();
  return e;
}

void KillEnvList(EnvData*& first) {
  while (first) {
    EnvData* n = first->next;
    delete first;
    first = n;
  }
}

void KillRotatedList(Rotated*& first) {
  while (first) {
    Rotated* n = first->nextRotated;
    KillEnvList(first->firstGroupedData);
    delete first;
    first = n;
  }
}

int NextIndex(const EnvData* shape, int i) {
  if (!shape) {
    AutoNestMessage("NextIndex3");
    return 1;
  }
  return i + 1 < shape->envCount ? i + 1 : 1;
}

int PrevIndex(const EnvData* shape, int i) {
  return i > 1 ? i - 1 : shape->envCount - 1;
}

void ShiftBy(Rotated* variant, AutoReal dx, AutoReal dy) {
  if (!variant) {
    AutoNestMessage("1 in ShiftBy");
    return;
  }
  variant->globalOriginX += dx;
  variant->globalOriginY += dy;
  for (EnvData* s = variant->firstGroupedData; s; s = s->next) {
    s->rectOrgX = variant->globalOriginX + s->orgX;
    s->rectOrgY = variant->globalOriginY + s->orgY;
  }
}

void MoveRotatedTo(Rotated* variant, AutoReal x, AutoReal y) {
  ShiftBy(variant, x - variant->globalOriginX, y - variant->globalOriginY);
}

bool AutoNestEdgeGrid = true;

// Edges and vertices of one polygon filed by grid cell, in the polygon's own frame. An edge
// that would fill many cells (the strip's long edges) is kept apart and always listed. A
// point's cell only ever grows with its coordinate (floor of a correctly rounded quotient,
// clamped to the grid), so an edge box that meets a query box shares a cell with it: the
// answers are a superset of the full scan's.
struct EnvGrid {
  const EnvPoint* points = nullptr; // what the grid was built over
  int envCount = 0;
  uint64_t digest = 0; // checked on every question in builds with assertions
  AutoReal x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1;
  std::vector<int> edgeFirst, edges; // per cell, a run of edge numbers
  std::vector<int> vertexFirst, vertices;
  std::vector<int> wide;
  std::vector<AutoReal> walkDx; // the point-in-polygon walk's carried dx at each edge
  mutable std::vector<uint32_t> seen;
  mutable uint32_t round = 0;

  int Column(AutoReal x) const { return Clamp(std::floor((x - x0) / cell), nx); }
  int Row(AutoReal y) const { return Clamp(std::floor((y - y0) / cell), ny); }
  static int Clamp(AutoReal t, int n) {
    if (!(t > 0)) return 0;
    if (t >= n - 1) return n - 1;
    return static_cast<int>(t);
  }
};

EnvGridHolder::EnvGridHolder() = default;
EnvGridHolder::EnvGridHolder(const EnvGridHolder&) {}
EnvGridHolder& EnvGridHolder::operator=(const EnvGridHolder&) {
  grid.reset();
  return *this;
}
EnvGridHolder::~EnvGridHolder() = default;

namespace {

uint64_t PointsDigest(const EnvData* s) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](AutoReal v) {
    unsigned char b[10] = {};
    static_assert(sizeof(AutoReal) >= 10, "extended reals");
    std::memcpy(b, &v, 10);
    for (unsigned char c : b)
      h = (h ^ c) * 1099511628211ull;
  };
  for (int i = 1; i <= s->envCount; ++i) {
    const EnvPoint& p = s->Pt[i];
    mix(p.x);
    mix(p.y);
    mix(p.xDiff);
    mix(p.yDiff);
  }
  return h;
}

void EdgeBox(const EnvPoint& p, AutoReal& x0, AutoReal& x1, AutoReal& y0, AutoReal& y1) {
  AutoReal ex = p.x + p.xDiff, ey = p.y + p.yDiff;
  x0 = std::min(p.x, ex);
  x1 = std::max(p.x, ex);
  y0 = std::min(p.y, ey);
  y1 = std::max(p.y, ey);
}

std::unique_ptr<EnvGrid> BuildGrid(const EnvData* s) {
  auto g = std::make_unique<EnvGrid>();
  int n = s->envCount;
  g->points = s->Pt.data();
  g->envCount = n;
  g->digest = PointsDigest(s);
  // Cells about twice the usual edge long; edges much longer than that stay out of the grid,
  // which then spans only the short ones.
  std::vector<AutoReal> lengths;
  for (int j = 1; j < n; ++j)
    if (s->Pt[j].lDiff > 0) lengths.push_back(s->Pt[j].lDiff);
  AutoReal typical = 1;
  if (!lengths.empty()) {
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    typical = lengths[lengths.size() / 2];
  }
  AutoReal c0 = std::max<AutoReal>(2 * typical, 1e-6L);
  AutoReal gx0 = 1e300L, gy0 = 1e300L, gx1 = -1e300L, gy1 = -1e300L;
  for (int j = 1; j < n; ++j) {
    AutoReal a, b, c, d;
    EdgeBox(s->Pt[j], a, b, c, d);
    if (b - a > 16 * c0 || d - c > 16 * c0) continue;
    gx0 = std::min(gx0, a);
    gx1 = std::max(gx1, b);
    gy0 = std::min(gy0, c);
    gy1 = std::max(gy1, d);
  }
  if (gx1 < gx0) gx0 = gx1 = gy0 = gy1 = 0;
  AutoReal w = gx1 - gx0, h = gy1 - gy0;
  AutoReal cell = std::max({c0, std::sqrt(w * h / (2 * n)), w / 1024, h / 1024});
  g->x0 = gx0;
  g->y0 = gy0;
  g->cell = cell;
  g->nx = static_cast<int>(std::min<AutoReal>(1024, std::floor(w / cell) + 1));
  g->ny = static_cast<int>(std::min<AutoReal>(1024, std::floor(h / cell) + 1));
  size_t cells = static_cast<size_t>(g->nx) * g->ny;
  std::vector<int> count(cells + 1, 0);
  auto span = [&](int j, int& c0x, int& c1x, int& c0y, int& c1y) {
    AutoReal a, b, c, d;
    EdgeBox(s->Pt[j], a, b, c, d);
    c0x = g->Column(a);
    c1x = g->Column(b);
    c0y = g->Row(c);
    c1y = g->Row(d);
    return (c1x - c0x + 1) * (c1y - c0y + 1) <= 64;
  };
  for (int j = 1; j < n; ++j) {
    int a, b, c, d;
    if (!span(j, a, b, c, d)) {
      g->wide.push_back(j);
      continue;
    }
    for (int y = c; y <= d; ++y)
      for (int x = a; x <= b; ++x)
        ++count[static_cast<size_t>(y) * g->nx + x + 1];
  }
  for (size_t k = 1; k <= cells; ++k)
    count[k] += count[k - 1];
  g->edgeFirst = count;
  g->edges.resize(static_cast<size_t>(count[cells]));
  for (int j = 1; j < n; ++j) {
    int a, b, c, d;
    if (!span(j, a, b, c, d)) continue;
    for (int y = c; y <= d; ++y)
      for (int x = a; x <= b; ++x)
        g->edges[count[static_cast<size_t>(y) * g->nx + x]++] = j;
  }
  std::vector<int> vcount(cells + 1, 0);
  for (int j = 1; j < n; ++j)
    ++vcount[static_cast<size_t>(g->Row(s->Pt[j].y)) * g->nx + g->Column(s->Pt[j].x) + 1];
  for (size_t k = 1; k <= cells; ++k)
    vcount[k] += vcount[k - 1];
  g->vertexFirst = vcount;
  g->vertices.resize(static_cast<size_t>(vcount[cells]));
  for (int j = 1; j < n; ++j)
    g->vertices[vcount[static_cast<size_t>(g->Row(s->Pt[j].y)) * g->nx + g->Column(s->Pt[j].x)]++] =
        j;
  // The direction the point-in-polygon walk carries into each edge: the last edge before it
  // that was not vertical, starting from the last stored one.
  g->walkDx.assign(static_cast<size_t>(n) + 1, 0);
  AutoReal prev = 0;
  for (int i = n - 1; i >= 1 && prev == 0; --i)
    prev = s->Pt[i].xDiff;
  for (int i = 1; i < n; ++i) {
    g->walkDx[i] = prev;
    AutoReal dx = s->Pt[i + 1].x - s->Pt[i].x;
    if (dx != 0) prev = dx;
  }
  g->seen.assign(static_cast<size_t>(n) + 1, 0);
  return g;
}

// The shape's grid, built when missing or when the points it was built over have gone.
const EnvGrid* GridOf(const EnvData* s) {
  if (!AutoNestEdgeGrid || s->envCount < AutoNestGridFrom) return nullptr;
  std::unique_ptr<EnvGrid>& g = s->grid.grid;
  if (g && (g->points != s->Pt.data() || g->envCount != s->envCount)) g.reset();
  if (!g) g = BuildGrid(s);
#ifndef NDEBUG
  if (g->digest != PointsDigest(s)) {
    std::fprintf(stderr, "a polygon's points changed under its edge grid\n");
    std::abort();
  }
#endif
  return g.get();
}

// Runs of the grid's cells over the box, each number once, ascending; false (nothing
// listed) when the box covers so much of the grid that the whole outline is as short.
bool FromCells(const EnvGrid& g, const std::vector<int>& first, const std::vector<int>& items,
               const std::vector<int>* always, AutoReal x0, AutoReal x1, AutoReal y0, AutoReal y1,
               std::vector<int>& out) {
  int cx0 = g.Column(x0), cx1 = g.Column(x1), cy0 = g.Row(y0), cy1 = g.Row(y1);
  // A box over much of the polygon: the whole list is as short and needs no sorting.
  if (4 * (cx1 - cx0 + 1) * (cy1 - cy0 + 1) >= g.nx * g.ny) return false;
  out.clear();
  if (++g.round == 0) {
    std::fill(g.seen.begin(), g.seen.end(), 0);
    g.round = 1;
  }
  if (always)
    for (int j : *always) {
      g.seen[j] = g.round;
      out.push_back(j);
    }
  for (int y = cy0; y <= cy1; ++y)
    for (int x = cx0; x <= cx1; ++x) {
      size_t c = static_cast<size_t>(y) * g.nx + x;
      for (int k = first[c]; k < first[c + 1]; ++k) {
        int j = items[k];
        if (g.seen[j] == g.round) continue;
        g.seen[j] = g.round;
        out.push_back(j);
      }
    }
  std::sort(out.begin(), out.end());
  return true;
}

} // namespace

bool EnvEdgesNear(const EnvData* s, AutoReal x0, AutoReal x1, AutoReal y0, AutoReal y1,
                  std::vector<int>& out) {
  const EnvGrid* g = GridOf(s);
  // An empty box is left to the caller's own test.
  if (!g || !(x0 <= x1) || !(y0 <= y1)) return false;
  return FromCells(*g, g->edgeFirst, g->edges, &g->wide, x0, x1, y0, y1, out);
}

bool EnvVerticesNear(const EnvData* s, AutoReal x0, AutoReal x1, AutoReal y0, AutoReal y1,
                     std::vector<int>& out) {
  const EnvGrid* g = GridOf(s);
  if (!g || !(x0 <= x1) || !(y0 <= y1)) return false;
  return FromCells(*g, g->vertexFirst, g->vertices, nullptr, x0, x1, y0, y1, out);
}

void CalcEdges(EnvData* s) {
  s->grid.grid.reset();
  int n = s->envCount;
  for (int i = 1; i < n; ++i) {
    EnvPoint& p = s->Pt[i];
    const EnvPoint& q = s->Pt[i + 1];
    p.xDiff = q.x - p.x;
    p.yDiff = q.y - p.y;
    p.lDiff = std::sqrt(p.xDiff * p.xDiff + p.yDiff * p.yDiff);
    p.angle = std::atan2(p.yDiff, p.xDiff);
  }
  if (n >= 1) {
    s->Pt[n].xDiff = s->Pt[1].xDiff;
    s->Pt[n].yDiff = s->Pt[1].yDiff;
    s->Pt[n].lDiff = s->Pt[1].lDiff;
    s->Pt[n].angle = s->Pt[1].angle;
  }
  for (int i = 1; i < n; ++i) {
    AutoReal t = WrapTurn(s->Pt[i].angle - s->Pt[PrevIndex(s, i)].angle);
    s->Pt[i].convex = (t > 0 && t < Pi) ? 1 : 0;
  }
  if (n >= 1) s->Pt[n].convex = s->Pt[1].convex;
}

void CalcAreaCentroid(EnvData* s) {
  AutoReal a = 0, sx = 0, sy = 0;
  for (int i = 2; i <= s->envCount; ++i) {
    const EnvPoint& p = s->Pt[i - 1];
    const EnvPoint& q = s->Pt[i];
    AutoReal c = p.x * q.y - q.x * p.y;
    a += c;
    sx += (p.x + q.x) * c;
    sy += (p.y + q.y) * c;
  }
  if (std::fabs(a) <= 1e-7L) {
    s->cx = s->envCount > 0 ? s->Pt[1].x : 0;
    s->cy = s->envCount > 0 ? s->Pt[1].y : 0;
  } else {
    s->cx = sx / (3 * a);
    s->cy = sy / (3 * a);
  }
  s->area = std::fabs(a) / 2;
}

void NormaliseEnv(EnvData* s) {
  int n = s->envCount;
  if (n < 2) {
    AutoNestMessage("2 in calcRectConvexiNode", true);
    return;
  }
  // Short edges go, but the closing vertex stays; free space keeps its far corners.
  int keepTail = s->isFreeSpace ? 2 : 1;
  std::vector<EnvPoint> kept;
  kept.reserve(n + 1);
  kept.push_back(EnvPoint{});
  kept.push_back(s->Pt[1]);
  for (int i = 2; i <= n; ++i) {
    if (i > n - keepTail) {
      kept.push_back(s->Pt[i]);
      continue;
    }
    const EnvPoint& last = kept.back();
    AutoReal dx = s->Pt[i].x - last.x, dy = s->Pt[i].y - last.y;
    if (std::sqrt(dx * dx + dy * dy) <= 0.01L) continue;
    kept.push_back(s->Pt[i]);
  }
  int m = static_cast<int>(kept.size()) - 1;
  // A dropped vertex just before the closing one leaves the closing vertex next to a
  // near-copy of itself; the closing vertex must equal the first.
  kept[m].x = kept[1].x;
  kept[m].y = kept[1].y;
  if (!s->isFreeSpace && m >= 3) {
    AutoReal dx = kept[m].x - kept[m - 1].x, dy = kept[m].y - kept[m - 1].y;
    if (std::sqrt(dx * dx + dy * dy) <= 0.01L) {
      kept.erase(kept.begin() + m - 1);
      --m;
    }
  }
  s->Pt.swap(kept);
  s->envCount = m;
  s->maxEnvCount = std::max(s->maxEnvCount, m);
  // Box and lowest/highest, then everything relative to the box corner.
  AutoReal x0 = 1e30L, y0 = 1e30L, x1 = -1e30L, y1 = -1e30L;
  s->subLowestiNode = s->subHighestiNode = 1;
  for (int i = 1; i <= m; ++i) {
    x0 = std::min(x0, s->Pt[i].x);
    x1 = std::max(x1, s->Pt[i].x);
    if (s->Pt[i].y < s->Pt[s->subLowestiNode].y && i < m) s->subLowestiNode = i;
    if (s->Pt[i].y > s->Pt[s->subHighestiNode].y && i < m) s->subHighestiNode = i;
    y0 = std::min(y0, s->Pt[i].y);
    y1 = std::max(y1, s->Pt[i].y);
  }
  AutoReal ox = x0 - s->rectOrgX, oy = y0 - s->rectOrgY;
  for (int i = 1; i <= m; ++i) {
    s->Pt[i].x -= ox;
    s->Pt[i].y -= oy;
  }
  for (InsetPoly& in : s->insets)
    for (Point2D& p : in.pts) {
      p.x -= static_cast<double>(ox);
      p.y -= static_cast<double>(oy);
    }
  for (ProxLine& l : s->prox) {
    l.x1 -= ox;
    l.x2 -= ox;
    l.y1 -= oy;
    l.y2 -= oy;
  }
  s->rectOrgX += ox;
  s->rectOrgY += oy;
  s->rectWidth = x1 - x0;
  s->rectHeight = y1 - y0;
  CalcEdges(s);
  CalcAreaCentroid(s);
}

namespace {

// One edge of the point-in-polygon walk: 1..4 when the point lies on its boundary case,
// else 0, counting the edge in `count` when it lies below the point.
inline int PtEdgeCase(const EnvData* s, int i, AutoReal prevDx, AutoReal x, AutoReal y,
                      int& count) {
  const EnvPoint& p = s->Pt[i];
  AutoReal dx = s->Pt[i + 1].x - p.x;
  AutoReal dy = s->Pt[i + 1].y - p.y;
  if (x != p.x) {
    if (std::fabs(dx) < 1e-5L) {
      if (std::fabs(x - p.x) < 1e-5L || std::fabs(x - s->Pt[i + 1].x) < 1e-5L) {
        AutoReal lo = std::min(p.y, s->Pt[i + 1].y), hi = std::max(p.y, s->Pt[i + 1].y);
        if (y >= lo - 1e-5L && y <= hi + 1e-5L) return 3;
      }
    } else {
      AutoReal xa = std::min(p.x, s->Pt[i + 1].x), xb = std::max(p.x, s->Pt[i + 1].x);
      if (x > xa && x < xb) {
        AutoReal ye = p.y + (x - p.x) * dy / dx;
        AutoReal d = y - ye;
        if (std::fabs(d) < 1e-5L || std::fabs(d) < std::fabs(dy * 1e-5L / dx)) return 4;
        if (d > 0) ++count;
      }
    }
  } else {
    AutoReal m = y - p.y;
    if (std::fabs(m) < 1e-5L) return 1;
    if (std::fabs(dx) < 1e-5L) {
      if ((m >= -1e-5L && m <= dy + 1e-5L) || (m <= 1e-5L && m >= dy - 1e-5L)) return 2;
    } else if (((dx > 0) == (prevDx > 0)) && m > 0) {
      ++count;
    }
  }
  return 0;
}

// An edge wholly left or right of x (beyond every tolerance of the edge step) neither
// counts nor touches; only the direction it leaves behind matters.
inline bool EdgeBesideX(const EnvData* s, int i, AutoReal x) {
  AutoReal a = s->Pt[i].x, b = s->Pt[i + 1].x;
  return (a < x - 2e-5L && b < x - 2e-5L) || (a > x + 2e-5L && b > x + 2e-5L);
}

} // namespace

bool autoPtInPolygon(const EnvData* s, bool onBoundaryResult, bool& onBoundary, int& caseCode,
                     AutoReal y, AutoReal x) {
  onBoundary = false;
  caseCode = 5;
  int count = 0;
  int n = s->envCount;
  // The sign of the last edge that was not vertical decides whether a vertex at x counts.
  AutoReal prevDx = 0;
  for (int i = n - 1; i >= 1 && prevDx == 0; --i)
    prevDx = s->Pt[i].xDiff;
  for (int i = 1; i < n; ++i) {
    AutoReal dx = s->Pt[i + 1].x - s->Pt[i].x;
    if (!EdgeBesideX(s, i, x)) {
      int c = PtEdgeCase(s, i, prevDx, x, y, count);
      if (c) {
        caseCode = c;
        onBoundary = true;
        return onBoundaryResult;
      }
    }
    if (dx != 0) prevDx = dx;
  }
  return (count % 2) == 1;
}

void PtInPolygonStrip::Build(const EnvData* shape, AutoReal x0, AutoReal x1) {
  s = shape;
  lo = x0;
  hi = x1;
  edges.clear();
  prevDx.clear();
  int n = s->envCount;
  if (const EnvGrid* g = GridOf(s)) {
    // The grid's edge ends are the stored point plus its edge vector, a rounding away from
    // the next point: the margin covers that, the test below decides.
    thread_local std::vector<int> near;
    bool listed = EnvEdgesNear(s, x0 - 3e-5L, x1 + 3e-5L, -1e300L, 1e300L, near);
    for (int k = 0; k < NearCount(listed, near, s); ++k) {
      int i = NearAt(listed, near, k);
      AutoReal a = s->Pt[i].x, b = s->Pt[i + 1].x;
      if (!((a < x0 - 2e-5L && b < x0 - 2e-5L) || (a > x1 + 2e-5L && b > x1 + 2e-5L))) {
        edges.push_back(i);
        prevDx.push_back(g->walkDx[i]);
      }
    }
    return;
  }
  AutoReal prev = 0;
  for (int i = n - 1; i >= 1 && prev == 0; --i)
    prev = s->Pt[i].xDiff;
  for (int i = 1; i < n; ++i) {
    AutoReal a = s->Pt[i].x, b = s->Pt[i + 1].x;
    // Beside every x of the strip: beside each point the walk is asked about.
    if (!((a < x0 - 2e-5L && b < x0 - 2e-5L) || (a > x1 + 2e-5L && b > x1 + 2e-5L))) {
      edges.push_back(i);
      prevDx.push_back(prev);
    }
    AutoReal dx = b - a;
    if (dx != 0) prev = dx;
  }
}

bool PtInPolygonStrip::Inside(bool onBoundaryResult, bool& onBoundary, int& caseCode, AutoReal y,
                              AutoReal x) const {
  if (x < lo || x > hi) return autoPtInPolygon(s, onBoundaryResult, onBoundary, caseCode, y, x);
  onBoundary = false;
  caseCode = 5;
  int count = 0;
  for (size_t k = 0; k < edges.size(); ++k) {
    int i = edges[k];
    if (EdgeBesideX(s, i, x)) continue;
    int c = PtEdgeCase(s, i, prevDx[k], x, y, count);
    if (c) {
      caseCode = c;
      onBoundary = true;
      return onBoundaryResult;
    }
  }
  return (count % 2) == 1;
}

void CalcInternalPoint(EnvData* s) {
  if (s->isFreeSpace) {
    s->ix = s->iy = -1e7L;
    return;
  }
  bool on = false;
  int code = 0;
  auto inside = [&](AutoReal x, AutoReal y) {
    return autoPtInPolygon(s, false, on, code, y, x) && !on;
  };
  if (inside(s->cx, s->cy)) {
    s->ix = s->cx;
    s->iy = s->cy;
    return;
  }
  int n = s->envCount;
  for (int i = 1; i < n; ++i) {
    AutoReal t = WrapTurn(s->Pt[i].angle - s->Pt[PrevIndex(s, i)].angle);
    if (t < 1e-4L || t > Pi - 1e-4L) continue;
    const EnvPoint& a = s->Pt[PrevIndex(s, i)];
    const EnvPoint& b = s->Pt[NextIndex(s, i)];
    AutoReal mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    if (inside(mx, my)) {
      s->ix = mx;
      s->iy = my;
      return;
    }
    const EnvPoint& v = s->Pt[i];
    const EnvPoint& pe = s->Pt[PrevIndex(s, i)];
    AutoReal l0 = pe.lDiff > 0 ? pe.lDiff : 1, l1 = v.lDiff > 0 ? v.lDiff : 1;
    AutoReal px = v.x - pe.xDiff / l0, py = v.y - pe.yDiff / l0;
    AutoReal qx = v.x + v.xDiff / l1, qy = v.y + v.yDiff / l1;
    mx = (px + qx) / 2;
    my = (py + qy) / 2;
    if (inside(mx, my)) {
      s->ix = mx;
      s->iy = my;
      return;
    }
  }
  s->ix = s->cx;
  s->iy = s->cy;
  AutoNestMessage("unable to find internal point in panel " +
                  (DebugOn() ? std::to_string(s->panelNumber) : std::string()));
}

void CalcRotatedBounds(Rotated* r) {
  if (!r || !r->firstGroupedData) return;
  AutoReal x0 = 1e30L, y0 = 1e30L, x1 = -1e30L, y1 = -1e30L;
  AutoReal area = 0, sx = 0, sy = 0;
  bool first = true;
  r->lowestData = nullptr;
  AutoReal lowest = 1e30L;
  for (EnvData* s = r->firstGroupedData; s; s = s->next) {
    x0 = std::min(x0, s->rectOrgX);
    y0 = std::min(y0, s->rectOrgY);
    x1 = std::max(x1, s->rectOrgX + s->rectWidth);
    y1 = std::max(y1, s->rectOrgY + s->rectHeight);
    AutoReal a = (s->isFreeSpace && !first) ? -s->area : s->area;
    area += a;
    first = false;
    if (s->subLowestiNode <= 0) AutoNestMessage("theData.subLowestiNode <=0 then");
    AutoReal ly = s->rectOrgY + s->Pt[std::max(1, s->subLowestiNode)].y;
    if (ly < lowest) {
      lowest = ly;
      r->lowestData = s;
    }
  }
  r->globalOriginX = x0;
  r->globalOriginY = y0;
  r->globalrectWidth = x1 - x0;
  r->globalrectHeight = y1 - y0;
  for (EnvData* s = r->firstGroupedData; s; s = s->next) {
    s->orgX = s->rectOrgX - x0;
    s->orgY = s->rectOrgY - y0;
    s->owner = r;
    AutoReal a = s->isFreeSpace && s != r->firstGroupedData ? -s->area : s->area;
    sx += a * (s->cx + s->orgX);
    sy += a * (s->cy + s->orgY);
  }
  r->area = area;
  if (std::fabs(area) >= 1e-6L) {
    r->cx = sx / area;
    r->cy = sy / area;
  }
  for (EnvData* s = r->firstGroupedData; s; s = s->next)
    CalcInternalPoint(s);
}

bool AutoGetEnvelope(const Panel2D* panel, std::vector<Point2D>& result, int64_t& dropped) {
  result.clear();
  std::vector<Point2D> base;
  double yMax = 0, yMin = 0;
  int32_t capacity = 0;
  if (!EnvelopePoints(panel, base, yMax, yMin, capacity)) {
    AutoNestMessage("AutoGetEnvelope");
    return false;
  }
  std::vector<Point2D> inner =
      Grown(base, static_cast<double>(AutoRun.gap / 2), yMax, yMin, capacity);
  std::vector<Point2D> outer =
      Grown(base, static_cast<double>(AutoRun.spacing / 2), yMax, yMin, capacity);
  if (outer.size() < 3) return false;
  if (inner.size() < 3) inner = base;
  size_t n = outer.size();
  // Start at the lowest vertex and simplify the outline by chords that only leave out
  // points inside them and pass outside the true outline.
  size_t lowest = 0;
  for (size_t i = 1; i < n; ++i)
    if (outer[i].y < outer[lowest].y) lowest = i;
  std::vector<Point2D> ring(n + 1);
  for (size_t i = 0; i <= n; ++i)
    ring[i] = outer[(lowest + i) % n];
  std::vector<Point2D> kept{ring[0]};
  size_t v = 0;
  while (v < n) {
    size_t best = v + 1;
    bool firstChordCutsInner = false;
    for (size_t c = v + 2; c <= n; ++c) {
      AutoReal nx = ring[c].y - ring[v].y, ny = -(ring[c].x - ring[v].x);
      bool ok = true;
      for (size_t p = v + 1; p < c && ok; ++p)
        if (nx * (ring[p].x - ring[v].x) + ny * (ring[p].y - ring[v].y) < -0.001L) ok = false;
      if (ok && ChordCrossesOutline(ring[v], ring[c], inner)) {
        ok = false;
        firstChordCutsInner = c == v + 2;
      }
      if (!ok) break;
      best = c;
    }
    // Round a convex bend the outline is too tight for even one chord: the envelope touches
    // the inner outline there and goes on from that point, hugging the bend.
    Point2D tangent;
    size_t beyond = 0;
    if (firstChordCutsInner && TangentPoint(ring[v], ring[v + 2], inner, tangent) &&
        (beyond = FarthestVisible(tangent, ring, v + 2, n, inner, outer)) > 0) {
      kept.push_back(tangent);
      best = beyond;
    }
    kept.push_back(ring[best]);
    v = best;
  }
  dropped += static_cast<int64_t>(n + 1) - static_cast<int64_t>(kept.size());
  result = std::move(kept); // closed: the last point repeats the first
  return true;
}

bool AutoGetInsetEnvelope(const Panel2D* panel, std::vector<Point2D>& inset) {
  std::vector<Point2D> base;
  double yMax = 0, yMin = 0;
  int32_t capacity = 0;
  if (!EnvelopePoints(panel, base, yMax, yMin, capacity)) {
    AutoNestMessage("AutoGetInsetEnvelope");
    return false;
  }
  inset = Grown(base, static_cast<double>(AutoRun.gap / 2 - 0.01L), yMax, yMin, capacity);
  if (inset.size() < 3) inset = base;
  inset.push_back(inset.front());
  return true;
}

EnvData* GetDataFromPanel(Panel2D* panel, int64_t& kept, int64_t& dropped) {
  std::vector<Point2D> outer, inset;
  if (!AutoGetEnvelope(panel, outer, dropped) || outer.size() <= 1) {
    AutoNestMessage("1 in GetDataFromPanel", true);
    return nullptr;
  }
  AutoGetInsetEnvelope(panel, inset);
  int n = static_cast<int>(outer.size());
  kept += n;
  EnvData* s = NewAutoEnvData(n, panel->panelNumber);
  s->envCount = n;
  for (int i = 1; i <= n; ++i) {
    s->Pt[i].x = outer[i - 1].x;
    s->Pt[i].y = outer[i - 1].y;
    s->Pt[i].eFromPanel = reinterpret_cast<intptr_t>(panel);
  }
  s->insets.push_back(InsetPoly{inset});
  NormaliseEnv(s);
  s->panel = panel;
  AutoPanelWork* w = AutoWorkOf(panel);
  KillEnvList(w->shape);
  w->shape = s;
  return s;
}

EnvData* TurnedCopy(const EnvData* shape, AutoReal cx, AutoReal cy) {
  EnvData* t = DuplicateEnvInset(shape, true, false);
  // Back to absolute, turned, then normalised afresh.
  for (int i = 1; i <= t->envCount; ++i) {
    t->Pt[i].x = 2 * cx - (t->Pt[i].x + shape->rectOrgX);
    t->Pt[i].y = 2 * cy - (t->Pt[i].y + shape->rectOrgY);
  }
  for (InsetPoly& in : t->insets)
    for (Point2D& p : in.pts) {
      p.x = static_cast<double>(2 * cx - (p.x + shape->rectOrgX));
      p.y = static_cast<double>(2 * cy - (p.y + shape->rectOrgY));
    }
  t->rectOrgX = t->rectOrgY = 0;
  // Turning keeps the winding; the lowest vertex and the box are found again.
  NormaliseEnv(t);
  return t;
}

namespace {

// The offset that turns a shape's final box corner into its panel's envelope box corner;
// a turned shape was turned about (cx, cy).
void SetPlacementOffset(EnvData* s, bool turned, AutoReal cx = 0, AutoReal cy = 0) {
  if (!s->panel) return;
  const RealRect& b = s->panel->envelopeBox;
  AutoReal bx = turned ? 2 * cx - b.xMax : b.xMin;
  AutoReal by = turned ? 2 * cy - b.yMax : b.yMin;
  s->offX = bx - s->rectOrgX;
  s->offY = by - s->rectOrgY - AutoRun.spacing / 2;
}

void FinishVariant(Rotated* r, bool turned) {
  for (EnvData* s = r->firstGroupedData; s; s = s->next) {
    SetPlacementOffset(s, turned);
    s->prox.clear();
    newautoGetProximityLines(s);
  }
  CalcRotatedBounds(r);
}

void AppendShape(Rotated* r, EnvData* s) {
  EnvData** tail = &r->firstGroupedData;
  while (*tail)
    tail = &(*tail)->next;
  *tail = s;
  s->next = nullptr;
}

} // namespace

Rotated* GetAllRotatedFromPanel(Panel2D* panel) {
  AutoPanelWork* w = AutoWorkOf(panel);
  if (!w->shape) {
    AutoNestMessage("1 in GetAllRotatedFromPanel");
    return nullptr;
  }
  w->geneAssigned = 1;
  Rotated* r0 = NewAutoEnvRotated(panel->panelNumber, false);
  AppendShape(r0, DuplicateEnvInset(w->shape, true, false));
  FinishVariant(r0, false);
  if (AutoRun.allow180) {
    Rotated* r1 = NewAutoEnvRotated(panel->panelNumber, true);
    AppendShape(r1, TurnedCopy(w->shape, 0, 0));
    FinishVariant(r1, true);
    r0->nextRotated = r1;
  }
  return r0;
}

Rotated* GetAllRotatedFromGroup(Panel2D* head, Panel2D* panel) {
  Rotated* r0 = NewAutoEnvRotated(panel->panelNumber, false);
  for (Panel2D* p = head; p; p = p->next) {
    if (p->group != panel->group) continue;
    AutoPanelWork* w = AutoWorkOf(p);
    w->geneAssigned = 1;
    if (!w->shape) {
      AutoNestMessage("1 in GetAllRotatedFromGroup");
      continue;
    }
    AppendShape(r0, DuplicateEnvInset(w->shape, true, false));
  }
  if (!r0->firstGroupedData) {
    KillRotatedList(r0);
    return nullptr;
  }
  FinishVariant(r0, false);
  if (AutoRun.allow180) {
    AutoReal cx = r0->globalOriginX + r0->globalrectWidth / 2;
    AutoReal cy = r0->globalOriginY + r0->globalrectHeight / 2;
    Rotated* r1 = NewAutoEnvRotated(panel->panelNumber, true);
    for (EnvData* s = r0->firstGroupedData; s; s = s->next)
      AppendShape(r1, TurnedCopy(s, cx, cy));
    // The group's panels are each turned about (0, 0) when applied and then moved by
    // their box corners, so the centre used here only decides where the variant starts.
    for (EnvData* s = r1->firstGroupedData; s; s = s->next)
      SetPlacementOffset(s, true, cx, cy);
    for (EnvData* s = r1->firstGroupedData; s; s = s->next) {
      s->prox.clear();
      newautoGetProximityLines(s);
    }
    CalcRotatedBounds(r1);
    r0->nextRotated = r1;
  }
  return r0;
}

Rotated* aCombinedPair(Panel2D* head, Panel2D* panel) {
  AutoPanelWork* w = AutoWorkOf(panel);
  Panel2D* partner = nullptr;
  for (Panel2D* p = head; p; p = p->next) {
    if (p == panel || !p->autoWork) continue;
    if (static_cast<AutoPanelWork*>(p->autoWork)->pairId == -w->pairId) {
      if (partner) AutoNestMessage("1 in aCombinedPair");
      partner = p;
    }
  }
  if (!partner) {
    AutoNestMessage("not found in aCombinedPair");
    return nullptr;
  }
  AutoPanelWork* pw = AutoWorkOf(partner);
  if (!pw->dummyEnv2) {
    AutoNestMessage("thePanel2.dummyEnv2 = NIL");
    return nullptr;
  }
  w->geneAssigned = pw->geneAssigned = 1;
  uint8_t flag = 0;
  if (pw->shape && pw->shape->pairFrom > 0 && pw->shape->pairTo > 0)
    flag = pw->shape->Pt[pw->shape->pairTo].y > pw->shape->Pt[pw->shape->pairFrom].y ? 1 : 0;
  else
    AutoNestMessage("found it aCombinedPair", true);
  Rotated* r0 = NewAutoEnvRotated(panel->panelNumber, false);
  EnvData* c = DuplicateEnvInset(pw->dummyEnv2, true, false);
  c->panel = panel;
  c->partnerPanel = partner;
  c->partnerFlag = flag;
  AppendShape(r0, c);
  FinishVariant(r0, false);
  if (AutoRun.allow180) {
    Rotated* r1 = NewAutoEnvRotated(panel->panelNumber, true);
    EnvData* t = TurnedCopy(c, 0, 0);
    t->partnerFlag = flag ? 0 : 1;
    AppendShape(r1, t);
    FinishVariant(r1, true);
    r0->nextRotated = r1;
  }
  return r0;
}

bool ShapesOverlap(const EnvData* a, const EnvData* b) {
  if (a->rectOrgX > b->rectOrgX + b->rectWidth || b->rectOrgX > a->rectOrgX + a->rectWidth ||
      a->rectOrgY > b->rectOrgY + b->rectHeight || b->rectOrgY > a->rectOrgY + a->rectHeight)
    return false;
  bool on = false;
  int code = 0;
  if (autoPtInPolygon(b, true, on, code, a->iy + a->rectOrgY - b->rectOrgY,
                      a->ix + a->rectOrgX - b->rectOrgX))
    return true;
  if (autoPtInPolygon(a, true, on, code, b->iy + b->rectOrgY - a->rectOrgY,
                      b->ix + b->rectOrgX - a->rectOrgX))
    return true;
  for (const InsetPoly& ia : a->insets)
    for (const InsetPoly& ib : b->insets) {
      for (size_t i = 0; i + 1 < ia.pts.size(); ++i) {
        AutoReal ax = ia.pts[i].x + a->rectOrgX, ay = ia.pts[i].y + a->rectOrgY;
        AutoReal bx = ia.pts[i + 1].x + a->rectOrgX, by = ia.pts[i + 1].y + a->rectOrgY;
        AutoReal lx = std::min(ax, bx), hx = std::max(ax, bx);
        AutoReal ly = std::min(ay, by), hy = std::max(ay, by);
        if (hx < b->rectOrgX - 1 || lx > b->rectOrgX + b->rectWidth + 1 || hy < b->rectOrgY - 1 ||
            ly > b->rectOrgY + b->rectHeight + 1)
          continue;
        for (size_t j = 0; j + 1 < ib.pts.size(); ++j) {
          AutoReal cx = ib.pts[j].x + b->rectOrgX, cy = ib.pts[j].y + b->rectOrgY;
          AutoReal dx = ib.pts[j + 1].x + b->rectOrgX, dy = ib.pts[j + 1].y + b->rectOrgY;
          if (std::max(cx, dx) < lx || std::min(cx, dx) > hx || std::max(cy, dy) < ly ||
              std::min(cy, dy) > hy)
            continue;
          if (SegmentsMeet(ax, ay, bx, by, cx, cy, dx, dy, 1e-9L, 1e-7L)) return true;
        }
      }
    }
  return false;
}

bool TestOverlaps(Gene* genes, int geneCount) {
  std::vector<std::pair<const EnvData*, int>> shapes;
  bool reject = false;
  AutoReal top = AutoRun.stripWidth + AutoRun.spacing + 0.001L;
  for (int g = 0; g < geneCount; ++g) {
    Rotated* r = genes[g].chosenRotated;
    if (!r) {
      AutoNestMessage("1 in TestOverlaps");
      reject = true;
      continue;
    }
    MoveRotatedTo(r, genes[g].originX, genes[g].originY);
    for (EnvData* s = r->firstGroupedData; s; s = s->next) {
      if (s->rectOrgY < -0.001L || s->rectOrgY + s->rectHeight > top || s->rectOrgX < -0.001L)
        reject = true;
      shapes.push_back({s, g});
    }
  }
  for (size_t i = 0; i < shapes.size() && !reject; ++i)
    for (size_t j = i + 1; j < shapes.size() && !reject; ++j)
      if (shapes[i].second != shapes[j].second && ShapesOverlap(shapes[i].first, shapes[j].first))
        reject = true;
  if (reject) {
    if (AutoRun.firstOverlapEvaluation == 2147483647)
      AutoRun.firstOverlapEvaluation = static_cast<int32_t>(AutoRun.evaluations);
    AutoRun.overlapCount += 1;
  }
  return reject;
}

namespace {

void DeleteVertex(EnvData* s, int i) {
  s->Pt.erase(s->Pt.begin() + i);
  s->envCount -= 1;
  s->Pt[s->envCount] = s->Pt[1];
  s->Pt[s->envCount].eFromPanel = s->Pt[1].eFromPanel;
}

// Cuts the spike at vertex a: the neighbour on the removing side moves to where the edge
// there meets the line of the edge beyond, and a goes.
bool removeSpike(EnvData* s, int a, bool outgoingSide) {
  int n = s->envCount;
  if (n <= 4) return false;
  int prev = PrevIndex(s, a);
  int next = NextIndex(s, a);
  if (outgoingSide) {
    // Edge a->next is the shorter one: next slides back onto the line prev->a.
    const EnvPoint& P = s->Pt[prev];
    const EnvPoint& A = s->Pt[a];
    int nn = NextIndex(s, next);
    const EnvPoint& N = s->Pt[next];
    const EnvPoint& NN = s->Pt[nn];
    AutoReal ex = A.x - P.x, ey = A.y - P.y;
    AutoReal fx = NN.x - N.x, fy = NN.y - N.y;
    AutoReal r = ex * fy - ey * fx;
    AutoReal v = std::fabs(r) < 1e-15L ? -1 : ((N.x - P.x) * fy - (N.y - P.y) * fx) / r;
    AutoReal len = std::sqrt(ex * ex + ey * ey);
    // Where the line beyond meets the long side inside it, the outline goes straight
    // there; otherwise the tip alone goes.
    if (v > 0 && v < 1 && (1 - v) * len > 0.001L) {
      s->Pt[next].x = P.x + v * ex;
      s->Pt[next].y = P.y + v * ey;
    }
  } else {
    int pp = PrevIndex(s, prev);
    const EnvPoint& PP = s->Pt[pp];
    const EnvPoint& P = s->Pt[prev];
    const EnvPoint& A = s->Pt[a];
    const EnvPoint& N = s->Pt[next];
    AutoReal ex = A.x - N.x, ey = A.y - N.y; // along the outgoing edge, backwards
    AutoReal fx = P.x - PP.x, fy = P.y - PP.y;
    AutoReal r = ex * fy - ey * fx;
    AutoReal v = std::fabs(r) < 1e-15L ? -1 : ((P.x - N.x) * fy - (P.y - N.y) * fx) / r;
    AutoReal len = std::sqrt(ex * ex + ey * ey);
    if (v > 0 && v < 1 && (1 - v) * len > 0.001L) {
      s->Pt[prev].x = N.x + v * ex;
      s->Pt[prev].y = N.y + v * ey;
    }
  }
  if (a == 1) {
    // Keep vertex 1 as the start; the closing vertex follows it.
    DeleteVertex(s, 1);
  } else {
    DeleteVertex(s, a);
  }
  CalcEdges(s);
  return true;
}

} // namespace

void RemoveAnySpikes(EnvData* s, AutoReal threshold) {
  int guard = 0;
  int i = 1;
  while (s->envCount > 4 && i < s->envCount && guard++ < 100000) {
    int n = PrevIndex(s, i);
    AutoReal b = WrapTurn(s->Pt[i].angle - s->Pt[n].angle);
    AutoReal c = std::fabs(b - Pi);
    bool removed = false;
    if (c < 0.1L) {
      AutoReal out = s->Pt[i].lDiff, in = s->Pt[n].lDiff;
      if (out <= in) {
        int nx = NextIndex(s, i);
        AutoReal u = std::fabs(WrapTurn(s->Pt[nx].angle - s->Pt[i].angle + Pi) - Pi);
        if (in < 1e-6L)
          AutoNestMessage("1 in RemoveAnySpikes", true);
        else if (u >= Pi / 10000 && u <= 3 * Pi / 4 && threshold > c * out)
          removed = removeSpike(s, i, true);
      } else {
        AutoReal t = std::fabs(WrapTurn(s->Pt[n].angle - s->Pt[PrevIndex(s, n)].angle + Pi) - Pi);
        if (out < 1e-6L)
          AutoNestMessage("2 in RemoveAnySpikes", true);
        else if (t >= Pi / 10000 && t <= 3 * Pi / 4 && threshold > c * in)
          removed = removeSpike(s, i, false);
      }
    }
    if (!removed) ++i;
  }
}
