/*
 * Edits curves and contours of the panel in the shaping window: flipping, reflecting about a line,
 * rounding a corner afresh, waving, copying a selection to a new panel, joining two contours and
 * smoothing, plus an area report. The tools take the current panel and curve from ShapeEditor.
 * Curve points are held relative to the chord from start to end, so moving or turning a curve
 * changes just its ends, while mirroring or reversing it must rewrite the points too. Contours are
 * walked by matching ends, and TestClosed relinks a closed one into a single run of the list,
 * which the two join steps depend on. A curve removed from the edited panel leaves the duplicate
 * pair before it is freed.
 */
#include "shape_editor/FitTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/ReduceRuns.h"
#include "panels/import/Separate.h"
#include "shape_editor/FitCommands.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/RoundCorner.h"
#include "shape_editor/fit.h"

namespace {

ShapeEditorState& S() {
  return ShapeEditor;
}

// Gates the code that works on chord-relative points; a null curve or one of another type, such as
// a circle or cross, gives false.
bool HasChord(const Curve* c) {
  return c && (c->curveType == SplineCurveType || c->curveType == LineCurveType ||
               c->curveType == BSplineCurveType);
}

// With two points there is nothing between the ends, so such a curve can be lengthened by moving
// an end without touching its points.
bool Straight(const Curve* c) {
  return c && c->curveType == LineCurveType && c->line.count == 2;
}

// Mirrors the shape about its own chord by changing the sign of the sideways coordinate. The ends
// are left alone, so callers pair it with MirrorEnds. A spline is fitted again because its points
// have changed.
void NegateV(Curve* c) {
  if (PointArrayHeader* a = CurvePoints(c)) {
    for (int32_t i = 0; i < a->count; ++i)
      a->points[i].y = -a->points[i].y;
    if (c->curveType == SplineCurveType) FitSpline(c->spline);
  }
}

// The fixed point of a flip. An internal cross or circle is placed by its start point, so the
// current end is ignored for it; without a current curve the result is a default point.
Point2D CurrentPoint() {
  const Curve* c = S().curve;
  if (!c) return {};
  if (!c->isOutline && (c->curveType == CrossCurveType || c->curveType == CircleCurveType))
    return c->startPoint;
  return S().atStart ? c->startPoint : c->endPoint;
}

// Horizontal means that x changes and y stays: with about.x = 100, an end at x = 130 goes to 2 *
// 100 - 130 = 70. The points between the ends are not mirrored here.
void MirrorEnds(Curve* c, const Point2D& about, bool horizontal) {
  for (Point2D* e : {&c->startPoint, &c->endPoint}) {
    if (horizontal)
      e->x = 2 * about.x - e->x;
    else
      e->y = 2 * about.y - e->y;
  }
}

// The curve joined at the end of `c` among `pool`, within 1e-5.
Curve* NextInRun(Curve* c, const std::vector<Curve*>& pool) {
  // The first match in pool order wins where several curves start at the same place, and a curve
  // is not accepted as its own successor. Direction matters: a neighbour whose end, not its start,
  // lies here is not found.
  for (Curve* k : pool)
    if (k != c && Equal2DTol(k->startPoint, c->endPoint, 1e-5)) return k;
  return nullptr;
}

// Two straight pieces in a row on one line become one.
void MergeCollinear(Panel2D* p, std::vector<Curve*> run) {
  // The run should be in running order, since just cyclic neighbours are compared. Each merge
  // restarts the scan because the erase shifts the indexes, and merging stops at two curves so
  // that a contour is not collapsed further.
  bool merged = true;
  while (merged && run.size() > 2) {
    merged = false;
    for (size_t i = 0; i < run.size() && !merged; ++i) {
      Curve* a = run[i];
      Curve* b = run[(i + 1) % run.size()];
      if (!Straight(a) || !Straight(b) || !Equal2DTol(a->endPoint, b->startPoint, 1e-5)) continue;
      double dx = a->endPoint.x - a->startPoint.x, dy = a->endPoint.y - a->startPoint.y;
      bool onLine = false;
      // Dividing by the larger component keeps the line equation usable for steep and flat pieces
      // alike. For a from (0,0) to (10,0) and b ending at (25,0), dx = 10 gives y = 0 at x = 25,
      // so b lies on the line and a is extended to (25,0). The tolerance grows with coordinates
      // above 1.
      if (std::fabs(dx) >= std::fabs(dy) && std::fabs(dx) > 0.001) {
        double y = a->startPoint.y + dy * (b->endPoint.x - a->startPoint.x) / dx;
        onLine = std::fabs(y - b->endPoint.y) <= 1e-5 * std::max(1.0, std::fabs(y));
      } else if (std::fabs(dy) > 0.001) {
        double x = a->startPoint.x + dx * (b->endPoint.y - a->startPoint.y) / dy;
        onLine = std::fabs(x - b->endPoint.x) <= 1e-5 * std::max(1.0, std::fabs(x));
      }
      if (!onLine) continue;
      a->endPoint = b->endPoint;
      // Everything that may still point at b lets go of it before the free: the duplicate pair,
      // the panel's list and the current curve, which passes to the piece that absorbed it.
      ForgetDuplicate(b);
      TakeCurveOutOfList(p->firstCurve, b);
      if (S().curve == b) S().curve = a;
      KillCurvePtr(b);
      run.erase(run.begin() + static_cast<long>((i + 1) % run.size()));
      merged = true;
    }
  }
}

double ChordAngle(const Curve* c) {
  return std::atan2(c->endPoint.y - c->startPoint.y, c->endPoint.x - c->startPoint.x) * 180 / M_PI;
}

// Returns a separate polyline copy in panel coordinates, or null for a curve without a chord. The
// caller owns it and frees it with KillCurvePtr. The original curve and its place in the list are
// not changed.
Curve* GlobalLine(Curve* c) {
  if (!HasChord(c)) return nullptr;
  Curve* copy = c->curveType == LineCurveType ? DuplicateCurve(c) : createLineCurve(c, 0, true);
  if (!copy) return nullptr;
  copy->next = copy->prev = nullptr;
  Point2D s, e, n;
  GetCurveEnds(copy, s, e, n);
  LocalToGlobalArray(copy, s, e, n);
  return copy;
}

std::string OneDecimal(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// Builds an unlinked line curve from panel coordinates, taking pen, seams, outline flag and
// contour from another curve. The points must not be empty, as the first and last become the ends.
// Those ends are set before GlobalToLocalArray, which turns the points into chord-relative ones.
Curve* NewGlobalLine(const std::vector<Point2D>& pts, const Curve* like) {
  Curve* c = newCurvePtr(LineCurveType, 0, like->penStyle, like->isOutline,
                         static_cast<int32_t>(std::max<size_t>(pts.size(), 2)), 1,
                         like->outerSeam(), like->innerSeam(), nullptr);
  c->next = c->prev = nullptr;
  c->line.count = static_cast<int32_t>(pts.size());
  std::copy(pts.begin(), pts.end(), c->line.points);
  c->startPoint = pts.front();
  c->endPoint = pts.back();
  c->contour = like->contour;
  GlobalToLocalArray(c);
  return c;
}

// A three-point spline through a, its middle point m and b.
Curve* NewSpline3(const Point2D& a, const Point2D& m, const Point2D& b, const Curve* like) {
  Curve* c = newCurvePtr(SplineCurveType, 0, like->penStyle, like->isOutline, 3, 1,
                         like->outerSeam(), like->innerSeam(), nullptr);
  c->next = c->prev = nullptr;
  c->startPoint = a;
  c->endPoint = b;
  c->spline.count = 3;
  Point2D s = a, e = b, n;
  // The chord turned a quarter to the left, at the chord's own length: for a chord of (10,0) it is
  // (0,10). In chord coordinates the ends are then (0,0) and (1,0), and only m has to be
  // converted.
  n = {-(e.y - s.y), e.x - s.x};
  c->spline.points[0] = {0, 0};
  c->spline.points[1] = PointToUV2D(m, s, e, n);
  c->spline.points[2] = {1, 0};
  FitSpline(c->spline);
  c->contour = like->contour;
  return c;
}

// The middle of the circular arc from a to b that leaves a in direction d.
Point2D ArcMiddle(const Point2D& a, const Point2D& b, const Point2D& d) {
  Point2D mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  double half = Distance2D(a, b) / 2;
  double dl = std::hypot(d.x, d.y);
  // Coinciding ends or a zero direction define no arc, so the middle of the chord is returned and
  // the spline through it comes out straight. WaveCurve relies on this when it finds no usable
  // direction.
  if (half <= 1e-4 || dl <= 0) return mid;
  Point2D ch{(b.x - a.x) / (2 * half), (b.y - a.y) / (2 * half)};
  Point2D u{d.x / dl, d.y / dl};
  double sn = u.x * ch.y - u.y * ch.x; // turn from the direction to the chord
  // Also catches a direction pointing straight back along the chord, where phi would be 180
  // degrees and the tangent of its half would blow up.
  if (std::fabs(sn) < 1e-6) return mid;
  double cs = u.x * ch.x + u.y * ch.y;
  // The tangent makes angle phi with the chord; the sagitta is half * tan(phi / 2).
  double phi = std::atan2(sn, cs);
  double sag = half * std::tan(phi / 2);
  // For a = (0,0), b = (10,0) and d = (0,1), sn is -1 and phi is -90 degrees, so sag is 5 *
  // tan(-45) = -5 and the result is (5,5), the top of the half circle that leaves a upwards.
  Point2D left{-ch.y, ch.x};
  return {mid.x - left.x * sag, mid.y - left.y * sag};
}

} // namespace

// Makes the curve run the other way without moving it on the panel. The tangent and right-angle
// flags belong to the ends and are exchanged with them. Links in the list are not touched, so a
// caller reversing a whole run must also reorder it.
void ReverseCurve(Curve* c) {
  if (!c) return;
  std::swap(c->startPoint, c->endPoint);
  const uint8_t tangentAtStart = c->tangentAtStart(), rightAngleAtStart = c->rightAngleAtStart();
  c->setTangentAtStart(c->tangentAtEnd());
  c->setTangentAtEnd(tangentAtStart);
  c->setRightAngleAtStart(c->rightAngleAtEnd());
  c->setRightAngleAtEnd(rightAngleAtStart);
  // Seen from the other end, the distance along the chord is counted backwards and left becomes
  // right: (0.25, 0.1) turns into (0.75, -0.1). The array is then reversed so that the points
  // again go from the new start to the new end.
  if (PointArrayHeader* a = CurvePoints(c)) {
    for (int32_t i = 0; i < a->count; ++i)
      a->points[i] = {1 - a->points[i].x, -a->points[i].y};
    std::reverse(a->points, a->points + a->count);
    if (c->curveType == SplineCurveType) FitSpline(c->spline);
  }
}

// Takes any point of the axis from the line's start, so the line must be exactly along x or y for
// the mirror to be true. The copy is also reversed, because mirroring alone would turn a contour's
// sense round. It comes back unlinked and unselected, and the caller places it and sets its
// contour.
Curve* MirrorCurveAbout(const Curve* curve, const Curve* line, bool vertical) {
  Curve* copy = DuplicateCurve(curve);
  if (!copy) {
    InformationBox("1 in Reflect");
    return nullptr;
  }
  copy->next = copy->prev = nullptr;
  copy->selected = 0;
  MirrorEnds(copy, line->startPoint, vertical);
  NegateV(copy);
  ReverseCurve(copy);
  return copy;
}

// Mirrors about the current point, which therefore stays put. With an outline side current, the
// whole panel is flipped, internal curves included; otherwise the selected curves if several are
// selected, or else the current curve's contour.
void FlipCurves(bool horizontal) {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  if (!p || !st.curve) return;
  Point2D c = CurrentPoint();
  EditorPanel(p).changed = 1;
  bool outline = st.curve->isOutline != 0;
  std::vector<Curve*> curves;
  if (MultipleSelected() || outline) {
    for (Curve* k = p->firstCurve; k; k = k->next)
      if (outline || k->selected) curves.push_back(k);
  } else {
    for (Curve* k = p->firstCurve; k; k = k->next)
      if (k->contour == st.curve->contour) curves.push_back(k);
  }
  for (Curve* k : curves) {
    MirrorEnds(k, c, horizontal);
    if (HasChord(k)) NegateV(k);
  }
  if (outline) {
    // The mirrored outline would run the other way round: its run of sides is reversed.
    std::vector<Curve*> sides;
    for (Curve* k = p->firstCurve; k && k->isOutline; k = k->next)
      sides.push_back(k);
    // The first curve after the outline sides, to be hooked on again once they are relinked. This
    // takes the sides to be together at the head of the list.
    Curve* rest = sides.empty() ? p->firstCurve : sides.back()->next;
    for (Curve* k : sides)
      ReverseCurve(k);
    Curve* prev = nullptr;
    for (auto it = sides.rbegin(); it != sides.rend(); ++it) {
      (*it)->prev = prev;
      if (prev)
        prev->next = *it;
      else
        p->firstCurve = *it;
      prev = *it;
    }
    if (prev) {
      prev->next = rest;
      if (rest) rest->prev = prev;
    }
    // Reversing the sides exchanged start and end, so switching the current end keeps the same
    // physical point current.
    st.atStart = !st.atStart;
    st.zoomed = false;
  }
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  NotifyControlsChanged();
}

// Replaces the current line by the mirrored copy of the rest of its contour, doubling the shape
// across that line. Every refusal comes before the first change, so false means the panel is as it
// was. Success adds no undo state and does not redraw; that is left to the caller.
bool Reflect() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* line = st.curve;
  if (!p || !line) return false;
  double dx = line->endPoint.x - line->startPoint.x, dy = line->endPoint.y - line->startPoint.y;
  bool vertical;
  if (std::fabs(dx) < 0.001 && std::fabs(dy) > 1)
    vertical = true;
  else if (std::fabs(dy) < 0.001 && std::fabs(dx) > 1)
    vertical = false;
  else {
    InformationBox("Need to select a vertical or horizontal line");
    return false;
  }
  std::vector<Curve*> pool;
  if (line->isOutline) {
    for (Curve* k = p->firstCurve; k; k = k->next)
      if (k->isOutline) pool.push_back(k);
  } else {
    for (Curve* k = p->firstCurve; k; k = k->next)
      if (k->contour == line->contour) pool.push_back(k);
    if (pool.size() < 2) {
      InformationBox("can not reflect just one line");
      return false;
    }
    // Closed: the walk from the line comes back to it.
    bool closed = false;
    // Stops a walk that has run into a loop which does not contain the line; without it such a
    // walk would never end.
    std::vector<Curve*> seen;
    for (Curve* k = NextInRun(line, pool); k; k = NextInRun(k, pool)) {
      if (k == line) {
        closed = true;
        break;
      }
      if (std::find(seen.begin(), seen.end(), k) != seen.end()) break;
      seen.push_back(k);
    }
    if (!closed) {
      InformationBox("can only reflect closed shapes");
      return false;
    }
  }
  // The run from the line's end back round to the line.
  std::vector<Curve*> walk;
  for (Curve* k = NextInRun(line, pool); k && k != line; k = NextInRun(k, pool)) {
    if (std::find(walk.begin(), walk.end(), k) != walk.end()) break;
    walk.push_back(k);
  }
  // The outline has had no closure check so far, so this one covers it: the last curve walked must
  // lead back into the line.
  if (walk.empty() || NextInRun(walk.back(), pool) != line) {
    InformationBox("2 in reflect");
    return false;
  }
  std::vector<Curve*> copies;
  for (Curve* k : walk)
    if (Curve* m = MirrorCurveAbout(k, line, vertical)) copies.push_back(m);
  // In the line's place, in the order the mirrored outline runs.
  Curve* anchor = line->prev;
  // The line is unlinked here but freed at the very end, because its ends, contour and outline
  // flag are still read below.
  TakeCurveOutOfList(p->firstCurve, line);
  Curve* prev = anchor;
  // If the line runs from P to Q and the walk is A, B, C from Q back to P, the mirrored copies run
  // C', B', A' from P to Q. Placing them last to first therefore fills the line's gap in running
  // order.
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
    Curve* m = *it;
    if (line->isOutline) {
      m->isOutline = 1;
    } else {
      m->contour = line->contour;
    }
    if (prev) {
      InsertCurveAfter(m, prev);
    } else {
      m->prev = nullptr;
      m->next = p->firstCurve;
      if (p->firstCurve) p->firstCurve->prev = m;
      p->firstCurve = m;
    }
    prev = m;
  }
  if (line->isOutline) {
    // Internal curves get mirrored copies right after the last outline side.
    Curve* lastSide = nullptr;
    for (Curve* k = p->firstCurve; k && k->isOutline; k = k->next)
      lastSide = k;
    // Collected before any copy goes in, so that the loop below does not meet its own copies and
    // mirror them again.
    std::vector<Curve*> internal;
    for (Curve* k = p->firstCurve; k; k = k->next)
      if (!k->isOutline) internal.push_back(k);
    int32_t lastContour = -1, contour = 0;
    for (Curve* k : internal) {
      Curve* m = MirrorCurveAbout(k, line, vertical);
      if (!m) continue;
      // Neighbours in the list with the same contour share one new number: contours 3, 3, 5 take
      // two new numbers, the first used twice.
      if (k->contour != lastContour) {
        contour = NextContourNumber(p);
        if (contour == 0) InformationBox("10 in Reflect");
        lastContour = k->contour;
      }
      m->contour = contour;
      // Each copy goes directly after the last side, so the copies end up in the opposite order to
      // their originals. As they are reversed too, a contour k1, k2 becomes k2', k1', which still
      // runs end to start.
      if (lastSide)
        InsertCurveAfter(m, lastSide);
      else {
        m->next = p->firstCurve;
        if (p->firstCurve) p->firstCurve->prev = m;
        p->firstCurve = m;
      }
    }
  }
  // The reflected run in running order, from its first mirrored copy.
  std::vector<Curve*> run;
  for (Curve* k = p->firstCurve; k; k = k->next)
    if (line->isOutline ? k->isOutline != 0 : k->contour == line->contour) run.push_back(k);
  std::vector<Curve*> ordered;
  for (Curve* k = run.empty() ? nullptr : run.front(); k;) {
    if (std::find(ordered.begin(), ordered.end(), k) != ordered.end()) break;
    ordered.push_back(k);
    k = NextInRun(k, run);
  }
  // If the walk by matching ends does not reach all the curves, the list order is used instead.
  // Merging is useful here because a side that met the old line at a right angle now continues
  // straight into its mirror image.
  MergeCollinear(p, ordered.size() == run.size() ? ordered : run);
  ForgetDuplicate(line);
  KillCurvePtr(line);
  st.curve = p->firstCurve;
  return true;
}

// Takes a curve from the panel's list and puts it in front of a private run. The run thus grows
// backwards, and callers must hand over the last curve first. Until the run is hooked on again,
// its curves are not reachable from the panel.
void MoveLinks(Panel2D* panel, Curve* curve, Curve*& run) {
  if (!curve->prev && panel->firstCurve != curve)
    DebugWarn(" thePanel^.firstCurve <> theCurve in MoveLinks fit");
  TakeCurveOutOfList(panel->firstCurve, curve);
  curve->prev = nullptr;
  curve->next = run;
  if (run) run->prev = curve;
  run = curve;
}

// More than a test: when the contour is closed it is relinked as one run beginning at start, and
// curves may be reversed. Returns the last curve of that run, or null with the panel untouched.
// Because a curve is never its own successor, a closed contour here has at least two curves.
Curve* TestClosed(Panel2D* panel, Curve* start) {
  if (!panel || !start) return nullptr;
  // The curves the walk has been through.
  std::unordered_set<const Curve*> visited;
  std::vector<Curve*> order;
  double turn = 0;
  Curve* c = start;
  bool closed = false;
  while (c) {
    visited.insert(c);
    order.push_back(c);
    // Curves not yet visited, or the start itself, are preferred where several begin at the same
    // point. Only if there are none is a visited one taken, which ends the walk as not closed.
    Curve* next = nullptr;
    for (Curve* k = panel->firstCurve; k && !next; k = k->next)
      if (k != c && k->contour == c->contour && Equal2DTol(k->startPoint, c->endPoint, 0.01) &&
          (k == start || !visited.count(k)))
        next = k;
    if (!next) {
      for (Curve* k = panel->firstCurve; k && !next; k = k->next)
        if (k != c && k->contour == c->contour && Equal2DTol(k->startPoint, c->endPoint, 0.01))
          next = k;
    }
    if (!next) break;
    // A very short chord, or one whose ends meet, has no dependable direction and is left out of
    // the sum.
    if (Distance2D(c->startPoint, c->endPoint) > 0.001 &&
        Distance2D(next->startPoint, next->endPoint) > 0.001) {
      double d = ChordAngle(next) - ChordAngle(c);
      // Brings the turn into -180 to 180: from a chord at 170 degrees to one at -170 the
      // difference is -340, which becomes a left turn of 20.
      while (d > 180)
        d -= 360;
      while (d < -180)
        d += 360;
      turn += d;
    }
    if (next == start) {
      closed = true;
      break;
    }
    if (visited.count(next)) break;
    c = next;
  }
  if (!closed) return nullptr;
  Curve* run = nullptr;
  Curve* result;
  // A square run anticlockwise gives four turns of 90, so 360, and keeps its direction; clockwise
  // it gives -360 and is reversed. For A, B, C, D the first case links A, B, C, D and returns D,
  // the second links A, D, C, B and returns B.
  if (turn > 300) {
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      MoveLinks(panel, *it, run);
    result = order.back();
  } else {
    for (size_t i = 1; i < order.size(); ++i) {
      ReverseCurve(order[i]);
      MoveLinks(panel, order[i], run);
    }
    ReverseCurve(start);
    MoveLinks(panel, start, run);
    result = order.size() > 1 ? order[1] : start;
  }
  if (run != start) DebugWarn("subFirst <> startCurve in TestClosed fit");
  Curve* runLast = findLastCurve(run);
  if (!panel->firstCurve) {
    DebugWarn("might be problem: thePanel.firstCurve = NIL in TestClosed fit");
    // Outline runs go to the head of the list and internal ones to its tail, which keeps the
    // outline sides in front of the internal curves.
    panel->firstCurve = run;
  } else if (run->isOutline) {
    runLast->next = panel->firstCurve;
    panel->firstCurve->prev = runLast;
    panel->firstCurve = run;
  } else {
    Curve* last = findLastCurve(panel->firstCurve);
    last->next = run;
    run->prev = last;
    if (findLastCurve(panel->firstCurve) != result)
      DebugWarn("theCurve <> endCurve in TestClosed fit");
  }
  return result;
}

// Removes the current curve between its two neighbours, extends them to a common corner and rounds
// that corner again. Both neighbours must be joined to it and have chords longer than 0.1,
// otherwise nothing happens.
void ChangeRound() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* cur = st.curve;
  if (!p || !cur) return;
  Curve* side1 = NeighbourAt(cur, true);
  Curve* side2 = NeighbourAt(cur, false);
  if (!side1 || !side2 || Distance2D(side1->startPoint, side1->endPoint) <= 0.1 ||
      Distance2D(side2->startPoint, side2->endPoint) <= 0.1)
    return;
  // Read now because the curve that holds them is freed below; they are put on the new round at
  // the end. The undo state that follows is what the failure path goes back to.
  double outer = cur->outerSeam(), inner = cur->innerSeam();
  addUndo(p, cur, st.atStart, st.pointIndex);
  double r1 = PrepareSideForRound(p->firstCurve, side1);
  double r2 = PrepareSideForRound(p->firstCurve, side2);
  ForgetDuplicate(cur);
  TakeCurveOutOfList(p->firstCurve, cur);
  KillCurvePtr(cur);
  // The old current curve has been freed, so the state must point at a live one before anything
  // else uses it.
  st.curve = side1;
  st.atStart = false;
  if (!TrimCurvesAtIntersection(side1, side2, true, true)) {
    InformationBox("sorry unable to change");
    UndoClick();
    return;
  }
  GlobalToLocalArray(side1);
  GlobalToLocalArray(side2);
  RestoreArcSide(p->firstCurve, side1, r1);
  RestoreArcSide(p->firstCurve, side2, r2);
  st.curve = side1;
  if (!RoundCorner(side1, false, false)) {
    if (UndoSnapshot* head = UndoHead(p)) newdisplay(head);
    RedrawShapeWindow();
    return;
  }
  if (st.curve) {
    st.curve->setOuterSeam(outer);
    st.curve->setInnerSeam(inner);
  }
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  NotifyControlsChanged();
}

// Joins the selected internal curves of the first selected contour, in list order, into one
// polygon. No closing edge is added, so the selection has to be a closed run for the area to be
// meaningful. The result is empty when nothing suitable is selected or a curve has no chord.
std::string GroupAreaText(std::string* centroid) {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  if (!p) return {};
  Curve* first = nullptr;
  for (Curve* k = p->firstCurve; k && !first; k = k->next)
    if (k->selected && !k->isOutline) first = k;
  if (!first) return {};
  std::vector<Point2D> pts{first->startPoint};
  for (Curve* k = first; k; k = k->next) {
    if (!k->selected || k->isOutline) continue;
    if (k->contour != first->contour) break;
    Curve* copy = GlobalLine(k);
    if (!copy) return {};
    for (int32_t i = 1; i < copy->line.count; ++i)
      pts.push_back(copy->line.points[i]);
    KillCurvePtr(copy);
  }
  // Signed sums over the edges. For a 10 by 10 square with a corner at the origin, the cross
  // products add up to 200, so the area is 100, and cx is 3000 / (6 * 100) = 5.
  double a = 0, cx = 0, cy = 0, ixx = 0, iyy = 0, len = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point2D& q = pts[i];
    const Point2D& r = pts[i + 1];
    double cr = q.x * r.y - r.x * q.y;
    a += cr;
    cx += (q.x + r.x) * cr;
    cy += (q.y + r.y) * cr;
    ixx += (q.y * q.y + q.y * r.y + r.y * r.y) * cr;
    iyy += (q.x * q.x + q.x * r.x + r.x * r.x) * cr;
    len += Distance2D(q, r);
  }
  a /= 2;
  ixx = std::fabs(ixx) / 12;
  iyy = std::fabs(iyy) / 12;
  // Without area there is no centroid to divide for, so it is not written. Otherwise the second
  // moments are moved from the origin to the centroid: for the same square, ixx is 40000 / 12 =
  // 3333.3 less 100 * 25, giving 833.3.
  if (std::fabs(a) > 1e-4) {
    cx /= 6 * a;
    cy /= 6 * a;
    ixx -= std::fabs(a) * cy * cy;
    iyy -= std::fabs(a) * cx * cx;
    if (centroid) *centroid = "centroid x, y = " + OneDecimal(cx) + " , " + OneDecimal(cy);
  }
  return "Area= " + OneDecimal(std::fabs(a)) +
         "mm2      Weight=" + OneDecimal(std::fabs(a) * 0.0027) +
         "kg/m      circumference=" + OneDecimal(len) + "    Ixx=" + OneDecimal(ixx) +
         "    Iyy=" + OneDecimal(iyy);
}

// Replaces the current curve by a straight-on lead-in, an arc, a row of three-point splines, a
// closing arc and a lead-out. Marks half a period apart are set along the curve and some are
// pushed to its left. A period of zero or less is refused, since it is divided by.
void WaveCurve(double period) {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* cur = st.curve;
  if (!p || !HasChord(cur) || period <= 0) return;
  Curve* copy = GlobalLine(cur);
  if (!copy) return;
  std::vector<Point2D> pts(copy->line.points, copy->line.points + copy->line.count);
  KillCurvePtr(copy);
  // Distance from the start to each point along the polyline, used to place marks by length.
  std::vector<double> at{0};
  for (size_t i = 1; i < pts.size(); ++i)
    at.push_back(at.back() + Distance2D(pts[i - 1], pts[i]));
  const double length = at.back();
  if (length < 0.001) return;
  int h = static_cast<int>(length / period);
  // Made even so that the wave comes back to the curve at its far end. For length 1000 and period
  // 200, h goes from 5 to 4, m is 100 and the rest is shared as u = 100 at both ends; the nine
  // marks then lie at 100, 200 up to 900.
  h -= h % 2;
  const double m = period / 2;
  const double u = (length - 2 * h * m) / 2;
  // Besides the point, seg returns the index of the polyline point that ends the segment hit. The
  // points before seg thus belong to the lead-in and those from seg onward to the lead-out.
  auto pointAt = [&](double d, size_t& seg) {
    seg = 1;
    while (seg + 1 < pts.size() && at[seg] < d)
      ++seg;
    double span = at[seg] - at[seg - 1];
    double f = span > 0 ? (d - at[seg - 1]) / span : 0;
    return Interpolate2D(pts[seg - 1], pts[seg], f);
  };
  const int marks = 2 * h + 1;
  // Indexed from 1; element 0 is unused.
  std::vector<Point2D> M(marks + 1);
  std::vector<size_t> seg(marks + 1);
  for (int k = 1; k <= marks; ++k)
    M[k] = pointAt(u + (k - 1) * m, seg[k]);
  if (h > 0) {
    auto move = [&](int from, int to, int step) {
      Point2D d{M[to].x - M[from].x, M[to].y - M[from].y};
      double l = std::hypot(d.x, d.y);
      if (l <= 0) return;
      Point2D left{-d.y / l, d.x / l};
      // The first and last marks are never pushed, so the leads stay on the original curve. On a
      // straight line with period 200 the marks end up about 0, 20, 40, 20, 0, 20, 40, 20 and 0 to
      // the left. Later moves start from marks already pushed, so the order of the calls matters.
      if (to != marks) {
        M[to].x += 0.1 * period * left.x;
        M[to].y += 0.1 * period * left.y;
      }
      if (step % 2 == 0 && to - from == 2) {
        M[from + 1].x += 0.2 * period * left.x;
        M[from + 1].y += 0.2 * period * left.y;
      }
    };
    int step = 1;
    move(1, 2, step++);
    for (int k = 2; k + 2 <= 2 * h; k += 2)
      move(k, k + 2, step++);
    move(2 * h, marks, step++);
  }
  std::vector<Curve*> made;
  const Point2D m1 = M[1], mLast = M[marks];
  std::vector<Point2D> leadIn(pts.begin(), pts.begin() + static_cast<long>(seg[1]));
  leadIn.push_back(m1);
  std::vector<Point2D> leadOut{mLast};
  leadOut.insert(leadOut.end(), pts.begin() + static_cast<long>(seg[marks]), pts.end());
  // Too short for a wave, for instance length 300 with period 200, where h is 1 and then 0: the
  // curve is just split in two at its middle.
  if (h == 0) {
    Point2D mid;
    size_t s;
    mid = pointAt(length / 2, s);
    leadIn.assign(pts.begin(), pts.begin() + static_cast<long>(s));
    leadIn.push_back(mid);
    leadOut.assign({mid});
    leadOut.insert(leadOut.end(), pts.begin() + static_cast<long>(s), pts.end());
    made.push_back(NewGlobalLine(leadIn, cur));
  } else {
    made.push_back(NewGlobalLine(leadIn, cur));
    Point2D in{0, 0};
    // Looks back for a point more than 0.1 away, as a nearer one would give an unreliable
    // direction. The first arc leaves the lead-in along this direction, so the two meet smoothly.
    for (size_t i = leadIn.size() - 1; i-- > 0;)
      if (Distance2D(leadIn[i], m1) > 0.1) {
        in = {m1.x - leadIn[i].x, m1.y - leadIn[i].y};
        break;
      }
    made.push_back(NewSpline3(M[1], ArcMiddle(M[1], M[2], in), M[2], cur));
    for (int k = 2; k + 2 <= 2 * h; k += 2)
      made.push_back(NewSpline3(M[k], M[k + 1], M[k + 2], cur));
    Point2D out{0, 0};
    for (size_t i = 1; i < leadOut.size(); ++i)
      if (Distance2D(leadOut[i], mLast) > 0.1) {
        out = {leadOut[i].x - mLast.x, leadOut[i].y - mLast.y};
        break;
      }
    // The arc that arrives along `out` is the reversed arc that leaves backwards along it.
    made.push_back(NewSpline3(M[2 * h], ArcMiddle(mLast, M[2 * h], {-out.x, -out.y}), mLast, cur));
  }
  if (leadOut.size() < 2) leadOut.push_back(leadOut.back());
  made.push_back(NewGlobalLine(leadOut, cur));
  Curve* anchor = cur;
  // The pieces are inserted behind the old curve, which is removed afterwards, so they take its
  // place in the list. It also has to live until now because its pen, seams and contour were
  // copied into them.
  for (Curve* k : made) {
    InsertCurveAfter(k, anchor);
    anchor = k;
  }
  ForgetDuplicate(cur);
  TakeCurveOutOfList(p->firstCurve, cur);
  KillCurvePtr(cur);
  ClearSelection();
  st.curve = made.back();
  st.curve->selected = 1;
  InvalidateCurveDisplay(st.curve);
  MarkChangedAndAddUndo();
  RedrawShapeWindow();
  NotifyControlsChanged();
}

// Copies the panel and deletes from the copy whatever is not selected, so it depends on the copy's
// curves keeping their selection marks. With an outline side current, the other sides are first
// selected in the source as well.
void SelectedToBluePanel() {
  ShapeEditorState& st = S();
  Panel2D* src = st.panel;
  if (!src || !st.curve) return;
  bool outlineCurrent = st.curve->isOutline != 0;
  if (outlineCurrent)
    for (Curve* k = src->firstCurve; k; k = k->next)
      if (k->isOutline) k->selected = 1;
  Panel2D* np = DuplicatePanelInList(src, true);
  if (!np) return;
  double xMin = 0, xMax = 0;
  GetNestLengthExtents(xMin, xMax);
  // Places the new panel 10 beyond the far end of the nest, and never nearer than 110: xMax 2500
  // gives 2510, xMax 40 gives 110.
  np->origin.x = std::max(xMax, 100.0) + 10;
  // The new panel starts without undo states; those of the source belong to the source.
  np->undoFirst = np->undoCurrent = nullptr;
  np->undoCount = 0;
  for (Curve* k = np->firstCurve; k;) {
    // Read before the curve is freed, after which its link may not be followed.
    Curve* next = k->next;
    if (!k->selected) {
      UnlinkCurveJoining(np, k, true);
      KillCurvePtr(k);
    }
    k = next;
  }
  if (!np->firstCurve) DebugWarn("here10");
  MakeBluePanel(np);
  AdoptNewPanel(np);
}

// ---- The developer joins

namespace {

// What the first join remembered; its contour's curves carry the join mark (workMark).
struct JoinMemoryRec {
  Curve* curve = nullptr;
  Panel2D* panel = nullptr;
  // The end of the run that begins at curve, as TestClosed returned it.
  Curve* last = nullptr;
};
// Lives from the first join click to the second, during which the panel or curve may be deleted.
// JoinSecond therefore looks both up by address before following them.
JoinMemoryRec JoinMemory;

// Compares addresses without following c, so it can be asked about a curve that may already have
// been freed.
bool InList(const Curve* head, const Curve* c) {
  for (; head; head = head->next)
    if (head == c) return true;
  return false;
}

bool InNest(const Panel2D* p) {
  for (const Panel2D* q = NestList; q; q = q->next)
    if (q == p) return true;
  return false;
}

// The curves of the closed run from `first` to `last` in the list.
std::vector<Curve*> RunOf(Curve* first, Curve* last) {
  // Needs last to come after first in the list, which TestClosed arranges; otherwise it collects
  // up to the end of the list.
  std::vector<Curve*> run;
  for (Curve* c = first; c; c = c->next) {
    run.push_back(c);
    if (c == last) break;
  }
  return run;
}

} // namespace

// Remembers the current closed contour and marks what will travel with it: the contour itself and
// the selected curves, or the whole panel if an outline side is current. Old memory and marks are
// cleared first, so a failed attempt leaves nothing to join.
bool JoinFirst() {
  ShapeEditorState& st = S();
  JoinMemory = {};
  Panel2D* p = st.panel;
  if (!p || !st.curve) return false;
  for (Curve* c = p->firstCurve; c; c = c->next)
    c->workMark = 0;
  Curve* last = TestClosed(p, st.curve);
  if (!last) {
    InformationBox("not closed");
    return false;
  }
  JoinMemory = {st.curve, p, last};
  for (Curve* c : RunOf(st.curve, last))
    c->workMark = 1;
  bool all = st.curve->isOutline != 0;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (all || c->selected) c->workMark = 1;
  return true;
}

// Fits the remembered contour against the current curve, removes the two touching curves and makes
// one contour of the rest. Both contours must be in the same panel, be closed and have at least
// two curves. The memory is used up by success.
bool JoinSecond() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  Curve* r = JoinMemory.curve;
  if (!r) {
    InformationBox("need to select join1 first");
    return false;
  }
  if (!InNest(JoinMemory.panel)) {
    InformationBox("original panel nolonger exists");
    return false;
  }
  // The remembered contour is edited in this panel's list: it must lie there.
  if (!p || !st.curve || JoinMemory.panel != p || !InList(p->firstCurve, r) || st.curve == r) {
    InformationBox("need to select join1 first");
    return false;
  }
  Curve* cur = st.curve;
  Curve* lastC = TestClosed(p, cur);
  if (!lastC) {
    InformationBox("not closed");
    return false;
  }
  Curve* lastR = JoinMemory.last;
  // The remembered end may be gone since the first click; walking the contour again finds a valid
  // one.
  if (!InList(p->firstCurve, lastR)) lastR = TestClosed(p, r);
  Curve* afterR = r->next;
  Curve* afterC = cur->next;
  if (!lastR || !afterR || !afterC || lastR == r || lastC == cur) return false;
  std::vector<Curve*> runR = RunOf(r, lastR), runC = RunOf(cur, lastC);
  // Turn the marked curves so that the remembered curve, reversed, runs along the current
  // one, then move its start onto the current curve's end.
  double cs, sn;
  AngleBetweenLines2D(cur->endPoint, cur->startPoint, r->startPoint, r->endPoint, cs, sn);
  auto turn = [cs, sn](Point2D q) { return Point2D{q.x * cs - q.y * sn, q.x * sn + q.y * cs}; };
  Point2D rStart = turn(r->startPoint);
  // The turn is about the origin, so the offset is taken from the turned start. Moving the ends is
  // enough, because the points between them are relative to the chord and follow.
  Point2D shift{cur->endPoint.x - rStart.x, cur->endPoint.y - rStart.y};
  for (Curve* c = p->firstCurve; c; c = c->next) {
    if (!c->workMark) continue;
    c->startPoint = turn(c->startPoint);
    c->endPoint = turn(c->endPoint);
    c->startPoint = {c->startPoint.x + shift.x, c->startPoint.y + shift.y};
    c->endPoint = {c->endPoint.x + shift.x, c->endPoint.y + shift.y};
  }
  // If either contour is outline, the result is outline and is cut. Otherwise the current run
  // takes the pen and contour of the remembered one, which must happen before that curve is freed.
  if (r->isOutline || cur->isOutline) {
    for (auto* run : {&runR, &runC})
      for (Curve* c : *run) {
        c->isOutline = 1;
        c->penStyle = PenCut;
        c->contour = 0;
      }
  } else {
    for (Curve* c : runC) {
      c->penStyle = r->penStyle;
      c->contour = r->contour;
    }
  }
  ClearSelection();
  for (Curve* c : runR)
    c->selected = 1;
  // Closes the gaps left by the two curves, which need not be equally long. If the current one is
  // 10 and the remembered one 12, the far ends lie 2 apart, and the end of lastC is moved to where
  // afterR starts.
  lastR->endPoint = afterC->startPoint;
  lastC->endPoint = afterR->startPoint;
  for (Curve* gone : {r, cur}) {
    ForgetDuplicate(gone);
    TakeCurveOutOfList(p->firstCurve, gone);
    KillCurvePtr(gone);
  }
  for (Curve* c = p->firstCurve; c; c = c->next)
    c->workMark = 0;
  JoinMemory = {};
  st.curve = afterC;
  st.atStart = true;
  MarkChangedAndAddUndo();
  InvalidateCurveDisplay(nullptr);
  RedrawShapeWindow();
  NotifyControlsChanged();
  return true;
}

// ---- The developer smooth

bool SmoothPanel() {
  ShapeEditorState& st = S();
  Panel2D* p = st.panel;
  if (!p) return false;
  // A blue panel is smoothed from its internal line curves, another kind from its outline line
  // curves; the rest do not contribute points.
  bool blue = p->panelKind == BluePanel;
  std::vector<RunEntry> run;
  const Curve* like = nullptr;
  for (Curve* c = p->firstCurve; c; c = c->next) {
    if (c->curveType != LineCurveType || (blue ? c->isOutline != 0 : c->isOutline == 0)) continue;
    if (!like) like = c;
    Curve* g = DuplicateCurve(c);
    g->next = g->prev = nullptr;
    Point2D s, e, n;
    GetCurveEnds(g, s, e, n);
    LocalToGlobalArray(g, s, e, n);
    // Points within 0.3 of the previous one are dropped, which also removes the doubled point
    // where two curves join. MaxRunEntries limits the total.
    for (int32_t i = 0; i < g->line.count && run.size() < static_cast<size_t>(MaxRunEntries); ++i) {
      const Point2D& q = g->line.points[i];
      if (run.empty() || Distance2D(q, run.back().point) > 0.3) run.push_back({q, 0, 0});
    }
    KillCurvePtr(g);
  }
  if (run.size() < 2) {
    DebugWarn("only works on external curves.  Hence doesnt work on unclosed panels");
    return false;
  }
  // Noted before the reduction, since ReducePointRun changes the run; either this or its own
  // result closes the outline below.
  bool wasClosed = run.size() > 2 && Distance2D(run.front().point, run.back().point) < 0.3 + 1e-9;
  double deviation = 0;
  bool closed = false;
  ReducePointRun(run, deviation, closed, 0.5, 0.25, 500, 20, importSmoothAngle.get(), 0.1, 5);
  // Line curves that each turn one way only and end at the run's corners.
  std::vector<std::vector<Point2D>> parts;
  std::vector<Point2D> cur;
  for (const RunEntry& e : run) {
    // A corner, a change in the sense of turning or 99 points already gathered ends the part. The
    // point that ends it also starts the next one, so the parts stay joined, and none exceeds 100
    // points.
    bool join = e.kind == RunSmooth && cur.size() < 99;
    if (join && cur.size() >= 2) {
      double cs, sn;
      RelativeDirection2D(cur[1], cur[0], e.point, cur.back(), cs, sn);
      join = sn >= 0;
    }
    cur.push_back(e.point);
    if (!join && cur.size() >= 2) {
      parts.push_back(cur);
      cur = {e.point};
    }
  }
  if (cur.size() >= 2) parts.push_back(cur);
  if (parts.empty()) return false;
  if ((closed || wasClosed) && Distance2D(parts.back().back(), parts.front().front()) > 1e-9)
    parts.back().push_back(parts.front().front());
  // Built before the old curves are freed, because like points at one of them and supplies the
  // pen, seams and contour.
  std::vector<Curve*> made;
  for (const std::vector<Point2D>& part : parts)
    made.push_back(NewGlobalLine(part, like));
  for (Curve* c = p->firstCurve; c; c = c->next)
    ForgetDuplicate(c);
  KillCurveList(p->firstCurve);
  p->firstCurve = made.front();
  for (size_t i = 1; i < made.size(); ++i)
    InsertCurveAfter(made[i], made[i - 1]);
  st.curve = p->firstCurve;
  st.atStart = false;
  ClearSelection();
  MarkChangedAndAddUndo();
  InvalidateCurveDisplay(nullptr);
  RedrawShapeWindow();
  NotifyControlsChanged();
  return true;
}

namespace fit {

// The flips and the rounding act in panel mode; in the curve and seam modes the click does
// nothing.
void flipPanelHClick() {
  if (S().mode == PanelEditMode) FlipCurves(true);
}

void FlipPanelVertClick() {
  if (S().mode == PanelEditMode) FlipCurves(false);
}

void ChangeRoundClick() {
  if (S().mode == PanelEditMode) ChangeRound();
}

// Works with debugging on. The centroid is shown first, and is left out when the area is
// practically zero.
void grouparea1Click() {
  if (!DebugOn()) return;
  std::string centroid;
  std::string text = GroupAreaText(&centroid);
  if (text.empty()) return;
  if (!centroid.empty()) InformationBox(centroid);
  InformationBox(text);
}

// Proposes 200 and accepts 1 to 100000, so WaveCurve is not handed a zero period; cancelling
// leaves the curve alone.
void wave1Click() {
  double period = 200;
  if (!AskReal("period", "", 0, period, 1, 100000, 8)) return;
  WaveCurve(period);
}

void N11Click() {
  const Curve* c = S().curve;
  if (c) DebugWarn3("group, x, y: ", c->contour, c->startPoint.y, c->endPoint.y);
}

void smooth1Click() {
  if (DebugOn()) SmoothPanel();
}

void N1Join1Click() {
  if (DebugOn()) JoinFirst();
}

void N2join1Click() {
  if (DebugOn()) JoinSecond();
}

// Counts outline and internal curves alike; without a current panel both numbers are 0.
void countselected1Click() {
  int sel = 0, all = 0;
  for (const Curve* c = S().panel ? S().panel->firstCurve : nullptr; c; c = c->next) {
    ++all;
    if (c->selected) ++sel;
  }
  DebugWarn2("countAllSelectedCurves, countAllCurves", sel, all);
}

} // namespace fit
