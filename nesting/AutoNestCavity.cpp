/*
 * Decides whether a shape fits inside a free region, and uses that test to set a variant into
 * marked corners of the region. The corner search first rejects pairs of corners whose angles
 * cannot fit, then moves the variant corner onto corner, tests the fit, scores it and walks on
 * round the pocket, scoring further positions that still fit. The trials move the variant itself,
 * and its starting position is put back after each. Small tolerances let shapes touch without
 * counting as overlapping.
 */
#include "nesting/AutoNestCavity.h"

#include <algorithm>
#include <cmath>

#include "nesting/AutoNestSlide.h"

namespace {

constexpr AutoReal Pi = 3.14159265358979323846264338327950288L;

// Brings an angle into the range from 0 up to, but not including, 2 pi: -pi/2 becomes 3 pi/2 and 2
// pi becomes 0.
AutoReal Wrap(AutoReal t) {
  while (t < 0) t += 2 * Pi;
  while (t >= 2 * Pi) t -= 2 * Pi;
  return t;
}

// Takes each edge as a start point and a vector and finds how far along each they meet, s on the
// first and u on the second. Both must be clear of the ends, so edges that only touch at an end do
// not count. For (0,0)+(10,0) and (5,-5)+(0,10), r is 100 and s and u are both 0.5: a crossing.
bool ProperCrossing(AutoReal ax, AutoReal ay, AutoReal ex, AutoReal ey, AutoReal cx, AutoReal cy,
                    AutoReal fx, AutoReal fy) {
  AutoReal r = ex * fy - ey * fx;
  // Parallel edges and edges without length give r near 0. They are not reported, and the
  // divisions below are avoided.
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
  // The point goes in relative to the origin of the shape's box, with y before x.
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
  return strip.Inside(boundaryCounts, on, code, y - s->rectOrgY, x - s->rectOrgX);
}

// The boundary counts as inside for the outer polygon but not for the others, so a point may lie
// on either kind of edge without failing.
bool InsideFree(const PtInPolygonStrip& outer, const std::vector<const EnvData*>& others,
                AutoReal x, AutoReal y) {
  if (!PointIn(outer, x, y, true)) return false;
  for (const EnvData* o : others)
    if (PointIn(o, x, y, false)) return false;
  return true;
}

} // namespace

// Works from cheap to costly: boxes, one point per shape, edge crossings, then vertices and
// midpoints. The first failure ends it.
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
  for (const EnvData* o = outer->next; o; o = o->next) others.push_back(o);
  // Every point asked of the outer polygon lies within the variant's box.
  thread_local PtInPolygonStrip strip;
  // The limits are in the outer polygon's own coordinates: with its origin at 100 and a variant 20
  // wide at 130, the strip runs from 29.999 to 50.001. The strip object is kept per thread between
  // calls, so it must be rebuilt before InsideFree uses it.
  strip.Build(outer, variant->globalOriginX - outer->rectOrgX - 1e-3L,
              variant->globalOriginX + variant->globalrectWidth - outer->rectOrgX + 1e-3L);
  for (const EnvData* m = variant->firstGroupedData; m; m = m->next) {
    if (!InsideFree(strip, others, m->ix + m->rectOrgX, m->iy + m->rectOrgY)) return false;
    // The reverse question finds an obstacle swallowed whole by the variant, where no edges cross.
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
      // Points run from index 1 to envCount - 1, each carrying the vector of its edge in xDiff and
      // yDiff.
      for (int j = 1; j < f->envCount; ++j) {
        const EnvPoint& q = f->Pt[j];
        AutoReal qx = q.x + f->rectOrgX, qy = q.y + f->rectOrgY;
        AutoReal lx = std::min(qx, qx + q.xDiff), hx = std::max(qx, qx + q.xDiff);
        AutoReal ly = std::min(qy, qy + q.yDiff), hy = std::max(qy, qy + q.yDiff);
        if (hx < m->rectOrgX - 0.01L || lx > m->rectOrgX + m->rectWidth + 0.01L ||
            hy < m->rectOrgY - 0.01L || ly > m->rectOrgY + m->rectHeight + 0.01L)
          continue;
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
      // The midpoint finds an edge whose ends both lie on the boundary while the edge itself cuts
      // across a notch; ProperCrossing ignores contact at the ends.
      if (!InsideFree(strip, others, x + p.xDiff / 2, y + p.yDiff / 2)) return false;
    }
    // No vertex of the free space's boundary strictly inside the variant.
    for (const EnvData* f = outer; f; f = f->next)
      for (int j = 1; j < f->envCount; ++j) {
        AutoReal x = f->AbsX(j), y = f->AbsY(j);
        if (PointIn(m, x, y, false)) return false;
      }
  }
  return true;
}

bool AutoLeftMostUnclosedCavitys(Rotated* freeSpace, Rotated* variant, bool firstShapeOnly,
                                 bool lastPanel, AutoMinLeft& best, int kind) {
  bool any = false;
  FixedSide fixed = WholeFixedSide(freeSpace);
  AutoReal saveX = variant->globalOriginX, saveY = variant->globalOriginY;
  std::vector<AutoContact> touching;
  for (EnvData* f = freeSpace->firstGroupedData; f; f = firstShapeOnly ? nullptr : f->next) {
    if (!f->isFreeSpace) continue;
    for (int v = 1; v < f->envCount; ++v) {
      if (!f->Pt[v].cavityMark) continue;
      // Cleared before the trial, so a corner is tried once and later calls pass over it unless it
      // is marked again.
      f->Pt[v].cavityMark = 0;
      // Only corners of the free region (where its boundary turns right) hold a corner.
      if (f->Pt[v].convex) continue;
      AutoReal freeStart = Wrap(f->Pt[v].angle);
      AutoReal freeEnd = Wrap(f->Pt[PrevIndex(f, v)].angle + Pi);
      AutoReal freeSpan = Wrap(freeStart - freeEnd);
      for (EnvData* m = variant->firstGroupedData; m; m = m->next)
        for (int j = 1; j < m->envCount; ++j) {
          if (!m->Pt[j].convex) continue;
          // The variant's corner must open within the free corner.
          AutoReal ms = Wrap(m->Pt[j].angle);
          AutoReal mSpan = Wrap(m->Pt[PrevIndex(m, j)].angle + Pi - ms);
          // The free arc runs counter-clockwise from the arriving edge turned back to the
          // leaving edge.
          AutoReal a0 = Wrap(ms - freeEnd);
          // Passes when the variant's corner, measured from freeEnd, stays within the free span.
          // With a free corner from 0 to 90 degrees, a 45 degree corner starting at 30 ends at 75
          // and passes; starting at 60 it ends at 105 and is skipped.
          if (a0 + mSpan > freeSpan + 1e-9L) continue;
          AutoReal dx = f->AbsX(v) - m->AbsX(j), dy = f->AbsY(v) - m->AbsY(j);
          ShiftBy(variant, dx, dy);
          if (NewAutoPolygonInPolygon(variant, freeSpace)) {
            any = true;
            FindTouching(fixed, variant, touching);
            ScorePosition(freeSpace, variant, kind, lastPanel, touching, best);
            // A short walk round the pocket from the corner.
            CompactState st;
            st.ResetRing();
            // The walk is seeded with the direction and length of the free edge that leaves this
            // corner.
            st.dirX = f->Pt[v].xDiff;
            st.dirY = f->Pt[v].yDiff;
            st.compactDirLength = f->Pt[v].lDiff;
            st.remaining = st.compactDirLength;
            st.lineSide = f;
            AutoReal firstX = 0, firstY = 0;
            for (int step = 1; step <= 200; ++step) {
              if (NextAutoCompact(fixed, variant, st)) break;
              if (st.ringSum < 1) break;
              if (!NewAutoPolygonInPolygon(variant, freeSpace)) break;
              ScorePosition(freeSpace, variant, kind, lastPanel, st.touching, best);
              // The position after step 2 marks the start of the round. It is compared only from
              // step 11 on, so the walk has time to move away before a return ends it.
              if (step == 2) {
                firstX = variant->globalOriginX;
                firstY = variant->globalOriginY;
              } else if (step > 10 && std::fabs(variant->globalOriginX - firstX) < 0.01L &&
                         std::fabs(variant->globalOriginY - firstY) < 0.01L) {
                break;
              }
            }
          }
          // Needed after a failed fit too, since ShiftBy has already moved the variant.
          MoveRotatedTo(variant, saveX, saveY);
        }
    }
  }
  return any;
}
