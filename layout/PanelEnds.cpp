/*
 * Shapes the ends of developed panels and derives edge curves and offset tables from flattened
 * strips. An end can be rounded by a circle's radius, by the membrane's edge or by an interface
 * curve; the result is either a round array owned by the panel or new places for the row points of
 * a run-out. End cases, mapped to corner points by GetTopBot, say which stretch is meant, negative
 * ones being on the right. The 3-D and flat points are made in pairs and must stay in step. The
 * edgeRounds flags tell which rounds FollowEdgeEnds made and may replace or remove.
 */
#include "layout/PanelEnds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/Spline.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "sail/DesignModel.h"

namespace {

// So large that a chord's square disappears beside the radius's square in double precision:
// GetRoundMid then returns depth 0 and a middle on the chord.
constexpr double StraightRadius = 1e20;

bool RightCase(int endCase) {
  return endCase < 0;
}

// The end's round points: 3, or 7 on a long end.
int RoundPointCount(double length) {
  // The points are spaced evenly between the corners, which are not stored: 3 points make 4 spans
  // and 7 make 8.
  return length > 10 ? 7 : 3;
}

// Makes room for more points but leaves count alone; the caller raises it as it fills each slot. A
// null array with count 0 is a valid start.
void GrowRoundArray(uint16_t& count, RoundPoint*& array, int more) {
  RoundPoint* grown = NewRoundPointArray(count + more);
  if (!grown) return;
  std::copy(array, array + count, grown);
  delete[] array;
  array = grown;
}

// Moves the 3-D and the flat place only; the point's u and v keep their former values.
void SetRowPoint(RowPoint& r, const RoundPoint& q) {
  r.surface.point = q.point;
  r.flat = q.flat;
}

// A panel made for a computation only: it is taken off the list again at once, so the list
// is as it was whatever the caller does next.
Panel3D* NewWorkPanel(int entries, uint8_t kind, uint8_t orientation) {
  PanelGroupRec group;
  group.kind = kind;
  group.subtype = 0;
  group.key = 1;
  group.endMode = 0;
  group.orientation = orientation;
  Panel3D* p = NewPanel(entries, group);
  // This relies on NewPanel linking the new panel in at the head of the list. From here on the
  // caller owns the panel and must free it with DisposePanel.
  PanelLayout.panels = p->next;
  p->next = nullptr;
  return p;
}

void Evaluate(RowPoint& r, double u, double v) {
  r.surface.u = u;
  r.surface.v = v;
  GetSurfacePoint(r.surface.point, u, v);
}

} // namespace

// Gives the two row points an end case runs between, as pointers into the panel's own rows. The
// pairs follow the end from the top seam to the bottom seam: on the left from topFirst to 1 (case
// 1), across (0), then from 1 to bottomFirst (2); on the right from topLast to topCount (-2), then
// from bottomCount to bottomLast (-3). Cases -1 and -11 go straight across. The order matters,
// because the side a round bows to is taken from the direction first to second. An unknown case
// shows a message and leaves both pointers as they were.
bool GetTopBot(Panel3D* p, int endCase, RowPoint*& first, RowPoint*& second) {
  switch (endCase) {
  case 0:
    first = &TopPt(p, 1);
    second = &BottomPt(p, 1);
    return true;
  case 1:
    first = &TopPt(p, p->topFirst);
    second = &TopPt(p, 1);
    return true;
  case 2:
    first = &BottomPt(p, 1);
    second = &BottomPt(p, p->bottomFirst);
    return true;
  case 3:
    first = &BottomPt(p, p->bottomFirst);
    second = &BottomPt(p, p->bottomCount);
    return true;
  case -1:
    first = &TopPt(p, p->topLast);
    second = &BottomPt(p, p->bottomLast);
    return true;
  case -2:
    first = &TopPt(p, p->topLast);
    second = &TopPt(p, p->topCount);
    return true;
  case -3:
    first = &BottomPt(p, p->bottomCount);
    second = &BottomPt(p, p->bottomLast);
    return true;
  case -11:
    first = &TopPt(p, p->topCount);
    second = &BottomPt(p, p->bottomCount);
    return true;
  default:
    InformationBox("GetTopBot Case= " + std::to_string(endCase));
    return false;
  }
}

RoundPoint QuadraticEdgePoint(const RoundPoint& a, const RoundPoint& m, const RoundPoint& b,
                              double t) {
  // The weights of the parabola through a at t = 0, m at t = 0.5 and b at t = 1; they add up to 1.
  // At t = 0.25 they are 0.375, 0.75 and -0.125. The same weights serve the 3-D and the flat
  // point, which keeps the two in step. rowEnd is left to the caller.
  const double wa = (1 - t) * (1 - 2 * t), wm = 4 * t * (1 - t), wb = t * (2 * t - 1);
  RoundPoint r;
  r.point = {wa * a.point.x + wm * m.point.x + wb * b.point.x,
             wa * a.point.y + wm * m.point.y + wb * b.point.y,
             wa * a.point.z + wm * m.point.z + wb * b.point.z};
  r.flat = {wa * a.flat.x + wm * m.flat.x + wb * b.flat.x,
            wa * a.flat.y + wm * m.flat.y + wb * b.flat.y};
  return r;
}

RoundPoint AsRoundPoint(const RowPoint& r) {
  RoundPoint q;
  q.point = r.surface.point;
  q.flat = r.flat;
  return q;
}

double GetRoundMid(const RoundPoint& a, const RoundPoint& b, double radius, double chord,
                   RoundPoint& m) {
  // The depth of a circle's arc over its chord: a radius of 50 over a chord of 60 gives root 1600
  // and s = 50 - 40 = 10. A chord longer than the diameter makes root negative, and the depth is
  // then the radius itself.
  double root = radius * radius - chord * chord / 4;
  double s = std::fabs(radius) - (root > 0 ? std::sqrt(root) : 0);
  // The depth as a share of the chord, so that the same share can be applied to the 3-D and the
  // flat chord although their lengths may differ. A chord of almost no length gets no bow, which
  // avoids the division.
  double q = chord < 1e-7 ? 0 : s / chord;
  if (radius < 0) q = -q;
  const Point3D mid = Interpolate3D(a.point, b.point, 0.5);
  // The middle is shifted square to the chord in x and y, to the left of a to b for a positive
  // radius; z stays halfway. The depth returned has no sign, whichever side the bow is on.
  const double dx = b.point.x - a.point.x, dy = b.point.y - a.point.y;
  m.point = {mid.x - q * dy, mid.y + q * dx, mid.z};
  const Point2D fmid = Interpolate2D(a.flat, b.flat, 0.5);
  const double fx = b.flat.x - a.flat.x, fy = b.flat.y - a.flat.y;
  m.flat = {fmid.x - q * fy, fmid.y + q * fx};
  m.rowEnd = 0;
  return s;
}

// Appends a stretch to a round that may already have points. Where two stretches meet, their
// common corner a is stored too, marked by rowEnd = 1: a second stretch of 3 points after a first
// of 3 gives 3 + 1 + 3 = 7. The outer corners are never stored, as they are row points of the
// panel.
void InsertRoundPoints(uint16_t& count, RoundPoint*& array, const RoundPoint& a,
                       const RoundPoint& m, const RoundPoint& b) {
  const int n = RoundPointCount(std::fabs(b.flat.x - a.flat.x));
  const bool joined = array != nullptr && count > 0;
  GrowRoundArray(count, array, n + (joined ? 1 : 0));
  if (!array) return;
  if (joined) {
    array[count] = a;
    array[count].rowEnd = 1;
    ++count;
  }
  for (int k = 1; k <= n; ++k) {
    array[count] = QuadraticEdgePoint(a, m, b, double(k) / (n + 1));
    array[count].rowEnd = 0;
    ++count;
  }
}

void AddPanelEndRound(Panel3D* p, const RowPoint& a, const RowPoint& b, bool right, double radius) {
  if (!p) return;
  const double chord = Distance3D(a.surface.point, b.surface.point);
  if (chord <= 0.01) return;
  const RoundPoint ra = AsRoundPoint(a), rb = AsRoundPoint(b);
  RoundPoint m;
  // Both ends run from a to b, so one sign would bow them to the same side of the flat; negating
  // the radius on the left makes a radius mean the same relative to the panel at either end.
  double depth = GetRoundMid(ra, rb, right ? radius : -radius, chord, m);
  if (right) {
    InsertRoundPoints(p->rightRoundCount, p->rightRound, ra, m, rb);
    p->rightRoundDepth = depth;
  } else {
    InsertRoundPoints(p->leftRoundCount, p->leftRound, ra, m, rb);
    p->leftRoundDepth = depth;
  }
}

// Applies the parabola a-m-b in one of two ways. With replace the side's round array is freed and
// made anew. Without it the row points already stored along the run-out are moved onto the
// parabola, which works for the cases 1, 2, 3, -2 and -3, the ones that have row points between
// their corners.
void NewExtendRound(Panel3D* p, int endCase, bool replace, const RoundPoint& a, const RoundPoint& m,
                    const RoundPoint& b) {
  if (replace) {
    const bool right = RightCase(endCase);
    FreeRoundPointArray(p, right);
    const int n = RoundPointCount(Distance3D(a.point, b.point));
    RoundPoint* array = NewRoundPointArray(n);
    if (!array) return;
    for (int k = 1; k <= n; ++k) {
      array[k - 1] = QuadraticEdgePoint(a, m, b, double(k) / (n + 1));
      array[k - 1].rowEnd = 0;
    }
    (right ? p->rightRound : p->leftRound) = array;
    (right ? p->rightRoundCount : p->leftRoundCount) = static_cast<uint16_t>(n);
    return;
  }
  // The row points stored between the two ends of a run-out follow the round, each at its
  // index's share of the span.
  auto move = [&](bool top, int from, int to, int start, int end) {
    for (int j = from; j <= to; ++j) {
      // start may be the higher index, so that t always runs from a to b: in case 1 with topFirst
      // = 5, point 2 gets (2 - 5) / (1 - 5) = 0.75. A run-out without inner points has an empty
      // range, so the division by zero is never reached.
      double t = double(j - start) / (end - start);
      SetRowPoint(top ? TopPt(p, j) : BottomPt(p, j), QuadraticEdgePoint(a, m, b, t));
    }
  };
  switch (endCase) {
  case -2:
    move(true, p->topLast + 1, p->topCount - 1, p->topLast, p->topCount);
    break;
  case -3:
    move(false, p->bottomLast + 1, p->bottomCount - 1, p->bottomCount, p->bottomLast);
    break;
  case 1:
    move(true, 2, p->topFirst - 1, p->topFirst, 1);
    break;
  case 2:
    move(false, 2, p->bottomFirst - 1, 1, p->bottomFirst);
    break;
  case 3:
    move(false, p->bottomFirst + 1, p->bottomCount - 1, p->bottomFirst, p->bottomCount);
    break;
  default:
    InformationBox("NewExtendRound Case= " + std::to_string(endCase));
  }
}

// The amount passed in is a radius, whatever the name suggests; the depth comes out of it and is
// stored in the panel, also when the points moved are row points.
void AddEndRoundByDepth(Panel3D* p, int endCase, bool replace, double radius) {
  if (!p) return;
  RowPoint *first = nullptr, *second = nullptr;
  if (!GetTopBot(p, endCase, first, second)) return;
  const double chord = Distance3D(first->surface.point, second->surface.point);
  if (chord <= 0.01) return;
  const bool right = RightCase(endCase);
  const RoundPoint a = AsRoundPoint(*first), b = AsRoundPoint(*second);
  RoundPoint m;
  double depth = GetRoundMid(a, b, right ? radius : -radius, chord, m);
  NewExtendRound(p, endCase, replace, a, m, b);
  (right ? p->rightRoundDepth : p->leftRoundDepth) = depth;
}

// Takes the radius from the circle through the strip's flat bottom points i, i + 1 and i + 2. If
// the strip has fewer points left, or no circle is found, the end becomes straight. An i below 1
// changes nothing.
void EndRoundFromCircle(Panel3D* p, const Panel3D* strip, int i, int endCase, bool straight,
                        bool replace) {
  if (!p || !strip || i < 1) return;
  double radius = StraightRadius;
  if (!straight && i + 2 <= strip->bottomCount) {
    const Point2D& a = BottomPt(strip, i).flat;
    bool side = false;
    Point2D centre;
    if (CircleCentre3Points(a, BottomPt(strip, i + 1).flat, BottomPt(strip, i + 2).flat, side,
                            centre)) {
      radius = Distance2D(a, centre);
      // The sign tells the side the end bows to. It holds only for a strip laid with its bottom
      // row along the x axis from the origin, as ExtendRoundBetween lays it.
      if (centre.y < 0) radius = -radius;
    }
  }
  AddEndRoundByDepth(p, endCase, replace, radius);
}

// Rounds the ends of a run of neighbouring panels as one smooth line. The corners where the ends
// meet become the bottom row of a narrow work strip, the strip is flattened, and each panel's end
// takes its radius from three successive corners. The panel last must come after first in the
// list.
bool ExtendRoundBetween(Panel3D* first, Panel3D* last, EndRoundSpec atFirst, EndRoundSpec between,
                        EndRoundSpec atLast) {
  if (!first || !first->next || first == last || !last) return false;
  RowPoint *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *b2 = nullptr;
  if (!GetTopBot(first, atFirst.endCase, a1, a2) || !GetTopBot(last, atLast.endCase, b1, b2))
    return false;
  Panel3D* strip = NewWorkPanel(MaxPanelEntries, KindRadialHead, 0);
  strip->bottomCount = strip->bottomLast = strip->topCount = strip->topLast = 0;
  Panel3D* owners[MaxPanelEntries] = {};
  int n = 0;
  auto add = [&](const SurfacePoint& bottom, const SurfacePoint& top, Panel3D* owner) {
    // Corners that coincide are taken once, since two equal points fix no circle. When the strip
    // is full the last slot is written again, so the closing corner still ends the row.
    if (n > 0 && Distance3D(BottomPt(strip, n).surface.point, bottom.point) < 1e-5) return;
    if (n < MaxPanelEntries) ++n;
    BottomPt(strip, n).surface = bottom;
    TopPt(strip, n).surface = top;
    // The owner of strip point j is the panel whose end runs from point j - 1 to point j; the loop
    // over b below depends on this.
    owners[n - 1] = owner;
  };
  // The strip has no width at its two outer corners: the same surface point is used in both rows.
  add(a1->surface, a1->surface, first);
  const bool rightSide = RightCase(between.endCase);
  for (Panel3D* p = first; p && p != last; p = p->next) {
    const int from = rightSide ? p->bottomLast : p->bottomFirst;
    const SurfacePoint& s = BottomPt(p, from).surface;
    // The strip's width comes from the nearest row point inward that is not the end itself.
    int k = from;
    if (rightSide) {
      do
        --k;
      while (k > p->bottomFirst && Distance3D(BottomPt(p, k).surface.point, s.point) <= 0.005);
      k = std::max(k, p->bottomFirst);
    } else {
      do
        ++k;
      while (k < p->bottomLast && Distance3D(BottomPt(p, k).surface.point, s.point) <= 0.005);
      k = std::min(k, p->bottomLast);
    }
    add(s, BottomPt(p, k).surface, p);
  }
  add(b2->surface, b2->surface, last);
  strip->bottomCount = strip->bottomLast = strip->topCount = strip->topLast = n;
  strip->bottomFirst = strip->topFirst = 1;
  EvenTriangleOrderOf(strip);
  FlattenPanel(strip);
  OrientByBottom(strip);
  // With bottom point 1 at the origin, the sign of a circle centre's y tells the side in
  // EndRoundFromCircle.
  const Point2D origin = BottomPt(strip, 1).flat;
  ShiftFlatPanelX(strip, -origin.x);
  ShiftFlatPanelY(strip, -origin.y);
  auto x = [&](int j) { return BottomPt(strip, j).flat.x; };
  const double length = n > 0 ? x(n) - x(1) : 0;
  // Two points, or a strip of almost no length, give straight ends. With three points the middle
  // one must also lie between 5% and 95% of the length, because a circle through two nearly equal
  // points would have a meaningless radius.
  bool curved = n > 2 && length >= 0.01;
  if (curved && n == 3) {
    double f = (x(2) - x(1)) / length;
    curved = f >= 0.05 && f <= 0.95;
  }
  const bool straight = !curved;
  EndRoundFromCircle(first, strip, 1, atFirst.endCase, straight, atFirst.replace);
  for (int b = 3; b <= n - 1; ++b) {
    // The end between the points b - 1 and b could use the circle starting at b - 2 or the one
    // starting at b - 1. The one that takes in the longer neighbouring span is chosen: with spans
    // of 300 before and 100 after, at is b - 2.
    int at = std::fabs(x(b - 1) - x(b - 2)) > std::fabs(x(b + 1) - x(b)) ? b - 2 : b - 1;
    EndRoundFromCircle(owners[b - 1], strip, at, between.endCase, straight, between.replace);
  }
  EndRoundFromCircle(owners[n - 1], strip, n - 2, atLast.endCase, straight, atLast.replace);
  DisposePanel(strip);
  return true;
}

// ---- Ends on the membrane's edge.

namespace {

// A difference in u or v, not a length.
constexpr double EdgeParamTolerance = 1e-6;
// Shorter than this, a stretch of the edge is a point.
constexpr double EdgeOffSurface = 0.01;

// Hands back the line's exact value, so that a corner built from it lies exactly on both edges.
bool OnLine(double a, const std::vector<double>& lines, double& line) {
  for (double l : lines)
    if (std::fabs(a - l) <= EdgeParamTolerance) {
      line = l;
      return true;
    }
  return false;
}

bool OnEdgeLine(double a, double b, const std::vector<double>& lines) {
  for (double line : lines)
    if (std::fabs(a - line) <= EdgeParamTolerance && std::fabs(b - line) <= EdgeParamTolerance)
      return true;
  return false;
}

// A straight stretch of the edge in (u, v).
struct EdgeLeg {
  double u0, v0, u1, v1;
};

// The edge between two corners of an end: along the edge line they share, or through the
// corner where an edge of one meets an edge of the other. False when the end is not on the
// edge.
bool EdgePath(const SurfacePoint& a, const SurfacePoint& b, const MembraneEdges& e,
              std::vector<EdgeLeg>& legs) {
  // A corner at (1, 0.9) and one at (0.5, 1) share no line, but with edge lines u = 1 and v = 1
  // the path bends at (1, 1): legs (1, 0.9) to (1, 1) and (1, 1) to (0.5, 1). The legs keep the
  // direction from a to b, and EdgeRound counts on the second one starting at the bend.
  legs.clear();
  if (OnEdgeLine(a.u, b.u, e.u) || OnEdgeLine(a.v, b.v, e.v)) {
    legs.push_back({a.u, a.v, b.u, b.v});
    return true;
  }
  double U = 0, V = 0;
  if (OnLine(a.u, e.u, U) && OnLine(b.v, e.v, V)) {
    legs.push_back({a.u, a.v, U, V});
    legs.push_back({U, V, b.u, b.v});
    return true;
  }
  if (OnLine(a.v, e.v, V) && OnLine(b.u, e.u, U)) {
    legs.push_back({a.u, a.v, U, V});
    legs.push_back({U, V, b.u, b.v});
    return true;
  }
  return false;
}

Point3D LegPoint(const EdgeLeg& g, double t) {
  Point3D q;
  GetSurfacePoint(q, g.u0 + (g.u1 - g.u0) * t, g.v0 + (g.v1 - g.v0) * t);
  return q;
}

// The points a stretch of the edge takes, from how far its middle lies off its chord: as many
// that the spans keep within 0.25 mm of a curve bent as evenly (a span's sag falls as the
// square of the spans' number).
int EdgePointCount(const Point3D& from, const Point3D& middle, const Point3D& to) {
  const Point3D chord = Subtract3D(to, from);
  const double length = Length3D(chord);
  // The length of the cross product divided by the chord is the middle's distance from the chord.
  // A sag of 4 gives sqrt(16) = 4 spans and so 3 points; no sag gives the least, 2 spans and 1
  // point, and the most is 63 points.
  const double sag = length > 0 ? Length3D(Cross3D(chord, Subtract3D(middle, from))) / length : 0;
  const int spans = static_cast<int>(std::ceil(std::sqrt(sag / 0.25)));
  return std::clamp(spans, 2, 64) - 1;
}

double Cross2(const Point2D& o, const Point2D& a, const Point2D& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The point at distance dP from P and dB from B, on the left (side > 0) or the right of P->B.
Point2D PlaceByDistances(const Point2D& P, const Point2D& B, double dP, double dB, double side) {
  const double L = Distance2D(P, B);
  if (L < 1e-12) return P;
  const Point2D e{(B.x - P.x) / L, (B.y - P.y) / L};
  // The point where two circles meet: x is measured along P->B and h square to it. With L = 10, dP
  // = 6 and dB = 8, x is 3.6 and h is 4.8. If the distances are too short to meet, h becomes 0 and
  // the point stays on the line.
  const double x = (dP * dP - dB * dB + L * L) / (2 * L);
  const double h = std::sqrt(std::max(0.0, dP * dP - x * x));
  const double s = side < 0 ? -1 : 1;
  return {P.x + x * e.x - s * h * e.y, P.y + x * e.y + s * h * e.x};
}

// A row point of the panel off the chord a-b, the nearest to the end along the rows: it tells
// on which side of the end the panel lies.
const RowPoint* PanelSideOf(const Panel3D* p, bool right, const Point3D& a, const Point3D& b) {
  const int n =
      std::min<int>(std::max(p->topCount, p->bottomCount), static_cast<int>(p->entries.size()));
  const Point3D ab = Subtract3D(b, a);
  const double chord = Length3D(ab);
  if (chord <= 0) return nullptr;
  for (int k = 1; k < n; ++k) {
    // The search starts beside the end and goes inward, to the left from n - 1 for a right end and
    // to the right from 2 for a left one. A point counts once it is more than 1 off the chord; if
    // none is, the panel is too narrow to show its side and the result is null.
    const int i = right ? n - k : 1 + k;
    for (const RowPoint* r : {&TopPt(p, i), &BottomPt(p, i)})
      if (Length3D(Cross3D(ab, Subtract3D(r->surface.point, a))) / chord > 1) return r;
  }
  return nullptr;
}

// The round from the top corner `top` to the bottom corner `bottom` along the edge, or false
// when the end is not on an edge (or too short to round).
// The buffers of the ends' rounds, kept from end to end.
struct EdgeWork {
  std::vector<EdgeLeg> legs;
  std::vector<Point3D> edge;
  std::vector<RoundPoint> round;
};

// The end's points `edge` (3-D, from the top corner to the bottom one) laid beside the panel,
// whose row point `side` lies off the end's chord: each by its distances from the one before
// and from the bottom corner, so every span of the end keeps its length on the surface.
void LayEndPoints(const RowPoint& side, const RowPoint& top, const RowPoint& bottom,
                  const std::vector<Point3D>& edge, std::vector<RoundPoint>& round, double& depth) {
  const SurfacePoint& sa = top.surface;
  const SurfacePoint& sb = bottom.surface;
  // The panel's side of the end in 3-D and in the flat: a span turns the same way in both.
  const Point3D normal =
      Cross3D(Subtract3D(sb.point, sa.point), Subtract3D(side.surface.point, sa.point));
  const double flatSide = Cross2(top.flat, bottom.flat, side.flat) < 0 ? -1 : 1;
  round.clear();
  depth = 0;
  // Each point is placed from the one before it, so the points must be given in order from the top
  // corner.
  Point3D before3 = sa.point;
  Point2D before2 = top.flat;
  const double flatChord = Distance2D(top.flat, bottom.flat);
  for (const Point3D& q : edge) {
    const Point3D turn = Cross3D(Subtract3D(sb.point, before3), Subtract3D(q, before3));
    // A point on the panel's side of the line to the bottom corner in 3-D goes to the panel's side
    // in the flat, otherwise to the other. If the panel lies on the left in the flat (flatSide 1)
    // and the point turns away from it, s is -1 and the point is placed on the right.
    const double s = (Dot3D(turn, normal) < 0 ? -1 : 1) * flatSide;
    RoundPoint r;
    r.point = q;
    r.flat =
        PlaceByDistances(before2, bottom.flat, Distance3D(before3, q), Distance3D(q, sb.point), s);
    r.rowEnd = 0;
    round.push_back(r);
    // The depth kept is the greatest distance of a point from the flat chord.
    if (flatChord > 0)
      depth = std::max(depth, std::fabs(Cross2(top.flat, bottom.flat, r.flat)) / flatChord);
    before3 = q;
    before2 = r.flat;
  }
}

bool EdgeRound(const Panel3D* p, bool right, const RowPoint& top, const RowPoint& bottom,
               const MembraneEdges& edges, EdgeWork& w, double& depth) {
  const SurfacePoint& sa = top.surface;
  const SurfacePoint& sb = bottom.surface;
  if (!EdgePath(sa, sb, edges, w.legs)) return false;
  const double chord = Distance3D(sa.point, sb.point);
  if (chord <= 0.01) return false;
  const RowPoint* side = PanelSideOf(p, right, sa.point, sb.point);
  if (!side) return false;
  // Each leg takes points by its chord; the corner between two legs is a point of the end
  // too, unless a leg has no length (an edge that runs into a point, as a spinnaker's sides
  // meet at the head).
  std::vector<Point3D>& edge = w.edge;
  edge.clear();
  const bool corner = w.legs.size() > 1;
  // The bend of a path with two legs; a path with one leg ends in the bottom corner.
  const Point3D c = corner ? LegPoint(w.legs[1], 0) : sb.point;
  const double lengths[2] = {Distance3D(sa.point, c), Distance3D(c, sb.point)};
  for (size_t j = 0; j < w.legs.size(); ++j) {
    const double length = corner ? lengths[j] : chord;
    if (length < EdgeOffSurface) continue;
    // The bend is stored between the points of the two legs. It is left out when it falls on the
    // last point stored or on the bottom corner, or when the first leg gave no points and the bend
    // is the top corner itself.
    if (j > 0 && !edge.empty() && Distance3D(c, edge.back()) >= EdgeOffSurface &&
        Distance3D(c, sb.point) >= EdgeOffSurface)
      edge.push_back(c);
    const Point3D& from = j == 0 ? sa.point : c;
    const Point3D& to = corner && j == 0 ? c : sb.point;
    const Point3D middle = LegPoint(w.legs[j], 0.5);
    const int m = EdgePointCount(from, middle, to);
    // The middle has already been evaluated for the sag, so it is used again where it is one of
    // the points: with m = 3 that is k = 2.
    for (int k = 1; k <= m; ++k)
      edge.push_back(2 * k == m + 1 ? middle : LegPoint(w.legs[j], double(k) / (m + 1)));
  }
  LayEndPoints(*side, top, bottom, edge, w.round, depth);
  return true;
}

// Replaces whatever round the side has and marks it as made by the edge. A caller whose round must
// not be managed by FollowEdgeEnds has to clear the flag afterwards.
void SetEdgeRound(Panel3D* p, bool right, const std::vector<RoundPoint>& round, double depth) {
  FreeRoundPointArray(p, right);
  RoundPoint* array = NewRoundPointArray(static_cast<int>(round.size()));
  if (!array) return;
  std::copy(round.begin(), round.end(), array);
  (right ? p->rightRound : p->leftRound) = array;
  (right ? p->rightRoundCount : p->leftRoundCount) = static_cast<uint16_t>(round.size());
  (right ? p->rightRoundDepth : p->leftRoundDepth) = depth;
  p->edgeRounds |= right ? EdgeRoundRight : EdgeRoundLeft;
}

} // namespace

namespace {

void FollowEdgeEndsWith(Panel3D* p, const MembraneEdges& edges, EdgeWork& work) {
  if (!p || !p->developed) return;
  for (bool right : {false, true}) {
    const uint8_t flag = right ? EdgeRoundRight : EdgeRoundLeft;
    const bool ours = (p->edgeRounds & flag) != 0;
    // A round made in another way is left alone; just those carrying the flag are worked out
    // again. This makes the call repeatable after a panel has changed: a round whose end has left
    // the edge is removed, together with its flag and depth.
    if ((right ? p->rightRoundCount : p->leftRoundCount) > 0 && !ours) continue;
    // The corners the outline's end runs between.
    const RowPoint& top = right ? TopPt(p, p->topEdgeEnd) : TopPt(p, 1);
    const RowPoint& bottom = right ? BottomPt(p, p->bottomCount) : BottomPt(p, 1);
    double depth = 0;
    if (EdgeRound(p, right, top, bottom, edges, work, depth)) {
      SetEdgeRound(p, right, work.round, depth);
    } else if (ours) {
      FreeRoundPointArray(p, right);
      (right ? p->rightRoundDepth : p->leftRoundDepth) = 0;
      p->edgeRounds &= static_cast<uint8_t>(~flag);
    }
  }
}

} // namespace

void FollowEdgeEnds(Panel3D* p, const MembraneEdges& edges) {
  EdgeWork work;
  FollowEdgeEndsWith(p, edges, work);
}

void FollowEdgeEndsOfAll(const MembraneEdges& edges) {
  // One set of buffers serves the whole list, so they need not be allocated again for each panel.
  EdgeWork work;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    FollowEdgeEndsWith(p, edges, work);
}

// Lays a right or left end through the given 3-D points, which must run from the top corner to the
// bottom one without the corners. With no points, or a panel too narrow to show its side, the
// round is taken away and the end is straight.
void FollowRowEnd(Panel3D* p, bool right, const std::vector<Point3D>& between) {
  if (!p || !p->developed) return;
  const uint8_t flag = right ? EdgeRoundRight : EdgeRoundLeft;
  const RowPoint& top = right ? TopPt(p, p->topEdgeEnd) : TopPt(p, 1);
  const RowPoint& bottom = right ? BottomPt(p, p->bottomCount) : BottomPt(p, 1);
  const RowPoint* side = PanelSideOf(p, right, top.surface.point, bottom.surface.point);
  std::vector<RoundPoint> round;
  double depth = 0;
  if (between.empty() || !side) {
    FreeRoundPointArray(p, right);
    (right ? p->rightRoundDepth : p->leftRoundDepth) = 0;
  } else {
    LayEndPoints(*side, top, bottom, between, round, depth);
    SetEdgeRound(p, right, round, depth);
  }
  // SetEdgeRound sets the flag; clearing it keeps FollowEdgeEnds from replacing a round given
  // here.
  p->edgeRounds &= static_cast<uint8_t>(~flag);
}

// ---- Ends along an interface curve.

namespace {

// A distance in (u, v), not a length on the surface.
constexpr double CurveParamTolerance = 2e-5;

// The curve's place nearest (u, v): its distance in (u, v) and its length there.
std::pair<double, double> OnCurveUV(double u, double v, const DataPointList& curve) {
  // Each segment is tried in turn, with the foot of the perpendicular held between its ends. The
  // length is interpolated at the best place: t = 0.25 between lengths 100 and 140 gives 110. A
  // curve with fewer than two points keeps the distance 1e300 and so never counts as near.
  double best = 1e300, at = 0;
  for (int i = 1; i < curve.count; ++i) {
    const SurfacePoint& a = curve.points[i - 1];
    const SurfacePoint& b = curve.points[i];
    const double du = b.u - a.u, dv = b.v - a.v, len2 = du * du + dv * dv;
    const double t = len2 > 0 ? std::clamp(((u - a.u) * du + (v - a.v) * dv) / len2, 0.0, 1.0) : 0;
    const double dist = std::hypot(a.u + t * du - u, a.v + t * dv - v);
    if (dist < best) {
      best = dist;
      at = a.length + t * (b.length - a.length);
    }
  }
  return {best, at};
}

// The surface point of the curve at its length s.
SurfacePoint CurveAt(const DataPointList& curve, double s) {
  // Needs at least two points whose lengths do not fall. An s beyond either end gives the place of
  // the end point, though q.length still holds the s asked for. The 3-D point is evaluated on the
  // surface at the interpolated (u, v), so it does not lie on the straight line between the
  // curve's points.
  int i = 1;
  while (i < curve.count - 1 && curve.points[i].length < s)
    ++i;
  const SurfacePoint& a = curve.points[i - 1];
  const SurfacePoint& b = curve.points[i];
  const double d = b.length - a.length;
  const double t = d > 0 ? std::clamp((s - a.length) / d, 0.0, 1.0) : 0;
  SurfacePoint q;
  q.u = a.u + t * (b.u - a.u);
  q.v = a.v + t * (b.v - a.v);
  q.length = s;
  GetSurfacePoint(q.point, q.u, q.v);
  return q;
}

bool OnCurveCorner(const RowPoint& r, const DataPointList& curve, double& at) {
  const auto [dist, along] = OnCurveUV(r.surface.u, r.surface.v, curve);
  at = along;
  return dist <= CurveParamTolerance;
}

// The row points a run-out of the end case stores between its corners: the row and the
// index range.
bool RunOutRange(const Panel3D* p, int endCase, bool& top, int& from, int& to) {
  switch (endCase) {
  case 1:
    top = true, from = 2, to = p->topFirst - 1;
    return true;
  case 2:
    top = false, from = 2, to = p->bottomFirst - 1;
    return true;
  case -2:
    top = true, from = p->topLast + 1, to = p->topCount - 1;
    return true;
  case -3:
    top = false, from = p->bottomLast + 1, to = p->bottomCount - 1;
    return true;
  default:
    return false;
  }
}

// The flat points of the 3-D points `edge` between the corners a and b of a panel whose row
// point `side` lies off the chord: each where the 3-D point lies along the chord, bowed off the
// flat chord as it lies off the 3-D one (towards the panel or away from it), the bow made as
// deep as gives the flat end its length on the surface. A flat chord that is already as long
// stays straight.
std::vector<Point2D> LayAlongChord(const RowPoint& side, const RowPoint& a, const RowPoint& b,
                                   const std::vector<Point3D>& edge) {
  const Point3D& a3 = a.surface.point;
  const Point3D chord = Subtract3D(b.surface.point, a3);
  const double c3 = Length3D(chord);
  const Point2D df{b.flat.x - a.flat.x, b.flat.y - a.flat.y};
  const double cf = std::hypot(df.x, df.y);
  // If either chord has no length the points all stay on the first corner.
  std::vector<Point2D> out(edge.size(), a.flat);
  if (c3 <= 0 || cf <= 0) return out;
  const Point3D e{chord.x / c3, chord.y / c3, chord.z / c3};
  const Point3D toSide = Subtract3D(side.surface.point, a3);
  const double ks = Dot3D(toSide, e);
  // The part of the panel's direction that is square to the chord; each edge point is compared
  // with it to learn whether it lies towards the panel.
  const Point3D sidePerp{toSide.x - ks * e.x, toSide.y - ks * e.y, toSide.z - ks * e.z};
  // The flat chord's normal towards the panel.
  Point2D n{-df.y / cf, df.x / cf};
  if (n.x * (side.flat.x - a.flat.x) + n.y * (side.flat.y - a.flat.y) < 0) n = {-n.x, -n.y};
  std::vector<double> along, off;
  double surface = 0;
  Point3D before = a3;
  for (const Point3D& q : edge) {
    const Point3D d = Subtract3D(q, a3);
    const double t = Dot3D(d, e);
    const Point3D w{d.x - t * e.x, d.y - t * e.y, d.z - t * e.z};
    // Kept for each point: its share of the chord and its signed distance from it, positive
    // towards the panel. The share is then applied to the flat chord, which may be longer or
    // shorter.
    along.push_back(t / c3);
    off.push_back(Length3D(w) * (Dot3D(w, sidePerp) < 0 ? -1 : 1));
    surface += Distance3D(before, q);
    before = q;
  }
  surface += Distance3D(before, b.surface.point);
  // Writes a trial into out and returns the length of the flat line it makes, so out holds
  // whichever trial ran last.
  auto lay = [&](double bow) {
    double length = 0;
    Point2D last = a.flat;
    for (size_t k = 0; k < edge.size(); ++k) {
      out[k] = {a.flat.x + along[k] * df.x + bow * off[k] * n.x,
                a.flat.y + along[k] * df.y + bow * off[k] * n.y};
      length += Distance2D(last, out[k]);
      last = out[k];
    }
    return length + Distance2D(last, b.flat);
  };
  if (lay(0) >= surface) return out;
  double lo = 0, hi = 1;
  // The upper bound is doubled until the flat line is long enough. The cap at 64 ends the search
  // when the points lie on the chord, where no bow adds length.
  while (lay(hi) < surface && hi < 64)
    hi *= 2;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (lay(mid) < surface ? lo : hi) = mid;
  }
  // Laid once more at the value found, because the last trial of the search may have been another
  // one.
  lay((lo + hi) / 2);
  return out;
}

// Moves the inner points of one run-out onto the curve, provided both of its corners lie on the
// curve. The corners stay where they are.
void RunOutFollowsCurve(Panel3D* p, int endCase, const DataPointList& curve) {
  bool top = false;
  int from = 0, to = 0;
  RowPoint *a = nullptr, *b = nullptr;
  if (!RunOutRange(p, endCase, top, from, to) || from > to || !GetTopBot(p, endCase, a, b)) return;
  double sa = 0, sb = 0;
  if (!OnCurveCorner(*a, curve, sa) || !OnCurveCorner(*b, curve, sb)) return;
  if (Distance3D(a->surface.point, b->surface.point) <= EdgeOffSurface) return;
  const RowPoint* side = PanelSideOf(p, endCase < 0, a->surface.point, b->surface.point);
  if (!side) return;
  // The stored points from a's end to b's, those on a corner left out.
  const bool upward = (endCase == 2 || endCase == -2);
  std::vector<RowPoint*> moved;
  for (int k = 0; k <= to - from; ++k) {
    RowPoint& r =
        top ? TopPt(p, upward ? from + k : to - k) : BottomPt(p, upward ? from + k : to - k);
    if (Distance3D(r.surface.point, a->surface.point) < 1e-5 ||
        Distance3D(r.surface.point, b->surface.point) < 1e-5)
      continue;
    moved.push_back(&r);
  }
  if (moved.empty()) return;
  std::vector<SurfacePoint> on;
  std::vector<Point3D> edge;
  const int n = static_cast<int>(moved.size());
  for (int k = 1; k <= n; ++k) {
    // Even steps of the curve's length: from 100 to 200 with three points they are 125, 150 and
    // 175. It works as well when sb is the smaller, the steps then running backwards.
    on.push_back(CurveAt(curve, sa + (sb - sa) * k / (n + 1)));
    edge.push_back(on.back().point);
  }
  const std::vector<Point2D> flat = LayAlongChord(*side, *a, *b, edge);
  // Written only after the flat places are known, because side may be one of the points moved.
  // Here u and v are set too, so the row point agrees with its new place on the surface.
  for (int k = 0; k < n; ++k) {
    moved[static_cast<size_t>(k)]->surface.u = on[static_cast<size_t>(k)].u;
    moved[static_cast<size_t>(k)]->surface.v = on[static_cast<size_t>(k)].v;
    moved[static_cast<size_t>(k)]->surface.point = on[static_cast<size_t>(k)].point;
    moved[static_cast<size_t>(k)]->flat = flat[static_cast<size_t>(k)];
  }
}

// Gives an end a round along the curve when both of its corners lie on it, replacing the round it
// had.
void EndFollowsCurve(Panel3D* p, bool right, const DataPointList& curve) {
  if (right && p->topEdgeEnd != p->topCount) return; // the run-out's row points make the end
  const RowPoint& a = right ? TopPt(p, p->topEdgeEnd) : TopPt(p, 1);
  const RowPoint& b = right ? BottomPt(p, p->bottomCount) : BottomPt(p, 1);
  double sa = 0, sb = 0;
  if (!OnCurveCorner(a, curve, sa) || !OnCurveCorner(b, curve, sb)) return;
  if (Distance3D(a.surface.point, b.surface.point) <= EdgeOffSurface) return;
  // The curve's own points between the corners, each span halved until it bends no more
  // than an edge's.
  std::vector<Point3D> between;
  // Curve points within 0.01 of a corner are left out, as they would only repeat it. If the curve
  // runs from b to a the indices are reversed, so that the round still goes from the top corner to
  // the bottom one.
  const double lo = std::min(sa, sb), hi = std::max(sa, sb);
  std::vector<int> at; // the curve's points between them, from a's end
  for (int i = 0; i < curve.count; ++i)
    if (curve.points[i].length > lo + EdgeOffSurface &&
        curve.points[i].length < hi - EdgeOffSurface)
      at.push_back(i);
  if (sa > sb) std::reverse(at.begin(), at.end());
  double before = sa;
  Point3D from = a.surface.point;
  // One pass more than there are curve points: the last, without a vertex, covers the span to
  // corner b. Each span gets its own points by its sag: from 100 to 140 with m = 3 they lie at
  // 110, 120 and 130, and the vertex that ends the span follows them.
  for (size_t k = 0; k <= at.size(); ++k) {
    const SurfacePoint* vertex = k < at.size() ? &curve.points[at[k]] : nullptr;
    const double next = vertex ? vertex->length : sb;
    const Point3D& to = vertex ? vertex->point : b.surface.point;
    const Point3D middle = CurveAt(curve, (before + next) / 2).point;
    const int m = EdgePointCount(from, middle, to);
    for (int j = 1; j <= m; ++j)
      between.push_back(
          2 * j == m + 1 ? middle : CurveAt(curve, before + (next - before) * j / (m + 1)).point);
    if (vertex) between.push_back(vertex->point);
    before = next;
    from = to;
  }
  const RowPoint* side = PanelSideOf(p, right, a.surface.point, b.surface.point);
  if (!side) return;
  const std::vector<Point2D> flat = LayAlongChord(*side, a, b, between);
  std::vector<RoundPoint> round(between.size());
  double depth = 0;
  const double flatChord = Distance2D(a.flat, b.flat);
  for (size_t k = 0; k < between.size(); ++k) {
    round[k].point = between[k];
    round[k].flat = flat[k];
    round[k].rowEnd = 0;
    if (flatChord > 0)
      depth = std::max(depth, std::fabs(Cross2(a.flat, b.flat, flat[k])) / flatChord);
  }
  SetEdgeRound(p, right, round, depth);
  // The flag SetEdgeRound has just set is cleared, so that FollowEdgeEnds leaves this round alone.
  p->edgeRounds &= static_cast<uint8_t>(~(right ? EdgeRoundRight : EdgeRoundLeft));
}

} // namespace

bool EndCaseOnCurve(Panel3D* p, int endCase, const DataPointList& curve) {
  RowPoint *a = nullptr, *b = nullptr;
  if (!p || curve.count < 2 || !GetTopBot(p, endCase, a, b)) return false;
  double sa = 0, sb = 0;
  return OnCurveCorner(*a, curve, sa) && OnCurveCorner(*b, curve, sb) &&
         Distance3D(a->surface.point, b->surface.point) > EdgeOffSurface;
}

void SidesFollowCurve(const DataPointList& curve) {
  if (curve.count < 2) return;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (!p->developed) continue;
    // The run-outs move inner row points only, so the ends fitted next still find their corners in
    // place.
    for (int endCase : {1, 2, -2, -3})
      RunOutFollowsCurve(p, endCase, curve);
    for (bool right : {false, true})
      EndFollowsCurve(p, right, curve);
  }
}

// ---- Edge strips.

void FlattenEdgeStrip(bool luff, double width, int& throatIndex, EdgeRecords& records,
                      EdgeRecords* inside) {
  // Lays out a narrow strip along the luff (u = 0) or the leech (u = 1), its bottom row on the
  // edge and its top row a width further in; width is a share of u, not a length. Each record
  // takes the height of the surface point and the flat place measured from the edge's first point.
  // The inside records use the same origin, so the two lines fit together. throatIndex stays 0
  // unless the luff is a gaff sail's.
  throatIndex = 0;
  Panel3D* strip = NewWorkPanel(EdgeRecordCount, KindRadialHead, 0);
  strip->bottomCount = strip->bottomLast = strip->topCount = strip->topLast = EdgeRecordCount;
  const bool gaffLuff = luff && IsGaffSail();
  const double corner = gaffLuff ? GetGaffCornerV() : 0;
  for (int i = 1; i <= EdgeRecordCount; ++i) {
    double v = double(i - 1) / (EdgeRecordCount - 1);
    // The throat is a corner of the luff: the strip must have a point on it.
    if (gaffLuff && throatIndex == 0 && v > corner) {
      // The first station past the corner is pulled back onto it; the later ones keep their
      // places. With stations 0.1 apart and the corner at 0.43, the one at 0.5 moves to 0.43 and
      // throatIndex is 6. The index counts from 1, so the throat is records[throatIndex - 1].
      v = corner;
      throatIndex = i;
    }
    Evaluate(BottomPt(strip, i), luff ? 0 : 1, v);
    Evaluate(TopPt(strip, i), luff ? width : 1 - width, v);
  }
  EvenTriangleOrderOf(strip);
  FlattenPanel(strip);
  OrientByBottom(strip);
  const Point2D origin = BottomPt(strip, 1).flat;
  for (int i = 1; i <= EdgeRecordCount; ++i) {
    const RowPoint& b = BottomPt(strip, i);
    records[i - 1] = {b.surface.point.y, b.flat.x - origin.x, b.flat.y - origin.y};
    if (inside) {
      const RowPoint& t = TopPt(strip, i);
      (*inside)[i - 1] = {t.surface.point.y, t.flat.x - origin.x, t.flat.y - origin.y};
    }
  }
  DisposePanel(strip);
}

Panel3D* MakeHorizontalStrips(int n) {
  Panel3D* strips = nullptr;
  for (int k = 1; k <= n; ++k) {
    Panel3D* p = NewWorkPanel(10, KindTwist, 1);
    p->bottomCount = p->bottomLast = p->topCount = p->topLast = 10;
    for (int i = 1; i <= 10; ++i) {
      double u = (i - 1) / 9.0;
      // The bottom row is the strip's edge with the higher v: for n = 4 the first strip made runs
      // from 1 to 0.75.
      Evaluate(BottomPt(p, i), u, double(n - k + 1) / n);
      Evaluate(TopPt(p, i), u, double(n - k) / n);
    }
    EvenTriangleOrderOf(p);
    FlattenPanel(p);
    // Each strip goes in front of the ones before, so the finished list starts at v = 0 and a
    // strip's bottom row meets the top row of the next. The caller owns the list and frees it with
    // DisposeStrips.
    p->next = strips;
    strips = p;
  }
  return strips;
}

void DisposeStrips(Panel3D*& strips) {
  while (strips) {
    Panel3D* p = strips;
    strips = p->next;
    DisposePanel(p);
  }
}

void DevelopStripEdge(const Panel3D* strips, bool left, EdgeRecords& points) {
  struct Chords {
    Point2D top1, top2, bottom1, bottom2;
  };
  std::vector<Chords> chords;
  for (const Panel3D* p = strips; p; p = p->next) {
    // A strip of another kind ends the work with points unchanged, as do fewer than two strips or
    // an edge of no length.
    if (p->kind != KindCrossCut && p->kind != KindFanCut && p->kind != KindTwist) return;
    chords.push_back({TopPt(p, p->topFirst).flat, TopPt(p, p->topLast).flat,
                      BottomPt(p, p->bottomFirst).flat, BottomPt(p, p->bottomLast).flat});
  }
  if (chords.size() < 2) return;
  auto angle = [](const Point2D& a, const Point2D& b) { return std::atan2(b.y - a.y, b.x - a.x); };
  for (size_t s = 1; s < chords.size(); ++s) {
    const Chords& before = chords[s - 1];
    Chords& c = chords[s];
    // Each strip is turned until its top chord is parallel to the bottom chord of the strip
    // before, which has been turned already, so the strips must be taken in order. No shift is
    // needed, because the edge line is built from differences of points.
    double turn = angle(before.bottom1, before.bottom2) - angle(c.top1, c.top2);
    const double cs = std::cos(turn), sn = std::sin(turn);
    for (Point2D* q : {&c.top1, &c.top2, &c.bottom1, &c.bottom2})
      Rotate2D(*q, cs, sn);
  }
  std::vector<Point2D> line{{0, 0}};
  for (const Chords& c : chords) {
    Point2D step = left ? Subtract2D(c.top1, c.bottom1) : Subtract2D(c.top2, c.bottom2);
    line.push_back(Add2D(line.back(), step));
  }
  const Point2D end = line.back();
  const double length = Length2D(end);
  if (length <= 1e-9) return;
  // Turns the line so that its last point falls on the x axis; dividing by the length then makes
  // the spline run from 0 to 1.
  const double cs = end.x / length, sn = -end.y / length;
  SplineRec spline;
  NewSpline(static_cast<int32_t>(line.size()), static_cast<int32_t>(line.size()), spline, 0);
  for (size_t i = 0; i < line.size(); ++i) {
    Point2D q = line[i];
    Rotate2D(q, cs, sn);
    spline.points[i] = {q.x / length, q.y / length};
  }
  FitSpline(spline);
  for (int i = 0; i < EdgeRecordCount; ++i) {
    double t = double(i) / (EdgeRecordCount - 1);
    // Scaled back to lengths: with a length of 1000, t = 0.25 and a spline value of 0.01 give the
    // point (250, 10). y is thus the edge's distance from its own chord.
    points[i].x = t * length;
    points[i].y = vToCoord(spline, t) * length;
  }
  KillSpline(spline);
}

void DevelopedEdgeCurve(EdgeRecords& points, bool left) {
  // Four strips, each a quarter of v high, are made for this one curve and freed again.
  Panel3D* strips = MakeHorizontalStrips(4);
  DevelopStripEdge(strips, left, points);
  DisposeStrips(strips);
}

// ---- Offset tables.

void AddPanelOffset(const Panel3D* p, PanelOffsetTable& table, int row, bool inner, double position,
                    double y, double fromChord, bool chordMode) {
  // A full table drops further stations without a message.
  if (table.count >= MaxOffsetStations) return;
  double offset;
  if (inner && chordMode)
    offset = row == 1 ? -fromChord : fromChord;
  else if (OffsetsFromFabricEdge.get())
    offset = p->fabricWidth - y;
  else
    offset = p->fabricWidth - p->allowances[AllowBottomOuter] - y;
  if (std::fabs(offset) < 0.1) offset = 0;
  table.stations[table.count++] = {position, offset};
}

void SailGetPanelOffsets(Panel3D* p, PanelOffsetTable* table, int32_t n, int32_t row) {
  GetPanelOffsetsMeasured(p, table, n, row, OffsetsFromChord.get() != 0);
}

void GetPanelOffsetsMeasured(Panel3D* p, PanelOffsetTable* table, int32_t n, int32_t row,
                             bool chordMode) {
  if (!table) return;
  // Emptied before the panel is tested, so a null panel leaves an empty table and not the old one.
  table->count = 0;
  if (!p) return;
  const bool top = row == 1;
  const int first = top ? p->topFirst : p->bottomFirst;
  const int last = top ? p->topLast : p->bottomLast;
  auto pt = [&](int i) -> const Point2D& { return top ? TopPt(p, i).flat : BottomPt(p, i).flat; };
  const Point2D a = pt(first), b = pt(last);
  const double chord = Distance2D(a, b);
  // The signed distance of a row point from the chord, positive towards the bottom row.
  auto fromChord = [&](const Point2D& q) {
    return chord > 1e-9 ? ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / chord : 0;
  };
  AddPanelOffset(p, *table, row, false, 0, a.y, 0, chordMode);
  // On a bottom row with batten points the stations stand at the marked entries and n is not used.
  // A point's share of the row's x span is turned into a position along the chord.
  if (p->battenPoints && !top) {
    const double span = b.x - a.x;
    for (int i = 2; i <= p->bottomLast; ++i) {
      if (!p->entries[i - 1].battenMark) continue;
      const Point2D& q = pt(i);
      double f = std::fabs(span) > 1e-12 ? (q.x - a.x) / span : 0;
      AddPanelOffset(p, *table, row, true, f * chord, q.y, fromChord(q), chordMode);
    }
  } else if (chord > 1e-4 && n >= 3) {
    // n counts the two ends: n = 5 on a chord of 1000 puts inner stations at 250, 500 and 750.
    // With n below 3 only the ends are stored.
    for (int k = 1; k <= n - 2; ++k) {
      const Point2D c = Interpolate2D(a, b, double(k) / (n - 1));
      // The row's y where the chord point's x lies, between the row points around it.
      double y = pt(last).y;
      for (int i = first; i < last; ++i) {
        const Point2D &q0 = pt(i), &q1 = pt(i + 1);
        // A row may run in either direction of x, so both orders are tried and the first span that
        // holds c.x is taken. If none does, y stays that of the row's last point.
        if ((q0.x <= c.x && c.x <= q1.x) || (q1.x <= c.x && c.x <= q0.x)) {
          double t = std::fabs(q1.x - q0.x) > 1e-12 ? (c.x - q0.x) / (q1.x - q0.x) : 0;
          y = q0.y + t * (q1.y - q0.y);
          break;
        }
      }
      AddPanelOffset(p, *table, row, true, double(k) / (n - 1) * chord, y, fromChord({c.x, y}),
                     chordMode);
    }
  }
  AddPanelOffset(p, *table, row, false, chord, b.y, 0, chordMode);
}
