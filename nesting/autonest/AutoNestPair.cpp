/*
 * Pairs tapered panels so that two can be nested as one shape. A long slanted side is looked for
 * on each ungrouped panel, these sides are compared two by two, and the closest matches are taken
 * greedily. For each match a copy of one shape slides round a copy of the other, and the contact
 * position with the smallest combined box is kept. Only then is the real panel moved and a joined
 * outline stored with the fixed one. Pair edges must be found before the costs, and again after a
 * panel is turned.
 */
#include "nesting/autonest/AutoNestPair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Messages.h"
#include "nesting/autonest/AutoNestSlide.h"
#include "panels/NestList.h"

namespace {

// Whether the vertices within 0.2 x height of the extreme vertex span more than 0.7 x width.
bool WideAt(const EnvData* s, int extreme, bool bottom) {
  // Walks both ways round the ring and stops at the first vertex outside the band, so a second
  // foot beyond a notch is not counted. In a box 1000 wide and 500 high, the connected vertices
  // within 100 of the bottom must span more than 700.
  AutoReal h = s->rectHeight, w = s->rectWidth;
  AutoReal y0 = s->Pt[extreme].y;
  AutoReal lo = s->Pt[extreme].x, hi = lo;
  for (int dir = -1; dir <= 1; dir += 2) {
    int i = extreme;
    for (int k = 0; k < s->envCount; ++k) {
      i = dir > 0 ? NextIndex(s, i) : PrevIndex(s, i);
      AutoReal dy = bottom ? s->Pt[i].y - y0 : y0 - s->Pt[i].y;
      if (dy > 0.2L * h) break;
      lo = std::min(lo, s->Pt[i].x);
      hi = std::max(hi, s->Pt[i].x);
    }
  }
  return hi - lo > 0.7L * w;
}

} // namespace

// Starts at the pointed end and follows the outline across the box, then checks the run for
// length, slope and straightness. Both indices stay 0 on failure, which AutoPairPanels relies on.
bool FindPairEdge(EnvData* s) {
  s->pairFrom = s->pairTo = 0;
  if (s->envCount < 4) return false;
  bool wideBottom = WideAt(s, s->subLowestiNode, true);
  bool wideTop = WideAt(s, s->subHighestiNode, false);
  if (wideBottom == wideTop) return false;
  int start = wideBottom ? s->subHighestiNode : s->subLowestiNode;
  // A tip in the left 0.3 of the box sends the walk right, any other sends it left. The ring runs
  // counter-clockwise, so left is forward from a top tip but backward from a bottom one.
  bool far = s->Pt[start].x >= 0.3L * s->rectWidth;
  bool forward = wideBottom ? far : !far;
  int i = start;
  int steps = 0;
  for (; steps < s->envCount; ++steps) {
    int j = forward ? NextIndex(s, i) : PrevIndex(s, i);
    AutoReal vx = far ? s->Pt[i].x - s->Pt[j].x : s->Pt[j].x - s->Pt[i].x;
    AutoReal vy = far ? s->Pt[i].y - s->Pt[j].y : s->Pt[j].y - s->Pt[i].y;
    // vx is the progress in the walking direction; the run ends at the first edge that goes back
    // or is steeper than 45 degrees.
    if (!(vx >= 0 && std::fabs(vy) <= std::fabs(vx))) break;
    i = j;
  }
  if (steps == 0) return false;
  AutoReal ex = std::fabs(s->Pt[i].x - s->Pt[start].x), ey = std::fabs(s->Pt[i].y - s->Pt[start].y);
  if (!(ex > 0.6L * s->rectWidth && ey > 0.1L * s->rectHeight && s->rectWidth > 0.1L)) return false;
  AutoReal cx = s->Pt[i].x - s->Pt[start].x, cy = s->Pt[i].y - s->Pt[start].y;
  AutoReal chord = std::sqrt(cx * cx + cy * cy);
  if (chord <= 0.1L) return false;
  for (int k = start; k != i; k = forward ? NextIndex(s, k) : PrevIndex(s, k)) {
    AutoReal d =
        std::fabs((s->Pt[k].x - s->Pt[start].x) * cy - (s->Pt[k].y - s->Pt[start].y) * cx) / chord;
    // A run of 800 by 300 has a chord of about 854, so its vertices may stray about 25.6 from the
    // straight line.
    if (d > 0.03L * chord) return false;
  }
  // Stored in ring order whichever way the walk went, so that AutoPairPanels can tell from the
  // cosine whether two edges run the same way.
  s->pairFrom = forward ? start : i;
  s->pairTo = forward ? i : start;
  return true;
}

// Splices f's ring into m's at the contact. Points are taken in absolute coordinates, so both
// shapes must already stand in their final places.
EnvData* MergeTwoShapes(const EnvData* f, const EnvData* m, int fj, int mi, bool fixedVertex) {
  std::vector<Point2D> pts;
  std::vector<intptr_t> ids;
  auto add = [&](const EnvData* s, int k) {
    pts.push_back({static_cast<double>(s->AbsX(k)), static_cast<double>(s->AbsY(k))});
    ids.push_back(s->Pt[k].eFromPanel);
  };
  if (fixedVertex) {
    // f's vertex fj lies on m's edge from mi: round m to that edge, round f from fj back to
    // it, on along the rest of m.
    for (int k = 1; k <= mi; ++k)
      add(m, k);
    int k = fj;
    for (int c = 0; c < f->envCount; ++c) {
      add(f, k);
      k = NextIndex(f, k);
    }
    for (int q = mi + 1; q <= m->envCount; ++q)
      add(m, q);
  } else {
    // Vertex mi lies on f's edge from fj, so f is entered at that edge's end and left at its
    // start, and mi is added again to close the cut. Two rings of 5 points give mi + 4 + 1 + (5 -
    // mi) = 10.
    for (int k = 1; k <= mi; ++k)
      add(m, k);
    int k = NextIndex(f, fj);
    for (int c = 0; c < f->envCount - 1; ++c) {
      add(f, k);
      k = NextIndex(f, k);
    }
    add(m, mi);
    for (int q = mi + 1; q <= m->envCount; ++q)
      add(m, q);
  }
  EnvData* e = NewAutoEnvData(static_cast<int>(pts.size()) + 4, m->panelNumber);
  e->envCount = static_cast<int>(pts.size());
  for (int q = 1; q <= e->envCount; ++q) {
    e->Pt[q].x = pts[q - 1].x;
    e->Pt[q].y = pts[q - 1].y;
    e->Pt[q].eFromPanel = ids[q - 1];
  }
  e->partnerNumber = f->panelNumber;
  for (const EnvData* s : {m, f})
    for (const InsetPoly& in : s->insets) {
      // Insets are held relative to their shape's box corner; a copy is made absolute to match the
      // new points before NormaliseEnv.
      InsetPoly abs = in;
      for (Point2D& p : abs.pts) {
        p.x += static_cast<double>(s->rectOrgX);
        p.y += static_cast<double>(s->rectOrgY);
      }
      e->insets.push_back(abs);
    }
  NormaliseEnv(e);
  RemoveAnySpikes(e, 30);
  CalcAreaCentroid(e);
  e->pairFrom = f->pairFrom;
  e->pairTo = f->pairTo;
  return e;
}

void StartPairWalk(const FixedSide& fixed, Rotated* rm, CompactState& st) {
  EnvData* F = fixed.shapes.front();
  EnvData* M = rm->firstGroupedData;
  // Start with m's highest vertex on f's lowest vertex, then slide round f.
  ShiftBy(rm, F->AbsX(F->subLowestiNode) - M->AbsX(M->subHighestiNode),
          F->AbsY(F->subLowestiNode) - M->AbsY(M->subHighestiNode));
  st.ResetRing();
  int lo = F->subLowestiNode;
  int hi = M->subHighestiNode;
  st.dirX = F->Pt[lo].xDiff;
  st.dirY = F->Pt[lo].yDiff;
  st.compactDirLength = F->Pt[lo].lDiff;
  st.lineSide = F;
  st.rememberiNode = lo;
  st.otherSide = M;
  st.iLine = hi;
  // The first slide runs along f's edge from the contact, or, where m's edge from it leans
  // over that edge, along m's edge (f's vertex then travels along it).
  FindTouching(fixed, rm, st.touching);
  // Zero-length edges are ruled out before the divisions. Moving m by minus its own edge vector
  // carries f's vertex forward along that edge.
  if (st.compactDirLength > 0 && M->Pt[hi].lDiff > 0 &&
      !DirectionFeasible(st.touching, rm, st.dirX / st.compactDirLength,
                         st.dirY / st.compactDirLength) &&
      DirectionFeasible(st.touching, rm, -M->Pt[hi].xDiff / M->Pt[hi].lDiff,
                        -M->Pt[hi].yDiff / M->Pt[hi].lDiff)) {
    st.dirX = -M->Pt[hi].xDiff;
    st.dirY = -M->Pt[hi].yDiff;
    st.compactDirLength = M->Pt[hi].lDiff;
    st.lineSide = M;
    st.rememberiNode = hi;
    st.otherSide = F;
    st.iLine = lo;
  }
  st.remaining = st.compactDirLength;
}

// Positions are tried on duplicates, so a false return leaves the panels, their shapes and the
// stored pair outline as they were.
bool RotatePanelAroundPanel(Panel2D* fp, Panel2D* mp) {
  EnvData* fs = AutoWorkOf(fp)->shape;
  EnvData* ms = AutoWorkOf(mp)->shape;
  if (!fs || !ms) return false;
  Rotated rf, rm;
  rf.firstGroupedData = DuplicateEnvInset(fs, true, false);
  rm.firstGroupedData = DuplicateEnvInset(ms, true, false);
  CalcRotatedBounds(&rf);
  CalcRotatedBounds(&rm);
  EnvData* F = rf.firstGroupedData;
  EnvData* M = rm.firstGroupedData;
  FixedSide fixed;
  fixed.shapes.push_back(F);
  CompactState st;
  StartPairWalk(fixed, &rm, st);
  // Larger than the box round any two touching shapes, so the first contact that fits the strip is
  // accepted: 500 x 300 with 400 x 200 starts at 902 x 502.
  AutoReal bestArea = (F->rectWidth + M->rectWidth + 2) * (F->rectHeight + M->rectHeight + 2);
  AutoReal bestX = 0, bestY = 0;
  bool found = false;
  int maxSteps = std::max(1000, 5 * (F->envCount + M->envCount));
  AutoReal firstX = 0, firstY = 0;
  // The combined box with m's box corner at (mx, my); a smaller one within the strip is
  // the new best.
  auto measure = [&](AutoReal mx, AutoReal my) {
    AutoReal x0 = std::min(F->rectOrgX, mx), y0 = std::min(F->rectOrgY, my);
    AutoReal x1 = std::max(F->rectOrgX + F->rectWidth, mx + M->rectWidth);
    AutoReal y1 = std::max(F->rectOrgY + F->rectHeight, my + M->rectHeight);
    AutoReal area = (x1 - x0) * (y1 - y0);
    if (area < bestArea && y1 - y0 <= AutoRun.stripWidth) {
      bestArea = area;
      bestX = mx - M->orgX;
      bestY = my - M->orgY;
      found = true;
    }
  };
  for (int step = 1; step <= maxSteps; ++step) {
    AutoReal fromX = M->rectOrgX, fromY = M->rectOrgY;
    if (NextAutoCompact(fixed, &rm, st)) break;
    FindTouching(fixed, &rm, st.touching);
    if (!st.touching.empty()) measure(M->rectOrgX, M->rectOrgY);
    // On the way there m slid along one contact: where its box lines up with f's box on a
    // side, the combined box is often smallest.
    AutoReal dx = M->rectOrgX - fromX, dy = M->rectOrgY - fromY;
    AutoReal sides[4][2] = {{F->rectOrgX - fromX, dx},
                            {F->rectOrgX + F->rectWidth - M->rectWidth - fromX, dx},
                            {F->rectOrgY - fromY, dy},
                            {F->rectOrgY + F->rectHeight - M->rectHeight - fromY, dy}};
    for (const auto& side : sides) {
      if (std::fabs(side[1]) < 1e-9L) continue;
      // t is the part of the slide after which the box sides line up. From x 40 to 140 with f's
      // left side at 70, t = 30 / 100 = 0.3, and y is taken at the same part.
      AutoReal t = side[0] / side[1];
      if (t > 1e-9L && t < 1 - 1e-9L) measure(fromX + t * dx, fromY + t * dy);
    }
    // A full round shows by m coming back to where the first step ended; the first ten steps are
    // exempt, so tiny moves near the start do not end the walk.
    if (step == 1) {
      firstX = rm.globalOriginX;
      firstY = rm.globalOriginY;
    } else if (step > 10 && std::fabs(rm.globalOriginX - firstX) < 0.01L &&
               std::fabs(rm.globalOriginY - firstY) < 0.01L) {
      break;
    }
  }
  bool ok = false;
  if (!found) {
    AutoNestMessage("did not find minINode");
  } else {
    MoveRotatedTo(&rm, bestX, bestY);
    AutoReal dx = M->rectOrgX - ms->rectOrgX;
    AutoReal dy = M->rectOrgY - ms->rectOrgY;
    std::vector<AutoContact> touching;
    // The walk has moved on since the best position was measured, so the contacts there are looked
    // up afresh.
    FindTouching(fixed, &rm, touching, 1e-4L);
    int fj = 0, mi = 0;
    bool fixedVertex = false;
    for (const AutoContact& c : touching)
      if (c.edgeData == F) {
        fj = c.iNode;
        mi = c.iLine;
        break;
      }
    // Part way along a slide only a vertex of f may touch, on an edge of m.
    if (fj == 0)
      for (const AutoContact& c : touching)
        if (c.edgeData == M) {
          fj = c.iLine;
          mi = c.iNode;
          fixedVertex = true;
          break;
        }
    if (fj == 0) {
      AutoNestMessage("did not find minINode");
    } else {
      MovePanel(mp, static_cast<double>(dx), static_cast<double>(dy));
      ms->rectOrgX += dx;
      ms->rectOrgY += dy;
      AutoPanelWork* w = AutoWorkOf(fp);
      KillEnvList(w->dummyEnv2);
      EnvData* merged = MergeTwoShapes(F, M, fj, mi, fixedVertex);
      merged->panel = mp;
      w->dummyEnv2 = merged;
      ok = true;
    }
  }
  KillEnvList(rf.firstGroupedData);
  KillEnvList(rm.firstGroupedData);
  return ok;
}

int AutoPairPanels(Panel2D* head) {
  std::vector<Panel2D*> panels;
  for (Panel2D* p = head; p; p = p->next) {
    AutoPanelWork* w = AutoWorkOf(p);
    if (w->shape && p->group == 0) FindPairEdge(w->shape);
    if (DebugOn()) p->colour = 0x00FF00;
    panels.push_back(p);
  }
  // Costs are kept for each two panels, about n x n / 2 records, which is some 50 million at this
  // limit.
  if (panels.size() > 10000) {
    AutoNestMessage("too many panels to pair");
    return 0;
  }
  // A possible partner later in the list. A cost of 1000 means unusable, because the search below
  // accepts only less than that.
  struct Cost {
    int j;
    bool turn;
    AutoReal cost;
  };
  size_t n = panels.size();
  std::vector<std::vector<Cost>> costs(n);
  auto edgeOf = [](Panel2D* p) -> EnvData* {
    EnvData* s = AutoWorkOf(p)->shape;
    return s && s->pairFrom > 0 && p->group == 0 ? s : nullptr;
  };
  for (size_t i = 0; i < n; ++i) {
    EnvData* a = edgeOf(panels[i]);
    for (size_t j = i + 1; j < n; ++j) {
      Cost c{static_cast<int>(j), false, 1000};
      EnvData* b = edgeOf(panels[j]);
      if (a && b) {
        AutoReal ax = a->Pt[a->pairTo].x - a->Pt[a->pairFrom].x,
                 ay = a->Pt[a->pairTo].y - a->Pt[a->pairFrom].y;
        AutoReal bx = b->Pt[b->pairTo].x - b->Pt[b->pairFrom].x,
                 by = b->Pt[b->pairTo].y - b->Pt[b->pairFrom].y;
        AutoReal m = std::fabs(bx) > 1e-9L ? ax / bx : 1e9L;
        AutoReal ti = a->rectHeight - std::fabs(ay) / 2, tj = b->rectHeight - std::fabs(by) / 2;
        AutoReal t = ti + tj, W = AutoRun.stripWidth;
        // t estimates the pair's height, with each slanted side overlapping by half its rise. Two
        // panels 500 high whose sides rise 400 give 300 + 300 = 600: accepted for a strip of 1500
        // (below 900) or 700 (between 560 and 686), refused for 900 (between 540 and 720).
        bool band = t < 0.6L * W || (t > 0.8L * W && t < 0.98L * W);
        if (std::fabs(m) > 0.8L && std::fabs(m) < 1.2L && band) {
          AutoReal la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
          AutoReal cosv = (ax * bx + ay * by) / (la * lb);
          AutoReal sinv = (ax * by - ay * bx) / (la * lb);
          if (std::fabs(sinv) < 0.06L) {
            c.cost = std::fabs(sinv);
            // Outlines facing each other across a common line run along it in opposite directions,
            // so edges pointing the same way need one panel turned by 180 degrees.
            c.turn = cosv > 0;
          }
        }
      }
      costs[i].push_back(c);
    }
  }
  static const uint32_t cycle[] = {0x0000FF, 0xFF0000, 0x808000, 0x00FFFF, 0xFFFFFF,
                                   0x008080, 0x000080, 0xFFFF00, 0x800080};
  int32_t nextId = FirstPairId;
  int pairs = 0;
  for (;;) {
    size_t bi = 0;
    int bj = -1;
    AutoReal best = 1000;
    for (size_t i = 0; i < n; ++i) {
      if (AutoWorkOf(panels[i])->pairedFlag) continue;
      for (const Cost& c : costs[i])
        if (!AutoWorkOf(panels[c.j])->pairedFlag && c.cost < best) {
          best = c.cost;
          bi = i;
          bj = c.j;
        }
    }
    if (bj < 0) break;
    Panel2D* pi = panels[bi];
    Panel2D* pj = panels[bj];
    // Flagged before the fit is tried, so a failed pair is not tried again and the loop must end.
    AutoWorkOf(pi)->pairedFlag = AutoWorkOf(pj)->pairedFlag = 1;
    bool turn = false;
    for (const Cost& c : costs[bi])
      if (c.j == bj) turn = c.turn;
    int32_t id = nextId++;
    if (turn) {
      RotatePanel(pi, true, true, 180);
      // The turn changes the outline, so the pair edge has to be found anew. The costs need no
      // update, as pi is already flagged.
      int64_t k = 0, d = 0;
      GetDataFromPanel(pi, k, d);
      FindPairEdge(AutoWorkOf(pi)->shape);
    }
    if (!RotatePanelAroundPanel(pj, pi)) continue;
    AutoWorkOf(pi)->pairId = id;
    AutoWorkOf(pj)->pairId = -id;
    if (DebugOn()) pi->colour = pj->colour = static_cast<int32_t>(cycle[pairs % 9]);
    ++pairs;
  }
  // Cleared so that a later call finds these panels free again.
  for (Panel2D* p : panels)
    AutoWorkOf(p)->pairedFlag = 0;
  return pairs;
}
