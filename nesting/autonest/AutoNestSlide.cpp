#include "nesting/autonest/AutoNestSlide.h"
#include "nesting/autonest/AutoNestTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr AutoReal Pi = 3.14159265358979323846264338327950288L;

AutoReal Wrap(AutoReal t) {
  while (t < 0)
    t += 2 * Pi;
  while (t >= 2 * Pi)
    t -= 2 * Pi;
  return t;
}

AutoReal Cross(AutoReal ax, AutoReal ay, AutoReal bx, AutoReal by) {
  return ax * by - ay * bx;
}

struct Box {
  AutoReal x0, y0, x1, y1;
};

Box ShapeBox(const EnvData* s, AutoReal grow) {
  return {s->rectOrgX - grow, s->rectOrgY - grow, s->rectOrgX + s->rectWidth + grow,
          s->rectOrgY + s->rectHeight + grow};
}

bool BoxesMeet(const Box& a, const Box& b) {
  return !(a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0);
}

// True when the edge from e lies wholly beyond one side of the box [x0, x1] x [y0, y1] (in
// the edge's own frame).
bool EdgeMissesBox(const EnvPoint& e, AutoReal x0, AutoReal x1, AutoReal y0, AutoReal y1) {
  AutoReal ex1 = e.x + e.xDiff, ey1 = e.y + e.yDiff;
  return (e.x < x0 && ex1 < x0) || (e.x > x1 && ex1 > x1) || (e.y < y0 && ey1 < y0) ||
         (e.y > y1 && ey1 > y1);
}

// The angular range of the material at a point of a polygon's boundary: at a vertex the
// range from the leaving edge counter-clockwise to the arriving edge turned back, on an
// edge the half plane on its left.
struct Arc {
  AutoReal start;
  AutoReal span;
};

Arc VertexArc(const EnvData* s, int i) {
  int p = PrevIndex(s, i);
  AutoReal out = s->Pt[i].angle;
  AutoReal backIn = s->Pt[p].angle + Pi;
  return {Wrap(out), Wrap(backIn - out)};
}

Arc EdgeArc(const EnvData* s, int i) {
  return {Wrap(s->Pt[i].angle), Pi};
}

// The material arc of the boundary point of a contact on one of its records.
Arc ContactArc(const EnvData* s, int edge, AutoReal lambda, bool isEdge, int vertex) {
  if (!isEdge) return VertexArc(s, vertex);
  AutoReal len = s->Pt[edge].lDiff;
  AutoReal along = lambda * len;
  if (along < 1e-7L) return VertexArc(s, edge);
  if (along > len - 1e-7L) return VertexArc(s, NextIndex(s, edge));
  return EdgeArc(s, edge);
}

bool InsideArc(AutoReal theta, const Arc& a, AutoReal eps) {
  AutoReal d = Wrap(theta - a.start);
  return d > eps && d < a.span - eps;
}

// Angle from theta to where the open arc begins, turning counter-clockwise (cw: clockwise);
// 0 when the arc lies right there on that side.
AutoReal CcwDistance(AutoReal theta, const Arc& a, AutoReal eps) {
  AutoReal d = Wrap(theta - a.start);
  if (d < eps || d > 2 * Pi - eps) return 0;
  if (d < a.span - eps) return 0;
  return Wrap(a.start - theta);
}

AutoReal CwDistance(AutoReal theta, const Arc& a, AutoReal eps) {
  AutoReal end = a.start + a.span;
  AutoReal d = Wrap(end - theta);
  if (d < eps || d > 2 * Pi - eps) return 0;
  if (Wrap(theta - a.start) < a.span - eps && Wrap(theta - a.start) > eps) return 0;
  return Wrap(theta - end);
}

// A move along theta takes the moving material (arc m) into the fixed material (arc f)
// when theta lies in f, or in m turned back, or between the two within half a turn.
bool Blocked(AutoReal theta, const Arc& f, const Arc& m) {
  // Edges of the strip and of the shapes lean by far less than this; a move that close to
  // an edge's direction slides along it.
  constexpr AutoReal eps = 1e-6L;
  Arc back{Wrap(m.start + Pi), m.span};
  if (InsideArc(theta, f, eps) || InsideArc(theta, back, eps)) return true;
  AutoReal fc = CcwDistance(theta, f, eps), fw = CwDistance(theta, f, eps);
  AutoReal bc = CcwDistance(theta, back, eps), bw = CwDistance(theta, back, eps);
  return fc + bw < Pi - eps || bc + fw < Pi - eps;
}

void AddContact(std::vector<AutoContact>& out, AutoReal mu, AutoReal lambda, int iNode, int iLine,
                EnvData* edge, EnvData* vertex) {
  AutoContact c;
  c.mu = mu;
  c.lambda = lambda;
  c.iNode = iNode;
  c.iLine = iLine;
  c.edgeData = edge;
  c.vertexData = vertex;
  out.push_back(c);
}

// Vertices of `vs` lying on edges of `es` (absolute positions), within tol.
void TouchingOneWay(EnvData* vs, EnvData* es, AutoReal tol, std::vector<AutoContact>& out) {
  Box eb = ShapeBox(es, tol);
  // The free space has far more edges than a panel: keep, in order, only the edges whose
  // box reaches the extent of the vertices tested, so each vertex scans a short list.
  AutoReal lox = 0, hix = -1, loy = 0, hiy = -1;
  thread_local std::vector<int> inBox, candidates;
  inBox.clear();
  // Asked in the vertices' own frame with a margin beyond rounding; the test below decides.
  AutoReal vpad =
      1e-9L + 1e-15L * (std::fabs(eb.x0) + std::fabs(eb.x1) + std::fabs(eb.y0) + std::fabs(eb.y1) +
                        std::fabs(vs->rectOrgX) + std::fabs(vs->rectOrgY));
  bool listed =
      EnvVerticesNear(vs, eb.x0 - vs->rectOrgX - vpad, eb.x1 - vs->rectOrgX + vpad,
                      eb.y0 - vs->rectOrgY - vpad, eb.y1 - vs->rectOrgY + vpad, candidates);
  for (int k = 0; k < NearCount(listed, candidates, vs); ++k) {
    int i = NearAt(listed, candidates, k);
    AutoReal vx = vs->AbsX(i), vy = vs->AbsY(i);
    if (vx < eb.x0 || vx > eb.x1 || vy < eb.y0 || vy > eb.y1) continue;
    inBox.push_back(i);
    if (hix < lox) {
      lox = hix = vx;
      loy = hiy = vy;
    } else {
      lox = std::min(lox, vx), hix = std::max(hix, vx);
      loy = std::min(loy, vy), hiy = std::max(hiy, vy);
    }
  }
  if (hix < lox) return;
  thread_local std::vector<int> near;
  near.clear();
  // Compared in the edges' own frame, with a margin beyond rounding: the test below decides.
  AutoReal pad = tol + 1e-9L;
  AutoReal rx0 = lox - es->rectOrgX - pad, rx1 = hix - es->rectOrgX + pad;
  AutoReal ry0 = loy - es->rectOrgY - pad, ry1 = hiy - es->rectOrgY + pad;
  listed = EnvEdgesNear(es, rx0, rx1, ry0, ry1, candidates);
  for (int k = 0; k < NearCount(listed, candidates, es); ++k) {
    int j = NearAt(listed, candidates, k);
    if (EdgeMissesBox(es->Pt[j], rx0, rx1, ry0, ry1)) continue;
    near.push_back(j);
  }
  if (near.empty()) return;
  for (int i : inBox) {
    AutoReal vx = vs->AbsX(i), vy = vs->AbsY(i);
    for (int j : near) {
      const EnvPoint& p = es->Pt[j];
      AutoReal px = p.x + es->rectOrgX, py = p.y + es->rectOrgY;
      AutoReal qx = px + p.xDiff, qy = py + p.yDiff;
      if (vx < std::min(px, qx) - tol || vx > std::max(px, qx) + tol ||
          vy < std::min(py, qy) - tol || vy > std::max(py, qy) + tol)
        continue;
      AutoReal l2 = p.lDiff * p.lDiff;
      if (l2 <= 0) continue;
      AutoReal t = ((vx - px) * p.xDiff + (vy - py) * p.yDiff) / l2;
      if (t < -tol / p.lDiff || t > 1 + tol / p.lDiff) continue;
      t = std::clamp<AutoReal>(t, 0, 1);
      AutoReal dx = px + t * p.xDiff - vx, dy = py + t * p.yDiff - vy;
      if (dx * dx + dy * dy > tol * tol) continue;
      AddContact(out, 0, t, j, i, es, vs);
    }
  }
}

// Inside a pocket the variant starts out touching the boundary, and during a corner start
// it may still overlap it: a contact counts only when the vertex meets the edge from the
// edge's free side. Vertex on edge: the vertex's two edges stay on that side of the edge's
// line. Vertex on vertex: each vertex's arriving edge and the other's leaving edge turn
// away from each other. Both records keep their material on the left.
bool CavityContactKept(const EnvData* vs, int v, const EnvData* es, int e, AutoReal lambda) {
  const EnvPoint& edge = es->Pt[e];
  if (lambda * edge.lDiff > edge.lDiff - 1e-6L) {
    e = NextIndex(es, e);
    lambda = 0;
  }
  const EnvPoint& in = vs->Pt[PrevIndex(vs, v)];
  const EnvPoint& out = vs->Pt[v];
  if (lambda < 1e-6L) {
    const EnvPoint& pin = es->Pt[PrevIndex(es, e)];
    const EnvPoint& pout = es->Pt[e];
    return Cross(in.xDiff, in.yDiff, pout.xDiff, pout.yDiff) <= 1e-7L &&
           Cross(pin.xDiff, pin.yDiff, out.xDiff, out.yDiff) <= 1e-7L;
  }
  if (lambda < 0.999L) {
    const EnvPoint& ed = es->Pt[e];
    return Cross(ed.xDiff, ed.yDiff, in.xDiff, in.yDiff) >= -1e-7L &&
           Cross(ed.xDiff, ed.yDiff, out.xDiff, out.yDiff) <= 1e-7L;
  }
  return true;
}

} // namespace

void CompactState::ResetRing() {
  for (AutoReal& r : ring)
    r = 1;
  ringPos = 0;
  ringSum = 50;
}

void CompactState::RecordMove(AutoReal length) {
  ringSum += length - ring[ringPos];
  ring[ringPos] = length;
  ringPos = (ringPos + 1) % 50;
}

FixedSide OuterFixedSide(Rotated* freeSpace) {
  FixedSide f;
  if (!freeSpace) return f;
  for (EnvData* s = freeSpace->firstGroupedData; s; s = s->next)
    if (s == freeSpace->firstGroupedData || !s->isFreeSpace) f.shapes.push_back(s);
  return f;
}

FixedSide WholeFixedSide(Rotated* freeSpace) {
  FixedSide f;
  if (!freeSpace) return f;
  for (EnvData* s = freeSpace->firstGroupedData; s; s = s->next)
    f.shapes.push_back(s);
  return f;
}

void validate(EnvData* s, AutoReal dx, AutoReal dy, bool fixedSide) {
  // An edge can be hit when the other side approaches it from its free (right) side.
  for (int i = 1; i <= s->envCount; ++i)
    s->Pt[i].nodeValid = 0;
  for (int i = 1; i < s->envCount; ++i) {
    AutoReal c = Cross(s->Pt[i].xDiff, s->Pt[i].yDiff, dx, dy);
    bool valid = fixedSide ? c > 0 : c < 0;
    s->Pt[i].edgeValid = valid ? 1 : 0;
    if (valid) {
      s->Pt[i].nodeValid = 1;
      s->Pt[NextIndex(s, i)].nodeValid = 1;
    }
  }
  for (int i = 1; i < s->envCount; ++i)
    if (!s->Pt[i].convex) s->Pt[i].nodeValid = 0;
}

AutoReal ContactDistance(const FixedSide& fixed, Rotated* variant, AutoReal ux, AutoReal uy,
                         AutoReal limit, bool cavityRules) {
  AutoReal best = limit;
  for (EnvData* m = variant->firstGroupedData; m; m = m->next) {
    Box mb = ShapeBox(m, 1e-5L);
    Box swept{std::min(mb.x0, mb.x0 + ux * limit), std::min(mb.y0, mb.y0 + uy * limit),
              std::max(mb.x1, mb.x1 + ux * limit), std::max(mb.y1, mb.y1 + uy * limit)};
    for (EnvData* f : fixed.shapes) {
      if (!BoxesMeet(swept, ShapeBox(f, 1e-5L))) continue;
      // One pass over the fixed outline, in its own frame: the edges that may stop a moving
      // vertex, and the fixed vertices that may meet a moving edge (convex, inside the swept
      // box; the same for every moving edge). The box is padded well beyond rounding, so
      // comparing in either frame keeps the same candidates.
      AutoReal rx0 = swept.x0 - f->rectOrgX, rx1 = swept.x1 - f->rectOrgX;
      AutoReal ry0 = swept.y0 - f->rectOrgY, ry1 = swept.y1 - f->rectOrgY;
      thread_local std::vector<int> near, candidates;
      near.clear();
      bool listed = EnvVerticesNear(f, rx0, rx1, ry0, ry1, candidates);
      for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
        int j = NearAt(listed, candidates, k);
        const EnvPoint& e = f->Pt[j];
        bool xIn = e.x >= rx0 && e.x <= rx1, yIn = e.y >= ry0 && e.y <= ry1;
        if (xIn && yIn && e.convex) near.push_back(j);
      }
      listed = EnvEdgesNear(f, rx0, rx1, ry0, ry1, candidates);
      for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
        int j = NearAt(listed, candidates, k);
        const EnvPoint& e = f->Pt[j];
        if (EdgeMissesBox(e, rx0, rx1, ry0, ry1)) continue;
        // Vertices of the moving shape against the fixed edges they approach.
        AutoReal o = Cross(ux, uy, e.xDiff, e.yDiff);
        if (o >= -1e-7L * e.lDiff) continue; // parallel, or moving away from it
        AutoReal px = e.x + f->rectOrgX, py = e.y + f->rectOrgY;
        for (int i = 1; i < m->envCount; ++i) {
          if (!m->Pt[i].convex) continue;
          AutoReal vx = m->Pt[i].x + m->rectOrgX, vy = m->Pt[i].y + m->rectOrgY;
          AutoReal gx = px - vx, gy = py - vy;
          AutoReal w = Cross(gx, gy, e.xDiff, e.yDiff) / o;
          if (w <= 1e-7L || w >= best) continue;
          AutoReal lam = Cross(gx, gy, ux, uy) / o;
          if (lam * e.lDiff < -1e-6L || lam * e.lDiff > e.lDiff + 1e-6L) continue;
          if (cavityRules && !CavityContactKept(m, i, f, j, lam)) continue;
          best = w;
        }
      }
      // Fixed vertices against the moving edges, moving the other way.
      if (near.empty()) continue;
      for (int j = 1; j < m->envCount; ++j) {
        const EnvPoint& e = m->Pt[j];
        AutoReal px = e.x + m->rectOrgX, py = e.y + m->rectOrgY;
        AutoReal o = Cross(-ux, -uy, e.xDiff, e.yDiff);
        if (o >= -1e-7L * e.lDiff) continue;
        for (int i : near) {
          AutoReal vx = f->Pt[i].x + f->rectOrgX, vy = f->Pt[i].y + f->rectOrgY;
          AutoReal gx = px - vx, gy = py - vy;
          AutoReal w = Cross(gx, gy, e.xDiff, e.yDiff) / o;
          if (w <= 1e-7L || w >= best) continue;
          AutoReal lam = Cross(gx, gy, -ux, -uy) / o;
          if (lam * e.lDiff < -1e-6L || lam * e.lDiff > e.lDiff + 1e-6L) continue;
          if (cavityRules && !CavityContactKept(f, i, m, j, lam)) continue;
          best = w;
        }
      }
    }
  }
  return best;
}

void FindTouching(const FixedSide& fixed, Rotated* variant, std::vector<AutoContact>& out,
                  AutoReal tol) {
  out.clear();
  for (EnvData* m = variant->firstGroupedData; m; m = m->next) {
    Box mb = ShapeBox(m, tol);
    for (EnvData* f : fixed.shapes) {
      if (!BoxesMeet(mb, ShapeBox(f, tol))) continue;
      TouchingOneWay(m, f, tol, out); // moving vertex on a fixed edge
      TouchingOneWay(f, m, tol, out); // fixed vertex on a moving edge
    }
  }
}

bool DirectionFeasible(const std::vector<AutoContact>& touching, Rotated* variant, AutoReal ux,
                       AutoReal uy) {
  AutoReal theta = std::atan2(uy, ux);
  for (const AutoContact& c : touching) {
    bool edgeOnFixed = c.edgeData->owner != variant;
    Arc edgeArc = ContactArc(c.edgeData, c.iNode, c.lambda, true, 0);
    Arc vertexArc = ContactArc(c.vertexData, 0, 0, false, c.iLine);
    const Arc& f = edgeOnFixed ? edgeArc : vertexArc;
    const Arc& m = edgeOnFixed ? vertexArc : edgeArc;
    if (Blocked(theta, f, m)) return false;
  }
  return true;
}

void autoShift(Rotated* variant, CompactState& state, AutoReal dx, AutoReal dy) {
  ShiftBy(variant, dx, dy);
  state.RecordMove(std::fabs(dx) + std::fabs(dy));
}

void AutoStart(Rotated* freeSpace, Rotated* variant, CompactState& state) {
  EnvData* outer = freeSpace->firstGroupedData;
  AutoReal farX = outer->AbsX(1);
  AutoReal bottom = outer->AbsY(1);
  MoveRotatedTo(variant, farX - 5 - variant->globalrectWidth, bottom);
  state = CompactState{};
  state.ResetRing();
  state.lineSide = outer;
  state.otherSide = variant->lowestData;
  state.rememberiNode = 1;
  state.iLine = variant->lowestData ? variant->lowestData->envCount : 0;
  // Until the lowest shape's closing vertex would reach the start of the lower edge.
  EnvData* low = variant->lowestData;
  state.compactDirLength =
      (low ? low->AbsX(low->envCount) : variant->globalOriginX) - outer->AbsX(2);
  if (state.compactDirLength < 0) {
    AutoNestMessage("-ve compactDirLength, AutoStart", true);
    state.compactDirLength = 0;
  }
  state.remaining = state.compactDirLength;
  state.dirX = -state.compactDirLength;
  state.dirY = 0;
  for (int i = 1; i <= outer->envCount; ++i)
    outer->Pt[i].cavityMark = i < outer->envCount - 2;
  for (EnvData* s = outer->next; s; s = s->next)
    for (int i = 1; i <= s->envCount; ++i)
      s->Pt[i].cavityMark = 0;
}

namespace {

constexpr int maxInterCount = 998;

void AppendContact(std::vector<AutoContact>& inter, AutoReal mu, AutoReal lambda, int iNode,
                   int iLine, EnvData* edge, EnvData* vertex) {
  if (static_cast<int>(inter.size()) >= maxInterCount) {
    while (!inter.empty() && inter.back().mu > mu + 0.1L)
      inter.pop_back();
    if (static_cast<int>(inter.size()) >= maxInterCount) {
      AutoNestMessage("interArray.interCount < maxInterCount");
      inter.pop_back();
    }
  }
  AddContact(inter, mu, lambda, iNode, iLine, edge, vertex);
}

// Whether edge i of a shape faces a move along (dx, dy): a fixed edge when the move runs
// into its material side, a moving edge when it leads the move.
bool FacesMove(const EnvData* s, int i, AutoReal dx, AutoReal dy, bool fixedSide) {
  AutoReal c = Cross(s->Pt[i].xDiff, s->Pt[i].yDiff, dx, dy);
  return fixedSide ? c > 0 : c < 0;
}

// A vertex that can touch first: convex, at an end of an edge facing the move.
bool VertexCanTouch(const EnvData* s, int i, AutoReal dx, AutoReal dy, bool fixedSide) {
  return s->Pt[i].convex &&
         (FacesMove(s, i, dx, dy, fixedSide) || FacesMove(s, PrevIndex(s, i), dx, dy, fixedSide));
}

// Vertex i of vs moving by (dx, dy) per length L relative to edge j of es: appends the
// contact when it happens within the remaining distance, which it shortens.
void TryContact(EnvData* vs, int i, EnvData* es, int j, AutoReal dx, AutoReal dy, AutoReal L,
                bool cavityRules, AutoReal& remaining, std::vector<AutoContact>& inter) {
  const EnvPoint& e = es->Pt[j];
  AutoReal o = dx * e.yDiff - e.xDiff * dy;
  // Parallel within 1e-7 of a radian: sliding along it, never a contact.
  if (std::fabs(o) <= 1e-7L * L * e.lDiff) return;
  AutoReal u = vs->AbsX(i) - es->AbsX(j), v = vs->AbsY(i) - es->AbsY(j);
  AutoReal w = (v * e.xDiff - u * e.yDiff) / o * L;
  if (!(w > 1e-7L && w <= remaining + 1e-4L)) return;
  AutoReal lambda = (v * dx - u * dy) / o;
  AutoReal along = lambda * e.lDiff;
  if (along < -1e-6L || along > e.lDiff + 1e-6L) return;
  if (cavityRules && !CavityContactKept(vs, i, es, j, lambda)) return;
  int node = j;
  if (along > e.lDiff - 1e-6L) { // at the edge's very end: the next vertex
    node = NextIndex(es, j);
    lambda = 0;
  }
  if (w < remaining) remaining = w;
  if (vs->Pt[i].eFromPanel == -1) AutoNestMessage("eFromPanel = -1");
  AppendContact(inter, w, lambda, node, i, es, vs);
  // Vertex on vertex: either vertex's edge may be the one to follow.
  if (lambda < 1e-6L) AppendContact(inter, w, 0, i, node, vs, es);
}

struct SweptBox {
  AutoReal x0, y0, x1, y1;
};

// The variant's box grown by 1e-5 and extended by the move (mx, my).
SweptBox SweepOf(const Rotated* variant, AutoReal mx, AutoReal my) {
  SweptBox b{variant->globalOriginX - 1e-5L, variant->globalOriginY - 1e-5L,
             variant->globalOriginX + variant->globalrectWidth + 1e-5L,
             variant->globalOriginY + variant->globalrectHeight + 1e-5L};
  if (mx < 0)
    b.x0 += mx;
  else
    b.x1 += mx;
  if (my < 0)
    b.y0 += my;
  else
    b.y1 += my;
  return b;
}

// The edge and vertex marks a trace stop shows: the edges a move along (dx, dy) can hit and
// the vertices that can touch first, the fixed ones within the swept box.
void MarkForTrace(const FixedSide& fixed, Rotated* variant, AutoReal dx, AutoReal dy,
                  const SweptBox& b) {
  for (EnvData* m = variant->firstGroupedData; m; m = m->next)
    validate(m, dx, dy, false);
  for (EnvData* f : fixed.shapes) {
    validate(f, dx, dy, true);
    AutoReal x0 = b.x0 - f->rectOrgX, x1 = b.x1 - f->rectOrgX;
    AutoReal y0 = b.y0 - f->rectOrgY, y1 = b.y1 - f->rectOrgY;
    for (int i = 1; i < f->envCount; ++i) {
      EnvPoint& p = f->Pt[i];
      if (p.edgeValid && EdgeMissesBox(p, x0, x1, y0, y1)) p.edgeValid = 0;
      if (p.nodeValid && !(p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1)) p.nodeValid = 0;
    }
  }
}

// Every contact a move of the variant along (dx, dy) (length L) meets within `remaining`:
// first the followed side's edges against the other side's vertices, then the other way.
void SearchContacts(const FixedSide& fixed, Rotated* variant, const CompactState& st, AutoReal dx,
                    AutoReal dy, AutoReal L, AutoReal& remaining, std::vector<AutoContact>& inter) {
  SweptBox b = SweepOf(variant, dx * remaining / L, dy * remaining / L);
  if (AutoTraceOn()) MarkForTrace(fixed, variant, dx, dy, b);
  bool lineOnVariant = st.lineSide && st.lineSide->owner == variant;
  thread_local std::vector<int> edges, vertices, candidates, moving;
  for (int pass = 0; pass < 2; ++pass) {
    bool fixedEdges = (pass == 0) != lineOnVariant;
    for (EnvData* m = variant->firstGroupedData; m; m = m->next) {
      moving.clear();
      for (int i = 1; i < m->envCount; ++i)
        if (fixedEdges ? VertexCanTouch(m, i, dx, dy, false) : FacesMove(m, i, dx, dy, false))
          moving.push_back(i);
      if (moving.empty()) continue;
      for (EnvData* f : fixed.shapes) {
        if (f->rectOrgX > b.x1 || f->rectOrgX + f->rectWidth < b.x0 || f->rectOrgY > b.y1 ||
            f->rectOrgY + f->rectHeight < b.y0)
          continue;
        AutoReal x0 = b.x0 - f->rectOrgX, x1 = b.x1 - f->rectOrgX;
        AutoReal y0 = b.y0 - f->rectOrgY, y1 = b.y1 - f->rectOrgY;
        if (fixedEdges) {
          edges.clear();
          bool listed = EnvEdgesNear(f, x0, x1, y0, y1, candidates);
          for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
            int j = NearAt(listed, candidates, k);
            if (FacesMove(f, j, dx, dy, true) && !EdgeMissesBox(f->Pt[j], x0, x1, y0, y1))
              edges.push_back(j);
          }
          for (int j : edges)
            for (int i : moving)
              TryContact(m, i, f, j, dx, dy, L, st.inCavity, remaining, inter);
        } else {
          vertices.clear();
          bool listed = EnvVerticesNear(f, x0, x1, y0, y1, candidates);
          for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
            int i = NearAt(listed, candidates, k);
            const EnvPoint& p = f->Pt[i];
            if (p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1 && VertexCanTouch(f, i, dx, dy, true))
              vertices.push_back(i);
          }
          for (int j : moving)
            for (int i : vertices)
              TryContact(f, i, m, j, -dx, -dy, L, st.inCavity, remaining, inter);
        }
      }
    }
  }
}

bool ValidIndex(const EnvData* s, int i) {
  return s && i >= 1 && i <= s->envCount && s->envCount > 1;
}

// The edge of a contact as the variant's move along it: a fixed edge as it runs, a
// moving one turned round.
void MoveAlong(const AutoContact& c, const Rotated* variant, AutoReal& ex, AutoReal& ey) {
  const EnvPoint& p = c.edgeData->Pt[c.iNode];
  bool moving = c.edgeData->owner == variant;
  ex = moving ? -p.xDiff : p.xDiff;
  ey = moving ? -p.yDiff : p.yDiff;
}

// How far the edge (ex, ey) turns from the move (dx, dy): 0 straight on, rising to 2 turning
// right round to straight back, falling to -2 turning left round to it.
AutoReal TurnOf(AutoReal ex, AutoReal ey, AutoReal len, AutoReal dx, AutoReal dy, AutoReal L) {
  AutoReal cosine = (ex * dx + ey * dy) / (len * L);
  AutoReal sine = (ex * dy - ey * dx) / (len * L);
  if (cosine >= 0) return sine;
  return (sine > 0 ? 2 : -2) - sine;
}

} // namespace

int StepContacts(const FixedSide& fixed, Rotated* variant, CompactState& state) {
  std::vector<AutoContact>& inter = state.inter;
  inter.clear();
  AutoReal L = state.compactDirLength;
  AutoReal dx = state.dirX, dy = state.dirY;
  AutoReal remaining = std::max<AutoReal>(state.remaining, 0);
  // The end of the current slide: the touching vertex reaches the followed edge's end.
  EnvData* line = state.lineSide;
  EnvData* other = state.otherSide;
  bool seeded = ValidIndex(line, state.rememberiNode) && ValidIndex(other, state.iLine);
  int endNode = 0, touchNode = 0;
  if (seeded) {
    endNode = NextIndex(line, state.rememberiNode);
    touchNode = state.iLine < other->envCount ? state.iLine : 1;
    // The end vertex on the touching vertex's edge, then the touching vertex on the edge
    // that follows the followed one (the first is not read back as touching).
    AppendContact(inter, remaining, 0, touchNode, endNode, other, line);
    AppendContact(inter, remaining, 0, endNode, touchNode, line, other);
  }
  size_t seeds = inter.size();
  SearchContacts(fixed, variant, state, dx, dy, L, remaining, inter);
  if (inter.size() > seeds && seeded) {
    // Going on along the followed edge, as far as the nearest contact.
    int from = state.rememberiNode < line->envCount ? state.rememberiNode : 1;
    const EnvPoint& e = line->Pt[from];
    AutoReal sign = line->owner == variant ? -1 : 1;
    AutoReal vx = other->AbsX(touchNode) + sign * dx * remaining / L;
    AutoReal vy = other->AbsY(touchNode) + sign * dy * remaining / L;
    AutoReal l2 = e.lDiff * e.lDiff;
    AutoReal lambda =
        l2 > 0 ? ((vx - line->AbsX(from)) * e.xDiff + (vy - line->AbsY(from)) * e.yDiff) / l2 : 0;
    AppendContact(inter, remaining, lambda, from, touchNode, line, other);
  } else if (inter.size() == seeds) {
    AutoTraceStop("didnt find any", {static_cast<double>(remaining)},
                  {variant, line ? line->owner : nullptr});
  }
  return static_cast<int>(seeds);
}

int ChooseContact(Rotated* variant, const CompactState& state) {
  const std::vector<AutoContact>& inter = state.inter;
  AutoReal L = state.compactDirLength;
  if (L < 1e-11L) {
    AutoNestMessage("1 in considerSinCos", true);
    return -1;
  }
  if (inter.empty()) {
    AutoNestMessage("error : maxI = 0", true);
    return -1;
  }
  AutoReal dx = state.dirX, dy = state.dirY;
  // The contacts at the nearest distance (within 1e-4, from the last one back): the one
  // whose edge turns the move furthest right is followed; one leading straight back is a
  // dead end, and the move stops where it is.
  AutoReal minMu = 1e8L;
  for (const AutoContact& c : inter)
    minMu = std::min(minMu, c.mu);
  int chosen = -1;
  AutoReal bestTurn = -1e9L;
  int first = static_cast<int>(inter.size());
  for (int k = first - 1; k >= 0 && inter[k].mu - minMu <= 1e-4L; --k) {
    first = k;
    const AutoContact& c = inter[k];
    AutoReal ex, ey;
    MoveAlong(c, variant, ex, ey);
    AutoReal len = c.edgeData->Pt[c.iNode].lDiff;
    if (len < 1e-11L) {
      AutoNestMessage("2 in considerSinCos but ok if multiple LeftData", true);
      continue;
    }
    AutoReal turn = TurnOf(ex, ey, len, dx, dy, L);
    if (std::fabs(turn) > 1.999999L) {
      AutoTraceStop("consider greens",
                    {static_cast<double>(inter.size()), static_cast<double>(turn)}, {variant});
      return -1;
    }
    if (turn > bestTurn || (turn == bestTurn && c.mu < inter[chosen].mu)) {
      bestTurn = turn;
      chosen = k;
    }
  }
  if (chosen < 0) {
    AutoNestMessage("error : maxI = 0", true);
    return -1;
  }
  // Of the contacts whose edges run the same way as the chosen one, the one with the most
  // edge left ahead.
  AutoReal cx, cy;
  MoveAlong(inter[chosen], variant, cx, cy);
  AutoReal clen = inter[chosen].edgeData->Pt[inter[chosen].iNode].lDiff;
  AutoReal ahead = (1 - inter[chosen].lambda) * clen;
  int pick = chosen;
  for (int k = static_cast<int>(inter.size()) - 1; k >= first; --k) {
    if (k == chosen) continue;
    const AutoContact& c = inter[k];
    AutoReal ex, ey;
    MoveAlong(c, variant, ex, ey);
    AutoReal len = c.edgeData->Pt[c.iNode].lDiff;
    if (len < 1e-11L) continue;
    if (std::fabs(Cross(cx, cy, ex, ey)) > 1e-7L * clen * len || cx * ex + cy * ey <= 0) continue;
    AutoReal left = (1 - c.lambda) * len;
    if (left > ahead) {
      ahead = left;
      pick = k;
    }
  }
  AutoTraceStop("consider greens",
                {static_cast<double>(inter.size()), static_cast<double>(bestTurn)}, {variant});
  return pick;
}

void ShiftToContact(Rotated* variant, CompactState& st, const AutoContact& c) {
  const EnvData* es = c.edgeData;
  const EnvPoint& e = es->Pt[c.iNode];
  AutoReal tx = es->AbsX(c.iNode) + c.lambda * e.xDiff;
  AutoReal ty = es->AbsY(c.iNode) + c.lambda * e.yDiff;
  AutoReal mx = tx - c.vertexData->AbsX(c.iLine), my = ty - c.vertexData->AbsY(c.iLine);
  if (es->owner == variant) { // the edge moves, not the vertex
    mx = -mx;
    my = -my;
  }
  autoShift(variant, st, mx, my);
}

void NoteContactsAtPosition(Rotated* variant, CompactState& state) {
  const EnvData* line = state.lineSide;
  const EnvData* other = state.otherSide;
  state.followedSource = 0;
  if (line && line->owner != variant)
    state.followedSource = line->Pt[state.rememberiNode].eFromPanel;
  else if (other)
    state.followedSource = other->Pt[state.iLine].eFromPanel;
  state.atPosition.clear();
  const std::vector<AutoContact>& inter = state.inter;
  if (inter.empty()) return;
  AutoReal lastMu = inter.back().mu;
  for (size_t k = inter.size() - 1; k >= 1 && std::fabs(inter[k].mu - lastMu) <= 1e-5L; --k)
    state.atPosition.push_back(inter[k]);
}

void FollowContact(Rotated* variant, CompactState& state, int chosen) {
  const AutoContact c = state.inter[chosen];
  AutoReal ex, ey;
  MoveAlong(c, variant, ex, ey);
  AutoReal len = c.edgeData->Pt[c.iNode].lDiff;
  state.dirX = ex;
  state.dirY = ey;
  state.compactDirLength = len;
  state.remaining = (1 - c.lambda) * len;
  state.rememberiNode = c.iNode;
  state.iLine = c.iLine;
  state.lineSide = c.edgeData;
  state.otherSide = c.vertexData;
  NoteContactsAtPosition(variant, state);
}

bool NextAutoCompact(const FixedSide& fixed, Rotated* variant, CompactState& state) {
  if (!variant) {
    AutoNestMessage("NextAutoCompact10");
    return true;
  }
  if (state.compactDirLength < 1e-11L) {
    AutoNestMessage("1 in considerSinCos", true);
    return true;
  }
  StepContacts(fixed, variant, state);
  int chosen = ChooseContact(variant, state);
  if (chosen < 0) return true;
  EnvData* line = state.lineSide;
  int followed = state.rememberiNode;
  ShiftToContact(variant, state, state.inter[chosen]);
  if (ValidIndex(line, followed)) line->Pt[followed].cavityMark = 0;
  FollowContact(variant, state, chosen);
  return false;
}
