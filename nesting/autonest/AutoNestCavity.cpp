/*
 * Seeks places for a variant in the corners of the free space: a convex corner of the variant is
 * set on a marked corner, slid along that corner's edge to a position lying inside, and walked on
 * from there from contact to contact. Control runs from the search over corners to the start test
 * and then to the walk, and a full polygon-in-polygon test judges both the start and the walk's
 * last position. CompactState carries contacts from the start into the walk, while AutoMinLeft
 * carries the best score through everything. The variant itself is moved during all this, so the
 * search puts it back at its home position before returning.
 */
#include "nesting/autonest/AutoNestCavity.h"

#include <algorithm>
#include <cmath>

#include "nesting/autonest/AutoNestSlide.h"
#include "nesting/autonest/AutoNestTrace.h"

namespace {

constexpr AutoReal Pi = 3.14159265358979323846264338327950288L;

// Brings an angle into the range from 0 up to but not including 2 Pi. The order of the loops
// matters: a tiny negative angle such as -1e-30 rounds to exactly 2 Pi after the addition, and the
// second loop then makes it 0.
AutoReal Wrap(AutoReal t) {
  while (t < 0)
    t += 2 * Pi;
  while (t >= 2 * Pi)
    t -= 2 * Pi;
  return t;
}

// Solves a + s * e = c + u * f with cross products and asks for both parameters to lie clear of
// the ends. The tolerance is a share of the edge's length, so on an edge 1000 long the first and
// last 0.01 do not count. Touching at a corner is therefore no crossing.
bool ProperCrossing(AutoReal ax, AutoReal ay, AutoReal ex, AutoReal ey, AutoReal cx, AutoReal cy,
                    AutoReal fx, AutoReal fy) {
  AutoReal r = ex * fy - ey * fx;
  // Parallel and overlapping edges have no single meeting point and are reported as not crossing;
  // the vertex and midpoint tests of the caller have to judge them.
  if (std::fabs(r) <= 1e-7L) return false;
  AutoReal gx = cx - ax, gy = cy - ay;
  AutoReal s = (gx * fy - gy * fx) / r;
  AutoReal u = (gx * ey - gy * ex) / r;
  return s > 1e-5L && s < 0.99999L && u > 1e-5L && u < 0.99999L;
}

// Where an absolute point lies with respect to a shape: inside, on the boundary, outside.
bool PointIn(const EnvData* s, AutoReal x, AutoReal y, bool boundaryCounts) {
  if (x < s->rectOrgX - 1e-5L || x > s->rectOrgX + s->rectWidth + 1e-5L ||
      y < s->rectOrgY - 1e-5L || y > s->rectOrgY + s->rectHeight + 1e-5L)
    return false;
  bool on = false;
  int code = 0;
  // The polygon test takes y before x, both measured from the shape's box origin. What it writes
  // to on and code is not used here.
  return autoPtInPolygon(s, boundaryCounts, on, code, y - s->rectOrgY, x - s->rectOrgX);
}

// PointIn against a shape through a strip of its edges built for the points asked.
bool PointIn(const PtInPolygonStrip& strip, AutoReal x, AutoReal y, bool boundaryCounts) {
  const EnvData* s = strip.s;
  if (x < s->rectOrgX - 1e-5L || x > s->rectOrgX + s->rectWidth + 1e-5L ||
      y < s->rectOrgY - 1e-5L || y > s->rectOrgY + s->rectHeight + 1e-5L)
    return false;
  bool on = false;
  int code = 0;
  // The answer holds for an x inside the range the strip was built for, so whoever builds the
  // strip must cover every point asked later.
  return strip.Inside(boundaryCounts, on, code, y - s->rectOrgY, x - s->rectOrgX);
}

// A margin beyond the rounding of moving a box between the frames of two shapes.
AutoReal Margin(const EnvData* f, const EnvData* m) {
  return 1e-9L +
         1e-15L * (std::fabs(f->rectOrgX) + std::fabs(f->rectOrgY) + std::fabs(m->rectOrgX) +
                   std::fabs(m->rectOrgY) + m->rectWidth + m->rectHeight);
}

// The two flags differ on purpose: a point on the outer boundary counts as inside the free space,
// and a point on the boundary of another shape does not count as inside that shape. A variant may
// thus touch both.
bool InsideFree(const PtInPolygonStrip& outer, const std::vector<const EnvData*>& others,
                AutoReal x, AutoReal y) {
  if (!PointIn(outer, x, y, true)) return false;
  for (const EnvData* o : others)
    if (PointIn(o, x, y, false)) return false;
  return true;
}

} // namespace

// Judges the variant at its present position and moves nothing. Three tests complete each other:
// no pair of edges may cross, every vertex and edge midpoint of the variant must be in the free
// space, and no free-space vertex may lie strictly within the variant. The cheap box comparison
// comes first and settles most hopeless positions without looking at edges.
bool NewAutoPolygonInPolygon(Rotated* variant, Rotated* freeSpace) {
  const EnvData* outer = freeSpace->firstGroupedData;
  if (!outer) return false;
  if (variant->globalOriginX < outer->rectOrgX - 1e-5L ||
      variant->globalOriginY < outer->rectOrgY - 1e-5L ||
      variant->globalOriginX + variant->globalrectWidth >
          outer->rectOrgX + outer->rectWidth + 1e-5L ||
      variant->globalOriginY + variant->globalrectHeight >
          outer->rectOrgY + outer->rectHeight + 1e-5L)
    return false;
  std::vector<const EnvData*> others;
  for (const EnvData* o = outer->next; o; o = o->next)
    others.push_back(o);
  // Every point asked of the outer polygon lies within the variant's box.
  thread_local PtInPolygonStrip strip;
  // The range is given in the outer polygon's own frame and widened by 1e-3 on both sides, so that
  // rounding cannot push a point of the variant's box out of the strip.
  strip.Build(outer, variant->globalOriginX - outer->rectOrgX - 1e-3L,
              variant->globalOriginX + variant->globalrectWidth - outer->rectOrgX + 1e-3L);
  for (const EnvData* m = variant->firstGroupedData; m; m = m->next) {
    if (!InsideFree(strip, others, m->ix + m->rectOrgX, m->iy + m->rectOrgY)) return false;
    // Catches an obstacle swallowed whole by the variant, where no edges need cross. Free-space
    // shapes are left out because NewFreeSpacePolygon sets their ix and iy to a far-off value that
    // marks no point of theirs.
    for (const EnvData* o : others)
      if (!o->isFreeSpace && PointIn(m, o->ix + o->rectOrgX, o->iy + o->rectOrgY, true))
        return false;
    // No edge of the variant crosses an edge of the free space.
    for (const EnvData* f = outer; f; f = f->next) {
      if (f->rectOrgX > m->rectOrgX + m->rectWidth + 0.01L ||
          m->rectOrgX > f->rectOrgX + f->rectWidth + 0.01L ||
          f->rectOrgY > m->rectOrgY + m->rectHeight + 0.01L ||
          m->rectOrgY > f->rectOrgY + f->rectHeight + 0.01L)
        continue;
      thread_local std::vector<int> candidates;
      // The box of m is moved into the frame of f, with Margin added so that the rounding of that
      // move cannot lose an edge that the exact comparison below would keep.
      bool listed = EnvEdgesNear(f, m->rectOrgX - f->rectOrgX - 0.01L - Margin(f, m),
                                 m->rectOrgX + m->rectWidth - f->rectOrgX + 0.01L + Margin(f, m),
                                 m->rectOrgY - f->rectOrgY - 0.01L - Margin(f, m),
                                 m->rectOrgY + m->rectHeight - f->rectOrgY + 0.01L + Margin(f, m),
                                 candidates);
      for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
        int j = NearAt(listed, candidates, k);
        const EnvPoint& q = f->Pt[j];
        AutoReal qx = q.x + f->rectOrgX, qy = q.y + f->rectOrgY;
        AutoReal lx = std::min(qx, qx + q.xDiff), hx = std::max(qx, qx + q.xDiff);
        AutoReal ly = std::min(qy, qy + q.yDiff), hy = std::max(qy, qy + q.yDiff);
        if (hx < m->rectOrgX - 0.01L || lx > m->rectOrgX + m->rectWidth + 0.01L ||
            hy < m->rectOrgY - 0.01L || ly > m->rectOrgY + m->rectHeight + 0.01L)
          continue;
        // Points count from 1, and the last one repeats the first, so stopping before envCount
        // visits each edge once.
        for (int i = 1; i < m->envCount; ++i) {
          const EnvPoint& p = m->Pt[i];
          if (ProperCrossing(p.x + m->rectOrgX, p.y + m->rectOrgY, p.xDiff, p.yDiff, qx, qy,
                             q.xDiff, q.yDiff))
            return false;
        }
      }
    }
    // Every vertex and edge midpoint of the variant inside or on the free space.
    for (int i = 1; i < m->envCount; ++i) {
      const EnvPoint& p = m->Pt[i];
      AutoReal x = p.x + m->rectOrgX, y = p.y + m->rectOrgY;
      if (!InsideFree(strip, others, x, y)) return false;
      // The midpoint finds an edge that has both ends on the boundary but spans a notch between
      // them. ProperCrossing ignores such an edge because it meets the boundary at its ends.
      if (!InsideFree(strip, others, x + p.xDiff / 2, y + p.yDiff / 2)) return false;
    }
    // No vertex of the free space's boundary strictly inside the variant.
    for (const EnvData* f = outer; f; f = f->next) {
      thread_local std::vector<int> candidates;
      bool listed = EnvVerticesNear(
          f, m->rectOrgX - f->rectOrgX - 1e-5L - Margin(f, m),
          m->rectOrgX + m->rectWidth - f->rectOrgX + 1e-5L + Margin(f, m),
          m->rectOrgY - f->rectOrgY - 1e-5L - Margin(f, m),
          m->rectOrgY + m->rectHeight - f->rectOrgY + 1e-5L + Margin(f, m), candidates);
      for (int k = 0; k < NearCount(listed, candidates, f); ++k) {
        int j = NearAt(listed, candidates, k);
        AutoReal x = f->AbsX(j), y = f->AbsY(j);
        if (PointIn(m, x, y, false)) return false;
      }
    }
  }
  AutoTraceStop("found NewAutoPolygonInPolygon", {}, {variant, freeSpace});
  return true;
}

// Returns with the variant standing wherever the attempt ended, on failure too, so the caller has
// to move it back. On success the state belongs to that position and can be handed to
// AutoCompactCavity.
bool TestStartRightIsNode(Rotated* freeSpace, const FixedSide& fixed, EnvData* f, int v,
                          Rotated* variant, EnvData* m, int j, bool lastPanel, CompactState& state,
                          AutoMinLeft& best, int kind) {
  if (!f || f->envCount < 2) {
    AutoNestMessage("problem 1 in TestStart");
    return false;
  }
  ShiftBy(variant, f->AbsX(v) - m->AbsX(j), f->AbsY(v) - m->AbsY(j));
  // Compares with the box of f alone, before any sliding: a start that sticks out of this box is
  // given up at once, even if a slide would follow.
  if (variant->globalOriginX < f->rectOrgX - 1e-5L ||
      variant->globalOriginY < f->rectOrgY - 1e-5L ||
      variant->globalOriginX + variant->globalrectWidth > f->rectOrgX + f->rectWidth + 1e-5L ||
      variant->globalOriginY + variant->globalrectHeight > f->rectOrgY + f->rectHeight + 1e-5L)
    return false;
  // Slide along the corner's edge until the variant, stopped by something, lies wholly in
  // the free space: where the corner itself is too tight the start moves on along the edge.
  state = CompactState{};
  // The state is set up as if the variant had just turned onto the edge leaving v: direction and
  // length come from that edge, and the whole length is still to be travelled.
  state.ResetRing();
  state.inCavity = true;
  state.dirX = f->Pt[v].xDiff;
  state.dirY = f->Pt[v].yDiff;
  state.compactDirLength = f->Pt[v].lDiff;
  state.remaining = state.compactDirLength;
  state.lineSide = f;
  state.rememberiNode = v;
  state.otherSide = m;
  state.iLine = j;
  // An edge without length gives no direction to slide in.
  if (state.compactDirLength < 1e-11L) return false;
  for (int watchDog = 1; watchDog <= 1000; ++watchDog) {
    int seeds = StepContacts(fixed, variant, state);
    if (state.ringSum < 1) return false;
    // The first seeds entries were there before the step; contacts met along the edge come after
    // them.
    if (static_cast<int>(state.inter.size()) <= seeds) { // nothing met along the edge
      AutoTraceStop("end of line1", {static_cast<double>(state.remaining)}, {variant, freeSpace});
      return false;
    }
    int chosen = ChooseContact(variant, state);
    if (chosen < 0) {
      // Hemmed in: as far as the nearest contact along the edge, and no further.
      ShiftToContact(variant, state, state.inter.back());
      bool inside = NewAutoPolygonInPolygon(variant, freeSpace);
      if (inside) {
        NoteContactsAtPosition(variant, state);
        ScorePosition(freeSpace, variant, kind, lastPanel, state.atPosition, best,
                      &state.followedSource);
      }
      AutoTraceStop("hemmed in",
                    {static_cast<double>(variant->globalOriginX),
                     static_cast<double>(variant->globalOriginY)},
                    {variant, freeSpace});
      return inside;
    }
    // Taken as a copy, so it does not refer into state.inter while the state is passed on to the
    // calls below.
    const AutoContact c = state.inter[chosen];
    // With 100 left and a contact at 30 the next round has 70 to go. A contact at 99.9995 leaves
    // 0.0005, which counts as having reached the end.
    state.remaining -= c.mu;
    if (state.remaining < 0.001L) { // met only at the edge's end
      AutoTraceStop("end of line2", {static_cast<double>(state.remaining)}, {variant, freeSpace});
      return false;
    }
    ShiftToContact(variant, state, c);
    // FollowContact is called only for an accepted position. Otherwise the direction stays as it
    // is, and the next round slides further along the same edge.
    if (NewAutoPolygonInPolygon(variant, freeSpace)) {
      FollowContact(variant, state, chosen);
      ScorePosition(freeSpace, variant, kind, lastPanel, state.atPosition, best,
                    &state.followedSource);
      return true;
    }
  }
  AutoNestMessage("watchDog > 1000 in TestStartRightIsNode", true);
  return false;
}

// Ends with true when no further step is possible, when no contact ring is left, when the walk has
// come round, or when a kind 2 walk nears the right end of the free space. The full inside test is
// made after the first step only, so the caller has to test the position where the walk ends.
bool AutoCompactCavity(Rotated* freeSpace, const FixedSide& fixed, Rotated* variant,
                       CompactState& state, bool lastPanel, AutoMinLeft& best, int kind) {
  state.inCavity = true;
  AutoReal rightEnd = freeSpace->globalOriginX + freeSpace->globalrectWidth - 1;
  AutoReal top = freeSpace->globalOriginY + freeSpace->globalrectHeight;
  int rememberedNode = 0;
  const EnvData* rememberedSide = nullptr;
  AutoReal rememberedX = 0, rememberedY = 0;
  for (int step = 1; step <= 10001; ++step) {
    if (NextAutoCompact(fixed, variant, state)) return true;
    if (state.ringSum < 1) return true;
    if (kind == 2 && variant->globalOriginX + variant->globalrectWidth >= rightEnd) return true;
    if (step == 1 && !NewAutoPolygonInPolygon(variant, freeSpace)) return false;
    // The second step supplies the mark for having come full circle: the edge followed and the
    // place reached.
    if (step == 2) {
      rememberedNode = state.rememberiNode;
      rememberedSide = state.lineSide;
      rememberedX = variant->globalOriginX;
      rememberedY = variant->globalOriginY;
    }
    // A second way to notice a closed round, by place instead of by edge. The first ten steps are
    // exempt, so that short moves near the beginning do not end the walk.
    if (step > 10 && std::fabs(variant->globalOriginX - rememberedX) < 0.01L &&
        std::fabs(variant->globalOriginY - rememberedY) < 0.01L)
      return true;
    if (variant->globalOriginY + variant->globalrectHeight > top + 0.01L ||
        variant->globalOriginY < -0.01L)
      return false;
    AutoTraceStop("AutoCompactCavity",
                  {static_cast<double>(step), static_cast<double>(variant->globalOriginX),
                   static_cast<double>(variant->globalOriginY)},
                  {variant, freeSpace});
    if (step >= 3) {
      if (state.rememberiNode == rememberedNode && state.lineSide == rememberedSide) return true;
      ScorePosition(freeSpace, variant, kind, lastPanel, state.atPosition, best,
                    &state.followedSource);
    }
  }
  return true;
}

namespace {

// Compares exactly, without tolerance, since one side is a plain copy of the other: any difference
// means the walk has found something better.
bool SameBest(const AutoMinLeft& a, const AutoMinLeft& b) {
  return a.iMinMu == b.iMinMu && a.chosen == b.chosen && a.x == b.x && a.y == b.y;
}

} // namespace

// Each marked corner is paired with the convex corners of the variant until a pair gives a usable
// start. The first walk that improves on its start and ends inside finishes the whole search,
// leaving later corners untried and still marked. If no walk does so, the scored starts remain in
// best.
bool AutoLeftMostUnclosedCavitys(Rotated* freeSpace, Rotated* variant, bool firstShapeOnly,
                                 bool lastPanel, AutoMinLeft& best, int kind) {
  for (EnvData* m = variant->firstGroupedData; m; m = m->next)
    for (int i = 1; i <= m->envCount; ++i)
      m->Pt[i].cavityMark = 1;
  bool any = false;
  int watchDog = 0;
  FixedSide fixed = WholeFixedSide(freeSpace);
  AutoReal homeX = variant->globalOriginX, homeY = variant->globalOriginY;
  for (EnvData* f = freeSpace->firstGroupedData; f; f = firstShapeOnly ? nullptr : f->next) {
    if (!f->isFreeSpace) continue;
    for (int v = 1; v < f->envCount; ++v) {
      if (!f->Pt[v].cavityMark) continue;
      AutoReal a = f->Pt[v].angle;
      bool cornerDone = false;
      for (EnvData* m = variant->firstGroupedData; m && !cornerDone; m = m->next)
        for (int j = 1; j < m->envCount && !cornerDone; ++j) {
          if (!m->Pt[j].convex) continue;
          // The variant's corner opens on the free side of the corner's edge: its leaving
          // edge turns to the right of that edge, its arriving edge comes from the right.
          // An edge lying along the corner's edge is allowed, so that a corner can sit
          // square in a square corner.
          AutoReal tj = Wrap(m->Pt[j].angle - a);
          AutoReal tp = Wrap(m->Pt[PrevIndex(m, j)].angle - a);
          if (tp > 2 * Pi - 1e-9L) tp = 0;
          // Take the corner's edge at angle 0, with the free side below it. A variant corner
          // arriving upwards (Pi / 2) and leaving to the left (Pi) passes, as its body lies below
          // the edge. One arriving to the right (0) fails.
          if (!(tp > 0 && tp <= Pi + 1e-9L && tj >= Pi - 1e-9L && tj < 2 * Pi)) continue;
          CompactState st;
          if (TestStartRightIsNode(freeSpace, fixed, f, v, variant, m, j, lastPanel, st, best,
                                   kind)) {
            any = true;
            if (++watchDog > 100000) AutoNestMessage("watchDog > 100000 subLeftMostInCavitys");
            AutoReal startX = variant->globalOriginX, startY = variant->globalOriginY;
            // The score, contacts and source of the start are kept because the walk overwrites all
            // three.
            AutoMinLeft atStart = best;
            std::vector<AutoContact> startContacts = st.atPosition;
            intptr_t startSource = st.followedSource;
            f->Pt[v].cavityMark = 0;
            bool walked = AutoCompactCavity(freeSpace, fixed, variant, st, lastPanel, best, kind);
            if (walked && !SameBest(best, atStart) && NewAutoPolygonInPolygon(variant, freeSpace)) {
              MoveRotatedTo(variant, homeX, homeY);
              return true;
            }
            // The walk brought nothing usable, so its scores are dropped with it and the start is
            // put back as the result for this corner.
            MoveRotatedTo(variant, startX, startY);
            best = atStart;
            if (NewAutoPolygonInPolygon(variant, freeSpace)) {
              ScorePosition(freeSpace, variant, kind, lastPanel, startContacts, best, &startSource);
              cornerDone = true;
            } else {
              AutoNestMessage("NOT NewAutoPolygonInPolygon 2nd", true);
            }
          }
          // The start test leaves the variant displaced, and the next pair must begin from the
          // same home position.
          MoveRotatedTo(variant, homeX, homeY);
        }
      f->Pt[v].cavityMark = 0;
    }
  }
  MoveRotatedTo(variant, homeX, homeY);
  return any;
}
