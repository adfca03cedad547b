/*
 * Finds the positions at which one outline touches another without overlapping it, and uses them
 * to pack turned copies of a piece into a strip. NFPSegments turns both outlines into edge
 * directions, sorts these into one ring and derives candidate segments; GetOuterNFP walks the
 * segments to one contour, whose leftmost point becomes the position. EvaluateNFPOrder places
 * piece after piece, splicing each into the container before the next, and NFPRandomSearch varies
 * order and flips. Failures are counted in the global NFPCount, and results are drawn into the
 * edited panel as curves that are not outline.
 */
#include "shape_editor/FitNFP.h"

#include <algorithm>
#include <cmath>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "shape_editor/FitShap2.h"

// Counts add up across calls until NFPRandomSearch clears them, so PlacePieceByNFP compares the
// failures before and after its own work.
NFPCounters NFPCount;

std::string NFPCounters::Text() const {
  return "no start " + std::to_string(noStart) + " too long " + std::to_string(tooLong) +
         " wrong side " + std::to_string(wrongSide) + " overflow " + std::to_string(ghoshOverflow) +
         " even " + std::to_string(ghoshEven) + " sum " + std::to_string(ghoshSum) + " NFPs " +
         std::to_string(built);
}

namespace {

constexpr double Eps = 1e-7;
// Limits against runaway input. MaxSlopes also bounds the path in GetGhosh, and MaxSegments bounds
// both the segment list and the walked contour.
constexpr size_t MaxSlopes = 10000;
constexpr size_t MaxSections = 1000;
constexpr size_t MaxSegments = 50000;
constexpr int MaxSteps = 10000;

// Positive when v points to the left of u: (1,0) and (0,1) give 1.
double Cross(const Point2D& u, const Point2D& v) {
  return u.x * v.y - u.y * v.x;
}

Point2D Sub(const Point2D& a, const Point2D& b) {
  return {a.x - b.x, a.y - b.y};
}

Point2D Add(const Point2D& a, const Point2D& b) {
  return {a.x + b.x, a.y + b.y};
}

double L1(const Point2D& a, const Point2D& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y);
}

// Open (no closing point), without steps shorter than 0.1.
std::vector<Point2D> OpenRing(const std::vector<Point2D>& p) {
  std::vector<Point2D> out;
  // Each point is measured against the last one kept, so a run of tiny steps is thinned, not lost:
  // x = 0, 0.06, 0.12 keeps 0 and 0.12.
  for (const Point2D& q : p)
    if (out.empty() || L1(q, out.back()) >= 0.1) out.push_back(q);
  while (out.size() > 1 && L1(out.front(), out.back()) < 0.1)
    out.pop_back();
  return out;
}

// Positive for an anticlockwise ring. The modulo supplies the closing edge, and a repeated first
// point would add nothing.
double SignedArea(const std::vector<Point2D>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i)
    a += Cross(p[i], p[(i + 1) % p.size()]);
  return a / 2;
}

// A ring of zero area counts as clockwise. Reversing also changes which vertex comes first.
std::vector<Point2D> Oriented(std::vector<Point2D> p, bool anticlockwise) {
  p = OpenRing(p);
  if ((SignedArea(p) > 0) != anticlockwise) std::reverse(p.begin(), p.end());
  return p;
}

double Direction(double dx, double dy) {
  double a = std::atan2(dy, dx) * 180 / M_PI;
  if (a < 0) a += 360;
  // A tiny negative angle plus 360 can round to exactly 360; this keeps the result below 360, so
  // that one direction has one value.
  if (a >= 360) a -= 360;
  return a;
}

// Walking the ring of n records from position a in direction dir, is x passed before b?
bool Passed(int a, int b, int x, int dir, int n) {
  // Both ends are excluded. In a ring of 10 from a = 8 to b = 2, position 0 is 2 steps on out of 4
  // going forward and is passed; going backward it is 8 steps away against 6 and is not.
  if (x == a || x == b) return false;
  int dxa = dir > 0 ? (x - a + n) % n : (a - x + n) % n;
  int dba = dir > 0 ? (b - a + n) % n : (a - b + n) % n;
  return dxa < dba;
}

// Positions in the merged ring of the slopes of one owner, by sequence number.
std::vector<int> RingPositions(const std::vector<SlopeRecord>& merged, uint8_t owner) {
  int32_t n = 0;
  for (const SlopeRecord& s : merged)
    if (s.owner == owner) n = std::max(n, s.seq);
  // Sequence numbers start at 1, so slot 0 stays unused and the size less one is the owner's edge
  // count, 0 when it has none.
  std::vector<int> pos(static_cast<size_t>(n) + 1, -1);
  for (size_t i = 0; i < merged.size(); ++i)
    if (merged[i].owner == owner) pos[static_cast<size_t>(merged[i].seq)] = static_cast<int>(i);
  return pos;
}

Point2D EndOf(const SlopeRecord& s) {
  return {s.start.x + s.dx, s.start.y + s.dy};
}

void PushSegment(std::vector<NFPSegment>& out, Point2D a, Point2D d, bool runStart, int32_t side,
                 const char* where) {
  // Past the limit further segments are dropped with a warning; the caller is not told and carries
  // on.
  if (out.size() >= MaxSegments) {
    DebugWarn(where);
    return;
  }
  NFPSegment s;
  s.a = a;
  s.b = Add(a, d);
  s.runStart = runStart;
  s.side = side;
  out.push_back(s);
}

// The slope of A whose start begins the run of a section: the first A vertex turning left
// whose cone holds the section's first edge.
int GetOriginPos(const std::vector<SlopeRecord>& merged, const std::vector<int>& posA,
                 int posFirstB) {
  // Returns the number of the edge after the matching vertex, or 0 when no vertex matches. The
  // caller uses it only for a warning.
  int nA = static_cast<int>(posA.size()) - 1, n = static_cast<int>(merged.size());
  for (int k = 1; k <= nA; ++k) {
    const SlopeRecord& a = merged[static_cast<size_t>(posA[static_cast<size_t>(k)])];
    int next = k % nA + 1;
    if (a.turnLeft &&
        Passed(posA[static_cast<size_t>(k)], posA[static_cast<size_t>(next)], posFirstB, 1, n))
      return next;
  }
  return 0;
}

// Where point x lies along segment s (0..1), and how far off it.
double ParamOn(const NFPSegment& s, const Point2D& x, double& off) {
  Point2D d = Sub(s.b, s.a);
  double l2 = d.x * d.x + d.y * d.y;
  // A segment without length reports a huge distance, so tests on off reject it. Otherwise t is
  // not clamped: for (0,0) to (10,0), the point (12,3) gives t = 1.2 and off = 3.
  if (l2 <= 0) {
    off = 1e9;
    return 0;
  }
  Point2D r = Sub(x, s.a);
  double t = (r.x * d.x + r.y * d.y) / l2;
  off = std::fabs(Cross(d, r)) / std::sqrt(l2);
  return t;
}

bool BoxesMeet(const RealRect& a, const RealRect& b) {
  return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

bool InBox(const RealRect& r, const Point2D& p) {
  return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax;
}

// How close nearly parallel segments must run to count as meeting, by squared length.
double ParallelTolerance(double length2) {
  // The argument is squared: lengths above 100 use the tightest tolerance, those above 1 the
  // middle one. A length of 10 arrives as 100 and gets 0.001.
  if (length2 > 10000) return 1e-5;
  if (length2 > 1) return 0.001;
  return 0.01;
}

// Appends line curves through the points to the edited panel as one new contour.
void DrawPolyline(const std::vector<Point2D>& pts, bool closed, uint8_t pen) {
  Panel2D* p = ShapeEditor.panel;
  if (!p || pts.size() < 2) return;
  Curve* last = findLastCurve(p->firstCurve);
  int32_t contour = NextContourNumber(p);
  // A closed line gets one more edge back to the first point; if that point is already repeated at
  // the end, the zero-length test below drops the extra edge.
  size_t n = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const Point2D& a = pts[i];
    const Point2D& b = pts[(i + 1) % pts.size()];
    if (L1(a, b) <= 0) continue;
    Curve* c = NewStraightLineCurve(a, b);
    // Results are marked as not outline, so GetEnvelopeArray stops before them and FreeResults can
    // find where they begin.
    c->isOutline = 0;
    c->penStyle = pen;
    c->contour = contour;
    if (last)
      InsertCurveAfter(c, last);
    else
      p->firstCurve = c;
    last = c;
  }
}

void DrawSegments(const std::vector<NFPSegment>& segs, uint8_t pen) {
  Panel2D* p = ShapeEditor.panel;
  if (!p) return;
  Curve* last = findLastCurve(p->firstCurve);
  int32_t contour = NextContourNumber(p);
  for (const NFPSegment& s : segs) {
    // Every run gets its own contour number, so separate runs are not taken for one connected
    // line.
    if (s.runStart && last) contour = NextContourNumber(p);
    Curve* c = NewStraightLineCurve(s.a, s.b);
    c->isOutline = 0;
    c->penStyle = pen;
    c->contour = contour;
    if (last)
      InsertCurveAfter(c, last);
    else
      p->firstCurve = c;
    last = c;
  }
}

// Frees the edited panel's curves after its leading outline run: earlier results.
void FreeResults() {
  Panel2D* p = ShapeEditor.panel;
  if (!p) return;
  Curve* c = p->firstCurve;
  while (c && c->isOutline && c->next && c->next->isOutline)
    c = c->next;
  // A panel that does not begin with outline curves keeps everything, because there is no outline
  // run to cut after.
  if (!c || !c->isOutline) return;
  Curve* rest = c->next;
  c->next = nullptr;
  // The tail is cut off in both directions before it is freed, so the outline holds no link into
  // it.
  if (rest) rest->prev = nullptr;
  for (Curve* r = rest; r; r = r->next) {
    // The editor may still point at an earlier result; the current curve goes back to the outline
    // before that memory is released.
    if (ShapeEditor.curve == r) {
      ShapeEditor.curve = p->firstCurve;
      ShapeEditor.atStart = true;
    }
    ForgetDuplicate(r);
  }
  KillCurveList(rest);
}

// Shifts the outline so that its lowest point, the first one on a tie, is the origin. A position
// found later can therefore be added directly to the points of a moving outline.
std::vector<Point2D> Lowest(std::vector<Point2D> pts) {
  if (pts.empty()) return pts;
  size_t low = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].y < pts[low].y) low = i;
  Point2D o = pts[low];
  for (Point2D& p : pts)
    p = Sub(p, o);
  return pts;
}

double DistanceToSegment(const Point2D& p, const Point2D& a, const Point2D& b) {
  Point2D d = Sub(b, a);
  double l2 = d.x * d.x + d.y * d.y;
  // Clamping t measures to the nearer end beyond the segment; a segment of zero length is treated
  // as the point a.
  double t = l2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

// Set to 0 at the start of each search, so every run draws the same sequence and can be repeated.
uint32_t RandSeed = 0;

// The usual linear congruential generator, in [0, 1).
double Random() {
  // The 32-bit wrap of the unsigned product is the generator's modulus. From seed 0 the first two
  // values are about 0.0000000002 and 0.0314.
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed / 4294967296.0;
}

} // namespace

// The segments of one section of B: its edges at the vertices of A turning left whose cone
// holds them, and, for a section turning left, the edges of A at its vertices. Edges at
// vertices turning right lie inside the sum and are left out.
void GetNFPSectionSegments(const std::vector<SlopeRecord>& merged, const NFPSection& section,
                           std::vector<NFPSegment>& out, int32_t side, bool positive) {
  const char* full = positive ? "1 in GetNFPSegmentPos" : "1 in GetNFPSegmentNeg";
  const std::string check = positive ? "Pos : " : "Neg : ";
  const std::string lastCheck = positive ? "Pos : " : "NEG : ";
  std::vector<int> posA = RingPositions(merged, 1), posB = RingPositions(merged, 0);
  int nA = static_cast<int>(posA.size()) - 1, nB = static_cast<int>(posB.size()) - 1;
  int n = static_cast<int>(merged.size());
  // Fewer than two edges on either side leave no cone between neighbouring edges to test.
  if (nA < 2 || nB < 2) return;
  // A section's ends are edges of B; beyond them the walk would read past its slopes.
  if (section.first < 1 || section.first > nB) {
    DebugWarn(check + "startCount");
    return;
  }
  if (section.last < 1 || section.last > nB) {
    DebugWarn(check + "endCount");
    return;
  }
  // A section may run over the end of the numbering: with 9 edges, first 7 and last 2 give 9 - 7 +
  // 1 + 2 = 5 edges, namely 7, 8, 9, 1 and 2.
  int count = section.last >= section.first ? section.last - section.first + 1
                                            : nB - section.first + 1 + section.last;
  if (count > static_cast<int>(MaxSlopes)) {
    DebugWarn(positive ? "2 in GetNFPSegmentPos" : "2 in GetNFPSegmentNeg");
    return;
  }
  // Every edge of a section turns its way, and the edge after it the other way (where the next
  // section begins), unless the section is the whole of B.
  auto slopeOfB = [&](int seq) -> const SlopeRecord& {
    return merged[static_cast<size_t>(posB[static_cast<size_t>(seq)])];
  };
  // The sign checks here and below only warn; the segments are still produced.
  for (int c = 0; c + 1 < count; ++c)
    if (slopeOfB((section.first - 1 + c) % nB + 1).turnLeft != positive) {
      DebugWarn(check + "wrong sign");
      break;
    }
  if (slopeOfB(section.last).turnLeft != positive)
    DebugWarn(lastCheck + (positive ? "last B is -ve" : "last B is +ve"));
  else if (count < nB && slopeOfB(section.last % nB + 1).turnLeft == positive)
    DebugWarn(lastCheck + (positive ? "last B is +ve" : "last B is -ve"));
  if (positive && GetOriginPos(merged, posA, posB[static_cast<size_t>(section.first)]) == 0 &&
      count == nB)
    DebugWarn("errror get origin");
  // Only the first segment of the section starts a run, though later ones need not join end to
  // end.
  bool runStart = true;
  for (int c = 0; c < count; ++c) {
    int e = (section.first - 1 + c) % nB + 1;
    const SlopeRecord& b = merged[static_cast<size_t>(posB[static_cast<size_t>(e)])];
    for (int k = 1; k <= nA; ++k) {
      const SlopeRecord& a = merged[static_cast<size_t>(posA[static_cast<size_t>(k)])];
      int next = k % nA + 1;
      if (!a.turnLeft || !Passed(posA[static_cast<size_t>(k)], posA[static_cast<size_t>(next)],
                                 posB[static_cast<size_t>(e)], 1, n))
        continue;
      // The edge of B is laid with its start at A's vertex, the end of edge a. One edge can fit
      // several vertices of a non-convex A and then gives a segment at each.
      PushSegment(out, Add(EndOf(a), b.start), {b.dx, b.dy}, runStart, side, full);
      runStart = false;
    }
    // The second half swaps the roles: an edge of A is laid at B's vertex after edge e when its
    // direction falls between e and the next edge. Sections turning right give no such segments.
    if (!positive || !b.turnLeft) continue;
    int f = e % nB + 1;
    Point2D v = EndOf(b);
    for (int k = 1; k <= nA; ++k) {
      const SlopeRecord& a = merged[static_cast<size_t>(posA[static_cast<size_t>(k)])];
      if (!Passed(posB[static_cast<size_t>(e)], posB[static_cast<size_t>(f)],
                  posA[static_cast<size_t>(k)], 1, n))
        continue;
      PushSegment(out, Add(a.start, v), {a.dx, a.dy}, runStart, side, full);
      runStart = false;
    }
  }
}

std::vector<Point2D> GetEnvelopeArray(const Panel2D* panel, bool reverse) {
  std::vector<Point2D> pts;
  if (!panel) return pts;
  // Stops at the first curve that is not outline, so drawn results further down the list don't
  // count.
  for (Curve* c = panel->firstCurve; c && c->isOutline; c = c->next) {
    Curve* line = nullptr;
    if (c->curveType == SplineCurveType)
      line = createLineCurve(c, 20, false);
    else if (c->curveType == LineCurveType)
      line = DuplicateCurve(c);
    else {
      // One curve of another type empties the whole result, as an outline with a gap would be
      // useless; callers must expect an empty list.
      ShowMsg("1 in GetEnvelopeArray");
      pts.clear();
      return pts;
    }
    // The work is done on a copy with its links cleared, so converting and freeing it can't touch
    // the panel's own curves.
    line->next = line->prev = nullptr;
    Point2D s, e, n;
    GetCurveEnds(line, s, e, n);
    LocalToGlobalArray(line, s, e, n);
    // Neighbouring curves share a joint: the first curve gives its first point, and each curve
    // then adds its points from index 1 on.
    if (pts.empty()) pts.push_back(line->line.points[0]);
    for (int32_t i = 1; i < line->line.count; ++i)
      pts.push_back(line->line.points[i]);
    KillCurvePtr(line);
  }
  pts = Lowest(std::move(pts));
  if (reverse) std::reverse(pts.begin(), pts.end());
  return pts;
}

// Turns an outline into edge records with direction, signed turn to the next edge and number. The
// convex flag means that all turns go one way, left or right. An empty list means that the outline
// was too small.
std::vector<SlopeRecord> GetSlopes(std::vector<Point2D> points, int owner, bool& convex,
                                   bool reversalRight) {
  convex = true;
  std::vector<SlopeRecord> out;
  // The moving outline is negated because adding A and minus B gives the shifts at which B touches
  // A. Negating both coordinates is a half turn, so the ring keeps its orientation.
  if (owner == 0)
    for (Point2D& p : points)
      p = {-p.x, -p.y};
  std::vector<Point2D> pts;
  for (const Point2D& q : points)
    if (pts.empty() || L1(q, pts.back()) >= 0.1) pts.push_back(q);
  if (pts.size() > 1 && L1(pts.front(), pts.back()) < 0.1) pts.pop_back();
  if (pts.size() < 3) {
    DebugWarn("length in GetSlopes");
    return out;
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2D& p = pts[i];
    const Point2D& q = pts[(i + 1) % pts.size()];
    SlopeRecord s;
    s.owner = static_cast<uint8_t>(owner);
    s.dx = q.x - p.x;
    s.dy = q.y - p.y;
    s.start = p;
    s.angle = Direction(s.dx, s.dy);
    if (s.angle < 0) DebugWarn("slop < 0 then");
    // One direction twice in a row is one edge.
    if (!out.empty() && std::fabs(s.angle - out.back().angle) < Eps) {
      out.back().dx += s.dx;
      out.back().dy += s.dy;
      continue;
    }
    if (out.size() >= MaxSlopes) {
      DebugWarn("2 in getSlopes");
      break;
    }
    out.push_back(s);
  }
  // The same merge across the seam of the list: the first edge is added to the last, which keeps
  // its own start.
  if (out.size() > 1 && std::fabs(out.front().angle - out.back().angle) < Eps) {
    out.back().dx += out.front().dx;
    out.back().dy += out.front().dy;
    out.erase(out.begin());
  }
  size_t n = out.size();
  if (n < 2) return {};
  for (size_t i = 0; i < n; ++i) {
    SlopeRecord& s = out[i];
    const SlopeRecord& t = out[(i + 1) % n];
    // Brings the turn into the range -180 to 180: from 350 to 10 degrees the raw difference of
    // -340 becomes a left turn of 20.
    double d = t.angle - s.angle;
    if (std::fabs(d) > 360) DebugWarn("slopp");
    while (d > 180)
      d -= 360;
    while (d < -180)
      d += 360;
    // The splices of the container leave slivers whose tips reverse the direction, some of
    // them moved a little off the exact reversal; they turn round free space.
    if (reversalRight ? std::fabs(d) > 179.5 : std::fabs(d) > 180 - Eps)
      d = reversalRight ? -180 : 180;
    if (i + 1 == n && std::fabs(t.dx * s.dy - t.dy * s.dx) < 1e-8)
      DebugWarn("diffx*lastDiffy - diffy*lastDiffx = 0");
    s.turn = d;
    s.turnLeft = d >= 0;
  }
  int turning = 0;
  for (size_t i = 0; i < n; ++i) {
    // Marks the edges where the turning sense changes; each one begins a section. Round a closed
    // ring such changes come in pairs.
    out[i].turning = out[i].turnLeft != out[(i + n - 1) % n].turnLeft;
    if (out[i].turning) ++turning;
  }
  convex = turning == 0;
  if (turning % 2) DebugWarn("odd turning count");
  if (owner == 0) {
    // The moving outline is numbered from its lowest vertex after negation. Turns and marks are
    // already stored in the records, so rotating the list leaves them valid.
    size_t low = 0;
    for (size_t i = 1; i < n; ++i)
      if (out[i].start.y < out[low].start.y) low = i;
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(low), out.end());
  }
  // Numbers start at 1 because GetGhosh marks a backward pass by the sign, and 0 could not carry
  // one.
  for (size_t i = 0; i < n; ++i)
    out[i].seq = static_cast<int32_t>(i + 1);
  return out;
}

std::vector<NFPSection> GetSections(const std::vector<SlopeRecord>& slopes) {
  std::vector<NFPSection> out;
  int32_t n = static_cast<int32_t>(slopes.size());
  int32_t first = -1;
  // Starting at a change of turn keeps a section from being cut at the list's end. For turns L L R
  // R L the sections are 3 to 4 (right) and 5 to 2 (left). An outline without a change gives an
  // empty result and a warning.
  for (int32_t i = 0; i < n; ++i)
    if (slopes[static_cast<size_t>(i)].turning) {
      first = i;
      break;
    }
  if (first < 0) {
    DebugWarn("error StartIndex in GetSections");
    return out;
  }
  int32_t i = first;
  do {
    NFPSection s;
    s.first = slopes[static_cast<size_t>(i)].seq;
    s.convex = slopes[static_cast<size_t>(i)].turnLeft;
    int32_t j = i;
    int32_t steps = 0;
    while (true) {
      int32_t k = (j + 1) % n;
      if (slopes[static_cast<size_t>(k)].turning) break;
      j = k;
      if (++steps > n) {
        DebugWarn("2 in GetSections");
        return {};
      }
    }
    s.last = slopes[static_cast<size_t>(j)].seq;
    if (slopes[static_cast<size_t>(j)].turnLeft != s.convex) {
      DebugWarn("3 in GetSections");
      return {};
    }
    if (out.size() >= MaxSections) {
      DebugWarn("1 in GetSections");
      return {};
    }
    out.push_back(s);
    i = (j + 1) % n;
  } while (i != first);
  return out;
}

std::vector<SlopeRecord> MergeSlopes(const std::vector<SlopeRecord>& a,
                                     const std::vector<SlopeRecord>& b) {
  std::vector<SlopeRecord> m = a;
  m.insert(m.end(), b.begin(), b.end());
  // Ties keep one fixed order: every cone test below reads this one ring, so they agree.
  std::sort(m.begin(), m.end(), [](const SlopeRecord& x, const SlopeRecord& y) {
    // Angles are compared exactly: a tolerance would not be transitive, and std::sort needs a
    // consistent order.
    if (x.angle != y.angle) return x.angle < y.angle;
    // Among equal directions the edges that begin a section come first, then A's edges before B's,
    // then the lower number.
    if (x.turning != y.turning) return x.turning;
    if (x.owner != y.owner) return x.owner > y.owner;
    return x.seq < y.seq;
  });
  return m;
}

// Builds the path for a convex B: after each edge of A it goes round the ring to A's next edge,
// forward at a left turn and backward at a right turn, and takes the B edges it passes. Any
// failure returns an empty path.
std::vector<NFPEdge> GetGhosh(const std::vector<SlopeRecord>& merged, bool inner) {
  std::vector<NFPEdge> out;
  std::vector<int> posA = RingPositions(merged, 1), posB = RingPositions(merged, 0);
  int nA = static_cast<int>(posA.size()) - 1, nB = static_cast<int>(posB.size()) - 1;
  int n = static_cast<int>(merged.size());
  if (nA < 1 || posA[1] < 0) {
    DebugWarn("p0 in GetGhosh");
    return out;
  }
  // uses counts how often each edge of B is passed, signedUses the forward passes less the
  // backward ones.
  std::vector<int> uses(static_cast<size_t>(nB) + 1, 0), signedUses(static_cast<size_t>(nB) + 1, 0);
  for (int k = 1; k <= nA; ++k) {
    const SlopeRecord& a = merged[static_cast<size_t>(posA[static_cast<size_t>(k)])];
    out.push_back({1, k, a.dx, a.dy});
    int next = k % nA + 1;
    int dir = a.turnLeft ? 1 : -1;
    for (int j = (posA[static_cast<size_t>(k)] + dir + n) % n; j != posA[static_cast<size_t>(next)];
         j = (j + dir + n) % n) {
      const SlopeRecord& s = merged[static_cast<size_t>(j)];
      if (s.owner != 0) continue;
      out.push_back({0, s.seq * dir, s.dx, s.dy});
      ++uses[static_cast<size_t>(s.seq)];
      signedUses[static_cast<size_t>(s.seq)] += dir;
      if (out.size() > MaxSlopes) {
        ++NFPCount.ghoshOverflow;
        return {};
      }
    }
  }
  // A closed outline turns round once in total, so an edge of B is passed an odd number of times:
  // forward, back and forward makes 3 uses with a net of 1. For the clockwise container the net
  // must be -1.
  for (int e = 1; e <= nB; ++e) {
    if (uses[static_cast<size_t>(e)] % 2 == 0) {
      ++NFPCount.ghoshEven;
      return {};
    }
    if (inner && signedUses[static_cast<size_t>(e)] != -1) {
      ++NFPCount.ghoshSum;
      return {};
    }
  }
  return out;
}

void AddSegmentToNFP(const std::vector<NFPEdge>& edges, Point2D start,
                     std::vector<NFPSegment>& segments, int32_t side) {
  Point2D at = start;
  bool runStart = true;
  for (const NFPEdge& e : edges) {
    // A backward edge moves the position without giving a segment, and the next segment starts a
    // new run. From (5,0), a backward edge (3,1) leads to (2,-1).
    if (e.owner == 0 && e.seq <= 0) {
      at = Sub(at, {e.dx, e.dy});
      runStart = true;
      continue;
    }
    PushSegment(segments, at, {e.dx, e.dy}, runStart, side, "1 in AddSegmentToNFP");
    runStart = false;
    at = Add(at, {e.dx, e.dy});
  }
}

std::vector<NFPSegment> NFPSegments(std::vector<Point2D> fixed, std::vector<Point2D> moving,
                                    bool inner) {
  std::vector<NFPSegment> segs;
  bool convexA = false, convexB = false;
  // A fixed piece is walked anticlockwise and a container clockwise, so the free space lies on the
  // right in both cases; the moving outline is anticlockwise either way.
  std::vector<SlopeRecord> a = GetSlopes(Oriented(std::move(fixed), !inner), 1, convexA, inner);
  std::vector<SlopeRecord> b = GetSlopes(Oriented(std::move(moving), true), 0, convexB);
  if (a.empty() || b.empty()) return segs;
  std::vector<SlopeRecord> merged = MergeSlopes(a, b);
  ++NFPCount.built;
  // A convex B gives one continuous path. Otherwise B is split into sections of one turning sense,
  // and each adds its own segments.
  if (convexB) {
    std::vector<NFPEdge> path = GetGhosh(merged, inner);
    if (path.empty()) return segs;
    // A's first edge lies at the vertex of B that ends B's last edge before it in the ring.
    std::vector<int> posA = RingPositions(merged, 1);
    int n = static_cast<int>(merged.size());
    int j = posA[1];
    // The backward search ends because b is not empty, so the ring holds at least one edge of B.
    do
      j = (j - 1 + n) % n;
    while (merged[static_cast<size_t>(j)].owner != 0);
    AddSegmentToNFP(path, Add(a[0].start, EndOf(merged[static_cast<size_t>(j)])), segs);
    return segs;
  }
  // Segments of left-turning sections carry side 0, those of right-turning ones side 1.
  std::vector<NFPSection> sections = GetSections(b);
  if (!sections.empty() && !sections[0].convex) DebugWarn("NOT Section[1].convex");
  for (const NFPSection& s : sections)
    GetNFPSectionSegments(merged, s, segs, s.convex ? 0 : 1, s.convex);
  return segs;
}

// Walks the segments from a start that must lie on the wanted contour, stops at each crossing and
// leaves it by the rightmost way. The outer walk ends back at its start; the inner one ends once
// it is right of x again.
OuterNFP GetOuterNFP(std::vector<NFPSegment> segs, bool inner, double x) {
  OuterNFP r;
  // These values stay when the walk fails, so the reference means something only if closed is set.
  r.reference = {1e10, 1e10};
  for (NFPSegment& s : segs) {
    // The boxes are widened by 0.1 so that rounding, or a horizontal or vertical segment without
    // thickness, does not hide a contact.
    s.box = {std::min(s.a.x, s.b.x) - 0.1, std::min(s.a.y, s.b.y) - 0.1,
             std::max(s.a.x, s.b.x) + 0.1, std::max(s.a.y, s.b.y) + 0.1};
    s.mark1 = s.mark2 = 0;
    if (inner && s.box.xMin > x) s.mark1 = 1; // wholly right of the start: not walked
  }
  Point2D start{1e15, 1e15};
  int cur = -1;
  // The direction out of a point that turns furthest right from `in`, among the segments
  // through it; -1 when there is none.
  auto choose = [&](const Point2D& p, const Point2D& in) {
    int best = -1, multi = 0;
    double bestTurn = 1e9, bestReach = 0;
    for (size_t k = 0; k < segs.size(); ++k) {
      const NFPSegment& s = segs[k];
      if (s.mark1 || !InBox(s.box, p)) continue;
      double off, t = ParamOn(s, p, off);
      // Segments that merely end at p are left out, since they offer no way onward; those that
      // start at p or run through it count.
      if (off > 1e-6 || t < -1e-9 || t > 1 - 1e-9) continue;
      if (++multi > 1000) {
        DebugWarn("multiN>maxMulti");
        break;
      }
      Point2D d = Sub(s.b, s.a);
      double turn = std::atan2(Cross(in, d), in.x * d.x + in.y * d.y);
      if (turn > M_PI - 1e-9) continue; // straight back
      double reach = (1 - t) * std::hypot(d.x, d.y);
      // Of segments with the same direction the one reaching furthest beyond p wins, so
      // overlapping pieces are passed in fewer steps.
      if (turn < bestTurn - 1e-9 || (std::fabs(turn - bestTurn) <= 1e-9 && reach > bestReach)) {
        bestTurn = turn;
        bestReach = reach;
        best = static_cast<int>(k);
      }
    }
    return best;
  };
  if (!inner) {
    // The lowest point, and on a tie the leftmost, is certain to be on the outside. The walk is
    // taken to arrive there heading right.
    for (const NFPSegment& s : segs)
      if (s.a.y < start.y - Eps || (std::fabs(s.a.y - start.y) <= Eps && s.a.x < start.x))
        start = s.a;
    if (!segs.empty()) cur = choose(start, {1, 0});
  } else {
    for (size_t k = 0; k < segs.size(); ++k) {
      const NFPSegment& s = segs[k];
      // The start must lie on the container's floor near y = 0, on an almost level segment that
      // runs left and spans x. With the widened box, a height limit of 0.5 leaves the segment
      // itself less than 0.3.
      if (s.mark1 || s.box.xMin > x || s.box.xMax < x || s.box.yMin < -0.5 || s.box.yMax > 0.5 ||
          s.box.yMax - s.box.yMin >= 0.5 || s.b.x >= s.a.x)
        continue;
      double t = (x - s.a.x) / (s.b.x - s.a.x);
      start = {x, s.a.y + t * (s.b.y - s.a.y)};
      cur = static_cast<int>(k);
      break;
    }
  }
  if (cur < 0) {
    DebugWarn("1 in GetOuterNFP");
    ++NFPCount.noStart;
    return r;
  }
  Point2D at = start;
  r.contour.push_back(start);
  bool ended = false;
  for (int step = 0; step < MaxSteps && !ended; ++step) {
    const NFPSegment& s = segs[static_cast<size_t>(cur)];
    double off, t0 = ParamOn(s, at, off);
    // The step goes to the segment's end unless something meets it earlier; the loop keeps the
    // nearest meeting point beyond the present one.
    double next = 1;
    Point2D d = Sub(s.b, s.a);
    double tol = ParallelTolerance(d.x * d.x + d.y * d.y);
    for (size_t k = 0; k < segs.size(); ++k) {
      const NFPSegment& o = segs[k];
      if (static_cast<int>(k) == cur || o.mark1 || !BoxesMeet(s.box, o.box)) continue;
      Point2D e = Sub(o.b, o.a);
      double den = Cross(d, e);
      double le = std::hypot(e.x, e.y), ld = std::hypot(d.x, d.y);
      if (std::fabs(den) > 1e-9 * le * ld) {
        Point2D w = Sub(o.a, s.a);
        // t is the place along the walked segment, u along the other. For (0,0) to (10,0) and
        // (4,-1) to (4,1), den is 20, t = 8 / 20 = 0.4 and u = 10 / 20 = 0.5.
        double t = Cross(w, e) / den, u = Cross(w, d) / den;
        if (t > t0 + 1e-9 && t < next && u >= -1e-9 && u <= 1 + 1e-9) next = t;
      } else {
        // Parallel segments have no single crossing, so the ends of the other one serve as stops
        // if they lie close enough to this one.
        for (const Point2D& q : {o.a, o.b}) {
          double qo, t = ParamOn(s, q, qo);
          if (qo <= tol && t > t0 + 1e-9 && t < next) next = t;
        }
      }
    }
    at = {s.a.x + next * d.x, s.a.y + next * d.y};
    if (r.contour.size() >= MaxSegments) {
      DebugWarn1("Nouter >= maxNouter", ShapeEditor.panel ? ShapeEditor.panel->panelNumber : 0);
      break;
    }
    r.contour.push_back(at);
    // The start is met only within rounding, so the last point is replaced by the exact start to
    // close the contour.
    if (!inner && std::fabs(at.x - start.x) <= 0.01 && std::fabs(at.y - start.y) <= 0.01) {
      r.contour.back() = start;
      r.closed = ended = true;
      break;
    }
    if (inner && at.x > x) {
      r.closed = ended = true;
      break;
    }
    // The segment just walked is the incoming direction from which the next turns are measured.
    cur = choose(at, d);
    if (cur < 0) break;
  }
  // Reached when no segment led onward or a limit stopped the walk. The partial contour is
  // returned for drawing, with closed left as it was.
  if (!ended) {
    if (inner) {
      ++NFPCount.wrongSide;
    } else {
      DebugWarn2("closed diff ", at.x - start.x, at.y - start.y);
      ++NFPCount.tooLong;
    }
    return r;
  }
  // The reference is the leftmost contour point, the first one visited on a tie.
  r.reference = r.contour.front();
  for (const Point2D& p : r.contour)
    if (p.x < r.reference.x) r.reference = p;
  return r;
}

// The contour is computed even without an edited panel; in that case nothing is drawn.
OuterNFP ShowPairNFP(const Panel2D* fixed, const Panel2D* moving) {
  std::vector<NFPSegment> segs =
      NFPSegments(GetEnvelopeArray(fixed, false), GetEnvelopeArray(moving, true));
  OuterNFP outer = GetOuterNFP(segs);
  if (!ShapeEditor.panel) return outer;
  DrawSegments(segs, PenPlotBack);
  DrawPolyline(outer.contour, false, PenPlot);
  InvalidateCurveDisplay(nullptr);
  return outer;
}

std::vector<Point2D> NFPStrip() {
  // The strip runs 20000 to the left from x = 0 and is 2500 high. Its floor at y = 0 is where
  // GetOuterNFP looks for the inner start.
  return {{0, 0}, {-20000, 0}, {-20000, 2500}, {0, 2500}, {0, 0}};
}

bool PlacePieceByNFP(const std::vector<Point2D>& container, const std::vector<Point2D>& piece,
                     Point2D& position) {
  int32_t before = NFPCount.Failures();
  std::vector<NFPSegment> segs = NFPSegments(container, piece, true);
  // The walk starts on the floor at x = -3000, goes left and comes back above, so its leftmost
  // point is the furthest left that the piece can go.
  OuterNFP inner = GetOuterNFP(segs, true, -3000);
  // A failure draws the candidate segments, the partial contour and the container into the edited
  // panel, and position is left untouched.
  if (NFPCount.Failures() != before) {
    DrawSegments(segs, PenPlotBack);
    DebugWarn("fail22");
    DrawPolyline(inner.contour, false, PenPlot);
    DebugWarn("fail222");
    DrawPolyline(container, true, PenCut);
    DebugWarn("NFPCount " + NFPCount.Text());
    return false;
  }
  if (inner.contour.size() < 2) return false;
  position = inner.reference;
  return true;
}

// Cuts the placed piece out of the free space by splicing its ring into the container at a point
// where they touch. The container is clockwise and the piece anticlockwise, so the free space
// stays on the right along the whole new ring.
std::vector<Point2D> GetNewSlopeA(const std::vector<Point2D>& container,
                                  const std::vector<Point2D>& placed) {
  std::vector<Point2D> c = OpenRing(container), q = Oriented(placed, true);
  size_t nc = c.size(), nq = q.size();
  if (nc < 3 || nq < 3) return container;
  Point2D t{};
  size_t afterC = nc, pieceNext = 0; // splice after c[afterC]; the piece from q[pieceNext]
  // Looks first for a piece vertex on a container edge and, only if there is none, for a container
  // vertex on a piece edge; 0.1 counts as touching.
  for (size_t m = 0; m < nq && afterC == nc; ++m)
    for (size_t j = 0; j < nc; ++j)
      if (DistanceToSegment(q[m], c[j], c[(j + 1) % nc]) < 0.1) {
        t = q[m];
        afterC = j;
        pieceNext = (m + 1) % nq;
        break;
      }
  for (size_t j = 0; j < nc && afterC == nc; ++j)
    for (size_t m = 0; m < nq; ++m)
      if (DistanceToSegment(c[j], q[m], q[(m + 1) % nq]) < 0.1) {
        t = c[j];
        afterC = j;
        pieceNext = (m + 1) % nq;
        break;
      }
  if (afterC == nc) {
    DebugWarn("not found in GetNewSlopeA");
    return container;
  }
  // The new ring runs along the container to the contact t, once round the piece back to t, then
  // along the rest. With four points each and afterC = 1 that is c0 c1 t, four piece points, t c2
  // c3 c0.
  std::vector<Point2D> raw(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(afterC) + 1);
  raw.push_back(t);
  for (size_t i = 0; i < nq; ++i)
    raw.push_back(q[(pieceNext + i) % nq]);
  raw.push_back(t);
  raw.insert(raw.end(), c.begin() + static_cast<std::ptrdiff_t>(afterC) + 1, c.end());
  raw.push_back(c[0]);
  std::vector<Point2D> out;
  bool firstSeen = false;
  for (const Point2D& p : raw) {
    // Points closer than 1 to the last one kept are dropped, which removes the repeats of t that
    // the splice brings in.
    if (!out.empty() && L1(p, out.back()) < 1) continue;
    out.push_back(p);
    if (L1(p, t) >= 0.01 && std::hypot(p.x - t.x, p.y - t.y) >= 0.01) continue;
    if (!firstSeen) {
      firstSeen = true;
      continue;
    }
    // A second visit of the touching point would make the outline touch itself there.
    if (out.size() == 2)
      out.back().x += 0.1;
    else
      out.back().y -= 0.1;
  }
  return out;
}

// Packs one copy of the next panel's outline per digit of order and returns the rightmost x
// reached. The strip is filled from the left, so a smaller result is a tighter packing. Any
// failure returns 1e9 with failed set.
double EvaluateNFPOrder(const std::string& order, const std::string& flip, bool& failed,
                        std::vector<std::vector<Point2D>>* placed) {
  failed = false;
  Panel2D* edited = ShapeEditor.panel;
  if (!edited || !edited->next || order.size() != flip.size()) {
    failed = true;
    return 1e9;
  }
  // Removes what an earlier evaluation drew, so the panel shows one packing at a time.
  FreeResults();
  std::vector<Point2D> envelope = OpenRing(GetEnvelopeArray(edited->next, true));
  if (envelope.size() < 3) {
    failed = true;
    return 1e9;
  }
  std::vector<Point2D> container = NFPStrip();
  // Starts left of the strip's far end at -20000, so the first placed piece sets the value.
  double result = -2 * 20000.0;
  for (size_t i = 0; i < order.size(); ++i) {
    // Each digit stands for 5 degrees and a flip of 1 adds half a turn: digit 9 with flip 1 gives
    // 45 + 180 = 225 degrees.
    double angle = (5 * (order[i] - '0') + 180 * (flip[i] - '0')) * M_PI / 180;
    std::vector<Point2D> piece = envelope;
    for (Point2D& p : piece)
      p = {p.x * std::cos(angle) - p.y * std::sin(angle),
           p.x * std::sin(angle) + p.y * std::cos(angle)};
    // Turning changes which point is lowest, so the origin is set again before the position is
    // sought.
    piece = Oriented(Lowest(std::move(piece)), true);
    Point2D at;
    if (!PlacePieceByNFP(container, piece, at)) {
      failed = true;
      return 1e9;
    }
    std::vector<Point2D> there = piece;
    double xMax = -1e300;
    for (Point2D& p : there) {
      xMax = std::max(xMax, p.x);
      p = Add(p, at);
    }
    DrawPolyline(there, true, PenCut);
    if (placed) placed->push_back(there);
    // The next piece must see this one as an obstacle, so the container is replaced before the
    // loop goes on.
    container = GetNewSlopeA(container, there);
    result = std::max(result, xMax + at.x);
  }
  return result;
}

NFPSearchResult NFPRandomSearch(int iterations) {
  NFPSearchResult r;
  NFPCount = {};
  std::string order = "12345678998364518479435449716345154654415";
  std::string flip(order.size(), '0');
  bool failed = false;
  r.first = EvaluateNFPOrder(order, flip, failed);
  if (failed) {
    DebugWarn("a0 " + NFPCount.Text());
    r.failed = true;
    return r;
  }
  RandSeed = 0;
  int last = static_cast<int>(order.size()) - 1;
  // Each round changes the arrangement of the round before, even if that was worse; the best one
  // is only remembered, not returned to.
  for (int it = 0; it < iterations; ++it) {
    int i, j;
    do {
      // Positions run from 1 to the length, here 41. The first two random values give 1 and 2, so
      // the first swap exchanges the first two digits.
      i = static_cast<int>(std::nearbyint(Random() * last + 1));
      j = static_cast<int>(std::nearbyint(Random() * last + 1));
    } while (i == j);
    std::swap(order[static_cast<size_t>(i - 1)], order[static_cast<size_t>(j - 1)]);
    flip[static_cast<size_t>(i - 1)] = std::nearbyint(Random()) != 0 ? '1' : '0';
    flip[static_cast<size_t>(j - 1)] = std::nearbyint(Random()) != 0 ? '1' : '0';
    double result = EvaluateNFPOrder(order, flip, failed);
    if (failed) {
      DebugWarn("a1 " + NFPCount.Text());
      r.failed = true;
      return r;
    }
    if (result < r.best) {
      r.best = result;
      r.bestOrder = order;
      r.bestFlip = flip;
    }
    // Every evaluation clears the drawing, so the best arrangement is evaluated once more to leave
    // it in the panel.
    if (it == iterations - 1) {
      EvaluateNFPOrder(r.bestOrder, r.bestFlip, failed);
      DebugWarn(NFPCount.Text());
    }
  }
  InvalidateCurveDisplay(nullptr);
  return r;
}

namespace fit {

void nfpouter1Click() {
  if (!DebugOn()) return;
  // Shows each panel of the list against the one after it; the last panel has no partner.
  for (Panel2D* a = NestList; a && a->next; a = a->next)
    ShowPairNFP(a, a->next);
  RedrawShapeWindow();
}

NFPSearchResult nfp1Click() {
  // A run without failure makes 3002 evaluations: the first order, 3000 changes and the final
  // replay.
  NFPSearchResult r = NFPRandomSearch(3000);
  RedrawShapeWindow();
  return r;
}

} // namespace fit
