#include "layout/Hollows.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "core/Spline.h"
#include "layout/Finish.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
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
    if (withFoot && p->kind == KindVertical) LastEndShape(p, footShape, true);
  }
}

// ---- Leech hollow.

double LeechRoundRadius(double h, double chord) {
  if (h >= -1e-7 && h <= 1e-6) return 1000000;
  return (h * h + 0.25) * chord / (2 * h);
}

namespace {

struct HollowEntry {
  RowPoint* point = nullptr; // nil for the span's ends
  SurfacePoint at, partner;
  Panel3D* panel = nullptr;
  int type = 0;
  Point2D flatPoint, flatPartner;
  double offset = 0;
};

HollowEntry MakeEntry(RowPoint* point, const SurfacePoint& at, const SurfacePoint& partner,
                      Panel3D* panel, int type) {
  HollowEntry e;
  e.point = point;
  e.at = at;
  e.partner = partner;
  e.panel = panel;
  e.type = type;
  return e;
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
const RowPoint* Inward(const Panel3D* p, bool top, int last, int first) {
  const RowPoint& end = top ? TopPt(p, last) : BottomPt(p, last);
  for (int i = last - 1; i >= first; --i) {
    const RowPoint& r = top ? TopPt(p, i) : BottomPt(p, i);
    if (Distance3D(r.surface.point, end.surface.point) >= 1e-6) return &r;
  }
  return nullptr;
}

bool CrossLikeKind(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut || p->kind == KindTwist;
}

// Moves a row end toward its partner by the offset as a share of their distance.
void MoveToward(RowPoint& r, const SurfacePoint& partner, const Point2D& flatPartner, double t) {
  const SurfacePoint from = r.surface;
  InterpSurfacePoint(from, partner, 0, t, r.surface);
  r.flat = {r.flat.x + t * (flatPartner.x - r.flat.x), r.flat.y + t * (flatPartner.y - r.flat.y)};
}

} // namespace

void AddLeechHollow() {
  if (!HasBattens()) return;
  const std::vector<Span> spans = LeechSpans();
  std::vector<Panel3D*> oldest;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    oldest.push_back(p);
  std::reverse(oldest.begin(), oldest.end());
  for (const Span& span : spans) {
    const double y0 = span.low.point.y, y1 = span.high.point.y;
    auto inside = [&](const SurfacePoint& s) { return s.point.y > y0 && s.point.y < y1; };
    std::vector<HollowEntry> entries;
    entries.push_back(MakeEntry(nullptr, span.low, span.low, nullptr, 0));
    for (Panel3D* p : oldest) {
      if (!CrossLikeKind(p)) continue;
      RowPoint& b = BottomPt(p, p->bottomLast);
      const RowPoint* bIn = Inward(p, false, p->bottomLast, p->bottomFirst);
      if (bIn && inside(b.surface)) entries.push_back(MakeEntry(&b, b.surface, bIn->surface, p, 2));
      RowPoint& t = TopPt(p, p->topLast);
      const RowPoint* tIn = Inward(p, true, p->topLast, p->topFirst);
      if (tIn && inside(t.surface)) entries.push_back(MakeEntry(&t, t.surface, tIn->surface, p, 1));
    }
    // The rows that lie along the leech move across to their top rows.
    for (Panel3D* p : oldest) {
      const bool along =
          (p->kind == KindVertical || p->kind == KindRadialClew || p->kind == KindRadialHead) &&
          p->splitBottomSeam && p->bottomLast == p->topLast;
      if (!along) continue;
      for (int i = p->bottomFirst; i <= p->bottomLast; ++i)
        if (inside(BottomPt(p, i).surface))
          entries.push_back(
              MakeEntry(&BottomPt(p, i), BottomPt(p, i).surface, TopPt(p, i).surface, p, 3));
    }
    entries.push_back(MakeEntry(nullptr, span.high, span.high, nullptr, 0));
    if (static_cast<int>(entries.size()) > LeechHollowEntries) {
      ShowMsg("Unable to add leech hollow: more than " + std::to_string(LeechHollowEntries) +
              " panel ends in one batten span");
      continue;
    }
    if (entries.size() < 3) continue;
    // The span's leech points and their partners in the sail's plane.
    for (HollowEntry& e : entries) {
      e.flatPoint = {e.at.point.x, e.at.point.y};
      e.flatPartner = {e.partner.point.x, e.partner.point.y};
    }
    const Point2D r = entries.front().flatPoint, s = entries.back().flatPoint;
    const double chord = Distance2D(r, s);
    for (size_t k = 1; k + 1 < entries.size(); ++k) {
      HollowEntry& e = entries[k];
      const Point2D q = e.flatPartner;
      // The hollow lies on the partner's side of the chord.
      const double side = (s.x - r.x) * (q.y - r.y) - (s.y - r.y) * (q.x - r.x);
      const double depth = (side < 0 ? 1 : -1) * span.hollow * chord;
      double t = 0;
      if (std::fabs(depth) > 0 && IntersectLineParabola2D(e.flatPoint, q, r, s, depth, t))
        e.offset = t;
    }
    for (size_t k = 1; k + 1 < entries.size(); ++k) {
      HollowEntry& e = entries[k];
      if (e.offset == 0) continue;
      const Point2D partnerFlat = [&] {
        // The row's own developed partner, for the flat end.
        const Panel3D* p = e.panel;
        const bool top = e.type == 1;
        const int last = top ? p->topLast : p->bottomLast;
        const RowPoint* in =
            e.type == 3 ? nullptr : Inward(p, top, last, top ? p->topFirst : p->bottomFirst);
        return in ? in->flat : e.point->flat;
      }();
      switch (e.type) {
      case 1:
      case 2:
        MoveToward(*e.point, e.partner, partnerFlat, std::clamp(e.offset, -1.0, 0.95));
        break;
      case 3: {
        const int i = static_cast<int>(e.point - &BottomPt(e.panel, 1)) + 1;
        const RowPoint& top = TopPt(e.panel, std::clamp(i, 1, e.panel->topCount));
        MoveToward(*e.point, top.surface, top.flat, std::min(e.offset > 1 ? 0.95 : e.offset, 0.95));
        break;
      }
      default:
        ShowMsg("1 in AddHollows  " + std::to_string(e.type));
      }
    }
  }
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
}
