/*
 * Rates positions of a panel variant in the free space, lower being better. Probe lines are first
 * laid outward from the convex hull of a shape, along its edges and fanned at its corners. A
 * position is then scored by how far the probes run before they meet the free-space outline, so a
 * tight fit costs little. Only positions held by contacts with different sources get this sum,
 * others a flat penalty, and the last panel is rated by its x position alone. The probes must
 * exist before scoring, and the best result is carried from try to try in a record passed in.
 */
#include "nesting/autonest/AutoNestScore.h"
#include "nesting/autonest/AutoNestTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr AutoReal Pi = 3.14159265358979323846264338327950288L;

// Needed where a turn crosses the atan2 seam: from 170 to -170 degrees the raw difference is -340,
// wrapped it is 20.
AutoReal Wrap(AutoReal t) {
  while (t < 0)
    t += 2 * Pi;
  while (t >= 2 * Pi)
    t -= 2 * Pi;
  return t;
}

void AddLine(EnvData* s, AutoReal x1, AutoReal y1, AutoReal x2, AutoReal y2, int kind,
             AutoReal weight) {
  if (static_cast<int>(s->prox.size()) >= maxProximity) {
    AutoNestMessage("theData.proxCount = maxProximity");
    return;
  }
  s->prox.push_back(ProxLine{x1, y1, x2, y2, kind, weight});
}

// Parameter along a-b where it crosses c-d (both within their segments), or -1.
AutoReal CrossParam(AutoReal ax, AutoReal ay, AutoReal bx, AutoReal by, AutoReal cx, AutoReal cy,
                    AutoReal dx, AutoReal dy) {
  // For a-b from (0,0) to (10,0) and c-d from (4,-2) to (4,2), r = 40, s = 16 / 40 = 0.4 and u =
  // 20 / 40 = 0.5, so 0.4 is returned. Parallel lines, even overlapping ones, count as no
  // crossing.
  AutoReal ex = bx - ax, ey = by - ay, fx = dx - cx, fy = dy - cy;
  AutoReal r = ex * fy - ey * fx;
  if (std::fabs(r) < 1e-12L) return -1;
  AutoReal gx = cx - ax, gy = cy - ay;
  AutoReal s = (gx * fy - gy * fx) / r;
  AutoReal u = (gx * ey - gy * ex) / r;
  if (s < 0 || s > 1 || u < 0 || u > 1) return -1;
  return s;
}

// The corner fan at hull vertex d between two hull edge directions.
void CornerFan(EnvData* s, int d, AutoReal prevAngle, AutoReal angle, AutoReal nx, AutoReal ny,
               AutoReal H, AutoReal stepDeg) {
  AutoReal t = Wrap(angle - prevAngle);
  // Turns of up to 3 degrees get no fan, nor do turns of Pi or more.
  if (!(t > 0.05235987755982988L && t < Pi)) return;
  int k = static_cast<int>(std::lround(static_cast<double>(t * 180 / Pi / stepDeg)));
  // Each probe weighs one of k + 1 equal parts of the turn. At 90 degrees with a step of 30, k =
  // 3: probes stand 67.5, 45 and 22.5 degrees back from the new normal and one on it, none on the
  // previous normal.
  AutoReal w = H * H * (t / (k + 1)) / 4;
  const EnvPoint& p = s->Pt[d];
  // The probes turn from the previous edge's normal to this one's, clockwise seen from
  // outside a counter-clockwise shape: back by a_m from n.
  for (int m = k; m >= 1; --m) {
    AutoReal a = t * m / (k + 1);
    AutoReal c = std::cos(a), sn = std::sin(a);
    AutoReal rx = c * nx + sn * ny, ry = -sn * nx + c * ny;
    AddLine(s, p.x, p.y, p.x + rx, p.y + ry, 1, w);
  }
  AddLine(s, p.x, p.y, p.x + nx, p.y + ny, 1, w);
}

} // namespace

void ProbeParameters(const EnvData* s, AutoReal& length, AutoReal& spacing, AutoReal& step) {
  length = s->rectHeight;
  // The spacing has no jump at the limit: the root of 4000000 is 2000, a tenth of it 200. An area
  // of 9000000 gives 300.
  spacing = s->area > 4000000 ? std::sqrt(s->area) / 10 : 200;
  step = s->area < 250000 ? 30 : 15;
}

// Walks the convex hull from the lowest vertex, which surely lies on it. Probes are stored
// relative to the shape's box corner, so they stay valid when the shape is moved.
void newautoGetProximityLines(EnvData* s) {
  if (!s->prox.empty()) AutoNestMessage("theData.proxCount <> 0", true);
  s->prox.clear();
  int n = s->envCount;
  if (n < 4) return;
  int lowest = s->subLowestiNode;
  if (lowest >= n) {
    AutoNestMessage("subLowestiNode in newautoGetProximityLines");
    return;
  }
  AutoReal H, spacing, step;
  ProbeParameters(s, H, spacing, step);
  if (H <= 0) return;
  int d = lowest;
  bool first = true;
  AutoReal prevAngle = 0, firstAngle = 0, firstNx = 0, firstNy = 0;
  int guard = 0;
  do {
    // The next hull vertex: the first i with every vertex on the left of d-i.
    int i = NextIndex(s, d);
    while (i != lowest) {
      AutoReal gx = s->Pt[i].x - s->Pt[d].x, gy = s->Pt[i].y - s->Pt[d].y;
      bool hull = true;
      // The cross product is negative for a vertex right of d-i. The small allowance lets vertices
      // on the line pass, so a straight side with middle vertices is walked piece by piece.
      for (int m = 1; m < n && hull; ++m)
        if (-gy * (s->Pt[m].x - s->Pt[d].x) + gx * (s->Pt[m].y - s->Pt[d].y) < -1e-5L) hull = false;
      if (hull) break;
      i = NextIndex(s, i);
    }
    bool direct = i == NextIndex(s, d);
    AutoReal gx = direct ? s->Pt[d].xDiff : s->Pt[i].x - s->Pt[d].x;
    AutoReal gy = direct ? s->Pt[d].yDiff : s->Pt[i].y - s->Pt[d].y;
    AutoReal g = std::sqrt(gx * gx + gy * gy);
    // An edge without length has no direction; skipping it keeps prevAngle for the next corner.
    if (g > 1e-9L) {
      AutoReal nx = gy * H / g, ny = -gx * H / g; // outward for a counter-clockwise shape
      AutoReal angle = std::atan2(gy, gx);
      if (!first)
        CornerFan(s, d, prevAngle, angle, nx, ny, H, step);
      else {
        // The fan at the lowest vertex also needs the direction of the last hull edge, so it is
        // made after the loop from these values.
        firstAngle = angle;
        firstNx = nx;
        firstNy = ny;
      }
      // An edge of 700 with spacing 200 gives 3.5, rounded to 4 probes at 175, 350, 525 and 700,
      // each weighing H x 175 / 3. Below half the spacing k is 0 and the loop, with its divisions
      // by k, does not run.
      int k = static_cast<int>(std::lround(static_cast<double>(g / spacing)));
      for (int j = 1; j <= k; ++j) {
        AutoReal sx = s->Pt[d].x + gx * j / k, sy = s->Pt[d].y + gy * j / k;
        if (!direct) {
          // Over a concavity the probe starts where it first meets the outline.
          AutoReal bestT = 2;
          for (int q = d; q != i; q = NextIndex(s, q)) {
            const EnvPoint& p = s->Pt[q];
            AutoReal t =
                CrossParam(sx, sy, sx + nx, sy + ny, p.x, p.y, p.x + p.xDiff, p.y + p.yDiff);
            if (t >= 0 && t < bestT) bestT = t;
            if (q == n - 1 && i != NextIndex(s, q)) break;
          }
          if (bestT <= 1) {
            sx += nx * bestT;
            sy += ny * bestT;
          }
        }
        AddLine(s, sx, sy, sx + nx, sy + ny, 0, H * (g / k) / 3);
      }
      prevAngle = angle;
      first = false;
    }
    d = i;
  } while (d != lowest && ++guard < n + 2);
  if (!first) {
    AutoReal H2 = H;
    CornerFan(s, lowest, prevAngle, firstAngle, firstNx, firstNy, H2, step);
  }
}

// Returns the free part of the probe, from 0 when blocked at its start to 1 when nothing is met.
// Box tests drop whole shapes and then single edges before a crossing is worked out.
AutoReal CalcProxLeft(Rotated* freeSpace, AutoReal x1, AutoReal y1, AutoReal x2, AutoReal y2) {
  AutoReal c = 1;
  AutoReal lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2),
           hy = std::max(y1, y2);
  for (EnvData* f = freeSpace->firstGroupedData; f; f = f->next) {
    if (f->rectOrgX > hx || f->rectOrgX + f->rectWidth < lx || f->rectOrgY > hy ||
        f->rectOrgY + f->rectHeight < ly)
      continue;
    // The closing edge of every shape of the free space, obstacles too, is left out.
    int last = f->envCount - 2;
    for (int j = 1; j <= last; ++j) {
      const EnvPoint& p = f->Pt[j];
      AutoReal px = p.x + f->rectOrgX, py = p.y + f->rectOrgY;
      AutoReal qx = px + p.xDiff, qy = py + p.yDiff;
      if (std::max(px, qx) < lx || std::min(px, qx) > hx || std::max(py, qy) < ly ||
          std::min(py, qy) > hy)
        continue;
      AutoReal t = CrossParam(x1, y1, x2, y2, px, py, qx, qy);
      if (t >= 0 && t < c) c = t;
    }
  }
  return c;
}

// Both terms are 0 for a blocked probe and rise with the free part c. Corner probes forgive small
// gaps more: at c = 0.5 an edge probe gives about 1.095 w and a corner probe 0.327 w, at c = 1
// about 1.879 w and 1.114 w.
AutoReal ProbeTerm(int kind, AutoReal w, AutoReal c) {
  if (kind == 0) return w * c * (c * (c - 2.1213203L) + 3);
  return w * c * c * (c * (c - 1.885618L) + 2);
}

namespace {

// A free-space edge in absolute coordinates, as the probe test computes it.
struct NearEdge {
  AutoReal px, py, qx, qy;
};

} // namespace

AutoReal autoCalcProximity(Rotated* freeSpace, Rotated* variant) {
  AutoReal sum = 0;
  if (variant->firstGroupedData && variant->firstGroupedData->prox.empty())
    AutoNestMessage("1 in autoCalcProximity", true);
  // Every probe lies within the box of all of them; the free space's outline is long, so
  // only its edges that reach that box are kept, per shape and in order, and each probe then
  // applies the same tests to them alone.
  AutoReal bx0 = 1e30L, by0 = 1e30L, bx1 = -1e30L, by1 = -1e30L;
  for (EnvData* s = variant->firstGroupedData; s; s = s->next)
    for (const ProxLine& l : s->prox) {
      AutoReal x1 = l.x1 + s->rectOrgX, y1 = l.y1 + s->rectOrgY;
      AutoReal x2 = l.x2 + s->rectOrgX, y2 = l.y2 + s->rectOrgY;
      bx0 = std::min({bx0, x1, x2});
      bx1 = std::max({bx1, x1, x2});
      by0 = std::min({by0, y1, y2});
      by1 = std::max({by1, y1, y2});
    }
  // The box is still inside out when there was no probe.
  if (bx1 < bx0) return 0;
  // Kept per thread so their memory is reused, hence the clearing. Shapes refer to their edges by
  // index range, which stays valid while the vector grows.
  thread_local std::vector<NearEdge> edges;
  thread_local std::vector<std::pair<const EnvData*, std::pair<size_t, size_t>>> shapes;
  edges.clear();
  shapes.clear();
  for (const EnvData* f = freeSpace->firstGroupedData; f; f = f->next) {
    if (f->rectOrgX > bx1 || f->rectOrgX + f->rectWidth < bx0 || f->rectOrgY > by1 ||
        f->rectOrgY + f->rectHeight < by0)
      continue;
    size_t from = edges.size();
    int last = f->envCount - 2; // as in CalcProxLeft: no shape's closing edge
    // Asked in the shape's own frame with a margin beyond rounding; the test below decides.
    AutoReal pad =
        1e-9L + 1e-15L * (std::fabs(bx0) + std::fabs(bx1) + std::fabs(by0) + std::fabs(by1) +
                          std::fabs(f->rectOrgX) + std::fabs(f->rectOrgY));
    thread_local std::vector<int> candidates;
    bool listed = EnvEdgesNear(f, bx0 - f->rectOrgX - pad, bx1 - f->rectOrgX + pad,
                               by0 - f->rectOrgY - pad, by1 - f->rectOrgY + pad, candidates);
    for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
      int j = NearAt(listed, candidates, k);
      // Stopping instead of skipping needs the indices to come in rising order.
      if (j > last) break;
      const EnvPoint& p = f->Pt[j];
      AutoReal px = p.x + f->rectOrgX, py = p.y + f->rectOrgY;
      AutoReal qx = px + p.xDiff, qy = py + p.yDiff;
      if (std::max(px, qx) < bx0 || std::min(px, qx) > bx1 || std::max(py, qy) < by0 ||
          std::min(py, qy) > by1)
        continue;
      edges.push_back({px, py, qx, qy});
    }
    if (edges.size() > from) shapes.push_back({f, {from, edges.size()}});
  }
  for (EnvData* s = variant->firstGroupedData; s; s = s->next)
    for (const ProxLine& l : s->prox) {
      AutoReal x1 = l.x1 + s->rectOrgX, y1 = l.y1 + s->rectOrgY;
      AutoReal x2 = l.x2 + s->rectOrgX, y2 = l.y2 + s->rectOrgY;
      AutoReal lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2),
               hy = std::max(y1, y2);
      AutoReal c = 1;
      for (const auto& [f, range] : shapes) {
        if (f->rectOrgX > hx || f->rectOrgX + f->rectWidth < lx || f->rectOrgY > hy ||
            f->rectOrgY + f->rectHeight < ly)
          continue;
        for (size_t k = range.first; k < range.second; ++k) {
          const NearEdge& e = edges[k];
          if (std::max(e.px, e.qx) < lx || std::min(e.px, e.qx) > hx || std::max(e.py, e.qy) < ly ||
              std::min(e.py, e.qy) > hy)
            continue;
          AutoReal t = CrossParam(x1, y1, x2, y2, e.px, e.py, e.qx, e.qy);
          if (t >= 0 && t < c) c = t;
        }
      }
      sum += ProbeTerm(l.kind, l.weight, c);
    }
  return sum;
}

// Contacts with sources 7 and 7 do not wedge, 7 and 9 do; with 9 given as reference a single
// contact with 7 is enough. Without contacts the result is false.
bool PositionWedged(const std::vector<AutoContact>& touching, const Rotated* variant,
                    const intptr_t* given) {
  intptr_t reference = given ? *given : 0;
  bool haveReference = given != nullptr;
  auto differs = [&](intptr_t source) {
    if (!haveReference) {
      reference = source;
      haveReference = true;
      return false;
    }
    return source != reference;
  };
  for (const AutoContact& c : touching) {
    if (c.edgeData->owner != variant) {
      const EnvData* fs = c.edgeData;
      int v = c.iNode;
      // A contact at the end of a free-space edge touches the neighbouring edge too, so a change
      // of source there wedges the variant by itself.
      if (c.lambda < 1e-4L && fs->Pt[PrevIndex(fs, v)].eFromPanel != fs->Pt[v].eFromPanel)
        return true;
      if (c.lambda > 0.9999L && fs->Pt[NextIndex(fs, v)].eFromPanel != fs->Pt[v].eFromPanel)
        return true;
      if (differs(fs->Pt[v].eFromPanel)) return true;
    } else if (differs(c.vertexData->Pt[c.iLine].eFromPanel)) {
      return true;
    }
  }
  return false;
}

AutoReal ScorePosition(Rotated* freeSpace, Rotated* variant, int kind, bool lastPanel,
                       const std::vector<AutoContact>& touching, AutoMinLeft& best,
                       const intptr_t* reference) {
  AutoReal x = variant->globalOriginX;
  AutoReal score;
  if (lastPanel) {
    score = x + variant->cx;
  } else {
    if (PositionWedged(touching, variant, reference)) {
      score = autoCalcProximity(freeSpace, variant);
    } else {
      // A penalty and not a refusal: loose positions still compete with each other through the x
      // term added below.
      score = 1e8L;
      AutoTraceStop("just slide",
                    {static_cast<double>(x), static_cast<double>(variant->globalOriginY)},
                    {variant, freeSpace});
    }
    // Past the length limit the probe sum is replaced, so these positions rank by x alone.
    if (x + variant->globalrectWidth > AutoRun.lengthLimit) score = x + 1e8L + variant->cx;
    // A mild pull to the left: x = 2000, cx = 300 and a free space starting at 1500 add 0.1 x 800
    // = 80.
    score += 0.1L * (x + variant->cx - freeSpace->globalOriginX);
  }
  // Only a lower score wins, so the earlier position keeps a tie. A turned copy of the same
  // outline scores differently by rounding alone, far below this margin; any real
  // difference, even of a free slide's 1e8 score, is far above it.
  if (score < best.iMinMu - 1e-15L * std::max<AutoReal>(1, std::fabs(best.iMinMu))) {
    best.iMinMu = score;
    best.x = variant->globalOriginX;
    best.y = variant->globalOriginY;
    best.contacts.assign(touching.begin(),
                         touching.begin() + std::min<size_t>(touching.size(), 1000));
    best.kind = kind;
    // The last panel's score is a plain coordinate and says nothing about contact, so it is not
    // marked good.
    best.goodContact = score < 1e8L && !lastPanel;
    // Only the address is kept, so the variant must outlive its use through best.
    best.chosen = variant;
  }
  return score;
}
