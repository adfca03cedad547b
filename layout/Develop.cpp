#include "layout/Develop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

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

double PanelClothArea(const Panel3D* p) {
  double twice = 0;
  bool started = false;
  Point2D first, last;
  auto to = [&](const Point2D& q) {
    if (started) {
      twice += last.x * q.y - q.x * last.y;
    } else {
      first = q;
      started = true;
    }
    last = q;
  };
  for (int i = 1; i <= p->topCount; ++i)
    to(TopPt(p, i).flat);
  for (int k = 0; k < p->rightRoundCount; ++k)
    to(p->rightRound[k].flat);
  for (int i = p->bottomCount; i >= 1; --i)
    to(BottomPt(p, i).flat);
  for (int k = p->leftRoundCount - 1; k >= 0; --k)
    to(p->leftRound[k].flat);
  if (started) to(first);
  return std::fabs(twice) / 2;
}

void FlattenPanel(Panel3D* p) {
  if (!p) return;
  FlattenPanelBySteps(p, p->triangleOrder, MaxTriangleSteps);
}

void FlattenPanelBySteps(Panel3D* p, const uint8_t* steps, int stepCount) {
  if (!p) return;
  const int nt = p->topCount, nb = p->bottomCount;
  Point3D r = Subtract3D(TopPt(p, 1).surface.point, BottomPt(p, 1).surface.point);
  double l = Length3D(r);
  TopPt(p, 1).flat = {0, 0};
  BottomPt(p, 1).flat = {0, l};
  Point2D d{0, l == 0 ? -1.0 : 1.0};
  int t = 1, b = 1, k = 1;
  while ((t < nt || b < nb) && k <= stepCount) {
    Point3D r2;
    double c, s;
    Point2D d2;
    if (steps[k - 1] == 1) {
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

std::vector<uint8_t> EvenTriangleSteps(int nt, int nb) {
  std::vector<uint8_t> steps;
  int t = 1, b = 1;
  while (t < nt || b < nb) {
    if (t == nt - 1) {
      steps.insert(steps.end(), std::max(nb - b, 0), 1);
      steps.push_back(0);
      break;
    }
    if (b == nb - 1) {
      steps.insert(steps.end(), std::max(nt - t, 0), 0);
      steps.push_back(1);
      break;
    }
    if (double(b) / (nb - 1) < double(t) / (nt - 1)) {
      steps.push_back(1);
      ++b;
    } else {
      steps.push_back(0);
      ++t;
    }
  }
  return steps;
}

void EvenTriangleOrderOf(Panel3D* p) {
  if (!p) return;
  int s = 0;
  for (uint8_t step : EvenTriangleSteps(p->topCount, p->bottomCount))
    AppendTriangleStep(s, p, step);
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

// The triangle the walk keeps: the one that holds the point, or failing that the one whose
// least weight is greatest (the first of equals).
struct TriangleChoice {
  const RowPoint* best[3] = {nullptr, nullptr, nullptr};
  double weights[3] = {0, 0, 0};
  double least = -1e300;

  // Weighs the point on one triangle, in the one way both walks share.
  void Consider(const Point3D& q, const RowPoint& a, const RowPoint& b, const RowPoint& c) {
    const Point3D &pa = a.surface.point, &pb = b.surface.point, &pc = c.surface.point;
    const double area = PlanArea(pa, pb, pc);
    if (std::fabs(area) <= 1e-10) return;
    const double w[3] = {PlanArea(q, pb, pc) / area, PlanArea(pa, q, pc) / area,
                         PlanArea(pa, pb, q) / area};
    const double l = std::min({w[0], w[1], w[2]});
    if (l <= least) return;
    least = l;
    best[0] = &a;
    best[1] = &b;
    best[2] = &c;
    std::copy(w, w + 3, weights);
  }
  bool Holds() const { return least >= 0; }
  Point2D Result(const Point3D& q) const {
    if (!best[0]) return {q.x, q.y};
    Point2D r{0, 0};
    for (int i = 0; i < 3; ++i) {
      r.x += weights[i] * best[i]->flat.x;
      r.y += weights[i] * best[i]->flat.y;
    }
    return r;
  }
};

// Calls f with the corners of each triangle of the panel's strip in its step order.
template <class F> void ForStripTriangles(const Panel3D* p, F f) {
  const int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  int t = 1, b = 1;
  for (int k = 1; k <= steps; ++k) {
    if (p->triangleOrder[k - 1] == 1) {
      if (b + 1 > p->bottomCount) break;
      if (!f(TopPt(p, t), BottomPt(p, b), BottomPt(p, b + 1))) return;
      ++b;
    } else {
      if (t + 1 > p->topCount) break;
      if (!f(TopPt(p, t), TopPt(p, t + 1), BottomPt(p, b))) return;
      ++t;
    }
  }
}

// A triangle whose plan box the point lies outside of by d (in x or y) has, exactly, a weight
// below -d / (2 (W + d)) for a box W across; rounding moves the computed weights by some
// 1e-16 (W + d)^2 / area. Past a millionth of W, up to a thousand W, and for a triangle of
// at least a millionth of W^2, that leaves every computed least weight below -4e-7, so the
// triangle neither holds the point nor beats one whose least weight is above this:
constexpr double NearLeast = -1e-7;
constexpr double NearMargin = 1e-6;
constexpr double FarMargin = 1000;
constexpr double SliverArea = 1e-6;

bool Inside(const RealRect& r, const Point3D& q) {
  return q.x >= r.xMin && q.x <= r.xMax && q.y >= r.yMin && q.y <= r.yMax;
}

} // namespace

Point2D DevelopedPanelPoint(const Panel3D* p, const Point3D& q) {
  if (!p) return {q.x, q.y};
  TriangleChoice choice;
  // The first triangle that holds the point ends the search.
  ForStripTriangles(p, [&](const RowPoint& a, const RowPoint& b, const RowPoint& c) {
    choice.Consider(q, a, b, c);
    return !choice.Holds();
  });
  return choice.Result(q);
}

const DevelopedPointFinder::Span& DevelopedPointFinder::TrianglesOf(const Panel3D* panel) {
  if (last_ < spans_.size() && spans_[last_].panel == panel) return spans_[last_];
  const auto [at, added] = spanOf_.try_emplace(panel, spans_.size());
  last_ = at->second;
  if (!added) return spans_[last_];
  constexpr double Huge = std::numeric_limits<double>::infinity();
  Span span{panel, static_cast<uint32_t>(triangles_.size()), 0, false, {-Huge, -Huge, Huge, Huge}};
  // The triangles follow one another along the rows.
  const Point3D& from = BottomPt(panel, 1).surface.point;
  const Point3D& to = BottomPt(panel, std::max(panel->bottomCount, 1)).surface.point;
  span.alongY = std::fabs(to.y - from.y) > std::fabs(to.x - from.x);
  triangles_.resize(span.first + size_t(std::max(TriangleStepCount(panel), 0)));
  ForStripTriangles(panel, [&](const RowPoint& a, const RowPoint& b, const RowPoint& c) {
    const Point3D &pa = a.surface.point, &pb = b.surface.point, &pc = c.surface.point;
    const RealRect box{std::min(std::min(pa.x, pb.x), pc.x), std::min(std::min(pa.y, pb.y), pc.y),
                       std::max(std::max(pa.x, pb.x), pc.x), std::max(std::max(pa.y, pb.y), pc.y)};
    const double w = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
    Triangle& t = triangles_[span.first + span.count++];
    t.corners[0] = &a;
    t.corners[1] = &b;
    t.corners[2] = &c;
    t.lo = -Huge;
    t.hi = Huge;
    if (!(w > 0 && w < Huge) || !(std::fabs(PlanArea(pa, pb, pc)) >= SliverArea * w * w))
      return true;
    const double near = NearMargin * w, far = FarMargin * w;
    t.lo = (span.alongY ? box.yMin : box.xMin) - near;
    t.hi = (span.alongY ? box.yMax : box.xMax) + near;
    span.far = {std::max(span.far.xMin, box.xMin - far), std::max(span.far.yMin, box.yMin - far),
                std::min(span.far.xMax, box.xMax + far), std::min(span.far.yMax, box.yMax + far)};
    return true;
  });
  triangles_.resize(span.first + span.count);
  spans_.push_back(span);
  return spans_.back();
}

Point2D DevelopedPointFinder::Find(const Panel3D* panel, const Point3D& q) {
  if (!panel) return {q.x, q.y};
  if (panel == lastPanel_ &&
      std::bit_cast<uint64_t>(q.x) == std::bit_cast<uint64_t>(lastPoint_.x) &&
      std::bit_cast<uint64_t>(q.y) == std::bit_cast<uint64_t>(lastPoint_.y))
    return lastFound_;
  const Span& span = TrianglesOf(panel);
  // Far from the panel, or outside its plan altogether: the walk over every triangle.
  if (!Inside(span.far, q)) return DevelopedPanelPoint(panel, q);
  TriangleChoice choice;
  const Triangle* t = triangles_.data() + span.first;
  const Triangle* end = t + span.count;
  const double v = span.alongY ? q.y : q.x;
  for (; t != end; ++t) {
    if (!(v >= t->lo && v <= t->hi)) continue;
    choice.Consider(q, *t->corners[0], *t->corners[1], *t->corners[2]);
    if (choice.Holds()) break;
  }
  // Nothing nearly holds the point: a triangle passed over may be the best, as the walk
  // over all of them decides.
  const Point2D found =
      choice.Holds() || choice.least > NearLeast ? choice.Result(q) : DevelopedPanelPoint(panel, q);
  lastPanel_ = panel;
  lastPoint_ = q;
  lastFound_ = found;
  return found;
}
