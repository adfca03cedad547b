#include "design/patches/PatchOutline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefDesign.h"
#include "design/patches/PatchGeometry.h"
#include "layout/Fit.h"
#include "layout/PanelEnds.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"

namespace {

constexpr int OutlineSamples = 50;
constexpr int SideInnerPoints = 9;

// What an open PlyOutlineSession keeps of the sail.
struct SailKeeps {
  int sessions = 0;
  bool strip[2] = {false, false}; // by luff (1) or leech (0)
  EdgeRecords edge[2], inner[2];
  bool head = false;
  DataPointList headLine;
  // Seam lines across the sail by their ends: plies of the same scale cross it alike.
  struct Seam {
    SurfacePoint a, b;
    uint8_t kind;
    int count;
    double length;
  };
  static constexpr int SeamsKept = 16;
  Seam seams[SeamsKept];
  int seamCount = 0;
  int nextSeam = 0;
} keeps;

bool SameSurfacePoint(const SurfacePoint& p, const SurfacePoint& q) {
  return p.u == q.u && p.v == q.v && p.length == q.length && p.point.x == q.point.x &&
         p.point.y == q.point.y && p.point.z == q.point.z;
}

// The luff's or the leech's strip developed flat: its edge row and its inner row.
void EdgeStrip(bool luff, EdgeRecords& edge, EdgeRecords& inner) {
  int throat = 0;
  if (keeps.sessions == 0) return FlattenEdgeStrip(luff, 0.1, throat, edge, &inner);
  if (!keeps.strip[luff]) {
    FlattenEdgeStrip(luff, 0.1, throat, keeps.edge[luff], &keeps.inner[luff]);
    keeps.strip[luff] = true;
  }
  edge = keeps.edge[luff];
  inner = keeps.inner[luff];
}

void HeadEdge() {
  if (keeps.sessions == 0) return BuildHeadEdge();
  if (keeps.head) return BuildHeadEdge(&keeps.headLine);
  BuildHeadEdge();
  keeps.headLine = Layout.gaffCurve.points;
  keeps.head = true;
}

Point2D Minus(const Point2D& a, const Point2D& b) {
  return {a.x - b.x, a.y - b.y};
}

double Cross(const Point2D& a, const Point2D& b) {
  return a.x * b.y - a.y * b.x;
}

double Length(const Point2D& a) {
  return std::hypot(a.x, a.y);
}

// A side from its corner to its end, with nine points between.
Polyline2D StraightSide(const Point2D& corner, const Point2D& end) {
  Polyline2D side;
  side.reserve(SideInnerPoints + 2);
  for (int k = 0; k <= SideInnerPoints + 1; ++k)
    side.push_back(Interpolate2D(corner, end, double(k) / (SideInnerPoints + 1)));
  return side;
}

// A side along the foot from its corner to its end, its nine inner points following the
// foot's round: the round's departure from its chord over the side's stretch of the foot
// (fraction `fraction`, from the tack's end or the clew's), scaled to the side, laid off the
// straight side away from `inside`.
Polyline2D FootSide(const Point2D& corner, const Point2D& end, const Point2D& inside, bool fromClew,
                    double fraction) {
  SplineRec* round = GetFootRoundCurve();
  if (!round) return StraightSide(corner, end);
  if (fraction < 1e-4) return {corner, end};
  auto footAt = [&](double t) {
    return vToCoord(*round, fromClew ? 1 - t * fraction : t * fraction);
  };
  const Point2D along = Minus(end, corner);
  // The perpendicular as long as the side, on the far side from the patch.
  Point2D across{-along.y, along.x};
  const Point2D toInside = Minus(inside, corner);
  if (across.x * toInside.x + across.y * toInside.y > 0) across = {-across.x, -across.y};
  const double r0 = footAt(0), r1 = footAt(1);
  Polyline2D side;
  side.reserve(SideInnerPoints + 2);
  side.push_back(corner);
  for (int k = 1; k <= SideInnerPoints; ++k) {
    const double t = double(k) / (SideInnerPoints + 1);
    const double departure = (footAt(t) - ((1 - t) * r0 + t * r1)) / fraction;
    const Point2D straight = Interpolate2D(corner, end, t);
    side.push_back({straight.x + departure * across.x, straight.y + departure * across.y});
  }
  side.push_back(end);
  return side;
}

// A side along the luff or the leech from its corner to its end, its nine inner points
// following the edge as it lies developed flat: the edge's departure from its chord over the
// side's stretch of it (fraction `fraction` of the developed edge, from its foot end or its
// head end), scaled to the side, laid off the straight side on the side away from the sail,
// which in the patch is the side away from `inside`.
Polyline2D EdgeStripSide(const Point2D& corner, const Point2D& end, const Point2D& inside,
                         bool luff, bool fromHead, double fraction) {
  if (fraction < 1e-4) return {corner, end};
  EdgeRecords edge, sail;
  EdgeStrip(luff, edge, sail);
  Polyline2D developed, inner;
  developed.reserve(EdgeRecordCount);
  inner.reserve(EdgeRecordCount);
  for (int i = 0; i < EdgeRecordCount; ++i) {
    const int k = fromHead ? EdgeRecordCount - 1 - i : i;
    developed.push_back({edge[k].x, edge[k].y});
    inner.push_back({sail[k].x, sail[k].y});
  }
  const double total = PolylineLength(developed);
  const double reach = std::min(1.0, fraction) * total;
  if (total <= 0 || reach <= 1e-9) return StraightSide(corner, end);
  const Point2D from = developed.front(), to = PointAlong(developed, reach);
  const Point2D chord = Minus(to, from);
  const double chordLength = Length(chord);
  if (chordLength <= 1e-9) return StraightSide(corner, end);
  // The sail's side of the chord: the strip's inner row beside the stretch's middle.
  const Point2D sailSide =
      Minus(PointAlong(inner, reach / 2 * PolylineLength(inner) / total), from);
  const double sailSign = Cross(chord, sailSide) >= 0 ? 1 : -1;
  const Point2D along = Minus(end, corner);
  Point2D across{-along.y, along.x};
  const Point2D toInside = Minus(inside, corner);
  if (across.x * toInside.x + across.y * toInside.y > 0) across = {-across.x, -across.y};
  Polyline2D side;
  side.reserve(SideInnerPoints + 2);
  side.push_back(corner);
  for (int k = 1; k <= SideInnerPoints; ++k) {
    const double t = double(k) / (SideInnerPoints + 1);
    const Point2D q = Minus(PointAlong(developed, t * reach), from);
    // Positive away from the sail, as a share of the stretch.
    const double departure = -sailSign * Cross(chord, q) / chordLength / (fraction * total);
    const Point2D straight = Interpolate2D(corner, end, t);
    side.push_back({straight.x + departure * across.x, straight.y + departure * across.y});
  }
  side.push_back(end);
  return side;
}

// A side along the leech of a sail with battens: the edge curve's own points between the
// corner and the ply's end, in the patch's flat frame and stretched about the corner as the
// end was.
Polyline2D EdgePointsSide(const PatchRec* rec, const InterfaceCurve& edge, double c, double s) {
  const bool head = rec->corner == HeadCorner;
  auto project = [&](const Point3D& p) {
    return head ? Point2D{p.x, c * p.y - s * p.z} : Point2D{c * p.x - s * p.z, p.y};
  };
  const Point2D corner = rec->secondCorner;
  const Point2D flatEnd = project(rec->secondEndPoint.point);
  const double flat = Distance2D(corner, flatEnd);
  const double r = flat > 1e-6 ? Distance2D(corner, rec->secondEnd) / flat : 1;
  const DataPointList& l = edge.points;
  const double total = l.count > 0 ? l.points[l.count - 1].length : 0;
  const double reach =
      rec->secondSign > 0 ? rec->secondEndPoint.length : total - rec->secondEndPoint.length;
  Polyline2D side{corner};
  for (int j = 0; j < l.count; ++j) {
    const int i = rec->secondSign > 0 ? j : l.count - 1 - j;
    const double from = rec->secondSign > 0 ? l.points[i].length : total - l.points[i].length;
    if (from <= 1e-6) continue;
    if (from >= reach - 1e-6) break;
    side.push_back(Interpolate2D(corner, project(l.points[i].point), r));
  }
  side.push_back(rec->secondEnd);
  return side;
}

double FittedSeamLength(const SurfacePoint& a, const SurfacePoint& b, uint8_t kind, int count) {
  DataPointList line;
  FitState fit;
  SeamLineBetween(fit, a, b, nullptr, line, 2, kind, count);
  double length = 0;
  for (int i = 1; i < line.count; ++i)
    length += Distance3D(line.points[i - 1].point, line.points[i].point);
  return length;
}

double SeamLength(const SurfacePoint& a, const SurfacePoint& b, uint8_t kind, int count) {
  if (keeps.sessions == 0) return FittedSeamLength(a, b, kind, count);
  for (int i = 0; i < keeps.seamCount; ++i) {
    const SailKeeps::Seam& k = keeps.seams[i];
    if (k.kind == kind && k.count == count && SameSurfacePoint(k.a, a) && SameSurfacePoint(k.b, b))
      return k.length;
  }
  const double length = FittedSeamLength(a, b, kind, count);
  keeps.seams[keeps.nextSeam] = {a, b, kind, count, length};
  keeps.nextSeam = (keeps.nextSeam + 1) % SailKeeps::SeamsKept;
  keeps.seamCount = std::min(keeps.seamCount + 1, SailKeeps::SeamsKept);
  return length;
}

void Shift(Polyline2D& line, const Point2D& by) {
  for (Point2D& p : line)
    p = Minus(p, by);
}

// Where the ray from p along d first meets the line, as a length along it; the nearest
// vertex when it meets nothing.
double RayHit(const Polyline2D& line, const Point2D& p, const Point2D& d) {
  double best = -1, bestT = 1e300, walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    Point2D a = line[i - 1], e = Minus(line[i], a);
    double den = Cross(d, e);
    double seg = Length(e);
    if (std::fabs(den) > 1e-12) {
      Point2D ap = Minus(a, p);
      double t = Cross(ap, e) / den;
      double u = Cross(ap, d) / den;
      if (t > 1e-9 && u >= -1e-9 && u <= 1 + 1e-9 && t < bestT) {
        bestT = t;
        best = walked + std::clamp(u, 0.0, 1.0) * seg;
      }
    }
    walked += seg;
  }
  if (best >= 0) return best;
  double nearest = 1e300;
  walked = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0) walked += Distance2D(line[i - 1], line[i]);
    double dd = Distance2D(line[i], p);
    if (dd < nearest) {
      nearest = dd;
      best = walked;
    }
  }
  return best;
}

// The points from the last to the first when `backwards` is set.
Curve* LineCurveOf(const Polyline2D& points, int32_t contour, uint8_t penStyle, bool outline,
                   bool backwards = false) {
  Curve* c = newCurvePtr(LineCurveType, 0, penStyle, outline ? 1 : 0,
                         static_cast<int32_t>(points.size()), 0, 0, 0, nullptr);
  if (!c) OutOfRam();
  if (backwards)
    for (auto it = points.rbegin(); it != points.rend(); ++it)
      AddPtToLineCurve(c->line, *it, true);
  else
    for (const Point2D& p : points)
      AddPtToLineCurve(c->line, p, true);
  GlobalToLocalArray(c);
  c->contour = contour;
  c->isOutline = outline ? 1 : 0;
  c->isCurved = points.size() > 2 && LineCurveAnglesWithin(c, 5);
  return c;
}

void Append(Panel2D* panel, Curve* c) {
  if (!panel->firstCurve) {
    panel->firstCurve = c;
    return;
  }
  Curve* last = findLastCurve(panel->firstCurve);
  last->next = c;
  c->prev = last;
}

void AppendCycle(Panel2D* panel, const std::vector<Polyline2D>& parts, int32_t contour) {
  for (const Polyline2D& part : parts)
    if (part.size() >= 2) Append(panel, LineCurveOf(part, contour, PenCut, true));
}

// The outline's parts in the order they follow one another round it, each given to
// `visit` with whether it is run from its last point to its first; the parts are not copied.
template <class Visit> void VisitOutlineParts(const PlyOutline& o, Visit visit) {
  struct Part {
    const Polyline2D* line;
    bool backwards;
  };
  Part parts[4] = {{&o.firstSide, false}, {&o.boundary, false}, {&o.secondSide, true}, {}};
  int count = 3;
  if (!o.headLine.empty()) parts[count++] = {&o.headLine, false};
  if (o.corner == ClewCorner) {
    // The clew's outline runs from its leech side: the same cycle the other way round.
    for (int i = count - 1; i >= 0; --i)
      visit(*parts[i].line, !parts[i].backwards);
    return;
  }
  for (int i = 0; i < count; ++i)
    visit(*parts[i].line, parts[i].backwards);
}

} // namespace

PlyOutlineSession::PlyOutlineSession() {
  ++keeps.sessions;
}

PlyOutlineSession::~PlyOutlineSession() {
  if (--keeps.sessions > 0) return;
  keeps.strip[0] = keeps.strip[1] = keeps.head = false;
  keeps.seamCount = keeps.nextSeam = 0;
}

double PolylineLength(const Polyline2D& line) {
  double l = 0;
  for (size_t i = 1; i < line.size(); ++i)
    l += Distance2D(line[i - 1], line[i]);
  return l;
}

Point2D PointAlong(const Polyline2D& line, double length) {
  if (line.empty()) return {};
  if (length <= 0) return line.front();
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    double seg = Distance2D(line[i - 1], line[i]);
    if (walked + seg >= length && seg >= 1e-7)
      return Interpolate2D(line[i - 1], line[i], (length - walked) / seg);
    walked += seg;
  }
  return line.back();
}

Polyline2D CutPolyline(const Polyline2D& line, double from, double to) {
  Polyline2D out;
  if (line.empty()) return out;
  out.reserve(line.size() + 1);
  out.push_back(PointAlong(line, from));
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    walked += Distance2D(line[i - 1], line[i]);
    if (walked > from + 1e-9 && walked < to - 1e-9) out.push_back(line[i]);
  }
  out.push_back(PointAlong(line, to));
  return out;
}

void RotateCurveToLength(const Point2D& o, const Point2D& f, Point2D& m, Polyline2D* curve,
                         double moving, double fixed, double target) {
  if (Distance2D(m, f) <= 1) return;
  auto angleFor = [&](double d) {
    double cosine = (moving * moving + fixed * fixed - d * d) / (2 * moving * fixed);
    return cosine * cosine > 1 ? (cosine > 0 ? 0.0 : M_PI) : std::acos(cosine);
  };
  if (moving <= 0 || fixed <= 0) return;
  double now = angleFor(Distance2D(m, f));
  double want = angleFor(target);
  // Away from F when the target is longer: the side on which M lies sets the sense.
  Point2D of = Minus(f, o), om = Minus(m, o);
  double sense = Cross(of, om) >= 0 ? 1 : -1;
  double turn = sense * (want - now);
  double c = std::cos(turn), s = std::sin(turn);
  auto rotate = [&](Point2D& p) {
    Point2D r = Minus(p, o);
    Rotate2D(r, c, s);
    p = {o.x + r.x, o.y + r.y};
  };
  rotate(m);
  if (curve)
    for (Point2D& p : *curve)
      rotate(p);
}

Polyline2D HeadPlySecondSide(PatchRec* rec, InterfaceCurve& second, double scale, double c,
                             double s, double fixed) {
  Polyline2D secondSide = HasBattens()
                              ? EdgePointsSide(rec, second, c, s)
                              : EdgeStripSide(rec->secondCorner, rec->secondEnd, rec->firstEnd,
                                              false, true, rec->secondSize * scale);
  if (rec->corner != HeadCorner) return secondSide;
  const double seam = SeamLength(rec->firstEndPoint, rec->secondEndPoint, 6, 10);
  RotateCurveToLength(rec->secondCorner, rec->firstEnd, rec->secondEnd, &secondSide,
                      Distance2D(rec->secondCorner, rec->secondEnd), fixed, seam);
  return secondSide;
}

void SailMakeHeadPatchPly(PatchRec* rec, InterfaceCurve& second, double scale, double c, double s,
                          PlyOutline& outline) {
  const double firstLength = Distance2D(rec->firstCorner, rec->firstEnd);
  const double secondLength = Distance2D(rec->secondCorner, rec->secondEnd);
  const DataPointList& edge = second.points;
  const double fixed = !IsGaffSail() && edge.count > 0
                           ? Distance3D(edge.points[edge.count - 1].point, rec->firstEndPoint.point)
                           : firstLength;
  Polyline2D secondSide = HeadPlySecondSide(rec, second, scale, c, s, fixed);
  if (rec->corner == HeadCorner && !IsGaffSail()) {
    // The head line takes the length of the line across the head.
    const DataPointList& head = Layout.gaffCurve.points;
    const double headLength = head.count > 0 ? head.points[head.count - 1].length : 0;
    Point2D corner = rec->secondCorner;
    RotateCurveToLength(rec->secondEnd, rec->firstCorner, corner, &secondSide, secondLength,
                        Distance2D(rec->secondEnd, rec->firstCorner), headLength);
    rec->secondCorner = corner;
  }
  outline.secondSide = std::move(secondSide);
  outline.headLine = {rec->secondCorner, rec->firstCorner};
  outline.firstSide = EdgeStripSide(rec->firstCorner, rec->firstEnd, outline.secondSide.back(),
                                    true, true, rec->firstSize * scale);
}

bool BuildPlyOutline(PatchRec* rec, double scale, PlyOutline& outline, double& c, double& s) {
  InterfaceCurve *first = nullptr, *second = nullptr;
  if (!rec || !InterfaceForPatch(rec, first, second)) return false;
  const bool footCorner = rec->corner == TackCorner || rec->corner == ClewCorner;
  if (footCorner && Layout.footCurve.points.count < 1) return false;
  const int16_t luffCount = Layout.luffCurve.points.count;
  HeadEdge();
  bool ok = SetPatchFrame(rec, scale, true, true, c, s);
  if (!ok) {
    Layout.luffCurve.points.count = luffCount;
    return false;
  }
  outline = PlyOutline{};
  outline.corner = rec->corner;
  if (footCorner) {
    const double firstLength = Distance2D(rec->firstCorner, rec->firstEnd);
    const double secondLength = Distance2D(rec->secondCorner, rec->secondEnd);
    const double seam = SeamLength(rec->firstEndPoint, rec->secondEndPoint, 7, 4);
    Polyline2D firstSide = FootSide(rec->firstCorner, rec->firstEnd, rec->secondEnd,
                                    rec->corner == ClewCorner, rec->firstSize * scale);
    const bool clew = rec->corner == ClewCorner;
    Polyline2D secondSide = clew && HasBattens()
                                ? EdgePointsSide(rec, *second, c, s)
                                : EdgeStripSide(rec->secondCorner, rec->secondEnd, rec->firstEnd,
                                                !clew, false, rec->secondSize * scale);
    // The side built first turns about the corner so that the ends lie the seam line's
    // length apart across the sail.
    if (rec->corner == TackCorner)
      RotateCurveToLength(rec->firstCorner, rec->secondEnd, rec->firstEnd, &firstSide, firstLength,
                          secondLength, seam);
    else
      RotateCurveToLength(rec->secondCorner, rec->firstEnd, rec->secondEnd, &secondSide,
                          secondLength, firstLength, seam);
    outline.firstSide = std::move(firstSide);
    outline.secondSide = std::move(secondSide);
  } else {
    MakeHeadPatchPly(rec, *second, scale, c, s, outline);
  }
  // A program's head ply may close its outline itself; its sides' ends then stay in the
  // frame, which the cloth direction is taken from.
  if (outline.boundary.empty()) {
    rec->firstEnd = outline.firstSide.back();
    rec->secondEnd = outline.secondSide.back();
    outline.boundary = PlyEnds(rec, 1, OutlineSamples);
  }
  Point2D cloth = PatchClothDirection(rec);
  c = cloth.x;
  s = cloth.y;
  const Point2D origin = rec->firstCorner;
  for (Polyline2D* part :
       {&outline.firstSide, &outline.secondSide, &outline.headLine, &outline.boundary})
    Shift(*part, origin);
  Layout.luffCurve.points.count = luffCount;
  return true;
}

PlyOutline CutPlyFromBase(const PlyOutline& base, double scale) {
  PlyOutline o;
  o.corner = base.corner;
  o.headLine = base.headLine;
  o.firstSide = CutPolyline(base.firstSide, 0, scale * PolylineLength(base.firstSide));
  o.secondSide = CutPolyline(base.secondSide, 0, scale * PolylineLength(base.secondSide));
  const Point2D a0 = base.boundary.front(), b0 = base.boundary.back();
  const Point2D a1 = o.firstSide.back(), b1 = o.secondSide.back();
  const Point2D chord0 = Minus(b0, a0), chord1 = Minus(b1, a1);
  const double l0 = Length(chord0);
  o.boundary.reserve(base.boundary.size());
  for (const Point2D& p : base.boundary) {
    // Kept relative to the chord: along it and across it in chord lengths.
    Point2D q = Minus(p, a0);
    double t = l0 > 0 ? (q.x * chord0.x + q.y * chord0.y) / (l0 * l0) : 0;
    double v = l0 > 0 ? Cross(chord0, q) / (l0 * l0) : 0;
    o.boundary.push_back({a1.x + t * chord1.x - v * chord1.y, a1.y + t * chord1.y + v * chord1.x});
  }
  return o;
}

Polyline2D ClosedOutline(const PlyOutline& outline) {
  Polyline2D cycle;
  auto add = [&cycle](const Point2D& p) {
    if (cycle.empty() || Distance2D(cycle.back(), p) > 1e-9) cycle.push_back(p);
  };
  VisitOutlineParts(outline, [&add](const Polyline2D& part, bool backwards) {
    if (backwards)
      std::for_each(part.rbegin(), part.rend(), add);
    else
      std::for_each(part.begin(), part.end(), add);
  });
  return cycle;
}

std::vector<FanPiece> BuildPlyCurve(const PlyOutline& o, const PlyRec& ply) {
  std::vector<FanPiece> pieces;
  // The dialog allows 2 to 100 pieces; a file may hold anything.
  const int count = static_cast<int>(std::lround(std::clamp(ply.number, 1.0, 100.0)));
  const double total = PolylineLength(o.boundary);
  if (o.boundary.size() < 2 || total <= 0) return pieces;
  // The rest of the outline, from the boundary's end round the corner to its start.
  Polyline2D rest(o.secondSide.rbegin(), o.secondSide.rend());
  for (const Polyline2D* part : {&o.headLine, &o.firstSide})
    for (const Point2D& p : *part)
      if (Distance2D(rest.back(), p) > 1e-9) rest.push_back(p);
  const double restLength = PolylineLength(rest);
  // The fan centre: the corners' midpoint moved along each side by the eyelet radius.
  const Point2D corner = Interpolate2D(o.firstSide.front(), o.secondSide.front(), 0.5);
  Point2D centre = corner;
  const double l1 = PolylineLength(o.firstSide), l2 = PolylineLength(o.secondSide);
  if (l1 >= 0.001 && l2 >= 0.001) {
    Point2D u1 = Minus(o.firstSide.back(), o.firstSide.front());
    Point2D u2 = Minus(o.secondSide.back(), o.secondSide.front());
    double n1 = Length(u1), n2 = Length(u2);
    if (n1 > 0 && n2 > 0)
      centre = {corner.x + ply.eyeletRadius * (u1.x / n1 + u2.x / n2),
                corner.y + ply.eyeletRadius * (u1.y / n1 + u2.y / n2)};
  }
  const double piece = total / count;
  for (int j = 0; j < count; ++j) {
    FanPiece f;
    const double from = j == 0 ? 0 : j * piece - ply.overlap / 2;
    const double to = j == count - 1 ? total : (j + 1) * piece + ply.overlap / 2;
    f.arc = CutPolyline(o.boundary, std::max(0.0, from), std::min(total, to));
    const Point2D first = f.arc.front(), last = f.arc.back();
    const Point2D chord = Minus(last, first);
    const double chordLength = Length(chord);
    double d = 1;
    if (chordLength < 0.001)
      ShowMsg("11 in GetLeftCurve");
    else
      d = ((1 - ply.taper) + ply.taper * ply.overlap / chordLength) / 2;
    const Point2D aimLast{centre.x + d * chord.x, centre.y + d * chord.y};
    const Point2D aimFirst{centre.x - d * chord.x, centre.y - d * chord.y};
    const double sEnd = j == count - 1 ? 0 : RayHit(rest, last, Minus(aimLast, last));
    const double sStart = j == 0 ? restLength : RayHit(rest, first, Minus(aimFirst, first));
    f.outline = f.arc;
    for (const Point2D& p : CutPolyline(rest, std::min(sEnd, sStart), std::max(sEnd, sStart)))
      if (Distance2D(f.outline.back(), p) > 1e-9) f.outline.push_back(p);
    if (Distance2D(f.outline.back(), first) > 1e-9) f.outline.push_back(first);
    f.endSide[0] = last;
    f.endSide[1] = PointAlong(rest, sEnd);
    f.centreLine[0] = Interpolate2D(first, last, 0.5);
    f.centreLine[1] = centre;
    pieces.push_back(std::move(f));
  }
  return pieces;
}

bool MakePatchPly(PatchRec* rec, Panel2D* panel, int plyIndex, const PlyOutline* base,
                  Panel2D* basePanel, PlyOutline& made, double& c, double& s, double scale) {
  if (!rec || !panel || plyIndex < 0 || plyIndex >= MaxPlies) return false;
  double cs = 1, sn = 0;
  if (base && plyIndex > 0) {
    // Cut from ply 1; the sail still gives the frame and the cloth direction.
    PlyOutline fromSail;
    if (!BuildPlyOutline(rec, scale, fromSail, cs, sn)) return false;
    made = CutPlyFromBase(*base, scale);
  } else if (!BuildPlyOutline(rec, scale, made, cs, sn)) {
    return false;
  }
  c = cs;
  s = sn;
  if (base && basePanel && plyIndex > 0 && MarkBasePatches.get() && rec->ply[1].kind == PlainPly) {
    // The smaller ply's place, drawn on the base ply.
    int32_t contour = 0;
    for (Curve* k = basePanel->firstCurve; k; k = k->next)
      contour = std::max(contour, k->contour);
    Append(basePanel, LineCurveOf(made.boundary, contour + 1, PenPlot, false));
  }
  const PlyRec& ply = rec->ply[plyIndex + 1];
  if (ply.kind == FanPly) {
    int32_t contour = 1;
    const std::vector<FanPiece> pieces = BuildPlyCurve(made, ply);
    // Each piece's curves end with its centre line, along which the piece is laid when the
    // pieces become panels of their own; the seam where the next piece overlaps it comes
    // before.
    for (size_t j = 0; j < pieces.size(); ++j, ++contour) {
      const FanPiece& f = pieces[j];
      // A curve keeps its points relative to its chord: the closed outline goes as the arc
      // and the way back round to the arc's start, each with a chord of its own.
      const Polyline2D back(f.outline.begin() + static_cast<std::ptrdiff_t>(f.arc.size()) - 1,
                            f.outline.end());
      AppendCycle(panel, {f.arc, back}, contour);
      if (j + 1 < pieces.size() && FanPatchSeams.get())
        Append(panel, LineCurveOf({f.endSide[0], f.endSide[1]}, contour, PenPlot, false));
      Append(panel, LineCurveOf({f.centreLine[0], f.centreLine[1]}, contour, PenPlot, false));
    }
  } else {
    VisitOutlineParts(made, [panel](const Polyline2D& part, bool backwards) {
      if (part.size() >= 2) Append(panel, LineCurveOf(part, 0, PenCut, true, backwards));
    });
  }
  return true;
}

std::vector<PatchDrawLine> DrawPatchFanPlies(PatchRec* rec, bool all) {
  std::vector<PatchDrawLine> lines;
  if (!PatchInUse(rec) || !GetPatch12(rec, true)) return lines;
  auto ply = [&](int k) {
    if (all || rec->ply[k].kind == FanPly) DrawPatchPly(rec, k, lines);
  };
  for (int k = 2; k <= std::min(rec->plyCount, MaxPlies); ++k)
    ply(k);
  ply(1);
  lines.push_back({{rec->firstCorner, rec->secondCorner}, 0x000000u});
  return lines;
}

Polyline2D PlyEnds(PatchRec* rec, double scale, int samples) {
  PlyLine line;
  GetPlyLine(rec, line, scale);
  SetPlyBasis(rec, samples);
  Polyline2D ends;
  ends.reserve(static_cast<size_t>(samples) + 1);
  Point2D q;
  for (int i = 0; i <= samples; ++i)
    if (GetPlyEnds(rec, i, samples, q, line)) ends.push_back(q);
  return ends;
}

void SailDrawPatchPly(PatchRec* rec, int32_t k, std::vector<PatchDrawLine>& lines) {
  const PlyRec& p = rec->ply[k];
  PlyOutline o;
  o.corner = rec->corner;
  o.boundary = PlyEnds(rec, rec->plyScale[k], PlyDrawSamples);
  if (p.kind == FanPly)
    DrawFanPlyOutline(rec, k, o, lines);
  else
    lines.push_back({o.boundary, p.kind == RadialPly ? 0xFF0000u : 0x000000u});
}

void SailDrawFanPlyOutline(PatchRec* rec, int32_t k, PlyOutline& o,
                           std::vector<PatchDrawLine>& lines) {
  const double scale = rec->plyScale[k];
  o.firstSide = {rec->firstCorner, Interpolate2D(rec->firstCorner, rec->firstEnd, scale)};
  o.secondSide = {rec->secondCorner, Interpolate2D(rec->secondCorner, rec->secondEnd, scale)};
  if (Distance2D(rec->firstCorner, rec->secondCorner) > 1e-9)
    o.headLine = {rec->secondCorner, rec->firstCorner};
  for (const FanPiece& f : BuildPlyCurve(o, rec->ply[k]))
    lines.push_back({f.outline, 0x0000FFu});
}
