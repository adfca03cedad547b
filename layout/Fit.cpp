/*
 * Fits the top row of a panel on the sail surface so that, developed flat, it lies on the line y =
 * 0 or on a given shape. A pass repeats a foot match, the development and placement, the end
 * moves, the moves of the inner points along their rungs and, when due, a new triangle order. That
 * order matters, because the moves read the flat points and the top range left by the steps before
 * them. SailFitPanelLoop repeats passes and then finishes the panel. The steps share the current
 * panel, the curves in Layout, FitState and FitPass. The seam line builders run the same loop on a
 * temporary strip.
 */
#include "layout/Fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/FitSteps.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Ui.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/ProgramVariants.h"

namespace {

bool CrossOrFan(const Panel3D* p) {
  return p->kind == KindCrossCut || p->kind == KindFanCut;
}

bool IsStrip(const Panel3D* p) {
  return p->kind == KindAcrossStrip || p->kind == KindUpStrip;
}

// Cross-cut, fan and radial panels: their inner top points leave a clamped secant for the
// ratio step along the rung. Vertical panels, strips and twist panels keep the secant as is.
bool RungTakesOverTheSecant(const Panel3D* p) {
  return CrossOrFan(p) || p->kind == KindRadialHead || p->kind == KindRadialClew ||
         p->kind == KindRadialTack;
}

// Must follow a change of u or v: rung lengths and the development of a top point are taken from
// the 3-D point, which does not follow by itself.
void Evaluate(SurfacePoint& s) {
  GetSurfacePoint(s.point, s.u, s.v);
}

} // namespace

// Finds the point of the curve at a given v (byV) or u, working on a copy of `end`, so a caller
// may assign the result to the same point. Some callers drop the result and call it for the
// position it stores in the curve.
SurfacePoint WalkCurveTo(InterfaceCurve& curve, bool byV, double value, const SurfacePoint& end) {
  SurfacePoint r = end;
  if (curve.points.count < 2) {
    (byV ? r.v : r.u) = value;
    // With fewer than two points there is no segment to interpolate on, so the asked coordinate is
    // set and the other one kept from `end`.
    Evaluate(r);
    return r;
  }
  int k = 0;
  LineInterpInterData(curve.points, byV, false, r, k, value);
  // An index still at 0 means that no segment was noted; the curve then keeps the walk position of
  // an earlier call.
  if (k >= 1) {
    curve.walkIndex = static_cast<uint16_t>(k);
    curve.walkPoint = r.point;
  }
  return r;
}

namespace {

double LastV(const InterfaceCurve& curve) {
  const DataPointList& l = curve.points;
  return l.count > 0 ? l.points[l.count - 1].v : 0;
}

// The bottom row at a real position, between its two neighbouring points: (u, v) and the
// developed y.
struct RowSample {
  double u, v, y;
};
// The whole part of pos names the point and the fraction the way to the next: 2.25 lies a quarter
// of the way from point 2 to point 3. From bottomLast on, the last point is returned, so that
// point k + 1 is not read past the range.
RowSample BottomAt(const Panel3D* p, double pos) {
  int k = static_cast<int>(std::floor(pos));
  if (k >= p->bottomLast) {
    const RowPoint& b = BottomPt(p, p->bottomLast);
    return {b.surface.u, b.surface.v, b.flat.y};
  }
  if (k < 1) k = 1;
  double f = pos - k;
  const RowPoint& a = BottomPt(p, k);
  const RowPoint& b = BottomPt(p, k + 1);
  return {a.surface.u + f * (b.surface.u - a.surface.u),
          a.surface.v + f * (b.surface.v - a.surface.v), a.flat.y + f * (b.flat.y - a.flat.y)};
}

// The index is held to the row, so a top row longer than the bottom row faces its end point. The
// row must hold at least one point.
RowSample BottomSample(const Panel3D* p, int i) {
  i = std::clamp(i, 1, p->bottomCount);
  const RowPoint& b = BottomPt(p, i);
  return {b.surface.u, b.surface.v, b.flat.y};
}

} // namespace

// Scales the last move of a point, counted from where it stood before, so that its y reaches the
// target: from 10 to 2 with target 0 gives 10 / 8 = 1.25. From 10 to 4 would give 1.67 and is held
// to 1.5. The two y values must differ, or it divides by zero.
double SecantFactor(double previousY, double y, double target) {
  return std::clamp((previousY - target) / (previousY - y), 0.5, 1.5);
}

// Tells whether SecantFactor would give its quotient unclamped: 10, 2, 0 gives 1.25 and passes,
// 10, 4, 0 gives 1.67 and does not. A point that did not move in y has no secant.
bool SecantInRange(double previousY, double y, double target) {
  if (previousY == y) return false;
  const double z = (previousY - target) / (previousY - y);
  return z >= 0.5 && z <= 1.5;
}

// Scales the rung from the facing bottom point: bottom y 100, top y 4 and target 0 give 100 / 96 =
// 1.04, a rung 4 percent longer. The limits keep one step within 30 percent; the two y values must
// differ.
double RatioFactor(double facingBottomY, double y, double target) {
  return std::clamp((facingBottomY - target) / (facingBottomY - y), 0.7, 1.3);
}

double EndFactor(double topY, double bottomY) {
  if (bottomY == topY) return 0;
  return std::clamp(-topY / (bottomY - topY), -1.0, 0.7);
}

// ---- End moves.

namespace {

// The luff/gaff parameter of a point: up the luff 0..1, on along the gaff 1..2.
void ShiftOnLuffAndGaff(double u, double v, double x, double& nu, double& nv) {
  // The luff is u = 0 and the gaff v = 1, so one running value covers both: from v 0.9 a step of
  // 0.3 gives s = 1.2, which is u 0.2 on the gaff. Beyond the foot end or the far end of the gaff
  // the point is held.
  if (u <= 1e-4) {
    double s = v + x;
    if (s > 1) {
      nu = std::min(s - 1, 1.0);
      nv = 1;
    } else if (s < 0) {
      nu = 0;
      nv = 0;
    } else {
      nu = 0;
      nv = s;
    }
  } else {
    // On the gaff s counts from the corner, so a negative value runs down the luff: s = -0.3 gives
    // v 0.7.
    double s = u + x;
    if (s > 1) s = 1;
    if (s < 0) {
      nu = 0;
      nv = std::max(s + 1, 0.0);
    } else {
      nu = s;
      nv = 1;
    }
  }
}

// The luff end of a cross-cut panel on a sail whose luff runs into the gaff: moved along the
// luff and the gaff until its rung has the length that puts it on the cloth edge.
void GaffStep(Panel3D* p, SurfacePoint& end) {
  // The flat y of the end is what its rung lacks: at y = 4 the rung has to become 4 longer, hence
  // the wanted length of present length plus y.
  const double y = TopPt(p, 1).flat.y;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // The first attempt may measure from bottom point 1 when the end is on the luff above v 0.2;
    // the second uses bottomFirst. A first attempt that does not converge leaves `end` as it was,
    // so the second starts from the same place.
    int bi = (attempt == 1 && end.u <= 1e-4 && end.v > 0.2) ? 1 : p->bottomFirst;
    const Point3D bottom = BottomPt(p, bi).surface.point;
    const double wanted = Distance3D(bottom, end.point) + y;
    auto g = [&](double x, SurfacePoint& c) {
      ShiftOnLuffAndGaff(end.u, end.v, x, c.u, c.v);
      Evaluate(c);
      return Distance3D(bottom, c.point) - wanted;
    };
    double x = 0;
    SurfacePoint c = end, probe = end;
    bool converged = false;
    for (int i = 0; i < 10; ++i) {
      double gx = g(x, c);
      if (std::fabs(gx) < 1e-4) {
        converged = true;
        break;
      }
      double diff = g(x + 0.01, probe) - gx;
      if (std::fabs(diff) <= 1e-6) break;
      // A Newton step with the slope taken over 0.01 of the parameter: gx = 5 and diff = -2 move x
      // by +0.025. The limit of 0.1 keeps a nearly flat slope from throwing the point along the
      // edge.
      x -= std::clamp(gx * 0.01 / diff, -0.1, 0.1);
    }
    // When the loop runs out of rounds, x has moved since c was last computed, so c is brought up
    // to date before it is taken over.
    g(x, c);
    // The second attempt is accepted even if it did not converge, so the end gets the best
    // position reached and the outer fit goes on from there.
    if (converged || attempt == 2) {
      end.u = c.u;
      end.v = c.v;
      end.point = c.point;
      return;
    }
  }
}

// Inner top points of a panel whose luff end lies on the gaff follow it; the bottom row of a
// panel under the gaff is laid on the gaff and on the previous panel's top row.
void AdjustGaff(Panel3D* p) {
  // With fewer than three top points there are no inner points to lay along the gaff.
  if (p->topLast < 3) return;
  const double u1 = TopPt(p, 1).surface.u, ul = TopPt(p, p->topLast).surface.u;
  if (u1 > 0.001)
    for (int i = 2; i < p->topLast; ++i) {
      // Spreads u evenly between the two ends and leaves v as it is.
      SurfacePoint& s = TopPt(p, i).surface;
      s.u = u1 + (ul - u1) * (i - 1) / (p->topLast - 1);
      Evaluate(s);
    }
  // The panel list runs from the newest back, so `next` is the panel laid before this one. If its
  // luff end is still on the luff, the bottom row needs no part of the gaff.
  Panel3D* prev = p->next;
  if (prev && TopPt(prev, 1).surface.u <= 0.001) return;
  if (p->topLast != p->bottomLast) ShowMsg("1 in AdjustGaff");
  if (!prev) return;
  const double limit = TopPt(prev, 1).surface.u;
  // Bottom points take the u of the top points. Up to the previous panel's end they lie on the
  // gaff, and the first one past it becomes bottomFirst; those behind follow the previous top row.
  // In a longer row with limit 0.3 and u values 0.1, 0.2, 0.35, 0.5, points 1 to 3 are on the
  // gaff, bottomFirst is 3 and point 4 is on the previous row.
  bool beyond = false;
  for (int i = 1; i < p->bottomLast && i < p->topLast; ++i) {
    SurfacePoint& b = BottomPt(p, i).surface;
    double u = TopPt(p, i).surface.u;
    if (!beyond && (u <= limit || i == p->bottomLast - 1)) {
      b.u = u;
      b.v = 1;
    } else if (!beyond) {
      b.u = u;
      b.v = 1;
      p->bottomFirst = i;
      beyond = true;
    } else {
      // The previous panel's top row at this u, straight in the flat plan.
      int k = 1;
      while (k <= prev->topCount && TopPt(prev, k).surface.u <= u)
        ++k;
      if (k > prev->topCount || k == 1) {
        // A u outside the previous top row takes that row's nearer end point, as there is no
        // segment around it.
        b = TopPt(prev, std::min(k, prev->topCount)).surface;
      } else {
        const SurfacePoint& lo = TopPt(prev, k - 1).surface;
        const SurfacePoint& hi = TopPt(prev, k).surface;
        double du = hi.u - lo.u;
        // With almost no difference in u the division is avoided; t is then close to 0, which
        // gives nearly the lower point.
        double t = std::fabs(du) <= 1e-4 ? du : (u - lo.u) / du;
        InterpSurfacePoint(lo, hi, 0, t, b);
      }
    }
    Evaluate(b);
  }
}

} // namespace

// Tells whether the first end of the top row may slide. For across strips SailMoveleechPoint has
// the matching test: orientations 6 and 7 move this end, 2 moves neither, and the others move the
// last end.
bool SailLuffEndMoves(const Panel3D* p) {
  const uint8_t k = p->kind;
  if (k == KindRadialHead || k == KindRadialTack || k == KindUpStrip || k == KindTwist)
    return false;
  return k != KindAcrossStrip || p->orientation == 6 || p->orientation == 7;
}

void SailMoveLuffEndAlongLuff(const FitState& fit, Panel3D* p, SurfacePoint& end,
                              const SurfacePoint& bottom, double f) {
  // On a gaff sail f is not used: GaffStep works out the move from the rung length, since the end
  // may pass the corner from luff to gaff.
  if (IsGaffSail() && GetGaffCornerV() > 0.99) {
    GaffStep(p, end);
    end.v = std::max(end.v, fit.footLimitV);
    Evaluate(end);
    // On the luff the position is looked up by v, on the gaff by u. The result is dropped; the
    // call updates the walk position of the curve.
    WalkCurveTo(Layout.luffCurve, end.u <= 0, end.u > 0 ? end.u : end.v, end);
    AdjustGaff(p);
  } else {
    // With end v 0.5, bottom v 0.4 and f = -0.05 the end goes to 0.505, away from the bottom. The
    // foot limit is the lowest v it may take.
    end.v = std::max(end.v + f * (bottom.v - end.v), fit.footLimitV);
    Evaluate(end);
    WalkCurveTo(Layout.luffCurve, true, end.v, end);
  }
}

void SailMoveLuffEndVertical(Panel3D* p, int i, SurfacePoint& end, const SurfacePoint& bottom,
                             double f, int16_t& stuck) {
  const uint8_t code = Layout.layoutCode;
  // An end on the luff moves by v; one that has left the luff moves by u further below.
  if (end.u <= 1e-7) {
    // A bottom row laid on the leech starts at the head; one taken over from the panel before
    // starts at that panel's luff end, and moved to the head it would run the panel up the
    // luff over every panel before it.
    if (!IsMitreLayout(code) && !p->bottomInherited && p->bottomLast > 2 &&
        BottomPt(p, p->bottomLast).surface.u > 1e-6) {
      // SailMoveluffPoint passes this very point as `bottom`, so the step below already works with
      // v = 1, while f still comes from the y before this change.
      SurfacePoint& b = BottomPt(p, i).surface;
      b.u = 0;
      b.v = 1;
      Evaluate(b);
    }
    double v = std::max(end.v + f * (bottom.v - end.v), 1e-5);
    if (p->endMode == 3) {
      // In end mode 3 the luff end has to stay 0.001 in v above the last top point. `stuck` counts
      // how often in a row it was held there, and SailFitEndMoves ends the pass at the second
      // time.
      double low = TopPt(p, p->topLast).surface.v + 0.001;
      if (low > v) {
        v = low;
        ++stuck;
      } else {
        stuck = 0;
      }
    }
    end.v = v;
    Evaluate(end);
    WalkCurveTo(Layout.luffCurve, true, v, end);
    return;
  }
  if (IsMitreLayout(code)) return;
  double old = end.u;
  double u = end.u + f * (bottom.u - end.u);
  // An end that wants to cross u = 0 is held just off it twice, at 1.1e-6 and then at 1.05e-6. If
  // it still wants to cross on the next move, it goes over to the luff below, so one overshooting
  // step does not switch the edge.
  if (u < 1e-6) {
    if (old > 1.2e-6)
      u = 1.1e-6;
    else if (old > 1.06e-6)
      u = 1.05e-6;
  }
  if (u < 1e-6) {
    // The end restarts on the luff at v 0.95 and takes the v branch from the next move on.
    end.u = 0;
    end.v = 0.95;
    p->hollows = 1;
    WalkCurveTo(Layout.luffCurve, true, end.v, end);
  } else {
    end.u = u;
    p->hollows = 0;
    WalkCurveTo(Layout.luffCurve, false, u, end);
  }
  Evaluate(end);
}

// Slides an end along interface 4, held to the v of that curve's last point. Being held counts up
// `stuck` and a free move clears it, so only holds in a row end the pass.
void SailMoveEndAlongInterface(SurfacePoint& end, const SurfacePoint& bottom, double f,
                               int16_t& stuck) {
  double v = end.v + f * (bottom.v - end.v);
  double low = LastV(Layout.interfaces[4]);
  if (v < low) {
    v = low;
    ++stuck;
  } else {
    stuck = 0;
  }
  end = WalkCurveTo(Layout.interfaces[4], true, v, end);
}

void SailMoveluffPoint(const FitState& fit, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const uint8_t k = p->kind;
  if (!SailLuffEndMoves(p)) return;
  // Cross-cut and fan panels use point 1 and not topFirst, because SailFitFootMatch may have moved
  // topFirst along the foot, away from the real end.
  const int i = CrossOrFan(p) ? 1 : p->topFirst;
  SurfacePoint& end = TopPt(p, i).surface;
  const SurfacePoint& bottom = BottomPt(p, i).surface;
  const double f = EndFactor(TopPt(p, i).flat.y, BottomPt(p, i).flat.y);
  if (CrossOrFan(p) || k == KindAcrossStrip)
    SailMoveLuffEndAlongLuff(fit, p, end, bottom, f);
  else if (k == KindVertical)
    SailMoveLuffEndVertical(p, i, end, bottom, f, stuck);
  else if (k == KindRadialClew)
    SailMoveEndAlongInterface(end, bottom, f, stuck);
  else
    ShowMsg("1 in MoveluffPoint");
  // A strip has its bottom row at a fixed offset from its top row, so the bottom end must follow
  // the end just moved.
  if (k == KindAcrossStrip) GetGeo(1, 1);
}

// The counterpart of SailMoveluffPoint for the last end. It faces bottomLast instead of the same
// index, as the rows may differ in length.
void SailMoveleechPoint(const FitState&, int16_t& stuck) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const uint8_t k = p->kind;
  if (k == KindRadialClew) return;
  if (k == KindAcrossStrip && (p->orientation == 2 || p->orientation == 6 || p->orientation == 7))
    return;
  const int i = CrossOrFan(p) ? p->topCount : p->topLast;
  SurfacePoint& end = TopPt(p, i).surface;
  const SurfacePoint& bottom = BottomPt(p, p->bottomLast).surface;
  const double f = EndFactor(TopPt(p, i).flat.y, BottomPt(p, p->bottomLast).flat.y);
  if (CrossOrFan(p) || k == KindAcrossStrip) {
    // Reaching the foot here sets v to 0 without counting as stuck, unlike the moves along an
    // interface or along the foot.
    double v = end.v + f * (bottom.v - end.v);
    if (v > 0)
      stuck = 0;
    else
      v = 0;
    end = WalkCurveTo(Layout.leechCurve, true, v, end);
  } else if (k == KindRadialTack) {
    SailMoveEndAlongInterface(end, bottom, f, stuck);
  } else if (k == KindVertical || k == KindRadialHead) {
    // Here u is held at 0, and each hold counts up `stuck`, so a panel pressing against that limit
    // stops its pass.
    double u = end.u + f * (bottom.u - end.u);
    if (u < 0) {
      u = 0;
      ++stuck;
    } else {
      stuck = 0;
    }
    end = WalkCurveTo(k == KindVertical ? Layout.footCurve : Layout.interfaces[0], false, u, end);
  } else {
    ShowMsg("1 in MoveleechPoint");
  }
  if (k == KindAcrossStrip) GetGeo(p->topLast, 1);
}

// ---- Top-row builders.

void SailSpaceTopRowEvenly(bool gaffHead) {
  // Without gaffHead, cross-cut, fan, strip and twist rows are left alone and a radial head is
  // spread by v alone. Other rows, and any row with gaffHead, are spaced by equal 3-D length
  // between their ends.
  Panel3D* p = CurrentPanel();
  if (!p) return;
  const int tf = p->topFirst, tl = p->topLast;
  if (tl - tf < 2) return;
  if (!gaffHead) {
    if (CrossOrFan(p) || IsStrip(p) || p->kind == KindTwist) return;
    if (p->kind == KindRadialHead) {
      double v0 = TopPt(p, tf).surface.v, v1 = TopPt(p, tl).surface.v;
      for (int i = tf + 1; i < tl; ++i) {
        SurfacePoint& s = TopPt(p, i).surface;
        s.v = v0 + (v1 - v0) * (i - tf) / (tl - tf);
        Evaluate(s);
      }
      return;
    }
  }
  std::vector<double> cum(tl - tf + 1, 0);
  // The old row is copied first, because the loop below overwrites points it still has to
  // interpolate between.
  std::vector<SurfacePoint> row(tl - tf + 1);
  for (int i = tf; i <= tl; ++i)
    row[i - tf] = TopPt(p, i).surface;
  for (int i = 1; i <= tl - tf; ++i)
    cum[i] = cum[i - 1] + Distance3D(row[i - 1].point, row[i].point);
  const double total = cum.back();
  if (total <= 0) return;
  int seg = 1;
  for (int i = tf + 1; i < tl; ++i) {
    // Running lengths 0, 2 and 10 want the middle point at 5: it lies in the second segment at t =
    // (5 - 2) / 8 = 0.375. The wanted lengths rise, so seg can go on from where it stood.
    double want = total * (i - tf) / (tl - tf);
    while (seg < tl - tf && cum[seg] < want)
      ++seg;
    double len = cum[seg] - cum[seg - 1];
    double t = len > 0 ? (want - cum[seg - 1]) / len : 0;
    SurfacePoint& s = TopPt(p, i).surface;
    s.u = row[seg - 1].u + t * (row[seg].u - row[seg - 1].u);
    s.v = row[seg - 1].v + t * (row[seg].v - row[seg - 1].v);
    Evaluate(s);
  }
}

void SpreadTopRowUV(const SurfacePoint& a, const SurfacePoint& b) {
  Panel3D* p = CurrentPanel();
  if (!p || p->topFirst >= p->topLast) return;
  // The ends are copied because a and b may refer to points of the row being written.
  const SurfacePoint ca = a, cb = b;
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    double t = double(i - p->topFirst) / (p->topLast - p->topFirst);
    SurfacePoint& s = TopPt(p, i).surface;
    s.u = ca.u + t * (cb.u - ca.u);
    s.v = ca.v + t * (cb.v - ca.v);
    Evaluate(s);
  }
}

// Puts a point between each two neighbours, so n points become 2n - 1: 6, 11, 21. The bottom
// counts stay as they are, and the caller has to set them to match. False leaves the row
// unchanged.
bool DoubleTopRow() {
  Panel3D* p = CurrentPanel();
  if (!p) return false;
  const int n = p->topCount;
  if (!PanelRowsFit(p, p->bottomCount, 2 * n - 1, "DoubleTopRow")) return false;
  // Runs from the last point down, so no point is overwritten before it has been copied.
  for (int i = n; i >= 1; --i)
    TopPt(p, 2 * i - 1) = TopPt(p, i);
  for (int i = 2; i < 2 * n - 1; i += 2) {
    SurfacePoint& s = TopPt(p, i).surface;
    const SurfacePoint& a = TopPt(p, i - 1).surface;
    const SurfacePoint& b = TopPt(p, i + 1).surface;
    s.u = (a.u + b.u) / 2;
    s.v = (a.v + b.v) / 2;
    Evaluate(s);
  }
  p->topLast = p->topCount = 2 * n - 1;
  return true;
}

// Gives the top row the bend of the bottom row: a straight line from a to b in (u, v), plus the
// amount by which the bottom row leaves its own straight line at the same fraction.
void FollowBottomTopRow(const SurfacePoint& a, const SurfacePoint& b) {
  Panel3D* p = CurrentPanel();
  if (!p || p->topLast <= p->topFirst) return;
  const SurfacePoint ca = a, cb = b;
  const int bf = p->bottomFirst, bl = p->bottomLast;
  const SurfacePoint& b0 = BottomPt(p, bf).surface;
  const SurfacePoint& b1 = BottomPt(p, bl).surface;
  // The coordinate with the larger change serves as the run, which keeps the fractions well
  // defined; the offset is measured in the other.
  const bool byV = std::fabs(b1.v - b0.v) > std::fabs(b1.u - b0.u);
  auto run = [byV](const SurfacePoint& s) { return byV ? s.v : s.u; };
  auto other = [byV](const SurfacePoint& s) { return byV ? s.u : s.v; };
  const double span = run(b1) - run(b0);
  std::vector<double> frac, offset;
  for (int i = bf; i <= bl; ++i) {
    const SurfacePoint& s = BottomPt(p, i).surface;
    double f = span != 0 ? (run(s) - run(b0)) / span : 0;
    frac.push_back(f);
    // For a bottom row from (0, 0.2) to (1, 0.4), a point at u 0.5 and v 0.35 has fraction 0.5 and
    // offset 0.35 - 0.3 = 0.05. The top point halfway along then gets 0.05 added to its v.
    offset.push_back(other(s) - (other(b0) + f * (other(b1) - other(b0))));
  }
  for (int j = p->topFirst; j <= p->topLast; ++j) {
    double s = double(j - p->topFirst) / (p->topLast - p->topFirst);
    SurfacePoint& t = TopPt(p, j).surface;
    t.u = ca.u + s * (cb.u - ca.u);
    t.v = ca.v + s * (cb.v - ca.v);
    for (size_t k = 1; k < frac.size(); ++k) {
      double lo = std::min(frac[k - 1], frac[k]), hi = std::max(frac[k - 1], frac[k]);
      if (s >= lo && s <= hi && hi > lo) {
        double w = (s - frac[k - 1]) / (frac[k] - frac[k - 1]);
        double off = offset[k - 1] + w * (offset[k] - offset[k - 1]);
        (byV ? t.u : t.v) += off;
        break;
      }
    }
    Evaluate(t);
  }
}

// Overwrites the top point when the length is found on the curve; otherwise it returns false and
// leaves the point alone.
bool TopPtFromEdgeLength(InterfaceCurve& curve, int i, double length) {
  Panel3D* p = CurrentPanel();
  if (!p) return false;
  SurfacePoint r;
  if (!InterfaceLengthToUVPt(curve, false, r, length)) return false;
  TopPt(p, i).surface = r;
  return true;
}

// Lays the bottom point of a strip beside its top point, at 0.02 in v or 0.05 in u times the
// factor. Factor 5 on an up strip gives 0.25 in u. Other kinds get a message and keep their bottom
// point.
void GetGeo(int i, double factor) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  SurfacePoint s = TopPt(p, i).surface;
  if (p->kind == KindAcrossStrip)
    s.v += 0.02 * factor;
  else if (p->kind == KindUpStrip)
    s.u += 0.05 * factor;
  else {
    ShowMsg("1 in GetGeo top side");
    return;
  }
  Evaluate(s);
  BottomPt(p, i).surface = s;
}

void GetGeoRow(FitState& fit, double factor) {
  Panel3D* p = CurrentPanel();
  if (!p) return;
  for (int i = 1; i <= p->topLast; ++i)
    GetGeo(i, factor);
  // Remembered so that SailFitRungMoves puts a bottom point back at the same offset after moving
  // its top point.
  fit.stripOffsetFactor = factor;
}

// ---- Foot follow-ups.

namespace {

// Moves the entries from `from` up to the larger count one place up.
void OpenEntry(Panel3D* p, int from) {
  // Counts down so that nothing is lost. The opened entry keeps its content, so it and the next
  // start out equal. The caller must have checked the room with PanelRowsFit.
  int top = std::max(p->bottomCount, p->topCount);
  for (int i = top; i >= from; --i)
    p->entries[i] = p->entries[i - 1];
}

// Re-places the developed top point i from its rung as a top step of the development: the
// rung from top point i - 1 to bottom point i turned by the angle between the two rungs in
// 3-D. False when its rung is too short to place it.
bool ReplaceTopFromRung(Panel3D* p, int i, double& rungLength) {
  // For i = 1 the rung is compared with itself, which gives no turn and keeps its flat direction.
  int prev = std::max(i - 1, 1);
  Point3D r = Subtract3D(TopPt(p, prev).surface.point, BottomPt(p, i).surface.point);
  Point3D r2 = Subtract3D(TopPt(p, i).surface.point, BottomPt(p, i).surface.point);
  double l = Length3D(r), l2 = Length3D(r2);
  rungLength = l2;
  if (l2 < 1e-5) return false;
  Point2D d = Direction2D(TopPt(p, prev).flat, BottomPt(p, i).flat);
  double c = 1, s = 0;
  if (l * l2 != 0) {
    // Cosine and sine of the angle between the rungs: two rungs of length 10 with a dot product of
    // 80 give 0.8 and 0.6. The test on q guards against a root of a slightly negative number from
    // rounding.
    c = Dot3D(r, r2) / (l * l2);
    double q = 1 - c * c;
    s = q > 0 ? std::sqrt(q) : 0;
  }
  Point2D d2{d.x * c - d.y * s, d.y * c + d.x * s};
  TopPt(p, i).flat = {BottomPt(p, i).flat.x - l2 * d2.x, BottomPt(p, i).flat.y - l2 * d2.y};
  return true;
}

// Puts top point i between foot points k - 1 and k where its developed y is 0. Returns the
// remaining y and the trials used.
double SolveOnFoot(Panel3D* p, int i, int k, int maxTrials, double done, int& trials, bool warn) {
  // k counts foot points from 1 while the array counts from 0, so k must be at least 2. Each trial
  // moves the surface point along the segment and develops it again from its rung.
  const DataPointList& foot = Layout.footCurve.points;
  const SurfacePoint& a = foot.points[k - 2];
  const SurfacePoint& b = foot.points[k - 1];
  auto y = [&](double t) {
    SurfacePoint s;
    InterpSurfacePoint(a, b, 0, t, s);
    TopPt(p, i).surface.u = s.u;
    TopPt(p, i).surface.v = s.v;
    TopPt(p, i).surface.point = s.point;
    double len = 0;
    if (!ReplaceTopFromRung(p, i, len) && warn) DebugWarn1("2 in ClipFootFirstPoint ", len);
    return TopPt(p, i).flat.y;
  };
  double t = 0.5, yt = y(t);
  trials = 1;
  while (std::fabs(yt) >= done && trials < maxTrials) {
    // A Newton step with the slope over 0.001 in t, held to the segment. Each round costs two
    // trials, so a limit of 10 allows about five steps. At t = 1 the probe is the point itself,
    // the difference is 0 and the search ends.
    double diff = y(std::min(t + 0.001, 1.0)) - yt;
    ++trials;
    if (std::fabs(diff) <= 1e-7) break;
    t = std::clamp(t - yt * 0.001 / diff, 0.0, 1.0);
    yt = y(t);
    ++trials;
  }
  return yt;
}

} // namespace

// Adds a top point where the seam meets the foot at the luff side. False means there is no room
// for another entry; the other ways out return true, also when no foot segment was found.
bool ClipFootFirstPoint() {
  Panel3D* p = CurrentPanel();
  const DataPointList& foot = Layout.footCurve.points;
  if (!p || foot.count == 0) return true;
  // If even the last top point is at the foot or below it, the range shrinks to that point and
  // nothing is solved.
  if (TopPt(p, p->topCount).surface.v <= 0) {
    p->topFirst = p->topCount;
    return true;
  }
  if (!PanelRowsFit(p, p->bottomCount + 1, p->topCount + 1, "ClipFootFirstPoint")) return false;
  OpenEntry(p, p->topFirst);
  // topFirst moves on to the copy that OpenEntry made, which SolveOnFoot then slides along the
  // foot. The entry before it keeps the old point, from which the rung is turned. The other counts
  // follow the shift.
  ++p->topFirst;
  ++p->topLast;
  ++p->topCount;
  ++p->bottomLast;
  ++p->bottomCount;
  if (p->topFirst == 2) p->entries[1] = p->entries[2];
  EvenTriangleOrderOf(p);
  // The foot point with the u of the next top point ends the segment to search. k = 1 has no
  // segment before it and takes the first one.
  const double u = TopPt(p, std::min(p->topFirst + 1, p->topCount)).surface.u;
  int k = 0;
  for (int j = 1; j <= foot.count; ++j)
    if (std::fabs(foot.points[j - 1].u - u) <= 0.01) {
      k = j;
      break;
    }
  if (k == 0) {
    DebugWarn("1 in ClipFootFirstPoint ");
    return true;
  }
  if (k == 1) {
    DebugWarn("1.1 in newClipFootFirstPoint ");
    if (foot.count < 2) return true;
    k = 2;
  }
  int trials = 0;
  double y = SolveOnFoot(p, p->topFirst, k, 100, 1e-6, trials, true);
  if (DebugOn() && trials >= 100)
    ShowMsg("ClipFootFirstPoint failed " + RealToStr(5, y) + "\npanel count " +
            std::to_string(PanelLayout.panelsCreated) + "\nfirstBot " +
            std::to_string(p->bottomFirst) + "\nlastBot " + std::to_string(p->bottomLast) +
            "\nfirstTop " + std::to_string(p->topFirst) + "\nlasttop " +
            std::to_string(p->topLast) + "\nnumberBot " + std::to_string(p->bottomCount) +
            "\nnumberTop " + std::to_string(p->topCount));
  return true;
}

// The mirror of ClipFootFirstPoint for the leech side. Here topLast keeps its index and names the
// point to be solved, while its copy moves behind it.
bool ClipFootLastPoint() {
  Panel3D* p = CurrentPanel();
  const DataPointList& foot = Layout.footCurve.points;
  if (!p || foot.count == 0) return true;
  if (TopPt(p, 1).surface.v <= 0) {
    p->topLast = 1;
    return true;
  }
  if (!PanelRowsFit(p, p->bottomCount + 1, p->topCount + 1, "ClipFootLastPoint")) return false;
  OpenEntry(p, p->topLast);
  ++p->topCount;
  ++p->bottomCount;
  // bottomLast moves up when it lay behind the opened entry; otherwise its point has not shifted.
  if (p->bottomLast > p->topLast) ++p->bottomLast;
  EvenTriangleOrderOf(p);
  const double u = TopPt(p, p->topLast).surface.u;
  // Without a match the last foot segment is searched. A match at point 1 has no segment before
  // it, and the row stays with its added entry.
  int k = foot.count;
  for (int j = 1; j <= foot.count; ++j)
    if (std::fabs(foot.points[j - 1].u - u) <= 0.01) {
      k = j;
      break;
    }
  if (k == 1) return true;
  int trials = 0;
  SolveOnFoot(p, p->topLast, k, 10, 1e-5, trials, false);
  return true;
}

// Empties the list first and writes the points topFirst to topLast, so points cut off at the foot
// are left out.
void TopRowToCurve(const Panel3D* p, DataPointList& list) {
  list.count = 0;
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    const SurfacePoint& s = TopPt(p, i).surface;
    AddDataPoint(list, s.point, true, s.u, s.v);
  }
}

// Carries a flat point near top segment i over to 3-D. `result` is written on success alone.
bool FlatPtTo3D(const Point2D& q, int i, Point3D& result) {
  Panel3D* p = CurrentPanel();
  if (!p || i < 1 || i + 1 > p->topCount) return false;
  const Point2D& f0 = TopPt(p, i).flat;
  const Point2D& f1 = TopPt(p, i + 1).flat;
  double a = Distance2D(f0, f1);
  if (a <= 1e-5) return false;
  double b = Distance2D(f0, q), c = Distance2D(q, f1);
  double cosA = b == 0 ? 1 : (a * a + b * b - c * c) / (2 * a * b);
  double sq = 1 - cosA * cosA;
  // From the three side lengths, e is the fraction of the edge at the foot of q's perpendicular
  // and g the height of q over the edge. For f0 (0, 0), f1 (10, 0) and q (3, 4), the cosine is
  // 0.6, e is 0.3 and g is 4.
  double e = b * cosA / a, g = b * (sq > 0 ? std::sqrt(sq) : 0);
  const Point3D& t0 = TopPt(p, i).surface.point;
  const Point3D& t1 = TopPt(p, i + 1).surface.point;
  Point3D edge = Subtract3D(t0, t1);
  Point3D step = edge;
  Scale3D(step, e);
  Point3D cp = Add3D(t0, step);
  double t = 0;
  const Point3D& b0 = BottomPt(p, i).surface.point;
  const Point3D& b1 = BottomPt(p, i + 1).surface.point;
  if (!PlaneCrossParam3D(b0, b1, edge, 5, cp, t)) return false;
  Point3D d = Interpolate3D(b0, b1, t);
  // The result lies h + g from d on the line through cp: h = 100 and g = 4 stretch the vector by
  // 1.04. A very small h is refused because it is the divisor.
  double h = Distance3D(d, cp);
  if (h <= 1e-4) return false;
  Point3D dc = Subtract3D(d, cp);
  Scale3D(dc, (h + g) / h);
  result = Add3D(d, dc);
  return true;
}

// ---- The fit.

bool SailFitPassStart(FitPass& pass, SplineRec* shape, double tolerance) {
  if (!SailFitPassSetup(pass, shape, tolerance)) return false;
  Panel3D* p = pass.panel;
  if (p->topLast > 2) {
    // Spacing comes before the triangle order, so the order is worked out on the points the pass
    // starts with. `ordered` stays false, which lets SailFitReorder do it once more when the error
    // is small.
    SpaceTopRowEvenly(pass.kind == KindRadialHead && IsGaffSail());
    if (!pass.ordered) CalcTriangleOrder(p);
  }
  return true;
}

bool SailFitPassSetup(FitPass& pass, SplineRec* shape, double tolerance) {
  Panel3D* p = CurrentPanel();
  pass.panel = p;
  pass.shape = shape;
  pass.tolerance = tolerance;
  if (!p) return false;
  const uint8_t k = p->kind;
  pass.kind = k;
  pass.code = Layout.layoutCode;
  // True means that the triangle order is kept as it is. Vertical panels, and radial clew or tack
  // panels of subtype 2 or with a shortened row, have theirs worked out again.
  pass.ordered = true;
  if (k == KindVertical) pass.ordered = false;
  if (k == KindRadialClew && (p->subtype == 2 || p->bottomFirst > 1 || p->topFirst > 1))
    pass.ordered = false;
  if (k == KindRadialTack &&
      (p->subtype == 2 || p->bottomLast < p->bottomCount || p->topLast < p->topCount))
    pass.ordered = false;
  // With tolerance 0.1, points within 0.01 of the target are not moved, and the row is spaced
  // again above an error of 50, or 1000 for the vertical panels below.
  pass.smallStep = 0.1 * tolerance;
  pass.respace = 500 * tolerance;
  if (k == KindVertical && p->subtype == 0 && !IsMitreLayout(pass.code))
    pass.respace = 10000 * tolerance;
  // The full range is kept because the foot match narrows topFirst and topLast in each round and
  // has to start again from here.
  pass.f0 = p->topFirst;
  pass.l0 = p->topLast;
  pass.strip = k == KindAcrossStrip;
  pass.rungOverSecant = RungTakesOverTheSecant(p);
  return true;
}

// Starts from the full top range and shortens it again where the row lies at or under the foot, so
// a change in the end positions can widen the range as well as narrow it.
void SailFitFootMatch(const FitState& fit, FitPass& pass) {
  Panel3D* p = pass.panel;
  const int f0 = pass.f0, l0 = pass.l0;
  p->topFirst = f0;
  p->topLast = l0;
  const DataPointList& foot = Layout.footCurve.points;
  // Ends at the foot follow the foot curve.
  if (CrossOrFan(p) && !fit.onePass && foot.count > 0) {
    const int fc = foot.count;
    // A flag set by an earlier fit holds even if the end has since moved off the limit. When both
    // ends are at the foot, the luff side is taken.
    const bool luffFoot = fit.luffEndAtFoot || TopPt(p, 1).surface.v <= fit.footLimitV;
    const bool leechFoot = fit.leechEndAtFoot || TopPt(p, p->topCount).surface.v <= 0;
    auto matchU = [&](int i, int m) {
      if (m < 1 || m > fc) return;
      TopPt(p, i).surface.u = foot.points[m - 1].u;
      Evaluate(TopPt(p, i).surface);
    };
    if (luffFoot) {
      // Counts from the leech end, so that the last points pair up: with l0 = 11 and 15 foot
      // points, top point 10 takes the u of foot point 14.
      for (int i = l0 - 1; i >= 2; --i)
        matchU(i, i + fc - l0);
      if (l0 - 1 >= 2 && l0 - 1 + fc - l0 < fc) {
        int nf = p->topFirst;
        // Walks from the luff end while the points are at or below the foot. The last of them
        // becomes topFirst, and those between are laid on the foot; the end point itself is left
        // alone.
        for (int i = 2; i < l0; ++i) {
          int m = i + fc - l0;
          if (m < 1 || TopPt(p, i).surface.v > foot.points[m - 1].v) break;
          nf = i;
        }
        for (int i = f0 + 1; i <= nf; ++i) {
          int m = i + fc - l0;
          if (m >= 1 && m <= fc) TopPt(p, i).surface = foot.points[m - 1];
        }
        p->topFirst = nf;
      }
    } else if (leechFoot) {
      // At the leech side the rows pair from the luff end, index by index. The walk below comes in
      // from the last point and stops at the first one above the foot.
      for (int i = 2; i <= l0 - 1; ++i)
        matchU(i, i);
      if (l0 - 1 >= 2 && 2 < fc) {
        int nl = p->topLast;
        for (int i = p->topCount - 1; i > p->topFirst; --i) {
          if (i > fc || TopPt(p, i).surface.v > foot.points[i - 1].v) break;
          nl = i;
        }
        for (int i = nl; i <= l0 - 1; ++i)
          if (i <= fc) TopPt(p, i).surface = foot.points[i - 1];
        p->topLast = nl;
      }
    }
  }
}

void SailFitEndMoves(FitState& fit, FitPass& pass) {
  Panel3D* p = pass.panel;
  FlattenPanel(p);
  // Development and placement come first, because the flat y of the ends is a distance from the
  // target line only after both.
  PlaceFlatPanel(fit);
  pass.tf = p->topFirst;
  pass.tl = p->topLast;
  const int tf = pass.tf, tl = pass.tl;
  double eFirst = std::fabs(TopPt(p, tf).flat.y), eLast = std::fabs(TopPt(p, tl).flat.y);
  if (CrossOrFan(p)) {
    // An end at the foot is not fitted to the line, so its distance must not keep the pass
    // running.
    if (fit.luffEndAtFoot || TopPt(p, 1).surface.v <= fit.footLimitV) eFirst = 0;
    if (fit.leechEndAtFoot || TopPt(p, p->topCount).surface.v <= 0) eLast = 0;
  }
  pass.error = std::max(eFirst, eLast);
  // End modes 0, 3 and 4 and across strips let their ends slide, with mode 3 moving the luff end
  // alone. Other panels keep their ends, and whatever is left there counts in the error.
  if (p->endMode == 0 || p->endMode == 3 || p->endMode == 4 || pass.strip) {
    if (!(CrossOrFan(p) && fit.luffEndAtFoot)) MoveluffPoint(fit, pass.stuck);
    if (p->endMode != 3 && !(CrossOrFan(p) && fit.leechEndAtFoot)) MoveleechPoint(fit, pass.stuck);
    // Held at a limit twice in a row, the end has nowhere left to go, so more rounds would bring
    // nothing. Across strips go on regardless.
    if (pass.stuck > 1 && !pass.strip) pass.stopped = 1;
  }
}

void SailFitRungMoves(const FitState& fit, FitPass& pass) {
  Panel3D* p = pass.panel;
  SplineRec* shape = pass.shape;
  const uint8_t k = pass.kind, code = pass.code;
  const int f0 = pass.f0, l0 = pass.l0;
  const int tf = pass.tf, tl = pass.tl;
  double& error = pass.error;
  const int bf = p->bottomFirst, bl = p->bottomLast;
  const bool sameRanges = (bl - bf) == (l0 - f0);
  const bool vertLike = k == KindVertical || k == KindRadialClew || code == 2;
  // Proportional panels face a position between bottom points; the others face a whole point.
  const bool proportional = code == 2 || (k == KindVertical && IsMitreLayout(code));
  const double x0 = TopPt(p, f0).flat.x, x1 = TopPt(p, l0).flat.x;
  const double span = x1 - x0;
  // With a shape the first point is looked at too, though the test on z below lets it move toward
  // the bottom alone.
  for (int j = shape ? f0 : f0 + 1; j <= l0 - 1; ++j) {
    RowPoint& t = TopPt(p, j);
    // With bl = 6, f0 = 1, l0 = 11 and j = 4, pos is 1 + 5 * 3 / 10 = 2.5, halfway between bottom
    // points 2 and 3.
    double pos = l0 > f0 ? 1 + double(bl - 1) * (j - f0) / (l0 - f0) : 1;
    int rounded =
        bf + static_cast<int>(std::lround(double(j - f0) * (bl - bf) / std::max(l0 - f0, 1)));
    RowSample facing;
    if (k == KindRadialClew && p->subtype == 3 && bf == 1)
      facing = BottomSample(p, j + bl - tl);
    else if (j > bl)
      facing = BottomSample(p, bl);
    else if (proportional)
      facing = BottomAt(p, pos);
    else if (!sameRanges || !vertLike)
      facing = BottomSample(p, (p->quiet && tl > tf) ? rounded : j);
    else
      facing = BottomSample(p, j + bl - tl);
    double target = 0;
    // The shape is a fraction of the row's length with y the other way round: 0.02 on a length of
    // 1000 gives a target of -20.
    if (shape && span > 0) target = -vToCoord(*shape, (t.flat.x - x0) / span) * span;
    double d = std::fabs(t.flat.y - target);
    // The ends were measured in SailFitEndMoves, so inner points alone are added here.
    if (tf < j && j < tl && d > error) error = d;
    RowPoint before = t;
    bool moved = false;
    if (d > pass.smallStep) {
      // Where the point stood before its last move. It is not usable in the first round, nor after
      // a new triangle order, when the two y values come from different developments.
      const RowPoint& prev = pass.previous[j - 1];
      const bool inside = tf < j && j < tl;
      // Held to its range, the secant moves on by half the last move (which fell short) or
      // back by half of it (which overshot): the point creeps to a stop off its target and
      // the pass runs out its iterations. Such a point is moved along its rung instead.
      if (pass.iteration > 1 && inside && target < facing.y && !pass.orderChanged &&
          prev.flat.y != t.flat.y &&
          (!pass.rungOverSecant || SecantInRange(prev.flat.y, t.flat.y, target))) {
        // If u went from 0.50 to 0.52 while y went from 10 to 2 with target 0, z is 1.25 and u
        // becomes 0.525.
        double z = SecantFactor(prev.flat.y, t.flat.y, target);
        t.surface.u = prev.surface.u + z * (t.surface.u - prev.surface.u);
        t.surface.v = prev.surface.v + z * (t.surface.v - prev.surface.v);
        moved = true;
      } else if (facing.y != t.flat.y) {
        double z = RatioFactor(facing.y, t.flat.y, target);
        // Points outside the inner range may have their rung shortened but not lengthened.
        if (inside || z <= 1) {
          RowSample ref;
          if (proportional)
            ref = BottomAt(p, pos);
          else if (!sameRanges || !vertLike)
            ref = BottomSample(p, (p->quiet && tl > tf) ? rounded : (j > bl ? bl : j));
          else
            ref = BottomSample(p, j + bl - tl);
          t.surface.u = ref.u + z * (t.surface.u - ref.u);
          t.surface.v = ref.v + z * (t.surface.v - ref.v);
          moved = true;
        }
      }
    }
    if (moved) {
      // Keeps u from running backwards along the row when this flag is set for a vertical panel in
      // end mode 3.
      if (pass.raiseVerticalU && k == KindVertical && p->endMode == 3 && j > 1)
        t.surface.u = std::max(t.surface.u, TopPt(p, j - 1).surface.u);
      Evaluate(t.surface);
      // The bottom row of a strip has to go along, or the strip would change its width under the
      // fit.
      if (IsStrip(p)) GetGeo(j, fit.stripOffsetFactor);
    }
    // Stored even if the point did not move, so that the next round compares with this round and
    // not with an older one.
    pass.previous[j - 1] = before;
  }
}

// Spaces the row again when the error is very large. The triangle order is renewed at most once in
// a pass, when the error is below 2; orderChanged then keeps the next round off the secant.
void SailFitReorder(FitPass& pass) {
  Panel3D* p = pass.panel;
  pass.orderChanged = false;
  if (pass.error > pass.respace) SpaceTopRowEvenly(false);
  if (p->topLast > 2 && !pass.ordered && pass.error < 2.0) {
    CalcTriangleOrder(p);
    pass.ordered = true;
    pass.orderChanged = true;
  }
}

// Runs at least three rounds, even if the first is within tolerance, and at most twelve. A stop
// ends it at once.
bool SailFitGoesOn(const FitPass& pass) {
  return (pass.error >= pass.tolerance || pass.iteration < 3) && pass.iteration < 12 &&
         !pass.stopped;
}

void SailFitPassEnd(FitState& fit, FitPass& pass) {
  fit.iterations += pass.iteration;
  pass.panel->topStraight = 0;
  // One hold in the last round is enough to mark the pass as stopped, except for across strips and
  // fits to a shape.
  if (pass.stuck > 0 && !pass.strip && !pass.shape) pass.stopped = 1;
}

void SailFitPanelPass(FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                      double tolerance) {
  stopped = 0;
  error = 0;
  // On the stack: a pass runs for every seam line fitted, and a heap block for the top
  // points before the last move was most of its time.
  FitPass pass;
  if (!SailFitPassStart(pass, shape, tolerance)) return;
  do {
    ++pass.iteration;
    SailFitFootMatch(fit, pass);
    SailFitEndMoves(fit, pass);
    SailFitRungMoves(fit, pass);
    SailFitReorder(pass);
  } while (SailFitGoesOn(pass));
  SailFitPassEnd(fit, pass);
  stopped = pass.stopped;
  error = pass.error;
}

namespace {

// The passes a fit that still gains runs before it asks whether to go on.
constexpr int MaxUnaskedPasses = 12;

} // namespace

// Returns false when there is nothing to finish: no current panel, or a fit asked for one pass
// alone. Leaving the loop with an error still above tolerance returns true.
bool SailFitLoopRounds(FitState& fit, SplineRec* shape, uint8_t& stopped) {
  Panel3D* p = CurrentPanel();
  stopped = 0;
  fit.passes = 0;
  fit.iterations = 0;
  if (!p) return false;
  // A row with inner points is fitted to 0.1; a row of two points or fewer has just its ends to
  // place and is content with 2.
  const double tolerance = p->topLast > 2 ? 0.1 : 2.0;
  const int tf = p->topFirst, tl = p->topLast;
  double error = 0, before = 0;
  p->unfitted = 0;
  for (int pass = 1;; ++pass) {
    // A pass may leave the range shortened at the foot, so each pass begins with the range the
    // loop was given.
    p->topFirst = tf;
    p->topLast = tl;
    FitPanelPass(fit, shape, stopped, error, tolerance);
    fit.passes = pass;
    fit.error = error;
    if (fit.onePass) return false;
    if (stopped || error < tolerance) break;
    // A pass that does not halve what the last one left brings the panel no nearer in any
    // number of passes a user would wait for: the question would only come again.
    const bool gaining = pass > 1 && error < 0.5 * before;
    before = error;
    // The first four unfinished passes go on without question. At the fifth a quiet panel stops,
    // and so does one that no longer gains: 12 left after 20 is no gain, 8 is. From pass 12 on the
    // user is asked each time.
    if (pass < 5) continue;
    if (p->quiet) break;
    if (!gaining) {
      NoteUnfittedPanel(p, error);
      break;
    }
    if (pass < MaxUnaskedPasses) continue;
    if (DebugOn()) DrawPanelInView(PanelLayout.mainView, p, PanelDrawTriangles);
    if (InformationBox("progress = " + RealToStr(1, error) + "mm", true) != platform::mrOk) break;
  }
  return true;
}

void SailFitLoopClose(FitState& fit, Panel3D* p, uint8_t stopped) {
  p->topStraight = 0;
  TestStraightRow(p, 1);
  // FinishPanel takes p by reference, so the pointer may be changed there. Stopped cross-cut and
  // fan panels were already finished by SailFitPanelLoop, which is why they are left out here.
  if (p->topLast > 2 && !IsStrip(p) && !stopped) FinishPanel(fit, p);
}

void SailFitPanelLoop(FitState& fit, SplineRec* shape, uint8_t& stopped) {
  if (!SailFitLoopRounds(fit, shape, stopped)) return;
  Panel3D* p = CurrentPanel();
  if (CrossOrFan(p)) {
    if (TopPt(p, 1).surface.v <= fit.footLimitV)
      fit.luffEndAtFoot = 1;
    else if (TopPt(p, p->topCount).surface.v <= 0)
      fit.leechEndAtFoot = 1;
    // Clipping comes after the rounds because it adds an entry to the rows, while the rounds reset
    // topFirst and topLast to the values they began with.
    if (fit.luffEndAtFoot) ClipFootFirstPoint();
    if (fit.leechEndAtFoot) ClipFootLastPoint();
    // A stopped panel is finished here, since SailFitLoopClose finishes the others; no panel goes
    // through both.
    if (stopped) FinishPanel(fit, p);
  }
  SailFitLoopClose(fit, p, stopped);
}

namespace {

// For the developers: the knots of the shape are put on the fitted seam where the shape wants
// them, each on the nearer top point of the segment that holds it.
void PinShapeKnots(Panel3D* p, SplineRec& shape) {
  const uint8_t* knots = BreakFlags(shape);
  if (!knots || p->topLast <= p->topFirst) return;
  const Point2D origin = TopPt(p, p->topFirst).flat;
  const double length = Distance2D(origin, TopPt(p, p->topLast).flat);
  if (length <= 5) return;
  // The first and last points of the shape are the ends of the seam and are not pinned.
  for (int i = 2; i < shape.count; ++i) {
    if (!knots[i - 1]) continue;
    const Point2D& k = shape.points[i - 1];
    // Scales the knot by the length of the seam and turns its y round, as SailFitRungMoves does
    // for its targets.
    Point2D flat{origin.x + k.x * length, origin.y - length * k.y};
    for (int j = p->topFirst; j < p->topLast; ++j) {
      if (flat.x < TopPt(p, j).flat.x || flat.x > TopPt(p, j + 1).flat.x) continue;
      Point3D q;
      if (FlatPtTo3D(flat, j, q)) {
        int n = Distance2D(flat, TopPt(p, j).flat) <= Distance2D(flat, TopPt(p, j + 1).flat)
                    ? j
                    : j + 1;
        SurfacePoint& s = TopPt(p, n).surface;
        // Working copies, so the top point stays as it is if no (u, v) is found for the 3-D point.
        double u = s.u, v = s.v;
        if (FindSurfaceUV(false, u, v, q.x, q.y, s.u, s.v)) {
          s.u = u;
          s.v = v;
          Evaluate(s);
          TopPt(p, n).flat = flat;
        }
      }
      break;
    }
  }
}

} // namespace

void SailSeamLineBetween(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                         SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                         int32_t count) {
  // Offset 0 leaves out the extra fit, and the knots may be pinned.
  SeamLineBetweenSteps(fit, a, b, shape, list, orientation, kind, count, 0, true);
}

void SeamLineBetweenSteps(FitState& fit, const SurfacePoint& a, const SurfacePoint& b,
                          SplineRec* shape, DataPointList& list, uint8_t orientation, uint8_t kind,
                          int32_t count, double fineOffset, bool pinKnots) {
  Panel3D* const head = PanelLayout.panels;
  // Copied because a and b may refer to points of a panel, as they do in RefitTopSeam.
  const SurfacePoint ca = a, cb = b;
  PanelGroupRec* group = NewPanelGroup(kind, 0, 1, 1, orientation);
  Panel3D* p = NewPanel(count + 5, *group);
  delete group;
  uint8_t stopped = 0;
  TopPt(p, 1).surface = ca;
  TopPt(p, 2).surface = cb;
  GetGeoRow(fit, 1);
  EvenTriangleOrder();
  // The two ends are settled first, without the shape, so that the finer rows start between ends
  // already fitted.
  FitPanelLoop(fit, nullptr, stopped);
  auto setCounts = [p](int n) {
    if (!PanelRowsFit(p, n, n, "SeamLineBetween")) return false;
    p->topLast = p->topCount = p->bottomLast = p->bottomCount = n;
    return true;
  };
  const SurfacePoint end1 = TopPt(p, 1).surface, end2 = TopPt(p, 2).surface;
  bool ok = true;
  if (count != 21) {
    ok = setCounts(count);
    if (ok) SpreadTopRowUV(end1, end2);
  } else {
    setCounts(6);
    SpreadTopRowUV(end1, end2);
    // From 6 points the row doubles to 11 and then to 21, with a fit before each doubling, so most
    // of the correction is done on few points. The wide offset 5 serves these coarse fits. If
    // there is no room, the last fit is skipped and the row reached so far is used.
    for (int n : {11, 21}) {
      GetGeoRow(fit, 5);
      EvenTriangleOrder();
      FitPanelLoop(fit, shape, stopped);
      if (!DoubleTopRow()) {
        ok = false;
        break;
      }
      p->bottomLast = p->bottomCount = n;
    }
  }
  if (ok) {
    // Back to the narrow offset for the final fit, since the doubled top points have no matching
    // bottom points yet.
    GetGeoRow(fit, 1);
    EvenTriangleOrder();
    FitPanelLoop(fit, shape, stopped);
  }
  if (fineOffset > 0) {
    GetGeoRow(fit, fineOffset);
    FitPanelLoop(fit, shape, stopped);
  }
  if (pinKnots && DebugOn() && shape) PinShapeKnots(p, *shape);
  TopRowToCurve(p, list);
  // The row has been copied to the list by now. The strip is taken off the panel list before it is
  // freed, and the head noted at the start makes the caller's panel current again.
  PanelLayout.panels = p->next;
  DisposePanel(p);
  PanelLayout.panels = head;
}

// Fits a fresh seam between the present ends of the top row and takes over its points one for one.
// The panel is developed again afterwards, as its flat points belong to the old row.
void RefitTopSeam(FitState& fit) {
  Panel3D* p = CurrentPanel();
  if (!p || p->topLast <= p->topFirst) return;
  const int first = p->topFirst, last = p->topLast;
  DataPointList line;
  SeamLineBetween(fit, TopPt(p, first).surface, TopPt(p, last).surface, nullptr, line, 2,
                  KindUpStrip, last - first + 1);
  // The temporary strip was the current panel meanwhile; the fitted line has the row's count.
  for (int i = first; i <= last && i - first < line.count; ++i)
    TopPt(p, i).surface = line.points[i - first];
  FlattenPanel(p);
}
