/*
 * Thins a dense run of points and rounds its gentle vertices. ReducePointRun copies the points
 * into WorkRec records and takes these through steps that each rely on the one before:
 * removeExcessPts drops points and leaves correct side lengths, SetTurnValues measures the turns
 * from those lengths, PlanCorners and PlanFillet pick a kind and legs for the vertices, and
 * RunWriter collects the output points. The fillet weight table is the only state that outlives a
 * call, and a once flag guards its building.
 */
#include "panels/ReduceRuns.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/Messages.h"
#include "core/Spline.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int32_t MaxFilletSteps = 30;

// Indexed by step count n, then step g, then control point. Only rows with 2 <= n <= 30 and 1 <= g
// < n are filled; the rest stay zero.
double FilletTable[MaxFilletSteps + 1][MaxFilletSteps][3];
std::once_flag FilletTableBuilt;

void BuildFilletBasisTable() {
  for (int32_t n = 2; n <= MaxFilletSteps; ++n) {
    for (int32_t g = 1; g < n; ++g) {
      double basis[8] = {}; // the basis routine works in n + k - 1 entries
      GetBasis(3, static_cast<double>(g) / n, basis);
      for (int i = 0; i < 3; ++i)
        FilletTable[n][g][i] = basis[i];
    }
  }
}

// `inLength` is the length of the side arriving from the previous point, and thinning sets it to 0
// to mark a dropped point. `backLeg` and `fwdLeg` start as lengths along the two sides; PlanFillet
// turns them into fractions of those sides. `kind` is negative for a corner, 0 for a single smooth
// point, and otherwise the step count of a fillet.
struct WorkRec {
  Point2D p;
  double inLength = 0;
  double deviation = 0;
  double tanHalf = 0;
  double shape = 0;
  double backLeg = 0;
  double fwdLeg = 0;
  int32_t kind = 0;
  uint8_t flag = 0;
};

double Dist2(const Point2D& a, const Point2D& b) {
  double dx = a.x - b.x;
  double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The chord test as the thinning defines it, over every point strictly between b and n.
bool ChordHolds(const std::vector<WorkRec>& w, int32_t b, int32_t n, double tol2) {
  int32_t count = static_cast<int32_t>(w.size());
  const Point2D& pb = w[b].p;
  const Point2D& pn = w[n].p;
  Point2D u{pn.x - pb.x, pn.y - pb.y};
  double l2 = u.x * u.x + u.y * u.y;
  for (int32_t a = (b + 1) % count; a != n; a = (a + 1) % count) {
    const Point2D& pa = w[a].p;
    double ab2 = Dist2(pa, pb);
    // A chord shorter than 0.1 has no usable direction, so the points passed must simply stay
    // within about 0.45 of b (squared, 0.2). This also covers a closed run whose chord comes back
    // to its own start.
    if (l2 < 0.01) {
      if (ab2 > 0.2) return false;
      continue;
    }
    // By the cosine rule this is the position of the point's projection along the chord, 0 at b
    // and 1 at n. One percent of overshoot is allowed at either end, so a run that doubles back is
    // not flattened.
    double t = (l2 + ab2 - Dist2(pa, pn)) / (2 * l2);
    if (t < -0.01 || t > 1.01) return false;
    Point2D q{pb.x + t * u.x, pb.y + t * u.y};
    if (Dist2(pa, q) > tol2) return false;
  }
  return true;
}

// A cheap sufficient form of ChordHolds for a chord from a fixed point that grows one point
// at a time: the directions that keep every point passed so far within the tolerance, as
// one angular interval. Without it a long straight run costs the square of its length.
// When it cannot vouch for a chord the literal test decides, so the result is the same.
class ChordWedge {
public:
  ChordWedge(const std::vector<WorkRec>& w, double tol) : w_(w), tol_(tol) {}

  void Restart(int32_t b) {
    b_ = b;
    haveRef_ = false;
    empty_ = false;
    rMax_ = 0;
    near_.clear();
    nearOverflow_ = false;
  }

  // Point a now lies between the anchor and the candidate.
  void Pass(int32_t a) {
    Point2D v = Sub(a);
    double r = std::sqrt(v.x * v.x + v.y * v.y);
    // The greatest distance is kept for near points too, because Vouches uses it to rule out a
    // projection beyond the chord's end.
    rMax_ = std::max(rMax_, r);
    if (r <= tol_) {
      // A point this near the anchor is within tolerance of a line in any direction, so it does
      // not narrow the interval. It can still lie behind the anchor, which is why it is
      // remembered.
      if (near_.size() < MaxNear)
        near_.push_back(a);
      else
        nearOverflow_ = true;
      return;
    }
    if (empty_) return;
    // A line from the anchor passes within the tolerance of a point at distance r if it deviates
    // by at most asin(tol / r): about 0.1 radian for tolerance 0.1 at distance 1. The small
    // deduction keeps rounding from vouching for a chord the literal test would refuse.
    double half = std::asin(tol_ / r) - 1e-7;
    if (half <= 0) {
      empty_ = true;
      return;
    }
    // Angles are measured from the first far point, so the interval stays within a quarter turn of
    // zero and cannot straddle the jump of atan2 at half a turn.
    if (!haveRef_) {
      ref_ = {v.x / r, v.y / r};
      haveRef_ = true;
      lo_ = -half;
      hi_ = half;
      return;
    }
    double phi = Angle(v);
    lo_ = std::max(lo_, phi - half);
    hi_ = std::min(hi_, phi + half);
    if (lo_ > hi_) empty_ = true;
  }

  // True only when the chord to n certainly holds.
  bool Vouches(int32_t n) const {
    if (empty_) return false;
    Point2D u = Sub(n);
    double l2 = u.x * u.x + u.y * u.y;
    if (l2 < 0.01) return false;
    double l = std::sqrt(l2);
    // With no point farther than 1.01 chord lengths, no projection can exceed the 1.01 limit of
    // ChordHolds.
    if (rMax_ * (1 + 1e-9) > 1.01 * l) return false;
    if (haveRef_) {
      double phi = Angle(u);
      if (phi < lo_ || phi > hi_) return false;
    }
    // Points within the tolerance of the anchor can only fail by lying behind it.
    if (tol_ > 0.01 * l) {
      if (nearOverflow_) return false;
      for (int32_t a : near_) {
        Point2D v = Sub(a);
        if (v.x * u.x + v.y * u.y < -0.01 * l2 * (1 - 1e-9)) return false;
      }
    }
    return true;
  }

private:
  static constexpr size_t MaxNear = 64;
  Point2D Sub(int32_t a) const { return {w_[a].p.x - w_[b_].p.x, w_[a].p.y - w_[b_].p.y}; }
  double Angle(const Point2D& v) const {
    return std::atan2(ref_.x * v.y - ref_.y * v.x, ref_.x * v.x + ref_.y * v.y);
  }

  const std::vector<WorkRec>& w_;
  double tol_;
  int32_t b_ = 0;
  bool haveRef_ = false;
  bool empty_ = false;
  Point2D ref_;
  double lo_ = 0;
  double hi_ = 0;
  double rMax_ = 0;
  std::vector<int32_t> near_;
  bool nearOverflow_ = false;
};

// Thinning: keeps the points where a chord within the tolerance has to end.
void removeExcessPts(std::vector<WorkRec>& w, bool closed, double tolerance) {
  int32_t count = static_cast<int32_t>(w.size());
  int32_t start = 0;
  int32_t end = count - 1;
  if (closed) {
    // A closed run has no natural end, so the walk starts and stops at the point where the longest
    // side arrives.
    start = 1;
    for (int32_t i = 2; i < count; ++i) {
      if (w[i].inLength > w[start].inLength) start = i;
    }
    if (w[0].inLength > w[start].inLength) start = 0;
    end = start;
  }
  auto next = [&](int32_t i) { return (i + 1) % count; };
  double tol2 = tolerance * tolerance;
  ChordWedge wedge(w, tolerance);
  int32_t b = start;
  while (true) {
    wedge.Restart(b);
    int32_t n = next(b);
    int32_t steps = 1;
    while (n != end) {
      int32_t candidate = next(n);
      // Pass must come before the test, since n lies between b and the candidate from here on.
      wedge.Pass(n);
      if (!wedge.Vouches(candidate) && !ChordHolds(w, b, candidate, tol2)) break;
      n = candidate;
      ++steps;
    }
    // After a single step the side is unchanged and its length still holds. After more, n gets the
    // length of the new chord and the points between are marked for dropping.
    if (steps >= 2) {
      w[n].inLength = std::sqrt(Dist2(w[b].p, w[n].p));
      for (int32_t a = next(b); a != n; a = next(a))
        w[a].inLength = 0;
    }
    if (n == end) break;
    b = n;
  }

  std::vector<WorkRec> kept;
  kept.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    // Consecutive duplicates have length 0 as well and go here. The first point of an open run has
    // no arriving side, so it is kept explicitly.
    if (w[i].inLength > 0 || (i == 0 && !closed)) kept.push_back(w[i]);
  }
  for (size_t i = 1; i < kept.size(); ++i) {
    if (kept[i].inLength == 0) DebugWarn("1 in removeExcessPts");
  }
  if (!kept.empty()) kept[0].inLength = std::sqrt(Dist2(kept.back().p, kept[0].p));
  w.swap(kept);
}

void SetTurnValues(std::vector<WorkRec>& w) {
  int32_t count = static_cast<int32_t>(w.size());
  for (int32_t d = 0; d < count; ++d) {
    int32_t prev = (d + count - 1) % count;
    int32_t next = (d + 1) % count;
    Point2D in{w[d].p.x - w[prev].p.x, w[d].p.y - w[prev].p.y};
    Point2D out{w[next].p.x - w[d].p.x, w[next].p.y - w[d].p.y};
    double l = w[d].inLength * w[next].inLength;
    if (l < 1e-6) {
      w[d].tanHalf = 0;
      w[d].shape = 0;
      continue;
    }
    double c = (in.x * out.x + in.y * out.y) / l;
    // Sine of the turn, positive for a clockwise one with y upwards; `tanHalf` and `shape` take
    // their sign from it.
    double s = (out.x * in.y - in.x * out.y) / l;
    // Turns of about 90 degrees or more get fixed values: a huge `tanHalf` that reads as a corner,
    // and a negative `shape` that keeps them from being classed as sharp clockwise corners.
    if (c < 0.001) {
      w[d].tanHalf = 10000;
      w[d].shape = -1;
    } else {
      w[d].tanHalf = s / (c + 1);
      w[d].shape = s * (s * s + 8) / 16;
    }
  }
}

struct FilletSettings {
  double sampleStep;
  double maxDeviation;
  double maxRadius;
  double radius;
};

void PlanFillet(WorkRec& r, const WorkRec& next, const FilletSettings& s,
                double& largestDeviation) {
  double tanHalf = std::fabs(r.tanHalf);
  double c = std::min(r.backLeg, r.fwdLeg);
  // Radius of the arc touching both sides at distance c from the vertex. Radius, deviation and leg
  // all grow in proportion to c, so one factor scales all three. For a 60 degree turn with c = 10,
  // f is 17.3 and h about 3.8; a maximum deviation of 1 cuts f to about 4.6 and c to 2.6.
  double f = c / tanHalf;
  double h = c / std::fabs(r.shape) - f;
  if (h > s.maxDeviation) {
    double k = s.maxDeviation / h;
    h = s.maxDeviation;
    f *= k;
    c *= k;
  } else if (f > s.maxRadius) {
    double k = s.maxRadius / f;
    h *= k;
    f = s.maxRadius;
    c *= k;
  }
  // Twice the half-angle tangent approximates the turn in radians, so the step count grows with
  // the turn: 10 degrees gives m = 5 and a fillet of 6 steps.
  long m = std::lround(2 * tanHalf / 0.035);
  long t = 0;
  if (m == 0) {
    r.kind = RunSmooth;
    h = 0;
    r.flag = f < s.radius ? 1 : 0;
  } else {
    // The number of sample steps that fit along both legs. With at most one there is no room for a
    // fillet, and the vertex becomes a single flagged smooth point.
    t = std::lround(2 * c / s.sampleStep);
    if (t <= 1) {
      r.kind = RunSmooth;
      h = 0;
      r.flag = 1;
    } else if (6 * t < m + 1) {
      r.kind = RunSmooth;
      h = 0;
      r.flag = 0;
    } else if (m + 1 > MaxFilletSteps) {
      r.kind = MaxFilletSteps;
      r.flag = 1;
      if (DebugOn()) platform::RunInMainThread([] { InformationBox("here maxBsplineCount "); });
    } else {
      r.kind = static_cast<int32_t>(m + 1);
      r.flag = f < s.radius ? 1 : 0;
    }
  }
  if (t > 1) {
    // The longer leg may reach 1.5 times the shorter: legs of 10 and 20 with c = 10 become 10 and
    // 15. EmitFilletPoints needs them as fractions of their sides.
    double& shorter = r.backLeg <= r.fwdLeg ? r.backLeg : r.fwdLeg;
    double& longer = r.backLeg <= r.fwdLeg ? r.fwdLeg : r.backLeg;
    double ratio = std::min(longer / shorter, 1.5);
    shorter = c;
    longer = c * ratio;
    r.backLeg /= r.inLength;
    r.fwdLeg /= next.inLength;
  }
  r.deviation = h;
  largestDeviation = std::max(largestDeviation, h);
}

void PlanCorners(std::vector<WorkRec>& w, bool closed, double cornerAngle, const FilletSettings& s,
                 double& largestDeviation) {
  int32_t count = static_cast<int32_t>(w.size());
  // Dividing by 360 halves the angle while converting it to radians, to match `tanHalf`.
  double e = std::tan(cornerAngle * std::numbers::pi / 360);
  for (auto& r : w) {
    double t = std::fabs(r.tanHalf);
    r.backLeg = r.fwdLeg = t >= e ? 0 : s.radius * t;
  }
  if (!closed) {
    w.front().backLeg = w.front().fwdLeg = 0;
    w.back().backLeg = w.back().fwdLeg = 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    WorkRec& a = w[i];
    WorkRec& b = w[(i + 1) % count];
    // The whole side is shared in proportion to the legs wanted at its ends, so neighbouring
    // fillets cannot overlap: wants of 2 and 6 on a side of 20 become 5 and 15. PlanFillet
    // shortens them afterwards.
    double sum = a.fwdLeg + b.backLeg;
    if (sum > 0.00001) {
      double len = std::sqrt(Dist2(a.p, b.p));
      a.fwdLeg = len * a.fwdLeg / sum;
      b.backLeg = len - a.fwdLeg;
    }
  }
  for (int32_t i = closed ? 0 : 1; i < (closed ? count : count - 1); ++i) {
    WorkRec& r = w[i];
    r.deviation = 0;
    r.kind = RunCorner;
    r.flag = 0;
    double t = std::fabs(r.tanHalf);
    if (t >= e) {
      if (r.shape > 1e-6) r.kind = RunSharpClockwiseCorner;
    } else if (t > 1e-6) {
      PlanFillet(r, w[(i + 1) % count], s, largestDeviation);
    }
  }
  if (!closed) {
    for (WorkRec* r : {&w.front(), &w.back()}) {
      r->deviation = 0;
      r->flag = 0;
      r->kind = RunCorner;
    }
  }
}

// Writes the output run and flags the stretches between breaks that are too short.
class RunWriter {
public:
  explicit RunWriter(double minRunLength) : minRunLength_(minRunLength) {}

  void Emit(const Point2D& p, int32_t kind, uint8_t flag) {
    double distance = std::sqrt(Dist2(p, last_));
    last_ = p;
    // Once the buffer is full further points are dropped, though `last_` still moves on.
    if (out_.size() >= static_cast<size_t>(MaxRunEntries)) return;
    out_.push_back({p, flag, kind});
    running_ += distance;
    if (flag != 0 || kind < 0) {
      int64_t here = static_cast<int64_t>(out_.size()) - 1;
      // Only a corner closes a short stretch, but a flagged point also starts a new one. The flags
      // are set on entries already written, so the output is final only after the last Emit.
      if (lastBreak_ >= 0 && kind < 0 && running_ < minRunLength_) {
        for (int64_t j = lastBreak_ + 1; j <= here; ++j)
          out_[j].flag = 1;
      }
      lastBreak_ = here;
      running_ = 0;
    }
  }

  const Point2D& Last() const { return last_; }
  double DistanceFromLast(const Point2D& p) const { return std::sqrt(Dist2(p, last_)); }
  std::vector<RunEntry>& Out() { return out_; }

private:
  double minRunLength_;
  std::vector<RunEntry> out_;
  // Far from any ordinary point, so the first distance is huge and the first stretch does not
  // count as short.
  Point2D last_{-1e8, -1e8};
  double running_ = 0;
  int64_t lastBreak_ = -1;
};

void EmitFilletPoints(RunWriter& out, const WorkRec& a, const WorkRec& v, const WorkRec& b,
                      double sampleStep, double minRunLength) {
  int32_t n = v.kind;
  Point2D s{v.p.x + v.backLeg * (a.p.x - v.p.x), v.p.y + v.backLeg * (a.p.y - v.p.y)};
  Point2D e{v.p.x + v.fwdLeg * (b.p.x - v.p.x), v.p.y + v.fwdLeg * (b.p.y - v.p.y)};
  auto inner = [&](int32_t g) {
    const double* wt = FilletWeights(n, g);
    return Point2D{wt[0] * s.x + wt[1] * v.p.x + wt[2] * e.x,
                   wt[0] * s.y + wt[1] * v.p.y + wt[2] * e.y};
  };
  double fromLast = out.DistanceFromLast(s);
  // The start is left out when it nearly coincides with the last point written, as where two
  // fillets meet on a side. The test on n keeps inner(1) within the table's filled rows.
  if (fromLast > sampleStep && (n < 2 || fromLast * fromLast >= Dist2(s, inner(1)) / 16)) {
    out.Emit(s, RunSmooth, fromLast > minRunLength + 5 ? 0 : v.flag);
  }
  for (int32_t g = 1; g < n; ++g)
    out.Emit(inner(g), RunSmooth, v.flag);
  out.Emit(e, RunSmooth, v.flag);
}

} // namespace

const double* FilletWeights(int32_t n, int32_t g) {
  std::call_once(FilletTableBuilt, BuildFilletBasisTable);
  return FilletTable[n][g];
}

bool ReducePointRun(std::vector<RunEntry>& entries, double& largestDeviation, bool& closed,
                    double sampleStep, double maxDeviation, double maxRadius, double radius,
                    double cornerAngle, double tolerance, double minRunLength) {
  if (entries.size() > static_cast<size_t>(MaxRunEntries)) entries.resize(MaxRunEntries);
  for (auto& e : entries) {
    e.flag = 0;
    e.kind = 0;
  }
  closed = false;
  int32_t count = static_cast<int32_t>(entries.size());
  if (count <= 2) return false;
  std::call_once(FilletTableBuilt, BuildFilletBasisTable);
  maxRadius = std::max(maxRadius, radius);

  std::vector<WorkRec> w(count);
  for (int32_t i = 0; i < count; ++i) {
    w[i].p = entries[i].point;
    if (i > 0) w[i].inLength = std::sqrt(Dist2(w[i].p, w[i - 1].p));
  }
  // More than three points are required so that three remain once the repeated closing point is
  // removed. The first point then gets the length of the side that closes the run.
  if (count > 3 && Equal2DTol(w.back().p, w.front().p, 0.001)) {
    closed = true;
    w.pop_back();
    w[0].inLength = std::sqrt(Dist2(w.back().p, w[0].p));
  }

  removeExcessPts(w, closed, tolerance);
  if (w.size() <= 2) {
    closed = false;
    entries.clear();
    for (const auto& r : w)
      entries.push_back({r.p, 0, 0});
    return false;
  }
  count = static_cast<int32_t>(w.size());

  SetTurnValues(w);
  FilletSettings settings{sampleStep, maxDeviation, maxRadius, radius};
  PlanCorners(w, closed, cornerAngle, settings, largestDeviation);

  RunWriter out(minRunLength);
  if (!closed) out.Emit(w[0].p, RunCorner, 0);
  // A closed run visits 1 to count - 1 and then vertex 0, so k - 1 is a valid index throughout. An
  // open run leaves both ends to the separate Emit calls.
  int32_t stop = closed ? count + 1 : count - 1;
  for (int32_t k = 1; k < stop; ++k) {
    int32_t i = k % count;
    const WorkRec& r = w[i];
    if (r.kind < 0) {
      out.Emit(r.p, r.kind, 0);
    } else if (r.kind == 0) {
      out.Emit(r.p, RunSmooth, r.flag);
    } else {
      EmitFilletPoints(out, w[k - 1], r, w[(i + 1) % count], sampleStep, minRunLength);
    }
  }
  std::vector<RunEntry>& result = out.Out();
  if (closed) {
    Point2D first = result.front().point;
    if (!Equal2DTol(first, out.Last(), 0.001)) {
      const WorkRec& second = w[1];
      // The output began at vertex 1, so the point that closes the loop takes its kind or flag
      // from there.
      if (second.kind >= 0) {
        double d = out.DistanceFromLast(first);
        out.Emit(first, RunSmooth, d > minRunLength + 5 ? 0 : second.flag);
      } else {
        out.Emit(first, second.kind, 0);
      }
    }
  } else {
    const WorkRec& last = w.back();
    // An end point close to the last output is written as smooth, so it does not form a short
    // stretch ending in a corner.
    if (out.DistanceFromLast(last.p) > minRunLength + 5)
      out.Emit(last.p, RunCorner, 0);
    else
      out.Emit(last.p, RunSmooth, last.flag);
  }
  entries.swap(result);
  return true;
}
