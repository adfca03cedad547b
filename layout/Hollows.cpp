#include "layout/Hollows.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "core/Spline.h"
#include "layout/Finish.h"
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
    RoundPoint& r = a[j - 1];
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
