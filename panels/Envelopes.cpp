/*
 * Derives a panel's working geometry from its own curves: the envelope with outer seams, the inner
 * seam lines in partnerList, the compact outline half a gap further out, and the boxes, area and
 * label point. UpdatePanelEnvelopes runs the steps in the order they depend on: calcEnvelope, then
 * CalcCompactEnv, which reads its result in sheet coordinates, then the measurements. Blue panels
 * go through HPGLCompactEnv, which widens every drawn line into a band and takes the convex hull
 * as envelope. The later functions turn an envelope into one polygon with a seam around it, thin
 * and weight curve points, and keep a single shared B-spline basis table.
 */
#include "panels/Envelopes.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <string>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Polygons.h"

BSplineBasisTable* BSplineBasis = nullptr;

namespace {

// Ends closer than this make a curve closed (a circle, a whole outline in one curve).
constexpr double ClosedEndTolerance = 0.1;
// Segments of this length or less carry no direction of their own.
constexpr double ShortSegment = 0.1;

// Null when the curve has no point array; FirstPoint and LastPoint do not test for that, so a
// caller must know that Count is at least 1.
Point2D* Points(Curve* c) {
  PointArrayHeader* a = CurvePoints(c);
  return a ? a->points : nullptr;
}
int32_t Count(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a ? a->count : 0;
}
Point2D FirstPoint(Curve* c) {
  return Points(c)[0];
}
Point2D LastPoint(Curve* c) {
  return Points(c)[Count(c) - 1];
}

Point2D Plus(const Point2D& a, const Point2D& b) {
  return {a.x + b.x, a.y + b.y};
}
Point2D Minus(const Point2D& a, const Point2D& b) {
  return {a.x - b.x, a.y - b.y};
}
Point2D Times(const Point2D& a, double f) {
  return {a.x * f, a.y * f};
}

// One mirror reverses the direction in which an outline runs, and with it the side an offset goes
// to; two mirrors together amount to a half turn and leave the direction as it was.
bool OneMirror(const Panel2D* panel) {
  return (panel->mirrorX != 0) != (panel->mirrorY != 0);
}

double HalfGap() {
  return PanelGap.get() / 2;
}

// Only the distance of the ends counts, so a line shorter than the tolerance is taken as closed
// too.
bool IsClosed(Curve* c) {
  return Count(c) >= 2 && Distance2D(FirstPoint(c), LastPoint(c)) <= ClosedEndTolerance;
}

std::vector<Curve*> ListToVector(Curve* head) {
  std::vector<Curve*> v;
  for (Curve* c = head; c; c = c->next)
    v.push_back(c);
  return v;
}

// `last` must be the end of the list at `head`, or null for an empty one: with null the head is
// overwritten, so an old list has to be killed first. The links of `c` are overwritten as well.
void Append(Curve*& head, Curve*& last, Curve* c) {
  c->next = nullptr;
  c->prev = last;
  if (last)
    last->next = c;
  else
    head = c;
  last = c;
}

// Curves of the sheet lists keep their ends on their first and last points, so that a move
// of the panel (which shifts the ends too) keeps them true.
void EndsFromPoints(Curve* c) {
  if (Count(c) < 1) return;
  c->startPoint = FirstPoint(c);
  c->endPoint = LastPoint(c);
}

Curve* NewSheetLine(int32_t capacity) {
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, capacity, 0, 0, 0, nullptr);
  if (!c) OutOfRam();
  return c;
}

// A copy of an own curve as a line curve holding global (panel) points; nil for curves
// that have no line form.
Curve* GlobalLineCopy(Curve* c) {
  Curve* copy = nullptr;
  if (c->curveType == LineCurveType) {
    copy = DuplicateCurve(c);
  } else if (c->curveType == SplineCurveType || c->curveType == BSplineCurveType) {
    copy = createLineCurve(c, 0, false);
  } else {
    return nullptr;
  }
  if (!copy) OutOfRam();
  copy->curveType = LineCurveType;
  copy->next = copy->prev = nullptr;
  // The curve's ends are fetched first because the conversion to global points takes them as its
  // reference.
  Point2D s, e, n;
  GetCurveEnds(copy, s, e, n);
  LocalToGlobalArray(copy, s, e, n);
  return copy;
}

// Joins a closed curve of a ring of curves to its neighbours.
void JoinClosed(Curve* p, Curve* previous, Curve* successor) {
  Points(p)[0] = LastPoint(previous);
  Points(p)[Count(p) - 1] = FirstPoint(successor);
}

// Inner seam lines: copies of the outline offset inward, each trimmed against its
// neighbours' lines (or, where a neighbour has no inner seam, against the outline itself).
void CalcInnerSeams(Panel2D* panel, int mode) {
  KillCurveList(panel->partnerList);
  std::vector<Curve*> env = ListToVector(panel->envelopeList);
  std::vector<Curve*> partner(env.size());
  std::vector<bool> hasSeam(env.size());
  Curve* last = nullptr;
  for (size_t i = 0; i < env.size(); ++i) {
    // A nonzero mode gives every curve a partner, even one of zero width, which then lies on the
    // outline.
    hasSeam[i] = std::fabs(env[i]->innerSeam()) > 0.001 || mode != 0;
    partner[i] = env[i];
    if (!hasSeam[i]) continue;
    Curve* copy = DuplicateCurve(env[i]);
    if (!copy) OutOfRam();
    copy->isOutline = 0;
    // Negative because calcEnvelope moves the outer seam the other way with a positive width.
    OffsetLineCurve(copy, -env[i]->innerSeam());
    Append(panel->partnerList, last, copy);
    partner[i] = copy;
  }
  size_t n = env.size();
  for (size_t i = 0; i < n; ++i) {
    if (!hasSeam[i]) continue;
    // If the next curve is not crossed, the ones after it are tried in turn, so a very short
    // neighbour does not leave the corner untrimmed. Only this curve's end moves, so an envelope
    // curve standing in as neighbour stays unchanged.
    for (size_t step = 1; step < n; ++step)
      if (TrimCurvesAtIntersection(partner[i], partner[(i + step) % n], true, false)) break;
  }
  // The second pass does the same for the starts, walking backwards through the ring, and sees
  // lines whose ends are already trimmed.
  for (size_t i = 0; i < n; ++i) {
    if (!hasSeam[i]) continue;
    for (size_t step = 1; step < n; ++step)
      if (TrimCurvesAtIntersection(partner[(i + n - step) % n], partner[i], false, true)) break;
  }
  // Converted last, because the trimming needs all lines and the envelope in the same global
  // coordinates.
  for (Curve* c = panel->partnerList; c; c = c->next)
    GlobalToLocalArray(c);
}

// The bounds are exclusive: a radius of 100 gives 35 segments, one just above it 45.
int CircleSegments(double r) {
  if (r > 800) return 90;
  if (r > 400) return 75;
  if (r > 200) return 60;
  if (r > 100) return 45;
  if (r > 50) return 35;
  if (r > 20) return 25;
  return 10;
}

// Lengthens a line at both ends along its first and last segments of some length.
void ExtendLineEnds(Curve* c, double by) {
  int32_t n = Count(c);
  if (n < 2) return;
  Point2D* p = Points(c);
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (Distance2D(p[i], p[i + 1]) > ShortSegment) {
      Point2D d = Direction2D(p[i], p[i + 1]);
      p[0] = Minus(p[0], Times(d, by));
      break;
    }
  }
  for (int32_t i = n - 1; i > 0; --i) {
    if (Distance2D(p[i - 1], p[i]) > ShortSegment) {
      Point2D d = Direction2D(p[i - 1], p[i]);
      p[n - 1] = Plus(p[n - 1], Times(d, by));
      break;
    }
  }
}

// Splits a chain of hull edges until no point of the drawing lies outside it.
void BuildConvexHull(Panel2D* panel, const std::vector<Point2D>& pts) {
  if (pts.empty()) return;
  Point2D centre{(panel->box.xMin + panel->box.xMax) / 2, (panel->box.yMin + panel->box.yMax) / 2};
  Point2D left = centre, right = centre;
  for (const Point2D& p : pts) {
    if (p.x < left.x) left = p;
    if (p.x > right.x) right = p;
  }
  std::vector<std::pair<Point2D, Point2D>> hull{{left, right}, {right, left}};
  for (size_t i = 0; i < hull.size();) {
    // Slightly below zero so that points on the edge, its own two ends among them, never split it;
    // otherwise the loop would not end.
    double worst = -0.000001;
    const Point2D* split = nullptr;
    for (const Point2D& p : pts) {
      double length, cos = 1, sin = 0;
      double d = DistanceFromLine2D(hull[i].first, hull[i].second, p, length, cos, sin);
      if (d < worst) {
        worst = d;
        split = &p;
      }
    }
    if (!split) {
      ++i;
      continue;
    }
    // The old end is saved before it is overwritten, for it becomes the end of the new second
    // edge. The index stays where it is, so the shortened first edge is tested again until nothing
    // lies outside it.
    Point2D end = hull[i].second;
    hull[i].second = *split;
    hull.insert(hull.begin() + static_cast<std::ptrdiff_t>(i) + 1, {*split, end});
  }
  Curve* last = nullptr;
  for (const auto& edge : hull) {
    Curve* c = NewSheetLine(2);
    AddPtToLineCurve(c->line, edge.first, true);
    AddPtToLineCurve(c->line, edge.second, true);
    EndsFromPoints(c);
    Append(panel->envelopeList, last, c);
  }
}

// The whole derived geometry of a blue panel, whose outline is the hull of its drawing.
void UpdateBluePanel(Panel2D* panel) {
  HPGLCompactEnv(panel);
  // seamList holds the drawn lines from before they were widened, and exists only when there is a
  // gap; the box therefore measures the drawing and not its bands.
  if (panel->seamList) CalcEnvFrame(panel->seamList, panel->box);
  CalcEnvFrame(panel->envelopeList, panel->envelopeBox);
  CalcPanelArea(panel);
  KillPolygon(panel->polygon);
}

} // namespace

// Shifts the points sideways by `w`, to the right of the running direction when y points up and
// `w` is positive, and puts inner points where the shifted segments cross. Points (0,0), (10,0),
// (10,10) with w = 2 become (0,-2), (12,-2), (12,10). The number of points stays the same; a line
// with no segment longer than ShortSegment is not moved.
void OffsetPoints(Point2D* p, int32_t n, double w, std::vector<Point2D>& orig) {
  if (w == 0 || n < 2) return;
  // The originals are kept because each step needs unshifted neighbours after p has been partly
  // overwritten.
  orig.assign(p, p + n);
  int32_t k = 0;
  while (k + 1 < n && Distance2D(orig[k], orig[k + 1]) <= ShortSegment)
    ++k;
  if (k + 1 >= n) return;
  auto normalOf = [w](const Point2D& d) {
    double len = Length2D(d);
    return Point2D{d.y * w / len, -d.x * w / len};
  };
  Point2D dir = Minus(orig[k + 1], orig[k]);
  Point2D normal = normalOf(dir);
  for (int32_t i = 0; i <= k; ++i)
    p[i] = Plus(orig[i], normal);
  // A point on the offset line of the last segment that had a direction.
  Point2D base = Plus(orig[k], normal);
  for (int32_t j = k + 1; j + 1 < n; ++j) {
    Point2D d = Minus(orig[j + 1], orig[j]);
    // A short segment would give a random direction, so its start takes the last good normal, and
    // dir and base stay for the next real corner.
    if (Length2D(d) <= ShortSegment) {
      p[j] = Plus(orig[j], normal);
      continue;
    }
    Point2D m = normalOf(d);
    Point2D start = Plus(orig[j], m);
    double t;
    // In the example above, base is (0,-2), dir (10,0) and start (12,0), which gives t = 1.2 and
    // the corner (12,-2). Without a usable crossing the point is simply shifted by its own
    // segment's normal.
    if (RayLineParam2D(base, start, dir, d, t))
      p[j] = Plus(base, Times(dir, t));
    else
      p[j] = start;
    normal = m;
    dir = d;
    base = start;
  }
  p[n - 1] = Plus(orig[n - 1], normal);
}

// Moves the point array only; startPoint, endPoint and box keep their old values until
// EndsFromPoints and CalcCurveFrame are called.
void OffsetLineCurve(Curve* curve, double w) {
  if (!curve || w == 0) return;
  PointArrayHeader* a = CurvePoints(curve);
  if (!a) return;
  std::vector<Point2D> orig;
  OffsetPoints(a->points, a->count, w, orig);
}

// Joins the end of `a` to the start of `b`, so the order of the arguments matters. It returns
// false and changes nothing when no crossing is found; with only one trim flag set, the other
// curve serves as a fixed limit. Point counts never change: the cut-off points are all moved onto
// the crossing.
bool TrimCurvesAtIntersection(Curve* a, Curve* b, bool trimA, bool trimB) {
  if (!a || !b || Count(a) < 2 || Count(b) < 2) return false;
  const double s = DebugOn() ? 0.1 : 1.0;
  Point2D* pa = Points(a);
  Point2D* pb = Points(b);
  int32_t na = Count(a), nb = Count(b);
  // a from its end backwards: (earlier, later) index pairs.
  std::vector<std::pair<int32_t, int32_t>> segA;
  // Points within distance s are merged into one segment, so that tiny steps do not supply a
  // direction to extend. Segments are listed from the corner outwards in both curves, which makes
  // the search try those nearest the corner first.
  for (int32_t later = na - 1; later > 0;) {
    int32_t earlier = later - 1;
    while (earlier > 0 && Distance2D(pa[earlier], pa[later]) <= s)
      --earlier;
    segA.push_back({earlier, later});
    later = earlier;
  }
  std::vector<std::pair<int32_t, int32_t>> segB;
  for (int32_t first = 0; first < nb - 1;) {
    int32_t second = first + 1;
    while (second < nb - 1 && Distance2D(pb[second], pb[first]) <= s)
      ++second;
    segB.push_back({first, second});
    first = second;
  }
  for (size_t i = 0; i < segA.size(); ++i) {
    const Point2D q = pa[segA[i].first], p = pa[segA[i].second];
    for (size_t j = 0; j < segB.size(); ++j) {
      double t1, t2;
      if (!IntersectLines2D(q, p, pb[segB[j].first], pb[segB[j].second], 5, 5, t1, t2)) continue;
      // Only a's last and b's first segment may meet on their outward extensions.
      bool okA = i == 0 ? t1 >= 0 : (t1 >= 0 && t1 <= 1);
      bool okB = j == 0 ? t2 <= 1 : (t2 >= 0 && t2 <= 1);
      if (!okA || !okB) continue;
      Point2D x = Interpolate2D(q, p, t1);
      // Everything of a beyond the segment's earlier end, and of b before its later end, is
      // past the crossing: points left there would make a spike back to the old corner.
      if (trimA)
        for (int32_t k = segA[i].first + 1; k < na; ++k)
          pa[k] = x;
      if (trimB)
        for (int32_t k = 0; k < segB[j].second; ++k)
          pb[k] = x;
      return true;
    }
  }
  return false;
}

// Builds the envelope from the outline curves in list order, which must be their order around the
// panel, because neighbours are found by position. With `toSheet` false the envelope stays in
// panel coordinates. `mode` is only passed on to the inner seams.
void calcEnvelope(Panel2D* panel, int mode, bool toSheet) {
  if (!panel) return;
  KillPolygon(panel->polygon);
  KillCurveList(panel->envelopeList);
  if (panel->panelKind == BluePanel) {
    UpdateBluePanel(panel);
    return;
  }
  Curve* last = nullptr;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    Curve* copy = GlobalLineCopy(c);
    if (!copy) {
      ShowMsg("1 in calcEnvelope");
      ShowMsg("2 in CalcEnvelope");
      continue;
    }
    copy->isOutline = 1;
    Append(panel->envelopeList, last, copy);
  }
  // Has to come before the loop below, which moves the envelope curves outwards and possibly onto
  // the sheet.
  CalcInnerSeams(panel, mode);
  for (Curve* c = panel->envelopeList; c; c = c->next) {
    // The offset is made in panel coordinates, before any mirroring, so its sign needs no
    // correction here.
    if (c->outerSeam() > 0.001) OffsetLineCurve(c, c->outerSeam());
    if (toSheet) PanelCurveToSheet(panel, c);
  }
  std::vector<Curve*> env = ListToVector(panel->envelopeList);
  size_t n = env.size();
  for (size_t i = 0; i < n; ++i) {
    Curve* p = env[i];
    // The index wraps, so the last curve is joined to the first one.
    Curve* q = env[(i + 1) % n];
    if (IsClosed(p))
      JoinClosed(p, env[(i + n - 1) % n], q);
    else
      TrimCurvesAtIntersection(p, q, true, true);
  }
  // Offsetting and trimming moved the points only, so the stored ends are brought up to date at
  // the end.
  for (Curve* c : env)
    EndsFromPoints(c);
}

// Needs an envelope in sheet coordinates, as calcEnvelope leaves it with `toSheet` set. Each copy
// is moved out by half the gap, and the openings this leaves at the corners are bridged with added
// points.
void CalcCompactEnv(Panel2D* panel) {
  if (!panel) return;
  KillCurveList(panel->compactList);
  KillCurveList(panel->seamList);
  const double halfGap = HalfGap();
  const bool flip = OneMirror(panel);
  std::vector<Curve*> from, comp;
  Curve* last = nullptr;
  for (Curve* e = panel->envelopeList; e; e = e->next) {
    Curve* copy = DuplicateCurve(e);
    if (!copy) {
      ShowMsg("2 in CalcCompactEnv");
      continue;
    }
    copy->curveType = LineCurveType;
    // The envelope is already mirrored here; with one mirror it runs the other way round, and a
    // positive width would move it inwards.
    copy->setOuterSeam(flip ? -halfGap : halfGap);
    OffsetLineCurve(copy, copy->outerSeam());
    copy->isOutline = 1;
    Append(panel->compactList, last, copy);
    // Kept beside `comp` so that the indexes still match after a curve that could not be copied.
    from.push_back(e);
    comp.push_back(copy);
  }
  size_t n = comp.size();
  for (size_t i = 0; i < n; ++i) {
    Curve* p = comp[i];
    Curve* q = comp[(i + 1) % n];
    if (Count(p) < 1 || Count(q) < 1 || Count(from[i]) < 1) continue;
    if (IsClosed(p)) {
      JoinClosed(p, comp[(i + n - 1) % n], q);
      continue;
    }
    // The corner is cut by one point on the bisector, half a gap from the envelope corner.
    Point2D corner = LastPoint(from[i]);
    Point2D u = Minus(LastPoint(p), corner);
    Point2D v = Minus(FirstPoint(q), corner);
    Point2D s = Plus(u, v);
    // Where the outline turns straight back, the two offsets cancel and give no bisector; a
    // quarter turn of u then points onwards along the incoming edge.
    if (Length2D(s) < 0.001) {
      s = Point2D{-u.y, u.x};
      if (flip) s = Times(s, -1);
    }
    double ls = Length2D(s);
    if (ls > 0.001) AddPtToLineCurve(p->line, Plus(corner, Times(s, halfGap / ls)), true);
    AddPtToLineCurve(p->line, FirstPoint(q), true);
  }
  for (Curve* c : comp)
    EndsFromPoints(c);
}

// Takes all curves of the panel, not just outline ones, and rebuilds three lists: seamList with
// the plain lines, compactList with the widened bands and envelopeList with the hull. A gap under
// 0.01 leaves the plain lines in compactList and seamList empty.
void HPGLCompactEnv(Panel2D* panel) {
  if (!panel) return;
  KillCurveList(panel->compactList);
  KillCurveList(panel->seamList);
  KillCurveList(panel->envelopeList);
  Point2D sum;
  int32_t ends = 0;
  Curve* last = nullptr;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    Curve* line = nullptr;
    if (c->curveType == CircleCurveType) {
      int k = CircleSegments(c->radius());
      line = NewSheetLine(k + 1);
      // The last step repeats the first point to close the circle: radius 30 gives 25 segments and
      // 26 points.
      for (int i = 0; i <= k; ++i) {
        double a = 2 * std::numbers::pi * i / k;
        AddPtToLineCurve(line->line,
                         {c->startPoint.x + c->radius() * std::cos(a),
                          c->startPoint.y + c->radius() * std::sin(a)},
                         true);
      }
    } else {
      line = GlobalLineCopy(c);
      if (!line) {
        ShowMsg("1 in HPGLCompactEnv");
        continue;
      }
    }
    line->setOuterSeam(0);
    line->setInnerSeam(0);
    line->isOutline = 1;
    PanelCurveToSheet(panel, line);
    EndsFromPoints(line);
    if (Count(line) > 0) {
      sum = Plus(sum, Plus(FirstPoint(line), LastPoint(line)));
      ends += 2;
    }
    Append(panel->compactList, last, line);
  }
  if (ends > 0) panel->labelPoint = Times(sum, 1.0 / ends);
  // The hull reads this box, and it must be taken before the lines are widened.
  CalcEnvFrame(panel->compactList, panel->box);

  std::vector<Point2D> pts;
  for (Curve* c = panel->compactList; c; c = c->next)
    pts.insert(pts.end(), Points(c), Points(c) + Count(c));
  BuildConvexHull(panel, pts);

  const double gap = PanelGap.get();
  if (gap < 0.01) return;
  const double halfGap = gap / 2;
  // Copied now, as the loop below changes the lines in compactList.
  panel->seamList = DuplicateCurveList(panel->compactList, nullptr);
  for (Curve* c = panel->compactList; c;) {
    // Remembered before the second side is inserted after c, or that side would be widened in its
    // turn.
    Curve* next = c->next;
    if (Count(c) >= 2) {
      // With a gap of 10, a line from (0,0) to (100,0) is first lengthened by 2.05 at each end.
      // One side then lies at y = -5 and the other, moved back by the whole gap, at y = 5.
      ExtendLineEnds(c, 0.41 * halfGap);
      OffsetLineCurve(c, halfGap);
      Curve* other = DuplicateCurve(c);
      if (!other) OutOfRam();
      OffsetLineCurve(other, -gap);
      InsertCurveAfter(other, c);
      // The caps close the band: the far side's end to this side's end, and this side's
      // start from the far side's start.
      AddPtToLineCurve(other->line, LastPoint(c), true);
      AddPtToLineCurve(c->line, FirstPoint(other), false);
      EndsFromPoints(c);
      EndsFromPoints(other);
      // The bands are wider than the drawing the boxes were taken from.
      CalcCurveFrame(c);
      CalcCurveFrame(other);
    }
    c = next;
  }
}

// Rebuilds everything derived from one panel and must run after its curves, seams, mirroring or
// position change. The box comes from the compact outline and so includes half the gap, while
// envelopeBox is that of the envelope alone.
void UpdatePanelEnvelopes(Panel2D* panel, int mode) {
  if (!panel) return;
  KillPolygon(panel->polygon);
  KillCurveList(panel->envelopeList);
  if (panel->panelKind == BluePanel) {
    UpdateBluePanel(panel);
    return;
  }
  calcEnvelope(panel, mode, true);
  CalcCompactEnv(panel);
  CalcEnvFrame(panel->compactList, panel->box);
  CalcEnvFrame(panel->envelopeList, panel->envelopeBox);
  CalcPanelArea(panel);
  KillPolygon(panel->polygon);
  CalcLabelPoint(panel);
}

void UpdateAllPanelEnvelopes() {
  UpdateAllPanelEnvelopesOf(NestList);
}

void UpdateAllPanelEnvelopesOf(Panel2D* list) {
  for (Panel2D* p = list; p; p = p->next)
    UpdatePanelEnvelopes(p, 0);
}

void UpdateSelectedPanelEnvelopes() {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) UpdatePanelEnvelopes(p, 0);
}

// A curve with an empty point array keeps its old box and gives a message.
void CalcCurveFrame(Curve* curve) {
  if (!curve || !HasPointArray(curve)) return;
  const PointArrayHeader* a = CurvePoints(curve);
  if (a->count <= 0) {
    ShowMsg("1 in CalcCurveFrame");
    return;
  }
  // Starts from the first point and not from zeros, which would draw the origin into the box.
  RealRect r{a->points[0].x, a->points[0].y, a->points[0].x, a->points[0].y};
  for (int32_t i = 1; i < a->count; ++i)
    ExtendRealRect(a->points[i], r);
  curve->box = r;
}

// Also refreshes the box of each curve it visits. If the list has no points, `box` keeps its
// earlier value.
void CalcEnvFrame(Curve* list, RealRect& box) {
  bool any = false;
  for (Curve* c = list; c; c = c->next) {
    if (!HasPointArray(c)) continue;
    CalcCurveFrame(c);
    if (Count(c) <= 0) continue;
    if (any)
      UnionRealRect(c->box, box);
    else
      box = c->box;
    any = true;
  }
  if (!any) ShowMsg("2 in CalcEnvFrame");
}

// Sums cross products around the ring and drops the sign, so the running direction does not
// matter. A square of side 10 gives a sum of 200 and an area of 100; an empty envelope gives 0.
void CalcPanelArea(Panel2D* panel) {
  if (!panel) return;
  std::vector<Point2D> pts;
  for (Curve* c = panel->envelopeList; c; c = c->next)
    for (int32_t i = 1; i < Count(c); ++i)
      pts.push_back(Points(c)[i]);
  double sum = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2D& prev = pts[(i + pts.size() - 1) % pts.size()];
    sum += prev.x * pts[i].y - pts[i].x * prev.y;
  }
  panel->area = std::fabs(sum) / 2;
}

// The mean of the outline curves' starts, each converted to the sheet first. Without outline
// curves the old label point stays.
void CalcLabelPoint(Panel2D* panel) {
  if (!panel) return;
  Point2D sum;
  int32_t n = 0;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    Point2D s = c->startPoint;
    PanelPointToSheet(panel, s);
    sum = Plus(sum, s);
    ++n;
  }
  if (n > 0) panel->labelPoint = Times(sum, 1.0 / n);
}

// Flattens the envelope into one open ring, without a repeated closing point. An empty envelope
// leaves count at 0 and yMin above yMax, so the limits may be used only when there are points.
void GetEnvelopeCurveOfNonZeroLengths(const Panel2D* panel, bool reverse, int32_t& capacity,
                                      double& yMax, double& yMin, int32_t& count,
                                      std::vector<Point2D>& points) {
  count = 0;
  points.clear();
  yMin = 100000000;
  yMax = -100000000;
  int64_t total = 0;
  for (const Curve* c = panel ? panel->envelopeList : nullptr; c; c = c->next)
    total += Count(c);
  // Eight points give a capacity of 26. CalcSeamCurve yields at most two points per vertex, which
  // the doubling allows for unless the upper limit cuts in.
  capacity = static_cast<int32_t>(std::min<int64_t>(2 * total + 10, MaxSeamPoints));
  if (2 * total + 10 > MaxSeamPoints)
    DebugWarn1("maxTempCount > maxPPLine  GetEnvelopeCurveOfNonZeroLengths",
               static_cast<double>(2 * total + 10));
  if (total == 0) {
    DebugWarn("maxTempCount = 0 in GetEnvelopeCurveOfNonZeroLengths");
    return;
  }
  bool warned = false;
  auto differs = [](const Point2D& a, const Point2D& b) {
    return std::fabs(a.x - b.x) > 0.1 || std::fabs(a.y - b.y) > 0.1;
  };
  for (Curve* c = panel->envelopeList; c; c = c->next) {
    // A curve's last point is normally the next one's first; where a curve runs past the
    // next one's start (an edge not trimmed back at a corner), its end is kept too, or the
    // outline would cut the corner the envelope drawn reaches.
    Curve* following = c->next ? c->next : panel->envelopeList;
    const bool keepEnd =
        Count(c) > 1 && Count(following) > 0 && differs(LastPoint(c), Points(following)[0]);
    // A curve of three points adds two of them, or all three when its end must be kept.
    for (int32_t i = 0; i + 1 < Count(c) + (keepEnd ? 1 : 0); ++i) {
      const Point2D& p = Points(c)[i];
      if (!points.empty() && !differs(p, points.back())) continue;
      if (static_cast<int32_t>(points.size()) >= capacity) {
        if (!warned) DebugWarn("1 in GetEnvelopeCurveOfNonZeroLengths");
        warned = true;
        continue;
      }
      points.push_back(p);
    }
  }
  // The ring closes itself, so a last point that falls on the first would make an edge of no
  // length.
  if (points.size() > 1 && !differs(points.back(), points.front())) points.pop_back();
  if (reverse) std::reverse(points.begin(), points.end());
  count = static_cast<int32_t>(points.size());
  for (const Point2D& p : points) {
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
  }
}

namespace {

// The offset polygon: each vertex gives the crossing of its two offset edges, or the ends
// of both edges where they miss, or two points cutting a very sharp corner square.
std::vector<Point2D> CalcSeamCurve(const std::vector<Point2D>& p, int32_t n, bool mirrored,
                                   double w, int32_t capacity) {
  std::vector<Point2D> out;
  bool warned = false;
  auto put = [&](const Point2D& q) {
    if (static_cast<int32_t>(out.size()) >= capacity) {
      if (!warned) ShowMsg("1 in CalcSeamCurve");
      warned = true;
      return;
    }
    out.push_back(q);
  };
  auto offsetOf = [&](const Point2D& a, const Point2D& b) {
    Point2D d = Minus(b, a);
    double len = Length2D(d);
    // An edge without length has no normal; a zero offset avoids the division.
    if (len == 0) return Point2D{};
    double f = (mirrored ? -w : w) / len;
    return Point2D{d.y * f, -d.x * f};
  };
  for (int32_t i = 0; i < n; ++i) {
    const Point2D& prev = p[(i + n - 1) % n];
    const Point2D& v = p[i];
    const Point2D& next = p[(i + 1) % n];
    Point2D nIn = offsetOf(prev, v), nOut = offsetOf(v, next);
    Point2D a1 = Plus(prev, nIn), b1 = Plus(v, nIn);
    Point2D a2 = Plus(v, nOut), b2 = Plus(next, nOut);
    double t1 = 0, t2 = 0;
    bool meet = IntersectLines2D(a1, b1, a2, b2, 5, 5, t1, t2);
    // The shifted edges do not reach each other, as at an inner corner next to a short edge. Both
    // ends are kept, and the loop this may form is cut out later by AddSeamToArray.
    if (!meet || !(t1 > 0) || t2 >= 1) {
      put(b1);
      put(a2);
      continue;
    }
    Point2D x = Interpolate2D(a1, b1, t1);
    Point2D g = Minus(x, v);
    double gl = Length2D(g);
    // Up to twice the width from the vertex, a single corner point is used, which covers outer
    // corners of 60 degrees and more. The corner (10,0) of a square with w = 2 gives (12,-2), at
    // distance 2.83, under the limit of 4.
    if (gl <= 2 * w || gl * gl <= 0.00001 || t1 <= 0.9999999 || t2 >= 0.0000001) {
      put(x);
      continue;
    }
    // This point lies at distance w from the vertex towards the far tip, and both shifted edges
    // are cut there, so the seam does not run out into a long spike.
    Point2D t = Plus(v, Times(g, w / gl));
    double s;
    if (LineCrossParam2D(a1, b1, g, 5, t, s)) put(Interpolate2D(a1, b1, s));
    if (LineCrossParam2D(a2, b2, g, 5, t, s)) put(Interpolate2D(a2, b2, s));
  }
  return out;
}

// Clips a closed polygon to the band lo <= y <= hi, running along a bound where it is cut.
std::vector<Point2D> ClipSeamCurve(std::vector<Point2D> q, double lo, double hi) {
  if (q.empty() || q.size() > static_cast<size_t>(MaxSeamPoints))
    DebugWarn("GetSide in ClipSeamCurve");
  // Besides classifying the point, this moves one that is at most 0.001 outside onto the bound,
  // which avoids crossings right beside a corner.
  auto side = [&](Point2D& p) {
    if (p.y < lo && p.y >= lo - 0.001) p.y = lo;
    if (p.y > hi && p.y <= hi + 0.001) p.y = hi;
    return p.y < lo ? -1 : (p.y > hi ? 1 : 0);
  };
  std::vector<int> sides(q.size());
  for (size_t i = 0; i < q.size(); ++i)
    sides[i] = side(q[i]);
  std::vector<Point2D> out;
  auto crossing = [&](const Point2D& a, const Point2D& b, double y) {
    out.push_back(Interpolate2D(a, b, (y - a.y) / (b.y - a.y)));
  };
  size_t m = q.size();
  for (size_t i = 0; i < m; ++i) {
    size_t j = (i + m - 1) % m;
    int sp = sides[j], sc = sides[i];
    // With bounds 0 and 10, an edge from y = -5 to y = 15 leaves both crossings, at fractions 0.25
    // and 0.75, in running order. The sides differ here, so the y values differ too and the
    // division is sound.
    if (sp != sc) {
      if (sp == -1) {
        crossing(q[j], q[i], lo);
        if (sc == 1) crossing(q[j], q[i], hi);
      } else if (sp == 1) {
        crossing(q[j], q[i], hi);
        if (sc == -1) crossing(q[j], q[i], lo);
      } else {
        crossing(q[j], q[i], sc == -1 ? lo : hi);
      }
    }
    if (sc == 0) out.push_back(q[i]);
  }
  return out;
}

} // namespace

// Replaces the ring in `points` by its seam outline, this time with the first point repeated at
// the end. When nothing usable results, only count is set to 0 and `points` keeps its old content,
// so the caller has to go by count.
void AddSeamToArray(int32_t capacity, bool clip, bool mirrored, int32_t& count,
                    std::vector<Point2D>& points, double w, double yMax, double yMin) {
  if (w < -0.05) DebugWarn("width in AddSeamToArray");
  int32_t n = std::min<int32_t>(count, static_cast<int32_t>(points.size()));
  if (n <= 2) {
    count = 0;
    return;
  }
  std::vector<Point2D> q = CalcSeamCurve(points, n, mirrored, w, capacity);
  if (q.size() <= 2) {
    count = 0;
    return;
  }
  // Limits the seam to its width above and below the original extent, which cuts off corner tips
  // reaching further.
  if (clip && w > 0) q = ClipSeamCurve(std::move(q), yMin - w, yMax + w);
  if (q.size() < 3) {
    count = 0;
    return;
  }
  int32_t m = static_cast<int32_t>(q.size());
  int32_t start = 0;
  for (int32_t i = 1; i < m; ++i)
    if (q[i].x < q[start].x) start = i;

  std::vector<Point2D> out;
  bool warned = false;
  auto put = [&](const Point2D& p) {
    if (static_cast<int32_t>(out.size()) >= capacity) {
      if (!warned)
        ShowMsg("11 in AddSeamToArray " + std::to_string(capacity) + " " +
                std::to_string(out.size()));
      warned = true;
      return;
    }
    out.push_back(p);
  };
  auto at = [&](int32_t k) { return q[(start + k) % m]; };
  // Three edges cannot form a loop among themselves, so the triangle is just closed.
  if (m == 3) {
    for (int32_t k = 0; k < 3; ++k)
      put(q[k]);
    put(q[0]);
  } else {
    // Walking from the leftmost point, which lies on the outside, every loop the offset made
    // is cut off where the walk first meets a later stretch.
    put(at(0));
    Point2D p = at(0);
    int32_t next = 1;
    while (next <= m - 2) {
      Point2D qn = at(next);
      double best = 2;
      int32_t hit = -1;
      Point2D x;
      // Starts one edge further on, because the edge leaving qn shares that point with the one
      // being tested.
      for (int32_t s = next + 1; s <= m - 2; ++s) {
        double t1, t2;
        Point2D a = at(s), b = at(s + 1);
        if (!IntersectLines2D(p, qn, a, b, 5, 5, t1, t2)) continue;
        // The lower limit on t1 keeps a crossing at p itself, from which the walk has just
        // continued, from being found again; of the others the nearest to p wins.
        if (t1 > 1e-9 && t1 <= 1 && t2 >= 0 && t2 <= 1 && t1 < best) {
          best = t1;
          hit = s;
          x = Interpolate2D(p, qn, t1);
        }
      }
      if (hit >= 0) {
        put(x);
        p = x;
        // With next = 2 and a hit on the edge from 5 to 6, points 2 to 5 are dropped and the walk
        // goes on from the crossing to point 6.
        next = hit + 1;
      } else {
        put(qn);
        p = qn;
        ++next;
      }
    }
    put(at(m - 1));
    put(out.front());
  }
  points = std::move(out);
  count = static_cast<int32_t>(points.size());
}

// Returns false only without a curve; an empty one gives true with count 0. There is one weight
// per segment, mixing its share of the length with its share of the turning according to
// `balance`.
bool ThinCurvePoints(const Curve* curve, int32_t& count, std::vector<Point2D>& points,
                     double& totalLength, double& totalWeight, double& totalAngle,
                     std::vector<double>& weights, double balance) {
  count = 0;
  points.clear();
  weights.clear();
  totalLength = totalWeight = totalAngle = 0;
  if (!curve) return false;
  const PointArrayHeader* a = CurvePoints(curve);
  int32_t n = a ? a->count : 0;
  if (n == 0) return true;
  const Point2D* src = a->points;
  points.push_back(src[0]);
  // Positions 0, 0.5, 5, 9.5, 10 on a straight line leave 0, 5, 9.5 and 10 here; the step after
  // this drops 9.5 as too near the end, which itself must be kept.
  for (int32_t i = 1; i + 1 < n; ++i)
    if (Distance2D(src[i], points.back()) > 1) points.push_back(src[i]);
  if (n >= 2) points.push_back(src[n - 1]);
  size_t m = points.size();
  if (m >= 3 && Distance2D(points[m - 1], points[m - 2]) < 1) {
    points[m - 2] = points[m - 1];
    points.pop_back();
    --m;
  }
  count = static_cast<int32_t>(m);
  if (m < 2) return true;
  std::vector<double> lengths(m - 1), angles(m - 1, 0.0);
  for (size_t k = 0; k + 1 < m; ++k) {
    lengths[k] = Distance2D(points[k], points[k + 1]);
    totalLength += lengths[k];
  }
  for (size_t k = 0; k + 2 < m; ++k) {
    double cos, sin;
    angles[k] = std::fabs(
        AngleBetweenLines2D(points[k], points[k + 1], points[k + 1], points[k + 2], cos, sin));
  }
  // Each segment takes the mean turning of its two ends; the last has only its start.
  for (size_t k = angles.size() - 1; k >= 2; --k)
    angles[k] = (angles[k] + angles[k - 1]) / 2;
  angles.back() *= 2;
  for (double e : angles)
    totalAngle += e;
  weights.resize(m - 1);
  for (size_t k = 0; k + 1 < m; ++k) {
    // Each part is scaled by the other's total, so totalWeight comes to totalLength * totalAngle
    // whatever the balance. A straight curve has no turning, and all its weights and their sum are
    // 0.
    weights[k] = balance * totalAngle * lengths[k] + (1 - balance) * totalLength * angles[k];
    totalWeight += weights[k];
  }
  return true;
}

// Does nothing when the shared table already has this order and number of samples. Otherwise the
// old table is freed, and row pointers taken from it earlier become invalid.
void CalcBSplineBasis(int32_t order, int32_t samples) {
  if (samples >= 64) {
    DebugWarn("kiv 1 in CalcBSplineBasis");
    samples = MaxBasisSamples;
  }
  if (samples < 0) samples = 0;
  if (BSplineBasis) {
    if (BSplineBasis->order == order && BSplineBasis->samples == samples) return;
    FreeBSplineBasis();
  }
  BSplineBasisTable* table = new (std::nothrow) BSplineBasisTable;
  if (!table) OutOfRam();
  table->blockSize = samples * 16000 + 12;
  table->order = order;
  table->samples = samples;
  // The basis of order n and its recursion take n + 3 entries; rows of the full length were
  // zeroed for nothing, and were most of the time a patch's plies took.
  table->rowLength = std::clamp(order + 3, 1, BasisRowLength);
  int32_t rows = std::max(samples - 1, 0);
  try {
    table->values.assign(static_cast<size_t>(rows) * table->rowLength, 0.0);
  } catch (const std::bad_alloc&) {
    OutOfRam();
  }
  // Only inner parameters are stored: 4 samples give three rows, at 0.25, 0.5 and 0.75. Zero or
  // one sample gives none.
  for (int32_t i = 1; i < samples; ++i)
    GetBasis(order, static_cast<double>(i) / samples,
             table->values.data() + static_cast<size_t>(i - 1) * table->rowLength);
  BSplineBasis = table;
}

void FreeBSplineBasis() {
  delete BSplineBasis;
  BSplineBasis = nullptr;
}

// Row r belongs to the parameter (r + 1) / samples. Null is returned without a table or outside
// its rows, and the pointer lasts only until the table is freed or rebuilt.
const double* BSplineBasisRow(int32_t row) {
  if (!BSplineBasis || row < 0 || row >= BSplineBasis->samples - 1) return nullptr;
  return BSplineBasis->values.data() + static_cast<size_t>(row) * BSplineBasis->rowLength;
}
