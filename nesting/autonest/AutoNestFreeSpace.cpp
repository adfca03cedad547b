/*
 * Keeps the free space of the strip as an outer polygon, open far to the right, followed in the
 * same list by cavities and obstacles. Placing a shape means finding where it touches the outer
 * polygon and joining both outlines between the outermost contacts; what is cut off behind becomes
 * a closed cavity. The vertex order is shared knowledge: the polygon starts at the far lower
 * corner, runs along the profile and ends at the far upper corner before its closing point. Each
 * merge replaces the polygon by a new one, so pointers to the old one are no longer valid
 * afterwards.
 */
#include "nesting/autonest/AutoNestFreeSpace.h"

#include "core/Messages.h"
#include "nesting/autonest/AutoNestTrace.h"

#include <algorithm>
#include <cmath>

namespace {

struct MergeContact {
  AutoReal lPos = 0; // along the outer polygon: edge index + lambda
  AutoReal sPos = 0; // along the shape: edge index + lambda
  AutoReal x = 0, y = 0;
  intptr_t sourceL = 0; // source of the outer polygon's edge there
  intptr_t sourceS = 0; // source of the shape's edge there
};

// Finds touching points both ways, shape vertices on outer edges and outer vertices on shape
// edges, and returns them sorted along the outer polygon. The first and last entries are then the
// outermost contacts, which AutoFinishLeft depends on.
void Collect(const EnvData* L, const EnvData* S, AutoReal tol, std::vector<MergeContact>& out) {
  // Shape vertices on outer edges.
  for (int i = 1; i < S->envCount; ++i) {
    AutoReal vx = S->AbsX(i), vy = S->AbsY(i);
    for (int j = 1; j < L->envCount; ++j) {
      const EnvPoint& p = L->Pt[j];
      AutoReal px = p.x + L->rectOrgX, py = p.y + L->rectOrgY;
      if (p.lDiff <= 0) continue;
      if (vx < std::min(px, px + p.xDiff) - tol || vx > std::max(px, px + p.xDiff) + tol ||
          vy < std::min(py, py + p.yDiff) - tol || vy > std::max(py, py + p.yDiff) + tol)
        continue;
      // Projects the vertex onto the edge as a fraction of its length; after clamping, the
      // distance is measured to the nearest point of the edge itself, not of its endless line.
      AutoReal t = ((vx - px) * p.xDiff + (vy - py) * p.yDiff) / (p.lDiff * p.lDiff);
      t = std::clamp<AutoReal>(t, 0, 1);
      AutoReal dx = px + t * p.xDiff - vx, dy = py + t * p.yDiff - vy;
      if (dx * dx + dy * dy > tol * tol) continue;
      MergeContact c;
      // The fraction stays below 1 so that the whole part still names the edge. On edge 3 the
      // middle gives 3.5 and the end gives 3.999999999, not 4.
      c.lPos = j + std::min<AutoReal>(t, 0.999999999L);
      c.sPos = i;
      c.x = vx;
      c.y = vy;
      c.sourceL = p.eFromPanel;
      c.sourceS = S->Pt[i].eFromPanel;
      out.push_back(c);
    }
  }
  // Outer vertices on shape edges.
  for (int j = 1; j < L->envCount; ++j) {
    AutoReal vx = L->AbsX(j), vy = L->AbsY(j);
    if (vx < S->rectOrgX - tol || vx > S->rectOrgX + S->rectWidth + tol || vy < S->rectOrgY - tol ||
        vy > S->rectOrgY + S->rectHeight + tol)
      continue;
    for (int i = 1; i < S->envCount; ++i) {
      const EnvPoint& p = S->Pt[i];
      if (p.lDiff <= 0) continue;
      AutoReal px = p.x + S->rectOrgX, py = p.y + S->rectOrgY;
      AutoReal t = ((vx - px) * p.xDiff + (vy - py) * p.yDiff) / (p.lDiff * p.lDiff);
      t = std::clamp<AutoReal>(t, 0, 1);
      AutoReal dx = px + t * p.xDiff - vx, dy = py + t * p.yDiff - vy;
      if (dx * dx + dy * dy > tol * tol) continue;
      MergeContact c;
      c.lPos = j;
      c.sPos = i + std::min<AutoReal>(t, 0.999999999L);
      c.x = vx;
      c.y = vy;
      c.sourceL = L->Pt[j].eFromPanel;
      c.sourceS = p.eFromPanel;
      out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end(),
            [](const MergeContact& a, const MergeContact& b) { return a.lPos < b.lPos; });
  std::vector<MergeContact> kept;
  for (const MergeContact& c : out) {
    // Two corners that meet are found by both searches and on neighbouring edges too. After
    // sorting such doubles stand together, and comparing with the last one kept removes them.
    if (!kept.empty() && std::hypot(static_cast<double>(c.x - kept.back().x),
                                    static_cast<double>(c.y - kept.back().y)) < 0.01)
      continue;
    kept.push_back(c);
  }
  out.swap(kept);
}

// Points and ids run in parallel: an id names the source of the edge that leaves its point, which
// is why the id chosen at a contact depends on which outline is followed from there.
struct Builder {
  std::vector<Point2D> pts;
  std::vector<intptr_t> ids;
  void Add(AutoReal x, AutoReal y, intptr_t id) {
    pts.push_back({static_cast<double>(x), static_cast<double>(y)});
    ids.push_back(id);
  }
};

// The outer polygon's vertices strictly after position a up to position b (a < b).
void AddOuterRun(const EnvData* L, AutoReal a, AutoReal b, Builder& out) {
  // Position b itself is left out, because the caller adds the contact point there. From 2.5 to 5
  // this gives vertices 3 and 4.
  for (int j = static_cast<int>(std::floor(a)) + 1; j < L->envCount && j < b - 1e-12L; ++j)
    out.Add(L->AbsX(j), L->AbsY(j), L->Pt[j].eFromPanel);
}

// The shape's vertices after position a up to position b going round in its own order; a
// full turn when a == b.
void AddShapeRun(const EnvData* S, AutoReal a, AutoReal b, bool fullTurn, Builder& out) {
  int n = S->envCount - 1; // distinct vertices 1..n
  int start = static_cast<int>(std::floor(a)) + 1;
  for (int k = 0; k < n; ++k) {
    // Goes round cyclically over the n distinct vertices, and distances are made positive by
    // adding n. With n = 4, a = 3.5 and b = 1.5 the way is 2 long: vertex 4 at 0.5 and vertex 1 at
    // 1.5 are added, and vertex 2 at 2.5 ends the run.
    int j = (start - 1 + k) % n + 1;
    AutoReal pos = j;
    // Distance travelled from a to this vertex, and to b.
    AutoReal da = pos - a;
    if (da <= 1e-12L) da += n;
    AutoReal db = b - a;
    if (db <= 1e-12L) db += n;
    if (fullTurn) db = n;
    if (da > db + 1e-12L) break;
    if (!fullTurn && std::fabs(da - db) < 1e-12L) break;
    out.Add(S->AbsX(j), S->AbsY(j), S->Pt[j].eFromPanel);
  }
}

// Moves both far corners to four times reach beyond the rightmost profile point, so room on the
// right remains however far the profile has grown. With reach 1000 and a profile up to 700 they
// stand at 4700. The closing point has to follow the first.
void FixFarSide(std::vector<Point2D>& p, AutoReal reach) {
  size_t n = p.size();
  if (n < 5) return;
  double l = -1e30;
  for (size_t i = 1; i + 2 < n; ++i)
    l = std::max(l, p[i].x);
  double far = static_cast<double>(4 * reach) + l;
  p[0].x = far;
  p[n - 2].x = far;
  p[n - 1] = p[0];
}

} // namespace

// Expects a closed outline whose last point repeats the first, and one id for every point. The
// caller owns the result.
EnvData* NewFreeSpacePolygon(const std::vector<Point2D>& points, const std::vector<intptr_t>& ids) {
  int n = static_cast<int>(points.size());
  EnvData* e = NewAutoEnvData(n + 60, 0);
  e->isFreeSpace = 1;
  e->envCount = n;
  for (int i = 1; i <= n; ++i) {
    e->Pt[i].x = points[i - 1].x;
    e->Pt[i].y = points[i - 1].y;
    e->Pt[i].eFromPanel = ids[i - 1];
  }
  e->rectOrgX = e->rectOrgY = 0;
  NormaliseEnv(e);
  // A far-off reference point: free space is not to be found inside another shape by means of it.
  e->ix = e->iy = -1e7L;
  return e;
}

// The outline begins at the far lower corner, goes left along the lower edge, up the start side
// and back along the upper edge. Other code finds the strip's edges by this order. Modes 1 and 2
// set the lower or the upper start corner back by the start step.
Rotated* NewFreeSpace(AutoReal reach) {
  double R3 = static_cast<double>(3 * reach);
  double top = static_cast<double>(AutoRun.stripWidth + AutoRun.spacing);
  double d = static_cast<double>(AutoRun.startStep),
         h = static_cast<double>(AutoRun.startStepHeight);
  std::vector<Point2D> p;
  int mode = AutoRun.fabricStartMode;
  if (mode != 1 && mode != 2) mode = 0;
  // A step nearly as high as the strip leaves no straight part of the start side, so the plain
  // start is used.
  if (h >= static_cast<double>(AutoRun.stripWidth) - 0.1) mode = 0;
  if (mode == 0)
    p = {{R3, 0}, {1e-5, 0}, {0, top}, {R3, top}, {R3, 0}};
  else if (mode == 1)
    p = {{R3, 0}, {d + 2e-5, 0}, {1e-5, h}, {0, top}, {R3, top}, {R3, 0}};
  else
    p = {{R3, 0}, {0, 0}, {1e-5, h}, {d + 2e-5, top}, {R3, top}, {R3, 0}};
  std::vector<intptr_t> ids;
  // For the plain outline of five points the ids become 1, 2, 3, 3, 1.
  for (size_t i = 0; i + 1 < p.size(); ++i)
    ids.push_back(static_cast<intptr_t>(i + 1));
  ids[ids.size() - 1] = ids[ids.size() - 2]; // the far upper vertex repeats its predecessor's
  ids.push_back(1);
  Rotated* r = NewAutoEnvRotated(0, false);
  r->firstGroupedData = NewFreeSpacePolygon(p, ids);
  CalcRotatedBounds(r);
  return r;
}

// Appends a duplicate at the end, so the first shape of a record that already has one stays first,
// and the original remains with its owner. The record's bounds are not recalculated here.
EnvData* CopyToList(const EnvData* shape, Rotated* record, bool freeSpace) {
  if (!record) {
    AutoNestMessage("0 in CopyToList");
    return nullptr;
  }
  EnvData* c = DuplicateEnvInset(shape, false, false);
  c->isFreeSpace = freeSpace ? 1 : 0;
  EnvData** tail = &record->firstGroupedData;
  while (*tail)
    tail = &(*tail)->next;
  *tail = c;
  c->owner = record;
  return c;
}

// Merges the shapes one by one, each against the profile left by the one before. The cavity list
// is emptied without freeing its records, so the caller must have freed those of the previous
// call.
void AutoFinishLeft(Rotated* freeSpace, Rotated* placed, std::vector<Rotated*>& closedCavities,
                    AutoReal reach) {
  closedCavities.clear();
  if (!placed) {
    AutoNestMessage("rightRotated = NIL; AutoFinish");
    return;
  }
  EnvData* L = freeSpace->firstGroupedData;
  EnvData* oldCavities = L->next;
  // The old cavities are detached, because L is deleted and replaced during the merges while they
  // are sorted out only at the end.
  L->next = nullptr;
  std::vector<EnvData*> unmerged;
  for (EnvData* S = placed->firstGroupedData; S; S = S->next) {
    std::vector<MergeContact> cs;
    Collect(L, S, 1e-4L, cs);
    // A shape that touches nothing cannot join the outline; it is kept to be added as an obstacle.
    if (cs.empty()) {
      unmerged.push_back(S);
      continue;
    }
    const MergeContact& c1 = cs.front();
    const MergeContact& c2 = cs.back();
    bool single = cs.size() == 1;
    // The new outline follows the old one to the first contact, the shape from there to the last
    // contact, and then the old one again. With a single contact the shape is followed all the way
    // round and the outline returns to the same point.
    Builder nb;
    AddOuterRun(L, 0, c1.lPos, nb);
    nb.Add(c1.x, c1.y, c1.sourceS);
    AddShapeRun(S, c1.sPos, single ? c1.sPos : c2.sPos, single, nb);
    nb.Add(c2.x, c2.y, c2.sourceL);
    AddOuterRun(L, c2.lPos, L->envCount + 1, nb);
    nb.Add(L->AbsX(L->envCount), L->AbsY(L->envCount), L->Pt[L->envCount].eFromPanel);
    if (nb.pts.size() < 5) AutoNestMessage("1 in CombineEnv", true);
    if (!single) {
      // The pocket between the old profile and the shape.
      Builder pb;
      // The pocket uses exactly what the new outline left out: the old profile between the
      // contacts, and the rest of the shape from the last contact back to the first.
      pb.Add(c1.x, c1.y, c1.sourceL);
      AddOuterRun(L, c1.lPos, c2.lPos, pb);
      pb.Add(c2.x, c2.y, c2.sourceS);
      AddShapeRun(S, c2.sPos, c1.sPos, false, pb);
      pb.Add(c1.x, c1.y, c1.sourceL);
      if (pb.pts.size() > 4) {
        EnvData* pocket = NewFreeSpacePolygon(pb.pts, pb.ids);
        RemoveAnySpikes(pocket, 5);
        CalcAreaCentroid(pocket);
        // The closing point counts too, so an outline needs at least four distinct corners,
        // besides an area above 1, to be kept as a cavity.
        if (pocket->envCount > 4 && pocket->area > 1.0L) {
          Rotated* cav = NewAutoEnvRotated(0, false);
          cav->firstGroupedData = pocket;
          CalcRotatedBounds(cav);
          closedCavities.push_back(cav);
        } else {
          delete pocket;
        }
      }
    }
    FixFarSide(nb.pts, reach);
    EnvData* merged = NewFreeSpacePolygon(nb.pts, nb.ids);
    if (DebugOn()) {
      // The merge must leave the strip's edges where they were.
      AutoReal top = AutoRun.stripWidth + AutoRun.spacing;
      if (std::fabs(merged->AbsY(1)) > 1e-4L ||
          std::fabs(merged->AbsY(merged->envCount - 1) - top) > 1e-4L) {
        AutoNestMessage("AutoCombineLeftEnv y");
        AutoTraceSwitchOn();
      }
    }
    delete L;
    L = merged;
    // Marks the shape as part of the outline, in contrast to those kept as obstacles.
    S->merged = 1;
  }
  freeSpace->firstGroupedData = L;
  // What lay behind the old profile near a new pocket stays in the way of whatever is put
  // into that pocket.
  for (Rotated* cav : closedCavities)
    for (const EnvData* c = oldCavities; c; c = c->next)
      if (c->rectOrgX <= cav->globalOriginX + cav->globalrectWidth + 0.001L &&
          cav->globalOriginX <= c->rectOrgX + c->rectWidth + 0.001L &&
          c->rectOrgY <= cav->globalOriginY + cav->globalrectHeight + 0.001L &&
          cav->globalOriginY <= c->rectOrgY + c->rectHeight + 0.001L)
        CopyToList(c, cav, c->isFreeSpace != 0);
  // Old cavities the profile has not passed stay; obstacles that touched nothing join.
  EnvData* tail = L;
  for (EnvData* c = oldCavities; c;) {
    EnvData* next = c->next;
    c->next = nullptr;
    // Kept while its right end is not left of the outer polygon's box; otherwise no placement can
    // reach it any more, and it is deleted.
    if (c->rectOrgX + c->rectWidth > L->rectOrgX - 0.001L) {
      tail->next = c;
      tail = c;
    } else {
      delete c;
    }
    c = next;
  }
  for (EnvData* s : unmerged)
    tail = CopyToList(s, freeSpace, false);
  CalcRotatedBounds(freeSpace);
}

// Leaves out vertex 1 and the last two points, which form the far side; otherwise the result would
// be that distant edge instead of the profile.
AutoReal ProfileMaxX(const EnvData* L) {
  AutoReal l = -1e30L;
  for (int i = 2; i <= L->envCount - 2; ++i)
    l = std::max(l, L->AbsX(i));
  return l;
}

// Keeps the part of the outer polygon right of x and passes the other shapes on unchanged. Edges
// wholly to the left vanish, and the cut points on either side of them are joined along the line
// at x. With fewer than three points left the free space stays as it was.
void CopyAndClipLeftData(Rotated* freeSpace, AutoReal x) {
  EnvData* L = freeSpace->firstGroupedData;
  if (!L) return;
  Builder b;
  int n = L->envCount;
  for (int i = 1; i < n; ++i) {
    AutoReal ax = L->AbsX(i), ay = L->AbsY(i), bx = L->AbsX(i + 1), by = L->AbsY(i + 1);
    bool last = i == n - 1;
    if (ax >= x && bx >= x) {
      if (b.pts.empty()) b.Add(ax, ay, L->Pt[i].eFromPanel);
      b.Add(bx, by, L->Pt[i + 1].eFromPanel);
    } else if ((ax < x) != (bx < x) && std::fabs(bx - ax) > 0.001L) {
      // For an edge from (0, 0) to (100, 50) and x = 40, t is 0.4 and the cut lies at (40, 20).
      AutoReal t = (x - ax) / (bx - ax);
      if (b.pts.empty() && ax >= x) b.Add(ax, ay, L->Pt[i].eFromPanel);
      b.Add(x, ay + t * (by - ay), L->Pt[i].eFromPanel);
      if (bx >= x) b.Add(bx, by, L->Pt[i + 1].eFromPanel);
    } else if (last) {
      b.Add(bx, by, L->Pt[i + 1].eFromPanel);
    }
  }
  if (b.pts.size() < 3) return;
  b.pts.push_back(b.pts.front());
  b.ids.push_back(b.ids.front());
  EnvData* clipped = NewFreeSpacePolygon(b.pts, b.ids);
  clipped->next = L->next;
  delete L;
  freeSpace->firstGroupedData = clipped;
  CalcRotatedBounds(freeSpace);
}

// The far side lies in the result as well, so a single value says little; the frame code subtracts
// two of them to get the free area of a slice.
AutoReal OuterAreaRightOf(const EnvData* L, AutoReal x) {
  // Shoelace over the polygon clipped to the half plane right of x.
  std::vector<std::pair<AutoReal, AutoReal>> q;
  int n = L->envCount;
  for (int i = 1; i < n; ++i) {
    AutoReal ax = L->AbsX(i), ay = L->AbsY(i), bx = L->AbsX(i + 1), by = L->AbsY(i + 1);
    if (ax >= x) q.push_back({ax, ay});
    // A crossing edge adds its cut point whichever way it runs, so the clipped outline closes
    // along the line at x. A rectangle 100 wide and 10 high, clipped at 60, gives 400.
    if ((ax < x) != (bx < x)) {
      AutoReal t = (x - ax) / (bx - ax);
      q.push_back({x, ay + t * (by - ay)});
    }
  }
  AutoReal a = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    const auto& p = q[i];
    const auto& r = q[(i + 1) % q.size()];
    a += p.first * r.second - r.first * p.second;
  }
  // The absolute value makes the result independent of the direction in which the polygon runs;
  // without any points it is 0.
  return std::fabs(a) / 2;
}
