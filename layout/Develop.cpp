#include "layout/Develop.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"

namespace {

void TurnAngle(const Point3D& r, double l, const Point3D& r2, double l2, double& c, double& s) {
  if (l * l2 == 0) {
    c = 1;
    s = 0;
    return;
  }
  c = Dot3D(r, r2) / (l * l2);
  double q = 1 - c * c;
  s = q > 0 ? std::sqrt(q) : 0;
}

} // namespace

void FlattenPanel(Panel3D* p) {
  if (!p) return;
  const int nt = p->topCount, nb = p->bottomCount;
  Point3D r = Subtract3D(TopPt(p, 1).surface.point, BottomPt(p, 1).surface.point);
  double l = Length3D(r);
  TopPt(p, 1).flat = {0, 0};
  BottomPt(p, 1).flat = {0, l};
  Point2D d{0, l == 0 ? -1.0 : 1.0};
  int t = 1, b = 1, k = 1;
  while ((t < nt || b < nb) && k <= MaxTriangleSteps) {
    Point3D r2;
    double c, s;
    Point2D d2;
    if (TriangleStep(p, k) == 1) {
      r2 = Subtract3D(TopPt(p, t).surface.point, BottomPt(p, b + 1).surface.point);
      double l2 = Length3D(r2);
      TurnAngle(r, l, r2, l2, c, s);
      d2 = {d.x * c + d.y * s, d.y * c - d.x * s};
      BottomPt(p, b + 1).flat = {TopPt(p, t).flat.x + l2 * d2.x, TopPt(p, t).flat.y + l2 * d2.y};
      ++b;
      l = l2;
    } else {
      r2 = Subtract3D(TopPt(p, t + 1).surface.point, BottomPt(p, b).surface.point);
      double l2 = Length3D(r2);
      TurnAngle(r, l, r2, l2, c, s);
      d2 = {d.x * c - d.y * s, d.y * c + d.x * s};
      TopPt(p, t + 1).flat = {BottomPt(p, b).flat.x - l2 * d2.x, BottomPt(p, b).flat.y - l2 * d2.y};
      ++t;
      l = l2;
    }
    r = r2;
    d = d2;
    ++k;
  }
  p->developed = 1;
}

void AppendTriangleStep(int& step, Panel3D* panel, uint8_t value) {
  if (step >= MaxTriangleSteps) {
    ShowMsg("1 in AppendTriangleStep");
    return;
  }
  ++step;
  TriangleStep(panel, step) = value;
}

namespace {

// Appends n steps of one value, advancing the row counter that goes with it.
void AppendRun(int& s, Panel3D* p, uint8_t value, int n) {
  for (int i = 0; i < n; ++i)
    AppendTriangleStep(s, p, value);
}

// Both rows advanced in proportion from (t0, b0), the rest of the strip in one go.
void MergeProportionally(int& s, Panel3D* p, int& t, int& b, int t0, int b0) {
  const int nt = p->topCount, nb = p->bottomCount;
  while (t < nt || b < nb) {
    if (t == nt - 1) {
      AppendRun(s, p, 1, nb - b);
      AppendTriangleStep(s, p, 0);
      t = nt;
      b = nb;
      return;
    }
    if (b == nb - 1) {
      AppendRun(s, p, 0, nt - t);
      AppendTriangleStep(s, p, 1);
      t = nt;
      b = nb;
      return;
    }
    if (double(b + 1 - b0) / (nb - b0) < double(t + 1 - t0) / (nt - t0)) {
      AppendTriangleStep(s, p, 1);
      ++b;
    } else {
      AppendTriangleStep(s, p, 0);
      ++t;
    }
  }
}

} // namespace

void EvenTriangleOrderOf(Panel3D* p) {
  if (!p) return;
  const int nt = p->topCount, nb = p->bottomCount;
  int t = 1, b = 1, s = 0;
  while (t < nt || b < nb) {
    if (t == nt - 1) {
      AppendRun(s, p, 1, nb - b);
      AppendTriangleStep(s, p, 0);
      return;
    }
    if (b == nb - 1) {
      AppendRun(s, p, 0, nt - t);
      AppendTriangleStep(s, p, 1);
      return;
    }
    if (double(b) / (nb - 1) < double(t) / (nt - 1)) {
      AppendTriangleStep(s, p, 1);
      ++b;
    } else {
      AppendTriangleStep(s, p, 0);
      ++t;
    }
  }
}

void EvenTriangleOrder() {
  EvenTriangleOrderOf(CurrentPanel());
}

void CalcTriangleOrder(Panel3D* p) {
  if (!p || p->topLast == 2) return;
  const uint8_t kind = p->kind;
  if (kind == KindRadialHead || kind == KindAcrossStrip || kind == KindUpStrip) return;
  if (kind == KindVertical && p->subtype == 0) return;
  if ((kind == KindCrossCut || kind == KindFanCut || kind == KindTwist) && !p->next) return;
  const int nt = p->topCount, nb = p->bottomCount;
  int s = 0, t = 1, b = 1, rb = 0, rt = 0;
  if (kind == KindRadialTack) {
    const int ht = p->topLast / 2, hb = p->bottomLast / 2;
    while (t < ht || b < hb) {
      if (double(b) / (hb - 1) < double(t) / (ht - 1)) {
        AppendTriangleStep(s, p, 1);
        ++b;
      } else {
        AppendTriangleStep(s, p, 0);
        ++t;
      }
    }
  }
  while (t < nt && b < nb) {
    if ((kind == KindVertical || kind == KindRadialClew) && t == 1) {
      uint8_t v = s % 2 == 0 ? 0 : 1;
      AppendTriangleStep(s, p, v);
      (v ? b : t)++;
      continue;
    }
    if (kind == KindRadialClew && (t > (2 * p->topLast) / 4 || b > (2 * p->bottomLast) / 4)) {
      MergeProportionally(s, p, t, b, t, b);
      break;
    }
    if ((kind == KindVertical || (kind == KindRadialTack && p->subtype == 2)) && b == nb - 1) {
      AppendRun(s, p, 0, nt - t);
      t = nt;
      continue;
    }
    if (kind == KindVertical && t == nt - 1) {
      AppendRun(s, p, 1, nb - b);
      b = nb;
      continue;
    }
    const Point3D& tt = TopPt(p, t).surface.point;
    Point3D n = Cross3D(Subtract3D(tt, TopPt(p, t + 1).surface.point),
                        Subtract3D(tt, BottomPt(p, b).surface.point));
    double w = DotDiff3D(n, tt, BottomPt(p, b + 1).surface.point);
    if ((w > 0 && rb <= 3) || rt > 2) {
      AppendTriangleStep(s, p, 1);
      ++b;
      ++rb;
      rt = 0;
    } else {
      AppendTriangleStep(s, p, 0);
      ++t;
      ++rt;
      rb = 0;
    }
  }
  if (t < nt)
    AppendRun(s, p, 0, nt - t);
  else
    AppendRun(s, p, 1, nb - b);
}

namespace {

// The angle whose sine is the positive root that goes with the cosine (0 where none).
double AngleOfCos(double c) {
  double q = 1 - c * c;
  return std::atan2(q > 0 ? std::sqrt(q) : 0, c);
}

// Lengthens the side from top point m to bottom point q to x by turning the top row about
// top point p; a side already as long is left.
void StretchSide(Panel3D* panel, int p, int q, double x, int sense, int m) {
  const Point2D pivot = TopPt(panel, p).flat;
  double c = Distance2D(pivot, BottomPt(panel, q).flat);
  double e = Distance2D(pivot, TopPt(panel, m).flat);
  double g = Distance2D(BottomPt(panel, q).flat, TopPt(panel, m).flat);
  if (g * 1.0001 >= x) return;
  double cos1 = (g == 0 || c == 0 || e == 0) ? 1 : (c * c + e * e - g * g) / (2 * c * e);
  double cos2 = (c * c + e * e - x * x) / (2 * c * e);
  double a = AngleOfCos(cos2) - AngleOfCos(cos1);
  if (sense == 0) a = -a;
  double ca = std::cos(a), sa = std::sin(a);
  for (int i = panel->topFirst; i <= panel->topLast; ++i) {
    Point2D d = Subtract2D(pivot, TopPt(panel, i).flat);
    Rotate2D(d, ca, sa);
    TopPt(panel, i).flat = Add2D(pivot, d);
  }
}

} // namespace

void ScaleRadialEdge(Panel3D* p) {
  if (!p) return;
  if (p->desiredEdgeA > 0) {
    if (p->endMode == 0) ShowMsg("1 in ScaleRadialEdge");
    if ((p->kind == KindRadialClew && p->subtype == 2) || p->kind == KindVertical)
      StretchSide(p, p->topLast, p->bottomFirst, p->desiredEdgeA, 1, p->topFirst);
    else if (((p->kind == KindRadialTack && p->subtype == 2) || p->kind == KindRadialHead) &&
             p->bottomLast == p->bottomCount && p->topLast == p->topCount)
      StretchSide(p, p->topFirst, p->bottomLast, p->desiredEdgeA, 0, p->topLast);
  }
  if (p->desiredEdgeB > 0) {
    if (p->endMode == 0) ShowMsg("1 in ScaleRadialEdge");
    if (p->kind == KindVertical)
      StretchSide(p, p->topFirst, p->bottomLast, p->desiredEdgeB, 0, p->topLast);
  }
}

namespace {

double PlanArea(const Point3D& a, const Point3D& b, const Point3D& c) {
  return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

} // namespace

Point2D DevelopedPanelPoint(const Panel3D* p, const Point3D& q) {
  if (!p) return {q.x, q.y};
  const RowPoint* best[3] = {nullptr, nullptr, nullptr};
  double bestWeights[3] = {0, 0, 0}, bestLeast = -1e300;
  auto consider = [&](const RowPoint& a, const RowPoint& b, const RowPoint& c) {
    const Point3D &pa = a.surface.point, &pb = b.surface.point, &pc = c.surface.point;
    const double area = PlanArea(pa, pb, pc);
    if (std::fabs(area) <= 1e-10) return;
    const double w[3] = {PlanArea(q, pb, pc) / area, PlanArea(pa, q, pc) / area,
                         PlanArea(pa, pb, q) / area};
    const double least = std::min({w[0], w[1], w[2]});
    if (least <= bestLeast) return;
    bestLeast = least;
    best[0] = &a;
    best[1] = &b;
    best[2] = &c;
    std::copy(w, w + 3, bestWeights);
  };
  const int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  int t = 1, b = 1;
  // The first triangle that holds the point ends the search.
  for (int k = 1; k <= steps && bestLeast < 0; ++k) {
    if (p->triangleOrder[k - 1] == 1) {
      if (b + 1 > p->bottomCount) break;
      consider(TopPt(p, t), BottomPt(p, b), BottomPt(p, b + 1));
      ++b;
    } else {
      if (t + 1 > p->topCount) break;
      consider(TopPt(p, t), TopPt(p, t + 1), BottomPt(p, b));
      ++t;
    }
  }
  if (!best[0]) return {q.x, q.y};
  Point2D r{0, 0};
  for (int i = 0; i < 3; ++i) {
    r.x += bestWeights[i] * best[i]->flat.x;
    r.y += bestWeights[i] * best[i]->flat.y;
  }
  return r;
}
