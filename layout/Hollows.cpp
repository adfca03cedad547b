#include "layout/Hollows.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/Spline.h"
#include "layout/Finish.h"
#include "layout/Radial.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"

void GetFoot(FootSamples& samples) {
  SplineRec* round = GetFootRoundCurve();
  if (!round)
    InformationBox("1 in GetFoot");
  else
    FitSpline(*round);
  Point3D clew;
  GetSurfacePoint(clew, 1, 0);
  for (int i = 1; i <= EdgeRecordCount; ++i) {
    const double a = double(i - 1) / (EdgeRecordCount - 1);
    const double x = a * clew.x;
    const double y = round ? -vToCoord(*round, a) * clew.x : 0;
    samples[i - 1] = {x, x, y};
  }
}

Point2D EdgeStripAt(const EdgeRecords& strip, double at, int throat) {
  int j = 0;
  while (j < EdgeRecordCount - 1 && strip[j].height < at)
    ++j;
  // j is 0-based; the parabola takes it and the two before it.
  if (throat > 0 && j + 1 == throat && j + 1 > 2) --j;
  j = std::max(j, 2);
  const EdgeRecord& a = strip[j - 2];
  const EdgeRecord& b = strip[j - 1];
  const EdgeRecord& c = strip[j];
  auto weight = [&](double h0, double h1, double h2) {
    const double d = (h0 - h1) * (h0 - h2);
    return std::fabs(d) < 1e-12 ? 0.0 : (at - h1) * (at - h2) / d;
  };
  double wa = weight(a.height, b.height, c.height);
  double wb = weight(b.height, a.height, c.height);
  double wc = weight(c.height, a.height, b.height);
  if (wa == 0 && wb == 0 && wc == 0) wc = 1;
  return {wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y};
}

namespace {

SurfacePoint SurfacePointAt01(double u, double v) {
  SurfacePoint s;
  s.u = u;
  s.v = v;
  GetSurfacePoint(s.point, u, v);
  return s;
}

// The strip's shape between the heights at the two end points, carried onto the panel's
// developed end chord: the same distance along the chord and across it.
struct EndShape {
  const EdgeRecords* strip;
  int throat = 0;
  bool reversed = false; // the leech and the foot face the other way
};

void ShapeEnd(Panel3D* p, const EndShape& s, bool right, double from, double to,
              const RowPoint& chordFrom, const RowPoint& chordTo, const Point3D& point,
              bool gaffThroat) {
  const Point2D s0 = EdgeStripAt(*s.strip, from, s.throat);
  const Point2D s1 = EdgeStripAt(*s.strip, to, s.throat);
  const Point2D c{s1.x - s0.x, s1.y - s0.y};
  const double cc = c.x * c.x + c.y * c.y;
  const Point2D d{chordTo.flat.x - chordFrom.flat.x, chordTo.flat.y - chordFrom.flat.y};
  Point2D n{-d.y, d.x};
  if (s.reversed) n = {d.y, -d.x};
  FreeRoundPointArray(p, right);
  RoundPoint* a = NewRoundPointArray(7);
  if (!a) return;
  const double throatHeight = gaffThroat ? Sail.headPoint.y : 0;
  bool throatSet = false;
  for (int j = 1; j <= 7; ++j) {
    double h = from + (to - from) * j / 8.0;
    // Both round arrays run from the top row to the bottom row, as every reader walks them;
    // the luff's heights climb from the bottom, so its points go in from the array's end.
    RoundPoint& r = a[right ? j - 1 : 7 - j];
    if (gaffThroat && !throatSet && (throatHeight <= h || j == 7)) {
      h = throatHeight;
      r.rowEnd = 1;
      throatSet = true;
    }
    const Point2D v = EdgeStripAt(*s.strip, h, s.throat);
    const Point2D q{v.x - s0.x, v.y - s0.y};
    const double along = cc > 0 ? (q.x * c.x + q.y * c.y) / cc : j / 8.0;
    const double across = cc > 0 ? (c.x * q.y - c.y * q.x) / cc : 0;
    r.flat = {chordFrom.flat.x + along * d.x + across * n.x,
              chordFrom.flat.y + along * d.y + across * n.y};
    r.point = point;
  }
  if (right) {
    p->rightRound = a;
    p->rightRoundCount = 7;
  } else {
    p->leftRound = a;
    p->leftRoundCount = 7;
  }
}

void LuffShape(Panel3D* p, const EndShape& s) {
  const RowPoint& b = BottomPt(p, 1);
  const RowPoint& t = TopPt(p, 1);
  const bool gaff = IsGaffSail();
  if (gaff && b.surface.u > 1e-5) return;
  Point3D point = t.surface.point;
  bool throat = false;
  if (gaff) {
    const SurfacePoint corner = [] {
      SurfacePoint c;
      c.u = 0;
      c.v = GetGaffCornerV();
      GetSurfacePoint(c.point, c.u, c.v);
      return c;
    }();
    const double lo = std::min(b.surface.point.y, t.surface.point.y);
    const double hi = std::max(b.surface.point.y, t.surface.point.y);
    if (corner.point.y > lo && corner.point.y < hi) {
      point = corner.point;
      throat = true;
    }
  }
  ShapeEnd(p, s, false, b.surface.point.y, t.surface.point.y, b, t, point, throat);
  ShiftToZeroX(p);
}

// The leech and the foot: the right end from the top row's last point toward the bottom row's.
void LastEndShape(Panel3D* p, const EndShape& s, bool byX) {
  const RowPoint& b = BottomPt(p, p->bottomLast);
  const RowPoint& t = TopPt(p, p->topLast);
  const double from = byX ? t.surface.point.x : t.surface.point.y;
  const double to = byX ? b.surface.point.x : b.surface.point.y;
  ShapeEnd(p, s, true, from, to, t, b, t.surface.point, false);
}

// The foot end of a vertical panel: points along the foot seam between the top row's last
// point and the bottom row's, developed with the panel (their distance along the 3-D chord
// and across it), so the end is as long as the seam on the surface and not the foot's round
// in plan laid onto the chord.
bool FootSeamEnd(Panel3D* p, const DataPointList& foot) {
  if (foot.count < 2) return false;
  const RowPoint& t = TopPt(p, p->topLast);
  const RowPoint& b = BottomPt(p, p->bottomLast);
  std::vector<double> run(foot.count, 0.0);
  for (int i = 1; i < foot.count; ++i)
    run[i] = run[i - 1] + Distance3D(foot.points[i - 1].point, foot.points[i].point);
  auto lengthAt = [&](const SurfacePoint& s) {
    double best = 1e300, at = 0;
    for (int i = 1; i < foot.count; ++i) {
      const SurfacePoint& a = foot.points[i - 1];
      const SurfacePoint& e = foot.points[i];
      const double du = e.u - a.u, dv = e.v - a.v, dd = du * du + dv * dv;
      const double k =
          dd > 0 ? std::clamp(((s.u - a.u) * du + (s.v - a.v) * dv) / dd, 0.0, 1.0) : 0.0;
      const double eu = a.u + k * du - s.u, ev = a.v + k * dv - s.v;
      if (eu * eu + ev * ev < best) {
        best = eu * eu + ev * ev;
        at = run[i - 1] + k * (run[i] - run[i - 1]);
      }
    }
    return at;
  };
  auto pointAt = [&](double at) {
    int i = 1;
    while (i < foot.count - 1 && run[i] < at)
      ++i;
    const double seg = run[i] - run[i - 1];
    const double k = seg > 0 ? std::clamp((at - run[i - 1]) / seg, 0.0, 1.0) : 0.0;
    const SurfacePoint& a = foot.points[i - 1];
    const SurfacePoint& e = foot.points[i];
    Point3D q;
    GetSurfacePoint(q, a.u + k * (e.u - a.u), a.v + k * (e.v - a.v));
    return q;
  };
  const Point3D& origin = t.surface.point;
  const Point3D chord = Subtract3D(origin, b.surface.point);
  const double cc = Dot3D(chord, chord);
  if (cc <= 0) return false;
  const Point2D chordFlat = Subtract2D(t.flat, b.flat);
  // A point's share of the chord along it and its offset from the chord's line.
  auto off = [&](const Point3D& q) {
    const Point3D w = Subtract3D(origin, q);
    const double along = Dot3D(w, chord) / cc;
    return std::pair{along,
                     Point3D{w.x - along * chord.x, w.y - along * chord.y, w.z - along * chord.z}};
  };
  // The panel's side of the chord, flat and in plan, by the middle of its rows.
  Point2D innerFlat{0, 0}, innerPlan{0, 0};
  int rowPoints = 0;
  auto addInner = [&](const RowPoint& q) {
    innerFlat = Add2D(innerFlat, q.flat);
    innerPlan = Add2D(innerPlan, {q.surface.point.x, q.surface.point.y});
    ++rowPoints;
  };
  for (int i = 1; i <= p->topCount; ++i)
    addInner(TopPt(p, i));
  for (int i = 1; i <= p->bottomCount; ++i)
    addInner(BottomPt(p, i));
  auto side2 = [](const Point2D& from, const Point2D& along, const Point2D& at) {
    return along.x * (at.y - from.y) - along.y * (at.x - from.x);
  };
  const Point2D centreFlat{innerFlat.x / rowPoints, innerFlat.y / rowPoints};
  const Point2D centrePlan{innerPlan.x / rowPoints, innerPlan.y / rowPoints};
  const Point2D originPlan{origin.x, origin.y}, chordPlan{chord.x, chord.y};
  const double innerSide = side2(t.flat, chordFlat, centreFlat) > 0 ? 1.0 : -1.0;
  const double innerPlanSide = side2(originPlan, chordPlan, centrePlan);
  const double from = lengthAt(t.surface), to = lengthAt(b.surface);
  constexpr int count = 7;
  Point3D q[count];
  double inPlan = 0, offChord = 0; // the end's mean offsets from its chord, in plan and in 3-D
  const double planLength = Length2D(chordPlan);
  for (int j = 1; j <= count; ++j) {
    q[j - 1] = pointAt(from + (to - from) * j / (count + 1.0));
    if (planLength > 0)
      inPlan += side2(originPlan, chordPlan, {q[j - 1].x, q[j - 1].y}) / planLength *
                (innerPlanSide > 0 ? 1 : -1);
    offChord += Length3D(off(q[j - 1]).second);
  }
  // The cloth takes the end's length outside its chord, as it takes a round, unless the end
  // is chiefly hollow in plan (toward the panel): a cambered end straight in plan is as long
  // as its camber makes it, and the panel is no smaller than the surface for it.
  const double side = inPlan > 0.5 * offChord ? innerSide : -innerSide;
  const Point2D n{-chordFlat.y, chordFlat.x};
  RoundPoint* r = NewRoundPointArray(count);
  if (!r) return false;
  FreeRoundPointArray(p, true);
  for (int j = 0; j < count; ++j) {
    const auto [along, across] = off(q[j]);
    const double k = side * Length3D(across) / std::sqrt(cc);
    r[j].point = q[j];
    r[j].flat = {t.flat.x + along * chordFlat.x + k * n.x,
                 t.flat.y + along * chordFlat.y + k * n.y};
  }
  p->rightRound = r;
  p->rightRoundCount = count;
  return true;
}

bool CrossLike(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut || p->kind == KindTwist;
}

} // namespace

void ApplyEdgeHollows() {
  EdgeRecords luff, leech;
  int throat = 0, leechThroat = 0;
  FlattenEdgeStrip(true, 0.1, throat, luff);
  const bool withLeech = !HasBattens() || Sail.smoothRoach;
  if (withLeech) FlattenEdgeStrip(false, 0.1, leechThroat, leech);
  const uint8_t code = Layout.layoutCode;
  const bool withFoot = code == 2 || code == 19;
  EdgeRecords foot;
  if (withFoot) {
    FootSamples samples;
    GetFoot(samples);
    foot = samples;
  }
  const EndShape luffShape{&luff, throat, false};
  const EndShape leechShape{&leech, 0, true};
  const EndShape footShape{&foot, 0, true};
  std::vector<Panel3D*> oldestFirst;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    oldestFirst.push_back(p);
  std::reverse(oldestFirst.begin(), oldestFirst.end());
  for (Panel3D* p : oldestFirst) {
    if (p->bottomCount < 1 || p->topCount < 1) continue;
    if (p->hollows) {
      LuffShape(p, luffShape);
      if (withLeech && CrossLike(p)) LastEndShape(p, leechShape, false);
    }
    if (withFoot && p->kind == KindVertical && !FootSeamEnd(p, Layout.footCurve.points))
      LastEndShape(p, footShape, true);
  }
}

// ---- Leech hollow.

double LeechRoundRadius(double h, double chord) {
  if (h >= -1e-7 && h <= 1e-6) return 1000000;
  return (h * h + 0.25) * chord / (2 * h);
}

namespace {

// One row point on the leech inside a batten span and the point it is developed against.
struct HollowEntry {
  Panel3D* panel = nullptr; // nil for the span's ends
  bool top = false;         // the row the point is on
  int index = 0;            // 1-based in that row
  SurfacePoint at, partner;
  Point2D atFlat, partnerFlat; // developed on their own panel
  int type = 0;
  Point2D flatPoint, flatPartner; // in the span's strip
  double offset = 0;
};

RowPoint& Row(Panel3D* p, bool top, int i) {
  return top ? TopPt(p, i) : BottomPt(p, i);
}

struct Span {
  SurfacePoint low, high;
  double hollow = 0;
};

std::vector<Span> LeechSpans() {
  std::vector<Span> spans;
  SurfacePoint last = SurfacePointAt01(1, 0);
  const int n = std::min<int>(Sail.battenCount, MaxBattens);
  for (int k = 1; k <= n; ++k) {
    SurfacePoint b;
    b.point = Sail.battens[k].leechPoint;
    double u = 1, v = 0;
    FindSurfaceUV(true, u, v, b.point.x, b.point.y, 1, 0.5);
    b.u = u;
    b.v = v;
    spans.push_back({last, b, Sail.battens[k].hollow});
    last = b;
  }
  spans.push_back({last, SurfacePointAt01(1, 1), Sail.topHollow});
  return spans;
}

// The nearest point inward along a row from its end that lies at least 1e-6 away.
int Inward(const Panel3D* p, bool top, int last, int first) {
  const Point3D& end = (top ? TopPt(p, last) : BottomPt(p, last)).surface.point;
  for (int i = last - 1; i >= first; --i)
    if (Distance3D((top ? TopPt(p, i) : BottomPt(p, i)).surface.point, end) >= 1e-6) return i;
  return 0;
}

bool CrossLikeKind(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut || p->kind == KindTwist;
}

bool LeechHead(const Panel3D* p) {
  return p->kind == KindRadialHead && p->subtype == 7;
}

// The entries of one span, in the order the panels give them.
class SpanEntries {
public:
  explicit SpanEntries(const Span& s) : y0_(s.low.point.y), y1_(s.high.point.y) {}
  std::vector<HollowEntry> list;
  bool overflow = false;

  void End(const SurfacePoint& at) {
    HollowEntry e;
    e.at = e.partner = at;
    list.push_back(e);
  }
  // Row point i of the panel with row point j as its partner.
  void Add(Panel3D* p, bool top, int i, bool partnerTop, int j, int type) {
    if (i < 1 || j < 1) return;
    const RowPoint& r = Row(p, top, i);
    if (!(r.surface.point.y > y0_ && r.surface.point.y < y1_)) return;
    if (static_cast<int>(list.size()) >= LeechHollowEntries) {
      overflow = true;
      return;
    }
    const RowPoint& q = Row(p, partnerTop, j);
    HollowEntry e;
    e.panel = p;
    e.top = top;
    e.index = i;
    e.at = r.surface;
    e.partner = q.surface;
    e.atFlat = r.flat;
    e.partnerFlat = q.flat;
    e.type = type;
    list.push_back(e);
  }
  // Bottom point i with top point i, for i from `from` to `to`.
  void Across(Panel3D* p, int from, int to) {
    for (int i = from; i <= to; ++i)
      Add(p, false, i, true, std::min(i, p->topCount), 3);
  }

private:
  double y0_, y1_;
};

bool AlongLeech(const Panel3D* p) {
  return p->splitBottomSeam && p->bottomLast == p->topLast;
}

void CollectEntries(SpanEntries& s, const std::vector<Panel3D*>& oldest) {
  std::vector<Panel3D*> newest(oldest.rbegin(), oldest.rend());
  for (size_t k = 0; k < oldest.size(); ++k) {
    Panel3D* p = oldest[k];
    if (!LeechHead(p)) continue;
    if (p->splitBottomSeam) {
      s.Across(p, 1, p->bottomLast - 1);
    } else {
      s.Add(p, false, p->bottomLast, false, p->bottomLast - 1, 2);
      s.Across(p, p->bottomLast + 1, p->bottomCount - 1);
    }
    s.Add(p, true, p->topLast, true, p->topLast - 1, 6);
    // The full-leech head panel made next starts on this one's top row.
    Panel3D* after = k + 1 < oldest.size() ? oldest[k + 1] : nullptr;
    if (after && after->kind == KindRadialHead && !LeechHead(after)) {
      s.Add(after, false, after->bottomCount, false, after->bottomCount - 1, 4);
      s.Add(after, false, after->bottomCount, true, after->topCount, 5);
    }
  }
  for (Panel3D* p : newest)
    if (p->kind == KindRadialHead && !LeechHead(p) && AlongLeech(p)) s.Across(p, 1, p->bottomLast);
  for (const auto& subtypes : {std::vector<int>{0, 2}, std::vector<int>{3}, std::vector<int>{4}})
    for (Panel3D* p : newest)
      if (p->kind == KindVertical && AlongLeech(p) &&
          std::find(subtypes.begin(), subtypes.end(), p->subtype) != subtypes.end())
        s.Across(p, p->bottomFirst, p->bottomLast);
  for (Panel3D* p : oldest) {
    if (!CrossLikeKind(p)) continue;
    s.Add(p, false, p->bottomLast, false, Inward(p, false, p->bottomLast, p->bottomFirst), 2);
    s.Add(p, true, p->topLast, true, Inward(p, true, p->topLast, p->topFirst), 1);
  }
  for (Panel3D* p : newest)
    if (p->kind == KindRadialClew && AlongLeech(p)) s.Across(p, p->bottomFirst, p->bottomLast);
}

// The rung rule of the panels' development: each new rung keeps the 3-D angle it makes with
// the one before. The rungs of one span come from many panels and need not turn one way, so
// the sense of each turn is read against the surface's normal at the span (the developed frame
// has the leech running up +y with the sail on its -x side).
struct Rung {
  Point3D normal{0, 0, 1};
  Point3D r{0, 0, 0};
  double length = 0;
  Point2D d{0, -1};
  Point2D Next(const Point3D& to) {
    const double l = Length3D(to);
    double c = 1, s = 0;
    if (length * l > 0) {
      c = std::clamp(Dot3D(r, to) / (length * l), -1.0, 1.0);
      s = 1 - c * c > 0 ? std::sqrt(1 - c * c) : 0;
      if (Dot3D(Cross3D(r, to), normal) < 0) s = -s;
    }
    d = {d.x * c - d.y * s, d.y * c + d.x * s};
    r = to;
    length = l;
    return {l * d.x, l * d.y};
  }
};

// The span's entries laid into one plane as a strip whose rungs run from each entry's point
// to its partner, so that its lengths are the surface's and not the plan's.
void DevelopSpan(std::vector<HollowEntry>& list, const Span& span) {
  Rung rung;
  const double v = (span.low.v + span.high.v) / 2;
  Point3D leech, inside;
  GetSurfacePoint(leech, 1, v);
  GetSurfacePoint(inside, 0.9, v);
  const Point3D n = Cross3D(Subtract3D(span.low.point, span.high.point), Subtract3D(leech, inside));
  if (Length3D(n) > 0) rung.normal = n;
  list[0].flatPoint = list[0].flatPartner = {0, 0};
  for (size_t k = 1; k < list.size(); ++k) {
    HollowEntry& e = list[k];
    const HollowEntry& b = list[k - 1];
    const Point2D step = rung.Next(Subtract3D(e.at.point, b.partner.point));
    e.flatPoint = {b.flatPartner.x - step.x, b.flatPartner.y - step.y};
    const Point2D a = rung.Next(Subtract3D(e.at.point, e.partner.point));
    e.flatPartner = {e.flatPoint.x + a.x, e.flatPoint.y + a.y};
  }
}

// Moves the row's end at `end` inward along its developed row by `length` (a negative length
// extends it along its last segment); the points passed over collapse onto the new end.
void ShortenRow(Panel3D* p, bool top, int end, int first, double length) {
  if (end <= first) return;
  auto set = [&](int from, const SurfacePoint& s, const Point2D& f) {
    for (int i = from; i <= end; ++i) {
      Row(p, top, i).surface = s;
      Row(p, top, i).flat = f;
    }
  };
  if (length < 0) {
    const RowPoint& a = Row(p, top, end - 1);
    const RowPoint& b = Row(p, top, end);
    const double seg = Distance2D(a.flat, b.flat);
    if (seg <= 0) return;
    const double t = 1 - length / seg;
    SurfacePoint s;
    InterpSurfacePoint(a.surface, b.surface, 0, t, s);
    set(end, s, Interpolate2D(a.flat, b.flat, t));
    return;
  }
  double left = length;
  for (int i = end; i > first; --i) {
    const RowPoint& a = Row(p, top, i);
    const RowPoint& b = Row(p, top, i - 1);
    const double seg = Distance2D(a.flat, b.flat);
    if (seg >= left && seg > 0) {
      const double t = left / seg;
      SurfacePoint s;
      InterpSurfacePoint(a.surface, b.surface, 0, t, s);
      set(i, s, Interpolate2D(a.flat, b.flat, t));
      return;
    }
    left -= seg;
  }
  const RowPoint f = Row(p, top, first);
  set(first + 1, f.surface, f.flat);
}

// The entry's point moved from where it was found toward its partner by the share t of their
// distance: a point that two entries share lands where the later one puts it.
void MoveToward(const HollowEntry& e, double t) {
  RowPoint& r = Row(e.panel, e.top, e.index);
  InterpSurfacePoint(e.at, e.partner, 0, t, r.surface);
  r.flat = Interpolate2D(e.atFlat, e.partnerFlat, t);
}

// A row end moved in that was also the leech end of the interface the panel starts from: the
// interface is cut back from its leech end by as much, so that it still ends on the panel.
void CutInterfaceBack(const HollowEntry& e) {
  const double moved = Distance3D(e.at.point, Row(e.panel, e.top, e.index).surface.point);
  if (moved <= 0) return;
  auto cut = [&](int n) {
    InterfaceCurve& c = Layout.interfaces[n];
    DataPointList& l = c.points;
    if (l.count < 2 || !Same3D(l.points[l.count - 1].point, e.at.point)) return false;
    l.points[0].length = 0;
    for (int i = 1; i < l.count; ++i)
      l.points[i].length =
          l.points[i - 1].length + Distance3D(l.points[i - 1].point, l.points[i].point);
    const double total = l.points[l.count - 1].length;
    if (total <= moved) return false;
    CutEdge(c, (total - moved) / total, false);
    return true;
  };
  const Panel3D* p = e.panel;
  const uint8_t code = Layout.layoutCode;
  if (p->kind == KindRadialHead) {
    cut(0);
  } else if (p->kind == KindVertical && p->subtype >= 2 && p->subtype <= 4) {
    for (int n = 1; n <= 3 && !cut(n); ++n) {
    }
  } else if (p->kind == KindRadialClew && (code == 5 || code == 6)) {
    cut(1);
  }
}

void ApplyEntry(const HollowEntry& e) {
  Panel3D* p = e.panel;
  const double length = e.offset * Distance3D(e.at.point, e.partner.point);
  switch (e.type) {
  case 1:
  case 6:
    ShortenRow(p, true, e.index, p->topFirst, length);
    break;
  case 2:
    ShortenRow(p, false, e.index, p->bottomFirst, length);
    break;
  case 3:
  case 5:
    if (e.type == 5 && e.offset <= 0) break;
    MoveToward(e, e.offset > 1 ? 0.95 : e.offset);
    if (e.type == 3) CutInterfaceBack(e);
    break;
  case 4:
    if (e.offset <= 0) break;
    p->bottomLast = static_cast<int16_t>(std::max<int>(p->bottomFirst, p->bottomLast - 1));
    ShortenRow(p, false, e.index, p->bottomFirst, length);
    break;
  default:
    ShowMsg("1 in AddHollows  " + std::to_string(e.type));
  }
}

void HollowSpan(const Span& span, const std::vector<Panel3D*>& oldest) {
  SpanEntries s(span);
  s.End(span.low);
  CollectEntries(s, oldest);
  if (s.overflow) {
    ShowMsg("Unable to add leech hollow: more than " + std::to_string(LeechHollowEntries) +
            " panel ends in one batten span");
    return;
  }
  s.End(span.high);
  std::vector<HollowEntry>& list = s.list;
  if (list.size() < 3) return;
  // The strip runs up the leech: the entries in the order of their heights.
  std::stable_sort(
      list.begin() + 1, list.end() - 1,
      [](const HollowEntry& a, const HollowEntry& b) { return a.at.point.y < b.at.point.y; });
  DevelopSpan(list, span);
  const Point2D r = list.front().flatPoint, q = list.back().flatPoint;
  const double chord = Distance2D(r, q);
  for (size_t k = 1; k + 1 < list.size(); ++k) {
    HollowEntry& e = list[k];
    // The hollow lies on the partners' side of the chord.
    const Point2D w = e.flatPartner;
    const double side = (q.x - r.x) * (w.y - r.y) - (q.y - r.y) * (w.x - r.x);
    const double depth = (side < 0 ? 1 : -1) * span.hollow * chord;
    double t = 0;
    if (std::fabs(depth) > 0 && IntersectLineParabola2D(e.flatPoint, w, r, q, depth, t))
      e.offset = t;
  }
  for (size_t k = 1; k + 1 < list.size(); ++k)
    if (list[k].offset != 0) ApplyEntry(list[k]);
}

// The leech-side head panels after the hollow: their bottom rows never climb, their rows
// close on the last top point, and the panel below the group meets their last seam.
void TidyLeechHead(const std::vector<Panel3D*>& oldest) {
  for (Panel3D* p : oldest) {
    if (!LeechHead(p) || p->bottomCount < 2) continue;
    for (int i = 2; i <= p->bottomCount; ++i)
      if (BottomPt(p, i).surface.point.y > BottomPt(p, i - 1).surface.point.y)
        BottomPt(p, i) = BottomPt(p, i - 1);
  }
  const DataPointList& i1 = Layout.interfaces[0].points;
  Point3D normal{0, 1, 0};
  if (i1.count >= 2) {
    const Point3D& a = i1.points[0].point;
    const Point3D& b = i1.points[i1.count - 1].point;
    normal = {-(b.y - a.y), b.x - a.x, 0};
  }
  const TurnoverSettings& turn = PanelLayout.turnovers;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (LeechHead(p)) {
      const RowPoint last = TopPt(p, p->topLast);
      for (int i = std::min<int>(p->topLast, p->bottomCount);
           i > 1 && Same3D(TopPt(p, i).surface.point, last.surface.point); --i)
        BottomPt(p, i) = last;
      continue;
    }
    Panel3D* q = p->next;
    if (!q || !LeechHead(q)) continue;
    p->allowances[AllowRightRunOutOuter] =
        std::max(turn.leechOuter, p->allowances[AllowBottomOuter]);
    if (p->bottomLast != p->bottomCount) continue;
    {
      const int f = q->topLast;
      if (f >= 2 && f <= q->bottomCount) {
        const RowPoint oldTop = TopPt(q, f);
        const RowPoint oldBottom = BottomPt(q, f);
        const RowPoint& before = BottomPt(q, f - 1);
        TopPt(q, f) = oldBottom;
        double t = 0;
        if (PlaneCrossParam3D(oldTop.surface.point, before.surface.point, normal, 5,
                              oldBottom.surface.point, t)) {
          RowPoint& b = BottomPt(q, f);
          InterpSurfacePoint(oldTop.surface, before.surface, 0, t, b.surface);
          b.flat = Interpolate2D(oldTop.flat, before.flat, t);
        }
      }
    }
    p = q; // the panel cut here keeps its rows as they are
  }
}

} // namespace

void AddLeechHollow() {
  if (!HasBattens()) return;
  const std::vector<Span> spans = LeechSpans();
  std::vector<Panel3D*> oldest;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    oldest.push_back(p);
  std::reverse(oldest.begin(), oldest.end());
  for (const Span& span : spans)
    HollowSpan(span, oldest);
  // The leech ends of the cross-cut panels are rounded to the hollow of their span.
  auto spanOf = [&](double y) -> const Span& {
    for (const Span& s : spans)
      if (s.high.point.y > y) return s;
    return spans.back();
  };
  for (Panel3D* p : oldest) {
    if (!CrossLikeKind(p)) continue;
    FreeRoundPointArray(p, true);
    std::vector<const RowPoint*> end;
    for (int i = std::max(p->topEdgeEnd, p->topFirst); i <= p->topCount; ++i)
      end.push_back(&TopPt(p, i));
    end.push_back(&BottomPt(p, p->bottomLast));
    for (size_t k = 0; k + 1 < end.size(); ++k) {
      const double y = (end[k]->surface.point.y + end[k + 1]->surface.point.y) / 2;
      const Span& s = spanOf(y);
      AddPanelEndRound(p, *end[k], *end[k + 1], true,
                       LeechRoundRadius(s.hollow, Distance3D(s.low.point, s.high.point)));
    }
  }
  TidyLeechHead(oldest);
}
